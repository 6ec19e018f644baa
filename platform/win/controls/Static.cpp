/*
 * Implements the static control as one window procedure over a per-window record that holds a font
 * and an image. The record is created on WM_NCCREATE and erased on WM_NCDESTROY; outside that span
 * messages go straight to DefWindowProc. Painting reads the style afresh and picks one drawing
 * routine by its type bits, while the text stays with the window and is fetched on each paint.
 * Frame types also get a window region, renewed on creation and on each resize. Parent
 * notifications are sent only under SS_NOTIFY.
 */
#include "platform/win/controls/Static.h"

#include <string>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlSupport.h"

namespace platform::controls {
namespace {

struct StaticState {
    // Set by WM_SETFONT and never deleted here, so the sender must keep the font alive while the
    // control uses it.
    HFONT font = nullptr;
    ControlImage image;
};

StateTable<StaticState>& States() {
    static StateTable<StaticState> t;
    return t;
}

// Turns style bits into DrawText flags in three steps: alignment type, then prefix and vertical
// centring, then ellipsis. Later steps may undo wrapping chosen earlier: SS_CENTER with
// SS_CENTERIMAGE starts as DT_CENTER | DT_WORDBREAK and ends as DT_CENTER | DT_SINGLELINE |
// DT_VCENTER, with DT_EXPANDTABS kept.
UINT TextFlags(DWORD style) {
    const DWORD type = style & SS_TYPEMASK;
    UINT flags = DT_EXPANDTABS;
    switch (type) {
    case SS_CENTER:
        flags |= DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        flags |= DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_SIMPLE:
        // Assigns instead of adding, so simple text also loses DT_EXPANDTABS.
        flags = DT_SINGLELINE | DT_NOCLIP;
        break;
    case SS_LEFTNOWORDWRAP:
        break;
    default:
        flags |= DT_WORDBREAK;
        break;
    }
    if ((style & SS_NOPREFIX) != 0) {
        flags |= DT_NOPREFIX;
    }
    if ((style & SS_CENTERIMAGE) != 0) {
        // DT_VCENTER works only together with DT_SINGLELINE, so wrapping has to go.
        flags = (flags & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    }
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS:
        flags = (flags & ~DT_WORDBREAK) | DT_SINGLELINE | DT_END_ELLIPSIS;
        break;
    case SS_PATHELLIPSIS:
        flags = (flags & ~DT_WORDBREAK) | DT_SINGLELINE | DT_PATH_ELLIPSIS;
        break;
    case SS_WORDELLIPSIS:
        flags = (flags & ~DT_WORDBREAK) | DT_SINGLELINE | DT_WORD_ELLIPSIS;
        break;
    default:
        break;
    }
    return flags;
}

void PaintText(HWND h, const StaticState& s, HDC dc, RECT rc, DWORD style) {
    HBRUSH brush = ControlColors(h, WM_CTLCOLORSTATIC, dc);
    // The ground is filled before the test for empty text, otherwise clearing the text would leave
    // the old words on screen.
    FillRect(dc, &rc, brush);
    const std::u16string text = WindowTextOf(h);
    if (text.empty()) {
        return;
    }
    // The previous font is not put back here; the RestoreDC in Paint does that.
    SelectObject(dc, ControlFont(s.font));
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(h)) {
        // Comes after ControlColors, so grey replaces a text colour set on the DC during
        // WM_CTLCOLORSTATIC.
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc, TextFlags(style));
}

void PaintImage(HWND h, const StaticState& s, HDC dc, const RECT& rc, DWORD style) {
    HBRUSH brush = ControlColors(h, WM_CTLCOLORSTATIC, dc);
    FillRect(dc, &rc, brush);
    if (s.image.image == nullptr) {
        return;
    }
    const SIZE size = ImageSize(s.image.type, s.image.image);
    const bool centre = (style & SS_CENTERIMAGE) != 0;
    // Without SS_CENTERIMAGE the image sits at the top left corner of the area, which SS_SUNKEN
    // has already moved in by one pixel.
    const POINT at = centre ? AlignIn(rc, size, 1, 1) : POINT{rc.left, rc.top};
    DrawImage(dc, s.image.type, s.image.image, at.x, at.y);
}

void Paint(HWND h, const StaticState& s, HDC dc) {
    RECT rc{};
    GetClientRect(h, &rc);
    const DWORD style = StyleOf(h);
    // Covers every font, colour and mode change made by the branches below, so none may return
    // before RestoreDC.
    const int saved = SaveDC(dc);
    if ((style & SS_SUNKEN) != 0) {
        RECT edge = rc;
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
        // Keeps the content off the sunken edge: a 100 by 20 client leaves 1..99 by 1..19 for the
        // type's own drawing.
        InflateRect(&rc, -1, -1);
    }
    switch (style & SS_TYPEMASK) {
    case SS_ICON:
    case SS_BITMAP:
        PaintImage(h, s, dc, rc, style);
        break;
    case SS_BLACKRECT:
        FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        break;
    case SS_GRAYRECT:
        FillRect(dc, &rc, GetSysColorBrush(COLOR_3DSHADOW));
        break;
    case SS_WHITERECT:
        FillRect(dc, &rc, GetSysColorBrush(COLOR_3DHILIGHT));
        break;
    case SS_BLACKFRAME:
        FrameRect(dc, &rc, GetSysColorBrush(COLOR_WINDOWFRAME));
        break;
    case SS_GRAYFRAME:
        FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DSHADOW));
        break;
    case SS_WHITEFRAME:
        FrameRect(dc, &rc, GetSysColorBrush(COLOR_3DHILIGHT));
        break;
    // A rule is taller or wider than its two lines: the rest is its parent's ground. Frames enclose
    // their siblings and keep what lies inside.
    case SS_ETCHEDHORZ:
        FillRect(dc, &rc, ControlColors(h, WM_CTLCOLORSTATIC, dc));
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP);
        break;
    case SS_ETCHEDVERT:
        FillRect(dc, &rc, ControlColors(h, WM_CTLCOLORSTATIC, dc));
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_LEFT);
        break;
    case SS_ETCHEDFRAME:
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT);
        break;
    case SS_OWNERDRAW:
        SendDrawItem(h, dc, rc, ODT_STATIC, ODA_DRAWENTIRE, 0);
        break;
    case SS_USERITEM:
    case SS_ENHMETAFILE:
        break;
    default:
        PaintText(h, s, dc, rc, style);
        break;
    }
    RestoreDC(dc, saved);
}

// The icon a template names in an SS_ICON static's text ("#101", a name, or an ordinal).
void LoadTemplateIcon(StaticState& s, const CREATESTRUCT* cs) {
    if (cs == nullptr || cs->lpszName == nullptr) {
        return;
    }
    LPCTSTR name = cs->lpszName;
    // An ordinal is a small number stored in the pointer, so IS_INTRESOURCE must be tested before
    // name[0] is read.
    if (!IS_INTRESOURCE(name) && name[0] == 0) {
        return;
    }
    HINSTANCE inst = cs->hInstance;
    // If loading fails the image stays unset, and PaintImage then fills only the ground.
    if (HICON icon = LoadIcon(inst, name)) {
        s.image.Set(IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
}

// Frames show only their edge, so what lies inside stays visible.
void ShapeFrame(HWND h, DWORD style) {
    const DWORD type = style & SS_TYPEMASK;
    int thickness = 0;
    if (type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME) {
        thickness = 1;
    } else if (type == SS_ETCHEDFRAME) {
        thickness = 2;
    }
    // Other types keep their whole window area, with no region set.
    if (thickness == 0) {
        return;
    }
    RECT rc{};
    GetClientRect(h, &rc);
    // The sunken edge lies outside the frame and needs its own pixel: an SS_ETCHEDFRAME with
    // SS_SUNKEN gives 2 + 1 = 3.
    ShapeToFrame(h, rc, thickness + ((style & SS_SUNKEN) != 0 ? 1 : 0), nullptr);
}

} // namespace

LRESULT CALLBACK StaticWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto s = States().Get(h);
    if (!s) {
        if (msg != WM_NCCREATE) {
            return DefWindowProc(h, msg, wParam, lParam);
        }
        // After this WM_NCCREATE carries on to the default case, because DefWindowProc must still
        // handle it for creation to succeed.
        s = States().Create(h);
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (cs != nullptr && (static_cast<DWORD>(cs->style) & SS_TYPEMASK) == SS_ICON) {
            LoadTemplateIcon(*s, cs);
        }
    }
    const DWORD style = StyleOf(h);
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_CREATE:
    case WM_SIZE:
        // The region is cut from the client size, so it has to be rebuilt whenever that size
        // changes.
        ShapeFrame(h, style);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        if ((style & SS_NOTIFY) == 0) {
            return HTTRANSPARENT;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        // Reports the ground as erased; Paint fills it where the type needs it, which avoids a
        // flash between the two steps.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, *s, dc); });
        return 0;
    case WM_SETTEXT: {
        // DefWindowProc stores the new text first, since the repaint reads it back from the
        // window.
        const LRESULT r = DefWindowProc(h, msg, wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam) != 0) {
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        if ((style & SS_NOTIFY) != 0) {
            NotifyParent(h, wParam != 0 ? STN_ENABLE : STN_DISABLE);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if ((style & SS_NOTIFY) != 0) {
            NotifyParent(h, STN_CLICKED);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        if ((style & SS_NOTIFY) != 0) {
            NotifyParent(h, STN_DBLCLK);
        }
        return 0;
    case STM_GETICON:
        return s->image.Get(IMAGE_ICON);
    case STM_SETICON:
        // The icon moves from wParam to lParam, where STM_SETIMAGE expects the handle, so both
        // messages share one path.
        return StaticWndProc(h, STM_SETIMAGE, IMAGE_ICON, static_cast<LPARAM>(wParam));
    case STM_GETIMAGE:
        return s->image.Get(wParam);
    case STM_SETIMAGE: {
        const LRESULT old = s->image.Set(wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
