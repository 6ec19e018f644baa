#pragma once
// The client's health: for each disease of the register's list whether the client was tested ever
// and in the last six months and knows a negative or positive result, and for HIV the year since
// which the client is treated. One current set of healthstatus rows per client, written again on
// every save; "Заполнить раздел" unchecked means the client has none.

#include "pelmarlib/lists/CGridCtrl.h"
#include "tandor2/clients/CDClientTabDyn.h"

constexpr UINT IDD_CLIENT_HEALTH = 5221;
constexpr UINT IDC_HEALTH_GRID = 5004;

class CDClientsHealth : public CDClientTab {
    DECLARE_DYNCREATE(CDClientsHealth)
public:
    // The grid's columns.
    enum : int { colDisease, colEver, colLast6Months, colKnowsNegative, colKnowsPositive, colTreatmentYear };
    // The disease whose row takes the treatment year.
    static constexpr LONG kHIV = 1;

    class CxThisGrid : public CGridCtrl {
    public:
        int IsCellReadonly(int nRow, int nColumn, CItemData* pCell, int bNavigation) override;
    };

    CDClientsHealth();
    UINT GetResourceID() override { return IDD_CLIENT_HEALTH; }
    CxTable* GetTable() override;

    CxThisGrid& GetGrid() { return m_grid; }
    // The disease id of a grid row.
    LONG DiseaseOfRow(int nRow) const;
    // Sets a check column of a row ("1" or "0").
    void SetCheck(int nRow, int nColumn, BOOL bChecked);
    BOOL GetCheck(int nRow, int nColumn);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;
    int OnApply() override;
    void Load();
    // Deletes the client's rows and, with the section filled, writes one row per disease.
    void Save(CDXX& dx);
    [[noreturn]] void Refuse(CDXX& dx, int nRow, int nColumn, LPCWSTR pszText);

    CxThisGrid m_grid;
    std::vector<LONG> m_diseases;
    int m_bLoaded = 0;
};
