#pragma once
// The database server the program's benchmarks use: the socket named by PELMAR_BENCH_MYSQL_SOCKET,
// else the test server's (PELMAR_TEST_MYSQL_SOCKET); null when neither is set.

#include <cstdlib>
#include <initializer_list>

inline const char* BenchServerSocket() {
    for (const char* name : {"PELMAR_BENCH_MYSQL_SOCKET", "PELMAR_TEST_MYSQL_SOCKET"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return nullptr;
}
