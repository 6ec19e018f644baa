#pragma once
// The SQL lists that carry out the record commands the plain list only offers. CxSQLListCtrlEdit
// opens the table's edit form for add, change, copy and delete, edits folder rows in the folder
// dialog and moves rows in the move dialog; CxSQLListCtrlEdit2 opens a multi-level document of its
// own for a row, with the row already read. Both open nothing that the access rights of the table's
// registered edit form refuse, and nothing for a delete that would leave rows referring to the row.

#include "dbcore/sqlforms/CDXListSQL.h"
#include "dbcore/sqlforms/CxEditFolder.h"
#include "dbcore/sqlforms/CxSQLListCtrl.h"

class CDXX;
class CView;

// The rows of one table through its registered edit form. Subclasses declare their columns in
// CreateInplaceWindow after the base's and set the editor class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winaccessible-base"
class CxSQLListCtrlEdit : public CxSQLListCtrl, public CDXListSQL, public CxEditFolderOwner {
    DECLARE_DYNAMIC(CxSQLListCtrlEdit)
public:
    static constexpr UINT classID = 19223;

    CxSQLListCtrlEdit();
    ~CxSQLListCtrlEdit() override;

    // 19223 the list, then the SQL list's ids, then the data-exchange list's.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    int StoreState() override;
    int RestoreState() override;

    // The list window in the parent (the co-window's own window when none).
    int CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pParent) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    // Selects the id (unless -1) after entering select mode.
    void StartSelectMode(CBaseClass* pRequester, LPCWSTR pszText, LONG nValue) override;

    // ---- the data-exchange list
    // Selects the saved row (an id above 0); otherwise nothing stays selected.
    BOOL LocateDXRecord(LPCWSTR pszKey) override;
    CCoWnd* GetDXCoWnd() override { return this; }
    // The key is a row id.
    CDXRecord* AllocateDXRecord(LPCWSTR pszKey) override;
    CDXRecord* AllocateDXRecord(LPCTSTR pszTable, LONG nRowID) override;
    // A new record lands in the shown folder, and is a folder when the folder dialog makes it.
    void OnPostAllocateDXRecord(CDXRecord* pRecord) override;
    void SetDXEditorClass(DXEditorFactory factory) override;

    // The folder dialog for the action on the selected row (a new folder for add); 1.
    virtual int OnFolderEdit(UINT nAction);
    // The folder dialog exchanges its data: a subclass sets the fixed columns of a folder record.
    void OnPreCreateFolder(CDXX* pDXX) override { (void)pDXX; }
    // The access object guarding the table's registered edit form (0 for none).
    virtual int GetAccessObject();

    int IsFolderEditing() const { return m_bFolderEdit; }

protected:
    // Runs the folder dialog over the record with the action (the dialog applies it on OK); the
    // dialog takes the record.
    virtual void RunFolderDialog(CDXRecord* pRecord, EditActions action);
    // Runs the move dialog for the selected row.
    virtual void RunMoveDialog();
    // The edit form for the action on the row, when the rights allow it.
    void OpenForm(EditActions action, LONG nRowID);
    // The row is not referred to by others; the refusal shows which rows refer to it.
    int IsSafeToRemove(LONG nRowID);

    int m_bFolderEdit = 0;
    DXEditorFactory m_pEditorFactory = nullptr;
};

// The rows of a table edited in a multi-level document of the editor's view class.
class CxSQLListCtrlEdit2 : public CxSQLListCtrl, public CRemovebleParent {
    DECLARE_DYNAMIC(CxSQLListCtrlEdit2)
public:
    static constexpr UINT classID = 20817;

    CxSQLListCtrlEdit2();
    ~CxSQLListCtrlEdit2() override;

    // 20817 the list, then the SQL list's ids, then the removable part's.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    int StoreState() override;
    int RestoreState() override;

    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    // Without the create-folder item.
    void OnCreateContextMenuBefore(CMenu* pMenu, int& nCount, CWnd* pWnd) override;

    // The document of the editor for the row (an unpositioned result for a new one): a new one gets
    // the record, a row added in a folder lies in it; an open one comes forward. 0 when the
    // application gives no document.
    int GoEditRecord(CxResult& row, UINT nAction);
    void SetEditor(CRuntimeClass* pEditor) { m_pEditor = pEditor; }
    CRuntimeClass* GetEditor() const { return m_pEditor; }
    int isAllowDXEdit() const { return m_pEditor != nullptr ? 1 : 0; }
    // The access object guarding the table's registered edit form (0 for none).
    virtual int GetAccessObject();

protected:
    // The view of a newly opened editor, before it is shown.
    virtual void OnPreOpenEdit(CView* pView) { (void)pView; }
    virtual void RunMoveDialog();

    CRuntimeClass* m_pEditor = nullptr;
};
#pragma GCC diagnostic pop
