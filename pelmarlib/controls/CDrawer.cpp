/*
 * Turns colour ids into colours and paints the shared backgrounds, cursors and glyphs with them.
 * GetColor splits an id into kind, modifier and extra bits, starts from a system colour and mixes
 * the tints in; the painting methods ask it for their colours at each call, so they follow a
 * change of the system colours. Init has to run before DrawMenuButton has pictures to show, while
 * Draw3DCell loads its own at first use. PlainThemeColor and GetMetrics stand apart from the
 * object: the first needs no drawer, the second fills a table once per process.
 */
#include "pelmarlib/controls/CDrawer.h"

#include <algorithm>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/CWnd.h"
#include "platform/base/except/Exception.h"
#include "platform/kits/ximage/CxImageA.h"

namespace {

constexpr DWORD kKindMask = static_cast<DWORD>(clrMask);
constexpr DWORD kModifierMask = static_cast<DWORD>(clrmMask);
constexpr DWORD kGrayedBit = 0x2; // set for both the greyed and the error modifier

bool Has(DWORD nID, LONG nBit) {
    return (nID & static_cast<DWORD>(nBit)) != 0;
}

COLORREF Sys(int nIndex) {
    return ::GetSysColor(nIndex);
}

// The tints of the read-only, error and required modifiers, where a kind has them.
COLORREF Tinted(COLORREF c, DWORD nModifier, double fError) {
    // The whole modifier is compared, not single bits, so the greyed one and none at all fall
    // through and leave the colour as it was. Only the error tint varies in strength, by the
    // caller's fError.
    switch (nModifier) {
    case clrmReadonly:
        return ColorMix(c, RGB(0, 0, 255), 0.1);
    case clrmError:
        return ColorMix(c, RGB(255, 0, 0), fError);
    case clrmRequired:
        return ColorMix(c, RGB(255, 190, 0), 0.1);
    default:
        return c;
    }
}

HDC HandleOf(CDC* pDC) {
    return pDC != nullptr ? pDC->GetSafeHdc() : nullptr;
}

void LoadBitmapPicture(CImage& picture, UINT nID) {
    LPCTSTR pszName = MAKEINTRESOURCE(nID);
    // The search covers the extension modules too, so the bitmap need not be in the program file.
    // When no module is found the picture is left untouched.
    HINSTANCE hModule = AfxFindResourceHandle(pszName, RT_BITMAP);
    if (hModule != nullptr)
        picture.LoadFromResource(hModule, pszName);
}

} // namespace

CDrawer::CDrawer() = default;

CDrawer::~CDrawer() = default;

void CDrawer::Init() {
    LoadBitmapPicture(m_menuButton, 5525);
    LoadBitmapPicture(m_menuButtonOver, 5526);
    LoadBitmapPicture(m_menuButtonPressed, 5527);
}

COLORREF CDrawer::GetColor(DWORD nID) {
    const DWORD nModifier = nID & kModifierMask;
    // Kinds that only look at bGrayed treat each modifier with this bit alike, whereas the control
    // window compares the whole modifier. Several kinds call GetColor again for a colour to mix
    // with; those ids return without a further call, so the recursion is one level deep.
    const bool bGrayed = (nID & kGrayedBit) != 0;
    switch (static_cast<LONG>(nID & kKindMask)) {
    case clrControlWindow: {
        const COLORREF c = Sys(COLOR_WINDOW);
        if (nModifier == clrmGrayed)
            return ColorMix(c, GetColor(clrControlText), 0.05);
        return Tinted(c, nModifier, 0.5);
    }
    case clrControlText:
        return Sys(bGrayed ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    case clrWindow: {
        // The tint comes first and the darkening works on the tinted colour, so a dark read-only
        // window stays recognisable as read-only.
        COLORREF c = Tinted(Sys(COLOR_WINDOW), nModifier, 0.1);
        if (Has(nID, clrmeDark))
            c = ColorMix(c, GetColor(clrWindowText), 0.1);
        return c;
    }
    case clrDialog:
    case clrButton:
    case clrHeader: {
        // The order matters: first the base, where dark wins over light, then the tint, and the
        // end modifier last. So clrDialog | clrmError | clrmeEnd is the same red-tinted face as
        // the start of the error gradient, with its brightness changed by 0.3.
        COLORREF c = Sys(COLOR_BTNFACE);
        if (Has(nID, clrmeDark))
            c = Sys(COLOR_3DDKSHADOW);
        else if (Has(nID, clrmeLight))
            c = ColorMix(GetColor(clrWindow), RGB(247, 243, 233), 0.4);
        // Only these two tint a face; the required modifier leaves it alone.
        if (nModifier == clrmReadonly || nModifier == clrmError)
            c = Tinted(c, nModifier, 0.9);
        if (Has(nID, clrmeEnd))
            c = ChangeBright(c, 0.3);
        return c;
    }
    case clrCursorWindow: {
        // The dark and light cursors are adjusted from this base, not from the highlight colour
        // itself; changing the base shifts them as well, and with them the normal cursor frame.
        const COLORREF c = HLS_Adjust(Sys(COLOR_HIGHLIGHT), 0, 0.75, -0.75);
        if (Has(nID, clrmeDark))
            return HLS_Adjust(c, 0, -0.25, 0.1);
        if (Has(nID, clrmeLight))
            return HLS_Adjust(c, 0, 0.7, -0.5);
        return c;
    }
    case clrCursorText:
        return Sys(COLOR_WINDOWTEXT);
    case clrCursorFrame:
        if (Has(nID, clrmeLight))
            return ColorMix(Sys(COLOR_WINDOW), Sys(COLOR_WINDOWTEXT), 0.2);
        return HLS_Adjust(GetColor(clrCursorWindow | clrmeDark), 0, -0.5, 0);
    case clrInfo:
    case clrChanged:
        return RGB(0, 0, 255);
    case clrFrame:
        if (Has(nID, clrmeDark))
            return RGB(192, 192, 192);
        return Sys(Has(nID, clrmeLight) ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    case clrMenuBG:
        // Greyed wins over light. Without clrmeLight the colours are those of a highlighted item,
        // so background and text have to be asked for with the same modifiers to stay readable
        // together.
        if (bGrayed)
            return Sys(COLOR_BTNFACE);
        return Sys(Has(nID, clrmeLight) ? COLOR_MENU : COLOR_HIGHLIGHT);
    case clrMenuText:
        if (bGrayed)
            return Sys(COLOR_GRAYTEXT);
        return Sys(Has(nID, clrmeLight) ? COLOR_MENUTEXT : COLOR_HIGHLIGHTTEXT);
    case clrWindowText:
        if (bGrayed)
            return ColorMix(Sys(COLOR_WINDOWTEXT), Sys(COLOR_WINDOW), 0.5);
        if (Has(nID, clrmeLight))
            return ColorMix(Sys(COLOR_WINDOWTEXT), Sys(COLOR_WINDOW), 0.3);
        return Sys(COLOR_WINDOWTEXT);
    default:
        return RGB(128, 128, 128);
    }
}

void CDrawer::DrawBackground(CDC* pDC, CRect& rect, unsigned int nID) {
    if ((nID & static_cast<DWORD>(dbMask)) != static_cast<DWORD>(dbDialog))
        return;
    switch (nID & static_cast<DWORD>(dbsMask)) {
    case dbsNormal:
        // In each style the end id is the start id plus clrmeEnd, so both ends of the gradient
        // carry the same tint.
        DrawBackgroundInt(pDC, rect, m_pNormalPicture, GetColor(clrDialog), GetColor(clrDialog | clrmeEnd));
        break;
    case dbsInfo:
        DrawBackgroundInt(pDC, rect, m_pInfoPicture, GetColor(clrDialog | clrmReadonly),
                          GetColor(clrDialog | clrmReadonly | clrmeEnd));
        break;
    case dbsError:
        DrawBackgroundInt(pDC, rect, m_pErrorPicture, GetColor(clrDialog | clrmError),
                          GetColor(clrDialog | clrmError | clrmeEnd));
        break;
    default:
        break;
    }
}

void CDrawer::DrawBackgroundInt(CDC* pDC, CRect& rect, CImage* pPicture, COLORREF clrStart, COLORREF clrEnd) {
    HDC hDC = HandleOf(pDC);
    if (hDC == nullptr)
        return;
    if (pPicture != nullptr) {
        HDC hPicture = pPicture->GetDC();
        if (hPicture == nullptr)
            return; // an empty picture paints nothing
        // The DC belongs to the caller, so its stretch mode is put back afterwards. The picture's
        // DC has to be released on this path as well.
        const int nOldMode = ::SetStretchBltMode(hDC, HALFTONE);
        ::StretchBlt(hDC, rect.left, rect.top, rect.Width(), rect.Height(), hPicture, 0, 0,
                     pPicture->GetWidth(), pPicture->GetHeight(), SRCCOPY);
        ::SetStretchBltMode(hDC, nOldMode);
        pPicture->ReleaseDC();
        return;
    }
    pDC->FillSolidRect(rect, clrStart);
    const int nWidth = rect.Width();
    // Each column is one pixel wide. At a width of 200, column 0 gets the share 0, column 100 gets
    // 0.5 and column 199 gets 0.995. A width of 0 never enters the loop, so nothing is divided by
    // it.
    for (int i = 0; i < nWidth; ++i) {
        const CRect column(rect.left + i, rect.top, rect.left + i + 1, rect.bottom);
        pDC->FillSolidRect(column, ColorMix(clrStart, clrEnd, static_cast<double>(i) / nWidth));
    }
}

void CDrawer::DrawCursor(CDC* pDC, CRect& rect, int bFirst, int bSecond) {
    HDC hDC = HandleOf(pDC);
    if (hDC == nullptr || (bFirst == 0 && bSecond == 0))
        return;
    // Any non-zero flag counts as set. Rectangle fills as well as outlines, so whatever belongs on
    // top of the cursor has to be drawn after this call.
    const bool bBoth = bFirst != 0 && bSecond != 0;
    HBRUSH hBrush = ::CreateSolidBrush(GetColor(bBoth ? clrCursorWindow | clrmeDark : clrCursorWindow));
    HPEN hPen = ::CreatePen(PS_SOLID, 1, GetColor(bBoth ? clrCursorFrame | clrmeDark : clrCursorFrame));
    HPEN hOldPen = ::SelectObject(hDC, hPen);
    HBRUSH hOldBrush = ::SelectObject(hDC, hBrush);
    ::Rectangle(hDC, rect.left, rect.top, rect.right, rect.bottom);
    ::SelectObject(hDC, hOldPen);
    ::SelectObject(hDC, hOldBrush);
    ::DeleteObject(hPen);
    ::DeleteObject(hBrush);
}

void CDrawer::DrawArrow(CDC* pDC, CRect& rect, DRAW_ARROW nDirection, MOSTATUS nState) {
    HDC hDC = HandleOf(pDC);
    if (hDC == nullptr)
        return;
    CRect r(rect);
    // Brings the shorter side down to about 10 pixels: 20 x 30 gives m = 10 and becomes 10 x 20. A
    // side of 25 gives 11 after the integer halves, and the even-side step below makes it 10.
    // Rectangles with a side of 10 or less are not shrunk.
    const int m = std::min(r.Width(), r.Height()) - 10;
    if (m > 0)
        r.DeflateRect(m / 2, m / 2);
    // Even sides keep the triangle symmetric on whole pixels.
    if (r.Width() % 2 != 0)
        --r.right;
    if (r.Height() % 2 != 0)
        --r.bottom;
    const int w = r.Width();
    const int h = r.Height();

    POINT pt[3];
    const int y1 = static_cast<int>(h / 8.0);
    const int x1 = static_cast<int>(w / 2.6666);
    const int y3 = h - y1;
    // Points right by default. With w = h = 10 the corners are (3,1), (7,5), (3,9). Left swaps the
    // tip and the base and shifts by k = 1: (6,1), (2,5), (6,9). Up is left with x and y
    // exchanged, (1,6), (5,2), (9,6), and down is right exchanged in the same way.
    pt[0] = {x1, y1};
    pt[1] = {x1 + (y3 - y1) / 2, h / 2};
    pt[2] = {x1, y3};
    if (nDirection == daLeft || nDirection == daUp) {
        std::swap(pt[0].x, pt[1].x);
        const int k = static_cast<int>(w / 6.0);
        pt[0].x -= k;
        pt[1].x -= k;
        pt[2].x = pt[0].x;
    }
    if (nDirection == daUp || nDirection == daDown) {
        for (POINT& p : pt)
            std::swap(p.x, p.y);
    }
    // Lifts the arrow by one pixel under the mouse. It has to come before the corners are moved to
    // r's origin, or it would have no effect.
    if (nState == msOver)
        r.OffsetRect(-1, -1);
    for (POINT& p : pt) {
        p.x += r.left;
        p.y += r.top;
    }
    if (nState == msOver || nState == msPressed)
        DrawCursor(pDC, rect, 1, 0);
    HBRUSH hBrush = ::CreateSolidBrush(GetColor(clrControlText));
    HBRUSH hOldBrush = ::SelectObject(hDC, hBrush);
    ::Polygon(hDC, pt, 3);
    ::SelectObject(hDC, hOldBrush);
    ::DeleteObject(hBrush);
}

void CDrawer::DrawMenuButton(CDC* pDC, CRect& rect, MOSTATUS nState) {
    HDC hDC = HandleOf(pDC);
    if (hDC == nullptr)
        return;
    const int w = m_menuButton.GetWidth();
    const int h = m_menuButton.GetHeight();
    // A picture of 16 x 16 in a rectangle of 41 x 30 moves the left edge by 12 and the top by 7.
    // Right and bottom are then set from the picture's size, because the halves may be rounded.
    // The normal picture gives the size for all three states.
    rect.DeflateRect((rect.Width() - w) / 2, (rect.Height() - h) / 2);
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
    const CImage& picture = nState == msOver      ? m_menuButtonOver
                            : nState == msPressed ? m_menuButtonPressed
                                                  : m_menuButton;
    if (!picture.IsNull())
        picture.BitBlt(hDC, rect.left, rect.top, SRCCOPY);
}

void CDrawer::DrawSign(CDC* pDC, CRect& rect, int bPlus) {
    HDC hDC = HandleOf(pDC);
    if (hDC == nullptr)
        return;
    ::Rectangle(hDC, rect.left, rect.top, rect.right, rect.bottom);
    // LineTo leaves out its end point. In a box from 0 to 9 the middle is 4 and the bar covers
    // pixels 2 to 6, which is symmetric.
    const int my = (rect.top + rect.bottom) / 2;
    const int mx = (rect.left + rect.right) / 2;
    ::MoveToEx(hDC, rect.left + 2, my, nullptr);
    ::LineTo(hDC, rect.right - 2, my);
    if (bPlus != 0) {
        ::MoveToEx(hDC, mx, rect.top + 2, nullptr);
        ::LineTo(hDC, mx, rect.bottom - 2);
    }
}

void CDrawer::Draw3DCell(CDC* pDC, CRect& rect) {
    HDC hDC = HandleOf(pDC);
    if (hDC == nullptr)
        return;
    if (m_p3DCell.m_pObj == nullptr && !m_b3DCellTried) {
        // A missing picture is looked for once, not at every paint.
        m_b3DCellTried = true;
        m_p3DCell = CreateImageFromResource(5545, CXIMAGE_FORMAT_PNG);
    }
    if (m_p3DCell.m_pObj != nullptr)
        m_p3DCell->Draw(hDC, rect);
}

COLORREF PlainThemeColor(DWORD nID) {
    // Only the greyed bit is looked at, and just for control and menu ids; light, dark and end
    // change nothing here. A kind added to GetColor needs a case here too, or it comes out
    // mid-grey.
    const bool bGrayed = (nID & kGrayedBit) != 0;
    switch (static_cast<LONG>(nID & kKindMask)) {
    case clrControlWindow:
    case clrWindow:
        return Sys(COLOR_WINDOW);
    case clrControlText:
        return Sys(bGrayed ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    case clrDialog:
    case clrButton:
    case clrHeader:
        return Sys(COLOR_BTNFACE);
    case clrCursorWindow:
        return Sys(COLOR_HIGHLIGHT);
    case clrCursorText:
    case clrWindowText:
        return Sys(COLOR_WINDOWTEXT);
    case clrCursorFrame:
    case clrFrame:
        return Sys(COLOR_BTNSHADOW);
    case clrInfo:
    case clrChanged:
        return RGB(0, 0, 255);
    case clrMenuBG:
        return Sys(bGrayed ? COLOR_BTNFACE : COLOR_HIGHLIGHT);
    case clrMenuText:
        return Sys(bGrayed ? COLOR_GRAYTEXT : COLOR_HIGHLIGHTTEXT);
    default:
        return RGB(128, 128, 128);
    }
}

namespace {

// Has to stay one above the highest METRICS value, since GetMetrics checks ids against it before
// indexing.
constexpr int kMetricsCount = 11;
int g_metrics[kMetricsCount];
bool g_bMetricsFilled = false;

void FillMetrics() {
    HWND hWnd = nullptr;
    if (g_pThisAPP != nullptr && g_pThisAPP->m_pMainWnd != nullptr)
        hWnd = g_pThisAPP->m_pMainWnd->GetSafeHwnd();
    // The desktop window and the stock GUI font stand in when the application, its main window or
    // its font 0 is not there yet.
    if (hWnd == nullptr)
        hWnd = ::GetDesktopWindow();
    HDC hDC = ::GetDC(hWnd);
    HGDIOBJ hFont = nullptr;
    if (g_pThisAPP != nullptr) {
        if (CFont* pFont = g_pThisAPP->GetFont(0))
            hFont = pFont->GetSafeHandle();
    }
    if (hFont == nullptr)
        hFont = ::GetStockObject(DEFAULT_GUI_FONT);
    HGDIOBJ hOldFont = ::SelectObject(hDC, hFont);
    SIZE text{};
    SIZE twoLines{};
    SIZE letter{};
    ::GetTextExtentPoint32(hDC, u"Yy", 2, &text);
    ::GetTextExtentPoint32(hDC, u"Yy\nYy", 5, &twoLines);
    ::GetTextExtentPoint32(hDC, u"X", 1, &letter);
    ::SelectObject(hDC, hOldFont);
    ::ReleaseDC(hWnd, hDC);

    g_metrics[gmTextHeight] = text.cy;
    g_metrics[gmItemTextHeight] = twoLines.cy;
    g_metrics[gmToolFixedSize] = 100;
    // With a text height of 14 this is 78.
    g_metrics[gmToolGroupHeight] = 100 - text.cy - 8;
    g_metrics[gmIconSize] = 16;
    g_metrics[gmCheckSize] = 16;
    g_metrics[gmEditHeight] = 23;
    g_metrics[gmCharWidth] = letter.cx;
    g_metrics[gmCellSpacing] = 2;
    g_metrics[gmButtonSpacing] = 1;
    g_metrics[gmHalfTextHeight] = text.cy / 2;
    g_bMetricsFilled = true;
}

} // namespace

int GetMetrics(int nID) {
    if (nID < 0 || nID >= kMetricsCount)
        AfxThrowInvalidArgException();
    // The first call settles the values: if it comes before the application has its font, the
    // measures of the fallback font stay, and a later font change is not noticed.
    if (!g_bMetricsFilled)
        FillMetrics();
    return g_metrics[nID];
}
