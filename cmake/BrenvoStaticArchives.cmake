# Beside the shared libraries, static archives of the very same objects (libbrenvo.a,
# libbrenvo_widgets.a), as a Debian -dev package ships them: Brenvo::brenvo_static and
# Brenvo::brenvo_widgets_static once installed. Nothing is compiled twice.
if(NOT BRENVO_BUILD_SHARED)
  return()
endif()

# The imported targets of platform/ are that folder's own. libcurl is not among them: it is opened
# at the first URL read, with dlopen.
find_package(LibArchive REQUIRED)
find_package(ZLIB REQUIRED)
add_library(brenvo_static STATIC $<TARGET_OBJECTS:brenvo>)
target_link_libraries(brenvo_static PUBLIC Qt6::Core
  PRIVATE ${CMAKE_DL_LIBS} LibArchive::LibArchive ZLIB::ZLIB PkgConfig::GIO)
target_include_directories(brenvo_static INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<BUILD_INTERFACE:${brenvo_generated_include_dir}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/brenvo>)

add_library(brenvo_widgets_static STATIC $<TARGET_OBJECTS:brenvo_widgets>)
target_link_libraries(brenvo_widgets_static PUBLIC brenvo_static Qt6::Widgets)

foreach(archive brenvo brenvo_widgets)
  set_target_properties(${archive}_static PROPERTIES
    EXPORT_NAME ${archive}_static
    OUTPUT_NAME ${archive}
    ARCHIVE_OUTPUT_DIRECTORY ${BRENVO_LIBRARY_DIR})
endforeach()
