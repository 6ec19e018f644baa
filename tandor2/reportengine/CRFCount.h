#pragma once
// The summary columns that count clients and contacts. Each detail row stands for one client; a
// summary cell counts the distinct non-zero ids its rows bring (value kind 1, as a share with 3)
// or sums the contacts.

#include "tandor2/reportengine/CRFColumn.h"

// All clients, or with a sex only those of it (the others read as NULL, never counted).
class CRF_Clients : public CRF_Column {
public:
    CRF_Clients();
    int GetValueKind() override { return 1; }
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
    void AddTableSteps(CRepBaseData& data, ReportTableSteps& steps) override;
    void AddToGroupBy(CSimpleSelect& select, CRepBaseData& data) override;
    double GetValue() override;
    // "1" for a client counted here, nothing for one of another sex.
    CString GetDetValue() override;
    int GetGroupID() override { return -1; }
    LPCTSTR GetSumTitle() override { return nullptr; }

protected:
    CRF_Clients(const CRFInfo& info, int nSex);

private:
    int m_nSex;
};

class CRF_ClientsProc : public CRF_Clients {
public:
    CRF_ClientsProc();
    int GetValueKind() override { return 3; }
};

class CRF_ClientsMan : public CRF_Clients {
public:
    CRF_ClientsMan();
};

class CRF_ClientsWoman : public CRF_Clients {
public:
    CRF_ClientsWoman();
};

class CRF_ClientsTrans : public CRF_Clients {
public:
    CRF_ClientsTrans();
};

// Persons: the cards of one global client with one birth year and sex count once. The key is
// ((gROWID × 300) + year) × 11 + sex in 64 bits: in 32 bits it wraps for large gROWIDs and
// different persons would fall together.
class CRF_UniqClients : public CRF_Column {
public:
    CRF_UniqClients();
    int GetValueKind() override { return 1; }
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
    int Bind(CxResult* pResult) override;
    // The person key; exact as a double (below 2^53 for every 32-bit gROWID).
    double GetValue() override;
    CString GetDetValue() override { return u"1"; }
    int GetGroupID() override { return -1; }
    LPCTSTR GetSumTitle() override { return nullptr; }

    static long long PersonKey(long long nGlobalID, int nBirthYear, int nSex);

protected:
    explicit CRF_UniqClients(const CRFInfo& info);
    void OnRow() override;

private:
    int m_nYearColumn = -1;
    int m_nSexColumn = -1;
    long long m_nKey = 0;
};

class CRF_UniqClientsProc : public CRF_UniqClients {
public:
    CRF_UniqClientsProc();
    int GetValueKind() override { return 3; }
};

// Contacts: the base rows' visits, summed.
class CRF_Visits : public CRF_Column {
public:
    CRF_Visits();
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
    // The base table's own column: no client table.
    void AddTableSteps(CRepBaseData&, ReportTableSteps&) override {}
    double GetValue() override;
    int GetGroupID() override { return -1; }
    LPCTSTR GetSumTitle() override { return nullptr; }

protected:
    void OnRow() override;
};
