#pragma once
// The trainings list: the trainings held, in a folder tree, opened in the training form.

#include "dbcore/sqlforms/CxSQLListCtrlEdit.h"
#include "pelmarlib/forms/CxFormView.h"

// The template: the list placeholder alone.
constexpr UINT IDD_TRAININGS_JOURNAL = 7048;

class CJTrainings : public CxFormView {
    DECLARE_DYNCREATE(CJTrainings)
public:
    class CxSQLListCtrlEditThis : public CxSQLListCtrlEdit {};

    CJTrainings();
    ~CJTrainings() override;

    CxSQLListCtrlEditThis& GetList() { return m_list; }

    // Declares the list's columns, folders and editor.
    static void DeclareList(CxSQLListCtrlEdit& list);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialSetTitle(CDocument* pDoc) override;
    void OnFloatingInit(UINT nFlag) override;
    // Enter on a row opens it, as in every list journal.
    int IsUseOkToSelect() override { return 1; }

    CxSQLListCtrlEditThis m_list;
};
