// The library's splitter: hosted windows keep their template ids for the form, the placeholder keeps
// the splitter over itself, and the rows' and columns' sizes come back from the saved layout.

#include "pelmarlib/forms/CxSplitterWnd.h"

#include <cstdlib>
#include <filesystem>

#include "platform/afx/controls/CEdit.h"
#include "platform/afx/controls/CListBox.h"
#include "platform/afx/controls/CTreeCtrl.h"
#include "platform/win/controls/CommonStyles.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using cowndtest::CCoTestForm;
using cowndtest::CCoTestWnd;

// Ids as a form's template would give them: one placeholder and two hosted windows. Attaching a
// window replaces its real window id with a pane id, so the tests look these up through the
// placeholder's GetDlgItem.
constexpr UINT kPlace = 300;
constexpr UINT kLeft = 301;
constexpr UINT kRight = 302;

// Builds a form, a STATIC window as placeholder and the splitter bound to it, then leaves each
// test to create the hosted windows and attach them. Form and placeholder are held by pointer so
// that one test can call MakeForm several times, which the save and restore test needs.
class CxSplitterWndTest : public formtest::FormDialogTest {
protected:
    std::unique_ptr<CCoTestForm> form;
    std::unique_ptr<CxSplitter> place;

    // A form with a placeholder over most of it; the splitter made by the exchange.
    void MakeForm(int nRows, int nCols, CRect rcForm = CRect(0, 0, 420, 300)) {
        // These assignments delete any former form and placeholder object, in that order. A test
        // that calls MakeForm again therefore destroys the old form window first.
        form = std::make_unique<CCoTestForm>();
        place = std::make_unique<CxSplitter>();
        ASSERT_TRUE(form->CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, rcForm, nullptr, 0));
        // The child must exist under kPlace before the exchange looks for it. It is inset by 10
        // pixels on each side: the default form of 420 by 300 gives a placeholder of 400 by 280.
        ASSERT_NE(::CreateWindowEx(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, rcForm.Width() - 20,
                                   rcForm.Height() - 20, form->m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPlace)), nullptr, nullptr),
                  nullptr);
        // FALSE is the direction that initializes controls rather than saving them. DX binds the
        // placeholder object to the window and makes the splitter with the given rows and columns.
        CDataExchange dx(form.get(), FALSE);
        ASSERT_EQ(place->DX(&dx, kPlace, nRows, nCols), 1);
    }
    // The window goes while both C++ objects still exist, then the placeholder object, then the
    // form. A test that has already destroyed its form has a null handle here and skips the first
    // step. Windows declared inside a test body are gone before this runs.
    void TearDown() override {
        if (form != nullptr && form->m_hWnd != nullptr)
            form->DestroyWindow();
        place.reset();
        form.reset();
        FormDialogTest::TearDown();
    }
    CxSplitterWnd& Splitter() { return place->GetSplitterWnd(); }
    // Screen coordinates are turned into the form's client coordinates, so results compare
    // directly with the arguments of MoveWindow on a child of the form.
    CRect RectInForm(HWND h) {
        CRect rc;
        ::GetWindowRect(h, &rc);
        form->ScreenToClient(&rc);
        return rc;
    }
};

TEST_F(CxSplitterWndTest, HostedWindowsKeepTheirTemplateIdsForTheForm) {
    MakeForm(1, 2);
    CCoTestWnd left;
    ASSERT_TRUE(
        left.Create(kClass, u"left", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 200), form.get(), kLeft));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 200, 200), form.get(), kRight));
    tree.InsertItem(u"Первый");
    EXPECT_EQ(place->AttachWnd(0, 0, &left), 1);
    EXPECT_EQ(place->AttachWnd(0, 1, &tree), 1);

    CxSplitterWnd& splitter = Splitter();
    // The tree was created with id 302 but now carries the id of pane (0, 1). Only the lookup
    // through the placeholder still answers to 302, and the placeholder's own id finds nothing
    // there.
    EXPECT_EQ(tree.GetDlgCtrlID(), splitter.IdFromRowCol(0, 1));
    EXPECT_EQ(place->GetDlgItem(kRight), &tree);
    EXPECT_EQ(place->GetDlgItem(kLeft), &left);
    EXPECT_EQ(place->GetDlgItem(kPlace), nullptr);
    EXPECT_EQ(splitter.GetActivePane(), nullptr);
    // The co-windows: the form above the splitter above the hosted window.
    EXPECT_EQ(splitter.GetCoParent(), static_cast<CCoWnd*>(form.get()));
    EXPECT_EQ(left.GetCoParent(), static_cast<CCoWnd*>(&splitter));

    UINT_PTR notifiedFrom = 0;
    WPARAM notifiedWith = 0;
    int clicks = 0;
    // The handler only records: it returns no result of its own for any message, so listening does
    // not replace an answer.
    handlers[form->m_hWnd] = [&](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == static_cast<UINT>(NM_CLICK)) {
            ++clicks;
            notifiedFrom = reinterpret_cast<NMHDR*>(l)->idFrom;
            notifiedWith = w;
        }
        return std::nullopt;
    };
    CRect rcTree;
    tree.GetClientRect(&rcTree);
    // Button down and up at the same point make one click. Both the header's idFrom and wParam
    // must reach the form as the template id, although the tree's real id is the pane's.
    tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 5));
    tree.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(notifiedFrom, kRight);
    EXPECT_EQ(notifiedWith, kRight);

    // Creating, attaching and clicking have filled the log already. Clearing it leaves just the
    // three sends below to compare.
    log.clear();
    const WPARAM paneCommand = MAKEWPARAM(splitter.IdFromRowCol(0, 0), BN_CLICKED);
    splitter.SendMessage(WM_COMMAND, paneCommand, reinterpret_cast<LPARAM>(left.m_hWnd));
    // A control's own notification: a pane id becomes the template id, anything else -1.
    splitter.SendMessage(WM_CONTROLNOTIFY, 5, splitter.IdFromRowCol(0, 1));
    splitter.SendMessage(WM_CONTROLNOTIFY, 6, 4242);
    // Both message kinds are put into one shape to check them as a single ordered list: id and
    // notification code for WM_COMMAND, wParam and lParam for WM_CONTROLNOTIFY.
    std::vector<std::pair<UINT, LPARAM>> heard;
    for (const wintest::Logged& l : log) {
        // The splitter is the first receiver; only what it passed on to the form counts.
        if (l.hwnd != form->m_hWnd)
            continue;
        if (l.msg == WM_COMMAND)
            heard.emplace_back(LOWORD(l.wParam), HIWORD(l.wParam));
        if (l.msg == WM_CONTROLNOTIFY)
            heard.emplace_back(static_cast<UINT>(l.wParam), l.lParam);
    }
    // SendMessage returns after the message is handled, so the order heard is the order sent. In
    // the last pair 4242 is no pane id and arrives as -1, while the 6 in wParam passes unchanged.
    const std::vector<std::pair<UINT, LPARAM>> expected{{kLeft, BN_CLICKED}, {5, kRight}, {6, -1}};
    EXPECT_EQ(heard, expected);
}

// The message window takes the forwarded messages instead of the parent.
TEST_F(CxSplitterWndTest, TheMessageWindowHearsInsteadOfTheParent) {
    MakeForm(1, 1);
    CCoTestWnd hosted;
    ASSERT_TRUE(
        hosted.Create(kClass, u"hosted", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), form.get(), kLeft));
    place->AttachWnd(0, 0, &hosted);
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, kClass, u"other", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    Splitter().SetMessageWindow(&other);
    log.clear();
    Splitter().SendMessage(WM_COMMAND, MAKEWPARAM(Splitter().IdFromRowCol(0, 0), 0), 0);
    int toOther = 0, toForm = 0;
    for (const wintest::Logged& l : log) {
        // The message counts only when its low word is already kLeft, so this also proves that the
        // pane id is translated for the message window as it is for the parent.
        toOther += l.hwnd == other.m_hWnd && l.msg == WM_COMMAND && LOWORD(l.wParam) == kLeft ? 1 : 0;
        toForm += l.hwnd == form->m_hWnd && l.msg == WM_COMMAND ? 1 : 0;
    }
    EXPECT_EQ(toOther, 1);
    EXPECT_EQ(toForm, 0);
    // The splitter lives until TearDown but the other window is a local of this test, so the
    // splitter must let go of it first.
    Splitter().SetMessageWindow(nullptr);
    other.DestroyWindow();
}

TEST_F(CxSplitterWndTest, ThePlaceholderKeepsTheSplitterOverItselfOnceAllPanesAreIn) {
    MakeForm(1, 2);
    CCoTestWnd left, right;
    ASSERT_TRUE(left.Create(kClass, u"l", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), form.get(), kLeft));
    ASSERT_TRUE(right.Create(kClass, u"r", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), form.get(), kRight));
    // Taken before any attach, to show that the first of two panes leaves the splitter where it
    // was.
    const CRect rcBefore = RectInForm(Splitter().m_hWnd);
    place->AttachWnd(0, 0, &left);
    EXPECT_EQ(RectInForm(Splitter().m_hWnd), rcBefore); // one pane still to come
    place->AttachWnd(0, 1, &right);
    EXPECT_EQ(RectInForm(Splitter().m_hWnd), RectInForm(place->m_hWnd));
    EXPECT_NE(Splitter().GetStyle() & WS_TABSTOP, 0u);
    // Above the placeholder, in its place of the tab order.
    EXPECT_EQ(::GetWindow(Splitter().m_hWnd, GW_HWNDNEXT), place->m_hWnd);
    EXPECT_NE(Splitter().GetExStyle() & WS_EX_CONTROLPARENT, 0u);
    // The first column keeps the hosted window's width.
    int cur = 0, min = 0;
    Splitter().GetColumnInfo(0, cur, min);
    EXPECT_EQ(cur, 100);

    // Only the placeholder is moved; the splitter has to follow. Position 20, 30 with size 300 by
    // 150 gives right 320 and bottom 180, and the hosted window ends one border above that.
    place->MoveWindow(20, 30, 300, 150);
    EXPECT_EQ(RectInForm(Splitter().m_hWnd), CRect(20, 30, 320, 180));
    EXPECT_EQ(RectInForm(right.m_hWnd).bottom, 180 - Splitter().GetBorder());
}

// The text begins with the number of rows and columns, and the third number is the first row's
// height. A complete text for two rows and one column has eight numbers. A refused text must leave
// the sizes alone, not apply the part that could be read.
TEST_F(CxSplitterWndTest, LayoutTextsAreAppliedOnlyWhenTheyFit) {
    MakeForm(2, 1);
    struct Case {
        const char16_t* text;
        bool applied;
    } cases[] = {
        {u"2,1,120,10,80,5,380,0", true},
        {u"1,2,120,10,80,5,380,0", false}, // another shape
        {u"2,1,120,10,80,5,380", false},   // a part missing
        {u"2,1,120", false},
        {u"", false},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        // Each case starts from 50, so the 120 applied by the first case cannot pass for the
        // result of a later one.
        Splitter().SetRowInfo(0, 50, 0);
        EXPECT_EQ(Splitter().ApplyLayoutText(c.text), c.applied ? TRUE : FALSE);
        Splitter().RecalcLayout();
        int cur = 0, min = 0;
        Splitter().GetRowInfo(0, cur, min);
        EXPECT_EQ(cur, c.applied ? 120 : 50);
    }
}

// Rows of 120 and 80 pixels come back when the form opens again; another shape ignores them.
TEST_F(CxSplitterWndTest, SizesAreSavedOnDestroyAndRestoredOnTheMessage) {
    // The height is chosen so that the second row comes out at exactly 80: 120 + 80 + 2 * 2 + 7 =
    // 211. The form is made 20 higher, 231, because MakeForm takes 20 off for the placeholder.
    const int border = 2, gap = 7;
    const int height = 120 + 80 + 2 * border + gap;
    MakeForm(2, 1, CRect(0, 0, 300, height + 20));
    Splitter().SetRowInfo(0, 120, 15);
    // Only the first row was given a size. Fitting the splitter to the placeholder hands the
    // second row what remains, 211 - 4 - 7 - 120 = 80.
    Splitter().InitSplitterRect(place.get());
    int cur = 0, min = 0;
    Splitter().GetRowInfo(1, cur, min);
    ASSERT_EQ(cur, 80);
    // The text is read while the splitter still has its window; destroying the form below is what
    // stores the layout.
    const CString saved = Splitter().GetLayoutText();
    form->DestroyWindow();

    MakeForm(2, 1, CRect(0, 0, 300, height + 20));
    Splitter().InitSplitterRect(place.get());
    Splitter().GetRowInfo(0, cur, min);
    // Reopening alone must not bring the size back; otherwise the checks after the message would
    // prove nothing.
    EXPECT_NE(cur, 120);
    EXPECT_EQ(Splitter().SendMessage(WM_RESTORESPLITTERLAYOUT), 1);
    EXPECT_EQ(Splitter().GetLayoutText(), saved);
    Splitter().GetRowInfo(0, cur, min);
    EXPECT_EQ(cur, 120);
    EXPECT_EQ(min, 15);
    Splitter().GetRowInfo(1, cur, min);
    EXPECT_EQ(cur, 80);
    form->DestroyWindow();

    // One row and two columns do not match the stored two rows and one column, so the text before
    // and after the message must be equal.
    MakeForm(1, 2, CRect(0, 0, 300, height + 20));
    const CString fresh = Splitter().GetLayoutText();
    Splitter().SendMessage(WM_RESTORESPLITTERLAYOUT);
    EXPECT_EQ(Splitter().GetLayoutText(), fresh);
}

TEST_F(CxSplitterWndTest, PictureOfASplitForm) {
    MakeForm(1, 2, CRect(40, 40, 460, 300));
    form->SetWindowText(u"Split form");
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 140, 100), form.get(), kLeft));
    for (const char16_t* item : {u"Шприцы 1 мл", u"Шприцы 2 мл", u"Салфетки", u"Презервативы"})
        list.AddString(item);
    list.SetCurSel(1);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 200, 100), form.get(), kRight));
    edit.SetWindowText(u"Выдано за смену: 40 шт.\r\nКомментарий к выдаче");
    place->AttachWnd(0, 0, &list);
    place->AttachWnd(0, 1, &edit);
    // Pending messages are worked off first, so that the picture shows the panes laid out and
    // drawn.
    platform::test::RunUntilIdle();
    // Without the variable the picture goes to test-output under the working directory. An
    // existing directory is no error for create_directories.
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(form->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(form->m_hWnd, (out / "CxSplitterForm.png").string().c_str()));
}

} // namespace
