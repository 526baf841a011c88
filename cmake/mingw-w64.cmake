# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix thread model, so that
# std::thread and the C++ runtime's locks work as on Linux).
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DKAVRIN_WINDOWS_DEPS=PREFIX ...
# PREFIX holds the Windows libraries scripts/build-windows.sh builds; headers, libraries,
# CMake packages and pkg-config files are looked for there only, never on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVRIN_MINGW_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVRIN_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVRIN_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVRIN_MINGW_HOST}-windres)

if(NOT KAVRIN_WINDOWS_DEPS)
  message(FATAL_ERROR "Name the Windows libraries' prefix: -DKAVRIN_WINDOWS_DEPS=PREFIX "
    "(scripts/build-windows.sh builds them and passes it)")
endif()
# Checks the compiler makes during configuring run with this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KAVRIN_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH ${KAVRIN_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every library is static, and so are the compiler's own runtimes (libstdc++, libgcc,
# winpthread): the program needs no DLL beside the system's. pkg-config reads the prefix's
# files only and gives their static link lines.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(ENV{PKG_CONFIG_LIBDIR} "${KAVRIN_WINDOWS_DEPS}/lib/pkgconfig:${KAVRIN_WINDOWS_DEPS}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)
