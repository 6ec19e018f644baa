// The co-window: the tree and its flags, the modified flag, command routing, activation through the
// parents, enabling children by kind, attached objects and the state path through co-parents.

#include "pelmarlib/forms/CCoWnd.h"

#include <memory>
#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/CImage.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/res/Accelerators.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

// Objects that count their deletions.
class CCoWndTestCounted : public CObject {
    // The run-time class is what FindWindowAttachedObject matches on, so the counting objects need
    // one.
    DECLARE_DYNAMIC(CCoWndTestCounted)
public:
    explicit CCoWndTestCounted(int& deleted) : m_deleted(deleted) {}
    // Each deletion adds one to the counter passed in, which lets a test tell a deleted object
    // from one merely dropped from the list.
    ~CCoWndTestCounted() override { ++m_deleted; }

private:
    // A reference, so the int must outlive every object built on it; the test declares it before
    // the scope that holds them.
    int& m_deleted;
};
IMPLEMENT_DYNAMIC(CCoWndTestCounted, CObject)

class CCoWndTestCountedMore : public CCoWndTestCounted {
    DECLARE_DYNAMIC(CCoWndTestCountedMore)
public:
    using CCoWndTestCounted::CCoWndTestCounted;
};
// Naming CCoWndTestCounted as the base here lets a search for that class also match objects of
// this one.
IMPLEMENT_DYNAMIC(CCoWndTestCountedMore, CCoWndTestCounted)

namespace {

using cowndtest::CCoTestForm;
using cowndtest::CCoTestWnd;

class CoWndTest : public afxtest::AfxTest {
protected:
    // GoogleTest calls TearDown before the fixture's members are destroyed, so app still exists
    // while the locale is reset.
    void TearDown() override {
        AfxTest::TearDown();
        platform::ResetCrtLocale();
    }
    CPelmarApp app; // before every co-window: they register with it
};

// A co-window without a window that logs what reaches it.
class CLogCoWnd : public CCoWnd {
public:
    // Several co-windows write to one log passed by reference, so the order of calls between them
    // can be compared as a single list. No window is created: the null passed to InitCoWnd stands
    // in its place.
    CLogCoWnd(std::vector<std::string>& log, std::string name, DWORD dwFlags = kCoWndDialog)
        : m_log(log), m_name(std::move(name)) {
        InitCoWnd(nullptr, dwFlags);
    }
    // The entry packs both arguments: the sign is the new flag, and a trailing "=" means that
    // nothing changed. Thus "form+" is a flag newly set and "control+=" one set again.
    void OnModify(int bModified, int bChanged) override {
        m_log.push_back(m_name + (bModified ? "+" : "-") + (bChanged ? "" : "="));
    }
    void UpdateWindowTitle() override { m_log.push_back(m_name + " title"); }
    // The base version still runs, so logging adds to the behaviour instead of replacing it.
    void OnSomethingHappened(CCoWnd* pSource) override {
        CCoWnd::OnSomethingHappened(pSource);
        m_log.push_back(m_name + " touched");
    }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST_F(CoWndTest, TheTreeKeepsEachChildOnceWithTheFlagsItJoinedWith) {
    CCoTestWnd form(kCoWndDialog);
    CCoTestWnd other(kCoWndDialog);
    CCoTestWnd edit(kCoWndEditControl | kCoWndControl);
    // Joining the same co-parent twice must leave one entry, not two.
    edit.SetCoParent(&form);
    edit.SetCoParent(&form);
    EXPECT_EQ(form.GetCoChildren().GetCount(), 1);
    edit.SetCoWndFlags(kCoWndButtonControl); // later changes are not copied
    EXPECT_EQ(form.GetCoChildren().Find(&edit, 0), kCoWndEditControl | kCoWndControl);
    // Moving to another co-parent removes the entry from the old one and makes a new one with the
    // flags of that moment. That is why the button flag, ignored by form's entry above, shows up
    // in other's.
    edit.SetCoParent(&other);
    EXPECT_EQ(form.GetCoChildren().GetCount(), 0);
    EXPECT_EQ(other.GetCoChildren().Find(&edit, 0), kCoWndButtonControl);
    // A co-window counts as its own co-child, so callers of IsCoChild need no separate test for
    // equality.
    EXPECT_TRUE(form.IsCoChild(&form));
    EXPECT_TRUE(other.IsCoChild(&edit));
    EXPECT_FALSE(form.IsCoChild(&edit));
    // A co-window never becomes a descendant of itself.
    other.SetCoParent(&edit);
    // edit already sits below other, so the request to put other below edit is dropped and other
    // stays a root.
    EXPECT_EQ(other.GetCoParent(), nullptr);
    // GetBaseClass returns an untyped pointer, so it has to be the exact address of the requested
    // base within the object. The casts produce that address for the comparison; an id the object
    // does not serve gives null.
    EXPECT_EQ(other.GetBaseClass(idCoWnd), static_cast<CCoWnd*>(&other));
    EXPECT_EQ(other.GetBaseClass(idBaseClass), static_cast<CBaseClass*>(&other));
    EXPECT_EQ(other.GetBaseClass(idCoForm), nullptr);
}

TEST_F(CoWndTest, ACoParentThatDiesFirstLeavesItsChildrenWithoutOne) {
    // Declared outside the inner scope so that the co-parent is destroyed first, while the child
    // still has its link and a registered command.
    CCoTestWnd child;
    {
        CCoTestWnd parent(kCoWndDialog);
        child.SetCoParent(&parent);
        child.RegisterCommandCtrl(7);
    }
    // Both the tree link and the notify handler, which falls back to the co-parent, must be
    // cleared; otherwise the child would keep pointers to a destroyed object.
    EXPECT_EQ(child.GetCoParent(), nullptr);
    EXPECT_EQ(child.GetNotifyHandler(), nullptr);
    EXPECT_EQ(child.SetModify(1), 0); // nothing above to reach
}

// A control inside a page inside a form.
class CoWndModifyTest : public CoWndTest {
protected:
    // Builds the chain control, page, form. The log stays empty through this, as the tests compare
    // it from its first entry.
    void SetUp() override {
        CoWndTest::SetUp();
        page.SetCoParent(&form);
        control.SetCoParent(&page);
    }
    // Declared before the co-windows because they hold a reference to it; members are destroyed in
    // reverse order, so the log goes last.
    std::vector<std::string> log;
    CLogCoWnd form{log, "form"};
    CLogCoWnd page{log, "page"};
    CLogCoWnd control{log, "control", kCoWndEditControl | kCoWndControl};
};

TEST_F(CoWndModifyTest, SettingTheFlagRisesAndClearingItFallsChildrenFirst) {

    // SetModify returns the flag as it was before the call, hence 0 here and 1 when the same call
    // is repeated below.
    EXPECT_EQ(control.SetModify(1), 0);
    EXPECT_TRUE(form.IsModified() && page.IsModified() && control.IsModified());
    // The co-parents change first; a control's title is never updated.
    EXPECT_EQ(log, (std::vector<std::string>{"control touched", "page touched", "form touched", "form title",
                                             "form+", "page title", "page+", "control+"}));
    log.clear();
    // The flag was already set, so the last entry carries the "=" mark: the handler is called even
    // without a change.
    EXPECT_EQ(control.SetModify(1), 1); // already set
    EXPECT_EQ(log.back(), "control+=");

    log.clear();
    // Clearing starts at the form and reaches everything below it. The "touched" entries run from
    // the form down, but the flags change from the control up, so a co-window is cleared after its
    // children.
    EXPECT_EQ(form.SetModify(0), 1);
    EXPECT_FALSE(form.IsModified() || page.IsModified() || control.IsModified());
    EXPECT_EQ(log, (std::vector<std::string>{"form touched", "page touched", "control touched", "control-",
                                             "page title", "page-", "form title", "form-"}));
}

TEST_F(CoWndModifyTest, ASuspendedCoWindowKeepsItsFlagButTellsItsCoParent) {
    // Suspensions are counted: two calls here need two EnableModify calls below before the page
    // takes changes again.
    page.DisableModify();
    page.DisableModify();
    EXPECT_FALSE(page.IsModifyEnabled());

    EXPECT_EQ(control.SetModify(1), 0);
    EXPECT_TRUE(control.IsModified()); // the control's own part is not suspended
    EXPECT_FALSE(page.IsModified());
    // The flag rises through the page, so a suspended page also shields the form. The "touched"
    // notice still climbs all the way, as the log below shows, but no title or flag entry appears
    // for page or form.
    EXPECT_FALSE(form.IsModified());
    EXPECT_EQ(log, (std::vector<std::string>{"control touched", "page touched", "form touched", "control+"}));

    // The result is 1 just for the call that ends the suspension. With two suspensions the calls
    // return 0, then 1, and a further one returns 0 without driving the count below zero.
    EXPECT_EQ(page.EnableModify(), 0);
    EXPECT_EQ(page.EnableModify(), 1);
    EXPECT_TRUE(page.IsModifyEnabled());
    EXPECT_EQ(page.EnableModify(), 0); // an unmatched call changes nothing
    EXPECT_TRUE(page.IsModifyEnabled());
}

TEST_F(CoWndTest, CommandsRouteThroughTheProcessorsTable) {
    CCoTestWnd owner(kCoWndDialog);
    CCoTestWnd nobody;  // an entry whose processor handles nothing
    CCoTestWnd catcher; // the processor of every command
    CCoTestWnd control;
    // The owner has to be known to the application before commands are registered with it; the
    // next test shows a registration with an unknown co-window being ignored.
    app.RegisterObject(&owner, u"form", FALSE);
    catcher.handles = {5, 6};
    control.handles = {6};
    control.SetCoParent(&owner);
    // An entry under kAnyCommand is consulted when the table has no entry for the command itself.
    catcher.RegisterCommandProcessor(kAnyCommand, &owner);
    nobody.RegisterCommandProcessor(5, &owner);
    // The ids form a list closed by 0, so 6 and 8 are registered and 9 is not read. No owner is
    // named: the entries land in the table of the co-parent set above.
    control.RegisterCommandOwnerEx(6, 8, 0, 9);

    struct Case {
        UINT id;
        CCoWnd* processor;
    };
    // Each row separates two questions: which entry is found for the id, and whether its processor
    // says it handles the command. A null result can come from either.
    const Case cases[] = {
        {5, nullptr},  // its entry answers null: the catch-all is not asked
        {6, &control}, // the control's own entry
        {8, nullptr},  // the control's entry, but it does not handle 8
        {9, nullptr},  // not registered: the list ends at 0; the catcher does not handle it
        {77, nullptr},
    };
    for (const Case& c : cases) {
        // Adds the command id to a failure message, as the expectation itself looks the same for
        // all rows.
        SCOPED_TRACE(c.id);
        EXPECT_EQ(owner.CanProcessCommand(c.id), c.processor);
    }
    // Nothing was registered anew, yet the answer for 9 changes: the processor is asked on each
    // call and its earlier refusal is not remembered.
    catcher.handles.insert(9);
    EXPECT_EQ(owner.CanProcessCommand(9), &catcher);

    // The command is carried out by the processor found in the table, here control, and not by the
    // owner that was asked. The result is 1 when one was found and 0 for 77, which nobody handles.
    EXPECT_EQ(owner.OnProcessContextMenuCommand(6, nullptr), 1);
    EXPECT_EQ(control.processed, std::vector<UINT>{6});
    EXPECT_EQ(owner.OnProcessContextMenuCommand(77, nullptr), 0);
}

TEST_F(CoWndTest, ARegistrationNeedsALiveOwnerAndMovesWithTheNextOne) {
    CCoTestWnd first(kCoWndDialog);
    CCoTestWnd second(kCoWndDialog);
    CCoTestWnd stranger(kCoWndDialog); // neither a registered object nor a dialog
    app.RegisterObject(&first, u"form", FALSE);
    app.RegisterObject(&second, u"form", FALSE);
    {
        CCoTestWnd processor;
        processor.handles = {11};
        // The processor does handle 11, so the null that follows can come only from the refused
        // registration.
        processor.RegisterCommandProcessor(11, &stranger);
        EXPECT_EQ(stranger.CanProcessCommand(11), nullptr);
        processor.RegisterCommandProcessor(11, &first);
        EXPECT_EQ(first.CanProcessCommand(11), &processor);
        // A processor serves one owner at a time: registering with second withdraws the entry from
        // first.
        processor.RegisterCommandProcessor(11, &second);
        EXPECT_EQ(first.CanProcessCommand(11), nullptr);
        EXPECT_EQ(second.CanProcessCommand(11), &processor);
    }
    // The processor withdrew itself when it died.
    EXPECT_EQ(second.CanProcessCommand(11), nullptr);
    // Both are taken out of the application while they still exist, as they are destroyed when the
    // test ends.
    app.UnregisterObject(&first, u"form", -1);
    app.UnregisterObject(&second, u"form", -1);
}

TEST_F(CoWndTest, AnOwnerThatDiesFirstIsForgottenByItsProcessor) {
    CCoTestWnd processor;
    processor.handles = {12};
    // Held on the heap so that it can be destroyed while the processor, declared earlier, lives
    // on.
    auto owner = std::make_unique<CCoTestWnd>(kCoWndDialog);
    app.RegisterObject(owner.get(), u"form", FALSE);
    processor.RegisterCommandProcessor(12, owner.get());
    app.UnregisterObject(owner.get(), u"form", -1);
    owner.reset();
    // A new owner, perhaps at the same address, gets no entry from the old registration.
    CCoTestWnd next(kCoWndDialog);
    app.RegisterObject(&next, u"form", FALSE);
    // Changing owner makes the processor part from its previous one, which no longer exists, so it
    // must not touch that old address. It would still handle 12, so a null answer for 12 proves
    // that no entry was carried over to the new owner.
    processor.RegisterCommandProcessor(13, &next);
    EXPECT_EQ(next.CanProcessCommand(12), nullptr);
    app.UnregisterObject(&next, u"form", -1);
}

TEST_F(CoWndTest, ActivationClimbsTheCoParentsAndFocusesOnlyTheRequester) {
    CCoTestForm form;
    ASSERT_NE(MakePopup(form), nullptr);
    form.ShowWindow(SW_SHOW);
    CCoTestWnd page(kCoWndDialog);
    ASSERT_NE(MakeChild(page, form, 10, {0, 0, 200, 150}), nullptr);
    CCoTestWnd edit;
    ASSERT_NE(MakeChild(edit, page, 11), nullptr);
    CCoTestWnd other;
    // This window gets no co-parent, unlike page and edit, for the last part of the test. Until
    // then it serves as the place where the focus rests.
    ASSERT_NE(MakeChild(other, form, 12, {0, 160, 50, 180}), nullptr);
    page.SetCoParent(&form);
    edit.SetCoParent(&page);
    other.SetFocus();

    // A null argument means the co-window asks for itself. Each level then passes itself on as the
    // child: page hears of edit, and form hears of page, not of edit.
    edit.CoActivateWindow(nullptr);
    EXPECT_EQ(page.activatedWith, std::vector<CCoWnd*>{&edit});
    EXPECT_EQ(form.activatedWith, std::vector<CCoWnd*>{&page});
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);

    // Asked on behalf of a child: the chain is told, the focus stays.
    other.SetFocus();
    page.activatedWith.clear();
    form.activatedWith.clear();
    // The argument names the child that the request is for, so page itself is not the requester
    // and takes no focus.
    page.CoActivateWindow(&edit);
    EXPECT_EQ(form.activatedWith, std::vector<CCoWnd*>{&page});
    EXPECT_EQ(::GetFocus(), other.m_hWnd);

    // Without a co-parent the co-window of the parent window is asked.
    form.activatedWith.clear();
    other.CoActivateWindow(nullptr);
    EXPECT_EQ(form.activatedWith, std::vector<CCoWnd*>{&other});
    EXPECT_EQ(::GetFocus(), other.m_hWnd);
    // Destroying the popup also destroys its child windows, while the objects attached to them
    // still exist.
    form.DestroyWindow();
}

class CoWndEnableTest : public CoWndTest {
protected:
    // Two trees of the same shape are built: MakeChild sets the window parents, which tab order
    // and focus depend on, and SetCoParent sets the co-parents, which link the co-windows. A
    // failed ASSERT here keeps the test body from running.
    void SetUp() override {
        CoWndTest::SetUp();
        ASSERT_NE(MakePopup(form), nullptr);
        form.ShowWindow(SW_SHOW);
        // The tab order is the creation order.
        ASSERT_NE(MakeChild(edit1, form, 1, {0, 0, 50, 20}), nullptr);
        ASSERT_NE(MakeChild(edit2, form, 2, {0, 30, 50, 50}), nullptr);
        ASSERT_NE(MakeChild(button, form, 3, {0, 60, 50, 80}), nullptr);
        ASSERT_NE(MakeChild(page, form, 4, {60, 0, 200, 150}), nullptr);
        ASSERT_NE(MakeChild(pageEdit, page, 5), nullptr);
        // Marks the form's direct children as tab stops, the candidates for the focus when the
        // focused control is disabled. pageEdit is left out.
        for (CWnd* w : {&edit1, &edit2, &button, &page})
            w->ModifyStyle(0, WS_TABSTOP);
        edit1.SetCoParent(&form);
        edit2.SetCoParent(&form);
        button.SetCoParent(&form);
        page.SetCoParent(&form);
        pageEdit.SetCoParent(&page);
    }
    void TearDown() override {
        // The windows must go before the fixture below is taken down and the member objects are
        // destroyed.
        form.DestroyWindow();
        CoWndTest::TearDown();
    }
    // The order is edit1, edit2, button, page, pageEdit, and the expected lists below follow it.
    // IsWindowEnabled reads the window's own state, so pageEdit can report true inside a disabled
    // page.
    std::vector<bool> Enabled() {
        std::vector<bool> out;
        for (CWnd* w : {&edit1, &edit2, &button, &page, &pageEdit})
            out.push_back(w->IsWindowEnabled() != FALSE);
        return out;
    }

    CCoTestForm form;
    CCoTestWnd edit1{kCoWndEditControl | kCoWndControl};
    CCoTestWnd edit2{kCoWndEditControl | kCoWndControl};
    CCoTestWnd button{kCoWndButtonControl | kCoWndControl};
    CCoTestWnd page{kCoWndDialog};
    CCoTestWnd pageEdit{kCoWndEditControl | kCoWndControl};
};

TEST_F(CoWndEnableTest, TheMaskChoosesTheKindsAndTheExclusionsStay) {
    edit1.SetFocus();
    // The exclusions are a list closed by a null pointer. edit2 matches the mask but is named
    // there, so it stays enabled and can take the focus from edit1.
    form.CoEnableChildWindows(FALSE, kCoWndEditControl, &edit2, nullptr);
    // The page does not match but its own edit does.
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, true, true, false}));
    // The focus left the disabled edit for the next enabled control in tab order.
    EXPECT_EQ(::GetFocus(), edit2.m_hWnd);
    form.CoEnableChildWindows(TRUE, kCoWndAll);
    EXPECT_EQ(Enabled(), (std::vector<bool>(5, true)));
}

TEST_F(CoWndEnableTest, DisablingTheFocusedChildMovesNoFocusOntoADisabledControl) {
    // Leaves edit1 as the last enabled tab stop, so that disabling it offers no other place for
    // the focus.
    button.EnableWindow(FALSE);
    page.EnableWindow(FALSE);
    edit2.EnableWindow(FALSE);
    edit1.SetFocus();
    form.CoEnableChildWindows(FALSE, kCoWndEditControl);
    // The window system takes the focus from a window it disables; nobody else gets it.
    const HWND focus = ::GetFocus();
    // Either result is accepted, since the rule under test is just that no other window receives
    // the focus.
    EXPECT_TRUE(focus == nullptr || focus == edit1.m_hWnd);
}

TEST_F(CoWndEnableTest, ADisableEnablePairRestoresWhatItChanged) {
    edit2.EnableWindow(FALSE); // disabled before the pair
    pageEdit.EnableWindow(FALSE);
    // Carries the record from the disabling call to the enabling one, so the same map must be
    // passed to both.
    CoWndEnabledMap saved;
    // TRUE disables. With dialogs in the mask the page is matched too, so edit1 and page change,
    // while edit2 and pageEdit were disabled already.
    form.CoDisableEnableChild(TRUE, &saved, kCoWndEditControl | kCoWndDialog);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, false, false}));
    form.CoDisableEnableChild(FALSE, &saved, kCoWndEditControl | kCoWndDialog);
    // Only edit1 and page come back. Enabling by the mask alone would also have enabled edit2 and
    // pageEdit, which the pair never changed.
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, true, true, false}));
    // The second call empties the map, which lets the next pair reuse it without old entries.
    EXPECT_EQ(saved.GetCount(), 0);
    // A page that does not match keeps its subtree out of the walk.
    form.CoDisableEnableChild(TRUE, &saved, kCoWndEditControl);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, true, false}));
    form.CoDisableEnableChild(FALSE, &saved, kCoWndEditControl);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, true, true, false}));
}

TEST_F(CoWndTest, AttachedObjectsAreFoundByClassAndDeletedWithTheCoWindow) {
    int deleted = 0;
    {
        CCoTestWnd wnd;
        auto* more = new CCoWndTestCountedMore(deleted);
        auto* plain = new CCoWndTestCounted(deleted);
        // From here the co-window owns the object and deletes it, so the test has no delete of its
        // own.
        wnd.AddWindowAttachedObject(more);
        wnd.AddWindowAttachedObject(plain);
        // The index counts the matches in the order of attachment, and objects of derived classes
        // match as well: more is number 0 and plain number 1.
        EXPECT_EQ(wnd.FindWindowAttachedObject(RUNTIME_CLASS(CCoWndTestCounted), 0), more);
        EXPECT_EQ(wnd.FindWindowAttachedObject(RUNTIME_CLASS(CCoWndTestCounted), 1), plain);
        // One object matches this class, yet index 1 still returns it. Null is what a class
        // without any match gives, as CWnd does in the next line.
        EXPECT_EQ(wnd.FindWindowAttachedObject(RUNTIME_CLASS(CCoWndTestCountedMore), 1), more);
        EXPECT_EQ(wnd.FindWindowAttachedObject(RUNTIME_CLASS(CWnd), 0), nullptr);
        // Removing an attached object also deletes it, so the pointer is dead after this line.
        wnd.RemoveWindowAttachedObject(more);
        EXPECT_EQ(deleted, 1);
        // Lives on the stack, so a delete by the co-window would be fatal as well as miscounted.
        CCoWndTestCounted stranger(deleted);
        wnd.RemoveWindowAttachedObject(&stranger); // not attached: left alone
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(wnd.FindWindowAttachedObject(RUNTIME_CLASS(CCoWndTestCounted), 0), plain);
    }
    EXPECT_EQ(deleted, 3); // the stranger's own end and the plain one with the co-window
}

TEST_F(CoWndTest, TheWindowFindsItsCoWindowUntilTheCoWindowDies) {
    auto wnd = std::make_unique<CCoTestWnd>();
    // Kept as a bare address for the lookup after the object is gone; the lookup may compare it
    // but not follow it.
    CWnd* asWnd = wnd.get();
    EXPECT_EQ(CoWndOf(asWnd), static_cast<CCoWnd*>(wnd.get()));
    const UINT dyn = wnd->RegisterDynCommand(u"Report");
    EXPECT_EQ(app.GetDynMenuItemCoWnd(dyn), static_cast<CCoWnd*>(wnd.get()));
    // The destructor has to withdraw both records, the one for the window and the one for the
    // dynamic command.
    wnd.reset();
    EXPECT_EQ(app.GetCoWnd(asWnd), nullptr);
    EXPECT_EQ(app.GetDynMenuItemCoWnd(dyn), nullptr);
}

TEST_F(CoWndTest, NotifyHandlerAndNames) {
    CCoTestWnd parent(kCoWndDialog);
    CCoTestWnd handler(kCoWndDialog);
    CCoTestWnd child;
    child.SetCoParent(&parent);
    EXPECT_EQ(child.GetNotifyHandler(), &parent);
    // The return value is the handler in effect before the call. None had been set yet, so that is
    // the co-parent.
    EXPECT_EQ(child.SetNotifyHandler(&handler), &parent);
    EXPECT_EQ(child.GetNotifyHandler(), &handler);
    // Null removes the handler that was set, and the co-parent takes over again.
    EXPECT_EQ(child.SetNotifyHandler(nullptr), &handler);
    EXPECT_EQ(child.GetNotifyHandler(), &parent);

    EXPECT_EQ(child.GetCoWndName(), nullptr);
    child.SetCoWndName(u"Поле");
    // Wrapped in CString so that the text is compared and not the pointers.
    EXPECT_EQ(CString(child.GetCoWndName()), u"Поле");
    child.SetCoWndName(u"");
    EXPECT_EQ(CString(child.GetCoWndName()), u"");
}

TEST_F(CoWndTest, ClientAndWindowCoordinatesConvertBothWays) {
    CCoTestForm form;
    ASSERT_TRUE(form.CreateEx(0, kClass, u"form", WS_POPUP | WS_BORDER | WS_VSCROLL,
                              CRect(100, 100, 400, 300), nullptr, 0));
    CRect client(5, 5, 25, 15);
    CRect r = client;
    form.ClientToWindow(r);
    CRect window;
    form.GetWindowRect(&window);
    CPoint origin(0, 0);
    form.ClientToScreen(&origin);
    // The expected rectangle is worked out from the live window, as border widths vary. The shift
    // is the client origin on screen minus the window's corner: if the border is one pixel wide,
    // (5, 5, 25, 15) becomes (6, 6, 26, 16).
    EXPECT_EQ(r, CRect(5 + origin.x - window.left, 5 + origin.y - window.top, 25 + origin.x - window.left,
                       15 + origin.y - window.top));
    // Without this check the round trip below would also pass if neither conversion did anything.
    EXPECT_NE(r, client); // the border moves it
    form.WindowToClient(r);
    EXPECT_EQ(r, client);
    form.DestroyWindow();
}

TEST_F(CoWndTest, TheStatePathFollowsTheCoParents) {
    CCoTestWnd form(kCoWndDialog);
    CCoTestWnd list;
    form.SetStateVariableName(u"Diary");
    list.SetStateVariableName(u"List");
    list.SetCoParent(&form);
    // The path is the co-parent's name, an underscore and then the object's own name twice; the
    // next test expects the same form with "Grid".
    EXPECT_EQ(list.GetBaseName(), u"Diary_ListList");
}

TEST_F(CoWndTest, TheStatePathOfAWindowObjectFollowsTheCoWindowOfAWindowAbove) {
    // An object that answers for its window but is no co-window itself.
    class CPanelState : public CBaseClass {
    public:
        CWnd* pWnd = nullptr;
        // Answers for the own window and leaves other ids to the base. The result is untyped, so
        // it has to be exactly the CWnd pointer.
        void* GetBaseClass(UINT nID, LPCWSTR pszName) override {
            return nID == idOwnWindow ? pWnd : CBaseClass::GetBaseClass(nID, pszName);
        }
    };
    CCoTestForm form;
    ASSERT_NE(MakePopup(form), nullptr);
    // Neither panel nor own is a co-window, so the search has to climb from own past panel before
    // it meets the form.
    CWnd panel;
    ASSERT_NE(MakeChild(panel, form, 1), nullptr);
    CWnd own;
    ASSERT_NE(MakeChild(own, panel, 2), nullptr);
    form.SetStateVariableName(u"Diary");
    CPanelState state;
    state.pWnd = &own;
    state.SetStateVariableName(u"Grid");
    EXPECT_EQ(state.GetBaseName(), u"Diary_GridGrid");
    form.DestroyWindow();
}

// A co-window that stops the link parts, or passes them on.
class CLinkCoWnd : public CCoWnd {
public:
    int refuse = 0;
    int seen = 0;
    using CCoWnd::OnProcessURL;
    // A result of 0 stops the parts and 1 lets the next child be asked; the call is counted in
    // both cases. An override hides the base's other overloads, which the using declaration brings
    // back.
    int OnProcessURL(CStringArrayX&) override {
        ++seen;
        return refuse ? 0 : 1;
    }
};

TEST_F(CoWndTest, LinkPartsGoToTheChildrenUntilOneRefusesThem) {
    CCoTestWnd form(kCoWndDialog);
    CLinkCoWnd a, b;
    a.SetCoParent(&form);
    b.SetCoParent(&form);
    CStringArrayX parts;
    parts.Add(u"command:5615");
    EXPECT_EQ(form.OnProcessURL(parts), 1);
    EXPECT_EQ(a.seen + b.seen, 2);
    // The children are visited in the order of their addresses, so the lower one is asked first.
    // The cast to an integer is needed because the order of pointers to separate objects is not
    // defined by the language.
    CLinkCoWnd& first = reinterpret_cast<uintptr_t>(&a) < reinterpret_cast<uintptr_t>(&b) ? a : b;
    CLinkCoWnd& second = &first == &a ? b : a;
    first.refuse = 1;
    EXPECT_EQ(form.OnProcessURL(parts), 0);
    // One call from each of the two rounds, while the other child has just the one from the first
    // round.
    EXPECT_EQ(first.seen, 2);
    EXPECT_EQ(second.seen, 1); // not asked after the refusal
    // The text overload reaches the same children, and the first of them still refuses.
    EXPECT_EQ(form.OnProcessURL(u"command:1"), 0);
}

// A zero in the first field makes this a character key rather than a virtual key, so it is matched
// against WM_CHAR.
const ACCEL kCoWndKeys[] = {{0, '?', 9001}};
// Its constructor registers the table during static initialisation, before any test runs; nothing
// refers to the object by name afterwards.
[[maybe_unused]] const platform::AcceleratorRegistration
    s_coWndKeys(u"pelmarlib_tests", platform::ResourceModuleKind::Program, 7210, kCoWndKeys);

// Loads the tables it is given.
class CKeysCoWnd : public CCoTestWnd {
public:
    using CCoWnd::CoLoadAccelerators;
    std::vector<UINT> commands;
    // The command id is in the low word of wParam. Recording it shows that a translated key really
    // arrived at this window as a command.
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

TEST_F(CoWndTest, AcceleratorsOfTheChildrenTranslateForTheForm) {
    CKeysCoWnd form;
    ASSERT_NE(MakePopup(form), nullptr);
    CKeysCoWnd child;
    child.SetCoParent(&form);
    // A missing table must leave the child usable, as the real one is loaded into the same child
    // below.
    child.CoLoadAccelerators(7299); // no such table: skipped
    MSG msg{};
    msg.hwnd = form.m_hWnd;
    msg.message = WM_CHAR;
    msg.wParam = u'?';
    EXPECT_EQ(form.CoTranslateAccelerator(form.m_hWnd, &msg), 0);
    child.CoLoadAccelerators(7210);
    // The form has loaded no table itself: the key is found in the child's, but the command goes
    // to the form's window.
    EXPECT_EQ(form.CoTranslateAccelerator(form.m_hWnd, &msg), 1);
    EXPECT_EQ(form.commands, std::vector<UINT>{9001});
    msg.wParam = u'!';
    EXPECT_EQ(form.CoTranslateAccelerator(form.m_hWnd, &msg), 0);
    form.DestroyWindow();
}

} // namespace

namespace {

TEST_F(CoWndTest, ColoursComeFromTheApplicationsDrawerFetchedAtConstruction) {
    // The fixture's app already exists at this point, which matters because the drawer is fetched
    // in the constructor.
    CCoWnd coWnd;
    auto* pDrawer = static_cast<CDrawer*>(app.GetAppPointer(u"CDrawer"));
    ASSERT_NE(pDrawer, nullptr);
    EXPECT_EQ(coWnd.GetDrawer(), pDrawer);
    for (DWORD id : {0x10000u, 0x10001u, 0x10003u, 0x10004u, 0xB0000u, 0xB0400u, 0x40000u | 0x8000u})
        EXPECT_EQ(coWnd.GetColor(id), pDrawer->GetColor(id)) << std::hex << id;
}

// A memory DC of one colour for the background calls.
struct BackgroundCanvas {
    BackgroundCanvas() {
        hdc = ::CreateCompatibleDC(nullptr);
        HDC screen = ::GetDC(nullptr);
        // Made from the screen DC because a fresh memory DC holds a monochrome bitmap, and one
        // compatible with that would have no colours.
        bitmap = ::CreateCompatibleBitmap(screen, 20, 10);
        ::ReleaseDC(nullptr, screen);
        old = ::SelectObject(hdc, reinterpret_cast<HGDIOBJ>(bitmap));
        RECT all{0, 0, 20, 10};
        // Green marks pixels that no background call has touched.
        HBRUSH green = ::CreateSolidBrush(RGB(0, 255, 0));
        ::FillRect(hdc, &all, green);
        ::DeleteObject(green);
        // The wrapper borrows the handle, which the destructor must take back.
        dc.Attach(hdc);
    }
    ~BackgroundCanvas() {
        // Detached first so that the CDC does not delete the handle too. The old bitmap then goes
        // back in, because a bitmap cannot be deleted while it is selected into a DC.
        dc.Detach();
        ::SelectObject(hdc, old);
        ::DeleteObject(bitmap);
        ::DeleteDC(hdc);
    }
    HDC hdc;
    HBITMAP bitmap;
    HGDIOBJ old;
    CDC dc;
};

TEST_F(CoWndTest, BackgroundsArePaintedByTheDrawer) {
    CCoWnd coWnd;
    {
        BackgroundCanvas canvas;
        CRect rc(0, 0, 20, 10);
        coWnd.DrawBackground(&canvas.dc, rc, static_cast<UINT>(dbDialog | dbsError));
        EXPECT_EQ(::GetPixel(canvas.hdc, 0, 5), coWnd.GetColor(0x40003));
    }
    {
        BackgroundCanvas canvas;
        const BYTE bits[] = {255, 0, 0, 255};
        CImage picture;
        picture.Attach(::CreateBitmap(1, 1, 1, 32, bits));
        CRect rc(0, 0, 20, 10);
        coWnd.DrawBackground(&canvas.dc, rc, &picture);
        // The picture is a single pixel, so its blue in the far corner shows that it fills the
        // whole rectangle.
        EXPECT_EQ(::GetPixel(canvas.hdc, 19, 9), RGB(0, 0, 255));
    }
    {
        // No picture: the window's background is left as it is rather than painted black.
        BackgroundCanvas canvas;
        CRect rc(0, 0, 20, 10);
        // The cast selects the picture overload, which a plain null would not state as clearly
        // beside the UINT one.
        coWnd.DrawBackground(&canvas.dc, rc, static_cast<CImage*>(nullptr));
        EXPECT_EQ(::GetPixel(canvas.hdc, 10, 5), RGB(0, 255, 0));
    }
}

// Has no CPelmarApp member, unlike CoWndTest, so its co-windows are built without an application.
class CoWndWithoutApplicationTest : public afxtest::AfxTest {};

TEST_F(CoWndWithoutApplicationTest, WithoutADrawerTheColoursArePlainSystemColours) {
    // The rest depends on this, so the test stops here if an application is still registered.
    ASSERT_EQ(g_pThisAPP, nullptr);
    CCoWnd coWnd;
    EXPECT_EQ(coWnd.GetDrawer(), nullptr);
    EXPECT_EQ(coWnd.GetColor(0x10001), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(coWnd.GetColor(0x20002), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(coWnd.GetColor(0xB0000), GetSysColor(COLOR_BTNSHADOW));
    BackgroundCanvas canvas;
    CRect rc(0, 0, 20, 10);
    coWnd.DrawBackground(&canvas.dc, rc, static_cast<UINT>(dbDialog));
    // With no drawer nothing is painted, so the canvas keeps its green.
    EXPECT_EQ(::GetPixel(canvas.hdc, 0, 0), RGB(0, 255, 0));
}

} // namespace
