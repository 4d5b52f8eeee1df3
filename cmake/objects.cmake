# The objects the project builds, read from objects.txt (one line each):
#   MX_OBJECT_TARGETS            the module targets, in the file's order
#   MX_OBJECT_CLASSES            their classes, in the same order
#   MX_OBJECT_<target>_CLASS     and _FOLDER, _ENTRY, _FORMATS (a list), _ORDERED (the
#                                formats marked "*": ordered in them), _PD_SETUP,
#                                _BINDING (the binding's source, a full path),
#                                _KERNEL (the kernel library its folder builds)
# mx_add_objects() builds each object's folder and module;
# mx_objects_with(FORMAT VAR) lists the targets delivered in a format;
# the interface library mx_objects gives C++ code "mx_objects.h", the classes
# as an array (tests and the fuzz harness go over every object with it).
set(MX_OBJECTS_FILE ${PROJECT_SOURCE_DIR}/objects.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MX_OBJECTS_FILE})

function(mx_objects_fail number text)
  message(FATAL_ERROR "objects.txt:${number}: ${text}")
endfunction()

function(mx_read_objects)
  file(READ ${MX_OBJECTS_FILE} content)
  string(REPLACE ";" "\\;" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(targets)
  set(classes)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(REGEX MATCHALL "[^ \t\r]+" fields "${line}")
    list(LENGTH fields count)
    if(count EQUAL 0)
      continue()
    endif()
    if(NOT count EQUAL 5)
      mx_objects_fail(${number} "expected 5 fields (class folder entry formats pd_setup), found ${count}")
    endif()
    list(GET fields 0 class)
    list(GET fields 1 folder)
    list(GET fields 2 entry)
    list(GET fields 3 formats)
    list(GET fields 4 pd_setup)
    if(NOT class MATCHES "^[A-Za-z0-9_.]+~?$")
      mx_objects_fail(${number} "\"${class}\" is not a class name (letters, digits, _ and ., an optional ~ at the end)")
    endif()
    string(REPLACE "~" "" target "${class}")
    if(target IN_LIST targets)
      mx_objects_fail(${number} "a second object with the target \"${target}\"")
    endif()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt OR folder MATCHES "\\.\\.")
      mx_objects_fail(${number} "\"${folder}\" is not a folder of the project with a CMakeLists.txt")
    endif()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/${target}.cpp)
      mx_objects_fail(${number} "the binding ${folder}/${target}.cpp does not exist")
    endif()
    if(NOT entry MATCHES "^(ext_main|main)$")
      mx_objects_fail(${number} "entry \"${entry}\" is neither ext_main nor main")
    endif()
    if(formats STREQUAL "-")
      set(formats "")
    else()
      string(REPLACE "," ";" formats "${formats}")
    endif()
    set(ordered)
    foreach(format IN LISTS formats)
      if(format MATCHES "^(windows|macos)\\*$")
        string(REPLACE "*" "" format "${format}")
        list(APPEND ordered ${format})
      elseif(NOT format MATCHES "^(pd|windows|macos)$")
        mx_objects_fail(${number} "format \"${format}\" is none of pd, windows, macos (the last two may carry a \"*\")")
      endif()
    endforeach()
    string(REPLACE "*" "" formats "${formats}")
    if(NOT pd_setup MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      mx_objects_fail(${number} "\"${pd_setup}\" is not a function name")
    endif()
    list(APPEND targets ${target})
    list(APPEND classes ${class})
    set(MX_OBJECT_${target}_CLASS ${class} PARENT_SCOPE)
    set(MX_OBJECT_${target}_FOLDER ${folder} PARENT_SCOPE)
    set(MX_OBJECT_${target}_ENTRY ${entry} PARENT_SCOPE)
    set(MX_OBJECT_${target}_FORMATS "${formats}" PARENT_SCOPE)
    set(MX_OBJECT_${target}_ORDERED "${ordered}" PARENT_SCOPE)
    set(MX_OBJECT_${target}_PD_SETUP ${pd_setup} PARENT_SCOPE)
    set(MX_OBJECT_${target}_BINDING ${PROJECT_SOURCE_DIR}/${folder}/${target}.cpp PARENT_SCOPE)
    set(MX_OBJECT_${target}_KERNEL ${target}_kernel PARENT_SCOPE)
  endforeach()
  if(NOT targets)
    message(FATAL_ERROR "objects.txt declares no object")
  endif()
  set(MX_OBJECT_TARGETS "${targets}" PARENT_SCOPE)
  set(MX_OBJECT_CLASSES "${classes}" PARENT_SCOPE)
endfunction()
mx_read_objects()

function(mx_objects_with format out)
  set(found)
  foreach(target IN LISTS MX_OBJECT_TARGETS)
    if(format IN_LIST MX_OBJECT_${target}_FORMATS)
      list(APPEND found ${target})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Each object's folder (its kernel library and tests), then its module.
macro(mx_add_objects)
  foreach(_target IN LISTS MX_OBJECT_TARGETS)
    add_subdirectory(${MX_OBJECT_${_target}_FOLDER})
    mx_add_external(${_target} CLASS "${MX_OBJECT_${_target}_CLASS}"
                    ENTRY ${MX_OBJECT_${_target}_ENTRY}
                    SOURCES ${MX_OBJECT_${_target}_BINDING}
                    LIBRARIES ${MX_OBJECT_${_target}_KERNEL})
  endforeach()
endmacro()

# The class list for C++, rewritten only when it changes.
set(_mx_quoted)
foreach(_class IN LISTS MX_OBJECT_CLASSES)
  string(APPEND _mx_quoted "\"${_class}\", ")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/mx_objects.h CONTENT
"// Generated from objects.txt by cmake/objects.cmake: every object's class.
#pragma once

inline constexpr const char* mx_object_classes[] = {${_mx_quoted}};
")
add_library(mx_objects INTERFACE)
target_include_directories(mx_objects INTERFACE ${CMAKE_BINARY_DIR}/generated)
