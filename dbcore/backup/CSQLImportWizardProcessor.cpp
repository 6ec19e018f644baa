/*
 * Merges another organisation's exchange package into the live database, or a folder of packages
 * one after another. Process lists the files and SubProcess takes each: it checks the header,
 * makes a private copy, judges signature, sender and date, takes the database lock and calls
 * Merge. Merge loads the copy into a scratch database, brings its schema up to the live version
 * and then, in one transaction, shifts keys and copies rows table by table. Failures inside Merge
 * travel as exceptions to SubProcess, which rolls back. The start page uses the same header,
 * signature and date lookups to show the outcome before the run.
 */
#include "dbcore/backup/CSQLImportWizardProcessor.h"

#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/ExchangeKeys.h"
#include "dbcore/backup/OrgCode.h"
#include "dbcore/backup/PackageSignature.h"
#include "dbcore/connect/SQLConnect.h"
#include "dbcore/sqlaccess/CvDBTest.h"
#include "dbcore/sqlaccess/CxDatabaseEx.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/CvLog.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/except/Exception.h"
#include "platform/base/fs/CFileFind.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int kLockSeconds = 999999;
constexpr LPCWSTR kKey = u"CSQLImportWizardProcessor::SubProcess";
constexpr DWORD kRowIDType = 0x10002;
// Connections that load scratch tables side by side.
constexpr int kLoadLanes = 4;

CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

using restoretext::Lower;

CString Decimal(LONGLONG nValue) {
    CString text;
    text.Format(u"%lld", nValue);
    return text;
}

using restoretext::Number;

// Walks both lists side by side and compares names and values in list order, so the same variables
// in another order count as different. Both lists must end in the same step: three variables
// against two give false when the second list runs out first. SubProcess uses it to see that the
// copy's header is the header it has already checked.
bool SameVariables(CStringVars& first, CStringVars& second) {
    auto one = first.GetVarList(), other = second.GetVarList();
    for (;;) {
        const BOOL bOne = one.ScanNext(), bOther = other.ScanNext();
        if (!bOne || !bOther)
            return !bOne && !bOther;
        if (one.Current()->key != other.Current()->key || one.Current()->value != other.Current()->value)
            return false;
    }
}

CSQLImportWizardProcessor::FaultFunction& Faults() {
    static CSQLImportWizardProcessor::FaultFunction function;
    return function;
}

} // namespace

// ---- loading on lanes of their own

// Each table's rows go in order on one lane (a connection and its thread), in one transaction with
// unique checks off, as they would on the scratch connection; the reader meanwhile goes on with the
// next table, which another lane may be loading while the first one is, so the server loads
// several tables at once. A lane holds one piece being loaded and at most one waiting: what is held
// stays bounded by the lanes' count.
class CSQLImportWizardProcessor::CLoadLanes {
public:
    // Opens up to nLanes copies of the scratch connection and stops at the first that cannot be
    // prepared; the lanes before it are kept. With four asked for and the third failing, two lanes
    // work. With the second failing the single lane is dropped, IsReady answers false and the
    // caller loads on the scratch connection instead.
    CLoadLanes(CxSQL* pScratch, const CString& database, int nLanes, const CString& partial)
        : m_partial(partial) {
        for (int i = 0; i < nLanes; ++i) {
            std::unique_ptr<CxSQL> pSQL(pScratch->CloneConnection(nullptr));
            if (pSQL == nullptr || !pSQL->SelectDatabase(database) || !pSQL->CanLoadRows() ||
                !pSQL->QueryA("SET foreign_key_checks=0").isValid() ||
                !pSQL->QueryA("SET UNIQUE_CHECKS=0").isValid() || !pSQL->QueryA("SET AUTOCOMMIT=0").isValid())
                break;
            auto pLane = std::make_unique<Lane>();
            pLane->pSQL = std::move(pSQL);
            pLane->pPartial = &m_partial;
            m_lanes.push_back(std::move(pLane));
        }
        // Fewer than two lanes would only add a connection.
        if (m_lanes.size() < 2)
            m_lanes.clear();
        for (auto& pLane : m_lanes)
            pLane->thread = std::thread([p = pLane.get()] { p->Run(); });
    }
    ~CLoadLanes() {
        // Covers a run left by an exception: the threads must be joined before their objects go,
        // as destroying a std::thread that is still joinable ends the program. After an earlier
        // Finish the list is empty and nothing happens. Nobody is left to hear the result here, so
        // it is dropped.
        CString table, error;
        Finish(table, error);
    }
    CLoadLanes(const CLoadLanes&) = delete;
    CLoadLanes& operator=(const CLoadLanes&) = delete;

    bool IsReady() const { return !m_lanes.empty(); }

    // A piece of a table's rows, taken over (never copied: a piece may hold one cell as long as the
    // server takes); false, with the server's text, when the table's lane has failed.
    bool Add(const CString& table, std::string& rows, ULONGLONG nRows, CString& error) {
        Lane* pLane = LaneOf(table);
        std::unique_lock<std::mutex> hold(pLane->mutex);
        // Blocks the reader while a piece still waits in this lane's queue, which is what bounds
        // the memory held. A failure ends the wait as well. It belongs to the lane, not to one
        // table, so a later table placed on that lane is refused with the first failure's text.
        pLane->changed.wait(hold, [pLane] { return pLane->jobs.empty() || !pLane->failed.IsEmpty(); });
        if (!pLane->failed.IsEmpty()) {
            error = pLane->error;
            return false;
        }
        pLane->jobs.push_back(Job{table, std::move(rows), nRows, false});
        rows.clear();
        pLane->changed.notify_all();
        return true;
    }
    // The table's rows are all handed over: its lane commits them.
    void EndTable(const CString& table) {
        // A table that sent no rows was given no lane, so there is nothing to commit.
        const auto it = m_tables.find(table);
        if (it == m_tables.end())
            return;
        Lane* pLane = it->second;
        std::lock_guard<std::mutex> hold(pLane->mutex);
        pLane->jobs.push_back(Job{table, {}, 0, true});
        pLane->changed.notify_all();
    }
    // Waits for every lane and closes its connection; false with the first failed table and the
    // server's text.
    bool Finish(CString& table, CString& error) {
        // Stops the lanes one by one, the others working on meanwhile. The flag is set under the
        // mutex so that a lane about to wait cannot miss it. A lane leaves its loop when its queue
        // is empty, so pieces already handed over are still loaded. Nothing is committed by the
        // stop itself: a table's commit comes from the job that EndTable queues.
        for (auto& pLane : m_lanes) {
            {
                std::lock_guard<std::mutex> hold(pLane->mutex);
                pLane->bStop = true;
                pLane->changed.notify_all();
            }
            if (pLane->thread.joinable())
                pLane->thread.join();
        }
        bool bAll = true;
        for (auto& pLane : m_lanes) {
            if (bAll && !pLane->failed.IsEmpty()) {
                table = pLane->failed;
                error = pLane->error;
                bAll = false;
            }
        }
        // Closes the connections. m_tables still holds pointers to the lanes that are gone, so
        // after this Add and EndTable must not be called; Merge drops the whole object right after
        // Finish.
        m_lanes.clear();
        return bAll;
    }

private:
    struct Job {
        CString table;
        std::string rows;
        ULONGLONG nRows = 0;
        bool bEnd = false;
    };
    // One connection with its thread and queue. The mutex guards jobs, bBusy, bStop, failed and
    // error; pSQL is left to the lane's thread once it runs, so statements need no lock. Finish
    // reads the failure without the mutex because the thread has been joined by then.
    struct Lane {
        std::unique_ptr<CxSQL> pSQL;
        const CString* pPartial = nullptr;
        std::thread thread;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Job> jobs;
        bool bBusy = false;
        bool bStop = false;
        CString failed, error; // the first table that failed, and why

        void Run() {
            CString current;
            for (;;) {
                Job job;
                {
                    std::unique_lock<std::mutex> hold(mutex);
                    changed.wait(hold, [this] { return bStop || !jobs.empty(); });
                    if (jobs.empty())
                        return;
                    job = std::move(jobs.front());
                    jobs.pop_front();
                    // Add waits for an empty queue, so it has to be woken as soon as the piece is
                    // taken, not when it is loaded.
                    changed.notify_all();
                    // After a failure the later jobs are still taken off and dropped, so that the
                    // queue empties and Finish can end the thread.
                    if (!failed.IsEmpty())
                        continue;
                    bBusy = true;
                }
                const std::string quoted = QuoteSQLName(job.table).ToUtf8();
                // The first piece of a table switches its index upkeep off; the end job switches
                // it on again. The answers are not looked at, as an engine without this feature
                // merely leaves the keys as they are.
                if (job.table != current) {
                    current = job.table;
                    pSQL->QueryA(("ALTER TABLE " + quoted + " DISABLE KEYS").c_str());
                }
                bool bDone = true;
                if (job.bEnd) {
                    // The commit goes before ENABLE KEYS: in MySQL an ALTER TABLE ends an open
                    // transaction by itself, and its answer is not looked at, so a failed commit
                    // would pass unnoticed.
                    bDone = pSQL->QueryA("COMMIT").isValid();
                    pSQL->QueryA(("ALTER TABLE " + quoted + " ENABLE KEYS").c_str());
                    current.Empty();
                } else {
                    bDone = pSQL->LoadRows(job.table, job.rows, job.nRows) != 0;
                }
                CString text;
                if (!bDone) {
                    // Taken before ROLLBACK, so that the text is the load's own. Where the load
                    // failed without a server error, the prepared text about a repeated key or a
                    // record of another length is used.
                    text = pSQL->HasSqlError() ? pSQL->GetSqlErrorStringForLog() : *pPartial;
                    pSQL->QueryA("ROLLBACK");
                }
                std::lock_guard<std::mutex> hold(mutex);
                bBusy = false;
                if (!bDone) {
                    failed = job.table;
                    error = text;
                }
                changed.notify_all();
            }
        }
    };

    // A table's lane: the one it began on, or for a new table the one with the least work.
    Lane* LaneOf(const CString& table) {
        // Keeps a table on one lane, as its rows must arrive in order and in one transaction. A
        // new table goes to the lane with the least work, counting queued jobs and the one in
        // progress. Ties go to the first lane from m_nNext on, one past the last choice: with four
        // idle lanes, tables get lanes 0, 1, 2, 3 and then 0 again. The list must not be empty, as
        // the index is taken modulo its size.
        Lane*& pLane = m_tables[table];
        if (pLane != nullptr)
            return pLane;
        size_t nBest = 0, nLeast = SIZE_MAX;
        for (size_t i = 0; i < m_lanes.size(); ++i) {
            const size_t k = (m_nNext + i) % m_lanes.size();
            std::lock_guard<std::mutex> hold(m_lanes[k]->mutex);
            const size_t nWork = m_lanes[k]->jobs.size() + (m_lanes[k]->bBusy ? 1 : 0);
            if (nWork < nLeast) {
                nLeast = nWork;
                nBest = k;
            }
        }
        m_nNext = nBest + 1;
        pLane = m_lanes[nBest].get();
        return pLane;
    }

    CString m_partial;
    std::vector<std::unique_ptr<Lane>> m_lanes;
    std::map<CString, Lane*> m_tables;
    size_t m_nNext = 0;
};

CSQLImportWizardProcessor::CSQLImportWizardProcessor(CSQLImportWizard_Helper* pHelper) : m_pHelper(pHelper) {
    RegisterAppQueryProcessor(tokenInfoMessage, 10);
}

CSQLImportWizardProcessor::~CSQLImportWizardProcessor() {
    UnregisterAppQueryProcessor();
}

CSQLImportWizardProcessor::FaultFunction CSQLImportWizardProcessor::SetFaultFunction(FaultFunction function) {
    std::swap(Faults(), function);
    return function;
}

// Lets a named step be made to fail: SubProcess and Merge ask at points such as "copy", "lock",
// "commit" or "insert:" with the table's name and then take the same way out as for a real
// failure. With no function set the answer is false.
bool CSQLImportWizardProcessor::Fault(LPCWSTR pszPoint) const {
    return Faults() && Faults()(pszPoint);
}

CString CSQLImportWizardProcessor::Text(LPCWSTR pszText) const {
    return Tr(pszText, kKey);
}

CxAppQuery::AQR CSQLImportWizardProcessor::ProcessAppQuery(UINT nToken, LPCWSTR, LPCWSTR& pszArguments,
                                                           AQED*) {
    if (nToken != tokenInfoMessage)
        return aqrNotHandled;
    const CString text = CxAppQuery::UnsafeString(pszArguments != nullptr ? pszArguments : u"");
    pszArguments = u"";
    Info(text);
    return aqrStop;
}

BOOL CSQLImportWizardProcessor::IsAcceptableOrgCode(const CString& code) {
    return IsPlainOrgCode(code) ? TRUE : FALSE;
}

// ---- the converter's side

int CSQLImportWizardProcessor::OnCheckHeaders(CStringVars& header) {
    // The trimmed code is kept in m_sOrgCode even when the header is refused below, and the
    // sender, date and merge steps go by it. Region 0 is this database's own organisation, so a
    // code found there is refused as one's own; -1, a code not yet known, is let through.
    CString code = header.GetVar(u"OrgID", u"");
    code.Trim();
    m_sOrgCode = code;
    if (code.IsEmpty() || !IsAcceptableOrgCode(code))
        return 0;
    if (header.GetVar(u"DataType", u"") != u"Export")
        return 0;
    // The own code may be any text, which the server may take for a plain code (a full-width one):
    // its row, found as the server compares, is the own one too.
    if (m_pHelper == nullptr || OrgCodeKey(code) == OrgCodeKey(m_pHelper->GetOwnOrgID()) ||
        m_pHelper->FindRegionID(code, nullptr) == 0)
        return 0;
    return 1;
}

int CSQLImportWizardProcessor::IsValidFile() {
    return FileRefusal().IsEmpty() ? 1 : 0;
}

// An empty result means accepted. The reader then stays open and the header is filled, so each
// caller has to reset m_pReader when done. The probe separates a file that cannot be opened (0)
// from one that is no regular file (below 0) before the header is read.
CString CSQLImportWizardProcessor::ReadRefusal(CStringVars& header) {
    m_pReader.reset();
    ULONGLONG nLength = 0;
    const int nProbe = ProbeFile(nLength);
    if (nProbe == 0)
        return Text(u"Ошибка открытия файла");
    if (nProbe < 0)
        return Text(u"Файл испорчен или это не пакет обмена данными: это не обычный файл");
    // Refused before its header is read: its private copy would stop at the bound. The room the
    // copy needs is its data, which the copy itself counts (a sparse file's length is no measure).
    if (nLength > CPackageCopy::kMaxPackageBytes)
        return CopyRefusal(true);
    const int bRead = ReadHeader(&header);
    if (g_pThisAPP != nullptr)
        g_pThisAPP->ClearErrors();
    // Only the current forms carry packages; an earlier container is a backup.
    if (!bRead || m_pReader == nullptr)
        return Text(u"Файл испорчен или это не пакет обмена данными");
    return CString();
}

CString CSQLImportWizardProcessor::CopyRefusal(bool bTooLarge) const {
    return bTooLarge ? Text(u"Файл испорчен или это не пакет обмена данными: он больше, чем может быть "
                            u"пакет, или чем есть места во временной папке")
                     : Text(u"Не удалось скопировать пакет во временную папку: он не загружен");
}

CString CSQLImportWizardProcessor::HeaderRefusal(CStringVars& header) {
    if (OnCheckHeaders(header))
        return CString();
    CString code = header.GetVar(u"OrgID", u"");
    code.Trim();
    CString text;
    if (header.GetVar(u"DataType", u"") != u"Export")
        text = Text(u"Файл не является пакетом обмена данными");
    else if (code.IsEmpty())
        text = Text(u"В пакете не указан код организации");
    else if (!IsAcceptableOrgCode(code))
        text = Text(u"Недопустимый код организации в пакете: {code}. Код организации состоит из латинских "
                    u"или русских букв (одного алфавита), цифр, пробелов и знаков -_./()№#");
    else
        text = Text(u"Это пакет вашей организации ({code}): он не загружается");
    text.Replace(u"{code}", VisibleOrgCode(code));
    return text;
}

CString CSQLImportWizardProcessor::FileRefusal() {
    CStringVars header;
    CString refusal = ReadRefusal(header);
    m_pReader.reset();
    return refusal.IsEmpty() ? HeaderRefusal(header) : refusal;
}

CString CSQLImportWizardProcessor::GetFileOpenExtraString() {
    return Tr(u"Файлы обновления", u"CSQLImportWizardProcessor::GetFileOpenExtraString") +
           u"%APPNAME% (%APPEXT%*.upz2;%APPEXT%*.upz2.xml)|%APPEXT%*.upz2;%APPEXT%*.upz2.xml";
}

// Keeps one copy, with the result of its signature check, for the path last chosen. The same path
// gives the same copy again, so the summary and the run speak of the same bytes even if the
// original is replaced in between. Another path drops the old copy first. A failed copy is not
// remembered: null comes back, m_bChosenTooLarge tells which reason to show and the next call
// tries anew.
CPackageCopy* CSQLImportWizardProcessor::ChosenCopy(const CString& original) {
    if (m_pChosenCopy != nullptr && m_sChosenOriginal == original)
        return m_pChosenCopy.get();
    m_pChosenCopy.reset();
    m_sChosenOriginal.Empty();
    auto pCopy = std::make_unique<CPackageCopy>();
    m_bChosenTooLarge = false;
    if (original.IsEmpty() || !pCopy->Make(original)) {
        m_bChosenTooLarge = pCopy->IsTooLarge();
        return nullptr;
    }
    m_chosenCheck = VerifyPackageFile(pCopy->GetPath());
    m_pChosenCopy = std::move(pCopy);
    m_sChosenOriginal = original;
    return m_pChosenCopy.get();
}

// Foretells in words what CheckSender will decide, so the two must change together. A broken
// signature settles the matter before a key is looked up. Then come unsigned packages, a key equal
// to the confirmed one, a different key, and a key with none confirmed yet. bBatch chooses the
// wording "skipped" where a single file would bring a question.
CString CSQLImportWizardProcessor::SenderSummary(const CString& code, const PackageSignatureCheck& check,
                                                 bool bBatch) {
    const LPCWSTR key = u"CSQLImportWizardProcessor::GetFileInfo";
    auto red = [](const CString& text) { return u"<font color=red>" + text + u"</font>"; };
    if (check.state == psBadSignature)
        return red(Tr(u"подпись не совпадает с содержимым пакета: он будет отклонен", key));
    CString trusted;
    const int nTrusted = IsAcceptableOrgCode(code) ? TrustedKey(code, trusted) : 0;
    CString text;
    if (check.state == psUnsigned) {
        text = nTrusted > 0
                   ? red(Tr(u"не подписан, а пакеты организации {code} подписываются ее ключом: он будет "
                            u"отклонен",
                            key))
               : bBatch ? red(Tr(u"не подписан: нельзя проверить, что его прислала организация {code}; при "
                                 u"пакетной загрузке он пропускается",
                                 key))
                        : red(Tr(u"не подписан: нельзя проверить, что его прислала организация {code}; "
                                 u"перед загрузкой будет задан вопрос",
                                 key));
    } else if (nTrusted > 0 && trusted.CompareNoCase(check.publicKeyHex) == 0) {
        text = Tr(u"подписан ключом организации {code}", key);
    } else if (nTrusted > 0) {
        text = red(Tr(u"подписан другим ключом, а не ключом организации {code}: он будет отклонен", key));
    } else if (bBatch) {
        text = red(Tr(u"подписан ключом организации {code}, который еще не подтвержден (отпечаток "
                      u"<b>{fingerprint}</b>): при пакетной загрузке он пропускается",
                      key));
    } else {
        text = Tr(u"подписан ключом организации {code}, который еще не подтвержден; перед загрузкой будет "
                  u"предложено сверить отпечаток ключа <b>{fingerprint}</b>",
                  key);
    }
    text.Replace(u"{code}", VisibleOrgCode(code));
    text.Replace(u"{fingerprint}", SafeHTML(check.fingerprint));
    return text;
}

CString CSQLImportWizardProcessor::GetFileInfo() {
    m_pReader.reset();
    // What the summary shows is read from the private copy that the run merges, verified once.
    const CString original = GetVar(u"filename", u"");
    CPackageCopy* pCopy = ChosenCopy(original);
    CStringVars header;
    int bRead = 0;
    if (pCopy != nullptr) {
        // ReadHeader opens the file that "filename" names, so the variable is turned to the copy
        // for this one call and back at once; the page shows it as the user's path.
        SetVar(u"filename", pCopy->GetPath());
        bRead = ReadHeader(&header);
        SetVar(u"filename", original);
    }
    m_pReader.reset();
    const LPCWSTR key = u"CSQLImportWizardProcessor::GetFileInfo";
    if (!bRead) {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->ClearErrors();
        // The run would refuse it for the same reason: the copy's own where it could not be made.
        if (pCopy == nullptr)
            return u"<font color=red>" + CopyRefusal(m_bChosenTooLarge) + u"</font>";
        return Tr(u"Ошибка открытия или чтения файла. Возможно файл испорчен", key);
    }
    auto line = [](const CString& label, const CString& value) {
        return label + u" <b>" + value + u"</b>\n";
    };
    CString app = SafeHTML(header.GetVar(u"AppCodeName", u""));
    if (header.GetVar(u"AppCodeName", u"") !=
        (g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(2) : CString()))
        app = u"<font color=red>" + app + u"</font>";
    CString info = line(Tr(u"Идентификатор приложения:", key), app) +
                   line(Tr(u"Версия базы данных:", key), SafeHTML(header.GetVar(u"DBVersion", u""))) +
                   line(Tr(u"Версия программы:", key), SafeHTML(header.GetVar(u"AppVersion", u"-"))) +
                   line(Tr(u"Дата создания:", key),
                        SafeHTML(header.GetVar(u"Date", Tr(u"Архив не содержит дату создания", key))));
    CString code = header.GetVar(u"OrgID", u"");
    code.Trim();
    info += u"\n" + Tr(u"Организация:", key) + u" <b>" + OrganisationText(code) + u"</b>\n" +
            Tr(u"Пакет", key) + u" " + SenderSummary(code, m_chosenCheck) + u"\n";
    CString last;
    // A lookup that fails or finds no load adds no line. The comparison is the one CheckDate
    // makes, so the line announces a question that will come.
    if (IsAcceptableOrgCode(code) && LastLoad(nullptr, code, last) > 0 &&
        IsOlderPackage(header.GetVar(u"Date", u""), last)) {
        CString older =
            Tr(u"Пакет создан раньше уже загруженного пакета этой организации (созданного {last}): "
               u"перед загрузкой будет задан вопрос",
               key);
        older.Replace(u"{last}", SafeHTML(last));
        info += u"<font color=red>" + older + u"</font>\n";
    }
    return info;
}

CString CSQLImportWizardProcessor::OrganisationText(const CString& code) {
    const LPCWSTR key = u"CSQLImportWizardProcessor::GetFileInfo";
    CString organisation = VisibleOrgCode(code);
    if (!IsAcceptableOrgCode(code)) {
        organisation = u"<font color=red>" + Tr(u"Недопустимый код организации:", key) + u" " + organisation +
                       u"</font>";
    } else if (m_pHelper != nullptr && m_pHelper->FindRegionID(code, nullptr) == -1) {
        organisation =
            u"<font color=red>" + Tr(u"Новая организация:", key) + u" " + organisation + u"</font>";
    }
    return organisation;
}

// Foretells how a batch run will treat one package: taken, or skipped with a reason. The caller
// has already had FileRefusal pass the file, so the header's type and code are not judged again.
// It reads the original directly, without a private copy, because SubProcess repeats the checks on
// a copy of its own. planned carries the dates of the packages accepted so far from file to file.
CSQLImportWizardProcessor::BatchFile
CSQLImportWizardProcessor::CheckBatchFile(const CString& path, std::map<CString, CString>& planned) {
    BatchFile file;
    const LPCWSTR key = u"CSQLImportWizardProcessor::GetFileInfo";
    const CString original = GetVar(u"filename", u"");
    SetVar(u"filename", path);
    CStringVars header;
    const int bRead = ReadHeader(&header);
    m_pReader.reset();
    SetVar(u"filename", original);
    if (g_pThisAPP != nullptr)
        g_pThisAPP->ClearErrors();
    if (!bRead) {
        file.reason = Text(u"Файл испорчен или это не пакет обмена данными");
        return file;
    }
    CString code = header.GetVar(u"OrgID", u"");
    code.Trim();
    const PackageSignatureCheck check = VerifyPackageFile(path);
    CString trusted;
    // All three must hold: a confirmed key exists for the code, the signature matches the content,
    // and it was made with that key. A failed lookup, -1, counts as no key. The hexadecimal keys
    // are compared without regard to case.
    const bool bTrusted = TrustedKey(code, trusted) == 1 && check.state == psGood &&
                          trusted.CompareNoCase(check.publicKeyHex) == 0;
    const CString date = header.GetVar(u"Date", u"");
    // What the batch merges before this file counts as loaded by then.
    CString last;
    // When the run reaches this file, an accepted earlier one of the sender will be its last load,
    // so planned outranks the database. If the first file was made at 12:00 and this one at 11:00
    // of the same day, this one is shown as skipped although the database knows neither.
    const auto earlier = planned.find(OrgCodeKey(code));
    if (earlier != planned.end())
        last = earlier->second;
    else
        LastLoad(nullptr, code, last);
    const bool bOlder = IsOlderPackage(date, last);
    file.details = u" - " + Tr(u"Организация:", key) + u" <b>" + OrganisationText(code) + u"</b>\r\n - " +
                   Tr(u"Дата создания:", key) + u" <b>" +
                   SafeHTML(date.IsEmpty() ? Tr(u"Архив не содержит дату создания", key) : date) +
                   u"</b>\r\n - " + Tr(u"Пакет", key) + u" " + SenderSummary(code, check, true);
    if (bOlder) {
        CString older = Tr(u"создан раньше уже загруженного пакета этой организации (созданного {last}): при "
                           u"пакетной загрузке он пропускается",
                           key);
        older.Replace(u"{last}", SafeHTML(last));
        file.details += u"\r\n - <font color=red>" + Tr(u"Пакет", key) + u" " + older + u"</font>";
    }
    if (!bTrusted) {
        file.reason = Tr(u"отправитель не подтвержден", u"CSQLImportStartPage::OnGetSummary");
    } else if (bOlder) {
        file.reason = Tr(u"создан раньше уже загруженного пакета", u"CSQLImportStartPage::OnGetSummary");
    } else {
        file.bTaken = true;
        // Entered for accepted files alone: a skipped package is not recorded as a load and must
        // not make later ones look older.
        planned[OrgCodeKey(code)] = date;
    }
    return file;
}

namespace {

// A table of the data model whose rows travel in packages.
bool IsExportableTable(LPCTSTR pszTable) {
    CxTable* pTable = g_pDatabase != nullptr ? g_pDatabase->FindTable(pszTable) : nullptr;
    return pTable != nullptr && pTable->IsFlagSet(xtfExportable);
}

} // namespace

// There are two ways to 0: a table of the data model that is not exportable is passed over in
// silence, one the model does not know is reported. passSkipped in Merge calls this for the report
// alone.
int CSQLImportWizardProcessor::IsProcessingTable(LPCTSTR pszTable) {
    CxTable* pTable = g_pDatabase != nullptr ? g_pDatabase->FindTable(pszTable) : nullptr;
    if (pTable != nullptr)
        return pTable->IsFlagSet(xtfExportable) ? 1 : 0;
    CString text = Text(u"Таблица '{table}' не обрабатывается");
    text.Replace(u"{table}", pszTable);
    Warning(text);
    return 0;
}

// ---- loading: only what the merge takes is created

STREAM_READ_RESULT CSQLImportWizardProcessor::OnStreamRead_OpenTag(SRD* pSRD, LPCTSTR pszTag,
                                                                   CMapStringToString* pAttributes) {
    // Merge sets state 1 for the Data section. A table that is not exportable is turned into a
    // skipped one here, before the base class sees its tag; dbsettings and names that are not
    // plain go on to the base class, which decides about them.
    if (pSRD->nState == 1 && CString(pszTag).CompareNoCase(u"TABLE") == 0) {
        CString name, cols, rows;
        pAttributes->Lookup(u"NAME", name);
        pAttributes->Lookup(u"COLS", cols);
        pAttributes->Lookup(u"ROWS", rows);
        m_bSkipTable = false;
        if (IsPlainTableName(name.GetString()) && Lower(name) != u"dbsettings" && !IsExportableTable(name)) {
            // Read past: its records are consumed and never sent. The passes still list it.
            pSRD->sTable = name;
            // Filled in although nothing will be stored: StreamReadData is handed this same pSRD
            // when it steps over the table's records. A shape out of range is left to the base
            // class to deal with.
            pSRD->nCols = int(Number(cols, 0));
            pSRD->nRows = Number(rows, 0);
            if (pSRD->nCols <= 0 || pSRD->nCols > kMaxBackupColumns || pSRD->nRows < 0)
                return CSQLRestoreWizardProcessor::OnStreamRead_OpenTag(pSRD, pszTag, pAttributes);
            m_bSkipTable = true;
            m_skipped.emplace_back(name, std::max<LONGLONG>(pSRD->nRows, 0));
            return srrContinue;
        }
        return CSQLRestoreWizardProcessor::OnStreamRead_OpenTag(pSRD, pszTag, pAttributes);
    }
    if (m_bSkipTable && pSRD->nState == 1 && CString(pszTag).CompareNoCase(u"TDATA") == 0)
        return m_pReader->StreamReadData(pSRD) ? srrContinue : srrStop;
    return CSQLRestoreWizardProcessor::OnStreamRead_OpenTag(pSRD, pszTag, pAttributes);
}

STREAM_READ_RESULT CSQLImportWizardProcessor::OnStreamRead_Data(SRD* pSRD, LPCTSTR pszTag, LPCTSTR pszText,
                                                                CMapStringToString* pAttributes) {
    if (m_bSkipTable && pSRD->nState == 1 && CString(pszTag).CompareNoCase(u"CREATE") == 0)
        return srrContinue;
    return CSQLRestoreWizardProcessor::OnStreamRead_Data(pSRD, pszTag, pszText, pAttributes);
}

STREAM_READ_RESULT CSQLImportWizardProcessor::OnStreamRead_CloseTag(SRD* pSRD, LPCTSTR pszTag,
                                                                    CMapStringToString* pAttributes) {
    // Whatever closes inside a skipped table is swallowed here; the flag falls with the closing
    // TABLE tag, so the next table starts afresh.
    if (m_bSkipTable && pSRD->nState == 1) {
        if (CString(pszTag).CompareNoCase(u"TABLE") == 0)
            m_bSkipTable = false;
        return srrContinue;
    }
    return CSQLRestoreWizardProcessor::OnStreamRead_CloseTag(pSRD, pszTag, pAttributes);
}

int CSQLImportWizardProcessor::OnStreamRead_Statement(const std::string& statement) {
    if (m_bSkipTable)
        return 1;
    return CSQLRestoreWizardProcessor::OnStreamRead_Statement(statement);
}

namespace {

bool& LoadRowsAllowed() {
    static bool bAllowed = true;
    return bAllowed;
}

} // namespace

// Gives back the earlier setting for the caller to restore. It holds for the whole program, as the
// flag is a local static, and turning it off also stops the lanes and the bare table form.
bool CSQLImportWizardProcessor::SetLoadRows(bool bLoad) {
    std::swap(LoadRowsAllowed(), bLoad);
    return bLoad;
}

// Rows may go in bulk when the table as created in the scratch database has exactly the column
// count the package declares: 12 against 12 passes, 11 against 12 does not. A failed query gives
// false as well.
bool CSQLImportWizardProcessor::CanStreamReadRows(const SRD* pSRD) {
    CxSQL* pWork = GetStreamConnection();
    if (m_bSkipTable || pWork == nullptr || !LoadRowsAllowed() || !pWork->CanLoadRows())
        return false;
    CxResult columns =
        pWork->Query(u"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() "
                     u"AND TABLE_NAME=" +
                     SafeSQL(pSRD->sTable, 0));
    return columns.isValid() && columns.FetchRow(-1) &&
           Number(columns.SFieldValue(LONG(0)), -1) == pSRD->nCols;
}

int CSQLImportWizardProcessor::OnStreamRead_Rows(const SRD* pSRD, std::string& rows, ULONGLONG nRows) {
    // With lanes, success means handed over, not stored. The server's refusal shows with a later
    // piece on the same lane or when Merge calls Finish.
    if (m_pLanes != nullptr)
        return m_pLanes->Add(pSRD->sTable, rows, nRows, m_sStatementError) ? 1 : 0;
    CxSQL* pWork = GetStreamConnection();
    if (pWork == nullptr)
        return 0;
    if (pWork->LoadRows(pSRD->sTable, rows, nRows))
        return 1;
    m_sStatementError = pWork->HasSqlError() ? pWork->GetSqlErrorStringForLog() : PartialLoadText();
    return 0;
}

CString CSQLImportWizardProcessor::PartialLoadText() const {
    return Text(u"сервер сохранил не все записи таблицы (повторяющийся ключ или запись другой длины)");
}

int CSQLImportWizardProcessor::LoadRecords(SRD* pSRD) {
    if (m_pLanes == nullptr)
        return CSQLRestoreWizardProcessor::LoadRecords(pSRD);
    // The lane's statements bracket the load; a refusal shows when the lanes finish, if not before.
    const int bRead = m_pReader->StreamReadData(pSRD);
    // Sent even after a failed read: the half-loaded table is in the scratch database, and Merge
    // stops on the failed read before it copies anything.
    m_pLanes->EndTable(pSRD->sTable);
    return bRead;
}

CreateTableForm CSQLImportWizardProcessor::TableForm() const {
    // The bare form depends on both: Merge has found that neither the check on load nor an updater
    // will need the keys, and bulk loading is allowed. m_bBareTables must therefore be set before
    // the Data section is read.
    return m_bBareTables && LoadRowsAllowed() ? CreateTableForm::Scratch : CreateTableForm::Ordinary;
}

// ---- the sender

CString CSQLImportWizardProcessor::TrustedKeyVariable(const CString& code) {
    return ExchangeKeyVariable(code);
}

// Three answers: 1 with the key, 0 when the settings hold none or an empty one, -1 when they could
// not be read. CheckSender keeps -1 apart from 0 and refuses on it; taken for 0, it would offer to
// confirm a new key for a sender that may already have one.
int CSQLImportWizardProcessor::TrustedKey(const CString& code, CString& key) {
    key.Empty();
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr)
        return -1;
    // Only the variable of the code's one form: those of earlier builds were converted at the start.
    CxResult result =
        pSQL->Query(u"SELECT cValue FROM dbsettings WHERE cVariable=" + SafeSQL(TrustedKeyVariable(code), 0));
    if (!result.isValid()) {
        NoteError(pSQL);
        return -1;
    }
    if (result.FetchRow(-1))
        key = result.SFieldValue(LONG(0));
    key.Trim();
    return key.IsEmpty() ? 0 : 1;
}

CString CSQLImportWizardProcessor::RegionCode(int nRegion) {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    CString code;
    CxResult row = pSQL != nullptr ? pSQL->Query(u"SELECT cOrgID FROM orginf WHERE ROWID=" + Decimal(nRegion))
                                   : CxResult();
    if (row.isValid() && row.FetchRow(-1))
        code = row.SFieldValue(LONG(0));
    return code;
}

// Decides whether the package may speak for its organisation: 1 goes on, 0 has already shown the
// reason. With a confirmed key the package must carry a good signature by that key, and nothing is
// asked. Without one, a single file brings a question, about the missing signature or the key's
// fingerprint, and a batch refuses. It runs before the database lock is taken, so an open question
// does not hold the lock.
int CSQLImportWizardProcessor::CheckSender(const CString& path, const PackageSignatureCheck& check) {
    (void)path;
    // The worker is used again from file to file, and a key left here would be stored by Merge
    // under this sender's code.
    m_sNewKey.Empty();
    const CString code = VisibleOrgCode(m_sOrgCode);
    // What the questions say of the organisation is what the merge must find: a new one, or the rows
    // of this one.
    m_nAnnouncedRegion = m_pHelper != nullptr ? m_pHelper->FindRegionID(m_sOrgCode, nullptr) : -1;
    auto refuse = [&](LPCWSTR pszText) {
        CString text = Text(pszText);
        text.Replace(u"{code}", code);
        Error(text);
        return 0;
    };
    if (check.state == psBadSignature)
        return refuse(u"Подпись пакета не совпадает с его содержимым: пакет изменен или испорчен");
    CString trusted;
    const int nTrusted = TrustedKey(m_sOrgCode, trusted);
    if (nTrusted < 0) {
        if (!m_sLastError.IsEmpty())
            Warning(m_sLastError);
        return refuse(u"Не удалось прочитать ключи организаций: пакет не загружен");
    }
    if (nTrusted > 0) {
        // Once a key is known for the code, only that key speaks for it: without a signature, or
        // with another one, anyone could replace the organisation's rows.
        if (check.state == psGood && trusted.CompareNoCase(check.publicKeyHex) == 0)
            return 1;
        return refuse(check.state == psUnsigned
                          ? u"Пакеты организации {code} подписываются ее ключом, а этот пакет не подписан: "
                            u"он не загружен"
                          : u"Пакеты организации {code} подписываются ее ключом, а этот пакет подписан "
                            u"другим ключом: он не загружен");
    }
    if (check.state == psUnsigned) {
        if (m_bBatch)
            return refuse(u"Пакет организации {code} не подписан: при пакетной загрузке он пропускается");
        CString question =
            Text(u"<font color=red>Пакет организации {code} не подписан: нельзя проверить, что его "
                 u"прислала эта организация, и ее прежние данные будут заменены его данными."
                 u"</font>\nЗагрузить пакет?");
        question.Replace(u"{code}", code);
        if (YesNo(question, Text(u"Предупреждение")) != IDYES)
            return refuse(u"Загрузка неподписанного пакета организации {code} отменена");
        return 1;
    }
    if (m_bBatch)
        return refuse(
            u"Ключ организации {code} еще не подтвержден: при пакетной загрузке пакет пропускается");
    // A code the database holds rows of is no new organisation, whatever became of its key.
    CString question =
        m_nAnnouncedRegion == -1
            ? Text(u"Это первый пакет организации {code}. Отпечаток ключа, которым он подписан:\n"
                   u"<b>{fingerprint}</b>\nСверьте отпечаток с организацией-отправителем. Доверять этому "
                   u"ключу и загрузить пакет?")
            : Text(u"Ключ организации {code} еще не подтвержден, а в базе уже есть данные организации "
                   u"{existing}: они будут заменены данными пакета. Отпечаток ключа, которым он подписан:\n"
                   u"<b>{fingerprint}</b>\nСверьте отпечаток с организацией-отправителем. Доверять этому "
                   u"ключу и загрузить пакет?");
    question.Replace(u"{code}", code);
    // The question names the organisation as the database spells it, since that may differ from
    // the spelling in the package.
    if (m_nAnnouncedRegion != -1)
        question.Replace(u"{existing}", VisibleOrgCode(RegionCode(m_nAnnouncedRegion)));
    question.Replace(u"{fingerprint}", SafeHTML(check.fingerprint));
    if (YesNo(question, Text(u"Подтверждение отправителя")) != IDYES)
        return refuse(u"Ключ организации {code} не подтвержден: пакет не загружен");
    // Remembered here and written by Merge; if the run fails after this, the key remains
    // unconfirmed and the question comes again.
    m_sNewKey = check.publicKeyHex;
    return 1;
}

// ---- the loads taken

namespace {

struct Load {
    CString code, date;
};

// Most loads kept of one sender: the last one is what the check compares with.
constexpr size_t kLoadsKept = 20;

CString WithoutBreaks(CString text) {
    // Tabs and line breaks separate the fields and lines of the stored list, while the date comes
    // from a foreign header: "a", tab, "b" becomes "a b", and the line stays one entry.
    for (LPCWSTR pszBreak : {u"\t", u"\r", u"\n"})
        text.Replace(pszBreak, u" ");
    return text;
}

// The listed loads; false when the settings could not be read (a database without them lists none).
bool ReadLoads(CxSQL* pSQL, std::vector<Load>& loads) {
    loads.clear();
    if (pSQL == nullptr)
        return false;
    if (!isTableExists(pSQL, u"dbsettings"))
        return true;
    CxResult result = pSQL->Query(u"SELECT cValue FROM dbsettings WHERE cVariable=" +
                                  SafeSQL(CSQLImportWizardProcessor::kLoadsVariable, 0));
    if (!result.isValid())
        return false;
    if (!result.FetchRow(-1))
        return true;
    const CString text = result.SFieldValue(LONG(0));
    // Reads the list line by line: up to the tab the code, after it the date. The last line may
    // lack its break. A line without a tab, or with nothing before it, is left out, and the next
    // rewrite of the list then loses it.
    for (int nStart = 0; nStart < text.GetLength();) {
        int nEnd = text.Find(u'\n', nStart);
        if (nEnd < 0)
            nEnd = text.GetLength();
        const CString line = text.Mid(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        const int nTab = line.Find(u'\t');
        if (nTab > 0)
            loads.push_back(Load{line.Left(nTab), line.Mid(nTab + 1)});
    }
    return true;
}

int WriteLoads(CxSQL* pSQL, const std::vector<Load>& loads) {
    CString text;
    for (const Load& load : loads)
        text += load.code + u"\t" + load.date + u"\n";
    return SetDBVariable(pSQL, CSQLImportWizardProcessor::kLoadsVariable, text);
}

// "%Y-%m-%d %H:%M:%S", the form the export writes.
bool IsPackageDate(const CString& date) {
    // The shape alone is checked, a digit where the form has a d and the same sign elsewhere; the
    // array's closing zero is taken off, which leaves 19 characters. A month 13 would pass, but
    // text of fixed width is what the comparison by characters needs.
    static constexpr char kForm[] = "dddd-dd-dd dd:dd:dd";
    if (date.GetLength() != int(sizeof(kForm) - 1))
        return false;
    for (int i = 0; i < date.GetLength(); ++i) {
        const char16_t c = date[i];
        if (kForm[i] == 'd' ? (c < u'0' || c > u'9') : c != char16_t(kForm[i]))
            return false;
    }
    return true;
}

} // namespace

// Answers 1 with the date, 0 when the sender has no load and -1 when the list could not be read,
// so that a caller can refuse instead of taking a failure for no load. The search runs from the
// end, where RecordLoad puts new entries, and compares by OrgCodeKey, so spellings with the same
// key are one sender. A null connection means the application's own.
int CSQLImportWizardProcessor::LastLoad(CxSQL* pSQL, const CString& code, CString& date) {
    date.Empty();
    std::vector<Load> loads;
    if (!ReadLoads(pSQL != nullptr ? pSQL : CxSQL::GetAppConnection(), loads))
        return -1;
    const CString wanted = OrgCodeKey(code);
    for (auto it = loads.rbegin(); it != loads.rend(); ++it) {
        if (OrgCodeKey(it->code) == wanted) {
            date = it->date;
            return 1;
        }
    }
    return 0;
}

// Takes the code's loads off the list. When there was none, nothing is written and the answer is
// still 1; 0 means the list could not be read or stored.
int CSQLImportWizardProcessor::ForgetLoads(CxSQL* pSQL, const CString& code) {
    std::vector<Load> loads;
    if (!ReadLoads(pSQL, loads))
        return 0;
    const CString wanted = OrgCodeKey(code);
    const size_t nBefore = loads.size();
    loads.erase(std::remove_if(loads.begin(), loads.end(),
                               [&](const Load& load) { return OrgCodeKey(load.code) == wanted; }),
                loads.end());
    return loads.size() == nBefore ? 1 : WriteLoads(pSQL, loads);
}

// Strictly older, so the same package loaded again passes. If either date is missing or of another
// form the answer is false and no question comes up. Otherwise the first differing character
// decides: "09:15:00" stands before "10:00:00" on the same day.
bool CSQLImportWizardProcessor::IsOlderPackage(const CString& date, const CString& last) {
    // The form sorts as the time it names.
    return IsPackageDate(date) && IsPackageDate(last) && date.Compare(last) < 0;
}

CString CSQLImportWizardProcessor::OlderText(const CString& date, const CString& last) const {
    CString text = Text(u"Пакет создан раньше уже загруженного пакета организации {code}: этот пакет создан "
                        u"{date}, загруженный создан {last}");
    text.Replace(u"{code}", VisibleOrgCode(m_sOrgCode));
    text.Replace(u"{date}", SafeHTML(date));
    text.Replace(u"{last}", SafeHTML(last));
    return text;
}

int CSQLImportWizardProcessor::CheckDate() {
    m_sAcceptedLast.Empty();
    const CString date = m_header.GetVar(u"Date", u"");
    CString last;
    if (LastLoad(nullptr, m_sOrgCode, last) < 0) {
        Error(Text(u"Не удалось прочитать сведения о загруженных пакетах: пакет не загружен"));
        return 0;
    }
    if (!IsOlderPackage(date, last))
        return 1;
    // Its rows would replace the later ones of the package loaded before: later statements go.
    if (m_bBatch) {
        Error(OlderText(date, last) + Text(u": при пакетной загрузке он пропускается"));
        return 0;
    }
    const CString question =
        OlderText(date, last) + u".\n" +
        Text(u"<font color=red>Данные организации будут заменены данными этого пакета: то, что внесено "
             u"после его создания (например, более поздние ведомости), пропадет.</font>\nЗагрузить пакет?");
    if (YesNo(question, Text(u"Предупреждение")) != IDYES) {
        Error(Text(u"Загрузка пакета, созданного раньше уже загруженного, отменена"));
        return 0;
    }
    // Records which load the user agreed to go behind. Merge looks at the list again under the
    // lock and lets the older package pass if the last load is still this one.
    m_sAcceptedLast = last;
    return 1;
}

// Adds the package to the list; Merge calls it inside the transaction, so the entry stands or
// falls with the rows. The last entry is the package loaded last, not the one created last: an
// older package the user agreed to becomes the new measure for later ones.
int CSQLImportWizardProcessor::RecordLoad(CxSQL* pSQL) {
    std::vector<Load> loads;
    if (!ReadLoads(pSQL, loads))
        return 0;
    const CString wanted = OrgCodeKey(m_sOrgCode);
    const CString date = WithoutBreaks(m_header.GetVar(u"Date", u""));
    // The same package again is no new entry: the sender's last load stays what it was.
    for (auto it = loads.rbegin(); it != loads.rend(); ++it) {
        if (OrgCodeKey(it->code) == wanted) {
            if (it->date == date)
                return 1;
            break;
        }
    }
    loads.push_back(Load{m_sOrgCode, date});
    // Only the sender's latest few stay.
    size_t nOfSender = 0;
    for (const Load& load : loads)
        nOfSender += OrgCodeKey(load.code) == wanted ? 1 : 0;
    // Drops from the front, where the sender's oldest entries are: with 20 kept and one added, 21
    // are counted and the first goes. Other senders' entries are stepped over.
    for (auto it = loads.begin(); it != loads.end() && nOfSender > kLoadsKept;) {
        if (OrgCodeKey(it->code) == wanted) {
            it = loads.erase(it);
            --nOfSender;
        } else {
            ++it;
        }
    }
    return WriteLoads(pSQL, loads);
}

// ---- the run

int CSQLImportWizardProcessor::Process() {
    m_sLog.Empty();
    // What killed imports left in the temporary folder; the copies of running ones stay.
    CPackageCopy::RemoveLeftovers();
    RemoveVirtualTables();
    const CString pattern = GetVar(u"filename", u"");
    std::vector<CString> files;
    const CString batchTail = u"\\*.upz2";
    if (pattern.GetLength() > batchTail.GetLength() && pattern.Right(batchTail.GetLength()) == batchTail) {
        CFileFind find;
        BOOL bMore = find.FindFile(pattern);
        while (bMore) {
            bMore = find.FindNextFile();
            // Only the compound form: "x.upz2.xml" never ends in ".upz2".
            if (!find.IsDirectory() && Lower(find.GetFileName()).Right(5) == u".upz2")
                files.push_back(find.GetFilePath());
        }
        // Export names hold the sender's code and then the time from year to second, so for one
        // sender's packages under those names the sorted order is also the order of creation. An
        // earlier package is then merged before a later one instead of being skipped as older.
        std::sort(files.begin(), files.end());
        m_bBatch = true;
    } else {
        m_bBatch = false;
        files.push_back(pattern);
    }
    CString log = u"===============================\r\n";
    int bAll = 1;
    for (const CString& path : files) {
        m_pUpdateData = std::make_unique<DBUPDDATA>();
        m_pUpdateData->m_bAllTables = 0;
        // Its scratch tables go into the live InnoDB ones: the scratch form's engine stays.
        m_pUpdateData->m_bKeepEngines = 1;
        SetVar(u"filename", path);
        const CString name = path.Mid(path.ReverseFind(u'\\') + 1);
        if (m_bBatch)
            m_sMessageFile = name;
        const bool bLoaded = SubProcess() != 0;
        m_sMessageFile.Empty();
        // One skipped file turns the whole answer to 0, yet the files after it are still tried;
        // the log tells them apart. An empty folder also gives 0.
        if (!bLoaded)
            bAll = 0;
        CString line = bLoaded ? Text(u"Загружен файл {name}") : Text(u"(!) Файл пропущен: {name}");
        line.Replace(u"{name}", name);
        log += line + u"\r\n";
    }
    if (files.empty())
        bAll = 0;
    SetVar(u"filename", pattern);
    Info(log);
    return bAll;
}

// Names a table of the live database in full. Both databases are used in single statements on one
// connection, so the current database cannot tell them apart; Working gives the scratch side.
// Without a staging object the quoted table name alone is left.
CString CSQLImportWizardProcessor::Live(const CString& table) const {
    return m_pStaging != nullptr ? QuoteSQLName(m_pStaging->GetLiveName()) + u"." + QuoteSQLName(table)
                                 : QuoteSQLName(table);
}

CString CSQLImportWizardProcessor::Working(const CString& table) const {
    return m_pStaging != nullptr ? QuoteSQLName(m_pStaging->GetLoadName()) + u"." + QuoteSQLName(table)
                                 : QuoteSQLName(table);
}

// Has to be called before the connection runs another statement. The text waits in m_sLastError
// until SubProcess shows it; a call without a server error leaves an earlier text in place.
void CSQLImportWizardProcessor::NoteError(CxSQL* pSQL) {
    if (pSQL != nullptr && pSQL->HasSqlError())
        m_sLastError = pSQL->GetSqlErrorStringForLog();
}

// Does not return: after the message, if there is one, it throws, and SubProcess catches, rolls
// back and reports. With a null text the cause is left to m_sLastError, so callers that have a
// server error note it first.
void CSQLImportWizardProcessor::Fail(LPCWSTR pszText, bool bError) {
    if (pszText != nullptr && *pszText != 0) {
        if (bError)
            Error(pszText);
        else
            Warning(pszText);
    }
    AfxThrowUserException();
}

// Reads one number, with 0 for no row or NULL. MAX over an empty table yields NULL, and Analyse
// counts on getting 0 then.
LONGLONG CSQLImportWizardProcessor::ReadNumber(CxSQL* pSQL, const CString& sql) {
    CxResult result = pSQL->Query(sql);
    if (!result.isValid()) {
        NoteError(pSQL);
        Fail(nullptr, false);
    }
    if (!result.FetchRow(-1) || result.RSFieldValue(LONG(0)) == nullptr)
        return 0;
    return Number(result.SFieldValue(LONG(0)), 0);
}

// Carries one file from check to merge and answers 1 or 0. The order matters: the header comes
// first, then the right to import, then a private copy on which signature, sender and date are
// judged, and the lock last, after the questions asked here. Each early return leaves the reader
// closed; "filename" and the session state are put back by objects whose destructors run on any
// way out.
int CSQLImportWizardProcessor::SubProcess() {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->SesSaveState(u"DBImport", 1);
    struct SessionEnd {
        ~SessionEnd() {
            if (g_pThisAPP != nullptr)
                g_pThisAPP->SesClearState(u"DBImport");
        }
    } sessionEnd;
    // The worker serves file after file, so what the last one left, its tables, shifts and region,
    // has to go before anything is read.
    m_restored.clear();
    m_skipped.clear();
    m_shifts.clear();
    m_inPlace.clear();
    m_pReader.reset();
    m_nRegionID = 0;
    m_bSkipTable = false;
    m_sLastError.Empty();
    const CString original = GetVar(u"filename", u"");

    m_header.Clear();
    CString refusal = ReadRefusal(m_header);
    if (refusal.IsEmpty())
        refusal = HeaderRefusal(m_header);
    if (!refusal.IsEmpty()) {
        m_pReader.reset();
        Error(refusal);
        return 0;
    }
    if (m_pHelper == nullptr) {
        m_pReader.reset();
        return 0;
    }
    if (!GetAccessManager()->IsAllowed(accExchangePackages, accRightImportPackage)) {
        m_pReader.reset();
        Error(Text(u"Нет права на прием данных других организаций"));
        return 0;
    }
    const CString own = g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(2) : CString();
    const CString theirs = m_header.GetVar(u"AppCodeName", u"");
    if (theirs != own) {
        CString text;
        text.Format(
            (Text(u"Идентификатор приложения отличается от текущего: возможно это обновление не созданно в "
                  u"проекте %s.\nВы уверены что желаете продолжить загрузку?") +
             u"\n" + Text(u"Текущий идентификатор: %s") + u"\n" + Text(u"Идентификатор обновления: %s"))
                .GetString(),
            (g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(4) : CString()).GetString(), own.GetString(),
            SafeHTML(theirs).GetString());
        if (YesNo(text, Text(u"Предупреждение")) != IDYES) {
            m_pReader.reset();
            return 0;
        }
    }
    CxSQLDBUpdater* pUpdater = GetDBUpdater();
    LONGLONG nCurrent = pUpdater != nullptr ? pUpdater->GetDBVersion() : -1;
    if (pUpdater != nullptr && nCurrent < 0)
        nCurrent = pUpdater->GetCurrentVersion();
    // A package without a version reads as 99999, so it is refused as newer than a program with a
    // lower number. With the program at 120, a package of 118 goes on and is updated in Merge, one
    // of 121 is refused.
    const LONGLONG nPackage = Number(m_header.GetVar(u"DBVersion", u""), 99999);
    if (nCurrent < nPackage) {
        m_pReader.reset();
        Error(Text(u"Версия файла обновления, новее чем там, которую поддерживает эта программа."));
        Error(Text(u"Для работы с этой резервной копией необходимо обновить программу."));
        return 0;
    }
    // From here on every read is of one private copy: the signature is checked on it, the
    // question asked about it and it is merged, however the original is replaced meanwhile (a
    // shared exchange folder). Its header must be the one checked above.
    m_pReader.reset();
    // The copy made when the file was chosen, already verified; in a batch, or for another file, a
    // copy of its own.
    std::unique_ptr<CPackageCopy> pOwnCopy;
    PackageSignatureCheck check;
    if (!m_bBatch && m_pChosenCopy != nullptr && m_sChosenOriginal == original && !Fault(u"copy")) {
        // Takes over the copy together with the check whose result the user has seen, leaving the
        // worker without one, so a second run copies the file anew.
        pOwnCopy = std::move(m_pChosenCopy);
        check = m_chosenCheck;
        m_sChosenOriginal.Empty();
    } else {
        pOwnCopy = std::make_unique<CPackageCopy>();
        if (!Fault(u"copy") && pOwnCopy->Make(original))
            check = VerifyPackageFile(pOwnCopy->GetPath());
    }
    CPackageCopy& copy = *pOwnCopy;
    if (copy.GetPath().IsEmpty()) {
        Error(CopyRefusal(copy.IsTooLarge()));
        return 0;
    }
    // Declared after the copy, so its destructor runs first: the variable names the user's file
    // again before the private copy is given up.
    struct OriginalName {
        CSQLImportWizardProcessor* pThis;
        const CString& original;
        ~OriginalName() { pThis->SetVar(u"filename", original); }
    } originalName{this, original};
    SetVar(u"filename", copy.GetPath());
    // The first call compares the copy's header with the one already checked, in case the original
    // was replaced between the two reads. The second call merely opens the reader again for Merge,
    // after the sender check, for which it had to be closed.
    auto readCopy = [&](bool bCompare) {
        CStringVars copied;
        if (!ReadHeader(&copied) || m_pReader == nullptr) {
            m_pReader.reset();
            Error(Text(u"Файл испорчен или это не пакет обмена данными"));
            return false;
        }
        if (bCompare && !SameVariables(m_header, copied)) {
            m_pReader.reset();
            Error(Text(u"Пакет изменился во время проверки: он не загружен"));
            return false;
        }
        return true;
    };
    if (!readCopy(true))
        return 0;
    // The signature check opens the file for itself.
    m_pReader.reset();
    if (!CheckSender(copy.GetPath(), check) || !CheckDate() || !readCopy(false))
        return 0;
    m_nArchiveVersion = int(Number(m_header.GetVar(u"BackupEngineerVersion", u""), 3));
    const LONGLONG nRecords = std::max<LONGLONG>(0, Number(m_header.GetVar(u"Total records", u""), 0));
    // The progress range is the record count four times over. The step after the schema update,
    // the analysis and the merge each advance by the records once, which leaves one share for
    // loading. The product is held to what a signed 32-bit number takes.
    SetInfo(Text(u"Начало работы с базой"), long(std::min<LONGLONG>(nRecords * 4, 0x7FFFFFFF)));
    Info(Text(u"Блокировка базы данных:"));
    CxSQL* pSQL = Fault(u"lock") ? nullptr : CxSQL::GetAppConnection();
    // Every way out of the merge drops the scratch database and lets the lock go.
    CBackupRunGuard guard(pSQL, kLockSeconds, m_pStaging);
    if (!guard.IsLocked()) {
        m_pReader.reset();
        Error(Text(u"Ошибка блокировки базы данных"));
        return 0;
    }
    m_pHelper->SetWorker(this);
    bool bInTransaction = false, bNothingMerged = false;
    int bDone = 0;
    try {
        // Both flags are passed by reference because an exception gives no return value:
        // afterwards bInTransaction still tells whether there is a transaction to roll back.
        Merge(pSQL, bInTransaction, bNothingMerged);
        bDone = 1;
    } catch (CException* e) {
        e->Delete();
        bDone = 0;
    } catch (const std::bad_alloc&) {
        m_sLastError = Text(u"Недостаточно памяти");
        bDone = 0;
    } catch (...) {
        // Whatever was thrown, the merge's transaction is rolled back below.
        bDone = 0;
    }
    if (!bDone) {
        if (!m_sLastError.IsEmpty())
            Warning(m_sLastError);
        Error(Text(u"Ошибка обработки"));
    }
    // The lanes end before the guard drops the tables they load.
    m_pLanes.reset();
    if (bInTransaction && !bDone)
        pSQL->Rollback();
    g_pDBUpdateData = nullptr;
    m_pReader.reset();
    m_pHelper->SetWorker(nullptr);
    if (bDone && bNothingMerged)
        Info(Text(u"Данные пакета не объединены: загрузка завершена без изменений"));
    CvLog log(Text(u"Прием данных"),
              original + u", " + m_sOrgCode + u": " + (bDone ? Text(u"выполнено") : Text(u"не выполнено")));
    return bDone;
}

// Does its work in an order that puts the writing to the merged live tables last: load into the
// scratch database, update its schema, check tables and dates, and then open the transaction.
// Inside it come the organisation's registration, the analysis, the copying, the confirmed key and
// the list of loads. A normal return means success, also when the hook chose to finish without
// merging; failures leave by an exception.
void CSQLImportWizardProcessor::Merge(CxSQL* pSQL, bool& bInTransaction, bool& bNothingMerged) {
    if (!RemoveTemporaryTables(pSQL, 0, 0))
        Fail(Text(u"Ошибка обработки временных таблиц"), false);
    m_pStaging = std::make_unique<CBackupStaging>(pSQL);
    CString error;
    if (!m_pStaging->Begin(error))
        Fail(error, true);
    // The scratch connection shares the live one's change watch, which the run guard holds suspended
    // until the end; a suspension of its own here was never lifted and left the watch deaf for good.
    CxSQL* pWork = m_pStaging->GetConnection();
    CString count = Text(u"К обработке %d таблиц(а)");
    count.Format(CString(count).GetString(), int(Number(m_header.GetVar(u"Total tables", u""), 0)));
    Info(count);

    // Loading into the scratch database. The check on load joins the tables by their keys, and the
    // updaters of an older package may alter them: those tables keep their keys.
    {
        CxSQLDBUpdater* pUpdater = GetDBUpdater();
        m_bBareTables = pUpdater != nullptr && GetVar(u"testdb", u"0") == u"0" &&
                        Number(m_header.GetVar(u"DBVersion", u""), 99999) == pUpdater->GetDBVersion();
    }
    // Tables arrive in the package's order, so a row may come before the one it refers to.
    ExecScratch("SET foreign_key_checks=0");
    if (m_bBareTables && LoadRowsAllowed() && pWork->CanLoadRows()) {
        m_pLanes =
            std::make_unique<CLoadLanes>(pWork, m_pStaging->GetLoadName(), kLoadLanes, PartialLoadText());
        if (!m_pLanes->IsReady())
            m_pLanes.reset();
    }
    SRD srd;
    srd.nState = 1;
    srd.pReceiver = this;
    int bRead = m_pReader->StreamReadSection(u"Data", &srd);
    m_pReader.reset();
    m_bSkipTable = false;
    // Waits for the last rows before anyone looks into the tables, as a lane's failure may not
    // have surfaced yet. If the reading had failed already, its own error stands and the lanes' is
    // left out.
    if (m_pLanes != nullptr) {
        CString table, error;
        const bool bLoaded = m_pLanes->Finish(table, error);
        m_pLanes.reset();
        if (!bLoaded && bRead) {
            CString text = Text(u"Ошибка загрузки таблицы {table}");
            text.Replace(u"{table}", table);
            Error(text + u": " + error);
            bRead = 0;
        }
    }
    if (!bRead)
        Fail(Text(u"Ошибка чтения секции Data"), false);
    for (const auto& [name, rows] : m_restored) {
        if (rows < 0)
            Fail(Text(u"Ошибка чтения секции Data"), false);
        if (m_pUpdateData != nullptr)
            m_pUpdateData->AddTable(name);
    }
    // The organisation's own row: exactly one with key 0, naming the header's code.
    if (m_restored.count(u"orginf") == 0)
        Fail(Text(u"В пакете нет сведений об организации"), true);
    {
        // Key 0 is the sender itself; other rows are organisations it merged earlier. The rows are
        // counted because a table created without its keys would not keep a second row 0 out. A
        // failed query counts no rows and so is refused as well.
        CxResult own = pWork->Query(u"SELECT cOrgID FROM `orginf` WHERE ROWID=0");
        int nOwn = 0;
        CString ownCode;
        while (own.isValid() && own.FetchRow(-1)) {
            ++nOwn;
            ownCode = own.SFieldValue(LONG(0));
        }
        ownCode.Trim();
        if (nOwn != 1 || ownCode != m_sOrgCode)
            Fail(Text(u"Сведения об организации в пакете не совпадают с его заголовком"), true);
    }

    // The package's schema brought to the current one, on the scratch database only.
    Info(Text(u"Проверка и обновление версии базы данных"));
    CxSQLDBUpdater* pUpdater = GetDBUpdater();
    const int nLiveVersion = pUpdater != nullptr ? pUpdater->GetDBVersion() : -1;
    const CString variable =
        pUpdater != nullptr ? CString(pUpdater->GetVersionVariable()) : CString(u"DatabaseVersion");
    if (m_restored.count(u"dbsettings") == 0 && isTableExists(pSQL, u"dbsettings")) {
        // A package without its settings: its tables are of the header's version; everything else
        // the updaters read (the application's name, the modules' versions) is the live database's.
        auto run = [&](const CString& sql) {
            if (!pSQL->Query(sql).isValid()) {
                NoteError(pSQL);
                Fail(nullptr, false);
            }
        };
        // Gives the updaters a settings table in the scratch database. With a header of 118 and a
        // live version of 120 the copy first says 120 and the last statement sets 118, so the
        // tables are updated from the version they really have.
        run(u"CREATE TABLE " + Working(u"dbsettings") + u" LIKE " + Live(u"dbsettings"));
        run(u"INSERT INTO " + Working(u"dbsettings") + u" SELECT * FROM " + Live(u"dbsettings"));
        run(u"UPDATE " + Working(u"dbsettings") + u" SET cValue=" +
            SafeSQL(Decimal(Number(m_header.GetVar(u"DBVersion", u""), 99999)), 0) + u" WHERE cVariable=" +
            SafeSQL(variable, 0));
    }
    g_pDBUpdateData = m_pUpdateData.release();
    const int bUpdated = !Fault(u"update") && UpdateDatabaseOn(pWork);
    Step(nullptr, int(std::min<LONGLONG>(Number(m_header.GetVar(u"Total records", u""), 0), 0x7FFFFFFF)));
    // The versions must match exactly, since MergeTable names the package's columns in the live
    // tables.
    if (!bUpdated || Number(GetDBVariable(pWork, variable, u"-1"), -1) != nLiveVersion)
        Fail(Text(u"Загруженный файл не может быть обновлен к текущей версии базы данных"), true);

    // Every live table the merge writes must roll back with the transaction.
    {
        // Collected in a set, so a name that comes from two sources is checked once. The package's
        // own dbsettings is not merged and does not count; the live one does, when a key or the
        // list of loads will be written to it.
        std::set<CString> written;
        for (const auto& [name, rows] : m_restored) {
            (void)rows;
            if (name != u"dbsettings")
                written.insert(name);
        }
        if (GetVar(u"gencompare", u"0") != u"0")
            for (LPCWSTR pszTable :
                 {u"cmp_loadids", u"cmp_dailyreport", u"cmp_visits", u"cmp_dir", u"cmp_clients"})
                written.insert(pszTable);
        // The sender's key and the list of loads.
        if (!m_sNewKey.IsEmpty() || isTableExists(pSQL, u"dbsettings"))
            written.insert(u"dbsettings");
        for (const CString& name : written) {
            CxResult engine =
                pSQL->Query(u"SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA=" +
                            SafeSQL(m_pStaging->GetLiveName(), 0) + u" AND TABLE_NAME=" + SafeSQL(name, 0));
            if (!engine.isValid())
                Fail(nullptr, false);
            CString text;
            if (!engine.FetchRow(-1)) {
                text = Text(u"В базе данных нет таблицы {table}: пакет не может быть объединен");
            } else if (engine.SFieldValue(LONG(0)).CompareNoCase(u"InnoDB") != 0) {
                text = Text(u"Таблица {table} не поддерживает транзакции (нужен InnoDB): пакет не может быть "
                            u"объединен");
            }
            if (!text.IsEmpty()) {
                text.Replace(u"{table}", name);
                Fail(text, true);
            }
        }
    }

    if (GetVar(u"testdb", u"0") != u"0")
        TestLoaded(pSQL);

    // Under the lock: a later package of the sender merged elsewhere since the question counts too.
    {
        CString last;
        if (LastLoad(pSQL, m_sOrgCode, last) < 0) {
            NoteError(pSQL);
            Fail(Text(u"Не удалось прочитать сведения о загруженных пакетах: пакет не загружен"), true);
        }
        const CString date = m_header.GetVar(u"Date", u"");
        // An older package gets through only over the very load the user was shown. If the user
        // agreed to a package of 09:00 over one of 10:00, and one of 11:00 on the same day has
        // been merged since, the package is refused.
        if (IsOlderPackage(date, last) && last != m_sAcceptedLast)
            Fail(OlderText(date, last), true);
    }
    if (Fault(u"transaction") || !pSQL->StartTransaction())
        Fail(Text(u"Ошибка безопасного обновления"), true);
    bInTransaction = true;
    m_pHelper->SetWorkingDatabase(m_pStaging->GetLoadName());

    Info(Text(u"Регистрация организации"));
    m_nRegionID = m_pHelper->RegisterOrgID(m_sOrgCode, nullptr);
    m_pHelper->SetRegionID(m_nRegionID);
    if (m_nRegionID < 1 || Fault(u"register"))
        Fail(Text(u"Ошибка регистрации новой организации"), true);
    // Announced as new, it goes into a region of its own: another organisation's rows (registered
    // since, or found by another spelling) are never replaced by it.
    if (m_nAnnouncedRegion == -1) {
        // For a sender announced as new the code must still be unknown here: RegisterOrgID has
        // given the number, and the row with the code is put in later, by Analyse. An answer of 0
        // or more is an existing organisation's row.
        const int nExisting = m_pHelper->FindRegionID(m_sOrgCode, nullptr);
        if (nExisting >= 0) {
            CString text = Text(u"Пакет объявлен как пакет новой организации {code}, но его данные заменили "
                                u"бы данные организации {existing}: пакет не загружен");
            text.Replace(u"{code}", VisibleOrgCode(m_sOrgCode));
            text.Replace(u"{existing}", VisibleOrgCode(RegionCode(nExisting)));
            Fail(text, true);
        }
    }

    CImportTablesList tables;
    for (const auto& [name, rows] : m_restored)
        tables[name] = int(std::min<LONGLONG>(rows, 0x7FFFFFFF));
    if (GetVar(u"gencompare", u"0") != u"0") {
        const IARESULT answer = m_pHelper->OnGenCompare(m_nRegionID, tables);
        if (answer == iaCancel)
            Fail(nullptr, false);
        // iaFinish is an orderly end: what the registration wrote is rolled back, and the plain
        // return makes SubProcess report success without changes. A newly confirmed key is not
        // stored either.
        if (answer == iaFinish) {
            pSQL->Rollback();
            bInTransaction = false;
            bNothingMerged = true;
            return;
        }
    }

    Info(Text(u"Подготовка таблиц к объединению"));
    if (!m_pHelper->OnPrepareMerge() || Fault(u"prepare"))
        Fail(Text(u"Ошибка подготовки таблиц"), false);
    AddInfoMessage(u".", 0);
    m_pHelper->OnCheckTablesList(tables);

    // Analysis: the organisation's earlier rows go, the key shifts are computed.
    std::vector<CString> order;
    std::map<CString, int> counts;
    for (POSITION pos = tables.GetStartPosition(); pos != nullptr;) {
        CString name;
        int nRows = 0;
        tables.GetNextAssoc(pos, name, nRows);
        order.push_back(Lower(name));
        counts[Lower(name)] = nRows;
    }
    // The tables read past take no part; each pass says so of those the data model lacks.
    auto passSkipped = [&] {
        for (const auto& [name, nRows] : m_skipped) {
            // Counts the rows of skipped tables as done in both passes, so the progress still adds
            // up to the whole.
            Step(nullptr, long(std::min<LONGLONG>(nRows, 0x7FFFFFFF)));
            IsProcessingTable(name);
        }
    };
    passSkipped();
    // The analysis has to be complete before the first table is copied: a table's shift is also
    // written down for the columns of other tables that point to it, and those may come earlier in
    // the order.
    for (const CString& table : order) {
        if (m_restored.count(table) == 0)
            continue; // a table the hook listed but the package did not bring
        Step(nullptr, counts[table]);
        if (table == u"dbsettings" || !IsProcessingTable(table))
            continue;
        Analyse(pSQL, table);
    }
    const IARESULT before = m_pHelper->OnBeforeMergeTables(tables);
    if (before == iaCancel)
        Fail(nullptr, false);
    if (before == iaFinish) {
        pSQL->Rollback();
        bInTransaction = false;
        bNothingMerged = true;
        return;
    }

    Info(Text(u"Объединение таблиц"));
    passSkipped();
    for (const CString& table : order) {
        if (m_restored.count(table) == 0)
            continue;
        Step(nullptr, counts[table]);
        if (table == u"dbsettings" || !IsProcessingTable(table))
            continue;
        MergeTable(pSQL, table);
    }

    // The first package of a code: its confirmed key is trusted in the transaction of its rows,
    // so the two are stored together or not at all.
    if (!m_sNewKey.IsEmpty() &&
        (Fault(u"trust") || !SetDBVariable(pSQL, TrustedKeyVariable(m_sOrgCode), m_sNewKey))) {
        NoteError(pSQL);
        Fail(Text(u"Ключ организации не сохранен: пакет не загружен"), true);
    }
    if (isTableExists(pSQL, u"dbsettings") && (Fault(u"loads") || !RecordLoad(pSQL))) {
        NoteError(pSQL);
        Fail(Text(u"Сведения о загрузке пакета не сохранены: пакет не загружен"), true);
    }
    if (Fault(u"commit") || !pSQL->Commit()) {
        if (m_sLastError.IsEmpty())
            NoteError(pSQL);
        Fail(Text(u"Ошибка завершения транзакции"), true);
    }
    bInTransaction = false;
    Info(Text(u"Удаление временных таблиц"));
    m_pStaging.reset();
    if (isTableExists(pSQL, u"watchdog"))
        pSQL->Query(u"UPDATE watchdog SET nChangeID=nChangeID+1");
    if (g_pThisAPP != nullptr)
        g_pThisAPP->ClearErrors();
    Info(Text(u"Объединение базы данных завершено"));
}

void CSQLImportWizardProcessor::TestLoaded(CxSQL* pSQL) {
    // The checks repair the package's rows, never the live ones. They run on this connection: it
    // holds "dblock", in which their table locks nest, where on any other connection they would wait
    // for it forever. And they run before the merge's transaction, which their own would commit.
    Info(Text(u"Тестирование загруженных данных"));
    const CString live = m_pStaging->GetLiveName();
    if (!pSQL->SelectDatabase(m_pStaging->GetLoadName())) {
        NoteError(pSQL);
        Fail(nullptr, false);
    }
    // Brings the live database back as the current one if the check throws. On the normal way
    // bBack is set before the explicit call, so a failure there is reported and not tried again by
    // the destructor.
    struct LiveAgain {
        CxSQL* pSQL;
        const CString& live;
        bool bBack = false;
        ~LiveAgain() {
            if (!bBack)
                pSQL->SelectDatabase(live);
        }
    } again{pSQL, live};
    // Its result does not stop the merge: what it could not repair is in its log.
    CSQLTestDB::Process(GetWizard(), dbtFull);
    // Under LOCK TABLES a MySQL session can reach just the locked tables, so locks the check may
    // have left would block the live ones.
    pSQL->Query(u"UNLOCK TABLES");
    again.bBack = true;
    if (!pSQL->SelectDatabase(live)) {
        NoteError(pSQL);
        Fail(nullptr, false);
    }
}

// Prepares one table for the merge: removes the sender's earlier rows, or notes that they will be
// replaced in place, and works out by how much the package's keys must move. orginf is dealt with
// to the end here, since its one row takes the region number as its key instead of a shift.
void CSQLImportWizardProcessor::Analyse(CxSQL* pSQL, const CString& table) {
    if (table == u"dbsettings")
        return;
    auto run = [&](const CString& sql) {
        if (!pSQL->Query(sql).isValid()) {
            NoteError(pSQL);
            Fail(nullptr, false);
        }
    };
    if (table == u"orginf") {
        // Only the package's own organisation row is merged, under the region number; rows of the
        // organisations it merged earlier are not its to register.
        CxResult others = m_pStaging->GetConnection()->Query(u"SELECT cOrgID FROM `orginf` WHERE ROWID<>0");
        while (others.isValid() && others.FetchRow(-1)) {
            CString text = Text(u" - Сведения об организации {code} в пакете пропущены");
            text.Replace(u"{code}", SafeHTML(others.SFieldValue(LONG(0))));
            Info(text);
        }
        run(u"DELETE FROM " + Working(table) + u" WHERE ROWID<>0");
        // Row 0 alone is left, so one statement gives it its number: for region 7, ROWID 0 becomes
        // 7. Further down the live row 7 is deleted and this one put in its place.
        run(u"UPDATE " + Working(table) + u" SET ROWID=" + Decimal(m_nRegionID));
        CString columns;
        CxResult list =
            pSQL->Query(u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=" +
                        SafeSQL(m_pStaging->GetLoadName(), 0) +
                        u" AND TABLE_NAME='orginf' ORDER BY "
                        u"ORDINAL_POSITION");
        while (list.isValid() && list.FetchRow(-1))
            columns += (columns.IsEmpty() ? u"" : u",") + QuoteSQLName(list.SFieldValue(LONG(0)));
        if (columns.IsEmpty())
            Fail(nullptr, false);
        run(u"DELETE FROM " + Live(table) + u" WHERE ROWID=" + Decimal(m_nRegionID));
        run(u"INSERT INTO " + Live(table) + u" (" + columns + u") SELECT " + columns + u" FROM " +
            Working(table));
        // Placed: the merge pass finds nothing more of it to copy.
        run(u"DELETE FROM " + Working(table));
        return;
    }
    CString info = Text(u"Анализ таблицы {table}");
    info.Replace(u"{table}", table);
    Info(u" - " + info);
    AddInfoMessage(u".", 0);
    CxTable* pTable = g_pDatabase != nullptr ? g_pDatabase->FindTable(table) : nullptr;
    CxField* pKey = pTable != nullptr ? pTable->FindField(kRowIDType) : nullptr;
    const CString column =
        pKey != nullptr ? Lower(FieldNameFromFull(pKey->GetUpdateSQLFieldName())) : CString();
    const CString earlier = u"DELETE FROM " + Live(table) + u" WHERE nRegionDataID=" + Decimal(m_nRegionID);
    // The earlier rows stay for the merge to replace in place; the keys above them are then the
    // other organisations', as they are once the earlier rows are deleted.
    bool bInPlace = pKey != nullptr && CanReplaceInPlace(pSQL, table, column);
    if (!bInPlace)
        run(earlier);
    // Without a key, or with one the model marks as not imported, nothing is shifted; the table is
    // just noted for replacement in place if it qualified.
    if (pKey == nullptr || pKey->IsFlagSet(xtfNotImportRowID)) {
        if (bInPlace)
            m_inPlace[table] = column;
        return;
    }
    AddInfoMessage(u".", 0);
    const CString quotedKey = QuoteSQLName(column);
    // The highest key among the rows that stay. In place, the sender's rows are still there and
    // must be left out; the null-safe comparison keeps rows without a region among the others,
    // where a plain = would give NULL and lose them. Without replacement in place they are already
    // deleted and MAX will do. Both ways give 0 for a table without such rows.
    const LONGLONG nMaxSaved =
        bInPlace ? ReadNumber(pSQL, u"SELECT " + quotedKey + u" FROM " + Live(table) + u" WHERE " +
                                        quotedKey + u" IS NOT NULL AND NOT (nRegionDataID<=>" +
                                        Decimal(m_nRegionID) + u") ORDER BY " + quotedKey + u" DESC LIMIT 1")
                 : ReadNumber(pSQL, u"SELECT MAX(" + quotedKey + u") FROM " + Live(table));
    // Below -1 a shifted key could meet -1, which stays: two package rows on one key.
    if (bInPlace && nMaxSaved < -1) {
        bInPlace = false;
        run(earlier);
    }
    if (bInPlace)
        m_inPlace[table] = column;
    AddInfoMessage(u".", 0);
    const LONGLONG nMinPackage =
        ReadNumber(pSQL, u"SELECT MIN(" + QuoteSQLName(column) + u") FROM " + Working(table));
    // Puts the lowest package key right behind the highest kept one. With 500 kept and 3 the
    // lowest in the package, the shift is 498, so 3 becomes 501 and 10 becomes 508. An empty live
    // table and a lowest key of 100 give -99, so 100 becomes 1. When a sender's next package comes
    // and neither bound has moved, its rows get the same keys as before, so that replacement in
    // place finds them.
    const LONGLONG nShift = nMaxSaved - nMinPackage + 1;
    // Notes the shift for one column. A column that points to two keys is noted twice; equal
    // shifts pass, but 498 and 120 cannot both be applied and end the run.
    auto record = [&](const CString& t, const CString& c) {
        auto& columns = m_shifts[t];
        const auto it = columns.find(c);
        if (it != columns.end() && it->second != nShift) {
            m_sLog += u" 18706 Internal error";
            AddInfoMessage(u"18706 Internal error", 0);
            Fail(nullptr, false);
        }
        columns[c] = nShift;
    };
    record(table, column);
    std::vector<CxField*> linked;
    if (!g_pDatabase->GetLinkedTables(pKey->GetUpdateSQLFieldName(), linked))
        Fail(nullptr, false);
    // References follow their keys: a column pointing to key 3 gets the same 498 added and finds
    // the row at 501.
    for (CxField* pField : linked) {
        const CString full = pField->GetUpdateSQLFieldName();
        record(Lower(TableNameFromFull(full)), Lower(FieldNameFromFull(full)));
    }
}

// Builds one select expression for each column the package's table has and copies the rows with
// them, in place where Analyse allowed it, else by a plain insert. The two arrays run in parallel,
// so each branch of the loop must add exactly one expression for the column it is at.
void CSQLImportWizardProcessor::MergeTable(CxSQL* pSQL, const CString& table) {
    CString info = Text(u"Обрабатывается таблица {table}");
    info.Replace(u"{table}", table);
    Info(u" - " + info);
    AddInfoMessage(u".", 0);
    if (!m_pHelper->OnPreMergeTable(table) || Fault((u"premerge:" + table).GetString()))
        Fail(Text(u"Ошибка внешней обработки"), true);
    CxResult list = pSQL->Query(u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=" +
                                SafeSQL(m_pStaging->GetLoadName(), 0) + u" AND TABLE_NAME=" +
                                SafeSQL(table, 0) + u" ORDER BY ORDINAL_POSITION");
    if (!list.isValid()) {
        NoteError(pSQL);
        Fail(nullptr, false);
    }
    AddInfoMessage(u".", 0);
    CStringArray expressions, columns;
    const auto shifts = m_shifts.find(table);
    while (list.FetchRow(-1)) {
        const CString column = list.SFieldValue(LONG(0));
        columns.Add(column);
        const CString lower = Lower(column);
        // Every name goes quoted, though the table check let only plain ones be created.
        const CString quoted = QuoteSQLName(column);
        if (lower == u"nregiondataid") {
            // Stamps the row with this sender's region, whatever the package had there; the next
            // load finds the sender's rows by it.
            expressions.Add(Decimal(m_nRegionID) + u" AS " + quoted);
            continue;
        }
        if (lower == u"cflatcode") {
            expressions.Add(u"NULL AS " + quoted);
            continue;
        }
        if (shifts != m_shifts.end()) {
            const auto it = shifts->second.find(lower);
            if (it != shifts->second.end()) {
                const LONGLONG nShift = it->second;
                const CString delta = nShift >= 1 ? u"+" + Decimal(nShift) : u"-" + Decimal(-nShift);
                // With a shift of 498 a column ID becomes, apart from the quoting,
                // IF(ISNULL(ID),NULL,IF(ID=-1,-1,ID+498)) AS ID, so NULL and -1 stay as they are.
                // The hook gets the text before its two closing brackets, which are added with the
                // alias, so what it returns must leave them open. A shift of 0 yields "-0", which
                // changes nothing.
                const CString def =
                    u"IF(ISNULL(" + quoted + u"),NULL,IF(" + quoted + u"=-1,-1," + quoted + delta;
                expressions.Add(m_pHelper->OnGetMergeField(table, column, def) + u")) AS " + quoted);
                continue;
            }
        }
        expressions.Add(m_pHelper->OnGetMergeField(table, column, quoted));
    }
    if (columns.GetSize() == 0)
        Fail(nullptr, false);
    AddInfoMessage(u".", 0);
    const auto inPlace = m_inPlace.find(table);
    // False covers both a table not meant for this way and an attempt that was undone; in either
    // case the sender's earlier rows are gone by now and the plain insert brings the new ones.
    const bool bPlaced =
        inPlace != m_inPlace.end() && ReplaceInPlace(pSQL, table, inPlace->second, expressions, columns);
    // The columns are named: the package's order need not be the live table's.
    if ((!bPlaced && !m_pHelper->QueryInsert(table, m_pHelper->WorkingTable(table),
                                             m_pHelper->SavedTable(table), expressions, &columns)) ||
        Fault((u"insert:" + table).GetString())) {
        NoteError(pSQL);
        CString text = Text(u"Ошибка переноса данных в таблицу {table}");
        text.Replace(u"{table}", table);
        // The server's reason with it, or that it gave none.
        if (m_sLastError.IsEmpty())
            m_sLastError = Text(u"сервер не сообщил причину");
        Fail(text, true);
    }
    AddInfoMessage(u".", 0);
}

// Replacement in place matches rows by key, so it needs the same columns on both sides, the region
// column, and a unique index on the key alone in each table. It is also limited to live tables
// with a further unique index. A failed query counts as no, and Analyse deletes the earlier rows
// instead.
bool CSQLImportWizardProcessor::CanReplaceInPlace(CxSQL* pSQL, const CString& table, const CString& key) {
    if (m_pStaging == nullptr || key.IsEmpty())
        return false;
    auto columnsOf = [&](const CString& database, std::set<CString>& names) {
        CxResult list =
            pSQL->Query(u"SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=" +
                        SafeSQL(database, 0) + u" AND TABLE_NAME=" + SafeSQL(table, 0));
        while (list.isValid() && list.FetchRow(-1))
            names.insert(Lower(list.SFieldValue(LONG(0))));
        return list.isValid();
    };
    // A unique index of the key column alone; another unique index in the live table.
    bool bOtherUnique = false;
    auto uniqueKey = [&](const CString& database) {
        CxResult indexes = pSQL->Query(
            u"SELECT COUNT(*),MIN(COLUMN_NAME) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA=" +
            SafeSQL(database, 0) + u" AND TABLE_NAME=" + SafeSQL(table, 0) +
            u" AND NON_UNIQUE=0 GROUP BY INDEX_NAME");
        bool bKey = false;
        while (indexes.isValid() && indexes.FetchRow(-1)) {
            if (Number(indexes.SFieldValue(LONG(0)), 0) == 1 && Lower(indexes.SFieldValue(LONG(1))) == key)
                bKey = true;
            else
                bOtherUnique = true;
        }
        return bKey;
    };
    std::set<CString> live, package;
    const CString liveName = m_pStaging->GetLiveName(), loadName = m_pStaging->GetLoadName();
    // The order of this chain matters: uniqueKey fills bOtherUnique, which is read after the live
    // table's call and before the scratch table's, so it speaks of the live table alone.
    return columnsOf(liveName, live) && columnsOf(loadName, package) && live == package &&
           live.count(u"nregiondataid") != 0 && live.count(key) != 0 && uniqueKey(liveName) && bOtherUnique &&
           uniqueKey(loadName);
}

// Replaces the sender's rows without deleting them all first. If the sender has keys 501 to 503
// and the package brings 502 to 504, then 504 is inserted, 502 and 503 are updated and 501 is
// deleted. On success it returns true; otherwise it undoes its steps, deletes the earlier rows and
// returns false, so that the caller can insert the whole package.
bool CSQLImportWizardProcessor::ReplaceInPlace(CxSQL* pSQL, const CString& table, const CString& key,
                                               const CStringArray& expressions, const CStringArray& columns) {
    const CString region = Decimal(m_nRegionID), quotedKey = QuoteSQLName(key);
    CStringArray picked;
    CString named, sets;
    bool bKey = false;
    for (INT_PTR i = 0; i < columns.GetSize() && i < expressions.GetSize(); ++i) {
        const CString quoted = QuoteSQLName(columns[i]);
        CString expression = expressions[i];
        // The expressions become the columns of a derived table, where the statements below look
        // for them by name. One the hook returned without an alias therefore gets it here; a bare
        // column name already serves.
        const CString alias = u" AS " + quoted;
        if (expression != quoted && expression.Right(alias.GetLength()) != alias)
            expression += alias;
        named += (named.IsEmpty() ? u"" : u",") + expression;
        picked.Add(u"S." + quoted);
        // The key is what the rows are joined on, so it is equal on both sides and needs no
        // assignment. With just a key column sets stays empty and the update is left out.
        if (Lower(columns[i]) == key)
            bKey = true;
        else
            sets += (sets.IsEmpty() ? u"L." : u",L.") + quoted + u"=S." + quoted;
    }
    // The package's rows as the merge writes them, and the organisation's earlier rows.
    const CString rows = u"(SELECT " + named + u" FROM " + m_pHelper->WorkingTable(table) + u") AS S";
    const CString earlier = u"L.nRegionDataID<=>" + region;
    const CString merged = Working(u"pelmar_merge_rows");
    // Limits an undo to this table: tables merged before it in the same transaction keep their
    // rows. Without a savepoint nothing is attempted and the plain way follows.
    bool bSaved = pSQL->Query(u"SAVEPOINT pelmar_merge").isValid();
    bool bDone = bSaved && bKey;
    // New rows first (another organisation's row on a key refuses the package, as the plain copy
    // does), then the rows brought again, then the earlier rows the package no longer holds.
    bDone = bDone && m_pHelper->QueryInsert(table,
                                            rows + u" WHERE NOT EXISTS (SELECT 1 FROM " + Live(table) +
                                                u" AS L WHERE L." + quotedKey + u"=S." + quotedKey +
                                                u" AND " + earlier + u")",
                                            m_pHelper->SavedTable(table), picked, &columns);
    // The package's rows as written, once, after the hook's repairs of the working table, keyed for
    // the two passes left. The update reads the live table first: the server then changes its rows as
    // it meets them, where joined behind the rows it would first collect every change aside.
    bDone =
        bDone && pSQL->Query(u"CREATE TEMPORARY TABLE " + merged + u" (UNIQUE (" + quotedKey +
                             u")) ENGINE=MyISAM SELECT " + named + u" FROM " + m_pHelper->WorkingTable(table))
                     .isValid();
    bDone = bDone && (sets.IsEmpty() || pSQL->Query(u"UPDATE " + Live(table) + u" AS L STRAIGHT_JOIN " +
                                                    merged + u" AS S ON L." + quotedKey + u"=S." + quotedKey +
                                                    u" SET " + sets + u" WHERE " + earlier)
                                            .isValid());
    // The rows inserted in the first step also carry this region, but they are in the merged list
    // and so stay; what goes is the sender's rows whose key the package no longer has.
    bDone = bDone && pSQL->Query(u"DELETE L FROM " + Live(table) + u" AS L WHERE " + earlier +
                                 u" AND NOT EXISTS (SELECT 1 FROM " + merged + u" AS K WHERE K." + quotedKey +
                                 u"=L." + quotedKey + u")")
                         .isValid();
    // Runs after success and failure alike, as the name is used again for the next table. With the
    // word TEMPORARY neither the creation nor this drop ends the transaction in MySQL, as their
    // plain forms would.
    pSQL->Query(u"DROP TEMPORARY TABLE IF EXISTS " + merged);
    if (bDone) {
        pSQL->Query(u"RELEASE SAVEPOINT pelmar_merge");
        return true;
    }
    // The plain way: the earlier rows deleted, the package's copied by the caller.
    if ((bSaved && !pSQL->Query(u"ROLLBACK TO SAVEPOINT pelmar_merge").isValid()) ||
        !pSQL->Query(u"DELETE FROM " + Live(table) + u" WHERE nRegionDataID=" + region).isValid()) {
        // If even the undo or the delete fails, the plain insert has no sure ground to start from,
        // so the whole merge is given up and rolled back.
        NoteError(pSQL);
        Fail(nullptr, false);
    }
    return false;
}
