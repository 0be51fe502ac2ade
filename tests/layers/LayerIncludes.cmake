# Preprocesses OneInclude.cpp once for each case, with the include path of the case's layer, and
# checks that a header of the layer itself or of one below it is found and that a header of a
# higher layer is not found (rather than failing otherwise): the include roots keep every layer to
# what lies under it.
#   cmake -DCOMPILER=c++ -DSOURCE=OneInclude.cpp -DCASES=<name>,... -D<name>_HEADER=<header>
#         -D<name>_SEEN=ON|OFF -D<name>_INCLUDES=<dir>|<dir>... -P LayerIncludes.cmake
set(failures "")
string(REPLACE "," ";" cases "${CASES}")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" includes "${${case}_INCLUDES}")
  list(TRANSFORM includes PREPEND "-I")
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -E -o /dev/null ${includes} "-DLAYER_HEADER=\"${${case}_HEADER}\"" ${SOURCE}
    RESULT_VARIABLE status
    ERROR_VARIABLE errors)
  if(${case}_SEEN)
    if(NOT status EQUAL 0)
      string(APPEND failures "${case}: ${${case}_HEADER} should be found, but:\n${errors}\n")
    endif()
  elseif(status EQUAL 0)
    string(APPEND failures "${case}: ${${case}_HEADER} lies in a higher layer, yet it was found\n")
  # g++ says "<header>: No such file or directory", clang "'<header>' file not found".
  elseif(NOT errors MATCHES "${${case}_HEADER}: No such file or directory" AND
         NOT errors MATCHES "'${${case}_HEADER}' file not found")
    string(APPEND failures "${case}: ${${case}_HEADER} failed otherwise than as not found:\n${errors}\n")
  else()
    message(STATUS "${case}: ${${case}_HEADER} not found, as it should be")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
