# macOS: no host is built; modules are bundles the real host loads. What a
# module links, in place of the two host libraries of the other systems:
#   maxapi    the object operations: left undefined, each named with -U, so
#             they are looked up in the host process when the bundle loads
#             (any other undefined symbol still fails the link)
#   maxaudio  the signal operations, from the MaxAudioAPI framework; also
#             the JitterAPI framework (linked, nothing used) and the system
#             library (stubs in platform/macos/stubs)
# The classes delivered as bundles: those whose formats in objects.txt say macos.
mx_objects_with(macos _mx_bundle_targets)
set(MX_MACOS_BUNDLES)
foreach(_t IN LISTS _mx_bundle_targets)
  list(APPEND MX_MACOS_BUNDLES "${MX_OBJECT_${_t}_CLASS}")
endforeach()
set(MX_BUNDLE_IDENTIFIER_PREFIX "org.mx-externals" CACHE STRING "Prefix of the bundles' identifiers")

add_library(max_api_header INTERFACE)
target_include_directories(max_api_header INTERFACE ${PROJECT_SOURCE_DIR}/host/include)

# The object operations, as the host header lists them.
include(${PROJECT_SOURCE_DIR}/host/operations.cmake)
mx_host_operations(_mx_operations)
add_library(maxapi INTERFACE)
foreach(_name IN LISTS _mx_operations_OBJECT)
  target_link_options(maxapi INTERFACE "LINKER:-U,_${_name}")
endforeach()

add_library(maxaudio INTERFACE)
target_link_options(maxaudio INTERFACE "LINKER:-framework,MaxAudioAPI" "LINKER:-framework,JitterAPI")

# A placeholder for the runner, which has no macOS build: tests that name it
# are declared (never built) like every test here.
add_executable(mxhost IMPORTED)
set_target_properties(mxhost PROPERTIES IMPORTED_LOCATION /nonexistent/mxhost)

# Called by mx_add_external: "<class>.mxo/Contents/{MacOS/<class>,Info.plist,PkgInfo}".
function(mx_add_macos_bundle target class entry sources libraries test_only)
  add_library(${target} MODULE ${sources})
  # Every external is linked, which proves its binding needs nothing beyond
  # the header's operations; those not delivered for macOS land aside.
  set(_dir ${MX_MODULE_DIR})
  if(test_only OR NOT class IN_LIST MX_MACOS_BUNDLES)
    set(_dir ${CMAKE_BINARY_DIR}/link-check)
  endif()
  target_link_libraries(${target} PRIVATE max_api_header maxapi maxaudio ${libraries})
  target_link_options(${target} PRIVATE "LINKER:-exported_symbol,_${entry}")
  string(REPLACE "~" "" _id "${class}")
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${class}" SUFFIX ""
    BUNDLE ON BUNDLE_EXTENSION mxo
    MACOSX_BUNDLE_INFO_PLIST ${MX_MACOS_DIR}/Info.plist.in
    MACOSX_BUNDLE_EXECUTABLE_NAME "${class}"
    MACOSX_BUNDLE_BUNDLE_NAME "${class}"
    MACOSX_BUNDLE_GUI_IDENTIFIER "${MX_BUNDLE_IDENTIFIER_PREFIX}.${_id}"
    MACOSX_BUNDLE_SHORT_VERSION_STRING "${PROJECT_VERSION}"
    MACOSX_BUNDLE_BUNDLE_VERSION "${PROJECT_VERSION}"
    LIBRARY_OUTPUT_DIRECTORY ${_dir}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # PkgInfo: the package type and creator codes, eight characters, no newline.
  set(_pkginfo ${CMAKE_BINARY_DIR}/PkgInfo)
  file(WRITE ${_pkginfo} "BNDL????")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${_pkginfo} ${_dir}/${class}.mxo/Contents/PkgInfo
    VERBATIM)
  if(NOT test_only)
    set_property(GLOBAL APPEND PROPERTY MX_EXTERNALS ${target})
  endif()
endfunction()
