#pragma once
// A small program over the library's MDI frames: a main frame (resource 9340) whose co-window
// processes the commands a test names, and one document template (9341) of a note shown in a plain
// view inside the library's child frame. The application objects (framework and library) live as
// long as the test.

#include <memory>
#include <set>
#include <vector>

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMDIFrameWnd.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CDocTemplate.h"
#include "platform/afx/CDocument.h"
#include "platform/afx/CView.h"
#include "platform/afx/CWinApp.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace mditest {

constexpr UINT kMainRes = 9340;
constexpr UINT kDocRes = 9341;
constexpr UINT kCmdWithPrompt = 9310;
constexpr UINT kNoteKeys = 9320; // '?' gives the command 9321
constexpr UINT kCmdNoteKey = 9321;

// A note whose frame refuses to close when `refuse` is set.
class CNoteDoc : public CDocument {
    DECLARE_DYNCREATE(CNoteDoc)
public:
    bool refuse = false;
    int closeRequests = 0;
    BOOL CanCloseFrame(CFrameWnd* pFrame) override;
};

// A view with a co-window that can load the key table kNoteKeys.
class CNoteView : public CView, public CCoWnd {
    DECLARE_DYNCREATE(CNoteView)
public:
    CNoteView() { InitCoWnd(this, kCoWndView); }
    void OnDraw(CDC*) override {}
    using CCoWnd::CoLoadAccelerators;
};

class CTestMainFrame : public CxMDIFrameWnd {
public:
    std::set<UINT> handles;
    std::vector<UINT> processed;
    bool ctrlHeld = false;
    CCoWnd* CanProcessCommand(UINT nID) override {
        return handles.count(nID) != 0 ? this : CxMDIFrameWnd::CanProcessCommand(nID);
    }
    void ProcessCommand(UINT nID) override {
        if (handles.count(nID) != 0)
            processed.push_back(nID);
        else
            CxMDIFrameWnd::ProcessCommand(nID);
    }

protected:
    BOOL IsKeyHeld(int) override { return ctrlHeld ? TRUE : FALSE; }
};

class MDIFrameTest : public afxtest::AfxTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new main frame, shown but not yet activated.
    CTestMainFrame* MakeMain();
    CNoteDoc* NewDoc();
    CxMDIChildWnd* FrameOf(CDocument* doc);
    // Dispatches what is queued.
    static void Pump();

    CWinApp winApp;
    std::unique_ptr<CPelmarApp> app;
    CTestMainFrame* main = nullptr;
    CMultiDocTemplate* tmpl = nullptr;
};

} // namespace mditest
