# The tests of the 32-bit Windows program, cross-built with Debian's MinGW-w64 with the
# compiler's POSIX thread model, which GoogleTest needs (std::mutex; GCC 12's win32
# model lacks it). They run under Wine where the machine runs 32-bit code
# (scripts/test-windows.sh). The program that ships keeps the win32 model
# (toolchain-mingw-i686.cmake); the end-to-end test of such a tree runs that program.
set(GRYADOLET_MINGW_PROCESSOR i686)
set(GRYADOLET_MINGW_THREADS posix)
include(${CMAKE_CURRENT_LIST_DIR}/MinGWToolchain.cmake)
