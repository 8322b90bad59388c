# What the install step adds beyond the targets' own rules (the decoder
# list, the mapperd unit and the pkg-config files for the install prefix,
# man pages, docs, desktop entries, icons, the capture file type, bash
# completion, each package's copyright and changelog), and the Debian
# packages (cpack -G DEB), one per install component:
#   tools       zephrane      the command-line tools and services, no Qt
#   window      zephrane-qt   the window programs
#   libpktlink  libpktlink1   the capture library
#   libkvrpc    libkvrpc1     the ONC RPC runtime
#   dev         zephrane-dev  headers, .so links and pkg-config files
# A target installed without a component goes to tools
# (CMAKE_INSTALL_DEFAULT_COMPONENT_NAME); a window program names window.

set(ZEPHRANE_MAINTAINER "Zephrane developers <developers@zephrane.example>")
set(ZEPHRANE_PACKAGE_PREFIX /usr)
set(ZEPHRANE_PACKAGE_BINDIR ${ZEPHRANE_PACKAGE_PREFIX}/bin)
set(zephrane_staging ${CMAKE_BINARY_DIR}/packaging)
# The programs of the window package; every other man page goes with tools.
set(ZEPHRANE_WINDOW_PROGRAMS qmx pingwerk dlclient dlserver timeclient timeserver
  rmshared_apps rmshared_ocx rmshared_dll rmshared_rpc)
set(zephrane_packages tools zephrane window zephrane-qt libpktlink libpktlink1 libkvrpc libkvrpc1 dev zephrane-dev)

# decoders.reg, the unit and the pkg-config files name the install prefix:
# written at install time, each with its component.
zephrane_built_plugins(zephrane_plugins)
# pkg-config files where pkg-config looks for this architecture's.
set(zephrane_pkgconfig_dir lib/pkgconfig)
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(zephrane_pkgconfig_dir lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig)
endif()
foreach(part tools dev)
  install(CODE "set(ZEPHRANE_INSTALLED_PLUGINS \"${zephrane_plugins}\")
set(ZEPHRANE_SOURCE_DIR \"${ZEPHRANE_SOURCE_DIR}\")
set(ZEPHRANE_PKGCONFIG_DIR \"${zephrane_pkgconfig_dir}\")
set(ZEPHRANE_VERSION \"${ZEPHRANE_VERSION}\")
set(ZEPHRANE_PREFIX_FILES ${part})" COMPONENT ${part})
  install(SCRIPT ${ZEPHRANE_SOURCE_DIR}/packaging/install_prefix_files.cmake COMPONENT ${part})
endforeach()

# gzip -9n: compressed the way Debian wants man pages, changelogs and docs,
# with no time stamp, so that two builds give the same bytes. The output's
# folder is made at configure time: Ninja makes it by itself, the Makefile
# generators do not.
set(zephrane_gzipped)
function(zephrane_gzip source output)
  get_filename_component(folder ${output} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source} VERBATIM)
  set(zephrane_gzipped ${zephrane_gzipped} ${output} PARENT_SCOPE)
endfunction()

# Man pages: man/NAME.SECTION, in the build tree as share/man/manS/NAME.S.gz,
# in the package of their program.
file(GLOB zephrane_man_pages CONFIGURE_DEPENDS ${ZEPHRANE_SOURCE_DIR}/man/*.[18])
foreach(page IN LISTS zephrane_man_pages)
  get_filename_component(name ${page} NAME)
  get_filename_component(program ${page} NAME_WE)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${name})
  set(built ${CMAKE_BINARY_DIR}/share/man/man${section}/${name}.gz)
  zephrane_gzip(${page} ${built})
  set(component tools)
  if(program IN_LIST ZEPHRANE_WINDOW_PROGRAMS)
    set(component window)
  endif()
  install(FILES ${built} DESTINATION share/man/man${section} COMPONENT ${component})
endforeach()

# Docs, compressed as policy asks (all but copyright, which stays plain).
configure_file(${ZEPHRANE_SOURCE_DIR}/packaging/debian/changelog.in ${zephrane_staging}/changelog @ONLY)
zephrane_gzip(${zephrane_staging}/changelog ${zephrane_staging}/changelog.gz)
file(GLOB zephrane_docs CONFIGURE_DEPENDS ${ZEPHRANE_SOURCE_DIR}/docs/*.md)
set(zephrane_doc_files)
foreach(doc IN LISTS zephrane_docs ITEMS ${ZEPHRANE_SOURCE_DIR}/README.md ${ZEPHRANE_SOURCE_DIR}/packaging/debian/README.Debian)
  get_filename_component(name ${doc} NAME)
  zephrane_gzip(${doc} ${zephrane_staging}/doc/${name}.gz)
  list(APPEND zephrane_doc_files ${zephrane_staging}/doc/${name}.gz)
endforeach()
add_custom_target(zephrane_compressed_docs ALL DEPENDS ${zephrane_gzipped})
install(FILES ${zephrane_doc_files} DESTINATION share/doc/zephrane COMPONENT tools)
# The JSON Schema of qmxdump --json, small enough to stay uncompressed.
install(FILES ${ZEPHRANE_SOURCE_DIR}/docs/qmxdump-frame.schema.json DESTINATION share/doc/zephrane COMPONENT tools)
# The sample captures, to try qmxdump and qmx on at once.
install(FILES ${ZEPHRANE_SOURCE_DIR}/samples/demo.pcap ${ZEPHRANE_SOURCE_DIR}/samples/demo.qmx
  DESTINATION share/doc/zephrane/examples COMPONENT tools)
# Every package carries the copyright and the changelog.
set(zephrane_pairs ${zephrane_packages})
while(zephrane_pairs)
  list(POP_FRONT zephrane_pairs component package)
  install(FILES ${ZEPHRANE_SOURCE_DIR}/packaging/debian/copyright ${zephrane_staging}/changelog.gz
    DESTINATION share/doc/${package} COMPONENT ${component})
endwhile()

install(FILES ${ZEPHRANE_SOURCE_DIR}/packaging/debian/lintian/libpktlink1
  DESTINATION share/lintian/overrides COMPONENT libpktlink)
install(FILES ${ZEPHRANE_SOURCE_DIR}/packaging/debian/lintian/libkvrpc1
  DESTINATION share/lintian/overrides COMPONENT libkvrpc)

# Desktop entries, our icons and the capture file type, with the windows.
file(GLOB zephrane_desktop_files ${ZEPHRANE_SOURCE_DIR}/packaging/desktop/*.desktop)
file(GLOB zephrane_icons ${ZEPHRANE_SOURCE_DIR}/packaging/icons/*.svg)
install(FILES ${zephrane_desktop_files} DESTINATION share/applications COMPONENT window)
install(FILES ${zephrane_icons} DESTINATION share/icons/hicolor/scalable/apps COMPONENT window)
install(FILES ${ZEPHRANE_SOURCE_DIR}/packaging/mime/zephrane.xml DESTINATION share/mime/packages COMPONENT window)
# Bash completion: one file, under each command's name, where bash-completion
# looks for it when the command is first completed.
foreach(command qmxdump zreg pingwerk pktcat)
  install(FILES ${ZEPHRANE_SOURCE_DIR}/packaging/completion/zephrane
    DESTINATION share/bash-completion/completions RENAME ${command} COMPONENT tools)
endforeach()

# The maintainer scripts of zephrane give snifferd to the capture group and
# pingwerk-echo its capability (see docs/install.md); the install step's
# own grant is skipped for the staged tree.
foreach(script postinst prerm postrm)
  configure_file(${ZEPHRANE_SOURCE_DIR}/packaging/debian/${script}.in ${zephrane_staging}/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL tools window libpktlink libkvrpc dev)
set(CPACK_PACKAGE_NAME zephrane)
set(CPACK_PACKAGE_VERSION ${ZEPHRANE_VERSION})
set(CPACK_PACKAGE_VENDOR "Zephrane")
set(CPACK_PACKAGE_CONTACT "${ZEPHRANE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${ZEPHRANE_PACKAGE_PREFIX})
# Staged with DESTDIR under the final prefix, so that the files written at
# install time name /usr, not the staging folder.
set(CPACK_INSTALL_PREFIX ${ZEPHRANE_PACKAGE_PREFIX})
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZEPHRANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are found in the build tree and left out of the
# computed list: the packages name libpktlink1 and libkvrpc1 themselves.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
# The library packages' shlibs files: what a program linked with them needs.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(zephrane_same "(= ${ZEPHRANE_VERSION})")

# The library packages: dpkg's ldconfig trigger, and scripts that do nothing
# but keep CPack from writing ones that run ldconfig themselves (lintian's
# note on them is overridden, packaging/debian/lintian/).
set(zephrane_library_scripts ${ZEPHRANE_SOURCE_DIR}/packaging/debian/triggers
  ${ZEPHRANE_SOURCE_DIR}/packaging/debian/library/postinst ${ZEPHRANE_SOURCE_DIR}/packaging/debian/library/postrm)

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zephrane)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION net)
# setcap for the capabilities, groupadd for the group, the unit's helpers;
# the libraries (SQLite, the C++ runtime, ours) come from shlibdeps.
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
  "libpktlink1 ${zephrane_same}, libkvrpc1 ${zephrane_same}, libcap2-bin, passwd, init-system-helpers (>= 1.54~)")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS "zephrane-qt, bash-completion")
set(CPACK_DEBIAN_TOOLS_PACKAGE_CONTROL_EXTRA
  ${zephrane_staging}/postinst ${zephrane_staging}/prerm ${zephrane_staging}/postrm)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "network monitor, capture service and ONC RPC tools (command line)
The Zephrane network tools without a window: qmxdump, the command-line form
of the packet monitor, with its plug-in protocol decoders; the capture
service snifferd (live capture for the members of the group
${ZEPHRANE_CAPTURE_GROUP}, replay of capture files for every user) and its
example client pktcat; the ONC RPC port mapper mapperd (a systemd unit, not
enabled); the settings tool zreg; pingwerk's echo helper.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME zephrane-qt)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION net)
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
  "zephrane ${zephrane_same}, libpktlink1 ${zephrane_same}, libkvrpc1 ${zephrane_same}")
set(CPACK_COMPONENT_WINDOW_DESCRIPTION "network monitor and TCP/IP utilities (Qt windows)
The window programs of the Zephrane network tools: the packet monitor qmx,
which opens .qmx capture files from the desktop; the TCP/IP utilities
pingwerk (ping, traceroute, NetBIOS names, adapter cards); the DIRLIST and
TIME sample clients and servers; the uninstall launchers.")

set(CPACK_DEBIAN_LIBPKTLINK_PACKAGE_NAME libpktlink1)
set(CPACK_DEBIAN_LIBPKTLINK_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBPKTLINK_PACKAGE_CONTROL_EXTRA ${zephrane_library_scripts})
set(CPACK_COMPONENT_LIBPKTLINK_DESCRIPTION "Zephrane capture library
The capture driver interface of the Zephrane network tools: connects to the
capture service snifferd, lists and binds adapters and delivers frames.")

set(CPACK_DEBIAN_LIBKVRPC_PACKAGE_NAME libkvrpc1)
set(CPACK_DEBIAN_LIBKVRPC_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBKVRPC_PACKAGE_CONTROL_EXTRA ${zephrane_library_scripts})
set(CPACK_COMPONENT_LIBKVRPC_DESCRIPTION "Zephrane ONC RPC runtime
XDR, RPC messages, UDP and TCP clients and services and the port mapper
client of the Zephrane network tools.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME zephrane-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libpktlink1 ${zephrane_same}, libkvrpc1 ${zephrane_same}")
set(CPACK_COMPONENT_DEV_DESCRIPTION "Zephrane decoder plug-in interface and libraries (development)
The headers for authors of decoder plug-ins for the Zephrane packet monitor
(qmx_parser.h), of programs on its capture library (pktlink.h) and on its ONC
RPC runtime (kvrpc.h), with the libraries' development links and pkg-config
files zephrane-decoder, pktlink and kvrpc.")
include(CPack)

if(ZEPHRANE_TESTS)
  add_test(NAME install_and_package_test COMMAND ${ZEPHRANE_SOURCE_DIR}/packaging/tests/install_and_package_test.sh
    ${CMAKE_BINARY_DIR} ${ZEPHRANE_SOURCE_DIR} ${ZEPHRANE_VERSION})
  # The package tests run cpack in the same build tree: one at a time.
  set_tests_properties(install_and_package_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
    RESOURCE_LOCK zephrane_cpack)
  add_test(NAME grant_capture_test COMMAND ${ZEPHRANE_SOURCE_DIR}/packaging/tests/grant_capture_test.sh
    ${ZEPHRANE_SOURCE_DIR})
  set_tests_properties(grant_capture_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
  add_test(NAME package_on_this_system_test COMMAND ${ZEPHRANE_SOURCE_DIR}/packaging/tests/package_on_this_system_test.sh
    ${CMAKE_BINARY_DIR} ${ZEPHRANE_SOURCE_DIR})
  set_tests_properties(package_on_this_system_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 150
    RESOURCE_LOCK zephrane_cpack)
  # Two release builds of the whole suite, four jobs each.
  add_test(NAME default_generator_build_test COMMAND ${ZEPHRANE_SOURCE_DIR}/packaging/tests/default_generator_build_test.sh
    ${ZEPHRANE_SOURCE_DIR})
  set_tests_properties(default_generator_build_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900 PROCESSORS 4)
  add_test(NAME bash_completion_test COMMAND ${ZEPHRANE_SOURCE_DIR}/packaging/tests/bash_completion_test.sh
    ${CMAKE_BINARY_DIR} ${ZEPHRANE_SOURCE_DIR})
  set_tests_properties(bash_completion_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
  add_test(NAME every_program_answers_test COMMAND ${ZEPHRANE_SOURCE_DIR}/packaging/tests/every_program_answers_test.sh
    ${CMAKE_BINARY_DIR} ${ZEPHRANE_VERSION})
  set_tests_properties(every_program_answers_test PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
