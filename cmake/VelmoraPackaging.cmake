# Installation in the standard layout (program, its library, desktop entry and icon) and a .deb.
# Assets and fonts are compiled into App, so the installed program runs from any folder.
include(GNUInstallDirs)
install(TARGETS Velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} BUNDLE DESTINATION .)
# A private library: kept in its own folder so its plain name cannot clash with others.
install(TARGETS App LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/velmora)
if(UNIX AND NOT APPLE)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/velmora.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(CPACK_PACKAGE_NAME "velmora")
set(CPACK_PACKAGE_VENDOR "${VELMORA_DEVELOPER_NAME}")
set(CPACK_PACKAGE_CONTACT "${VELMORA_DEVELOPER_EMAIL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Stage pads, metronome and setlist for live sets")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/src")
# The display falls back to these when the embedded faces lack a glyph; audio reaches
# PulseAudio through the ALSA plug-ins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-color-emoji, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2-plugins")
include(CPack)
