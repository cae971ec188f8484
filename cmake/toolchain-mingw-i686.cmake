# The 32-bit Windows program, cross-built with Debian's MinGW-w64 (win32 threads).
set(GRYADOLET_MINGW_PROCESSOR i686)
set(GRYADOLET_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/MinGWToolchain.cmake)
