#pragma once
// "Отчет для QOLT": the outside organisation's quarterly indicator form over the chosen
// organisations. The counting and the form come with their own change; until then the window opens
// with its period and tree and builds an empty page.

#include "tandor2/reports/CTandorReport_Dialog.h"

constexpr UINT IDD_REP_QOLTR = 6922;
constexpr UINT IDC_REP_QOLTR_FROM_START = 6863;

class CRepQoltr : public CTandorReport_Dialog {
    DECLARE_DYNAMIC(CRepQoltr)
public:
    CRepQoltr();
    ~CRepQoltr() override;

    void BuildReport(CAccStringT& acc, BHTMLPARAM& param) override;
    CString GetReportTitle() override;
};
