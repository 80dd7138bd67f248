# The layers: which folders the code of each folder may include from. Written here once; the
# build gives each target only these folders on its include path (so a forbidden include does
# not compile), and the layer test (cmake/CheckLayers.cmake) reads the same table to name every
# forbidden include in the sources of every system, the Windows adapters included.
#
# A folder lists itself and what its own headers and sources include, also through the headers
# of the folders it lists. Nothing above platform/ knows which system it runs on, and nothing
# below the front-ends (cli, app, app_win32) knows they exist; core/ wires the core once for them,
# and window/ is what both windows share without a toolkit (the window port's interface, the sink
# over it and the calls posted to the window's thread).
set(NT_LAYERS
    "model: model"
    "platform: platform model"
    "res: res model"
    "catalogue: catalogue model platform"
    "result_list: result_list model catalogue platform res"
    "discovery: discovery model platform catalogue"
    "camera_api: camera_api discovery model platform catalogue"
    "core: core camera_api discovery model platform catalogue"
    "cli: cli core camera_api discovery model platform res catalogue result_list"
    "window: window model platform res catalogue result_list"
    "app: app window core camera_api discovery model platform res catalogue result_list"
    "app_win32: app_win32 window core camera_api discovery model platform res catalogue result_list")

# System headers the core may not include: they belong to platform/'s adapters. Those of Windows
# (every win*.h and ws2*.h among them, spelt in any case), of Linux and POSIX beyond the C and C++
# libraries, and Qt's. The C library's own headers (<signal.h>, <time.h>) are every system's.
set(NT_CORE_FOLDERS model res catalogue result_list discovery camera_api core window)
set(NT_SYSTEM_HEADER_PATTERN
    "<(win[a-z0-9_]*|ws2[a-z0-9_]*|iphlpapi|netioapi|iptypes|ipmib|icmpapi|mswsock|shellapi|shlobj|shlwapi|shobjidl|commctrl|commdlg|objbase|ole2|tchar|conio|direct|io|process|psapi|tlhelp32|dbghelp|setupapi|versionhelpers)(\\.h)?>"
    "<(unistd|termios|fcntl|poll|pcap|ifaddrs|dlfcn|pthread|sched|spawn|netdb|pwd|grp|syslog|dirent|semaphore|langinfo|iconv|sysexits|execinfo)(\\.h)?>"
    "<(arpa|sys|netinet|netpacket|net|netlink|linux|asm|pcap)/"
    "<Q[A-Za-z]+(\\.h)?>|<Qt[A-Za-z]*/")
string(JOIN "|" NT_SYSTEM_HEADER_PATTERN ${NT_SYSTEM_HEADER_PATTERN})

# nt_layer_folders(folder OUT): the folders `folder` may include from.
function(nt_layer_folders folder out)
    foreach(line IN LISTS NT_LAYERS)
        string(REGEX MATCH "^([a-z0-9_]+): (.*)$" matched "${line}")
        if(CMAKE_MATCH_1 STREQUAL folder)
            string(REPLACE " " ";" folders "${CMAKE_MATCH_2}")
            set(${out} ${folders} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "no layer for folder ${folder}")
endfunction()

# nt_layer(target folder): `target` compiles with an include path of its own that holds only the
# folders of its layer (links into the source tree, plus the generated headers of res/).
function(nt_layer target folder)
    nt_layer_folders(${folder} allowed)
    set(root ${CMAKE_BINARY_DIR}/layers/${folder})
    file(MAKE_DIRECTORY ${root})
    foreach(dir IN LISTS allowed)
        if(NOT EXISTS ${root}/${dir})
            file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${dir} ${root}/${dir} SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PRIVATE ${root})
    if("res" IN_LIST allowed)
        target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
    endif()
endfunction()

# nt_whole_tree(target): tests, benchmarks and tools see every folder.
function(nt_whole_tree target)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
endfunction()
