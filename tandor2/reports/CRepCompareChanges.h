#pragma once
// "Сравнение загрузок": two loads of one subordinate organisation's exchange packages compared for
// the statements dated before a chosen day: the statements only one load has, and the statements
// whose checksum differs with the visits that differ.

#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/html/CRepDoc.h"
#include "pelmarlib/lists/CxTreeCtrl.h"

constexpr UINT IDD_REP_COMPARE_CHANGES = 7397;
constexpr UINT IDC_COMPARE_DAY = 5138;
constexpr UINT IDC_COMPARE_TREE = 5004;
constexpr UINT IDC_COMPARE_HTML = 5166;
constexpr UINT IDC_COMPARE_BUILD = 5412;
constexpr UINT IDR_COMPARE_TEMPLATE = 7407;

class CRepCompareChangesDoc : public CRepDoc {
    DECLARE_DYNCREATE(CRepCompareChangesDoc)
public:
    CString GetReportTitle() override;
};

class CRepCompareChanges : public CRepView {
    DECLARE_DYNCREATE(CRepCompareChanges)
public:
    // At most this many statements a block lists.
    static constexpr int kMaxRows = 500;

    CRepCompareChanges();

    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;
    void OnInitialUpdate() override;
    // The last compared page, for printing and export.
    CString GenerateHTML() override;

    void OnBnClickedBuild();
    // The page of the two loads of the organisation (its code) before the day.
    CString BuildPage(int nLoad1, int nLoad2, const CString& orgCode, const CxOleDateTime& day);

    CxTreeCtrl m_tree;
    CxOleDateTime m_dtDay;
    CString m_sLastPage;

protected:
    void FillTree();

    DECLARE_MESSAGE_MAP()
};
