// The main frame: command routing to the co-windows, the maximised state across runs, full screen,
// the deferred status text, the class query and the command manager's knowledge of the frame.

#include "pelmarlib/app/CxMDIFrameWnd.h"
#include "pelmarlib/app/CxStatusBar.h"

#include <thread>
#include <vector>

#include "pelmarlib/forms/CCoWndEx.h"
#include "platform/afx/CCmdTarget.h"
#include "platform/afx/CDockBar.h"
#include "platform/afx/CDockState.h"
#include "platform/afx/CWinApp.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/app/MDIFrameFixture.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

using mditest::MDIFrameTest;

// Records what a command update sets.
class RecordingCmdUI : public CCmdUI {
public:
    // -1 means that the update never made the call, which differs from a call that passed 0.
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL bOn) override { enabled = bOn ? 1 : 0; }
    void SetCheck(int nCheck) override { checked = nCheck; }
};

// Runs every test against a shown main frame and sends commands straight into its OnCmdMsg. The
// focused control, when a test asks for one, stands for the co-window that the frame should route
// to: its handles set says which commands it takes, and processed records those it got.
class MainFrameTest : public MDIFrameTest {
protected:
    void SetUp() override {
        MDIFrameTest::SetUp();
        ASSERT_NE(MakeMain(), nullptr);
        main->ShowWindow(SW_SHOW);
    }
    // A control with a co-window that has the focus inside the frame.
    cowndtest::CCoTestWnd& FocusedControl() {
        // The assignment destroys the control of an earlier call, so each case in a loop starts
        // with an empty processed list and a fresh window.
        focused = std::make_unique<cowndtest::CCoTestWnd>();
        focused->Create(kClass, u"control", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), main, 4000);
        // The focus is what makes the frame consider this co-window; being its child is not the
        // point.
        focused->SetFocus();
        return *focused;
    }
    // Skips the message queue and returns whether anything took the command, so the result can be
    // checked directly.
    BOOL Command(UINT nID) { return main->OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr); }
    // The control's window is destroyed while its object and the main frame still exist, and only
    // then does the base fixture take the frame down.
    void TearDown() override {
        if (focused)
            focused->DestroyWindow();
        focused.reset();
        MDIFrameTest::TearDown();
    }
    std::unique_ptr<cowndtest::CCoTestWnd> focused;
};

TEST_F(MainFrameTest, OkSelectsOrWithCtrlChangesAndIsAlwaysTaken) {
    struct Case {
        std::set<UINT> handles;
        bool ctrl;
        std::vector<UINT> processed;
    };
    // Plain OK tries select first and falls back to change; with Ctrl it goes to change although
    // select is handled too. The last case has no handler at all, yet the command still counts as
    // taken.
    const Case cases[] = {
        {{kCmdEditSelect, kCmdEditChange}, false, {kCmdEditSelect}},
        {{kCmdEditSelect, kCmdEditChange}, true, {kCmdEditChange}},
        {{kCmdEditChange}, false, {kCmdEditChange}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ctrl);
        cowndtest::CCoTestWnd& form = FocusedControl();
        form.handles = c.handles;
        // The frame's own flag replaces the real keyboard state, so the result does not depend on
        // the keys held during the run.
        main->ctrlHeld = c.ctrl;
        EXPECT_TRUE(Command(IDOK));
        EXPECT_EQ(form.processed, c.processed);
    }
}

TEST_F(MainFrameTest, SelectFallsBackToChangeThenAdd) {
    struct Case {
        std::set<UINT> handles;
        BOOL result;
        std::vector<UINT> processed;
    };
    // The first handled command in the order select, change, add is the only one processed. Unlike
    // IDOK, a select that nobody handles returns FALSE.
    const Case cases[] = {
        {{kCmdEditSelect, kCmdEditChange, kCmdEditAdd}, TRUE, {kCmdEditSelect}},
        {{kCmdEditChange, kCmdEditAdd}, TRUE, {kCmdEditChange}},
        {{kCmdEditAdd}, TRUE, {kCmdEditAdd}},
        {{}, FALSE, {}},
    };
    for (const Case& c : cases) {
        cowndtest::CCoTestWnd& form = FocusedControl();
        form.handles = c.handles;
        EXPECT_EQ(Command(kCmdEditSelect), c.result);
        EXPECT_EQ(form.processed, c.processed);
    }
}

TEST_F(MainFrameTest, ACommandOnlyTheFocusedCoWindowHandlesIsRoutedThere) {
    cowndtest::CCoTestWnd& form = FocusedControl();
    form.handles = {4711};
    form.checked = {4711};
    EXPECT_TRUE(Command(4711));
    EXPECT_EQ(form.processed, std::vector<UINT>{4711});

    RecordingCmdUI ui;
    ui.m_nID = 4711;
    // The update takes the same route as the command: the focused co-window's sets decide both the
    // enabled state and the check mark.
    EXPECT_TRUE(main->OnCmdMsg(4711, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.enabled, 1);
    EXPECT_EQ(ui.checked, 1);

    // Nobody handles it: the framework's routing decides (and finds no handler).
    EXPECT_FALSE(Command(4712));
    // The frame's own processor comes first.
    main->handles = {4711};
    EXPECT_TRUE(Command(4711));
    EXPECT_EQ(main->processed, std::vector<UINT>{4711});
    // Still 1 from the first command: the form handles 4711 as well, but the frame took it before
    // the form was asked.
    EXPECT_EQ(form.processed.size(), 1u);
}

TEST_F(MainFrameTest, ADynamicMenuItemGoesToTheCoWindowThatRegisteredIt) {
    cowndtest::CCoTestWnd owner(kCoWndDefault);
    // A popup without a parent and without the focus, so only the registered id can lead the
    // command to it.
    owner.CreateEx(0, kClass, u"owner", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    const UINT id = owner.RegisterDynCommand(u"Extra report");
    owner.handles = {id};
    FocusedControl(); // has the focus but does not handle it
    EXPECT_TRUE(Command(id));
    EXPECT_EQ(owner.processed, std::vector<UINT>{id});
    owner.DestroyWindow();
}

TEST_F(MainFrameTest, KeysOfTheActiveDocumentsViewTranslateForTheMainFrame) {
    // One message serves for all the calls; only the state of the document and its view, and later
    // the key, changes between them.
    MSG msg{};
    msg.hwnd = main->m_hWnd;
    msg.message = WM_CHAR;
    msg.wParam = u'?';
    EXPECT_EQ(main->CoTranslateAccelerator(main->m_hWnd, &msg), 0) << "no document window";
    mditest::CNoteDoc* doc = NewDoc();
    POSITION pos = doc->GetFirstViewPosition();
    auto* view = static_cast<mditest::CNoteView*>(doc->GetNextView(pos));
    // A document window alone is not enough: its view has no key table yet.
    EXPECT_EQ(main->CoTranslateAccelerator(main->m_hWnd, &msg), 0);
    view->CoLoadAccelerators(mditest::kNoteKeys);
    EXPECT_EQ(main->CoTranslateAccelerator(main->m_hWnd, &msg), 1);
    // A key that the loaded table does not translate is left alone, even with the table in place.
    msg.wParam = u'!';
    EXPECT_EQ(main->CoTranslateAccelerator(main->m_hWnd, &msg), 0);
}

TEST_F(MainFrameTest, FullScreenTwiceComesBackWithCaptionAndBorders) {
    ASSERT_NE(main->GetStyle() & WS_CAPTION, 0u);
    // The return value is the new state, TRUE on entering full screen and FALSE on leaving it.
    EXPECT_TRUE(main->ToggleFullScreen(CxMDIFrameWnd::fsToggle));
    EXPECT_TRUE(main->IsFullScreen());
    EXPECT_EQ(main->GetStyle() & 0x00CF0000, 0u);
    EXPECT_FALSE(main->ToggleFullScreen(CxMDIFrameWnd::fsToggle));
    EXPECT_FALSE(main->IsFullScreen());
    // All the bits of the mask must be back, not just some, hence the comparison with the whole
    // mask and not with 0.
    EXPECT_EQ(main->GetStyle() & 0x00CF0000, 0x00CF0000u);
    // Leaving when not in full screen still answers FALSE.
    EXPECT_FALSE(main->ToggleFullScreen(CxMDIFrameWnd::fsOff));
}

TEST_F(MainFrameTest, ThreeQuickStatusTextsShowOnlyTheLast) {
    CxStatusBar bar;
    // The frame looks for its status bar under this child id, so the bar must be created with it.
    ASSERT_TRUE(bar.Create(main, WS_CHILD | WS_VISIBLE, static_cast<UINT>(kStatusTextTimer)));
    const UINT ids[] = {ID_SEPARATOR, ID_SEPARATOR};
    bar.SetIndicators(ids, 2);
    bar.SetPaneText(1, u"second");
    // Each text restarts the 100 ms wait.
    for (LPCWSTR each : {u"one", u"two", u"three"}) {
        // Every text has waited only 60 of its 100 ms when the next one replaces it, so after 180
        // ms in all the pane is still empty.
        main->WriteStatusBar(each);
        platform::test::AdvanceClock(60);
        Pump();
        EXPECT_TRUE(bar.GetPaneText(0).IsEmpty());
    }
    // Completes the third text's wait: 60 and 40 make 100 ms.
    platform::test::AdvanceClock(40);
    Pump();
    EXPECT_EQ(bar.GetPaneText(0), CString(u"three"));
    EXPECT_EQ(bar.GetPaneText(1), CString(u"second")); // only the first pane
    EXPECT_TRUE(main->GetPendingStatusText().IsEmpty());
    // Frees the child id for the plain window that takes its place below.
    bar.DestroyWindow();

    // Without a status bar the text waits; a child with the id that is no status bar is not one.
    CWnd other;
    ASSERT_TRUE(other.Create(kClass, u"", WS_CHILD | WS_VISIBLE, CRect(0, 380, 640, 400), main,
                             static_cast<UINT>(kStatusTextTimer)));
    main->WriteStatusBar(u"later");
    platform::test::AdvanceClock(100);
    Pump();
    // The wait has run out, but with no status bar to write to the text is kept and not dropped.
    EXPECT_EQ(main->GetPendingStatusText(), CString(u"later"));
    CString text;
    other.GetWindowText(text);
    EXPECT_TRUE(text.IsEmpty());
    other.DestroyWindow();
}

TEST_F(MainFrameTest, TheApplicationWritesTheStatusBarThroughItsMainFrame) {
    CxStatusBar bar;
    ASSERT_TRUE(bar.Create(main, WS_CHILD | WS_VISIBLE, static_cast<UINT>(kStatusTextTimer)));
    const UINT ids[] = {ID_SEPARATOR};
    bar.SetIndicators(ids, 1);
    // Kept because the test points the application at other main windows and must put this one
    // back.
    CWnd* before = app->m_pMainWnd;
    app->m_pMainWnd = nullptr;
    EXPECT_FALSE(app->WriteStatusBar(u"nowhere"));
    // A main window that is no library frame has no status bar to write.
    cowndtest::CCoTestWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, kClass, u"plain", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    app->m_pMainWnd = &plain;
    EXPECT_FALSE(app->WriteStatusBar(u"nowhere"));
    app->m_pMainWnd = main;
    EXPECT_TRUE(app->WriteStatusBar(u"ready"));
    platform::test::AdvanceClock(100);
    Pump();
    EXPECT_EQ(bar.GetPaneText(0), CString(u"ready"));
    // A worker's texts reach the bar through the user-interface thread; the last one counts.
    std::thread([&] {
        EXPECT_TRUE(app->WriteStatusBar(u"from a worker"));
        EXPECT_TRUE(app->WriteStatusBar(u"from a worker, later"));
    }).join();
    // The worker has finished, but its texts only reach the frame when this thread handles its
    // messages, so nothing is pending yet.
    EXPECT_TRUE(main->GetPendingStatusText().IsEmpty());
    // Two stages are needed: this short step delivers the texts to the frame, which starts the
    // usual 100 ms wait, and the second one lets that wait run out.
    platform::test::AdvanceClock(10);
    Pump();
    platform::test::AdvanceClock(100);
    Pump();
    EXPECT_EQ(bar.GetPaneText(0), CString(u"from a worker, later"));
    // The application's pointer is put back before the local windows are destroyed.
    app->m_pMainWnd = before;
    plain.DestroyWindow();
    bar.DestroyWindow();
}

TEST_F(MainFrameTest, TheStatusBarAnswersItsClassIdsAndItsCoWindow) {
    CxStatusBar bar;
    // GetBaseClass answers with an untyped pointer, so the expected value is first cast to the
    // very base that the id names: with several bases the same object can have a different address
    // for each of them.
    struct Case {
        UINT id;
        void* answer;
    } cases[] = {
        {idCxStatusBar, static_cast<void*>(&bar)},
        {idCxStatusBar2, static_cast<void*>(&bar)},
        {idCoWnd, static_cast<void*>(static_cast<CCoWnd*>(&bar))},
        {idBaseClass, static_cast<void*>(static_cast<CBaseClass*>(&bar))},
        {idCxMDIFrameWnd, nullptr},
        {idCoWndEx, nullptr},
    };
    // An id that the bar does not stand for gives null, so a caller can use the answer as a type
    // test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(bar.GetBaseClass(c.id), c.answer);
    }
    // Masked, so that further flags may be set without failing the test.
    EXPECT_EQ(bar.GetCoWndFlags() & kCoWndDefault, kCoWndDefault);
    EXPECT_EQ(bar.IsControl(), 0);
}

TEST_F(MainFrameTest, TheFrameAnswersItsClassIdAndTheTwinItsOwn) {
    EXPECT_EQ(main->GetBaseClass(idCxMDIFrameWnd), static_cast<void*>(static_cast<CxMDIFrameWnd*>(main)));
    EXPECT_NE(main->GetBaseClass(idCoWndEx), nullptr);
    EXPECT_EQ(main->GetBaseClass(idCxMDIFrameWnd2), nullptr);
    // The twin answers to its own id and not to the frame's, so a caller must ask for the right
    // one of the two. No window is needed for the query.
    CxMDIFrameWnd2 twin;
    EXPECT_EQ(twin.GetBaseClass(idCxMDIFrameWnd), nullptr);
    EXPECT_NE(twin.GetBaseClass(idCxMDIFrameWnd2), nullptr);
    EXPECT_TRUE(main->IsMainFrame());
    EXPECT_EQ(main->GetBarStorePath(), CString(u"State\\Bar\\"));
}

// A saved docking state is applied only when every bar it names is still there: a bar taken out of
// a later version must not be looked up by the framework's restore.
TEST_F(MainFrameTest, ASavedBarStateNamingAMissingBarIsRefused) {
    constexpr UINT kTools = 0xE880;
    // No bar is ever created with kGone, and no dock bar with kFloatDock; the cases below rely on
    // that.
    constexpr UINT kGone = 0xE881;
    constexpr UINT kFloatDock = 0xE890;
    // Docking has to be enabled first, because that is what gives the frame the dock bars the next
    // steps use.
    ASSERT_TRUE(main->EnableDocking(CBRS_ALIGN_ANY));
    CControlBar tools;
    ASSERT_TRUE(tools.Create(kClass, u"tools", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), main, kTools));
    ASSERT_TRUE(main->DockControlBar(&tools, AFX_IDW_DOCKBAR_TOP));
    // The states are saved in a profile of the test's own.
    testsupport::TempFolder store;
    ASSERT_TRUE(store.Make());
    // Remembered so that the tests that follow get their own store back at the end.
    const std::string savedStore = platform::GetProfileStoreFolder();
    platform::UseProfileStoreFolder(store.Native());
    CWinApp* pApp = AfxGetApp();
    ASSERT_NE(pApp, nullptr);
    pApp->m_pszProfileName = u"Tandor2";
    pApp->SetRegistryKey(u"Pelmar");

    // One saved bar: its id, whether it is the dock bar of a floating frame, and the ids of the
    // bars it held.
    struct Entry {
        UINT id;
        bool floating;
        std::vector<UINT> bars;
    };
    struct Case {
        const char16_t* name;
        std::vector<Entry> entries;
        BOOL verified;
    };
    // A 0 in a list names no bar and is passed over. An id combined with 0x10000 is checked like
    // the plain id, so kTools passes and kGone fails. The entry's own id must exist too, unless
    // the entry is floating: kFloatDock passes as a floating entry that held kTools, and fails as
    // a fixed one even with an empty list.
    const Case cases[] = {
        {u"Nothing", {}, TRUE},
        {u"AsSaved", {{AFX_IDW_DOCKBAR_TOP, false, {0, kTools, 0}}, {kTools, false, {}}}, TRUE},
        {u"GoneInARow", {{AFX_IDW_DOCKBAR_TOP, false, {0, kTools, kGone, 0}}, {kTools, false, {}}}, FALSE},
        {u"GoneItself", {{AFX_IDW_DOCKBAR_TOP, false, {kTools}}, {kGone, false, {}}}, FALSE},
        {u"Placeholder", {{AFX_IDW_DOCKBAR_LEFT, false, {0x10000 | kTools}}}, TRUE},
        {u"GonePlaceholder", {{AFX_IDW_DOCKBAR_LEFT, false, {0x10000 | kGone}}}, FALSE},
        // A floating frame's dock bar is made again with its bar; the bars it held must exist.
        {u"Floating", {{kFloatDock, true, {kTools}}}, TRUE},
        {u"FloatingGone", {{kFloatDock, true, {kGone}}}, FALSE},
        {u"NoSuchSide", {{kFloatDock, false, {}}}, FALSE},
    };
    for (const Case& c : cases) {
        // Each case has its own section, so no case can read what another one saved.
        const CString section = main->GetBarStorePath() + c.name;
        SCOPED_TRACE(section.ToUtf8());
        CDockState state;
        for (const Entry& e : c.entries) {
            auto info = std::make_unique<CControlBarInfo>();
            info->m_nBarID = e.id;
            info->m_bFloating = e.floating ? TRUE : FALSE;
            for (UINT id : e.bars)
                info->m_arrBarID.Add(id);
            // The state takes over ownership of the entry.
            state.m_arrBarInfo.push_back(std::move(info));
        }
        state.SaveState(section);
        // Read back into a second object, so the loop below proves that the entries survived
        // saving; otherwise a refusal could come from a badly stored state.
        CDockState back;
        ASSERT_TRUE(back.LoadState(section));
        ASSERT_EQ(back.m_arrBarInfo.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(back.m_arrBarInfo[i]->m_nBarID, c.entries[i].id);
            // The comparison turns the BOOL into a bool, so that any nonzero value counts as
            // floating.
            EXPECT_EQ(back.m_arrBarInfo[i]->m_bFloating != FALSE, c.entries[i].floating);
            EXPECT_EQ(back.m_arrBarInfo[i]->m_arrBarID.GetSize(),
                      static_cast<INT_PTR>(c.entries[i].bars.size()));
        }
        EXPECT_EQ(main->VerifyBarState(section), c.verified);
    }

    // A damaged count is no state to restore.
    const CString damaged = main->GetBarStorePath() + u"Damaged";
    AfxGetApp()->WriteProfileInt(damaged + u"-Summary", u"Bars", -1);
    EXPECT_FALSE(main->VerifyBarState(damaged));
    // The number of bars is made valid again so that the check gets as far as the first bar, whose
    // own count is one above the limit.
    AfxGetApp()->WriteProfileInt(damaged + u"-Summary", u"Bars", 1);
    AfxGetApp()->WriteProfileInt(damaged + u"-Bar0", u"Bars", CDockState::kMaxEntries + 1);
    EXPECT_FALSE(main->VerifyBarState(damaged));
    tools.DestroyWindow();
    // The former folder is set again before the temporary one is removed, so the store never
    // points to a folder that is gone.
    platform::UseProfileStoreFolder(savedStore);
    store.Remove();
}

TEST_F(MainFrameTest, TheCommandManagerKnowsTheFrameWhileItsWindowExists) {
    // Copied now, because the frame object no longer exists when the handle is looked up again.
    const HWND hWnd = main->m_hWnd;
    EXPECT_NE(FrameProfileOf(hWnd), nullptr);
    main->DestroyWindow(); // the frame deletes itself with its window
    // The pointer would otherwise dangle.
    main = nullptr;
    EXPECT_EQ(FrameProfileOf(hWnd), nullptr);
}

TEST_F(MainFrameTest, TheFirstRunOpensMaximisedAndAFrameClosedRestoredOpensRestored) {
    main->SetActiveWindow();
    Pump();
    EXPECT_TRUE(main->IsZoomed());
    main->ShowWindow(SW_RESTORE);
    // Closed by message, as a user would do it, while the frame is restored; that is the state the
    // next frame must take up.
    main->SendMessage(WM_CLOSE);
    Pump();
    // The first frame must be gone before a second one is made, or the last check might look at
    // the wrong window.
    ASSERT_EQ(AfxGetMainWnd(), nullptr);

    ASSERT_NE(MakeMain(), nullptr);
    main->ShowWindow(SW_SHOW);
    main->SetActiveWindow();
    Pump();
    EXPECT_FALSE(main->IsZoomed());
}

} // namespace

namespace {

// Whether the bar item's rectangle on the frame's surface is mostly in the colour.
bool BarItemShows(CWnd* frame, int pos, COLORREF colour) {
    // Takes a picture of the whole window and counts the item's pixels that have exactly this
    // colour. Without a picture or an item rectangle the answer is false.
    std::vector<COLORREF> px;
    SIZE size{};
    RECT item{};
    RECT client{};
    if (!platform::GrabTopLevelWindowPixels(frame->m_hWnd, px, size) ||
        !::GetMenuItemRect(frame->m_hWnd, ::GetMenu(frame->m_hWnd), static_cast<UINT>(pos), &item))
        return false;
    ::GetClientRect(frame->m_hWnd, &client);
    // The client area's top left corner on the screen, the common reference for the item's screen
    // rectangle and the picture.
    POINT origin{0, 0};
    ::ClientToScreen(frame->m_hWnd, &origin);
    int count = 0;
    for (int y = item.top; y < item.bottom; ++y) {
        for (int x = item.left; x < item.right; ++x) {
            const int sx = x - origin.x;
            // The bar lies above the client area, so y - origin.y is negative there; adding the
            // height of everything above the client area gives the row in the picture. With a
            // picture 400 high and a client area of 340, a row 20 above the client area becomes
            // -20 + 60 = 40.
            const int sy = y - origin.y + (size.cy - client.bottom);
            // Parts of the item outside the picture are skipped, which also keeps the index inside
            // the pixel array.
            if (sx >= 0 && sy >= 0 && sx < size.cx && sy < size.cy &&
                px[static_cast<size_t>(sy) * static_cast<size_t>(size.cx) + static_cast<size_t>(sx)] ==
                    colour)
                ++count;
        }
    }
    // More than a quarter of the area is enough, since the icon covers part of the background: an
    // item of 20 by 20 pixels needs at least 101. An empty rectangle gives false.
    return count > (item.right - item.left) * (item.bottom - item.top) / 4;
}

} // namespace

// Alt alone selects the first item of the owner-drawn bar, a maximised document's icon, and the
// bar shows it selected.
TEST_F(MainFrameTest, AltShowsTheMaximisedDocumentsIconSelected) {
    mditest::CNoteDoc* doc = NewDoc();
    CxMDIChildWnd* child = FrameOf(doc);
    ASSERT_NE(child, nullptr);
    main->MDIMaximize(child);
    Pump();
    ASSERT_TRUE(child->IsZoomed());
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    // The colour must be absent before the key is pressed, or finding it later would prove
    // nothing.
    ASSERT_FALSE(BarItemShows(main, 0, highlight));
    bool selected = false;
    // Registered before the key press because the menu runs its own message loop: the script looks
    // at the bar while the menu is active and then closes it with Escape, so that Pump can return.
    platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                [&](platform::test::ModalContext&) -> INT_PTR {
                                    selected = BarItemShows(main, 0, highlight);
                                    platform::test::PressKey(VK_ESCAPE);
                                    return 0;
                                });
    platform::test::PressKey(VK_MENU);
    Pump();
    EXPECT_TRUE(selected);
    // No script left over means that the menu loop really ran and used it.
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}
