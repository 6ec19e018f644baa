#pragma once
// The client journal: the client cards of the register in a folder tree, opened in the client card.

#include "dbcore/sqlforms/CxSQLListCtrlEdit.h"
#include "pelmarlib/forms/CxFormViewList.h"

// The list journal's template: one list placeholder.
constexpr UINT IDD_JOURNAL_LIST = 5215;
constexpr UINT IDC_JOURNAL_LIST = 5004;

class CJClients : public CxFormViewList {
    DECLARE_DYNCREATE(CJClients)
public:
    class CxSQLListCtrlEditThis : public CxSQLListCtrlEdit {};

    CJClients();
    ~CJClients() override;

    CBaseClass* GetListSelWindow() override;
    CxSQLListCtrlEditThis& GetList() { return m_list; }
    // The search panel is the frame's.
    CCoWnd* CanProcessCommand(UINT nID) override;

    // Declares the journal's columns, folders and editor on a list.
    static void DeclareList(CxSQLListCtrlEdit& list);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialSetTitle(CDocument* pDoc) override;
    void OnFloatingInit(UINT nFlag) override;

    CxSQLListCtrlEditThis m_list;
};
