#pragma once
// The release notes the About box shows: the program's subclass fills the records once, in the
// start-up pass, and joins the what's-new group.

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CxArray.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/string/CString.h"

class CWhatsNew : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CWhatsNew)
public:
    struct DATA {
        CString sHeading;
        CStringArray lines;
    };

    ~CWhatsNew() override = default;

    // In the start-up pass (TRUE) fills the records and joins srgWhatsNew; otherwise nothing.
    void Init(int bFirstPass) override;
    // FALSE, outputs untouched, when the index is not below the record count.
    BOOL GetWhatsNew(int nIndex, CString** ppHeading, CStringArray** ppLines);
    int GetCount() const { return static_cast<int>(m_records.GetSize()); }

protected:
    // The program's notes, added with AddRecord.
    virtual void FillWhatsNew() = 0;
    DATA* AddRecord(LPCWSTR pszHeading);

private:
    CxObjArray<DATA*> m_records;
};
