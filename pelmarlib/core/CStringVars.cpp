/*
 * Stores named text values, named child bags of the same type and a plain list of texts, and moves
 * them between bags, links and archives. Numeric names and values are turned into text first, so
 * the overloads end in the same maps. GetObjectW creates an absent child, which merging and
 * placeholder expansion rely on to walk down. Store writes one record layout, while Load also
 * accepts five lower-numbered ones and recurses through LoadChild. Children belong to the bag that
 * holds them.
 */
#include "pelmarlib/core/CStringVars.h"

#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/NumberFormat.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/except/Exception.h"

IMPLEMENT_SERIAL(CStringVars, CObject, 1)

namespace {

constexpr LONG kWrittenVersion = 6;

LPCTSTR OrEmpty(LPCTSTR p) {
    return p ? p : u"";
}

// A name written as a number reads back as its "%09d" text, so only such names may be.
bool IsNumericName(const CString& name) {
    // LongConvert(42) is "000000042", so that name passes but "42" does not: written as a number,
    // it would come back as a different key.
    return name == CStringVars::LongConvert(_wtol(name.GetString()));
}

template <class MAP> BOOL AllNumeric(MAP& map) {
    // An empty map counts as numeric. One failing name sends the whole map out as text, as the
    // record has a single flag per map.
    for (auto* e = map.GetFirst(); e != nullptr; e = map.GetNext(e))
        if (!IsNumericName(e->key))
            return FALSE;
    return TRUE;
}

void WriteName(CArchive& ar, const CString& name, BOOL bNumeric) {
    if (bNumeric)
        ar << _wtol(name.GetString());
    else
        ar << name;
}

CString ReadName(CArchive& ar, BOOL bNumeric) {
    if (bNumeric) {
        LONG n = 0;
        ar >> n;
        return CStringVars::LongConvert(n);
    }
    CString name;
    ar >> name;
    return name;
}

// A count from the record, refused when negative or when the bytes left cannot hold that many items.
LONG CheckCount(CArchive& ar, LONG nCount, ULONGLONG nMinItemSize) {
    if (nCount < 0)
        AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    // Checked before any item is read, so a damaged count fails here: 100 items of at least 5
    // bytes need 500 bytes left.
    ar.CheckBytesLeft(static_cast<ULONGLONG>(nCount), nMinItemSize);
    return nCount;
}

LONG ReadCount(CArchive& ar, ULONGLONG nMinItemSize) {
    LONG n = 0;
    ar >> n;
    return CheckCount(ar, n, nMinItemSize);
}

// The least bytes of each item: a name is an int32 or at least a one-byte text, a value at least a
// one-byte text, a child record at least its version.
ULONGLONG NameSize(BOOL bNumeric) {
    return bNumeric ? 4 : 1;
}

// The value slot of a variable, made when absent.
CString& Slot(CStringVars::VARMAP& vars, const CString& name) {
    CStringVars::VARMAP::ELSTR* e = vars.AddElement(name, 0);
    if (e == nullptr)
        AfxThrowMemoryException();
    return e->value;
}

} // namespace

CStringVars::CStringVars() {
    m_vars.EnableFastIndexes(128);
    m_objects.EnableFastIndexes(128);
}

CStringVars::~CStringVars() {
    m_strings.RemoveAll();
    m_objects.RemoveAll();
    m_vars.RemoveAll();
}

CString CStringVars::LongConvert(LONG nValue) {
    return Format(u"%09d", nValue);
}

// ---- variables

CStringVars::VARMAP::ELSTR* CStringVars::GetVarData(LPCTSTR pszName) const {
    return m_vars.FindStruct(CString(OrEmpty(pszName)), 0);
}

CString CStringVars::SetVar(LONG nName, LPCTSTR pszValue) {
    return SetVar(LongConvert(nName).GetString(), pszValue);
}

CString CStringVars::SetVar(LPCTSTR pszName, LPCTSTR pszValue) {
    // A null name means the variable with the empty name, and a null value is stored as empty
    // text. An existing value is overwritten.
    CString& value = Slot(m_vars, CString(OrEmpty(pszName)));
    value = OrEmpty(pszValue);
    return value;
}

double CStringVars::SetVar(LONG nName, double dValue) {
    return SetVar(LongConvert(nName).GetString(), dValue);
}

double CStringVars::SetVar(LPCTSTR pszName, double dValue) {
    SetVar(pszName, DoubleToString(dValue, u"%f", 0, u"").GetString());
    return dValue;
}

LONG CStringVars::SetVar(LONG nName, LONG nValue) {
    return SetVar(LongConvert(nName).GetString(), nValue);
}

LONG CStringVars::SetVar(LPCTSTR pszName, LONG nValue) {
    SetVar(pszName, Format(u"%d", nValue).GetString());
    return nValue;
}

CString CStringVars::GetVar(LONG nName, LPCTSTR pszDefault) const {
    return GetVar(LongConvert(nName).GetString(), pszDefault);
}

CString CStringVars::GetVar(LPCTSTR pszName, LPCTSTR pszDefault) const {
    const VARMAP::ELSTR* e = GetVarData(pszName);
    return e ? e->value : CString(OrEmpty(pszDefault));
}

double CStringVars::GetVar(LONG nName, double dDefault) const {
    return GetVar(LongConvert(nName).GetString(), dDefault);
}

double CStringVars::GetVar(LPCTSTR pszName, double dDefault) const {
    const VARMAP::ELSTR* e = GetVarData(pszName);
    return e ? ExtStrToD(e->value.GetString()) : dDefault;
}

LONG CStringVars::GetVar(LONG nName, LONG nDefault) const {
    return GetVar(LongConvert(nName).GetString(), nDefault);
}

LONG CStringVars::GetVar(LPCTSTR pszName, LONG nDefault) const {
    const VARMAP::ELSTR* e = GetVarData(pszName);
    // Text that does not start with a number gives 0, not the default, which serves absent
    // variables only.
    return e ? _wtol(e->value.GetString()) : nDefault;
}

void CStringVars::Clear() {
    m_vars.RemoveAll();
    m_objects.RemoveAll();
    m_strings.RemoveAll();
}

BOOL CStringVars::IsVarExists(LPCTSTR pszName) const {
    return GetVarData(pszName) != nullptr;
}

BOOL CStringVars::HasData() const {
    return m_vars.GetCount() > 0;
}

// ---- children

CStringVars* CStringVars::GetObjectW(LONG nName) {
    return GetObjectW(LongConvert(nName).GetString());
}

CStringVars* CStringVars::GetObjectW(LPCTSTR pszName) {
    const CString name(OrEmpty(pszName));
    if (OBJMAP::ELSTR* e = m_objects.FindStruct(name, 0); e != nullptr && e->value.m_pObj != nullptr)
        return e->value;
    return InsertObject(pszName, new CStringVars);
}

void CStringVars::DeleteObject(LONG nName) {
    DeleteObject(LongConvert(nName).GetString());
}

void CStringVars::DeleteObject(LPCTSTR pszName) {
    m_objects.RemoveElement(CString(OrEmpty(pszName)));
}

CStringVars* CStringVars::InsertObject(LONG nName, CStringVars* pObject) {
    return InsertObject(LongConvert(nName).GetString(), pObject);
}

CStringVars* CStringVars::InsertObject(LPCTSTR pszName, CStringVars* pObject) {
    if (pObject == nullptr)
        AfxThrowInvalidArgException();
    OBJMAP::ELSTR* e = m_objects.AddElement(CString(OrEmpty(pszName)), 0);
    if (e == nullptr) {
        // Ownership of the child passes with the call, so it is deleted here when no entry can be
        // made for it.
        delete pObject;
        AfxThrowMemoryException();
    }
    e->value = pObject; // the holder deletes a different child it held
    return pObject;
}

CStringVars* CStringVars::FindObjectByVarValue(LPCTSTR pszName, LPCTSTR pszValue, CString* pName) {
    const CString value(OrEmpty(pszValue));
    // Only direct children are searched; the first exact match in map order wins, and pName stays
    // untouched without one.
    for (OBJMAP::ELSTR* e = m_objects.GetFirst(); e != nullptr; e = m_objects.GetNext(e)) {
        CStringVars* child = e->value;
        if (child == nullptr)
            continue;
        const VARMAP::ELSTR* var = child->GetVarData(pszName);
        if (var != nullptr && var->value == value) {
            if (pName)
                *pName = e->key;
            return child;
        }
    }
    return nullptr;
}

void CStringVars::Copy(const CStringVars* pSource, DWORD dwFlags) {
    // Copying a bag onto itself would empty it first.
    if (pSource == this)
        return;
    Clear();
    Merge(pSource, dwFlags);
}

// Source variables overwrite those of the same name, children merge into the child of that name,
// and texts are appended whatever the flags say, so a second merge doubles them.
void CStringVars::Merge(const CStringVars* pSource, DWORD dwFlags) {
    if (pSource == nullptr)
        return;
    if (dwFlags & mergeVars)
        for (VARMAP::ELSTR* e = pSource->m_vars.GetFirst(); e != nullptr; e = pSource->m_vars.GetNext(e))
            SetVar(e->key.GetString(), e->value.GetString());
    // Below this level both flags are passed, so mergeObjects alone still brings the children's
    // variables.
    if (dwFlags & mergeObjects)
        for (OBJMAP::ELSTR* e = pSource->m_objects.GetFirst(); e != nullptr;
             e = pSource->m_objects.GetNext(e))
            if (e->value.m_pObj != nullptr)
                GetObjectW(e->key.GetString())->Merge(e->value, mergeVars | mergeObjects);
    // The count is fixed beforehand: if the source were this bag, a live count would grow with
    // each append and the loop would not end.
    const INT_PTR n = pSource->m_strings.GetSize();
    for (INT_PTR i = 0; i < n; ++i)
        m_strings.Add(pSource->m_strings.GetAt(i));
}

// ---- texts

CString& CStringVars::ReplaceVariables(CString& text, TCHAR cDelimiter) {
    // Works on a copy and scans it once, so delimiters inside an inserted value are not expanded.
    // With "%" as delimiter, "Hi %user.name|guest%!" looks up "name" in the child "user" and
    // inserts "guest" when it is absent.
    const std::u16string source = text.Str();
    std::u16string result;
    size_t pos = 0;
    while (pos < source.size()) {
        size_t stop = source.find(cDelimiter, pos);
        if (stop == std::u16string::npos)
            stop = source.size();
        result.append(source, pos, stop - pos);
        pos = stop < source.size() ? stop + 1 : stop;
        if (pos >= source.size())
            break;
        stop = source.find(cDelimiter, pos);
        if (stop == std::u16string::npos)
            stop = source.size();
        std::u16string placeholder = source.substr(pos, stop - pos);
        pos = stop < source.size() ? stop + 1 : stop;

        CStringVars* bag = this;
        for (size_t dot; (dot = placeholder.find(u'.')) != std::u16string::npos;) {
            // Each dotted part steps one child down. A missing child is created, so expanding a
            // text can add empty bags.
            bag = bag->GetObjectW(placeholder.substr(0, dot).c_str());
            placeholder.erase(0, dot + 1);
        }
        std::u16string fallback;
        if (const size_t bar = placeholder.find(u'|'); bar != std::u16string::npos) {
            fallback = placeholder.substr(bar + 1);
            placeholder.resize(bar);
        }
        result += bag->GetVar(placeholder.c_str(), fallback.c_str()).Str();
    }
    text = result.c_str();
    return text;
}

CString CStringVars::SafeURL(const CString& text) {
    CString out(text);
    // The backslash comes first, or those added by the next two steps would be escaped again.
    // "a=b" gives "a\1b".
    out.Replace(u"\\", u"\\0");
    out.Replace(u"=", u"\\1");
    out.Replace(u":", u"\\2");
    return out;
}

CString CStringVars::UnsafeURL(const CString& text) {
    CString out(text);
    // Backslashes are restored last: "\02" stands for a backslash and a 2, and undoing "\0" first
    // would leave "\2", which would then turn into a colon.
    out.Replace(u"\\2", u":");
    out.Replace(u"\\1", u"=");
    out.Replace(u"\\0", u"\\");
    return out;
}

CString CStringVars::MakeURL(LPCTSTR pszLinkName) const {
    CString pairs;
    // Escaped names and values hold no bare ":" or "=", so these can act as separators: "a" with
    // the value "1:2" becomes ":a=1\22". Children and the text list are not part of the link.
    for (VARMAP::ELSTR* e = m_vars.GetFirst(); e != nullptr; e = m_vars.GetNext(e))
        pairs += u":" + SafeURL(e->key) + u"=" + SafeURL(e->value);
    return Format(u"strvars:%s%s", OrEmpty(pszLinkName), pairs.GetString());
}

BOOL CStringVars::UnpackURL(LPCTSTR pszLink, LPCTSTR pszLinkName) {
    const CString link(OrEmpty(pszLink));
    const CString bare = Format(u"strvars:%s", OrEmpty(pszLinkName));
    // The bare prefix is what MakeURL makes of a bag without variables.
    if (link == bare)
        return TRUE;
    const CString prefix = bare + u":";
    if (link.Left(prefix.GetLength()) != prefix)
        return FALSE;
    CStringArrayX parts;
    // Splitting comes before unescaping, so only real separators count. Variables already in the
    // bag stay, and pairs set before a malformed part remain after FALSE.
    parts.Explode(u":", link.Mid(prefix.GetLength()).GetString());
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        const CString& part = parts.GetAt(i);
        const int eq = part.Find(u'=');
        if (eq < 0 || part.Find(u'=', eq + 1) >= 0)
            return FALSE;
        SetVar(UnsafeURL(part.Left(eq)).GetString(), UnsafeURL(part.Mid(eq + 1)).GetString());
    }
    return TRUE;
}

// ---- the record

void CStringVars::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar, 0);
}

void CStringVars::Store(CArchive& ar) const {
    // The order is version, variable count and flag, name and value pairs, child count and flag, a
    // name and a whole nested record per child, then the texts. Case 6 of Load has to read in the
    // same order.
    ar << kWrittenVersion;
    const BOOL bNumericVars = AllNumeric(m_vars);
    ar << static_cast<LONG>(m_vars.GetCount()) << static_cast<BYTE>(bNumericVars ? 1 : 0);
    for (VARMAP::ELSTR* e = m_vars.GetFirst(); e != nullptr; e = m_vars.GetNext(e)) {
        WriteName(ar, e->key, bNumericVars);
        ar << e->value;
    }
    const BOOL bNumericObjects = AllNumeric(m_objects);
    ar << static_cast<LONG>(m_objects.GetCount()) << static_cast<BYTE>(bNumericObjects ? 1 : 0);
    for (OBJMAP::ELSTR* e = m_objects.GetFirst(); e != nullptr; e = m_objects.GetNext(e)) {
        WriteName(ar, e->key, bNumericObjects);
        if (e->value.m_pObj != nullptr) {
            e->value.m_pObj->Store(ar);
        } else {
            // A null child is written as an empty record so that the items match the count; it
            // reads back as an empty bag.
            CStringVars empty;
            empty.Store(ar);
        }
    }
    // The framework's string list: the count, then each text.
    const_cast<CStringArray&>(m_strings).Serialize(ar);
}

void CStringVars::Load(CArchive& ar, int nDepth) {
    Clear();
    LONG nVersion = 0;
    ar >> nVersion;
    switch (nVersion) {
    case 1: {
        // A section takes at least a one-byte name and a four-byte entry count. Its name is read
        // and dropped; all sections fill one map, so a repeated variable keeps the value read
        // last.
        const LONG nSections = ReadCount(ar, 1 + 4);
        for (LONG i = 0; i < nSections; ++i) {
            CString section;
            ar >> section;
            LoadListEntries(ar);
        }
        break;
    }
    case 2:
        LoadListEntries(ar);
        break;
    case 3:
        LoadListEntries(ar);
        LoadObjects(ar, ReadCount(ar, NameSize(FALSE) + 4), FALSE, nDepth);
        break;
    case 4:
    case 5:
        LoadVariables(ar, ReadCount(ar, NameSize(FALSE) + 1), FALSE);
        LoadObjects(ar, ReadCount(ar, NameSize(FALSE) + 4), FALSE, nDepth);
        if (nVersion == 5)
            m_strings.Serialize(ar);
        break;
    case 6: {
        LONG nCount = 0;
        BYTE bNumeric = 0;
        ar >> nCount >> bNumeric;
        // The flag is read before this check because it sets the least item size: 5 bytes with
        // numeric names, 2 with text ones.
        LoadVariables(ar, CheckCount(ar, nCount, NameSize(bNumeric) + 1), bNumeric);
        ar >> nCount >> bNumeric;
        LoadObjects(ar, CheckCount(ar, nCount, NameSize(bNumeric) + 4), bNumeric, nDepth);
        m_strings.Serialize(ar);
        break;
    }
    default:
        AfxThrowUserException();
    }
}

void CStringVars::LoadVariables(CArchive& ar, LONG nCount, BOOL bNumeric) {
    for (LONG i = 0; i < nCount; ++i) {
        const CString name = ReadName(ar, bNumeric);
        ar >> Slot(m_vars, name);
    }
}

void CStringVars::LoadObjects(CArchive& ar, LONG nCount, BOOL bNumeric, int nDepth) {
    for (LONG i = 0; i < nCount; ++i)
        LoadChild(ar, ReadName(ar, bNumeric), nDepth);
}

void CStringVars::LoadListEntries(CArchive& ar) {
    const LONG nCount = ReadCount(ar, 1 + 1);
    for (LONG i = 0; i < nCount; ++i) {
        CString name;
        ar >> name;
        CStringArray list;
        list.Serialize(ar);
        // The list is read whole to leave the archive at the next entry, but only its first text
        // is kept; an empty list gives an empty value.
        Slot(m_vars, name) = list.GetSize() > 0 ? list.GetAt(0) : CString();
    }
}

// The outermost record has depth 0, so children down to level kMaxDepth are accepted.
CStringVars* CStringVars::LoadChild(CArchive& ar, const CString& name, int nDepth) {
    // A damaged or hostile record must not run the stack out.
    if (nDepth + 1 > kMaxDepth)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    // Inserted before loading, so the bag already owns the child if Load throws. A repeated name
    // replaces the earlier child.
    CStringVars* child = InsertObject(name.GetString(), new CStringVars);
    child->Load(ar, nDepth + 1);
    return child;
}
