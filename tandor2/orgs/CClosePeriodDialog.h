#pragma once
// The dialog in which a subordinate organisation enters the closing code its head organisation
// gave it. The code is accepted only when this database's own statements before the code's first
// day give the same checksum; the new working period is then stored for all users with its
// signature.

#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/forms/CxDialog.h"

enum : UINT {
    IDD_CLOSEPERIODDIALOG = 7325,
    IDC_CLOSEPERIOD_CURRENT = 7322,
    IDC_CLOSEPERIOD_CODE = 7326,
    IDC_CLOSEPERIOD_NEW = 7327,
};

class CClosePeriodDialog : public CxDialog {
    DECLARE_DYNAMIC(CClosePeriodDialog)
public:
    explicit CClosePeriodDialog(CWnd* pParent);

    // "first - last" of the period starting on the day, each as a date in the user's form; the
    // text under the key when the day is not valid.
    static CString PeriodText(const CxOleDateTime& firstDay, LPCTSTR pszKey);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnEnChangeCloseCode();
    DECLARE_MESSAGE_MAP()
};
