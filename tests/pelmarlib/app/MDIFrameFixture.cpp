/*
 * Registers in-memory menus, keys and strings and runs each MDI test around them. SetUp creates
 * the application object and a document template; a test then calls MakeMain before opening
 * documents, since their child windows live inside that frame. TearDown unwinds in the opposite
 * direction: documents, frame, queued messages, then the application object.
 */
#include "tests/pelmarlib/app/MDIFrameFixture.h"

#include "platform/base/crt/Locale.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/res/Accelerators.h"

namespace mditest {

namespace {

using platform::ResourceModuleKind;

const MENUTABLEITEM kMainMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_APP_EXIT, u"E&xit"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
const MENUTABLEITEM kDocMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_FILE_CLOSE, u"&Close"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
const StringResource kStrings[] = {
    {kMainRes, u"Main"},
    {kDocRes, u"\nNote\nNote\n\n.note\n"},
    {kCmdWithPrompt, u"Opens the register\nRegister"},
};
platform::MenuRegistration s_mainMenu(u"pelmarmdi", ResourceModuleKind::Library, kMainRes, kMainMenu);
platform::MenuRegistration s_docMenu(u"pelmarmdi", ResourceModuleKind::Library, kDocRes, kDocMenu);
const ACCEL kKeys[] = {{0, '?', kCmdNoteKey}};
platform::AcceleratorRegistration s_keys(u"pelmarmdi", ResourceModuleKind::Library, kNoteKeys, kKeys);
platform::StringTableRegistration s_strings(u"pelmarmdi", ResourceModuleKind::Library, kStrings);

} // namespace

IMPLEMENT_DYNCREATE(CNoteDoc, CDocument)
IMPLEMENT_DYNCREATE(CNoteView, CView)

BOOL CNoteDoc::CanCloseFrame(CFrameWnd* pFrame) {
    // Counted before the decision, so refused requests are included.
    ++closeRequests;
    return refuse ? FALSE : CDocument::CanCloseFrame(pFrame);
}

void MDIFrameTest::SetUp() {
    AfxTest::SetUp();
    app = std::make_unique<CPelmarApp>();
    tmpl = new CMultiDocTemplate(kDocRes, RUNTIME_CLASS(CNoteDoc), RUNTIME_CLASS(CxMDIChildWnd),
                                 RUNTIME_CLASS(CNoteView));
    // The application's document manager owns the template from here on, so the fixture never
    // deletes it.
    winApp.AddDocTemplate(tmpl);
}

CTestMainFrame* MDIFrameTest::MakeMain() {
    main = new CTestMainFrame;
    if (!main->LoadFrame(kMainRes))
        return nullptr;
    main->MoveWindow(0, 0, 640, 420);
    winApp.m_pMainWnd = main;
    return main;
}

void MDIFrameTest::TearDown() {
    if (main != nullptr && ::IsWindow(main->m_hWnd)) {
        // Closing a document normally deletes it and takes it off the template's list, so each
        // pass starts again from the first position instead of keeping one across the close.
        for (CNoteDoc* doc = nullptr;;) {
            POSITION pos = tmpl->GetFirstDocPosition();
            doc = pos != nullptr ? static_cast<CNoteDoc*>(tmpl->GetNextDoc(pos)) : nullptr;
            if (doc == nullptr)
                break;
            doc->refuse = false;
            doc->SetModifiedFlag(FALSE);
            doc->OnCloseDocument();
        }
        main->DestroyWindow();
    }
    winApp.m_pMainWnd = nullptr;
    Pump();
    app.reset();
    platform::ResetCrtLocale();
    AfxTest::TearDown();
}

CNoteDoc* MDIFrameTest::NewDoc() {
    return static_cast<CNoteDoc*>(tmpl->OpenDocumentFile(nullptr));
}

// Looks only at the document's first view and gives null when there is none. The unchecked cast
// relies on the frame class SetUp gave the template.
CxMDIChildWnd* MDIFrameTest::FrameOf(CDocument* doc) {
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos != nullptr ? doc->GetNextView(pos) : nullptr;
    return view != nullptr ? static_cast<CxMDIChildWnd*>(view->GetParentFrame()) : nullptr;
}

void MDIFrameTest::Pump() {
    MSG m{};
    // PeekMessage returns nonzero for WM_QUIT too, so a posted quit is removed like any other
    // message and does not stop the loop early.
    while (::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&m);
        ::DispatchMessage(&m);
    }
}

} // namespace mditest
