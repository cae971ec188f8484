# The tests of the 32-bit Windows program, cross-built with Debian's MinGW-w64 with the
# compiler's POSIX thread model, which GoogleTest needs (std::mutex; GCC 12's win32
# model lacks it). They run under Wine where the machine runs 32-bit code
# (scripts/test-windows.sh). The program that ships keeps the win32 model
# (toolchain-mingw-i686.cmake); the end-to-end test of such a tree runs that program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
