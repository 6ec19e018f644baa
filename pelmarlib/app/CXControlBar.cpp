/*
 * Paints the gripper of a docked bar as a caption and keeps that caption current. Command updates
 * poll the keyboard focus, store the result in m_bActive and force a non-client repaint when it
 * changes; a new title forces the same repaint. NcPaintGripper then reads m_bActive for its
 * colours, takes its area from CaptionRect and draws background, title and finally the base
 * class's own gripper. The font face is looked up once, at construction.
 */
#include "pelmarlib/app/CXControlBar.h"

#include "platform/win/WinApi.h"

IMPLEMENT_SERIAL(CXControlBar, CSizingControlBarG, 1)

namespace {

// Runs only when a font of the requested family exists; returning 0 ends the enumeration at that
// first match.
int CALLBACK FoundFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM lParam) {
    *reinterpret_cast<bool*>(lParam) = true;
    return 0;
}

CString CaptionFace() {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    const char16_t face[] = u"Tahoma";
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    bool found = false;
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::EnumFontFamiliesExW(dc, &lf, &FoundFamily, reinterpret_cast<LPARAM>(&found), 0);
    ::DeleteDC(dc);
    return found ? CString(u"Tahoma") : CString(u"Arial");
}

// One colour channel of gradient step i of 64.
int Blend(int base, int end, int i) {
    // With base 0, end 255 and i = 32 this gives 127. The last step, i = 63, gives 251, so the
    // pure end colour is not reached.
    return (base * (64 - i) + end * i) / 64;
}

} // namespace

CXControlBar::CXControlBar() : m_sFontFace(CaptionFace()) {
    InitCoWnd(this, 0);
}

void CXControlBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    CSizingControlBarG::OnUpdateCmdUI(pTarget, bDisableIfNoHndler);
    if (!HasGripper())
        return;
    HWND focus = ::GetFocus();
    // IsChild is true for windows nested at any depth but not for the bar itself, so focus on the
    // bar's own window counts as inactive.
    const int active = focus != nullptr && ::IsChild(m_hWnd, focus) ? 1 : 0;
    // Command updates arrive again and again, so the repaint is limited to real changes.
    if (active != m_bActive) {
        m_bActive = active;
        SendMessage(WM_NCPAINT);
    }
}

// The strip lies in the gripper area just outside the client rectangle and stops 3 pixels short of
// the close button. Docked horizontally with rcClient.left = 20 and a gripper size of 12, it runs
// from 7 to 18, then from 6 to 19 after inflation.
CRect CXControlBar::CaptionRect(const CRect& rcClient) const {
    const CRect button = GetCloseButtonRect();
    CRect r = rcClient;
    if (IsHorzDocked()) {
        r.left -= GetGripperSize() + 1;
        r.right = r.left + 11;
        r.top = button.bottom + 3;
        r.InflateRect(1, 0);
    } else {
        r.top -= GetGripperSize() + 1;
        r.bottom = r.top + 11;
        r.right = button.left - 3;
        r.InflateRect(0, 1);
    }
    return r;
}

void CXControlBar::NcPaintGripper(CDC* pDC, CRect rcClient) {
    if (!HasGripper())
        return;
    HDC dc = pDC->GetSafeHdc();
    const CRect caption = CaptionRect(rcClient);
    const bool horz = IsHorzDocked() != FALSE;

    const COLORREF base = ::GetSysColor(m_bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    BOOL gradient = FALSE;
    ::SystemParametersInfo(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
    if (gradient) {
        const COLORREF end =
            ::GetSysColor(m_bActive ? COLOR_GRADIENTACTIVECAPTION : COLOR_GRADIENTINACTIVECAPTION);
        const int length = horz ? caption.Height() : caption.Width();
        for (int i = 0; i < 64; ++i) {
            // Each step starts where the previous one ended, so rounding leaves no gaps: a length
            // of 100 gives 0 to 1, 1 to 3 and so on up to 100. Below a length of 64 some steps are
            // empty and are skipped.
            const int from = length * i / 64;
            const int to = length * (i + 1) / 64;
            if (to == from)
                continue;
            CRect step = caption;
            if (horz) { // from the bottom upwards
                step.bottom = caption.bottom - from;
                step.top = caption.bottom - to;
            } else {
                step.left = caption.left + from;
                step.right = caption.left + to;
            }
            HBRUSH brush = ::CreateSolidBrush(RGB(Blend(GetRValue(base), GetRValue(end), i),
                                                  Blend(GetGValue(base), GetGValue(end), i),
                                                  Blend(GetBValue(base), GetBValue(end), i)));
            ::FillRect(dc, &step, brush);
            ::DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
        }
    } else {
        HBRUSH brush = ::CreateSolidBrush(base);
        ::FillRect(dc, &caption, brush);
        ::DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    }

    LOGFONTW lf{};
    // The resolution cancels out, so the font stays about 11 pixels high: 96 dpi gives 85 and a
    // height of -11, 144 dpi gives 56 and again -11. The lower bound of 1 prevents a division by
    // zero.
    const int pointTenths = 85 * 96 / std::max(1, ::GetDeviceCaps(dc, LOGPIXELSY));
    lf.lfHeight = -(pointTenths * ::GetDeviceCaps(dc, LOGPIXELSY) + 360) / 720;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (horz) {
        // Tenths of a degree: the text reads upwards, in the same direction as the gradient.
        lf.lfEscapement = 900;
        lf.lfOrientation = 900;
    }
    // One character stays free for the terminator, which the zeroed structure supplies.
    const int n = std::min(m_sFontFace.GetLength(), LF_FACESIZE - 1);
    std::copy_n(m_sFontFace.GetString(), n, lf.lfFaceName);
    if (HFONT font = ::CreateFontIndirectW(&lf)) {
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
        ::SetTextColor(dc, ::GetSysColor(m_bActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        ::SetBkMode(dc, TRANSPARENT);
        CString title;
        GetWindowText(title);
        const CPoint at =
            horz ? CPoint(caption.left - 1, caption.bottom - 3) : CPoint(caption.left + 3, caption.top - 1);
        ::ExtTextOutW(dc, at.x, at.y, ETO_CLIPPED, &caption, title.GetString(),
                      static_cast<UINT>(title.GetLength()), nullptr);
        ::SelectObject(dc, old);
        ::DeleteObject(reinterpret_cast<HGDIOBJ>(font));
    }

    CSizingControlBarG::NcPaintGripper(pDC, rcClient);
}

LRESULT CXControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base class must store the new text first, because the repaint reads it back through
    // GetWindowText.
    const LRESULT r = CSizingControlBarG::WindowProc(message, wParam, lParam);
    // The caption shows the new title at once.
    if (message == WM_SETTEXT)
        SendMessage(WM_NCPAINT);
    return r;
}
