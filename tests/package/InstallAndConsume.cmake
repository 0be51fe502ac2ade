# Installs the built project into a fresh prefix, then configures, builds and runs a separate
# consumer project against the installed package.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run_step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "step failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

run_step(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(expected bin/ql-mask-preset include/brenvo/tool/Tool.h include/brenvo/files/BrenvoPath.h
                 include/brenvo/text/BrenvoPath.h include/brenvo/platform/Paths.h share/applications/ql-mask-preset.desktop
                 share/icons/hicolor/scalable/apps/ql-mask-preset.svg)
  if(NOT EXISTS ${prefix}/${expected})
    message(FATAL_ERROR "not installed: ${expected}")
  endif()
endforeach()

# The consumer is configured with the very tools that built the project: a machine set up for it
# need not have any other generator or compiler.
run_step(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
run_step(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run_step(${WORK_DIR}/build/brenvo_consumer)
message(STATUS "consumer said: ${step_output}")
if(NOT step_output MATCHES "root=1 joined=/a/b")
  message(FATAL_ERROR "unexpected consumer output: ${step_output}")
endif()
