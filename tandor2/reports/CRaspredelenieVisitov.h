#pragma once
// "Распределение визитов": for one calendar month, a bar diagram per risk group of how many clients
// came how many times, for all chosen service points together and, when asked, per point.

#include "pelmarlib/controls/CxComboList.h"
#include "tandor2/reports/CTandorReport_Dialog.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <vector>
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

    // The clients of the period at the chosen points (the filter table) by point (-1: all points),
    // risk group and bucket: "nPoint,nClients,nClientType,nBucket", with the point's name after them
    // when per point, the all-points rows first and then the points by name.
    static CString CountsStatement(const CString& filter, const CxOleDateTime& from, const CxOleDateTime& to,
                                   long nProject, int nMonths, bool bPerPoint);
    // One row of diagrams from its counts.
    void ProcessPosh(LPCTSTR pszName, const Counts& counts, CAccStringT& acc);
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

    // A template section cut at its keys once, so that each of the many cells of a page is appended
    // piece by piece instead of copied and searched.
    class Filled {
    public:
        Filled(const CString& text, std::initializer_list<LPCTSTR> keys);
        // The section, the places of each key filled by the filler of that key's number (called with
        // the accumulator).
        template <typename... Fillers> void Fill(CAccStringT& acc, const Fillers&... fillers) const {
            for (size_t i = 0; i < m_keys.size(); ++i) {
                acc.AppendN(m_texts[i].GetString(), m_texts[i].GetLength());
                int nKey = 0;
                ((nKey++ == m_keys[i] ? fillers(acc) : void()), ...);
            }
            acc.AppendN(m_texts.back().GetString(), m_texts.back().GetLength());
        }

    private:
        std::vector<CString> m_texts;
        std::vector<int> m_keys;
    };
    struct Sections {
        Filled page, row, risk, diagram, diagramRow, cell;
        CString blue, axis;
    };
    const Sections& GetSections();
    std::unique_ptr<Sections> m_pSections;
};
