# Builds the application icon from app/icon/gryadolet.svg at build time.
#
# The SVG is rendered with rsvg-convert at every size Windows asks for, and
# the renders are packed into one .ico file: by the host tool make_ico in the
# Linux build, and by icotool (from icoutils) in the cross build for Windows,
# where no host tool is built. Generating it
# keeps the artwork in a single editable source file instead of committing
# binary renders that drift out of step with it.
#
# Defines:
#   make_ico                - host tool target that writes the .ico file
#                             (Linux build only)
#   main_icon               - custom target that brings the .ico up to date
#   GRYADOLET_MAINICON_ICO  - full path of the generated .ico file
#   GRYADOLET_MAINICON_PNGS - the rendered PNGs, largest first (256 ... 16)
#
# The Linux build expects find_package(Qt6 ... Gui ...) to have been called
# already.

include_guard(GLOBAL)

find_program(RSVG_CONVERT_EXECUTABLE rsvg-convert
    DOC "rsvg-convert, used to render the application icon from SVG")
if(NOT RSVG_CONVERT_EXECUTABLE)
    message(FATAL_ERROR
        "rsvg-convert was not found, so the application icon cannot be "
        "rendered. Install it (on Debian and Ubuntu: apt-get install "
        "librsvg2-bin) or point RSVG_CONVERT_EXECUTABLE at it.")
endif()

if(WIN32)
    find_program(ICOTOOL_EXECUTABLE icotool
        DOC "icotool, used to pack the application icon for Windows")
    if(NOT ICOTOOL_EXECUTABLE)
        message(FATAL_ERROR
            "icotool was not found, so the Windows icon cannot be packed. "
            "Install it (on Debian and Ubuntu: apt-get install icoutils) or "
            "point ICOTOOL_EXECUTABLE at it.")
    endif()
elseif(NOT TARGET Qt6::Gui)
    message(FATAL_ERROR
        "MainIcon.cmake needs Qt6::Gui; call find_package(Qt6 REQUIRED "
        "COMPONENTS Gui) before including it.")
endif()

# CMAKE_CURRENT_LIST_DIR names this file's directory while it is being
# included, so the paths hold wherever the top-level project lives.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH _gryadolet_icon_root)
set(_gryadolet_icon_svg "${_gryadolet_icon_root}/app/icon/gryadolet.svg")
set(_gryadolet_icon_dir "${CMAKE_BINARY_DIR}/icon")

# The tool runs during the build, so it has to be built for the build machine.
if(NOT WIN32)
    add_executable(make_ico "${_gryadolet_icon_root}/tools/make_ico.cpp")
    target_compile_features(make_ico PRIVATE cxx_std_17)
    target_link_libraries(make_ico PRIVATE Qt6::Gui)
endif()

# The order matters: make_ico takes its inputs largest first and lays the
# icon directory out in the same order.
set(GRYADOLET_MAINICON_PNGS "")
foreach(_size IN ITEMS 256 128 64 48 32 16)
    set(_png "${_gryadolet_icon_dir}/gryadolet-${_size}.png")
    add_custom_command(
        OUTPUT "${_png}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${_gryadolet_icon_dir}"
        COMMAND "${RSVG_CONVERT_EXECUTABLE}" -w ${_size} -h ${_size}
                -o "${_png}" "${_gryadolet_icon_svg}"
        DEPENDS "${_gryadolet_icon_svg}"
        COMMENT "Rendering the application icon at ${_size}x${_size}"
        VERBATIM)
    list(APPEND GRYADOLET_MAINICON_PNGS "${_png}")
endforeach()

set(GRYADOLET_MAINICON_ICO "${_gryadolet_icon_dir}/mainicon.ico")
if(WIN32)
    # icotool keeps the order of its inputs; --raw stores the 256-pixel image as
    # the PNG it is, the others become 32-bit bitmaps with their alpha channel.
    list(GET GRYADOLET_MAINICON_PNGS 0 _png_256)
    set(_bitmaps ${GRYADOLET_MAINICON_PNGS})
    list(REMOVE_AT _bitmaps 0)
    add_custom_command(
        OUTPUT "${GRYADOLET_MAINICON_ICO}"
        COMMAND "${ICOTOOL_EXECUTABLE}" --create --output=${GRYADOLET_MAINICON_ICO}
                --raw=${_png_256} ${_bitmaps}
        DEPENDS ${GRYADOLET_MAINICON_PNGS}
        COMMENT "Packing the application icon into mainicon.ico"
        VERBATIM)
    unset(_png_256)
    unset(_bitmaps)
else()
    add_custom_command(
        OUTPUT "${GRYADOLET_MAINICON_ICO}"
        COMMAND make_ico "${GRYADOLET_MAINICON_ICO}" ${GRYADOLET_MAINICON_PNGS}
        DEPENDS make_ico ${GRYADOLET_MAINICON_PNGS}
        COMMENT "Packing the application icon into mainicon.ico"
        VERBATIM)
endif()
add_custom_target(main_icon DEPENDS "${GRYADOLET_MAINICON_ICO}")

unset(_size)
unset(_png)
unset(_gryadolet_icon_root)
unset(_gryadolet_icon_svg)
unset(_gryadolet_icon_dir)
