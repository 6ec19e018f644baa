// Menu items of the owner-drawn look: captions and shortcuts from the stored resource text,
// translated when shown; sizes in the menu font; the drawing of hot, disabled, checked and iconed
// items checked by pixel counts.

#include "pelmarlib/app/CMenuItem.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "platform/base/res/ResourceRegistry.h"

#include "tests/pelmarlib/app/MenuTestSupport.h"
#include "tests/support/TestPaths.h"

namespace {

using menutest::Canvas;
using menutest::Hls;

// Gives the tests a pop-up menu that starts empty, and addresses its items by position. The base
// class sets up first and tears down last, so the menu lives inside the base fixture's lifetime.
class CMenuItemTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        menu = CreatePopupMenu();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(menu, nullptr);
    }
    void TearDown() override {
        DestroyMenu(menu);
        MenuTest::TearDown();
    }
    // Appends a string item whose stored caption is the text; returns its position.
    UINT Add(UINT id, const char16_t* text, UINT flags = MF_STRING) {
        AppendMenu(menu, flags, id, text);
        // CMenuItem takes its text from this static map, keyed by command id, and not from the
        // menu. Adding the same id twice would replace the first text, so the tests give their
        // string items different ids.
        CXMenu::ms_sCaptions[static_cast<int>(id)] = text;
        // AppendMenu puts the item last, so its position is the new count less one: the first item
        // gives 1 - 1 = 0.
        return static_cast<UINT>(GetMenuItemCount(menu) - 1);
    }
    // Builds a new CMenuItem on every call, so a test that changes an item's flags sees them by
    // asking again. The null owner means that no window is asked for a command icon.
    CMenuItem Item(UINT pos) { return CMenuItem(nullptr, menu, pos, TRUE); }

    HMENU menu = nullptr;
};

// The table covers a normal pair, an empty shortcut after a tab, no tab at all, and a second tab.
// For "Two\tTabs\tHere" the caption is "Two" with length 3, and the shortcut keeps the later tab:
// "Tabs\tHere" with length 9.
TEST_F(CMenuItemTest, CaptionAndShortCutSplitAtTheFirstTab) {
    struct Case {
        const char16_t* text;
        const char16_t* caption;
        const char16_t* shortcut;
    };
    const Case cases[] = {
        {u"&Open\tCtrl+O", u"&Open", u"Ctrl+O"},
        {u"X\tF5", u"X", u"F5"},
        {u"Tab\t", u"Tab", u""},
        {u"Plain", u"Plain", u""},
        {u"Two\tTabs\tHere", u"Two", u"Tabs\tHere"},
    };
    // The pre-increment below makes the ids run from 101, one per case, so no case overwrites the
    // stored caption of another.
    UINT id = 100;
    for (const Case& c : cases) {
        // The trace shows the length of the text, 12 for the first case. The second and third
        // cases both show 4.
        SCOPED_TRACE(std::u16string(c.text).size());
        const CMenuItem item = Item(Add(++id, c.text));
        CString caption;
        CString shortcut;
        // The returned length counts the ampersand and no terminator: "&Open" gives 5.
        EXPECT_EQ(item.GetCaption(caption), static_cast<int>(std::u16string(c.caption).size()));
        EXPECT_EQ(caption, CString(c.caption));
        EXPECT_EQ(item.GetShortCut(shortcut), static_cast<int>(std::u16string(c.shortcut).size()));
        EXPECT_EQ(shortcut, CString(c.shortcut));
    }
    Canvas canvas(10, 10);
    // Each case appended one item, so position 2 is the third case.
    EXPECT_EQ(Item(2).GetShortCutWidth(canvas.dc()), 0); // "Tab\t": nothing after the tab
}

TEST_F(CMenuItemTest, CaptionsAreTranslatedWhenShownAndStoredUntranslated) {
    // The key is the whole stored text with its shortcut, so the lookup comes before the split:
    // the translation "&File\tCtrl+F" is then cut at its tab to "&File".
    app->MapString(u"&Файл\tCtrl+F", u"&File\tCtrl+F");
    const CMenuItem item = Item(Add(7, u"&Файл\tCtrl+F"));
    CString caption;
    item.GetCaption(caption);
    EXPECT_EQ(caption, CString(u"&File"));
    EXPECT_EQ(CXMenu::ms_sCaptions[7], CString(u"&Файл\tCtrl+F"));
    Canvas canvas(10, 10);
    RECT r{0, 0, 1000, 100};
    // With DT_CALCRECT nothing is drawn. The rectangle shrinks to the text, and as it starts at 0
    // its right edge is the width. The ampersand is left out because the item does not measure it.
    DrawText(canvas.dc(), u"File", 4, &r, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(item.GetCaptionWidth(canvas.dc()), r.right);
}

TEST_F(CMenuItemTest, SeparatorsHaveNoCaptionAndAreHalfAsHigh) {
    Add(1, u"Open");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    // The separator was appended with id 0, so a lookup by id would find this text. The empty
    // caption below shows that the separator check wins over the map.
    CXMenu::ms_sCaptions[0] = u"not a caption";
    Canvas canvas(10, 10);
    const int h = menutest::MenuTextHeight();
    const CMenuItem sep = Item(1);
    CString caption;
    EXPECT_TRUE(sep.GetSeparator());
    EXPECT_EQ(sep.GetCaption(caption), 0);
    EXPECT_EQ(sep.GetCaptionWidth(canvas.dc()), 0);
    // With a text height of 16, a separator is 16 / 2 + 2 = 10 pixels high and a normal item 16 +
    // 4 = 20. The division drops the remainder, so a height of 15 gives 9.
    EXPECT_EQ(sep.GetHeight(canvas.dc()), h / 2 + 2);
    EXPECT_EQ(Item(0).GetHeight(canvas.dc()), h + 4);
}

TEST_F(CMenuItemTest, TheDefaultItemIsMeasuredBold) {
    Add(1, u"Properties");
    Add(2, u"Properties");
    // FALSE makes the 1 a command id and not a position, so the default item is the one at
    // position 0.
    SetMenuDefaultItem(menu, 1, FALSE);
    Canvas canvas(10, 10);
    EXPECT_TRUE(Item(1).GetDefault() == FALSE);
    EXPECT_TRUE(Item(0).GetDefault());
    EXPECT_GT(Item(0).GetCaptionWidth(canvas.dc()), Item(1).GetCaptionWidth(canvas.dc()));
    // The first ampersand is not measured.
    Add(3, u"&Properties");
    // Compared with Item(1), which is not the default either. Against the bold Item(0) the widths
    // would differ for the weight alone.
    EXPECT_EQ(Item(2).GetCaptionWidth(canvas.dc()), Item(1).GetCaptionWidth(canvas.dc()));
}

TEST_F(CMenuItemTest, HotItemsAreFilledWithTheHighlightShade) {
    Add(1, u"Open");
    Canvas canvas(200, 24);
    const CRect rc(0, 0, 200, 24);
    const COLORREF hot = Hls(COLOR_HIGHLIGHT, 0.7, -0.57);
    // The flags after the rectangle stand for selected, menu bar, hot-light, inactive window and
    // no accelerators, as these tests use them. The result is false here because the item is not
    // an open menu-bar item.
    EXPECT_FALSE(Item(0).Draw(canvas.dc(), rc, true, false, false, false, false));
    // Inside a frame one pixel wide, 198 x 22 = 4356 pixels remain. The caption covers some of
    // them, so more than half, 2178, is enough.
    EXPECT_GT(canvas.Count(hot), 198 * 22 / 2);
    EXPECT_EQ(canvas.At(0, 0), GetSysColor(COLOR_HIGHLIGHT)); // its frame
    // Not hot: the icon column and the pale body.
    Canvas cold(200, 24);
    Item(0).Draw(cold.dc(), rc, false, false, false, false, false);
    EXPECT_EQ(cold.Count(hot), 0);
    // The count is exact: with no image and no check mark, all 22 x 24 = 528 pixels of the icon
    // column keep the plain shade.
    EXPECT_EQ(cold.Count(Hls(COLOR_BTNFACE, 0.2, 0), 0, 0, 22, 24), 22 * 24);
    // At x = 25 the point lies between the icon column, which ends at 22, and the text, which
    // starts at 30.
    EXPECT_EQ(cold.At(25, 2), Hls(COLOR_BTNFACE, 0.75, 0));
    // A hot-light item of an inactive window is not highlighted.
    Canvas inactive(200, 24);
    Item(0).Draw(inactive.dc(), rc, false, false, true, true, false);
    EXPECT_EQ(inactive.Count(hot), 0);
}

TEST_F(CMenuItemTest, DisabledTextTakesTheGreyShadeInsteadOfTheMenuText) {
    Add(1, u"WWWW");
    // Same text as the first item, so the two pictures can differ by the grayed state alone.
    Add(2, u"WWWW", MF_STRING | MF_GRAYED);
    const CRect rc(0, 0, 200, 24);
    Canvas enabled(200, 24);
    Canvas disabled(200, 24);
    Item(0).Draw(enabled.dc(), rc, false, false, false, false, false);
    Item(1).Draw(disabled.dc(), rc, false, false, false, false, false);
    const COLORREF grey = Hls(COLOR_BTNFACE, -0.18, 0);
    const COLORREF text = GetSysColor(COLOR_MENUTEXT);
    // The second argument of Count is the left edge, so this counts from x = 30 on, where the text
    // begins.
    EXPECT_GT(enabled.Count(text, 30), 10);
    EXPECT_EQ(enabled.Count(grey, 30), 0);
    EXPECT_GT(disabled.Count(grey, 30), 10);
    EXPECT_EQ(disabled.Count(text, 30), 0);
    // The text starts 30 pixels in.
    EXPECT_EQ(enabled.Count(text, 0, 0, 30, 24), 0);
}

TEST_F(CMenuItemTest, ThePrefixIsHiddenOnlyWithoutKeyboardCues) {
    Add(1, u"&Open");
    const CRect rc(0, 0, 200, 24);
    const COLORREF text = GetSysColor(COLOR_MENUTEXT);
    // Counts the pixels in the text colour on a fresh canvas, so one drawing adds nothing to the
    // next count. The caption stays the same, and a change in the count comes from the underline.
    auto inked = [&](bool noAccel) {
        Canvas c(200, 24);
        Item(0).Draw(c.dc(), rc, false, false, false, false, noAccel);
        return c.Count(text);
    };
    // With keyboard cues off, the no-accelerator flag decides whether the underline is drawn.
    platform::SetSystemParameter(SPI_GETKEYBOARDCUES, FALSE);
    const int shown = inked(false);
    const int hidden = inked(true);
    EXPECT_GT(shown, hidden); // the underline
    platform::SetSystemParameter(SPI_GETKEYBOARDCUES, TRUE);
    // With cues on, the flag has no effect and the underline stays.
    EXPECT_EQ(inked(true), shown);
}

TEST_F(CMenuItemTest, TheShortCutIsRightAlignedTwelvePixelsFromTheEdge) {
    Add(1, u"O\tCtrl+W");
    const CRect rc(0, 0, 200, 24);
    Canvas c(200, 24);
    Item(0).Draw(c.dc(), rc, false, false, false, false, false);
    // The shortcut ends 12 pixels before the right edge: 200 - 12 = 188, so nothing dark lies from
    // there on.
    EXPECT_EQ(c.CountDark(188), 0);
    EXPECT_GT(c.CountDark(150, 0, 188, 24), 5);
    EXPECT_GT(c.CountDark(30, 0, 45, 24), 3); // the letter
    // The gap between the one-letter caption and the shortcut. A shortcut placed straight after
    // the caption would leave ink here.
    EXPECT_EQ(c.CountDark(45, 0, 120, 24), 0);
}

TEST_F(CMenuItemTest, ACheckedItemGetsItsBoxAndTheCheckMark) {
    Add(1, u"Tick", MF_STRING | MF_CHECKED);
    Add(2, u"Radio", MF_STRING);
    // The group runs from position 1 to position 1, so setting the radio mark does not clear the
    // tick of item 0.
    CheckMenuRadioItem(menu, 1, 1, 1, MF_BYPOSITION);
    const CRect rc(0, 0, 200, 24);
    const COLORREF box = Hls(COLOR_HIGHLIGHT, 0.7, -0.57);
    Canvas tick(200, 24);
    Item(0).Draw(tick.dc(), rc, false, false, false, false, false);
    EXPECT_EQ(tick.At(1, 1), GetSysColor(COLOR_HIGHLIGHT));
    // The area is 17 x 20 = 340 pixels. The mark covers part of it, so the box fill is checked by
    // a lower bound.
    EXPECT_GT(tick.Count(box, 2, 2, 19, 22), 100);
    EXPECT_GT(tick.Count(RGB(0, 0, 0), 5, 3, 20, 22), 5); // the mark
    Canvas radio(200, 24);
    Item(1).Draw(radio.dc(), rc, false, false, false, false, false);
    EXPECT_TRUE(Item(1).GetRadio());
    // The integer division gives 12, and 12 is also half of the item's height of 24, so (12, 12)
    // is the middle of the radio bullet.
    const int cx = 25 / 2;
    const int cy = 12;
    EXPECT_EQ(radio.At(cx, cy), GetSysColor(COLOR_MENUTEXT));
    // One pixel right and two down, at (13, 14), the box shade is back, which keeps the bullet
    // small.
    EXPECT_EQ(radio.At(cx + 1, cy + 2), box);
    // Unchecked: no box.
    CheckMenuItem(menu, 0, MF_BYPOSITION | MF_UNCHECKED);
    // Item(0) is built again after the check was cleared, so it draws the new state.
    Canvas plain(200, 24);
    Item(0).Draw(plain.dc(), rc, false, false, false, false, false);
    EXPECT_EQ(plain.Count(box), 0);
}

// A 16 x 16 image list with one red square of 10 x 10 (the rest transparent).
HIMAGELIST RedSquareList() {
    // The caller owns the returned list and must destroy it with ImageList_Destroy.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen and not with dc, because a new memory DC holds
    // a monochrome bitmap and would give a monochrome one.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
    RECT all{0, 0, 16, 16};
    // Right and bottom are exclusive, so the square covers 3 to 12 both ways: 10 x 10 = 100
    // pixels, the number the tests look for.
    RECT square{3, 3, 13, 13};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, magenta);
    FillRect(dc, &square, red);
    // The bitmap has to leave the DC before the image list reads it and before it is deleted.
    SelectObject(dc, old);
    // Magenta becomes the transparent part through the mask. The list keeps its own copy of the
    // pixels, so the bitmap can be deleted below.
    ImageList_AddMasked(list, bmp, RGB(255, 0, 255));
    DeleteObject(magenta);
    DeleteObject(red);
    DeleteObject(bmp);
    DeleteDC(dc);
    return list;
}

TEST_F(CMenuItemTest, TheImageSitsInTheIconColumnAndDisabledItemsShowItsSilhouette) {
    HIMAGELIST list = RedSquareList();
    Add(1, u"Print");
    Add(2, u"Print", MF_STRING | MF_GRAYED);
    // Images are stored by command id, not by position: ids 1 and 2 are the items at positions 0
    // and 1.
    CXMenu::SetMenuItemImage(1, list, 0);
    CXMenu::SetMenuItemImage(2, list, 0);
    const CRect rc(0, 0, 200, 24);
    const COLORREF red = RGB(255, 0, 0);
    Canvas normal(200, 24);
    Item(0).Draw(normal.dc(), rc, false, false, false, false, false);
    EXPECT_EQ(normal.Count(red), 100);
    EXPECT_EQ(normal.Count(red, 6, 6, 16, 16), 100); // at (3, 3) in the image, 3 + 3 in the item
    Canvas hot(200, 24);
    Item(0).Draw(hot.dc(), rc, true, false, false, false, false);
    EXPECT_EQ(hot.Count(red, 5, 5, 15, 15), 100);              // one pixel up and left
    EXPECT_GT(hot.Count(Hls(COLOR_HIGHLIGHT, 0.5, -0.66)), 0); // its shadow
    Canvas disabled(200, 24);
    Item(1).Draw(disabled.dc(), rc, false, false, false, false, false);
    EXPECT_EQ(disabled.Count(red), 0);
    // The silhouette stays at the normal place, 6 to 15 both ways, and fills all 100 opaque pixels
    // with one shade.
    EXPECT_EQ(disabled.Count(Hls(COLOR_BTNFACE, -0.27, 0), 6, 6, 16, 16), 100);
    // The image map holds the plain handle, so the list must outlive the last Draw.
    ImageList_Destroy(list);
}

// A co-window answering one command icon: 7990 for command 1.
class IconOwner : public cowndtest::CCoTestWnd {
public:
    // An answer of 0 means that there is no icon, and the item then falls back to its image.
    UINT GetCommandIcon(UINT nID) override { return nID == 1 ? 7990 : 0; }
};

// Counts clearly green pixels in the first 30 columns, left of the text. It uses limits and not
// one exact colour, and reads 30 x 24 pixels, so the canvas must be at least that large.
int GreenPixels(const Canvas& c) {
    int n = 0;
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 30; ++x) {
            const COLORREF p = c.At(x, y);
            n += GetGValue(p) > 150 && GetRValue(p) < 80 && GetBValue(p) < 80 ? 1 : 0;
        }
    }
    return n;
}

TEST_F(CMenuItemTest, TheOwnersCommandIconWinsOverTheToolBarImage) {
    std::ifstream in(testsupport::SourceDir() + "/platform/base/res/resources/two.ico", std::ios::binary);
    // The extra parentheses keep this line from being read as a function declaration.
    const std::vector<char> ico((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file gives an empty vector. Stopping here comes before anything is registered or
    // created that would need to be released.
    ASSERT_FALSE(ico.empty());
    HINSTANCE module =
        platform::RegisterResourceModule(u"menuitemtest", platform::ResourceModuleKind::Program);
    ASSERT_TRUE(platform::RegisterResourceCopy(module, RT_GROUP_ICON, MAKEINTRESOURCE(7990), ico.data(),
                                               static_cast<DWORD>(ico.size()), true));
    IconOwner iconOwner;
    HIMAGELIST list = RedSquareList();
    Add(1, u"Save");
    Add(2, u"Save as");
    CXMenu::SetMenuItemImage(1, list, 0);
    CXMenu::SetMenuItemImage(2, list, 0);
    CCoWnd* owner = &iconOwner;
    const CRect rc(0, 0, 200, 24);
    Canvas withIcon(200, 24);
    CMenuItem(owner, menu, 0, TRUE).Draw(withIcon.dc(), rc, false, false, false, false, false);
    // Item 1 has both an icon and a red image. No red pixel may remain, so the icon replaces the
    // image and is not drawn over it.
    EXPECT_EQ(withIcon.Count(RGB(255, 0, 0)), 0);
    EXPECT_GT(GreenPixels(withIcon), 100);
    Canvas imageOnly(200, 24);
    CMenuItem(owner, menu, 1, TRUE).Draw(imageOnly.dc(), rc, false, false, false, false, false);
    EXPECT_EQ(imageOnly.Count(RGB(255, 0, 0)), 100);
    EXPECT_EQ(GreenPixels(imageOnly), 0);
    // Without an owner nobody is asked for icons.
    Canvas noOwner(200, 24);
    Item(0).Draw(noOwner.dc(), rc, false, false, false, false, false);
    EXPECT_EQ(noOwner.Count(RGB(255, 0, 0)), 100);
    ImageList_Destroy(list);
    platform::UnregisterResourceModule(module);
}

TEST_F(CMenuItemTest, AnOpenMenuBarItemRemembersItsRectangleAndCastsAShadow) {
    Add(1, u"File");
    const CRect rc(10, 0, 60, 20);
    Canvas c(80, 20);
    // Selected and menu bar together mean an open bar item, the case in which Draw returns true.
    EXPECT_TRUE(Item(0).Draw(c.dc(), rc, true, true, false, false, false));
    // The item is 50 pixels wide, from 10 to 60. The last 4 are kept for the shadow, so the
    // remembered right edge is 60 - 4 = 56.
    EXPECT_EQ(CMenuItem::ms_rcMRUMenuBarItem, CRect(10, 0, 56, 20));
    EXPECT_EQ(c.At(10, 0), GetSysColor(COLOR_3DDKSHADOW));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(c.At(59, 2), face); // above the shadow's start
    // The first column beyond the remembered rectangle is the darkest: 78 percent of the face
    // colour, so a channel of 240 becomes 240 * 78 / 100 = 187.
    const COLORREF shaded = c.At(56, 10);
    EXPECT_EQ(shaded,
              RGB(GetRValue(face) * 78 / 100, GetGValue(face) * 78 / 100, GetBValue(face) * 78 / 100));
    // A closed bar item draws no shadow and reports nothing.
    CMenuItem::ms_rcMRUMenuBarItem.SetRectEmpty();
    Canvas closed(80, 20);
    EXPECT_FALSE(Item(0).Draw(closed.dc(), rc, false, true, false, false, false));
    EXPECT_TRUE(CMenuItem::ms_rcMRUMenuBarItem.IsRectEmpty());
    EXPECT_EQ(closed.At(56, 10), face);
}

// Both functions are static and need no menu. The row d is the column of the shadow strip, with 3
// next to the item, and k is the depth along it. The level runs from 0 to 3, so the darkest value
// is 93 - 5 * 3 = 78.
TEST(CMenuItemShadow, LevelsDeepenAwayFromTheStartOfTheStrip) {
    // p = 93 - 5a; the level a grows with the depth once past the first pixels.
    const int expected[4][4] = {
        {93, 93, 93, 93},
        {93, 93, 88, 88},
        {93, 88, 83, 83},
        {93, 88, 83, 78},
    };
    for (int d = 0; d < 4; ++d) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(CMenuItem::ShadowPercent(d, k), expected[d][k]) << d << "," << k;
        }
    }
    // The outer columns start later, which cuts the corner of the shadow: two pixels at d = 0, one
    // at d = 1 and none at d = 3.
    EXPECT_EQ(CMenuItem::ShadowStart(0), 2);
    EXPECT_EQ(CMenuItem::ShadowStart(1), 1);
    EXPECT_EQ(CMenuItem::ShadowStart(3), 0);
}

} // namespace
