#pragma once
// The framework's up-down control over "msctls_updown32" (UDM_* messages).

#include "platform/afx/CWnd.h"
#include "platform/win/controls/CommonControls.h"

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    CSpinButtonCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL SetAccel(int nAccel, UDACCEL* pAccel);
    UINT GetAccel(int nAccel, UDACCEL* pAccel) const;
    int SetBase(int nBase);
    UINT GetBase() const;
    CWnd* SetBuddy(CWnd* pWndBuddy);
    CWnd* GetBuddy() const;
    // The 16-bit forms: the position in the low word, non-zero high word when the buddy's text is
    // not a number in range.
    int SetPos(int nPos);
    int GetPos() const;
    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    DWORD GetRange() const;
    void GetRange(int& nLower, int& nUpper) const;
    void GetRange32(int& nLower, int& nUpper) const;
    int SetPos32(int nPos);
    // lpbError, when given, tells whether the buddy's text failed to read as a number in range.
    int GetPos32(LPBOOL lpbError = nullptr) const;
};
