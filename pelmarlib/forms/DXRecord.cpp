/*
 * Keeps a record's field values as text in a stack of keepers and reads them back as text or
 * numbers. The typed setters convert to text and meet in SetField, which makes the first keeper on
 * demand; the number readers go through the virtual SFieldValue, so a class that overrides it
 * changes them too. m_pCurrent points at a keeper held by m_keepers, so code that changes the
 * stack must set both. Lookups and scans see the current keeper alone. The list side at the end
 * creates editors and answers interface lookups.
 */
#include "pelmarlib/forms/DXRecord.h"

#include <cstdlib>
#include <string>

#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/forms/DXForm.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/except/Exception.h"

CArchive& operator<<(CArchive& ar, const CDXRecord::ELSTR& e) {
    ar << e.value;
    ar << static_cast<LONG>(e.type);
    return ar;
}

CArchive& operator>>(CArchive& ar, CDXRecord::ELSTR& e) {
    LONG type = 0;
    ar >> e.value;
    ar >> type;
    // Checked before the cast, so a number outside the range does not reach e.type. e.value has
    // already been replaced when this throws.
    if (type < vtUndef || type > vtNULL) {
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    }
    e.type = static_cast<ValuesType>(type);
    return ar;
}

CDXRecord::~CDXRecord() = default;

void CDXRecord::CheckInit() {
    if (m_pCurrent == nullptr) {
        Push();
    }
}

CString CDXRecord::FieldNameFromFull(LPCWSTR pszName) {
    const CString name(pszName != nullptr ? pszName : u"");
    // Without a dot ReverseFind gives -1, so Mid starts at 0 and keeps the whole name; "a.b.c"
    // gives "c".
    return name.Mid(name.ReverseFind(u'.') + 1);
}

CDXRecord::ELSTR* CDXRecord::FindField(LPCWSTR pszName) const {
    if (m_pCurrent == nullptr) {
        return nullptr;
    }
    auto* pElement = m_pCurrent->entries.FindStruct(FieldNameFromFull(pszName));
    return pElement != nullptr ? &pElement->value : nullptr;
}

BOOL CDXRecord::SetField(LPCWSTR pszName, const CString& value, ValuesType type) {
    CheckInit();
    // A name already present gives its existing entry, so setting a field twice replaces both text
    // and type.
    auto* pElement = m_pCurrent->entries.AddElement(FieldNameFromFull(pszName));
    if (pElement == nullptr) {
        AfxThrowMemoryException();
    }
    pElement->value.value = value;
    pElement->value.type = type;
    return TRUE;
}

BOOL CDXRecord::SetFieldValue(LPCWSTR pszName, double dValue) {
    CString text;
    text.Format(u"%f", dValue);
    // Turns a decimal comma, if the formatting gives one, into a point: 1.5 is stored as
    // "1.500000". With "%f" digits past the sixth decimal are rounded away.
    text.Replace(u',', u'.');
    return SetField(pszName, text, vtDouble);
}

BOOL CDXRecord::SetFieldValue(LPCWSTR pszName, LONG nValue) {
    CString text;
    text.Format(u"%d", nValue);
    return SetField(pszName, text, vtLong);
}

BOOL CDXRecord::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    return SetField(pszName, CString(pszValue != nullptr ? pszValue : u""), vtString);
}

BOOL CDXRecord::SetFieldNull(LPCWSTR pszName) {
    return SetField(pszName, CString(), vtNULL);
}

CString CDXRecord::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    (void)bFlag;
    if (m_pCurrent == nullptr) {
        return CString();
    }
    if (const ELSTR* pField = FindField(pszName)) {
        return pField->value;
    }
    // Reached when the keeper has no such entry, so a stored ROWID field wins over the index.
    if (pszName != nullptr && CString(pszName).CompareNoCase(u"ROWID") == 0) {
        return GetDXIndex();
    }
    return CString(pszDefault != nullptr ? pszDefault : u"");
}

LONG CDXRecord::LFieldValue(LPCWSTR pszName) {
    const CString text = SFieldValue(pszName);
    // Reading stops at the first character that is no digit: "12abc" gives 12 and "3.7" gives 3.
    return wcstol(text.GetString(), nullptr, 10);
}

double CDXRecord::DFieldValue(LPCWSTR pszName) {
    const CString text = SFieldValue(pszName);
    return ExtStrToD(text.GetString());
}

void CDXRecord::Push() {
    // An empty current keeper is reused, so two Push calls in a row on a new record make one
    // keeper. Calls of Pop therefore do not pair one to one with calls of Push.
    if (m_pCurrent != nullptr && m_pCurrent->entries.GetCount() == 0) {
        return;
    }
    KV* pKeeper = new KV();
    m_keepers.Add(pKeeper);
    m_pCurrent = pKeeper;
}

BOOL CDXRecord::Pop() {
    // Two keepers are needed so that one is left for GetLast after the removal. With a single
    // keeper the record ends up with none, and the next setter makes a new one through CheckInit.
    if (m_keepers.GetSize() < 2) {
        ClearKeeper();
        return FALSE;
    }
    m_keepers.RemoveAt(static_cast<int>(m_keepers.GetSize() - 1));
    m_pCurrent = m_keepers.GetLast();
    return TRUE;
}

void CDXRecord::ClearKeeper() {
    // Cleared together with the array, since CheckInit and the readers take a non-null pointer to
    // mean a usable keeper.
    m_pCurrent = nullptr;
    m_keepers.RemoveAll();
}

ValuesType CDXRecord::FieldType(LPCWSTR pszName) {
    if (m_pCurrent == nullptr) {
        return vtUndef;
    }
    auto* pElement = m_pCurrent->entries.FindStruct(CString(pszName != nullptr ? pszName : u""));
    return pElement != nullptr ? pElement->value.type : vtUndef;
}

void CDXRecord::SetFolderFlag(int nFlag) {
    (void)nFlag;
}

BOOL CDXRecord::HasData() {
    return m_pCurrent != nullptr && m_pCurrent->entries.GetCount() > 0;
}

int CDXRecord::GetFieldTextLimit(LPCWSTR pszName) {
    (void)pszName;
    return 0;
}

BOOL CDXRecord::SetFieldValue(LPCWSTR pszName, const COleDateTime& date) {
    // Goes through the virtual text setter, so a class that overrides it receives dates as well;
    // the entry made here has type vtString.
    return SetFieldValue(pszName, static_cast<LPCWSTR>(date.Format(u"%Y-%m-%d").GetString()));
}

namespace {
CString UpdateName(const CxField* pField) {
    return pField != nullptr ? pField->GetUpdateSQLFieldName() : CString();
}
} // namespace

BOOL CDXRecord::SetFieldValue(const CxField* pField, LPCWSTR pszValue) {
    return SetFieldValue(UpdateName(pField).GetString(), pszValue);
}

BOOL CDXRecord::SetFieldValue(const CxField* pField, LONG nValue) {
    return SetFieldValue(UpdateName(pField).GetString(), nValue);
}

BOOL CDXRecord::SetFieldValue(const CxField* pField, double dValue) {
    return SetFieldValue(UpdateName(pField).GetString(), dValue);
}

BOOL CDXRecord::SetFieldValue(const CxField* pField, const COleDateTime& date) {
    return SetFieldValue(UpdateName(pField).GetString(), date);
}

BOOL CDXRecord::SetFieldNull(const CxField* pField) {
    return SetFieldNull(UpdateName(pField).GetString());
}

LONG CDXRecord::GetROWIDIndex() {
    const CString index = GetDXIndex();
    return wcstol(index.GetString(), nullptr, 10);
}

// A null position stands before the first entry. ScanNextFields moves first and then reports
// whether it reached an entry, so the Current calls are valid only after it returned TRUE, as in
// GetFields.
POSITION CDXRecord::InitScanFields() const {
    return nullptr;
}

BOOL CDXRecord::ScanNextFields(POSITION& pos) const {
    if (m_pCurrent == nullptr) {
        pos = nullptr;
        return FALSE;
    }
    return m_pCurrent->entries.ScanNext(pos);
}

LPCWSTR CDXRecord::CurrentFieldName(POSITION pos) const {
    if (m_pCurrent == nullptr || pos == nullptr) {
        return nullptr;
    }
    return m_pCurrent->entries.Current(pos)->key.GetString();
}

LPCWSTR CDXRecord::CurrentFieldValue(POSITION pos) const {
    if (m_pCurrent == nullptr || pos == nullptr) {
        return nullptr;
    }
    // The pointer leads into the entry's own text. Setting the field again or dropping the keeper
    // can leave it dangling, so copy the text to keep it.
    return m_pCurrent->entries.Current(pos)->value.value.GetString();
}

ValuesType CDXRecord::CurrentFieldType(POSITION pos) const {
    if (m_pCurrent == nullptr || pos == nullptr) {
        return vtUndef;
    }
    return m_pCurrent->entries.Current(pos)->value.type;
}

void CDXRecord::GetFields(CStringArray& names) const {
    POSITION pos = InitScanFields();
    while (ScanNextFields(pos)) {
        names.Add(CString(CurrentFieldName(pos)));
    }
}

// Adds to the current keeper without clearing it: fields that the result does not have keep their
// earlier values. Numbers also arrive as text, with type vtString.
void CDXRecord::Copy(CxResult* pResult) {
    if (pResult == nullptr) {
        return;
    }
    const LONG nCount = pResult->FieldsCount();
    for (LONG i = 0; i < nCount; ++i) {
        const LPCWSTR pszName = pResult->FieldName(i);
        if (pszName == nullptr || CString(pszName).CompareNoCase(u"ROWID") == 0) {
            continue;
        }
        // SFieldValue gives empty text without a fetched row or for SQL NULL.
        SetFieldValue(pszName, static_cast<LPCWSTR>(pResult->SFieldValue(i).GetString()));
    }
    SetDXIndex(pResult->SFieldValue(pResult->FieldPos(u"ROWID", 1)).GetString());
}

void CDXRecord::Copy(CDXRecord* pOther) {
    // Copying a record onto itself must stop here, because ClearKeeper below would empty the
    // source before it is read.
    if (pOther == nullptr || pOther == this) {
        return;
    }
    ClearKeeper();
    for (INT_PTR i = 0; i < pOther->m_keepers.GetSize(); ++i) {
        KV* pSource = pOther->m_keepers[i];
        KV* pKeeper = new KV();
        m_keepers.Add(pKeeper);
        POSITION pos = nullptr;
        while (pSource->entries.ScanNext(pos)) {
            auto* pFrom = pSource->entries.Current(pos);
            pKeeper->entries.AddElement(pFrom->key)->value = pFrom->value;
        }
        pKeeper->key = pSource->key;
    }
    SetDXIndex(pOther->GetDXIndex().GetString());
    // An empty source leaves no current keeper, and the next setter then makes one.
    m_pCurrent = m_keepers.GetSize() > 0 ? m_keepers[0] : nullptr;
}

CDXForm* CDXList::CreateDXEditor(LPCWSTR pszKey) {
    if (m_pEditorFactory == nullptr) {
        return nullptr;
    }
    return m_pEditorFactory(GetDXCoWnd(), pszKey, nullptr);
}

// The result is a void pointer and the base parts can lie at different addresses, so each ID must
// return exactly the part its caller casts back to. CDXForm::SetDXList relies on the idBaseClass
// case.
void* CDXList::GetBaseClass(UINT nClassID, LPCWSTR pszName) {
    if (nClassID == classID) {
        return static_cast<CDXList*>(this);
    }
    if (nClassID == idBaseClass) {
        return static_cast<CBaseClass*>(this);
    }
    return CRemovebleParent::GetBaseClass(nClassID, pszName);
}
