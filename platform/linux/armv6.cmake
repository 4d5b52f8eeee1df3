# 32-bit ARM Linux, hard float, for ARMv6 with VFPv2 (Raspberry Pi Zero and
# Pi 1, Raspberry Pi OS 32-bit), with Debian's armhf cross compiler
# (g++-arm-linux-gnueabihf): its default is ARMv7 (Thumb-2, VFPv3-D16),
# which these processors cannot run. ARMv6 has no Thumb-2, and this compiler
# has no Thumb-1 hard-float ABI, hence -marm. ARMv6KZ, the architecture of
# these Pis' ARM1176JZF-S, not plain ARMv6: the objects hand doubles and
# 64-bit integers between threads in lock-free atomics, which need its
# LDREXD/STREXD (plain ARMv6 would take a lock in libatomic). Debian's armhf
# libraries are ARMv7 code: nothing of them may be linked in statically (the
# modules take libstdc++ from the system, whose Raspberry Pi OS build is
# ARMv6), and check_pd_binaries.sh fails a module whose attributes say more than v6KZ.
# That includes the compiler's start files, which every shared object runs
# as it loads (crtbeginS.o is Thumb-2): the modules link without them and
# carry their own (host/pd/pd_module_start.cpp).
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(MX_CROSS_TRIPLET arm-linux-gnueabihf)
# The platform table has two lines for 32-bit ARM Linux: this is its armv6.
set(MX_PD_THIS_PLATFORM linux-armv6)
set(MX_PD_OWN_START_CODE ON)
# -Wno-psabi: as platform/linux/armhf.cmake (std::span's passing since GCC 7.1).
set(CMAKE_C_FLAGS_INIT "-march=armv6kz -marm -mfpu=vfp -mfloat-abi=hard")
set(CMAKE_CXX_FLAGS_INIT "-march=armv6kz -marm -mfpu=vfp -mfloat-abi=hard -Wno-psabi")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
