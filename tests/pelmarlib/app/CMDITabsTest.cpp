// The documents panel of the main frame: tabs following the document windows, their captions, the
// strip's place and hiding, and what clicks and the context menu do.

#include "pelmarlib/app/CMDITabs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pelmarlib/config/LibraryOptionPages.h"
#include "platform/afx/CMenu.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/app/MDIFrameFixture.h"

namespace {

using mditest::CNoteDoc;
using mditest::MDIFrameTest;

class MDITabsTest : public MDIFrameTest {
protected:
    void SetUp() override {
        MDIFrameTest::SetUp();
        cfgpelmarlibSettings_Interface.PreDestroy();
        cfgpelmarlibSettings_Interface.Init(TRUE);
        ASSERT_NE(cfgDocumentsPanel, nullptr);
        ASSERT_NE(MakeMain(), nullptr);
        main->ShowWindow(SW_SHOW);
        main->EnableMDITabs();
        main->RecalcLayout();
    }
    void TearDown() override {
        MDIFrameTest::TearDown();
        cfgpelmarlibSettings_Interface.PreDestroy();
    }
    CMDITabs& Tabs() { return main->GetMDITabs(); }
    // The document opened, its title set and the tabs brought in line.
    CNoteDoc* Open(const CString& sTitle) {
        CNoteDoc* doc = NewDoc();
        doc->SetTitle(sTitle);
        main->OnUpdateFrameTitle(TRUE);
        Pump();
        return doc;
    }
    CString TabText(int i) {
        char16_t buffer[300] = {};
        TCITEM item{};
        item.mask = TCIF_TEXT;
        item.pszText = buffer;
        item.cchTextMax = 300;
        Tabs().GetItem(i, &item);
        return CString(buffer);
    }
    HWND TabWindow(int i) {
        TCITEM item{};
        item.mask = TCIF_PARAM;
        Tabs().GetItem(i, &item);
        return reinterpret_cast<HWND>(item.lParam);
    }
    CString AllTabs() {
        CString s;
        for (int i = 0; i < Tabs().GetItemCount(); ++i)
            s += (i > 0 ? u"|" : u"") + TabText(i);
        return s;
    }
    // The MDI client's rectangle in the frame's client coordinates.
    CRect ClientArea() {
        CRect r;
        ::GetWindowRect(main->m_hWndMDIClient, &r);
        main->ScreenToClient(&r);
        return r;
    }
    CRect StripArea() {
        CRect r;
        Tabs().GetWindowRect(&r);
        main->ScreenToClient(&r);
        return r;
    }
    bool StripVisible() { return (Tabs().GetStyle() & WS_VISIBLE) != 0; }
    HWND Active() {
        CWnd* w = main->MDIGetActive();
        return w != nullptr ? w->m_hWnd : nullptr;
    }
};

TEST_F(MDITabsTest, TheStripIsMadeUnderTheFrameWithTheMDIClientAndIcons) {
    EXPECT_EQ(Tabs().GetMDIClient(), main->m_hWndMDIClient);
    EXPECT_EQ(Tabs().GetDlgCtrlID(), static_cast<int>(kMDITabsId));
    EXPECT_TRUE(Tabs().ShowsImages());
    EXPECT_EQ(Tabs().GetStyle() & TCS_BOTTOM, TCS_BOTTOM); // "PlaceBottom" is on by default
    EXPECT_NE(Tabs().GetExStyle() & WS_EX_CLIENTEDGE, 0U);
    EXPECT_EQ(Tabs().GetImageList(), Tabs().GetImages().GetSafeHandle());
}

TEST_F(MDITabsTest, AutoHideShowsTheStripFromTheSecondDocumentAndShrinksTheClient) {
    const CRect full = ClientArea();
    Open(u"First");
    main->RecalcLayout();
    EXPECT_FALSE(StripVisible());
    EXPECT_EQ(ClientArea(), full);

    Open(u"Second");
    EXPECT_TRUE(StripVisible());
    const CRect shrunk = ClientArea();
    EXPECT_EQ(shrunk.top, full.top);
    EXPECT_EQ(shrunk.bottom, full.bottom - 27); // with icons
    EXPECT_EQ(StripArea(), CRect(full.left, shrunk.bottom - 2, full.right, full.bottom));

    // Without "AutoHide" one document is enough.
    cfgDocumentsPanel->AutoHide.Set(0);
    CNoteDoc* second = nullptr;
    POSITION pos = tmpl->GetFirstDocPosition();
    tmpl->GetNextDoc(pos);
    second = static_cast<CNoteDoc*>(tmpl->GetNextDoc(pos));
    second->OnCloseDocument();
    main->OnUpdateFrameTitle(TRUE);
    main->RecalcLayout();
    EXPECT_EQ(Tabs().GetItemCount(), 1);
    EXPECT_TRUE(StripVisible());
    EXPECT_EQ(Tabs().GetMinViews(), 1);
}

// The tab updates alone, with no other layout of the frame after them, show the strip exactly when
// it has its least number of tabs, and the client gives way to it: a strip shown over a client of
// full height covers the bottom row of a maximised document.
TEST_F(MDITabsTest, TabUpdatesAloneShowTheStripOnlyWithRoomMadeForIt) {
    const CRect full = ClientArea();
    const struct {
        const char* name;
        int autoHide;
        int opened;
        int closed;
        bool shown;
    } cases[] = {
        {"one document, auto-hide", 1, 1, 0, false},
        {"two documents, auto-hide", 1, 2, 0, true},
        {"two documents and one closed, auto-hide", 1, 2, 1, false},
        {"one document", 0, 1, 0, true},
        {"the only document closed", 0, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cfgDocumentsPanel->AutoHide.Set(c.autoHide);
        std::vector<CNoteDoc*> docs;
        for (int i = 0; i < c.opened; ++i)
            docs.push_back(Open(i == 0 ? u"One" : u"Two"));
        for (int i = 0; i < c.closed; ++i) {
            docs.back()->OnCloseDocument();
            docs.pop_back();
            main->OnUpdateFrameTitle(TRUE);
            Pump();
        }
        EXPECT_EQ(StripVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(ClientArea().bottom, full.bottom - 27);
            EXPECT_EQ(StripArea().top, ClientArea().bottom - 2);
        } else {
            EXPECT_EQ(ClientArea(), full);
        }
        for (CNoteDoc* doc : docs)
            doc->OnCloseDocument();
        main->OnUpdateFrameTitle(TRUE);
        main->RecalcLayout();
        Pump();
    }
}

TEST_F(MDITabsTest, CaptionsAreCutToTheLongestWidth) {
    const CString s120(u'x', 120);
    struct Case {
        CString text;
        UINT max;
        CString caption;
    } cases[] = {
        {s120, 100, CString(u'x', 99) + u"..."},
        {s120, 120, s120},
        {s120, 0, s120},
        {s120, 1, s120},
        {s120, 2, s120},
        {u"Abcd", 3, u"Ab..."},
        {u"", 100, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        EXPECT_EQ(CMDITabs::ShortCaption(c.text, c.max), c.caption);
    }

    // The tabs follow the option and the window texts.
    cfgDocumentsPanel->MaxWidth.Set(6);
    Open(u"Register of parts");
    Open(u"Short");
    EXPECT_EQ(AllTabs(), u"Regis...|Short");
    // Above 250 the limit is 250.
    cfgDocumentsPanel->MaxWidth.Set(1000);
    POSITION pos = tmpl->GetFirstDocPosition();
    auto* doc = static_cast<CNoteDoc*>(tmpl->GetNextDoc(pos));
    doc->SetTitle(CString(u'y', 300));
    main->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(TabText(0).GetLength(), 252);
}

TEST_F(MDITabsTest, ClosingTheFirstDocumentRemovesOnlyItsTabAndImage) {
    CNoteDoc* first = Open(u"One");
    Open(u"Two");
    Open(u"Three");
    EXPECT_EQ(AllTabs(), u"One|Two|Three");
    EXPECT_EQ(Tabs().GetImages().GetImageCount(), 3);
    const HWND third = TabWindow(2);

    first->OnCloseDocument();
    main->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(AllTabs(), u"Two|Three");
    EXPECT_EQ(Tabs().GetImages().GetImageCount(), 2);
    EXPECT_EQ(TabWindow(1), third);
    // The tab of the topmost window is the selected one.
    EXPECT_EQ(TabWindow(Tabs().GetCurSel()), ::GetWindow(main->m_hWndMDIClient, GW_CHILD));
}

// A document window closed from its own frame, as a form's OK or Cancel closes it, loses its tab at
// the next idle pass: the frame's title update that follows the activation of the next window still
// sees the closing window among the children.
TEST_F(MDITabsTest, ADocumentWindowClosedByItselfLosesItsTabAtTheNextIdlePass) {
    Open(u"One");
    Open(u"Two");
    CNoteDoc* third = Open(u"Three");
    ASSERT_EQ(AllTabs(), u"One|Two|Three");
    POSITION pos = third->GetFirstViewPosition();
    CView* view = third->GetNextView(pos);
    ASSERT_NE(view, nullptr);
    view->GetParentFrame()->DestroyWindow();
    platform::test::RunUntilIdle();
    winApp.OnIdle(0);
    EXPECT_EQ(AllTabs(), u"One|Two");
    EXPECT_EQ(TabWindow(Tabs().GetCurSel()), ::GetWindow(main->m_hWndMDIClient, GW_CHILD));
}

TEST_F(MDITabsTest, ClickingATabBringsItsDocumentToTheTop) {
    Open(u"One");
    Open(u"Two");
    const HWND one = TabWindow(0);
    ASSERT_NE(Active(), one);
    CRect r;
    Tabs().GetItemRect(0, &r);
    Tabs().SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
    EXPECT_EQ(Active(), one);
    EXPECT_EQ(::GetWindow(main->m_hWndMDIClient, GW_CHILD), one);
}

TEST_F(MDITabsTest, TheContextMenuListsTheOtherDocumentsAndActivatesTheChosenOne) {
    Open(u"One");
    Open(u"Two");
    Open(u"Three");
    const HWND two = TabWindow(1);
    std::vector<std::u16string> captions;
    platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    const auto* details = platform::test::MenuDetails(ctx);
                                    CMenu* menu = CMenu::FromHandle(details->menu);
                                    for (int i = 0; i < static_cast<int>(menu->GetMenuItemCount()); ++i) {
                                        CString s;
                                        menu->GetMenuString(static_cast<UINT>(i), s, MF_BYPOSITION);
                                        captions.push_back(s.GetString());
                                    }
                                    return platform::test::FindMenuCommand(details->menu, u"Two");
                                });
    // The right click on "One" brings it up first; the menu leaves it out.
    CRect r;
    Tabs().GetItemRect(0, &r);
    CPoint pt = r.CenterPoint();
    Tabs().ClientToScreen(&pt);
    Tabs().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Tabs().m_hWnd), MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(captions.size(), 2U);
    EXPECT_EQ(std::count(captions.begin(), captions.end(), u"One"), 0);
    EXPECT_EQ(Active(), two);
    EXPECT_EQ(TabWindow(Tabs().GetCurSel()), two);
}

TEST_F(MDITabsTest, AContextMenuBesideTheTabsShowsNothing) {
    Open(u"One");
    Open(u"Two");
    CRect r;
    Tabs().GetItemRect(1, &r);
    CPoint pt(r.right + 20, r.CenterPoint().y);
    Tabs().ClientToScreen(&pt);
    // No menu script: a menu would fail the test.
    Tabs().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Tabs().m_hWnd), MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(Tabs().GetItemCount(), 2);
}

TEST_F(MDITabsTest, ADoubleClickClosesTheSelectedDocumentWithItsWindowOnlyWhenAllowed) {
    struct Case {
        int allowed;
        bool refuse; // the document does not let its frame close
        int closed;
    } cases[] = {{0, false, 0}, {1, true, 0}, {1, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allowed << c.refuse);
        cfgDocumentsPanel->CloseTabOnDblClick.Set(c.allowed);
        Open(u"One");
        CNoteDoc* top = Open(u"Two");
        top->refuse = c.refuse;
        const int before = Tabs().GetItemCount();
        const int asked = top->closeRequests;
        Tabs().SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
        Pump();
        main->OnUpdateFrameTitle(TRUE);
        EXPECT_EQ(Tabs().GetItemCount(), before - c.closed);
        if (c.closed == 0) { // a closed document is gone
            EXPECT_EQ(top->closeRequests - asked, c.allowed);
        }
        // No empty document window is left behind.
        int children = 0;
        for (HWND h = ::GetWindow(main->m_hWndMDIClient, GW_CHILD); h != nullptr;
             h = ::GetWindow(h, GW_HWNDNEXT))
            ++children;
        EXPECT_EQ(children, Tabs().GetItemCount());
        if (c.closed == 0)
            top->refuse = false;
    }
}

TEST_F(MDITabsTest, SwitchingPlaceBottomOffMovesTheStripAboveTheClientAtOnce) {
    Open(u"One");
    Open(u"Two");
    const int fullBottom = ClientArea().bottom + 27;
    cfgDocumentsPanel->PlaceBottom.Set(0);
    app->PostToAll(WM_SETTINGSCHANGED, 0, 0);
    Pump();
    EXPECT_TRUE(Tabs().IsOnTop());
    EXPECT_EQ(Tabs().GetStyle() & TCS_BOTTOM, 0U);
    // Made again, the tabs follow the windows' z-order.
    EXPECT_EQ(AllTabs(), u"Two|One");
    EXPECT_EQ(ClientArea().top, 27);
    EXPECT_EQ(StripArea().top, 0);
    EXPECT_EQ(ClientArea().bottom, fullBottom);

    // The strip made again still hears the next broadcast.
    cfgDocumentsPanel->PlaceBottom.Set(1);
    app->PostToAll(WM_SETTINGSCHANGED, 0, 0);
    Pump();
    EXPECT_FALSE(Tabs().IsOnTop());
    EXPECT_EQ(ClientArea().top, 0);
    EXPECT_EQ(ClientArea().bottom, fullBottom - 27);
    EXPECT_EQ(Tabs().GetItemCount(), 2);
}

} // namespace
