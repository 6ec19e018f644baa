#pragma once
// Trees over a folder table that also edit it. CxSQLEditTreeCtrl adds, changes and removes rows
// through the edit form registered for the tree or, without one, through the folder-name dialog;
// CxSQLEditTreeCtrl2 opens a document of its editor class for the row. Both move rows through the
// move dialog and return a row in select mode. Every form opens only when the access object of the
// table's registered form allows the action.

#include "dbcore/sqlforms/CDXListSQL.h"
#include "dbcore/sqlforms/CxEditFolder.h"
#include "dbcore/sqlforms/CxSQLTreeCtrl.h"
#include "pelmarlib/forms/CxSelWindow.h"

class CDXRecordSQL;
class CView;

// The commands both editing trees carry out.
class CxSQLEditTreeBase : public CxSQLTreeCtrl, public CDXListSQL, public CxSelWindow {
public:
    CxSQLEditTreeBase();

    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;

    // The row's action through the tree's editor; 1 when a form or dialog was shown.
    virtual int OnFolderEdit(EditActions action) = 0;

    // ---- list side
    CDXRecord* AllocateDXRecord(LPCWSTR) override { return nullptr; }
    using CDXListSQL::AllocateDXRecord;
    // Points the tree at a saved row: it is selected once its item is in.
    BOOL LocateDXRecord(LPCWSTR pszKey) override;
    CCoWnd* GetDXCoWnd() override { return this; }
    void SetDXEditorClass(DXEditorFactory factory) override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    // The selected row's record is loaded (change and remove need it).
    BOOL HasSelectedRecord();
    BOOL CheckAccess(EditActions action);

private:
    DXEditorFactory m_pFactory = nullptr;
};

class CxSQLEditTreeCtrl : public CxSQLEditTreeBase, public CxEditFolderOwner {
    DECLARE_DYNCREATE(CxSQLEditTreeCtrl)
public:
    static constexpr UINT classID = 19220;

    int OnFolderEdit(EditActions action) override;
    // A hook called when the folder-name dialog stores.
    void OnPreCreateFolder(CDXX* pDXX) override { (void)pDXX; }

    BOOL isAllowDXEdit() override { return TRUE; }
    // A new row goes into the selected folder; a changed row keeps its parent.
    CDXRecord* AllocateDXRecord(LPCTSTR pszTable, LONG nRowID) override;
    using CxSQLEditTreeBase::AllocateDXRecord;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
};

class CxSQLEditTreeCtrl2 : public CxSQLEditTreeBase, public CxEditFolderOwner {
    DECLARE_DYNCREATE(CxSQLEditTreeCtrl2)
public:
    static constexpr UINT classID = 21353;

    // The view class of the documents the tree opens.
    void SetEditor(CRuntimeClass* pEditor) { m_pEditor = pEditor; }
    int OnFolderEdit(EditActions action) override;
    void OnPreCreateFolder(CDXX* pDXX) override { (void)pDXX; }
    // A hook called with the view of a new document before it is shown.
    virtual void OnPreOpenEdit(CView* pView) { (void)pView; }

    BOOL isAllowDXEdit() override { return m_hWnd != nullptr ? TRUE : FALSE; }
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

private:
    CRuntimeClass* m_pEditor = nullptr;
};
