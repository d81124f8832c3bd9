# Cross-building for 32-bit ARM Linux with hardware floating point (Raspberry Pi OS
# 32-bit, Debian armhf):
#   cmake -S . -B build-armhf -DCMAKE_TOOLCHAIN_FILE=cmake/linux-armhf.cmake \
#     -DTAVROLIN_SYSROOT=$(scripts/cross-sysroot.sh armhf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TAVROLIN_TRIPLET arm-linux-gnueabihf)
set(TAVROLIN_QEMU qemu-arm-static)
set(TAVROLIN_DEB_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# GCC notes that 7.1 changed how some arguments are passed on 32-bit ARM: that matters only
# when linking objects built by a GCC older than 7, which this build never does.
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wno-psabi")
