# Cross-building for 64-bit Windows on Debian with mingw-w64 (GCC, posix threads):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The executables link the C++ run time, zlib and libpng statically, so they run under
# Wine or on Windows without any DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVROLIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVROLIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVROLIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVROLIN_MINGW_PREFIX}-windres)

# mingw-w64's own libraries, and those built for Windows into TAVROLIN_WINDOWS_DEPS
# (libpng: scripts/build-windows.sh).
set(CMAKE_FIND_ROOT_PATH /usr/${TAVROLIN_MINGW_PREFIX} ${TAVROLIN_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks at the Windows libraries' .pc files only, never at this machine's.
set(ENV{PKG_CONFIG_LIBDIR}
    "/usr/${TAVROLIN_MINGW_PREFIX}/lib/pkgconfig:${TAVROLIN_WINDOWS_DEPS}/lib/pkgconfig")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
