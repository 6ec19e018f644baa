/*
 * Loads, checks, stores and installs an application configuration kept as signed XML. Loading
 * reads a file, parses it into this object, then compares the signature, version and application
 * name with the expected ones. Storing writes each language's dictionary to its own profile entry,
 * then builds the document, signs it and saves it in the same section. The signing key steers both
 * ways: with an empty key nothing is verified or signed, and installing asks the user first.
 * Errors gather in one parser object, created on first use, and the current language is remembered
 * by index.
 */
#include "pelmarlib/config/xCfgBase2.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CXMLSign.h"
#include "pelmarlib/config/xLanguageBase.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/except/Exception.h"
#include "platform/base/fs/FileApi.h"

namespace {

constexpr LPCTSTR kSection = u"appSharedSettings";

CString Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

CString AppString(UINT nIndex) {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(nIndex) : CString();
}

} // namespace

bool xCfgBase2::xXMLSign::OnOpenTag(LPCTSTR, _XMLData* pData) {
    m_Sign = pData->Attr().GetAttr(u"SIGN", u"", FALSE);
    return true;
}

BXMLResult xCfgBase2::xXMLSign::BuildXML(CAccStringT& acc) {
    acc.Append(u"<XMLSIGN");
    cfg_detail::AppendAttr(acc, u"Sign", m_Sign);
    acc.Append(u"></XMLSIGN>");
    return BXML_CONTINUE;
}

xCfgBase2::xCfgBase2() = default;
xCfgBase2::~xCfgBase2() = default;

_XML2Tag* xCfgBase2::CreateTagObject(LPCTSTR pszName, _XMLData*) {
    return CString(pszName).CompareNoCase(u"XMLSIGN") == 0 ? &m_XMLSign : nullptr;
}

bool xCfgBase2::OnOpenTag(LPCTSTR, _XMLData* pData) {
    const xml2Attr& attr = pData->Attr();
    m_AppName = attr.GetAttr(u"APPNAME", u"", FALSE);
    m_Version = _wtoi(attr.GetAttr(u"VERSION", u"0", FALSE));
    m_SCOwner = attr.GetAttr(u"SCOWNER", u"", FALSE);
    m_SignDate = cfg_detail::ParseDate(attr.GetAttr(u"SIGNDATE", u"1900-01-01", FALSE));
    return true;
}

BXMLResult xCfgBase2::BuildXML(CAccStringT& acc) {
    return m_XMLSign.BuildXML(acc);
}

void xCfgBase2::BuildXMLAttr(CAccStringT& acc) {
    CString version;
    version.Format(u"%d", m_Version);
    cfg_detail::AppendAttr(acc, u"AppName", m_AppName);
    cfg_detail::AppendAttr(acc, u"Version", version);
    // An unreadable date is written empty rather than as the date's "invalid" text.
    const CString signDate =
        m_SignDate.GetStatus() == COleDateTime::valid ? m_SignDate.Format(u"%Y-%m-%d") : CString();
    cfg_detail::AppendAttr(acc, u"SignDate", signDate);
    cfg_detail::AppendAttr(acc, u"SCOwner", m_SCOwner);
}

BOOL xCfgBase2::OnStoreConfig() {
    return TRUE;
}

XML2Parser* xCfgBase2::GetParser() {
    // The parser is made once and bound to this object, so errors added by different steps end up
    // in the same list.
    if (m_pParser.m_pObj == nullptr)
        m_pParser = new XML2Parser(this);
    return m_pParser.m_pObj;
}

CString xCfgBase2::GetSigningKey() {
    CString key;
    // Application string 8 is used just when LoadSigningKey returns false. An empty result is not
    // an error: the callers take it as no signing and no checking.
    if (LoadSigningKey(key))
        return key;
    return AppString(8);
}

namespace {

// What this run stored unverified after the user's Yes.
CString& AcceptedUnverified() {
    static CString text;
    return text;
}

} // namespace

BOOL xCfgBase2::ConfirmUnverified(LPCTSTR pszStored) {
    // Only the exact text that StoreConfig remembered skips the question. The emptiness test keeps
    // an empty stored text from matching the initial state, in which nothing has been accepted.
    if (pszStored != nullptr && !AcceptedUnverified().IsEmpty() && AcceptedUnverified() == pszStored) {
        AcceptedUnverified().Empty(); // once: a later load asks again
        return TRUE;
    }
    const CString question =
        Translate(u"Ключ подписи конфигураций не задан: нельзя проверить, что конфигурация не подделана и не "
                  u"испорчена.\nЗагрузить ее без проверки?",
                  u"msgConfigLoadUnverified");
    return YesNo(question, Translate(u"Предупреждение", u"msgConfigLoadUnverified")) == IDYES ? TRUE : FALSE;
}

CString xCfgBase2::GetSign(LPCTSTR pszXML) {
    const CString key = GetSigningKey();
    if (key.IsEmpty())
        return CString();
    CXMLSign sign;
    return sign.CalcSign(pszXML, key);
}

BOOL xCfgBase2::ParseConfig(LPCTSTR pszXML, LPCTSTR pszKey) {
    XML2Parser* pParser = GetParser();
    // The parse must come first, since it fills m_XMLSign, m_Version and m_AppName, which the
    // checks below compare. They run in the order signature, version, application, and the first
    // that fails ends the load with its own error.
    if (!pParser->ParseXML(pszXML, nullptr, FALSE))
        return FALSE;
    const bool bKeyed = pszKey != nullptr && *pszKey != 0;
    if (bKeyed) {
        CXMLSign sign;
        // A text the signature's reader rejects has no digest, and no stored value matches that.
        const CString digest = sign.CalcSign(pszXML, pszKey);
        // A document without a signature leaves m_Sign empty, which would equal an empty digest;
        // the separate emptiness test rejects that case.
        if (digest.IsEmpty() || m_XMLSign.m_Sign != digest) {
            pParser->AddErrorInfo(
                _ERR_CFG_INVALID_CFG,
                Translate(u"Файл конфигурации не подписан или испорчен", u"msgInvalidCrcCode"));
            return FALSE;
        }
    }
    // Versions are compared as numbers, so an application string 6 of "12" or "012" accepts
    // Version='12'.
    if (_wtoi(AppString(6)) != m_Version) {
        pParser->AddErrorInfo(_ERR_CFG_INVALID_VERSION, Translate(u"CFG: Версия конфигурации не подходит",
                                                                  u"msgGen_cfg_versi_170590707"));
        return FALSE;
    }
    if (AppString(2) != m_AppName) {
        pParser->AddErrorInfo(_ERR_CFG_INVALID_APP, Translate(u"CFG: Файл конфигурации от другого приложения",
                                                              u"msgGen_cfg_fayil_963621492"));
        return FALSE;
    }
    if (!bKeyed && g_pThisAPP != nullptr) {
        // Accepted as the deployment asks, but nobody should take it for a verified one.
        g_pThisAPP->AddErrorMessage(Translate(u"Ключ подписи не задан: подпись конфигурации не проверялась",
                                              u"xCfgBase2::ParseConfig"));
    }
    return TRUE;
}

BOOL xCfgBase2::LoadConfig(LPCTSTR pszFile) {
    // A null name means the cached copy under the application data folder.
    const CString path = ReplaceFolderNames(pszFile != nullptr ? pszFile : u"%AppData%\\cached.cfg.xml");
    CString text;
    BOOL bRead = FALSE;
    try {
        bRead = LoadXML(path, text);
    } catch (CException* e) {
        // An exception caught by pointer has to be released with Delete; the failure then takes
        // the same path as a read that returned FALSE.
        e->Delete();
        bRead = FALSE;
    }
    if (!bRead) {
        GetParser()->AddErrorInfo(_ERR_CFG_FILE_NOT_FOUND, Translate(u"CFG: Файл конфигурации не найден",
                                                                     u"msgGen_cfg_fayil_1556691171"));
        return FALSE;
    }
    return ParseConfig(text, GetSigningKey());
}

CString xCfgBase2::GetErrorString() {
    // Testing the pointer directly avoids creating a parser just to find that it holds no errors.
    if (m_pParser.m_pObj == nullptr)
        return Translate(u"Ошибка", u"xCfgBase2::GetErrorString");
    return m_pParser->GetErrorString(TRUE);
}

CString xCfgBase2::BuildText() {
    CAccStringT acc;
    BuildXML(acc);
    return CString(acc.GetString(), acc.GetLength());
}

BOOL xCfgBase2::StoreConfig() {
    // A FALSE from OnStoreConfig stops here, before anything has been written.
    if (!OnStoreConfig())
        return FALSE;
    CxArray<int> ids;
    GetLanguageIDs(ids);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        // Languages are fetched by position but stored by ID: with the IDs 7 and 9, position 1 is
        // written as Lng.9.
        xLanguageBase* pLanguage = GetLanguage(static_cast<int>(i));
        if (pLanguage == nullptr)
            continue;
        CAccStringT acc;
        pLanguage->m_Dic.BuildXML(acc);
        CString entry;
        entry.Format(u"Lng.%d", ids[i]);
        if (g_pThisAPP != nullptr)
            g_pThisAPP->WriteProfileString(kSection, entry, CString(acc.GetString(), acc.GetLength()));
        // Emptied only after the write above; whoever needs the entries once StoreConfig has run
        // must load them again.
        pLanguage->GetDictionary().RemoveAll();
    }
    const CString text = BuildSignedText();
    // A document the signature's reader rejects cannot be signed; storing it would lose it.
    if (text.IsEmpty())
        return FALSE;
    if (g_pThisAPP == nullptr || !g_pThisAPP->WriteProfileString(kSection, u"Configuration", text))
        return FALSE;
    // Stored without a key only after the install's question: loading it now asks no more.
    if (GetSigningKey().IsEmpty())
        AcceptedUnverified() = text;
    return TRUE;
}

CString xCfgBase2::BuildSignedText() {
    // A signature left from an earlier load or store must not enter the text to be signed. The
    // document is therefore built twice, first with an empty Sign and then with the calculated
    // one.
    m_XMLSign.m_Sign.Empty();
    const CString unsigned_ = BuildText();
    if (GetSigningKey().IsEmpty())
        return unsigned_;
    m_XMLSign.m_Sign = GetSign(unsigned_);
    // An empty signature at this point means that signing failed, and the empty text tells
    // StoreConfig not to save the document.
    return m_XMLSign.m_Sign.IsEmpty() ? CString() : BuildText();
}

xCfgBase2::InstallResult xCfgBase2::InstallPackage(LPCTSTR pszPath, LPCTSTR pszCopy) {
    if (!LoadConfig(pszPath))
        return InstallResult::NotLoaded;
    // With a key, LoadConfig has already checked the signature, so the question is asked only
    // without one. A refusal adds an error and stops before the copy and the store.
    if (GetSigningKey().IsEmpty() && !ConfirmUnverified()) {
        GetParser()->AddErrorInfo(
            _ERR_CFG_INVALID_CFG,
            Translate(u"Конфигурация не загружена: ключ подписи конфигураций не задан, и ее нельзя проверить",
                      u"msgConfigCannotBeVerified"));
        return InstallResult::NotLoaded;
    }
    if (pszCopy != nullptr && *pszCopy != 0)
        ::CopyFile(pszPath, pszCopy, FALSE);
    // This comes before StoreConfig, which empties the dictionaries.
    BuildLangCache();
    return StoreConfig() ? InstallResult::Installed : InstallResult::NotStored;
}

xLanguageBase* xCfgBase2::GetCurrentLanguage() {
    const int nLangID = g_pThisAPP != nullptr ? static_cast<int>(g_pThisAPP->GetLangID()) : 0;
    CxArray<int> ids;
    GetLanguageIDs(ids);
    const int nCount = static_cast<int>(ids.GetSize());
    // The remembered index is used only while it is in range and its language still matches the
    // application's, since either can change between calls.
    if (m_nCurrentLanguage >= 0 && m_nCurrentLanguage < nCount) {
        xLanguageBase* pLanguage = GetLanguage(m_nCurrentLanguage);
        if (pLanguage != nullptr && pLanguage->m_Codepage == nLangID)
            return pLanguage;
    }
    for (int i = 0; i < nCount; ++i) {
        xLanguageBase* pLanguage = GetLanguage(i);
        if (pLanguage != nullptr && pLanguage->m_Codepage == nLangID) {
            m_nCurrentLanguage = i;
            return pLanguage;
        }
    }
    if (nCount > 0) {
        // No language matches, so the first one is used. The next call fails the match above and
        // searches again, so a match that appears later is still found.
        m_nCurrentLanguage = 0;
        return GetLanguage(0);
    }
    return nullptr;
}

void xCfgBase2::SetDictionary() {
    if (xLanguageBase* pLanguage = GetCurrentLanguage(); pLanguage != nullptr && g_pThisAPP != nullptr)
        g_pThisAPP->SetDictionary(&pLanguage->GetDictionary());
}

CString xCfgBase2::GetDesc() {
    xLanguageBase* pLanguage = GetCurrentLanguage();
    return pLanguage != nullptr ? pLanguage->m_Desc : CString(u"No description");
}

BOOL xCfgBase2::BuildLangCache() {
    CxArray<int> ids;
    GetLanguageIDs(ids);
    for (int i = 0; i < static_cast<int>(ids.GetSize()); ++i) {
        xLanguageBase* pLanguage = GetLanguage(i);
        // The first language that is missing or fails ends the loop, leaving the later ones
        // unbuilt; with no languages at all the result is TRUE.
        if (pLanguage == nullptr || !pLanguage->BuildLangCache())
            return FALSE;
    }
    return TRUE;
}

// Takes over the header values and the signature; the parser with its errors and the remembered
// language index stay those of the target.
void xCfgBase2::Copy(const xCfgBase2& other) {
    m_AppName = other.m_AppName;
    m_Version = other.m_Version;
    m_SCOwner = other.m_SCOwner;
    m_SignDate = other.m_SignDate;
    m_XMLSign.m_Sign = other.m_XMLSign.m_Sign;
}
