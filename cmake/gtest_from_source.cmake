# GoogleTest built from the sources Debian installs with libgtest-dev, for a
# target system Debian has no GoogleTest library for. Its own code is not held
# to this project's warnings.
set(MX_GTEST_SOURCE_DIR /usr/src/googletest/googletest CACHE PATH "GoogleTest's source folder")
if(NOT EXISTS ${MX_GTEST_SOURCE_DIR}/src/gtest-all.cc)
  message(FATAL_ERROR "GoogleTest sources not found in ${MX_GTEST_SOURCE_DIR} (apt-get install libgtest-dev)")
endif()
find_package(Threads REQUIRED)
add_library(mx_gtest STATIC ${MX_GTEST_SOURCE_DIR}/src/gtest-all.cc)
target_include_directories(mx_gtest SYSTEM PUBLIC ${MX_GTEST_SOURCE_DIR}/include
                           PRIVATE ${MX_GTEST_SOURCE_DIR})
target_compile_options(mx_gtest PRIVATE -w)
target_link_libraries(mx_gtest PUBLIC Threads::Threads)
add_library(mx_gtest_main STATIC ${MX_GTEST_SOURCE_DIR}/src/gtest_main.cc)
target_include_directories(mx_gtest_main PRIVATE ${MX_GTEST_SOURCE_DIR})
target_compile_options(mx_gtest_main PRIVATE -w)
target_link_libraries(mx_gtest_main PUBLIC mx_gtest)
add_library(GTest::gtest ALIAS mx_gtest)
add_library(GTest::gtest_main ALIAS mx_gtest_main)
