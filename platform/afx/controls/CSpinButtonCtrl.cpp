/*
 * Drives an up-down window through UDM_ messages, including its link to a buddy window that shows
 * the value. Position and range come in two forms: the older messages pack 16-bit values into one
 * word pair, while the 32 forms carry full integers. Values outside -32768 to 32767 need the 32
 * forms.
 */
#include "platform/afx/controls/CSpinButtonCtrl.h"

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(u"msctls_updown32", nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CSpinButtonCtrl::SetAccel(int nAccel, UDACCEL* pAccel) {
    return static_cast<BOOL>(
        SendMessage(UDM_SETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
}
UINT CSpinButtonCtrl::GetAccel(int nAccel, UDACCEL* pAccel) const {
    return static_cast<UINT>(
        SendMessage(UDM_GETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
}
int CSpinButtonCtrl::SetBase(int nBase) {
    return static_cast<int>(SendMessage(UDM_SETBASE, static_cast<WPARAM>(nBase)));
}
UINT CSpinButtonCtrl::GetBase() const {
    return static_cast<UINT>(SendMessage(UDM_GETBASE));
}
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
    // The message answers with the previous buddy's handle, which FromHandle turns into a CWnd.
    return CWnd::FromHandle(
        reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(AfxHwndOf(pWndBuddy)))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
    return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY)));
}
int CSpinButtonCtrl::SetPos(int nPos) {
    // Both ways pass through 16 bits: 70000 is sent as 4464, and a returned low word of 0xFFFF is
    // widened to -1 by the cast to short.
    return static_cast<int>(
        static_cast<short>(LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(static_cast<short>(nPos), 0)))));
}
int CSpinButtonCtrl::GetPos() const {
    // Unlike SetPos, this hands back the whole result, so the caller splits the words: position -1
    // arrives with 0xFFFF in the low word.
    return static_cast<int>(SendMessage(UDM_GETPOS));
}
void CSpinButtonCtrl::SetRange(short nLower, short nUpper) {
    // The upper end goes in the low word and the lower end in the high word; GetRange unpacks them
    // in that order.
    SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower));
}
void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
    SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
}
DWORD CSpinButtonCtrl::GetRange() const {
    return static_cast<DWORD>(SendMessage(UDM_GETRANGE));
}
void CSpinButtonCtrl::GetRange(int& nLower, int& nUpper) const {
    const DWORD r = GetRange();
    // The casts to short restore the sign: for -5 to 5 the packed value is 0xFFFB0005, giving -5
    // and 5.
    nLower = static_cast<short>(HIWORD(r));
    nUpper = static_cast<short>(LOWORD(r));
}
void CSpinButtonCtrl::GetRange32(int& nLower, int& nUpper) const {
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower), reinterpret_cast<LPARAM>(&nUpper));
}
int CSpinButtonCtrl::SetPos32(int nPos) {
    return static_cast<int>(SendMessage(UDM_SETPOS32, 0, static_cast<LPARAM>(nPos)));
}
int CSpinButtonCtrl::GetPos32(LPBOOL lpbError) const {
    return static_cast<int>(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(lpbError)));
}
