# The 64-bit twin of the Windows program, cross-built with Debian's MinGW-w64 so that
# its tests and the program itself run here under 64-bit Wine (cmake/WineTests.cmake).
# It uses the compiler's POSIX thread model: GoogleTest needs std::mutex, which
# GCC 12's win32 model lacks. The program starts no thread either way, and -static
# links the thread library in, so the twin imports the same system DLLs.
set(GRYADOLET_MINGW_PROCESSOR x86_64)
set(GRYADOLET_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/MinGWToolchain.cmake)
