#include <gtest/gtest.h>

#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/gdi/ImageList.h"
#include "tests/platform/win/controls/ControlTestSupport.h"

namespace {

class ListViewTest : public wintest::ControlTest {
protected:
    HWND MakeList(DWORD style = LVS_REPORT | WS_BORDER) {
        return Make(WC_LISTVIEWW, style, u"", 7, {0, 0, 200, 120});
    }
};

TEST_F(ListViewTest, KeepsItsCountColoursAndExtendedStyle) {
    HWND h = MakeList();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 0);
    EXPECT_TRUE(SendMessage(h, LVM_SETITEMCOUNT, 12, 0));
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 12);
    SendMessage(h, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_EQ(SendMessage(h, LVM_GETITEMCOUNT, 0, 0), 0);

    // Colours answer the system's until set.
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, LVM_GETBKCOLOR, 0, 0)), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, LVM_GETTEXTCOLOR, 0, 0)), GetSysColor(COLOR_WINDOWTEXT));
    SendMessage(h, LVM_SETBKCOLOR, 0, RGB(1, 2, 3));
    SendMessage(h, LVM_SETTEXTBKCOLOR, 0, CLR_NONE);
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, LVM_GETBKCOLOR, 0, 0)), RGB(1, 2, 3));
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(h, LVM_GETTEXTBKCOLOR, 0, 0)), CLR_NONE);

    // The mask chooses the bits that change; the old style comes back.
    EXPECT_EQ(SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT), 0);
    EXPECT_EQ(SendMessage(h, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES, 0),
              static_cast<LRESULT>(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT));
    EXPECT_EQ(SendMessage(h, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), static_cast<LRESULT>(LVS_EX_FULLROWSELECT));
}

TEST_F(ListViewTest, PaintsItsBackgroundInsideItsBorderAndTellsFocusChanges) {
    HWND h = MakeList();
    SendMessage(h, LVM_SETBKCOLOR, 0, RGB(250, 240, 200));
    UpdateWindow(h);
    EXPECT_EQ(Pixel(h, 5, 5), RGB(250, 240, 200));
    RECT client{};
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, 198); // one pixel of border on each side
    EXPECT_EQ(SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, static_cast<LRESULT>(DLGC_WANTARROWS));

    std::vector<UINT> codes;
    handlers[parent] = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->idFrom == 7)
            codes.push_back(reinterpret_cast<NMHDR*>(l)->code);
        return std::nullopt;
    };
    SetFocus(h);
    SetFocus(parent);
    EXPECT_EQ(codes, (std::vector<UINT>{NM_SETFOCUS, NM_KILLFOCUS}));
}

} // namespace
