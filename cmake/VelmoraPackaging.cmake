# Installation in the standard layout (program, its private library, desktop entry, icon,
# metadata, manual page, copyright and changelog) and a .deb that Debian's checker accepts.
# Assets and fonts are compiled into App, so the installed program runs from any folder.
include(GNUInstallDirs)
install(TARGETS Velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} BUNDLE DESTINATION .)
install(TARGETS App LIBRARY DESTINATION ${VELMORA_PRIVATE_LIBDIR})

if(UNIX AND NOT APPLE)
  set(_packaging "${PROJECT_SOURCE_DIR}/packaging")
  set(_generated "${CMAKE_BINARY_DIR}/packaging")
  set(VELMORA_APP_ID "app.velmora.Velmora")
  configure_file(${_packaging}/velmora.metainfo.xml.in ${_generated}/${VELMORA_APP_ID}.metainfo.xml @ONLY)
  configure_file(${_packaging}/debian/copyright.in ${_generated}/copyright @ONLY)
  configure_file(${_packaging}/debian/changelog.in ${_generated}/changelog @ONLY)
  # Compressed without names or times, so the same sources always give the same package.
  execute_process(COMMAND gzip -9 -n -c ${_generated}/changelog OUTPUT_FILE ${_generated}/changelog.gz)
  execute_process(COMMAND gzip -9 -n -c ${_packaging}/velmora.1 OUTPUT_FILE ${_generated}/Velmora.1.gz)

  install(FILES ${_packaging}/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
          RENAME ${VELMORA_APP_ID}.desktop)
  install(FILES ${_packaging}/velmora.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${_generated}/${VELMORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${_generated}/Velmora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${_generated}/copyright ${_generated}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velmora)
endif()

set(CPACK_PACKAGE_NAME "velmora")
set(CPACK_PACKAGE_VENDOR "${VELMORA_DEVELOPER_NAME}")
set(CPACK_PACKAGE_CONTACT "${VELMORA_DEVELOPER_NAME} <${VELMORA_DEVELOPER_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_DEVELOPER_NAME} <${VELMORA_DEVELOPER_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stage pads, metronome and setlist for live sets")
# The summary above becomes the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velmora is a stage tool for musicians who lead live sets, such as worship
teams. It plays a sustained ambient pad in any of the twelve keys and several
timbres, crossfading from key to key, and runs a metronome click.

Songs of the setlist each recall every setting at once and are stepped through
with the arrow keys. A mixer sends the pad and the click each to the left,
right or both channels, so the click can go to in-ear monitors while the pad
goes to the house.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${VELMORA_WEBSITE_HOST}/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Shipped without debug symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/src")
# The display falls back to these when the embedded faces lack a glyph; audio reaches
# PulseAudio through the ALSA plug-ins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-color-emoji, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2-plugins")
include(CPack)
