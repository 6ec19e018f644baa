#pragma once
// The redirections page of a daily statement: for every consultation or referral item not counted
// per client and every kind it records, how many people received it. Stored in dailyredirects.

#include "pelmarlib/lists/CGridCtrl.h"
#include "platform/afx/collections/CMap.h"
#include "tandor2/statements/CDDiaryPage.h"

#include <map>
#include <utility>

constexpr UINT IDD_DIARY_REDIR = 7198;
constexpr UINT IDC_DIARY_GRID = 5004;

class CDDiaryRedir : public CDDiaryPage {
    DECLARE_DYNCREATE(CDDiaryRedir)
public:
    CDDiaryRedir();
    ~CDDiaryRedir() override;

    UINT GetResourceID() override { return IDD_DIARY_REDIR; }
    void OnFloatingInit(UINT nFlag) override;
    // Rewrites the sheet's rows; 0 on any failure (the statement rolls back).
    int Apply() override;

    CGridCtrl& GetGrid() { return m_grid; }
    int GetCountColumn() const { return m_nCountColumn; }
    // The grid row of an item's kind; -1 when the page has none.
    int FindRow(int nItem, int nKind) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    static CString RowCaption(int nKind, const CString& sName);
    void AddRow(int nRow, int nItem, int nKind, const CString& sName);

    CGridCtrl m_grid;
    // (item, kind) -> grid row.
    std::map<std::pair<long, long>, int> m_rows;
    std::map<int, CString> m_names;
    int m_nCountColumn = 1;
    bool m_bLoaded = false;
};

// The kinds of a redirections item in the order a new page lists them.
extern const int kRedirKindOrder[8];
