# The platforms the Pd library is built for, as scripts/platforms.sh reads
# platforms.txt (the one table of them):
#   MX_PD_PLATFORMS              every platform's name, in the table's order
#   MX_PD_EXTENSION_<platform>   the file extension Pd (0.51 and later) tries
#                                first for a module of its system and
#                                processor, so that every platform's modules
#                                share one library folder and each Pd picks
#                                its own
#   MX_PD_EXTENSION_64_<platform>  the file extension of its double-precision
#                                modules (Pd64's name: .linux-amd64-64.so)
#   MX_PD_FLOATS_<platform>      the float sizes its modules are built for
#   MX_PD_TAGS_<platform>        deken's tags for an archive's name (a list)
#   MX_PD_USER_EXTRA_<platform>  the folder, under the user's home, where its
#                                Pd looks for the user's externals first
#   MX_PD_USERS_<platform>       its name for users
#   MX_PD_TRIED_<platform>       how far this project tries its modules
#   MX_PD_SYSTEM_<platform>, MX_PD_CPU_<platform>   linux|darwin|windows, and
#                                Pd's name of the processor (fat: two)
set(MX_PLATFORMS_FILE ${PROJECT_SOURCE_DIR}/platforms.txt)
set(MX_PLATFORMS_READER ${PROJECT_SOURCE_DIR}/scripts/platforms.sh)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${MX_PLATFORMS_FILE} ${MX_PLATFORMS_READER})
include(${PROJECT_SOURCE_DIR}/cmake/read_lines.cmake)
# One line a platform; fields separated by "|" (scripts/platforms.sh --fields).
mx_read_lines(_mx_lines ${MX_PLATFORMS_READER} --fields)
set(MX_PD_PLATFORMS)
foreach(_mx_line IN LISTS _mx_lines)
  string(REPLACE "|" ";" _mx_fields "${_mx_line}")
  list(GET _mx_fields 0 _mx_name)
  list(GET _mx_fields 7 MX_PD_USERS_${_mx_name})
  list(GET _mx_fields 8 MX_PD_TRIED_${_mx_name})
  list(GET _mx_fields 9 MX_PD_SYSTEM_${_mx_name})
  list(GET _mx_fields 10 MX_PD_CPU_${_mx_name})
  list(GET _mx_fields 11 MX_PD_EXTENSION_${_mx_name})
  list(GET _mx_fields 12 _mx_tags)
  string(REPLACE " " ";" MX_PD_TAGS_${_mx_name} "${_mx_tags}")
  list(GET _mx_fields 13 MX_PD_USER_EXTRA_${_mx_name})
  list(GET _mx_fields 16 MX_PD_EXTENSION_64_${_mx_name})
  list(GET _mx_fields 5 _mx_floats)
  string(REPLACE "," ";" MX_PD_FLOATS_${_mx_name} "${_mx_floats}")
  list(APPEND MX_PD_PLATFORMS ${_mx_name})
endforeach()

# mx_pd_this_platform(OUT): the platform this build makes modules for: the
# table's line of this build's system and processor, or the one its
# toolchain file names (MX_PD_THIS_PLATFORM) where two lines share both
# (32-bit ARM: ARMv7 and ARMv6).
function(mx_pd_this_platform out)
  if(MX_PD_THIS_PLATFORM)
    if(NOT MX_PD_THIS_PLATFORM IN_LIST MX_PD_PLATFORMS)
      message(FATAL_ERROR "The toolchain file names the platform \"${MX_PD_THIS_PLATFORM}\", "
                          "which platforms.txt does not list (${MX_PD_PLATFORMS})")
    endif()
    set(${out} ${MX_PD_THIS_PLATFORM} PARENT_SCOPE)
    return()
  endif()
  set(cpu ${CMAKE_SYSTEM_PROCESSOR})
  if(APPLE)
    set(system darwin)
  elseif(WIN32)
    set(system windows)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(system linux)
  endif()
  if(APPLE)
    set(pd_cpu fat) # one universal file of both processors' builds
  else()
    # The reader's rule, the one that names a triplet's processor.
    mx_read_lines(pd_cpu ${MX_PLATFORMS_READER} --pd-cpu ${cpu})
  endif()
  foreach(platform IN LISTS MX_PD_PLATFORMS)
    if(MX_PD_SYSTEM_${platform} STREQUAL "${system}" AND MX_PD_CPU_${platform} STREQUAL pd_cpu)
      set(${out} ${platform} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "The Pd library has no build for ${CMAKE_SYSTEM_NAME} on ${cpu} "
                      "(platforms.txt lists: ${MX_PD_PLATFORMS})")
endfunction()
