# The host operations at configure time, from host/list_operations.sh (the
# one reader of the host header's list):
#   mx_host_operations(<prefix>) sets <prefix>_OBJECT and <prefix>_AUDIO (the
#   names), and reconfigures when the header or the reader changes.
set(MX_HOST_HEADER ${CMAKE_CURRENT_LIST_DIR}/include/max_api.h)
set(MX_LIST_OPERATIONS ${CMAKE_CURRENT_LIST_DIR}/list_operations.sh)

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/read_lines.cmake)
function(mx_host_operations prefix)
  mx_read_lines(lines ${MX_LIST_OPERATIONS} ${MX_HOST_HEADER})
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${MX_HOST_HEADER})
  set(object)
  set(audio)
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 library)
    list(GET fields 1 name)
    list(APPEND ${library} ${name})
  endforeach()
  set(${prefix}_OBJECT ${object} PARENT_SCOPE)
  set(${prefix}_AUDIO ${audio} PARENT_SCOPE)
endfunction()

# mx_operation_table(<file> <function> <names>...): writes a C++ source that
# defines mx::rt::<function>(), the operations' names and addresses.
function(mx_operation_table file function)
  set(rows "")
  foreach(name IN LISTS ARGN)
    string(APPEND rows "    {\"${name}\", reinterpret_cast<void*>(&${name})},\n")
  endforeach()
  set(text "// Generated from the host header by host/operations.cmake: do not edit.\n")
  string(APPEND text "#include \"host_operations.h\"\n#include \"max_api.h\"\n\n")
  string(APPEND text "namespace mx::rt {\nnamespace {\nconst HostOperation table[] = {\n${rows}};\n")
  string(APPEND text "} // namespace\n\nstd::span<const HostOperation> ${function}() {\n")
  string(APPEND text "    return table;\n}\n} // namespace mx::rt\n")
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()
