#pragma once
// The system date picker for forms that bind a date to it instead of the library's date field: a
// change of its date marks the form modified, and its date is read and set as a CxOleDateTime with
// the library's rules for empty and invalid dates.

#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/controls/CDateTimeCtrl.h"

class CDateTimeCtrlEx : public CDateTimeCtrl, public CCoWnd {
    DECLARE_DYNAMIC(CDateTimeCtrlEx)
public:
    CDateTimeCtrlEx();
    ~CDateTimeCtrlEx() override;

    // Whether the picker's date can be read (a picker without a date reads as a null date).
    BOOL isDateValid();
    // The picker's date when it can be read, else a date with invalid status.
    CxOleDateTime GetDate();
    // A null or invalid date empties the window text (the picker then holds no date).
    void SetDate(CxOleDateTime date);

protected:
    // DTN_DATETIMECHANGE: the form is modified; the parent still gets the notification.
    BOOL OnDtnDatetimechange(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()
};
