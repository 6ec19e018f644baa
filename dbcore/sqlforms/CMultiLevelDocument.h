#pragma once
// Mix-ins for windows nested inside other windows (a page of a form, a sub-dialog, a grid inside a
// page): they find the enclosing level that implements an interface by walking up the co-window
// parents.

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CBaseClass.h"

class CDXRecord;
class CxResult;

class CMultiLevelDocumentBase : public virtual CBaseClass {
public:
    static constexpr UINT classID = 20833;

    // The mix-in of the nearest co-window, starting with the object's own, that answers the class
    // id; null when none does or the one that does has no such mix-in.
    CMultiLevelDocumentBase* MultiLevelDocument_Find(UINT nClassID);

    // classID gives the mix-in; other ids go to CBaseClass.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
};

class CMultiLevelDocumentEditExt : public virtual CBaseClass {
public:
    static constexpr UINT classID = 20850;

    // The record the document edits for the row (a result positioned on it, or not positioned for a
    // new record) and the edit action.
    virtual CDXRecord* MultiLevelDocument_GetRecord(CxResult* pRow, EditActions action) = 0;

    // classID gives the mix-in; other ids go to CBaseClass.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
};
