#pragma once
// A push button that picks a row of a directory table: a click shows the rows chosen most recently
// with this button (up to six, remembered per table as "Last"), the table's other rows after them
// to fill the menu, and an entry that opens the table's full list in select mode. The chosen row's
// id goes to the parent as WM_COMBOSELECT (the row id, the button's control id).

#include <vector>

#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/forms/CxSelWindow.h"

class CDataExchange;
class CxTable;

class CxSQLSelButton : public CxButton, public CxSelRequester {
    DECLARE_DYNAMIC(CxSQLSelButton)
public:
    static constexpr UINT classID = 19213;
    // How many recent rows the button remembers and shows.
    static constexpr int kRecentCount = 6;
    // Menu commands: 40000 + the item's index.
    static constexpr UINT kFirstCommand = 40000;

    CxSQLSelButton() = default;

    // Loading: Init and the binding, 1; saving: the binding only, 0.
    int DX(CDataExchange* pDX, UINT nID, CxTable* pTable, LPCWSTR pszFullListText);
    void Init(CxTable* pTable, LPCWSTR pszFullListText);
    void AddStateItem(long nID);
    // The recent ids, newest first (empty before the first choice).
    std::vector<long> GetRecentIDs();
    // "Last" as the framework's array archive in Base64.
    static CString PackRecent(const std::vector<long>& ids);
    static std::vector<long> UnpackRecent(LPCWSTR pszText);

    void OnSelect(LONG nID, LPCWSTR pszText) override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    using CxButton::RestoreState;
    using CxButton::StoreState;

    CxTable* GetTable() const { return m_pTable; }
    const CString& GetFullListText() const { return m_sFullListText; }

protected:
    void OnBnClicked();
    // The choice goes to the parent window.
    void PostChoice(long nID);

    DECLARE_MESSAGE_MAP()

private:
    CxTable* m_pTable = nullptr; // not owned
    CString m_sOpenURL;
    CString m_sFullListText;
};
