#pragma once
// The client attribute fields: codes, sex, age group, new or regular client, drug use, marital
// status, treatment, the AIDS centre, vulnerable groups and health status, one row per client:
// the card's own attributes from the clients table, the others from the client table valid at the
// report's end date (CRepBaseData::JoinClientColumn).

#include "pelmarlib/core/CxOleDateTime.h"
#include "tandor2/reportengine/CRFColumn.h"

#include <memory>
#include <unordered_map>

class CAgeGroups;

// The age at the report's end in the configuration's age groups. A birth year of 0 gives the
// calendar year as the age, which falls into "Возраст не определен".
class CRF_AgeGroup : public CRF_Column {
public:
    CRF_AgeGroup();
    ~CRF_AgeGroup() override;
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
    // Builds the age-group table once.
    virtual void Prepare();

protected:
    explicit CRF_AgeGroup(const CRFInfo& info);
    // Takes the table; group ids are the groups' places in it, counted from 1.
    void SetGroups(std::unique_ptr<CAgeGroups> groups);
    void OnRow() override;

    std::unique_ptr<CAgeGroups> m_pGroups;

private:
    std::unordered_map<LONG, int> m_places;
    CxOleDateTime m_dtEnd;
};

// One group per year of age from -1 to 69, then 70 and more, then the unknown age.
class CRF_AgeGroup2 : public CRF_AgeGroup {
public:
    CRF_AgeGroup2();
    void Prepare() override;
};

class CRF_ChildCount : public CRF_Column {
public:
    CRF_ChildCount();
    double GetValue() override;
    int GetGroupID() override { return -1; }
    LPCTSTR GetSumTitle() override { return u""; }

protected:
    void OnRow() override;
};

// A raw text column of the client table, read at each call; never groups summary rows.
class CRF_OLDClientCode : public CRF_Column {
public:
    CRF_OLDClientCode();
    CString GetDetValue() override { return RawText(m_nColumn); }
    double GetValue() override { return -1; }
    int GetGroupID() override { return -1; }
    LPCTSTR GetSumTitle() override { return nullptr; }

protected:
    using CRF_Column::CRF_Column;
};

// The global client code; as a grouping field it groups the records of one code together.
class CRF_ClientCode : public CRF_OLDClientCode {
public:
    CRF_ClientCode();
    CString GetDetValue() override;
    void AddToGroupBy(CSimpleSelect& select, CRepBaseData& data) override;

private:
    bool m_bClip;
};

class CRF_Sex : public CRF_Column {
public:
    CRF_Sex();

protected:
    void OnRow() override;
};

// First statement within the report's dates, both ends included.
class CRF_NewClient : public CRF_Column {
public:
    CRF_NewClient();
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
    void AddTableSteps(CRepBaseData& data, ReportTableSteps& steps) override;
    double GetValue() override;

protected:
    void OnRow() override;

private:
    CRFText m_new{u"Новый клиент", u"msgNewClient"};
    CRFText m_old{u"Старый клиент", u"msgNotNewClient"};
};

// Served in each of the twelve months ending at the report's end.
class CRF_RegClients : public CRF_Column {
public:
    CRF_RegClients();
    int GetValueKind() override { return 3; }
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
    // The regular client's id, 0 for any other.
    double GetValue() override;
    LPCTSTR GetSumTitle() override;

protected:
    void OnRow() override;

private:
    CString m_sSumTitle;
    CRFText m_yes{u"Да", u"msgYes"};
    CRFText m_no{u"Нет", u"msgNo"};
    CRFText m_regular{u"Регулярный клиент", u"msgRegual"};
    CRFText m_nonRegular{u"Не регулярный", u"msgNonReg"};
};

// The drug type of the client's main drug; a drug id that names no drug row reads as no data.
class CRF_DrugMain : public CRF_Column {
public:
    CRF_DrugMain();
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;

protected:
    CRF_DrugMain(const CRFInfo& info, LPCTSTR pszAlias, LPCTSTR pszClientColumn);
    void OnRow() override;

private:
    LPCTSTR m_pszAlias;
    LPCTSTR m_pszClientColumn;
    CRFText m_noData{u"Нет данных", u"msgNoData"};
};

class CRF_DrugSec : public CRF_DrugMain {
public:
    CRF_DrugSec();
};

class CRF_DrugFreq : public CRF_Column {
public:
    CRF_DrugFreq();

protected:
    void OnRow() override;

private:
    CRFText m_noData{u"Нет данных", u"msgNotData"};
};

class CRF_MaritalStatus : public CRF_Column {
public:
    CRF_MaritalStatus();

protected:
    void OnRow() override;

private:
    CRFText m_notFilled{u"Не заполнена", u"msgNotFilled"};
};

class CRF_ON_ART : public CRF_Column {
public:
    CRF_ON_ART();
    double GetValue() override;

protected:
    void OnRow() override;

private:
    CRFText m_on{u"Принимает АРТ", u"msgClientART"};
    CRFText m_off{u"Не принимает АРТ", u"msgNotClientART"};
};

// Registered by the report's end date; the date '0000-00-00' is no registration.
class CRF_RegWithAIDSCenter : public CRF_Column {
public:
    CRF_RegWithAIDSCenter();
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;

protected:
    void OnRow() override;

private:
    CRFText m_on{u"Зарегистрирован с СПИД-центре", u"msgRegisteredOnAIDS"};
    CRFText m_off{u"Не зарегистрирован в СПИД-центре", u"msgNotRegisteredOnAIDS"};
};

// The vulnerable group at the report's end (RISKGROUP); as a grouping field it groups by it.
class CRF_RiskGroup : public CRF_Column {
public:
    CRF_RiskGroup();
    void AddToGroupBy(CSimpleSelect& select, CRepBaseData& data) override;

protected:
    using CRF_Column::CRF_Column;
    void OnRow() override;

private:
    CRFText m_notFilled{u"Не заполнена", u"msgNotFilled"};
};

class CRF_RiskGroup2 : public CRF_RiskGroup {
public:
    CRF_RiskGroup2();
};

// A column of the client's health row of one disease (table healthstatus, joined per disease).
class CRF_HealthStatus : public CRF_Column {
public:
    void AddToSelect(CSimpleSelect& select, CRepBaseData& data) override;
    double GetValue() override { return -1; }
    int GetGroupID() override { return -1; }
    LPCTSTR GetSumTitle() override { return u""; }

protected:
    CRF_HealthStatus(const CRFInfo& info, int nDisease, const CString& alias);
    // The select term without its alias.
    virtual CString Term(const CString& table) = 0;

    int m_nDisease;
};

// The year treatment started, of HIV/AIDS.
class CRF_HealthStatusYear : public CRF_HealthStatus {
public:
    CRF_HealthStatusYear();
    CString GetDetValue() override { return RawText(m_nColumn); }

protected:
    CString Term(const CString& table) override;
};

// One state bit of one disease; the factory makes one field per disease and state.
class CRF_HealthStatusFlag : public CRF_HealthStatus {
public:
    CRF_HealthStatusFlag(int nDisease, int nState);
    CString GetFieldTitle() override;

protected:
    CString Term(const CString& table) override;
    void OnRow() override;

private:
    int m_nState;
    CRFText m_yes{u"Да", u"msgGen_da_1313202893"};
    CRFText m_no{u"Нет", u"msgGen_net_378292376"};
};
