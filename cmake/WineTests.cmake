# Tests of the Windows build run under Wine (32-bit or 64-bit programs, as the build
# tree makes them), each on a virtual X display of its own, through
# tests/win32/under_wine.sh. All of them share one Wine prefix in the
# build tree, made by the first test that needs it.
#
#   add_wine_test(<name> <program.exe> [arguments...])
#
# runs the program under Wine;
#
#   add_wine_test(<name> COMMAND <command> [arguments...])
#
# runs a Linux command (an end-to-end script) in the same environment, with WINEPREFIX
# and DISPLAY set for it. Wine tests run one at a time, as they share the prefix's
# server.
#
#   add_wine_test_at_dpi(<name> <dpi> <program.exe> [arguments...])
#
# runs the program in a prefix of its own whose screen reports <dpi> dots per inch, on a
# virtual screen large enough for the program's windows at twice their designed size.

include_guard(GLOBAL)

set(GRYADOLET_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(_under_wine "${PROJECT_SOURCE_DIR}/tests/win32/under_wine.sh")

function(add_wine_test name first)
    if(first STREQUAL "COMMAND")
        add_test(NAME ${name} COMMAND "${_under_wine}" "${GRYADOLET_WINE_PREFIX}" ${ARGN})
    else()
        add_test(NAME ${name} COMMAND "${_under_wine}" "${GRYADOLET_WINE_PREFIX}" wine "${first}" ${ARGN})
    endif()
    # The first run makes the prefix, which takes about a quarter of a minute.
    set_tests_properties(${name} PROPERTIES RUN_SERIAL ON TIMEOUT 300)
endfunction()

function(add_wine_test_at_dpi name dpi program)
    add_test(NAME ${name} COMMAND "${_under_wine}" "${GRYADOLET_WINE_PREFIX}-dpi${dpi}" wine "${program}" ${ARGN})
    set_tests_properties(${name} PROPERTIES RUN_SERIAL ON TIMEOUT 300
                         ENVIRONMENT "GRYADOLET_LOGPIXELS=${dpi};GRYADOLET_XVFB_SCREEN=2560x1600x24")
endfunction()
