# Modules made only for the tests land apart from the product's, in a folder
# that no host searches unless told to: only the tests pass it.
set(MX_TEST_MODULE_DIR ${CMAKE_BINARY_DIR}/test-externals)

# mx_add_external(TARGET CLASS name ENTRY main|ext_main SOURCES ... [LIBRARIES ...] [TEST_ONLY])
# Builds a loadable module "<name>.so" in MX_MODULE_DIR (MX_TEST_MODULE_DIR
# for TEST_ONLY) whose only exported symbol is its entry point. Host
# operations resolve from the two host libraries.
function(mx_add_external target)
  cmake_parse_arguments(EXT "TEST_ONLY" "CLASS;ENTRY" "SOURCES;LIBRARIES" ${ARGN})
  add_library(${target} MODULE ${EXT_SOURCES})
  target_link_libraries(${target} PRIVATE max_api_header $<LINK_ONLY:maxapi> $<LINK_ONLY:maxaudio>
                        ${EXT_LIBRARIES})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(WRITE ${script} "{ global: ${EXT_ENTRY}; local: *; };\n")
  target_link_options(${target} PRIVATE -Wl,--version-script=${script})
  if(NOT MX_SANITIZE)
    # Every host operation must resolve from the two host libraries. (Under
    # sanitizers the runtime lives in the executable, so modules keep some
    # symbols for load time.)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  set(dir ${MX_MODULE_DIR})
  if(EXT_TEST_ONLY)
    set(dir ${MX_TEST_MODULE_DIR})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${EXT_CLASS}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${script})
  if(NOT EXT_TEST_ONLY)
    set_property(GLOBAL APPEND PROPERTY MX_EXTERNALS ${target})
  endif()
endfunction()

# mx_add_test(TARGET SOURCES ... [LIBRARIES ...] [MODULES ...])
# A GoogleTest executable; each test case runs as its own CTest test (its own
# process). MODULES are external targets the test loads through the host.
function(mx_add_test target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBRARIES;MODULES" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBRARIES})
  target_compile_definitions(${target} PRIVATE MX_MODULE_DIR="${MX_MODULE_DIR}"
                                                MX_TEST_MODULE_DIR="${MX_TEST_MODULE_DIR}")
  if(T_MODULES)
    add_dependencies(${target} ${T_MODULES})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
endfunction()
