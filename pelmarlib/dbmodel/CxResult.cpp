/*
 * Shares one reference-counted set among handles and reads the current row's values from it. Each
 * handle holds one reference and a pointer to the view of its rows, which must be reset with
 * PointAtRows whenever the set or the failed flag changes. The inline readers in the header take
 * the quick way through that view and fall back to the functions here. Lookups by name first
 * become a column index, and the typed readers convert the text that RSFieldValue returns, so they
 * share its handling of absent values.
 */
#include "pelmarlib/dbmodel/CxResult.h"

#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/dbmodel/CxResultBase.h"
#include "pelmarlib/dbmodel/CxResultVirtual.h"
#include "platform/base/crt/WideNumber.h"

// Use takes the reference that the destructor gives back with Release.
CxResult::CxResult(CxResultBase* pResult) : m_pResult(pResult ? pResult->Use() : nullptr) {
    PointAtRows();
}

CxResult::CxResult(const CxResult& other)
    : m_pResult(other.m_pResult ? other.m_pResult->Use() : nullptr), m_bFailed(other.m_bFailed) {
    PointAtRows();
}

CxResult& CxResult::operator=(const CxResult& other) {
    // The new reference first, so assigning a handle to itself keeps its set.
    CxResultBase* p = other.m_pResult ? other.m_pResult->Use() : nullptr;
    if (m_pResult)
        m_pResult->Release();
    m_pResult = p;
    m_bFailed = other.m_bFailed;
    PointAtRows();
    return *this;
}

// After a failure the new set is held, but PointAtRows still selects the empty view, so its rows
// cannot be fetched through this handle.
CxResult& CxResult::operator=(CxResultBase* pResult) {
    CxResultBase* p = pResult ? pResult->Use() : nullptr;
    if (m_pResult)
        m_pResult->Release();
    m_pResult = p;
    PointAtRows();
    return *this;
}

CxResult::~CxResult() {
    if (m_pResult)
        m_pResult->Release();
}

LONG CxResult::AffectedRows() {
    return m_pResult ? m_pResult->AffectedRows() : 0;
}

int CxResult::isFetched() const {
    return !m_bFailed && m_pResult && m_pResult->isDataFetched() ? 1 : 0;
}

int CxResult::FetchCountedRow(LONG nRow) {
    // A numbered row is checked against the count first: row 5 of a set of 5 returns 0 without
    // moving the set or its fetch number. The next row (-1) of a set with a raw view skips the
    // count; for other sets -1 is refused only when the count itself is negative.
    if (m_bFailed || !m_pResult ||
        ((nRow != -1 || !m_pResult->Raw().shown) && nRow >= m_pResult->RowsCount()))
        return 0;
    const int bRow = m_pResult->FetchRow(nRow);
    // Counted even when no row came, so a fetch number remembered from the last row no longer
    // matches after the end.
    ++m_pResult->m_nFetchID;
    return bRow != 0 ? bRow : AfterLastRow();
}

// The caller's loop ends on 0 either way; isValid() afterwards tells an ordinary end from a set
// that reports itself cut. Needs a set, which both fetch paths have checked.
int CxResult::AfterLastRow() {
    if (m_pResult->IsCut()) {
        m_bFailed = 1;
        PointAtRows();
    }
    return 0;
}

bool CxResult::HasColumn(LONG nIndex) const {
    if (m_bFailed || !m_pResult)
        return false;
    const CxResultBase::RawRow& raw = m_pResult->Raw();
    // The unsigned cast turns -1, the position of a column not found, into a huge number, so one
    // comparison rejects both ends of the range.
    if (raw.shown)
        return static_cast<ULONG>(nIndex) < raw.fields;
    return m_pResult->isDataFetched() && nIndex >= 0 && nIndex < m_pResult->FieldsCount();
}

LPCTSTR CxResult::FieldValueOfSet(LONG nIndex) const {
    // A value of the view's current row whose texts are not made yet comes first: once a row.
    if (static_cast<ULONG>(nIndex) < m_pRaw->fields || HasColumn(nIndex))
        return m_pResult->FieldValue(nIndex);
    return nullptr;
}

LPCSTR CxResult::FieldValueStringOfSet(LONG nIndex) const {
    return m_pResult ? m_pResult->FieldValue_String(nIndex) : "";
}

int CxResult::GetFetchID() const {
    return m_pResult ? m_pResult->m_nFetchID : 0;
}

LONG CxResult::RowsCount() const {
    return m_pResult ? m_pResult->RowsCount() : 0;
}

LONG CxResult::FieldsCount() const {
    return m_pResult ? m_pResult->FieldsCount() : 0;
}

// "Orders.nGroupID" is looked up as "nGroupID", so the prefix cannot choose between two columns
// with the same last part. Without a set or a name the answer is -1, which the value readers treat
// as a missing column.
LONG CxResult::FieldPos(LPCTSTR pszName, int bQuiet) const {
    if (!m_pResult || !pszName)
        return -1;
    const CString name(pszName);
    const int dot = name.ReverseFind(u'.');
    if (dot < 0)
        return m_pResult->FieldPos(pszName, bQuiet);
    return m_pResult->FieldPos(name.Mid(dot + 1).GetString(), bQuiet);
}

LPCTSTR CxResult::FieldName(LONG nIndex) const {
    if (!m_pResult || nIndex < 0 || nIndex >= m_pResult->FieldsCount())
        return nullptr;
    return m_pResult->FieldName(nIndex);
}

LPCTSTR CxResult::RSFieldValue(LPCTSTR pszName) const {
    return RSFieldValue(FieldPos(pszName, 0));
}

CString CxResult::SFieldValue(LONG nIndex) const {
    const LPCTSTR p = RSFieldValue(nIndex);
    return CString(p ? p : u"");
}

CString CxResult::SFieldValue(LPCTSTR pszName) const {
    return SFieldValue(FieldPos(pszName, 0));
}

// "12abc" reads as 12, and a text without a leading number as 0, the same as SQL NULL; use
// RSFieldValue where NULL must be told from zero.
LONG CxResult::LFieldValue(LONG nIndex) const {
    const LPCTSTR p = RSFieldValue(nIndex);
    return p ? _wtol(p) : 0;
}

LONG CxResult::LFieldValue(LPCTSTR pszName) const {
    return LFieldValue(FieldPos(pszName, 0));
}

double CxResult::DFieldValue(LONG nIndex) const {
    const LPCTSTR p = RSFieldValue(nIndex);
    return p ? ExtStrToD(p) : 0.0;
}

double CxResult::DFieldValue(LPCTSTR pszName) const {
    return DFieldValue(FieldPos(pszName, 0));
}

COleDateTime CxResult::DTFieldValue(LONG nIndex) const {
    const LPCTSTR p = RSFieldValue(nIndex);
    if (!p) {
        COleDateTime date;
        // A default COleDateTime counts as a valid date, so the status has to be set for callers
        // to recognise a missing value.
        date.SetStatus(COleDateTime::invalid);
        return date;
    }
    return CxOleDateTime(p);
}

COleDateTime CxResult::DTFieldValue(LPCTSTR pszName) const {
    return DTFieldValue(FieldPos(pszName, 0));
}

ULONG CxResult::FieldDataLenOfSet(LONG nIndex) const {
    return isFetched() ? m_pResult->FieldDataLen(nIndex) : static_cast<ULONG>(-1);
}

bool CxResult::RowBytes(char* const*& values, const unsigned long*& lengths) const {
    return isFetched() && m_pResult->RowBytes(values, lengths);
}

ULONG CxResult::FieldDataLen(LPCTSTR pszName) const {
    return FieldDataLen(FieldPos(pszName, 0));
}

LONG CxResult::FieldValue_Long(LONG nIndex) const {
    return m_pResult ? m_pResult->FieldValue_Long(nIndex) : 0;
}

void* CxResult::VoidFieldValue(LONG nIndex) const {
    return m_pResult ? m_pResult->VoidFieldValue(nIndex) : nullptr;
}

int CxResult::VoidFieldSize(LONG nIndex) const {
    return m_pResult ? m_pResult->VoidFieldSize(nIndex) : 0;
}

// -1 means no current row; a current row whose ROWID is NULL gives 0 through LFieldValue.
LONG CxResult::RowID() const {
    return isFetched() ? LFieldValue(u"ROWID") : -1;
}

LONG CxResult::NGROUPID() const {
    return isFetched() ? LFieldValue(u"nGroupID") : -1;
}

CxResult CxResult::MakeVirtualResult() const {
    CxResultVirtual* copy = new CxResultVirtual;
    // The new set goes under a handle before it is filled, so its reference is already counted
    // while CopyFromResult runs. The source is passed as another handle on this set, sharing it
    // for the length of the call.
    CxResult handle(copy);
    copy->CopyFromResult(CxResult(*this));
    return handle;
}
