#include "tandor2/shell/TNConfiguration.h"

#include <memory>
#include <set>

#include "dbcore/connect/SQLConnect.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CNoCancelInfo.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/except/Exception.h"
#include "platform/win/input/Focus.h"
#include "tandor2/database/DataDictionary.h"

namespace {

LPCTSTR Translate(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

// The table's columns take the configuration's towns the moment the data dictionary asks for them.
struct ListSourceInstaller {
    ListSourceInstaller() { SetLanguageListSource(&CurrentConfigList); }
} s_listSource;

} // namespace

CEnum2* CurrentConfigList(LPCTSTR pszTag) {
    if (g_pThisAPP == nullptr)
        return nullptr;
    auto* pConfig = dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig());
    if (pConfig == nullptr)
        return nullptr;
    xConfiguration::xLanguage* pLanguage = pConfig->GetCurrentConfigLanguage();
    return pLanguage != nullptr ? pLanguage->FindList(pszTag) : nullptr;
}

void xTNConfiguration::GetLanguageIDs(CxArray<int>& ids) {
    ids.RemoveAll();
    for (auto& language : m_Languages)
        ids.Add(language->m_Codepage);
}

xLanguageBase* xTNConfiguration::GetLanguage(int nIndex) {
    if (nIndex < 0 || nIndex >= GetLanguageCount())
        AfxThrowInvalidArgException();
    return m_Languages[static_cast<size_t>(nIndex)].get();
}

BOOL xTNConfiguration::ParseConfig(LPCTSTR pszXML, LPCTSTR pszKey) {
    CWaitDialog wait; // closed by its destructor on every path
    wait.Display(::GetFocus(), Translate(u"Обработка файла конфигурации", u"msgParsingConfig"));
    if (!xConfiguration::ParseConfig(pszXML, pszKey))
        return FALSE;
    if (!m_SCOwner.IsEmpty())
        return TRUE;
    GetParser()->AddErrorInfo(19288,
                              Translate(u"Эта конфигурация не содержит данные об ее владельце.\n"
                                        u"Текущая версия программы не поддерживает такой режим работы.\n"
                                        u"Обратитесь к Вашему программному офицеру для получения новой "
                                        u"конфигурации.",
                                        u"msgConfigHasNoOwner"));
    return FALSE;
}

BOOL xTNConfiguration::OnStoreConfig() {
    CWaitDialog wait;
    wait.Display(::GetFocus(), Translate(u"Копирование списка населенных пунктов", u"msgLoadingTowns"));
    return StoreTowns(g_pBaseSQLConnection.m_pObj);
}

BOOL xTNConfiguration::StoreTowns(CxSQL* pSQL) {
    BOOL bResult = pSQL != nullptr;
    xLanguage* pLanguage = GetCurrentConfigLanguage();
    if (bResult && pLanguage != nullptr) {
        xLanguage::xTowns& towns = pLanguage->m_Towns;
        // A failed truncation shows up when the rows are written.
        pSQL->Query(u"TRUNCATE TABLE Towns");
        pSQL->LockTable(u"Towns", 999999);
        try {
            std::unique_ptr<CDXRecordSQL> record;
            int nWaiting = 0;
            for (POSITION pos = towns.InitScan(); bResult && towns.ScanNext(pos);) {
                const xLanguage::sTowns* town = towns.Current(pos);
                if (nWaiting == kTownBatch) {
                    bResult = record->ApplyDXRecordAction(eaAddRecord, nullptr);
                    record.reset();
                    nWaiting = 0;
                    if (!bResult)
                        break;
                }
                if (!record)
                    record = std::make_unique<CDXRecordSQL>(pSQL, u"Towns");
                record->Push();
                record->SetFieldValue(u"Towns.ROWID", static_cast<LONG>(town->ID));
                record->SetFieldValue(u"Towns.cShortName", town->Title.GetString());
                record->SetFieldValue(u"Towns.nGroupID", static_cast<LONG>(town->Group));
                record->SetFieldValue(u"Towns.cFullName", TownFullName(towns, town->ID).GetString());
                ++nWaiting;
            }
            if (bResult && record && nWaiting > 0)
                bResult = record->ApplyDXRecordAction(eaAddRecord, nullptr);
        } catch (...) {
            pSQL->UnlockTable(u"Towns");
            for (auto& language : m_Languages)
                language->m_Towns.RemoveAll();
            throw;
        }
        pSQL->UnlockTable(u"Towns");
    }
    for (auto& language : m_Languages)
        language->m_Towns.RemoveAll();
    return bResult;
}

CString xTNConfiguration::TownFullName(xLanguage::xTowns& towns, LONG nID) {
    CString full;
    std::set<LONG> seen;
    for (LONG id = nID; seen.insert(id).second;) {
        const xLanguage::sTowns* town = towns.Lookup(id);
        if (town == nullptr)
            break;
        if (!full.IsEmpty())
            full += u", ";
        full += town->Title;
        id = town->Group;
    }
    return full;
}
