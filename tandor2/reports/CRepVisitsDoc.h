#pragma once
// The visit report documents, all shown in CRepVisitsView: the plain visit report, new clients,
// regular clients (twelve whole months), the visit summary with a count column per month, and the
// summary by years (clients per combination of the summary columns and the year). Only the visit
// summary has a command (6938); the others open by class name.

#include "tandor2/reports/CRepVisitsBaseDoc.h"

#include <map>
#include <utility>
#include <vector>

class CRepVisitsDoc : public CRepVisitsBaseDoc {
    DECLARE_DYNCREATE(CRepVisitsDoc)
public:
    CString GetReportTitle() override;
};

class CRepVisitsNewDoc : public CRepVisitsDoc {
    DECLARE_DYNCREATE(CRepVisitsNewDoc)
public:
    CString GetReportTitle() override;
    // Clients whose first visit lies in the period, at a chosen point, of the chosen worker.
    void RestrictClients(CSimpleSelect& select) override;
    bool ReadsFirstVisits() const override { return true; }
};

class CRepVisitsRegDoc : public CRepVisitsDoc {
    DECLARE_DYNCREATE(CRepVisitsRegDoc)
public:
    CString GetReportTitle() override;
    // The twelve whole months that end with the month of the period end.
    void OnPreparePeriod() override;
    // The user sets only the period end.
    void OnInitColumns() override;
    // Clients with visits in each of the twelve months.
    void RestrictClients(CSimpleSelect& select) override;
};

class CRep_Tandor_VisSummary : public CRepVisitsDoc {
    DECLARE_DYNCREATE(CRep_Tandor_VisSummary)
public:
    CString GetReportTitle() override;
    // A count column per month of the period in place of the material columns.
    void OnLoadMat() override;
    bool ReadsLineTable() const override { return false; }
};

class CRep_SvodnyiOtchetPoGodam : public CRepVisitsDoc {
    DECLARE_DYNCREATE(CRep_SvodnyiOtchetPoGodam)
public:
    CRep_SvodnyiOtchetPoGodam();
    CString GetReportTitle() override;
    void OnLoadMat() override;
    bool ReadsLineTable() const override { return false; }
    int OnPrepareSelect(CSimpleSelect& select) override;
    int OnRow() override;
    // The rows of the summary table, ordered by their keys.
    void OnPreFinalHTML(int n1, int n2, CAccStringT& acc) override;

    // Rows per combination of the summary keys, in key order.
    std::map<std::vector<long>, int> m_yearTable;
    // (position among the run columns, key) to the group title of the first row that had it.
    std::map<std::pair<int, int>, CString> m_groupTitles;
};
