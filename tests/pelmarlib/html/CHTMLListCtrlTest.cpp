// The HTML list: items and the selection through insertions and deletions, measuring, clicks, keys
// and their notifications, the modified mark, redraw batching, links, long path items, a picture.

#include "pelmarlib/html/CHTMLListCtrl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/html/HtmlDrawerTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::RunUntilIdle;

// The form records notifications from this id alone; the extra lists some tests create use 78 and
// 79 and stay out of the notes.
constexpr UINT kListID = 77;

// A copy of the fields the tests read, taken while the notification is being handled, since its
// structure belongs to the sender.
struct Note {
    UINT code;
    int item;
    int checked;
};

// A form that records the list's notifications.
class ListForm : public CWnd, public CCoWnd {
public:
    // Makes the form a co-window too, which gives it the modified mark that the list sets through
    // its co-parent.
    ListForm() { InitCoWnd(this, kCoWndDialog); }
    std::vector<Note> notes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The id is compared through the common header first; only then is the larger structure of
        // this list read.
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->idFrom == kListID) {
            const auto* nm = reinterpret_cast<const NM_HTMLLISTCTRL*>(lParam);
            notes.push_back({nm->hdr.code, nm->nItemNo, nm->bChecked});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Keeps the links a list passes on and reports each one as handled.
class RecordingProcessor : public CPPHtmlDrawer_UrlProcessor {
public:
    std::vector<CString> urls;
    BOOL ProcessUrl(LPCTSTR pszUrl) override {
        urls.emplace_back(pszUrl);
        return TRUE;
    }
};

class CHTMLListCtrlTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
        ASSERT_TRUE(list.Create(&form, CRect(10, 10, 310, 230), kListID));
        // Without this link the list could not mark the form as modified.
        list.SetCoParent(&form);
        RunUntilIdle();
    }
    void TearDown() override {
        // The child is destroyed before the form that owns its window.
        list.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    // The default height of 30 is fixed, not measured, so item i covers 30*i up to 30*i+30 and the
    // tests can work out click points and scroll positions.
    void Fill(int n, int height = 30) {
        for (int i = 0; i < n; ++i) {
            CString s;
            s.Format(u"Пункт %d", i);
            list.AddItem(s, 0U, NORMAL_TEXT, height);
        }
    }
    // Paints, so that the items have their rectangles.
    void Paint() {
        list.Invalidate(FALSE);
        // Forces the paint now instead of leaving it to the message loop, so a click may follow
        // directly.
        list.UpdateWindow();
    }
    // Takes client coordinates, so the scroll position matters; the tests that click do so
    // unscrolled.
    void ClickAt(CPoint pt) {
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    static std::vector<UINT> Codes(const std::vector<Note>& notes) {
        std::vector<UINT> v;
        for (const Note& n : notes) {
            v.push_back(n.code);
        }
        return v;
    }

    // Declared first, so that it is built before the windows and outlives them.
    CPelmarApp app;
    ListForm form;
    CHTMLListCtrl list;
};

TEST_F(CHTMLListCtrlTest, TheSelectionFollowsItsItemThroughInsertsAndDeletes) {
    // Each step works on the list the previous one left, so their order is part of the test.
    struct Step {
        const char* what;
        void (*act)(CHTMLListCtrl&);
        int selected;
        const char16_t* selectedText;
    };
    Fill(5);
    list.SetSelectedItem(2);
    // The count goes from five to nine and back to six. An insertion or deletion above the
    // selection shifts its index by one, one below leaves it; the append returns 8 because eight
    // items were there before it.
    const Step steps[] = {
        // Inserting at the selected position selects the new item.
        {"insert at the selection", [](CHTMLListCtrl& l) { l.InsertItem(2, u"Новый", 0, NORMAL_TEXT, 30); },
         2, u"Новый"},
        {"insert above", [](CHTMLListCtrl& l) { l.InsertItem(0, u"Первый", 0, NORMAL_TEXT, 30); }, 3,
         u"Новый"},
        {"insert below", [](CHTMLListCtrl& l) { l.InsertItem(6, u"Нижний", 0, NORMAL_TEXT, 30); }, 3,
         u"Новый"},
        {"insert past the end appends",
         [](CHTMLListCtrl& l) { EXPECT_EQ(l.InsertItem(99, u"Хвост", 0, NORMAL_TEXT, 30), 8); }, 3, u"Новый"},
        {"delete above", [](CHTMLListCtrl& l) { EXPECT_TRUE(l.DeleteItem(0)); }, 2, u"Новый"},
        {"delete below", [](CHTMLListCtrl& l) { EXPECT_TRUE(l.DeleteItem(5)); }, 2, u"Новый"},
        {"delete a missing item", [](CHTMLListCtrl& l) { EXPECT_FALSE(l.DeleteItem(40)); }, 2, u"Новый"},
        {"delete the selected", [](CHTMLListCtrl& l) { EXPECT_TRUE(l.DeleteItem(2)); }, -1, u""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(list);
        EXPECT_EQ(list.GetSelectedItem(), s.selected);
        // After the selected item is deleted this asks for item -1, and a missing item has an
        // empty text.
        EXPECT_EQ(list.GetItemText(list.GetSelectedItem()), CString(s.selectedText));
        EXPECT_EQ(list.GetTotalHeight(), 30 * list.GetItemCount());
    }
    list.SetSelectedItem(1);
    list.DeleteAllItems();
    EXPECT_EQ(list.GetSelectedItem(), -1);
    Fill(3);
    EXPECT_EQ(list.GetSelectedItem(), -1); // a selection does not come back with new items
    EXPECT_EQ(list.GetItemCount(), 3);
}

TEST_F(CHTMLListCtrlTest, MissingItemsAnswerEmpty) {
    Fill(1);
    // Writing to an item that does not exist is ignored without a sign, and reading one gives an
    // empty, zero or null answer. The count at the end shows that no item was added on the way.
    list.SetItemText(5, u"x");
    list.SetItemData(5, 9);
    list.SetItemCheck(-1, TRUE);
    list.DisableCheckBox(5);
    EXPECT_EQ(list.GetItemText(5), CString());
    EXPECT_EQ(list.GetItemData(5), 0);
    EXPECT_EQ(list.GetItemCheck(5), 0);
    // Zero here stands for a missing item; an existing item whose picture cannot be loaded answers
    // -1 instead.
    EXPECT_EQ(list.GetImage(-3), 0u);
    EXPECT_EQ(list.GetItemObject(5), nullptr);
    EXPECT_EQ(list.GetItemPointerData(5), nullptr);
    EXPECT_EQ(list.GetItemCount(), 1);
}

TEST_F(CHTMLListCtrlTest, HeightsAreMeasuredOnceAndFixedHeightsKept) {
    CHTMLListCtrl early;
    // Measured before the window has a size, then again at the first size.
    early.AddItem(u"Короткий <b>текст</b>", 0U, HTML_TEXT, 0);
    // A height of 0 asks for measuring, any other is kept: this item stays at 44 whatever the
    // width.
    early.AddItem(u"Фиксированный", 0U, NORMAL_TEXT, 44);
    ASSERT_TRUE(early.Create(&form, CRect(0, 0, 80, 100), 78));
    early.SetWindowPos(nullptr, 0, 0, 80, 100, SWP_NOZORDER);
    const int narrow = early.GetTotalHeight();
    early.SetWindowPos(nullptr, 0, 0, 300, 100, SWP_NOZORDER);
    const int wide = early.GetTotalHeight();
    EXPECT_GT(narrow, wide); // the HTML wraps in the narrow list
    // 44 is the fixed item; the rest allows at least 10 for the measured one.
    EXPECT_GE(wide, 44 + 10);
    early.SetExtendedStyle(HTMLLIST_STYLE_CHECKBOX);
    // The boxes take width from the text, so it can only need as many lines as before or more.
    EXPECT_GE(early.GetTotalHeight(), wide);
    // New text has to be measured again, and three lines are higher than one.
    early.SetItemText(0, u"Короткий <b>текст</b><br>вторая строка<br>третья", TRUE);
    EXPECT_GT(early.GetTotalHeight(), wide);
    // A local list on the fixture's form, so it removes its own window before it goes out of
    // scope.
    early.DestroyWindow();
}

TEST_F(CHTMLListCtrlTest, ClicksSendTheirCodesInOrder) {
    list.SetExtendedStyle(HTMLLIST_STYLE_CHECKBOX);
    Fill(3);
    Paint();
    // Beside the items: down, then a selection of none.
    ClickAt(CPoint(100, 200));
    EXPECT_EQ(Codes(form.notes), (std::vector<UINT>{HTMLLIST_LBUTTONDOWN, HTMLLIST_SELECTIONCHANGED}));
    EXPECT_EQ(form.notes.back().item, -1);
    EXPECT_EQ(list.GetSelectedItem(), -1);
    EXPECT_FALSE(form.IsModified());

    // Outside the box: only selects.
    form.notes.clear();
    // 45 falls in the second item, which covers 30 to 60, and 150 is well to the right of the
    // check box.
    ClickAt(CPoint(150, 45));
    EXPECT_EQ(Codes(form.notes), (std::vector<UINT>{HTMLLIST_LBUTTONDOWN, HTMLLIST_SELECTIONCHANGED}));
    EXPECT_EQ(list.GetSelectedItem(), 1);
    EXPECT_EQ(list.GetItemCheck(1), 0);
    EXPECT_FALSE(form.IsModified());

    // On the box: the check comes before the selection, and the form is modified.
    form.notes.clear();
    // Ten pixels from the left edge is inside the box, and 75 is in the third item, 60 to 90.
    ClickAt(CPoint(3 + 7, 75));
    EXPECT_EQ(Codes(form.notes),
              (std::vector<UINT>{HTMLLIST_LBUTTONDOWN, HTMLLIST_ITEMCHECKED, HTMLLIST_SELECTIONCHANGED}));
    // The middle note is the check; it already carries the new state, so a form need not ask the
    // list for it.
    EXPECT_EQ(form.notes[1].item, 2);
    EXPECT_EQ(form.notes[1].checked, 1);
    EXPECT_EQ(list.GetItemCheck(2), 1);
    EXPECT_TRUE(form.IsModified());

    form.notes.clear();
    // Sent at item 1 while item 2 is selected: a double click and a right press are reported but
    // do not move the selection.
    list.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(150, 45));
    list.SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(150, 45));
    EXPECT_EQ(Codes(form.notes), (std::vector<UINT>{HTMLLIST_LBUTTONDBLCLICK, HTMLLIST_RBUTTONDOWN}));
    EXPECT_EQ(list.GetSelectedItem(), 2);
}

TEST_F(CHTMLListCtrlTest, KeysMoveTheSelectionAndSpaceChecksAndModifies) {
    list.SetExtendedStyle(HTMLLIST_STYLE_CHECKBOX);
    Fill(3);
    struct Case {
        int vk;
        int selected;
    };
    // Nothing is selected at first, so Down goes from -1 to 0. Up at the first item and Down at
    // the last stay where they are.
    const Case moves[] = {{VK_DOWN, 0}, {VK_UP, 0}, {VK_DOWN, 1}, {VK_DOWN, 2}, {VK_DOWN, 2}, {VK_UP, 1}};
    for (const Case& c : moves) {
        form.notes.clear();
        list.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(c.vk), 0);
        EXPECT_EQ(list.GetSelectedItem(), c.selected);
        // At the ends too, the selection is announced again.
        ASSERT_EQ(form.notes.size(), 1u);
        EXPECT_EQ(form.notes[0].code, HTMLLIST_SELECTIONCHANGED);
        EXPECT_EQ(form.notes[0].item, c.selected);
    }
    EXPECT_FALSE(form.IsModified());
    form.notes.clear();
    // Space acts on the selected item, 1, and sends only the check, since the selection does not
    // change.
    list.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(list.GetItemCheck(1), 1);
    ASSERT_EQ(form.notes.size(), 1u);
    EXPECT_EQ(form.notes[0].code, HTMLLIST_ITEMCHECKED);
    EXPECT_EQ(form.notes[0].checked, 1);
    EXPECT_TRUE(form.IsModified());
}

TEST_F(CHTMLListCtrlTest, SetRedrawBatchesTheScrollRange) {
    list.SetRedraw(FALSE);
    // The locks are counted, so two calls with FALSE need two with TRUE before the range is
    // brought up to date.
    list.SetRedraw(FALSE);
    Fill(20);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE;
    ::GetScrollInfo(list.m_hWnd, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 0);
    list.SetRedraw(TRUE);
    ::GetScrollInfo(list.m_hWnd, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 0); // still locked once
    list.SetRedraw(TRUE);
    ::GetScrollInfo(list.m_hWnd, SB_VERT, &si);
    // Twenty items of 30 make 600, set in one go when the last lock is released.
    EXPECT_EQ(si.nMax, 600);

    // Selecting a low item scrolls it to the bottom of the view, a high one to the top.
    CRect client;
    list.GetClientRect(&client);
    // Item 19 ends at 600, so the position is 600 less the height of the view. Item 1 starts at
    // 30, above what is then shown, and its own top becomes the position.
    list.SetSelectedItem(19);
    EXPECT_EQ(::GetScrollPos(list.m_hWnd, SB_VERT), 600 - client.Height());
    list.SetSelectedItem(1);
    EXPECT_EQ(::GetScrollPos(list.m_hWnd, SB_VERT), 30);
}

TEST_F(CHTMLListCtrlTest, AClickOnALinkGoesToTheUrlProcessor) {
    RecordingProcessor processor;
    list.SetUrlProcessor(&processor);
    // The long caption makes the link wide enough for the point (30, 12) to fall on it whatever
    // the exact font.
    list.AddItem(u"<a href=\"sqledit:clients:5615:7\">Карточка клиента AB-1234 с длинной подписью</a>", 0U,
                 HTML_TEXT, 0);
    Paint();
    ClickAt(CPoint(30, 12));
    // The click selects the item as well as passing on the link.
    EXPECT_EQ(list.GetSelectedItem(), 0);
    ASSERT_EQ(processor.urls.size(), 1u);
    EXPECT_EQ(processor.urls[0], CString(u"sqledit:clients:5615:7"));
}

TEST_F(CHTMLListCtrlTest, TheObjectsOfItemsAreOwned) {
    // Counts its living instances, so a leaked object shows as a number too high.
    struct Counted : CObject {
        int* alive;
        explicit Counted(int* a) : alive(a) { ++*alive; }
        ~Counted() override { --*alive; }
    };
    int alive = 0;
    Fill(2);
    list.SetItemObject(0, new Counted(&alive));
    list.SetItemObject(0, new Counted(&alive)); // the first one goes
    list.SetItemObject(1, new Counted(&alive));
    // Three were made and the first was deleted when the second took its place, so two are left.
    EXPECT_EQ(alive, 2);
    // Deleting an item deletes its object with it; the object of the other item must survive.
    list.DeleteItem(0);
    EXPECT_EQ(alive, 1);
    list.DeleteAllItems();
    EXPECT_EQ(alive, 0);
}

TEST_F(CHTMLListCtrlTest, PresetListsKeepOneItemChecked) {
    CHTMLSingleCheckList presets;
    ASSERT_TRUE(presets.Create(&form, CRect(0, 0, 200, 200), 79));
    presets.SetExtendedStyle(HTMLLIST_STYLE_CHECKBOX);
    for (const char16_t* name : {u"Квартал", u"Год", u"Месяц"}) {
        presets.AddItem(name, 0U, NORMAL_TEXT, 30);
    }
    presets.SetItemCheck(0, TRUE);
    // Checking item 2 takes the check from item 0, and the checked index follows.
    presets.SetItemCheck(2, TRUE);
    EXPECT_EQ(presets.GetItemCheck(0), 0);
    EXPECT_EQ(presets.GetItemCheck(2), 1);
    EXPECT_EQ(presets.GetCheckedIndex(), 2);
    // Nothing is selected yet, so Down selects item 0, and that alone moves the check there.
    presets.SendMessage(WM_KEYDOWN, VK_DOWN, 0); // selecting checks
    EXPECT_EQ(presets.GetItemCheck(0), 1);
    EXPECT_EQ(presets.GetItemCheck(2), 0);
    EXPECT_EQ(presets.GetCheckedIndex(), 0);
    // Clearing a check leaves the index on its item; a missing item changes nothing.
    presets.SetItemCheck(0, FALSE);
    presets.SetItemCheck(7, TRUE);
    EXPECT_EQ(presets.GetItemCheck(0), 0);
    EXPECT_EQ(presets.GetCheckedIndex(), 0);
    presets.DestroyWindow();
}

TEST_F(CHTMLListCtrlTest, PicturesOfHtmlAndLongPathItems) {
    CString path = u"C:\\";
    // The root has 3 characters and each folder adds 7, so 43 rounds give 304. With the file name
    // the path is 312 long, past the 260 of MAX_PATH.
    while (path.GetLength() < 300) {
        path += u"Отчёты\\";
    }
    path += u"итог.xml";
    list.SetExtendedStyle(HTMLLIST_STYLE_CHECKBOX | HTMLLIST_STYLE_GRIDLINES);
    // One item of each text type, with a check, a selection and grid lines, so that the picture
    // covers the main ways of drawing.
    list.AddItem(u"<b>Клиент</b> AB-1234: <font color=#CC0000>визиты</font> 12", 0U, HTML_TEXT, 0);
    list.AddItem(u"Обычный текст, который переносится по словам внутри ширины списка", 0U, NORMAL_TEXT, 0);
    list.AddItem(path, 0U, SINGLE_LINE_TEXT, 0);
    list.SetItemCheck(0, TRUE);
    list.SetSelectedItem(1);
    Paint();
    RunUntilIdle();
    // The variable chooses the folder for the picture; without it a folder below the working
    // directory is used.
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(form.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(form.m_hWnd, (out / "HtmlList.png").string().c_str()));
    EXPECT_EQ(list.GetItemText(2), path); // the whole path stays the item's
}

} // namespace

namespace {

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class CHTMLListScrollTest : public CHTMLListCtrlTest {};

TEST_F(CHTMLListScrollTest, ScrollSteps) {
    Fill(20); // 600 pixels in a view of about 218
    CRect client;
    list.GetClientRect(&client);
    // The furthest position: the last item's bottom then meets the bottom of the view.
    const int limit = 600 - client.Height();
    struct Step {
        UINT message;
        WPARAM wParam;
        int pos;
    };
    // The wheel message carries a signed distance in the high word, so the negative value goes
    // through a 16-bit cast; 120 is one notch.
    const short wheelDown = -120;
    const short wheelUp = 120;
    // Each position follows from the one before. A line and a page both move by 50 and a wheel
    // notch by 40: from 250 a notch down gives 290. A thumb message carries its target in the high
    // word and jumps there.
    const Step steps[] = {
        {WM_VSCROLL, SB_LINEUP, 0}, // nothing at the top
        {WM_VSCROLL, SB_LINEDOWN, 50},
        {WM_VSCROLL, SB_PAGEDOWN, 100},
        {WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), 300},
        {WM_VSCROLL, SB_PAGEUP, 250},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(wheelDown)), 290},
        {WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(limit - 10)), limit - 10},
        {WM_VSCROLL, SB_LINEDOWN, limit}, // not past the end
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(wheelDown)), limit},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(wheelUp)), limit - 40},
    };
    // From limit - 10 a line down would reach limit + 40, so the position is held at limit.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.wParam);
        list.SendMessage(s.message, s.wParam, 0);
        EXPECT_EQ(::GetScrollPos(list.m_hWnd, SB_VERT), s.pos);
    }
    // Painting follows the position: the first item starts above the view.
    Paint();
    // The last step left the view 40 short of the end, so selecting the last item scrolls it back
    // to the limit.
    list.SetSelectedItem(19);
    list.EnsureVisible(19); // already in view: nothing moves
    EXPECT_EQ(::GetScrollPos(list.m_hWnd, SB_VERT), limit);
}

TEST_F(CHTMLListScrollTest, AMissingImageFileLeavesTheItemWithoutImage) {
    list.SetExtendedStyle(HTMLLIST_STYLE_IMAGES);
    const int n = list.AddItem(u"Без картинки", u"Z:\\nowhere\\picture.png", NORMAL_TEXT, 30);
    Paint();
    // The item is added all the same; -1 says that it has no picture.
    EXPECT_EQ(list.GetImage(n), static_cast<UINT>(-1));
    EXPECT_EQ(list.GetItemText(n), CString(u"Без картинки"));
}

// The first column, from the given one on, holding text ink in the item's row.
int FirstInk(HWND list, int from, int top, int bottom) {
    HDC dc = ::GetDC(list);
    int found = -1;
    for (int x = from; x < 80 && found < 0; ++x) {
        for (int y = top; y < bottom; ++y) {
            const COLORREF c = ::GetPixel(dc, x, y);
            // Only pixels dark in all three channels count, which passes over the background and
            // the pale edges of smoothed letters.
            if (GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80) {
                found = x;
                break;
            }
        }
    }
    ::ReleaseDC(list, dc);
    return found;
}

TEST_F(CHTMLListScrollTest, TextStartsAfterTheCheckBox) {
    struct Case {
        DWORD style;
        int type;
        int searchFrom; // past the check box
        int low;
        int high;
    };
    // The check box moves the text 16 to the right: 5 to 8 becomes 21 to 24, and 10 to 13 becomes
    // 26 to 29. The search then starts at 20 so that the lines of the box are not taken for text,
    // and each range leaves room for the blank edge of the letter.
    const Case cases[] = {
        {0, NORMAL_TEXT, 0, 5, 8},
        {HTMLLIST_STYLE_CHECKBOX, NORMAL_TEXT, 20, 21, 24},
        {0, HTML_TEXT, 0, 10, 13}, // HTML is drawn 5 further in
        {HTMLLIST_STYLE_CHECKBOX, HTML_TEXT, 20, 26, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style * 10 + c.type);
        list.DeleteAllItems();
        list.SetExtendedStyle(c.style);
        list.AddItem(c.type == HTML_TEXT ? u"<b>Ш</b>" : u"Ш", 0U, c.type, 40);
        Paint();
        // Rows 2 to 37 lie inside the item of height 40 and keep clear of its edges. A result of
        // -1 fails the lower limit, so a missing letter is noticed too.
        const int ink = FirstInk(list.m_hWnd, c.searchFrom, 2, 38);
        EXPECT_GE(ink, c.low);
        EXPECT_LE(ink, c.high);
    }
}

} // namespace
