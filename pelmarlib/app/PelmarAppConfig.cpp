// Loading the signed configuration and installing its language.

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CConfigLoadDialog.h"
#include "pelmarlib/config/CLangCache.h"
#include "pelmarlib/config/xCfgBase2.h"
#include "pelmarlib/config/xLanguageBase.h"
#include "pelmarlib/core/CvMessageQuery.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "platform/win/sys/ToolkitLanguage.h"

namespace {

constexpr LPCTSTR kSection = u"appSharedSettings";

} // namespace

void CPelmarApp::ConfigDeleter::operator()(xCfgBase2* pConfig) const {
    delete pConfig;
}

CString CPelmarApp::GetTip(LPCWSTR pszName, LPCWSTR pszDefault) {
    CString text;
    if (pszName != nullptr && m_tips.Lookup(pszName, text))
        return text;
    return CString(pszDefault != nullptr ? pszDefault : u"");
}

void CPelmarApp::SetTip(LPCWSTR pszName, LPCWSTR pszText) {
    if (pszName != nullptr)
        m_tips.SetAt(pszName, pszText != nullptr ? pszText : u"");
}

xCfgBase2* CPelmarApp::OnCreateConfigObject() {
    return nullptr;
}

void CPelmarApp::OnConfigChanged() {}

CString CPelmarApp::GetDeploymentPackage() {
    return CString();
}

int CPelmarApp::LoadStoredConfig(BOOL bInteractive) {
    std::unique_ptr<xCfgBase2, ConfigDeleter> pConfig(OnCreateConfigObject());
    if (!pConfig) {
        if (!bInteractive)
            m_pConfig.reset();
        return -1;
    }
    if (bInteractive)
        DisplaySplashScreenMessage(TranslateString(u"Загрузка конфигурации", u"msgConfigLoading"));
    const CString text = GetProfileString(kSection, u"Configuration", u"<");
    const CString key = xCfgBase2::GetSigningKey();
    if (!pConfig->ParseConfig(text, key)) {
        AddErrorMessage(pConfig->GetErrorString());
        // Interactive loading keeps what the application has while the user picks a package.
        if (!bInteractive)
            m_pConfig.reset();
        return 0;
    }
    // Without a key nothing tells a forged configuration from the deployment's: it is taken only
    // when the user says so, and never where nobody is asked.
    if (key.IsEmpty()) {
        const CString refused = TranslateString(
            u"Конфигурация не загружена: ключ подписи конфигураций не задан, и ее нельзя проверить",
            u"msgConfigCannotBeVerified");
        if (!bInteractive) {
            AddErrorMessage(refused);
            m_pConfig.reset();
            return 0;
        }
        if (!xCfgBase2::ConfirmUnverified(text)) {
            AddErrorMessage(refused);
            return -2;
        }
    }

    CxArray<int> ids;
    pConfig->GetLanguageIDs(ids);
    if (ids.GetSize() > 0) {
        bool bKnown = false;
        for (INT_PTR i = 0; i < ids.GetSize() && !bKnown; ++i)
            bKnown = ids[i] == static_cast<int>(GetLangID());
        if (!bKnown)
            SetLangID(static_cast<UINT>(ids[0]));
        if (xLanguageBase* pLanguage = pConfig->GetCurrentLanguage(); pLanguage != nullptr) {
            CString entry;
            entry.Format(u"Lng.%d", pLanguage->m_Codepage);
            const CString dictionary = GetProfileString(kSection, entry, u"");
            XML2Parser parser(&pLanguage->m_Dic);
            // A damaged dictionary leaves the language with what it read; the texts stay untranslated.
            parser.ParseXML(CString(u"<XML>") + dictionary + u"</XML>", nullptr, TRUE);
            pConfig->SetDictionary();
            CLangCache cache;
            cache.BuildCache(GetDictionary(), pLanguage->m_Codepage, pConfig->m_SignDate, FALSE);
        }
        platform::UseToolkitLanguage(static_cast<LANGID>(GetLangID()));
    }
    m_pConfig = std::move(pConfig);
    OnConfigChanged();
    g_MQ.vSendMessage(mqConfigLoaded, nullptr);
    return 1;
}

BOOL CPelmarApp::LoadConfig(BOOL bInteractive) {
    for (;;) {
        const int nLoaded = LoadStoredConfig(bInteractive);
        if (nLoaded > 0)
            return TRUE;
        // Without a configuration class there is nothing a package could be loaded into, and a
        // package would be as unverifiable as the configuration the user just refused.
        if (nLoaded < 0 || !bInteractive || !OpenConfigLoadDialog())
            return FALSE;
    }
}

void CPelmarApp::EmptyConfig() {
    m_pConfig.reset(OnCreateConfigObject());
}

BOOL CPelmarApp::OpenConfigLoadDialog() {
    CConfigLoadDialog::REQUEST request;
    for (;;) {
        INT_PTR nResult = 0;
        {
            CConfigLoadDialog dialog(request);
            nResult = dialog.DoModal();
        }
        if (nResult == IDR_CFGLOAD_LANGCHANGED)
            continue;
        if (nResult == IDCANCEL) {
            SafeMessageBox(TranslateString(u"Конфигурация не загружена", u"msgConfigNotLoaded"), nullptr,
                           MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        // A dialog that could not be made stored nothing; counting it as installed would make
        // interactive loading ask again for ever.
        return nResult == -1 ? FALSE : TRUE;
    }
}
