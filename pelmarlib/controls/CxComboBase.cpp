/*
 * Builds a combo box out of child windows: an edit part that takes the focus, a row of buttons and
 * statics at its right, and a drop-down list object held in m_pList. A non-null m_pList is what
 * "open" means, and closing clears it before the list is destroyed. Keys reach the edit first,
 * which offers them to the list, then to the combo, then to the framework; button clicks arrive as
 * WM_COMMAND. Values travel as row IDs through Select and GetRowID, while window text is forwarded
 * to the edit. A window attached by subclassing is only a placeholder, which a posted message
 * replaces with a fully created one.
 */
#include "pelmarlib/controls/CxComboBase.h"

#include <algorithm>
#include <cmath>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/CWinApp.h"
#include "platform/base/crt/WideNumber.h"

IMPLEMENT_DYNAMIC(CxComboBase_Edit, CFlatEdit)
IMPLEMENT_DYNAMIC(CComboButton, CExtButton)
IMPLEMENT_DYNAMIC(CxComboBase, CWnd)

namespace {

constexpr UINT kAppQueryID = 19155;
// Asked of each extension control during a shrunken layout; a non-null answer gets the control the
// centred placement of a static.
constexpr UINT kStaticClassID = 20956;
constexpr LPCWSTR kComboClassName = u"CxComboBase";

bool CtrlHeld() {
    // The high bit of the SHORT marks a held key, so a held key reads as negative.
    return ::GetKeyState(VK_CONTROL) < 0;
}

// Raises a counter for the lifetime of the scope.
class PopupSuppressed {
public:
    // While it lives, EN_CHANGE does not lead to OnEditChange, so text set by the program neither
    // opens the list nor searches it.
    explicit PopupSuppressed(CxComboBase_Edit& edit) : m_edit(edit) { m_edit.DisablePopup(); }
    ~PopupSuppressed() { m_edit.EnablePopup(); }
    // A copy would lower the counter a second time on destruction.
    PopupSuppressed(const PopupSuppressed&) = delete;
    PopupSuppressed& operator=(const PopupSuppressed&) = delete;

private:
    CxComboBase_Edit& m_edit;
};

// Pairs DisableModify with EnableModify by scope, so that a return in the middle of a function
// still restores the modify handling.
class ModifySuspended {
public:
    explicit ModifySuspended(CCoWnd& co) : m_co(co) { m_co.DisableModify(); }
    ~ModifySuspended() { m_co.EnableModify(); }
    ModifySuspended(const ModifySuspended&) = delete;
    ModifySuspended& operator=(const ModifySuspended&) = delete;

private:
    CCoWnd& m_co;
};

} // namespace

// ---- CxComboBase_List

CWnd* CxComboBase_List::GetCtrlWnd() {
    // A list whose control has no co-window yields null, so callers test the result.
    CCoWnd* pCo = GetCtrlCoWnd();
    return pCo != nullptr ? pCo->GetWnd() : nullptr;
}

// ---- CComboCtrlExt, CComboButton

void* CComboCtrlExt::GetBaseClass(UINT nID, LPCWSTR pszName) {
    (void)pszName;
    if (nID == idComboCtrlExt)
        return static_cast<CComboCtrlExt*>(this);
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(this);
    return nullptr;
}

// The result is a void pointer into an object with several bases, so the caller must cast it back
// to exactly the type chosen here: CWnd for idComboButton, CComboCtrlExt for idComboCtrlExt. Other
// IDs go to the button base.
void* CComboButton::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idComboButton)
        return static_cast<CWnd*>(this);
    if (nID == idComboCtrlExt)
        return static_cast<CComboCtrlExt*>(this);
    return CExtButton::GetBaseClass(nID, pszName);
}

void* CComboStatic::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idComboStatic || nID == idHTMLStatic)
        return static_cast<CWnd*>(this);
    if (nID == idComboCtrlExt)
        return static_cast<CComboCtrlExt*>(this);
    return CHTMLStatic::GetBaseClass(nID, pszName);
}

// ---- CxComboBase_Edit

BOOL CxComboBase_Edit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const BOOL bHandled = CFlatEdit::OnChildNotify(message, wParam, lParam, pResult);
    // The edit's own notification comes back to it from the parent here. The framework has handled
    // it already, and its result is returned whether or not the combo is told.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && m_nPopupDisabled == 0 && m_pCombo != nullptr)
        m_pCombo->OnEditChange();
    return bHandled;
}

void CxComboBase_Edit::ConnectedItem_OnItemChanged() {
    if (m_pCombo != nullptr)
        static_cast<CConnectedItem*>(m_pCombo)->ConnectedItem_OnItemChanged();
}

// TRUE means the key is used up and the edit's default handling does not see it. Key releases of
// the handled keys are swallowed too, so the edit gets no half of a pair. m_pCombo must be set;
// OnWndMsg checks it.
BOOL CxComboBase_Edit::OnComboKey(UINT message, WPARAM wParam, LPARAM lParam) {
    CxComboBase* pCombo = m_pCombo;
    const bool bDown = message == WM_KEYDOWN;
    switch (wParam) {
    case VK_RETURN: {
        if (!bDown || pCombo->GetList() == nullptr)
            return TRUE;
        // Plain Enter takes the list's selection; Ctrl+Enter skips this block and only closes the
        // list.
        if (!CtrlHeld()) {
            CCoWnd* pListCo = pCombo->GetList()->GetCtrlCoWnd();
            // A list that handles the select command itself takes over entirely: nothing is
            // selected or closed here afterwards.
            if (CCoWnd* pHandler =
                    pListCo != nullptr ? pListCo->CanProcessCommand(kComboSelectCommand) : nullptr) {
                pHandler->ProcessCommand(kComboSelectCommand);
                return TRUE;
            }
            const long nID = pCombo->GetList()->GetSelectedID();
            if (nID > 0)
                pCombo->Select(nID);
        }
        // Read before HideList, whose notifications run handlers of the parent; the parent then
        // receives this handle with WM_XCOMMAND.
        const HWND hEdit = m_hWnd;
        pCombo->HideList();
        if (CWnd* pParent = pCombo->GetParent())
            pParent->SendMessage(WM_XCOMMAND, 0x10000, reinterpret_cast<LPARAM>(hEdit));
        return TRUE;
    }
    case VK_ESCAPE:
        if (bDown)
            pCombo->HideList();
        return TRUE;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        if (!bDown)
            return TRUE;
        // With the list closed, the first arrow or page key only asks for it to be opened; later
        // ones move inside it.
        if (pCombo->GetList() == nullptr) {
            pCombo->ShowList(0);
        } else if (CWnd* pListWnd = pCombo->GetList()->GetCtrlWnd()) {
            pListWnd->SendMessage(message, wParam, lParam);
            // Tested again because handling the key may have closed the list.
            if (pCombo->GetList() != nullptr) {
                const long nID = pCombo->GetList()->GetSelectedID();
                // Any ID but 0 is passed on here, negative ones included, whereas Enter accepts
                // only positive ones.
                if (nID != 0)
                    pCombo->Select(nID);
            }
        }
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CxComboBase_Edit::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (m_pCombo != nullptr) {
        switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
            // The open list has the first claim on every key press and release, even on those
            // OnComboKey would handle.
            if (CxComboBase_List* pList = m_pCombo->GetList();
                pList != nullptr &&
                pList->ProcessKey(static_cast<UINT>(wParam), message == WM_KEYUP ? 1 : 0)) {
                if (pResult != nullptr)
                    *pResult = 0;
                return TRUE;
            }
            if (OnComboKey(message, wParam, lParam)) {
                if (pResult != nullptr)
                    *pResult = 0;
                return TRUE;
            }
            break;
        case WM_WANTKEY:
            // With an open list the answer is 1 for the keys OnComboKey handles and for a wParam
            // of 0, and 0 for others. With no list the flat edit answers.
            if (m_pCombo->GetList() != nullptr) {
                switch (wParam) {
                case 0:
                case VK_RETURN:
                case VK_ESCAPE:
                case VK_PRIOR:
                case VK_NEXT:
                case VK_UP:
                case VK_DOWN:
                    break;
                default:
                    if (pResult != nullptr)
                        *pResult = 0;
                    return TRUE;
                }
                if (pResult != nullptr)
                    *pResult = 1;
                return TRUE;
            }
            break;
        case WM_KILLFOCUS: {
            // The flat edit's handling first: it tells the bound value.
            const BOOL bDone = CFlatEdit::OnWndMsg(message, wParam, lParam, pResult);
            // The wParam is the window gaining the focus and may be null; OnKillChildFocus decides
            // from it whether the list stays.
            m_pCombo->OnKillChildFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
            return bDone;
        }
        case WM_MOUSEWHEEL:
            // The wheel is used up even when no list is open, so turning it over a closed combo
            // changes nothing.
            m_pCombo->OnEditMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam),
                                       CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            if (pResult != nullptr)
                *pResult = 0;
            return TRUE;
        default:
            break;
        }
    }
    return CFlatEdit::OnWndMsg(message, wParam, lParam, pResult);
}

// ---- CxComboBase

CxComboBase::CxComboBase() : CxAppQuery(tokenAnyEvent, 10) {
    // Lists and grids find a created in-place object's interfaces through this map.
    if (g_pThisAPP != nullptr)
        g_pThisAPP->MapObj2Base(this, static_cast<CBaseClass*>(static_cast<CCoWnd*>(this)));
    InitCoWnd(this, 2);
}

CxComboBase::~CxComboBase() {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->UnmapObj2Base(this);
    if (m_pList != nullptr) {
        CxComboBase_List* pList = m_pList;
        // Cleared first, so that calls coming back during the destruction find no list.
        m_pList = nullptr;
        pList->DestroyControl();
        delete pList;
    }
    DestroyExtensions();
}

// Destroys each window before its object is deleted. Emptying m_ext at the end makes a second call
// harmless: WM_DESTROY and the destructor both come here.
void CxComboBase::DestroyExtensions() {
    for (CComboCtrlExt* pExt : m_ext) {
        if (CWnd* pWnd = pExt->GetExtWnd(); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
            pWnd->DestroyWindow();
        delete pExt;
    }
    m_ext.clear();
}

void* CxComboBase::GetBaseClass(UINT nID, LPCWSTR pszName) {
    switch (nID) {
    case idComboWnd:
    case idOwnWindow:
        return static_cast<CWnd*>(this);
    case idBaseClass:
        // Cast by way of CCoWnd, the same path the constructor uses for MapObj2Base, so both hand
        // out the same pointer.
        return static_cast<CBaseClass*>(static_cast<CCoWnd*>(this));
    case idCoWnd:
        return static_cast<CCoWnd*>(this);
    case kAppQueryID:
        return static_cast<CxAppQuery*>(this);
    case idSelRequester:
        return static_cast<CxSelRequester*>(this);
    case idStateInString:
        return static_cast<CxStateInString*>(this);
    case idInplaceObject:
        return static_cast<CxInplaceObject*>(this);
    case idCxEditControl:
        return static_cast<CxEditControl*>(this);
    default:
        return CxControl::GetBaseClass(nID, pszName);
    }
}

int CxComboBase::Create(CWnd* pParent, CRect rect, UINT nID) {
    LPCWSTR cls = PelmarRegisterWndClass(kComboClassName, CS_DBLCLKS, nullptr,
                                         reinterpret_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)));
    // Tells PreSubclassWindow, which runs inside CreateEx, that this is a real creation. Without
    // it the new window would be scheduled for replacement as if it were a placeholder.
    m_bCreating = 1;
    const BOOL bCreated =
        CWnd::CreateEx(0, cls, kComboClassName, WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, pParent, nID);
    m_bCreating = 0;
    if (!bCreated)
        return 0;
    // Lets dialog keyboard navigation reach the edit inside. An in-place editor, made with
    // m_bNoBorder set, gets neither this style nor the sunken edge below.
    if (!m_bNoBorder)
        ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, CRect(0, 0, 1, 1), this,
                       kComboEditID))
        return 0;
    if (g_pThisAPP != nullptr) {
        if (CFont* pFont = g_pThisAPP->GetFont(11))
            m_edit.SetFont(pFont, FALSE);
    }
    // Applies settings stored before the window existed; a SetEdit call made earlier could only
    // fill the members.
    SetEdit(!m_bReadOnly, m_dwEditFlags);
    // The changed style affects the frame only after the SWP_FRAMECHANGED call that follows.
    if (!m_bNoBorder)
        m_edit.ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    ::SetWindowPos(m_edit.m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
    m_edit.SetCoParent(this);
    if (!m_bNoButtons) {
        OnCreateButtons();
        UpdateButtonSizes();
    }
    return 1;
}

// The place in m_ext is the place on screen, counted from the right edge: bInsertFirst puts the
// button outermost. m_ext owns the button and DestroyExtensions deletes it, so the caller must
// not. Null when the window cannot be made.
CComboButton* CxComboBase::CreateButton(LPCWSTR pszText, DWORD nID, int bInsertFirst) {
    auto* pButton = new CComboButton;
    if (!pButton->Create(pszText, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1, 1), this, nID)) {
        delete pButton;
        return nullptr;
    }
    CComboCtrlExt* pExt = pButton;
    if (bInsertFirst)
        m_ext.insert(m_ext.begin(), pExt);
    else
        m_ext.push_back(pExt);
    OnAfterCreateButton(nID);
    return pButton;
}

// Ordered and owned like a button, but OnAfterCreateButton is not called for it.
CComboStatic* CxComboBase::CreateStatic(LPCWSTR pszText, DWORD nID, int bInsertFirst) {
    auto* pStatic = new CComboStatic;
    pStatic->DisableScroll(3);
    if (!pStatic->Create(this, pszText, CRect(0, 0, 1, 1), nID)) {
        delete pStatic;
        return nullptr;
    }
    // The HTML static is made hidden; beside the buttons it is shown like them.
    pStatic->ShowWindow(SW_SHOWNA);
    CComboCtrlExt* pExt = pStatic;
    if (bInsertFirst)
        m_ext.insert(m_ext.begin(), pExt);
    else
        m_ext.push_back(pExt);
    return pStatic;
}

CComboButton* CxComboBase::GetButton(UINT nID) {
    for (CComboCtrlExt* pExt : m_ext) {
        CWnd* pWnd = pExt->GetExtWnd();
        if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr ||
            static_cast<UINT>(pWnd->GetDlgCtrlID()) != nID)
            continue;
        // The search ends at the first control with this ID; if that is a static, the cast gives
        // null.
        return dynamic_cast<CComboButton*>(pExt);
    }
    return nullptr;
}

// May be called before Create, which applies the stored values. OnCreateButtons reads the flags
// once, so setting kComboNoClearButton later removes no existing button.
void CxComboBase::SetEdit(int bEditable, DWORD dwFlags) {
    m_bReadOnly = !bEditable;
    m_dwEditFlags = dwFlags;
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.SendMessage(EM_SETREADONLY, m_bReadOnly ? TRUE : FALSE, 0);
}

void CxComboBase::OnCreateButtons() {
    CComboButton* pDrop = CreateButton(u"6", kComboDropButtonID, 1);
    if (pDrop == nullptr)
        return;
    if (g_pThisAPP != nullptr) {
        if (CFont* pFont = g_pThisAPP->GetFont(5))
            pDrop->SetFont(pFont, FALSE);
    }
    if ((m_dwEditFlags & kComboNoClearButton) != 0)
        return;
    // Also inserted first, so it takes the right edge and moves the drop button one place to the
    // left.
    CComboButton* pClear = CreateButton(u"x", kComboClearButtonID, 1);
    if (pClear == nullptr)
        return;
    // Lets the clear button shrink to half a unit when the combo is narrow.
    pClear->SetMinMax(0.5, 1.0);
    if (g_pThisAPP != nullptr) {
        if (CFont* pFont = g_pThisAPP->GetFont(16))
            pClear->SetFont(pFont, FALSE);
        if (CPPToolTip* pTip = FindFormToolTip(this))
            pTip->AddTool(pClear, g_pThisAPP->TranslateString(u"Очистить содержимое контрола",
                                                              u"CxComboBase::OnCreateButtons"));
    }
}

// Lays the extensions out from the right and gives the edit the rest. Suppose width 210, height
// 21, gap 2, and two controls ranging 0.5 to 1 and 1 to 1: unit is 23, maxTotal 48, flex 11 and
// space 42. The ratio is 6/11, so the widths become 16 and 23, and the edit ends at 167.
void CxComboBase::UpdateButtonSizes() {
    // WM_SIZE already arrives while the outer window is being created, before there is an edit.
    if (m_edit.GetSafeHwnd() == nullptr)
        return;
    CRect r;
    GetClientRect(&r);
    const int W = r.Width();
    const int H = r.Height();
    const int gap = GetMetrics(gmButtonSpacing);
    // A cell is about as wide as the combo is high, but at most a third of its width.
    const int unit = std::min(H + gap, W / 3);
    const int n = static_cast<int>(m_ext.size());
    int maxTotal = n > 0 ? (n - 1) * gap : 0;
    int flex = 0;
    for (CComboCtrlExt* pExt : m_ext) {
        maxTotal += static_cast<int>(std::trunc(unit * pExt->GetMax()));
        flex += static_cast<int>(std::trunc(unit * (pExt->GetMax() - pExt->GetMin())));
    }
    const int space = W / 5;
    // The extensions may take a fifth of the width. With flex 0 nothing can shrink, so they keep
    // their full size, and the division below is never by zero.
    const bool bShrink = space < maxTotal && flex != 0;
    const double ratio = bShrink ? static_cast<double>(maxTotal - space) / flex : 0.0;
    for (CComboCtrlExt* pExt : m_ext) {
        int w;
        if (bShrink) {
            w = static_cast<int>(
                std::trunc(unit * (pExt->GetMax() - (pExt->GetMax() - pExt->GetMin()) * ratio)));
            // When the ranges cannot absorb the excess, the ratio passes 1 and the formula falls
            // below the minimum. At width 100 in the example above it is 28/11, and the first
            // control stops at 11.
            w = std::max(w, static_cast<int>(std::trunc(unit * pExt->GetMin())));
        } else {
            w = static_cast<int>(std::trunc(unit * pExt->GetMax()));
        }
        CRect cell(r.right - w, r.top, r.right, r.bottom);
        CWnd* pWnd = pExt->GetExtWnd();
        if (pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr) {
            if (bShrink && pExt->GetBaseClass(kStaticClassID) != nullptr) {
                // A static stands centred in its cell, its text height measured in its own font.
                CClientDC dc(pWnd);
                CFont* pOld = dc.SelectObject(pWnd->GetFont());
                const int h = dc.GetTextExtent(CString(u"Dy")).cy;
                // The old font goes back before the device context is released.
                dc.SelectObject(pOld);
                cell.left += 2 * gap;
                // Rounds the offset up: a cell 20 high with text 13 high starts 4 lower. Only the
                // static's own rectangle changes; the next cell still follows from w.
                cell.top += (cell.Height() - h + 1) / 2;
            }
            pWnd->MoveWindow(&cell, TRUE);
        }
        // The gap also follows the last control, which keeps the edit apart from it.
        r.right -= w + gap;
    }
    m_edit.MoveWindow(&r, TRUE);
}

// In screen coordinates. m_nWidth can only widen the result: for a combo 150 wide, 200 gives 200
// and 100 gives 150.
CRect CxComboBase::GetDropRect() {
    CRect rc;
    GetWindowRect(&rc);
    if (m_nWidth != 0)
        rc.right = std::max(rc.right, rc.left + m_nWidth);
    return rc;
}

void CxComboBase::OnComboPressed() {
    if (m_pList != nullptr)
        HideList();
    else
        ShowList(0);
}

// Only links a list already in m_pList to this combo as its co-parent; with none it does nothing,
// so the list must be set beforehand.
void CxComboBase::ShowList(int bByTyping) {
    (void)bByTyping;
    if (m_pList != nullptr) {
        if (CCoWnd* pCo = m_pList->GetCtrlCoWnd())
            pCo->SetCoParent(this);
    }
}

void CxComboBase::HideList() {
    // m_bShowing blocks closing while a list is being shown, when focus changes could otherwise
    // end it.
    if (m_pList == nullptr || m_bShowing)
        return;
    CxComboBase_List* pList = m_pList;
    // Destroying the list can move the focus and lead back here through OnKillChildFocus; with the
    // pointer cleared, that call returns at once.
    m_pList = nullptr;
    pList->DestroyControl();
    delete pList;
    // Runs on every close of an open list, Escape included, so CBN_SELCHANGE precedes CBN_CLOSEUP
    // even if the choice stayed the same.
    OnSelectDone();
    NotifyParent(CBN_CLOSEUP);
}

void CxComboBase::NotifyParent(UINT nCode) {
    if (m_hWnd == nullptr)
        return;
    if (CWnd* pParent = GetParent()) {
        const UINT nID = static_cast<UINT>(GetDlgCtrlID());
        pParent->SendMessage(WM_COMMAND, MAKEWPARAM(nID, nCode), reinterpret_cast<LPARAM>(m_hWnd));
    }
}

void CxComboBase::OnSelectDone() {
    // The bound item hears first, so the parent's CBN_SELCHANGE handler runs after it.
    static_cast<CConnectedItem*>(this)->ConnectedItem_OnItemChanged();
    NotifyParent(CBN_SELCHANGE);
}

void CxComboBase::OnClear() {
    {
        // Without this, emptying the text would raise EN_CHANGE and reach ShowList through
        // OnEditChange.
        PopupSuppressed suppressed(m_edit);
        m_edit.SetText(u"");
    }
    OnSelectDone();
    SetModify(1);
    HideList();
}

void CxComboBase::OnEditChange() {
    CString sText;
    m_edit.GetWindowText(sText);
    // Typing searches an open list; with a closed one it asks for the list, the argument 1 telling
    // that typing caused it.
    if (m_pList != nullptr)
        SelectList(sText);
    else
        ShowList(1);
}

int CxComboBase::SelectList(LPCWSTR pszText) {
    return m_pList != nullptr ? m_pList->Select(pszText, 1) : 0;
}

// Keeps the list open while the focus moves to the edit, the list window, the main window or the
// drop button. Any other window closes it, and so does null, as when the focus leaves for another
// application.
void CxComboBase::OnKillChildFocus(CWnd* pNewFocus) {
    if (m_pList == nullptr)
        return;
    const HWND hNew = pNewFocus != nullptr ? pNewFocus->GetSafeHwnd() : nullptr;
    if (hNew != nullptr) {
        if (hNew == m_edit.m_hWnd)
            return;
        if (CWnd* pListWnd = m_pList->GetCtrlWnd(); pListWnd != nullptr && hNew == pListWnd->m_hWnd)
            return;
        if (CWinApp* pApp = AfxGetApp();
            pApp != nullptr && pApp->m_pMainWnd != nullptr && hNew == pApp->m_pMainWnd->GetSafeHwnd())
            return;
        // If pressing the drop button closed the list here, the click would then find none in
        // OnComboPressed and open it again instead of closing it.
        if (CComboButton* pDrop = GetButton(kComboDropButtonID); pDrop != nullptr && hNew == pDrop->m_hWnd)
            return;
    }
    HideList();
}

int CxComboBase::OnEditMouseWheel(UINT nFlags, short nDelta, CPoint point) {
    (void)nFlags;
    (void)point;
    if (m_pList != nullptr)
        m_pList->OnExtMouseWheel(nDelta);
    return 1;
}

int CxComboBase::ConnectedItem_OnFieldChanged(CConnectedItem* pItem, LPCWSTR pszText) {
    (void)pItem;
    // Null text selects -1, while text that does not start with a number converts to 0.
    return pszText != nullptr ? Select(static_cast<long>(_wtol(pszText))) : Select(-1L);
}

void CxComboBase::OnModify(int bModified, int bChanged) {
    CCoWnd::OnModify(bModified, bChanged);
    SetAutoGen(0);
}

// The combo erases nothing itself, so the call is passed to the edit and to each extension that
// has a co-window.
int CxComboBase::OnParentEraseBG(CDC* pDC, CWnd* pWnd) {
    m_edit.OnParentEraseBG(pDC, pWnd);
    for (CComboCtrlExt* pExt : m_ext) {
        if (auto* pCo = static_cast<CCoWnd*>(pExt->GetBaseClass(idCoWnd)))
            pCo->OnParentEraseBG(pDC, pWnd);
    }
    return 0;
}

CxAppQuery::AQR CxComboBase::ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments,
                                             AQED* pExtra) {
    (void)nToken;
    (void)pszVerb;
    (void)pszArguments;
    (void)pExtra;
    return aqrNotHandled;
}

// Gives 1 with the row ID as text, 2 with an empty value when nothing is chosen, and 4 when the
// edit holds text that matches no row. Blanks alone count as empty.
DX_RESULT CxComboBase::SISSaveState(CxString& sValue) {
    int bNotFound = 0;
    const long nID = GetRowID(&bNotFound);
    DX_RESULT result;
    if (nID != -1) {
        sValue.Format(u"%d", static_cast<int>(nID));
        result = 1;
    } else if (bNotFound) {
        CString sText;
        m_edit.GetWindowText(sText);
        sText.Trim();
        if (sText.IsEmpty()) {
            sValue = u"";
            result = 2;
        } else {
            result = 4;
        }
    } else {
        sValue = u"";
        result = 2;
    }
    // An empty value in a required field becomes the required-field error instead.
    if (result == 2 && (GetDXFlags() & 1) != 0)
        result = SISSetLastErrorRequiredField();
    // The mask is given every time, so a later save with another result removes the error mark.
    SetDrawFlags(result == 4 ? kDrawError : 0, kDrawError);
    return result;
}

BOOL CxComboBase::SISLoadState(LPCWSTR pszText) {
    ModifySuspended suspended(*this);
    const long nID = pszText != nullptr ? static_cast<long>(_wtol(pszText)) : 0L;
    // A placeholder has a window but no edit part yet; the ID is kept, and OnRecreateWindow
    // selects it again.
    if (!m_bRecreated && m_edit.GetSafeHwnd() == nullptr && m_hWnd != nullptr)
        m_nLoadedBeforeRecreate = nID;
    return Select(nID);
}

void CxComboBase::SetDrawFlags(DWORD dwValue, DWORD dwMask) {
    m_edit.SetDrawFlags(dwValue, dwMask);
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.Invalidate(FALSE);
}

BOOL CxComboBase::GetDrawFlags(DWORD dwMask) {
    return m_edit.GetDrawFlags(dwMask);
}

// ---- in-place editor

int CxComboBase::IOGetObjectHeight(int nWidth, int bCompact, CDC* pDC) {
    (void)nWidth;
    (void)bCompact;
    (void)pDC;
    return 0;
}

int CxComboBase::IOCreate(CxInplaceObject* pContainer) {
    // Must come before Create, which reads it to leave out the border styles. The 2 by 2 size
    // serves until IOSetObjectRect.
    m_bNoBorder = 1;
    CWnd* pHost = pContainer != nullptr ? static_cast<CWnd*>(pContainer->GetBaseClass(idOwnWindow)) : nullptr;
    // A null container ends here too, so pContainer can be used below.
    if (pHost == nullptr || !Create(pHost, CRect(0, 0, 2, 2), 0xFFFF))
        return 0;
    if (auto* pCo = static_cast<CCoWnd*>(pContainer->GetBaseClass(idCoWnd)))
        SetCoParent(pCo);
    return 1;
}

void CxComboBase::IOSetObjectRect(CRect& rect) {
    if (m_hWnd != nullptr)
        MoveWindow(&rect, TRUE);
}

void CxComboBase::IODestroy() {
    if (m_hWnd != nullptr)
        DestroyWindow();
}

void CxComboBase::IOGetNowRect(CRect& rect) {
    rect.SetRectEmpty();
    if (m_hWnd == nullptr)
        return;
    GetWindowRect(&rect);
    // Converts from screen to the parent's client coordinates; without a window the rectangle
    // stays empty.
    if (CWnd* pParent = GetParent())
        pParent->ScreenToClient(&rect);
}

void CxComboBase::IOGetText(CString& sText) {
    sText.Empty();
    if (m_hWnd != nullptr)
        GetWindowText(sText);
}

void CxComboBase::IOSetFocus() {
    if (m_hWnd != nullptr)
        SetFocus();
}

// ---- window

BOOL CxComboBase::PreTranslateMessage(MSG* pMsg) {
    // Only the characters of Escape and Enter are dropped; their key presses still reach
    // OnComboKey, which does the work.
    if (pMsg->message == WM_CHAR && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

void CxComboBase::PreSubclassWindow() {
    CWnd::PreSubclassWindow();
    // Reached outside Create, when the object is attached to an existing window. The replacement
    // is posted, not done here, because the attaching is still in progress.
    if (!m_bCreating)
        PostMessage(WM_RECREATEWINDOW);
}

LRESULT CxComboBase::OnRecreateWindow() {
    // The replacement happens once in the object's life; repeated messages do nothing.
    if (m_bRecreated)
        return 0;
    m_bRecreated = 1;
    CWnd* pParent = GetParent();
    CRect rect;
    GetWindowRect(&rect);
    if (pParent != nullptr)
        pParent->ScreenToClient(&rect);
    m_rcSaved = rect;
    const DWORD dwStyle = GetStyle();
    const UINT nID = static_cast<UINT>(GetDlgCtrlID());
    // Style, ID, position and neighbour must be read while the placeholder exists.
    // UnsubclassWindow then detaches this object, so destroying the old window does not run this
    // class's WM_DESTROY handling.
    const HWND hPrev = ::GetWindow(m_hWnd, GW_HWNDPREV);
    ::DestroyWindow(UnsubclassWindow());
    if (!Create(pParent, rect, nID))
        return 0;
    // The placeholder had no edit part to show it.
    if (m_nLoadedBeforeRecreate != -1) {
        ModifySuspended suspended(*this);
        Select(m_nLoadedBeforeRecreate);
        // -1 means that no loaded ID is waiting.
        m_nLoadedBeforeRecreate = -1;
    }
    // A first item stays first: its place in the z-order is its place in the tab order.
    ::SetWindowPos(m_hWnd, hPrev != nullptr ? hPrev : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    // Comes after Create, whose SetEdit applies m_bReadOnly, so the placeholder's read-only style
    // has the last word.
    m_edit.SendMessage(EM_SETREADONLY, (dwStyle & ES_READONLY) != 0 ? TRUE : FALSE, 0);
    return 0;
}

LRESULT CxComboBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_RECREATEWINDOW:
        return OnRecreateWindow();
    case WM_COMMAND:
        // A non-zero lParam marks a notification from a control, as opposed to a menu or
        // accelerator command with the same ID.
        if (lParam != 0 && LOWORD(wParam) == kComboDropButtonID && HIWORD(wParam) == BN_CLICKED) {
            OnComboPressed();
            return 0;
        }
        if (lParam != 0 && LOWORD(wParam) == kComboClearButtonID && HIWORD(wParam) == BN_CLICKED) {
            OnClear();
            return 0;
        }
        break;
    case WM_SIZE: {
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        if (m_hWnd != nullptr)
            UpdateButtonSizes();
        return r;
    }
    case WM_ERASEBKGND:
        return TRUE;
    case WM_SETTINGSCHANGED:
        if (m_edit.GetSafeHwnd() != nullptr)
            m_edit.OnSettingsChanged(wParam, lParam);
        return 0;
    case WM_SETFOCUS:
        // The outer window does not keep the focus; IOSetFocus and tabbing end up in the edit this
        // way.
        if (m_edit.GetSafeHwnd() != nullptr)
            m_edit.SetFocus();
        return 1;
    case WM_CHILDFOCUS:
        // The edit part took the focus: the form brings the whole control into view.
        if (lParam == 1) {
            if (HWND hParent = ::GetParent(m_hWnd))
                ::SendMessage(hParent, WM_CHILDFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 1);
        }
        return 0;
    case WM_ENABLE:
        if (m_edit.GetSafeHwnd() != nullptr)
            m_edit.EnableWindow(static_cast<BOOL>(wParam));
        // Disabling a parent does not change its children's own state, so each part is switched to
        // match.
        for (CComboCtrlExt* pExt : m_ext) {
            if (CWnd* pWnd = pExt->GetExtWnd(); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
                pWnd->EnableWindow(static_cast<BOOL>(wParam));
        }
        break;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        if (m_edit.GetSafeHwnd() != nullptr) {
            // Text set through the window counts as the program's: it neither opens the list nor
            // marks the edit modified. Without an edit the message goes to the framework.
            PopupSuppressed suppressed(m_edit);
            ModifySuspended suspended(m_edit);
            return m_edit.SendMessage(message, wParam, lParam);
        }
        break;
    case WM_SETFONT:
    case WM_CHAR:
        // Nothing is suspended here, so a forwarded character acts like typing and may open the
        // list.
        if (m_edit.GetSafeHwnd() != nullptr)
            return m_edit.SendMessage(message, wParam, lParam);
        break;
    case WM_WINDOWPOSCHANGED:
        Invalidate(FALSE);
        break;
    case WM_DESTROY: {
        // The drop-down and the extension controls go with the window; a new window makes its own.
        if (m_pList != nullptr) {
            // Unlike HideList, this sends the parent no notifications and ignores m_bShowing.
            CxComboBase_List* pList = m_pList;
            m_pList = nullptr;
            pList->DestroyControl();
            delete pList;
        }
        // At WM_DESTROY the child windows still exist, so DestroyExtensions can destroy them
        // properly before deleting their objects.
        const LRESULT r = CWnd::WindowProc(message, wParam, lParam);
        DestroyExtensions();
        return r;
    }
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
