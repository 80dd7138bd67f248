# The Windows build (from the top-level CMakeLists.txt): Windows 10 and later, Unicode, and
# every program linked statically (libstdc++, libgcc, winpthread), so that nothing but the
# system's own DLLs is needed beside it. Capture needs Npcap, loaded at run time.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 UNICODE _UNICODE)
add_link_options(-static -static-libgcc -static-libstdc++)
find_package(Threads REQUIRED)

include(cmake/Layers.cmake)

nt_add_folders(${NT_BUILD_FOLDERS} app_win32)

# The zip's name, also for its test (tests/windows).
set(NT_WINDOWS_ZIP_NAME nalder-tarvex-${PROJECT_VERSION}-win64)
set(NT_WINDOWS_STAGE ${CMAKE_BINARY_DIR}/${NT_WINDOWS_ZIP_NAME})
set(NT_WINDOWS_ZIP ${CMAKE_SOURCE_DIR}/dist/${NT_WINDOWS_ZIP_NAME}.zip)

enable_testing()
add_subdirectory(tests/windows)

# dist/nalder-tarvex-VERSION-win64.zip: the window, the tool, their help file and the licence.
add_custom_command(OUTPUT ${NT_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${NT_WINDOWS_STAGE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NT_WINDOWS_STAGE} ${CMAKE_SOURCE_DIR}/dist
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:nalder-tarvex> $<TARGET_FILE:nalder-tarvex-cli>
            ${NT_WINDOWS_STAGE}/
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/res/nalder-tarvexReadme.txt
            ${NT_WINDOWS_STAGE}/
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE ${NT_WINDOWS_STAGE}/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E rm -f ${NT_WINDOWS_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${NT_WINDOWS_ZIP} --format=zip ${NT_WINDOWS_ZIP_NAME}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DEPENDS nalder-tarvex nalder-tarvex-cli ${CMAKE_SOURCE_DIR}/res/nalder-tarvexReadme.txt
            ${CMAKE_SOURCE_DIR}/LICENSE
    COMMENT "Packing ${NT_WINDOWS_ZIP_NAME}.zip")
add_custom_target(windows_zip ALL DEPENDS ${NT_WINDOWS_ZIP})
