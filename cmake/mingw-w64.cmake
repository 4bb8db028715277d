# Cross-compiling the Windows programs on Linux with MinGW-w64, for 64-bit
# Windows (TAMSU_MINGW_PROCESSOR=x86_64, the default) or 32-bit Windows (i686):
#   cmake --preset win64      (or win32; see CMakePresets.json)
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DTAMSU_MINGW_PROCESSOR=i686 -DTAMSU_BUILD_GUI=ON
# The programs are linked statically: they need no DLL beyond Windows' own.
set(TAMSU_MINGW_PROCESSOR x86_64 CACHE STRING "The Windows programs' processor: x86_64 or i686")
set_property(CACHE TAMSU_MINGW_PROCESSOR PROPERTY STRINGS x86_64 i686)
if(NOT TAMSU_MINGW_PROCESSOR MATCHES "^(x86_64|i686)$")
  message(FATAL_ERROR "TAMSU_MINGW_PROCESSOR is x86_64 or i686, not '${TAMSU_MINGW_PROCESSOR}'")
endif()
# The compiler checks run in projects of their own, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAMSU_MINGW_PROCESSOR)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${TAMSU_MINGW_PROCESSOR})

set(TAMSU_MINGW_PREFIX ${TAMSU_MINGW_PROCESSOR}-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TAMSU_MINGW_PREFIX}-gcc-posix ${TAMSU_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TAMSU_MINGW_PREFIX}-g++-posix ${TAMSU_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TAMSU_MINGW_PREFIX}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${TAMSU_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
if(TAMSU_MINGW_PROCESSOR STREQUAL "i686")
  # Doubles in SSE2 registers, not the x87's: CMakeLists.txt adds -msse2
  # -mfpmath=sse for every 32-bit x86 build, existing build folders included.
  #
  # Large-address-aware: 32-bit Windows then gives the programs 4 GB of address
  # space on a 64-bit system (3 GB with /3GB) instead of 2 GB, which the model
  # of a large drawing needs.
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,--large-address-aware")
endif()
