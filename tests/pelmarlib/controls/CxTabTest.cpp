// The library's tab control: creation over a template, selection with its page windows and
// notifications, removing and hiding tabs, the add pseudo tab, keys, modified marks, links, commands,
// the context menu, state, layout, scrolling and what the control shows.

#include "pelmarlib/controls/CxTab.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/CxFormView.h"
#include "pelmarlib/lists/CxListCtrlBase.h"
#include "platform/win/dialog/Dialog.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace tabtest {

// Tabs and lists sit together on forms: both headers in one unit, one placeholder message for both.
static_assert(WM_RECREATEWINDOW == 32769);

// Every notification any window got, in order: who, code, first, second.
struct Note {
    // The label tells the kind of receiver, not which one: every page starts with the same name,
    // so notes of two pages differ by their codes and indexes.
    std::string who;
    UINT code;
    // What the two numbers mean depends on the code. A selection change carries the old and the
    // new index, a click the tab and then the hit code, a hover tick the hit code and then the
    // tab.
    int first;
    int second;
    // Member by member equality lets a test compare a whole vector, so a missing, extra or
    // misplaced notification fails it.
    bool operator==(const Note&) const = default;
};
// Points at the running fixture's vector from SetUp to TearDown and is null otherwise; Record
// drops what arrives while it is null.
std::vector<Note>* g_notes = nullptr;
// The hover ticks, kept apart: they come with every tick of the hover timer.
std::vector<Note>* g_hovers = nullptr;

// Takes the lParam of a WM_NOTIFY as the tab's own structure, so a window using it must not
// receive notifications of controls that send a plain NMHDR or another extension of it.
void Record(const std::string& who, LPARAM lParam) {
    const auto* nm = reinterpret_cast<const TABNMHDR*>(lParam);
    std::vector<Note>* to = nm->hdr.code == tcnHover ? g_hovers : g_notes;
    if (to != nullptr)
        to->push_back({who, nm->hdr.code, nm->nFirst, nm->nSecond});
}

// The picture test reads this colour back from the screen to tell where the page is visible, so
// nothing else drawn on the form may use it.
const COLORREF kPageColor = RGB(200, 30, 30);

// A page form created in place as a child of the given parent; paints itself in one colour.
class TabTestPage : public CWnd, public CCoWnd {
    // The run-time class made here is what lets a tab be added by class and its page be built
    // later. Its name is also what a link such as "CxTab=Select,TabTestPage" refers to.
    DECLARE_DYNCREATE(TabTestPage)
public:
    TabTestPage() { InitCoWnd(this, kCoWndDefault); }
    // The window may already be gone with its parent, hence both checks. Inside this destructor
    // virtual calls stop at this class, so a derived PostNcDestroy that deletes the object is not
    // reached from here a second time.
    ~TabTestPage() override {
        if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
            DestroyWindow();
    }
    // Counts calls of CreateInplaceWindow, not objects: pages a test creates itself with CreateEx
    // leave it alone. SetUp puts it back to 0.
    static int s_created;
    std::string name = "page";
    // The answer to tcnPageLeaving; nonzero keeps this page current. Other notifications are
    // answered with 0 whatever it holds.
    LRESULT veto = 0;

    // The window is made small and without WS_VISIBLE on purpose: placing it over the page area
    // and showing it is left to the control, which is what the selection tests measure.
    int CreateInplaceWindow(CCoWnd* pHost, CWnd* pParent) override {
        // Counted before the attempt, so a creation that fails shows up in the number too.
        ++s_created;
        return CreateEx(0, u"WinTestLog", u"page", WS_CHILD, CRect(0, 0, 10, 10), pParent, 900) ? 1 : 0;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Notifications end here and do not reach CWnd, so the value returned is exactly what the
        // control sees.
        if (message == WM_NOTIFY) {
            Record(name, lParam);
            return reinterpret_cast<const NMHDR*>(lParam)->code == tcnPageLeaving ? veto : 0;
        }
        // Nonzero tells Windows that nothing is left to erase; WM_PAINT fills the whole client
        // area itself.
        if (message == WM_ERASEBKGND)
            return 1;
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            // BeginPaint also validates the update region. Without it and the matching EndPaint,
            // Windows would go on sending WM_PAINT.
            HDC dc = ::BeginPaint(m_hWnd, &ps);
            CRect rc;
            GetClientRect(&rc);
            HBRUSH b = ::CreateSolidBrush(kPageColor);
            ::FillRect(dc, &rc, b);
            ::DeleteObject(b);
            ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
int TabTestPage::s_created = 0;

IMPLEMENT_DYNCREATE(TabTestPage, CWnd)

// A page that deletes itself when its window goes, as views do.
class TabViewPage : public TabTestPage {
    DECLARE_DYNCREATE(TabViewPage)
public:
    // Not reset by SetUp: a test that counts deletions sets it to 0 first.
    static int s_deleted;
    ~TabViewPage() override { ++s_deleted; }

protected:
    // The last call a window object gets. An object of this class must therefore come from new,
    // and whoever owns it must not touch or delete it once its window has been destroyed.
    void PostNcDestroy() override { delete this; }
};
int TabViewPage::s_deleted = 0;
IMPLEMENT_DYNCREATE(TabViewPage, TabTestPage)

// A page asking the strip for its own tab while it is taken down, as a page retitling itself when
// its field loses the focus does.
class TabAskingPage : public TabTestPage {
    DECLARE_DYNCREATE(TabAskingPage)
public:
    // While it is null the page behaves like its base. A test sets it just for the time it wants
    // the questions asked and clears it before the control's address goes stale.
    static CxTab* s_pStrip;
    // One number per page destroyed, holding two answers: ten times the tab index found, plus the
    // tab count at that moment.
    static std::vector<int> s_found;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Asked on WM_DESTROY, while the page object is still whole. With two tabs left, a page
        // not found gives -1 * 10 + 2 = -8, and a page still found at index 1 would give 12. The
        // sign alone tells found from not found as long as there are fewer than ten tabs.
        if (message == WM_DESTROY && s_pStrip != nullptr)
            s_found.push_back(s_pStrip->FindTab(static_cast<CCoWnd*>(this)) * 10 + s_pStrip->GetItemCount());
        return TabTestPage::WindowProc(message, wParam, lParam);
    }
};
CxTab* TabAskingPage::s_pStrip = nullptr;
std::vector<int> TabAskingPage::s_found;
IMPLEMENT_DYNCREATE(TabAskingPage, TabTestPage)

} // namespace tabtest

namespace {

using namespace tabtest;

// A form that records the control's notifications and may refuse a selection change.
class TabTestForm : public cowndtest::CCoTestForm {
public:
    // Nonzero refuses tcnSelChanging. The form outlives the controls made in a test, so a test
    // that sets this must set it back before the next control is tried.
    LRESULT veto = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            Record("parent", lParam);
            // Just the question asked before a change can be refused here; the later notifications
            // report what has happened, and their answer is 0.
            return reinterpret_cast<const NMHDR*>(lParam)->code == tcnSelChanging ? veto : 0;
        }
        return cowndtest::CCoTestForm::WindowProc(message, wParam, lParam);
    }
};

// Each test gets a visible form and builds the control on it, either through Make or by hand when
// something must be set before the window exists. The recording vectors belong to the fixture and
// are reached through the two global pointers.
class CxTabTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        g_notes = &notes;
        g_hovers = &hovers;
        TabTestPage::s_created = 0;
        // The form has to be visible: IsWindowVisible looks at the ancestors as well, so on a
        // hidden form every page would count as hidden. Without border or caption its client area
        // starts at the window's corner, the screen's origin.
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
    }
    void TearDown() override {
        // The control goes before the form, so it can take its pages down while their parent
        // window exists. The recording pointers are cleared after both, since notifications may
        // still be sent during destruction.
        tab.reset();
        form.DestroyWindow();
        g_notes = nullptr;
        g_hovers = nullptr;
        AfxTest::TearDown();
    }

    // A control with the captions as page tabs, created over (10, 10, 310, 210) of the form.
    CxTab& Make(std::initializer_list<const char16_t*> captions, DWORD style = 0,
                CRect rc = {10, 10, 310, 210}) {
        // A second Make in the same test destroys the earlier control, and with it the pages it
        // owns, on this assignment. Pointers got from Page before it are then no longer valid.
        tab = std::make_unique<CxTab>();
        for (const char16_t* c : captions)
            tab->AddTab(c, RUNTIME_CLASS(TabTestPage));
        EXPECT_TRUE(tab->Create(&form, rc, 77, WS_CHILD | WS_VISIBLE | style));
        // Work posted by the creation is finished and its notifications are thrown away, so a test
        // sees only what it causes itself. The hover ticks are not cleared.
        platform::test::RunUntilIdle();
        notes.clear();
        return *tab;
    }
    // Null until the tab has been selected for the first time. The cast holds because the tests
    // using it add pages of TabTestPage or of classes derived from it.
    TabTestPage* Page(int i) { return static_cast<TabTestPage*>(tab->GetTabData(i)->m_pWnd); }
    // False covers three states: the page was never made, it has no window, or its window is
    // hidden, be it by itself or through an ancestor.
    bool Shown(int i) {
        return Page(i) != nullptr && Page(i)->m_hWnd != nullptr && Page(i)->IsWindowVisible();
    }
    // A key press goes to the window with the focus, so the control takes the focus first; the
    // idle run lets the key be handled before the test looks.
    void Key(int vk) {
        tab->SetFocus();
        platform::test::PressKey(vk);
        platform::test::RunUntilIdle();
    }
    // The point comes by value, so the conversion leaves the caller's coordinates alone.
    POINT Screen(POINT client) {
        tab->ClientToScreen(&client);
        return client;
    }

    // Declared before the form and the control, so it is built before them and destroyed after
    // them.
    CPelmarApp app;
    TabTestForm form;
    std::unique_ptr<CxTab> tab;
    std::vector<Note> notes;
    std::vector<Note> hovers;
};

// Whether the call throws the framework's invalid-argument exception, which is deleted.
template <class F> bool ThrowsInvalidArg(F&& call) {
    // An exception of another type is not caught here and fails the test, so true stands for this
    // one class and false for no exception at all.
    try {
        call();
    } catch (CInvalidArgException* e) {
        // Framework exceptions are thrown as pointers, and the one who catches has to release
        // them.
        e->Delete();
        return true;
    }
    return false;
}

TEST_F(CxTabTest, ThereIsNoCurrentTabBeforeTheWindowAndTheFirstAfterCreate) {
    tab = std::make_unique<CxTab>();
    tab->AddTab(u"Первая", RUNTIME_CLASS(TabTestPage));
    tab->AddTab(u"Вторая", RUNTIME_CLASS(TabTestPage));
    // Adding tabs to a control without a window makes neither a selection nor a page.
    EXPECT_EQ(tab->GetCurSel(), -1);
    EXPECT_EQ(TabTestPage::s_created, 0);
    ASSERT_TRUE(tab->Create(&form, CRect(10, 10, 310, 210), 77, WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_EQ(TabTestPage::s_created, 1);
    EXPECT_EQ(Page(1), nullptr); // pages of other tabs wait for their first selection
    EXPECT_EQ(tab->GetCoParent(), static_cast<CCoWnd*>(&form));
    // The two parents of a page differ: its co-parent is the control, while its window is a child
    // of the form and so a sibling of the control's window. Clipping, showing, hiding and
    // destruction order in the later tests follow from this.
    EXPECT_EQ(Page(0)->GetCoParent(), static_cast<CCoWnd*>(tab.get()));
    EXPECT_EQ(Page(0)->GetParent(), &form);
}

TEST_F(CxTabTest, CreateNeedsAParentWithACoWindow) {
    // Has a window but no CCoWnd part, which is the one thing Create misses here. It must return
    // FALSE and leave no handle behind.
    CWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, kClass, u"plain", WS_POPUP, CRect(0, 0, 200, 200), nullptr, 0));
    CxTab t;
    EXPECT_FALSE(t.Create(&plain, CRect(0, 0, 100, 100), 1, WS_CHILD));
    EXPECT_EQ(t.m_hWnd, nullptr);
    plain.DestroyWindow();
}

TEST_F(CxTabTest, ATemplateWindowIsReplacedInPlaceWithItsStateRestored) {
    {
        // This control exists to leave a state behind: its window is destroyed with the placement
        // at 2, under the same name the control below uses.
        CxTab first;
        first.SetStateVariableName(u"TemplateTab");
        ASSERT_TRUE(first.Create(&form, CRect(0, 0, 50, 50), 5, WS_CHILD));
        first.SetPlace(2);
        first.DestroyWindow();
    }
    // Stands in the form as a dialog template would create it: a window of another class with an
    // id, a size and a visible style that the control has to take over.
    HWND h = ::CreateWindowEx(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 20, 30, 200, 100, form.m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(55)), nullptr, nullptr);
    tab = std::make_unique<CxTab>();
    // Name and own style are given before SubclassWindow, because the replacement window is made
    // later on its own, with no further call from here.
    tab->SetStateVariableName(u"TemplateTab");
    tab->PreSetStyle(0x40);
    ASSERT_TRUE(tab->SubclassWindow(h));
    // Subclassing itself just hides the template window. Until the messages have run, the control
    // has no current tab and the old window still exists.
    EXPECT_FALSE(::IsWindowVisible(h));
    EXPECT_EQ(tab->GetCurSel(), -1);
    platform::test::RunUntilIdle();
    ASSERT_NE(tab->m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_TRUE(PelmarAfxCompareClassName(tab->m_hWnd, u"STATIC") == FALSE);
    EXPECT_EQ(tab->GetDlgCtrlID(), 55);
    CRect rc;
    tab->GetWindowRect(&rc);
    form.ScreenToClient(&rc);
    // The template lay at (20, 30) and measured 200 by 100, so in form coordinates it ends at
    // (220, 130).
    EXPECT_EQ(rc, CRect(20, 30, 220, 130));
    EXPECT_TRUE(tab->IsWindowVisible());
    // The placement sits in the lowest two bits of the own style: 0x40 given before and 2 from the
    // state make 0x42.
    EXPECT_EQ(tab->GetOwnStyle(), 0x40u | 2u); // own style given before, placement from the state
    // The layout follows the restored placement: the strip along the right side.
    ASSERT_NE(tab->GetLayout(), nullptr);
    EXPECT_EQ(tab->GetLayout()->m_nPlace, 2);
    // The strip ends at the right edge of the control's client area, which is 200 wide.
    EXPECT_EQ(tab->GetLayout()->m_rcStrip.right, 200);
}

TEST_F(CxTabTest, SelectingShowsTheNewPageOverThePageAreaAndHidesTheOld) {
    Make({u"Первая", u"Вторая", u"Третья"});
    tab->SetCurSel(2);
    EXPECT_EQ(tab->GetCurSel(), 2);
    EXPECT_TRUE(Shown(2));
    EXPECT_FALSE(Shown(0));
    EXPECT_EQ(Page(1), nullptr);
    CRect area;
    // The area comes in the control's client coordinates and the page's rectangle in screen
    // coordinates, so one has to be converted before they can be compared.
    tab->GetClientArea(area);
    tab->ClientToScreen(&area);
    CRect placed;
    Page(2)->GetWindowRect(&placed);
    EXPECT_EQ(placed, area);
    // Guards the comparison above, which two empty rectangles would pass as well.
    EXPECT_FALSE(area.IsRectEmpty());

    // The order is the contract: the parent is asked, then the page being left, and after both
    // agree the new page hears of its showing before and after it. The parent is told last. Each
    // note carries the old index 0 and the new index 2.
    const std::vector<Note> expected = {
        {"parent", tcnSelChanging, 0, 2}, {"page", tcnPageLeaving, 0, 2},  {"page", tcnPageShowing, 0, 2},
        {"page", tcnPageShown, 0, 2},     {"parent", tcnSelChanged, 0, 2},
    };
    EXPECT_EQ(notes, expected);

    // Back to the first: its page is kept, not made again.
    tab->SetCurSel(0);
    // Still two: the page of tab 0, made by Create, and that of tab 2. Tab 1 was never selected.
    EXPECT_EQ(TabTestPage::s_created, 2);
    EXPECT_TRUE(Shown(0));
    EXPECT_FALSE(Shown(2));
    // Ignored: the current tab, -1, out of range.
    notes.clear();
    for (int n : {0, -1, 3, 100})
        tab->SetCurSel(n);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(tab->GetCurSel(), 0);
}

TEST_F(CxTabTest, AVetoedChangeLeavesEverythingAsItWas) {
    struct Case {
        const char* who;
        std::vector<UINT> codes;
    };
    // The parent is asked first, so its refusal leaves one code. A refusal by the page leaves two,
    // as the parent has agreed by then.
    const Case cases[] = {{"parent", {tcnSelChanging}}, {"page", {tcnSelChanging, tcnPageLeaving}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        // A new control for each case, so a veto set on a page disappears with that page. The veto
        // on the form has to be taken back at the end of the loop.
        Make({u"Первая", u"Вторая"});
        if (std::string(c.who) == "parent")
            form.veto = 1;
        else
            Page(0)->veto = 1;
        tab->SetCurSel(1);
        EXPECT_EQ(tab->GetCurSel(), 0);
        EXPECT_TRUE(Shown(0));
        // The new page is not even created before both have agreed.
        EXPECT_EQ(Page(1), nullptr);
        std::vector<UINT> codes;
        for (const Note& n : notes)
            codes.push_back(n.code);
        EXPECT_EQ(codes, c.codes);
        form.veto = 0;
    }
}

TEST_F(CxTabTest, RemovingATabSelectsItsNeighbour) {
    struct Case {
        int count;
        int current;
        int removed;
        int selected;
    };
    // In the last row tab 0 is current and tab 2 of three is removed. The selection does not stay
    // at 0 but goes to 1, the new last tab, just as if the removed tab had been the current one.
    const Case cases[] = {
        {1, 0, 0, -1}, // the only one: nothing is current
        {3, 2, 2, 1},  // the last: the new last
        {3, 1, 1, 1},  // a middle one: the one that moved into its place
        {3, 0, 2, 1},  // another tab than the current still moves the selection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " tabs, remove " << c.removed);
        std::vector<const char16_t*> names = {u"А", u"Б", u"В"};
        tab = std::make_unique<CxTab>();
        for (int i = 0; i < c.count; ++i)
            tab->AddTab(names[static_cast<size_t>(i)], RUNTIME_CLASS(TabTestPage));
        ASSERT_TRUE(tab->Create(&form, CRect(10, 10, 310, 210), 77, WS_CHILD | WS_VISIBLE));
        tab->SetCurSel(c.current);
        // Cleared after the selection, so that the notes read below come from the removal alone.
        notes.clear();
        // The return value is the index of the new current tab, counted after the removal, or -1
        // when the list is empty.
        EXPECT_EQ(tab->RemoveTab(c.removed), c.selected);
        EXPECT_EQ(tab->GetItemCount(), c.count - 1);
        bool reloaded = false;
        for (const Note& n : notes)
            reloaded = reloaded || (n.who == "parent" && n.code == tcnReloaded);
        // The parent gets tcnReloaded when the last tab goes; with tabs left it must not come.
        EXPECT_EQ(reloaded, c.count == 1);
        if (c.selected != -1) {
            EXPECT_TRUE(Shown(c.selected));
        }
    }
    // Two tabs are left from the last case, so 5 lies outside the list.
    EXPECT_TRUE(ThrowsInvalidArg([&] { tab->RemoveTab(5); }));
}

TEST_F(CxTabTest, APageGoingWithItsTabFindsItGoneAndTheOthersInPlace) {
    tab = std::make_unique<CxTab>();
    for (const char16_t* c : {u"А", u"Б", u"В"})
        tab->AddTab(c, RUNTIME_CLASS(TabAskingPage));
    ASSERT_TRUE(tab->Create(&form, CRect(10, 10, 310, 210), 77, WS_CHILD | WS_VISIBLE));
    // Each tab is selected once because a page exists only after its first selection, and a page
    // without a window would get no WM_DESTROY and ask nothing. Tab 0 ends up as the current one.
    for (int i : {2, 1, 0})
        tab->SetCurSel(i);
    // Set after the set-up, so just the removal and the final destruction are recorded.
    TabAskingPage::s_pStrip = tab.get();
    TabAskingPage::s_found.clear();
    tab->RemoveTab(1);
    // Not found (-1), among the two tabs left.
    EXPECT_EQ(TabAskingPage::s_found, std::vector<int>{-10 + 2});
    EXPECT_EQ(tab->GetItemCount(), 2);
    // The tab behind the removed one has moved from index 2 to 1.
    EXPECT_EQ(CString(tab->GetItemText(1)), CString(u"В"));
    // The strip going takes every page along; none finds a tab.
    TabAskingPage::s_found.clear();
    // The pages put their questions while the control is being destroyed, through the static
    // pointer. It therefore has to be cleared after this line, not before.
    tab.reset();
    TabAskingPage::s_pStrip = nullptr;
    EXPECT_EQ(TabAskingPage::s_found.size(), 2u);
    // Only the sign is checked: how many tabs the control still counts at that moment is left
    // open.
    for (int found : TabAskingPage::s_found)
        EXPECT_LT(found, 0);
}

TEST_F(CxTabTest, IndexesOutsideTheListAreRefused) {
    // With one tab, 0 is the single valid index: 1 is the first beyond it and -1 the last before
    // it.
    Make({u"Первая"});
    EXPECT_TRUE(ThrowsInvalidArg([&] { tab->GetTab(1); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { tab->GetItemText(-1); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { tab->EnableTab(2, FALSE); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { tab->SetTabBgColor(1, 0); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { tab->CreateTabWindow(1); }));
    // The overload taking a co-window refuses in the same way one that is no page of any tab, here
    // the form itself.
    EXPECT_TRUE(ThrowsInvalidArg([&] { tab->SetItemText(static_cast<CCoWnd*>(&form), u"x"); }));
}

TEST_F(CxTabTest, ArrowKeysGoRoundAndPassOverHiddenTabs) {
    Make({u"А", u"Б", u"В", u"Г"});
    struct Case {
        int from;
        int vk;
        int to;
    };
    // Left and up go back, right and down go forward, and both pairs work although the strip lies
    // along the top. From 0 back leads to 3, from 3 forward to 0.
    const Case cases[] = {{0, VK_LEFT, 3}, {3, VK_RIGHT, 0}, {1, VK_UP, 0}, {1, VK_DOWN, 2}, {3, VK_DOWN, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " key " << c.vk);
        tab->SetCurSel(c.from);
        Key(c.vk);
        EXPECT_EQ(tab->GetCurSel(), c.to);
    }
    // With tab 1 hidden, the step right from 0 lands on 2.
    tab->EnableTab(1, FALSE);
    tab->SetCurSel(0);
    Key(VK_RIGHT);
    EXPECT_EQ(tab->GetCurSel(), 2);
}

TEST_F(CxTabTest, AHiddenCurrentTabGivesWayToTheFirstShownOneWhenTabsChange) {
    Make({u"А", u"Б", u"В"});
    tab->SetCurSel(1);
    tab->EnableTab(0, FALSE);
    tab->EnableTab(1, FALSE);
    platform::test::RunUntilIdle(); // a hidden current tab must not keep the strip moving
    // Hiding the current tab does not change the selection by itself; the next change of the tab
    // list does.
    EXPECT_EQ(tab->GetCurSel(), 1);
    tab->AddTab(u"Г", RUNTIME_CLASS(TabTestPage));
    // Tabs 0 and 1 are hidden, so the first shown one is 2. The tab just added, at index 3, is not
    // the one selected.
    EXPECT_EQ(tab->GetCurSel(), 2);
    EXPECT_TRUE(Shown(2));
}

TEST_F(CxTabTest, ThePseudoTabAddsANewTabBeforeItself) {
    tab = std::make_unique<CxTab>();
    tab->EnableAddButton(RUNTIME_CLASS(TabTestPage), u"Новая", TRUE);
    ASSERT_TRUE(tab->Create(&form, CRect(10, 10, 310, 210), 77, WS_CHILD | WS_VISIBLE));
    // One real tab at 0 and the pseudo tab behind it at 1.
    ASSERT_EQ(tab->GetItemCount(), 2);
    EXPECT_EQ(CString(tab->GetItemText(1)), CString(u" * "));
    // Selecting the pseudo tab never makes it current: a new tab is inserted at its index 1, the
    // pseudo tab moves to 2, and the new tab is selected.
    tab->SetCurSel(1);
    ASSERT_EQ(tab->GetItemCount(), 3);
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_EQ(CString(tab->GetItemText(1)), CString(u"Новая"));
    EXPECT_EQ(CString(tab->GetItemText(2)), CString(u" * "));
    EXPECT_TRUE(Shown(1));
    // One page for the first tab and one for the new tab; the pseudo tab gets none.
    EXPECT_EQ(TabTestPage::s_created, 2);
}

TEST_F(CxTabTest, WithoutPagesOnlyTheNotificationsTellOfAChange) {
    Make({u"А", u"Б"}, tcsNoPages);
    // Shown by hand, since with this style the control does not do it. That the page is still
    // visible after the change proves that the control did not hide it either.
    Page(0)->ShowWindow(SW_SHOW);
    tab->SetCurSel(1);
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_TRUE(Shown(0));
    EXPECT_FALSE(Shown(1));
    std::vector<UINT> codes;
    for (const Note& n : notes)
        codes.push_back(n.code);
    // Both questions are still asked, so a change can be refused; what is missing are the two
    // notifications about showing the new page.
    EXPECT_EQ(codes, (std::vector<UINT>{tcnSelChanging, tcnPageLeaving, tcnSelChanged}));
}

TEST_F(CxTabTest, AModifiedPageGetsAStarAfterItsCaption) {
    Make({u"Карта", u"Визиты"});
    // Lets the timers started by the creation run out, so that the later steps measure the
    // modified flag alone.
    platform::test::AdvanceClock(300);
    Page(0)->SetModify(1);
    // The star does not come with SetModify itself but after a short delay, so the clock has to
    // move before the layout is read.
    platform::test::AdvanceClock(100);
    platform::test::AdvanceClock(1);
    ASSERT_NE(tab->GetLayout(), nullptr);
    EXPECT_EQ(tab->GetLayout()->m_items[0].sText, CString(u"Карта*"));
    EXPECT_EQ(tab->GetLayout()->m_items[1].sText, CString(u"Визиты"));
    EXPECT_EQ(CString(tab->GetItemText(0)), CString(u"Карта")); // the caption itself stays
    Page(0)->SetModify(0);
    platform::test::AdvanceClock(100);
    platform::test::AdvanceClock(1);
    EXPECT_EQ(tab->GetLayout()->m_items[0].sText, CString(u"Карта"));
}

// The marks are looked at once after each change of a modified flag: an idle bar keeps no timer.
TEST_F(CxTabTest, AnIdleTabBarKeepsNoTimer) {
    using platform::test::MessagesOver;
    Make({u"Карта", u"Визиты"});
    platform::test::AdvanceClock(300);
    // Counts the messages of a whole second; a timer still running would show up here.
    EXPECT_EQ(MessagesOver(1000), 0);
    Page(0)->SetModify(1);
    // The count is not checked this time: looking at the marks after the change takes messages of
    // its own.
    MessagesOver(100);
    EXPECT_EQ(tab->GetLayout()->m_items[0].sText, CString(u"Карта*"));
    EXPECT_EQ(MessagesOver(1000), 0);
    Page(0)->SetModify(0);
    MessagesOver(100);
    EXPECT_EQ(tab->GetLayout()->m_items[0].sText, CString(u"Карта"));
    EXPECT_EQ(MessagesOver(1000), 0);
}

TEST_F(CxTabTest, TheWindowTextIsTheCurrentCaption) {
    Make({u"Карта", u"Визиты"});
    tab->SetCurSel(1);
    struct Case {
        int size;
        const char16_t* text;
    };
    // The size counts the terminating null: 4 leaves room for three letters, and 1 for the null
    // alone, which gives an empty text and the answer 0.
    const Case cases[] = {{64, u"Визиты"}, {4, u"Виз"}, {1, u""}};
    for (const Case& c : cases) {
        // Filled beforehand, so a missing terminator would show as extra letters in the
        // comparison.
        char16_t buffer[64] = {u'x', u'x', u'x', u'x'};
        // The answer is the count copied.
        EXPECT_EQ(tab->SendMessage(WM_GETTEXT, static_cast<WPARAM>(c.size), reinterpret_cast<LPARAM>(buffer)),
                  CString(c.text).GetLength());
        EXPECT_EQ(CString(buffer), CString(c.text));
    }
    // The length is that of the whole caption and does not count the null.
    EXPECT_EQ(tab->SendMessage(WM_GETTEXTLENGTH), 6);
    CString sText;
    tab->GetWindowText(sText);
    EXPECT_EQ(sText, u"Визиты");

    CxTab empty;
    ASSERT_TRUE(empty.Create(&form, CRect(0, 0, 50, 50), 78, WS_CHILD));
    // Not empty at the start, so the test sees that a control without tabs still writes a
    // terminator.
    char16_t buffer[8] = {u'x'};
    EXPECT_EQ(empty.SendMessage(WM_GETTEXT, 8, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_EQ(CString(buffer), CString());
    EXPECT_EQ(empty.SendMessage(WM_GETTEXTLENGTH), 0);
}

TEST_F(CxTabTest, ALinkSelectsTheTabOfAPageClass) {
    Make({u"А", u"Б"});
    // Puts a tab without a page class in front, which moves the first page tab to index 1. A link
    // by class has to pass over it.
    tab->InsertItem(0, u"Пункт");
    struct Case {
        const char16_t* link;
        int result;
        int current;
    };
    // A link needs exactly the action and a class that some tab was made from. Without the class,
    // with a part too many, or with a class no tab has, the answer is 0 and the selection stays.
    const Case cases[] = {
        {u"CxTab=Select,TabTestPage", 1, 1}, // the first tab made from the class
        {u"CxTab=Select", 0, 1},
        {u"CxTab=Select,TabTestPage,x", 0, 1},
        {u"CxTab", 0, 1},
        {u"CxTab=", 0, 1},
        {u"CxTab=Select,CxTabTest", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << CStringA(c.link).GetString());
        // Back to the tab without a page, so that a selection left by the row before cannot pass
        // for the result of this one.
        tab->SetCurSel(0);
        CStringArrayX parts;
        parts.Add(c.link);
        EXPECT_EQ(tab->OnProcessURL(parts), c.result);
        EXPECT_EQ(tab->GetCurSel(), c.current == 1 && c.result == 1 ? 1 : 0);
    }
    CStringArrayX none;
    // An empty list is not taken as a bad link: the answer is 1, as for a link carried out.
    EXPECT_EQ(tab->OnProcessURL(none), 1);
}

TEST_F(CxTabTest, PlacementCommandsMoveTheStripAndTabItemsSelect) {
    Make({u"А", u"Б"});
    struct Case {
        UINT id;
        int place;
    };
    const Case cases[] = {
        {idTabPlaceLeft, 1}, {idTabPlaceRight, 2}, {idTabPlaceBottom, 3}, {idTabPlaceTop, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(tab->CanProcessCommand(c.id), static_cast<CCoWnd*>(tab.get()));
        tab->ProcessCommand(c.id);
        EXPECT_EQ(tab->GetPlace(), c.place);
        // After each move the state of all four commands is read: 2 for the placement in force and
        // 0 for the other three, so exactly one is marked.
        for (const Case& other : cases)
            EXPECT_EQ(tab->GetCoCommandState(other.id), other.place == c.place ? 2u : 0u);
    }
    tab->EnableWindow(FALSE);
    // A disabled control does not take its own placement commands either.
    EXPECT_EQ(tab->CanProcessCommand(idTabPlaceLeft), nullptr);
    tab->EnableWindow(TRUE);
    // Other commands are the current page's.
    EXPECT_EQ(tab->CanProcessCommand(12345), nullptr);
}

TEST_F(CxTabTest, TheContextMenuListsTheTabsAndItsChoiceSelects) {
    Make({u"Карта", u"Визиты", u"Скрытая"}, tcsCloseCommand);
    // A hidden tab must not appear in the menu; the list of items compared below leaves it out.
    tab->EnableTab(2, FALSE);
    std::vector<CString> items;
    UINT second = 0;
    // The script is set before the message is sent, because the menu runs a modal loop and
    // SendMessage does not return until that loop has ended.
    platform::test::ScriptModal(
        platform::test::kModalPopupMenu, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            const platform::test::MenuLoopDetails* d = platform::test::MenuDetails(ctx);
            if (d == nullptr)
                return 0;
            // Positions 0 and 1 are the shown tabs, 2 a separator, 3 the close command, 4 a
            // separator and 5 the placement submenu.
            for (int i = 0; i < ::GetMenuItemCount(d->menu); ++i) {
                char16_t text[64] = {};
                ::GetMenuString(d->menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
                items.emplace_back(text);
                const UINT state = ::GetMenuState(d->menu, static_cast<UINT>(i), MF_BYPOSITION);
                if (i < 2) {
                    EXPECT_EQ((state & MF_CHECKED) != 0, i == 0) << i; // the current tab is ticked
                }
                if (i == 3) {
                    EXPECT_EQ(state & MF_GRAYED, 0u);
                }
                // Only the last item has a submenu. The strip lies along the top, so its first
                // entry is ticked and its second is not.
                if (HMENU sub = ::GetSubMenu(d->menu, i)) {
                    EXPECT_EQ(::GetMenuState(sub, 0, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED),
                              static_cast<UINT>(MF_CHECKED));
                    EXPECT_EQ(::GetMenuState(sub, 1, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED), 0u);
                }
                if (i == 1)
                    second = ::GetMenuItemID(d->menu, i);
            }
            // The returned id counts as the user's choice; here it is that of the second tab.
            return static_cast<INT_PTR>(second);
        });
    // The point is in screen coordinates. The control starts at (10, 10) of a form at the screen's
    // origin, so this is (40, 40) inside it.
    tab->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tab->m_hWnd), MAKELPARAM(50, 50));
    platform::test::RunUntilIdle();
    const std::vector<CString> expected = {
        u"Карта", u"Визиты", u"", u"Закрыть текущую закладку", u"", u"Расположение закладок"};
    EXPECT_EQ(items, expected);
    EXPECT_EQ(tab->GetCurSel(), 1);

    // Closing the current tab cancels its form and removes it.
    platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                platform::test::ChooseMenuCommand(idTabCloseCurrent));
    tab->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tab->m_hWnd), MAKELPARAM(50, 50));
    platform::test::RunUntilIdle();
    // Tab 1 was current and is gone. The hidden tab still counts as an item and has moved from 2
    // to 1.
    EXPECT_EQ(tab->GetItemCount(), 2);
    EXPECT_EQ(CString(tab->GetItemText(1)), CString(u"Скрытая"));
}

TEST_F(CxTabTest, PlacementAndCurrentTabAreKeptInTheState) {
    Make({u"А", u"Б", u"В"});
    tab->SetStateVariableName(u"StateTab");
    tab->SetPlace(3);
    tab->SetCurSel(2);
    // The state is written when the window goes, so this has to come before the second control
    // reads it.
    tab->DestroyWindow();

    CxTab again;
    again.SetStateVariableName(u"StateTab");
    // Works without a window and brings back the placement; the answer 1 tells that a state was
    // found under the name.
    EXPECT_EQ(again.RestoreState(), 1);
    EXPECT_EQ(again.GetPlace(), 3);
    for (const char16_t* c : {u"А", u"Б", u"В"})
        again.AddTab(c, RUNTIME_CLASS(TabTestPage));
    ASSERT_TRUE(again.Create(&form, CRect(10, 10, 310, 210), 79, WS_CHILD | WS_VISIBLE | 3));
    // The selection comes back in a step of its own, because index 2 means something only once the
    // tabs and the window exist.
    again.RestoreSelect();
    EXPECT_EQ(again.GetCurSel(), 2);
    again.DestroyWindow();
}

TEST_F(CxTabTest, CalcOffsetBringsARangeIntoView) {
    struct Case {
        int a, b, c, d, offset;
    };
    // The view is a to b, the range c to d, and the result is how far to scroll. Past the end: 260
    // - 200 = 60 and 320 - 200 = 120. The long range measures 390 against a view of 194, so its
    // start counts: 210 - 6 = 204. Before the start: -40 - 6 = -46.
    const Case cases[] = {
        {6, 200, 50, 100, 0},    // inside
        {6, 200, 150, 260, 60},  // past the end: forward by the overhang
        {6, 200, 300, 320, 120}, // far past the end
        {6, 200, 210, 600, 204}, // longer than the view: its start goes to the view's start
        {6, 200, -40, 10, -46},  // before the start: back
    };
    for (const Case& c : cases)
        EXPECT_EQ(CxTab::CalcOffset(c.a, c.b, c.c, c.d), c.offset)
            << c.a << " " << c.b << " " << c.c << " " << c.d;
}

TEST_F(CxTabTest, TheStripLiesAlongItsSideAndThePageFillsTheRest) {
    // The thickness of the strip for text along it: the text height and 12 pixels more. It is
    // computed because the height depends on the font.
    const int T = GetMetrics(gmTextHeight) + 12;
    struct Case {
        int place;
        CRect strip;
        CRect page;
    };
    // The control measures 300 by 200. The page keeps 1 pixel from the three outer edges and 3
    // from the strip, so with the strip on top it runs from T + 3 to 199.
    const Case cases[] = {
        {0, {0, 0, 300, T}, {1, T + 3, 299, 199}},
        {3, {0, 200 - T, 300, 200}, {1, 1, 299, 200 - T - 3}},
        {1, {0, 0, T, 200}, {T + 3, 1, 299, 199}},
        {2, {300 - T, 0, 300, 200}, {1, 1, 300 - T - 3, 199}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        Make({u"Карта", u"Визиты"}, static_cast<DWORD>(c.place));
        ASSERT_NE(tab->GetLayout(), nullptr);
        EXPECT_EQ(tab->GetLayout()->m_rcStrip, c.strip);
        EXPECT_EQ(tab->GetLayout()->m_rcPage, c.page);
        CRect strip;
        EXPECT_TRUE(tab->GetTabPlaceRect(strip));
        EXPECT_EQ(strip, c.strip);
        // The first tab starts 6 pixels after the strip's start once the strip settled.
        const CRect first = tab->GetLayout()->m_items[0].rect;
        // Along the top and bottom the tabs run from left to right, at the sides from top to
        // bottom, so the distance is read on a different axis.
        EXPECT_EQ(c.place == 0 || c.place == 3 ? first.left : first.top, 6);
        // Hit codes: the page, the first tab, the menu button, nothing.
        EXPECT_EQ(tab->HitTest(c.page.CenterPoint()), static_cast<UINT>(tabHitPage));
        EXPECT_EQ(tab->HitTest(first.CenterPoint()), static_cast<UINT>(tabHitTab));
        // HitTest leaves the index of the tab it found in the layout, so this has to be read
        // before the next hit test.
        EXPECT_EQ(tab->GetLayout()->m_nHitTab, 0);
        const CRect menu = tab->GetLayout()->m_buttons.at(tabHitMenu);
        EXPECT_EQ(tab->HitTest(menu.CenterPoint()), static_cast<UINT>(tabHitMenu));
        EXPECT_EQ(menu.Width(), T - 6);
        EXPECT_EQ(tab->HitTest(CPoint(500, 500)), static_cast<UINT>(tabHitNothing));
    }
    CxTab none;
    // Not empty on entry, so the test sees that a control without a window clears the rectangle as
    // well as returning FALSE.
    CRect r(1, 1, 2, 2);
    EXPECT_FALSE(none.GetTabPlaceRect(r));
    EXPECT_TRUE(r.IsRectEmpty());
}

TEST_F(CxTabTest, LongCaptionsAcrossASideStripAreShortened) {
    // Placement 1 is the left side. With horizontal text the length of the captions sets the width
    // of the strip, which is why they are limited.
    Make({u"Короткая", u"Очень длинное название закладки"}, 1 | tcsHorzText);
    ASSERT_NE(tab->GetLayout(), nullptr);
    EXPECT_EQ(tab->GetLayout()->m_items[0].sText, CString(u"Короткая"));
    EXPECT_EQ(tab->GetLayout()->m_items[1].sText, CString(u"Очень длинное название") + u"...");
    // The strip is as wide as the widest tab; with 0x100 it never narrows.
    Make({u"Очень длинное название закладки"}, 1 | tcsHorzText | tcsKeepWidest);
    const int wide = tab->GetLayout()->m_nStrip;
    // The caption is changed after the width was noted. With the keep flag the strip stays as wide
    // as it was for the long caption; the control made below without the flag narrows.
    tab->SetItemText(0, u"А");
    tab->UpdateTab();
    platform::test::RunUntilIdle();
    EXPECT_EQ(tab->GetLayout()->m_nStrip, wide);
    Make({u"Очень длинное название закладки"}, 1 | tcsHorzText);
    tab->SetItemText(0, u"А");
    tab->UpdateTab();
    platform::test::RunUntilIdle();
    EXPECT_LT(tab->GetLayout()->m_nStrip, wide);
}

TEST_F(CxTabTest, ALongStripScrollsToTheCurrentTabAndStopsAtItsEnds) {
    std::vector<CString> names;
    for (int i = 0; i < 12; ++i)
        names.push_back(CString(u"Закладка номер ") + CString(std::to_string(i).c_str()));
    tab = std::make_unique<CxTab>();
    for (const CString& n : names)
        tab->AddTab(n, RUNTIME_CLASS(TabTestPage));
    ASSERT_TRUE(tab->Create(&form, CRect(10, 10, 310, 210), 77, WS_CHILD | WS_VISIBLE));
    platform::test::RunUntilIdle();
    const CxTab::DATA* d = tab->GetLayout();
    // The buttons lie at the strip's end, so the tabs have the room up to this edge.
    const int buttons = d->m_buttons.at(tabHitButtons).left;
    EXPECT_EQ(d->m_items[0].rect.left, 6);

    tab->SetCurSel(11);
    platform::test::RunUntilIdle();
    // Fetched again rather than going on with the pointer taken before the selection.
    d = tab->GetLayout();
    const CRect last = d->m_items[11].rect;
    // The selected tab has to end between 5 and 3 pixels before the buttons: in view, but not
    // scrolled further than needed.
    EXPECT_LE(last.right, buttons - 3);
    EXPECT_GE(last.right, buttons - 3 - 2);

    // Forward stops when the last tab ends 6 pixels before the buttons; back at 6 after the start.
    for (int i = 0; i < 100; ++i)
        tab->OnScrollTab(10);
    platform::test::RunUntilIdle();
    EXPECT_EQ(tab->GetLayout()->m_items[11].rect.right, buttons - 6);
    // Up to 2000 pixels back in steps of 10, far more than needed; the extra steps check that the
    // strip stops and does not run past its start.
    for (int i = 0; i < 200; ++i) {
        tab->OnScrollTab(-10);
        platform::test::RunUntilIdle();
    }
    EXPECT_EQ(tab->GetLayout()->m_items[0].rect.left, 6);
}

TEST_F(CxTabTest, APressOnATabNotifiesAndSelects) {
    Make({u"Карта", u"Визиты"});
    const CRect second = tab->GetLayout()->m_items[1].rect;
    platform::test::Click(Screen(second.CenterPoint()));
    platform::test::RunUntilIdle();
    EXPECT_EQ(tab->GetCurSel(), 1);
    ASSERT_FALSE(notes.empty());
    // The click is reported before any notification of the change. Its first number is the tab,
    // its second the hit code.
    EXPECT_EQ(notes.front(), (Note{"parent", tcnTabClicked, 1, static_cast<int>(tabHitTab)}));
}

TEST_F(CxTabTest, ThePageShowsThroughTheControlAndExcludedControlsStayAbove) {
    CWnd over;
    // A control of the form lying over the page area.
    ASSERT_TRUE(over.Create(kClass, u"over", WS_CHILD | WS_VISIBLE, CRect(200, 150, 240, 170), &form, 401));
    tab = std::make_unique<CxTab>();
    // Named by its id before the control has a window, so the first painting already leaves it
    // out.
    tab->ExcludeClipControl(401, 0);
    tab->AddTab(u"Карта", RUNTIME_CLASS(TabTestPage));
    tab->AddTab(u"Визиты", RUNTIME_CLASS(TabTestPage));
    tab->SetTabBgColor(0, RGB(0, 120, 255));
    ASSERT_TRUE(tab->Create(&form, CRect(10, 10, 310, 210), 77, WS_CHILD | WS_VISIBLE));
    // The page is a sibling of this control, and whichever is higher in the order covers the
    // other; it has to be on top for the picture to mean something.
    over.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    platform::test::RunUntilIdle();
    ExpectDrawnWindowSound(form.m_hWnd);
    // The form is drawn, but its points are addressed from the control's corner, so the layout's
    // rectangles can be used as they are.
    const statictest::ClientPicture p(form.m_hWnd, tab->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        form.m_hWnd, (statictest::PictureFolder() / "CxTab.png").string().c_str()));
    CRect area;
    tab->GetClientArea(area);
    // The page's own colour inside the page area, except where the excluded control lies.
    EXPECT_EQ(p.At(area.left + 5, area.top + 5), kPageColor);
    EXPECT_EQ(p.At(area.right - 5, area.bottom - 5), kPageColor);
    // The control above starts at (200, 150) of the form and the tab at (10, 10), so the point
    // five pixels inside is (195, 145).
    EXPECT_NE(p.At(200 - 10 + 5, 150 - 10 + 5), kPageColor);
    // The frame in the frame colour, the strip in the light dialog colour.
    const COLORREF frame = app.GetColor(static_cast<DWORD>(clrFrame) | static_cast<DWORD>(clrmeDark));
    const CRect page = tab->GetLayout()->m_rcFrame;
    EXPECT_EQ(p.At(page.left, page.CenterPoint().y), frame);
    const CRect menu = tab->GetLayout()->m_buttons.at(tabHitButtons);
    EXPECT_EQ(p.At(menu.left + 1, 1),
              app.GetColor(static_cast<DWORD>(clrDialog) | static_cast<DWORD>(clrmeLight)));
    // A current tab with a background colour: a band of its tint on the page side.
    const CRect first = tab->GetLayout()->m_items[0].rect;
    const COLORREF dialog = app.GetColor(clrDialog);
    // The strip is on top, so the page side of the tab is its lower edge. The tint shows there,
    // while the upper corner keeps the plain dialog colour.
    EXPECT_NE(p.At(first.CenterPoint().x, first.bottom - 4), dialog);
    EXPECT_EQ(p.At(first.left + 2, first.top + 3), dialog);
    over.DestroyWindow();
}

TEST_F(CxTabTest, RemovingOwnedPagesDestroysThemAndOthersAreLeftToTheirOwners) {
    // Comes from new because the control takes it over through the 1 in AddTab. The handle is
    // saved below, as the pointer must not be used once the tab has been removed.
    auto* own = new TabTestPage;
    TabTestPage kept;
    ASSERT_TRUE(kept.CreateEx(0, kClass, u"kept", WS_CHILD, CRect(0, 0, 10, 10), &form, 0));
    ASSERT_TRUE(own->CreateEx(0, kClass, u"own", WS_CHILD, CRect(0, 0, 10, 10), &form, 0));
    HWND hOwn = own->m_hWnd;
    Make({});
    tab->AddTab(u"Своя", own, 1);
    tab->AddTab(u"Чужая", &kept, 0);
    // A page the control does not own still gets it as its co-parent.
    EXPECT_EQ(kept.GetCoParent(), static_cast<CCoWnd*>(tab.get()));
    EXPECT_EQ(tab->FindTab(&kept), 1);
    // Both tabs hold a page of this class; the second argument gets the search past the one at
    // index 0.
    EXPECT_EQ(tab->FindTab(RUNTIME_CLASS(TabTestPage), 1), 1);
    tab->RemoveTab(0);
    EXPECT_FALSE(::IsWindow(hOwn));
    tab.reset();
    // Neither the tab's removal nor the control's end touches the window of a page added with 0.
    EXPECT_TRUE(::IsWindow(kept.m_hWnd));
}

TEST_F(CxTabTest, TheHoverTimerTellsTheParentWhatIsUnderTheMouse) {
    Make({u"Карта", u"Визиты"});
    const CRect second = tab->GetLayout()->m_items[1].rect;
    platform::test::MouseMove(Screen(second.CenterPoint()));
    platform::test::RunUntilIdle();
    platform::test::AdvanceClock(10); // the system's shortest timer period
    ASSERT_FALSE(hovers.empty());
    // Here the hit code comes first and the tab second, the other way round than in the click
    // notification.
    EXPECT_EQ(hovers.back(), (Note{"parent", tcnHover, static_cast<int>(tabHitTab), 1}));
    EXPECT_EQ(tab->GetLayout()->m_rcHot, second);
    // Away from the control the timer stops after telling "nothing".
    platform::test::MouseMove(CPoint(390, 290));
    // The pointer now lies outside the control, which ends at (310, 210). The message with a point
    // far outside is sent by hand so the control looks at the position again.
    tab->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(1000, 1000));
    platform::test::AdvanceClock(60);
    ASSERT_FALSE(hovers.empty());
    EXPECT_EQ(hovers.back().first, static_cast<int>(tabHitNothing));
    // After the last tick the number must stay the same over 200 milliseconds, which shows that
    // the timer has ended.
    const size_t n = hovers.size();
    platform::test::AdvanceClock(200);
    EXPECT_EQ(hovers.size(), n);
}

TEST_F(CxTabTest, HoldingAScrollButtonMovesTheStripTenPixelsATick) {
    std::vector<CString> names;
    for (int i = 0; i < 12; ++i)
        names.push_back(CString(u"Закладка номер ") + CString(std::to_string(i).c_str()));
    tab = std::make_unique<CxTab>();
    for (const CString& n : names)
        tab->AddTab(n, RUNTIME_CLASS(TabTestPage));
    ASSERT_TRUE(tab->Create(&form, CRect(10, 10, 310, 210), 77, WS_CHILD | WS_VISIBLE));
    platform::test::RunUntilIdle();
    const CRect forward = tab->GetLayout()->m_buttons.at(tabHitForward);
    // The position of the first tab serves as the measure: scrolling forward moves it to the left,
    // so the difference grows.
    const int start = tab->GetLayout()->m_items[0].rect.left;
    platform::test::MouseMove(Screen(forward.CenterPoint()));
    platform::test::MouseDown(Screen(forward.CenterPoint()));
    platform::test::RunUntilIdle();
    platform::test::AdvanceClock(1);
    for (int i = 0; i < 3; ++i)
        platform::test::AdvanceClock(10);
    const int moved = start - tab->GetLayout()->m_items[0].rect.left;
    // Three ticks of ten pixels are the least. More may have come with the press itself, so the
    // test asks for at least 30 and for whole steps.
    EXPECT_GE(moved, 30);
    EXPECT_EQ(moved % 10, 0);
    EXPECT_EQ(tab->GetCurSel(), 0); // scrolling does not select
    platform::test::MouseUp(Screen(forward.CenterPoint()));
    platform::test::RunUntilIdle();
    const int after = tab->GetLayout()->m_items[0].rect.left;
    platform::test::AdvanceClock(100);
    // Once the button is released no tick may follow, or the strip would have moved during these
    // 100 milliseconds.
    EXPECT_EQ(tab->GetLayout()->m_items[0].rect.left, after);
}

TEST_F(CxTabTest, ActivatingAPageSelectsItsTabAndShowingFollowsTheControl) {
    TabTestPage kept;
    ASSERT_TRUE(kept.CreateEx(0, kClass, u"kept", WS_CHILD, CRect(0, 0, 10, 10), &form, 0));
    Make({u"Карта"});
    tab->AddTab(u"Чужая", &kept, 0);
    // The request comes from the page; the control, as its co-parent, answers by selecting the tab
    // that holds it.
    kept.CoActivateWindow(nullptr);
    EXPECT_EQ(tab->GetCurSel(), 1);
    EXPECT_TRUE(kept.IsWindowVisible());
    // Windows does not hide the page by itself, since the page is a child of the form and not of
    // the control. The control has to pass its own hiding and showing on.
    tab->ShowWindow(SW_HIDE);
    EXPECT_FALSE(kept.IsWindowVisible());
    tab->ShowWindow(SW_SHOW);
    EXPECT_TRUE(kept.IsWindowVisible());
    // The page is a local object and would be destroyed before the fixture's control, which still
    // refers to it; so the control goes first.
    tab.reset();
}

TEST_F(CxTabTest, ChangingOwnStyleBitsLaysTheControlOutAgain) {
    Make({u"Карта"});
    // A bit of the own style goes through the same call as window styles, but ends up in
    // GetOwnStyle.
    EXPECT_TRUE(tab->ModifyStyle(0, tcsNoFrame));
    EXPECT_EQ(tab->GetOwnStyle(), static_cast<DWORD>(tcsNoFrame));
    platform::test::RunUntilIdle();
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), (Note{"parent", tcnReloaded, 0, 0}));
    // Window style bits go to the window and leave the own style alone.
    tab->ModifyStyle(0, WS_DISABLED);
    EXPECT_FALSE(tab->IsWindowEnabled());
    EXPECT_EQ(tab->GetOwnStyle(), static_cast<DWORD>(tcsNoFrame));
}

TEST_F(CxTabTest, AnOwnedPageThatDeletesItselfIsDeletedOnce) {
    TabViewPage::s_deleted = 0;
    tab = std::make_unique<CxTab>();
    tab->AddTab(u"Вид", RUNTIME_CLASS(TabViewPage));
    tab->AddTab(u"Вид 2", RUNTIME_CLASS(TabViewPage));
    ASSERT_TRUE(tab->Create(&form, CRect(10, 10, 310, 210), 77, WS_CHILD | WS_VISIBLE));
    tab->SetCurSel(1);
    // The page deletes itself when its window is destroyed, so the control must not delete it
    // again after that.
    tab->RemoveTab(0);
    EXPECT_EQ(TabViewPage::s_deleted, 1);
    tab.reset();
    EXPECT_EQ(TabViewPage::s_deleted, 2);

    // The form's window goes first and takes the page along.
    tab = std::make_unique<CxTab>();
    tab->AddTab(u"Вид", RUNTIME_CLASS(TabViewPage));
    ASSERT_TRUE(tab->Create(&form, CRect(10, 10, 310, 210), 77, WS_CHILD | WS_VISIBLE));
    // The page is a child of the form's window, so it is destroyed and deletes itself while the
    // control object lives on. The reset below must find that the page is gone: the count stays at
    // 3.
    form.DestroyWindow();
    EXPECT_EQ(TabViewPage::s_deleted, 3);
    tab.reset();
    EXPECT_EQ(TabViewPage::s_deleted, 3);
}

} // namespace

namespace {

// One template serves both the dialog and the form view in the test below.
constexpr UINT kTitledPageDlg = 9479;
// A child style without any items, since the test needs a window with a title to ask for and
// nothing inside it.
const DLGTEMPLATE kTitledPage{.style = WS_CHILD,
                              .exStyle = 0,
                              .x = 0,
                              .y = 0,
                              .cx = 100,
                              .cy = 60,
                              .caption = u"",
                              .fontName = u"MS Shell Dlg",
                              .pointSize = 8,
                              .items = nullptr,
                              .itemCount = 0};
// Registered when the program's static objects are built, so the template can be found before the
// first test runs.
const platform::DialogRegistration s_titledPage(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                                kTitledPageDlg, kTitledPage);

class CTitledView : public CxFormView {
public:
    CTitledView() : CxFormView(kTitledPageDlg) {}
    int IsUseOkToSelect() override { return 0; }
    // Returns the field as it is now, so the test can change the title between two updates without
    // telling the control.
    CString GetTitle() override { return title; }
    CString title;
    void PostNcDestroy() override {} // a member of the test, not deleted with its window
};

} // namespace

TEST_F(CxTabTest, CaptionsFollowTheTitlesOfDialogAndFormViewPages) {
    CxDialog dialog(kTitledPageDlg, &form);
    ASSERT_TRUE(dialog.Create(kTitledPageDlg, &form));
    CTitledView view;
    ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 100, 60), &form, 1, nullptr));
    Make({});
    tab->AddTab(u"Диалог", &dialog, 0);
    tab->AddTab(u"Форма", &view, 0);
    // The two pages give their titles in different ways: the dialog has one set, the view answers
    // through its override. UpdateTab reads both and puts them into the captions.
    dialog.SetTitle(u"Карточка клиента");
    view.title = u"Визиты";
    tab->UpdateTab();
    EXPECT_EQ(CString(tab->GetItemText(0)), u"Карточка клиента");
    EXPECT_EQ(CString(tab->GetItemText(1)), u"Визиты");
    // An empty title leaves the caption as it is.
    view.title.Empty();
    tab->UpdateTab();
    EXPECT_EQ(CString(tab->GetItemText(1)), u"Визиты");
    // Neither page belongs to the control, and both are local objects, so the control has to let
    // go of them before their windows are destroyed.
    tab.reset();
    view.DestroyWindow();
    dialog.DestroyWindow();
}
