/*
 * Implements a combo whose text is a list of ticked item titles. ShowList creates the drop-down
 * and ticks the rows named in the text; each later tick makes OnCheck rebuild the text from the
 * rows. Saving and loading translate between that text and a bit mask through the enumeration,
 * with no need for an open list. The edit part handles the keys and, on typing, opens the list or
 * moves its selection. Text set by the code itself is wrapped in PopupSuppressed so that it does
 * not trigger this typing reaction.
 */
#include "pelmarlib/controls/CComboChecksCtrl.h"

#include <vector>

#include "pelmarlib/core/CEnum.h"
#include "platform/base/crt/WideNumber.h"

IMPLEMENT_DYNAMIC(CComboChecksCtrlList, CHTMLListCtrl)
IMPLEMENT_DYNCREATE(CComboChecksCtrl, CxComboBase)
IMPLEMENT_DYNAMIC(CComboChecksCtrlEdit, CxComboBase_Edit)

namespace {

constexpr DWORD kDropExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
constexpr DWORD kDropStyle = WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP;
// Tokens splits at the semicolon and trims, so the blank is only for display. The round trip
// relies on titles that contain no semicolon.
constexpr LPCWSTR kSeparator = u"; ";

// The text's tokens between ";", trimmed, the empty ones left out.
std::vector<CString> Tokens(const CString& sText) {
    std::vector<CString> tokens;
    int nStart = 0;
    const int nLength = sText.GetLength();
    // The bound includes nLength so that the text after the last separator is taken too; when that
    // is empty it is dropped. "A; ;B" gives A and B, and an empty text gives no tokens.
    while (nStart <= nLength) {
        int nEnd = sText.Find(u';', nStart);
        if (nEnd < 0)
            nEnd = nLength;
        CString sToken = sText.Mid(nStart, nEnd - nStart);
        sToken.Trim();
        if (!sToken.IsEmpty())
            tokens.push_back(sToken);
        nStart = nEnd + 1;
    }
    return tokens;
}

// The first item with the text, ignoring case; null when none has it.
CEnum::Items::ELSTR* FindItem(CEnum* pEnum, const CString& sText) {
    POSITION pos = pEnum->InitScan();
    while (pEnum->ScanNext(pos)) {
        CEnum::Items::ELSTR* e = pEnum->Current(pos);
        if (e->value.Title.CompareNoCase(sText) == 0)
            return e;
    }
    return nullptr;
}

// Keeps the edit part's popup disabled for the life of a scope, so each return path enables it
// again. Copying is forbidden because a second destructor would enable it twice. The edit part
// must outlive the object.
class PopupSuppressed {
public:
    explicit PopupSuppressed(CxComboBase_Edit& edit) : m_edit(edit) { m_edit.DisablePopup(); }
    ~PopupSuppressed() { m_edit.EnablePopup(); }
    PopupSuppressed(const PopupSuppressed&) = delete;
    PopupSuppressed& operator=(const PopupSuppressed&) = delete;

private:
    CxComboBase_Edit& m_edit;
};

} // namespace

// ---- the drop-down

CString CComboChecksCtrlList::GetStringByID(long nID, LPCWSTR pszUnused) {
    (void)nID;
    (void)pszUnused;
    return CString();
}

int CComboChecksCtrlList::CreateControl(CxComboBase* pCombo, CRect rcComboScreen) {
    if (m_pCombo == nullptr)
        m_pCombo = dynamic_cast<CComboChecksCtrl*>(pCombo);
    CRect r = rcComboScreen;
    // Moving the rectangle down by its own height puts it right under the combo: 200 to 220
    // becomes 220 to 240, and the added 100 makes it 220 to 340.
    r.OffsetRect(0, r.Height());
    r.bottom += 100;
    if (!CreateEx(kDropExStyle, pCombo->GetParent(), r, 0, kDropStyle))
        return 0;
    SetExtendedStyle(HTMLLIST_STYLE_CHECKBOX);
    // If the combo is of another class the cast gave null, and the list opens without rows.
    if (CEnum* pEnum = m_pCombo != nullptr ? m_pCombo->GetEnum() : nullptr) {
        POSITION pos = pEnum->InitScan();
        while (pEnum->ScanNext(pos))
            AddItem(pEnum->Current(pos)->value.Title, -1, 2);
    }
    return 1;
}

void CComboChecksCtrlList::DestroyControl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

int CComboChecksCtrlList::AddItem(LPCWSTR pszText, long nID, long nParent) {
    (void)nParent;
    const int nPos = CHTMLListCtrl::AddItem(pszText, 0U, NORMAL_TEXT, 0);
    if (nPos >= 0)
        SetItemData(nPos, static_cast<LPARAM>(nID));
    return nPos;
}

int CComboChecksCtrlList::ProcessKey(UINT nKey, int bKeyUp) {
    if (nKey != VK_SPACE)
        return 0;
    // Space is reported as handled even when there is no window to send it to.
    if (GetSafeHwnd() != nullptr)
        SendMessage(bKeyUp ? WM_KEYUP : WM_KEYDOWN, VK_SPACE, 0);
    return 1;
}

void CComboChecksCtrlList::OnCheck(int nPos) {
    (void)nPos;
    if (m_pCombo != nullptr)
        m_pCombo->OnCheck();
}

LRESULT CComboChecksCtrlList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KILLFOCUS) {
        // A click in the list takes the focus; leaving it for a foreign window closes the drop-down.
        const LRESULT r = CHTMLListCtrl::WindowProc(message, wParam, lParam);
        // The combo may close the drop-down in this call, so the base has run before it and only
        // the saved result is used afterwards.
        if (m_pCombo != nullptr)
            m_pCombo->OnKillChildFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        return r;
    }
    return CHTMLListCtrl::WindowProc(message, wParam, lParam);
}

// ---- the combo

void* CComboChecksCtrl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // The result is an untyped pointer, so the cast fixes which base address it holds; the caller
    // must convert it back to exactly this class.
    if (nID == idComboChecks)
        return static_cast<CComboChecksCtrl*>(this);
    return CxComboBase::GetBaseClass(nID, pszName);
}

BOOL CComboChecksCtrl::PreTranslateMessage(MSG* pMsg) {
    // Only the character message is stopped here. The key-down message still passes and does the
    // ticking.
    if (pMsg->message == WM_CHAR && pMsg->wParam == VK_SPACE && m_pList != nullptr &&
        pMsg->hwnd == m_edit.m_hWnd)
        return TRUE;
    return CxComboBase::PreTranslateMessage(pMsg);
}

void CComboChecksCtrl::ShowList(int bByTyping) {
    (void)bByTyping;
    if (m_pList != nullptr)
        return;
    // Set while the list is being created and filled, and cleared on the failure path as well.
    m_bShowing = 1;
    auto* pList = new CComboChecksCtrlList(this);
    m_pList = pList;
    pList->SetNotifyHandler(this);
    CRect rc;
    GetWindowRect(&rc);
    if (!pList->CreateControl(this, rc)) {
        m_pList = nullptr;
        delete pList;
        m_bShowing = 0;
        return;
    }
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.SetFocus();
    // Moving the focus can close the new list, so m_pList is tested again before pList is used.
    if (m_pList != nullptr) {
        CString sText;
        m_edit.GetWindowText(sText);
        for (const CString& sToken : Tokens(sText)) {
            for (int i = 0; i < pList->GetItemCount(); ++i) {
                // Only the first row with the title is ticked, ignoring case. A token that matches
                // no row is passed over.
                if (pList->GetItemText(i).CompareNoCase(sToken) == 0) {
                    pList->SetItemCheck(i, TRUE);
                    break;
                }
            }
        }
    }
    m_bShowing = 0;
}

void CComboChecksCtrl::OnCheck() {
    CComboChecksCtrlList* pList = GetCheckList();
    if (pList == nullptr)
        return;
    CString sText;
    // The text is rebuilt from the ticked rows alone, so typed words that match no row disappear
    // at the first tick.
    for (int i = 0; i < pList->GetItemCount(); ++i) {
        if (!pList->GetItemCheck(i))
            continue;
        if (!sText.IsEmpty())
            sText += kSeparator;
        sText += pList->GetItemText(i);
    }
    // The edit part marks the form modified; the open drop-down is not searched with the new text.
    PopupSuppressed suppressed(m_edit);
    m_edit.SetText(sText);
}

int CComboChecksCtrl::Select(LPCWSTR pszText, int nFlag) {
    (void)nFlag;
    CComboChecksCtrlList* pList = GetCheckList();
    if (pList == nullptr || pList->GetSafeHwnd() == nullptr)
        return 0;
    CString sText(pszText != nullptr ? pszText : u"");
    sText.MakeLower();
    for (int i = 0; i < pList->GetItemCount(); ++i) {
        // Compares as many characters as were typed, ignoring case: "be" selects "Beta". An empty
        // text matches the first row.
        CString sRow = pList->GetItemText(i).Left(sText.GetLength());
        sRow.MakeLower();
        if (sRow == sText) {
            pList->SetSelectedItem(i);
            pList->EnsureVisible(i);
            return 1;
        }
    }
    return 0;
}

DX_RESULT CComboChecksCtrl::SISSaveState(CxString& sValue) {
    CString sText;
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.GetWindowText(sText);
    CEnum* pEnum = GetEnum();
    int nMask = 0;
    int nMatched = 0;
    for (const CString& sToken : Tokens(sText)) {
        CEnum::Items::ELSTR* e = pEnum != nullptr ? FindItem(pEnum, sToken) : nullptr;
        // One unknown title rejects the whole text, and sValue keeps its former content.
        if (e == nullptr)
            return 4;
        // Titles with keys 1 and 4 give 5. A title entered twice changes nothing, because its bits
        // are already set.
        nMask |= e->key;
        ++nMatched;
    }
    sValue.Format(u"%d", nMask);
    // An empty text also writes "0"; the result 2 tells it apart from a text with matched titles.
    return nMatched > 0 ? 1 : 2;
}

BOOL CComboChecksCtrl::SISLoadState(LPCWSTR pszText) {
    CEnum* pEnum = GetEnum();
    if (pEnum == nullptr)
        return 0;
    // A null state counts as 0 and clears the text.
    const int nMask = pszText != nullptr ? static_cast<int>(_wtol(pszText)) : 0;
    CString sText;
    POSITION pos = pEnum->InitScan();
    while (pEnum->ScanNext(pos)) {
        CEnum::Items::ELSTR* e = pEnum->Current(pos);
        // An item is listed when its key shares a bit with the mask: 5 lists the keys 1 and 4 but
        // not 2. An item with key 0 is never listed.
        if ((e->key & nMask) == 0)
            continue;
        if (!sText.IsEmpty())
            sText += kSeparator;
        sText += e->value.Title;
    }
    PopupSuppressed suppressed(m_edit);
    // Loading a state is not an edit by the user, so modification marking is off while the text is
    // set.
    m_edit.DisableModify();
    m_edit.SetText(sText);
    m_edit.EnableModify();
    return 1;
}

// ---- the check list's own edit part

BOOL CComboChecksCtrlEdit::OnChecksKey(UINT message, WPARAM wParam, LPARAM lParam) {
    CComboChecksCtrl* pCombo = m_pChecks;
    const bool bDown = message == WM_KEYDOWN;
    switch (wParam) {
    case VK_RETURN:
        if (bDown && pCombo->IsListShown())
            pCombo->HideList();
        return TRUE;
    case VK_ESCAPE:
        if (bDown)
            pCombo->HideList();
        return TRUE;
    case VK_SPACE: {
        if (!bDown)
            return TRUE;
        CComboChecksCtrlList* pList = pCombo->GetCheckList();
        // With the list closed, Space only opens it; ticking takes another press.
        if (pList == nullptr) {
            pCombo->ShowList(0);
            return TRUE;
        }
        const int nSel = pList->GetSelectedItem();
        if (nSel >= 0) {
            // The text is rebuilt right after the toggle, then the selection steps down so that
            // repeated Space ticks consecutive rows. On the last row it stays.
            pList->SetItemCheck(nSel, pList->GetItemCheck(nSel) ? FALSE : TRUE);
            pCombo->OnCheck();
            if (nSel < pList->GetItemCount() - 1)
                pList->SetSelectedItem(nSel + 1);
        }
        return TRUE;
    }
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        if (!bDown)
            return TRUE;
        if (!pCombo->IsListShown())
            pCombo->ShowList(0);
        // The list is fetched after ShowList because opening may have failed; the key is then
        // consumed without effect.
        if (CxComboBase_List* pList = pCombo->GetList()) {
            if (CWnd* pWnd = pList->GetCtrlWnd(); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr)
                pWnd->SendMessage(message, wParam, lParam);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CComboChecksCtrlEdit::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (m_pChecks != nullptr) {
        switch (message) {
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (OnChecksKey(message, wParam, lParam)) {
                if (pResult != nullptr)
                    *pResult = 0;
                return TRUE;
            }
            break;
        case WM_CHAR:
            if (wParam == VK_SPACE) {
                if (pResult != nullptr)
                    *pResult = 0;
                return TRUE;
            }
            break;
        case WM_WANTKEY:
            // While the list is open, the answer is 1 for the keys that OnChecksKey handles and
            // for 0. With the list closed, the message goes to the base.
            if (m_pChecks->IsListShown()) {
                switch (wParam) {
                case 0:
                case VK_RETURN:
                case VK_ESCAPE:
                case VK_SPACE:
                case VK_PRIOR:
                case VK_NEXT:
                case VK_UP:
                case VK_DOWN:
                    if (pResult != nullptr)
                        *pResult = 1;
                    return TRUE;
                default:
                    break;
                }
            }
            break;
        case WM_KILLFOCUS: {
            // The base finishes its own focus handling before the combo learns which window
            // receives the focus.
            const BOOL bDone = CFlatEdit::OnWndMsg(message, wParam, lParam, pResult);
            m_pChecks->OnKillChildFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
            return bDone;
        }
        default:
            break;
        }
    }
    // The call names CFlatEdit directly, so any handling of its own in CxComboBase_Edit is passed
    // over.
    return CFlatEdit::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CComboChecksCtrlEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const BOOL bHandled = CFlatEdit::OnChildNotify(message, wParam, lParam, pResult);
    // The popup test separates typing from text set by OnCheck or SISLoadState, which must neither
    // open the list nor move its selection.
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE && !IsPopupDisabled() && m_pChecks != nullptr) {
        CString sText;
        GetWindowText(sText);
        if (m_pChecks->IsListShown())
            m_pChecks->Select(sText, 0);
        else
            m_pChecks->ShowList(1);
    }
    return bHandled;
}
