# Builds each layering probe and fails unless every allowed include compiles
# and every refused one fails for want of the header.
#   cmake -DBUILD_DIR=<tree> -DPROBES=<verdict:target:library:header;...> -P check_probes.cmake
set(wrong "")
foreach(probe ${PROBES})
  string(REPLACE ":" ";" fields "${probe}")
  list(GET fields 0 verdict)
  list(GET fields 1 target)
  list(GET fields 2 library)
  list(GET fields 3 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${target}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX MATCH "${header}(: No such file|' file not found)" missing "${out}")
  if(verdict STREQUAL "allowed" AND NOT status EQUAL 0)
    string(APPEND wrong "${library} cannot include ${header}:\n${out}\n")
  elseif(verdict STREQUAL "refused" AND (status EQUAL 0 OR NOT missing))
    string(APPEND wrong "${library} can include ${header}, which lies above or beside it\n")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "${wrong}")
endif()
