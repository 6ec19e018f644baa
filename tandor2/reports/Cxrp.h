#pragma once
// The columns of the visit reports. Each column knows its id, title and usage, adds itself to the
// report's SELECT over "_cache_fast" joined with "_cache_clients", and reads the current result
// row as a cell text, a number and a grouping key. The fixed columns form the catalogue the
// version 1 presets name by id; the count columns of materials, months and the year are made by
// the documents for each run.

#include "pelmarlib/core/CAgeGroups.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "tandor2/reportengine/TownRegions.h"

#include <functional>
#include <memory>

class CSimpleSelect;
class CRepBaseData;
class CRepVisitsRunData;

// Usage bits.
enum : int { kCxrpDetailed = 1, kCxrpSummary = 2, kCxrpCount = 4 };

class Cxrp {
public:
    Cxrp() = default;
    Cxrp(const Cxrp&) = delete;
    Cxrp& operator=(const Cxrp&) = delete;

    virtual ~Cxrp();
    virtual int IsRepeatedRow() { return 0; }
    virtual CString GetCellClass() { return u"d"; }
    virtual int GetID() = 0;
    virtual CString GetTitle() = 0;
    virtual int GetUsage() = 0;
    // bDetail 1: one row per client; 0: the summary's aggregation.
    virtual int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) = 0;
    virtual CString GetFieldName() { return CString(); }
    virtual CString GetDetValue() = 0;
    virtual double GetValue() = 0;
    virtual CString GetSumTitle() = 0;
    virtual int GetKey() = 0;
    virtual CString GetComment() { return CString(); }
    virtual int OnPreQuery(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData);
    // The step that builds the cache tables the column reads, run before the run's statements on
    // the connection of its data, which may be another than the run's; empty for none.
    virtual std::function<void(CRepBaseData&)> CacheTablesStep() { return {}; }
    // Whether the column reads the client's first statement (its point, worker or date).
    virtual bool ReadsFirstVisit() const { return false; }

    // Binds the column to a result (null: none) and forgets what it read from the one before: a
    // new result may have its columns elsewhere and reuse the fetch ids.
    void Bind(CxResult* pResult);

    // Not owned.
    CxResult* m_pResult = nullptr;

protected:
    // Counts the bindings, so per-row state of one result is not taken for another's.
    int m_nBinding = 0;
    // Integer reads through the two caches: the position is looked up once, the value once per
    // row; a missing column or NULL reads 0, and the first cache gives -1 with no result bound.
    LONG ReadInt(LPCTSTR pszName);
    LONG ReadInt2(LPCTSTR pszName);
    // The empty text when the column is absent.
    CString ReadText(LPCTSTR pszName);

private:
    struct Cache {
        LONG nPos = -1;
        LONG nValue = 0;
        int nRow = -1;
        CString name;
    };
    LONG Read(Cache& cache, LPCTSTR pszName);
    Cache m_first;
    Cache m_second;
    // The position of the last text column read, looked up once per binding.
    CString m_textName;
    LONG m_nTextPos = -2;
};

// A count as shown in a cell: "12" for 12.0, "&nbsp;" for 0.
CString CountText(double value);

// ---- the fixed columns, in catalogue order

class CxrpRiscGroup : public Cxrp {
public:
    int GetID() override { return 7346; }
    CString GetTitle() override;
    int GetUsage() override { return 3; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    std::function<void(CRepBaseData&)> CacheTablesStep() override;
    CString GetFieldName() override { return u"nClientType"; }
    CString GetDetValue() override;
    double GetValue() override { return 0; }
    CString GetSumTitle() override { return GetDetValue(); }
    int GetKey() override { return ReadInt(u"nClientType"); }
};

class CxrpSex : public Cxrp {
public:
    int GetID() override { return 7347; }
    CString GetTitle() override;
    int GetUsage() override { return 3; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetFieldName() override { return u"nSex"; }
    CString GetDetValue() override;
    double GetValue() override { return 0; }
    CString GetSumTitle() override;
    int GetKey() override { return ReadInt(u"nSex"); }
};

// The age at the end of the run's period.
class _CxrpAgeBase : public Cxrp {
public:
    CString GetCellClass() override { return u"num"; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    double GetValue() override { return 0; }
    CString GetComment() override;

protected:
    LONG Age();
    LONG m_nAge = 0;
    CRepVisitsRunData* m_pData = nullptr;
    CString m_text;
};

class CxrpAge2 : public _CxrpAgeBase {
public:
    int GetID() override { return 5129; }
    CString GetTitle() override;
    int GetUsage() override { return 1; }
    CString GetDetValue() override;
    CString GetSumTitle() override;
    int GetKey() override { return -1; }
};

class _CxrpAgeGroupBase : public _CxrpAgeBase {
public:
    int GetUsage() override { return 3; }
    CString GetDetValue() override;
    CString GetSumTitle() override { return GetDetValue(); }
    int GetKey() override;

protected:
    std::unique_ptr<CAgeGroups> m_pGroups;
};

class CxrpAgeGroup : public _CxrpAgeGroupBase {
public:
    CxrpAgeGroup();
    int GetID() override { return 7732; }
    CString GetTitle() override;
};

class CxrpAgeGroup2 : public _CxrpAgeGroupBase {
public:
    CxrpAgeGroup2();
    int GetID() override { return 7776; }
    CString GetTitle() override;
};

class CxrpClientOLDID : public Cxrp {
public:
    int GetID() override { return 20418; }
    CString GetTitle() override;
    int GetUsage() override { return 1; }
    CString GetCellClass() override { return u"cl"; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetDetValue() override;
    double GetValue() override { return 0; }
    CString GetSumTitle() override { return CString(); }
    int GetKey() override { return -1; }

private:
    CRepVisitsRunData* m_pData = nullptr;
};

class CxrpClients : public Cxrp {
public:
    int GetID() override { return 1563; }
    CString GetTitle() override;
    int GetUsage() override { return 4; }
    CString GetCellClass() override { return u"num"; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetDetValue() override { return CString(); }
    double GetValue() override { return ReadInt(u"nClients"); }
    CString GetSumTitle() override { return CString(); }
    int GetKey() override { return -1; }
};

class CxrpRegion : public Cxrp {
public:
    int GetID() override { return 6841; }
    CString GetTitle() override;
    int GetUsage() override { return 3; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetFieldName() override { return u"nRegionDataID"; }
    CString GetDetValue() override { return ReadText(u"cOrganization"); }
    double GetValue() override { return 0; }
    CString GetSumTitle() override { return ReadText(u"cOrganization"); }
    int GetKey() override { return ReadInt(u"nRegionDataID"); }
};

class CxrpVisits : public Cxrp {
public:
    int GetID() override { return 1811; }
    CString GetTitle() override;
    int GetUsage() override { return 5; }
    CString GetCellClass() override { return u"num"; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetDetValue() override { return CountText(ReadInt(u"nVisits")); }
    double GetValue() override { return ReadInt(u"nVisits"); }
    CString GetSumTitle() override { return CString(); }
    int GetKey() override { return -1; }
};

class CxrpSecondary : public Cxrp {
public:
    int GetID() override { return 6630; }
    CString GetTitle() override;
    int GetUsage() override { return 3; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetFieldName() override { return u"bSecondary"; }
    CString GetDetValue() override;
    double GetValue() override { return ReadInt(u"bSecondary"); }
    CString GetSumTitle() override;
    int GetKey() override { return ReadInt(u"bSecondary") != 0 ? 1 : 0; }
};

class CxrpPDI : public Cxrp {
public:
    int GetID() override { return 5152; }
    CString GetTitle() override;
    int GetUsage() override { return 3; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetFieldName() override { return u"bPDI"; }
    CString GetDetValue() override;
    double GetValue() override { return ReadInt(u"bPDI"); }
    CString GetSumTitle() override;
    int GetKey() override { return ReadInt(u"bPDI") != 0 ? 1 : 0; }
};

class CxrpFirstPOU : public Cxrp {
public:
    bool ReadsFirstVisit() const override { return true; }
    int GetID() override { return 5166; }
    CString GetTitle() override;
    int GetUsage() override { return 3; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetFieldName() override { return u"nFirstWorkPlace"; }
    CString GetDetValue() override;
    double GetValue() override { return 0; }
    CString GetSumTitle() override { return ReadText(u"cWorkPlace"); }
    int GetKey() override { return ReadInt(u"nFirstWorkPlace"); }

private:
    CRepVisitsRunData* m_pData = nullptr;
};

class CxrpFirstPOUType : public Cxrp {
public:
    bool ReadsFirstVisit() const override { return true; }
    int GetID() override { return 5644; }
    CString GetTitle() override;
    int GetUsage() override { return 3; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetFieldName() override { return u"nWorkPlaceType"; }
    CString GetDetValue() override;
    double GetValue() override { return 0; }
    CString GetSumTitle() override;
    int GetKey() override { return ReadInt(u"nWorkPlaceType"); }
};

class CxrpFirstVisitDate : public Cxrp {
public:
    bool ReadsFirstVisit() const override { return true; }
    int GetID() override { return 5138; }
    CString GetTitle() override;
    int GetUsage() override { return 1; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetDetValue() override;
    double GetValue() override { return 0; }
    CString GetSumTitle() override { return CString(); }
    int GetKey() override { return -1; }
};

class CxrpComment : public Cxrp {
public:
    int GetID() override { return 5114; }
    CString GetTitle() override;
    int GetUsage() override { return 1; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetDetValue() override { return ReadText(u"cComment"); }
    double GetValue() override { return 0; }
    CString GetSumTitle() override { return CString(); }
    int GetKey() override { return -1; }
};

class CxrpDrugType : public Cxrp {
public:
    int GetID() override { return 6777; }
    CString GetTitle() override;
    int GetUsage() override { return 3; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetFieldName() override { return u"nDrugType"; }
    CString GetDetValue() override;
    double GetValue() override { return 0; }
    CString GetSumTitle() override;
    int GetKey() override { return ReadInt(u"nDrugType"); }
};

class CxrpDrugFreq : public Cxrp {
public:
    int GetID() override { return 7341; }
    CString GetTitle() override;
    int GetUsage() override { return 3; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetFieldName() override { return u"nDrugUseFreq"; }
    CString GetDetValue() override;
    double GetValue() override { return 0; }
    CString GetSumTitle() override;
    int GetKey() override { return ReadInt(u"nDrugUseFreq"); }
};

// A column of the latest social status at the end of the period, titled from an enumeration.
class _CxrpSocialBase : public Cxrp {
public:
    int GetUsage() override { return 3; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetDetValue() override;
    double GetValue() override { return 0; }
    CString GetSumTitle() override { return GetDetValue(); }
    int GetKey() override { return ReadInt(GetFieldName()); }

protected:
    virtual CString EnumTitle(int nValue, LPCTSTR pszDefault) = 0;
};

class CxrpEploymentStatus : public _CxrpSocialBase {
public:
    int GetID() override { return 1475; }
    CString GetTitle() override;
    CString GetFieldName() override { return u"nEploymentStatus"; }

protected:
    CString EnumTitle(int nValue, LPCTSTR pszDefault) override;
};

class CxrpEducationLevel : public _CxrpSocialBase {
public:
    int GetID() override { return 1377; }
    CString GetTitle() override;
    CString GetFieldName() override { return u"nEducationLevel"; }

protected:
    CString EnumTitle(int nValue, LPCTSTR pszDefault) override;
};

class CxrpPlaceOfLiving : public _CxrpSocialBase {
public:
    int GetID() override { return 1394; }
    CString GetTitle() override;
    CString GetFieldName() override { return u"nPlaceOfLiving"; }

protected:
    CString EnumTitle(int nValue, LPCTSTR pszDefault) override;
};

class CxrpPOSH : public Cxrp {
public:
    int GetID() override { return 20422; }
    CString GetTitle() override;
    int GetUsage() override { return 2; }
    CString GetCellClass() override { return CString(); }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    int OnPreQuery(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    // Whether the row's client is the previous row's; asked once per row, in row order.
    int IsRepeatedRow() override;
    CString GetDetValue() override { return ReadText(m_sName); }
    double GetValue() override { return -1; }
    CString GetSumTitle() override { return ReadText(m_sName); }
    int GetKey() override { return ReadInt(u"nPoshID"); }

private:
    CString m_sName = u"cPoshName";
    int m_nRowSeen = -1;
    int m_nBindingSeen = -1;
    LONG m_nClient = -1;
    bool m_bRepeated = false;
};

// The service point of the visit, joined as "VisitPlace": the first-point columns join the
// client's first point as "WorkPlace", and one summary may hold columns of both.
class CxrpTOWN : public Cxrp {
public:
    int GetID() override { return 20456; }
    CString GetTitle() override;
    int GetUsage() override { return 2; }
    CString GetCellClass() override { return CString(); }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetDetValue() override { return CString(); }
    double GetValue() override { return -1; }
    CString GetSumTitle() override;
    int GetKey() override;

    TownNameMap m_towns;
};

class CxrpOBL : public Cxrp {
public:
    int GetID() override { return 20457; }
    CString GetTitle() override;
    int GetUsage() override { return 2; }
    CString GetCellClass() override { return CString(); }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetDetValue() override { return CString(); }
    double GetValue() override { return -1; }
    CString GetSumTitle() override;
    int GetKey() override;

    TownToRegionMap m_townToRegion;
    TownNameMap m_regionNames;
};

// ---- the count columns the documents make

class CxrpMat : public Cxrp {
public:
    explicit CxrpMat(int nCode);
    int GetID() override { return -1; }
    CString GetTitle() override { return m_sTitle; }
    int GetUsage() override { return 5; }
    CString GetCellClass() override { return u"num"; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetDetValue() override { return CountText(GetValue()); }
    double GetValue() override { return ReadInt(m_sColumn); }
    CString GetSumTitle() override { return m_sTitle; }
    int GetKey() override { return m_nCode; }

    CString m_sTitle;
    int m_nCode;
    CString m_sColumn;
};

class CxrpMonth : public Cxrp {
public:
    // Any day of the month.
    explicit CxrpMonth(const CxOleDateTime& month);
    int GetID() override { return -1; }
    CString GetTitle() override { return m_sTitle; }
    int GetUsage() override { return 5; }
    CString GetCellClass() override { return u"num"; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetDetValue() override { return CountText(GetValue()); }
    double GetValue() override { return ReadInt(m_sColumn); }
    CString GetSumTitle() override { return m_sTitle; }
    int GetKey() override { return -1; }
    CString GetComment() override;

    CString m_sTitle;
    CString m_sColumn;
    CxOleDateTime m_month;
};

class CxrpVisitYear : public Cxrp {
public:
    int GetID() override { return 20420; }
    CString GetTitle() override;
    int GetUsage() override { return 2; }
    int AddToSelect(int bDetail, CSimpleSelect& select, CRepVisitsRunData* pData) override;
    CString GetDetValue() override { return CString(); }
    double GetValue() override { return 0; }
    CString GetSumTitle() override;
    int GetKey() override { return ReadInt(u"nYear"); }
};
