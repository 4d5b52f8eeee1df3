# 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu), for
# example with libsndfile1-dev:arm64 from Debian's multiarch packages.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MX_CROSS_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
