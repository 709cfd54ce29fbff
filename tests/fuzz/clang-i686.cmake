# The 32-bit x86 Linux build with clang instead of g++, for the fuzz target
# (libFuzzer comes with clang's runtime).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/posix-i686.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
