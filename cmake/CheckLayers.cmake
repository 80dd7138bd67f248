# The layer test: cmake -DROOT=<source tree> -P CheckLayers.cmake
# Fails, naming the file and the include, for every include across a forbidden edge of the table in
# Layers.cmake, every quoted include by a path through "..", and every system header in the
# core's folders. A file, and the file an include names, belong to the deepest folder of the table
# that holds them (platform/linux/RouteSocket.h to platform/linux). Reads the sources of every
# system, also those the running build does not compile.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)
if(NOT ROOT)
    message(FATAL_ERROR "ROOT not given")
endif()

set(offences 0)
set(checked 0)
nt_layer_names(layers)
foreach(folder IN LISTS layers)
    nt_layer_folders(${folder} allowed)
    file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
        # A file in a folder that is a layer of its own (platform/linux/ in platform/) is checked
        # in that layer.
        nt_layer_of(${source} owner)
        if(NOT owner STREQUAL folder)
            continue()
        endif()
        math(EXPR checked "${checked} + 1")
        file(STRINGS ${ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(include IN LISTS includes)
            # Windows' header names are the same in any case.
            string(TOLOWER "${include}" lowered)
            if(include MATCHES "#[ \t]*include[ \t]*\"([^\"]*/)?\\.\\.[/\"]")
                # A path through ".." reaches any folder past the table.
                message("${source}: ${folder}/ may not include by a path through ..: ${include}")
                math(EXPR offences "${offences} + 1")
            elseif(include MATCHES "#[ \t]*include[ \t]*\"([A-Za-z0-9_]+/[^\"]*)\"")
                # The included file's layer: the deepest folder of the table that holds it.
                nt_layer_of("${CMAKE_MATCH_1}" included)
                if(NOT included IN_LIST allowed)
                    message("${source}: ${folder}/ may not include from ${included}/: ${include}")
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
