# Embedded resources. Each deliverable lists its resource files in a manifest (by default
# resources/resources.txt in its folder; the format is described in ResourceCompiler.cpp); the
# resource compiler turns the manifest into a C++ source that embeds the files (HTML converted from
# UTF-8 to UTF-16 with a byte-order mark) and registers them under the deliverable's module at
# start-up. C++ tables (string tables, dialogs, menus, accelerators) register themselves and need
# nothing here.
#
#   pelmar_add_resources(<target> [MODULE <name>] [KIND PROGRAM|LIBRARY] [MANIFEST <file>])
#
# MODULE defaults to the target's name, KIND to LIBRARY, MANIFEST to
# <folder of the calling CMakeLists.txt>/resources/resources.txt. May be called from any folder
# after the target exists. While the manifest does not exist the call only watches for it (the
# configure step runs again once it is there).

if(NOT TARGET pelmar_rc)
    add_executable(pelmar_rc ${CMAKE_CURRENT_LIST_DIR}/ResourceCompiler.cpp)
    set_target_properties(pelmar_rc PROPERTIES CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON)
    target_compile_options(pelmar_rc PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${PELMAR_WERROR}>:-Werror>)
endif()

function(pelmar_add_resources target)
    cmake_parse_arguments(PARSE_ARGV 1 RES "" "MODULE;KIND;MANIFEST" "")
    if(NOT RES_MODULE)
        set(RES_MODULE ${target})
    endif()
    if(NOT RES_KIND)
        set(RES_KIND LIBRARY)
    endif()
    if(RES_KIND STREQUAL "PROGRAM")
        set(kind Program)
    elseif(RES_KIND STREQUAL "LIBRARY")
        set(kind Library)
    else()
        message(FATAL_ERROR "pelmar_add_resources(${target}): KIND must be PROGRAM or LIBRARY")
    endif()
    if(NOT RES_MANIFEST)
        set(RES_MANIFEST ${CMAKE_CURRENT_SOURCE_DIR}/resources/resources.txt)
    endif()
    get_filename_component(manifest ${RES_MANIFEST} ABSOLUTE)
    if(NOT EXISTS ${manifest})
        get_filename_component(folder ${manifest} DIRECTORY)
        if(NOT EXISTS ${folder})
            get_filename_component(folder ${folder} DIRECTORY)
        endif()
        # A folder's time changes when a file is added to it.
        set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${folder})
        message(STATUS "${target}: no resources yet (${manifest})")
        return()
    endif()

    set(out ${CMAKE_BINARY_DIR}/resources/${target}_resources.cpp)
    set(dep ${CMAKE_BINARY_DIR}/resources/${target}_resources.d)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
        COMMAND pelmar_rc ${manifest} ${out} ${RES_MODULE} ${kind} ${dep}
        DEPENDS pelmar_rc ${manifest}
        DEPFILE ${dep}
        COMMENT "Embedding the resources of ${target}"
        VERBATIM)
    # A target of its own drives the generation, so the call works from any folder.
    add_custom_target(${target}_resources DEPENDS ${out})
    add_dependencies(${target} ${target}_resources)
    set_source_files_properties(${out} TARGET_DIRECTORY ${target} PROPERTIES GENERATED TRUE)
    target_sources(${target} PRIVATE ${out})
endfunction()
