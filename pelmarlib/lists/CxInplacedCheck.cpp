/*
 * Implements a check box and a push button that a container creates, places over a cell and reads
 * back as text. IOCreate asks the owner for its window and co-window through GetBaseClass,
 * IOSetObjectRect then gives the control its real place, and the SIS methods carry the value in
 * and out. Both classes share placement and the handling of focus and the first key; the button
 * replaces the state text with its caption. An application-wide map lets the in-place part be
 * found from the plain object.
 */
#include "pelmarlib/lists/CxInplacedCheck.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/WideNumber.h"

IMPLEMENT_DYNCREATE(CxInplacedCheck, CxButton)
IMPLEMENT_DYNCREATE(CxInplacedButton2, CxInplacedCheck)

// ---- CxInplacedCheck

CxInplacedCheck::CxInplacedCheck() {
    SetCoWndFlags(kCoWndEditControl);
    // FindInplaceInterface relies on this entry to get from a CObject to its interfaces. The
    // destructor removes it, so the map does not keep a pointer to a dead object.
    if (g_pThisAPP != nullptr)
        g_pThisAPP->MapObj2Base(this, static_cast<CBaseClass*>(static_cast<CxInplaceObject*>(this)));
}

CxInplacedCheck::~CxInplacedCheck() {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->UnmapObj2Base(this);
}

void* CxInplacedCheck::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idInplacedCheck)
        return this;
    // The button's own answers take precedence; the switch sees only ids for which it returned
    // null.
    if (void* p = CxButton::GetBaseClass(nID, pszName))
        return p;
    switch (nID) {
    case idInplaceObject:
        return static_cast<CxInplaceObject*>(this);
    case idStateInString:
        return static_cast<CxStateInString*>(this);
    case idBaseClass:
        return static_cast<CBaseClass*>(static_cast<CxInplaceObject*>(this));
    default:
        return nullptr;
    }
}

int CxInplacedCheck::IOGetObjectHeight(int nWidth, int bCompact, CDC* pDC) {
    (void)nWidth, (void)bCompact;
    // One line of text in the DC's current font; width and compact mode play no part.
    if (pDC != nullptr)
        return pDC->GetTextExtent(CString(u"X")).cy;
    CClientDC dc(this);
    return dc.GetTextExtent(CString(u"X")).cy;
}

void CxInplacedCheck::PlaceSquare(CRect& rect, int bWhole) {
    if (!bWhole) {
        const int nSide = rect.Height();
        // A cell at left 10, 100 wide and 20 high gives 10 + (100 - 20) / 2 = 50, so the square
        // runs from 50 to 70.
        const int nLeft = rect.left + (rect.Width() - nSide) / 2;
        rect = CRect(nLeft, rect.top, nLeft + nSide, rect.top + nSide);
    }
    if (GetSafeHwnd() != nullptr) {
        MoveWindow(&rect, FALSE);
        Invalidate(TRUE);
    }
}

void CxInplacedCheck::IOSetObjectRect(CRect& rect) {
    PlaceSquare(rect, 0);
}

int CxInplacedCheck::IOCreate(CxInplaceObject* pOwner) {
    if (pOwner == nullptr)
        return 0;
    // Set before Create, so the co-parent is already known while the window handles its creation
    // messages.
    SetCoParent(static_cast<CCoWnd*>(pOwner->GetBaseClass(idCoWnd)));
    auto* pParent = static_cast<CWnd*>(pOwner->GetBaseClass(idOwnWindow));
    if (pParent == nullptr)
        return 0;
    // The 1 by 1 size is only a placeholder until IOSetObjectRect is called.
    return Create(u"", GetCreateStyle(), CRect(0, 0, 1, 1), pParent, 0) ? 1 : 0;
}

void CxInplacedCheck::IODestroy() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

void CxInplacedCheck::IOGetNowRect(CRect& rect) {
    rect.SetRectEmpty();
    if (GetSafeHwnd() == nullptr)
        return;
    GetWindowRect(&rect);
    if (CWnd* pParent = GetParent())
        pParent->ScreenToClient(&rect);
}

void CxInplacedCheck::IOBeginEdit() {
    if (auto* pWnd = static_cast<CWnd*>(GetBaseClass(idOwnWindow));
        pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
        pWnd->SetFocus();
    // Arms the handling of the first typed character in WindowProc.
    m_bBeginEdit = 1;
}

void CxInplacedCheck::IOGetText(CString& sText) {
    sText.Empty();
    if (GetSafeHwnd() != nullptr)
        GetWindowText(sText);
}

void CxInplacedCheck::IOSetFocus() {
    if (GetSafeHwnd() != nullptr)
        SetFocus();
}

DX_RESULT CxInplacedCheck::SISSaveState(CxString& sOut) {
    // Anything but the checked state, including a missing window, is saved as 0.
    sOut.Format(u"%d", GetSafeHwnd() != nullptr && GetCheck() == BST_CHECKED ? 1 : 0);
    return 1;
}

BOOL CxInplacedCheck::SISLoadState(LPCWSTR pszText) {
    // Null or non-numeric text counts as 0 and clears the box; any other number, such as 2, checks
    // it.
    const int nValue = pszText != nullptr ? _wtoi(pszText) : 0;
    if (GetSafeHwnd() != nullptr)
        SetCheck(nValue != 0 ? BST_CHECKED : BST_UNCHECKED);
    return 1;
}

void CxInplacedCheck::OnModify(int bModified, int bChanged) {
    CxButton::OnModify(bModified, bChanged);
    SetAutoGen(0);
}

LRESULT CxInplacedCheck::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS) {
        // The button takes the focus first, so the container is told about it when that is already
        // done.
        const LRESULT r = CxButton::WindowProc(message, wParam, lParam);
        if (g_pThisAPP != nullptr) {
            if (CCoWnd* pCo = g_pThisAPP->GetCoWnd(GetParent())) {
                if (auto* pOwner = static_cast<CxInplaceObject*>(pCo->GetBaseClass(idInplaceObject)))
                    pOwner->OnInplacedChidSetFocus(this);
            }
        }
        return r;
    }
    if (message == WM_CHAR && m_bBeginEdit) {
        // Cleared at once, so only the first character after IOBeginEdit is turned into a key
        // press.
        m_bBeginEdit = 0;
        // Keeps the repeat count in the low word and puts the character above it: a space (0x20)
        // with count 1 gives 0x200001. The character also serves as the key code, which for a
        // space is the same value, VK_SPACE.
        const LPARAM lKey = (static_cast<LPARAM>(wParam) << 16) + (lParam & 0xFFFF);
        PostMessage(WM_KEYDOWN, wParam, lKey);
    }
    return CxButton::WindowProc(message, wParam, lParam);
}

// ---- CxInplacedButton2

CxInplacedButton2::CxInplacedButton2() {
    SetCoWndFlags(kCoWndButtonControl);
}

void* CxInplacedButton2::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // Other ids go to the check box class, so the button also answers as a check box.
    if (nID == idInplacedButton)
        return this;
    return CxInplacedCheck::GetBaseClass(nID, pszName);
}

void CxInplacedButton2::IOSetObjectRect(CRect& rect) {
    if (m_bFullSize) {
        // Works on a copy, so the caller's rectangle stays the whole cell; on the other path it
        // comes back as the square.
        CRect rc = rect;
        PlaceSquare(rc, 1);
        return;
    }
    PlaceSquare(rect, 0);
}

int CxInplacedButton2::IOCreate(CxInplaceObject* pOwner) {
    // The window must exist before the font can be sent to it.
    if (!CxInplacedCheck::IOCreate(pOwner))
        return 0;
    if (g_pThisAPP != nullptr) {
        if (CFont* pFont = g_pThisAPP->GetFont(0))
            SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont->m_hObject), 1);
    }
    return GetSafeHwnd() != nullptr ? 1 : 0;
}

DX_RESULT CxInplacedButton2::SISSaveState(CxString& sOut) {
    // Stays empty when there is no window, so the saved state is then an empty caption.
    CString sCaption;
    if (GetSafeHwnd() != nullptr)
        GetWindowText(sCaption);
    sOut = sCaption;
    return 1;
}

BOOL CxInplacedButton2::SISLoadState(LPCWSTR pszText) {
    if (GetSafeHwnd() != nullptr)
        SetWindowText(pszText != nullptr ? pszText : u"");
    return 1;
}
