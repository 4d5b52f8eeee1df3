# x86-64 macOS bundles, cross-built with clang and lld's Mach-O linker. No
# vendor SDK: the C headers are this folder's include/ (declarations only),
# the C++ headers libc++'s (header-only parts), and the libraries the link
# sees are the text stubs in stubs/. On Linux x86-64 the host loads the
# bundles with its own Mach-O loader (host/runtime/macho).
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_OSX_ARCHITECTURES x86_64)
set(CMAKE_OSX_DEPLOYMENT_TARGET 10.13)
set(CMAKE_OSX_SYSROOT "" CACHE PATH "" FORCE)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_COMPILER_TARGET x86_64-apple-macos10.13)
# Compiler checks compile only: there is nothing to link a test program with.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_AR /usr/bin/llvm-ar-14)
set(CMAKE_RANLIB /usr/bin/llvm-ranlib-14)
set(CMAKE_INSTALL_NAME_TOOL /bin/true)

set(MX_MACOS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(MX_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1)
# libc++'s headers first, then this folder's Darwin C headers; clang's own
# headers (stddef.h, cpuid.h, immintrin.h...) stay.
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc++ -nostdlibinc -isystem ${MX_LIBCXX_INCLUDE} -isystem ${MX_MACOS_DIR}/include")
# lld as the linker; the stubs stand in for the system library; no C++
# runtime library is linked.
set(_mx_link "--ld-path=/usr/bin/ld64.lld-14 -mlinker-version=609 -nostdlib++ -Wno-unused-command-line-argument -L${MX_MACOS_DIR}/stubs -F${MX_MACOS_DIR}/stubs")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_mx_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_mx_link}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_mx_link}")
# Release bundles carry no debug paths of this machine.
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-O2 -DNDEBUG")
