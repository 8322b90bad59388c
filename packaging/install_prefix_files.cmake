# Run by the install step: writes the files whose text names the install
# prefix, so that the prefix given at install time ("cmake --install
# --prefix P") and DESTDIR staging (the packages) both come out right. Set
# before: ZEPHRANE_INSTALLED_PLUGINS, ZEPHRANE_SOURCE_DIR, ZEPHRANE_VERSION,
# ZEPHRANE_PKGCONFIG_DIR
# and ZEPHRANE_PREFIX_FILES, the component's part: tools (the decoder list
# and the mapperd unit) or dev (the pkg-config files).
include(${ZEPHRANE_SOURCE_DIR}/cmake/DecodersReg.cmake)

set(zephrane_staged "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

function(zephrane_install_written path text)
  set(file "${zephrane_staged}/${path}")
  message(STATUS "Installing: ${file}")
  file(WRITE "${file}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# A template of packaging/ with @NAME@ filled in, written to path.
function(zephrane_install_configured template path)
  file(READ ${ZEPHRANE_SOURCE_DIR}/packaging/${template} text)
  string(CONFIGURE "${text}" text @ONLY)
  zephrane_install_written(${path} "${text}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

if(ZEPHRANE_PREFIX_FILES STREQUAL "tools")
  set(zephrane_pairs)
  foreach(plugin IN LISTS ZEPHRANE_INSTALLED_PLUGINS)
    list(APPEND zephrane_pairs ${plugin} "${CMAKE_INSTALL_PREFIX}/lib/zephrane/${plugin}.so")
  endforeach()
  zephrane_decoders_reg_text(zephrane_reg_text ${zephrane_pairs})
  zephrane_install_written(share/zephrane/decoders.reg "${zephrane_reg_text}")

  set(ZEPHRANE_BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
  zephrane_install_configured(systemd/zephrane-mapperd.service.in lib/systemd/system/zephrane-mapperd.service)
elseif(ZEPHRANE_PREFIX_FILES STREQUAL "dev")
  set(ZEPHRANE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  foreach(name zephrane-decoder pktlink kvrpc)
    zephrane_install_configured(pkgconfig/${name}.pc.in ${ZEPHRANE_PKGCONFIG_DIR}/${name}.pc)
  endforeach()
endif()
