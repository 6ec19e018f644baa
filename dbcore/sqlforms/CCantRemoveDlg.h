#pragma once
// The dialog that explains why a record or folder cannot be deleted: the records that still refer to
// it as HTML items, and an export of the whole list as an HTML page opened by the desktop's browser.

#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/html/CHTMLListCtrl.h"
#include "platform/afx/collections/CStringArray.h"

class CxTable;

class CCantRemoveDlg : public CxDialog {
public:
    // The texts stay the caller's.
    CCantRemoveDlg(CStringArray* pStrings, CxTable* pTable, LONG nRowID, CWnd* pParent = nullptr);

    CHTMLListCtrl m_List;

    // The path of the exported page, empty when it could not be written.
    CString Export();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    CStringArray* m_pStrings;
    CxTable* m_pTable;
    LONG m_nRowID;
};
