# Builds the programs of examples/ against the installed package (see InstallMoved.cmake) and runs
# each one on a small input of its own.
#   -DPREFIX -DWORK_DIR -DEXAMPLES_DIR -DGENERATOR -DMAKE_PROGRAM -DCXX_COMPILER -DSANITIZER_FLAGS -DIMAGE -DSHIFT_JIS_TEXT
include(${CMAKE_CURRENT_LIST_DIR}/PackageSteps.cmake)
set(build ${WORK_DIR}/examples-build)
configure_and_build(${EXAMPLES_DIR} ${build})
set(run ${CMAKE_COMMAND} -E env --unset=BRENVO_LIBEXEC_DIR)

run_step(${run} ${build}/run-command /usr/bin/printf "%s\\n" "one two" three)
expect_line("one two")
expect_line("lines: 2")

set(folder ${WORK_DIR}/scanned)
file(REMOVE_RECURSE ${folder})
file(MAKE_DIRECTORY ${folder}/inner)
file(WRITE ${folder}/a.txt "12345")
file(WRITE ${folder}/inner/b.txt "1234567890")
file(WRITE ${folder}/.hidden "left out")
file(COPY_FILE ${IMAGE} ${folder}/photo.jpg)
file(SIZE ${IMAGE} image_size)
math(EXPR bytes "15 + ${image_size}")
run_step(${run} ${build}/scan-folder ${folder})
expect_line("files: 3")
expect_line("bytes: ${bytes} \\(${bytes} byte\\)")
expect_line("jpeg: ${folder}/photo.jpg")

run_step(${run} ${build}/shift-jis-to-utf8 ${SHIFT_JIS_TEXT} ${WORK_DIR}/utf8.txt)
expect_line("21 characters")
file(READ ${WORK_DIR}/utf8.txt converted)
if(NOT converted STREQUAL "日本語のテキスト\nsecond line\n")
  message(FATAL_ERROR "shift-jis-to-utf8 wrote [${converted}]")
endif()

run_step(${run} ${build}/resize-jpeg ${IMAGE} ${WORK_DIR}/small.jpg 40)
expect_line("${WORK_DIR}/small.jpg: 40 x 30 jpeg")
