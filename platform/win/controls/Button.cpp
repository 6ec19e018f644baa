/*
 * Implements every button kind, from push buttons and check boxes to group boxes and owner-drawn
 * ones, behind one window procedure. Each window has a ButtonState in a shared table, made at
 * WM_NCCREATE and erased at WM_NCDESTROY. A mouse or space bar press sets tracking, takes the
 * capture and switches the pushed look through BM_SETSTATE; EndPress closes it and calls Clicked,
 * which updates the check mark before telling the parent. State changes are painted at once
 * through Redraw, other changes by invalidating, and both ways end in Paint, which picks a painter
 * from the style.
 */
#include "platform/win/controls/Button.h"

#include <string>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/dialog/DialogInternal.h"

namespace platform::controls {
namespace {

// state holds only the pushed and focus bits and check holds only the mark, so BM_GETSTATE can
// join the two with a plain OR.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    UINT state = 0; // BST_PUSHED | BST_FOCUS
    HFONT font = nullptr;
    ControlImage image;
    // True from the start of a press until its release, or until focus or capture is lost. It is
    // separate from BST_PUSHED, which goes off and on as the pointer leaves and re-enters during
    // one press.
    bool tracking = false;
};

// The table is a function-local static, so it is built on first use and does not depend on the
// order in which static objects are set up.
StateTable<ButtonState>& States() {
    static StateTable<ButtonState> t;
    return t;
}

// Both are in pixels: the side of the square check or radio box, and the space between it and the
// caption.
constexpr int kBoxSize = 13;
constexpr int kBoxGap = 4;

DWORD TypeOf(DWORD style) {
    return style & BS_TYPEMASK;
}

bool IsCheckType(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

bool IsRadioType(DWORD type) {
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsThreeState(DWORD type) {
    return type == BS_3STATE || type == BS_AUTO3STATE;
}

// BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask too. Results are 0 left, 1
// centre, 2 right. With neither bit set the caller's fallback counts: centre for push buttons, the
// side next to the box for check boxes.
int HAlignOf(DWORD style, int fallback) {
    switch (style & BS_CENTER) {
    case BS_LEFT:
        return 0;
    case BS_RIGHT:
        return 2;
    case BS_CENTER:
        return 1;
    default:
        return fallback;
    }
}

// Same numbering as HAlignOf: 0 top, 1 middle, 2 bottom. BS_VCENTER is both bits together, so both
// set and none set end in the middle.
int VAlignOf(DWORD style) {
    switch (style & BS_VCENTER) {
    case BS_TOP:
        return 0;
    case BS_BOTTOM:
        return 2;
    default:
        return 1;
    }
}

// Draws the caption (text, icon or bitmap) aligned in r; returns the rectangle it took.
RECT DrawContent(HWND h, const ButtonState& s, HDC dc, RECT r, DWORD style, int defaultHAlign) {
    const int hAlign = HAlignOf(style, defaultHAlign);
    const int vAlign = VAlignOf(style);
    // An image needs the style bit and a stored handle; with only one of them the text is drawn
    // instead.
    if ((style & (BS_ICON | BS_BITMAP)) != 0 && s.image.image != nullptr) {
        const SIZE size = ImageSize(s.image.type, s.image.image);
        const POINT at = AlignIn(r, size, hAlign, vAlign);
        DrawImage(dc, s.image.type, s.image.image, at.x, at.y, !IsWindowEnabled(h));
        return RECT{at.x, at.y, at.x + size.cx, at.y + size.cy};
    }
    const std::u16string text = WindowTextOf(h);
    if (text.empty()) {
        // An empty rectangle tells PaintCheck that there is no caption to put a focus rectangle
        // around.
        return RECT{r.left, r.top, r.left, r.top};
    }
    const UINT wrap = (style & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE;
    // The width given here is the limit at which DT_WORDBREAK wraps; DT_CALCRECT then writes the
    // measured size back without drawing.
    RECT calc{0, 0, r.right - r.left, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, wrap | DT_CALCRECT);
    const SIZE size{calc.right - calc.left, calc.bottom - calc.top};
    const POINT at = AlignIn(r, size, hAlign, vAlign);
    RECT out{at.x, at.y, at.x + size.cx, at.y + size.cy};
    const UINT align = hAlign == 0 ? DT_LEFT : hAlign == 2 ? DT_RIGHT : DT_CENTER;
    // Drawing uses the full width with the measured top and bottom, so that DrawText aligns each
    // line of a wrapped caption by itself. The measured block, not this wider strip, is returned.
    RECT draw{r.left, out.top, r.right, out.bottom};
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(h)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &draw, wrap | align);
    return out;
}

void FrameWith(HDC dc, RECT r, int color) {
    FrameRect(dc, &r, GetSysColorBrush(color));
}

// The brush from ControlColors is not used, and the text colour is set after that call, so the
// face and an enabled caption have system colours. down is passed in because a push-like check box
// also looks pressed while it is checked.
void PaintPushLike(HWND h, const ButtonState& s, HDC dc, const RECT& rc, DWORD style, bool down) {
    ControlColors(h, WM_CTLCOLORBTN, dc);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    FillRect(dc, &rc, GetSysColorBrush(down ? COLOR_3DLIGHT : COLOR_BTNFACE));
    const bool isDefault = TypeOf(style) == BS_DEFPUSHBUTTON;
    FrameWith(dc, rc, isDefault || down ? COLOR_3DDKSHADOW : COLOR_3DSHADOW);
    RECT inner = rc;
    InflateRect(&inner, -1, -1);
    // The default button gets a second ring inside the outer one, so its border is two pixels
    // wide.
    if (isDefault) {
        FrameWith(dc, inner, COLOR_3DSHADOW);
    }
    RECT content = rc;
    InflateRect(&content, -3, -3);
    // The caption moves with the press: in a 75 by 23 button its area goes from (3,3)-(72,20) to
    // (4,4)-(73,21). The focus rectangle below is taken from rc and stays put.
    if (down) {
        OffsetRect(&content, 1, 1);
    }
    DrawContent(h, s, dc, content, style, 1);
    if ((s.state & BST_FOCUS) != 0) {
        RECT focus = rc;
        InflateRect(&focus, -3, -3);
        DrawFocusRect(dc, &focus);
    }
}

// However the focus moved inside a dialog (a click too), the default look follows it as the dialog
// manager's own moves make it: on a focused push button, else on the dialog's default. Focus that
// leaves the dialog leaves the look where it is.
void FollowFocusInDialog(HWND button, HWND focus) {
    HWND parent = GetParent(button);
    // GetParent returns the owner for a popup window, hence the test of WS_CHILD. focus is null
    // when the focus goes to no window.
    if (parent == nullptr || focus == nullptr || (GetWindowLong(button, GWL_STYLE) & WS_CHILD) == 0) {
        return;
    }
    HWND root = platform::dlg::NavigationRoot(parent);
    if (platform::dlg::StateOf(root) == nullptr || (focus != root && !IsChild(root, focus))) {
        return;
    }
    platform::dlg::UpdateDefaultButtonLook(root, focus);
}

void PaintCheck(HWND h, const ButtonState& s, HDC dc, const RECT& rc, DWORD style) {
    HBRUSH brush = ControlColors(h, WM_CTLCOLORSTATIC, dc);
    FillRect(dc, &rc, brush);
    const DWORD type = TypeOf(style);
    const bool boxRight = (style & BS_LEFTTEXT) != 0;
    const int vAlign = VAlignOf(style);
    // For a client area 20 pixels high, centring gives (20 - 13) / 2 = 3, so the box covers rows 3
    // to 15.
    const LONG boxTop = vAlign == 0   ? rc.top
                        : vAlign == 2 ? rc.bottom - kBoxSize
                                      : rc.top + (rc.bottom - rc.top - kBoxSize) / 2;
    // The right edge is filled in on the next line, once the left one is known. In a width of 100
    // the box spans 0 to 13 and the text starts at 17; with BS_LEFTTEXT the box spans 87 to 100
    // and the text ends at 83.
    RECT box{boxRight ? rc.right - kBoxSize : rc.left, boxTop, 0, boxTop + kBoxSize};
    box.right = box.left + kBoxSize;
    UINT dfcs = (IsRadioType(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | DFCS_FLAT;
    if (s.check == BST_CHECKED) {
        dfcs |= DFCS_CHECKED;
    } else if (s.check == BST_INDETERMINATE) {
        dfcs |= DFCS_CHECKED | DFCS_BUTTON3STATE;
    }
    if ((s.state & BST_PUSHED) != 0) {
        dfcs |= DFCS_PUSHED;
    }
    if (!IsWindowEnabled(h)) {
        dfcs |= DFCS_INACTIVE;
    }
    DrawFrameControl(dc, &box, DFC_BUTTON, dfcs);
    RECT text = rc;
    if (boxRight) {
        text.right = box.left - kBoxGap;
    } else {
        text.left = box.right + kBoxGap;
    }
    RECT took = DrawContent(h, s, dc, text, style, boxRight ? 2 : 0);
    // The focus rectangle surrounds only the caption, one pixel wider on each side but cut to the
    // client area.
    if ((s.state & BST_FOCUS) != 0 && took.right > took.left) {
        InflateRect(&took, 1, 1);
        IntersectRect(&took, &took, &rc);
        DrawFocusRect(dc, &took);
    }
}

// The group box's frame and caption, from its text and font (the caption may be empty).
struct GroupBoxLayout {
    RECT band{}; // the caption's height across the top: controls placed on the caption line sit there
    RECT frame{};
    RECT caption{}; // the caption's background, a little wider than its text
    RECT text{};
};

// Painting and shaping both use this layout, so the window's shape matches what is drawn. The
// caller must have selected the button's font into dc first, as all heights and widths are
// measured with it.
GroupBoxLayout LayOutGroupBox(HWND h, HDC dc, const RECT& rc, DWORD style) {
    GroupBoxLayout out;
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    out.band = RECT{rc.left, rc.top, rc.right, std::min<LONG>(rc.bottom, rc.top + tm.tmHeight)};
    out.frame = rc;
    // The top edge runs through the middle of the caption line: with a text height of 16 it lies 8
    // pixels down.
    out.frame.top += tm.tmHeight / 2;
    const std::u16string text = WindowTextOf(h);
    // Without text, caption and text stay empty, which PaintGroupBox takes as the sign to stop
    // after the frame.
    if (text.empty()) {
        return out;
    }
    RECT calc{0, 0, rc.right - rc.left, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
    // Eight pixels are kept free at each end, so a box 100 wide leaves at most 84 for the text.
    // The outer max keeps the width from going negative in a box narrower than 16.
    const LONG width = std::max<LONG>(0, std::min<LONG>(calc.right, rc.right - rc.left - 16));
    LONG left = rc.left + 8;
    const int hAlign = HAlignOf(style, 0);
    if (hAlign == 1) {
        left = rc.left + (rc.right - rc.left - width) / 2;
    } else if (hAlign == 2) {
        left = rc.right - 8 - width;
    }
    out.caption = RECT{left - 2, rc.top, left + width + 2, rc.top + tm.tmHeight};
    out.text = RECT{left, rc.top, left + width, rc.top + tm.tmHeight};
    return out;
}

void PaintGroupBox(HWND h, HDC dc, const RECT& rc, DWORD style) {
    HBRUSH brush = ControlColors(h, WM_CTLCOLORSTATIC, dc);
    const GroupBoxLayout layout = LayOutGroupBox(h, dc, rc, style);
    // The order matters: the band is filled first, the frame is drawn across it, and the caption's
    // background then wipes out the piece of frame behind the text.
    FillRect(dc, &layout.band, brush);
    FrameWith(dc, layout.frame, COLOR_3DSHADOW);
    if (IsRectEmpty(&layout.caption)) {
        return;
    }
    FillRect(dc, &layout.caption, brush);
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(h)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    const std::u16string text = WindowTextOf(h);
    RECT draw = layout.text;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &draw, DT_SINGLELINE | DT_LEFT);
}

// A group box shows only its frame and caption band: the controls inside it stay visible.
void ShapeGroupBox(HWND h, HFONT font) {
    RECT rc{};
    GetClientRect(h, &rc);
    HDC dc = GetDC(h);
    if (dc == nullptr) {
        return;
    }
    // The font must be the one Paint selects, or the shape would not fit the painted caption. The
    // old font goes back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(font)));
    const GroupBoxLayout layout = LayOutGroupBox(h, dc, rc, StyleOf(h));
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    ShapeToFrame(h, layout.frame, 1, &layout.band);
}

void PaintOwnerDraw(HWND h, const ButtonState& s, HDC dc, const RECT& rc, UINT action) {
    HBRUSH brush = ControlColors(h, WM_CTLCOLORBTN, dc);
    FillRect(dc, &rc, brush);
    SendDrawItem(h, dc, rc, ODT_BUTTON, action,
                 ((s.state & BST_PUSHED) != 0 ? ODS_SELECTED : 0) |
                     ((s.state & BST_FOCUS) != 0 ? ODS_FOCUS : 0));
}

void Paint(HWND h, const ButtonState& s, HDC dc, UINT action = ODA_DRAWENTIRE) {
    RECT rc{};
    GetClientRect(h, &rc);
    const DWORD style = StyleOf(h);
    const DWORD type = TypeOf(style);
    // The painters change the font, colours and background mode; RestoreDC undoes all of it,
    // whether the DC came from GetDC or from a paint message.
    const int saved = SaveDC(dc);
    SelectObject(dc, ControlFont(s.font));
    if (type == BS_OWNERDRAW) {
        PaintOwnerDraw(h, s, dc, rc, action);
    } else if (type == BS_GROUPBOX) {
        PaintGroupBox(h, dc, rc, style);
    } else if (IsCheckType(type) || IsRadioType(type)) {
        if ((style & BS_PUSHLIKE) != 0) {
            // A push-like check box or radio button stays down while it is checked or
            // indeterminate, not just while it is pressed.
            PaintPushLike(h, s, dc, rc, style, s.check != BST_UNCHECKED || (s.state & BST_PUSHED) != 0);
        } else {
            PaintCheck(h, s, dc, rc, style);
        }
    } else {
        PaintPushLike(h, s, dc, rc, style, (s.state & BST_PUSHED) != 0);
    }
    RestoreDC(dc, saved);
}

// Repaints at once, as the button's state changes are visible while the mouse is still down.
void Redraw(HWND h, const ButtonState& s, UINT action = ODA_DRAWENTIRE) {
    // Nothing is lost for a hidden window: the state is already stored and shows at its next
    // WM_PAINT.
    if (!IsWindowVisible(h)) {
        return;
    }
    if (HDC dc = GetDC(h)) {
        Paint(h, s, dc, action);
        ReleaseDC(h, dc);
    }
}

// The first and last window of the group h belongs to among its siblings.
void UncheckGroupSiblings(HWND h) {
    // Goes back to the nearest window with WS_GROUP, h itself included, or to the first sibling.
    // For A (WS_GROUP), B, C, D (WS_GROUP) and a click on C, it starts at A, unchecks the radio
    // buttons among A and B, and stops at D.
    HWND first = h;
    while ((GetWindowLong(first, GWL_STYLE) & WS_GROUP) == 0) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        if (prev == nullptr) {
            break;
        }
        first = prev;
    }
    for (HWND w = first; w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w != first && (GetWindowLong(w, GWL_STYLE) & WS_GROUP) != 0) {
            break;
        }
        // Group members are asked for their kind by message, so a window of another class that
        // answers DLGC_RADIOBUTTON is unchecked too.
        if (w != h && (SendMessage(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0) {
            SendMessage(w, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
}

void Clicked(HWND h) {
    auto s = States().Get(h);
    if (!s) {
        return;
    }
    // Only the automatic kinds change their own mark; for the others the parent does it on
    // BN_CLICKED. The mark is set before the notification, so a parent that asks for it gets the
    // new value.
    switch (TypeOf(StyleOf(h))) {
    case BS_AUTOCHECKBOX:
        SendMessage(h, BM_SETCHECK, s->check == BST_UNCHECKED ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Steps through unchecked 0, checked 1, indeterminate 2 and back to 0.
        SendMessage(h, BM_SETCHECK, (s->check + 1) % 3, 0);
        break;
    case BS_AUTORADIOBUTTON:
        SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
        UncheckGroupSiblings(h);
        break;
    default:
        break;
    }
    NotifyParent(h, BN_CLICKED);
}

void SetPushed(HWND h, ButtonState& s, bool pushed) {
    const UINT next = pushed ? (s.state | BST_PUSHED) : (s.state & ~BST_PUSHED);
    // Repainting only on a real change keeps repeated BM_SETSTATE messages from drawing the button
    // again.
    if (next != s.state) {
        s.state = next;
        Redraw(h, s, ODA_SELECT);
    }
}

// The end of a press (mouse button or space bar released): a click when it ends over the button.
void EndPress(HWND h, bool inside) {
    auto s = States().Get(h);
    // A release without a press of this button, such as the one after a reported double click,
    // ends here.
    if (!s || !s->tracking) {
        return;
    }
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED: that handler would otherwise
    // take the release for a cancelled press.
    s->tracking = false;
    // Read before BM_SETSTATE clears the bit.
    const bool wasPushed = (s->state & BST_PUSHED) != 0;
    SendMessage(h, BM_SETSTATE, FALSE, 0);
    if (GetCapture() == h) {
        ReleaseCapture();
    }
    // The click comes last, when the capture is free and the button is up again, because the
    // parent may do anything in its handler, such as open a dialog.
    if (wasPushed && inside) {
        Clicked(h);
    }
}

// Compares in screen coordinates, as WM_NCHITTEST delivers them, and counts visible direct
// children only.
bool OverOwnChild(HWND h, POINT screen) {
    for (HWND c = GetWindow(h, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT r{};
        if (IsWindowVisible(c) && GetWindowRect(c, &r) && PtInRect(&r, screen)) {
            return true;
        }
    }
    return false;
}

// The dialog manager learns from these codes which buttons can carry the default look;
// UncheckGroupSiblings relies on DLGC_RADIOBUTTON.
LRESULT DlgCode(DWORD style) {
    switch (TypeOf(style)) {
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_PUSHBOX:
    case BS_OWNERDRAW:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

} // namespace

LRESULT CALLBACK ButtonWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto s = States().Get(h);
    if (!s) {
        // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state and get the
        // default handling. WM_NCCREATE itself goes on through the switch to DefWindowProc.
        if (msg != WM_NCCREATE) {
            return DefWindowProc(h, msg, wParam, lParam);
        }
        s = States().Create(h);
    }
    const DWORD style = StyleOf(h);
    const DWORD type = TypeOf(style);
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_GETDLGCODE:
        return DlgCode(style);
    case WM_NCHITTEST:
        // The mouse goes through a group box to what lies below it, except to its own children
        // (a check box on its caption line).
        if (type == BS_GROUPBOX && !OverOwnChild(h, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
            return HTTRANSPARENT;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    // Reports the background as erased: each painter fills it itself, and a separate erase would
    // flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, *s, dc); });
        return 0;
    // A group box's shape depends on its size, text and font, so each message that changes one of
    // them shapes it again.
    case WM_CREATE:
    case WM_SIZE:
        if (type == BS_GROUPBOX) {
            ShapeGroupBox(h, s->font);
        }
        return 0;
    case WM_SETTEXT: {
        // The default handling stores the new text first, since ShapeGroupBox reads it back from
        // the window.
        const LRESULT r = DefWindowProc(h, msg, wParam, lParam);
        if (type == BS_GROUPBOX) {
            ShapeGroupBox(h, s->font);
        }
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (type == BS_GROUPBOX) {
            ShapeGroupBox(h, s->font);
        }
        if (LOWORD(lParam) != 0) {
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        s->state |= BST_FOCUS;
        // This comes before the redraw because Paint reads the style afresh and so shows a default
        // look that was changed here.
        FollowFocusInDialog(h, h);
        Redraw(h, *s, ODA_FOCUS);
        if ((style & BS_NOTIFY) != 0) {
            NotifyParent(h, BN_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        s->state &= ~BST_FOCUS;
        FollowFocusInDialog(h, reinterpret_cast<HWND>(wParam));
        // Losing the focus cancels a press without a click. As in EndPress, tracking is cleared
        // before the capture is released.
        if (s->tracking) {
            s->tracking = false;
            if (GetCapture() == h) {
                ReleaseCapture();
            }
            SendMessage(h, BM_SETSTATE, FALSE, 0);
        }
        Redraw(h, *s, ODA_FOCUS);
        if ((style & BS_NOTIFY) != 0) {
            NotifyParent(h, BN_KILLFOCUS);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        // These kinds report the double click and start no new press. For the rest it counts as
        // another button down, so two quick clicks on a check box toggle it twice.
        if ((style & BS_NOTIFY) != 0 || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
            type == BS_OWNERDRAW || type == BS_USERBUTTON) {
            NotifyParent(h, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (type == BS_GROUPBOX) {
            return 0;
        }
        if (GetFocus() != h) {
            SetFocus(h);
        }
        s->tracking = true;
        // The capture brings in moves and the release even when they happen outside the button.
        SetCapture(h);
        SendMessage(h, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking && GetCapture() == h) {
            RECT rc{};
            GetClientRect(h, &rc);
            const bool inside = PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
            // Leaving the button during a press lets it up and coming back pushes it down again; a
            // message is sent only when that changes.
            if (inside != ((s->state & BST_PUSHED) != 0)) {
                SendMessage(h, BM_SETSTATE, inside ? TRUE : FALSE, 0);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        RECT rc{};
        GetClientRect(h, &rc);
        EndPress(h, PtInRect(&rc, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window has taken the capture, so the press ends without a click.
        if (s->tracking && reinterpret_cast<HWND>(lParam) != h) {
            s->tracking = false;
            SetPushed(h, *s, false);
        }
        return 0;
    case WM_KEYDOWN:
        // Bit 30 of lParam is set when the key was already down, so auto-repeat does not start a
        // press again.
        if (wParam == VK_SPACE && type != BS_GROUPBOX && !s->tracking && (lParam & 0x40000000) == 0) {
            s->tracking = true;
            SetCapture(h);
            SendMessage(h, BM_SETSTATE, TRUE, 0);
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_SPACE) {
            // A key has no position, so the release counts as inside; whether the button is still
            // pushed decides the click.
            EndPress(h, true);
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case BM_GETCHECK:
        return IsCheckType(type) || IsRadioType(type) ? s->check : BST_UNCHECKED;
    case BM_SETCHECK: {
        if (!IsCheckType(type) && !IsRadioType(type)) {
            return 0;
        }
        // The mask leaves 0 to 3. A 2 becomes checked for kinds without a third state, and 3
        // becomes unchecked. The parent is not notified of a mark set this way.
        UINT value = static_cast<UINT>(wParam) & 3;
        if (value == BST_INDETERMINATE && !IsThreeState(type)) {
            value = BST_CHECKED;
        }
        if (value > BST_INDETERMINATE) {
            value = BST_UNCHECKED;
        }
        if (IsRadioType(type)) {
            // A checked radio button is the group's tab stop.
            const LONG st = GetWindowLong(h, GWL_STYLE);
            // Done even when the mark stays the same, so the tab stop always follows the value
            // sent.
            SetWindowLong(h, GWL_STYLE, value != 0 ? (st | WS_TABSTOP) : (st & ~WS_TABSTOP));
        }
        if (value != s->check) {
            s->check = value;
            Redraw(h, *s, ODA_SELECT);
        }
        return 0;
    }
    case BM_GETSTATE:
        // The mark takes the two low bits and the flags lie above them: a checked box with the
        // focus gives 1 | 8 = 9.
        return static_cast<LRESULT>((IsCheckType(type) || IsRadioType(type) ? s->check : 0) | s->state);
    case BM_SETSTATE:
        SetPushed(h, *s, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        // Only the type bits are replaced; alignment, BS_NOTIFY and the window style bits stay.
        const DWORD next = (style & ~BS_TYPEMASK) | (static_cast<DWORD>(wParam) & BS_TYPEMASK);
        SetWindowLong(h, GWL_STYLE, static_cast<LONG>(next));
        if (LOWORD(lParam) != 0) {
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case BM_CLICK:
        if (!IsWindowEnabled(h) || type == BS_GROUPBOX) {
            return 0;
        }
        // Runs the same path as a real click, focus change included, with the point (0,0) as the
        // pointer's position.
        SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessage(h, WM_LBUTTONUP, 0, 0);
        return 0;
    case BM_GETIMAGE:
        return s->image.Get(wParam);
    case BM_SETIMAGE: {
        if (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON) {
            return 0;
        }
        // The earlier handle is the answer, so the caller can dispose of it. DrawContent shows the
        // new image only if the style has BS_ICON or BS_BITMAP.
        const LRESULT old = s->image.Set(wParam, lParam);
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
