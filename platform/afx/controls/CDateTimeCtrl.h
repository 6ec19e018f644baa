#pragma once
// The framework's date picker over "SysDateTimePick32" (DTM_* messages) and month calendar over
// "SysMonthCal32" (MCM_* messages). Any window that answers the same messages can stand behind a
// CDateTimeCtrl.

#include "platform/afx/CWnd.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/win/controls/DateTimeStyles.h"

class CMonthCalCtrl;

class CDateTimeCtrl : public CWnd {
    DECLARE_DYNAMIC(CDateTimeCtrl)
public:
    CDateTimeCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // GDT_VALID, GDT_NONE (no date) or GDT_ERROR.
    DWORD GetTime(LPSYSTEMTIME pTimeDest) const;
    // A null date when the picker holds none (TRUE); an invalid one and FALSE when it cannot be read.
    BOOL GetTime(COleDateTime& timeDest) const;
    // Null for no date; FALSE for a time the picker refuses (an invalid date among them).
    BOOL SetTime(LPSYSTEMTIME pTimeNew = nullptr);
    BOOL SetTime(const COleDateTime& timeNew);
    // GDTR_MIN | GDTR_MAX of the sides that are bounded.
    DWORD GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const;
    // A null pointer, or a date that is not valid, leaves that side open.
    BOOL SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange);
    COLORREF SetMonthCalColor(int iColor, COLORREF ref);
    COLORREF GetMonthCalColor(int iColor) const;
    void SetMonthCalFont(HFONT hFont, BOOL bRedraw = TRUE);
    CFont* GetMonthCalFont() const;
    CMonthCalCtrl* GetMonthCalCtrl() const;
    BOOL SetFormat(LPCTSTR pstrFormat);
};

class CMonthCalCtrl : public CWnd {
    DECLARE_DYNAMIC(CMonthCalCtrl)
public:
    CMonthCalCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL GetCurSel(LPSYSTEMTIME pDateTime) const;
    BOOL GetCurSel(COleDateTime& refDateTime) const;
    BOOL SetCurSel(const LPSYSTEMTIME pDateTime);
    BOOL SetCurSel(const COleDateTime& refDateTime);
    BOOL SetRange(const COleDateTime* pMinRange, const COleDateTime* pMaxRange);
    DWORD GetRange(COleDateTime* pMinRange, COleDateTime* pMaxRange) const;
    COLORREF SetColor(int nRegion, COLORREF ref);
    COLORREF GetColor(int nRegion) const;
    BOOL GetMinReqRect(RECT* pRect) const;
    // Sizes the window to its minimum rectangle; FALSE when the calendar does not tell one.
    BOOL SizeMinReq(BOOL bRepaint = TRUE);
};
