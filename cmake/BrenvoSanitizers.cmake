# Sanitizers over the whole build, the library, the programs, the application and the tests alike:
# -DBRENVO_SANITIZE=address,undefined, or thread, as -fsanitize takes them. Nothing recovers from
# a report, so a fault ends the program that met it.
set(BRENVO_SANITIZE "" CACHE STRING "Sanitizers to build everything with (address,undefined or thread); empty for none")

if(BRENVO_SANITIZE)
  # Frame pointers keep the reports' stacks whole; they are cheap next to the sanitizers.
  set(BRENVO_SANITIZER_COMPILE_FLAGS -fsanitize=${BRENVO_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  set(BRENVO_SANITIZER_LINK_FLAGS -fsanitize=${BRENVO_SANITIZE})
  add_compile_options(${BRENVO_SANITIZER_COMPILE_FLAGS})
  add_link_options(${BRENVO_SANITIZER_LINK_FLAGS})
  message(STATUS "Sanitizers: ${BRENVO_SANITIZE}")
endif()
