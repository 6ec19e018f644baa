/*
 * Paints a strip with a picture, an icon and two turned texts, and can take the place of a plain
 * static from a dialog template. For such a static, PreSubclassWindow hides it and posts a
 * message, whose handler destroys the window and calls Create with the same place, id and text.
 * The setters keep their values in members that OnPaint reads at each paint; without a picture it
 * leaves before the icon, the frame and the texts. m_bCreated marks a window made by Create and
 * keeps the exchange from running twice.
 */
#include "pelmarlib/controls/CDlgInfoBar.h"

#include <algorithm>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/base/except/Exception.h"

IMPLEMENT_DYNCREATE(CDlgInfoBar, CxStatic)

namespace {
// Every library dialog with a static 5117 gets this bar once the library is loaded.
const bool s_bInfoBarMakerInstalled = [] {
    // The plus sign turns the lambda into a plain function pointer. The bool itself is never read:
    // it is there so that its initialiser runs.
    SetInfoBarMaker(+[]() -> IDlgInfoBar* { return new CDlgInfoBar; });
    return true;
}();
} // namespace

BEGIN_MESSAGE_MAP(CDlgInfoBar, CxStatic)
ON_MESSAGE(WM_INFOBAR_RECREATE, &CDlgInfoBar::OnRecreateWindow)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr LPCWSTR kInfoBarClass = u"CDlgInfoBar";
constexpr int kIconSize = 32;
// The icon's bottom stands this far above the bar's bottom edge.
constexpr int kIconBottomGap = 10;
// The texts keep this distance from the edges and from each other.
constexpr int kTextGap = 5;

} // namespace

CDlgInfoBar::CDlgInfoBar() : m_bRemoteSession(IsTerminalServerSession() ? 1 : 0) {}

CDlgInfoBar::~CDlgInfoBar() = default;

BOOL CDlgInfoBar::Create(CWnd* pParent, LPCWSTR pszText, CRect rect, UINT nID) {
    // Set before the window exists, because creating it runs PreSubclassWindow on this same
    // object; with the flag still 0 that would post another re-creation.
    m_bCreated = 1;
    LPCWSTR pszClass = PelmarRegisterWndClass(kInfoBarClass, CS_DBLCLKS, nullptr, nullptr, nullptr);
    if (!CWnd::Create(pszClass, pszText, WS_CHILD | WS_VISIBLE, rect, pParent, nID))
        return FALSE;
    if (g_pThisAPP != nullptr)
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*g_pThisAPP->GetFont(0))), 0);
    return TRUE;
}

BOOL CDlgInfoBar::LoadImageW(UINT nID) {
    try {
        m_picture.LoadFromResource(AfxGetResourceHandle(), nID);
    } catch (CException* e) {
        e->Delete();
        m_picture.Destroy();
        return 0;
    }
    RepaintIfShown();
    // A bitmap that is not there is a failed load too: the bar stays white.
    return m_picture.IsNull() ? 0 : 1;
}

void CDlgInfoBar::SetString(LPCWSTR pszText) {
    const CString sText(pszText != nullptr ? pszText : u"");
    // Only the first line feed splits: "Import\nReads a list\nof names" gives the title "Import"
    // and keeps the second line feed in the details. Null counts as an empty text.
    const int nBreak = sText.Find(u'\n');
    if (nBreak >= 0) {
        m_sTitle = sText.Left(nBreak);
        m_sDetails = sText.Mid(nBreak + 1);
    } else {
        m_sTitle = sText;
        m_sDetails = sText;
    }
    RepaintIfShown();
}

void CDlgInfoBar::SetIcon(UINT nID) {
    m_nIconID = nID;
    RepaintIfShown();
}

void CDlgInfoBar::PreSubclassWindow() {
    if ((GetStyle() & WS_VISIBLE) != 0)
        ShowWindow(SW_HIDE);
    CxStatic::PreSubclassWindow();
    // Posted, not sent: the window is still being attached here, and destroying it inside this
    // call would take the handle away from the code doing the attaching.
    if (!m_bCreated)
        PostMessage(WM_INFOBAR_RECREATE, 0, 0);
}

LRESULT CDlgInfoBar::OnRecreateWindow(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    // Once in its own class the bar stays: a second request (the form's set-up message) keeps it.
    if (m_bCreated)
        return 0;
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return 0;
    // All that the new window needs is read before DestroyWindow, while the handle still lives. A
    // child is created in its parent's client coordinates, hence the conversion.
    CRect rect;
    GetWindowRect(&rect);
    pParent->ScreenToClient(&rect);
    const UINT nID = static_cast<UINT>(GetDlgCtrlID());
    CString sText;
    GetWindowText(sText);
    // A new child starts at the top of the Z order, which in a dialog is also the tab order, so
    // the old neighbour is remembered.
    const HWND hPrevious = ::GetWindow(m_hWnd, GW_HWNDPREV);
    DestroyWindow();
    if (!Create(pParent, sText.GetString(), rect, nID))
        return 0;
    // Back to its place: after the window that was before it, or first when none was.
    SetWindowPos(hPrevious != nullptr ? CWnd::FromHandle(hPrevious) : &CWnd::wndTop, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return 0;
}

BOOL CDlgInfoBar::OnEraseBkgnd(CDC* pDC) {
    (void)pDC;
    return TRUE;
}

void CDlgInfoBar::OnSize(UINT nType, int cx, int cy) {
    CxStatic::OnSize(nType, cx, cy);
    Invalidate(FALSE);
}

void CDlgInfoBar::OnPaint() {
    CPaintDC paintDC(this);
    CRect rc;
    GetClientRect(&rc);
    CxMemDC memDC(&paintDC, &rc, RGB(255, 255, 255));
    const HDC hDC = memDC;
    if (m_picture.IsNull())
        return;

    const int nWidth = rc.Width();
    const int nHeight = rc.Height();
    if (m_bRemoteSession) {
        // A picture over a remote session costs more than it shows.
        HBRUSH hDark =
            ::CreateSolidBrush(GetColor(static_cast<DWORD>(clrDialog) | static_cast<DWORD>(clrmeDark)));
        ::FillRect(hDC, &rc, hDark);
        ::DeleteObject(hDark);
    } else if (HDC hPicture = m_picture.GetDC()) {
        const int w = m_picture.GetWidth();
        const int h = m_picture.GetHeight();
        // The source never exceeds the bar, so a larger side is cropped and a smaller one
        // stretched. A picture of 80 x 200 in a bar of 60 x 300 gives its left 60 columns unscaled
        // and its 200 rows stretched to 300.
        if (w < nWidth || h < nHeight)
            ::StretchBlt(hDC, rc.left, rc.top, nWidth, nHeight, hPicture, 0, 0, std::min(nWidth, w),
                         std::min(nHeight, h), SRCCOPY);
        else
            ::BitBlt(hDC, rc.left, rc.top, nWidth, nHeight, hPicture, 0, 0, SRCCOPY);
        m_picture.ReleaseDC();
    }

    if (m_nIconID != 0) {
        CxIcon icon;
        if (icon.LoadFromResource(m_nIconID, kIconSize, kIconSize)) {
            CSize size;
            icon.GetSize(size);
            const int x = rc.left + (nWidth - size.cx) / 2;
            const int y = rc.bottom - kIconBottomGap - size.cy;
            icon.DrawIcon(CDC::FromHandle(hDC), CRect(x, y, x + size.cx, y + size.cy), 0);
        }
    }

    // The frame: dark at the right and bottom, light at the left and top.
    const HGDIOBJ hOldBrush = ::SelectObject(hDC, ::GetStockObject(NULL_BRUSH));
    // The null brush keeps Rectangle from filling over the picture. Both pens are deleted only
    // after the old pen is back, since a pen still selected into a DC cannot be deleted.
    HPEN hBlack = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HPEN hWhite = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    const HPEN hOldPen = ::SelectObject(hDC, hBlack);
    ::MoveToEx(hDC, rc.left + 1, rc.bottom - 1, nullptr);
    ::LineTo(hDC, rc.right - 1, rc.bottom - 1);
    ::LineTo(hDC, rc.right - 1, rc.top);
    const COLORREF crDialog = GetColor(static_cast<DWORD>(clrDialog));
    ::SetPixel(hDC, rc.right - 1, rc.top, crDialog);
    ::SetPixel(hDC, rc.right - 1, rc.top + 1, crDialog);
    ::SetPixel(hDC, rc.left, rc.bottom - 1, crDialog);
    ::SetPixel(hDC, rc.left + 1, rc.bottom - 1, crDialog);
    ::SelectObject(hDC, hWhite);
    ::Rectangle(hDC, rc.left, rc.top, rc.right - 1, rc.bottom - 1);
    rc.right -= 1;
    rc.bottom -= 1;

    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    const COLORREF crOldText = ::GetTextColor(hDC);
    // DrawUpwardText selects its fonts without putting the old one back, so it is remembered here
    // for the clean-up at the end.
    const HGDIOBJ hOldFont = ::GetCurrentObject(hDC, OBJ_FONT);
    int nRight = rc.right;
    DrawUpwardText(hDC, m_sDetails, asoInfobarSmallFont, asoInfobarSmallFontColor, rc, nRight);
    DrawUpwardText(hDC, m_sTitle, asoInfobarBigFont, asoInfobarBigFontColor, rc, nRight);

    ::SelectObject(hDC, hOldFont);
    ::SetTextColor(hDC, crOldText);
    ::SetBkMode(hDC, nOldMode);
    ::SelectObject(hDC, hOldPen);
    ::SelectObject(hDC, hOldBrush);
    ::DeleteObject(hBlack);
    ::DeleteObject(hWhite);
}

void CDlgInfoBar::DrawUpwardText(HDC hDC, const CString& sText, int nFontIndex, int nColorIndex,
                                 const CRect& rc, int& nRight) {
    CObject* pFont = g_pThisAPP != nullptr ? g_pThisAPP->GetAppStyleObject(nFontIndex) : nullptr;
    if (pFont != nullptr && pFont->IsKindOf(RUNTIME_CLASS(CFont)))
        ::SelectObject(hDC, static_cast<CFont*>(pFont)->m_hObject);
    // A colour entry is no object: the pointer's own value is the COLORREF and must not be
    // followed. Null gives 0, which is black.
    const auto crText = static_cast<COLORREF>(reinterpret_cast<uintptr_t>(
        g_pThisAPP != nullptr ? g_pThisAPP->GetAppStyleObject(nColorIndex) : nullptr));
    ::SetTextColor(hDC, crText);
    // The font is turned: the extent along the text is its height on the screen, and the other way.
    SIZE extent{};
    ::GetTextExtentPoint32(hDC, sText.GetString(), sText.GetLength(), &extent);
    // Upward text starts at its lower end. With a height of 200 and a top of 0, a text 150 long
    // starts at y = 155; one 400 long is limited to 195 and starts at 200, so it runs out at the
    // top.
    const int nOnScreenHeight = std::min(static_cast<int>(extent.cx), rc.Height() - kTextGap);
    const int x = nRight - extent.cy - kTextGap;
    const int y = rc.top + nOnScreenHeight + kTextGap;
    ::TextOut(hDC, x, y, sText.GetString(), sText.GetLength());
    nRight = x + kTextGap;
}
