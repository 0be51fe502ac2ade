# brenvo/Version.h: the library's version for the code that uses it, generated from BRENVO_VERSION
# and installed with the other headers, so "#include <brenvo/Version.h>" works in the tree and once
# installed.
string(REPLACE "." ";" brenvo_version_parts ${BRENVO_VERSION})
list(GET brenvo_version_parts 0 BRENVO_VERSION_MAJOR)
list(GET brenvo_version_parts 1 BRENVO_VERSION_MINOR)
list(GET brenvo_version_parts 2 BRENVO_VERSION_PATCH)
set(brenvo_generated_include_dir ${PROJECT_BINARY_DIR}/generated/include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${brenvo_generated_include_dir}/brenvo/Version.h @ONLY)
# A file set of its own: the build folder may lie inside the source folder, and the base folders of
# one file set cannot hold each other.
target_sources(brenvo
  PUBLIC FILE_SET version_header TYPE HEADERS BASE_DIRS ${brenvo_generated_include_dir} FILES
    ${brenvo_generated_include_dir}/brenvo/Version.h)
