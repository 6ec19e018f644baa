/*
 * Turns each progress bar operation into a PBM_* message to the control's window and casts the
 * answer back to the member's type. Range, position, step and colours are held by the control, so
 * Create or an attached window has to come before the other members.
 */
#include "platform/afx/controls/CProgressCtrl.h"

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(u"msctls_progress32", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::SetRange(short nLower, short nUpper) {
    // Both limits share one LPARAM, 16 bits each with the lower limit in the low word: 0 and 100
    // travel as 0x00640000. Wider limits need SetRange32.
    SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper));
}
void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
}
void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    PBRANGE range{};
    // The limits come back through the structure, so the result is ignored; zeroing it first gives
    // 0 and 0 if nothing fills it.
    SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    nLower = range.iLow;
    nUpper = range.iHigh;
}
int CProgressCtrl::GetPos() const {
    return static_cast<int>(SendMessage(PBM_GETPOS));
}
int CProgressCtrl::SetPos(int nPos) {
    return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos)));
}
int CProgressCtrl::OffsetPos(int nPos) {
    // A negative offset survives the unsigned WPARAM: -5 has 0xFFFFFFFB in its low 32 bits, which
    // is -5 again as an int.
    return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos)));
}
int CProgressCtrl::SetStep(int nStep) {
    return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep)));
}
int CProgressCtrl::GetStep() const {
    return static_cast<int>(SendMessage(PBM_GETSTEP));
}
int CProgressCtrl::StepIt() {
    // Moves by the increment the control holds, which SetStep changes.
    return static_cast<int>(SendMessage(PBM_STEPIT));
}
COLORREF CProgressCtrl::SetBarColor(COLORREF clrBar) {
    return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, static_cast<LPARAM>(clrBar)));
}
COLORREF CProgressCtrl::SetBkColor(COLORREF clrNew) {
    return static_cast<COLORREF>(SendMessage(PBM_SETBKCOLOR, 0, static_cast<LPARAM>(clrNew)));
}
COLORREF CProgressCtrl::GetBarColor() const {
    return static_cast<COLORREF>(SendMessage(PBM_GETBARCOLOR));
}
COLORREF CProgressCtrl::GetBkColor() const {
    return static_cast<COLORREF>(SendMessage(PBM_GETBKCOLOR));
}
BOOL CProgressCtrl::SetMarquee(BOOL fMarqueeMode, int nInterval) {
    return static_cast<BOOL>(
        SendMessage(PBM_SETMARQUEE, static_cast<WPARAM>(fMarqueeMode), static_cast<LPARAM>(nInterval)));
}
int CProgressCtrl::SetState(int iState) {
    return static_cast<int>(SendMessage(PBM_SETSTATE, static_cast<WPARAM>(iState)));
}
int CProgressCtrl::GetState() const {
    return static_cast<int>(SendMessage(PBM_GETSTATE));
}
