/*
 * Sets up a small MDI application for window tests: menus and strings registered under one module
 * name, a main frame that records its commands, and a note document type that counts its live
 * objects and can refuse to start. SetUp makes the application, then the frame, then the document
 * template; TearDown closes documents and frame before releasing the application. The trail and
 * the static members are shared by the tests in a process, so SetUp resets them.
 */
#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"

#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"

namespace appwin {

namespace {
using platform::ResourceModuleKind;
// A popup's items follow it directly, and MF_END marks the last item of a level: the Note item
// ends the File submenu, and the Window popup is the last top-level item.
const MENUTABLEITEM kMainMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, kCmdNote, u"&Note"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
const MENUTABLEITEM kNoteMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, kCmdNote, u"&Note"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
// The note string is a document template string with fields split by line feeds: an empty window
// title, then "Note" as document name and as new-file name.
const StringResource kStrings[] = {
    {kMainRes, u"Main"},
    {kNoteRes, u"\nNote\nNote\n\n\n"},
};
platform::MenuRegistration s_mainMenu(u"pelmarappwin", ResourceModuleKind::Library, kMainRes, kMainMenu);
platform::MenuRegistration s_noteMenu(u"pelmarappwin", ResourceModuleKind::Library, kNoteRes, kNoteMenu);
platform::StringTableRegistration s_strings(u"pelmarappwin", ResourceModuleKind::Library, kStrings);
} // namespace

std::vector<std::string>& Trail() {
    static std::vector<std::string> trail;
    return trail;
}

int CNoteDoc::s_alive = 0;
bool CNoteDoc::s_refuseNew = false;

IMPLEMENT_DYNCREATE(CNoteDoc, CDocument)
IMPLEMENT_DYNCREATE(CNoteView, CView)
IMPLEMENT_DYNCREATE(CNoteFrame, CMDIChildWnd)

CNoteDoc::CNoteDoc() {
    ++s_alive;
}

CNoteDoc::~CNoteDoc() {
    --s_alive;
}

BOOL CNoteDoc::OnNewDocument() {
    // Recorded before the refusal is decided, so refused attempts show in the trail too.
    Trail().push_back("new");
    return s_refuseNew ? FALSE : CDocument::OnNewDocument();
}

void CNoteView::OnInitialUpdate() {
    Trail().push_back("initial update");
    CView::OnInitialUpdate();
}

BOOL CNoteMain::OnCommand(WPARAM wParam, LPARAM lParam) {
    commands.emplace_back(wParam, lParam);
    return CMDIFrameWnd::OnCommand(wParam, lParam);
}

void PelmarAppWindowTest::SetUp() {
    AfxTest::SetUp();
    Trail().clear();
    CNoteDoc::s_alive = 0;
    CNoteDoc::s_refuseNew = false;
    m_app = MakeApp();
    m_main = new CNoteMain;
    ASSERT_TRUE(m_main->LoadFrame(kMainRes));
    m_main->MoveWindow(0, 0, 640, 420);
    m_main->ShowWindow(SW_SHOW);
    m_app->m_pMainWnd = m_main;
    m_app->RegisterDocTemplate(kNoteRes, RUNTIME_CLASS(CNoteView), RUNTIME_CLASS(CNoteDoc),
                               RUNTIME_CLASS(CNoteFrame));
}

void PelmarAppWindowTest::TearDown() {
    if (m_main != nullptr && ::IsWindow(m_main->m_hWnd)) {
        m_app->CloseAllDocuments(TRUE);
        m_main->DestroyWindow();
    }
    m_app.reset();
    MSG m{};
    // Drops messages still queued, so that the next test does not receive them.
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    AfxTest::TearDown();
    platform::ResetCrtLocale();
}

int PelmarAppWindowTest::NoteDocuments() {
    CxMultiDocTemplate* pTemplate = m_app->FindTemplate(RUNTIME_CLASS(CNoteView));
    int n = 0;
    for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr; pTemplate->GetNextDoc(pos))
        ++n;
    return n;
}

CNoteView* PelmarAppWindowTest::ViewOf(CDocument* pDoc) {
    POSITION pos = pDoc->GetFirstViewPosition();
    return pos != nullptr ? static_cast<CNoteView*>(pDoc->GetNextView(pos)) : nullptr;
}

} // namespace appwin
