#pragma once
// The process's resident memory in kilobytes, as /proc/self/statm counts it; 0 when it cannot be read.

#include <unistd.h>

#include <cstdio>

namespace bench {

inline long ResidentKB() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace bench
