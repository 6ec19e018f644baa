#pragma once
// The list side of SQL records: records for table rows, and the registered edit form opened for a
// row, keyed by table, row and editor so that a second request for the same row and form finds the
// open one.

#include "pelmarlib/forms/DXRecord.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CDXForm;
class CStringArrayX;

class CDXListSQL : public CDXList {
public:
    static constexpr UINT classID = 19214;

    CDXListSQL() = default;
    ~CDXListSQL() override = default;

    // classID gives the list; other ids go to CDXList.
    void* GetBaseClass(UINT nClassID, LPCWSTR pszName = nullptr) override;
    void SetDXEditorClass(DXEditorFactory factory) override;

    using CDXList::AllocateDXRecord;
    // The row loaded into a new CDXRecordSQL on the current connection (empty for -1), or null with
    // the load-error message; the caller owns it.
    virtual CDXRecord* AllocateDXRecord(LPCTSTR pszTable, LONG nRowID);
    virtual void OnBeforeReleaseDXForm(CDXForm* pForm);
    virtual void OnPostAllocateDXRecord(CDXRecord* pRecord);

    // The edit form for the action on the row; null when none is opened. A form already open for
    // the row is shown again; asking it for another action is refused with a message.
    CDXForm* OpenDXEditForm(EditActions action, LPCTSTR pszTable, LONG nRowID,
                            CStringArrayX* pArgs = nullptr);
    // "table : row : editor".
    CString FormKey(LPCTSTR pszTable, LONG nRowID) const;

private:
    // The same for every list with the same editor in this run.
    int m_nEditorID = 0;
};

// Whether the user may run the edit action on rows guarded by the access object: add and copy need
// right 3, change 4, remove 5, view 1; object 0 (unguarded) is allowed only while the access manager
// allows everything. A refusal is told in the error collection. Actions that open no form pass.
BOOL CheckEditAccess(int nAccessObject, EditActions action);

// A CDXListSQL on its own, where an edit form is opened without a list: it holds no rows.
class CDXListSQLSimple : public CDXListSQL {
public:
    CDXRecord* AllocateDXRecord(LPCWSTR) override { return nullptr; }
    using CDXListSQL::AllocateDXRecord;
    BOOL LocateDXRecord(LPCWSTR) override { return FALSE; }
    CCoWnd* GetDXCoWnd() override { return nullptr; }
};
