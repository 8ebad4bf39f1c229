# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads
# compilers of g++-mingw-w64-x86-64-posix), against a static Qt whose prefix
# comes in CMAKE_PREFIX_PATH (scripts/windows.sh builds and passes it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QX_MINGW}-windres)

# Headers and libraries of the target only from the MinGW tree and the
# static Qt; programs (moc, rcc, uic) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QX_MINGW} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file per program: the C and C++ runtimes and winpthreads linked in,
# so the programs need no DLL beside them, only the system's.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Programs built here run under Wine (tests, ctest).
find_program(QX_WINE NAMES wine64 wine)
if(QX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QX_WINE})
endif()
