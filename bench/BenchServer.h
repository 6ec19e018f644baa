#pragma once
// The database server the program's benchmarks use: the socket named by PELMAR_BENCH_MYSQL_SOCKET,
// else the test server's (PELMAR_TEST_MYSQL_SOCKET); null when neither is set.

#include <cstdio>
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

// False, with the way to name one written, when no server is named; pszFile is the benchmark's
// source, whose top says how it runs (null: none said).
inline bool HaveBenchServer(const char* pszFile = nullptr) {
    if (BenchServerSocket() != nullptr)
        return true;
    if (pszFile != nullptr)
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET to the socket of a server (see the top of %s)\n",
                     pszFile);
    else
        std::fprintf(stderr, "set PELMAR_BENCH_MYSQL_SOCKET to the socket of a server\n");
    return false;
}
