# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#
# pictoriva_add_launcher(<target> OUTPUT_NAME <file name>
#     APPLICATION_LIBRARY <target>
#     [ENTRIES <entry name> <file> ...]
#     [ENTRY_DIRECTORIES <name prefix> <directory> ...])
#
# Builds a self-extracting launcher executable whose payload holds, in this order:
#   entry 0     the application library's file, named "main.dll" on Windows, "main.so" elsewhere;
#   ENTRIES     each <file> (relative paths are taken from the calling directory) under its
#               <entry name>;
#   ENTRY_DIRECTORIES
#               every file below <directory>, sorted, named <name prefix>\<relative path>.
# Entry names use "\" as separator (write "vesk\\assets" in CMake). The launcher maps them to
# "/" on POSIX. The payload is written by payload_pack: the native tree's tool, or the one named
# by the cache variable PICTORIVA_PAYLOAD_PACK in the cross tree. Files of ENTRY_DIRECTORIES are
# listed at configure time; adding a file reconfigures the tree.
#
# pictoriva_add_launcher_with_payload(<target> OUTPUT_NAME <file name> PAYLOAD <file>)
#
# Builds a launcher around a ready payload file, as it is: for tests that need containers that
# payload_pack would refuse to write.
include_guard(GLOBAL)

set(PICTORIVA_PAYLOAD_PACK "" CACHE FILEPATH
    "payload_pack of the native tree (needed by the cross tree)")

function(pictoriva_add_launcher target)
    cmake_parse_arguments(ARG "" "OUTPUT_NAME;APPLICATION_LIBRARY" "ENTRIES;ENTRY_DIRECTORIES"
                          ${ARGN})
    if(NOT ARG_OUTPUT_NAME OR NOT ARG_APPLICATION_LIBRARY)
        message(FATAL_ERROR "pictoriva_add_launcher(${target}): OUTPUT_NAME and "
                            "APPLICATION_LIBRARY are required")
    endif()
    if(WIN32)
        set(library_entry "main.dll")
    else()
        set(library_entry "main.so")
    endif()

    set(list_content "${library_entry}\n$<TARGET_FILE:${ARG_APPLICATION_LIBRARY}>\n")
    set(inputs "")

    list(LENGTH ARG_ENTRIES count)
    math(EXPR odd "${count} % 2")
    if(odd)
        message(FATAL_ERROR "pictoriva_add_launcher(${target}): ENTRIES takes name/file pairs")
    endif()
    while(ARG_ENTRIES)
        list(POP_FRONT ARG_ENTRIES name file)
        get_filename_component(file "${file}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        string(APPEND list_content "${name}\n${file}\n")
        list(APPEND inputs "${file}")
    endwhile()

    list(LENGTH ARG_ENTRY_DIRECTORIES count)
    math(EXPR odd "${count} % 2")
    if(odd)
        message(FATAL_ERROR
                "pictoriva_add_launcher(${target}): ENTRY_DIRECTORIES takes prefix/directory pairs")
    endif()
    while(ARG_ENTRY_DIRECTORIES)
        list(POP_FRONT ARG_ENTRY_DIRECTORIES prefix directory)
        get_filename_component(directory "${directory}" ABSOLUTE
                               BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${directory}/*")
        list(SORT files)
        foreach(file IN LISTS files)
            file(RELATIVE_PATH relative "${directory}" "${file}")
            string(REPLACE "/" "\\" relative "${relative}")
            string(APPEND list_content "${prefix}\\${relative}\n${file}\n")
            list(APPEND inputs "${file}")
        endforeach()
    endwhile()

    if(TARGET payload_pack)
        set(pack $<TARGET_FILE:payload_pack>)
        set(pack_dependency payload_pack)
    elseif(PICTORIVA_PAYLOAD_PACK)
        set(pack ${PICTORIVA_PAYLOAD_PACK})
        set(pack_dependency ${PICTORIVA_PAYLOAD_PACK})
    else()
        message(FATAL_ERROR "pictoriva_add_launcher(${target}): set PICTORIVA_PAYLOAD_PACK to "
                            "the native tree's tools/payload_pack/payload_pack")
    endif()

    set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
    file(GENERATE OUTPUT ${base}.payload-list CONTENT "${list_content}")
    add_custom_command(
        OUTPUT ${base}.payload
        COMMAND ${pack} ${base}.payload ${base}.payload-list
        DEPENDS ${pack_dependency} ${ARG_APPLICATION_LIBRARY} ${inputs} ${base}.payload-list
        COMMENT "Packing the payload of ${ARG_OUTPUT_NAME}"
        VERBATIM)
    pictoriva_add_launcher_with_payload(${target} OUTPUT_NAME ${ARG_OUTPUT_NAME}
                                        PAYLOAD ${base}.payload)
endfunction()

function(pictoriva_add_launcher_with_payload target)
    cmake_parse_arguments(ARG "" "OUTPUT_NAME;PAYLOAD" "" ${ARGN})
    get_filename_component(payload "${ARG_PAYLOAD}" ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
    get_property(entry GLOBAL PROPERTY PICTORIVA_LAUNCHER_ENTRY)
    set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
    if(WIN32)
        get_property(resources GLOBAL PROPERTY PICTORIVA_LAUNCHER_RESOURCES)
        get_property(resource_files GLOBAL PROPERTY PICTORIVA_LAUNCHER_RESOURCE_FILES)
        file(WRITE ${base}-payload.rc.new "27 RCDATA \"${payload}\"\n")
        file(COPY_FILE ${base}-payload.rc.new ${base}-payload.rc ONLY_IF_DIFFERENT)
        set_source_files_properties(${base}-payload.rc PROPERTIES OBJECT_DEPENDS "${payload}")
        set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS "${resource_files}")
        add_executable(${target} WIN32 ${entry} ${resources} ${base}-payload.rc ${payload})
        add_dependencies(${target} launcher_icon)
        if(MINGW) # MSVC's linker finds wWinMain by itself
            target_link_options(${target} PRIVATE -municode)
        endif()
    else()
        # The payload as a read-only data section with start and end symbols.
        file(WRITE ${base}-payload.cpp.new
             "// Generated: the launcher's payload as a linked data section.\n"
             "asm(\".section .rodata.pictoriva_payload,\\\"a\\\"\\n\"\n"
             "    \".balign 16\\n\"\n"
             "    \".globl pictoriva_payload_start\\n\"\n"
             "    \".hidden pictoriva_payload_start\\n\"\n"
             "    \"pictoriva_payload_start:\\n\"\n"
             "    \".incbin \\\"${payload}\\\"\\n\"\n"
             "    \".globl pictoriva_payload_end\\n\"\n"
             "    \".hidden pictoriva_payload_end\\n\"\n"
             "    \"pictoriva_payload_end:\\n\"\n"
             "    \".previous\\n\");\n")
        file(COPY_FILE ${base}-payload.cpp.new ${base}-payload.cpp ONLY_IF_DIFFERENT)
        set_source_files_properties(${base}-payload.cpp PROPERTIES OBJECT_DEPENDS "${payload}")
        add_executable(${target} ${entry} ${base}-payload.cpp ${payload})
    endif()
    target_link_libraries(${target} PRIVATE launcher_runtime)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
endfunction()
