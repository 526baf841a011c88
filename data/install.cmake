# What `cmake --install` puts where, and the Debian package `cpack` makes of it.

# The AppStream id, from the project's address (KAVRIN_HOMEPAGE).
set(KAVRIN_APP_ID "org.example.kavrin" CACHE STRING "The AppStream component id (reverse DNS of the homepage)")

install(TARGETS kavrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kavrin-screens RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/kavrin)
install(FILES data/kavrin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/kavrin-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kavrin.xml)
install(FILES data/kavrin.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES data/icons/kavrin-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kavrin.png)
endforeach()
configure_file(data/kavrin.metainfo.xml.in ${PROJECT_BINARY_DIR}/data/kavrin.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/kavrin.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
configure_file(data/kavrin.1.in ${PROJECT_BINARY_DIR}/data/kavrin.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/kavrin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licence, as Debian keeps every package's: the machine-readable copyright file.
install(FILES data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB: kavrin_VERSION_ARCH.deb, library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sprite-sheet animation previewer")
set(CPACK_PACKAGE_DESCRIPTION "Kavrin previews the animation held in a sprite sheet: drop an image of
equal cells, say how many across and down, click the cells in play order and
watch the animation. Its screens speak Japanese.")
set(CPACK_PACKAGE_CONTACT "Kavrin developers <kavrin@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KAVRIN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Japanese face the screens are drawn with, which no library names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_STRIP_FILES ON)
include(CPack)
