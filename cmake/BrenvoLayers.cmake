# The layers of the tree, each a target of its own with an include root of its own.
#
# A header is included by its path from the top of the tree ("platform/system/Status.h"), but the
# top of the tree is on no target's include path: it would let any source include any header,
# whatever layer that header belongs to. Instead each layer's folder is seen through a folder of
# the build tree that holds nothing but a link to it under the same path (include-roots/<target>/
# platform/system -> platform/system), and a target's include path is its own root and those of
# the targets it links. An include of a higher layer's header then fails to build: "No such file
# or directory". The order, low to high: platform/system; platform/script and text; files; tool;
# platform/widgets and the Alert topic; the application's transfer, window and command line.

# brenvo_include_root(<target> <visibility> <path> <folder>): <folder> of the source tree becomes
# <path> in <target>'s own include root, PUBLIC or INTERFACE as the target's kind needs. The root
# is left in <target>'s BRENVO_INCLUDE_ROOT property.
function(brenvo_include_root target visibility path folder)
  set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
  get_filename_component(parent ${root}/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${path} SYMBOLIC)
  target_include_directories(${target} ${visibility} $<BUILD_INTERFACE:${root}>)
  set_target_properties(${target} PROPERTIES BRENVO_INCLUDE_ROOT ${root} BRENVO_INCLUDE_PATH ${path})
endfunction()

# brenvo_add_layer(<target> LIBRARY <brenvo|brenvo_widgets> FOLDER <folder> [LINKS <target>...]):
# the objects of one folder of the library, compiled as the library's own (hidden symbols but for
# the exported interface), built into <library> and its static archive. LINKS are the layers and
# the other libraries it builds on.
function(brenvo_add_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "LIBRARY;FOLDER" "LINKS")
  add_library(${target} OBJECT)
  brenvo_include_root(${target} PUBLIC ${ARG_FOLDER} ${ARG_FOLDER})
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${brenvo_generated_include_dir}>)
  target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE $<BUILD_INTERFACE:brenvo_warnings>)
  # What the library's own targets are compiled with; <library>_EXPORTS is the define of a source
  # built into the shared library, which brenvo/Export.h reads.
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS
    $<$<STREQUAL:$<TARGET_PROPERTY:${ARG_LIBRARY},TYPE>,SHARED_LIBRARY>:${ARG_LIBRARY}_EXPORTS>)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    BRENVO_LIBRARY ${ARG_LIBRARY})
  # Only inside the build: the exported library carries the objects, not the layer.
  target_link_libraries(${ARG_LIBRARY} PRIVATE $<BUILD_INTERFACE:${target}>)
  set_property(TARGET ${ARG_LIBRARY} APPEND PROPERTY BRENVO_LAYERS ${target})
endfunction()

# brenvo_layer_headers(<target> <header>...): headers of <target>'s folder that the library
# installs, as <include>/brenvo/<folder>/<header>; they are the library's interface, so the
# library's users see them through the same root.
function(brenvo_layer_headers target)
  get_target_property(library ${target} BRENVO_LIBRARY)
  get_target_property(root ${target} BRENVO_INCLUDE_ROOT)
  get_target_property(path ${target} BRENVO_INCLUDE_PATH)
  set(headers ${ARGN})
  list(TRANSFORM headers PREPEND ${root}/${path}/)
  target_sources(${library} PUBLIC FILE_SET HEADERS BASE_DIRS ${root} FILES ${headers})
endfunction()
