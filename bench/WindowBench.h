#pragma once
// What the benchmarks of the program's windows share: the program's main window over an empty
// configuration, in the program that BenchProgram.h starts over the data set, the register's tables
// linked first (RegisterTables.h). Each benchmark keeps its own order of these steps, and runs its
// benchmarks (RunBenchmarks.h) between its set-up and its clean-up.

#include "bench/BenchDataSet.h"
#include "bench/BenchProgram.h"
#include "bench/BenchPump.h"
#include "bench/BenchServer.h"
#include "bench/RegisterTables.h"
#include "bench/RunBenchmarks.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "platform/afx/CWnd.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"

#include <cstdio>

namespace windowbench {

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

} // namespace windowbench
