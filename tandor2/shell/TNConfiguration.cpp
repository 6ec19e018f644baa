/*
 * Puts the current language of the loaded configuration within reach of the data dictionary, the
 * report cache and the database. While the program starts, a static installer hands over two
 * lookups: one gives out lasting copies of the language's lists, refilled when a configuration is
 * loaded, the other reads risk groups and referral types directly at each call. The configuration
 * class checks a parsed configuration for an owner and, when it is stored, moves the towns from
 * memory into the Towns table.
 */
#include "tandor2/shell/TNConfiguration.h"

#include <map>
#include <memory>
#include <set>
#include <string>

#include "dbcore/connect/SQLConnect.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CNoCancelInfo.h"
#include "pelmarlib/core/CvMessageQuery.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/except/Exception.h"
#include "platform/win/input/Focus.h"
#include "tandor2/database/CacheTables.h"
#include "tandor2/database/DataDictionary.h"

namespace {

LPCTSTR Translate(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

// The data dictionary keeps the lists it is given for the life of the program, while the
// configuration object is replaced at every load (before and after the login). So it gets a list
// of its own per tag, refilled from the current language whenever a configuration is loaded.
class ConfigListMirrors : public CvMessageQueryProcessor {
public:
    // Creates the list at the first request for a tag and later hands out the same object, so a
    // caller may keep the pointer. A tag the configuration lacks gets an empty list, which a later
    // configuration may fill.
    CEnum2* Get(LPCTSTR pszTag) {
        if (!IsRegistered())
            g_MQ.RegisterQueryProcessor(this, mqConfigLoaded, 100);
        std::unique_ptr<CEnum2Tpl<sEnum2>>& list = m_lists[std::u16string(pszTag != nullptr ? pszTag : u"")];
        if (!list) {
            list = std::make_unique<CEnum2Tpl<sEnum2>>(emNumber);
            Refill(pszTag, *list);
        }
        return list.get();
    }
    RESULT vProcessMessage(UINT nMessage, CvBaseClass*) override {
        if (nMessage == mqConfigLoaded) {
            for (auto& [tag, list] : m_lists)
                Refill(tag.c_str(), *list);
        }
        return rProcessed;
    }

private:
    static void Refill(LPCTSTR pszTag, CEnum2Tpl<sEnum2>& mirror) {
        // Emptied even when the new configuration lacks the tag, so no entries of the previous one
        // remain.
        mirror.RemoveAll();
        CEnum2* source = CurrentConfigList(pszTag);
        if (source == nullptr)
            return;
        for (POSITION pos = source->InitScan_sEnum2(); source->ScanNext_sEnum2(pos);) {
            const sEnum2* item = source->Current_sEnum2(pos);
            mirror
                .AddElement(item->ID, item->Name, item->Title, item->Desc, item->Group,
                            static_cast<int>(item->Order))
                ->NoSQLMap = item->NoSQLMap;
        }
    }

    std::map<std::u16string, std::unique_ptr<CEnum2Tpl<sEnum2>>> m_lists;
};

// Never destroyed: the message bus may be gone before the statics of this file.
ConfigListMirrors& Mirrors() {
    static auto* s_pMirrors = new ConfigListMirrors;
    return *s_pMirrors;
}

CEnum2* DictionaryList(LPCTSTR pszTag) {
    return Mirrors().Get(pszTag);
}

// The report cache object's lookups follow the current language, whichever configuration is loaded.
class ReportGroups : public sqlTable::GroupSource {
public:
    // The entry belongs to the configuration, so the pointer is good until the next load replaces
    // it.
    const sEnum2* FindRiskGroup(LONG nID) override {
        xConfiguration::xLanguage* pLanguage = CurrentConfigLanguage();
        return pLanguage != nullptr ? pLanguage->m_RiskGroup.Lookup(nID) : nullptr;
    }
    const sEnum2* FindReferralType(LONG nID) override {
        xConfiguration::xLanguage* pLanguage = CurrentConfigLanguage();
        return pLanguage != nullptr ? pLanguage->m_ReferralTypes.Lookup(nID) : nullptr;
    }
    std::map<LONG, CString> RiskReportNames() override {
        std::map<LONG, CString> names;
        if (xConfiguration::xLanguage* pLanguage = CurrentConfigLanguage()) {
            auto& groups = pLanguage->m_RiskGroup;
            for (POSITION pos = groups.InitScan(); groups.ScanNext(pos);)
                names[groups.Current(pos)->ID] = groups.Current(pos)->ReportName;
        }
        return names;
    }
} s_reportGroups;

// The constructor runs during static initialization. s_reportGroups is defined above in the same
// file and is therefore already constructed when its address is handed over.
struct ListSourceInstaller {
    ListSourceInstaller() {
        SetLanguageListSource(&DictionaryList);
        sqlTable::SetGroupSource(&s_reportGroups);
    }
} s_listSource;

} // namespace

// Null without an application, without a configuration of this type or without a current language,
// so callers have to check.
xConfiguration::xLanguage* CurrentConfigLanguage() {
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    return pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
}

CEnum2* CurrentConfigList(LPCTSTR pszTag) {
    xConfiguration::xLanguage* pLanguage = CurrentConfigLanguage();
    return pLanguage != nullptr ? pLanguage->FindList(pszTag) : nullptr;
}

CEnum2* ConfigDictionaryList(LPCTSTR pszTag) {
    return DictionaryList(pszTag);
}

// The order is that of m_Languages, so ids[i] is the codepage of GetLanguage(i).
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
    // The owner is checked after the base class has parsed the text. A missing one turns a
    // successful parse into a failure, with the reason added to the parser's errors.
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

// Replaces the table's rows with the towns of the current language; FALSE without a connection or
// when a batch fails. With a connection but no language, the table is left untouched and the
// result is TRUE.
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
                // A full batch is written when the next town arrives, and the rest after the loop.
                // Were the batch 100, 200 towns would make one write here and one below, and 250
                // two here and one of 50 below.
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
                // The town's own ID becomes ROWID, so nGroupID, the ID of the town above it, can
                // point to a row of the same table.
                record->SetFieldValue(u"Towns.ROWID", static_cast<LONG>(town->ID));
                record->SetFieldValue(u"Towns.cShortName", town->Title.GetString());
                record->SetFieldValue(u"Towns.nGroupID", static_cast<LONG>(town->Group));
                record->SetFieldValue(u"Towns.cFullName", TownFullName(towns, town->ID).GetString());
                ++nWaiting;
            }
            if (bResult && record && nWaiting > 0)
                bResult = record->ApplyDXRecordAction(eaAddRecord, nullptr);
        } catch (...) {
            // The rethrow skips the code below, so the lock is released and the towns are dropped
            // here as well.
            pSQL->UnlockTable(u"Towns");
            for (auto& language : m_Languages)
                language->m_Towns.RemoveAll();
            throw;
        }
        pSQL->UnlockTable(u"Towns");
    }
    // Dropped in every language and whatever the result, so another call without newly read towns
    // would empty the table and write no rows.
    for (auto& language : m_Languages)
        language->m_Towns.RemoveAll();
    return bResult;
}

// Joins the titles from the town upwards: "Village" in group 3 "District" in group 1 "Region"
// gives "Village, District, Region" if Region's group is no town. An ID already seen also ends the
// walk, so towns 7 and 9 naming each other as group give both titles once.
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
