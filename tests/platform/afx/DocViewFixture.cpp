/*
 * Supplies the resources, message maps and set-up behind a small MDI application used by document
 * and view tests. Menus and strings are registered during static initialization, so they exist
 * when SetUp loads the main frame and builds the template that ties document, child frame and view
 * together. Opening a document through that template creates all three. Command handlers append to
 * one shared trail, which shows who got a command first; the trail and the live document count
 * outlast a test, so SetUp resets them before creating anything.
 */
#include "tests/platform/afx/DocViewFixture.h"

#include "platform/base/archive/CArchive.h"
#include "platform/base/res/ResourceRegistry.h"

namespace docviewtest {

namespace {
using platform::ResourceModuleKind;
// The tables are flat: entries after a popup belong to it until one marked MF_END. On a popup
// itself, MF_END marks the last one of the bar.
const MENUTABLEITEM kMainMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_APP_EXIT, u"E&xit"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
const MENUTABLEITEM kDocMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {0, ID_FILE_CLOSE, u"&Close"},
    {MF_END, ID_FILE_SAVE, u"&Save"},
    {MF_POPUP, 0, u"&Edit"},
    {MF_END, kCmdAll, u"&All"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {0, ID_WINDOW_NEW, u"&New Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
// The document string is a list of fields split by line breaks: an empty window title, "Doc" as
// the base of new titles, "Doc" as the type name, an empty filter name, then the extension. New
// documents are thus titled Doc1, Doc2 and so on.
const StringResource kStrings[] = {
    {kMainRes, u"Main"},
    {kDocRes, u"\nDoc\nDoc\n\n.txd\n"},
    {kCmdAll, u"Does everything\nAll"},
};
platform::MenuRegistration s_mainMenu(u"afxdocview", ResourceModuleKind::Library, kMainRes, kMainMenu);
platform::MenuRegistration s_docMenu(u"afxdocview", ResourceModuleKind::Library, kDocRes, kDocMenu);
platform::StringTableRegistration s_strings(u"afxdocview", ResourceModuleKind::Library, kStrings);
} // namespace

std::vector<std::string>& Trail() {
    static std::vector<std::string> t;
    return t;
}

int& DocumentsAlive() {
    static int n = 0;
    return n;
}

IMPLEMENT_DYNCREATE(CTextDoc, CDocument)
BEGIN_MESSAGE_MAP(CTextDoc, CDocument)
ON_COMMAND(kCmdAll, &CTextDoc::OnAll)
ON_COMMAND(kCmdDocFrames, &CTextDoc::OnDocFrames)
END_MESSAGE_MAP()

CTextDoc::CTextDoc() {
    ++DocumentsAlive();
}
CTextDoc::~CTextDoc() {
    --DocumentsAlive();
}

void CTextDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << text;
    } else {
        ar >> text;
    }
}

IMPLEMENT_DYNCREATE(CTextView, CView)
BEGIN_MESSAGE_MAP(CTextView, CView)
ON_COMMAND(kCmdAll, &CTextView::OnAll)
END_MESSAGE_MAP()

void CTextView::OnDraw(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    // The first document gets a bluish background and the others a yellowish one, so their windows
    // can be told apart.
    pDC->FillSolidRect(&rc, Doc() != nullptr && Doc()->GetTitle() == u"Doc1" ? RGB(230, 240, 255)
                                                                             : RGB(255, 245, 225));
    if (Doc() != nullptr) {
        pDC->TextOut(10, 10, Doc()->GetTitle() + u": " + Doc()->text);
    }
}

void CTextView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) {
    hints.push_back(lHint);
    CView::OnUpdate(pSender, lHint, pHint);
}

void CTextView::OnInitialUpdate() {
    ++initialUpdates;
    CView::OnInitialUpdate();
}

void CTextView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) {
    // The framework calls this for deactivation too, which must not be counted.
    if (bActivate) {
        ++activations;
    }
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

IMPLEMENT_DYNCREATE(CTextChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CTextChild, CMDIChildWnd)
ON_COMMAND(kCmdAll, &CTextChild::OnCmd)
ON_COMMAND(kCmdDocFrames, &CTextChild::OnCmd)
ON_COMMAND(kCmdFrames, &CTextChild::OnCmd)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTestMain, CMDIFrameWnd)
ON_COMMAND(kCmdAll, &CTestMain::OnCmd)
ON_COMMAND(kCmdDocFrames, &CTestMain::OnCmd)
ON_COMMAND(kCmdFrames, &CTestMain::OnCmd)
ON_COMMAND(kCmdMainApp, &CTestMain::OnCmd)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
ON_COMMAND(kCmdAll, &CTestApp::OnCmd)
ON_COMMAND(kCmdDocFrames, &CTestApp::OnCmd)
ON_COMMAND(kCmdFrames, &CTestApp::OnCmd)
ON_COMMAND(kCmdMainApp, &CTestApp::OnCmd)
ON_COMMAND(kCmdApp, &CTestApp::OnCmd)
END_MESSAGE_MAP()

void DocViewTest::SetUp() {
    AfxTest::SetUp();
    Trail().clear();
    DocumentsAlive() = 0;
    app = new CTestApp;
    main = new CTestMain;
    ASSERT_TRUE(main->LoadFrame(kMainRes));
    main->MoveWindow(0, 0, 640, 420);
    main->ShowWindow(SW_SHOW);
    app->m_pMainWnd = main;
    tmpl = new CMultiDocTemplate(kDocRes, RUNTIME_CLASS(CTextDoc), RUNTIME_CLASS(CTextChild),
                                 RUNTIME_CLASS(CTextView));
    app->AddDocTemplate(tmpl);
}

void DocViewTest::TearDown() {
    if (main != nullptr && ::IsWindow(main->m_hWnd)) {
        app->CloseAllDocuments(TRUE);
        main->DestroyWindow();
    }
    delete app;
    MSG m{};
    // Discards whatever is still queued, including the quit request from destroying the main
    // window, which would otherwise reach the next test.
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    AfxTest::TearDown();
}

CTextDoc* DocViewTest::NewDoc() {
    // A null path asks for a new, untitled document.
    return static_cast<CTextDoc*>(tmpl->OpenDocumentFile(nullptr));
}

CTextView* DocViewTest::ViewOf(CDocument* doc, int viewIndex) {
    POSITION pos = doc->GetFirstViewPosition();
    CView* v = nullptr;
    // An index past the end gives the last view, not null: with two views, index 5 stops after the
    // second, when the position becomes null. Null comes back only for a document without views.
    for (int i = 0; i <= viewIndex && pos != nullptr; ++i) {
        v = doc->GetNextView(pos);
    }
    return static_cast<CTextView*>(v);
}

CTextChild* DocViewTest::FrameOf(CDocument* doc, int viewIndex) {
    CTextView* v = ViewOf(doc, viewIndex);
    return v != nullptr ? static_cast<CTextChild*>(v->GetParentFrame()) : nullptr;
}

} // namespace docviewtest
