/*
 * Drives an MDI main frame through documents opening, being activated, maximised and closed, and
 * checks the active child, the menus, the captions and the documents' lifetime. NewDoc opens a
 * document with its frame and view, and FrameOf and ViewOf lead from the document to them. Closing
 * a document's last frame deletes the document, so its pointer must not be used after that.
 * Commands are followed through the trail their handlers leave, and mouse actions are real clicks
 * at computed screen points.
 */
#include "platform/afx/CMDIFrameWnd.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/afx/AfxMessageBox.h"
#include "platform/win/msg/SessionEnd.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/NonClient.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/afx/DocViewFixture.h"
#include "tests/support/ControlLayout.h"

using namespace docviewtest;

namespace {

class CMDIFrameWndTest : public DocViewTest {
protected:
    // Returns the window list as text, with " *" after a checked entry, so that order, numbering
    // and the active mark are compared at once: a checked "&2 Doc2" becomes "&2 Doc2 *". Entries
    // are told from the menu's fixed commands by their ids, which start at AFX_IDM_FIRST_MDICHILD.
    // With no window pop-up the list is empty.
    std::vector<CString> WindowList() {
        std::vector<CString> out;
        HMENU window = main->GetWindowMenuPopup(::GetMenu(main->m_hWnd));
        for (int i = 0; window != nullptr && i < ::GetMenuItemCount(window); ++i) {
            if (::GetMenuItemID(window, i) >= AFX_IDM_FIRST_MDICHILD) {
                TCHAR buf[64]{};
                ::GetMenuString(window, static_cast<UINT>(i), buf, 64, MF_BYPOSITION);
                // Items are addressed by position here, so i must not be taken for a command id.
                const bool checked =
                    (::GetMenuState(window, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0;
                out.push_back(CString(buf) + (checked ? u" *" : u""));
            }
        }
        return out;
    }
};

TEST_F(CMDIFrameWndTest, OpeningDocumentsMakesActiveChildrenWithSharedMenu) {
    ASSERT_NE(main->m_hWndMDIClient, nullptr);
    // Kept for the end of the test, where this same menu has to be back once no document is open.
    HMENU mainMenu = ::GetMenu(main->m_hWnd);
    CTextDoc* one = NewDoc();
    ASSERT_NE(one, nullptr);
    CTextDoc* two = NewDoc();
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(one->GetTitle(), CString(u"Doc1"));
    EXPECT_EQ(two->GetTitle(), CString(u"Doc2"));
    EXPECT_EQ(ViewOf(two)->initialUpdates, 1);
    EXPECT_EQ(main->MDIGetActive(), FrameOf(two));
    EXPECT_EQ(main->GetActiveFrame(), FrameOf(two));
    EXPECT_EQ(FrameOf(two)->GetActiveView(), ViewOf(two));
    EXPECT_EQ(::GetFocus(), ViewOf(two)->m_hWnd);
    EXPECT_EQ(Text(FrameOf(one)), CString(u"Doc1"));
    EXPECT_EQ(Text(main), CString(u"Main - Doc2"));
    // The document's menu replaces the frame's while a document is active, with the window list.
    EXPECT_EQ(::GetMenu(main->m_hWnd), tmpl->m_hMenuShared);
    EXPECT_EQ(WindowList(), (std::vector<CString>{u"&1 Doc1", u"&2 Doc2 *"}));

    main->MDIActivate(FrameOf(one));
    EXPECT_EQ(main->MDIGetActive(), FrameOf(one));
    EXPECT_EQ(::GetFocus(), ViewOf(one)->m_hWnd);
    EXPECT_EQ(Text(main), CString(u"Main - Doc1"));
    // With two children open, the next one after the first is the second.
    main->MDINext();
    EXPECT_EQ(main->MDIGetActive(), FrameOf(two));

    // Closing the documents' frames deletes the documents; the frame's own menu comes back.
    FrameOf(two)->SendMessage(WM_CLOSE);
    // WM_CLOSE is sent, not posted, so the document is already gone when the call returns.
    EXPECT_EQ(DocumentsAlive(), 1);
    EXPECT_EQ(main->MDIGetActive(), FrameOf(one));
    EXPECT_EQ(WindowList(), (std::vector<CString>{u"&1 Doc1 *"}));
    FrameOf(one)->SendMessage(WM_CLOSE);
    EXPECT_EQ(DocumentsAlive(), 0);
    EXPECT_EQ(main->MDIGetActive(), nullptr);
    EXPECT_EQ(::GetMenu(main->m_hWnd), mainMenu);
    EXPECT_EQ(Text(main), CString(u"Main"));
    EXPECT_EQ(app->GetOpenDocumentCount(), 0);
}

TEST_F(CMDIFrameWndTest, MaximisedChildMovesToTheNextAndShowsInTheCaption) {
    CTextDoc* one = NewDoc();
    CTextDoc* two = NewDoc();
    FrameOf(two)->MDIMaximize();
    BOOL maxed = FALSE;
    EXPECT_EQ(main->MDIGetActive(&maxed), FrameOf(two));
    EXPECT_TRUE(maxed);
    // Brackets mark a maximised child, whose own caption is no longer visible.
    EXPECT_EQ(Text(main), CString(u"Main - [Doc2]"));
    // A document opened now opens maximised.
    CTextDoc* three = NewDoc();
    EXPECT_TRUE(FrameOf(three)->IsZoomed());
    // The maximised state belongs to the active child: the new document takes it over and the
    // previous one is restored. Closing the new one hands the state back.
    EXPECT_FALSE(FrameOf(two)->IsZoomed());
    EXPECT_EQ(Text(main), CString(u"Main - [Doc3]"));
    FrameOf(three)->SendMessage(WM_CLOSE);
    EXPECT_TRUE(FrameOf(two)->IsZoomed());
    FrameOf(two)->MDIRestore();
    EXPECT_EQ(Text(main), CString(u"Main - Doc2"));
    (void)one;
}

TEST_F(CMDIFrameWndTest, TheChildFramesCaptionButtonsAndTheBarsButtonsWork) {
    CTextDoc* one = NewDoc();
    CTextDoc* two = NewDoc();
    HWND child = FrameOf(two)->m_hWnd;
    // Gives the screen point to click for a caption button or the caption itself. It is worked out
    // anew on each call, because the child's size and place change between the clicks.
    auto at = [&](LRESULT which) {
        RECT wr{};
        ::GetWindowRect(child, &wr);
        const auto style = static_cast<DWORD>(::GetWindowLong(child, GWL_STYLE));
        const auto exStyle = static_cast<DWORD>(::GetWindowLong(child, GWL_EXSTYLE));
        platform::wnd::CaptionButtons b;
        EXPECT_TRUE(
            platform::wnd::GetCaptionButtons(style, exStyle, wr.right - wr.left, wr.bottom - wr.top, b));
        RECT r = which == HTMAXBUTTON ? b.max : which == HTMINBUTTON ? b.min : b.close;
        if (which == HTCAPTION) {
            r = platform::wnd::ChildCaptionRect(style, exStyle, wr.right - wr.left, wr.bottom - wr.top);
            // Keeps the click at the left end of the caption, clear of the buttons on the right: a
            // left edge of 4 gives the range 4 to 24 and a click at 14.
            r.right = r.left + 20;
        }
        // The button rectangles are relative to the child window, so its screen corner is added to
        // the middle of each.
        return POINT{wr.left + (r.left + r.right) / 2, wr.top + (r.top + r.bottom) / 2};
    };
    // The queue is run only after the last click, so two clicks follow each other directly and
    // count as a double click.
    auto click = [](POINT pt, int times = 1) {
        for (int i = 0; i < times; ++i) {
            platform::test::Click(pt);
        }
        platform::test::RunUntilIdle();
    };
    // The framework's document frames carry the boxes, so the default procedures do the work.
    main->MDICascade();
    click(at(HTMAXBUTTON));
    EXPECT_TRUE(::IsZoomed(child));
    EXPECT_EQ(Text(main), CString(u"Main - [Doc2]"));
    HMENU bar = ::GetMenu(main->m_hWnd);
    // A maximised child puts its three buttons at the end of the main menu bar, so restore is at n
    // - 2: with 6 items they are 3, 4 and 5, and restore is 4.
    const int n = ::GetMenuItemCount(bar);
    RECT restore{};
    ::GetMenuItemRect(main->m_hWnd, bar, static_cast<UINT>(n - 2), &restore); // minimise, restore, close
    // Menu item rectangles are already in screen coordinates, so no offset is added.
    click(POINT{(restore.left + restore.right) / 2, (restore.top + restore.bottom) / 2});
    EXPECT_FALSE(::IsZoomed(child));
    click(at(HTCAPTION), 2);
    EXPECT_TRUE(::IsZoomed(child));
    // A maximised child has its buttons in the menu bar; it is restored so that the minimise
    // button is back on its own caption.
    FrameOf(two)->MDIRestore();
    click(at(HTMINBUTTON));
    EXPECT_TRUE(::IsIconic(child));
    click(at(HTCAPTION), 2);
    EXPECT_FALSE(::IsIconic(child));
    click(at(HTCLOSE));
    EXPECT_FALSE(::IsWindow(child));
    (void)one;
}

TEST_F(CMDIFrameWndTest, CommandsGoViewDocumentChildMainApplication) {
    NewDoc();
    struct Case {
        UINT id;
        const char* first;
    };
    const Case cases[] = {{kCmdAll, "view"},
                          {kCmdDocFrames, "doc"},
                          {kCmdFrames, "child"},
                          {kCmdMainApp, "main"},
                          {kCmdApp, "app"}};
    for (const Case& c : cases) {
        // The trail is emptied before each command. Exactly one entry afterwards shows that the
        // first receiver with a handler ends the routing.
        Trail().clear();
        main->SendMessage(WM_COMMAND, c.id, 0);
        EXPECT_EQ(Trail(), std::vector<std::string>{c.first}) << c.id;
    }
    Trail().clear();
    main->SendMessage(WM_COMMAND, kCmdNobody, 0);
    EXPECT_TRUE(Trail().empty());
    // Without a document the main frame and the application still get theirs.
    app->CloseAllDocuments(FALSE);
    Trail().clear();
    main->SendMessage(WM_COMMAND, kCmdAll, 0);
    // The view took this command while a document was open. With view, document and child frame
    // gone, the main frame is next in line.
    EXPECT_EQ(Trail(), std::vector<std::string>{"main"});
}

// A desktop's log-out (SIGTERM) while a message box is open: the main frame's WM_ENDSESSION closes
// every document, the modified one too, without asking whether to save it, and ends the
// application (ExitInstance) before the process ends.
TEST_F(CMDIFrameWndTest, SigtermWithABoxOpenClosesTheDocumentsUnaskedAndEndsTheApplication) {
    // Static, so the lambda below can count without capturing anything. It is set to 0 separately
    // because the initialiser runs just once, even if the test is repeated.
    static int exits = 0;
    exits = 0;
    // Takes the place of the real exit, so the process survives the signal and the checks below
    // can run.
    platform::SetSessionEndExit([] { ++exits; });
    platform::EndSessionOnTerminateSignal();
    // A modified document would normally bring up a save question when closed, and no script is
    // queued for such a box.
    NewDoc()->SetModifiedFlag();
    NewDoc();
    ASSERT_EQ(DocumentsAlive(), 2);
    platform::test::ScriptModal(
        platform::test::kModalMessageBox, [](platform::test::ModalContext&) -> INT_PTR {
            // Raised from inside the box's script, so the session ends while AfxMessageBox is
            // still waiting further up the stack.
            std::raise(SIGTERM);
            QCoreApplication::processEvents(); // the box's wait, which sees the signal
            return 0;
        });
    // 0 is the script's own result; no button was pressed.
    EXPECT_EQ(AfxMessageBox(u"Данные были изменены, желаете ли Вы сохранить их?", MB_YESNOCANCEL), 0);
    platform::SetSessionEndExit(nullptr);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(DocumentsAlive(), 0);
    EXPECT_EQ(app->exitInstances, 1);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0); // no box asked about the modified document
}

TEST_F(CMDIFrameWndTest, WindowNewGivesTheDocumentASecondNumberedFrame) {
    CTextDoc* doc = NewDoc();
    main->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    // Fatal on null, because the lines below use the second frame.
    ASSERT_NE(ViewOf(doc, 1), nullptr);
    // The first frame gets a number only once there is a second: "Doc1" turns into "Doc1:1", and
    // back into "Doc1" when the other frame closes.
    EXPECT_EQ(Text(FrameOf(doc, 0)), CString(u"Doc1:1"));
    EXPECT_EQ(Text(FrameOf(doc, 1)), CString(u"Doc1:2"));
    EXPECT_EQ(main->MDIGetActive(), FrameOf(doc, 1));
    FrameOf(doc, 1)->SendMessage(WM_CLOSE); // another frame remains: the document stays
    EXPECT_EQ(DocumentsAlive(), 1);
    EXPECT_EQ(Text(FrameOf(doc, 0)), CString(u"Doc1"));
}

TEST_F(CMDIFrameWndTest, Screenshot) {
    CTextDoc* one = NewDoc();
    one->text = u"restored, behind";
    CTextDoc* two = NewDoc();
    two->text = u"maximised";
    FrameOf(two)->MDIMaximize();
    // Lets pending messages, painting among them, finish before the window is captured.
    platform::test::RunUntilIdle();
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    // Without the environment variable the picture goes to a folder under the working directory.
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    // Makes missing parent folders as well, and an existing folder is no error.
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(main->m_hWnd, (out / "MDIFrameScreenshot.png").string().c_str()));
}

} // namespace
