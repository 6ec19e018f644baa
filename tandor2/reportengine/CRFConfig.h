#pragma once
// The fields the catalogue makes from the material types and from the configuration's referral
// types and services: a quantity (summed) and the clients who received it (distinct ids), read
// from the per-row sum tables of the report data, joined to the base table by its ROWID.

#include "tandor2/reportengine/CRepField.h"

// Materials (flag 0: the low 24 bits of the id are the material type) or consultation outcomes
// (flag 1: referral type × 2049 + outcome flag).
class CRF_Config : public CRepField {
public:
    CRF_Config(int nFieldID, const CString& title, int nFlag, int nParentID)
        : m_nFieldID(nFieldID), m_sTitle(title), m_nParentID(nParentID), m_nFlag(nFlag) {}
    int GetFieldID() override { return m_nFieldID; }
    int GetParentID() override { return m_nParentID; }
    CString GetFieldTitle() override { return m_sTitle; }
    CString GetColumnName() override { return m_sAlias; }
    int Bind(CxResult* pResult) override;
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
    void AddTableSteps(CRepBaseData& data, ReportTableSteps& steps) override;
    double GetValue() override;
    CString GetDetValue() override;
    int GetGroupID() override { return -1; }
    LPCTSTR GetSumTitle() override { return u""; }
    int GetUsage() override { return rfuDetailed | rfuSumCols; }

protected:
    // The select term over the sum table's columns: a sum, or the client id when any is non-zero.
    virtual bool CountsClients() const { return false; }
    void Read();

    int m_nFieldID;
    CString m_sTitle;
    CString m_sDisplay;
    int m_nValue = 0;
    CString m_sAlias;
    int m_nParentID;
    int m_nFlag;
};

class CRF_ConfigCC : public CRF_Config {
public:
    using CRF_Config::CRF_Config;
    CString GetFieldTitle() override;
    int GetValueKind() override { return 1; }

protected:
    bool CountsClients() const override { return true; }
};

// A service of the configuration with its sub-services (flag 1: its clients).
class CRF_Config_Services : public CRF_Config {
public:
    using CRF_Config::CRF_Config;
    int GetValueKind() override { return m_nFlag; }
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
    void AddTableSteps(CRepBaseData& data, ReportTableSteps& steps) override;
};

// The members of a material group: the types whose xMaterialType value is the group, in the
// enumeration's order; none for a type that is not a group.
std::vector<int> MaterialGroupMembers(int nGroup);
