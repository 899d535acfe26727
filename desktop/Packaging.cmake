# The Debian package: `cpack -G DEB` in the build folder writes brisquel_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brisquel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${BRISQUEL_MAINTAINER})
set(CPACK_PACKAGE_VENDOR "Brisquel developers")
# Installed with the prefix /usr into a DESTDIR, so that the autostart entry lands in /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BRISQUEL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "weather at the circuit of the next motorcycle Grand Prix
Brisquel is for followers of motorcycle road racing (MotoGP, Moto2, Moto3).
Its heart is the weather at the circuit of the next Grand Prix weekend:
session forecasts with hour-by-hour charts and a ten-day chart, around the
season calendar, track information, results, news and a rain radar. The
desktop app brings its own stand-in data server.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not say: Qt's plugins and the engine's data, the fonts, the coastlines of
# the radar's maps, the time zones, and the desktop's mail and browser hand-over.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, libqt6sql6-sqlite, libqt6webengine6-data, fonts-roboto-unhinted, gmt-gshhg-low, tzdata")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, dbus-user-session")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
