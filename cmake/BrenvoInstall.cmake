# Installs the libraries with their headers and a CMake package, so that another project can use
#   find_package(Brenvo CONFIG REQUIRED)
#   target_link_libraries(x PRIVATE Brenvo::brenvo)
include(CMakePackageConfigHelpers)

set(BRENVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Brenvo)

install(TARGETS brenvo brenvo_widgets
  EXPORT BrenvoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brenvo
  FILE_SET version_header DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brenvo)

install(EXPORT BrenvoTargets
  NAMESPACE Brenvo::
  DESTINATION ${BRENVO_CMAKE_DIR})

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
  DESTINATION ${BRENVO_CMAKE_DIR})
