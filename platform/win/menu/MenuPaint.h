#pragma once
// Layer-private: measuring and drawing menu items in the layer's flat look, from the system colours
// and the menu font. Owner-drawn items are measured and drawn by their owner window through
// WM_MEASUREITEM and WM_DRAWITEM.

#include <vector>

#include "platform/win/menu/MenuInternal.h"

namespace platform::menu {

// Space around the items of a pop-up (a one-pixel frame and padding).
constexpr int kPopupBorder = 3;

// The item rectangles of a pop-up, in its client coordinates, and the pop-up's window size.
struct PopupLayout {
    std::vector<RECT> rects;
    SIZE size{0, 0};
};
PopupLayout LayOutPopup(HWND owner, HMENU menu, const std::vector<Item>& items);

// The item rectangles of a menu bar laid out in `width`, relative to the bar's top-left corner, and
// the bar's height (0 when the menu has no items).
struct BarLayout {
    std::vector<RECT> rects;
    int height = 0;
};
BarLayout LayOutBar(HWND owner, HMENU menu, const std::vector<Item>& items, int width);

// Draws one item. `rc` is in the DC's coordinates; `selected` shows the hot item; `noAccel` hides the
// mnemonics' underlines (a menu opened by the mouse while the keyboard cues are off).
void DrawPopupItem(HWND owner, HMENU menu, HDC hdc, const Item& item, const RECT& rc, bool selected,
                   bool noAccel);
void DrawBarItem(HWND owner, HMENU menu, HDC hdc, const Item& item, const RECT& rc, bool selected,
                 bool noAccel);
// Whether the system shows the keyboard cues at all times (SPI_GETKEYBOARDCUES).
bool KeyboardCuesShown();
// The frame and background of a pop-up window whose client area is `client`.
void DrawPopupFrame(HDC hdc, const RECT& client);

} // namespace platform::menu
