/*
 * Restores the program's database from a backup file, loading it into a scratch database and
 * swapping the tables into the live one only after the whole load has succeeded. Reading the
 * header picks the container: an open m_pReader means the stream forms, which call back here tag
 * by tag, while a null one means the earlier container, read through CArchive. Both paths meet in
 * RunRestore, which is given the loading method, and both create tables through CreateTable. They
 * share m_restored, a map from lower-case table name to load state: -1 announced, -2 created
 * without rows, otherwise the row count.
 */
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"

#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/CreateTableCheck.h"
#include "dbcore/connect/SQLConnect.h"
#include "dbcore/sqlaccess/CxDatabaseEx.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/CxSQLProfileManager.h"
#include "pelmarlib/app/CxNdxFile.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/xCfgBase2.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/CAccessClassSelfRegister.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/CvLog.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <set>
#include <string>

IMPLEMENT_DYNCREATE(CSQLRestoreWizardProcessor, CWizardPaneProcessor)

CString restoretext::Lower(const CString& text) {
    CString lower(text);
    lower.MakeLower();
    return lower;
}

// The default stands in for empty text alone. Anything else goes to strtoll, which reads the
// leading digits and yields 0 when there are none: "12 tables" gives 12, "abc" gives 0, and ""
// gives nDefault.
LONGLONG restoretext::Number(const CString& text, LONGLONG nDefault) {
    const std::string utf8 = text.ToUtf8();
    if (utf8.empty())
        return nDefault;
    return std::strtoll(utf8.c_str(), nullptr, 10);
}

namespace {

// 999999 seconds is about eleven and a half days, so in practice the wait for the database lock
// does not run out while the user watches.
constexpr int kLockSeconds = 999999;
constexpr size_t kStatementLimit = 0x80000;

// Without an application object the Russian source text itself is returned, so messages can still
// be built. The operation name is part of what the translation is looked up with, so changing it
// at a call can detach the text from its translation.
CString T(LPCWSTR pszText, LPCWSTR pszOperation) {
    if (g_pThisAPP == nullptr)
        return pszText;
    return g_pThisAPP->TranslateString(pszText, CString(u"CSQLRestoreWizardProcessor::") + pszOperation,
                                       TRUE);
}

CString AppString(UINT nIndex) {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(nIndex) : CString();
}

using restoretext::Lower;
using restoretext::Number;

void ClearErrors() {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->ClearErrors();
}

// What a run that ended in an exception of the library tells.
CString FailureText(const std::exception& e) {
    // The what() of bad_alloc is a fixed text of the runtime library, of no use to the user, so
    // this one type gets a message of its own. Other exceptions are shown with the text they
    // carry.
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr)
        return T(u"недостаточно памяти", u"RunRestore");
    return CString::FromUtf8(e.what());
}

// Replacing the shared database is a right of its own, which the access groups can grant.
class CRestoreAccess : public CAccessClassSelfRegister {
public:
    int GetAccessObjectID() override { return accRestoreDatabase; }
    void OnRegisterObjectRights() override {
        GetAccessManager()->RegisterObject(accRestoreDatabase,
                                           u"Восстановление базы данных из резервной копии");
        GetAccessManager()->RegisterRight(accRestoreDatabase, accRightReplaceDatabase);
    }
};
CRestoreAccess s_restoreAccess;

// A header without DataType compares as empty text and so counts as an ordinary backup. The
// comparison ignores case.
bool IsExportPackage(const CStringVars& header) {
    return header.GetVar(u"DataType", u"").CompareNoCase(u"Export") == 0;
}

// The restored configuration does not verify with this deployment's key: the backup comes from
// another deployment, whose values it keeps. What the user meets after the restart, and the way on;
// empty when the configuration verifies or nothing can tell.
CString AnotherDeploymentNote() {
    if (g_pThisAPP == nullptr)
        return CString();
    const CString text = g_pThisAPP->GetProfileString(u"appSharedSettings", u"Configuration", u"");
    const CString key = xCfgBase2::GetSigningKey();
    if (text.IsEmpty() || key.IsEmpty())
        return CString();
    // The object returned by OnCreateConfigObject is owned here and used just for this trial
    // parse. The note is built only when ParseConfig refuses the stored text with the present key,
    // so it has to be called after the swap, when the profile already holds the restored
    // configuration.
    std::unique_ptr<xCfgBase2> pConfig(g_pThisAPP->OnCreateConfigObject());
    if (pConfig == nullptr || pConfig->ParseConfig(text, key))
        return CString();
    CString note = T(u"Резервная копия сделана в другом развёртывании: ее конфигурация не подписана ключом "
                     u"этого развёртывания. После перезапуска программа откроет «Установка конфигурации»: "
                     u"выберите пакет конфигурации этого развёртывания",
                     u"AnotherDeploymentNote");
    const CString own = g_pThisAPP->GetDeploymentPackage();
    if (!own.IsEmpty())
        note += u" (" + NativePathText(own) + u")";
    note += u". " + T(u"Рабочий период из резервной копии подписан ключом другого развёртывания и здесь "
                      u"недействителен: развёртыванию без головной организации он не нужен, а подчиненная "
                      u"организация вводит очередной код своей головной организации в «Услуги» → «Закрытие "
                      u"периода».",
                      u"AnotherDeploymentNote");
    return note;
}

} // namespace

CSQLRestoreWizardProcessor::CSQLRestoreWizardProcessor() = default;
CSQLRestoreWizardProcessor::~CSQLRestoreWizardProcessor() = default;

// Gives null when the pane sits in a wizard of another type or in none, so callers have to test
// the result before use.
CSQLRestoreWizard* CSQLRestoreWizardProcessor::GetRestoreWizard() const {
    return dynamic_cast<CSQLRestoreWizard*>(GetWizard());
}

// Messages go two ways: into m_sLog, which gathers the text of the run, and into the pane. In the
// log a warning is marked (***) and an error (!!!), and both are prefixed with m_sMessageFile when
// it is set; plain information has neither mark nor prefix.
void CSQLRestoreWizardProcessor::Info(LPCWSTR pszText) {
    m_sLog += CString(u"\n") + pszText;
    AddInfoMessage(pszText, 1);
}

void CSQLRestoreWizardProcessor::Warning(LPCWSTR pszText) {
    const CString text = m_sMessageFile.IsEmpty() ? CString(pszText) : m_sMessageFile + u": " + pszText;
    m_sLog += u"\n(***) " + text;
    AddWarning(text, 1);
}

void CSQLRestoreWizardProcessor::Error(LPCWSTR pszText) {
    const CString text = m_sMessageFile.IsEmpty() ? CString(pszText) : m_sMessageFile + u": " + pszText;
    m_sLog += u"\n(!!!) " + text;
    AddWarning(text, 0);
}

// Null until RunRestore has created m_pStaging. All statements that create and fill tables take
// their connection from here, which is what keeps the load away from the application's own
// connection.
CxSQL* CSQLRestoreWizardProcessor::GetStreamConnection() {
    return m_pStaging != nullptr ? m_pStaging->GetConnection() : nullptr;
}

// ---- the converter's side

CString CSQLRestoreWizardProcessor::GetFileOpenExtraString() {
    return T(u"Файлы резервной копии", u"GetFileOpenExtraString") +
           u"%APPNAME% (%APPEXT%-*.bkz2)|%APPEXT%-*.bkz2";
}

// Called while the user is still choosing a file, so a failure is silent: the pending errors are
// cleared and 0 is returned. The reader is dropped before the answer, since ReadHeader leaves it
// open on success.
int CSQLRestoreWizardProcessor::IsValidFile() {
    m_pReader.reset();
    CStringVars header;
    const int bRead = ReadHeader(&header);
    m_pReader.reset();
    if (!bRead) {
        ClearErrors();
        return 0;
    }
    // A package holds another organisation's filtered rows: it is merged, never restored.
    if (IsExportPackage(header))
        return 0;
    return OnCheckHeaders(header);
}

CString CSQLRestoreWizardProcessor::GetFileInfo() {
    m_pReader.reset();
    CStringVars header;
    const int bRead = ReadHeader(&header);
    // The description needs the header only; an open reader would keep the file locked.
    m_pReader.reset();
    if (!bRead) {
        ClearErrors();
        return T(u"Ошибка открытия или чтения файла. Возможно файл испорчен", u"GetFileInfo");
    }
    if (IsExportPackage(header))
        return T(u"Это пакет обмена данными, а не резервная копия: загрузите его командой «Прием данных»",
                 u"GetFileInfo");
    // The value is put into the markup as it stands, so each caller passes it through SafeHTML
    // first or builds the markup itself.
    auto line = [](const CString& label, const CString& value) {
        return label + u" <b>" + value + u"</b>\n";
    };
    CString app = SafeHTML(header.GetVar(u"AppCodeName", u""));
    // The raw header value is compared, not the escaped copy in app: an identifier with an
    // ampersand would differ from its own escaped form and be shown in red without cause.
    if (header.GetVar(u"AppCodeName", u"") != AppString(2))
        app = u"<font color=red>" + app + u"</font>";
    // The text for a missing field names version 3 because RunRestore assumes the same number when
    // BackupEngineerVersion is absent.
    CString version = u"<font color=red>" + T(u"Архив не содержит версию. 3?", u"GetFileInfo") + u"</font>";
    if (header.IsVarExists(u"BackupEngineerVersion"))
        version = SafeHTML(header.GetVar(u"BackupEngineerVersion", u""));
    return line(T(u"Идентификатор приложения:", u"GetFileInfo"), app) +
           line(T(u"Версия базы данных:", u"GetFileInfo"), SafeHTML(header.GetVar(u"DBVersion", u""))) +
           line(T(u"Версия программы:", u"GetFileInfo"), SafeHTML(header.GetVar(u"AppVersion", u"-"))) +
           line(T(u"Дата создания:", u"GetFileInfo"),
                SafeHTML(header.GetVar(u"Date", T(u"Архив не содержит дату создания", u"GetFileInfo")))) +
           line(T(u"Версия архива:", u"GetFileInfo"), version);
}

// On success with a stream form m_pReader stays open, and LoadCurrent later reads the data section
// from it. If neither stream form fits, the reader is dropped and the earlier container is tried,
// so a return of 1 with a null m_pReader tells Process which path to take. Callers that want the
// header alone must reset the reader themselves.
int CSQLRestoreWizardProcessor::ReadHeader(CStringVars* pVars) {
    m_pReader.reset();
    const CString path = GetVar(u"filename", u"");
    char head[5] = {};
    {
        CFile file;
        if (path.IsEmpty() ||
            !file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::modeRegularOnly))
            return 0;
        try {
            // A file shorter than five bytes leaves the buffer zeroed, so it does not match the
            // XML mark and is tried as the other forms. The inner block closes this handle before
            // the reader opens the same path.
            if (file.Read(head, sizeof head) != sizeof head)
                std::fill(std::begin(head), std::end(head), 0);
        } catch (CException* e) {
            e->Delete();
            return 0;
        }
    }
    const bool bXML = CString::FromUtf8(std::string(head, sizeof head)).CompareNoCase(u"<XML>") == 0;
    if (bXML)
        m_pReader = std::make_unique<CXMLFile>();
    else
        m_pReader = std::make_unique<CNDXBackup>();
    if (m_pReader->Open(path, 1)) {
        SRD srd;
        // State 0 marks the header section and 1 the data section. The callbacks decide by it
        // which tags they accept, so it must be set before StreamReadSection.
        srd.nState = 0;
        srd.pReceiver = this;
        srd.pHeaderVars = pVars;
        // A file that is not of this form is no news for the run's log.
        m_bReadingHeader = true;
        const int bRead = m_pReader->StreamReadSection(u"Header", &srd);
        m_bReadingHeader = false;
        if (bRead)
            return 1;
    }
    ClearErrors();
    m_pReader.reset();
    // The failed attempt may already have stored some parameters through OnStreamRead_Data; they
    // must not mix with those of the earlier container.
    if (pVars != nullptr)
        pVars->Clear();
    return ReadHeader4(pVars);
}

// Returns 1 with the length when the file can be opened, -1 when the system reports that this kind
// of file is not supported, and 0 for other failures. Process treats only 0 as an open error; the
// other two lead to the message about a damaged or foreign file.
int CSQLRestoreWizardProcessor::ProbeFile(ULONGLONG& nLength) {
    nLength = 0;
    CFile file;
    const CString path = GetVar(u"filename", u"");
    if (path.IsEmpty())
        return 0;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite | CFile::modeRegularOnly))
        return GetLastError() == ERROR_NOT_SUPPORTED ? -1 : 0;
    try {
        nLength = file.GetLength();
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    return 1;
}

// Opens and closes the container on its own and keeps nothing open, which is why LoadEarlier opens
// the file again. It also empties m_restored, so it must not be called once loading has begun.
int CSQLRestoreWizardProcessor::ReadHeader4(CStringVars* pVars) {
    m_restored.clear();
    CxNdxFile file;
    if (g_pThisAPP == nullptr || !file.Open(GetVar(u"filename", u""), TRUE, FALSE))
        return 0;
    const BOOL bRead = g_pThisAPP->LoadHeader(&file, u"Database backup", pVars);
    file.SafeClose();
    return bRead ? 1 : 0;
}

// ---- the stream callbacks

STREAM_READ_RESULT CSQLRestoreWizardProcessor::OnStreamRead_OpenTag(SRD* pSRD, LPCTSTR pszTag,
                                                                    CMapStringToString* pAttributes) {
    if (pSRD->nState == 0)
        return srrContinue;
    if (pSRD->nState != 1)
        return srrStop;
    const CString tag(pszTag);
    if (tag.CompareNoCase(u"TABLE") == 0) {
        // The map belongs to the reader and is only borrowed; the closing TABLE tag sets the
        // pointer back to null.
        m_pTableAttributes = pAttributes;
        CString name, cols, rows;
        pAttributes->Lookup(u"NAME", name);
        pAttributes->Lookup(u"COLS", cols);
        pAttributes->Lookup(u"ROWS", rows);
        const CString lower = Lower(name);
        // Names are compared in lower case, so "Orders" after "orders" is a duplicate and ends the
        // reading. watchdog is refused because the live table stays in use and is updated after
        // the swap.
        if (!IsPlainTableName(name.GetString()) || lower == u"watchdog" || lower == u"syslog" ||
            m_restored.count(lower) != 0) {
            CString text;
            text.Format(T(u"Недопустимое имя таблицы в файле: %s", u"OnStreamRead_OpenTag").GetString(),
                        name.GetString());
            Error(text);
            return srrStop;
        }
        pSRD->sTable = name;
        pSRD->nCols = int(Number(cols, 0));
        pSRD->nRows = Number(rows, 0);
        // Checked before anything is created, since the column count is later compared with the
        // real table and the row count decides whether a data tag is required.
        if (pSRD->nCols <= 0 || pSRD->nCols > kMaxBackupColumns || pSRD->nRows < 0) {
            CString text;
            text.Format(T(u"Неверное описание таблицы %s", u"OnStreamRead_OpenTag").GetString(),
                        name.GetString());
            Error(text);
            return srrStop;
        }
        m_restored[lower] = -1; // not created yet
        return srrContinue;
    }
    if (tag.CompareNoCase(u"TDATA") == 0) {
        const CString lower = Lower(pSRD->sTable);
        auto it = m_restored.find(lower);
        // Only state -2 admits rows, so a TDATA tag before CREATE is refused, and so is a second
        // one for the same table, because the first has replaced -2 with the row count.
        if (it == m_restored.end() || it->second != -2) {
            CString text;
            text.Format(T(u"Таблица %s не создана", u"OnStreamRead_OpenTag").GetString(),
                        pSRD->sTable.GetString());
            Error(text);
            return srrStop;
        }
        // Emptied here so that the text appended below can only come from this table's statements.
        m_sStatementError.Empty();
        if (!LoadRecords(pSRD)) {
            CString text;
            text.Format(T(u"Ошибка загрузки таблицы %s", u"OnStreamRead_OpenTag").GetString(),
                        pSRD->sTable.GetString());
            if (!m_sStatementError.IsEmpty())
                text += u": " + m_sStatementError;
            Error(text);
            return srrStop;
        }
        // Records the count declared in the TABLE tag. Any value from 0 up marks the table as
        // loaded.
        it->second = pSRD->nRows;
        return srrContinue;
    }
    return srrContinue;
}

// Turns off what slows mass inserts, has the reader deliver the rows as one transaction, then
// restores the session settings even after a failed load. COMMIT comes before ENABLE KEYS because
// ALTER TABLE commits implicitly in MySQL, and the outcome of the commit has to be seen on its
// own. Failure of the ALTER and SET statements is ignored; the result depends on the rows and the
// commit.
int CSQLRestoreWizardProcessor::LoadRecords(SRD* pSRD) {
    const std::string quoted = QuoteSQLName(pSRD->sTable).ToUtf8();
    ExecScratch(("ALTER TABLE " + quoted + " DISABLE KEYS").c_str());
    ExecScratch("SET UNIQUE_CHECKS=0");
    ExecScratch("SET AUTOCOMMIT=0");
    const int bLoaded = m_pReader->StreamReadData(pSRD);
    Info(T(u"Восстановление индексов", u"msgRestoreDBIndexes"));
    ExecScratch("SET UNIQUE_CHECKS=1");
    const bool bCommitted = ExecScratch("COMMIT") != 0;
    ExecScratch("SET AUTOCOMMIT=1");
    ExecScratch(("ALTER TABLE " + quoted + " ENABLE KEYS").c_str());
    return bLoaded && bCommitted ? 1 : 0;
}

int CSQLRestoreWizardProcessor::ExecScratch(LPCSTR pszStatement) {
    CxSQL* pSQL = GetStreamConnection();
    return pSQL != nullptr && pSQL->QueryA(pszStatement).isValid() ? 1 : 0;
}

int CSQLRestoreWizardProcessor::OnStreamRead_Statement(const std::string& statement) {
    CxSQL* pSQL = GetStreamConnection();
    if (pSQL == nullptr)
        return 0;
    if (pSQL->QueryBytes(statement).isValid())
        return 1;
    // Kept at once, because the COMMIT and SET statements that follow a failed load run on the
    // same connection, before the message to the user is put together.
    m_sStatementError = pSQL->GetSqlErrorStringForLog();
    return 0;
}

STREAM_READ_RESULT CSQLRestoreWizardProcessor::OnStreamRead_Data(SRD* pSRD, LPCTSTR pszTag, LPCTSTR pszText,
                                                                 CMapStringToString* pAttributes) {
    const CString tag(pszTag);
    // A PARAMETER fills the header variables and is passed over when the caller gave none. In the
    // data section only CREATE carries text here; any other combination of state and tag stops the
    // reading.
    if (pSRD->nState == 0 && tag.CompareNoCase(u"PARAMETER") == 0) {
        CString name;
        pAttributes->Lookup(u"NAME", name);
        if (pSRD->pHeaderVars != nullptr)
            pSRD->pHeaderVars->SetVar(name, pszText);
        return srrContinue;
    }
    if (pSRD->nState == 1 && tag.CompareNoCase(u"CREATE") == 0)
        return CreateTable(pSRD, pszText) ? srrContinue : srrStop;
    return srrStop;
}

STREAM_READ_RESULT CSQLRestoreWizardProcessor::OnStreamRead_CloseTag(SRD* pSRD, LPCTSTR pszTag,
                                                                     CMapStringToString*) {
    if (pSRD->nState == 0)
        return srrContinue;
    if (pSRD->nState != 1)
        return srrStop;
    if (CString(pszTag).CompareNoCase(u"TABLE") == 0) {
        // A table must have been created, and its rows loaded when it claims any.
        const auto it = m_restored.find(Lower(pSRD->sTable));
        // State -1 means that no CREATE came, and -2 with declared rows that no data came. With
        // ROWS=5 and no TDATA the table is refused; with ROWS=0 the same state is complete and
        // becomes 0 below.
        if (it == m_restored.end() || it->second == -1 || (it->second == -2 && pSRD->nRows != 0)) {
            CString text;
            text.Format(T(u"Таблица %s в файле неполна", u"OnStreamRead_CloseTag").GetString(),
                        pSRD->sTable.GetString());
            Error(text);
            return srrStop;
        }
        if (it->second == -2)
            it->second = 0;
        m_pTableAttributes = nullptr;
    }
    return srrContinue;
}

// Asks the server how many columns the new table really has, since each row that follows is built
// with nCols values. An empty answer is read as -1, which can never equal the positive nCols, so
// it counts as a mismatch.
int CSQLRestoreWizardProcessor::CheckColumns(const CString& table, int nCols) {
    CxSQL* pSQL = GetStreamConnection();
    CxResult result =
        pSQL->Query(u"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() "
                    u"AND TABLE_NAME=" +
                    SafeSQL(table, 0));
    if (result.isValid() && result.FetchRow(-1) && Number(result.SFieldValue(LONG(0)), -1) == nCols)
        return 1;
    CString text;
    text.Format(
        T(u"Число столбцов таблицы %s не совпадает с указанным в файле (%d)", u"CreateTable").GetString(),
        table.GetString(), nCols);
    Error(text);
    return 0;
}

// Used by both containers; the caller must have set the table's state to -1 first. The definition
// from the file is never run as it stands: only the text that CheckCreateTable puts into checked
// reaches the server. When the check refuses, the same variable holds the reason, which goes into
// the error message.
int CSQLRestoreWizardProcessor::CreateTable(SRD* pSRD, CString statement) {
    CString info = g_pThisAPP != nullptr
                       ? CString(g_pThisAPP->TranslateStringEx(u"Создание таблицы {table}",
                                                               u"CSQLRestoreWizardProcessor::CreateTable"))
                       : CString(u"Создание таблицы {table}");
    info.Replace(u"{table}", pSRD->sTable);
    Info(info);
    const CreateTableForm form = TableForm();
    CString checked;
    if (!CheckCreateTable(statement, pSRD->sTable, checked, form)) {
        // The whole file is refused: the scratch database goes, the live one never saw it.
        Error(T(u"Ошибка в строке создания таблицы", u"msgInvalidCreateText") + u" " + pSRD->sTable + u": " +
              checked);
        return 0;
    }
    CxSQL* pSQL = GetStreamConnection();
    if (pSQL == nullptr)
        return 0;
    bool bCreated = pSQL->Query(checked).isValid();
    // A key longer than the scratch engine takes: the ordinary form, which the check passed as well.
    if (!bCreated && form != CreateTableForm::Ordinary &&
        CheckCreateTable(statement, pSRD->sTable, checked, CreateTableForm::Ordinary))
        bCreated = pSQL->Query(checked).isValid();
    if (!bCreated) {
        CString text;
        text.Format(T(u"Ошибка создания таблицы %s", u"CreateTable").GetString(), pSRD->sTable.GetString());
        Error(text + u": " + pSQL->GetSqlErrorStringForLog());
        return 0;
    }
    if (!CheckColumns(pSRD->sTable, pSRD->nCols))
        return 0;
    auto it = m_restored.find(Lower(pSRD->sTable));
    if (it != m_restored.end() && it->second == -1)
        it->second = -2; // created, rows not loaded yet
    return 1;
}

// ---- the run

int CSQLRestoreWizardProcessor::AskHeaderQuestions(const CStringVars& header, LPCWSTR pszKey) {
    // Returns 1 to go on and 0 as soon as the user declines a question. A backup of the same
    // application whose database version is not above the current one passes without any question.
    const CString own = AppString(2), theirs = header.GetVar(u"AppCodeName", u"");
    if (theirs != own) {
        CString text;
        // The three placeholders are filled by position: project name, own identifier, the file's
        // identifier. Translations must keep that order.
        text.Format(
            (T(u"Идентификатор приложения отличается от текущего: возможно это резервная копия не созданная "
               u"в проекте %s.\nВы уверены что желаете продолжить восстановление?",
               pszKey) +
             u"\n" + T(u"Текущий идентификатор: %s", pszKey) + u"\n" +
             T(u"Идентификатор резервной копии: %s", pszKey))
                .GetString(),
            SafeHTML(AppString(4)).GetString(), SafeHTML(own).GetString(), SafeHTML(theirs).GetString());
        // The box shows HTML: the file's identifier is text, never markup or a link.
        if (YesNo(text, T(u"Предупреждение", pszKey)) != IDYES)
            return 0;
    }
    CxSQLDBUpdater* pUpdater = GetDBUpdater();
    LONGLONG nCurrent = pUpdater != nullptr ? pUpdater->GetDBVersion() : 0;
    // An unreadable variable is no older database: the login's update brought it to this version.
    if (pUpdater != nullptr && nCurrent < 0)
        nCurrent = pUpdater->GetCurrentVersion();
    // A missing version counts as 99999 and so as newer. With a current version of 120, a backup
    // of 118 passes silently, while one of 121 or without a version brings up the warning.
    const LONGLONG nBackup = Number(header.GetVar(u"DBVersion", u""), 99999);
    if (nCurrent < nBackup) {
        const CString text =
            T(u"Версия базы данных, содержащаяся, в резервной копии новее, чем та, которую "
              u"поддерживает эта программа. Если вы продолжите восстановление, программа не сможет "
              u"работать с этой базой.",
              pszKey) +
            u"\n" + T(u"Для работы с этой резервной копией необходимо обновить программу.", pszKey);
        if (YesNo(text, T(u"Внимание", pszKey)) != IDYES)
            return 0;
    }
    return 1;
}

int CSQLRestoreWizardProcessor::Process() {
    m_sLog.Empty();
    RemoveVirtualTables();
    m_restored.clear();
    m_header.Clear();
    if (!ReadHeader(&m_header)) {
        CString text;
        // A FIFO or a device in the file's place is no backup.
        ULONGLONG nLength = 0;
        if (ProbeFile(nLength) == 0) {
            text.Format(T(u"Ошибка открытия файла %s", u"ReadHeader").GetString(),
                        NativePathText(GetVar(u"filename", u"")).GetString());
        } else {
            text = T(u"Файл испорчен или это не файл резервной копии", u"Process");
        }
        Error(text);
        return 0;
    }
    if (IsExportPackage(m_header)) {
        m_pReader.reset();
        Error(T(u"Это пакет обмена данными, а не резервная копия: загрузите его командой «Прием данных»",
                u"Process"));
        return 0;
    }
    // The header was readable but no stream reader is open, so it came from the earlier container.
    if (m_pReader == nullptr)
        return Process4();
    return RunRestore(m_header, u"Process", &CSQLRestoreWizardProcessor::LoadCurrent);
}

// Reads the header afresh, so it does not rely on what Process has left in m_header.
int CSQLRestoreWizardProcessor::Process4() {
    m_restored.clear();
    m_header.Clear();
    if (!ReadHeader4(&m_header)) {
        Warning(T(u"Файл испорчен или это не файл резервной копии", u"Process4"));
        return 0;
    }
    return RunRestore(m_header, u"Process4", &CSQLRestoreWizardProcessor::LoadEarlier);
}

// The common course of a restore: the right, the user's questions, the lock, the scratch database,
// the load through pLoad, the swap. The order matters: nothing is locked while the user is being
// asked, and an error up to the swap leaves the live tables as they were. Messages are looked up
// under pszKey, the name of the calling method.
int CSQLRestoreWizardProcessor::RunRestore(const CStringVars& header, LPCWSTR pszKey,
                                           int (CSQLRestoreWizardProcessor::*pLoad)()) {
    if (!GetAccessManager()->IsAllowed(accRestoreDatabase, accRightReplaceDatabase)) {
        m_pReader.reset();
        Error(T(u"Нет права на замену базы данных из резервной копии", pszKey));
        return 0;
    }
    if (!AskHeaderQuestions(header, pszKey)) {
        m_pReader.reset();
        return 0;
    }
    m_nArchiveVersion = int(Number(header.GetVar(u"BackupEngineerVersion", u""), 3));
    SetInfo(T(u"Начало работы с базой", pszKey), long(Number(header.GetVar(u"Total records", u""), 0)));
    Info(T(u"Блокировка базы данных:", pszKey));
    CxSQL* pSQL = CxSQL::GetAppConnection();
    // Every way out of the run drops the scratch database and lets the lock go.
    CBackupRunGuard guard(pSQL, kLockSeconds, m_pStaging);
    if (!guard.IsLocked()) {
        m_pReader.reset();
        Error(T(u"Ошибка блокировки базы данных", pszKey));
        return 0;
    }
    int bDone = 0;
    try {
        // The loop runs once; each break leaves it with bDone still 0, and only the last step sets
        // it to 1.
        do {
            if (!RemoveTemporaryTables(pSQL, 0, 0)) {
                Warning(T(u"Ошибка обработки временных таблиц", pszKey));
                break;
            }
            m_pStaging = std::make_unique<CBackupStaging>(pSQL);
            CString error;
            if (!m_pStaging->Begin(error)) {
                Error(error);
                break;
            }
            CString count;
            count.Format(T(u"К обработке %d таблиц(а)", pszKey).GetString(),
                         int(Number(header.GetVar(u"Total tables", u""), 0)));
            Info(count);
            if (!(this->*pLoad)()) {
                Error(T(u"Ошибка восстановления", pszKey));
                break;
            }
            Info(T(u"Замена таблиц базы данных", pszKey));
            std::set<CString> keep;
            // A backup made without the settings keeps the users' current ones.
            if (m_restored.count(u"profiles") == 0)
                keep.insert(u"profiles");
            if (!m_pStaging->Swap(keep, error)) {
                Error(T(u"Ошибка замены таблиц базы данных", pszKey) + u": " + error);
                break;
            }
            // Set directly after the swap, before anything else can fail: from here on the running
            // program works with replaced tables and has to restart even if a later step throws.
            if (CSQLRestoreWizard* pWizard = GetRestoreWizard())
                pWizard->SetNeedRestart();
            // Raises the change counter of each table, so that whoever watches the counters sees
            // new content. A table without an entry gets 1, a counter of 4 becomes 5, and NULL
            // becomes 1. The query's result is not examined, so a failure here does not undo a
            // finished restore.
            if (isTableExists(pSQL, u"watchdog"))
                pSQL->Query(
                    u"INSERT INTO watchdog (cTable, nChangeID) SELECT UPPER(TABLE_NAME), 1 FROM "
                    u"information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME<>'watchdog' "
                    u"ON DUPLICATE KEY UPDATE nChangeID=COALESCE(watchdog.nChangeID,0)+1");
            Info(T(u"Восстановление базы данных завершено", pszKey));
            bDone = 1;
        } while (false);
    } catch (CException* e) {
        e->Delete();
        Error(T(u"Ошибка восстановления", pszKey));
        bDone = 0;
    } catch (const std::exception& e) {
        Error(T(u"Ошибка восстановления", pszKey) + u": " + FailureText(e));
        bDone = 0;
    } catch (...) {
        Error(T(u"Ошибка восстановления", pszKey));
        bDone = 0;
    }
    m_pReader.reset();
    if (bDone) {
        CxSQLProfileManager::CheckProfileTable();
        if (g_pThisAPP != nullptr)
            g_pThisAPP->WriteAllUsersString(u"Backup", u"nLastFromBackup", u"0");
        // Has to follow the swap, as it judges the restored configuration. It only adds a warning;
        // the restore still counts as done.
        const CString note = AnotherDeploymentNote();
        if (!note.IsEmpty())
            Warning(note);
    }
    // Reached by both completed and failed runs. A refusal for lack of the right, a declined
    // question or a failed lock returns earlier and leaves no entry here.
    CvLog log(T(u"Восстановление из резервной копии", pszKey),
              NativePathText(GetVar(u"filename", u"")) + u", " + header.GetVar(u"Date", u"-") + u": " +
                  (bDone ? T(u"выполнено", pszKey) : T(u"не выполнено", pszKey)));
    return bDone;
}

int CSQLRestoreWizardProcessor::LoadCurrent() {
    // Tables are created in the file's order, so a table may refer to one that does not exist yet;
    // with the checks on, the server would refuse it.
    ExecScratch("SET foreign_key_checks=0");
    SRD srd;
    srd.nState = 1;
    srd.pReceiver = this;
    // Every table the file holds is restored: its "Total tables" only feeds the log's count.
    const int bRead = m_pReader->StreamReadSection(u"Data", &srd);
    m_pReader.reset();
    return bRead;
}

// ---- earlier containers

int CSQLRestoreWizardProcessor::LoadEarlier() {
    CxNdxFile file;
    if (!file.Open(GetVar(u"filename", u""), TRUE, FALSE))
        return 0;
    CFile* pBlock = file.OpenBlock(u"dbxData", TRUE, 5);
    int bDone = 0;
    if (pBlock != nullptr) {
        // Here the header's table count decides how many records are read, unlike in LoadCurrent.
        bDone = RestoreDB(pBlock, int(Number(m_header.GetVar(u"Total tables", u""), 0)));
        file.CloseBlock();
    }
    file.SafeClose();
    return bDone;
}

int CSQLRestoreWizardProcessor::RestoreDB(CFile* pBlock, int nTables) {
    // One archive serves the whole block. It reads ahead in pieces of 4096 bytes, so a new archive
    // for each table would lose the bytes already buffered and start in the middle of a record.
    CArchive ar(pBlock, CArchive::load, 4096);
    for (int i = 0; i < nTables; ++i) {
        int bTable = 0;
        switch (m_nArchiveVersion) {
        case 3:
            bTable = RestoreTable3(ar);
            break;
        case 4:
            bTable = RestoreTable4(ar);
            break;
        default:
            Warning(T(u"Версия архива не поддерживается", u"RestoreDB"));
            return 0;
        }
        if (!bTable)
            return 0;
    }
    return 1;
}

// Reads a string and the check value stored behind it. A mismatch and a read error both give 0, so
// callers need not handle archive exceptions for this part.
int CSQLRestoreWizardProcessor::ReadData(CArchive& ar, CString& text) {
    try {
        ar >> text;
        DWORD dwCrc = 0;
        ar >> dwCrc;
        return dwCrc == CalcCrc(text.GetString(), UINT(-1)) ? 1 : 0;
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
}

int CSQLRestoreWizardProcessor::RestoreTable3(CArchive& ar) {
    return RestoreTable(ar, 3);
}

int CSQLRestoreWizardProcessor::RestoreTable4(CArchive& ar) {
    return RestoreTable(ar, 4);
}

// One table record: name and definition with their checks, the counts, the cells. watchdog is
// read past: the live one stays.
int CSQLRestoreWizardProcessor::RestoreTable(CArchive& ar, int nVersion) {
    CString name;
    if (!ReadData(ar, name)) {
        Error(T(u"Ошибка в имени таблицы", u"RestoreTable"));
        return 0;
    }
    const CString lower = Lower(name);
    // The cells of a skipped table still have to be read one by one, because the next record
    // begins right behind them. Hence the many tests of bSkip below: reading goes on, only the
    // writing is left out.
    const bool bSkip = lower == u"watchdog";
    if (!bSkip &&
        (!IsPlainTableName(name.GetString()) || lower == u"syslog" || m_restored.count(lower) != 0)) {
        CString text;
        text.Format(T(u"Недопустимое имя таблицы в файле: %s", u"RestoreTable").GetString(),
                    name.GetString());
        Error(text);
        return 0;
    }
    CString info;
    info.Format(T(u"Обработка таблицы %s", u"RestoreTable").GetString(), name.GetString());
    Info(info);
    SRD srd;
    srd.sTable = name;
    srd.pReceiver = this;
    try {
        CString definition;
        ar >> definition;
        DWORD dwCrc = 0;
        ar >> dwCrc; // a mismatch of the definition's check is not fatal
        LONG nRows = 0, nCols = 0;
        ar >> nRows >> nCols;
        if (nRows < 0 || nCols <= 0 || nCols > kMaxBackupColumns)
            AfxThrowArchiveException(CArchiveException::badIndex);
        // Each cell takes at least its presence byte.
        ar.CheckBytesLeft(ULONGLONG(nRows) * ULONGLONG(nCols), 1);
        srd.nCols = int(nCols);
        srd.nRows = nRows;
        if (!bSkip) {
            m_restored[lower] = -1;
            if (!CreateTable(&srd, definition))
                return 0;
        }
        // Within the limits of the current forms: no cell and no row longer than the server takes.
        CBackupRowStatements rows(&srd, kStatementLimit);
        std::string value;
        if (!bSkip) {
            ExecScratch("SET UNIQUE_CHECKS=0");
            ExecScratch("SET AUTOCOMMIT=0");
        }
        bool bOk = true;
        for (LONG nRow = 0; nRow < nRows && bOk; ++nRow) {
            Step(nullptr, 1);
            if (!bSkip && !(bOk = rows.BeginRow() != 0))
                break;
            for (LONG nCol = 0; nCol < nCols; ++nCol) {
                BYTE present = 0;
                ar >> present;
                if (present == 0) {
                    if (!bSkip)
                        rows.AddNull();
                    continue;
                }
                // Version 3 stores a cell as an archive string, version 4 as a length followed by
                // raw bytes in the ANSI code page. Both end as UTF-8 in value, so the row builder
                // sees one form.
                if (nVersion == 3) {
                    CString text;
                    ar >> text;
                    value = text.ToUtf8();
                } else {
                    LONG nLength = 0;
                    // The length comes from the file, so it is held against the row limit and the
                    // bytes left before memory of that size is allocated.
                    ar >> nLength;
                    if (nLength < 0 || ULONGLONG(nLength) > rows.Limit())
                        AfxThrowArchiveException(CArchiveException::badIndex);
                    ar.CheckBytesLeft(ULONGLONG(nLength), 1);
                    std::string bytes(size_t(nLength), '\0');
                    if (nLength != 0 && ar.Read(bytes.data(), UINT(nLength)) != UINT(nLength))
                        AfxThrowArchiveException(CArchiveException::endOfFile);
                    value = CString::FromAnsi(bytes).ToUtf8();
                }
                if (!bSkip && !rows.Add(value.data(), value.size()))
                    AfxThrowArchiveException(CArchiveException::badIndex);
            }
            if (!bSkip)
                bOk = rows.EndRow() != 0;
        }
        // Send follows the last row and its result counts as well; it is not called when a row has
        // already failed.
        bOk = bOk && (bSkip || rows.Send());
        if (!bSkip) {
            // ExecScratch stands first so that COMMIT runs even when bOk is already false; the
            // other order would skip it and leave the transaction open.
            bOk = ExecScratch("COMMIT") && bOk;
            ExecScratch("SET UNIQUE_CHECKS=1");
            ExecScratch("SET AUTOCOMMIT=1");
            if (!bOk) {
                CString text;
                text.Format(T(u"Ошибка загрузки таблицы %s", u"RestoreTable").GetString(), name.GetString());
                Error(text + u": " + m_sStatementError);
                return 0;
            }
            m_restored[lower] = nRows;
        }
        // Also reached by a skipped watchdog, which leaves no entry in m_restored.
        return 1;
    } catch (CException* e) {
        // Archive errors from any point of the record end here as a damaged file, including a cell
        // the row builder refuses. Exceptions of the standard library, such as a failed
        // allocation, pass through to the handlers in RunRestore.
        e->Delete();
        CString text;
        text.Format(T(u"Файл испорчен: таблица %s", u"RestoreTable").GetString(), name.GetString());
        Error(text);
        return 0;
    }
}
