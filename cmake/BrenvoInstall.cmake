# Installs the libraries with their headers, a CMake package and pkg-config files, so that another
# project can use
#   find_package(Brenvo CONFIG REQUIRED)
#   target_link_libraries(x PRIVATE Brenvo::brenvo)
# or `pkg-config --cflags --libs brenvo`. The install components are the Debian packages' parts:
# libbrenvo1 (the shared libraries and the stand-in programs) and libbrenvo-dev (the headers, the
# link names, the static archives and the package files).
include(CMakePackageConfigHelpers)

set(BRENVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Brenvo)
set(BRENVO_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

set(brenvo_installed_libraries brenvo brenvo_widgets)
if(BRENVO_BUILD_SHARED)
  list(APPEND brenvo_installed_libraries brenvo_static brenvo_widgets_static)
endif()
install(TARGETS ${brenvo_installed_libraries}
  EXPORT BrenvoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT libbrenvo-dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${BRENVO_RUNTIME_COMPONENT} NAMELINK_COMPONENT libbrenvo-dev
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brenvo COMPONENT libbrenvo-dev
  FILE_SET version_header DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brenvo COMPONENT libbrenvo-dev)

# A stripped install (the Debian package's) drops the archives' debugging information too, as
# Debian strips its own static libraries (CMake's strip leaves archives alone), and from the
# archives and the shared libraries the compiler's notes, .comment and .note, which a plain strip
# keeps.
if(BRENVO_BUILD_SHARED)
  set(brenvo_stripped brenvo_static brenvo_widgets_static brenvo brenvo_widgets)
else()
  set(brenvo_stripped brenvo brenvo_widgets)
endif()
foreach(library IN LISTS brenvo_stripped)
  get_target_property(library_type ${library} TYPE)
  if(library_type STREQUAL "STATIC_LIBRARY")
    set(component libbrenvo-dev)
    set(strip_debug --strip-debug)
  else()
    set(component ${BRENVO_RUNTIME_COMPONENT})
    set(strip_debug "")
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" ${strip_debug} --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:${library}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT ${component})
endforeach()

install(EXPORT BrenvoTargets
  NAMESPACE Brenvo::
  DESTINATION ${BRENVO_CMAKE_DIR}
  COMPONENT libbrenvo-dev)

# The targets linked statically ask the program to record where the stand-in programs are
# (brenvo/Export.h); BrenvoConfig.cmake gives them the folder found from its own location.
if(BRENVO_BUILD_SHARED)
  set(BRENVO_STATIC_TARGETS "brenvo_static")
else()
  set(BRENVO_STATIC_TARGETS "brenvo")
endif()
configure_package_config_file(cmake/BrenvoConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/BrenvoConfig.cmake
  INSTALL_DESTINATION ${BRENVO_CMAKE_DIR})
# The package has the library's version, not the application's.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/BrenvoConfigVersion.cmake
  VERSION ${BRENVO_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/BrenvoConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/BrenvoConfigVersion.cmake
  DESTINATION ${BRENVO_CMAKE_DIR}
  COMPONENT libbrenvo-dev)

# pkg-config files whose prefix is found from their own folder, so a moved prefix still works.
brenvo_relative_folder(BRENVO_PKGCONFIG_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
# No "//" in the paths made from it: a bare path in a compiler flag would read as a comment there.
string(REGEX REPLACE "/+$" "" BRENVO_PKGCONFIG_TO_PREFIX "${BRENVO_PKGCONFIG_TO_PREFIX}")
# The shared library links zlib and GLib itself: a program needs them only for a static link of its
# own. The static library leaves them to every program's link. libcurl, libarchive and GIO are no
# link of either: they are opened at the first use, with the dynamic loader's functions
# (CMAKE_DL_LIBS: "dl", which the C library itself holds since glibc 2.34).
list(TRANSFORM CMAKE_DL_LIBS PREPEND " -l" OUTPUT_VARIABLE brenvo_dl_flags)
list(JOIN brenvo_dl_flags "" brenvo_dl_flags)
if(BRENVO_BUILD_SHARED)
  set(BRENVO_PKGCONFIG_REQUIRES "Requires: Qt6Core\nRequires.private: zlib, glib-2.0")
  set(BRENVO_PKGCONFIG_LIBS "Libs: -L\${libdir} -lbrenvo\nLibs.private:${brenvo_dl_flags}")
  set(BRENVO_PKGCONFIG_CFLAGS "")
else()
  set(BRENVO_PKGCONFIG_REQUIRES "Requires: Qt6Core, zlib, glib-2.0")
  set(BRENVO_PKGCONFIG_LIBS "Libs: -L\${libdir} -lbrenvo${brenvo_dl_flags}")
  set(BRENVO_PKGCONFIG_CFLAGS [[ -DBRENVO_PROGRAM_FOLDER_PATH=${libexecdir}/brenvo]])
endif()
foreach(pc brenvo brenvo_widgets)
  configure_file(cmake/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc DESTINATION ${BRENVO_PKGCONFIG_DIR} COMPONENT libbrenvo-dev)
endforeach()
