// The tree tab: pages shown on the placeholder as their items are selected, the parent and the page
// being left asked first, pages made from classes on first selection and destroyed with their items.

#include "pelmarlib/forms/CxTreeTab.h"

#include <iterator>
#include <vector>

#include "platform/base/res/ResourceRegistry.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"

namespace {

// These tests drive a tree control whose items carry dialog pages, inside a plain host window or a
// form built from a template. Inserting items and changing the selection makes the tree tab
// create, place, show and leave pages, and it tells the host and the pages through WM_NOTIFY. The
// host and the page class both append those notifications to one shared list, so a test can
// compare the exact order across windows. Static counters on the page class record deletions and
// hold the answer to a leave request. The fixture resets this shared state before building the
// windows, then takes the tree tab down ahead of its host.
constexpr UINT kTreePageDlg = 9590;
constexpr UINT kTreeId = 100;
constexpr UINT kPlaceId = 101;

// An empty child template: a page needs no controls here, just a window that can be placed, shown
// and asked.
const DLGTEMPLATE kTreePage{
    WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 100, 80, nullptr, u"MS Shell Dlg", 8, nullptr, 0};
constexpr UINT kTreeFormDlg = 9591;
const DLGITEMTEMPLATE kTreeFormItems[] = {
    {u"SysTreeView32", u"", kTreeId, WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS, 0, 5, 5, 80, 150},
    {u"STATIC", u"", kPlaceId, WS_VISIBLE | SS_LEFT, 0, 90, 5, 150, 150},
};
const DLGTEMPLATE kTreeForm{
    WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 250, 160, u"Карта", u"MS Shell Dlg", 8, kTreeFormItems,
    std::size(kTreeFormItems)};
const platform::DialogRegistration s_treeForm(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                              kTreeFormDlg, kTreeForm);
const platform::DialogRegistration s_treePage(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                              kTreePageDlg, kTreePage);

// The sender is kept as a bare address and compared by identity. It is not dereferenced, so a note
// may outlive the window that made it.
struct Note {
    const void* who;
    UINT code;
    bool operator==(const Note&) const = default;
};
// One list for the host and all pages. Separate lists would prove what each received, but not that
// the parent was asked before the page.
std::vector<Note> g_notes;

// Gives the notification code when the message comes from the given tree, otherwise 0. The message
// is tested first because lParam points to an NMHDR just for WM_NOTIFY; reading it for another
// message would follow a meaningless pointer.
UINT TreeTabCode(HWND hTree, UINT message, LPARAM lParam) {
    if (message != WM_NOTIFY)
        return 0;
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    return hdr->hwndFrom == hTree ? hdr->code : 0;
}

} // namespace

namespace treetabtest {

class CTreePage : public CxDialog {
    DECLARE_DYNCREATE(CTreePage)
public:
    CTreePage() : CxDialog(kTreePageDlg) {}
    ~CTreePage() override { ++s_deleted; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            // Both codes are answered here and do not reach CxDialog. A nonzero answer to
            // ttnPageLeave is a refusal, while ttnPageShow is always answered with 0.
            if (hdr->code == ttnPageShow || hdr->code == ttnPageLeave) {
                g_notes.push_back({this, hdr->code});
                return hdr->code == ttnPageLeave ? s_refuseLeave : 0;
            }
        }
        if (message == WM_COMMAND && LOWORD(wParam) == 7001) {
            ++commands;
            return 0;
        }
        return CxDialog::WindowProc(message, wParam, lParam);
    }
    // Claims command 7001 for the page, so a search that starts at the tree tab can be seen to end
    // at the selected page.
    CCoWnd* CanProcessCommand(UINT nID) override {
        return nID == 7001 ? this : CxDialog::CanProcessCommand(nID);
    }
    int OnApply() override {
        ++applied;
        return CxDialog::OnApply();
    }
    int commands = 0;
    int applied = 0;
    static int s_deleted;
    // Static because the tree makes pages from their runtime class, so a test has no object to
    // configure beforehand. One value serves every page, and SetUp must clear it.
    static int s_refuseLeave;
};
int CTreePage::s_deleted = 0;
int CTreePage::s_refuseLeave = 0;
IMPLEMENT_DYNCREATE(CTreePage, CxDialog)

} // namespace treetabtest

namespace {

using treetabtest::CTreePage;

// The dialog holding the tree and its placeholder; it records the tree tab's notifications.
class CTreeHost : public CWnd, public CCoWndEx {
public:
    CTreeHost() { InitCoWnd(this, kCoWndDialog); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Notifications are recorded once the tree pointer is set and its window exists. Messages
        // that arrive while the host is being created, or after TearDown clears the pointer, go
        // straight to CWnd.
        if (tree != nullptr && tree->m_hWnd != nullptr) {
            const UINT code = TreeTabCode(tree->m_hWnd, message, lParam);
            if (code == ttnSelChanging || code == ttnSelChanged) {
                g_notes.push_back({this, code});
                // A nonzero refuse vetoes a change that is about to happen. A finished change is
                // answered with 0 whatever refuse holds.
                return code == ttnSelChanging ? refuse : 0;
            }
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    CxTreeTab* tree = nullptr;
    int refuse = 0;
};

class TreeTabTest : public formtest::FormDialogTest {
protected:
    // The order matters: the host window must exist before its children, and the placeholder must
    // exist before SetPlace names it by its id. The counters are cleared here because they are
    // static and would carry over from the previous test.
    void SetUp() override {
        FormDialogTest::SetUp();
        g_notes.clear();
        CTreePage::s_deleted = 0;
        CTreePage::s_refuseLeave = 0;
        host = std::make_unique<CTreeHost>();
        ASSERT_TRUE(
            host->CreateEx(0, kClass, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        // A bare template control, as the form's template leaves it.
        hPlace = ::CreateWindowEx(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 150, 10, 240, 280, host->m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kPlaceId)), nullptr, nullptr);
        tab = std::make_unique<CxTreeTab>();
        ASSERT_TRUE(tab->Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(10, 10, 140, 290), host.get(),
                                kTreeId));
        // Set after Create, so whatever the tree sends during its own creation is not in the
        // notes.
        host->tree = tab.get();
        tab->SetCoParent(host.get());
        tab->SetPlace(kPlaceId);
        ::ShowWindow(hPlace, SW_HIDE);
    }
    void TearDown() override {
        // The host hears its own destruction after the tree tab is gone.
        host->tree = nullptr;
        // The tree tab goes while its host window still exists, then the host window, then the
        // host object.
        tab.reset();
        host->DestroyWindow();
        host.reset();
        FormDialogTest::TearDown();
    }
    // Null both for an item without a record and for an item whose page has not been made yet.
    // Tests use the second case to prove that creation is put off.
    CWnd* PageWnd(HTREEITEM h) { return tab->GetRecord(h) != nullptr ? tab->GetRecord(h)->pWnd : nullptr; }
    bool Shown(HTREEITEM h) { return PageWnd(h) != nullptr && PageWnd(h)->IsWindowVisible(); }
    // A change the user makes in the tree.
    void UserSelect(HTREEITEM h) {
        // Sent as the window message instead of through SelectItem, so the change enters the way
        // one made in the control does.
        tab->SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(h));
    }

    std::unique_ptr<CTreeHost> host;
    HWND hPlace = nullptr;
    std::unique_ptr<CxTreeTab> tab;
};

TEST_F(TreeTabTest, TheFirstItemIsSelectedAndAUserChangeIsOfferedFirst) {
    HTREEITEM first = tab->InsertItem(u"Общие", RUNTIME_CLASS(CTreePage));
    HTREEITEM second = tab->InsertItem(u"Визиты", RUNTIME_CLASS(CTreePage));
    // No test code selects anything before this: inserting into the empty tree selected the first
    // item, and the second insertion left that selection alone.
    EXPECT_EQ(tab->GetSelectedItem(), first);
    ASSERT_NE(PageWnd(first), nullptr);
    EXPECT_TRUE(Shown(first));
    EXPECT_EQ(PageWnd(second), nullptr); // made on its first selection
    // The page lies on the placeholder.
    CRect page, guide;
    PageWnd(first)->GetWindowRect(&page);
    ::GetWindowRect(hPlace, &guide);
    // The placeholder is hidden by now, yet its rectangle still decides where the page lies.
    EXPECT_EQ(page, guide);
    // The placeholder's size changes move the page with it.
    ::SetWindowPos(hPlace, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    PageWnd(first)->GetWindowRect(&page);
    // SWP_NOMOVE makes the zero position ignored, so the 200 by 100 size is the sole change the
    // page has to follow.
    EXPECT_EQ(page.Size(), CSize(200, 100));
    // There is no ttnPageLeave here, since no page was selected before the first one.
    EXPECT_EQ(g_notes,
              (std::vector<Note>{
                  {host.get(), ttnSelChanging}, {PageWnd(first), ttnPageShow}, {host.get(), ttnSelChanged}}));

    // The parent refuses: nothing changes, and the next change is offered again.
    g_notes.clear();
    host->refuse = 1;
    UserSelect(second);
    EXPECT_EQ(tab->GetSelectedItem(), first);
    EXPECT_EQ(PageWnd(second), nullptr);
    host->refuse = 0;
    UserSelect(second);
    EXPECT_EQ(tab->GetSelectedItem(), second);
    EXPECT_TRUE(Shown(second));
    EXPECT_FALSE(Shown(first));
    // The refused attempt leaves one ttnSelChanging and nothing more. The accepted one asks the
    // parent, then the old page, then shows the new page, and reports the finished change last.
    EXPECT_EQ(g_notes, (std::vector<Note>{{host.get(), ttnSelChanging},
                                          {host.get(), ttnSelChanging},
                                          {PageWnd(first), ttnPageLeave},
                                          {PageWnd(second), ttnPageShow},
                                          {host.get(), ttnSelChanged}}));

    // The page being left refuses.
    CTreePage::s_refuseLeave = 1;
    // The host agrees this time, as refuse is 0 again, so the old selection is kept by the page's
    // answer alone.
    tab->SelectItem(first);
    EXPECT_EQ(tab->GetSelectedItem(), second);
    EXPECT_TRUE(Shown(second));
    CTreePage::s_refuseLeave = 0;

    // Commands go to the selected page.
    CCoWnd* processor = tab->CanProcessCommand(7001);
    EXPECT_EQ(processor, tab->GetTab(second));
    EXPECT_EQ(tab->GetBaseClass(idTreeTab), tab.get());
}

TEST_F(TreeTabTest, WithoutShowingAChangePlacesThePageButShowsAndHidesNothing) {
    HTREEITEM first = tab->InsertItem(u"Общие", RUNTIME_CLASS(CTreePage));
    HTREEITEM second = tab->InsertItem(u"Визиты", RUNTIME_CLASS(CTreePage));
    g_notes.clear();
    // Set after the first page was shown normally. The second page is still created, but the first
    // stays visible and the second stays hidden.
    tab->m_nFlags = CxTreeTab::kNoShow;
    tab->SelectItem(second);
    ASSERT_NE(PageWnd(second), nullptr);
    EXPECT_FALSE(Shown(second));
    EXPECT_TRUE(Shown(first));
    for (const Note& n : g_notes)
        EXPECT_NE(n.code, ttnPageShow);
}

TEST_F(TreeTabTest, ActivatingAPageSelectsItsItem) {
    // A page made by the test, not by the tree. The test does not delete it and passes 1 on
    // insertion, where the lent page of the deletion test passes 0.
    auto* ready = new CTreePage;
    ASSERT_TRUE(ready->CreateInplaceWindow(host.get(), host.get()));
    tab->InsertItem(u"Общие", RUNTIME_CLASS(CTreePage));
    HTREEITEM item = tab->InsertItem(u"Готовая", ready, 1);
    // The first item already took the selection, so the later activation has a real change to
    // make.
    EXPECT_NE(tab->GetSelectedItem(), item);
    EXPECT_EQ(tab->FindTab(ready), item);
    tab->CoActivateWindow(ready);
    EXPECT_EQ(tab->GetSelectedItem(), item);
    EXPECT_TRUE(ready->IsWindowVisible());
}

// A form binding its tree tab through the exchange, as the forms of the program do.
class CTreeForm : public CxDialog {
public:
    CTreeForm() : CxDialog(kTreeFormDlg) {}
    void DoDataExchange(CDataExchange* pDX) override {
        CxDialog::DoDataExchange(pDX);
        // The result of the latest exchange is kept: 1 when the tree was bound during Create, 0 on
        // the later pass that Apply runs.
        loaded = tab.DX(pDX, kTreeId, kPlaceId);
    }
    CxTreeTab tab;
    int loaded = -1;
};

TEST_F(TreeTabTest, TheExchangeBindsTheTreeJoinsTheFormAndHidesThePlace) {
    CTreeForm form;
    ASSERT_TRUE(form.Create(kTreeFormDlg, &owner));
    EXPECT_EQ(form.loaded, 1);
    EXPECT_EQ(form.tab.GetCoParent(), static_cast<CCoWnd*>(&form));
    HWND hFormPlace = ::GetDlgItem(form.m_hWnd, kPlaceId);
    ASSERT_EQ(form.tab.GetPlace(), hFormPlace);
    EXPECT_FALSE(::IsWindowVisible(hFormPlace));
    HTREEITEM item = form.tab.InsertItem(u"Общие", RUNTIME_CLASS(CTreePage));
    CWnd* page = form.tab.GetRecord(item)->pWnd;
    ASSERT_NE(page, nullptr);
    CRect pageRect, placeRect;
    page->GetWindowRect(&pageRect);
    ::GetWindowRect(hFormPlace, &placeRect);
    EXPECT_EQ(pageRect, placeRect);
    // The form's apply reaches the pages through the tree tab.
    EXPECT_EQ(form.Apply(), 1);
    // The page counts its own OnApply calls, so 1 shows that one Apply of the form reached it
    // exactly once.
    EXPECT_EQ(static_cast<CTreePage*>(page)->applied, 1);
    EXPECT_EQ(form.loaded, 0);
    form.DestroyWindow();
}

TEST_F(TreeTabTest, DeletingAnItemDestroysOnlyThePagesTheTreeOwns) {
    // This page lives on the stack, so the tree must not delete it. Its destructor also counts in
    // s_deleted, but runs after the last check.
    CTreePage kept;
    ASSERT_TRUE(kept.CreateInplaceWindow(host.get(), host.get()));
    HTREEITEM made = tab->InsertItem(u"Общие", RUNTIME_CLASS(CTreePage));
    HTREEITEM lent = tab->InsertItem(u"Чужая", &kept, 0, 0, made);
    EXPECT_EQ(tab->GetParentItem(&kept), tab->GetTab(made));
    // Selecting the lent page first makes the deletion hit the page currently shown, not an idle
    // one.
    tab->SelectItem(lent);
    tab->DeleteItem(lent);
    EXPECT_EQ(CTreePage::s_deleted, 0);
    EXPECT_TRUE(::IsWindow(kept.m_hWnd));
    EXPECT_EQ(tab->FindTab(&kept), nullptr);
    tab->DeleteItem(made);
    // The one deletion is the page made for the first item when insertion selected it.
    EXPECT_EQ(CTreePage::s_deleted, 1);
}

} // namespace
