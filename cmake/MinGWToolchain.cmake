# What the MinGW-w64 toolchain files share: Debian's cross compilers for Windows, and
# a search for libraries and headers in the target's own tree alone. Each toolchain
# file sets the processor (i686 or x86_64) and the compiler's thread model (win32 or
# posix) and then includes this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${GRYADOLET_MINGW_PROCESSOR})
set(_mingw_target ${GRYADOLET_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_C_COMPILER ${_mingw_target}-gcc-${GRYADOLET_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${_mingw_target}-g++-${GRYADOLET_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${_mingw_target}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_mingw_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
