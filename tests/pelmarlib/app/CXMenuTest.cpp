// Preparing menus for the owner-drawn look (items taken over with their captions, ids and images,
// the measures in the item data), the message handlers, and the look's window property.

#include "pelmarlib/app/CXMenu.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/afx/CMenu.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/ToolbarStyles.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/app/MenuTestSupport.h"
#include "tests/support/ControlLayout.h"

namespace {

using menutest::Canvas;

// Reads the measures that preparing a menu stores in the item data. They fit in 32 bits, so the
// narrowing cast loses nothing.
UINT ItemData(HMENU menu, UINT pos) {
    MENUITEMINFO mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_DATA;
    GetMenuItemInfo(menu, pos, TRUE, &mii);
    return static_cast<UINT>(mii.dwItemData);
}

// Returns the type bits, such as MFT_OWNERDRAW and MFT_SEPARATOR, which can be set together, so
// callers test single bits.
UINT ItemType(HMENU menu, UINT pos) {
    MENUITEMINFO mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_FTYPE;
    GetMenuItemInfo(menu, pos, TRUE, &mii);
    return mii.fType;
}

// What the menu loop sends for the selected item at a position of the menu.
DRAWITEMSTRUCT SelectedItem(HMENU menu, UINT pos, HDC dc, RECT rc) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemID = GetMenuItemID(menu, static_cast<int>(pos));
    dis.itemState = ODS_SELECTED;
    // For a menu item this field holds the menu handle and not a window, hence the cast.
    dis.hwndItem = reinterpret_cast<HWND>(menu);
    dis.hDC = dc;
    dis.rcItem = rc;
    // The data carries the measures and the menu-bar mark, so the menu must be prepared before
    // this function is called.
    dis.itemData = ItemData(menu, pos);
    return dis;
}

// Measures without drawing, so a canvas of one pixel will do. DT_NOPREFIX counts an ampersand as a
// character; callers therefore pass the caption as it is shown, without its prefix.
int TextWidth(const char16_t* text) {
    Canvas c(1, 1);
    RECT r{0, 0, 1000, 100};
    DrawText(c.dc(), text, -1, &r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    return r.right;
}

// The menu has Open at position 0, a separator at 1, Exit at 2 and the sub-menu More at 3. The
// tests below rely on these positions.
class CXMenuTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        menu = CreatePopupMenu();
        sub = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, 101, u"&Open\tCtrl+O");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenu(menu, MF_STRING, 102, u"E&xit");
        AppendMenu(sub, MF_STRING, 201, u"&Inner");
        AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"&More");
    }
    void TearDown() override {
        // The sub-menu is attached to the menu and is destroyed with it, so sub needs no call of
        // its own.
        DestroyMenu(menu);
        MenuTest::TearDown();
    }
    HMENU menu = nullptr;
    HMENU sub = nullptr;
};

TEST_F(CXMenuTest, TheLookIsAPropertyOfTheWindow) {
    CWnd w;
    ASSERT_NE(MakePopup(w), nullptr);
    EXPECT_FALSE(CXMenu::GetXPLookNFeel(&w));
    CXMenu::SetXPLookNFeel(&w);
    EXPECT_TRUE(CXMenu::GetXPLookNFeel(&w));
    EXPECT_EQ(GetProp(w.m_hWnd, u"XPWndProp_MenuXP"), reinterpret_cast<HANDLE>(1));
    CXMenu::SetXPLookNFeel(&w, FALSE);
    EXPECT_FALSE(CXMenu::GetXPLookNFeel(&w));
    // The cast chooses the window overload, which a bare nullptr would leave open. A null window
    // counts as having no look.
    EXPECT_FALSE(CXMenu::GetXPLookNFeel(static_cast<CWnd*>(nullptr)));
    w.DestroyWindow();
}

TEST_F(CXMenuTest, PreparingTurnsEveryItemOwnerDrawnAndKeepsCaptionsAndIds) {
    CXMenu::SetXPLookNFeel(nullptr, menu, FALSE);
    EXPECT_FALSE(CXMenu::IsOwnerDrawn(menu)); // off: nothing happens
    CXMenu::SetXPLookNFeel(nullptr, menu, TRUE);
    EXPECT_TRUE(CXMenu::IsOwnerDrawn(menu));
    // Preparing goes down into sub-menus, so one call on the top menu is enough.
    EXPECT_TRUE(CXMenu::IsOwnerDrawn(sub));
    for (UINT pos = 0; pos < 4; ++pos) {
        EXPECT_NE(ItemType(menu, pos) & MFT_OWNERDRAW, 0u) << pos;
    }
    EXPECT_NE(ItemType(menu, 1) & MFT_SEPARATOR, 0u);
    EXPECT_EQ(GetMenuItemID(menu, 0), 101u);
    EXPECT_EQ(GetMenuItemID(menu, 2), 102u);
    EXPECT_EQ(GetSubMenu(menu, 3), sub);
    EXPECT_EQ(GetMenuItemID(sub, 0), 201u);
    EXPECT_EQ(CXMenu::ms_sCaptions[101], CString(u"&Open\tCtrl+O"));
    EXPECT_EQ(CXMenu::ms_sCaptions[201], CString(u"&Inner"));
    // Items that open a sub-menu are stored by its handle, because they have no command id of
    // their own to serve as a key.
    EXPECT_EQ(CXMenu::ms_sSubMenuCaptions[sub], CString(u"&More"));
    // Asked with count, because the index operator would insert an empty entry for id 0.
    EXPECT_EQ(CXMenu::ms_sCaptions.count(0), 0u); // separators store nothing
}

TEST_F(CXMenuTest, ThePopupDataWordCarriesTheWidestCaptionShortCutAndHeight) {
    // Mapped before the menu is prepared, because the widths are measured from the translated
    // text.
    app->MapString(u"E&xit", u"E&xit the program now");
    CXMenu::SetXPLookNFeel(nullptr, menu, TRUE);
    const int h = menutest::MenuTextHeight();
    // The low byte is the height, the next byte the shortcut width and the high word the caption
    // width. A caption of 120, a shortcut of 40 and a height of 22 give 0x00782816.
    const UINT data = ItemData(menu, 0);
    EXPECT_EQ(data & 0xFF, static_cast<UINT>(CXMenu::ItemHeight(h)));
    // The height has a floor: a text height of 13 gives max(15, 16) + 4 = 20, and 16 gives max(18,
    // 16) + 4 = 22.
    EXPECT_EQ(static_cast<int>(CXMenu::ItemHeight(h)), std::max(h + 2, 16) + 4);
    EXPECT_EQ(static_cast<int>(data >> 16), TextWidth(u"Exit the program now")); // translated, widest
    EXPECT_EQ(static_cast<int>((data >> 8) & 0xFF), TextWidth(u"Ctrl+O"));
    // The items share the widest values, so captions and shortcuts line up in columns.
    EXPECT_EQ(ItemData(menu, 2), data); // every item of the pop-up the same
    // A separator stores its height alone and leaves both widths 0.
    EXPECT_EQ(ItemData(menu, 1), static_cast<UINT>(h / 2 + 2));

    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    mis.itemData = ItemData(menu, 1);
    EXPECT_TRUE(CXMenu::OnMeasureItem(&mis));
    EXPECT_EQ(mis.itemHeight, static_cast<UINT>(h / 2 + 2));
    // Both stored widths are 0 here, so just the fixed 42 pixels remain.
    EXPECT_EQ(mis.itemWidth, 42u);
    mis.itemData = data;
    EXPECT_TRUE(CXMenu::OnMeasureItem(&mis));
    // OnMeasureItem unpacks the word again: 120 + 40 + 42 = 202 for the widths in the example
    // above.
    EXPECT_EQ(mis.itemWidth, (data >> 16) + ((data >> 8) & 0xFF) + 42);
    mis.CtlType = ODT_LISTBOX;
    // False tells the caller that the item is not a menu item and is still to be handled.
    EXPECT_FALSE(CXMenu::OnMeasureItem(&mis));
}

TEST_F(CXMenuTest, AShortCutWiderThan255PixelsKeepsOnlyItsLowByte) {
    AppendMenu(menu, MF_STRING, 103, u"W\tWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    const int wide = TextWidth(u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    // Makes sure that the text really exceeds one byte in the current font; otherwise the check
    // below would prove nothing.
    ASSERT_GT(wide, 255);
    CXMenu::SetXPLookNFeel(nullptr, menu, TRUE);
    // A width of 300 is 0x12C and leaves 0x2C = 44 in the byte. Item 0 shows it because the widest
    // shortcut is stored in all normal items.
    EXPECT_EQ((ItemData(menu, 0) >> 8) & 0xFF, static_cast<UINT>(wide & 0xFF));
}

TEST_F(CXMenuTest, PreparingAgainKeepsTheFirstCaptionsAndMeasuresAgain) {
    CXMenu::SetXPLookNFeel(nullptr, menu, TRUE);
    const UINT before = ItemData(menu, 0);
    // The item stays owner-drawn, so preparing takes it as already handled and does not read its
    // caption again.
    ModifyMenu(menu, 0, MF_BYPOSITION | MF_STRING | MF_OWNERDRAW, 101, u"Changed");
    AppendMenu(menu, MF_STRING, 104, u"A much longer caption than before");
    CXMenu::SetXPLookNFeel(nullptr, menu, TRUE);
    EXPECT_EQ(CXMenu::ms_sCaptions[101], CString(u"&Open\tCtrl+O"));
    // The new long item widens the whole pop-up, so the data of item 0 grows as well.
    EXPECT_GT(ItemData(menu, 0) >> 16, before >> 16);
    EXPECT_EQ(CXMenu::ms_sCaptions[104], CString(u"A much longer caption than before"));
}

// The captions are keyed by menu handle, and the system may give a freed handle to a new menu. An
// entry left behind could then supply a wrong caption.
TEST_F(CXMenuTest, StaleSubMenuEntriesArePurged) {
    CXMenu::SetXPLookNFeel(nullptr, menu, TRUE);
    ASSERT_EQ(CXMenu::ms_sSubMenuCaptions.count(sub), 1u);
    DeleteMenu(menu, 3, MF_BYPOSITION); // destroys the sub-menu
    HMENU other = CreatePopupMenu();
    AppendMenu(other, MF_STRING, 1, u"x");
    // Preparing an unrelated menu is enough to trigger the purge.
    CXMenu::SetXPLookNFeel(nullptr, other, TRUE);
    EXPECT_EQ(CXMenu::ms_sSubMenuCaptions.count(sub), 0u);
    DestroyMenu(other);
}

TEST_F(CXMenuTest, MenuBarModeMeasuresTranslatedCaptionsAndLeavesBitmapsAlone) {
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), u"&Файл");
    AppendMenu(bar, MF_BITMAP, 61728, reinterpret_cast<LPCTSTR>(HBMMENU_MBAR_CLOSE));
    app->MapString(u"&Файл", u"&File");
    // The last argument selects menu-bar mode, which stores the caption width alone.
    CXMenu::SetXPLookNFeel(nullptr, bar, TRUE, TRUE);
    EXPECT_NE(ItemType(bar, 0) & MFT_OWNERDRAW, 0u);
    EXPECT_EQ(ItemType(bar, 1) & MFT_OWNERDRAW, 0u);
    Canvas c(1, 1);
    RECT r{0, 0, 1000, 100};
    DrawText(c.dc(), u"&File", -1, &r, DT_SINGLELINE | DT_CALCRECT);
    // The low word stays 0. A height byte of 0 is what marks the item as a menu-bar item when it
    // is measured and drawn.
    EXPECT_EQ(ItemData(bar, 0), static_cast<UINT>(r.right) << 16);
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_MENU;
    mis.itemData = ItemData(bar, 0);
    CXMenu::OnMeasureItem(&mis);
    EXPECT_EQ(mis.itemHeight, 0u);
    // A bar item gets 4 extra pixels instead of 42, so a caption of 25 makes it 29 wide.
    EXPECT_EQ(mis.itemWidth, static_cast<UINT>(r.right + 4));
    // Detaches the pop-up without destroying it. Otherwise DestroyMenu(bar) would take it along,
    // and TearDown would destroy it a second time.
    RemoveMenu(bar, 0, MF_BYPOSITION);
    DestroyMenu(bar);
}

TEST_F(CXMenuTest, MnemonicsAnswerTheFirstMatchingItem) {
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_STRING, 1, u"&Open");
    AppendMenu(m, MF_STRING, 2, u"S&ave && Close");
    AppendMenu(m, MF_STRING, 3, u"&&Odd");
    AppendMenu(m, MF_STRING, 4, u"&Other");
    AppendMenu(m, MF_STRING, 5, u"&Zeta\t&Q");
    CXMenu::SetXPLookNFeel(nullptr, m, TRUE);
    struct Case {
        char16_t ch;
        UINT flags;
        LRESULT answer;
    };
    // The low word of an answer is the item's position and the high word MNC_EXECUTE, so 'z' gives
    // position 4. Upper and lower case match alike. An answer of 0 means no match, which is also
    // the reply for a system menu.
    const Case cases[] = {
        {u'o', MF_POPUP, MAKELONG(0, MNC_EXECUTE)}, // the first of two
        {u'O', 0, MAKELONG(0, MNC_EXECUTE)},
        {u'a', MF_POPUP, MAKELONG(1, MNC_EXECUTE)},
        {u'c', MF_POPUP, 0}, // "&& Close" is an ampersand, not a mnemonic
        {u'z', MF_POPUP, MAKELONG(4, MNC_EXECUTE)},
        {u'q', MF_POPUP, 0}, // the shortcut is not part of the caption
        {u'x', MF_POPUP, 0},
        {u'o', MF_POPUP | MF_SYSMENU, 0},
        {u'o', MF_SYSMENU, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<char>(c.ch) << " " << c.flags);
        EXPECT_EQ(CXMenu::OnMenuChar(m, c.ch, c.flags), c.answer);
    }
    // Mapped after the menu was prepared and still found, because the translation is looked up at
    // each key press and not stored.
    app->MapString(u"&Open", u"&Recent");
    EXPECT_EQ(CXMenu::OnMenuChar(m, u'r', MF_POPUP), MAKELONG(0, MNC_EXECUTE)); // translated
    DestroyMenu(m);
}

TEST_F(CXMenuTest, DrawingAnItemCountsAndIgnoresOtherControls) {
    CWnd w;
    ASSERT_NE(MakePopup(w), nullptr);
    CXMenu::SetXPLookNFeel(nullptr, menu, TRUE);
    Canvas c(200, 30);
    // The item covers rows 3 to 26 of a canvas 30 pixels high, leaving rows above and below that
    // must stay white.
    DRAWITEMSTRUCT dis = SelectedItem(menu, 0, c.dc(), RECT{0, 3, 200, 27});
    EXPECT_TRUE(CXMenu::OnDrawItem(&dis, w.m_hWnd));
    // The counter goes up by one with each menu item drawn; the button below leaves it at 1.
    EXPECT_EQ(CMenuItem::ms_nCheck, 1);
    EXPECT_EQ(c.At(100, 1), RGB(255, 255, 255)); // only the item's rectangle
    EXPECT_EQ(c.At(0, 3), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(c.At(100, 10), menutest::Hls(COLOR_HIGHLIGHT, 0.7, -0.57));
    dis.CtlType = ODT_BUTTON;
    EXPECT_FALSE(CXMenu::OnDrawItem(&dis, w.m_hWnd));
    EXPECT_EQ(CMenuItem::ms_nCheck, 1);
    // The largest value before the wrap: the next drawing takes 255 to 0.
    CMenuItem::ms_nCheck = 255;
    dis.CtlType = ODT_MENU;
    CXMenu::OnDrawItem(&dis, w.m_hWnd);
    EXPECT_EQ(CMenuItem::ms_nCheck, 0); // wraps
    w.DestroyWindow();
}

TEST_F(CXMenuTest, AnOpenMenuBarItemIsRememberedOnTheScreen) {
    CWnd w;
    ASSERT_NE(MakePopup(w, RECT{100, 100, 400, 300}), nullptr);
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_STRING, 301, u"&File");
    CXMenu::SetXPLookNFeel(nullptr, bar, TRUE, TRUE);
    Canvas c(80, 20);
    DRAWITEMSTRUCT dis = SelectedItem(bar, 0, c.dc(), RECT{10, 0, 60, 20});
    // The zero height byte makes OnDrawItem draw a bar item. Without it the rectangle below would
    // not be stored.
    ASSERT_EQ(dis.itemData & 0xFF, 0u); // a menu-bar item
    EXPECT_TRUE(CXMenu::OnDrawItem(&dis, w.m_hWnd));
    POINT origin{0, 0};
    ClientToScreen(w.m_hWnd, &origin);
    // The item's rectangle is in client coordinates and is stored in screen coordinates. With a
    // client origin of (100, 100) it becomes 110, 100, 156, 120; the right edge is again 4 less
    // for the shadow.
    EXPECT_EQ(CMenuItem::ms_rcMRUMenuBarItem, CRect(10 + origin.x, origin.y, 56 + origin.x, 20 + origin.y));
    w.DestroyWindow();
    DestroyMenu(bar);
}

// A stand-in tool bar: buttons 101 (image 4) and 102 (no image).
LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The message asks by command id and the reply goes into the caller's structure. A result of
    // -1 means that there is no such button.
    if (msg == TB_GETBUTTONINFO) {
        auto* info = reinterpret_cast<TBBUTTONINFO*>(lParam);
        if (wParam == 101 || wParam == 102) {
            info->idCommand = static_cast<int>(wParam);
            info->iImage = wParam == 101 ? 4 : -1;
            return 0;
        }
        return -1;
    }
    if (msg == TB_GETIMAGELIST) {
        // The test just compares this handle and draws nothing with it.
        return static_cast<LRESULT>(0x5150);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(CXMenuTest, CommandsTakeTheImagesOfTheFrameToolBar) {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &ToolbarProc;
    // Registered under the standard tool bar class name, by which the bar can be recognised among
    // the frame's children.
    wc.lpszClassName = TOOLBARCLASSNAME;
    ASSERT_NE(RegisterClassEx(&wc), 0);
    // Created with new and not deleted here, because an MFC frame deletes itself when its window
    // is destroyed.
    CFrameWnd* frame = new CFrameWnd;
    ASSERT_TRUE(frame->CreateEx(0, kClass, u"frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
    HWND bar = CreateWindowEx(0, TOOLBARCLASSNAME, u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 24, frame->m_hWnd,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    CWnd view;
    ASSERT_NE(MakeChild(view, *frame, 1), nullptr);
    // Set before the menu is prepared, so the test can tell whether the tool bar's entry for 102
    // replaces it.
    CXMenu::SetMenuItemImage(102, reinterpret_cast<HIMAGELIST>(0x77), 1);
    CXMenu::SetXPLookNFeel(&view, menu, TRUE); // the view's frame has the bar
    // Checked with count first, because indexing the map below would create a missing entry.
    ASSERT_EQ(CXMenu::ms_Images.count(101), 1u);
    EXPECT_EQ(CXMenu::ms_Images[101].m_hImageList, reinterpret_cast<HIMAGELIST>(0x5150));
    EXPECT_EQ(CXMenu::ms_Images[101].m_nIndex, 4);
    // A button without an image gives none; an image the application set stays.
    EXPECT_EQ(CXMenu::ms_Images[102].m_hImageList, reinterpret_cast<HIMAGELIST>(0x77));
    EXPECT_EQ(CMenuItem(nullptr, menu, 0, TRUE).GetImage().m_nIndex, 4);
    frame->DestroyWindow();
}

} // namespace

namespace {

// A window that hosts the look the way the library's windows do.
class CHostWnd : public CWnd {
public:
    // Prepares a pop-up just before it is shown, so its measures are in place when the system asks
    // for them. The window's own look is passed as the switch, so without the look the menu stays
    // as it was.
    void OnInitMenuPopup(CMenu* pPopup, UINT nIndex, BOOL bSysMenu) {
        CWnd::OnInitMenuPopup(pPopup, nIndex, bSysMenu);
        CXMenu::SetXPLookNFeel(this, pPopup->m_hMenu, CXMenu::GetXPLookNFeel(this));
    }
    void OnMeasureItem(int nID, LPMEASUREITEMSTRUCT pMeasure) {
        // False means that the item is not a menu item, and the base class handles it. OnDrawItem
        // below follows the same rule.
        if (!CXMenu::OnMeasureItem(pMeasure)) {
            CWnd::OnMeasureItem(nID, pMeasure);
        }
    }
    void OnDrawItem(int nID, LPDRAWITEMSTRUCT pDraw) {
        if (!CXMenu::OnDrawItem(pDraw, m_hWnd)) {
            CWnd::OnDrawItem(nID, pDraw);
        }
    }
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) {
        // The library's lookup is used for prepared menus alone. A null menu or one with the
        // system look goes to the base class.
        if (pMenu != nullptr && CXMenu::IsOwnerDrawn(pMenu->m_hMenu)) {
            return CXMenu::OnMenuChar(pMenu->m_hMenu, nChar, nFlags);
        }
        return CWnd::OnMenuChar(nChar, nFlags, pMenu);
    }
    DECLARE_MESSAGE_MAP()
};

// The handlers are not virtual, so these entries are what connects them to the messages.
BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
ON_WM_INITMENUPOPUP()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_MENUCHAR()
END_MESSAGE_MAP()

TEST_F(CXMenuTest, AHostingWindowShowsItsMenusInTheLookAndMnemonicsChoose) {
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
    {
        Canvas square(16, 16, RGB(0, 128, 0));
        // The list copies the bitmap, so the canvas may go at the end of this block.
        ImageList_Add(list, reinterpret_cast<HBITMAP>(GetCurrentObject(square.dc(), OBJ_BITMAP)), nullptr);
    }
    CXMenu::SetMenuItemImage(101, list, 0);
    CheckMenuItem(sub, 201, MF_CHECKED);
    AppendMenu(sub, MF_STRING, 202, u"&Word wrap\tCtrl+W");
    // A group of one command, so item 201 keeps its ordinary check mark.
    CheckMenuRadioItem(sub, 202, 202, 202, MF_BYCOMMAND);
    EnableMenuItem(menu, 102, MF_GRAYED);
    SetMenuDefaultItem(menu, 101, FALSE);
    app->MapString(u"E&xit", u"E&xit (translated)");
    CHostWnd host;
    ASSERT_NE(MakePopup(host), nullptr);
    host.ShowWindow(SW_SHOW);
    CXMenu::SetXPLookNFeel(&host);
    bool ownerDrawnWhenShown = false;
    // Installed before TrackPopupMenu, which blocks until the menu closes. Inside the loop the
    // script records the state, saves a picture and then presses the keys.
    platform::test::ScriptModal(
        platform::test::kModalPopupMenu, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            ownerDrawnWhenShown = CXMenu::IsOwnerDrawn(menu);
            const platform::test::MenuLoopDetails* d = platform::test::MenuDetails(ctx);
            if (d != nullptr && d->popup != nullptr) {
                const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
                const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
                std::filesystem::create_directories(out);
                ExpectDrawnWindowSound(d->popup);
                platform::SaveTopLevelWindowPng(d->popup, (out / "OwnerDrawnPopupMenu.png").string().c_str());
            }
            // Open the sub-menu by its mnemonic, then choose by the sub-menu's.
            return platform::test::PressMenuKeys({'M', 'W'})(ctx);
        });
    // Notifications stay on, unlike in a call with TPM_NONOTIFY, because the host prepares the
    // menu in OnInitMenuPopup. TPM_RETURNCMD gives the chosen id as the result.
    const BOOL chosen = TrackPopupMenu(menu, TPM_RETURNCMD, 150, 150, 0, host.m_hWnd, nullptr);
    EXPECT_EQ(chosen, 202);
    EXPECT_TRUE(ownerDrawnWhenShown);
    EXPECT_TRUE(CXMenu::IsOwnerDrawn(sub));
    host.DestroyWindow();
    ImageList_Destroy(list);
}

} // namespace

namespace {

// MF_END closes a level: Cascade ends the Window pop-up, Help ends the bar itself and About ends
// the Help pop-up.
const MENUTABLEITEM kMdiMenu[] = {
    {MF_POPUP, 0, u"&Window"},
    {MF_END, 57650, u"&Cascade"},
    {MF_POPUP | MF_END, 0, u"&Help"},
    {MF_END, 57664, u"&About"},
};
// A static object, so the menu is registered before any test runs, under the number 9310 that
// LoadFrame asks for below.
const platform::MenuRegistration s_mdiMenu(u"xmenutest", platform::ResourceModuleKind::Library, 9310,
                                           kMdiMenu);

TEST_F(CXMenuTest, TheActiveMdiChildsSystemMenuKeepsTheSystemLook) {
    auto* frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(9310));
    frame->ShowWindow(SW_SHOW);
    auto* child = new CMDIChildWnd;
    ASSERT_TRUE(child->Create(nullptr, u"doc", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              CFrameWnd::rectDefault, frame));
    frame->MDIActivate(child);
    ASSERT_EQ(frame->MDIGetActive(), child);
    HMENU system = ::GetSystemMenu(child->m_hWnd, FALSE);
    ASSERT_NE(system, nullptr);
    // Given a value first, so the empty rectangle below shows that the call cleared it.
    CXMenu::SetMRUMenuBarItem(CRect(1, 2, 30, 20));
    CXMenu::SetXPLookNFeel(frame, system, TRUE);
    // The call asks for the look, but the system menu of the active child is left out.
    EXPECT_FALSE(CXMenu::IsOwnerDrawn(system));
    EXPECT_TRUE(CMenuItem::ms_rcMRUMenuBarItem.IsRectEmpty());
    // Any other pop-up of the frame takes the look.
    CXMenu::SetXPLookNFeel(frame, ::GetSubMenu(::GetMenu(frame->m_hWnd), 1), TRUE);
    // Position 1 of the frame's bar is the Help pop-up.
    EXPECT_TRUE(CXMenu::IsOwnerDrawn(::GetSubMenu(::GetMenu(frame->m_hWnd), 1)));
    frame->DestroyWindow();
}

} // namespace

namespace {

TEST_F(CXMenuTest, AFrameWithTheLookShowsItsMenuBarOwnerDrawn) {
    HMENU bar = CreateMenu();
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu), u"&Файл");
    AppendMenu(bar, MF_STRING, 401, u"&Help");
    app->MapString(u"&Файл", u"&File");
    CHostWnd host;
    ASSERT_TRUE(host.CreateEx(0, kClass, u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(50, 50, 450, 350),
                              nullptr, 0));
    ::SetMenu(host.m_hWnd, bar);
    // UpdateMenuBar checks the look of the window itself, so the property must be set before the
    // second call can have an effect.
    CXMenu::UpdateMenuBar(&host); // no look yet: nothing changes
    EXPECT_FALSE(CXMenu::IsOwnerDrawn(bar));
    CXMenu::SetXPLookNFeel(&host);
    CXMenu::UpdateMenuBar(&host);
    EXPECT_TRUE(CXMenu::IsOwnerDrawn(bar));
    EXPECT_TRUE(CXMenu::IsOwnerDrawn(menu)); // the drop-downs too
    // Lets the pending messages run, so the bar has been laid out before its item rectangle is
    // read.
    platform::test::RunUntilIdle();
    // The bar lays its items out at the widths the look measured: the translated caption + 4.
    RECT item{};
    ASSERT_TRUE(GetMenuItemRect(host.m_hWnd, bar, 0, &item));
    Canvas c(1, 1);
    RECT text{0, 0, 1000, 100};
    DrawText(c.dc(), u"&File", -1, &text, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(item.right - item.left, text.right + 4);
    // The picture goes to the folder named by the environment variable, or to test-output when it
    // is not set.
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(host.m_hWnd);
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(host.m_hWnd, (out / "OwnerDrawnMenuBar.png").string().c_str()));
    host.DestroyWindow(); // destroys its menu bar, the pop-up with it
    // The menu went with the window's bar, so the handle is cleared and TearDown does not destroy
    // it again.
    menu = nullptr;
}

} // namespace
