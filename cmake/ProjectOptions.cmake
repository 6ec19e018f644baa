# Build options shared by every deliverable.

option(PELMAR_BUILD_TESTS "Build the test suites" ON)
option(PELMAR_BUILD_BENCH "Build the benchmarks" ON)
option(PELMAR_WERROR "Treat warnings as errors" OFF)
option(PELMAR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PELMAR_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)
option(PELMAR_TSAN "Build with ThreadSanitizer" OFF)

if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "")
    set(PELMAR_WERROR ON CACHE BOOL "" FORCE)
endif()

option(PELMAR_CCACHE "Compile through ccache when it is installed" ON)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND PELMAR_CCACHE)
    # Hits across checkouts of the same commit (CI builds a fresh clone in another folder): paths
    # below the source root are hashed relative to it, the working folder that the debug
    # information names is left out of the hash, and precompiled headers are accepted.
    set(PELMAR_CCACHE_LAUNCHER env
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
        CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_MAXSIZE=15G
        ${CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${PELMAR_CCACHE_LAUNCHER})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${PELMAR_CCACHE_LAUNCHER})
endif()

add_library(pelmar_options INTERFACE)
target_compile_options(pelmar_options INTERFACE
    -Wall -Wextra -Wpedantic -Wno-unused-parameter
    $<$<BOOL:${PELMAR_WERROR}>:-Werror>)
# The framework's classes hide their bases' Create overloads on purpose, as callers expect.
target_compile_options(pelmar_options INTERFACE $<$<CXX_COMPILER_ID:Clang>:-Wno-overloaded-virtual>)
# Clang reports libstdc++'s use of its own deprecated get_temporary_buffer; that header alone is
# read with the warning off (cmake/ClangLibstdcxx.h).
target_compile_options(pelmar_options INTERFACE
    "$<$<COMPILE_LANG_AND_ID:CXX,Clang>:SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/ClangLibstdcxx.h>")
# Sources include each other from the project root: "platform/base/Types.h".
target_include_directories(pelmar_options INTERFACE ${PROJECT_SOURCE_DIR})

if(PELMAR_SANITIZE)
    target_compile_options(pelmar_options INTERFACE
        -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(pelmar_options INTERFACE -fsanitize=address,undefined)
endif()

if(PELMAR_FUZZ)
    # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
    target_compile_options(pelmar_options INTERFACE -fsanitize=fuzzer-no-link)
    target_link_options(pelmar_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

if(PELMAR_TSAN)
    target_compile_options(pelmar_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(pelmar_options INTERFACE -fsanitize=thread)
endif()

# Shared libraries find each other beside the executables of the build tree.
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "$ORIGIN")
