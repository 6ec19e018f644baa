#pragma once
// Report fields: one selectable column or grouping of the configurable report each. A field adds
// its terms and joins to the report's SELECT over the run's cache tables, then reads its value
// from the current row of the result. Field ids are what presets store, so they stay stable.
// The catalogue (CRFList) holds one object of every field: the folders, the registered field
// classes (one static factory each, group 22046) and the fields made from the material types and
// the configuration's services and referral types.

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CxArray.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class CRepBaseData;
class CSimpleSelect;
class CStringArrayX;
class CxResult;

// Cache tables to build side by side before a report's statement is put together, each a step on a
// data object of its own (CRepBaseData::BuildInParallel), by a key that names the table, so two
// fields reading one table build it once.
using ReportTableSteps = std::map<std::string, std::function<void(CRepBaseData&)>>;

// The preset-editor pages a field is offered on.
enum : int {
    rfuSumRows = 1,  // groups summary rows
    rfuDetailed = 4, // a column of the detailed report
    rfuSumCols = 8,  // a counted or summed summary column
    rfuGroup = 16,   // a grouping field
};

// Field ids.
enum : int {
    rfFolderBit = 0x2000000,
    rfClientBaseInfo = 0x2000001,
    rfClientSocGroup = 0x2000002,
    rfClientDrugAndZT = 0x2000003,
    rfClientSocRiskBeh = 0x2000004,
    rfPOIInfo = 0x2000005,
    rfMaterials = 0x2000006,
    rfMaterialClients = 0x2000007,
    rfReferrals = 0x2000008,
    rfReferralClients = 0x2000009,
    rfServices = 0x200000A,
    rfServiceClients = 0x200000B,
    rfHealthStatus = 0x200000C,
    rfMaterialSum = 0x4000000,
    rfMaterialCli = 0x5000000,
    rfReferralSum = 0x8000000,
    rfReferralCli = 0x9000000,
    rfReferralFolder = 0xA000000,
    rfReferralCliFolder = 0xB000000,
    rfServiceSum = 0x10000000,
    rfServiceCli = 0x11000000,
    rfHealth = 0x20000000,
};

// A referral field's type: referral type × 2049 + outcome flag (every flag is below 2049).
constexpr int kReferralIDFactor = 2049;

class CRepField {
public:
    CRepField() = default;
    virtual ~CRepField();
    CRepField(const CRepField&) = delete;
    CRepField& operator=(const CRepField&) = delete;

    // Flag 1: the values are ids counted once each (0 not counted); flag 2: shown as a share of the
    // total; 0: summed.
    virtual int GetValueKind() { return 0; }
    // The reference "<sup>N</sup>" of the field's note in the report's footnotes, or empty.
    virtual CString GetFootnote(CStringArrayX& footnotes);
    virtual int Bind(CxResult* pResult);
    virtual int GetFieldID() = 0;
    virtual CString GetColumnName() = 0;
    virtual CString GetFieldTitle() = 0;
    virtual void AddToSelect(CSimpleSelect& select, CRepBaseData& data) = 0;
    virtual void AddToGroupBy(CSimpleSelect& select, CRepBaseData& data);
    // The tables AddToSelect will ask for that no other table waits on; none by default.
    virtual void AddTableSteps(CRepBaseData& data, ReportTableSteps& steps) {}
    virtual double GetValue() { return 0; }
    virtual CString GetDetValue() { return CString(); }
    virtual int GetGroupID() { return 0; }
    // Null for a field that never groups rows.
    virtual LPCTSTR GetSumTitle() { return u""; }
    virtual CString GetCellClass() { return u"num"; }
    virtual int GetUsage() { return 0; }
    virtual int GetParentID() { return 0; }

protected:
    // True once per row of the bound result: the caller then reads the column and caches it.
    bool IsNewRow();

    CxResult* m_pResult = nullptr;
    int m_nFetchID = -1;
    int m_nColumn = -1;
};

// A folder of the catalogue: never bound or queried.
class CRepField_Parent : public CRepField {
public:
    CRepField_Parent(int nFieldID, int nParentID, const CString& title)
        : m_nFieldID(nFieldID), m_nParentID(nParentID), m_sTitle(title) {}
    int GetFieldID() override { return m_nFieldID; }
    int GetParentID() override { return m_nParentID; }
    CString GetFieldTitle() override { return m_sTitle; }
    CString GetColumnName() override { return CString(); }
    void AddToSelect(CSimpleSelect&, CRepBaseData&) override {}
    int GetUsage() override { return 0; }

private:
    int m_nFieldID;
    int m_nParentID;
    CString m_sTitle;
};

using CRepFieldArray = CxObjArray<CRepField*>;

// The nodes a preset-editor page lists, in catalogue order: the fields offered on it (usage bits)
// and, except on the grouping page, the groups above them however deep, each once.
std::vector<CRepField*> GetPageNodes(const CRepFieldArray& fields, int nUsage);

// The factory of a registered field class: a static object named after the class that joins group
// 22046 in the start-up pass.
class CDeclare_CRF_Field : public CSelfRegisterObject {
    DECLARE_DYNAMIC(CDeclare_CRF_Field)
public:
    explicit CDeclare_CRF_Field(LPCTSTR pszFieldClass) : m_pszFieldClass(pszFieldClass) {}
    void Init(int bFirstPass) override;
    // Appends the class's field or fields.
    virtual void CreateFields(CRepFieldArray& fields) = 0;
    LPCTSTR GetFieldClass() const { return m_pszFieldClass; }

private:
    LPCTSTR m_pszFieldClass;
};

// The registered field classes in catalogue order. Static objects of several files are built in an
// order C++ does not fix, so the catalogue orders the factories by this list; a factory not in it
// comes after them, in registration order.
const std::vector<const char16_t*>& RegisteredFieldOrder();

class CRFList : public CRepFieldArray {
public:
    CRFList();
    // The field of the id, or null.
    CRepField* FindField(int nFieldID) const;
    // The nodes a preset-editor page lists, in catalogue order: the fields offered on it and the
    // folders above them.
    std::vector<CRepField*> GetPageNodes(int nUsage) const;
};

// The code without what follows its last back-quote, when the report option ClipClientCode is on.
CString ClipClientCode(const CString& code);
// The option lives in the profile, which may be kept on the connection that streams a report's
// rows: a field reads it when the run's catalogue makes it and clips each row with what it read.
bool ClipClientCodeOn();
CString ClipClientCode(const CString& code, bool bClip);
