# The layer test: cmake -DROOT=<source tree> -P CheckLayers.cmake
# Fails, naming the file and the include, for every include across a forbidden edge of the table in
# Layers.cmake, every quoted include by a path through "..", and every system header in the
# core's folders. Reads the sources of every system, also those the running build does not
# compile.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
if(NOT ROOT)
    message(FATAL_ERROR "ROOT not given")
endif()

set(offences 0)
set(checked 0)
foreach(line IN LISTS NT_LAYERS)
    string(REGEX MATCH "^([a-z0-9_]+):" matched "${line}")
    set(folder ${CMAKE_MATCH_1})
    nt_layer_folders(${folder} allowed)
    file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
        math(EXPR checked "${checked} + 1")
        file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(include IN LISTS includes)
            # Windows' header names are the same in any case.
            string(TOLOWER "${include}" lowered)
            if(include MATCHES "#[ \t]*include[ \t]*\"([^\"]*/)?\\.\\.[/\"]")
                # A path through ".." reaches any folder past the table.
                message("${source}: ${folder}/ may not include by a path through ..: ${include}")
                math(EXPR offences "${offences} + 1")
            elseif(include MATCHES "#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/")
                if(NOT CMAKE_MATCH_1 IN_LIST allowed)
                    message("${source}: ${folder}/ may not include from ${CMAKE_MATCH_1}/: ${include}")
                    math(EXPR offences "${offences} + 1")
                endif()
            elseif(folder IN_LIST NT_CORE_FOLDERS AND (include MATCHES "${NT_SYSTEM_HEADER_PATTERN}"
                   OR lowered MATCHES "${NT_SYSTEM_HEADER_PATTERN}"))
                message("${source}: the core may not include a system's own header: ${include}")
                math(EXPR offences "${offences} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "no sources found under ${ROOT}")
endif()
if(offences GREATER 0)
    message(FATAL_ERROR "${offences} include(s) across the layers in ${checked} files")
endif()
message("layers: ${checked} files, every include within its layer")
