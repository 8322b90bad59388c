# What the install step adds beyond the targets' own rules (the decoder
# list and the mapperd unit for the install prefix, man pages, docs, the
# package's copyright and changelog), and the Debian package (cpack -G DEB).

set(ZEPHRANE_CAPTURE_GROUP zephrane-capture CACHE STRING "System group whose members may capture live frames")
set(ZEPHRANE_MAINTAINER "Zephrane developers <developers@zephrane.example>")
set(ZEPHRANE_PACKAGE_PREFIX /usr)
set(ZEPHRANE_PACKAGE_BINDIR ${ZEPHRANE_PACKAGE_PREFIX}/bin)
set(zephrane_staging ${CMAKE_BINARY_DIR}/packaging)

# decoders.reg and the unit name the install prefix: written at install time.
zephrane_built_plugins(zephrane_plugins)
install(CODE "set(ZEPHRANE_INSTALLED_PLUGINS \"${zephrane_plugins}\")
set(ZEPHRANE_SOURCE_DIR \"${ZEPHRANE_SOURCE_DIR}\")")
install(SCRIPT ${ZEPHRANE_SOURCE_DIR}/packaging/install_prefix_files.cmake)

# gzip -9n: compressed the way Debian wants man pages and changelogs, with
# no time stamp, so that two builds give the same bytes.
set(zephrane_gzipped)
function(zephrane_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source} VERBATIM)
  set(zephrane_gzipped ${zephrane_gzipped} ${output} PARENT_SCOPE)
endfunction()

# Man pages: man/NAME.SECTION, in the build tree as share/man/manS/NAME.S.gz.
file(GLOB zephrane_man_pages CONFIGURE_DEPENDS ${ZEPHRANE_SOURCE_DIR}/man/*.[18])
foreach(page IN LISTS zephrane_man_pages)
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${name})
  set(built ${CMAKE_BINARY_DIR}/share/man/man${section}/${name}.gz)
  zephrane_gzip(${page} ${built})
  install(FILES ${built} DESTINATION share/man/man${section})
endforeach()

# The changelog carries the version of this build.
configure_file(${ZEPHRANE_SOURCE_DIR}/packaging/debian/changelog.in ${zephrane_staging}/changelog @ONLY)
zephrane_gzip(${zephrane_staging}/changelog ${zephrane_staging}/changelog.gz)
add_custom_target(zephrane_compressed_docs ALL DEPENDS ${zephrane_gzipped})

file(GLOB zephrane_docs ${ZEPHRANE_SOURCE_DIR}/docs/*.md)
install(FILES ${ZEPHRANE_SOURCE_DIR}/README.md ${zephrane_docs} ${ZEPHRANE_SOURCE_DIR}/packaging/debian/copyright
  ${zephrane_staging}/changelog.gz DESTINATION share/doc/zephrane)
# The sample captures, to try qmxdump and qmx on at once.
install(FILES ${ZEPHRANE_SOURCE_DIR}/samples/demo.pcap ${ZEPHRANE_SOURCE_DIR}/samples/demo.qmx
  DESTINATION share/doc/zephrane/examples)

# The Debian package. Its maintainer scripts give snifferd to the capture
# group (see docs/install.md); the install step's own grant is skipped for
# the staged tree.
foreach(script postinst prerm postrm)
  configure_file(${ZEPHRANE_SOURCE_DIR}/packaging/debian/${script}.in ${zephrane_staging}/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zephrane)
set(CPACK_PACKAGE_VERSION ${ZEPHRANE_VERSION})
set(CPACK_PACKAGE_VENDOR "Zephrane")
set(CPACK_PACKAGE_CONTACT "${ZEPHRANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "network monitor, capture service and TCP/IP and ONC RPC tools")
set(CPACK_PACKAGE_DESCRIPTION "The Zephrane network tools: the packet monitor qmx and its command-line
form qmxdump with plug-in protocol decoders, the capture service snifferd
(live capture for the members of the group ${ZEPHRANE_CAPTURE_GROUP}), the
TCP/IP utilities pingwerk, the ONC RPC port mapper mapperd (a systemd unit,
not enabled), the DIRLIST and TIME sample programs, the settings tool zreg
and the uninstall launchers.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${ZEPHRANE_PACKAGE_PREFIX})
# Staged with DESTDIR under the final prefix, so that the files written at
# install time name /usr, not the staging folder.
set(CPACK_INSTALL_PREFIX ${ZEPHRANE_PACKAGE_PREFIX})
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZEPHRANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# setcap for the capability, groupadd for the group; the libraries (Qt 6,
# SQLite, the C++ runtime) come from shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcap2-bin, passwd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${zephrane_staging}/postinst ${zephrane_staging}/prerm ${zephrane_staging}/postrm
  ${ZEPHRANE_SOURCE_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(ZEPHRANE_TESTS)
  add_test(NAME install_and_package_test COMMAND ${ZEPHRANE_SOURCE_DIR}/packaging/tests/install_and_package_test.sh
    ${CMAKE_BINARY_DIR} ${ZEPHRANE_SOURCE_DIR} ${ZEPHRANE_VERSION})
  # The two package tests run cpack in the same build tree: one at a time.
  set_tests_properties(install_and_package_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 150
    RESOURCE_LOCK zephrane_cpack)
  add_test(NAME grant_capture_test COMMAND ${ZEPHRANE_SOURCE_DIR}/packaging/tests/grant_capture_test.sh
    ${ZEPHRANE_SOURCE_DIR})
  set_tests_properties(grant_capture_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
  add_test(NAME package_on_this_system_test COMMAND ${ZEPHRANE_SOURCE_DIR}/packaging/tests/package_on_this_system_test.sh
    ${CMAKE_BINARY_DIR} ${ZEPHRANE_SOURCE_DIR})
  set_tests_properties(package_on_this_system_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 150
    RESOURCE_LOCK zephrane_cpack)
  add_test(NAME every_program_answers_test COMMAND ${ZEPHRANE_SOURCE_DIR}/packaging/tests/every_program_answers_test.sh
    ${CMAKE_BINARY_DIR} ${ZEPHRANE_VERSION})
  set_tests_properties(every_program_answers_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
