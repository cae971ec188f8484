# Builds the application icon from app/icon/gryadolet.svg at build time.
#
# The SVG is rendered with rsvg-convert at every size Windows asks for, and
# icotool (from icoutils) packs the renders into one .ico file: the 256-pixel
# image as the PNG it is, the smaller ones as 32-bit bitmaps with their alpha
# channel and an AND mask. Generating it keeps the artwork in a single editable
# source file instead of committing binary renders that drift out of step with
# it. The Linux and the Windows builds make the same file the same way.
#
# Defines:
#   main_icon               - custom target that brings the .ico up to date
#   GRYADOLET_MAINICON_ICO  - full path of the generated .ico file
#   GRYADOLET_MAINICON_PNGS - the rendered PNGs, largest first (256 ... 16)

include_guard(GLOBAL)

find_program(RSVG_CONVERT_EXECUTABLE rsvg-convert
    DOC "rsvg-convert, used to render the application icon from SVG")
if(NOT RSVG_CONVERT_EXECUTABLE)
    message(FATAL_ERROR
        "rsvg-convert was not found, so the application icon cannot be "
        "rendered. Install it (on Debian and Ubuntu: apt-get install "
        "librsvg2-bin) or point RSVG_CONVERT_EXECUTABLE at it.")
endif()
find_program(ICOTOOL_EXECUTABLE icotool
    DOC "icotool, used to pack the application icon")
if(NOT ICOTOOL_EXECUTABLE)
    message(FATAL_ERROR
        "icotool was not found, so the application icon cannot be packed. "
        "Install it (on Debian and Ubuntu: apt-get install icoutils) or "
        "point ICOTOOL_EXECUTABLE at it.")
endif()

# CMAKE_CURRENT_LIST_DIR names this file's directory while it is being
# included, so the paths hold wherever the top-level project lives.
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH _gryadolet_icon_root)
set(_gryadolet_icon_svg "${_gryadolet_icon_root}/app/icon/gryadolet.svg")
set(_gryadolet_icon_dir "${CMAKE_BINARY_DIR}/icon")

# The order matters: icotool lays the icon directory out in the order of its
# inputs, largest first.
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
list(GET GRYADOLET_MAINICON_PNGS 0 _png_256)
set(_bitmaps ${GRYADOLET_MAINICON_PNGS})
list(REMOVE_AT _bitmaps 0)
# --raw keeps the 256-pixel PNG unchanged, the others are stored with 32 bits
# per pixel whatever their colours, and an alpha threshold of 0 leaves in
# the AND mask exactly the pixels that are wholly transparent.
add_custom_command(
    OUTPUT "${GRYADOLET_MAINICON_ICO}"
    COMMAND "${ICOTOOL_EXECUTABLE}" --create --bit-depth=32 --alpha-threshold=0
            --output=${GRYADOLET_MAINICON_ICO} --raw=${_png_256} ${_bitmaps}
    DEPENDS ${GRYADOLET_MAINICON_PNGS}
    COMMENT "Packing the application icon into mainicon.ico"
    VERBATIM)
add_custom_target(main_icon DEPENDS "${GRYADOLET_MAINICON_ICO}")

unset(_size)
unset(_png)
unset(_png_256)
unset(_bitmaps)
unset(_gryadolet_icon_root)
unset(_gryadolet_icon_svg)
unset(_gryadolet_icon_dir)
