# The objects the project builds, as scripts/objects.sh reads objects.txt:
#   MX_OBJECT_TARGETS            the module targets, in the file's order
#   MX_OBJECT_CLASSES            their classes, in the same order
#   MX_OBJECT_<target>_CLASS     and _FOLDER, _ENTRY, _FORMATS (a list), _PD_SETUP
#                                (Pd's set-up function, derived from the class),
#                                _BINDING (the binding's source, a full path),
#                                _KERNEL (the kernel library its folder builds)
# mx_add_objects() builds each object's folder and module;
# mx_objects_with(FORMAT VAR) lists the targets delivered in a format;
# the interface library mx_objects gives C++ code "mx_objects.h", the classes
# as an array (tests and the fuzz harness go over every object with it).
set(MX_OBJECTS_FILE ${PROJECT_SOURCE_DIR}/objects.txt)
set(MX_OBJECTS_READER ${PROJECT_SOURCE_DIR}/scripts/objects.sh)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${MX_OBJECTS_FILE} ${MX_OBJECTS_READER})

# The file's one reader is scripts/objects.sh (it checks every line); the
# build takes its fields from it as they are.
include(${CMAKE_CURRENT_LIST_DIR}/read_lines.cmake)
function(mx_read_objects)
  mx_read_lines(lines ${MX_OBJECTS_READER} --fields)
  set(targets)
  set(classes)
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 target)
    list(GET fields 1 class)
    list(GET fields 2 folder)
    list(GET fields 3 entry)
    list(GET fields 4 formats)
    list(GET fields 5 pd_setup)
    if(formats STREQUAL "-")
      set(formats "")
    else()
      string(REPLACE "," ";" formats "${formats}")
    endif()
    list(APPEND targets ${target})
    list(APPEND classes ${class})
    set(MX_OBJECT_${target}_CLASS ${class} PARENT_SCOPE)
    set(MX_OBJECT_${target}_FOLDER ${folder} PARENT_SCOPE)
    set(MX_OBJECT_${target}_ENTRY ${entry} PARENT_SCOPE)
    set(MX_OBJECT_${target}_FORMATS "${formats}" PARENT_SCOPE)
    set(MX_OBJECT_${target}_PD_SETUP ${pd_setup} PARENT_SCOPE)
    set(MX_OBJECT_${target}_BINDING ${PROJECT_SOURCE_DIR}/${folder}/${target}.cpp PARENT_SCOPE)
    set(MX_OBJECT_${target}_KERNEL ${target}_kernel PARENT_SCOPE)
  endforeach()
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
# A folder's tests carry its object's label (mx.cmake, test labels).
macro(mx_add_objects)
  foreach(_target IN LISTS MX_OBJECT_TARGETS)
    set(MX_TEST_LABELS ${_target})
    add_subdirectory(${MX_OBJECT_${_target}_FOLDER})
    unset(MX_TEST_LABELS)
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
