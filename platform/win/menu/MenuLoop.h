#pragma once
// Layer-private: the menu loop and the menu bar, as the default window procedure reaches them.

#include <vector>

#include "platform/win/Handles.h"

namespace platform::menu {

// Tracks the menu bar of a top-level window from the item at `pos`: `open` shows its pop-up,
// `selectFirst` selects the pop-up's first item (the keyboard's way in). Returns when the loop ends.
void TrackMenuBar(HWND hwnd, int pos, bool open, bool selectFirst);
// Shows the window's system menu at pt (screen); a chosen item is posted as WM_SYSCOMMAND.
void TrackSystemMenu(HWND hwnd, POINT pt);
// Whether the calling thread is inside a menu loop.
bool InMenuLoop();
// The selected bar item of the window while its bar is tracked, else -1.
int CurrentBarSelection(HWND hwnd);
// Whether the window's bar hides its mnemonics now (keyboard cues off and no key used in its loop).
bool BarNoAccel(HWND hwnd);
// The screen rectangle of an item of a pop-up the loop shows.
bool OpenItemRect(HMENU menu, UINT pos, RECT& screen);

// The bar of a top-level window: its menu and its items' rectangles in screen coordinates; false when
// the window shows no bar.
bool BarItems(HWND hwnd, HMENU& menu, std::vector<RECT>& screenRects);
// Draws the bar with one item shown selected (-1: none).
void PaintBar(HWND hwnd, int selected);

} // namespace platform::menu
