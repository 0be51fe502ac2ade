# The Debian package of the application, made from the build folder with
#   cpack -G DEB
# It holds the install component "application" (the program, its data folder, the desktop entry,
# the icon, the AppStream metainfo, the manual page, the copyright file and the changelog), not
# the libraries and headers.
# dpkg-shlibdeps finds the shared libraries the program needs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ql-mask-preset)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "back up and restore QuadraLoom masks and presets")
# Lines of at most 80 characters, as Debian wants them; CPack indents each by one space.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Exports the masks and presets of QuadraLoom, which runs inside a\n"
  "Windows-compatibility bottle, into a new folder and imports them back, from a\n"
  "window or from the command line. The command line also previews an import and\n"
  "verifies an export against the host data.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debugging information; the package does not (the program's install rule
# also drops the compiler's notes that a plain strip keeps).
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};application;/")
set(CPACK_PACKAGE_CONTACT "${QL_MASK_PRESET_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The copies run through /bin/sh and cp, which every Debian system has. Qt's Japanese dialog texts
# and a font that draws Japanese are wanted, not needed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
include(CPack)
