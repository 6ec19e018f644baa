/*
 * Paints a static entirely while its background is erased, so a change shows only after an
 * invalidation with erasing. The text fitted to the control is cached: a new text, size or font
 * drops the cache, and the next text paint fits it again and updates the tip in the parent form.
 * Loading a picture or an icon replaces what is shown and asks for a repaint. The alignment bits
 * of the window style share their place with the owner-draw type, which is why setting the text
 * needs special care.
 */
#include "pelmarlib/controls/CxStatic.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/win/res/Icons.h"

IMPLEMENT_DYNAMIC(CxStatic, CStatic)

BEGIN_MESSAGE_MAP(CxStatic, CStatic)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SETCURSOR()
ON_CONTROL_REFLECT(STN_CLICKED, &CxStatic::OnStnClicked)
END_MESSAGE_MAP()

namespace {

// The ex-styles a separator drops: WS_EX_STATICEDGE and WS_EX_RIGHT.
constexpr DWORD kSeparatorDroppedExStyles = 0x21000;
// Owner-drawn, so that the system never paints the control.
constexpr DWORD kOwnerDrawBits = 0xD;
// The style bits whose 0x2 would read as another static type together with the owner-draw bits.
constexpr DWORD kAlignBits = 0x3;

} // namespace

CxStatic::CxStatic() {
    InitCoWnd(this, kCoWndStaticFlags);
}

CxStatic::~CxStatic() = default;

// The result loses its type, and with several base classes their parts lie at different addresses.
// Each id therefore casts to its own part first, and the caller must cast back to exactly that
// type.
void* CxStatic::GetBaseClass(UINT nID, LPCWSTR pszName) {
    (void)pszName;
    switch (nID) {
    case idCxStatic:
    case idCxStaticWnd:
    case idOwnWindow:
        return static_cast<CWnd*>(this);
    case idCoWnd:
        return static_cast<CCoWnd*>(this);
    case idBaseClass:
        return static_cast<CBaseClass*>(this);
    default:
        return nullptr;
    }
}

// ---- pictures and icons

void CxStatic::RepaintIfShown() {
    // A picture loaded after the control was shown would otherwise wait for an unrelated repaint.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

BOOL CxStatic::LoadImage(UINT nID, imageTypes nType) {
    // The icon goes even if the picture then fails to load, in which case the text shows. If it
    // stayed, GetImageSize would report its size instead of the picture's.
    m_pIcon = nullptr;
    m_pPicture = CreateImageFromResource(nID, nType, nullptr);
    RepaintIfShown();
    return m_pPicture != nullptr ? TRUE : FALSE;
}

BOOL CxStatic::LoadImage(LPCWSTR pszName, imageTypes nType) {
    m_pIcon = nullptr;
    m_pPicture = CreateImageFromResource(pszName, nType, nullptr);
    RepaintIfShown();
    return m_pPicture != nullptr ? TRUE : FALSE;
}

BOOL CxStatic::LoadIcon(UINT nID, int nWidth, int nHeight) {
    // PaintStatic draws a picture before it looks at the icon, so one left here would hide the new
    // icon.
    m_pPicture = nullptr;
    if (nWidth == -1 || nHeight == -1) {
        CRect rc;
        if (m_hWnd != nullptr)
            GetClientRect(&rc);
        // Each side is replaced on its own: in a client area of 48 x 32, a request for -1 x 16
        // loads the icon at 48 x 16.
        if (nWidth == -1)
            nWidth = rc.Width();
        if (nHeight == -1)
            nHeight = rc.Height();
    }
    auto* pIcon = new CxIcon;
    m_pIcon = pIcon;
    const BOOL bLoaded = pIcon->LoadFromResource(nID, nWidth, nHeight);
    if (!bLoaded)
        m_pIcon = nullptr; // the text shows instead
    RepaintIfShown();
    return bLoaded;
}

// When no module is found the current picture stays, but a missing resource or a failed decode
// clears it.
BOOL CxStatic::LoadBitmap(UINT nID) {
    LPCTSTR name = MAKEINTRESOURCE(nID);
    HINSTANCE hModule = AfxFindResourceHandle(name, RT_BITMAP);
    if (hModule == nullptr)
        return FALSE;
    CxImageA* pImage = nullptr;
    if (HRSRC hRes = ::FindResource(hModule, name, RT_BITMAP)) {
        const DWORD nSize = ::SizeofResource(hModule, hRes);
        // Bitmap resources start at the info header, without the file header of a .bmp file. The
        // locked memory belongs to the module and needs no release.
        const auto* pData = static_cast<const BYTE*>(::LockResource(::LoadResource(hModule, hRes)));
        pImage = new CxImageA;
        if (pData == nullptr || !pImage->Decode(pData, nSize, CXIMAGE_FORMAT_BMP)) {
            delete pImage;
            pImage = nullptr;
        }
    }
    m_pPicture = pImage;
    RepaintIfShown();
    return pImage != nullptr ? TRUE : FALSE;
}

CSize CxStatic::GetImageSize() const {
    CSize size(0, 0);
    if (m_pIcon != nullptr)
        m_pIcon->GetSize(size);
    else if (m_pPicture != nullptr)
        size = CSize(static_cast<int>(m_pPicture->GetWidth()), static_cast<int>(m_pPicture->GetHeight()));
    return size;
}

// ---- co-window hooks

int CxStatic::OnParentEraseBG(CDC* pDC, CWnd* pWnd) {
    if (m_pPicture != nullptr || m_pIcon != nullptr)
        return 1;
    if (pDC == nullptr || pWnd == nullptr || m_hWnd == nullptr || !::IsWindow(m_hWnd))
        return 0;
    CRect rect;
    GetWindowRect(&rect);
    // The form gives each static the shape of its first size; one stretched later shows only that.
    if (rect.Height() != 0 && rect.Width() != 0)
        ExcludeChildShape(pDC->m_hDC, m_hWnd, pWnd->m_hWnd);
    return 0;
}

int CxStatic::CreateInplaceWindow(CCoWnd* pCoWnd, CWnd* pWnd) {
    (void)pCoWnd;
    (void)pWnd;
    return 0;
}

void CxStatic::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    // The owner-draw style only keeps the system from painting; the control paints on erasing.
    (void)lpDrawItemStruct;
}

// ---- window

void CxStatic::SetFontCopy(HFONT hFont) {
    if (m_font.m_hObject != nullptr)
        m_font.DeleteObject();
    LOGFONT lf{};
    if (hFont != nullptr && ::GetObject(hFont, sizeof lf, &lf) != 0)
        m_font.CreateFontIndirect(&lf);
}

void CxStatic::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    HFONT hFont = nullptr;
    if (HWND hParent = ::GetParent(m_hWnd))
        hFont = reinterpret_cast<HFONT>(::SendMessage(hParent, WM_GETFONT, 0, 0));
    // The application's font is used only when the parent has none to give.
    if (hFont == nullptr && g_pThisAPP != nullptr)
        hFont = static_cast<HFONT>(*g_pThisAPP->GetFont(0));
    SetFontCopy(hFont);
    if ((GetStyle() & SS_SUNKEN) != 0) {
        ModifyStyleEx(kSeparatorDroppedExStyles, 0);
        ModifyStyle(0, kOwnerDrawBits);
        m_bSeparator = 1;
    } else {
        // The bits are added to the type already there: SS_RIGHT (0x2) becomes 0xF, so PaintStatic
        // can still test for it, while a centred static (0x1) becomes 0xD, the same as a
        // left-aligned one.
        ModifyStyle(0, WS_CLIPSIBLINGS | kOwnerDrawBits);
    }
}

LRESULT CxStatic::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        ForgetDisplayText();
        Invalidate(TRUE);
        break;
    case WM_SETTEXT: {
        ForgetDisplayText();
        // This only marks the area; the paint comes later, when the new text has been stored.
        Invalidate(TRUE);
        const DWORD dwStyle = static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
        const DWORD dwAlign = dwStyle & kAlignBits;
        if (dwAlign == 0)
            break;
        // With the owner-draw bits, 0x2 would make the static another type while the text is set.
        ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(dwStyle & ~static_cast<DWORD>(SS_RIGHT)));
        // A right-aligned static goes from 0xF to 0xD for this call and gets its 0x2 back below.
        const LRESULT result = CStatic::WindowProc(message, wParam, lParam);
        // The window may be gone after the call. The style is read again, so that other bits
        // changed in the meantime are kept.
        if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
            const DWORD dwNow = static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
            ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(dwNow | dwAlign));
        }
        return result;
    }
    case WM_ENABLE:
        // Only the colour depends on the enabled state, so the fitted text stays valid.
        Invalidate(TRUE);
        break;
    case WM_SETFONT:
        SetFontCopy(reinterpret_cast<HFONT>(wParam));
        ForgetDisplayText();
        // With erasing: the control paints only then, and the new font must show.
        Invalidate(TRUE);
        // The message ends here, since the control draws with its own copy of the font.
        return 1;
    case WM_NCHITTEST:
        if ((GetStyle() & SS_SUNKEN) != 0)
            return HTCLIENT;
        if (!GetRuntimeClass()->IsDerivedFrom(RUNTIME_CLASS(CxStatic)))
            return HTCLIENT;
        break;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

BOOL CxStatic::OnEraseBkgnd(CDC* pDC) {
    if (pDC != nullptr && pDC->m_hDC != nullptr)
        PaintStatic(pDC->m_hDC);
    // TRUE tells the system that the background is done, so nothing is erased over what was just
    // painted.
    return TRUE;
}

void CxStatic::OnPaint() {
    // Everything is painted on erasing; the paint only validates.
    CPaintDC dc(this);
}

BOOL CxStatic::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    if (!m_sLink.IsEmpty()) {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, nHitTest, message);
}

void CxStatic::OnStnClicked() {
    if (!m_sLink.IsEmpty() && g_pThisAPP != nullptr)
        g_pThisAPP->ProcessURL(m_sLink.GetString());
}

// ---- painting

void CxStatic::PaintStatic(HDC hDC) {
    CRect rc;
    GetClientRect(&rc);
    // The picture covers the whole client area, so no background is filled first.
    if (m_pPicture != nullptr) {
        m_pPicture->Draw(hDC, rc);
        return;
    }
    // The dialog's colour under the text, and around an icon smaller than the static.
    HBRUSH hBack = ::CreateSolidBrush(GetColor(static_cast<DWORD>(clrDialog)));
    ::FillRect(hDC, &rc, hBack);
    ::DeleteObject(hBack);
    if (m_pIcon != nullptr) {
        CSize size;
        m_pIcon->GetSize(size);
        // An icon 32 wide in a client area of 100 starts at 34; one larger than the control gets a
        // negative offset and is cut equally on both sides.
        const int left = rc.left + (rc.Width() - size.cx) / 2;
        const int top = rc.top + (rc.Height() - size.cy) / 2;
        m_pIcon->DrawIcon(CDC::FromHandle(hDC), CRect(left, top, left + size.cx, top + size.cy), 0);
        return;
    }

    // The previous font is put back at the end, because the DC belongs to the caller and m_font
    // cannot be deleted properly while it is selected.
    HGDIOBJ hOldFont = m_font.m_hObject != nullptr ? ::SelectObject(hDC, m_font.m_hObject) : nullptr;
    COLORREF crText = 0;
    if (!IsWindowEnabled())
        crText = GetColor(static_cast<DWORD>(clrWindowText) | static_cast<DWORD>(clrmGrayed));
    else if (m_bSeparator)
        crText = GetColor(static_cast<DWORD>(clrWindowText) | static_cast<DWORD>(clrmeLight));
    else
        crText = ::GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF crOldText = ::SetTextColor(hDC, crText);

    // The background is filled already: neither the text cells nor the dots' gaps paint over it.
    const int nOldMode = ::SetBkMode(hDC, TRANSPARENT);
    if (m_bSeparator) {
        const int middle = (rc.top + rc.bottom) / 2;
        HPEN hPen = ::CreatePen(PS_DOT, 1, crText);
        const HPEN hOldPen = ::SelectObject(hDC, hPen);
        ::MoveToEx(hDC, rc.left, middle, nullptr);
        ::LineTo(hDC, rc.right, middle);
        ::SelectObject(hDC, hOldPen);
        ::DeleteObject(hPen);
    }

    // Measuring is costly, so it runs only after the cached text was dropped.
    if (m_pDisplayText == nullptr)
        FitText(hDC, rc);

    UINT nFormat = DT_WORDBREAK;
    if ((GetStyle() & SS_RIGHT) != 0)
        nFormat |= DT_RIGHT;
    CRect rcText = rc;
    ::DrawText(hDC, m_pDisplayText->GetString(), m_pDisplayText->GetLength(), &rcText, nFormat);
    ::SetBkMode(hDC, nOldMode);
    ::SetTextColor(hDC, crOldText);
    if (hOldFont != nullptr)
        ::SelectObject(hDC, hOldFont);
}

// Measures one longer prefix after another, so the work grows with the length of the text that
// fits.
void CxStatic::FitText(HDC hDC, const RECT& rc) {
    CString sText;
    GetWindowText(sText);
    const int n = sText.GetLength();
    const int nHeight = rc.bottom - rc.top;
    // The longest prefix that the rectangle still holds when wrapped.
    int k = 0;
    for (int i = 0; i < n; ++i) {
        RECT measured = rc;
        ::DrawText(hDC, sText.GetString(), i + 1, &measured, DT_CALCRECT | DT_WORDBREAK);
        if (measured.bottom - measured.top > nHeight)
            break;
        // k is the index of the last character that fits, not a count; when everything fits it
        // ends at n - 1.
        k = i;
    }

    CCoWndEx* pForm = nullptr;
    CWnd* pParent = GetParent();
    // The tip needs a parent that is a default co-window and answers for idCoWndEx; otherwise
    // pForm stays null and the text is cut without a tip.
    if (CCoWnd* pParentCo = CoWndOf(pParent); pParentCo != nullptr && pParentCo->IsCoWndStyle(kCoWndDefault))
        pForm = static_cast<CCoWndEx*>(pParentCo->GetBaseClass(idCoWndEx, nullptr));

    // If 12 of 20 characters fit, k is 11 and the control shows 8 characters and the dots. With k
    // below 3 only the dots remain. A single character that does not fit is still shown whole, as
    // k + 1 equals n.
    if (k + 1 != n && n > 0) {
        CString sShown = k >= 3 ? sText.Left(k - 3) : CString();
        sShown += u"...";
        m_pDisplayText = std::make_unique<CString>(sShown);
        if (pForm != nullptr)
            pForm->AddControlTip(this, SafeHTML(sText).GetString(), ctStatic);
    } else {
        m_pDisplayText = std::make_unique<CString>(sText);
        // A tip from an earlier, longer text or a smaller size would otherwise stay.
        if (pForm != nullptr)
            pForm->GetToolTip()->DelTool(this);
    }

    // The cached text is set before this, so a repaint caused here finds it and does not come back
    // to FitText, which would otherwise go round without end.
    if (pParent != nullptr && pParent->m_hWnd != nullptr) {
        CRect rcWindow;
        GetWindowRect(&rcWindow);
        pParent->ScreenToClient(&rcWindow);
        pParent->InvalidateRect(&rcWindow, TRUE);
    }
}
