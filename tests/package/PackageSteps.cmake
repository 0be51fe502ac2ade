# Steps the tests of the installed library share: run a command and keep its output, look for a
# line in it. Included by the scripts run with cmake -P.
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

# configure_and_build(SOURCE BINARY [cmake argument...]): a project of its own against the
# installed package in PREFIX, with the very tools that built this one (a machine set up for it
# need not have any other generator or compiler). A sanitized library needs a sanitized consumer,
# which links the sanitizers' runtime: SANITIZER_FLAGS, the compiler's sanitizer options the
# project was built with (empty for none).
function(configure_and_build source binary)
  file(REMOVE_RECURSE ${binary})
  run_step(${CMAKE_COMMAND} -S ${source} -B ${binary} -G ${GENERATOR}
    -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${PREFIX}
    "-DCMAKE_CXX_FLAGS=${SANITIZER_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZER_FLAGS}"
    ${ARGN})
  run_step(${CMAKE_COMMAND} --build ${binary})
endfunction()
