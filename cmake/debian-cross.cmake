# What the Linux cross builds share (cmake/linux-arm64.cmake, cmake/linux-armhf.cmake):
# Debian's cross compiler for TAVROLIN_TRIPLET, the target's libraries from the folder
# that scripts/cross-sysroot.sh makes (TAVROLIN_SYSROOT, or the environment's), this
# machine's Qt tools (moc, uic, rcc), and qemu-user-static to run what was built.
if(NOT TAVROLIN_SYSROOT)
  set(TAVROLIN_SYSROOT "$ENV{TAVROLIN_SYSROOT}")
endif()
if(NOT TAVROLIN_SYSROOT OR NOT EXISTS "${TAVROLIN_SYSROOT}/usr/lib/${TAVROLIN_TRIPLET}")
  message(FATAL_ERROR "TAVROLIN_SYSROOT: no ${TAVROLIN_TRIPLET} libraries at "
                      "'${TAVROLIN_SYSROOT}' (scripts/cross-sysroot.sh makes them)")
endif()
set(ENV{TAVROLIN_SYSROOT} "${TAVROLIN_SYSROOT}")  # for CMake's own test builds too

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TAVROLIN_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TAVROLIN_TRIPLET}-g++)
set(CMAKE_SYSROOT "${TAVROLIN_SYSROOT}")
set(CMAKE_LIBRARY_ARCHITECTURE ${TAVROLIN_TRIPLET})

set(CMAKE_FIND_ROOT_PATH "${TAVROLIN_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR}
    "${TAVROLIN_SYSROOT}/usr/lib/${TAVROLIN_TRIPLET}/pkgconfig:${TAVROLIN_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${TAVROLIN_SYSROOT}")

# Qt's code generators run here: this machine's, of the same Qt version.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# The libraries the target's libraries need, found at link time in the folder.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT
       " -Wl,-rpath-link,${TAVROLIN_SYSROOT}/usr/lib/${TAVROLIN_TRIPLET}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT
       " -Wl,-rpath-link,${TAVROLIN_SYSROOT}/usr/lib/${TAVROLIN_TRIPLET}")

# CTest (and the test listing) runs each program under emulation, its libraries and Qt's
# plug-ins taken from the folder.
set(CMAKE_CROSSCOMPILING_EMULATOR
    env "QT_PLUGIN_PATH=${TAVROLIN_SYSROOT}/usr/lib/${TAVROLIN_TRIPLET}/qt6/plugins"
    ${TAVROLIN_QEMU} -L "${TAVROLIN_SYSROOT}")
