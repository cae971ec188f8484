# Builds files into a program as resources that the toolkit finds by type and name.
#
#   embed_resources(<target>
#       DATA TFRMMAIN ${CMAKE_SOURCE_DIR}/forms/frm_main.form
#       ICON MAINICON ${icon_file}
#       ...)
#
# adds to <target> a generated source file holding the bytes of every file and one
# static registration of them, so the program never reads them from disk. The kinds are
# DATA, ICON and MANIFEST. The target should be an executable or an OBJECT library: the
# registration runs as a static initialiser, which a static library would drop.

include_guard(GLOBAL)

set(_embed_script "${CMAKE_CURRENT_LIST_DIR}/embed_resources_script.cmake")

function(embed_resources target)
    set(entries ${ARGN})
    list(LENGTH entries count)
    math(EXPR remainder "${count} % 3")
    if(count EQUAL 0 OR NOT remainder EQUAL 0)
        message(FATAL_ERROR "embed_resources(${target}): expected triples of KIND NAME FILE")
    endif()

    set(files "")
    set(entry_list "")
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 3)
        math(EXPR name_at "${i} + 1")
        math(EXPR file_at "${i} + 2")
        list(GET entries ${i} kind)
        list(GET entries ${name_at} name)
        list(GET entries ${file_at} file)
        if(NOT kind MATCHES "^(DATA|ICON|MANIFEST)$")
            message(FATAL_ERROR "embed_resources(${target}): unknown kind ${kind} for ${name}")
        endif()
        list(APPEND files "${file}")
        string(APPEND entry_list "${kind}|${name}|${file};")
    endforeach()

    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp")
    add_custom_command(
        OUTPUT "${output}"
        COMMAND "${CMAKE_COMMAND}" "-DOUTPUT=${output}" "-DENTRIES=${entry_list}" -P "${_embed_script}"
        DEPENDS ${files} "${_embed_script}"
        COMMENT "Embedding resources into ${target}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
