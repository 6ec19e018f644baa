#pragma once
// The directory combo: an edit part with buttons and a drop-down bound to one table, showing the
// chosen row's title and exchanging its ROWID. The user types a title, picks a row in the list or
// tree drop-down, or opens the table's journal with the directory button and chooses there. A row
// chosen (by a drop-down, the journal or Select) stays the value while the text equals its title;
// only a typed or changed text is looked up, and a title several rows carry gives the lowest ROWID.

#include <map>

#include "pelmarlib/controls/CxComboBase.h"

class CDataExchange;
class CDXX;
class CDXXExt;
class CxField;
class CxSQLFilter;
class CxSqlComboListList;
class CxTable;

// The directory button of the combo.
constexpr UINT kComboDirectoryButtonID = 5562;
// The combo tells its parent that a drop-down choice is done: wParam 0x10000, lParam the combo.
constexpr UINT kComboChoiceDone = 0x10000;

class CxSqlComboList : public CxComboBase {
    DECLARE_DYNCREATE(CxSqlComboList)
public:
    static constexpr UINT classID = 19216;
    enum SCI { sciDefault = 0, sciTreeNoFolders = 1 };

    CxSqlComboList();
    ~CxSqlComboList() override;

    // ---- added slots
    virtual void OnPopListReady();
    virtual CCoWnd* SISGetCoWnd() { return this; }

    // ---- configuration
    void Begin(CxTable* pTable, LPCWSTR pszName);
    CxField* RegisterField(CxField* pField, LPCWSTR pszCaption = nullptr);
    void EnableFolders(CxField* pName, CxField* pFolder, CxField* pGroup);
    void SetTopGroupID(long nID) { m_nTopGroupID = nID; }
    // 0 the list drop-down, 1 the tree drop-down; with bTreeFolders the tree gets the folder field.
    void SetPopupMode(int nMode, int bTreeFolders);
    void SetURL(LPCWSTR pszURL) { m_sOpenURL = pszURL != nullptr ? pszURL : u""; }
    void AddFilter(CxSQLFilter* pFilter, unsigned nFlags);
    void RemoveFilter(CxSQLFilter* pFilter);
    void End() override;
    void SetControlInfo(CxTable* pTable, SCI nMode = sciDefault);

    // ---- value
    long GetRowID(int* pNotFound) override;
    int Select(long nID) override;
    int Select(LPCWSTR pszText, int nFlag) override;

    // ---- data exchange; flag 0x1 a value is required
    CDXXExt* DX(CDXX& dx, UINT nID, const CxField* pField, CxField* pTitleField, DWORD dwFlags);
    CDXXExt* DX(CDXX& dx, UINT nID, const CxField* pField, CxTable* pTable, DWORD dwFlags);
    // The value in the application profile under "section\entry" (or "section/entry"; a name with
    // neither is both); a null name keeps no value. The title names the field in the required tip.
    int DX(CDataExchange* pDX, UINT nID, CxTable* pTable, DWORD dwFlags, LPCWSTR pszValueName,
           LPCWSTR pszTitle);
    // Binds only; the caller reads the value with GetRowID.
    void DX(CDataExchange* pDX, UINT nID, CxField* pTitleField, DWORD dwFlags);

    // ---- state
    int GetPopupMode() const { return static_cast<int>(m_nMode); }
    int GetTreeFolders() const { return m_bTreeFolders; }
    int GetShowHidden() const { return m_bShowHidden; }
    const CString& GetName() const { return m_sName; }
    const CString& GetOpenURL() const { return m_sOpenURL; }
    long GetTopGroupID() const { return m_nTopGroupID; }
    CxField* GetTitleField() const { return m_pTitleField; }
    CxField* GetFolderNameField() const { return m_pFolderNameField; }
    CxField* GetFolderField() const { return m_pFolderField; }
    CxField* GetGroupField() const { return m_pGroupField; }
    const std::map<CxSQLFilter*, unsigned>& GetFilters() const { return m_filters; }

    // ---- base and mix-ins
    void ShowList(int bByTyping) override;
    // A closed list drop-down is kept hidden for the next opening.
    void HideList() override;
    void OnAfterCreateButton(UINT nID) override;
    void OnKillChildFocus(CWnd* pNewFocus) override;
    int ConnectedItem_OnFieldChanged(CConnectedItem* pItem, LPCWSTR pszText) override;
    using CxComboBase::ConnectedItem_OnFieldChanged;
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) override;
    void OnSelect(LONG nID, LPCWSTR pszText) override;
    void SetDXFlags(DWORD dwFlags) override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void OnDirectoryPressed();

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Message 32776: the row the user clicked in the drop-down.
    LRESULT OnSelectMessage(long nID);
    // Whether the combo stands in a form that can open the directory (not in a modal dialog).
    int IsInFormWithDirectory();
    // The row of the text by the statement (filters applied, the lowest ROWID of equal titles).
    long FindRowID(const CString& sText, int* pNotFound);
    void DropKeptList();

    int m_bTreeFolders = 0;
    int m_bShowHidden = 0;
    CString m_sName;
    CxField* m_pTitleField = nullptr;
    CxField* m_pFolderNameField = nullptr;
    CxField* m_pFolderField = nullptr;
    CxField* m_pGroupField = nullptr;
    CString m_sOpenURL;
    long m_nTopGroupID = 0;
    std::map<CxSQLFilter*, unsigned> m_filters;
    // The row last chosen and the title it was shown with.
    long m_nChosenID = -1;
    CString m_sChosenTitle;
    // The closed list drop-down with its sort table; owned.
    CxSqlComboListList* m_pKeptList = nullptr;
};

// The directory button alone and a cached value: the text is not looked up while the user types.
class CxSqlComboList1C : public CxSqlComboList {
    DECLARE_DYNCREATE(CxSqlComboList1C)
public:
    static constexpr UINT classID1C = 19217;

    long GetRowID(int* pNotFound) override;
    int Select(long nID) override;
    void OnCreateButtons() override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    long GetCachedID() const { return m_nCachedID; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    long m_nCachedID = -1;
};

// The directory combo as information: its text part is read-only and no tab stop.
class CxSqlInfoCombo : public CxSqlComboList {
    DECLARE_DYNCREATE(CxSqlInfoCombo)
public:
    int Create(CWnd* pParent, CRect rect, UINT nID) override;
};
