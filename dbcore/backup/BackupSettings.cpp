/*
 * Holds the backup and export options and moves them between members, access by field name, XML
 * attributes and the application profile. Loading runs from LoadFromProfile through SetXML to
 * ParseXML, and CreateTagObject passes the attributes of an accepted element to SetAttr. Saving
 * runs from SaveToProfile through GetXML and BuildXML to BuildXMLAttr. Reading resets the members
 * first, so an attribute that is absent means its default. ExportSettings adds two fields and
 * leaves the rest to its base. The last function turns a compression level into a display name.
 */
#include "dbcore/backup/BackupSettings.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/crt/WideNumber.h"

namespace {

// Pairs an attribute name with the member it fills, so the numeric fields can be read in one loop.
struct NumberField {
    LPCTSTR name;
    int BackupSettings::*member;
};

CString Number(int n) {
    CString text;
    text.Format(u"%d", n);
    return text;
}

// bFound tells a missing attribute from an empty one: the first keeps the default, while an empty
// number is converted to 0.
CString Lookup(xmlTagCfgAttr& attr, LPCTSTR pszName, bool& bFound) {
    CString value;
    bFound = attr.GetMap().Lookup(pszName, value) != FALSE;
    return value;
}

} // namespace

// ---- BackupSettings

void BackupSettings::SetDefaults() {
    m_KeepCopies = 0;
    m_OpenFolder = 1;
    m_SaveSettings = 1;
    m_CompressionLevel = 5;
    m_TextMode = 0;
    m_XMLMode = 0;
    m_BackupFolder.Empty();
}

// The default is returned just when no folder is set and the default itself is not empty;
// otherwise the stored value comes back, even if empty.
CString BackupSettings::get_BackupFolder(LPCTSTR pszDefault) const {
    if (pszDefault == nullptr || *pszDefault == 0 || !m_BackupFolder.IsEmpty())
        return m_BackupFolder;
    return pszDefault;
}

CString BackupSettings::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    // The name is converted to upper case and compared exactly, so the field_ functions have to
    // return upper-case names. A null name becomes an empty one.
    const CString name = CString(pszName ? pszName : u"").MakeUpper();
    if (name == field_KeepCopies())
        return Number(m_KeepCopies);
    if (name == field_OpenFolder())
        return Number(m_OpenFolder);
    if (name == field_SaveSettings())
        return Number(m_SaveSettings);
    if (name == field_CompressionLevel())
        return Number(m_CompressionLevel);
    if (name == field_TextMode())
        return Number(m_TextMode);
    if (name == field_XMLMode())
        return Number(m_XMLMode);
    if (name == field_BackupFolder())
        return m_BackupFolder;
    return xmlTagRootCfg::SFieldValue(pszName, pszDefault, bFlag);
}

BOOL BackupSettings::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    const CString name = CString(pszName ? pszName : u"").MakeUpper();
    // A null value or text that is not a number gives 0. No range is applied here, so callers get
    // back whatever number was stored.
    const int n = pszValue != nullptr ? _wtoi(pszValue) : 0;
    if (name == field_KeepCopies())
        m_KeepCopies = n;
    else if (name == field_OpenFolder())
        m_OpenFolder = n;
    else if (name == field_SaveSettings())
        m_SaveSettings = n;
    else if (name == field_CompressionLevel())
        m_CompressionLevel = n;
    else if (name == field_TextMode())
        m_TextMode = n;
    else if (name == field_XMLMode())
        m_XMLMode = n;
    else if (name == field_BackupFolder())
        set_BackupFolder(pszValue);
    else
        return xmlTagRootCfg::SetFieldValue(pszName, pszValue);
    return TRUE;
}

// Shared by both classes. The reset comes first, so values from an earlier reading cannot survive
// where the new element lacks an attribute.
void BackupSettings::ReadBackupAttributes(xmlTagCfgAttr& attr) {
    SetDefaults();
    const NumberField numbers[] = {
        {field_KeepCopies(), &BackupSettings::m_KeepCopies},
        {field_OpenFolder(), &BackupSettings::m_OpenFolder},
        {field_SaveSettings(), &BackupSettings::m_SaveSettings},
        {field_CompressionLevel(), &BackupSettings::m_CompressionLevel},
        {field_TextMode(), &BackupSettings::m_TextMode},
        {field_XMLMode(), &BackupSettings::m_XMLMode},
    };
    bool bFound = false;
    for (const auto& f : numbers) {
        const CString value = Lookup(attr, f.name, bFound);
        if (bFound)
            this->*f.member = _wtoi(value.GetString());
    }
    const CString folder = Lookup(attr, field_BackupFolder(), bFound);
    if (bFound)
        m_BackupFolder = folder; // the reader has undone the codes
}

xmlTagCfgBase* BackupSettings::SetAttr(xmlTagCfgAttr& attr) {
    ReadBackupAttributes(attr);
    return this;
}

// Returns null for an element that is not its own. Otherwise the object fills itself and returns
// its own pointer, so the caller receives no new object to delete.
xmlTagCfgBase* BackupSettings::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) {
    const CString name = CString(pszName ? pszName : u"").MakeUpper();
    if (!IsOwnElement(name))
        return nullptr;
    // Has to be set before SetAttr, which reads it: a BACKUPSETTINGS element read into an
    // ExportSettings leaves the export fields at their defaults.
    if (auto* pExport = dynamic_cast<ExportSettings*>(this))
        pExport->m_bReadingBackupElement = name == u"BACKUPSETTINGS";
    return SetAttr(attr);
}

// Each attribute begins with a blank, so the line can follow the element name or other attributes
// directly. Values stand in single quotes, and the folder, being free text, is passed through
// SafeXMLDataTrimmed first.
void BackupSettings::AppendBackupAttributes(CString& line) const {
    line += u" KeepCopies='" + Number(m_KeepCopies) + u"' OpenFolder='" + Number(m_OpenFolder) +
            u"' SaveSettings='" + Number(m_SaveSettings) + u"' CompressionLevel='" +
            Number(m_CompressionLevel) + u"' TextMode='" + Number(m_TextMode) + u"' XMLMode='" +
            Number(m_XMLMode) + u"' BackupFolder='" + SafeXMLDataTrimmed(m_BackupFolder.GetString()) + u"'";
}

bool BackupSettings::BuildXMLAttr(CAccStringT& acc) {
    CString line;
    AppendBackupAttributes(line);
    return acc.Append(line.GetString()) != nullptr;
}

// Writes one self-closing element, under its own element name when pszTagName is null or empty. On
// false the accumulator already holds the start of the element, so its content must be discarded,
// as GetXML does.
bool BackupSettings::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    const CString name =
        pszTagName != nullptr && *pszTagName ? CString(pszTagName) : CString(GetElementName());
    acc.AppendChar(u'<');
    acc.Append(name.GetString());
    if (!BuildXMLAttr(acc))
        return false;
    acc.Append(u"/>");
    return true;
}

CString BackupSettings::GetXML() {
    CAccStringT acc;
    if (!BuildXML(acc, u""))
        return CString();
    return acc.GetString();
}

// Null or empty text gives FALSE but still leaves usable defaults, which is the case of a profile
// with nothing saved yet.
BOOL BackupSettings::SetXML(LPCTSTR pszXML) {
    SetDefaults();
    if (pszXML == nullptr || *pszXML == 0)
        return FALSE;
    return ParseXML(pszXML, nullptr, FALSE) ? TRUE : FALSE;
}

BOOL BackupSettings::LoadFromProfile() {
    // Without an application there is no profile to read; the members are still set, so they have
    // known values after a failure too.
    if (g_pThisAPP == nullptr) {
        SetDefaults();
        return FALSE;
    }
    return SetXML(g_pThisAPP->GetProfileString(GetSection(), u"xmlSettings", u""));
}

// Writes the whole element as one string under the key that LoadFromProfile reads; the two keys
// must stay the same.
BOOL BackupSettings::SaveToProfile() {
    if (g_pThisAPP == nullptr)
        return FALSE;
    return g_pThisAPP->WriteProfileString(GetSection(), u"xmlSettings", GetXML());
}

// ---- ExportSettings

void ExportSettings::SetDefaults() {
    BackupSettings::SetDefaults();
    m_FullExport = 1;
    m_OrgID.Empty();
}

// Follows the same rule as get_BackupFolder: a stored value goes before the default.
CString ExportSettings::get_OrgID(LPCTSTR pszDefault) const {
    if (pszDefault == nullptr || *pszDefault == 0 || !m_OrgID.IsEmpty())
        return m_OrgID;
    return pszDefault;
}

CString ExportSettings::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    const CString name = CString(pszName ? pszName : u"").MakeUpper();
    if (name == field_FullExport())
        return Number(m_FullExport);
    if (name == field_OrgID())
        return m_OrgID;
    return BackupSettings::SFieldValue(pszName, pszDefault, bFlag);
}

// Tests its own two names and leaves the others to BackupSettings. A null number is stored as 0,
// as in the base.
BOOL ExportSettings::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    const CString name = CString(pszName ? pszName : u"").MakeUpper();
    if (name == field_FullExport())
        m_FullExport = pszValue != nullptr ? _wtoi(pszValue) : 0;
    else if (name == field_OrgID())
        set_OrgID(pszValue);
    else
        return BackupSettings::SetFieldValue(pszName, pszValue);
    return TRUE;
}

xmlTagCfgBase* ExportSettings::SetAttr(xmlTagCfgAttr& attr) {
    ReadBackupAttributes(attr); // resets the export fields too
    // The reset has already happened, so returning here leaves FullExport at 1 and OrgID empty.
    if (m_bReadingBackupElement)
        return this;
    bool bFound = false;
    const CString full = Lookup(attr, field_FullExport(), bFound);
    if (bFound)
        m_FullExport = _wtoi(full.GetString());
    const CString org = Lookup(attr, field_OrgID(), bFound);
    if (bFound)
        m_OrgID = org;
    return this;
}

// Puts the export attributes before the shared ones. The order does not matter for reading, which
// looks attributes up by name.
bool ExportSettings::BuildXMLAttr(CAccStringT& acc) {
    CString line = u" FullExport='" + Number(m_FullExport) + u"' OrgID='" +
                   SafeXMLDataTrimmed(m_OrgID.GetString()) + u"'";
    AppendBackupAttributes(line);
    return acc.Append(line.GetString()) != nullptr;
}

// ---- level names

CString GetCompressName(int nLevel) {
    // The starting name stands for a level outside 0 to 9, such as -1 or 10, which the switch
    // leaves unchanged. Neighbouring levels share a name: 4, 5 and 6 give the same one, so the
    // name cannot be turned back into a level.
    LPCWSTR name = u"Ошибка";
    switch (nLevel) {
    case 0:
        name = u"Быстро. Без сжатия";
        break;
    case 1:
        name = u"Минимальное сжатие";
        break;
    case 2:
    case 3:
        name = u"Слабое сжатие";
        break;
    case 4:
    case 5:
    case 6:
        name = u"Среднее сжатие";
        break;
    case 7:
    case 8:
        name = u"Сильное сжатие";
        break;
    case 9:
        name = u"Максимальное сжатие. Медленно";
        break;
    default:
        break;
    }
    // The Russian text serves as the source for the translation and is itself the result when
    // there is no application object.
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(name, u"GetCompressName", TRUE))
                                 : CString(name);
}
