# Cross-building the Windows programs with Debian's mingw-w64 (the POSIX thread model, for
# std::thread). CMake reads this file again for every try_compile without the command line's -D
# values, so everything it needs is here or in the environment (scripts/build-windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Debian's mingw-w64 runtime, and the prefix of the libraries built for the programs (libusb),
# which scripts/build-windows.sh names in the environment (try_compile sees no -D values); kept
# in the cache for the builds that configure again without it.
if(DEFINED ENV{FX2TOOLS_WINDOWS_DEPS})
  set(FX2TOOLS_WINDOWS_DEPS $ENV{FX2TOOLS_WINDOWS_DEPS} CACHE PATH "Prefix of the libraries built for Windows" FORCE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${FX2TOOLS_WINDOWS_DEPS})
set(ENV{PKG_CONFIG_LIBDIR} ${FX2TOOLS_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The C++ runtime and the thread library linked in, so that the programs need no DLL of the
# compiler; the link time left out of the headers, so that the same sources give the same bytes.
# As _INIT values: a CMAKE_EXE_LINKER_FLAGS on the command line would replace them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
# What a user runs carries no symbols.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
# printf's %zu and %llu as C99 has them, not as msvcrt's own printf.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)

# Test programs run under wine, in a wine prefix of the tests' own (run-under-wine.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/run-under-wine.sh ${FX2TOOLS_WINDOWS_DEPS}/bin)
