/*
 * Drives a trackbar window by turning calls into TBM_ messages. The range, position, ticks and
 * step sizes are kept by the control, so the getters ask it afresh and nothing is cached here. The
 * window must exist before the other methods are used.
 */
#include "platform/afx/controls/CSliderCtrl.h"

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(u"msctls_trackbar32", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw) {
    // The lower end is sent without a redraw, so that bRedraw acts once, after both ends are in
    // place.
    SendMessage(TBM_SETRANGEMIN, FALSE, static_cast<LPARAM>(nMin));
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(bRedraw), static_cast<LPARAM>(nMax));
}
void CSliderCtrl::GetRange(int& nMin, int& nMax) const {
    nMin = GetRangeMin();
    nMax = GetRangeMax();
}
int CSliderCtrl::GetRangeMin() const {
    return static_cast<int>(SendMessage(TBM_GETRANGEMIN));
}
int CSliderCtrl::GetRangeMax() const {
    return static_cast<int>(SendMessage(TBM_GETRANGEMAX));
}
int CSliderCtrl::GetPos() const {
    return static_cast<int>(SendMessage(TBM_GETPOS));
}
void CSliderCtrl::SetPos(int nPos) {
    // TRUE makes the control redraw with the thumb at the new place.
    SendMessage(TBM_SETPOS, TRUE, static_cast<LPARAM>(nPos));
}
void CSliderCtrl::SetTicFreq(int nFreq) {
    // The frequency takes effect only on a slider created with TBS_AUTOTICKS; 5 then means a tick
    // at every fifth position.
    SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(nFreq));
}
void CSliderCtrl::ClearTics(BOOL bRedraw) {
    SendMessage(TBM_CLEARTICS, static_cast<WPARAM>(bRedraw));
}
int CSliderCtrl::GetNumTics() const {
    return static_cast<int>(SendMessage(TBM_GETNUMTICS));
}
int CSliderCtrl::SetPageSize(int nSize) {
    return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, static_cast<LPARAM>(nSize)));
}
int CSliderCtrl::GetPageSize() const {
    return static_cast<int>(SendMessage(TBM_GETPAGESIZE));
}
int CSliderCtrl::SetLineSize(int nSize) {
    return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, static_cast<LPARAM>(nSize)));
}
int CSliderCtrl::GetLineSize() const {
    return static_cast<int>(SendMessage(TBM_GETLINESIZE));
}
