# The install layout, as the library finds its way in it, and the build tree that copies it.
#
# An installed program finds its stand-in programs and its data folder from the folder that holds
# its executable, through the paths from CMAKE_INSTALL_BINDIR to CMAKE_INSTALL_LIBEXECDIR and to
# CMAKE_INSTALL_DATADIR, so an installation works wherever its prefix ends up. The build tree lays
# its executables, programs and data out the same way below the build folder, so a program run
# from the build finds what it will find once installed.
# The libraries in the multiarch folder on a system that has one (lib/x86_64-linux-gnu on Debian,
# whatever the prefix), where the loader and pkg-config look, and a cross build finds them.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND CMAKE_LIBRARY_ARCHITECTURE)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

# brenvo_relative_folder(VAR FROM TO): the path from the folder FROM to the folder TO, "." for the
# same folder.
function(brenvo_relative_folder var from to)
  file(RELATIVE_PATH relative ${from} ${to})
  if(relative STREQUAL "")
    set(relative ".")
  endif()
  set(${var} ${relative} PARENT_SCOPE)
endfunction()

brenvo_relative_folder(BRENVO_BINDIR_TO_DATADIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR})
brenvo_relative_folder(BRENVO_BINDIR_TO_LIBEXECDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR})
# The shared library finds the programs from its own folder ("../libexec" from lib/), an installed
# program its libraries from its own ("../lib").
brenvo_relative_folder(BRENVO_LIBDIR_TO_LIBEXECDIR ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR})
brenvo_relative_folder(BRENVO_BINDIR_TO_LIBDIR ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})

# brenvo_build_folder(VAR INSTALL_FOLDER): where the build tree keeps what is installed into
# INSTALL_FOLDER (a full path), at the same place relative to the build folder as it is relative
# to the prefix.
function(brenvo_build_folder var install_folder)
  file(RELATIVE_PATH relative ${CMAKE_INSTALL_PREFIX} ${install_folder})
  if(relative MATCHES "^\\.\\./" OR relative STREQUAL "..")
    message(FATAL_ERROR "${install_folder} lies outside CMAKE_INSTALL_PREFIX (${CMAKE_INSTALL_PREFIX}); "
                        "the build tree cannot lay it out as it is installed")
  endif()
  set(${var} ${PROJECT_BINARY_DIR}/${relative} PARENT_SCOPE)
endfunction()

# Every executable of the build lands in BRENVO_RUNTIME_DIR, the libraries in BRENVO_LIBRARY_DIR,
# the stand-in programs in BRENVO_PROGRAM_DIR and each bundle's data folder inside BRENVO_DATA_DIR.
brenvo_build_folder(BRENVO_RUNTIME_DIR ${CMAKE_INSTALL_FULL_BINDIR})
brenvo_build_folder(BRENVO_LIBRARY_DIR ${CMAKE_INSTALL_FULL_LIBDIR})
brenvo_build_folder(BRENVO_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR})
brenvo_build_folder(BRENVO_LIBEXEC_BUILD_DIR ${CMAKE_INSTALL_FULL_LIBEXECDIR})
set(BRENVO_PROGRAM_DIR ${BRENVO_LIBEXEC_BUILD_DIR}/brenvo)
