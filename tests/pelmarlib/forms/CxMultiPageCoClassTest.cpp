// The multi-record page editor: ids handed out once, pages made on first selection and shown on the
// place, removal asked first and refused for the last page unless allowed, titles passed to the
// selector with the duplicate pattern, read-only pages offering the correct button; the combo
// selector with its record buttons.

#include "pelmarlib/forms/CxMultiPageCoClass.h"
#include "pelmarlib/forms/CxComboMultiPageCoClassSelector.h"

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "pelmarlib/forms/CxDialog.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/gdi/Bitmap.h"
#include "platform/win/window/WindowSurface.h"
#include "platform/win/test/ModalScript.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/support/ControlLayout.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"

namespace {

// Runs a page editor mixed into a real host dialog against two selectors: a fake that records what
// the editor asks of it, and the real combo with its buttons. A test hands the host a selector,
// the id of the place and the page class through InitMultiPageCoClass, then adds, selects and
// removes pages and compares the editor's pages with the selector's rows. Pages report the
// messages they get into one shared list, and replies to message boxes are scripted before the
// call that asks. The host is reset before its window is destroyed, while the selector still
// exists.
constexpr UINT kHostDlg = 9595;
constexpr UINT kRecordDlg = 9596;
constexpr UINT kPlace = 200;
constexpr UINT kOverPlace = 201;

// The second static lies inside the first: it starts at (20, 40) and measures 80 x 10, within the
// 200 x 120 place at (10, 30). Its visibility tells the tests whether the place's own controls are
// hidden or back.
const DLGITEMTEMPLATE kHostItems[] = {
    {u"STATIC", u"", kPlace, WS_VISIBLE | SS_LEFT, 0, 10, 30, 200, 120},
    {u"STATIC", u"Нет записей", kOverPlace, WS_VISIBLE | SS_LEFT, 0, 20, 40, 80, 10},
};
const DLGTEMPLATE kHost{WS_POPUP | WS_CAPTION | DS_SETFONT,
                        0,
                        0,
                        0,
                        220,
                        160,
                        u"Анкета",
                        u"MS Shell Dlg",
                        8,
                        kHostItems,
                        std::size(kHostItems)};
// The page template is 100 x 60 units, smaller than the 200 x 120 place, so equal rectangles later
// prove that the page was resized and not merely moved.
const DLGTEMPLATE kRecord{
    WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 100, 60, nullptr, u"MS Shell Dlg", 8, nullptr, 0};
// Registered while the program's statics are set up, so the dialog ids can be resolved before a
// test creates its first window. The template is defined above in the same file and is therefore
// ready first.
const platform::DialogRegistration s_host(u"pelmarlib_tests", platform::ResourceModuleKind::Program, kHostDlg,
                                          kHost);
const platform::DialogRegistration s_record(u"pelmarlib_tests", platform::ResourceModuleKind::Program,
                                            kRecordDlg, kRecord);

// Global because the editor makes the pages from their run-time class, which leaves a test no
// chance to hand a recorder to the constructor. SetUp empties it for each test.
std::vector<std::string> g_messages;

} // namespace

namespace multipagetest {

// Created through RUNTIME_CLASS, so it needs the constructor without arguments; the template id is
// fixed there.
class CRecordPage : public CxDialog {
    DECLARE_DYNCREATE(CRecordPage)
public:
    CRecordPage() : CxDialog(kRecordDlg) {}
    // Notes the three page messages before passing them on, so the list keeps the order of arrival
    // even if the base class sends more while handling one.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_MULTIPAGE_HIDE)
            g_messages.push_back("hide");
        if (message == WM_MULTIPAGE_BEFORESHOW)
            g_messages.push_back("before");
        if (message == WM_MULTIPAGE_SHOWN)
            g_messages.push_back("shown");
        return CxDialog::WindowProc(message, wParam, lParam);
    }
};
IMPLEMENT_DYNCREATE(CRecordPage, CxDialog)

} // namespace multipagetest

namespace {

using multipagetest::CRecordPage;

// Rows in id order; the selected one; what the editor asked.
class CFakeSelector : public CxMultiPageCoClassSelector {
public:
    // -1 means that no row is selected.
    long MultiPageCoClass_GetRowID() override { return selected; }
    // Creates the row if the id is new, and keeps just the last pattern it was given.
    int MultiPageCoClass_SetTitle(long nID, LPCWSTR pszTitle, LPCWSTR pszPattern) override {
        rows[nID] = CString(pszTitle).ToUtf8();
        pattern = CString(pszPattern).ToUtf8();
        return 1;
    }
    void MultiPageCoClass_Select(long nID) override { selected = nID; }
    // Returns 0 both when told to refuse and when the id has no row. The refusal is tested first,
    // so a refused row stays in the map.
    int MultiPageCoClass_Delete(long nID) override {
        if (refuseDelete || rows.erase(nID) == 0)
            return 0;
        // Falls back to the lowest id left: deleting 2 from {1, 2, 3} selects 1, and deleting the
        // last row gives -1.
        selected = rows.empty() ? -1 : rows.begin()->first;
        return 1;
    }
    // Leaves the selection alone, so a new page becomes current only through a separate select.
    int MultiPageCoClass_Add(long nID, LPCWSTR pszTitle, LPCWSTR) override {
        rows[nID] = CString(pszTitle).ToUtf8();
        return 1;
    }
    void MultiPageCoClass_MoveFirst() override {}
    void MultiPageCoClass_MoveLast() override {}
    // Keeps the whole sequence of calls, so a test can notice a superfluous one as well as a wrong
    // value.
    void MultiPageCoClass_EnableChangeButton(int bEnable) override { changeButton.push_back(bEnable); }
    void MultiPageCoClass_UpdateControls() override { ++updates; }

    std::map<long, std::string> rows;
    long selected = -1;
    bool refuseDelete = false;
    std::string pattern;
    std::vector<int> changeButton;
    int updates = 0;
};

class CMultiHost : public CxDialog, public CxMultiPageCoClass {
public:
    CMultiHost() : CxDialog(kHostDlg) {}
    // Both bases have a GetBaseClass, so this override has to settle which one answers: the
    // editor's id goes to the editor part, the rest to the dialog.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == idMultiPageCoClass)
            return CxMultiPageCoClass::GetBaseClass(nID, pszName);
        return CxDialog::GetBaseClass(nID, pszName);
    }
    void MultiPageCoClass_OnRemovePage(long nID) override { removed.push_back(nID); }
    std::vector<long> removed;
};

// Each test starts with a visible host and a fresh fake selector; InitMultiPageCoClass is left to
// the test, since the page rules differ.
class MultiPageTest : public formtest::FormDialogTest {
protected:
    // The base SetUp comes first, as the host is created with the fixture's owner window as its
    // parent.
    void SetUp() override {
        FormDialogTest::SetUp();
        platform::test::SetTestMode(true);
        g_messages.clear();
        ASSERT_TRUE(host.Create(kHostDlg, &owner));
        host.ShowWindow(SW_SHOW);
    }
    // Undoes SetUp in reverse: pages are dropped while the host window still exists, and the base
    // fixture goes last.
    void TearDown() override {
        host.Reset();
        host.DestroyWindow();
        FormDialogTest::TearDown();
    }
    // Must be called before the action that asks, because the message box is modal. The text is
    // written when the box appears, so the string passed in has to live until then.
    void Answer(int answer, CString* text = nullptr) {
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [=](platform::test::ModalContext& ctx) -> INT_PTR {
                                        if (text != nullptr)
                                            *text = ctx.text;
                                        return answer;
                                    });
    }
    // IsWindowVisible also looks at the parents, so the answer means something only while the host
    // is shown, as SetUp leaves it. An id without a control gives false.
    bool Visible(UINT id) {
        return ::IsWindowVisible(::GetDlgItem(host.m_hWnd, static_cast<int>(id))) != FALSE;
    }

    CMultiHost host;
    // The host is given this object's address. TearDown resets the host before either member is
    // destroyed.
    CFakeSelector selector;
};

TEST_F(MultiPageTest, IdsAreNeverReusedAndPagesLieOnThePlace) {
    host.InitMultiPageCoClass(&selector, kPlace, RUNTIME_CLASS(CRecordPage), 0);
    // Initialising refreshes the selector's controls exactly once, even with no pages yet.
    EXPECT_EQ(selector.updates, 1);
    EXPECT_EQ(host.AddPage(), 1);
    EXPECT_EQ(host.AddPage(), 2);
    EXPECT_EQ(host.AddPage(), 3);
    EXPECT_EQ(selector.rows, (std::map<long, std::string>{
                                 {1, "Новая запись (1)"}, {2, "Новая запись (2)"}, {3, "Новая запись (3)"}}));
    EXPECT_EQ(host.GetPage(2)->m_hWnd, nullptr); // not made until selected
    ASSERT_EQ(host.SelectPage(2L), 1);
    CxDialog* page = host.GetPage(2);
    ASSERT_NE(page->m_hWnd, nullptr);
    EXPECT_EQ(host.GetCurrentPage(), page);
    EXPECT_TRUE(page->IsWindowVisible());
    CRect pageRect, placeRect;
    page->GetWindowRect(&pageRect);
    ::GetWindowRect(::GetDlgItem(host.m_hWnd, kPlace), &placeRect);
    EXPECT_EQ(pageRect, placeRect);

    // Selecting the current page again hides and shows it with all three messages.
    g_messages.clear();
    host.SelectPage(2L);
    EXPECT_EQ(g_messages, (std::vector<std::string>{"hide", "before", "shown"}));
    EXPECT_EQ(host.SelectPage(99L), 0);
    EXPECT_FALSE(page->IsWindowVisible()); // hidden before the look-up failed

    // RemovePage takes no id and works on the current page, so page 2 has to be selected again
    // after the failed look-up.
    host.SelectPage(2L);
    // The handle is saved now because the page object no longer exists after the removal.
    const HWND hRemoved = page->m_hWnd;
    Answer(IDYES);
    EXPECT_EQ(host.RemovePage(), 1);
    EXPECT_FALSE(::IsWindow(hRemoved)); // the page's window went with its object
    EXPECT_EQ(host.removed, (std::vector<long>{2}));
    EXPECT_EQ(host.GetPage(2), nullptr);
    EXPECT_EQ(host.GetCurrentPage(), host.GetPage(1)); // the selector's row now
    // Pages 1 and 3 remain. Taking the freed id would give 2, and counting pages would give 3,
    // which is in use; the editor goes on to 4.
    EXPECT_EQ(host.AddPage(), 4);
}

// Runs one page through three removals: refused outright, declined by the user, and confirmed.
TEST_F(MultiPageTest, TheLastPageGoesOnlyWhenAllowedAndOnlyAfterYes) {
    struct Case {
        int allowLast;
        int answer; // 0: no question may come
        int removed;
        bool error;
    };
    // The first case scripts no reply because the refusal comes as an error and not as a question.
    // The other two allow the last page to go and differ just in the answer.
    const Case cases[] = {{0, 0, 0, true}, {1, IDNO, 0, false}, {1, IDYES, 1, false}};
    for (const Case& c : cases) {
        // Gives each case its own trace number: with IDYES as 6 and IDNO as 7, the cases show as
        // 0, 17 and 16.
        SCOPED_TRACE(c.allowLast * 10 + c.answer);
        host.Reset();
        // Assigning into the same object keeps its address while rows, selection and recorded
        // calls go back to their defaults. The host is reset first, so the old pages are gone by
        // then.
        selector = CFakeSelector();
        app->ClearErrors();
        host.InitMultiPageCoClass(&selector, kPlace, RUNTIME_CLASS(CRecordPage), c.allowLast);
        host.SelectPage(host.AddPage());
        // Hides the place's controls by hand, so that the check at the end can tell whether the
        // removal brought them back.
        host.ShowHidePlaceControls(SW_HIDE);
        CString question;
        if (c.answer != 0)
            Answer(c.answer, &question);
        EXPECT_EQ(host.RemovePage(), c.removed);
        // A script still pending would mean that the expected question was never asked.
        EXPECT_EQ(platform::test::PendingModalScripts(), 0);
        EXPECT_EQ(app->HasErrors() != FALSE, c.error);
        if (c.error) {
            EXPECT_NE(app->GetErrorMessage(TRUE).Find(u"Это последняя запись. Ее удалить нельзя."), -1);
        }
        if (c.answer != 0) {
            EXPECT_EQ(question, u"Вы действительно желаете удалить текущую запись?");
        }
        // One page was added, so declining leaves 1 - 0 = 1 and confirming leaves 1 - 1 = 0.
        EXPECT_EQ(host.GetPageCount(), 1 - c.removed);
        // The place's own controls come back when no record is left.
        EXPECT_EQ(Visible(kOverPlace), c.removed == 1);
    }
}

// The user's yes is not enough: the selector's Delete can still return 0, and the page must then
// stay along with its row.
TEST_F(MultiPageTest, ARefusingSelectorKeepsThePageAndResetEmptiesEverything) {
    host.InitMultiPageCoClass(&selector, kPlace, RUNTIME_CLASS(CRecordPage), 1);
    for (int i = 0; i < 3; ++i)
        host.SelectPage(host.AddPage());
    host.ShowHidePlaceControls(SW_HIDE);
    EXPECT_FALSE(Visible(kOverPlace));
    selector.refuseDelete = true;
    Answer(IDYES);
    EXPECT_EQ(host.RemovePage(), 0);
    EXPECT_EQ(host.GetPageCount(), 3);
    EXPECT_NE(host.GetCurrentPage(), nullptr);
    // The fake loses rows through Delete alone, so Reset has to go through it to empty them; with
    // the refusal left on, the rows would remain.
    selector.refuseDelete = false;
    host.Reset();
    EXPECT_EQ(host.GetPageCount(), 0);
    EXPECT_EQ(host.GetCurrentPage(), nullptr);
    EXPECT_TRUE(selector.rows.empty());
    EXPECT_TRUE(Visible(kOverPlace));
}

TEST_F(MultiPageTest, TitlesGoToTheSelectorAndReadOnlyPagesOfferCorrection) {
    host.InitMultiPageCoClass(&selector, kPlace, RUNTIME_CLASS(CRecordPage), 1);
    const long a = host.AddPage();
    const long b = host.AddPage();
    host.SelectPage(a);
    host.GetPage(a)->SetTitle(u"2024-03-01");
    // Setting a title on the page is followed by this call to carry it to the selector; page a is
    // current, and its row receives the text.
    host.UpdatePageTitle(nullptr);
    EXPECT_EQ(selector.rows[a], "2024-03-01");
    // %s takes the title and %d the number of the duplicate; the combo turns this into "01.03.2024
    // (дубликат 1)" further down.
    EXPECT_EQ(selector.pattern, "%s (дубликат %d)");

    // A read-only page offers the correct button until it is made editable.
    host.SelectPage(b);
    // A disabled page window is what counts as read-only here.
    host.GetPage(b)->EnableWindow(FALSE);
    // Drops the calls made by earlier selections, so that the list below starts with the read-only
    // page.
    selector.changeButton.clear();
    host.SelectPage(b);
    host.EnableEdit();
    EXPECT_TRUE(host.GetPage(b)->IsWindowEnabled());
    host.SelectPage(b);
    // The first selection finds the page disabled and gives 1, the one after EnableEdit gives 0.
    // Exactly two entries also mean that EnableEdit itself made no such call.
    EXPECT_EQ(selector.changeButton, (std::vector<int>{1, 0}));
}

// The combo selector on the host, above the place.
class ComboSelectorTest : public MultiPageTest {
protected:
    // The host must exist before the combo, which is created as its child. A failed assertion here
    // keeps the test body from running.
    void SetUp() override {
        MultiPageTest::SetUp();
        ASSERT_TRUE(combo.Create(&host, CRect(0, 0, 400, 21), 300));
        // The host was made before the fixture's application, which a form normally finds waiting.
        app->CoWndRegisterSelf(&host, &host);
        ASSERT_EQ(combo.GetEditor(), static_cast<CxMultiPageCoClass*>(&host));
    }
    // The host lets go of its pages while the combo's window is still there. The base TearDown
    // then resets the host a second time, so Reset has to cope with an editor that is already
    // empty.
    void TearDown() override {
        host.Reset();
        combo.DestroyWindow();
        MultiPageTest::TearDown();
    }
    // Sends what a clicked button would send; the non-zero lParam marks the command as coming from
    // a control and not from a menu. It does not look at whether the button is enabled, which
    // tests check through Enabled.
    void Press(UINT nID) { combo.SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), 1); }
    // False covers both a disabled button and an id for which the combo has no button.
    bool Enabled(UINT nID) {
        CComboButton* pButton = combo.GetButton(nID);
        return pButton != nullptr && pButton->IsWindowEnabled();
    }
    std::string Text() {
        CString s;
        combo.GetWindowText(s);
        return s.ToUtf8();
    }
    // The title is set before the page is first selected, so the page has no window yet, and
    // UpdatePageTitle is not called. The page is left current.
    long AddTitled(LPCWSTR pszTitle) {
        const long nID = host.AddPage();
        host.GetPage(nID)->SetTitle(pszTitle);
        host.SelectPage(nID);
        return nID;
    }

    CxComboMultiPageCoClassSelector combo;
};

TEST_F(ComboSelectorTest, TheRecordButtonsComeInOrderAndFollowTheSelection) {
    const std::vector<int> order{5564, 5627, 5625, 5629, 5632, 5607, 5626, 5628};
    // Left to right, after the edit part.
    std::map<int, int> byLeft;
    // The map sorts by left edge, which gives the order on screen whatever order GetExt uses. Two
    // buttons at the same place would overwrite each other, and the shorter list would then fail
    // the comparison.
    for (int i = 0; i < combo.GetExtCount(); ++i) {
        CRect r;
        combo.GetExt(i)->GetExtWnd()->GetWindowRect(&r);
        byLeft[r.left] = combo.GetExt(i)->GetExtWnd()->GetDlgCtrlID();
    }
    std::vector<int> made;
    for (const auto& [left, id] : byLeft)
        made.push_back(id);
    EXPECT_EQ(made, order);
    for (UINT nID : {5627U, 5625U, 5626U, 5628U})
        EXPECT_NE(combo.GetButton(nID)->GetIcon(), nullptr) << nID;
    CString sCaption;
    combo.GetButton(ID_MULTIPAGE_NEWDATA)->GetWindowText(sCaption);
    EXPECT_EQ(sCaption.ToUtf8(), "Новые данные");
    EXPECT_EQ(combo.GetButton(ID_MULTIPAGE_NEWDATA)->GetMax(), 6.0);

    host.InitMultiPageCoClass(&combo, kPlace, RUNTIME_CLASS(CRecordPage), 1);
    const long a = AddTitled(u"01.03.2024");
    const long b = AddTitled(u"02.03.2024");
    const long c = AddTitled(u"03.03.2024");
    struct Case {
        long selected;
        bool first; // first and previous
        bool last;  // next and last
    };
    // Three rows are the smallest set that has a first, a middle and a last one: the ends lose the
    // two buttons pointing outwards, the middle keeps all four.
    const Case cases[] = {{a, false, true}, {b, true, true}, {c, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.selected);
        host.SelectPage(k.selected);
        EXPECT_EQ(combo.MultiPageCoClass_GetRowID(), k.selected);
        EXPECT_TRUE(Enabled(kComboClearButtonID));
        EXPECT_TRUE(Enabled(kComboDropButtonID));
        EXPECT_EQ(Enabled(ID_COMBO_FIRST), k.first);
        EXPECT_EQ(Enabled(ID_COMBO_PREV), k.first);
        EXPECT_EQ(Enabled(ID_COMBO_NEXT), k.last);
        EXPECT_EQ(Enabled(ID_COMBO_LAST), k.last);
    }
    // Moving in the combo shows the page of the row reached.
    Press(ID_COMBO_PREV);
    // The loop ended on c, so one step back reaches b.
    EXPECT_EQ(host.GetCurrentPage(), host.GetPage(b));
    EXPECT_TRUE(host.GetPage(b)->IsWindowVisible());
    EXPECT_FALSE(host.GetPage(c)->IsWindowVisible());
    Press(ID_COMBO_FIRST);
    EXPECT_EQ(host.GetCurrentPage(), host.GetPage(a));
    EXPECT_EQ(Text(), "01.03.2024");
    // Moves through the editor and not through a button, and the page has to follow all the same.
    host.MoveLast();
    EXPECT_EQ(host.GetCurrentPage(), host.GetPage(c));

    // With no rows left, even the cross and the drop button must go off, though both were enabled
    // for each row above.
    host.Reset();
    for (UINT nID : {kComboClearButtonID, kComboDropButtonID, ID_COMBO_FIRST, ID_COMBO_LAST})
        EXPECT_FALSE(Enabled(nID)) << nID;
}

TEST_F(ComboSelectorTest, NewDataAddsAndShowsAPageAndTheCrossRemovesOneAfterYes) {
    host.InitMultiPageCoClass(&combo, kPlace, RUNTIME_CLASS(CRecordPage), 0);
    // Unlike a bare AddPage, the button also selects the page it adds, as the row id and the
    // visible page show.
    Press(ID_MULTIPAGE_NEWDATA);
    ASSERT_EQ(host.GetPageCount(), 1);
    EXPECT_EQ(combo.MultiPageCoClass_GetRowID(), 1);
    EXPECT_TRUE(host.GetPage(1)->IsWindowVisible());
    EXPECT_EQ(combo.GetList(), nullptr); // adding does not open the drop-down
    host.GetPage(1)->SetTitle(u"01.03.2024");
    host.UpdatePageTitle(nullptr);
    // A second page's row before it has a title of its own.
    EXPECT_EQ(host.AddPage(), 2);
    EXPECT_EQ(CString(combo.ID2String(2)).ToUtf8(), "Новая запись (2)");
    // AddPage put the second row in without selecting it, so the text still belongs to the first.
    EXPECT_EQ(Text(), "01.03.2024");
    host.SelectPage(2L);
    host.GetPage(2)->SetTitle(u"01.03.2024");
    host.UpdatePageTitle(nullptr);
    // Both pages now have the same title; the second row gets the number, and its id stays 2, so
    // rows are told apart by id and not by text.
    EXPECT_EQ(Text(), "01.03.2024 (дубликат 1)");
    EXPECT_EQ(combo.MultiPageCoClass_GetRowID(), 2);

    // The cross removes the record (it does not clear the text), after the question.
    Answer(IDNO);
    Press(kComboClearButtonID);
    EXPECT_EQ(host.GetPageCount(), 2);
    EXPECT_EQ(Text(), "01.03.2024 (дубликат 1)");
    Answer(IDYES);
    // Reaches the removal by its command instead of the cross; the question and the result are the
    // same.
    combo.ProcessCommand(ID_MULTIPAGE_REMOVE);
    EXPECT_EQ(host.GetPageCount(), 1);
    EXPECT_EQ(combo.GetItemCount(), 1);
    EXPECT_EQ(host.GetCurrentPage(), host.GetPage(1));
    EXPECT_EQ(Text(), "01.03.2024");
    // The last one stays: refused without a question.
    app->ClearErrors();
    // One page is left and the editor was initialised with 0 for the last page, so the cross
    // reports an error and removes nothing.
    Press(kComboClearButtonID);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    EXPECT_EQ(host.GetPageCount(), 1);
    EXPECT_TRUE(app->HasErrors());
    app->ClearErrors();
    // Ids are not reused.
    Press(ID_MULTIPAGE_NEWDATA);
    // Ids 1 and 2 were handed out and 2 was removed, yet the next one is 3.
    EXPECT_EQ(combo.MultiPageCoClass_GetRowID(), 3);
}

TEST_F(ComboSelectorTest, TheCorrectButtonUnlocksAReadOnlyPageAfterYes) {
    host.InitMultiPageCoClass(&combo, kPlace, RUNTIME_CLASS(CRecordPage), 1);
    const long a = AddTitled(u"01.03.2024");
    EXPECT_FALSE(Enabled(ID_MULTIPAGE_CORRECT));
    host.GetPage(a)->EnableWindow(FALSE);
    // Selecting the page again lets the selector take in that it is now read-only.
    host.SelectPage(a);
    EXPECT_TRUE(Enabled(ID_MULTIPAGE_CORRECT));
    struct Case {
        int answer;
        bool unlocked;
    };
    // The order matters: the no leaves the page locked for the second round. The other way round,
    // the second press would meet a page that is already editable.
    for (const Case& c : {Case{IDNO, false}, Case{IDYES, true}}) {
        SCOPED_TRACE(c.answer);
        CString question;
        Answer(c.answer, &question);
        Press(ID_MULTIPAGE_CORRECT);
        EXPECT_NE(question.Find(u"Вы действительно желаете изменить эту запись?"), -1);
        EXPECT_EQ(host.GetPage(a)->IsWindowEnabled() != FALSE, c.unlocked);
        EXPECT_EQ(Enabled(ID_MULTIPAGE_CORRECT), !c.unlocked);
    }
}

TEST_F(ComboSelectorTest, PictureOfTheSelectorOverItsPage) {
    // Tall enough for the page's place (10, 30, 200 x 120 units of the template).
    host.MoveWindow(100, 100, 460, 320);
    combo.MoveWindow(4, 4, 440, 24);
    host.InitMultiPageCoClass(&combo, kPlace, RUNTIME_CLASS(CRecordPage), 1);
    AddTitled(u"01.03.2024");
    AddTitled(u"15.03.2024");
    // AddTitled left the second page current, so the first has to be selected again for the
    // picture.
    host.SelectPage(1L);
    // Painting is forced and the message queue drained before the pixels are read, so the picture
    // shows the finished window.
    host.UpdateWindow();
    platform::test::RunUntilIdle();
    ExpectDrawnWindowSound(host.m_hWnd);
    // The selector stands on the page shown and names it.
    EXPECT_EQ(combo.MultiPageCoClass_GetRowID(), 1L);
    EXPECT_FALSE(Text().empty());
    EXPECT_TRUE(host.GetPage(1L)->IsWindowVisible());
    std::vector<COLORREF> px;
    SIZE size{};
    // Stands before the GDI objects are made, so a failure that leaves the test here has nothing
    // to release.
    ASSERT_TRUE(platform::GrabTopLevelWindowPixels(host.m_hWnd, px, size));
    HDC screen = ::GetDC(nullptr);
    // Made compatible with the screen, since a new memory DC holds a monochrome bitmap and would
    // pass that format on.
    HBITMAP bmp = ::CreateCompatibleBitmap(screen, size.cx, size.cy);
    HDC mem = ::CreateCompatibleDC(screen);
    // The former bitmap is kept to be put back later; a bitmap cannot be deleted while it is
    // selected into a DC.
    HBITMAP old = ::SelectObject(mem, bmp);
    // The pixels lie row by row, so (x, y) is found at y * width + x: with a width of 460, the
    // point (3, 2) is number 923.
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            ::SetPixelV(mem, x, y,
                        px[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + static_cast<size_t>(x)]);
    ::SelectObject(mem, old);
    EXPECT_TRUE(platform::gdi::SaveBitmapPng(
        bmp, (statictest::PictureFolder() / "CxComboMultiPageCoClassSelector.png").string()));
    ::DeleteObject(bmp);
    ::DeleteDC(mem);
    ::ReleaseDC(nullptr, screen);
}

} // namespace
