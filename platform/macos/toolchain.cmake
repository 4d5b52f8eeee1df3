# macOS bundles of one architecture, cross-built with clang and lld's Mach-O
# linker: MX_MACOS_ARCH x86_64 (the default) or arm64. scripts/cross.sh
# builds one folder per architecture and joins the slices into universal
# files with llvm-lipo. No vendor SDK: the C headers are this folder's
# include/ (declarations only), the C++ headers libc++'s (header-only
# parts), and the libraries the link sees are the text stubs in stubs/. On
# Linux x86-64 the host loads the bundles with its own Mach-O loader
# (host/macho).
set(MX_MACOS_ARCH x86_64 CACHE STRING "The bundles' architecture: x86_64 or arm64")
set(CMAKE_SYSTEM_NAME Darwin)
if(MX_MACOS_ARCH STREQUAL "arm64")
  # The first macOS for ARM Macs.
  set(CMAKE_OSX_DEPLOYMENT_TARGET 11.0)
  set(CMAKE_SYSTEM_PROCESSOR arm64)
elseif(MX_MACOS_ARCH STREQUAL "x86_64")
  set(CMAKE_OSX_DEPLOYMENT_TARGET 10.13)
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
else()
  message(FATAL_ERROR "MX_MACOS_ARCH is \"${MX_MACOS_ARCH}\": x86_64 or arm64")
endif()
set(CMAKE_OSX_ARCHITECTURES ${MX_MACOS_ARCH})
set(CMAKE_OSX_SYSROOT "" CACHE PATH "" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/../llvm.cmake)
set(CMAKE_CXX_COMPILER clang++-${MX_LLVM_VERSION})
set(CMAKE_CXX_COMPILER_TARGET ${MX_MACOS_ARCH}-apple-macos${CMAKE_OSX_DEPLOYMENT_TARGET})
# Compiler checks compile only: there is nothing to link a test program with.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_AR /usr/bin/llvm-ar-${MX_LLVM_VERSION})
set(CMAKE_RANLIB /usr/bin/llvm-ranlib-${MX_LLVM_VERSION})
set(CMAKE_INSTALL_NAME_TOOL /bin/true)

set(MX_MACOS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(MX_LIBCXX_INCLUDE /usr/lib/llvm-${MX_LLVM_VERSION}/include/c++/v1)
# libc++'s headers first, then this folder's Darwin C headers; clang's own
# headers (stddef.h, cpuid.h, immintrin.h...) stay.
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc++ -nostdlibinc -isystem ${MX_LIBCXX_INCLUDE} -isystem ${MX_MACOS_DIR}/include")
# lld as the linker; the stubs stand in for the system library; no C++
# runtime library is linked.
set(_mx_link "--ld-path=/usr/bin/ld64.lld-${MX_LLVM_VERSION} -mlinker-version=609 -nostdlib++ -Wno-unused-command-line-argument -L${MX_MACOS_DIR}/stubs -F${MX_MACOS_DIR}/stubs")
if(MX_MACOS_ARCH STREQUAL "arm64")
  # macOS runs no unsigned arm64 code: the linker signs it ad hoc (no
  # identity; enough to run, not to pass Gatekeeper for a download).
  string(APPEND _mx_link " -Wl,-adhoc_codesign")
endif()
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_mx_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_mx_link}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_mx_link}")
# Release bundles carry no debug paths of this machine.
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
