# Run by the install step: writes the files whose text names the install
# prefix (the decoder list and the mapperd unit), so that the prefix given
# at install time ("cmake --install --prefix P") and DESTDIR staging (the
# package) both come out right. Set before: ZEPHRANE_INSTALLED_PLUGINS,
# ZEPHRANE_SOURCE_DIR.
include(${ZEPHRANE_SOURCE_DIR}/cmake/DecodersReg.cmake)

set(zephrane_staged "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

function(zephrane_install_written path text)
  set(file "${zephrane_staged}/${path}")
  message(STATUS "Installing: ${file}")
  file(WRITE "${file}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

set(zephrane_pairs)
foreach(plugin IN LISTS ZEPHRANE_INSTALLED_PLUGINS)
  list(APPEND zephrane_pairs ${plugin} "${CMAKE_INSTALL_PREFIX}/lib/zephrane/${plugin}.so")
endforeach()
zephrane_decoders_reg_text(zephrane_reg_text ${zephrane_pairs})
zephrane_install_written(share/zephrane/decoders.reg "${zephrane_reg_text}")

set(ZEPHRANE_BINDIR "${CMAKE_INSTALL_PREFIX}/bin")
file(READ ${ZEPHRANE_SOURCE_DIR}/packaging/systemd/zephrane-mapperd.service.in zephrane_unit_template)
string(CONFIGURE "${zephrane_unit_template}" zephrane_unit_text @ONLY)
zephrane_install_written(lib/systemd/system/zephrane-mapperd.service "${zephrane_unit_text}")
