#include "pelmarlib/config/CAutoCompleteControl.h"

#include "pelmarlib/config/CAutoCompleteManager.h"

IMPLEMENT_DYNAMIC(CAutoCompleteListBox, CListBox)

LRESULT CAutoCompleteListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return CListBox::WindowProc(message, wParam, lParam);
}

void CAutoCompleteListBox::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
}

CAutoCompleteControl::CAutoCompleteControl() = default;

CAutoCompleteControl::CAutoCompleteControl(const CAutoCompleteControl& src) : CBaseClass(src) {
    *this = src;
}

CAutoCompleteControl& CAutoCompleteControl::operator=(const CAutoCompleteControl& src) {
    (void)src;
    return *this;
}

CAutoCompleteControl::~CAutoCompleteControl() = default;

BOOL CAutoCompleteControl::ACCAddBegin(CPoint pt, UINT nCheck) {
    (void)pt;
    (void)nCheck;
    return FALSE;
}
void CAutoCompleteControl::ACCAddWord(LPCWSTR pszWord) {
    (void)pszWord;
}
void CAutoCompleteControl::ACCAddDone() {}
BOOL CAutoCompleteControl::ACCOnEditBoxChange(LPCWSTR pszText, CPoint pt) {
    (void)pszText;
    (void)pt;
    return FALSE;
}
BOOL CAutoCompleteControl::ACCSaveAutoCompleteString(LPCWSTR pszText) {
    (void)pszText;
    return FALSE;
}
void CAutoCompleteControl::ACCSetAutoCompleteManager(CAutoCompleteManager* pManager) {
    m_pManager = pManager;
}
void CAutoCompleteControl::ACCOnHideAutoCompleteList() {}
BOOL CAutoCompleteControl::ACCOnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    (void)message;
    (void)wParam;
    (void)lParam;
    (void)pResult;
    return FALSE;
}
void* CAutoCompleteControl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    (void)pszName;
    if (nID == idAutoCompleteControl)
        return this;
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(this);
    return nullptr;
}
BOOL CAutoCompleteControl::ACCIsCharDelimiter(WCHAR ch) const {
    return m_sDelimiters.Find(ch) >= 0;
}
BOOL CAutoCompleteControl::ACCIsEndOfAutoADD(LPCWSTR pszText, int nPos) const {
    (void)pszText;
    (void)nPos;
    return FALSE;
}
void CAutoCompleteControl::ACCOnListClick() {}
void CAutoCompleteControl::DestroyListBox() {}
BOOL CAutoCompleteControl::GetSelectedWord(CString& sWord) const {
    (void)sWord;
    return FALSE;
}
