# Installation and the Debian package: the programs, the help pages beside them, the launcher and
# the application icon.
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/quenvar.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/ui/resources/icons/quenvar.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenvar)
set(CPACK_PACKAGE_VENDOR "Ostrel Software")
set(CPACK_PACKAGE_CONTACT "Ostrel Software <support@ostrel-software.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop monitor of blocking on Microsoft SQL Server")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
# Shared libraries are found by dpkg-shlibdeps; the ODBC driver is loaded at run time, so it is
# named here, with the Qt image format and SVG plugins the windows need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tdsodbc, unixodbc, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
