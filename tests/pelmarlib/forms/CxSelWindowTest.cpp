// Select mode: the chosen record going back to a live requester once, a requester that dies meanwhile
// ending it silently, requester ids that links name, and links opening list and tabbed views in select
// mode; the list view passing direct queries to its list; menu item texts.

#include "pelmarlib/forms/CxSelWindow.h"

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/forms/CxFormViewList.h"
#include "pelmarlib/forms/CxPopupMenu.h"
#include "pelmarlib/lists/CxListCtrl.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/menu/MenuScript.h"
#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"

namespace {

// Follows a record choice from the link or call that starts select mode to the requester that gets
// the answer. Small pickers and requesters show the exchange by itself, while two list views,
// registered as document templates, show it when an opendoc link names a requester by its object
// id. A picker remembers the requester, a text and a value, hands the chosen id back through
// ReturnSelect and then leaves select mode. The requester may die at any moment of this, so its
// lifetime is part of what is tested. Menu text replacement and popup menus loaded from resources
// are tested with the same application fixture.
constexpr UINT kListDlg = 9490;
constexpr UINT kListRes = 9491;

const DLGITEMTEMPLATE kListItems[] = {
    {u"STATIC", u"", 300, WS_VISIBLE | SS_LEFT, 0, 0, 0, 150, 80},
};
const DLGTEMPLATE kListForm{.style = WS_CHILD,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 160,
                            .cy = 90,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kListItems,
                            .itemCount = std::size(kListItems)};
const platform::DialogRegistration s_listForm(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                              kListDlg, kListForm);
// MF_END closes a level, so the bar holds two popups: File at index 0 with one command and Edit at
// index 1 with two. The popup menu test relies on that index and that count.
const MENUTABLEITEM kListMenu[] = {
    {MF_POPUP, 0, u"&File"}, {MF_END, ID_FILE_CLOSE, u"&Close"}, {MF_POPUP | MF_END, 0, u"&Edit"},
    {0, 9492, u"&Copy"},     {MF_END, 9493, u"&Paste"},
};
// Newline-separated parts as a document template expects them; the leading newline leaves the
// first part empty. Menu and string share the id under which both templates are registered.
const StringResource kListStrings[] = {{kListRes, u"\nList\nList\n\n\n"}};
platform::MenuRegistration s_listMenu(u"pelmarlistview", platform::ResourceModuleKind::Library, kListRes,
                                      kListMenu);
platform::StringTableRegistration s_listStrings(u"pelmarlistview", platform::ResourceModuleKind::Library,
                                                kListStrings);

struct Choice {
    LONG id;
    // An owned copy, because the picker clears its select text once the choice is returned.
    std::u16string text;
};

// A field waiting for a record; with a window it is a child of a frame that hears the return.
class CRequester : public CWnd, public CxSelRequester {
public:
    // Destroys the window while the object is still complete, and skips requesters that never had
    // one or whose window is already gone.
    ~CRequester() override {
        if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
            DestroyWindow();
    }
    // The choice is stored before the callback runs, and the callback must stay last: in one test
    // it deletes this object.
    void OnSelect(LONG nID, LPCWSTR pszText) override {
        choices.push_back({nID, pszText});
        if (onSelect)
            onSelect();
    }
    // A requester without a window answers null for its own window. The cast to CWnd* comes before
    // the conversion to void*, so the caller has to read the pointer back as a CWnd.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == idOwnWindow)
            return m_hWnd != nullptr ? static_cast<CWnd*>(this) : nullptr;
        return CxSelRequester::GetBaseClass(nID, pszName);
    }
    std::vector<Choice> choices;
    std::function<void()> onSelect;
};

// Plays the requester's parent: it notes both parameters of each WM_XCOMMAND and still passes the
// message on.
class CHost : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> returns;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_XCOMMAND)
            returns.emplace_back(wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// A directory's list: a selection window with its own query processor.
class CPicker : public CxSelWindow, public CxAppQuery {
public:
    using CxSelWindow::ReturnSelect;
    // Accepts whatever arrives and logs it as verb, colon, arguments, so a test sees exactly what
    // was forwarded.
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED*) override {
        queries.push_back(std::u16string(pszVerb) + u":" + pszArguments);
        return aqrStop;
    }
    // With two bases, the pointer must be turned into the CxAppQuery part before it becomes void*;
    // a plain this would point at another part of the object.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == 19155)
            return static_cast<CxAppQuery*>(this);
        return CxSelWindow::GetBaseClass(nID, pszName);
    }
    std::vector<std::u16string> queries;
};

} // namespace

namespace selwindowtest {

// Its selection window is a picker without a window of its own, so tests can look at the picker's
// state directly.
class CSelListView : public CxFormViewList {
    DECLARE_DYNCREATE(CSelListView)
public:
    CSelListView() : CxFormViewList(kListDlg) {}
    // Spelled out: the conditional form trips gcc's maybe-uninitialized warning under the sanitizers.
    CBaseClass* GetListSelWindow() override {
        if (!withList)
            return nullptr;
        return &picker;
    }
    using CxFormViewList::IsUseOkToSelect;
    CPicker picker;
    bool withList = true;
};
IMPLEMENT_DYNCREATE(CSelListView, CxFormViewList)

// A directory list that is a selection window: its select command hands the row back in select mode.
class CDirectoryList : public CxListCtrl, public CxSelWindow {
public:
    // Claims the select command just in select mode; otherwise the list decides as usual.
    CCoWnd* CanProcessCommand(UINT nID) override {
        if (nID == ID_LIST_SELECT && IsSelectMode() != 0)
            return this;
        return CxListCtrl::CanProcessCommand(nID);
    }
    // -1 means that no row is selected; the command then goes to the base list and nothing is
    // returned to the requester.
    void ProcessCommand(UINT nID) override {
        if (nID == ID_LIST_SELECT && GetSelectedID() != -1)
            ReturnSelect(GetSelectedID());
        else
            CxListCtrl::ProcessCommand(nID);
    }
    // The list's own look-up is used for the other ids, so the selection window part has to be
    // offered here.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == idSelWindow)
            return static_cast<CxSelWindow*>(this);
        return CxListCtrl::GetBaseClass(nID, pszName);
    }
};

class CDirectoryView : public CxFormViewList {
    DECLARE_DYNCREATE(CDirectoryView)
public:
    CDirectoryView() : CxFormViewList(kListDlg) {}
    // The cast picks the selection window part of the list, so the CBaseClass pointer leads to
    // select mode and not to the list control.
    CBaseClass* GetListSelWindow() override { return static_cast<CxSelWindow*>(&list); }
    // The check for an existing window keeps a repeated call from creating the list and adding its
    // rows a second time.
    void OnInitialUpdate() override {
        CxFormViewList::OnInitialUpdate();
        if (list.GetSafeHwnd() == nullptr && list.Create(this, CRect(0, 0, 240, 120), 301, 0x50310000)) {
            // The column is registered between Begin and End, before the first row is inserted.
            list.Begin();
            list.RegisterColumn(u"Название", 200, DT_LEFT, 1, 1);
            list.End();
            // Inserting at the current count appends, so there are two rows and position 1, which
            // the test chooses, exists.
            for (const char16_t* name : {u"Пункт на вокзале", u"Мобильный пункт"})
                list.InsertItem(list.GetItemCount(), name);
        }
    }
    CDirectoryList list;
};
IMPLEMENT_DYNCREATE(CDirectoryView, CxFormViewList)

} // namespace selwindowtest

namespace {

using selwindowtest::CDirectoryView;
using selwindowtest::CSelListView;

// Both views are registered under one resource id and differ by view class, which is what
// FindTemplate is asked for.
class SelWindowTest : public appwin::PelmarAppWindowTest {
protected:
    // The base SetUp runs first, since the templates are registered with the application it
    // provides.
    void SetUp() override {
        PelmarAppWindowTest::SetUp();
        m_app->RegisterDocTemplate(kListRes, RUNTIME_CLASS(CSelListView), RUNTIME_CLASS(CxFormDocument),
                                   RUNTIME_CLASS(CxMDIChildWnd));
        m_app->RegisterDocTemplate(kListRes, RUNTIME_CLASS(CDirectoryView), RUNTIME_CLASS(CxFormDocument),
                                   RUNTIME_CLASS(CxMDIChildWnd));
    }
    // Opens nothing itself: it returns the first view of the template's first document, or null
    // when no document is open. The class must have been registered, and View must match pClass
    // because the cast is unchecked.
    template <class View = CSelListView> View* OpenList(CRuntimeClass* pClass = RUNTIME_CLASS(CSelListView)) {
        CxMultiDocTemplate* tmpl = m_app->FindTemplate(pClass);
        POSITION pos = tmpl->GetFirstDocPosition();
        CDocument* doc = pos != nullptr ? tmpl->GetNextDoc(pos) : nullptr;
        POSITION view = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        return view != nullptr ? static_cast<View*>(doc->GetNextView(view)) : nullptr;
    }
};

// Decimal text of the object id, as it is written into a link.
CString Id(const CxSelRequester& r) {
    CString s;
    s.Format(u"%d", r.GetObjectID());
    return s;
}

// Walks one picker through a full round, then looks at a second one from inside the requester's
// callback.
TEST_F(SelWindowTest, TheChoiceGoesToALiveRequesterOnceWithItsText) {
    CRequester requester;
    CPicker picker;
    EXPECT_EQ(picker.IsSelectMode(), 0);
    // Outside select mode a choice goes nowhere, which the 0 reports.
    EXPECT_EQ(picker.ReturnSelect(5), 0);

    picker.StartSelectMode(&requester, u"Иванов", 42);
    EXPECT_EQ(picker.IsSelectMode(), 1);
    EXPECT_EQ(picker.GetSelectRequester(), &requester);
    EXPECT_EQ(CString(picker.GetSelectText()), u"Иванов");
    EXPECT_EQ(picker.GetSelectValue(), 42);

    EXPECT_EQ(picker.ReturnSelect(7), 1);
    ASSERT_EQ(requester.choices.size(), 1u);
    EXPECT_EQ(requester.choices[0].id, 7);
    // The text that comes back is the one select mode was started with, not one belonging to the
    // chosen row.
    EXPECT_EQ(requester.choices[0].text, u"Иванов");
    EXPECT_EQ(picker.IsSelectMode(), 0);
    // Ending select mode empties the text but leaves the value at 42.
    EXPECT_EQ(CString(picker.GetSelectText()), u"");
    EXPECT_EQ(picker.GetSelectValue(), 42);
    // The first return ended select mode, so a second choice is turned down and the requester
    // still has one entry.
    EXPECT_EQ(picker.ReturnSelect(8), 0);
    EXPECT_EQ(requester.choices.size(), 1u);

    // While the requester hears the choice the window is still in select mode for it, and ends it
    // afterwards.
    CPicker second;
    // Starts at a value IsSelectMode does not give here, so a callback that never ran cannot pass
    // for a mode of 0 or 1.
    int modeSeen = -1;
    CxSelRequester* requesterSeen = nullptr;
    std::u16string textSeen;
    // Reads the picker while ReturnSelect is still running: mode, requester and text must all be
    // there until the requester has finished.
    requester.onSelect = [&] {
        modeSeen = second.IsSelectMode();
        requesterSeen = second.GetSelectRequester();
        textSeen = second.GetSelectText();
    };
    second.StartSelectMode(&requester, u"Петров", -1);
    EXPECT_EQ(second.ReturnSelect(9), 1);
    EXPECT_EQ(modeSeen, 1);
    EXPECT_EQ(requesterSeen, &requester);
    EXPECT_EQ(textSeen, u"Петров");
    EXPECT_EQ(requester.choices.back().text, u"Петров");
    EXPECT_EQ(second.IsSelectMode(), 0);
    EXPECT_EQ(CString(second.GetSelectText()), u"");
}

TEST_F(SelWindowTest, ARequesterThatDiesEndsSelectModeWithoutACall) {
    CPicker picker;
    {
        CRequester gone;
        picker.StartSelectMode(&gone, u"x", 1);
        EXPECT_EQ(picker.IsSelectMode(), 1);
    }
    // Nobody told the picker to stop; the death of the requester at the end of the block is enough
    // to end select mode.
    EXPECT_EQ(picker.IsSelectMode(), 0);
    EXPECT_EQ(picker.GetSelectRequester(), nullptr);
    EXPECT_EQ(picker.ReturnSelect(3), 0);

    // One that goes away with its answer is not touched afterwards.
    auto* dying = new CRequester;
    dying->onSelect = [&] { delete dying; };
    picker.StartSelectMode(dying, u"", 0);
    // The result is 1 although the requester no longer exists, because the choice did reach it.
    EXPECT_EQ(picker.ReturnSelect(4), 1);
}

// Needs real windows, since the message goes to the parent of the requester's window; the
// requesters without a window in the other tests have no such parent.
TEST_F(SelWindowTest, TheRequestersFrameHearsThatTheChoiceCameBack) {
    CHost host;
    ASSERT_TRUE(host.CreateEx(0, kClass, u"frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100), nullptr, 0));
    CRequester requester;
    ASSERT_TRUE(
        requester.CreateEx(0, kClass, u"field", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &host, 5));
    CPicker picker;
    picker.StartSelectMode(&requester, u"", 0);
    EXPECT_EQ(picker.ReturnSelect(11), 1);
    ASSERT_EQ(host.returns.size(), 1u);
    EXPECT_EQ(host.returns[0].first, 0x10000u);
    // The handle tells the frame which of its fields received the choice.
    EXPECT_EQ(host.returns[0].second, reinterpret_cast<LPARAM>(requester.m_hWnd));
    // The field goes first, as destroying the host would take its child window along.
    requester.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(SelWindowTest, EveryRequesterHasAnIdTheApplicationFindsItBy) {
    CRequester a;
    CRequester b;
    // -1 is the value for no id, so a living requester must not have it.
    EXPECT_NE(a.GetObjectID(), -1);
    EXPECT_NE(a.GetObjectID(), b.GetObjectID());
    EXPECT_EQ(m_app->FindObject(a.GetObjectID()), static_cast<CBaseClass*>(&a));
    // The expected pointer passes through CxSelRequester before void*, because the parts of an
    // object with several bases can have different addresses.
    EXPECT_EQ(a.GetBaseClass(idSelRequester), static_cast<void*>(static_cast<CxSelRequester*>(&a)));
    CPicker picker;
    EXPECT_EQ(picker.GetBaseClass(idSelWindow), static_cast<void*>(static_cast<CxSelWindow*>(&picker)));
}

TEST_F(SelWindowTest, ALinkOpensTheListInSelectModeForALiveRequester) {
    CRequester requester;
    // The link consists of the command, the view class, the requester's id and the value: with an
    // id of 17 it ends in ":17:25", and 25 becomes the select value. The view is there as soon as
    // ProcessURL returns.
    EXPECT_TRUE(m_app->ProcessURL(CString(u"opendoc:CSelListView:") + Id(requester) + u":25"));
    CSelListView* view = OpenList();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->picker.IsSelectMode(), 1);
    EXPECT_EQ(view->picker.GetSelectRequester(), &requester);
    EXPECT_EQ(view->picker.GetSelectValue(), 25);
    EXPECT_TRUE(m_app->GetErrorMessage(TRUE).IsEmpty());
    EXPECT_EQ(view->IsUseOkToSelect(), 1);
    EXPECT_EQ(view->RestoreState(), 1);
    EXPECT_EQ(view->StoreState(), 1);
}

// A real list as the view's selection window: a double click on a row hands its id to the
// requester once; a list left without a choice hands nothing.
TEST_F(SelWindowTest, ADirectoryListReturnsTheRowItsUserChooses) {
    // Two rounds with a requester each: in the first a row is chosen, in the second the list is
    // closed without a choice.
    for (const bool choose : {true, false}) {
        SCOPED_TRACE(choose ? "chosen" : "left");
        CRequester requester;
        ASSERT_TRUE(m_app->ProcessURL(CString(u"opendoc:CDirectoryView:") + Id(requester) + u":-1"));
        CDirectoryView* view = OpenList<CDirectoryView>(RUNTIME_CLASS(CDirectoryView));
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->list.GetSafeHwnd(), nullptr);
        platform::test::AdvanceClock(60);
        platform::test::RunUntilIdle();
        EXPECT_EQ(view->list.IsSelectMode(), 1);
        // Rows are addressed by position while the requester gets an id, so the id expected for
        // position 1 is read before the click.
        const LONG chosenId = view->list.IMGetItemID(1);
        if (choose) {
            // The list returns its selected row, so the row is selected before the double click is
            // sent.
            view->list.SelectItemByPos(1);
            // The click lands 5 pixels inside the left edge of the row and halfway down it.
            const CRect row = view->list.GetItemRect(1, 0, gorItem);
            view->list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON,
                                   MAKELPARAM(row.left + 5, row.CenterPoint().y));
            ASSERT_EQ(requester.choices.size(), 1u);
            EXPECT_EQ(requester.choices[0].id, chosenId);
            EXPECT_EQ(view->list.IsSelectMode(), 0);
        }
        // Closing the frame also clears the way for the next round, because OpenList takes the
        // first document of the template.
        view->GetParentFrame()->SendMessage(WM_CLOSE);
        platform::test::RunUntilIdle();
        // Closing after a choice must not send it again, and closing without one must send
        // nothing.
        EXPECT_EQ(requester.choices.size(), choose ? 1u : 0u);
    }
}

TEST_F(SelWindowTest, ALinkNamingNoLiveRequesterOpensNothingAndSaysSo) {
    // The id outlives its requester, so the link is well formed but leads to no object.
    LONG gone = 0;
    {
        CRequester r;
        gone = r.GetObjectID();
    }
    CString link;
    link.Format(u"opendoc:CSelListView:%d:25", gone);
    // The link counts as handled even though no view opens; the failure shows in the application's
    // error text.
    EXPECT_TRUE(m_app->ProcessURL(link));
    EXPECT_EQ(OpenList(), nullptr);
    const CString errors = m_app->GetErrorMessage(TRUE);
    EXPECT_GE(errors.Find(u"17716: Запрашиваемый объект не найден"), 0) << errors;
}

TEST_F(SelWindowTest, TheListViewPassesDirectQueriesToItsList) {
    // Serves just to let the link open the view, as a link without a live requester opens nothing.
    CRequester requester;
    ASSERT_TRUE(m_app->ProcessURL(CString(u"opendoc:CSelListView:") + Id(requester) + u":1"));
    CSelListView* view = OpenList();
    ASSERT_NE(view, nullptr);
    // The query takes its arguments by reference, so they need a variable and not a literal.
    LPCWSTR args = u"17:Петров";
    EXPECT_EQ(view->ProcessAppQuery(tokenDirect, u"direct", args, nullptr), CxAppQuery::aqrStop);
    EXPECT_EQ(view->picker.queries, std::vector<std::u16string>{u"direct:17:Петров"});
    args = u"17";
    // An opendoc query is not passed on, although the view has a picker that would accept it.
    EXPECT_EQ(view->ProcessAppQuery(tokenOpendoc, u"opendoc", args, nullptr), CxAppQuery::aqrNotHandled);
    view->withList = false;
    EXPECT_EQ(view->ProcessAppQuery(tokenDirect, u"direct", args, nullptr), CxAppQuery::aqrNotHandled);
    // Still the single entry from the direct query: neither of the two unhandled ones reached the
    // picker.
    EXPECT_EQ(view->picker.queries.size(), 1u);
}

// Replaces one text by command id and one by position, then checks that the item's type flags
// survived.
TEST_F(SelWindowTest, MenuTextsAreReplacedKeepingTheItemsType) {
    CxMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING | MFT_RADIOCHECK, 9492, u"&Copy");
    menu.AppendMenu(MF_STRING, 9493, u"&Paste");
    struct Case {
        UINT item;
        UINT flags;
        const char16_t* text;
    };
    // Position 1 is the second item appended, the one with command 9493.
    const Case cases[] = {{9492, MF_BYCOMMAND, u"&Копировать"}, {1, MF_BYPOSITION, u"&Вставить"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_TRUE(menu.SetMenuString(c.item, c.flags, c.text));
        EXPECT_EQ(menu.GetMenuStringW(c.item, c.flags), c.text);
    }
    MENUITEMINFO info{};
    info.cbSize = sizeof(info);
    // Asks for the type flags alone; cbSize has to be filled in before the call.
    info.fMask = MIIM_FTYPE;
    ASSERT_TRUE(::GetMenuItemInfo(menu.m_hMenu, 9492, FALSE, &info));
    EXPECT_NE(info.fType & MFT_RADIOCHECK, 0u);
    // An unknown command changes nothing and gives 0, and reading its text gives an empty string
    // instead of an error.
    EXPECT_EQ(menu.SetMenuString(9499, MF_BYCOMMAND, u"нет"), 0);
    EXPECT_EQ(menu.GetMenuStringW(9499, MF_BYCOMMAND), u"");
}

TEST_F(SelWindowTest, APopupMenuComesFromItsResourceAndReturnsTheChoice) {
    // Index 1 picks the Edit popup with its two commands; File at index 0 would give a count of 1.
    CxPopupMenu popup(kListRes, 1);
    ASSERT_NE(popup.GetPopup(), nullptr);
    EXPECT_EQ(popup.GetPopup()->GetMenuItemCount(), 2);
    CWnd anchor;
    ASSERT_TRUE(anchor.CreateEx(0, kClass, u"anchor", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), m_main, 7));
    // Tracking a menu is modal, so the choice has to be scripted before TrackMenu is called.
    platform::test::ScriptModal(platform::test::kModalPopupMenu, platform::test::ChooseMenuCommand(9493));
    // With the return-only flag the chosen command comes back as the result.
    EXPECT_EQ(popup.TrackMenu(&anchor, xtpmReturnOnly | xtpmNoUpdate), 9493u);
    anchor.DestroyWindow();

    struct Case {
        UINT menu;
        int index;
    };
    // Two ways to find no popup: a menu id that is not registered, and index 5 in a menu that has
    // two popups.
    for (const Case c : {Case{kListRes + 100, 0}, Case{kListRes, 5}}) {
        SCOPED_TRACE(c.index);
        CxPopupMenu missing;
        EXPECT_EQ(missing.LoadPopupMenu(c.menu, c.index), 0);
        EXPECT_EQ(missing.GetPopup(), nullptr);
        // Without a popup there is nothing to show, and the 0 reads the same as no choice made.
        EXPECT_EQ(missing.TrackMenu(m_main, 0), 0u);
    }
}

} // namespace
