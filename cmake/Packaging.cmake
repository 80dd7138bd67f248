# Installation rights and the Debian package.
#
# The program's own files (the program, its help text, manual page, icons, .desktop entry and
# AppStream description) are installed by app/CMakeLists.txt, the command-line tool and its
# manual page by cli/CMakeLists.txt. This file adds:
# - for `cmake --install`: the programs' file capabilities, set on the installed programs when
#   the installation runs as root and setcap exists (what it did is printed);
# - CPack: a Debian package (`cpack -G DEB` in the build folder) whose post-installation step
#   sets the same capabilities (cmake/debian/postinst), with the copyright file and the package
#   changelog.
# Raw capture needs CAP_NET_RAW, neighbour-table writes CAP_NET_ADMIN and the discovery sockets
# on UDP port 80 CAP_NET_BIND_SERVICE; with them the program never has to run as root.
include_guard(GLOBAL)
include(GNUInstallDirs)

set(NT_FILE_CAPABILITIES "cap_net_raw,cap_net_admin,cap_net_bind_service+ep")
option(NT_INSTALL_SETCAP "Give the installed program its file capabilities (root and setcap needed)" ON)

# Runs after every other install rule of the project (deferred to the end of the top-level
# folder), so the programs are in place when their capabilities are set. The window and the
# command-line tool do the same network work and get the same rights.
function(nt_install_file_capabilities)
    if(NOT NT_INSTALL_SETCAP)
        return()
    endif()
    set(programs)
    foreach(target IN ITEMS nalder-tarvex nalder-tarvex-cli)
        if(TARGET ${target})
            list(APPEND programs ${target})
        endif()
    endforeach()
    if(NOT programs)
        return()
    endif()
    install(CODE "
set(_nt_caps \"${NT_FILE_CAPABILITIES}\")
find_program(_nt_setcap setcap PATHS /usr/sbin /sbin NO_CACHE)
find_program(_nt_getcap getcap PATHS /usr/sbin /sbin NO_CACHE)
execute_process(COMMAND id -u OUTPUT_VARIABLE _nt_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
foreach(_nt_name IN ITEMS ${programs})
    set(_nt_program \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${_nt_name}\")
    if(NOT EXISTS \"\${_nt_program}\")
        message(STATUS \"File capabilities: \${_nt_program} is not installed, nothing to do\")
    elseif(NOT _nt_setcap)
        message(WARNING \"File capabilities: setcap is missing (Debian package libcap2-bin); \"
            \"\${_nt_program} has no network rights and finds no camera unless run as \"
            \"root. Install libcap2-bin, then run: setcap \${_nt_caps} \${_nt_program}\")
    elseif(NOT _nt_uid STREQUAL \"0\")
        message(WARNING \"File capabilities: not installing as root, so \${_nt_program} \"
            \"has no network rights. As root run: setcap \${_nt_caps} \${_nt_program}\")
    else()
        execute_process(COMMAND \"\${_nt_setcap}\" \"\${_nt_caps}\" \"\${_nt_program}\"
            RESULT_VARIABLE _nt_rc ERROR_VARIABLE _nt_err)
        if(_nt_rc EQUAL 0)
            set(_nt_now \"\")
            if(_nt_getcap)
                execute_process(COMMAND \"\${_nt_getcap}\" \"\${_nt_program}\"
                    OUTPUT_VARIABLE _nt_now OUTPUT_STRIP_TRAILING_WHITESPACE)
            endif()
            message(STATUS \"File capabilities: setcap \${_nt_caps} \${_nt_program} (\${_nt_now})\")
        else()
            message(WARNING \"File capabilities: setcap \${_nt_caps} \${_nt_program} failed: \"
                \"\${_nt_err} (does the file system keep extended attributes?)\")
        endif()
    endif()
endforeach()
")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL nt_install_file_capabilities)

# --- Debian package ---------------------------------------------------------------------------
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "nalder-tarvex")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Nalder")
# A placeholder address until the project has a public one: the reserved .invalid domain never
# delivers mail, and the name says whose it is.
set(CPACK_PACKAGE_CONTACT "Nalder Tarvex maintainers <nalder-tarvex@maintainers.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Finds network cameras on the local networks and sets their IP addresses")
# dpkg shows the description as it is written: lines stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Nalder Tarvex finds the network cameras on the networks this computer is
attached to and lists them (model, IP address, subnet mask, MAC address,
default gateway, DHCP state, firmware version). It gives a camera a fixed IP
address, subnet mask and default gateway, opens its web page and copies the
list as CSV. The command-line tool nalder-tarvex-cli does the search and the
setting without a display, for use over SSH and in scripts. Both programs get
the file capabilities cap_net_raw, cap_net_admin and cap_net_bind_service
when the package is installed, so neither runs as root.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The revision says the package is ours, not Debian's archive's ("0" + vendor + count, as
# distributions do for packages Debian does not carry); a first Debian revision "-1" would claim
# an upload to Debian that closes an ITP bug.
set(CPACK_DEBIAN_PACKAGE_RELEASE 0nalder1)
# setcap for the post-installation step; the shared libraries come from dpkg-shlibdeps when it
# is there (dpkg-dev), otherwise from the list of Debian 12's library packages.
find_program(NT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NT_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin")
else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libcap2-bin, libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), libpcap0.8 (>= 1.10), libnl-3-200, libnl-route-3-200, libstdc++6 (>= 12), libc6 (>= 2.36)")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_LIST_DIR}/debian/postinst")

# What Debian expects in every package's documentation folder: the licence in the
# machine-readable copyright format and the package changelog, gzipped without a time stamp.
# The top changelog entry names the package version (checked by scripts/check-package).
set(NT_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/nalder-tarvex)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${NT_DOC_DIR})
set(NT_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${NT_CHANGELOG_GZ}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
            ${CMAKE_BINARY_DIR}/debian/changelog.Debian
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/debian/changelog.Debian
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog
    COMMENT "Compressing the package changelog")
add_custom_target(nt_debian_changelog ALL DEPENDS ${NT_CHANGELOG_GZ})
install(FILES ${NT_CHANGELOG_GZ} DESTINATION ${NT_DOC_DIR})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
include(CPack)
