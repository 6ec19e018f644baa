#include "dbcore/backup/CSQLBackupWizard.h"

#include "dbcore/backup/CBackupStartPage.h"

#include "dbcore/sqlaccess/CxDatabaseEx.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "pelmarlib/app/PelmarApp.h"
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
#include <cstdlib>
#include <filesystem>
#include <string>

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
                   HTMLLink(u"openfolder:" + path, tr(u"Путь к резервной копии:")) + cell(SafeHTML(NativePathText(path)));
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
        folder = u"%MyDocumentsProg%\\Backup";
    return ReplaceFolderNames(folder);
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

CxResult CSQLBackupWizardProcessor::QueryTable(LPCTSTR pszTable) {
    return m_pSQL->QueryStreamed(u"SELECT * FROM " + QuoteSQLName(pszTable));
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
    m_pSQL->QueryA("ROLLBACK");
    m_pSQL = nullptr;
    return nResult;
}

void CSQLBackupWizardProcessor::Abandon(const CString& sTemporary) {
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
    // header with the totals after the data: no table is read twice.
    const bool bCountWhileReading = m_pFile->CanHoldRecords();
    if (!pSQL->QueryA("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ").isValid() ||
        !pSQL->QueryA("START TRANSACTION WITH CONSISTENT SNAPSHOT").isValid()) {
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
        LONGLONG nRows = -1;
        if (!bCountWhileReading) {
            nRows = CountRows(pSQL, name);
            if (nRows < 0)
                continue;
            Info(u": " + Decimal(nRows), 0);
        }
        // Left out, the settings are still counted in the header's totals, as every reader of
        // these files expects.
        if (lower == u"profiles" && !settings.get_SaveSettings()) {
            const LONGLONG nSettings = nRows >= 0 ? nRows : CountRows(pSQL, name);
            if (nSettings >= 0) {
                ++m_nLeftOutTables;
                m_nLeftOutRows += nSettings;
            }
            continue;
        }
        m_tables.emplace_back(name, nRows);
        nTotal += std::max<LONGLONG>(nRows, 0);
    }
    CString line;
    if (bCountWhileReading)
        nTotal = EstimateRows(pSQL);
    else
        line.Format(Translate(u"Всего к обработке %d зап.", u"CSQLBackupWizardProcessor::Process"),
                    int(nTotal));
    if (!line.IsEmpty())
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
    for (auto& [name, nRows] : m_tables) {
        const LONGLONG nStored = StoreTable(name, nRows);
        if (nStored < 0) {
            Warning(Translate(u"Ошибка сохранения таблицы: ", u"CSQLBackupWizardProcessor::Process") + name);
            Abandon(sTemporary);
            return 0;
        }
        nRows = nStored;
    }
    bool bWritten = m_pFile->EndTag() != 0;
    if (bWritten && bCountWhileReading) {
        nTotal = 0;
        for (const auto& table : m_tables)
            nTotal += table.second;
        line.Format(Translate(u"Всего к обработке %d зап.", u"CSQLBackupWizardProcessor::Process"),
                    int(nTotal));
        Info(u"\r\n" + line);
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

LONGLONG CSQLBackupWizardProcessor::EstimateRows(CxSQL* pSQL) {
    // The server's statistics, for the progress alone: the rows are counted as they are read.
    CxResult estimate = pSQL->Query(
        u"SELECT TABLE_NAME, TABLE_ROWS FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()");
    LONGLONG nTotal = 0;
    while (estimate.isValid() && estimate.FetchRow(-1)) {
        const CString name = estimate.SFieldValue(LONG(0));
        for (const auto& table : m_tables) {
            if (table.first == name)
                nTotal += std::strtoll(estimate.SFieldValue(LONG(1)).ToUtf8().c_str(), nullptr, 10);
        }
    }
    return nTotal;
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

    // Asked before the rows: while they stream the connection takes no other statement.
    CxResult create = m_pSQL->Query(u"SHOW CREATE TABLE " + QuoteSQLName(table));
    if (!create.isValid() || !create.FetchRow(-1))
        return -1;
    const CString createStatement = create.SFieldValue(LONG(1));
    CxResult rows = QueryTable(pszTable);
    if (!rows.isValid())
        return -1;
    const LONG nCols = rows.FieldsCount();
    auto begin = [&](LONGLONG nCount) {
        CMapStringToString attributes;
        attributes.SetAt(u"NAME", table);
        attributes.SetAt(u"ROWS", Decimal(nCount));
        attributes.SetAt(u"COLS", Decimal(nCols));
        return m_pFile->BeginTag(u"Table", &attributes, 0, -1) &&
               m_pFile->SimpleTag(u"Create", nullptr, createStatement) &&
               m_pFile->BeginTag(u"TData", nullptr, 0, -1);
    };
    // Counted as read: the values wait until the count is written before them.
    const bool bCounting = nRows < 0;
    if (bCounting ? !m_pFile->HoldRecords() : !begin(nRows))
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
    if (!rows.isValid() || (!bCounting && nWritten != nRows)) {
        Warning(Translate(u"Ошибка чтения таблицы - количество записей не равно запрошенному",
                          u"CSQLBackupWizardProcessor::StoreTable"));
        return -1;
    }
    if (bCounting) {
        if (!begin(nWritten) || !m_pFile->WriteHeldRecords())
            return -1;
        Info(u": " + Decimal(nWritten), 0);
    }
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
