# Installs the built project into a prefix other than the configured one, then moves the whole
# installation elsewhere: what the tests of the installed library build against is PREFIX, a place
# the build never knew.
#   -DBUILD_DIR -DWORK_DIR -DPREFIX
include(${CMAKE_CURRENT_LIST_DIR}/PackageSteps.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(first ${WORK_DIR}/installed-here)
run_step(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${first})
file(RENAME ${first} ${PREFIX})
