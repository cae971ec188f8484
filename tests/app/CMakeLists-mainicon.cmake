# Checks the generated application icon. Included from the tests' CMakeLists
# after cmake/MainIcon.cmake, which provides the main_icon target and the
# GRYADOLET_MAINICON_* variables.

if(NOT TARGET main_icon OR NOT GRYADOLET_MAINICON_ICO OR NOT GRYADOLET_MAINICON_PNGS)
    message(FATAL_ERROR
        "CMakeLists-mainicon.cmake needs main_icon, GRYADOLET_MAINICON_ICO and "
        "GRYADOLET_MAINICON_PNGS; include cmake/MainIcon.cmake before the tests.")
endif()
if(NOT TARGET GTest::gtest_main)
    find_package(GTest REQUIRED)
endif()

# A CMake list would be split into separate definitions at its semicolons,
# so the render paths are handed to the test joined with '|' instead.
list(JOIN GRYADOLET_MAINICON_PNGS "|" _mainicon_pngs)

add_executable(mainicon_test "${CMAKE_CURRENT_LIST_DIR}/mainicon_test.cpp")
target_compile_features(mainicon_test PRIVATE cxx_std_17)
# The test reads the icon and the renders, so they must be up to date first.
add_dependencies(mainicon_test main_icon)
target_compile_definitions(mainicon_test PRIVATE
    MAINICON_ICO_PATH="${GRYADOLET_MAINICON_ICO}"
    MAINICON_PNG_PATHS="${_mainicon_pngs}")
target_link_libraries(mainicon_test PRIVATE GTest::gtest_main Qt6::Gui)
add_test(NAME mainicon_test COMMAND mainicon_test)

unset(_mainicon_pngs)
