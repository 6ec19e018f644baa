#pragma once
// "Расширенный отчет по консультациям": the consultation and referral events of the period by
// year, item, region, town, risk group and sex, with the six outcome sums.

#include "tandor2/reports/CRepYearTable.h"

class CRepNewConsult : public CRepYearTable {
    DECLARE_DYNCREATE(CRepNewConsult)
public:
    ~CRepNewConsult() override;
    CString GetReportTitle() override;
    void OnGenerateReport(CAccStringT& html) override;
};
