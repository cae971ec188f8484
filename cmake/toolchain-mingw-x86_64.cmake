# The 64-bit twin of the Windows program, cross-built with Debian's MinGW-w64 so that
# its tests and the program itself run here under 64-bit Wine (cmake/WineTests.cmake).
# It uses the compiler's POSIX thread model: GoogleTest needs std::mutex, which
# GCC 12's win32 model lacks. The program starts no thread either way, and -static
# links the thread library in, so the twin imports the same system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
