# The web build (preset "web", Debian's emscripten): the host layer, the
# runner and every object of objects.txt, linked statically into one program.
# Nothing is loaded at run time: each object's entry point is renamed apart
# (they all export main or ext_main) and reached through a table generated
# here (host/runtime/loader_web.h). The compile options of the top-level
# file stay (no contraction, no fast maths), so the results are the native
# build's. Made here:
#   bin/mxhost.js, .wasm    the runner under Node (node bin/mxhost.js ...),
#                           reading and writing the machine's files
#   web/mxhost-worker.js    the same runner for a browser's worker: files in
#                           memory, run once per instance (callMain)
# Exceptions are WebAssembly's own: no JavaScript between a throw and its
# catch, so calls cost what they cost natively.
# Addresses are fixed in one program: no position-independent code.
set(CMAKE_POSITION_INDEPENDENT_CODE OFF)
set(MX_WEB_NATIVE_BUILD "" CACHE PATH
    "The native build whose runner the web runner is compared with (its bin/mxhost)")
add_compile_options(-fwasm-exceptions -msimd128)
add_link_options(-fwasm-exceptions)

include(cmake/mx.cmake)
include(cmake/objects.cmake)
add_subdirectory(common)

set(MX_WEB_ENTRY_DECLARATIONS "")
set(MX_WEB_ENTRY_ROWS "")
add_library(mx_web_objects INTERFACE)
foreach(target IN LISTS MX_OBJECT_TARGETS)
  # The object's kernel library (its tests are declared, never built: no host).
  set(MX_TEST_LABELS ${target})
  add_subdirectory(${MX_OBJECT_${target}_FOLDER})
  unset(MX_TEST_LABELS)
  set(entry ${MX_OBJECT_${target}_ENTRY})
  set(renamed mx_web_entry_${target})
  add_library(${target}_web STATIC ${MX_OBJECT_${target}_BINDING})
  target_link_libraries(${target}_web PRIVATE max_api_header ${MX_OBJECT_${target}_KERNEL})
  target_compile_definitions(${target}_web PRIVATE ${entry}=${renamed})
  target_link_libraries(mx_web_objects INTERFACE ${target}_web ${MX_OBJECT_${target}_KERNEL})
  if(entry STREQUAL "main")
    string(APPEND MX_WEB_ENTRY_DECLARATIONS "extern \"C\" int ${renamed}(void);\n")
  else()
    string(APPEND MX_WEB_ENTRY_DECLARATIONS "extern \"C\" void ${renamed}(void);\n")
  endif()
  string(APPEND MX_WEB_ENTRY_ROWS
         "    {\"${MX_OBJECT_${target}_CLASS}\", \"${entry}\", reinterpret_cast<void*>(&${renamed})},\n")
endforeach()
set(MX_WEB_ENTRIES ${CMAKE_BINARY_DIR}/generated/web_entries.cpp)
file(CONFIGURE OUTPUT ${MX_WEB_ENTRIES} CONTENT
"// Generated from objects.txt by platform/web/web.cmake: every object's entry point.
#include \"loader_web.h\"

${MX_WEB_ENTRY_DECLARATIONS}
namespace mx::rt::module_system {
const LinkedModule linked_modules[] = {
${MX_WEB_ENTRY_ROWS}};
const std::size_t linked_module_count = sizeof linked_modules / sizeof linked_modules[0];
} // namespace mx::rt::module_system
")

add_subdirectory(host)
target_sources(maxapi PRIVATE ${MX_WEB_ENTRIES})
target_link_libraries(maxapi PUBLIC mx_web_objects)
add_subdirectory(tools/mxhost)

# The runner under Node: the machine's own files (NODERAWFS), its exit
# status, memory as a script needs it.
set(MX_WEB_LINK -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576)
target_link_options(mxhost PRIVATE ${MX_WEB_LINK} -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    -sENVIRONMENT=node)
set_target_properties(mxhost PROPERTIES SUFFIX ".js")

# The runner for a browser's worker: one instance per run, files in memory.
add_executable(mxhost_worker tools/mxhost/main.cpp)
target_link_libraries(mxhost_worker PRIVATE mxhost_lib)
target_link_options(mxhost_worker PRIVATE ${MX_WEB_LINK} -sMODULARIZE=1
                    -sEXPORT_NAME=createMxhost -sENVIRONMENT=worker -sINVOKE_RUN=0
                    -sEXIT_RUNTIME=1 -sEXPORTED_RUNTIME_METHODS=callMain,FS)
set_target_properties(mxhost_worker PROPERTIES OUTPUT_NAME mxhost-worker SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web)

# The runner under Node as a program (Node 20 needs its fetch turned off for
# emscripten 3.1.6's loader, which would otherwise fetch the .wasm file).
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bin/mxhost-node
     CONTENT "#!/bin/sh\nexec node --no-experimental-fetch '$<TARGET_FILE:mxhost>' \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)

# The tests (label "web"): the web runner against this machine's native one
# (MX_WEB_NATIVE_BUILD: the native build's folder, which scripts/web.sh
# builds first).
enable_testing()
add_test(NAME web_same_output
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/web/same_output.sh
                 ${MX_WEB_NATIVE_BUILD}/bin/mxhost ${CMAKE_BINARY_DIR}/bin/mxhost-node)
set_tests_properties(web_same_output PROPERTIES LABELS web TIMEOUT 600)

# The objects for an AudioWorklet (platform/web/live.cpp): no JavaScript
# glue, a fixed memory the worklet reads without new views, the C interface
# exported.
add_executable(mx_live platform/web/live.cpp)
target_link_libraries(mx_live PRIVATE mxhost_lib)
set(MX_LIVE_FUNCTIONS text_area open create connect send play gain print start run output
                      take_messages)
list(TRANSFORM MX_LIVE_FUNCTIONS PREPEND _mx_live_)
string(REPLACE ";" "," MX_LIVE_FUNCTIONS "${MX_LIVE_FUNCTIONS}")
target_link_options(mx_live PRIVATE --no-entry -sSTANDALONE_WASM=1 -sINITIAL_MEMORY=33554432
                    -sALLOW_MEMORY_GROWTH=0 -sTOTAL_STACK=1048576
                    -sEXPORTED_FUNCTIONS=${MX_LIVE_FUNCTIONS})
set_target_properties(mx_live PROPERTIES OUTPUT_NAME mx-live SUFFIX ".wasm"
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/web)
