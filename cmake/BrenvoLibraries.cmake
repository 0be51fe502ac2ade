# The libraries' binary interface: hidden symbols but for the public interface, whose namespace
# blocks open with BRENVO_EXPORT from the generated brenvo/Export.h in the installed headers and in
# their sources alike (clang takes a function's visibility from its definition's block, g++ also
# from its declaration's); the SONAME from the major version (libbrenvo.so.1), so that only a major
# version breaks a program linked against it.
include(GenerateExportHeader)

# A program built against the static library cannot find the stand-in programs from the library's
# own file; the installed CMake package and pkg-config file define the folder for it, and every
# header of the library (they all include this one) turns that into a weak definition that the
# library reads (platform/system/StandInProgram.cpp). Weak, so that any number of the program's sources may
# carry it. The CMake package gives a string (BRENVO_PROGRAM_FOLDER); pkg-config, whose flags a
# shell splits without reading quotes, the bare path (BRENVO_PROGRAM_FOLDER_PATH), made a string
# here with the system's lower-case macros (linux, unix) out of the way.
set(brenvo_program_folder_record [=[
/* Where the installation this program was built against keeps its stand-in programs, for the
   static library: defined by the installed CMake package or pkg-config file. */
#if defined(__cplusplus) && !defined(BRENVO_PROGRAM_FOLDER_RECORDED) && \
    (defined(BRENVO_PROGRAM_FOLDER) || defined(BRENVO_PROGRAM_FOLDER_PATH))
#define BRENVO_PROGRAM_FOLDER_RECORDED
#if !defined(BRENVO_PROGRAM_FOLDER)
#pragma push_macro("linux")
#pragma push_macro("unix")
#undef linux
#undef unix
#define BRENVO_PROGRAM_FOLDER_TEXT(path) #path
#define BRENVO_PROGRAM_FOLDER_STRING(path) BRENVO_PROGRAM_FOLDER_TEXT(path)
extern "C" {
__attribute__((weak)) extern const char brenvo_recorded_program_folder[] =
    BRENVO_PROGRAM_FOLDER_STRING(BRENVO_PROGRAM_FOLDER_PATH);
}
#pragma pop_macro("unix")
#pragma pop_macro("linux")
#else
extern "C" {
__attribute__((weak)) extern const char brenvo_recorded_program_folder[] = BRENVO_PROGRAM_FOLDER;
}
#endif
#endif]=])
generate_export_header(brenvo
  BASE_NAME brenvo
  EXPORT_FILE_NAME ${brenvo_generated_include_dir}/brenvo/Export.h
  CUSTOM_CONTENT_FROM_VARIABLE brenvo_program_folder_record)
target_sources(brenvo PUBLIC FILE_SET version_header FILES ${brenvo_generated_include_dir}/brenvo/Export.h)

foreach(library brenvo brenvo_widgets)
  set_target_properties(${library} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    VERSION ${BRENVO_VERSION}
    SOVERSION ${BRENVO_VERSION_MAJOR}
    LIBRARY_OUTPUT_DIRECTORY ${BRENVO_LIBRARY_DIR}
    ARCHIVE_OUTPUT_DIRECTORY ${BRENVO_LIBRARY_DIR})
endforeach()
# A shared library that left a symbol undefined fails here, not in the program that loads it
# (not with sanitizers, whose runtime the program brings).
if(BRENVO_BUILD_SHARED AND NOT BRENVO_SANITIZE)
  target_link_options(brenvo PRIVATE LINKER:--no-undefined)
  target_link_options(brenvo_widgets PRIVATE LINKER:--no-undefined)
endif()

# An installed program finds the shared libraries from its own folder (../lib), wherever the prefix
# lies, unless they are in a folder the loader searches anyway.
if(BRENVO_BUILD_SHARED AND NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
  set(BRENVO_INSTALL_RPATH "$ORIGIN/${BRENVO_BINDIR_TO_LIBDIR}")
else()
  set(BRENVO_INSTALL_RPATH "")
endif()

# The install component (and Debian package) of what a program of the library needs at run time:
# the shared libraries and the stand-in programs in libbrenvo1; with the static libraries the
# programs go with the development files, which are then all a consumer installs.
if(BRENVO_BUILD_SHARED)
  set(BRENVO_RUNTIME_COMPONENT libbrenvo1)
else()
  set(BRENVO_RUNTIME_COMPONENT libbrenvo-dev)
endif()
