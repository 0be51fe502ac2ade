# The Debian packages, made from the build folder with
#   cpack -G DEB
# one for each install component:
#   libbrenvo1      the shared libraries and the stand-in programs (shared builds only)
#   libbrenvo-dev   the headers, the link names, the static archives, the CMake package and the
#                   pkg-config files (and, in a static build, the stand-in programs)
#   ql-mask-preset  the application: the program, its data folder, the desktop entry, the icon,
#                   the AppStream metainfo and the manual page
# Each one carries the copyright file and the changelog of the project they are all built from.
# dpkg-shlibdeps finds the system's shared libraries each one needs; the packages of this build
# depend on each other at exactly this version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ql-mask-preset)
# The packages are versioned as the project is; the library's own version is the SONAME's and the
# CMake package's.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description starts with its own synopsis line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build keeps its debugging information; the packages do not (the install rules of the
# programs and libraries also drop the compiler's notes that a plain strip keeps).
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${QL_MASK_PRESET_MAINTAINER}")
# All three come from one source, the project.
set(CPACK_DEBIAN_PACKAGE_SOURCE ql-mask-preset)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The application links the shared libraries of this very build, which no installed package
# describes yet: dpkg-shlibdeps reads them here, and the dependency on libbrenvo1 is the
# components' own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${BRENVO_LIBRARY_DIR})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# libcurl, libarchive and GIO are opened when they are first needed, not linked, so
# dpkg-shlibdeps cannot find them: the packages that install libcurl.so.4, libarchive.so.13 and
# libgio-2.0.so.0 are named by the package that holds the library's code. 7.85.0 is the first
# libcurl with the option that restricts a read to its schemes by name (CURLOPT_PROTOCOLS_STR);
# 3.2.1 the first libarchive that tells an encrypted entry (archive_entry_is_encrypted); 2.16.0
# the first GIO with g_file_trash.
set(brenvo_debian_opened_depends "libcurl4 (>= 7.85.0), libarchive13 (>= 3.2.1), libglib2.0-0 (>= 2.16.0)")

include(CPackComponent)
if(BRENVO_BUILD_SHARED)
  set(CPACK_COMPONENTS_ALL libbrenvo1 libbrenvo-dev application)
  cpack_add_component(libbrenvo1 DISPLAY_NAME "brenvo libraries")
  cpack_add_component(libbrenvo-dev DISPLAY_NAME "brenvo development files" DEPENDS libbrenvo1)
  cpack_add_component(application DISPLAY_NAME "ql-mask-preset" DEPENDS libbrenvo1)
else()
  set(CPACK_COMPONENTS_ALL libbrenvo-dev application)
  cpack_add_component(libbrenvo-dev DISPLAY_NAME "brenvo development files")
  cpack_add_component(application DISPLAY_NAME "ql-mask-preset")
endif()

set(CPACK_DEBIAN_LIBBRENVO1_PACKAGE_NAME libbrenvo1)
set(CPACK_DEBIAN_LIBBRENVO1_PACKAGE_SECTION libs)
# The shlibs file that lets the packages of other programs depend on the library.
# (CPack makes it for every package that holds a shared library: here libbrenvo1 alone.)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The loader's cache is refreshed by dpkg's ldconfig trigger; the maintainer scripts CPack would
# write to call ldconfig themselves are replaced by ones that leave it to the trigger.
set(CPACK_DEBIAN_LIBBRENVO1_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/resources/debian/libbrenvo1/triggers
  ${PROJECT_SOURCE_DIR}/resources/debian/libbrenvo1/postinst
  ${PROJECT_SOURCE_DIR}/resources/debian/libbrenvo1/postrm)
set(CPACK_DEBIAN_LIBBRENVO1_PACKAGE_DEPENDS "${brenvo_debian_opened_depends}")
string(CONCAT CPACK_DEBIAN_LIBBRENVO1_DESCRIPTION
  "general utility library of ql-mask-preset\n"
  "Shell and process runners, files and folder scans, text files in Japanese\n"
  "encodings, texts, images, scripting, network and FTP operations for Qt\n"
  "programs, with the stand-in programs (a machine report and an image tool)\n"
  "that the library runs.")

install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/libbrenvo1/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME libbrenvo1 COMPONENT libbrenvo1)

set(CPACK_DEBIAN_LIBBRENVO-DEV_PACKAGE_NAME libbrenvo-dev)
set(CPACK_DEBIAN_LIBBRENVO-DEV_PACKAGE_SECTION libdevel)
# What the headers, the CMake package and the static archives need of the system: Qt, and zlib
# and GLib, which the archives link. The development files of libcurl, libarchive and GIO are not
# among them: the archives open those libraries at run time, which libbrenvo1 depends on, or (with
# no libbrenvo1) this package.
set(CPACK_DEBIAN_LIBBRENVO-DEV_PACKAGE_DEPENDS "qt6-base-dev, zlib1g-dev, libglib2.0-dev")
if(NOT BRENVO_BUILD_SHARED)
  string(APPEND CPACK_DEBIAN_LIBBRENVO-DEV_PACKAGE_DEPENDS ", ${brenvo_debian_opened_depends}")
endif()
string(CONCAT CPACK_DEBIAN_LIBBRENVO-DEV_DESCRIPTION
  "development files of the brenvo utility library\n"
  "Headers, the CMake package (find_package(Brenvo)), the pkg-config files\n"
  "brenvo and brenvo_widgets, and static archives of the brenvo library.")

set(CPACK_DEBIAN_APPLICATION_PACKAGE_NAME ql-mask-preset)
set(CPACK_DEBIAN_APPLICATION_PACKAGE_SECTION utils)
# The copies run through /bin/sh and cp, which every Debian system has. Qt's Japanese dialog texts
# and a font that draws Japanese are wanted, not needed.
set(CPACK_DEBIAN_APPLICATION_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-noto-cjk")
# With the static libraries the program holds the library's code itself, and with it the opening
# of libcurl, libarchive and GIO at run time: no libbrenvo1 depends on them then.
if(NOT BRENVO_BUILD_SHARED)
  set(CPACK_DEBIAN_APPLICATION_PACKAGE_DEPENDS "${brenvo_debian_opened_depends}")
endif()
string(CONCAT CPACK_DEBIAN_APPLICATION_DESCRIPTION
  "back up and restore QuadraLoom masks and presets\n"
  "Exports the masks and presets of QuadraLoom, which runs inside a\n"
  "Windows-compatibility bottle, into a new folder and imports them back, from a\n"
  "window or from the command line. The command line also previews an import and\n"
  "verifies an export against the host data.")
include(CPack)
