# Precompiled headers: an accelerator only. Every source and header still includes what it uses;
# the nopch preset builds without them, so a missing include shows there.

option(PELMAR_PCH "Build with precompiled headers" ON)

# The standard headers most sources include; in C++20 they cost more to parse than the code.
set(PELMAR_PCH_STD
    <algorithm> <array> <atomic> <chrono> <cstdint> <cstdlib> <cstring> <deque> <filesystem>
    <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view> <thread>
    <unordered_map> <unordered_set> <utility> <vector>)

# Project headers are given as [["path"]] so the generated header names them from the project
# root, as the sources do; an absolute path of the checkout would defeat the compiler cache.
function(pelmar_precompile target)
    if(PELMAR_PCH)
        target_precompile_headers(${target} PRIVATE ${PELMAR_PCH_STD} ${ARGN})
        # g++ 12 loses the system-header mark of code that comes from a precompiled header, so its
        # known false positives inside the standard library's inlined string copies surface in
        # callers. The nopch preset still reports these warnings.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE
                -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow)
        endif()
    endif()
endfunction()
