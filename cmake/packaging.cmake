# What a user installs. On Windows a zip holds the program, a short guide and
# the copyright side by side. Elsewhere a Debian package holds the program,
# its manual page and its documents, and a .tar.gz holds the same files.
set(CPACK_PACKAGE_NAME hinded)
set(CPACK_PACKAGE_CONTACT "Seed 08c78e47 maintainers <maintainers@users.noreply.c-seed-08c78e47.example>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
# The same bytes from the same sources, whoever builds them: directories the
# install makes get 0755 whatever the umask (files get 0644 or 0755 anyway),
# and every package is made again from the staged files with fixed owners,
# times and order (see reproducible-archive.cmake).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/reproducible-archive.cmake)

if(WIN32)
    # The version and the copyright that Windows shows under Properties >
    # Details, the copyright as the copyright file gives it: its third line
    # and the authors on the fourth.
    file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/copyright copyright LIMIT_COUNT 4)
    list(SUBLIST copyright 2 2 copyright)
    list(TRANSFORM copyright STRIP)
    list(JOIN copyright " " HINDED_COPYRIGHT)
    # Each program its own, under its own name.
    enable_language(RC)
    foreach(HINDED_PROGRAM hinded hinda hinda-tabel)
        configure_file(packaging/hinded.rc.in ${HINDED_PROGRAM}.rc @ONLY)
        target_sources(${HINDED_PROGRAM} PRIVATE ${PROJECT_BINARY_DIR}/${HINDED_PROGRAM}.rc)
        # The zip holds the very programs the tests ran: stripped as they
        # are linked, since CPack's strip would write a new time stamp into
        # them.
        target_link_options(${HINDED_PROGRAM} PRIVATE -s)
    endforeach()
    set(CPACK_STRIP_FILES OFF)
    install(TARGETS hinded hinda hinda-tabel RUNTIME DESTINATION .)
    # Beside it, files that Notepad opens by a double-click: a short guide
    # (UTF-8 with a byte order mark and CR LF line ends, so that every
    # Notepad shows õ and the lines right) and the copyright. The README is
    # for the source tree.
    install(FILES packaging/LOEMIND.txt DESTINATION .)
    install(FILES packaging/copyright DESTINATION . RENAME copyright.txt)
    set(CPACK_GENERATOR ZIP)
    include(CPack)
    return()
endif()

# The manual page names the version, which is written only once, above, and
# the date of the release: that of the changelog's first entry, whose last
# line ends "  Sun, 20 Dec 2026 13:00:00 +0000".
file(STRINGS packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS packaging/changelog)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(NOT trailer MATCHES "  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "packaging/changelog: its first entry ends with no date in the form of date -R: ${trailer}")
endif()
list(FIND months ${CMAKE_MATCH_2} month)
if(month LESS 0)
    message(FATAL_ERROR "packaging/changelog: no month ${CMAKE_MATCH_2} in the date of its first entry: ${trailer}")
endif()
math(EXPR month "${month} + 101")
string(SUBSTRING ${month} 1 2 month)
math(EXPR day "${CMAKE_MATCH_1} + 100")
string(SUBSTRING ${day} 1 2 day)
set(HINDED_RELEASE_DATE ${CMAKE_MATCH_3}-${month}-${day})
configure_file(doc/hinded.1.in hinded.1 @ONLY)
configure_file(doc/hinda.1.in hinda.1 @ONLY)

# Debian keeps manual pages and changelogs compressed, without a name or time
# stamp in the gzip header, so that the same sources give the same package.
set(compressed)
foreach(source ${PROJECT_BINARY_DIR}/hinded.1 ${PROJECT_BINARY_DIR}/hinda.1 ${PROJECT_SOURCE_DIR}/packaging/changelog)
    get_filename_component(name ${source} NAME)
    set(output ${PROJECT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${output}
                       COMMAND sh -c "gzip -9n <\"$0\" >\"$1\"" ${source} ${output}
                       DEPENDS ${source} VERBATIM)
    list(APPEND compressed ${output})
endforeach()
add_custom_target(compressed_documents ALL DEPENDS ${compressed})

install(TARGETS hinded hinda RUNTIME DESTINATION bin)
install(FILES ${PROJECT_BINARY_DIR}/hinded.1.gz ${PROJECT_BINARY_DIR}/hinda.1.gz DESTINATION share/man/man1)
install(FILES README.md packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION share/doc/hinded)
install(FILES packaging/lintian-overrides DESTINATION share/lintian/overrides RENAME hinded)

# Debian's name for the architecture the program is built for, which is not
# the building machine's when cross-compiling.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set(architecture amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(architecture arm64)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "arm")
    # The 32-bit ARM program of arm-linux-gnueabi.cmake, static and with soft
    # floating point, runs on armhf and armel alike. Its packages are named
    # armhf, the architecture of Raspberry Pi OS; the package preset
    # release-arm32-armel makes the same package for armel, as dpkg installs
    # no package of another architecture.
    set(architecture armhf)
else()
    find_program(HINDED_DPKG dpkg)
    if(HINDED_DPKG AND NOT CMAKE_CROSSCOMPILING)
        execute_process(COMMAND ${HINDED_DPKG} --print-architecture OUTPUT_VARIABLE architecture
                        OUTPUT_STRIP_TRAILING_WHITESPACE)
    else()
        set(architecture ${CMAKE_SYSTEM_PROCESSOR})
    endif()
endif()

set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_FILE_NAME hinded_${PROJECT_VERSION}_${architecture})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${architecture})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The program is linked statically and needs no other package. CPack says
# so when it builds the package ("CPACK_DEBIAN_PACKAGE_DEPENDS not set"),
# which is true and expected.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
# Debian's field for the source packages linked in statically (policy 7.8),
# which CPack does not write: reproducible-archive.cmake adds it.
set(CPACK_HINDED_BUILT_USING "${HINDED_BUILT_USING}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "total of the middle three of five marks")
# The summary above is the first line of the package's description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A judge's console tool. hinded asks, in Estonian, for five marks one
after another, each a number from 0 to 20 in steps of one half, rejects
every other entry with one short message and asks for the same mark again,
and then writes the sum of the five marks less the highest and the lowest.
Its companion hinda scores every row of a marks file, each row on its own,
and lists the results by line.

hinded reads standard input only, so marks can be typed at a terminal or
come from a file or a pipe. Its prompts, messages and result go to standard
output; only a run that cannot end with a result writes one stop message
to standard error. hinda reads the file named on its command line.")
include(CPack)
