#pragma once
// "Распределение визитов": for one calendar month, a bar diagram per risk group of how many clients
// came how many times, for all chosen service points together and, when asked, per point.

#include "pelmarlib/controls/CxComboList.h"
#include "tandor2/reports/CTandorReport_Dialog.h"

#include <array>
#include <map>
#include <set>

constexpr UINT IDD_RASPREDELENIE_VISITOV = 6912;
constexpr UINT IDR_RASPREDELENIE_VISITOV_TEMPLATE = 6849;
constexpr UINT IDC_RASPREDELENIE_PROJECT = 5163;
constexpr UINT IDC_RASPREDELENIE_DETAILED = 6858;
constexpr UINT IDC_RASPREDELENIE_OWN_SCALE = 6914;

class CRaspredelenieVisitov : public CTandorReport_Dialog {
    DECLARE_DYNAMIC(CRaspredelenieVisitov)
public:
    // Visits per month cut at 7: "<1", 1 to 6 and ">=7".
    static constexpr int kBuckets = 8;
    using Buckets = std::array<int, kBuckets>;
    // Risk-group bit -> bucket -> clients.
    using Counts = std::map<long, std::map<int, int>>;

    CRaspredelenieVisitov();
    ~CRaspredelenieVisitov() override;

    void DoDataExchange(CDataExchange* pDX) override;
    void BuildReport(CAccStringT& acc, BHTMLPARAM& param) override;
    CString GetReportTitle() override;
    void OnFloatingInit(UINT nFlag) override;

    // One row of diagrams; -1 is all chosen points.
    void ProcessPosh(long nPoshID, LPCTSTR pszName, CAccStringT& acc);
    // Visits per month of that many clients.
    static void AddToBucket(Counts& counts, int nValue, long nBit, int nClients = 1);
    // A largest count of -1: the diagram's own.
    void BuildDiagram(const Buckets& buckets, int nRiskGroup, CAccStringT& acc, int nLargest);

    CxComboList m_cbProject;
    // The risk-group bits counted in the all-points row of this build, a diagram each.
    std::set<int> m_setRiskTypes;
    BOOL m_bDetailed = FALSE;
    BOOL m_bOwnScale = FALSE;

private:
    // Rows of the query, or the build ends on the statement and the server's error.
    CxResult QueryOrThrow(const CString& sql);

    // The month's visits while a build runs: a table, or a derived table for the all-points row alone.
    CString m_sVisits;
};
