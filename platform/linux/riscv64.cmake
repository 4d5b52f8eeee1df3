# 64-bit RISC-V Linux (RV64GC, the LP64D ABI) with Debian's cross compiler
# (g++-riscv64-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(MX_CROSS_TRIPLET riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
