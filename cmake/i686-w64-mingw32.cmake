# Cross-compiles the 32-bit Windows COM server with Debian's mingw-w64 (posix thread model,
# which std::thread needs):
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(FPTR_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${FPTR_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FPTR_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${FPTR_MINGW_PREFIX}-windres)
set(FPTR_WIDL ${FPTR_MINGW_PREFIX}-widl CACHE FILEPATH "IDL compiler for the type library")

set(CMAKE_FIND_ROOT_PATH /usr/${FPTR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
