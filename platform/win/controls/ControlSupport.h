#pragma once
// What the standard controls share (layer-private): their per-window state, notifications to the
// parent, the colours the parent chooses (WM_CTLCOLOR*) and the font a control draws with.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/win/Handles.h"

namespace platform::controls {

// Per-window state of one control class, owned here. Handlers hold a shared_ptr while they run, so
// a window destroyed by its parent during a notification leaves them a valid record.
template <class T> class StateTable {
public:
    std::shared_ptr<T> Get(HWND h) const {
        auto it = m_states.find(h);
        return it != m_states.end() ? it->second : nullptr;
    }
    std::shared_ptr<T> Create(HWND h) {
        Prune();
        auto s = std::make_shared<T>();
        m_states[h] = s;
        return s;
    }
    void Erase(HWND h) { m_states.erase(h); }

private:
    // Windows taken away by a reset never get WM_NCDESTROY; their handles are never reused.
    void Prune();
    std::map<HWND, std::shared_ptr<T>> m_states;
};

bool IsLiveWindow(HWND h);

template <class T> void StateTable<T>::Prune() {
    for (auto it = m_states.begin(); it != m_states.end();) {
        it = IsLiveWindow(it->first) ? std::next(it) : m_states.erase(it);
    }
}

// WM_COMMAND with the control's id and the code, to its parent.
void NotifyParent(HWND h, UINT code);
// Sets the default colours in dc, asks the parent with msg (WM_CTLCOLORBTN, ...), and returns the
// brush to fill with: the parent's, or the default one when the parent gives none.
HBRUSH ControlColors(HWND h, UINT msg, HDC dc);
// The font set with WM_SETFONT, else the dialog font of the layer.
HFONT ControlFont(HFONT set);
DWORD StyleOf(HWND h);

std::u16string WindowTextOf(HWND h);

// WM_PAINT (with a DC in wParam, or through BeginPaint) and WM_PRINTCLIENT: paint draws the client
// area into the DC.
void PaintMessage(HWND h, UINT msg, WPARAM wParam, const std::function<void(HDC)>& paint);

// WM_DRAWITEM to the parent for an owner-drawn control.
void SendDrawItem(HWND h, HDC dc, const RECT& rc, UINT ctlType, UINT action, UINT state);

// The picture a button or static shows (BM_SETIMAGE / STM_SETIMAGE and their getters): one handle
// of one type; setting returns the handle it replaces when it was of the same type.
struct ControlImage {
    HANDLE image = nullptr;
    UINT type = 0;
    LRESULT Set(WPARAM newType, LPARAM handle);
    LRESULT Get(WPARAM ofType) const;
};

// An icon (IMAGE_ICON) or bitmap (IMAGE_BITMAP) of a button or static: its own size, and drawn at
// that size with its top-left corner at x, y. A stale handle has no size and draws nothing. Greyed
// (a disabled control's look) each pixel becomes its brightness, as the drawing kit greys icons.
SIZE ImageSize(UINT type, HANDLE image);
void DrawImage(HDC dc, UINT type, HANDLE image, int x, int y, bool greyed = false);
// Shapes a control that only draws a frame (group boxes, frame statics) to that frame, plus an
// optional caption rectangle, so the controls inside it, which may lie below it, stay visible:
// every window's picture is opaque where its shape lets it show.
void ShapeToFrame(HWND h, const RECT& frame, int thickness, const RECT* caption);
// Where a box of the given size goes inside r: hAlign/vAlign 0 start, 1 centre, 2 end.
POINT AlignIn(const RECT& r, SIZE size, int hAlign, int vAlign);
// A column title inside `area`, aligned by the header format's justify bits (a list view's column
// format shares them), and with HDF_SORTUP or HDF_SORTDOWN the sort arrow at the area's right end,
// pointing up or down, the text kept clear of it; `textFormat` adds DT_ flags.
void DrawColumnTitle(HDC dc, const RECT& area, const std::u16string& text, int fmt, UINT textFormat = 0);

} // namespace platform::controls
