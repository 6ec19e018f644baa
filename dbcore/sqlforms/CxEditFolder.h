#pragma once
// The small dialog that names a folder when a folder table has no edit form of its own. The lists and
// trees that open it get a last word before the name is stored (for instance to mark the row a folder).

#include "pelmarlib/forms/CxEditDialog.h"

class CDXX;
class CxField;

// What opens the folder dialog: told once the name passed the exchange, before the record applies.
class CxEditFolderOwner {
public:
    virtual void OnPreCreateFolder(CDXX* pDXX) = 0;

protected:
    ~CxEditFolderOwner() = default;
};

class CxEditFolder : public CxEditDialog {
    DECLARE_DYNAMIC(CxEditFolder)
public:
    // The owner window is the dialog's parent; it is told through CxEditFolderOwner when it is one.
    explicit CxEditFolder(CWnd* pOwner);

    void SetNameField(CxField* pField) { m_pNameField = pField; }
    CxField* GetNameField() const { return m_pNameField; }

protected:
    // The name is required: an empty one keeps the dialog open.
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;

private:
    CWnd* m_pOwner;
    CxField* m_pNameField = nullptr;
};
