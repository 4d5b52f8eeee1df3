# What every Debian cross build for Linux shares; the toolchain file that
# includes this sets CMAKE_SYSTEM_PROCESSOR and MX_CROSS_TRIPLET (the
# compiler's prefix, e.g. aarch64-linux-gnu). Libraries of the target come
# from Debian's multiarch packages (/usr/lib/<triplet>); programs built here
# run under qemu-user (qemu-run.sh beside this file).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${MX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MX_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${MX_CROSS_TRIPLET})
# The cross C library's folder, then the system's multiarch folders.
set(CMAKE_FIND_ROOT_PATH /usr/${MX_CROSS_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config answers for the target's libraries, not the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${MX_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/qemu-run.sh)
