#include "platform/win/controls/Static.h"

#include <string>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlSupport.h"

namespace platform::controls {
namespace {

struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_ICON;
};

StateTable<StaticState>& States() {
    static StateTable<StaticState> t;
    return t;
}

std::u16string TextOf(HWND h) {
    const int n = GetWindowTextLength(h);
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    const int got = GetWindowText(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(got > 0 ? got : 0));
    return s;
}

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
    FillRect(dc, &rc, brush);
    const std::u16string text = TextOf(h);
    if (text.empty()) {
        return;
    }
    SelectObject(dc, ControlFont(s.font));
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(h)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc, TextFlags(style));
}

void PaintImage(HWND h, const StaticState& s, HDC dc, const RECT& rc, DWORD style) {
    HBRUSH brush = ControlColors(h, WM_CTLCOLORSTATIC, dc);
    FillRect(dc, &rc, brush);
    if (s.image == nullptr) {
        return;
    }
    const SIZE size = ImageSize(s.imageType, s.image);
    const bool centre = (style & SS_CENTERIMAGE) != 0;
    const POINT at = centre ? AlignIn(rc, size, 1, 1) : POINT{rc.left, rc.top};
    DrawImage(dc, s.imageType, s.image, at.x, at.y);
}

void PaintOwnerDraw(HWND h, HDC dc, const RECT& rc) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_STATIC;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = IsWindowEnabled(h) ? 0 : ODS_DISABLED;
    dis.hwndItem = h;
    dis.hDC = dc;
    dis.rcItem = rc;
    if (HWND parent = GetParent(h)) {
        SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    }
}

void Paint(HWND h, const StaticState& s, HDC dc) {
    RECT rc{};
    GetClientRect(h, &rc);
    const DWORD style = StyleOf(h);
    const int saved = SaveDC(dc);
    if ((style & SS_SUNKEN) != 0) {
        RECT edge = rc;
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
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
    case SS_ETCHEDHORZ:
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_TOP);
        break;
    case SS_ETCHEDVERT:
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_LEFT);
        break;
    case SS_ETCHEDFRAME:
        DrawEdge(dc, &rc, EDGE_ETCHED, BF_RECT);
        break;
    case SS_OWNERDRAW:
        PaintOwnerDraw(h, dc, rc);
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
    if (!IS_INTRESOURCE(name) && name[0] == 0) {
        return;
    }
    HINSTANCE inst = cs->hInstance;
    if (HICON icon = LoadIcon(inst, name)) {
        s.image = icon;
        s.imageType = IMAGE_ICON;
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
    if (thickness == 0) {
        return;
    }
    RECT rc{};
    GetClientRect(h, &rc);
    ShapeToFrame(h, rc, thickness + ((style & SS_SUNKEN) != 0 ? 1 : 0), nullptr);
}

} // namespace

LRESULT CALLBACK StaticWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto s = States().Get(h);
    if (!s) {
        if (msg != WM_NCCREATE) {
            return DefWindowProc(h, msg, wParam, lParam);
        }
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
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = wParam != 0 ? reinterpret_cast<HDC>(wParam) : BeginPaint(h, &ps);
        if (dc != nullptr) {
            Paint(h, *s, dc);
        }
        if (wParam == 0) {
            EndPaint(h, &ps);
        }
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(h, *s, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_SETTEXT: {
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
        return s->imageType == IMAGE_ICON ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_SETICON:
        return StaticWndProc(h, STM_SETIMAGE, IMAGE_ICON, static_cast<LPARAM>(wParam));
    case STM_GETIMAGE:
        return static_cast<UINT>(wParam) == s->imageType ? reinterpret_cast<LRESULT>(s->image) : 0;
    case STM_SETIMAGE: {
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON && wParam != IMAGE_CURSOR) {
            return 0;
        }
        HANDLE old = static_cast<UINT>(wParam) == s->imageType ? s->image : nullptr;
        s->image = reinterpret_cast<HANDLE>(lParam);
        s->imageType = static_cast<UINT>(wParam);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
