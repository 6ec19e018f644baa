#pragma once
// The register's program as a benchmark runs it: the application within the test driver (the
// program's windows and timers live in it) and, once asked, the data set's connections as the
// program's, the background queries' one too unless asked without. DataSetProgram is the start of
// main() of a benchmark over the data set.

#include "bench/BenchDataSet.h"
#include "bench/BenchServer.h"
#include "bench/RegisterTables.h"
#include "bench/TempFolder.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"

#include <memory>
#include <optional>

namespace bench {

// The data set's connections: the program's, and the background queries' unless asked without.
struct Connections {
    std::unique_ptr<CxMySQL> main;
    std::unique_ptr<CxMySQL> background;
};

inline Connections ConnectAsProgram(bool bBackground = true) {
    Connections c;
    c.main = benchdataset::Open(benchdataset::DatabaseName().c_str());
    CxSQL::SetAppConnection(c.main.get());
    if (bBackground) {
        c.background = benchdataset::Open(benchdataset::DatabaseName().c_str());
        SetBackgroundSQL(c.background.get());
    }
    return c;
}

// Before the connections close: nothing may reach them after.
inline void DisconnectProgram() {
    SetBackgroundSQL(nullptr);
    CxSQL::SetAppConnection(nullptr);
}

// The test driver over the benchmark's run: the program's windows live in it.
class TestDriver {
public:
    TestDriver() { platform::test::BeginTest(nullptr); }
    ~TestDriver() { platform::test::EndTest(); }
    TestDriver(const TestDriver&) = delete;
    TestDriver& operator=(const TestDriver&) = delete;
};

// A benchmark's program: the application within the test driver and, once ConnectDataSet is
// asked, the data set's connections as the program's. When it goes, the connections are let go
// before they close, and the driver ends after the application.
class Program : private TestDriver {
public:
    Program() = default;
    ~Program() { DisconnectProgram(); }

    // The data set of nClients (made when missing) connected, with the background queries' own
    // connection unless asked without; false when the data set cannot be made.
    bool ConnectDataSet(LONG nClients, bool bBackground = true) {
        if (!benchdataset::EnsureDataSet(nClients))
            return false;
        connections = ConnectAsProgram(bBackground);
        return true;
    }

    CTandor2App app;
    Connections connections;
};

// How a benchmark over the data set starts.
struct DataSetStart {
    LONG nClients = 100000;           // the data set's, at the full scale
    bool bBackground = true;          // the background queries on a connection of their own
    bool bRegisterTables = true;      // the register's tables linked, as the program's start links them
    const char* pszProfile = nullptr; // the stem of the run's own profile folder; null: none
};

namespace detail {
// What comes before the program: the server asked for, then the profile folder, which outlasts it.
struct ServerAndProfile {
    ServerAndProfile(const char* pszFile, const char* pszProfile) : bServer(HaveBenchServer(pszFile)) {
        if (bServer && pszProfile != nullptr)
            profile.emplace(pszProfile);
    }
    bool bServer;
    std::optional<ProfileFolder> profile;
};
} // namespace detail

// The program of a benchmark over the data set (made when missing) as its connections. Status() is
// main's answer when it could not be made: 2 for no server (pszFile, the benchmark's source, is
// named), 1 for no data set; 0 when it is ready.
class DataSetProgram : private detail::ServerAndProfile, public Program {
public:
    DataSetProgram(const char* pszFile, const DataSetStart& start)
        : ServerAndProfile(pszFile, start.pszProfile) {
        if (!bServer)
            m_nStatus = 2;
        else if (!ConnectDataSet(start.nClients, start.bBackground))
            m_nStatus = 1;
        else if (start.bRegisterTables)
            LinkRegisterTables();
    }

    int Status() const { return m_nStatus; }

private:
    int m_nStatus = 0;
};

} // namespace bench
