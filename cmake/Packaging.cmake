# The Debian package: `cmake --workflow --preset package` builds the program optimised and makes
# build/package/dezav-eziv_<version>_<arch>.deb. The libraries the program links come from
# dpkg-shlibdeps; what it loads at run time (the QML modules, the SQLite driver) is listed here.
set(CPACK_PACKAGE_NAME dezav-eziv)
set(CPACK_PACKAGE_VENDOR "Dezav EZIV")
set(CPACK_PACKAGE_CONTACT "Dezav EZIV <dezav-eziv@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Canali live, film e serie dai fornitori player_api.php")
set(CPACK_PACKAGE_DESCRIPTION
    "Dezav EZIV plays the live channels, movies and series of providers that offer the Xtream Codes player interface, with a programme guide, recordings from the archive and downloads, driven by a TV remote, the keyboard or the mouse.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libmpv is opened at run time, where the automatic dependency scan does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libmpv2, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtqml-models, libqt6sql6-sqlite")
# The keychain that keeps the passwords (any Secret Service will do), the software OpenGL
# that draws the window where no graphics driver does, and the zone data that reads a
# provider's named time zone (without it, the offset of the provider's clock is used).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gnome-keyring | kwalletmanager | keepassxc, libgl1-mesa-dri, tzdata")

set(CPACK_GENERATOR DEB)
include(CPack)
