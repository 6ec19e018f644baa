/*
 * Keeps the system colours in a table of atomics that starts as a copy of the defaults and serves
 * reads without a lock. Changes go through SetSysColors or the reset, and both write the colours
 * first and raise the generation counter after, so a reader that sees a new count also sees the
 * colours behind it. Brushes are not made here: a registered provider function supplies them.
 */
#include "platform/win/sys/SystemColors.h"

#include <atomic>
#include <mutex>

namespace {

// A Windows 7 basic-like palette: grey faces, white windows, blue selection.
constexpr COLORREF kDefaults[platform::SYSTEM_COLOR_COUNT] = {
    RGB(200, 200, 200), // COLOR_SCROLLBAR
    RGB(0, 0, 0),       // COLOR_BACKGROUND
    RGB(153, 180, 209), // COLOR_ACTIVECAPTION
    RGB(191, 205, 219), // COLOR_INACTIVECAPTION
    RGB(240, 240, 240), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(100, 100, 100), // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(0, 0, 0),       // COLOR_CAPTIONTEXT
    RGB(180, 180, 180), // COLOR_ACTIVEBORDER
    RGB(244, 247, 252), // COLOR_INACTIVEBORDER
    RGB(171, 171, 171), // COLOR_APPWORKSPACE
    RGB(51, 153, 255),  // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(240, 240, 240), // COLOR_BTNFACE
    RGB(160, 160, 160), // COLOR_BTNSHADOW
    RGB(109, 109, 109), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(67, 78, 84),    // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(105, 105, 105), // COLOR_3DDKSHADOW
    RGB(227, 227, 227), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(180, 180, 180), // 25: no colour of its own
    RGB(0, 102, 204),   // COLOR_HOTLIGHT
    RGB(185, 209, 234), // COLOR_GRADIENTACTIVECAPTION
    RGB(215, 228, 242), // COLOR_GRADIENTINACTIVECAPTION
    RGB(51, 153, 255),  // COLOR_MENUHILIGHT
    RGB(240, 240, 240), // COLOR_MENUBAR
};

// Read from painting on any thread; plain atomics keep the table lock-free for readers.
std::atomic<COLORREF> g_colors[platform::SYSTEM_COLOR_COUNT] = {
    kDefaults[0],  kDefaults[1],  kDefaults[2],  kDefaults[3],  kDefaults[4],  kDefaults[5],  kDefaults[6],
    kDefaults[7],  kDefaults[8],  kDefaults[9],  kDefaults[10], kDefaults[11], kDefaults[12], kDefaults[13],
    kDefaults[14], kDefaults[15], kDefaults[16], kDefaults[17], kDefaults[18], kDefaults[19], kDefaults[20],
    kDefaults[21], kDefaults[22], kDefaults[23], kDefaults[24], kDefaults[25], kDefaults[26], kDefaults[27],
    kDefaults[28], kDefaults[29], kDefaults[30],
};
// Wraps to 0 after 2^32 changes, so compare a remembered value for being different, not smaller.
std::atomic<DWORD> g_generation{0};
std::atomic<platform::SysColorBrushProvider> g_brushProvider{nullptr};

// Index 25 passes although no COLOR_ constant names it: it has a table entry like the others.
bool ValidIndex(int nIndex) {
    return nIndex >= 0 && nIndex < platform::SYSTEM_COLOR_COUNT;
}

} // namespace

// A result of 0 does not prove a bad index, since black entries such as COLOR_WINDOWTEXT give 0
// too.
DWORD GetSysColor(int nIndex) {
    return ValidIndex(nIndex) ? g_colors[nIndex].load() : 0;
}

BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
    if (cElements < 0 || (cElements > 0 && (!lpaElements || !lpaRgbValues)))
        return FALSE;
    // All indexes are checked before the first write, so one bad index leaves the table and the
    // generation as they were.
    for (int i = 0; i < cElements; ++i)
        if (!ValidIndex(lpaElements[i]))
            return FALSE;
    // The mask drops the top byte: 0xFF336699 is stored as 0x00336699. When an index is listed
    // twice, the later value stays.
    for (int i = 0; i < cElements; ++i)
        g_colors[lpaElements[i]] = lpaRgbValues[i] & 0x00FFFFFF;
    // Raised once per call, not per entry, and also for an empty list.
    ++g_generation;
    return TRUE;
}

HBRUSH GetSysColorBrush(int nIndex) {
    // Loaded once, so the pointer tested is the one called even if another thread replaces it in
    // between.
    platform::SysColorBrushProvider provider = g_brushProvider.load();
    return ValidIndex(nIndex) && provider ? provider(nIndex) : nullptr;
}

namespace platform {

COLORREF DefaultSysColor(int nIndex) {
    return ValidIndex(nIndex) ? kDefaults[nIndex] : 0;
}

// A bad index is ignored silently: SetSysColors refuses it and its result is dropped.
void SetSystemColor(int nIndex, COLORREF color) {
    INT index = nIndex;
    SetSysColors(1, &index, &color);
}

void ResetSystemColors() {
    for (int i = 0; i < SYSTEM_COLOR_COUNT; ++i)
        g_colors[i] = kDefaults[i];
    // Counted up rather than set back to 0, so holders of brushes notice the reset as well. The
    // brush provider stays registered.
    ++g_generation;
}

DWORD SystemColorsGeneration() {
    return g_generation.load();
}

void SetSysColorBrushProvider(SysColorBrushProvider provider) {
    g_brushProvider = provider;
}

} // namespace platform
