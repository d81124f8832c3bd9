# Cross-building for 64-bit ARM Linux (Raspberry Pi OS 64-bit, Debian arm64):
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/linux-arm64.cmake \
#     -DTAVROLIN_SYSROOT=$(scripts/cross-sysroot.sh arm64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TAVROLIN_TRIPLET aarch64-linux-gnu)
set(TAVROLIN_QEMU qemu-aarch64-static)
set(TAVROLIN_DEB_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
