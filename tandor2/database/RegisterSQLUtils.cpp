/*
 * Looks up names and codes for forms and reports, builds the list of materials to choose from and
 * runs one stoppable worker thread. Risk and referral names come from an installed group source,
 * the rest straight from the database. Without an application object texts stay untranslated and
 * errors are dropped. The worker's state is shared between the holder and the thread, so either
 * may end first.
 */
#include "tandor2/database/RegisterSQLUtils.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CEnum2.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "tandor2/database/CacheTables.h"
#include "tandor2/database/DataDictionary.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

LPCTSTR Translate(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

void AddError(const CString& text) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(text);
}

// A plain pointer that is not owned here: the source has to live until another one, or null, is
// set.
sqlTable::GroupSource* s_pGroupSource = nullptr;

// An item's Name, or its Title when it has none; the translated "Ошибка" for a missing item.
CString ItemName(const sEnum2* pItem, LPCTSTR pszKey) {
    if (pItem != nullptr)
        return pItem->Name.IsEmpty() ? pItem->Title : pItem->Name;
    return Translate(u"Ошибка", pszKey);
}

// Consultations and referrals: every bit of this group set in the material type.
constexpr LONG kConsultationBits = 0x70000;

} // namespace

void sqlTable::SetGroupSource(GroupSource* pSource) {
    s_pGroupSource = pSource;
}

int sqlTable::GetRiskIDByReportName(LPCTSTR pszReportName) {
    // Filled on first use and then kept. While the map is empty each call tries again, so a call
    // made before a source is installed does no lasting harm.
    if (m_riskByReportName.empty() && s_pGroupSource != nullptr) {
        for (const auto& [id, reportName] : s_pGroupSource->RiskReportNames()) {
            CString name = reportName;
            name.Trim();
            if (name.IsEmpty())
                continue;
            name.MakeLower();
            // The first id keeps the name. " IDU" and "idu" become the same key after trimming and
            // lowering, so the second one is reported as a configuration error.
            if (!m_riskByReportName.emplace(name.Str(), static_cast<int>(id)).second)
                AddError(Translate(u"Ошибка в конфигурации", u"msgConfigError"));
        }
    }
    CString key(pszReportName != nullptr ? pszReportName : u"");
    key.MakeLower();
    const auto found = m_riskByReportName.find(key.Str());
    return found != m_riskByReportName.end() ? found->second : -1;
}

CString sqlTable::GetRiskNameByID(int nID) {
    return ItemName(s_pGroupSource != nullptr ? s_pGroupSource->FindRiskGroup(nID) : nullptr,
                    u"sqlTable::GetRiskNameByID");
}

CString sqlTable::GetConsultNameByID(int nID) {
    return ItemName(s_pGroupSource != nullptr ? s_pGroupSource->FindReferralType(nID) : nullptr,
                    u"sqlTable::GetConsultNameByID");
}

void AddLoadMatError(int nPosition, int nMaterialCode) {
    CString text;
    // The arguments go in as code, then position, the reverse of the parameters; a translation
    // must keep that order.
    text.Format(Translate(u"Ошибка загрузки материала с кодом %d\n(позиция ошибки %d)", u"AddLoadMatError"),
                nMaterialCode, nPosition);
    AddError(text);
}

bool GetMaterialSelList(CxListSelOrderArray& list, const CxArray<int>& chosen) {
    list.RemoveAll();
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr || g_pTableMaterials == nullptr)
        return false;
    const CString dir = g_pTableMaterials->GetTableName();
    // The first sort key is 0 for consultations without the special flag and 1 for the rest; names
    // decide within each half.
    CxResult rows = pSQL->Query(u"SELECT * FROM " + dir + u" WHERE " + dir + u".nDirType=3 AND IFNULL(" +
                                dir + u".bIsFolder,0)=0 ORDER BY (" + dir + u".nType&268369920<>458752 OR " +
                                dir + u".nSpecFlags&1)," + dir + u".cString");
    if (!rows.isValid())
        return false;
    // Keyed by the place in chosen, so the map restores that order: for chosen {12, 5} the names
    // come out as 12, 5 whichever row is read first.
    std::map<INT_PTR, CString> chosenNames;
    for (LONG row = 0; row < rows.RowsCount(); ++row) {
        rows.FetchRow(row);
        const LONG id = rows.LFieldValue(u"ROWID");
        INT_PTR position = -1;
        for (INT_PTR i = 0; i < chosen.GetSize() && position < 0; ++i)
            if (chosen[i] == id)
                position = i;
        const CString name = rows.SFieldValue(u"cString");
        // Tested before the filters below, which is what keeps a chosen item in the list even when
        // it is hidden.
        if (position >= 0) {
            chosenNames[position] = name;
            continue;
        }
        const bool bPlainConsultation =
            (rows.LFieldValue(u"nType") & kConsultationBits) == kConsultationBits &&
            (rows.LFieldValue(u"nSpecFlags") & 1) == 0;
        if (bPlainConsultation || rows.LFieldValue(u"bHidden") != 0)
            continue;
        list.Add(new CxListSelOrder_Struct(name, static_cast<UINT>(id), 0, 0, 0));
    }
    for (const auto& [position, name] : chosenNames)
        list.Add(new CxListSelOrder_Struct(name, static_cast<UINT>(chosen[position]), 1, 0, 0));
    return true;
}

CString GetOwnOrgCode() {
    if (g_pTableOrgInf == nullptr)
        return CString();
    CxExecuter select(g_pTableOrgInf);
    select.ASel(g_pTableOrgInf->m_pcOrgID);
    select.AFindByID(0);
    if (!select.ExecSelect() || !select.FetchRow(0))
        return CString();
    // The typed zero selects the column by number; a bare 0 could also pass for a null name
    // pointer.
    return select.SFieldValue(LONG{0});
}

struct CWorkerThreadHolder::Worker {
    std::atomic<bool> stopRequested{false};
    std::mutex lock;
    std::condition_variable endedCv;
    bool ended = false;
    std::thread thread;
};

CWorkerThreadHolder::CWorkerThreadHolder() = default;

CWorkerThreadHolder::~CWorkerThreadHolder() {
    Stop(kDestructorWaitMs);
    // A worker that outlives its holder keeps its own state; it is let go, not killed.
    if (m_pWorker != nullptr && m_pWorker->thread.joinable())
        m_pWorker->thread.detach();
}

bool CWorkerThreadHolder::Start(Work work, DWORD nStopWaitMs) {
    // Stop takes m_lock again on this thread, so the lock has to allow re-entry. It stays held
    // during the wait, which keeps a second Start out.
    CCriticalSectionXLock hold(m_lock);
    if (!Stop(nStopWaitMs))
        return false;
    auto pWorker = std::make_shared<Worker>();
    // The thread's own copy of pWorker keeps the flag and the lock alive after a detach. The work
    // must not let an exception out, as that would terminate the process.
    pWorker->thread = std::thread([pWorker, work = std::move(work)] {
        work(pWorker->stopRequested);
        // Setting ended under the lock keeps the waiter in Stop from missing the notification
        // between its check and its sleep.
        std::lock_guard<std::mutex> ended(pWorker->lock);
        pWorker->ended = true;
        pWorker->endedCv.notify_all();
    });
    m_pWorker = std::move(pWorker);
    return true;
}

bool CWorkerThreadHolder::Stop(DWORD nWaitMs) {
    std::shared_ptr<Worker> pWorker;
    {
        // Only the pointer is copied under m_lock; this call's wait below runs on the worker's own
        // lock.
        CCriticalSectionXLock hold(m_lock);
        pWorker = m_pWorker;
        if (pWorker == nullptr)
            return true;
        pWorker->stopRequested = true;
    }
    bool bEnded = false;
    {
        std::unique_lock<std::mutex> wait(pWorker->lock);
        bEnded = pWorker->endedCv.wait_for(wait, std::chrono::milliseconds(nWaitMs),
                                           [&] { return pWorker->ended; });
    }
    CCriticalSectionXLock hold(m_lock);
    if (!bEnded) {
        CString text;
        text.Format(Translate(u"Рабочий поток не завершился за %d мс", u"msgWorkerThreadNotStopped"),
                    static_cast<int>(nWaitMs));
        AddError(text);
        return false;
    }
    if (pWorker->thread.joinable())
        pWorker->thread.join();
    // Another call may have installed a new worker during the wait; that one must not be dropped.
    if (m_pWorker == pWorker)
        m_pWorker.reset();
    return true;
}

bool CWorkerThreadHolder::IsHolding() {
    CCriticalSectionXLock hold(m_lock);
    // Stays true after the work has returned, until Stop joins the thread.
    return m_pWorker != nullptr;
}
