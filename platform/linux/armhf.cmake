# 32-bit ARM Linux, hard float (Raspberry Pi OS 32-bit), with Debian's cross
# compiler (g++-arm-linux-gnueabihf).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(MX_CROSS_TRIPLET arm-linux-gnueabihf)
# GCC notes on every function taking a std::span that GCC 7.1 changed how
# such arguments are passed on this ABI: it concerns only linking with code
# built by GCC 6 or older, which nothing here is.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
