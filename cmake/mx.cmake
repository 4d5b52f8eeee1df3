# Modules made only for the tests land apart from the product's, in a folder
# that no host searches unless told to: only the tests pass it.
set(MX_TEST_MODULE_DIR ${CMAKE_BINARY_DIR}/test-externals)

# A module's file name is "<class>${MX_MODULE_SUFFIX}".
if(WIN32)
  set(MX_MODULE_SUFFIX ".mxe64")
elseif(APPLE)
  set(MX_MODULE_SUFFIX ".mxo")
else()
  set(MX_MODULE_SUFFIX ".so")
endif()

# mx_write_if_changed(FILE CONTENT): writes FILE only when its text differs,
# so that a configure run that changes nothing relinks nothing (the link
# scripts written here are link dependencies of their modules).
function(mx_write_if_changed file content)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()

# mx_add_external(TARGET CLASS name ENTRY main|ext_main SOURCES ... [LIBRARIES ...] [TEST_ONLY])
# Builds a loadable module in MX_MODULE_DIR whose only exported symbol is its
# entry point, in the target system's format:
#   Linux    "<name>.so", host operations from libmaxapi.so and libmaxaudio.so
#   Windows  "<name>.mxe64", a DLL importing from MaxAPI.dll and MaxAudio.dll
#   macOS    "<name>.mxo", a bundle (platform/macos/host_stubs.cmake)
# Everything that differs between the systems is here, once. Modules made
# only for the tests (TEST_ONLY) land in MX_TEST_MODULE_DIR.
function(mx_add_external target)
  cmake_parse_arguments(EXT "TEST_ONLY" "CLASS;ENTRY" "SOURCES;LIBRARIES" ${ARGN})
  if(APPLE)
    mx_add_macos_bundle(${target} "${EXT_CLASS}" "${EXT_ENTRY}" "${EXT_SOURCES}"
                        "${EXT_LIBRARIES}" ${EXT_TEST_ONLY})
    return()
  endif()
  add_library(${target} MODULE ${EXT_SOURCES})
  target_link_libraries(${target} PRIVATE max_api_header $<LINK_ONLY:maxapi> $<LINK_ONLY:maxaudio>
                        ${EXT_LIBRARIES})
  if(WIN32)
    # The export table holds the entry point alone.
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    mx_write_if_changed(${script} "EXPORTS\n  ${EXT_ENTRY}\n")
    target_sources(${target} PRIVATE ${script})
  else()
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
    mx_write_if_changed(${script} "{ global: ${EXT_ENTRY}; local: *; };\n")
    target_link_options(${target} PRIVATE -Wl,--version-script=${script})
    # Every module keeps both host libraries, even one that calls no signal
    # operation, so the imports are the same for all of them.
    target_link_options(${target} PRIVATE LINKER:--no-as-needed)
    if(NOT MX_SANITIZE)
      # Every host operation must resolve from the two host libraries. (Under
      # sanitizers the runtime lives in the executable, so modules keep some
      # symbols for load time.)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
  endif()
  set(dir ${MX_MODULE_DIR})
  if(EXT_TEST_ONLY)
    set(dir ${MX_TEST_MODULE_DIR})
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${EXT_CLASS}" SUFFIX "${MX_MODULE_SUFFIX}"
    LIBRARY_OUTPUT_DIRECTORY ${dir}
    RUNTIME_OUTPUT_DIRECTORY ${dir}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${script})
  if(NOT EXT_TEST_ONLY)
    set_property(GLOBAL APPEND PROPERTY MX_EXTERNALS ${target})
  endif()
endfunction()

# Test labels, for choosing tests by what they cover (ctest -L LABEL): each
# object's target name (duvane, moirels, ...: every test that fails when that
# object's kernel or binding changes), and the kinds kernel, host, bundle
# (the macOS bundles through the Mach-O loader), pd, emulated (another
# processor's program under qemu-user, or wine), help (the help patches
# opened and played in a Pd: the longest Pd tests under an emulator) and docs
# (what the documents state, measured). A folder's tests take the labels in MX_TEST_LABELS (a
# variable, so a subfolder inherits them) as mx_label_folder_tests() runs at
# the end of its CMakeLists.txt; a test adds its own with mx_label_test().

# mx_label_test(TEST LABEL...): adds labels to a test of this folder.
function(mx_label_test test)
  set_property(TEST ${test} APPEND PROPERTY LABELS ${ARGN})
endfunction()

# mx_objects_named(NAME OUT): the objects a test's name begins with ("duvane"
# in duvane_block), or every object when it names none.
function(mx_objects_named name out)
  set(found)
  foreach(target IN LISTS MX_OBJECT_TARGETS)
    if(name MATCHES "^${target}(_|$)")
      list(APPEND found ${target})
    endif()
  endforeach()
  if(NOT found)
    set(found ${MX_OBJECT_TARGETS})
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# mx_label_folder_tests(): gives every plain test of this folder (add_test)
# the folder's labels, and "emulated" in a build for another system.
function(mx_label_folder_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  set(labels ${MX_TEST_LABELS})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND labels emulated)
  endif()
  if(tests AND labels)
    set_property(TEST ${tests} APPEND PROPERTY LABELS ${labels})
  endif()
endfunction()

# mx_add_test(TARGET SOURCES ... [LIBRARIES ...] [MODULES ...] [LABELS ...]
#             [DISCOVERY ...])
# A GoogleTest executable; each test case runs as its own CTest test (its own
# process). MODULES are external targets the test loads through the host.
# LABELS are labels besides the folder's (MX_TEST_LABELS). DISCOVERY are more
# arguments of gtest_discover_tests (TEST_PREFIX, PROPERTIES).
# Without the host (macOS) a test is declared but never built.
function(mx_add_test target)
  cmake_parse_arguments(T "" "" "SOURCES;LIBRARIES;MODULES;LABELS;DISCOVERY" ${ARGN})
  if(NOT MX_HOST)
    add_executable(${target} EXCLUDE_FROM_ALL ${T_SOURCES})
    return()
  endif()
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gtest_main ${T_LIBRARIES})
  target_compile_definitions(${target} PRIVATE MX_MODULE_DIR="${MX_MODULE_DIR}"
                                               MX_TEST_MODULE_DIR="${MX_TEST_MODULE_DIR}"
                                               MX_MODULE_SUFFIX="${MX_MODULE_SUFFIX}")
  if(T_MODULES)
    add_dependencies(${target} ${T_MODULES})
  endif()
  # Under wine a test program takes a moment to start: discovery gets longer.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       TEST_LIST ${target}_TESTS ${T_DISCOVERY})
  # The cases are known only when CTest runs the discovery; the script that
  # labels them runs right after it (it reads the list the discovery sets).
  set(labels ${MX_TEST_LABELS} ${T_LABELS})
  if(CMAKE_CROSSCOMPILING)
    list(APPEND labels emulated)
  endif()
  if(labels)
    list(REMOVE_DUPLICATES labels)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    mx_write_if_changed(${script}
      "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()
