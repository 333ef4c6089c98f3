# Cross build for 64-bit Windows with Debian's mingw-w64 (the -posix thread model, so that
# std::thread and GoogleTest work). Everything is linked statically: the .exe runs on its own.
# Tests run through Wine: CTest and test discovery call the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NDR_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NDR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NDR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NDR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NDR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(NDR_WINE NAMES wine wine64)
if(NDR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NDR_WINE})
endif()
# Listing the tests needs Wine too; do it when CTest runs, not in the middle of the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
