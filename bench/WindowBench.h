#pragma once
// What the benchmarks of the program's windows share: the data set's connections as the program's (and the
// background one's), the register's tables linked, the program's main window over an empty configuration, and
// the benchmarks run between set-up and clean-up. Each benchmark keeps its own order of these steps.

#include "bench/BenchDataSet.h"
#include "bench/BenchPump.h"
#include "bench/BenchServer.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/afx/CWnd.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/database/DataDictionary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace windowbench {

// A profile store folder of the run's own, under the temporary folder; answers its path.
inline std::filesystem::path UseProfileFolder(const std::string& name) {
    const std::filesystem::path profile = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(profile);
    platform::UseProfileStoreFolder(profile.string());
    return profile;
}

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

// The register's own tables over the data set's database (no prefix).
inline void LinkRegisterTables() {
    CxDatabase::SetPrefix(u"");
    g_pDatabase = new CxDatabase;
    g_SelfTablesTandor.CreateTables();
    g_SelfTablesTandor.LinkTables();
}

// The program's main window, 1000 by 640, over an empty configuration; false (written) when it
// cannot be made.
inline bool OpenMainWindow(CTandor2App& app) {
    app.EnableSpashScreen(FALSE);
    app.SetRegistryKey(u"Pelmar");
    app.InitStaticObjects(srgAll);
    app.EmptyConfig();
    if (!app.CreateMainWindow()) {
        std::fprintf(stderr, "no main window\n");
        return false;
    }
    app.m_pMainWnd->MoveWindow(0, 0, 1000, 640);
    bench::PumpUntil([] { return true; }, "the main window");
    return true;
}

inline void CloseMainWindow(CTandor2App& app) {
    app.m_pMainWnd->DestroyWindow();
    platform::test::RunUntilIdle();
    app.m_pMainWnd = nullptr;
}

inline void RunBenchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

} // namespace windowbench
