// The program's document types inside the main frame: their registration, the translation editor
// (offered only by bit 0 of the program's flags word) and the configurator with its organisation
// information page, opened by their commands.

#include "tandor2/app/Tandor2App.h"

#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/config/CTrForm.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CxDocument.h"
#include "platform/afx/CCmdTarget.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/kits/ximage/CxImageA.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/app/Configurator.h"
#include "tandor2/app/WelcomeView.h"
#include "tandor2/shell/CJFrame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ControlLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Handed to BeginTest as the window system's way to report errors. ADD_FAILURE is non-fatal, so a
// report fails the running test but lets it go on to its remaining checks.
void Fail(const char* message) {
    ADD_FAILURE() << "window system: " << message;
}

// The program's folder and the user's folders inside the test's own.
class TestFolders : public CFolderMacroSource {
public:
    // Must be set before the object is installed as the folder source, because the paths below are
    // built from it at each call.
    CString root;
    CString GetModuleFileName() override { return root + u"\\tandor2.exe"; }
    // Only CSIDL_COMMON_APPDATA gets the common folder; every other folder number falls to the
    // same user folder, so no request can lead outside the test's own directory.
    CString GetShellFolder(int nFolder) override {
        return nFolder == CSIDL_COMMON_APPDATA ? root + u"\\common" : root + u"\\user";
    }
};

class RecordingCmdUI : public CCmdUI {
public:
    // Starts at -1 so that an update that never calls Enable can be told from one that disables
    // the item.
    int enabled = -1;
    void Enable(BOOL bOn) override { enabled = bOn ? 1 : 0; }
};

// Pictures go to the folder named by the environment variable or, when it is unset, to test-output
// under the current directory. An existing folder is no error; one that cannot be created throws
// and fails the test.
std::filesystem::path OutputFolder() {
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    return out;
}

// Runs the real application object against temporary folders and gives the tests helpers to send
// commands, find open documents and size windows.
class ProgramDocumentsTest : public ::testing::Test {
protected:
    // The order matters: the profile store and the folder source are redirected before the
    // application is set up, so that it works in the temporary folders from the start. A failed
    // ASSERT leaves the body unrun, but TearDown still runs, with main possibly null.
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        ASSERT_TRUE(profile.Make());
        platform::UseProfileStoreFolder(profile.Native());
        ASSERT_TRUE(folder.Make());
        folders.root = folder.Dir();
        // Receives the address of a fixture member, so TearDown has to take the source away again
        // before the fixture is destroyed.
        pelmar_detail::SetFolderMacroSource(&folders);
        // The program's texts the translation editor lists.
        const std::filesystem::path root(folder.Native());
        std::filesystem::create_directories(root / "data");
        std::filesystem::create_directories(root / "MSGIN");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the application starts. Its four lines are the four rows the translation editor test
        // counts.
        std::ofstream(root / "MSGIN" / "main.txt", std::ios::binary)
            << "Clients\nDaily statements\nTrainings\nService points\n";
        app.EnableSpashScreen(FALSE);
        app.SetRegistryKey(u"Pelmar");
        app.InitStaticObjects(srgAll);
        ASSERT_TRUE(app.CreateMainWindow());
        // TearDown closes windows only when this pointer is set, so it is taken as soon as the
        // main window exists.
        main = dynamic_cast<CMDIFrameWnd*>(app.m_pMainWnd);
        ASSERT_NE(main, nullptr);
        // A fixed size gives the layout checks and the saved pictures the same starting point on
        // every run.
        main->MoveWindow(0, 0, 1000, 640);
        Settle();
    }
    // Undoes SetUp from the windows outwards: the frame is destroyed and its remaining messages
    // are run while the folder source and profile store are still in place, and only then are
    // those reset.
    void TearDown() override {
        if (main != nullptr) {
            // Nothing the test typed is asked about when the windows close.
            for (CDocument* doc : Documents(RUNTIME_CLASS(CTrForm)))
                doc->SetModifiedFlag(FALSE);
            // The view keeps a modified state of its own beside the document's flag, so both are
            // cleared before the frame closes.
            if (CTrForm* view = Editor())
                view->SetModify(0);
            main->DestroyWindow();
            platform::test::RunUntilIdle();
            // The application object is a fixture member and outlives the frame, so it must not
            // keep a pointer to the destroyed window.
            app.m_pMainWnd = nullptr;
        }
        pelmar_detail::SetFolderMacroSource(nullptr);
        platform::ResetProfileStore();
        platform::test::ClearModalScripts();
        platform::test::EndTest();
    }
    // Three rounds rather than one, since work run in one round may start a timer or post a
    // message that only a later round can serve. The test clock moves 180 units in all.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
    }
    // SendMessage returns once the handler has run; Settle then lets through what the handler
    // posted or put on a timer, so callers can check the result at once.
    void Command(UINT nID) {
        main->SendMessage(WM_COMMAND, nID, 0);
        Settle();
    }
    // As a menu item is updated: 0 disabled, 1 enabled, -1 left as it is (enabled).
    int UpdateState(UINT nID) {
        RecordingCmdUI ui;
        ui.m_nID = nID;
        // TRUE asks the framework to disable an item that no target handles, so a result of 0 can
        // mean a handler that disabled the command or no handler at all.
        ui.DoUpdate(main, TRUE);
        return ui.enabled;
    }
    // Lists the open documents of the template registered for this view class. An unregistered
    // class gives an empty list, just as a registered one with nothing open does. The pointers are
    // not owned and hold only until the documents close.
    std::vector<CDocument*> Documents(CRuntimeClass* pView) {
        std::vector<CDocument*> docs;
        CxMultiDocTemplate* pTemplate = app.FindTemplate(pView);
        if (pTemplate == nullptr)
            return docs;
        for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;)
            docs.push_back(pTemplate->GetNextDoc(pos));
        return docs;
    }
    // Looks at the first view of the first document only. Null means no open document, a document
    // without a view, or a view of another type, so tests assert the result before using it.
    template <class View> View* ViewOf(CRuntimeClass* pClass) {
        const std::vector<CDocument*> docs = Documents(pClass);
        if (docs.empty())
            return nullptr;
        POSITION pos = docs.front()->GetFirstViewPosition();
        return pos != nullptr ? dynamic_cast<View*>(docs.front()->GetNextView(pos)) : nullptr;
    }
    CTrForm* Editor() { return ViewOf<CTrForm>(RUNTIME_CLASS(CTrForm)); }
    CFrameWnd* ActiveFrame() { return main->MDIGetActive(); }
    // The frame over the whole of the main window's client area, as a picture shows it.
    void FillClient(CFrameWnd* frame) {
        // The MDI client window is what the tool bar and other bars leave of the main frame. Child
        // frames are placed in its coordinates, hence the origin 0, 0 below.
        CRect client;
        ::GetClientRect(main->m_hWndMDIClient, &client);
        frame->MoveWindow(0, 0, client.Width(), client.Height());
        Settle();
    }

    testsupport::TempFolder profile;
    testsupport::TempFolder folder;
    TestFolders folders;
    // Declared after the folders, and so destroyed before them: the application is gone by the
    // time its temporary directories are.
    CTandor2App app;
    CMDIFrameWnd* main = nullptr;
};

TEST_F(ProgramDocumentsTest, TheDocumentTypesAreRegisteredInOrderWithTheirClasses) {
    const struct {
        const char* view;
        CRuntimeClass* doc;
        CRuntimeClass* frame;
        UINT icon;
    } expected[] = {
        {"CTandor2View", RUNTIME_CLASS(CTandor2Doc), RUNTIME_CLASS(CChildFrame), 5523},
        {"CTrForm", RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(__CxMDIChildWnd), 7019},
        {"CConfiguratorFormAPP", RUNTIME_CLASS(CxDocument), RUNTIME_CLASS(__CxMDIChildWnd), 5523},
        {"CJTrainings", RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CJFrame), 7023},
        {"CDTraining", RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(__CxMDIChildWnd), 7026},
        // The database library's own.
        {"CConfiguratorForm", RUNTIME_CLASS(CxDocument), RUNTIME_CLASS(CxMDIChildWnd), 5523},
    };
    std::vector<std::string> programOrder;
    for (POSITION pos = app.GetFirstDocTemplatePosition(); pos != nullptr;) {
        auto* pTemplate = dynamic_cast<CxMultiDocTemplate*>(app.GetNextDocTemplate(pos));
        ASSERT_NE(pTemplate, nullptr);
        programOrder.push_back(pTemplate->GetViewClass()->m_lpszClassName);
        // Templates that are not in the table are passed over here, so further registrations do
        // not fail the test.
        for (const auto& row : expected) {
            if (programOrder.back() != row.view)
                continue;
            SCOPED_TRACE(row.view);
            EXPECT_EQ(pTemplate->GetDocumentClass(), row.doc);
            EXPECT_EQ(pTemplate->m_pFrameClass, row.frame);
            EXPECT_EQ(pTemplate->GetResourceID(), row.icon);
        }
    }
    // The program's own in the order of its table.
    const std::vector<std::string> own{"CTandor2View", "CTrForm", "CConfiguratorFormAPP"};
    // Keeps only the three names in question, so their order relative to each other is checked
    // while other templates may stand between them.
    std::vector<std::string> program;
    for (const std::string& name : programOrder)
        if (std::find(own.begin(), own.end(), name) != own.end())
            program.push_back(name);
    EXPECT_EQ(program, own);
    // The loop above never notices a row that was not met at all. A count of exactly one catches
    // both a missing template and one registered twice.
    for (const auto& row : expected)
        EXPECT_EQ(std::count(programOrder.begin(), programOrder.end(), row.view), 1) << row.view;
}

TEST_F(ProgramDocumentsTest, TheTranslationEditorIsOfferedOnlyByTheFlagsBitAndOpensOnce) {
    // Nothing sets the bit: the command is greyed and a stray one is dropped.
    for (DWORD flags : {0u, 2u, 0xFFFFFFFEu}) {
        // All three values have bit 0 clear. The last has every other bit set, so a check for
        // merely non-zero flags would be caught.
        app.SetAppFlags(flags);
        EXPECT_EQ(UpdateState(7176), 0) << flags;
        // Sent straight to the frame, past the greyed menu item, so this tests that the command
        // itself does nothing without the bit.
        Command(7176);
        EXPECT_TRUE(Documents(RUNTIME_CLASS(CTrForm)).empty()) << flags;
    }
    app.SetAppFlags(CTandor2App::kFlagTranslationEditor);
    EXPECT_EQ(UpdateState(7176), 1);
    Command(7176);
    std::vector<CDocument*> docs = Documents(RUNTIME_CLASS(CTrForm));
    ASSERT_EQ(docs.size(), 1u);
    auto* doc = dynamic_cast<CxSQLDocument*>(docs.front());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocumentString(), CString(u"Localization"));
    EXPECT_EQ(doc->GetTitle(), CString(u"Локализация программы"));
    CTrForm* view = Editor();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetGrid().GetItemCount(), 4);
    CFrameWnd* editorFrame = view->GetParentFrame();
    EXPECT_EQ(ActiveFrame(), editorFrame);

    FillClient(editorFrame);
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "tandor2-translation-editor.png").string().c_str()));

    // Again, with the welcome view in front: the open editor comes forward, no second one.
    CTandor2View* welcome = ViewOf<CTandor2View>(RUNTIME_CLASS(CTandor2View));
    ASSERT_NE(welcome, nullptr);
    main->MDIActivate(welcome->GetParentFrame());
    Settle();
    // Makes sure the editor is really behind, as otherwise the last check of this test would pass
    // without the command doing anything.
    ASSERT_NE(ActiveFrame(), editorFrame);
    // The welcome page: its organisations and pictures over the view's background.
    FillClient(welcome->GetParentFrame());
    EXPECT_TRUE(welcome->InfoStatic().IsWindowVisible());
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(main->m_hWnd,
                                                (OutputFolder() / "tandor2-welcome.png").string().c_str()));
    Command(7176);
    EXPECT_EQ(Documents(RUNTIME_CLASS(CTrForm)).size(), 1u);
    // The same view pointer shows that the open editor was reused, not closed and opened afresh.
    EXPECT_EQ(Editor(), view);
    EXPECT_EQ(ActiveFrame(), editorFrame);
}

TEST_F(ProgramDocumentsTest, TheConfiguratorOpensWithTheDescriptionAndTheOrganisationPages) {
    // Accepts both 1 and -1, as a command that no handler disables stays enabled.
    EXPECT_NE(UpdateState(7219), 0);
    Command(7219);
    auto* form = ViewOf<CConfiguratorFormAPP>(RUNTIME_CLASS(CConfiguratorFormAPP));
    ASSERT_NE(form, nullptr);
    auto* doc = dynamic_cast<CxDocument*>(form->GetDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetDocumentString(), CString(u"CConfiguratorFormAPP"));
    CxTab& tab = form->GetTabCtrl();
    ASSERT_EQ(tab.GetItemCount(), 2);
    EXPECT_EQ(CString(tab.GetItemText(0)), CString(u"Описание конфигурации"));
    EXPECT_EQ(CString(tab.GetItemText(1)), CString(u"Информация об организации"));
    EXPECT_NE(dynamic_cast<CConfiguratorBase*>(form->GetCurrentTab()), nullptr);

    CFrameWnd* frame = form->GetParentFrame();
    FillClient(frame);
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "tandor2-configurator.png").string().c_str()));

    // The organisation page is the library's list page, its list following the page's edges.
    tab.SetCurSel(1);
    Settle();
    auto* orgs = dynamic_cast<CConfiguratorBaseOrgInfo*>(form->GetCurrentTab());
    ASSERT_NE(orgs, nullptr);
    ASSERT_NE(orgs->GetSafeHwnd(), nullptr);
    CHTMLListCtrl& list = orgs->GetList();
    ASSERT_NE(list.GetSafeHwnd(), nullptr);
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "tandor2-configurator-orgs.png").string().c_str()));
    EXPECT_EQ(list.GetDlgCtrlID(), static_cast<int>(IDC_CONFIGURATOR_LIST));
    // Gives the four distances between the list and the page's edges, held in a CRect but not a
    // rectangle. The list's screen position is first brought into page coordinates: a page of 700
    // by 400 with the list at 10, 10, 690, 360 gives 10, 10, 10, 40.
    auto margins = [&] {
        CRect page, inner;
        orgs->GetClientRect(&page);
        list.GetWindowRect(&inner);
        orgs->ScreenToClient(&inner);
        return CRect(inner.left, inner.top, page.right - inner.right, page.bottom - inner.bottom);
    };
    const CRect before = margins();
    // With the frame at another size, equal margins mean that all four edges of the list moved
    // with the page.
    frame->MoveWindow(0, 0, 760, 420);
    Settle();
    EXPECT_EQ(margins(), before);
    EXPECT_GT(before.left, 0);

    // Showing the data again adds no page; a second command brings the open form forward.
    form->UpdateData(FALSE);
    EXPECT_EQ(tab.GetItemCount(), 2);
    CTandor2View* welcome = ViewOf<CTandor2View>(RUNTIME_CLASS(CTandor2View));
    ASSERT_NE(welcome, nullptr);
    main->MDIActivate(welcome->GetParentFrame());
    Settle();
    Command(7219);
    EXPECT_EQ(Documents(RUNTIME_CLASS(CConfiguratorFormAPP)).size(), 1u);
    EXPECT_EQ(ActiveFrame(), frame);
}

// The program's name in the page's lower right corner stays clear of the logos' addresses above it,
// down to a main window 900 pixels wide.
TEST_F(ProgramDocumentsTest, TheCornerNameLiesUnderNoLinkOfTheWelcomePage) {
    CTandor2View* welcome = ViewOf<CTandor2View>(RUNTIME_CLASS(CTandor2View));
    ASSERT_NE(welcome, nullptr);
    main->MDIActivate(welcome->GetParentFrame());
    CxObj<CxImageA*> corner;
    corner = CreateImageFromResource(5214, CXIMAGE_FORMAT_PNG);
    ASSERT_NE(corner.m_pObj, nullptr);
    const int cx = static_cast<int>(corner.m_pObj->GetWidth());
    const int cy = static_cast<int>(corner.m_pObj->GetHeight());
    for (const int width : {900, 1016, 1280}) {
        SCOPED_TRACE(width);
        main->MoveWindow(0, 0, width, 692);
        FillClient(welcome->GetParentFrame());
        CHTMLStatic& page = welcome->InfoStatic();
        // Paints before returning, so the link rectangles read below belong to the present width
        // and not to the previous pass.
        page.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        CRect client;
        welcome->GetClientRect(&client);
        // Works out the picture's place from its size and a gap of 5 to the right and bottom. In a
        // client area of 900 by 600, a picture of 200 by 40 would take 695, 555, 895, 595.
        CRect name(client.right - 5 - cx, client.bottom - 5 - cy, client.right - 5, client.bottom - 5);
        // Goes by way of screen coordinates from the view to the page, because the link rectangles
        // are compared in the page's coordinates.
        welcome->ClientToScreen(&name);
        page.ScreenToClient(&name);
        int links = 0;
        // The number of links is not asked for: the index runs up until an empty rectangle comes
        // back, and then equals the count of links checked.
        for (;; ++links) {
            CRect link;
            page.GetDrawer().GetHyperlinkRect(links, &link);
            if (link.IsRectEmpty())
                break;
            CRect both;
            EXPECT_FALSE(both.IntersectRect(&link, &name)) << "link " << links;
        }
        // Without this a page with no links would pass, since the loop would have compared
        // nothing.
        EXPECT_GE(links, 2); // the two addresses under the logos
    }
}

// The organisations' column lies at the page's top right, where at a narrow size no other
// control of the view may lie over it and paint over their names.
TEST_F(ProgramDocumentsTest, NoControlOfTheWelcomeViewLiesOverItsPage) {
    WelcomeConfig config;
    config.infoOrgs = {{u"Информационный центр «Ольховый мост»", u"https://alder.example.org"},
                       {u"Региональный фонд здоровья Верхнеозёрской области", u""},
                       {u"Общество помощи мигрантов Краснолесья", u""}};
    // The lambda holds its own copy of the configuration, so it does not depend on the local
    // variable. The view already exists by now; the text check below shows that the names reached
    // its page.
    SetWelcomeConfigSource([config] { return config; });
    CTandor2View* welcome = ViewOf<CTandor2View>(RUNTIME_CLASS(CTandor2View));
    ASSERT_NE(welcome, nullptr);
    main->MDIActivate(welcome->GetParentFrame());
    for (const int width : {1016, 1600}) {
        SCOPED_TRACE(width);
        main->MoveWindow(0, 0, width, 692);
        FillClient(welcome->GetParentFrame());
        CHTMLStatic& page = welcome->InfoStatic();
        CString shown;
        page.GetWindowText(shown);
        EXPECT_NE(shown.Find(u"Общество помощи мигрантов Краснолесья"), -1);
        CRect pageRect;
        page.GetWindowRect(&pageRect);
        // Walks the view's direct children and compares them in screen coordinates, leaving out
        // the page itself and hidden controls, which paint over nothing.
        for (CWnd* child = welcome->GetWindow(GW_CHILD); child != nullptr;
             child = child->GetWindow(GW_HWNDNEXT)) {
            if (child->m_hWnd == page.m_hWnd || !child->IsWindowVisible())
                continue;
            CRect rc, both;
            child->GetWindowRect(&rc);
            EXPECT_FALSE(both.IntersectRect(&rc, &pageRect)) << "control " << child->GetDlgCtrlID();
        }
    }
    // The loop ended at 1600, so the window goes back to the narrow size for the picture, where
    // the controls are closest together.
    main->MoveWindow(0, 0, 1016, 692);
    FillClient(welcome->GetParentFrame());
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "tandor2-welcome-orgs.png").string().c_str()));
    SetWelcomeConfigSource(nullptr);
}

} // namespace
