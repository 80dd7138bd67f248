# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads, so std::thread and
# std::mutex work as on Linux):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NT_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${NT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests run through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
