# Configures, builds and installs a separate consumer project against the installed package (see
# InstallMoved.cmake) into the same prefix and runs it from there; then runs its library check,
# built outside the prefix, against the shared library and against the static archive.
#   -DPREFIX -DWORK_DIR -DCONSUMER_DIR -DGENERATOR -DMAKE_PROGRAM -DCXX_COMPILER -DSANITIZER_FLAGS
#   -DLIBRARY_VERSION (the library's) -DAPPLICATION_VERSION (the utility's) -DIMAGE (a JPEG)
include(${CMAKE_CURRENT_LIST_DIR}/PackageSteps.cmake)
foreach(expected bin/ql-mask-preset include/brenvo/tool/Tool.h include/brenvo/files/BrenvoPath.h
                 include/brenvo/platform/system/Paths.h include/brenvo/platform/widgets/Window.h include/brenvo/brenvo/Version.h
                 include/brenvo/brenvo/Export.h
                 share/ql-mask-preset/about.txt share/applications/ql-mask-preset.desktop
                 share/icons/hicolor/scalable/apps/ql-mask-preset.svg libexec/brenvo/hostinfo libexec/brenvo/sips)
  if(NOT EXISTS ${PREFIX}/${expected})
    message(FATAL_ERROR "not installed: ${expected}")
  endif()
endforeach()

set(build ${WORK_DIR}/consumer-build)
configure_and_build(${CONSUMER_DIR} ${build} -DCMAKE_INSTALL_PREFIX=${PREFIX})
run_step(${CMAKE_COMMAND} --install ${build})
file(READ ${build}/library-version.txt package_version)
if(NOT package_version STREQUAL LIBRARY_VERSION)
  message(FATAL_ERROR "find_package(Brenvo) found version ${package_version}, not the library's ${LIBRARY_VERSION}")
endif()

run_step(${PREFIX}/bin/brenvo_consumer)
message(STATUS "consumer said:\n${step_output}")
# Unregistered, it is Qt's default and sees none of the utility's resources beside it.
expect_line("before: name=brenvo_consumer version=\\[\\] about=0")
# Registered, it reads back its own name and version, and its own data folder in the prefix.
expect_line("after: name=brenvo-consumer version=\\[2\\.5\\.0-consumer\\] greeting=\\[hello from the consumer\\]")
expect_line("library=${LIBRARY_VERSION} root=1 joined=/a/b")

# The utility's version is the one the utility registers.
run_step(${PREFIX}/bin/ql-mask-preset --version)
expect_line("ql-mask-preset ${APPLICATION_VERSION}")

# The processor type as the installed hostinfo reports it, which the library must read back.
run_step(${PREFIX}/libexec/brenvo/hostinfo)
string(REGEX MATCH "Processor type: ([^\n]*)" processor_line "${step_output}")
set(processor ${CMAKE_MATCH_1})
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" processor_pattern "${processor}")
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" prefix_pattern "${PREFIX}")
# Built and run outside the prefix, with no BRENVO_LIBEXEC_DIR: the shared library finds the
# programs from its own file, the static archive from what the package recorded for the program.
foreach(check library_check library_check_static)
  if(NOT EXISTS ${build}/${check})
    continue()
  endif()
  run_step(${CMAKE_COMMAND} -E env --unset=BRENVO_LIBEXEC_DIR ${build}/${check} ${IMAGE} ${CONSUMER_DIR}/greeting.txt)
  message(STATUS "${check} said:\n${step_output}")
  expect_line("hostinfo=${prefix_pattern}/libexec/brenvo/hostinfo")
  expect_line("processor=${processor_pattern}")
  expect_line("image=160x120 jpeg")
  expect_line("url=read")
endforeach()
if(NOT EXISTS ${build}/library_check)
  message(FATAL_ERROR "the consumer built no library check")
endif()
