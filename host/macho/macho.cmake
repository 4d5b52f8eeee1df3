# mx_macho: the Mach-O loader's core (reading, planning, binding against the
# tables its caller passes, mapping), with no host in it. The Max host's
# libmaxapi links it (its binding: host/runtime/macho), so does the Pd
# library mxmacho (host/pd/mxmacho), also in a build of the Pd objects alone
# for Linux arm64, and so does the fuzzer of the reader (fuzz/).
if(NOT TARGET mx_macho)
  set(dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(mx_macho STATIC ${dir}/c_library.cpp ${dir}/darwin_values.cpp ${dir}/files.cpp
              ${dir}/fixups.cpp ${dir}/image.cpp ${dir}/imports.cpp ${dir}/mapping.cpp ${dir}/plan.cpp
              ${dir}/apple_arm64_c_library.cpp)
  target_include_directories(mx_macho PUBLIC ${dir}/.. ${dir})
  set_target_properties(mx_macho PROPERTIES POSITION_INDEPENDENT_CODE ON)
endif()
