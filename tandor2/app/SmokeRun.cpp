#include "tandor2/app/SmokeRun.h"

#include "platform/base/sys/Clock.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/app/Tandor2App.h"

#include <cstdio>

namespace {

void SmokeFailure(const char* message) {
    std::fprintf(stderr, "tandor2: smoke run: %s\n", message);
}

} // namespace

int RunSmoke(CTandor2App& app, const std::string& picture) {
    platform::test::BeginTest(&SmokeFailure);
    // The test driver's fixed day would go into the database and outlive the run.
    platform::UseSystemClock();
    // A fresh server has no database yet: the run agrees to create it and takes note of the
    // message that it was.
    for (const INT_PTR answer : {static_cast<INT_PTR>(IDYES), static_cast<INT_PTR>(IDOK)})
        platform::test::ScriptModal(
            platform::test::kModalMessageBox, [answer](platform::test::ModalContext& ctx) {
                std::fprintf(stderr, "tandor2: smoke run: %s\n", CString(ctx.text).ToUtf8().c_str());
                return answer;
            });
    app.EnableSpashScreen(FALSE);
    int status = 1;
    if (app.InitInstance() && app.m_pMainWnd != nullptr) {
        CWnd* pMain = app.m_pMainWnd;
        pMain->MoveWindow(0, 0, 1024, 720);
        platform::test::RunUntilIdle();
        CString title;
        pMain->GetWindowText(title);
        std::fprintf(stderr, "tandor2: smoke run: main window \"%s\"\n", title.ToUtf8().c_str());
        if (platform::SaveTopLevelWindowPng(pMain->m_hWnd, picture.c_str()))
            status = 0;
        else
            std::fprintf(stderr, "tandor2: smoke run: could not write %s\n", picture.c_str());
        pMain->DestroyWindow();
        platform::test::RunUntilIdle();
    } else {
        std::fprintf(stderr, "tandor2: smoke run: the start-up ended before the main window\n");
    }
    app.ExitInstance();
    platform::test::EndTest();
    return status;
}
