#include "dbcore/backup/CSQLBackupWizard.h"

#include "dbcore/backup/CBackupStartPage.h"

#include "dbcore/sqlaccess/CxDatabaseEx.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/COleCompressedStreamFile.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/shell/Shell.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace {

LPCWSTR Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

CString AppString(UINT nIndex) {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(nIndex) : CString();
}

CString Decimal(LONGLONG n) {
    CString text;
    text.Format(u"%lld", n);
    return text;
}

CString Lower(const CString& text) {
    CString lower(text);
    lower.MakeLower();
    return lower;
}

// The first column of the first row as a number; -1 without a row.
LONGLONG CountRows(CxSQL* pSQL, const CString& table) {
    CxResult result = pSQL->Query(u"SELECT COUNT(*) FROM " + QuoteSQLName(table));
    if (!result.isValid() || !result.FetchRow(-1))
        return -1;
    return std::strtoll(result.SFieldValue(LONG(0)).ToUtf8().c_str(), nullptr, 10);
}

// The server's counter of writing transactions, which both their starts and their commits move,
// once no transaction that has written rows is open; -1 when one is, or when the server does not
// say. Two snapshots started while it stays the same see the same rows.
LONGLONG QuietWriteCounter(CxSQL* pSQL) {
    CxResult status = pSQL->QueryA("SHOW GLOBAL STATUS LIKE 'Innodb_max_trx_id'");
    if (!status.isValid() || !status.FetchRow(-1) || status.RSFieldValue(LONG(1)) == nullptr)
        return -1;
    const LONGLONG nCounter = std::strtoll(status.SFieldValue(LONG(1)).ToUtf8().c_str(), nullptr, 10);
    CxResult open =
        pSQL->QueryA("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_rows_modified > 0");
    if (!open.isValid() || !open.FetchRow(-1) || open.SFieldValue(LONG(0)) != u"0")
        return -1;
    return nCounter;
}

// "<word>-YYYYMMDD-HHMMSS.<bkz2|sql|xml>": the names the wizard gives its files.
bool IsOwnBackupName(const std::string& name, const std::string& word) {
    if (word.empty() || name.size() < word.size() + 17 || name.compare(0, word.size(), word) != 0)
        return false;
    const std::string rest = name.substr(word.size());
    if (rest[0] != '-' || rest[9] != '-' || rest[16] != '.')
        return false;
    for (size_t i : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}) {
        if (!std::isdigit(static_cast<unsigned char>(rest[i])))
            return false;
    }
    const std::string ext = rest.substr(17);
    return ext == "bkz2" || ext == "sql" || ext == "xml";
}

} // namespace

// ---- CSQLBackupWizard

CSQLBackupWizard::CSQLBackupWizard(CWnd* pParent) : CSQLBackupBase(pParent) {
    m_settings.LoadFromProfile();
}

CString CSQLBackupWizard::GetWizardTitle() {
    return Translate(u"Создание резервной копии", u"CSQLBackupWizard::GetWizardTitle");
}

void CSQLBackupWizard::OnInitPages() {
    RegisterPage(new CBackupStartPage);
    RegisterPage(new CWizardPanePreStart(u"Итог\nИнформация перед началом выполнения"));
    auto* pProcessor = new CSQLBackupWizardProcessor;
    pProcessor->SetParent(this);
    SetProcessorPage(pProcessor, TRUE);
}

CString CSQLBackupWizard::MakeSummary(int nWidth) {
    auto tr = [](LPCWSTR pszText) { return CString(Translate(pszText, u"CBackupStartPage::OnGetSummary")); };
    CString cellFormat;
    cellFormat.Format(u"<table><tr><td width=10> </td><td width=%d><b>%%s</b></td></tr></table>", nWidth);
    auto cell = [&cellFormat](const CString& text) {
        CString out = cellFormat;
        out.Replace(u"%s", text);
        return out;
    };
    CString kind = tr(u"Полная~Резервная копия") + u", ";
    if (m_settings.get_TextMode()) {
        kind += tr(u"Без сжатия~Резервная копия") + u", " + tr(u"SQL-запросы~Резервная копия") + u", ";
    } else if (m_settings.get_XMLMode()) {
        // The XML form is never compressed, whatever the level says.
        kind += tr(u"Без сжатия~Резервная копия") + u", " + tr(u"XML~Резервная копия") + u", ";
    } else {
        CString ratio = tr(u"Степень сжатия: {ratio}");
        ratio.Replace(u"{ratio}", GetCompressName(m_settings.get_CompressionLevel()));
        kind += tr(u"Со сжатием~Резервная копия") + u", " + ratio + u", ";
    }
    kind += tr(u"Без шифрования~Резервная копия");
    const CString path = GetBackupPath();
    // The folder is the user's text: it opens that folder and nothing else, or is no link.
    CString text = u"<h2>" + tr(u"Параметры резервного копирования:") + u"</h2>\n" +
                   tr(u"Тип резеврной копии:") + cell(kind) +
                   HTMLLink(u"openfolder:" + path, tr(u"Путь к резервной копии:")) +
                   cell(SafeHTML(NativePathText(path)));
    if (m_settings.get_OpenFolder())
        text += cell(tr(u"Открыть папку после завершения копирования"));
    text += u"\n\n" + tr(u"Нажмите кнопку <b>\"Выполнить\"</b> для запуска создания резервной копии");
    return u"<justify>" + text + u"</justify>";
}

CString CSQLBackupWizard::GetBackupPath() {
    return BackupFolderOf(m_settings);
}

CString CSQLBackupWizard::BackupFolderOf(const BackupSettings& settings) {
    CString folder = settings.get_BackupFolder();
    folder.Trim();
    if (folder.IsEmpty())
        return DefaultBackupFolder();
    return ReplaceFolderNames(folder);
}

CString CSQLBackupWizard::DefaultBackupFolder() {
    return ReplaceFolderNames(u"%MyDocumentsProg%\\Backup");
}

BACKUPMODE CSQLBackupWizard::OnGetBackupMode() {
    if (m_settings.get_TextMode())
        return bmSQLText;
    return m_settings.get_XMLMode() ? bmXML : bmCompound;
}

CString CSQLBackupWizard::MakeFileName(LPCTSTR pszFolder, const COleDateTime& when, BACKUPMODE mode) {
    CString name;
    name.Format(u"%s\\%s-%s.", pszFolder, AppString(5).GetString(),
                when.Format(u"%Y%m%d-%H%M%S").GetString());
    switch (mode) {
    case bmCompound:
        return name + u"bkz2";
    case bmSQLText:
        return name + u"sql";
    case bmXML:
        return name + u"xml";
    }
    return name + u"txt";
}

CString CSQLBackupWizard::OnGetFileName() {
    return MakeFileName(GetBackupPath(), COleDateTime::GetCurrentTime(), OnGetBackupMode());
}

void CSQLBackupWizard::OnSetHeader(CStringVars& header) {
    header.SetVar(u"DataType", u"Backup");
}

// ---- CSQLBackupWizardProcessor

CSQLBackupWizardProcessor::CSQLBackupWizardProcessor() = default;

CSQLBackupWizardProcessor::~CSQLBackupWizardProcessor() = default;

CSQLBackupBase* CSQLBackupWizardProcessor::GetBackupWizard() const {
    return dynamic_cast<CSQLBackupBase*>(GetWizard());
}

BackupSettings* CSQLBackupWizardProcessor::GetBackupSettings() const {
    CSQLBackupBase* pWizard = GetBackupWizard();
    return pWizard != nullptr ? pWizard->GetBackupSettings() : nullptr;
}

void CSQLBackupWizardProcessor::Info(LPCWSTR pszText, int bNewLine) {
    m_sLog += CString(bNewLine ? u"\n" : u"") + pszText;
    AddInfoMessage(pszText, bNewLine);
}

void CSQLBackupWizardProcessor::Warning(LPCWSTR pszText) {
    m_sLog += CString(u"\n(!!!) ") + pszText;
    AddWarning(pszText, 0);
}

int CSQLBackupWizardProcessor::IsProcessingTable(LPCTSTR) {
    return 1;
}

CxResult CSQLBackupWizardProcessor::QueryTable(CxSQL* pSQL, LPCTSTR pszTable) {
    return pSQL->QueryStreamed(u"SELECT * FROM " + QuoteSQLName(pszTable));
}

struct CSQLBackupWizardProcessor::TableRead {
    CString create;
    LONG nCols = 0;
    LONGLONG nRows = 0;
    std::unique_ptr<CBackupStdFile::CHeldRecords> pHeld;
    // 1 read whole, 0 its statements failed, -1 its rows were cut short.
    int nResult = 0;
};

// Tables read side by side on the worker's connection and others in the same snapshot, each on a
// thread of its own: each reader takes the next table not yet taken, so the server answers several
// reads at once, and the worker writes every table in its order, stepping the progress by the rows
// read meanwhile. While a read done waits for the worker, no reader begins another table, so the
// held values in memory stay at one hold for each reader and the one waiting.
class CSQLBackupWizardProcessor::CSideReader {
public:
    // The connections reading at once, the worker's among them.
    static constexpr size_t kReaders = 2;

    CSideReader(CSQLBackupWizardProcessor& worker, std::vector<std::unique_ptr<CLocalSQL>> sides)
        : m_worker(worker), m_sides(std::move(sides)) {}
    ~CSideReader() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bStop = true;
        }
        m_bStopRead = true;
        m_changed.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    CSideReader(const CSideReader&) = delete;
    CSideReader& operator=(const CSideReader&) = delete;

    // Starts reading the tables (names in the order the worker stores them), one reader on the
    // worker's connection, which the worker leaves alone until this reader is gone.
    void Start(CxSQL* pWorkerSQL, std::vector<CString> tables) {
        m_tables = std::move(tables);
        m_reads.resize(m_tables.size());
        m_threads.emplace_back([this, pWorkerSQL] { Loop(pWorkerSQL); });
        for (const auto& pSide : m_sides)
            m_threads.emplace_back([this, pSQL = static_cast<CxSQL*>(*pSide)] { Loop(pSQL); });
    }
    // The read of the worker's next table, once done; false when the table is not the next one
    // the readers were given.
    bool Next(const CString& table, TableRead& read) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const size_t i = m_nWorker++;
        if (i >= m_tables.size() || m_tables[i] != table)
            return false;
        while (!m_reads[i].bDone) {
            m_changed.wait_for(lock, std::chrono::milliseconds(100));
            lock.unlock();
            StepRead();
            lock.lock();
        }
        read = std::move(m_reads[i].read);
        --m_nWaiting;
        m_changed.notify_all();
        lock.unlock();
        StepRead();
        return true;
    }

private:
    struct Slot {
        TableRead read;
        bool bDone = false;
    };

    void StepRead() {
        const LONGLONG nRead = m_nRowsRead.load(std::memory_order_relaxed);
        if (nRead > m_nStepped)
            m_worker.Step(nullptr, int(nRead - m_nStepped));
        m_nStepped = nRead;
    }
    void Loop(CxSQL* pSQL) {
        for (;;) {
            size_t i = 0;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_bStop || m_nWaiting == 0; });
                if (m_bStop || m_nTaken >= m_tables.size())
                    return;
                i = m_nTaken++;
            }
            TableRead read;
            try {
                m_worker.ReadTable(pSQL, m_tables[i], read, &m_nRowsRead, &m_bStopRead);
            } catch (...) {
                read.nResult = 0;
            }
            if (read.pHeld != nullptr)
                read.pHeld->Shrink();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                Slot& slot = m_reads[i];
                slot.read = std::move(read);
                slot.bDone = true;
                ++m_nWaiting;
                // After a failure the worker reads no further than this table.
                if (slot.read.nResult != 1)
                    m_bStop = true;
            }
            m_changed.notify_all();
        }
    }

    CSQLBackupWizardProcessor& m_worker;
    std::vector<std::unique_ptr<CLocalSQL>> m_sides;
    std::vector<CString> m_tables;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Slot> m_reads;
    size_t m_nTaken = 0;   // tables taken by the readers
    size_t m_nWorker = 0;  // the worker's next table
    size_t m_nWaiting = 0; // reads done, not yet taken
    bool m_bStop = false;
    std::atomic<bool> m_bStopRead{false};
    std::atomic<LONGLONG> m_nRowsRead{0};
    LONGLONG m_nStepped = 0; // the worker's
    std::vector<std::thread> m_threads;
};

void CSQLBackupWizardProcessor::ReadTable(CxSQL* pSQL, const CString& table, TableRead& read,
                                          std::atomic<LONGLONG>* pRowsRead, const std::atomic<bool>* pStop) {
    read.nResult = 0;
    // Asked before the rows: while they stream the connection takes no other statement.
    CxResult create = pSQL->Query(u"SHOW CREATE TABLE " + QuoteSQLName(table));
    if (!create.isValid() || !create.FetchRow(-1))
        return;
    read.create = create.SFieldValue(LONG(1));
    CxResult rows = QueryTable(pSQL, table);
    if (!rows.isValid())
        return;
    read.nCols = rows.FieldsCount();
    read.pHeld = m_pFile->NewHold();
    if (read.pHeld == nullptr)
        return;
    CBackupStdFile::CHeldRecords& held = *read.pHeld;
    while (rows.FetchRow(-1)) {
        if (pRowsRead == nullptr)
            Step(nullptr, 1);
        else if ((read.nRows & 1023) == 1023)
            pRowsRead->fetch_add(1024, std::memory_order_relaxed);
        // With their lengths: a value may hold zero bytes.
        char* const* values = nullptr;
        const unsigned long* lengths = nullptr;
        if (rows.RowBytes(values, lengths)) {
            for (LONG i = 0; i < read.nCols; ++i) {
                if (!held.Add(values[i], lengths[i]))
                    return;
            }
        } else {
            for (LONG i = 0; i < read.nCols; ++i) {
                if (!held.Add(static_cast<LPCSTR>(rows.VoidFieldValue(i)), rows.FieldDataLen(i)))
                    return;
            }
        }
        ++read.nRows;
        if (pStop != nullptr && pStop->load(std::memory_order_relaxed))
            return;
    }
    if (pRowsRead != nullptr)
        pRowsRead->fetch_add(read.nRows & 1023, std::memory_order_relaxed);
    // A read cut by the server or the connection is no table.
    read.nResult = rows.isValid() ? 1 : -1;
}

bool CSQLBackupWizardProcessor::BeginSnapshots(CxSQL* pSQL) {
    const char* const isolation = "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ";
    const char* const begin = "START TRANSACTION WITH CONSISTENT SNAPSHOT";
    if (!pSQL->QueryA(isolation).isValid())
        return false;
    // More readers only where their snapshots can be shown to be the worker's: no writing
    // transaction open, and none begun or committed between the first start and the last.
    std::vector<std::unique_ptr<CLocalSQL>> sides;
    LONGLONG nCounter = -1;
    if (m_pFile->CanHoldRecords() && CanReadSideBySide() && COleCompressedStreamFile::IsBackgroundAllowed()) {
        CxResult current = pSQL->QueryA("SELECT DATABASE()");
        const bool bCurrent =
            current.isValid() && current.FetchRow(-1) && current.RSFieldValue(LONG(0)) != nullptr;
        while (bCurrent && sides.size() + 1 < CSideReader::kReaders) {
            auto pSide = std::make_unique<CLocalSQL>();
            CxSQL* pSideSQL = *pSide;
            if (pSideSQL == nullptr || !pSideSQL->SelectDatabase(current.SFieldValue(LONG(0))) ||
                !pSideSQL->QueryA(isolation).isValid())
                break;
            sides.push_back(std::move(pSide));
        }
        if (sides.size() + 1 < CSideReader::kReaders || (nCounter = QuietWriteCounter(pSQL)) < 0)
            sides.clear();
    }
    if (!pSQL->QueryA(begin).isValid())
        return false;
    for (const auto& pSide : sides) {
        if (!static_cast<CxSQL*>(*pSide)->QueryA(begin).isValid()) {
            sides.clear();
            break;
        }
    }
    if (!sides.empty() && QuietWriteCounter(pSQL) == nCounter)
        m_pSide = std::make_unique<CSideReader>(*this, std::move(sides));
    return true;
}

void CSQLBackupWizardProcessor::OnEndError() {
    Warning(Translate(u"Ошибка создания резервной копии", u"CSQLBackupWizardProcessor::OnEndError"));
}

void CSQLBackupWizardProcessor::OnBackupEnd() {
    Info(Translate(u"Резервное копирование завершено", u"CSQLBackupWizardProcessor::OnBackupEnd"));
    if (g_pThisAPP != nullptr)
        g_pThisAPP->WriteAllUsersString(u"Backup", u"dLastBackup",
                                        COleDateTime::GetCurrentTime().Format(u"%Y-%m-%d"));
}

int CSQLBackupWizardProcessor::Process() {
    m_sLog.Empty();
    m_tables.clear();
    m_nLeftOutTables = m_nLeftOutRows = 0;
    m_started = COleDateTime::GetCurrentTime();
    if (GetBackupWizard() == nullptr || GetBackupSettings() == nullptr)
        return 0;
    RemoveVirtualTables();
    // A connection of its own, so the snapshot covers every table and nothing else runs in it.
    CLocalSQL local;
    if (static_cast<CxSQL*>(local) == nullptr) {
        Warning(Translate(u"Ошибка создания резервной копии", u"CSQLBackupWizardProcessor::OnEndError"));
        return 0;
    }
    m_pSQL = local;
    // The clone connects with the connection's settings; the database may have been chosen later.
    if (CxSQL* pApp = CxSQL::GetAppConnection()) {
        CxResult current = pApp->Query(u"SELECT DATABASE()");
        if (current.isValid() && current.FetchRow(-1) && current.RSFieldValue(LONG(0)) != nullptr)
            m_pSQL->SelectDatabase(current.SFieldValue(LONG(0)));
    }
    const int nResult = Run(m_pSQL);
    m_pSide.reset();
    m_pSQL->QueryA("ROLLBACK");
    m_pSQL = nullptr;
    return nResult;
}

void CSQLBackupWizardProcessor::Abandon(const CString& sTemporary) {
    m_pSide.reset();
    if (m_pFile != nullptr)
        m_pFile->Close();
    m_pFile.reset();
    DeleteFile(sTemporary);
    OnEndError();
}

int CSQLBackupWizardProcessor::Run(CxSQL* pSQL) {
    CSQLBackupBase& wizard = *GetBackupWizard();
    BackupSettings& settings = *GetBackupSettings();
    const BACKUPMODE mode = wizard.OnGetBackupMode();
    switch (mode) {
    case bmCompound:
        m_pFile = std::make_unique<CNDXBackup>();
        break;
    case bmSQLText:
        m_pFile = std::make_unique<CSQLFile>();
        break;
    case bmXML:
        m_pFile = std::make_unique<CXMLFile>();
        break;
    default:
        return 0;
    }
    // A form that can hold a table's values back counts the rows as it reads them, and takes the
    // header with the totals after the data.
    const bool bCountWhileReading = m_pFile->CanHoldRecords();
    if (!BeginSnapshots(pSQL)) {
        m_pSide.reset();
        m_pFile.reset();
        OnEndError();
        return 0;
    }

    Info(Translate(u"Анализ базы данных:", u"CSQLBackupWizardProcessor::Process"));
    CxResult tables = pSQL->Query(u"SHOW TABLES");
    std::vector<CString> names;
    while (tables.isValid() && tables.FetchRow(-1))
        names.push_back(tables.SFieldValue(LONG(0)));
    LONGLONG nTotal = 0;
    for (const CString& name : names) {
        const CString lower = Lower(name);
        if (lower == u"watchdog" || lower == u"syslog" || !IsProcessingTable(name))
            continue;
        Info(u" - " + name);
        // Every form lists its tables' counts; one that counts as it reads writes the header
        // from what it read.
        const LONGLONG nRows = CountRows(pSQL, name);
        if (nRows < 0)
            continue;
        Info(u": " + Decimal(nRows), 0);
        // Left out, the settings are still counted in the header's totals, as every reader of
        // these files expects.
        if (lower == u"profiles" && !settings.get_SaveSettings()) {
            ++m_nLeftOutTables;
            m_nLeftOutRows += nRows;
            continue;
        }
        m_tables.emplace_back(name, bCountWhileReading ? -1 : nRows);
        nTotal += nRows;
    }
    CString line;
    // The settings left out among them, as in the header.
    line.Format(Translate(u"Всего к обработке %d зап.", u"CSQLBackupWizardProcessor::Process"),
                int(nTotal + m_nLeftOutRows));
    Info(u"\r\n" + line);

    const CString folder = wizard.GetBackupPath();
    if (!isFileExist(folder) && !platform::MakeFolderPrivate(folder)) {
        CString message;
        message.Format(Translate(u"Ошибка создания файла %s", u"CSQLBackupWizardProcessor::Process"),
                       NativePathText(folder).GetString());
        Warning(message);
        m_pFile.reset();
        return 0;
    }
    const CString sFile = wizard.OnGetFileName();
    CString progress;
    const CString shownFile = NativePathText(sFile);
    progress.Format(Translate(u"Создание архива: %s", u"CSQLBackupWizardProcessor::Process"),
                    shownFile.GetString());
    SetInfo(progress, long(nTotal));

    CString createError;
    createError.Format(Translate(u"Ошибка создания файла %s", u"CSQLBackupWizardProcessor::Process"),
                       shownFile.GetString());
    // A compound-file backup never replaces another; the run fails as the container would.
    if (mode == bmCompound && isFileExist(sFile)) {
        Warning(createError);
        m_pFile.reset();
        return 0;
    }
    // Written under a name no backup has, so that a killed run leaves no partial backup.
    const CString sTemporary = sFile + u".part";
    DeleteFile(sTemporary);
    if (!m_pFile->Open(sTemporary, 0)) {
        Warning(createError);
        m_pFile.reset();
        return 0;
    }

    if (!bCountWhileReading && !WriteHeader(nTotal)) {
        Warning(createError);
        Abandon(sTemporary);
        return 0;
    }
    if (!m_pFile->BeginTag(u"Data", nullptr, 1, settings.get_CompressionLevel())) {
        Warning(createError);
        Abandon(sTemporary);
        return 0;
    }
    if (m_pSide != nullptr) {
        std::vector<CString> names;
        for (const auto& table : m_tables)
            names.push_back(table.first);
        m_pSide->Start(m_pSQL, std::move(names));
    }
    for (auto& [name, nRows] : m_tables) {
        const LONGLONG nStored = StoreTable(name, nRows);
        if (nStored < 0) {
            Warning(Translate(u"Ошибка сохранения таблицы: ", u"CSQLBackupWizardProcessor::Process") + name);
            Abandon(sTemporary);
            return 0;
        }
        nRows = nStored;
    }
    m_pSide.reset();
    bool bWritten = m_pFile->EndTag() != 0;
    if (bWritten && bCountWhileReading) {
        nTotal = 0;
        for (const auto& table : m_tables)
            nTotal += table.second;
        bWritten = WriteHeader(nTotal);
    }
    m_pFile->Close();
    bWritten = bWritten && !m_pFile->HasWriteFailed();
    m_pFile.reset();
    if (bWritten && !OnFileWritten(sTemporary)) {
        DeleteFile(sTemporary);
        OnEndError();
        return 0;
    }
    if (!bWritten || !MoveFileEx(sTemporary, sFile, mode == bmCompound ? 0 : MOVEFILE_REPLACE_EXISTING)) {
        Warning(createError);
        DeleteFile(sTemporary);
        OnEndError();
        return 0;
    }
    RemoveOldCopies(folder, AppString(5), settings.get_KeepCopies());
    OnBackupEnd();
    // The log ends with the file written, named as the desktop's file manager names it.
    CxString written(Translate(u"Записан файл {file}", u"CSQLBackupWizardProcessor::OnBackupEnd"));
    written.ReplaceEx(u"{file}", shownFile);
    Info(written);
    if (settings.get_OpenFolder() && g_pThisAPP != nullptr)
        g_pThisAPP->OpenOnDesktop(folder, FALSE);
    if (g_pThisAPP != nullptr)
        g_pThisAPP->WriteAllUsersString(u"Backup", u"nLastFromBackup", u"0");
    return 1;
}

int CSQLBackupWizardProcessor::WriteHeader(LONGLONG nTotal) {
    CSQLBackupBase& wizard = *GetBackupWizard();
    CStringVars header;
    header.SetVar(u"AppName", AppString(2));
    header.SetVar(u"Company", AppString(0));
    header.SetVar(u"Total records", Decimal(nTotal + m_nLeftOutRows));
    header.SetVar(u"Total tables", Decimal(LONGLONG(m_tables.size()) + m_nLeftOutTables));
    header.SetVar(u"AppCodeName", AppString(2));
    header.SetVar(u"AppVersion", AppString(3));
    CxSQLDBUpdater* pUpdater = GetDBUpdater();
    header.SetVar(u"DBVersion", Decimal(pUpdater != nullptr ? pUpdater->GetCurrentVersion() : 0));
    header.SetVar(u"BackupEngineerVersion", u"5");
    header.SetVar(u"Date", m_started.Format(u"%Y-%m-%d %H:%M:%S"));
    wizard.OnSetHeader(header);

    bool bWritten = m_pFile->BeginTag(u"Header", nullptr, 1, -1) != 0;
    for (auto list = header.GetVarList(); bWritten && list.ScanNext();) {
        CMapStringToString attributes;
        attributes.SetAt(u"NAME", list.Current()->key);
        bWritten = m_pFile->SimpleTag(u"Parameter", &attributes, list.Current()->value) != 0;
    }
    return bWritten && m_pFile->EndTag();
}

LONGLONG CSQLBackupWizardProcessor::StoreTable(LPCTSTR pszTable, LONGLONG nRows) {
    const CString table(pszTable);
    const CString lower = Lower(table);
    BackupSettings* pSettings = GetBackupSettings();
    if (lower == u"watchdog" || lower == u"syslog" ||
        (lower == u"profiles" && pSettings != nullptr && !pSettings->get_SaveSettings()))
        return 0;
    CString line;
    line.Format(Translate(u"Обработка таблицы %s", u"CSQLBackupWizardProcessor::StoreTable"), pszTable);
    Info(line);

    CMapStringToString attributes;
    attributes.SetAt(u"NAME", table);
    auto begin = [&](LONGLONG nCount, LONG nCols, const CString& createStatement) {
        attributes.SetAt(u"ROWS", Decimal(nCount));
        attributes.SetAt(u"COLS", Decimal(nCols));
        return m_pFile->BeginTag(u"Table", &attributes, 0, -1) &&
               m_pFile->SimpleTag(u"Create", nullptr, createStatement) &&
               m_pFile->BeginTag(u"TData", nullptr, 0, -1);
    };
    auto cut = [&] {
        Warning(Translate(u"Ошибка чтения таблицы - количество записей не равно запрошенному",
                          u"CSQLBackupWizardProcessor::StoreTable"));
        return -1;
    };
    // Counted as read, here or by the readers side by side: the values wait in a hold until the
    // count is written before them.
    if (nRows < 0) {
        TableRead read;
        if (m_pSide == nullptr)
            ReadTable(m_pSQL, table, read, nullptr, nullptr);
        else if (!m_pSide->Next(table, read))
            return -1;
        if (read.nResult < 0)
            return cut();
        if (read.nResult == 0 || !begin(read.nRows, read.nCols, read.create) ||
            !m_pFile->WriteHeldRecords(std::move(read.pHeld)))
            return -1;
        Info(u": " + Decimal(read.nRows), 0);
        return m_pFile->EndTag() && m_pFile->EndTag() ? read.nRows : -1;
    }

    // Asked before the rows: while they stream the connection takes no other statement.
    CxResult create = m_pSQL->Query(u"SHOW CREATE TABLE " + QuoteSQLName(table));
    if (!create.isValid() || !create.FetchRow(-1))
        return -1;
    const CString createStatement = create.SFieldValue(LONG(1));
    CxResult rows = QueryTable(m_pSQL, pszTable);
    if (!rows.isValid())
        return -1;
    const LONG nCols = rows.FieldsCount();
    if (!begin(nRows, nCols, createStatement))
        return -1;
    LONGLONG nWritten = 0;
    while (rows.FetchRow(-1)) {
        Step(nullptr, 1);
        if (!m_pFile->BeginRecord())
            return -1;
        for (LONG i = 0; i < nCols; ++i) {
            // With its length: a value may hold zero bytes.
            if (!m_pFile->AddRecordBytes(static_cast<LPCSTR>(rows.VoidFieldValue(i)), rows.FieldDataLen(i)))
                return -1;
        }
        if (!m_pFile->EndRecord())
            return -1;
        ++nWritten;
    }
    // A read cut by the server or the connection is no table.
    if (!rows.isValid() || nWritten != nRows)
        return cut();
    return m_pFile->EndTag() && m_pFile->EndTag() ? nWritten : -1;
}

std::vector<CString> CSQLBackupWizardProcessor::ListOwnCopies(LPCTSTR pszFolder, LPCTSTR pszWord) {
    std::vector<CString> paths;
    std::string folder;
    if (!platform::ToNativePath(pszFolder, folder))
        return paths;
    const std::string word = platform::ToNativeText(pszWord != nullptr ? pszWord : u"");
    std::vector<std::string> copies;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && IsOwnBackupName(name, word))
            copies.push_back(name);
    }
    // The names hold the time: name order is age order.
    std::sort(copies.begin(), copies.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, a.rfind('.')) > b.substr(0, b.rfind('.'));
    });
    for (const std::string& name : copies)
        paths.push_back(CString(platform::FromNativePath(folder + "/" + name)));
    return paths;
}

void CSQLBackupWizardProcessor::RemoveOldCopies(LPCTSTR pszFolder, LPCTSTR pszWord, int nKeep) {
    if (nKeep <= 0)
        return;
    const std::vector<CString> copies = ListOwnCopies(pszFolder, pszWord);
    for (size_t i = size_t(nKeep); i < copies.size(); ++i)
        DeleteFile(copies[i]);
}
