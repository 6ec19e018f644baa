/*
 * Builds the select terms for counted clients, persons and contacts and turns each result row into
 * the number the summary works with. Clients yield their id, persons a key computed from three
 * columns, and contacts a sum made by the database. The percentage variants reuse the select term
 * and value of their plain counterparts and differ in id, title and value kind. The factories at
 * the end register the fields.
 */
#include "tandor2/reportengine/CRFCount.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "tandor2/reportengine/CRepBaseData.h"

#include <cstdlib>

namespace {

CRFInfo Count(int nFieldID, LPCTSTR pszTitle, LPCTSTR pszKey, LPCTSTR pszColumn, int nUsage = rfuSumCols) {
    return {nFieldID, pszTitle, pszKey, pszColumn, nUsage, rfClientBaseInfo, u"num"};
}

} // namespace

// ---- clients

CRF_Clients::CRF_Clients() : CRF_Clients(Count(20441, u"Клиентов", u"msgClientOne", u"nClients"), 0) {}

CRF_Clients::CRF_Clients(const CRFInfo& info, int nSex) : CRF_Column(info), m_nSex(nSex) {}

void CRF_Clients::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    const CString base = data.GetBaseTable();
    // Without a sex the id comes straight from the base table, so no client table is joined for
    // it.
    if (m_nSex == 0) {
        select.Select(base + u".nClientID AS " + m_sColumn);
        return;
    }
    CString term;
    // For women (2) the term yields the client id where nSex is 2 and NULL elsewhere, under the
    // alias nClientsWoman. Each sex has its own alias, so the columns can stand side by side in
    // one select.
    term.Format(u"IF(%s=%d,%s.nClientID,NULL) AS %s", data.JoinClientColumn(select, u"nSex").GetString(),
                m_nSex, base.GetString(), m_sColumn.GetString());
    select.Select(term);
}

// Must mirror AddToSelect: the client table step is needed only when the term tests nSex.
void CRF_Clients::AddTableSteps(CRepBaseData&, ReportTableSteps& steps) {
    if (m_nSex != 0)
        CRepBaseData::AddClientColumnStep(u"nSex", steps);
}

void CRF_Clients::AddToGroupBy(CSimpleSelect& select, CRepBaseData& data) {
    select.Group(data.GetBaseTable() + u".nClientID");
}

double CRF_Clients::GetValue() {
    Read();
    return m_nValue;
}

CString CRF_Clients::GetDetValue() {
    Read();
    return m_nValue != 0 ? CString(u"1") : CString();
}

CRF_ClientsProc::CRF_ClientsProc()
    : CRF_Clients(Count(20899, u"Клиентов, %", u"msgClientOneProc", u"nClients"), 0) {}

CRF_ClientsMan::CRF_ClientsMan() : CRF_Clients(Count(20606, u"Мужчин", u"msgClientMan", u"nClientsMan"), 1) {}

CRF_ClientsWoman::CRF_ClientsWoman()
    : CRF_Clients(Count(20605, u"Женщин", u"msgClientWoman", u"nClientsWoman"), 2) {}

CRF_ClientsTrans::CRF_ClientsTrans()
    : CRF_Clients(Count(20734, u"Трансгендеров", u"msgClientTransgender", u"nClientsTrans"), 3) {}

// ---- persons

CRF_UniqClients::CRF_UniqClients()
    : CRF_UniqClients(Count(20589, u"Уникальных клиентов", u"msgUniqClients", u"gROWID")) {}

CRF_UniqClients::CRF_UniqClients(const CRFInfo& info) : CRF_Column(info) {}

void CRF_UniqClients::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    for (LPCTSTR column : {u"gROWID", u"nBirthYear", u"nSex"})
        select.Select(data.JoinClientColumn(select, column));
}

int CRF_UniqClients::Bind(CxResult* pResult) {
    // Positions belong to one result, so they are dropped here and OnRow finds them again in the
    // new one.
    m_nYearColumn = m_nSexColumn = -1;
    return CRF_Column::Bind(pResult);
}

double CRF_UniqClients::GetValue() {
    Read();
    return static_cast<double>(m_nKey);
}

// Years are forced into 1900 to 2199, exactly 300 values, so neighbouring ids cannot overlap:
// unclamped, id 1 with 2200 and id 2 with 1900 would both give 2500. Sex must stay within 0 to 10
// for the same reason. Id 5, born 1985, sex 2 gives (1500 + 1985) * 11 + 2 = 38337.
long long CRF_UniqClients::PersonKey(long long nGlobalID, int nBirthYear, int nSex) {
    const int year = nBirthYear < 1900 || nBirthYear >= 2200 ? 1900 : nBirthYear;
    return (nGlobalID * 300 + year) * 11 + nSex;
}

void CRF_UniqClients::OnRow() {
    if (m_nYearColumn < 0)
        m_nYearColumn = FindColumn(u"nBirthYear");
    if (m_nSexColumn < 0)
        m_nSexColumn = FindColumn(u"nSex");
    // The global id as it comes, not cut to 32 bits.
    const long long id =
        m_nColumn >= 0 ? std::strtoll(m_pResult->FieldValue_String(m_nColumn), nullptr, 10) : 0;
    // A missing column reads as 0; for the year PersonKey turns that into 1900, so the key stays
    // non-zero even for id 0.
    const auto number = [this](int column) {
        return column >= 0 ? static_cast<int>(m_pResult->FieldValue_Long(column)) : 0;
    };
    m_nKey = PersonKey(id, number(m_nYearColumn), number(m_nSexColumn));
}

CRF_UniqClientsProc::CRF_UniqClientsProc()
    : CRF_UniqClients(Count(20902, u"Уникальных клиентов, %", u"msgUniqClientsProc", u"gROWID")) {}

// ---- contacts

CRF_Visits::CRF_Visits()
    : CRF_Column(Count(20568, u"Котактов", u"msgContactsC", u"nVisits", rfuDetailed | rfuSumCols)) {}

void CRF_Visits::AddToSelect(CSimpleSelect& select, CRepBaseData& data) {
    // The alias must equal the column name given to the constructor, since Bind searches the
    // result by it.
    select.Select(u"SUM(" + data.GetBaseTable() + u".nVisits) AS nVisits");
}

double CRF_Visits::GetValue() {
    Read();
    return m_nValue;
}

void CRF_Visits::OnRow() {
    m_nGroup = -1;
    m_sText.Format(u"%d", m_nValue);
}

// Each line defines a static object that is constructed at program start and hands the class name
// on as text, so renaming a class also changes its registered name.
DECLARE_CRF_FIELD_FACTORY(CRF_Clients)
DECLARE_CRF_FIELD_FACTORY(CRF_ClientsProc)
DECLARE_CRF_FIELD_FACTORY(CRF_ClientsWoman)
DECLARE_CRF_FIELD_FACTORY(CRF_ClientsTrans)
DECLARE_CRF_FIELD_FACTORY(CRF_ClientsMan)
DECLARE_CRF_FIELD_FACTORY(CRF_UniqClients)
DECLARE_CRF_FIELD_FACTORY(CRF_UniqClientsProc)
DECLARE_CRF_FIELD_FACTORY(CRF_Visits)
