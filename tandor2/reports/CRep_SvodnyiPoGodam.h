#pragma once
// "Сводный отчет по годам": the distinct clients served in the period by year, region, town,
// client group and sex.

#include "tandor2/reports/CRepYearTable.h"

class CRep_SvodnyiPoGodam : public CRepYearTable {
    DECLARE_DYNCREATE(CRep_SvodnyiPoGodam)
public:
    CString GetReportTitle() override;
    void OnGenerateReport(CAccStringT& html) override;
};
