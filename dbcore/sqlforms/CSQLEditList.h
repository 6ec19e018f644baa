#pragma once
// An edit in which the user types names of directory rows separated by the auto-complete part's
// delimiters (the participants of a training). Each name is resolved to a row by its exact name
// (optionally within one group, never a folder); names not found or given twice are reported, names
// not found can be added to the directory, and the owner's link rows are loaded and saved.

#include "pelmarlib/controls/CFlatEdit.h"
#include "platform/afx/collections/CMap.h"

class CxField;

// Sent to the parent after each check (wParam 0, lParam 0).
constexpr UINT WM_LISTCHECKED = 32777;
// The check after typing.
constexpr UINT_PTR kSQLEditListTimer = 5410;
constexpr UINT kSQLEditListDelay = 1000;

class CSQLEditList : public CFlatEdit {
    DECLARE_DYNAMIC(CSQLEditList)
public:
    using Items = CMap<int, int, CString, LPCWSTR>;

    CSQLEditList() = default;

    // The link table's owner key and item fields and the directory's name field.
    void Init(CxField* pOwnerKeyField, CxField* pItemField, CxField* pNameField);
    void SetDirKeyField(CxField* pNameField);
    CxField* GetDirKeyField() const { return m_pNameField; }
    void SetGroupID(long nGroupID) { m_nGroupID = nGroupID; }
    void EnableAutoAdd(int bEnable) { m_bAutoAdd = bEnable; }
    int IsEditDirty() const { return m_bDirty; }
    void SetEditDirty();
    // The number of items of the last check (places of names to add included), checking first when
    // the text changed.
    int GetCount();
    Items& GetList() { return m_items; }
    // Names not found, a line feed, names given twice.
    const CString& GetError() const { return m_sError; }

    // Fills the edit with the owner's linked names, joined by the dictionary's auto-add text; 1.
    int Load(LPCWSTR pszKey);
    // 1 when every name was found once. With bAdd, names not found are added to the directory
    // (when auto-add is on). The first argument is not used.
    int CheckList(int nUnused, int bAdd);
    // Replaces the owner's link rows in one transaction; a text that does not check leaves them.
    // A disabled edit with bCheckEnabled only clears them. 1 on success.
    int Save(LPCWSTR pszKey, int bCheckEnabled);

    void OnEnChange() { SetEditDirty(); }
    void OnTimer(UINT_PTR nIDEvent);

protected:
    // Looks a name up in the directory: its row id and stored name, or 0.
    long Find(const CString& sName, CString& sStored);
    // Inserts a directory row of the name (in the group); FALSE when the insert failed.
    BOOL AddName(const CString& sName);
    BOOL OnChange();

    DECLARE_MESSAGE_MAP()

    CxField* m_pOwnerField = nullptr;
    CxField* m_pItemField = nullptr;
    CxField* m_pNameField = nullptr;
    Items m_items;
    long m_nGroupID = -1;
    int m_bAutoAdd = 0;
    int m_bDirty = 1;
    CString m_sError;
};
