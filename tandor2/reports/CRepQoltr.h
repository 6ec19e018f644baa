#pragma once
// The outside organisation's quarterly indicator form: seven counts of clients over the report
// cache tables, each written into the cells of workbook template 7955 whose names its keys give;
// the window shows the first worksheet as HTML, an export hands over the workbook itself.

#include "pelmarlib/core/CxStringTrHelper.h"
#include "platform/afx/collections/CMap.h"
#include "tandor2/reports/CTandorReport_Dialog.h"

constexpr UINT IDD_REP_QOLTR = 6922;
constexpr UINT IDC_REP_QOLTR_FROM_START = 6863;
constexpr UINT IDC_REP_QOLTR_TREE_LABEL = 5167;
constexpr UINT IDR_QOLT_TEMPLATE = 7955;

class CXML2HTML;
class CxResult;

class CRepQoltr : public CTandorReport_Dialog {
    DECLARE_DYNAMIC(CRepQoltr)
public:
    // The key values of one result row: "{key}" becomes "key.value".
    class CxStringTrHelperEx : public CxStringTrHelper {
    public:
        // A later value of the same key replaces the earlier one.
        void SetKey(LPCTSTR pszKey, LPCTSTR pszValue);
    };

    CRepQoltr();
    ~CRepQoltr() override;

    void BuildReport(CAccStringT& acc, BHTMLPARAM& param) override;
    CString GetReportTitle() override;
    void OnFloatingInit(UINT nFlag) override;

    // Adds the count to the cell name; a name with a key left unresolved is no cell.
    void AddCount(const CString& key, int nCount);

    // Named cell to the count of the last build.
    CMap<CString, LPCTSTR, int, int> m_mapCounts;

private:
    // Every pattern of the workbook resolved with the row's keys gets the count.
    void AddRow(const CXML2HTML& book, const CxStringTrHelperEx& keys, int nCount);
    // The risk-group keys of a row: its ReportName, and whether the group is one of the two or four
    // the form's totals sum.
    void SetGroupKeys(CxStringTrHelperEx& keys, int nClientType, bool bPartnerKey, bool bTotalKey) const;

    int m_nIDU = -1, m_nPartners = -1, m_nFamily = -1, m_nChildren = -1;
};
