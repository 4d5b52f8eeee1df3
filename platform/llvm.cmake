# MX_LLVM_VERSION: the one LLVM (clang, lld, libc++'s headers, the llvm-*
# tools) of the macOS builds, mxmacho's arm64 build and the sanitizers'
# runtime, named in platform/llvm-version (the scripts read it too).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/llvm-version MX_LLVM_VERSION LIMIT_COUNT 1)
