#include "tandor2/shell/ReportPresets.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/crt/WideNumber.h"
#include "tandor2/shell/TNConfiguration.h"

namespace presets {

namespace {

bool SameName(LPCTSTR pszUpper, LPCTSTR pszWritten) {
    return pszUpper != nullptr && CString(pszUpper).CompareNoCase(pszWritten) == 0;
}

// " Name='value'" for a value that is not empty once trimmed, "Name='n'" for a number not 0, in
// the written order.
void WriteAttrs(CAccStringT& acc, const std::vector<AttrField>& fields) {
    for (const AttrField& f : fields) {
        CString value;
        if (f.text != nullptr) {
            value = StoredTitle(*f.text);
        } else if (*f.number != 0) {
            value.Format(u"%d", *f.number);
        }
        if (value.IsEmpty())
            continue;
        acc.AppendChar(u' ');
        acc.Append(f.name);
        acc.Append(u"='");
        xml_detail::AppendSafeXMLData(acc, value, true);
        acc.AppendChar(u'\'');
    }
}

void ReadAttrs(const xml2Attr& attr, const std::vector<AttrField>& fields) {
    for (const AttrField& f : fields) {
        CString upper(f.name);
        upper.MakeUpper();
        const CString value = attr.GetAttr(upper, u"", FALSE);
        if (f.text != nullptr)
            *f.text = value;
        else
            *f.number = _wtoi(value.GetString());
    }
}

const AttrField* FindField(const std::vector<AttrField>& fields, LPCWSTR pszName) {
    for (const AttrField& f : fields)
        if (pszName != nullptr && CString(f.name).CompareNoCase(pszName) == 0)
            return &f;
    return nullptr;
}

BOOL SetField(const std::vector<AttrField>& fields, LPCWSTR pszName, LPCWSTR pszValue) {
    const AttrField* f = FindField(fields, pszName);
    if (f == nullptr)
        return FALSE;
    if (f->text != nullptr)
        *f->text = pszValue != nullptr ? pszValue : u"";
    else
        *f->number = pszValue != nullptr ? _wtoi(pszValue) : 0;
    return TRUE;
}

CString GetField(const std::vector<AttrField>& fields, LPCWSTR pszName) {
    const AttrField* f = FindField(fields, pszName);
    if (f == nullptr)
        return CString();
    if (f->text != nullptr)
        return *f->text;
    CString number;
    number.Format(u"%d", *f->number);
    return number;
}

// The start tag, the attributes, the lists and the end tag of one preset.
template <class Preset>
BXMLResult WritePreset(Preset& preset, CAccStringT& acc, LPCTSTR pszTag,
                       const std::vector<AttrField>& fields) {
    acc.AppendChar(u'<');
    acc.Append(pszTag);
    WriteAttrs(acc, fields);
    // Only the read form can leave every list out; its element then closes short.
    bool bAnyList = false;
    for (int i = 0; xIDList* pList = preset.ListAt(i); ++i)
        bAnyList = bAnyList || !pList->m_bAbsent || pList->GetCount() > 0;
    if (!bAnyList) {
        acc.Append(u"/>");
        return BXML_CONTINUE;
    }
    acc.AppendChar(u'>');
    for (int i = 0; xIDList* pList = preset.ListAt(i); ++i)
        if (pList->BuildXML(acc) == BXML_STOP)
            return BXML_STOP;
    acc.Append(u"</");
    acc.Append(pszTag);
    acc.AppendChar(u'>');
    return BXML_CONTINUE;
}

template <class Presets> BXMLResult WriteList(Presets& list, CAccStringT& acc, LPCTSTR pszTag) {
    auto& presets = list.m_Presets;
    if (list.m_Form == WriteForm::AsRead && !list.m_bRead && presets.GetSize() == 0)
        return BXML_CONTINUE;
    acc.AppendChar(u'<');
    acc.Append(pszTag);
    if (presets.GetSize() == 0) {
        acc.Append(u"/>");
        return BXML_CONTINUE;
    }
    acc.AppendChar(u'>');
    for (INT_PTR i = 0; i < presets.GetSize(); ++i)
        if (presets[i].BuildXML(acc) == BXML_STOP)
            return BXML_STOP;
    acc.Append(u"</");
    acc.Append(pszTag);
    acc.AppendChar(u'>');
    return BXML_CONTINUE;
}

template <class Presets> bool Parse(Presets& list, LPCTSTR pszText, BOOL bReport) {
    if (pszText == nullptr || *SkipInvisible(pszText) == 0)
        return true;
    XML2Parser parser(&list);
    return parser.ParseXML(pszText, &list, bReport);
}

template <class Presets> CString Build(Presets& list) {
    CAccStringT acc;
    if (list.BuildXML(acc) == BXML_STOP)
        return CString();
    return CString(acc.GetString());
}

template <class Presets> int Find(const Presets& presets, const CString& title) {
    const CString wanted = StoredTitle(title);
    for (INT_PTR i = 0; i < presets.GetSize(); ++i)
        if (StoredTitle(presets[i].Title) == wanted)
            return static_cast<int>(i);
    return -1;
}

CString Profile(LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetProfileString(kSection, pszKey, u"") : CString();
}

BOOL WriteProfile(LPCTSTR pszKey, const CString& text) {
    return g_pThisAPP != nullptr && g_pThisAPP->WriteProfileString(kSection, pszKey, text);
}

} // namespace

// ---- id lists

_XML2Tag* xIDList::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    if (SameName(pszName, u"Item")) {
        auto* pItem = new _xmlIDItem;
        m_Items.Add(pItem);
        return pItem;
    }
    if (SameName(pszName, m_pszName))
        return this;
    return _XML2Tag::CreateTagObject(pszName, pData);
}

BXMLResult xIDList::BuildXML(CAccStringT& acc) {
    if (m_bAbsent && m_Items.GetSize() == 0)
        return BXML_CONTINUE;
    acc.AppendChar(u'<');
    acc.Append(m_pszName);
    if (m_Items.GetSize() == 0) {
        acc.Append(u"/>");
        return BXML_CONTINUE;
    }
    acc.AppendChar(u'>');
    for (INT_PTR i = 0; i < m_Items.GetSize(); ++i) {
        acc.Append(u"<Item");
        if (m_Items[i]->BuildXML(acc) == BXML_STOP)
            return BXML_STOP;
        acc.Append(u"/>");
    }
    acc.Append(u"</");
    acc.Append(m_pszName);
    acc.AppendChar(u'>');
    return BXML_CONTINUE;
}

void xIDList::Copy(const xIDList& other) {
    if (this == &other)
        return;
    m_Items.RemoveAll();
    for (INT_PTR i = 0; i < other.m_Items.GetSize(); ++i)
        Add(other.m_Items[i]->m_nID);
    m_bAbsent = other.m_bAbsent;
}

void xIDList::Add(int nID) {
    auto* pItem = new _xmlIDItem;
    pItem->m_nID = nID;
    m_Items.Add(pItem);
}

CString StoredTitle(const CString& title) {
    CString stored(title);
    stored.Trim(u" \t\r\n");
    return stored;
}

} // namespace presets

using presets::AttrField;

// ---- version 2

std::vector<AttrField> xTNReportPresets2::xTNRepPreset2::Fields() {
    return {{u"RepGrp", nullptr, &RepGrp},
            {u"PivotMode", nullptr, &PivotMode},
            {u"PeriodMode", nullptr, &PeriodMode},
            {u"Title", &Title, nullptr},
            {u"Comment", &Comment, nullptr},
            {u"RecordType", nullptr, &RecordType},
            {u"ClipCodes", nullptr, &ClipCodes},
            {u"DirOnly", nullptr, &DirOnly},
            {u"ProjectStartDate", &ProjectStartDate, nullptr}};
}

presets::xIDList* xTNReportPresets2::xTNRepPreset2::ListAt(int i) {
    presets::xIDList* lists[] = {&Detailed, &SumRows, &SumCols, &SumCols2, &SumGroup};
    return i >= 0 && i < 5 ? lists[i] : nullptr;
}

_XML2Tag* xTNReportPresets2::xTNRepPreset2::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    for (int i = 0; presets::xIDList* pList = ListAt(i); ++i)
        if (presets::SameName(pszName, pList->m_pszName)) {
            pList->m_bAbsent = false;
            return pList;
        }
    if (presets::SameName(pszName, u"TNRepPreset2"))
        return this;
    return _XML2Tag::CreateTagObject(pszName, pData);
}

bool xTNReportPresets2::xTNRepPreset2::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    presets::ReadAttrs(pData->Attr(), Fields());
    return _XML2Tag::OnOpenTag(pszName, pData);
}

void xTNReportPresets2::xTNRepPreset2::UseReadForm() {
    m_Form = presets::WriteForm::AsRead;
    for (int i = 0; presets::xIDList* pList = ListAt(i); ++i)
        pList->m_bAbsent = true;
}

void xTNReportPresets2::xTNRepPreset2::UseOwnForm() {
    m_Form = presets::WriteForm::Own;
    for (int i = 0; presets::xIDList* pList = ListAt(i); ++i)
        pList->m_bAbsent = false;
}

BXMLResult xTNReportPresets2::xTNRepPreset2::BuildXML(CAccStringT& acc) {
    return presets::WritePreset(*this, acc, u"TNRepPreset2", Fields());
}

void xTNReportPresets2::xTNRepPreset2::Copy(const xTNRepPreset2& other) {
    if (this == &other)
        return;
    m_Form = other.m_Form;
    RepGrp = other.RepGrp;
    PivotMode = other.PivotMode;
    PeriodMode = other.PeriodMode;
    Title = other.Title;
    Comment = other.Comment;
    RecordType = other.RecordType;
    ClipCodes = other.ClipCodes;
    DirOnly = other.DirOnly;
    ProjectStartDate = other.ProjectStartDate;
    Detailed.Copy(other.Detailed);
    SumRows.Copy(other.SumRows);
    SumCols.Copy(other.SumCols);
    SumCols2.Copy(other.SumCols2);
    SumGroup.Copy(other.SumGroup);
}

BOOL xTNReportPresets2::xTNRepPreset2::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    return presets::SetField(Fields(), pszName, pszValue);
}

CString xTNReportPresets2::xTNRepPreset2::SFieldValue(LPCWSTR pszName, LPCWSTR, BOOL) {
    return presets::GetField(Fields(), pszName);
}

_XML2Tag* xTNReportPresets2::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    if (presets::SameName(pszName, u"TNRepPreset2")) {
        auto& preset = m_Presets.AddEmpty();
        if (m_Form == presets::WriteForm::AsRead)
            preset.UseReadForm();
        return &preset;
    }
    if (presets::SameName(pszName, u"TNReportPresets2"))
        return this;
    return _XML2Tag::CreateTagObject(pszName, pData);
}

bool xTNReportPresets2::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_bRead = true;
    return _XML2Tag::OnOpenTag(pszName, pData);
}

BXMLResult xTNReportPresets2::BuildXML(CAccStringT& acc) {
    return presets::WriteList(*this, acc, u"TNReportPresets2");
}

bool xTNReportPresets2::ParseText(LPCTSTR pszText, BOOL bReport) {
    return presets::Parse(*this, pszText, bReport);
}

CString xTNReportPresets2::BuildText() {
    return presets::Build(*this);
}

int xTNReportPresets2::FindTitle(const CString& title) const {
    return presets::Find(m_Presets, title);
}

bool TNReportPresets2Ex::Load() {
    m_Presets.RemoveAll();
    return ParseText(presets::Profile(presets::kKey2), TRUE);
}

BOOL TNReportPresets2Ex::Save() {
    CAccStringT acc;
    if (BuildXML(acc) == BXML_STOP)
        return FALSE;
    return presets::WriteProfile(presets::kKey2, CString(acc.GetString()));
}

// ---- version 1

std::vector<AttrField> xTNReportPresets::xTNRepPreset::Fields() {
    return {{u"Title", &Title, nullptr},           {u"Comment", &Comment, nullptr},
            {u"RecordType", nullptr, &RecordType}, {u"ClipCodes", nullptr, &ClipCodes},
            {u"DirOnly", nullptr, &DirOnly},       {u"ProjectStartDate", &ProjectStartDate, nullptr}};
}

presets::xIDList* xTNReportPresets::xTNRepPreset::ListAt(int i) {
    presets::xIDList* lists[] = {&Detailed, &Summary};
    return i >= 0 && i < 2 ? lists[i] : nullptr;
}

_XML2Tag* xTNReportPresets::xTNRepPreset::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    for (int i = 0; presets::xIDList* pList = ListAt(i); ++i)
        if (presets::SameName(pszName, pList->m_pszName)) {
            pList->m_bAbsent = false;
            return pList;
        }
    if (presets::SameName(pszName, u"TNRepPreset"))
        return this;
    return _XML2Tag::CreateTagObject(pszName, pData);
}

bool xTNReportPresets::xTNRepPreset::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    presets::ReadAttrs(pData->Attr(), Fields());
    return _XML2Tag::OnOpenTag(pszName, pData);
}

void xTNReportPresets::xTNRepPreset::UseReadForm() {
    m_Form = presets::WriteForm::AsRead;
    for (int i = 0; presets::xIDList* pList = ListAt(i); ++i)
        pList->m_bAbsent = true;
}

void xTNReportPresets::xTNRepPreset::UseOwnForm() {
    m_Form = presets::WriteForm::Own;
    for (int i = 0; presets::xIDList* pList = ListAt(i); ++i)
        pList->m_bAbsent = false;
}

BXMLResult xTNReportPresets::xTNRepPreset::BuildXML(CAccStringT& acc) {
    return presets::WritePreset(*this, acc, u"TNRepPreset", Fields());
}

void xTNReportPresets::xTNRepPreset::Copy(const xTNRepPreset& other) {
    if (this == &other)
        return;
    m_Form = other.m_Form;
    Title = other.Title;
    Comment = other.Comment;
    RecordType = other.RecordType;
    ClipCodes = other.ClipCodes;
    DirOnly = other.DirOnly;
    ProjectStartDate = other.ProjectStartDate;
    Detailed.Copy(other.Detailed);
    Summary.Copy(other.Summary);
}

BOOL xTNReportPresets::xTNRepPreset::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    return presets::SetField(Fields(), pszName, pszValue);
}

CString xTNReportPresets::xTNRepPreset::SFieldValue(LPCWSTR pszName, LPCWSTR, BOOL) {
    return presets::GetField(Fields(), pszName);
}

_XML2Tag* xTNReportPresets::CreateTagObject(LPCTSTR pszName, _XMLData* pData) {
    if (presets::SameName(pszName, u"TNRepPreset")) {
        auto& preset = m_Presets.AddEmpty();
        if (m_Form == presets::WriteForm::AsRead)
            preset.UseReadForm();
        return &preset;
    }
    if (presets::SameName(pszName, u"TNReportPresets"))
        return this;
    return _XML2Tag::CreateTagObject(pszName, pData);
}

bool xTNReportPresets::OnOpenTag(LPCTSTR pszName, _XMLData* pData) {
    m_bRead = true;
    return _XML2Tag::OnOpenTag(pszName, pData);
}

BXMLResult xTNReportPresets::BuildXML(CAccStringT& acc) {
    return presets::WriteList(*this, acc, u"TNReportPresets");
}

bool xTNReportPresets::ParseText(LPCTSTR pszText, BOOL bReport) {
    return presets::Parse(*this, pszText, bReport);
}

CString xTNReportPresets::BuildText() {
    return presets::Build(*this);
}

int xTNReportPresets::FindTitle(const CString& title) const {
    return presets::Find(m_Presets, title);
}

bool TNReportPresetsEx::Load() {
    m_Presets.RemoveAll();
    return ParseText(presets::Profile(presets::kKey1), TRUE);
}

BOOL TNReportPresetsEx::Save() {
    CAccStringT acc;
    if (BuildXML(acc) == BXML_STOP)
        return FALSE;
    return presets::WriteProfile(presets::kKey1, CString(acc.GetString()));
}

// ---- the configuration's lists

namespace presets {

namespace {

// A copy of the language's presets, none without a language, in the engine's own form.
template <class Presets> void CopyPresets(Presets& out, const Presets* pSource) {
    out.m_Presets.RemoveAll();
    if (pSource != nullptr)
        out.m_Presets = pSource->m_Presets;
    for (INT_PTR i = 0; i < out.m_Presets.GetSize(); ++i)
        out.m_Presets[i].UseOwnForm();
}

} // namespace

void LoadConfigPresets2(xTNReportPresets2& out) {
    xConfiguration::xLanguage* pLanguage = CurrentConfigLanguage();
    CopyPresets(out, pLanguage != nullptr ? &pLanguage->m_ReportPresets2 : nullptr);
}

void LoadConfigPresets(xTNReportPresets& out) {
    xConfiguration::xLanguage* pLanguage = CurrentConfigLanguage();
    CopyPresets(out, pLanguage != nullptr ? &pLanguage->m_ReportPresets : nullptr);
}

} // namespace presets
