// The HTML drawer's markup reader on any text: preparing, measuring and drawing must never crash,
// hang or leak, whatever the tags, attributes, tables and counts say.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pelmarlib/html/CPPHtmlDrawer.h"
#include "platform/win/WinApi.h"

namespace {

struct Canvas {
    Canvas() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        HDC screen = ::GetDC(nullptr);
        dc = ::CreateCompatibleDC(screen);
        bitmap = ::CreateCompatibleBitmap(screen, 256, 256);
        ::ReleaseDC(nullptr, screen);
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap));
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Canvas canvas;
    // Bytes two by two as UTF-16, so any code unit can appear.
    std::u16string text;
    for (size_t i = 0; i + 1 < size; i += 2) {
        text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    }
    CPPHtmlDrawer drawer;
    drawer.SetMaxWidth(size % 2 == 0 ? 0 : 120);
    SIZE sz{};
    drawer.PrepareOutput(canvas.dc, text.c_str(), &sz);
    const RECT rc{0, 0, sz.cx, sz.cy};
    drawer.DrawPreparedOutput(canvas.dc, &rc);
    POINT pt{sz.cx / 2, sz.cy / 2};
    // A window draws again only when the hover or an animation changed what it shows; a redraw of
    // the same state takes the same ways as the first.
    const bool hover = drawer.PtInHyperlink(&pt) >= 0;
    drawer.OnSetCursor(&pt);
    if (drawer.OnTimer() || hover)
        drawer.DrawPreparedOutput(canvas.dc, &rc);
    return 0;
}
