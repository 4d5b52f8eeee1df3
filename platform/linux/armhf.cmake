# 32-bit ARM Linux, hard float (Raspberry Pi OS 32-bit), with Debian's cross
# compiler (g++-arm-linux-gnueabihf). Libraries of the target come from
# Debian's multiarch packages (/usr/lib/arm-linux-gnueabihf); programs built
# here run under qemu-user (platform/linux/qemu-run.sh).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
# GCC notes on every function taking a std::span that GCC 7.1 changed how
# such arguments are passed on this ABI: it concerns only linking with code
# built by GCC 6 or older, which nothing here is.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
# The cross C library's folder, then the system's multiarch folders.
set(MX_ARMHF_SYSROOT /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH ${MX_ARMHF_SYSROOT} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers for the target's libraries, not the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-run.sh)
