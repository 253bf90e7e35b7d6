# Cross-build for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads variant, which
# std::thread needs). The core and its tests, without Qt:
#   cmake -S . -B build-mingw -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DBRIVATAG_GUI=OFF -DBRIVATAG_PLATFORM=win32
# The program, against a Qt kit built for mingw (scripts/build-windows.sh does this):
#   cmake ... -DBRIVATAG_GUI=ON -DBRIVATAG_TESTS=OFF -DCMAKE_PREFIX_PATH=<kit> -DQT_HOST_PATH=/usr \
#         -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_triplet})
# Packages named by CMAKE_PREFIX_PATH (the Qt kit) lie outside the mingw root: search them too.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# How the compiler runtime is linked (statically without Qt, as DLLs with it) is set in
# CMakeLists.txt, where the choice of Qt is known.
