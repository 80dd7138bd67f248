# nt_man_page(NAME): the manual page docs/NAME.1.in with the project's version filled in, built
# gzipped (-n: no name or time stamp, so the same source gives the same bytes) and installed in
# section 1.
include(GNUInstallDirs)
find_program(NT_GZIP gzip REQUIRED)

function(nt_man_page name)
    configure_file(${CMAKE_SOURCE_DIR}/docs/${name}.1.in ${CMAKE_BINARY_DIR}/docs/${name}.1 @ONLY)
    set(page ${CMAKE_BINARY_DIR}/docs/man1/${name}.1.gz)
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs/man1
        COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/docs/${name}.1
                ${CMAKE_BINARY_DIR}/docs/man1/${name}.1
        COMMAND ${NT_GZIP} -9nf ${CMAKE_BINARY_DIR}/docs/man1/${name}.1
        DEPENDS ${CMAKE_BINARY_DIR}/docs/${name}.1
        COMMENT "Compressing the manual page of ${name}")
    add_custom_target(nt_man_page_${name} ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
