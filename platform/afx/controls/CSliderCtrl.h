#pragma once
// The framework's slider over "msctls_trackbar32" (TBM_* messages; moves reach the parent as
// WM_HSCROLL or WM_VSCROLL).

#include "platform/afx/CWnd.h"
#include "platform/win/controls/TrackbarStyles.h"

class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void GetRange(int& nMin, int& nMax) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    int GetPos() const;
    void SetPos(int nPos);
    void SetTicFreq(int nFreq);
    void ClearTics(BOOL bRedraw = FALSE);
    int GetNumTics() const;
    // These return the previous size.
    int SetPageSize(int nSize);
    int GetPageSize() const;
    int SetLineSize(int nSize);
    int GetLineSize() const;
};
