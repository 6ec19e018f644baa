#pragma once
// A check box group with a date field at the top right of its frame: the date is shown only while
// the box is checked, and the pair is exchanged with one record field as a "%Y-%m-%d" text, or NULL
// while the box is not checked.

#include "pelmarlib/controls/CCheckBox.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/core/CxOleDateTime.h"

class CDXX;

class CCheckBoxDate : public CCheckBox {
    DECLARE_DYNAMIC(CCheckBoxDate)
public:
    CCheckBoxDate();
    ~CCheckBoxDate() override;

    // The date field is shown while the box is checked and the caption enabled.
    void OnCheckChange() override;
    virtual CWnd* IOGetWnd() { return this; }

    // No change notification.
    void SetDate(const CxOleDateTime& date);
    CxOleDateTime GetDate();
    CDateTimeEditCtrl& GetDateField() { return m_date; }

    // Binds the control to the dialog item and exchanges it with the field of the binder's form
    // record: 1 when it loaded the control, 0 when it saved. Saving a checked box without a valid
    // date fails the exchange at the date field.
    BOOL DX(CDXX* pDXX, UINT nIDC, LPCWSTR pszField);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;

    // The click handling of the group, then an empty date is filled with now.
    void OnCaptionClicked();

    CDateTimeEditCtrl m_date;

    DECLARE_MESSAGE_MAP()

private:
    void PlaceDate();
};
