# Beside the shared libraries, static archives of the very same objects (libbrenvo.a,
# libbrenvo_widgets.a), as a Debian -dev package ships them: Brenvo::brenvo_static and
# Brenvo::brenvo_widgets_static once installed. Nothing is compiled twice.
if(NOT BRENVO_BUILD_SHARED)
  return()
endif()

# The objects are those of the libraries' layers (cmake/BrenvoLayers.cmake); the imported targets
# of platform/system/ are that folder's own. libcurl, libarchive and GIO are not among them: they
# are opened at the first use, with dlopen.
find_package(ZLIB REQUIRED)
foreach(archive brenvo brenvo_widgets)
  add_library(${archive}_static STATIC)
  get_target_property(layers ${archive} BRENVO_LAYERS)
  foreach(layer IN LISTS layers)
    target_sources(${archive}_static PRIVATE $<TARGET_OBJECTS:${layer}>)
  endforeach()
  # The include roots of the layers in the build tree, the headers' folder once installed.
  get_target_property(roots ${archive} HEADER_DIRS)
  list(TRANSFORM roots PREPEND "$<BUILD_INTERFACE:")
  list(TRANSFORM roots APPEND ">")
  target_include_directories(${archive}_static INTERFACE ${roots}
    $<BUILD_INTERFACE:${brenvo_generated_include_dir}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/brenvo>)
endforeach()
target_link_libraries(brenvo_static PUBLIC Qt6::Core
  PRIVATE ${CMAKE_DL_LIBS} ZLIB::ZLIB PkgConfig::GLIB)
target_link_libraries(brenvo_widgets_static PUBLIC brenvo_static Qt6::Widgets)

foreach(archive brenvo brenvo_widgets)
  set_target_properties(${archive}_static PROPERTIES
    EXPORT_NAME ${archive}_static
    OUTPUT_NAME ${archive}
    ARCHIVE_OUTPUT_DIRECTORY ${BRENVO_LIBRARY_DIR})
endforeach()
