#include "pelmarlib/forms/DXRecord.h"

#include <cstdlib>
#include <string>

#include "platform/base/archive/CArchive.h"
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
    if (pszName != nullptr && CString(pszName).CompareNoCase(u"ROWID") == 0) {
        return GetDXIndex();
    }
    return CString(pszDefault != nullptr ? pszDefault : u"");
}

LONG CDXRecord::LFieldValue(LPCWSTR pszName) {
    const CString text = SFieldValue(pszName);
    return wcstol(text.GetString(), nullptr, 10);
}

double CDXRecord::DFieldValue(LPCWSTR pszName) {
    // Stored numbers use "." and typed ones may use ","; glibc's own locale stays "C".
    CString text = SFieldValue(pszName);
    text.Replace(u',', u'.');
    const std::string bytes = text.ToUtf8();
    return std::strtod(bytes.c_str(), nullptr);
}

void CDXRecord::Push() {
    if (m_pCurrent != nullptr && m_pCurrent->entries.GetCount() == 0) {
        return;
    }
    KV* pKeeper = new KV();
    m_keepers.Add(pKeeper);
    m_pCurrent = pKeeper;
}

BOOL CDXRecord::Pop() {
    if (m_keepers.GetSize() < 2) {
        ClearKeeper();
        return FALSE;
    }
    m_keepers.RemoveAt(static_cast<int>(m_keepers.GetSize() - 1));
    m_pCurrent = m_keepers.GetLast();
    return TRUE;
}

void CDXRecord::ClearKeeper() {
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

void* CDXList::GetBaseClass(UINT nClassID, LPCWSTR pszName) {
    (void)pszName;
    return nClassID == classID ? this : nullptr;
}
