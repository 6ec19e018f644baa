#pragma once
// The visit summary the benchmarks build over a period: four detail columns and three summary
// columns, the preset a user would pick for a year's summary.

#include "tandor2/reports/CRepVisitsDoc.h"

namespace reportbench {

class VisitSummaryReport : public CRep_Tandor_VisSummary {
public:
    VisitSummaryReport(const CxOleDateTime& start, const CxOleDateTime& end) : m_start(start), m_end(end) {
        OnInitColumns();
    }
    CRepBaseData* CreateReportData() override { return new CRepVisitsRunData(nullptr, m_start, m_end); }
    BOOL CheckReportKind() override {
        auto& preset = RunData()->m_visitPreset;
        for (int id : {20418, 7347, 7732, 1811})
            preset.Detailed.Add(id);
        for (int id : {7347, 7346, 1563})
            preset.Summary.Add(id);
        return TRUE;
    }

private:
    CxOleDateTime m_start, m_end;
};

} // namespace reportbench
