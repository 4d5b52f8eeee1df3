# mx_read_lines(OUT SCRIPT [ARGUMENTS...]): runs one of the project's reader
# scripts (objects.sh, platforms.sh, list_operations.sh) with bash and sets OUT
# to its output's lines, empty ones left out; a reader that fails stops the
# configure with its own message. The configure runs again when the script
# changes.
include_guard(GLOBAL)
function(mx_read_lines out script)
  find_program(MX_BASH bash REQUIRED)
  execute_process(COMMAND ${MX_BASH} ${script} ${ARGN}
                  OUTPUT_VARIABLE content ERROR_VARIABLE why RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${script}: ${why}")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  string(REPLACE ";" "\\;" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  list(FILTER lines EXCLUDE REGEX "^$")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
