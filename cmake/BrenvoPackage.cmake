# The Debian package of the application, made from the build folder with
#   cpack -G DEB
# It holds the install component "application" (the program, its data folder, the desktop entry,
# the icon, the AppStream metainfo and the manual page), not the libraries and headers.
# dpkg-shlibdeps finds the shared libraries the program needs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ql-mask-preset)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "back up and restore QuadraLoom masks and presets")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Exports the masks and presets of QuadraLoom, which runs inside a Windows-compatibility bottle, into\n"
  "a new folder and imports them back, from a window or from the command line. The command line also\n"
  "previews an import and verifies an export against the host data.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debugging information; the package does not.
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};application;/")
set(CPACK_PACKAGE_CONTACT "ql-mask-preset developers <ql-mask-preset@invalid>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The copies run through /bin/sh and cp, which every Debian system has. Qt's Japanese dialog texts
# and a font that draws Japanese are wanted, not needed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
include(CPack)
