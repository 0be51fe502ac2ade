# Installs the built project into a fresh prefix, then configures, builds and installs a separate
# consumer project against the installed package into the same prefix and runs it from there.
#   -DBUILD_DIR -DWORK_DIR -DCONSUMER_DIR -DGENERATOR -DMAKE_PROGRAM -DCXX_COMPILER
#   -DLIBRARY_VERSION (the library's) -DAPPLICATION_VERSION (the utility's)
#   -DSANITIZER_FLAGS (the compiler's sanitizer options the project was built with; empty for none)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "step failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_line pattern)
  if(NOT step_output MATCHES "(^|\n)${pattern}\n")
    message(FATAL_ERROR "no line matching \"${pattern}\" in the output:\n${step_output}")
  endif()
endfunction()

run_step(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(expected bin/ql-mask-preset include/brenvo/tool/Tool.h include/brenvo/files/BrenvoPath.h
                 include/brenvo/text/BrenvoPath.h include/brenvo/platform/Paths.h include/brenvo/brenvo/Version.h
                 share/ql-mask-preset/about.txt share/applications/ql-mask-preset.desktop
                 share/icons/hicolor/scalable/apps/ql-mask-preset.svg libexec/brenvo/hostinfo libexec/brenvo/sips)
  if(NOT EXISTS ${prefix}/${expected})
    message(FATAL_ERROR "not installed: ${expected}")
  endif()
endforeach()

# The consumer is configured with the very tools that built the project: a machine set up for it
# need not have any other generator or compiler. A sanitized library needs a sanitized consumer,
# which links the sanitizers' runtime.
run_step(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_INSTALL_PREFIX=${prefix} "-DCMAKE_CXX_FLAGS=${SANITIZER_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZER_FLAGS}")
run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run_step(${CMAKE_COMMAND} --install ${WORK_DIR}/build)
file(READ ${WORK_DIR}/build/library-version.txt package_version)
if(NOT package_version STREQUAL LIBRARY_VERSION)
  message(FATAL_ERROR "find_package(Brenvo) found version ${package_version}, not the library's ${LIBRARY_VERSION}")
endif()

run_step(${prefix}/bin/brenvo_consumer)
message(STATUS "consumer said:\n${step_output}")
# Unregistered, it is Qt's default and sees none of the utility's resources beside it.
expect_line("before: name=brenvo_consumer version=\\[\\] about=0")
# Registered, it reads back its own name and version, and its own data folder in the prefix.
expect_line("after: name=brenvo-consumer version=\\[2\\.5\\.0-consumer\\] greeting=\\[hello from the consumer\\]")
expect_line("library=${LIBRARY_VERSION} root=1 joined=/a/b")

# The utility's version is the one the utility registers.
run_step(${prefix}/bin/ql-mask-preset --version)
expect_line("ql-mask-preset ${APPLICATION_VERSION}")
