#pragma once
// The client card: one clientdata row and the client's dated data, relatives and visits, edited in
// tabs and saved in one transaction. CDClientsTabBase is how a tab finds the card and its client.

#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "pelmarlib/controls/CxTab.h"
#include "pelmarlib/forms/CxEditDialog.h"

class CxTable;

constexpr UINT IDD_CLIENT_CARD = 5216;
constexpr UINT IDC_CLIENT_CARD_TABS = 5012;
constexpr UINT IDC_CLIENT_CARD_NOTE = 5230;

class CDClients : public CxSQLEditForm {
    DECLARE_DYNCREATE(CDClients)
public:
    static constexpr int kTabCount = 6;
    // The tab colours (red in the low byte).
    static constexpr COLORREF kBaseTabColour = 2970272;
    static constexpr COLORREF kTabColour = 13850042;

    CDClients();
    ~CDClients() override;

    static CDXForm* CreateDXForm_CDClients(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass* pClass);

    // The page class of the tab (0 the base tab); the replacement takes its place in cards opened
    // afterwards, and the previous class comes back.
    static CRuntimeClass* TabClass(int nTab);
    static CRuntimeClass* ReplaceTabClass(int nTab, CRuntimeClass* pClass);

    // The client of the card: the base tab's record key, -1 before the row is first inserted.
    int GetClientID();
    // 1 only while a save asked for by "command:forceapply" runs.
    int IsForceApply() const { return m_bForceApply; }
    EditActions GetEditAction() const { return m_editAction; }
    CxTab& GetTabCtrl() { return m_tab; }
    int GetBaseTabIndex() const { return m_nBaseTab; }

    int Apply() override;
    // "command:forceapply" saves with the force flag set; other links go to the current tab first.
    int OnProcessURL(LPCWSTR pszURL) override;
    using CxSQLEditForm::OnProcessURL;

protected:
    CString OnGetTitleField() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    void OnFloatingInit(UINT nFlag) override;

    CxTab m_tab;
    EditActions m_editAction = eaNoAction;
    int m_nBaseTab = -1;
    int m_bForceApply = 0;
};

// A tab or dated page of the client card.
class CDClientsTabBase : public CxEditDialog {
    DECLARE_DYNAMIC(CDClientsTabBase)
public:
    explicit CDClientsTabBase(UINT nIDTemplate, CWnd* pParent = nullptr);

    // The card around the tab (found once by walking up the parents); null outside a card.
    CDClients* GetClientCard();
    // The card's record key as a number; -1 for a client not inserted yet.
    int GetClientID();
    // The table whose rows the tab writes.
    virtual CxTable* GetTable() = 0;
    // The card's save ended, committed or rolled back.
    virtual void OnCardSaved(int bCommitted) { (void)bCommitted; }

protected:
    CDClients* m_pClientCard = nullptr;
};

// An empty page that writes nothing: the tests put it in place of a tab they do not exercise.
class CDClientsPendingTab : public CDClientsTabBase {
    DECLARE_DYNAMIC(CDClientsPendingTab)
public:
    CDClientsPendingTab();
    CxTable* GetTable() override { return nullptr; }

protected:
    int OnApply() override { return 1; }
};
