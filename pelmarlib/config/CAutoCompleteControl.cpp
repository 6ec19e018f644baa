/*
 * Runs the popup list of suggestions for an edit control. Typed text goes to the attached manager,
 * which answers through ACCAddBegin, ACCAddWord and ACCAddDone, in that order, to start, fill and
 * show the list. Keys and focus changes arrive through ACCOnWndMsg and clicks through the list
 * box; both end in completing a word and hiding the list. A check value tells whether the same
 * candidates are already shown, and a busy counter marks the focus changes that the list itself
 * causes.
 */
#include "pelmarlib/config/CAutoCompleteControl.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CAutoCompleteManager.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/CWnd.h"
#include "platform/base/sys/Clock.h"
#include "platform/win/input/Keyboard.h"
#include "platform/win/sys/SystemMetrics.h"

#include <algorithm>

namespace {

constexpr UINT kListFont = 11;
constexpr DWORD kListExStyle =
    0x10188; // WS_EX_CONTROLPARENT | WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST
constexpr DWORD kListStyle = 0x90A00001; // WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY

CFont* ListFont() {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetFont(kListFont) : nullptr;
}

HWND HandleOf(const CWnd* pWnd) {
    return pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr;
}

} // namespace

// ---- CAutoCompleteListBox

IMPLEMENT_DYNAMIC(CAutoCompleteListBox, CListBox)

LRESULT CAutoCompleteListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN) {
        // The owner destroys this list on the click: nothing of it is touched afterwards.
        OnLButtonDown(wParam, lParam);
        return 0;
    }
    return CListBox::WindowProc(message, wParam, lParam);
}

void CAutoCompleteListBox::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    // The default handling selects the row under the mouse first.
    CListBox::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
    // The owner pointer is copied to a local, as the call destroys the list that holds the member.
    if (CAutoCompleteControl* pOwner = m_pOwner)
        pOwner->ACCOnListClick();
}

// ---- CAutoCompleteControl

CAutoCompleteControl::CAutoCompleteControl() : m_sDelimiters(u" .,=+*()!@#$%^&*\"'\n\r") {}

CAutoCompleteControl::CAutoCompleteControl(const CAutoCompleteControl& src)
    : CBaseClass(src), m_pManager(src.m_pManager), m_nMaxVisibleRows(src.m_nMaxVisibleRows),
      m_sDelimiters(src.m_sDelimiters), m_ptList(src.m_ptList), m_bSwallowChar(src.m_bSwallowChar) {
    // The copy has no list of its own, so it must not take the shown list's check value: it would
    // then never build a list for that candidate set.
}

// Drops its own list before taking over the settings, and lets go of the old manager through the
// detaching call, so that manager is not left with a link to this control.
CAutoCompleteControl& CAutoCompleteControl::operator=(const CAutoCompleteControl& src) {
    if (this == &src)
        return *this;
    ACCOnHideAutoCompleteList();
    DestroyListBox();
    if (m_pManager != src.m_pManager)
        ACCSetAutoCompleteManager(src.m_pManager);
    m_nMaxVisibleRows = src.m_nMaxVisibleRows;
    m_sDelimiters = src.m_sDelimiters;
    m_ptList = src.m_ptList;
    m_bSwallowChar = src.m_bSwallowChar;
    m_nShownCheck = 0xFFFFFFFFu;
    m_bListShown = FALSE;
    return *this;
}

// The manager is detached first, since a background query of it may still be using this control.
// The list is destroyed directly and not through ACCOnHideAutoCompleteList, which can call
// ACCGetWnd, and that has no implementation once the derived part is gone.
CAutoCompleteControl::~CAutoCompleteControl() {
    CAutoCompleteControl::ACCSetAutoCompleteManager(nullptr);
    DestroyListBox();
}

void* CAutoCompleteControl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    (void)pszName;
    if (nID == idAutoCompleteControl)
        return this;
    if (nID == idAutoCompleteEditWnd)
        return ACCGetWnd();
    // The cast matters: CBaseClass is a virtual base whose address can differ from this object's,
    // and a void pointer cannot be adjusted later.
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(this);
    return nullptr;
}

// Blocks the calling thread, asking again after each millisecond, until the old manager agrees to
// let go. Only then is the link replaced; null just detaches.
void CAutoCompleteControl::ACCSetAutoCompleteManager(CAutoCompleteManager* pManager) {
    if (m_pManager != nullptr) {
        // A manager busy with a background query lets go once it has finished.
        while (!m_pManager->OnCloseAutoCompleControl(this))
            ::Sleep(1);
    }
    m_pManager = pManager;
}

BOOL CAutoCompleteControl::ACCOnEditBoxChange(LPCWSTR pszText, CPoint pt) {
    if (m_pManager == nullptr)
        return FALSE;
    m_pManager->OnEditBoxChange(this, pszText, pt);
    return TRUE;
}

BOOL CAutoCompleteControl::ACCSaveAutoCompleteString(LPCWSTR pszText) {
    if (m_nBusy != 0 || m_pManager == nullptr)
        return FALSE;
    return m_pManager->SaveAutoCompleteString(pszText, m_sDelimiters);
}

BOOL CAutoCompleteControl::ACCIsCharDelimiter(WCHAR ch) const {
    // Zero is refused before the search because it ends a string and is not a character of the
    // set.
    return ch != 0 && m_sDelimiters.Find(ch) >= 0;
}

BOOL CAutoCompleteControl::ACCIsEndOfAutoADD(LPCWSTR pszText, int nPos) const {
    if (m_pManager == nullptr || pszText == nullptr)
        return FALSE;
    const CString add(m_pManager->GetAutoAddString());
    if (add.IsEmpty())
        return FALSE;
    // Only a whole auto-add text before the position counts: near the start of the text a part of
    // it would otherwise match the text's first characters.
    const CString text(pszText);
    // With the auto-add text ", " and the text "word, x", position 6 gives start 4 and a match.
    // Position 1 gives start -1 and is refused.
    const int nStart = nPos - add.GetLength();
    if (nStart < 0 || nPos > text.GetLength())
        return FALSE;
    return text.Mid(nStart, add.GetLength()) == add;
}

void CAutoCompleteControl::DestroyListBox() {
    CListBox* pList = m_pListBox.m_pObj;
    if (pList == nullptr)
        return;
    // Destroying the window can move the focus and bring WM_KILLFOCUS back into ACCOnWndMsg. The
    // raised counter keeps that from being taken for the user leaving the edit. It is a counter
    // because callers such as ACCAddBegin raise it as well.
    ++m_nBusy;
    if (pList->GetSafeHwnd() != nullptr)
        pList->DestroyWindow();
    m_pListBox = nullptr;
    --m_nBusy;
}

BOOL CAutoCompleteControl::ACCAddBegin(CPoint pt, UINT nCheck) {
    // The point is stored before the comparison, so even an unchanged list moves with the text at
    // the next ACCAddDone.
    m_ptList = pt;
    if (nCheck == m_nShownCheck)
        return FALSE;
    ++m_nBusy;
    m_nShownCheck = nCheck;
    m_bListShown = FALSE;
    DestroyListBox();
    --m_nBusy;
    return TRUE;
}

void CAutoCompleteControl::ACCAddWord(LPCWSTR pszWord) {
    if (m_pListBox.m_pObj == nullptr) {
        CWnd* pEdit = ACCGetWnd();
        if (pEdit == nullptr || pEdit->GetSafeHwnd() == nullptr)
            return;
        ++m_nBusy;
        // Creating a popup can take the focus away from the edit, so it is remembered here and
        // given back below.
        const HWND hFocus = ::GetFocus();
        auto* pList = new CAutoCompleteListBox(this);
        // Created with an empty rectangle; ACCAddDone gives it its size once all words are known.
        if (!pList->CreateEx(kListExStyle, u"ListBox", u"", kListStyle, CRect(0, 0, 0, 0), pEdit->GetParent(),
                             0)) {
            // After a failed creation no list is stored, so the next word tries again.
            delete pList;
            --m_nBusy;
            return;
        }
        m_pListBox = pList;
        if (CFont* pFont = ListFont())
            pList->SetFont(pFont, TRUE);
        if (hFocus != nullptr && ::IsWindow(hFocus))
            ::SetFocus(hFocus);
        m_bListShown = TRUE;
        --m_nBusy;
    }
    // Each word goes in above the earlier ones, so the word added first ends up in the last row.
    m_pListBox->InsertString(0, pszWord != nullptr ? pszWord : u"");
}

// Measures the rows, places the list and selects its last row. The list is shown without being
// activated, so typing goes on in the edit.
void CAutoCompleteControl::ACCAddDone() {
    CListBox* pList = m_pListBox.m_pObj;
    if (pList == nullptr)
        return;
    CWnd* pEdit = ACCGetWnd();
    const int nCount = pList->GetCount();
    if (nCount <= 0) {
        if (pList->IsWindowVisible()) {
            // The focus is checked before the window is destroyed, as afterwards it can no longer
            // be found there.
            const bool bHadFocus = ::GetFocus() == pList->GetSafeHwnd();
            DestroyListBox();
            m_bListShown = FALSE;
            if (bHadFocus && pEdit != nullptr)
                pEdit->SetFocus();
        }
        return;
    }
    if (pEdit == nullptr)
        return;

    int nWidth = 0;
    if (CDC* pDC = pEdit->GetDC()) {
        CFont* pOld = nullptr;
        // The texts are measured with the font the list uses; the old font is put back before the
        // device context is released.
        if (CFont* pFont = ListFont())
            pOld = pDC->SelectObject(pFont);
        for (int i = 0; i < nCount; ++i) {
            CString text;
            pList->GetText(i, text);
            nWidth = std::max(nWidth, static_cast<int>(pDC->GetTextExtent(text).cx));
        }
        if (pOld != nullptr)
            pDC->SelectObject(pOld);
        pEdit->ReleaseDC(pDC);
    }
    nWidth += ::GetSystemMetrics(SM_CXVSCROLL);

    // With 30 words, a limit of 20 rows, a row height of 16 and a border of 1, the height is 16 *
    // 20 + 2 = 322. For a point at y = 400 the rectangle moves from 400..722 up to 78..400.
    const int nRows = std::min(nCount, m_nMaxVisibleRows);
    CRect rect(m_ptList.x, m_ptList.y, m_ptList.x + std::max(20, nWidth),
               m_ptList.y + pList->GetItemHeight(0) * nRows + 2 * ::GetSystemMetrics(SM_CYBORDER));
    // The bottom edge lies on the point, so the most used word (the last row) is next to the text.
    rect.OffsetRect(0, -rect.Height());
    // The point is relative to the edit window, while a popup window is placed in screen
    // coordinates.
    if ((pList->GetStyle() & WS_POPUP) != 0)
        pEdit->ClientToScreen(&rect);
    pList->MoveWindow(&rect, TRUE);
    pList->Invalidate();
    pList->SetCurSel(nCount - 1);
    pList->ShowWindow(SW_SHOWNOACTIVATE);
}

void CAutoCompleteControl::ACCOnHideAutoCompleteList() {
    // Forgetting the check value lets the same candidates be shown again after the list was
    // hidden.
    m_nShownCheck = 0xFFFFFFFFu;
    bool bHadFocus = false;
    if (CListBox* pList = m_pListBox.m_pObj)
        bHadFocus = pList->GetSafeHwnd() != nullptr && ::GetFocus() == pList->GetSafeHwnd();
    if (m_bListShown) {
        DestroyListBox();
        m_bListShown = FALSE;
    }
    if (bHadFocus) {
        if (CWnd* pEdit = ACCGetWnd())
            pEdit->SetFocus();
    }
}

// Gives the bare text of the row; the callers append the auto-add text themselves. The word is
// untouched when the result is FALSE.
BOOL CAutoCompleteControl::GetSelectedWord(CString& sWord) const {
    CListBox* pList = m_pListBox.m_pObj;
    if (pList == nullptr)
        return FALSE;
    const int nSel = pList->GetCurSel();
    if (nSel < 0)
        return FALSE;
    pList->GetText(nSel, sWord);
    return TRUE;
}

// The word is copied out and completed before hiding, because hiding destroys the list it came
// from.
void CAutoCompleteControl::ACCOnListClick() {
    CString word;
    if (GetSelectedWord(word)) {
        if (m_pManager != nullptr)
            word += m_pManager->GetAutoAddString();
        ACCOnCompleteWord(word);
    }
    ACCOnHideAutoCompleteList();
}

BOOL CAutoCompleteControl::ACCOnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT dummy = 0;
    LRESULT& result = pResult != nullptr ? *pResult : dummy;
    CListBox* pList = m_pListBox.m_pObj;
    switch (message) {
    case WM_KILLFOCUS: {
        const HWND hNew = reinterpret_cast<HWND>(wParam);
        // Focus that goes to the edit window itself is not a departure, so the message is consumed
        // and the list stays.
        if (hNew != nullptr && hNew == HandleOf(ACCGetWnd())) {
            result = 1;
            return TRUE;
        }
        if (pList != nullptr) {
            // Focus moving to the list keeps it open; a move to another window hides it, and the
            // message then goes on to the normal handling.
            const bool bToList = hNew != nullptr && hNew == pList->GetSafeHwnd();
            if (m_bListShown) {
                if (bToList)
                    return TRUE;
                ACCOnHideAutoCompleteList();
            } else if (bToList) {
                result = 1;
                return TRUE;
            }
        }
        // Making the popup list moves the focus for a moment; that is no leaving of the edit.
        if (m_nBusy == 0)
            ACCOnUpdateAutoCompleteList();
        return FALSE;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Without a list the keys belong to the edit. The release of Enter also ends here, since
        // its press has already destroyed the list.
        if (pList == nullptr)
            return FALSE;
        switch (static_cast<int>(wParam)) {
        case VK_RETURN: {
            result = 1;
            // The Enter press is followed by a WM_CHAR of its own, which would put a line break
            // into the edit; the flag makes the WM_CHAR case drop that one character.
            m_bSwallowChar = TRUE;
            CString word;
            if (GetSelectedWord(word)) {
                // The manager may complete the word itself; when it declines, the word goes to the
                // control with the auto-add text appended.
                if (m_pManager == nullptr || !m_pManager->ACCManagerCompleteWord(this, word)) {
                    if (m_pManager != nullptr)
                        word += m_pManager->GetAutoAddString();
                    ACCOnCompleteWord(word);
                }
            }
            ACCOnHideAutoCompleteList();
            return TRUE;
        }
        case VK_ESCAPE:
            result = 1;
            ACCOnHideAutoCompleteList();
            return TRUE;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN:
            // The list does its own scrolling and selecting, while the focus stays in the edit.
            result = pList->SendMessage(message, wParam, lParam);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CHAR:
        if (!m_bSwallowChar)
            return FALSE;
        m_bSwallowChar = FALSE;
        result = 1;
        return TRUE;
    case WM_WANTKEY:
        if (pList == nullptr)
            return FALSE;
        // Claims the keys the switch above handles, and 0 as well, while a list exists. A key
        // added there belongs here too.
        switch (static_cast<int>(wParam)) {
        case 0:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN:
            result = 1;
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}
