#pragma once
// The library's date field: a masked edit laid out after the user's short date format, a drop
// button that opens a month calendar under the field and, after EnablePeriod, a second button with a
// menu of whole years and quarters that fills this field and a partner date field as a from-to pair.
// It answers the date picker's DTM_ messages itself, so code that drives a picker through
// CDateTimeCtrl drives it unchanged; it saves and loads its value as "%Y-%m-%d" text, marks its form
// modified and joins a bound value.

#include "pelmarlib/lists/CxInplaceObject.h"
#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CxControl.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/controls/CDateTimeCtrl.h"

enum : UINT {
    idDateTimeEditCtrl = 19160,
    idDateTimeEditCtrl2 = 19161,
};

// Child ids inside the control.
constexpr UINT kDateEditPartID = 6180;
constexpr UINT kDateEditDropButtonID = 2;
constexpr UINT kDateEditPeriodButtonID = 5;
constexpr UINT kDateEditCalendarID = 3;
// Closes the calendar (wParam 1 restores the text from before it opened); answers whether one was open.
constexpr UINT WM_DATEEDIT_CLOSECALENDAR = WM_USER + 1;
// A control attached to a dialog's item replaces it with a window of its own class.
constexpr UINT WM_DATEEDIT_RECREATE = WM_APP + 1;
// The window class of the control (shared with the combo controls).
constexpr const char16_t* kDateEditClassName = u"CxComboBase";
// The first command id of the period menu.
constexpr UINT kDateEditFirstPeriodCommand = 40000;

// The mask of the edit part for a short date format ("dd.MM.yyyy" gives "##\.##\.####"), and the
// year digits it has (4 or 2).
CString DateEditMaskFromFormat(const CString& sShortDate, int* pYearDigits);
// The strftime form of the shown date ("dd.MM.yyyy" gives "%d.%m.%Y").
CString DateEditDisplayFormat(const CString& sShortDate, int nYearDigits);

class CDateTimeEditCtrl : public CDateTimeCtrl,
                          public CxInplaceObject,
                          public CxStateInString,
                          public CCoWnd,
                          public CxEditControl {
    DECLARE_DYNCREATE(CDateTimeEditCtrl)
public:
    class CDateTimeEditCtrlEditCtrl;
    class CDateTimeEditCtrlButton;
    class CDateTimeEditCtrlCalendarWnd;
    class CDateTimeEditCtrlMonthCalCtrl;

    CDateTimeEditCtrl();
    CDateTimeEditCtrl(const CDateTimeEditCtrl&) = delete;
    CDateTimeEditCtrl& operator=(const CDateTimeEditCtrl&) = delete;
    ~CDateTimeEditCtrl() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
    // The text given, or the control's own when it is empty, reads as a valid date (1900 or later).
    virtual BOOL IsValidDate(LPCWSTR pszText);
    BOOL ConnectedItem_OnFieldChanged(LPCWSTR pszValue, CConnectedItem* pSender) override;

    // A null or invalid date empties the field; with bNotify the parent gets EN_CHANGE (0x300).
    void SetDate(const CxOleDateTime& date, int bNotify = 0);
    // Null for an empty field, the date for a valid text, invalid otherwise.
    CxOleDateTime GetDate();

    void SetNonEditable(BOOL bNonEditable);
    BOOL GetNonEditable() const { return m_bNonEditable; }
    void SetReadOnly(BOOL bReadOnly);
    BOOL GetReadOnly() const { return m_bReadOnly; }
    // Both buttons.
    void EnableButton(BOOL bEnable);
    CFlatEdit* GetEditControl() const;
    void RestoreFocus(BOOL bRestore);
    // Before the window is made: the period button and the partner field it fills.
    void EnablePeriod(UINT nPartnerID);
    UINT GetPartnerID() const { return m_nPartnerID; }

    void SetValidCharsOnly(BOOL bOnly);
    BOOL GetValidCharsOnly() const;
    void SetValidChars(LPCWSTR pszChars);
    CString GetValidChars() const;
    void SetAllowUpDownKeys(BOOL bAllow);
    BOOL GetAllowUpDownKeys() const;

    // WM_COMMAND with the control's id and the code to the parent; 0 without one.
    LRESULT SendChangeNotify(WORD wCode);

    // The calendar under the field.
    BOOL CreateCalendar();
    BOOL DestroyCalendar(BOOL bRestore);
    LRESULT OnDestroyCalendar(WPARAM wParam, LPARAM lParam);
    BOOL IsCalendarOpen() const { return m_pCalendar != nullptr; }
    CDateTimeEditCtrlCalendarWnd* GetCalendarWnd() const { return m_pCalendar; }
    // The period menu: builds it, lets the user choose and fills the fields.
    void RunPeriodMenu();

    // The date written in the short date format of the field.
    CString FormatDate(const COleDateTime& date) const;
    int GetYearDigits() const { return m_nYearDigits; }

    // ---- the mix-ins' operations
    DX_RESULT SISSaveState(CxString& sOut) override;
    BOOL SISLoadState(LPCWSTR pszText) override;
    void SetDXFlags(DWORD dwFlags) override;
    int StoreState() override;
    int RestoreState() override;
    int CreateInplaceWindow(CCoWnd* pCoWnd, CWnd* pWnd) override;
    CWnd* ConnectedItem_GetWnd(ConnectedItem_GETWND nKind = ConnectedItem_GetWnd_Main) override;
    void SetDrawFlags(DWORD dwValue, DWORD dwMask) override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // ---- use over a cell of a list or grid (the in-place protocol)
    int IOGetObjectHeight(int nWidth, int bCompact, CDC* pDC) override;
    // In the container's window (its query 19230), with its co-window as co-parent; 1 once created.
    int IOCreate(CxInplaceObject* pContainer) override;
    int IOCreate(CWnd* pOwner);
    void IOSetObjectRect(CRect& rect) override;
    void IOGetNowRect(CRect& rect) override;
    void IODestroy() override;
    CWnd* IOGetWnd() override { return this; }
    void IOGetText(CString& sText) override;
    void IOSetFocus() override;

    // The calendar's choice (the pop-up hands it on): the field shows it and the parent is told.
    void OnCalendarSelection(const SYSTEMTIME& st, BOOL bFinal);
    // The edit part's text changed: DTN_DATETIMECHANGE to the parent and the form modified.
    void ReportChange();
    // DTN_DATETIMECHANGE with the date of the text (flags GDT_NONE and no date when it reads as none).
    void SendDateTimeChange(const CString& sText, BOOL bNoneWhenInvalid);
    // The minimum and maximum, each null when that side is open.
    const CxOleDateTime* GetMinDate() const { return m_pMin; }
    const CxOleDateTime* GetMaxDate() const { return m_pMax; }

protected:
    void PreSubclassWindow() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL OnKillfocus(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    int OnCreateControl(LPCREATESTRUCT lpcs);
    LRESULT Recreate();
    void Layout();
    void OnEnableControl(BOOL bEnable);
    void OnFocus();
    BOOL EraseBackground(HDC hDC);
    void PaintBorder();
    LRESULT OnStyleChanging(WPARAM wParam, LPARAM lParam);
    LRESULT GetSystemTime(SYSTEMTIME* pst);
    LRESULT SetSystemTime(WPARAM wParam, const SYSTEMTIME* pst);
    BOOL VisualStyles();
    void UpdateButtonStyles();

    int m_bRecreated = 0;
    CxObj<CDateTimeEditCtrlEditCtrl*> m_pEdit;
    CxObj<CDateTimeEditCtrlButton*> m_pButton;
    CxObj<CDateTimeEditCtrlButton*> m_pPeriodButton;
    BOOL m_bNonEditable = FALSE;
    BOOL m_bReadOnly = FALSE;
    BOOL m_bDisabled = FALSE;
    BOOL m_bRightAlign = FALSE;
    CDateTimeEditCtrlCalendarWnd* m_pCalendar = nullptr;
    CString m_sSavedText;
    int m_bCreated = 0;
    CxOleDateTime* m_pMin = nullptr;
    CxOleDateTime* m_pMax = nullptr;
    HFONT m_hCalendarFont = nullptr;
    COLORREF m_colors[6];
    UINT m_nPartnerID = 0;
    int m_nYearDigits = 4;
    int m_nThemed = -1; // -1 until asked
};

// The edit part.
class CDateTimeEditCtrl::CDateTimeEditCtrlEditCtrl : public CFlatEdit {
public:
    explicit CDateTimeEditCtrlEditCtrl(CDateTimeEditCtrl* pOwner);

    // The separator (locale item 29) and short date format (item 31) read at construction.
    static CString s_sDateSeparator;
    static CString s_sShortDate;

    BOOL m_bNonEditable = FALSE;
    BOOL m_bValidCharsOnly = FALSE;
    CString m_sValidChars;
    BOOL m_bAllowUpDownKeys = TRUE;

    // Up (+1) or Down (-1) on the date part under the caret.
    void Spin(int nDelta);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    BOOL EditReadOnly() const;
    CDateTimeEditCtrl* m_pOwner;
};

// The drop and period buttons.
class CDateTimeEditCtrl::CDateTimeEditCtrlButton : public CExtButton {
public:
    explicit CDateTimeEditCtrlButton(CDateTimeEditCtrl* pOwner) : m_pOwner(pOwner) {}

    HWND m_hFocusBefore = nullptr;
    BOOL m_bRestoreFocus = FALSE;
    BOOL m_bNonEditable = FALSE;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CDateTimeEditCtrl* m_pOwner;
};

// The month calendar inside the pop-up: holds the mouse capture while it is open.
class CDateTimeEditCtrl::CDateTimeEditCtrlMonthCalCtrl : public CMonthCalCtrl {
public:
    UINT m_nPassButtonDown = 0; // the button-down message let through once after a menu
    HWND m_hOwner = nullptr;    // the date control, told when a click lands outside

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The calendar's pop-up window.
class CDateTimeEditCtrl::CDateTimeEditCtrlCalendarWnd : public CWnd {
public:
    explicit CDateTimeEditCtrlCalendarWnd(CDateTimeEditCtrl* pOwner) : m_pOwner(pOwner) {}
    ~CDateTimeEditCtrlCalendarWnd() override;

    BOOL Create(CWnd* pOwner);
    BOOL DestroyWindow() override;
    CDateTimeEditCtrlMonthCalCtrl* GetMonthCal() const { return m_pMonthCal; }

    DWORD m_dwCalendarStyle = 0;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    int OnCreatePopup();

    CDateTimeEditCtrl* m_pOwner;
    CDateTimeEditCtrlMonthCalCtrl* m_pMonthCal = nullptr;
};

// The period menu: each command's period, sub-menus kept with the items.
class CDateTimeEditCtrl_CMenu : public CMenu {
public:
    struct ODA {
        CxOleDateTime start;
        CxOleDateTime end;
        CMenu subMenu;
    };

    CDateTimeEditCtrl_CMenu() = default;
    ~CDateTimeEditCtrl_CMenu() override;

    // Builds the entries around today for a field with a partner (none without one).
    void Build(const COleDateTime& today, BOOL bWithPartner);
    // The period of a command; null for an id the menu does not hold.
    const ODA* Find(UINT nID);
    UINT GetNextID() const { return m_nNextID; }

private:
    void AddItem(CMenu& menu, const CString& sLabel, const CxOleDateTime& start, const CxOleDateTime& end);
    CMenu& AddSubMenu(CMenu& menu, const CString& sLabel);

    CxMap<unsigned int, ODA> m_items;
    UINT m_nNextID = kDateEditFirstPeriodCommand;
};
