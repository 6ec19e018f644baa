#pragma once
// The form view of windows whose main content is a list of records (journals, directories): Enter
// selects, a direct application query goes to the list, and the view keeps no state of its own (the
// list keeps it). CxMenu reads and replaces an item's text while keeping its type.

#include "pelmarlib/forms/CxFormView.h"
#include "platform/afx/CMenu.h"

class CxFormViewList : public CxFormView {
    DECLARE_DYNAMIC(CxFormViewList)
public:
    // The selection-window part of the list the view shows.
    virtual CBaseClass* GetListSelWindow() = 0;

    // A direct query goes to the list's own query processor; anything else is not handled.
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) override;
    int RestoreState() override { return 1; }
    int StoreState() override { return 1; }

protected:
    explicit CxFormViewList(UINT nIDTemplate) : CxFormView(nIDTemplate) {}
    explicit CxFormViewList(LPCWSTR pszTemplateName) : CxFormView(pszTemplateName) {}

    int IsUseOkToSelect() override { return 1; }
};

class CxMenu : public CMenu {
public:
    CxMenu() = default;
    ~CxMenu() override;

    // The item by position with MF_BYPOSITION, else by command id; its type stays as it is.
    int SetMenuString(UINT nItem, UINT nFlags, LPCWSTR pszText);
    // Empty when there is no such item.
    CString GetMenuStringW(UINT nItem, UINT nFlags);
};
