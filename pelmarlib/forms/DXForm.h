#pragma once
// The form side of data exchange: the record a form edits, the edit action it was opened with and the
// list the record came from. Saving applies the action to the record; forms that save in one
// transaction run the apply through the transaction hooks. A sub-form shares its main form's record
// and adds its fields to it.

#include <map>
#include <set>

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/forms/DXRecord.h"

class CCoWndEx;
class CStringArrayX;

constexpr UINT idDXForm = 19164;
constexpr UINT idDXRecordPart = 19163;

// The action that counts: a copy is an add everywhere but IsCopyMode.
inline EditActions EffectiveEditAction(EditActions action) {
    return action == eaCopyRecord ? eaAddRecord : action;
}

class CDXForm : public virtual CBaseClass {
public:
    explicit CDXForm(CDXList* pList = nullptr);
    CDXForm(const CDXForm&) = delete;
    CDXForm& operator=(const CDXForm&) = delete;
    ~CDXForm() override;

    // ---- virtual operations, in slot order

    // Lets the form rewrite a value on its way (saving: control to record); FALSE refuses it.
    virtual BOOL PreExchange(BOOL bSave, LPCWSTR pszField, CString& sValue);
    // The co-window whose window runs the exchange and shows the binder's tips.
    virtual CCoWndEx* GetDXCoWndEx() = 0;
    virtual int DoDXForm() = 0;
    virtual void ReleaseDXForm() = 0;
    virtual void OnSetRecord(CDXRecord* pRecord, EditActions action, CDXList* pList, BOOL bKeepOwnership);
    virtual BOOL ApplyDXFormAction();
    virtual BOOL StartTransact() { return FALSE; }
    virtual BOOL CommitTransact() { return FALSE; }
    virtual void RollbackTransact() {}
    virtual BOOL OnBeforeCommitTransact() { return TRUE; }

    // ---- the record

    void SetDXList(CDXList* pList);
    // The list while it still lives; null once it is gone.
    CDXList* GetDXList();
    // A non-null list replaces the form's; without bKeepOwnership the form owns the record from now on.
    void SetDXRecord(CDXRecord* pRecord, EditActions action, CDXList* pList = nullptr,
                     BOOL bKeepOwnership = FALSE);
    // Makes this form a sub-form of the main one: it edits the main form's record.
    void SetDXRecord(CDXForm* pMain);
    CDXRecord* GetDXRecord() const { return m_pRecord; }
    // The effective action (a copy counts as an add).
    EditActions GetDXEditMode() const { return EffectiveEditAction(m_action); }
    // The stored action, a copy as a copy.
    EditActions GetDXStoredMode() const { return m_action; }
    void SetDXEditMode(EditActions action) { m_action = action; }
    BOOL IsCopyMode() const { return m_action == eaCopyRecord ? TRUE : FALSE; }
    BOOL IsSubForm() const { return m_bSubForm; }
    // The arguments of the link that opened the form; not owned.
    void SetURLArray(CStringArrayX* pArray) { m_pURLArray = pArray; }
    CStringArrayX* GetURLArray() const { return m_pURLArray; }
    // A field bound with dxCodeSuffix as its last load read it: a save clears the record before it
    // takes the controls' values, and a code left as shown is stored as it was loaded.
    void KeepLoadedCode(LPCWSTR pszField, const CString& value) { m_loadedCodes[CString(pszField)] = value; }
    CString GetLoadedCode(LPCWSTR pszField) const {
        const auto it = m_loadedCodes.find(CString(pszField));
        return it != m_loadedCodes.end() ? it->second : CString();
    }

    // Starts the transaction, applies, asks OnBeforeCommitTransact and commits; any failure rolls
    // back. FALSE when the transaction does not start or anything fails.
    BOOL ApplyDXFormInTransaction();

    // idDXForm gives the form, idBaseClass its CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

private:
    CxObj<CDXRecord*> m_recordOwner;
    CDXRecord* m_pRecord = nullptr;
    EditActions m_action = eaNoAction;
    CDXList* m_pList = nullptr;
    CBaseClass* m_pListBase = nullptr;
    std::set<CDXForm*> m_subForms;
    CDXForm* m_pMainForm = nullptr;
    BOOL m_bSubForm = FALSE;
    CStringArrayX* m_pURLArray = nullptr;
    std::map<CString, CString> m_loadedCodes;
};
