#pragma once
// An application with an MDI main frame (resource 9300) and one document type of notes (9301): the
// note view, its document and an MDI child frame, registered as the program registers its documents.

#include "pelmarlib/app/PelmarApp.h"
#include "platform/afx/CDocument.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/afx/CView.h"
#include "platform/base/crt/Locale.h"
#include "tests/platform/afx/AfxTestFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace appwin {

constexpr UINT kMainRes = 9300;
constexpr UINT kNoteRes = 9301;
constexpr UINT kCmdNote = 9310; // a menu command with no handler of its own

std::vector<std::string>& Trail();

class CNoteDoc : public CDocument {
    DECLARE_DYNCREATE(CNoteDoc)
public:
    CNoteDoc();
    ~CNoteDoc() override;
    BOOL OnNewDocument() override;
    static int s_alive;
    static bool s_refuseNew;
};

class CNoteView : public CView {
    DECLARE_DYNCREATE(CNoteView)
public:
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override;
};

class CNoteFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CNoteFrame)
};

// Records the main window's commands.
class CNoteMain : public CMDIFrameWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class PelmarAppWindowTest : public afxtest::AfxTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The application object of the test; a test that needs the main program's strings gives its own.
    virtual std::unique_ptr<CPelmarApp> MakeApp() { return std::make_unique<CPelmarApp>(); }

    // The open documents of the note template.
    int NoteDocuments();
    CNoteView* ViewOf(CDocument* pDoc);

    std::unique_ptr<CPelmarApp> m_app;
    CNoteMain* m_main = nullptr;
};

} // namespace appwin
