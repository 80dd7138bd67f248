# The layers: which folders the code of each folder may include from. Written here once; the
# build gives each target only these folders on its include path (so a forbidden include does
# not compile), and the layer test (cmake/CheckLayers.cmake) reads the same table to name every
# forbidden include in the sources of every system, the Windows adapters included.
#
# A folder lists itself and what its own headers and sources include, also through the headers
# of the folders it lists. Nothing above platform/ knows which system it runs on, and nothing
# below the front-ends (cli, app, app_win32) knows they exist; core/ wires the core once for them,
# and window/ is what both windows share without a toolkit (the window port's interface, the sink
# over it, the calls posted to the window's thread and the dialog's logic over the core).
#
# A layer may be a folder inside another's: platform/ holds the platform's interfaces (its own
# files), platform/common/ what every system's adapters share, and platform/linux/ and
# platform/windows/ each system's adapters. A folder that lists platform sees the interfaces and
# none of the folders inside it that are layers of their own, so no code above platform/ includes
# an adapter; the Windows window alone lists the Windows adapters its shell and clipboard come
# from.
#
# The table also gives the links: each target of a folder links the libraries of the folders its
# layer lists (nt_layer_link); a folder's CMakeLists.txt names only what lies outside the table.
set(NT_LAYERS
    "model: model"
    "platform: platform model"
    "platform/common: platform/common platform model"
    "platform/linux: platform/linux platform/common platform model"
    "platform/windows: platform/windows platform/common platform model"
    "res: res model"
    "catalogue: catalogue model platform"
    "result_list: result_list model catalogue platform res"
    "lan: lan model platform"
    "discovery: discovery model platform"
    "camera_api: camera_api model platform catalogue"
    "core: core camera_api discovery lan model platform catalogue"
    "cli: cli core camera_api discovery lan model platform res catalogue result_list"
    "window: window core camera_api discovery lan model platform res catalogue result_list"
    "app: app window core camera_api discovery lan model platform res catalogue result_list"
    "app_win32: app_win32 platform/windows window core camera_api discovery lan model platform res catalogue result_list")

# System headers the core may not include: they belong to platform/'s adapters. Those of Windows
# (every win*.h and ws2*.h among them, spelt in any case), of Linux and POSIX beyond the C and C++
# libraries, and Qt's. The C library's own headers (<signal.h>, <time.h>) are every system's.
set(NT_CORE_FOLDERS model res catalogue result_list lan discovery camera_api core window)
set(NT_SYSTEM_HEADER_PATTERN
    "<(win[a-z0-9_]*|ws2[a-z0-9_]*|iphlpapi|netioapi|iptypes|ipmib|icmpapi|mswsock|shellapi|shlobj|shlwapi|shobjidl|commctrl|commdlg|objbase|ole2|tchar|conio|direct|io|process|psapi|tlhelp32|dbghelp|setupapi|versionhelpers)(\\.h)?>"
    "<(unistd|termios|fcntl|poll|pcap|ifaddrs|dlfcn|pthread|sched|spawn|netdb|pwd|grp|syslog|dirent|semaphore|langinfo|iconv|sysexits|execinfo)(\\.h)?>"
    "<(arpa|sys|netinet|netpacket|net|netlink|linux|asm|pcap)/"
    "<Q[A-Za-z]+(\\.h)?>|<Qt[A-Za-z]*/")
string(JOIN "|" NT_SYSTEM_HEADER_PATTERN ${NT_SYSTEM_HEADER_PATTERN})

# The folders every build adds, in the order it adds them, each a layer of the table above: the
# core's libraries (all the fuzz build adds before its targets), then the session and what the
# front-ends share. The Linux build adds app/ after them, the Windows build app_win32/.
set(NT_LIBRARY_FOLDERS model res platform catalogue result_list lan discovery camera_api)
set(NT_BUILD_FOLDERS ${NT_LIBRARY_FOLDERS} core cli window)

# nt_add_folders(folder...): adds each folder of the source tree, in order; a folder that is no
# layer of the table stops the configuration.
macro(nt_add_folders)
    foreach(nt_added IN ITEMS ${ARGN})
        nt_layer_folders(${nt_added} nt_added_layer)
        add_subdirectory(${nt_added})
    endforeach()
endmacro()

# nt_layer_folders(folder OUT): the folders `folder` may include from.
function(nt_layer_folders folder out)
    foreach(line IN LISTS NT_LAYERS)
        string(REGEX MATCH "^([a-z0-9_/]+): (.*)$" matched "${line}")
        if(CMAKE_MATCH_1 STREQUAL folder)
            string(REPLACE " " ";" folders "${CMAKE_MATCH_2}")
            set(${out} ${folders} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "no layer for folder ${folder}")
endfunction()

# nt_layer_names(OUT): the table's folders, in its order.
function(nt_layer_names out)
    set(names)
    foreach(line IN LISTS NT_LAYERS)
        string(REGEX MATCH "^([a-z0-9_/]+):" matched "${line}")
        list(APPEND names ${CMAKE_MATCH_1})
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

# nt_layer_of(path OUT): the layer a path of the source tree (a file, or an include's quoted path)
# belongs to: the deepest folder of the table that holds it, or else its first folder.
function(nt_layer_of path out)
    nt_layer_names(names)
    string(REGEX MATCH "^[^/]*" owner "${path}")
    foreach(name IN LISTS names)
        string(LENGTH "${name}" length)
        string(LENGTH "${owner}" owner_length)
        if(path MATCHES "^${name}/" AND length GREATER owner_length)
            set(owner ${name})
        endif()
    endforeach()
    set(${out} ${owner} PARENT_SCOPE)
endfunction()

# nt_layer(target folder): `target` compiles with an include path of its own that holds only the
# folders of its layer (links into the source tree, plus the generated headers of res/), and links
# the libraries of the other folders its layer lists (nt_layer_link). A listed folder that holds
# layers of its own (platform/) is a real folder there, with links to its entries but those layers.
function(nt_layer target folder)
    nt_layer_folders(${folder} allowed)
    nt_layer_names(names)
    set(root ${CMAKE_BINARY_DIR}/layers/${folder})
    file(MAKE_DIRECTORY ${root})
    foreach(dir IN LISTS allowed)
        set(inner)
        foreach(name IN LISTS names)
            if(name MATCHES "^${dir}/")
                list(APPEND inner ${name})
            endif()
        endforeach()
        if(inner)
            # A tree configured before the folder held layers has a link here.
            if(IS_SYMLINK ${root}/${dir})
                file(REMOVE ${root}/${dir})
            endif()
            file(MAKE_DIRECTORY ${root}/${dir})
            file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true
                 RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
            foreach(entry IN LISTS entries)
                if(NOT "${dir}/${entry}" IN_LIST names AND NOT EXISTS ${root}/${dir}/${entry})
                    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir}/${entry} ${root}/${dir}/${entry}
                         SYMBOLIC)
                endif()
            endforeach()
        elseif(NOT EXISTS ${root}/${dir})
            get_filename_component(parent ${root}/${dir} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PRIVATE ${root})
    if("res" IN_LIST allowed)
        target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
    endif()
    # The links wait for the end of the configuration, when every folder's library exists.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
        CALL nt_layer_link [[${target}]] [[${folder}]])")
endfunction()

# nt_layer_link(target folder): `target` links the library of every folder its layer lists
# (nt_FOLDER, a slash spelt "_"), where the build has one: a library or a headers-only interface.
# The adapters' object libraries (nt_platform_linux, nt_platform_windows) are left to the programs,
# tools and tests, which link them themselves so that an executable carries them whatever order
# its libraries come in. PUBLIC: a folder's headers include from the folders it lists.
function(nt_layer_link target folder)
    nt_layer_folders(${folder} allowed)
    set(libraries)
    foreach(dir IN LISTS allowed)
        # A folder's library lists its own folder too; its programs link it (nalder-tarvex-cli
        # links nt_cli).
        string(REPLACE "/" "_" library "nt_${dir}")
        if(NOT TARGET ${library} OR library STREQUAL target)
            continue()
        endif()
        get_target_property(type ${library} TYPE)
        if(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "INTERFACE_LIBRARY")
            list(APPEND libraries ${library})
        endif()
    endforeach()
    if(libraries)
        target_link_libraries(${target} PUBLIC ${libraries})
    endif()
endfunction()

# nt_whole_tree(target): tests, benchmarks and tools see every folder.
function(nt_whole_tree target)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
endfunction()
