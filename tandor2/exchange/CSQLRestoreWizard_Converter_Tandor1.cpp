/*
 * Restores an archive of the preceding program generation by letting a loaded module read it and
 * by converting the result in a scratch database. The module is loaded on first need, and a reader
 * is bound to the file named in the wizard's variables; validity check, description and run each
 * bind again, so they follow a change of file. During a run the module calls back into this object
 * for messages and statements, and these go to the scratch connection while m_pWorkSQL is set. The
 * live database is replaced only by the swap at the end, once loading, conversion and cleaning
 * have succeeded.
 */
#include "tandor2/exchange/CSQLRestoreWizard_Converter_Tandor1.h"

#include "dbcore/backup/CBackupStaging.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "pelmarlib/core/CAccessManager.h"
#include "dbcore/connect/SQLConnect.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/Yell.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/fs/PathMap.h"
#include "tandor2/database/CxMySQL.h"
#include "tandor2/exchange/PreviousSchema.h"

#include <dlfcn.h>
#include <memory>

namespace {

constexpr const char16_t* kClassKey = u"CSQLRestoreWizard_Converter_Tandor1::";
constexpr const char16_t* kProcessKey = u"CSQLRestoreWizard_Converter_Tandor1::Process";

// Builds the translation key from the class prefix and the operation: "Query" looks up
// "CSQLRestoreWizard_Converter_Tandor1::Query". TKey takes a complete key instead, for texts
// shared with other code.
CString T(LPCWSTR pszText, LPCWSTR pszOperation) {
    const CString key = CString(kClassKey) + pszOperation;
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, key)) : CString(pszText);
}

CString TKey(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

// A module's text reaches the log as one line of its own: control characters become blanks.
CString OneLine(const char16_t* pszText) {
    CString text(pszText != nullptr ? pszText : u"");
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < 0x20 || text[i] == 0x7F)
            text.SetAt(i, u' ');
    return text;
}

} // namespace

CSQLRestoreWizard_Converter_Tandor1::CSQLRestoreWizard_Converter_Tandor1() = default;

CSQLRestoreWizard_Converter_Tandor1::~CSQLRestoreWizard_Converter_Tandor1() {
    // The reader goes first: m_pEnd points into the module, and calling it after dlclose would
    // jump into unmapped code.
    EndReader();
    if (m_pModule != nullptr)
        ::dlclose(m_pModule);
}

std::string CSQLRestoreWizard_Converter_Tandor1::ModulePath() {
    std::string folder;
    // An empty result stands for a folder that cannot be resolved or is not absolute; LoadModule
    // then loads nothing.
    if (!platform::ToNativePath(ReplaceFolderNames(u"%ModulePath%"), folder) || folder.empty() ||
        folder[0] != '/')
        return std::string();
    // Trailing slashes go so that the name is joined by a single one, "/opt/app/" giving
    // "/opt/app" before the join. The size test keeps the root folder from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder + "/" KESTRANE_MODULE_NAME;
}

void CSQLRestoreWizard_Converter_Tandor1::LoadModule() {
    // Only the full path in the program's folder: a bare name would let the search path choose.
    const std::string path = ModulePath();
    if (path.empty())
        return;
    // RTLD_NOW resolves the module's symbols here, so a missing one shows as a failed load and not
    // as a crash in the middle of a restore. RTLD_LOCAL keeps its symbols out of the lookup for
    // libraries loaded later.
    void* pModule = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (pModule == nullptr)
        return;
    auto version =
        reinterpret_cast<Kestrane_InterfaceVersion_t>(::dlsym(pModule, "Kestrane_InterfaceVersion"));
    auto begin = reinterpret_cast<Kestrane_Begin_t>(::dlsym(pModule, "Kestrane_Begin"));
    auto end = reinterpret_cast<Kestrane_End_t>(::dlsym(pModule, "Kestrane_End"));
    // The version is asked before any other function of the module is called, since a different
    // interface version could mean different signatures or object layouts.
    if (version == nullptr || begin == nullptr || end == nullptr || version() != KESTRANE_INTERFACE_VERSION) {
        ::dlclose(pModule);
        return;
    }
    // The members are set together and only after all checks, so a non-null m_pModule implies
    // usable m_pBegin and m_pEnd. Bind relies on this. After a failed load they stay null and the
    // next Bind tries again.
    m_pModule = pModule;
    m_pBegin = begin;
    m_pEnd = end;
}

void CSQLRestoreWizard_Converter_Tandor1::EndReader() {
    if (m_pReader != nullptr && m_pEnd != nullptr)
        m_pEnd(m_pReader);
    // Clearing the pointer makes a second call harmless, and clearing the name makes the next Bind
    // create a new reader.
    m_pReader = nullptr;
    m_sBoundFile.Empty();
}

void CSQLRestoreWizard_Converter_Tandor1::Bind() {
    if (m_pModule == nullptr)
        LoadModule();
    if (m_pModule == nullptr)
        return;
    const CString file = GetVar(u"filename", u"");
    // The same file keeps its reader, so repeated calls from the wizard do not open the archive
    // again.
    if (m_pReader != nullptr && file == m_sBoundFile)
        return;
    EndReader();
    std::string native;
    if (file.IsEmpty() || !platform::ToNativePath(file, native))
        return;
    m_pReader = m_pBegin(CString::FromUtf8(native).GetString(), this);
    // The name is stored only for a reader that exists; after a failure the next call tries the
    // same file again.
    if (m_pReader != nullptr)
        m_sBoundFile = file;
}

CString CSQLRestoreWizard_Converter_Tandor1::GetFileOpenExtraString() {
    return TKey(u"Предыдущие версии данных Tandor1", u"msgPrevTandor1Data") + u" (tnxbkp.*.bkz)|tnxbkp.*.bkz";
}

int CSQLRestoreWizard_Converter_Tandor1::IsValidFile() {
    Bind();
    return m_pModule != nullptr && m_pReader != nullptr && m_pReader->IsValid() != 0 ? 1 : 0;
}

CString CSQLRestoreWizard_Converter_Tandor1::GetFileInfo() {
    Bind();
    CString info =
        u"<b><font color=red>" + T(u"Архив Tandor", u"GetFileInfo") + u" - импорт данных</font></b>\n";
    if (m_pModule == nullptr)
        return info + u"<b><font color=red>" + T(u"Ошибка загрузки библиотеки обработки", u"GetFileInfo") +
               u"</font></b>\n";
    // The module's text is escaped because it is put between HTML tags; the markup around it is
    // written here.
    if (m_pReader != nullptr)
        info += SafeHTML(Translate(m_pReader->GetFileInfo())) + u"\n";
    return info;
}

CxResult CSQLRestoreWizard_Converter_Tandor1::Query(LPCWSTR pszSQL) {
    // Outside a run m_pWorkSQL is null and the statement goes to the application's connection.
    // With no connection at all, the result is marked as an error and takes the warning branch
    // below.
    CxSQL* pSQL = m_pWorkSQL != nullptr ? m_pWorkSQL : CxSQL::GetAppConnection();
    CxResult result;
    if (pSQL != nullptr)
        result = pSQL->Query(pszSQL);
    else
        result.SetError();
    if (result.isValid()) {
        const int nBefore = m_nQueries++;
        // Only successful statements count, and the display moves at the 1st, 18th, 35th and so
        // on. As 17 leaves 1 when divided by 4, the dots grow by one at each update: 2, 3, 4, then
        // 1 again.
        if (nBefore % 17 == 0) {
            CString text = T(u"Выполнение", u"Query");
            for (int i = 0; i < m_nQueries % 4 + 1; ++i)
                text += u'.';
            if (CWizardDlg* pWizard = GetWizard())
                pWizard->SetCountText(text);
            Yell();
        }
    } else {
        AddWarning(T(u"Ошибка выполнения запроса:", u"Query") + u"\r\n" + CxMySQL::MaskedStatement(pszSQL),
                   0);
    }
    return result;
}

void CSQLRestoreWizard_Converter_Tandor1::Message(const char16_t* pszText, int nKind) {
    switch (nKind) {
    case 0:
        AddInfoMessage(OneLine(Translate(pszText)), 1);
        break;
    case 1:
        AddWarning(OneLine(Translate(pszText)), 1);
        break;
    case 2:
        AddWarning(OneLine(Translate(pszText)), 0);
        break;
    default:
        break;
    }
}

const char16_t* CSQLRestoreWizard_Converter_Tandor1::Translate(const char16_t* pszText) {
    // The text lives in a member so that the returned pointer outlasts the call. It holds until
    // the next Translate, which overwrites it, so a caller that needs two texts must copy the
    // first.
    m_sTranslated = T(pszText != nullptr ? pszText : u"", u"Translate");
    return m_sTranslated.GetString();
}

void CSQLRestoreWizard_Converter_Tandor1::Notify(int nFirst, int nSecond) {
    (void)nFirst;
    (void)nSecond;
}

void CSQLRestoreWizard_Converter_Tandor1::Notify(int nValue) {
    (void)nValue;
}

int CSQLRestoreWizard_Converter_Tandor1::RunQuery(const char16_t* pszSQL) {
    return Query(pszSQL).isValid() ? 1 : 0;
}

int CSQLRestoreWizard_Converter_Tandor1::Process() {
    Bind();
    if (m_pReader == nullptr || m_pReader->IsValid() == 0)
        return 0;
    // Replacing the database takes the same right as the library's own restore.
    if (!GetAccessManager()->IsAllowed(accRestoreDatabase, accRightReplaceDatabase)) {
        AddWarning(T(u"Нет права на замену базы данных из резервной копии", u"Process"), 0);
        return 0;
    }
    CxSQL* pSQL = CxSQL::GetAppConnection();
    // Everything is loaded and converted in a scratch database and swapped in whole; the live
    // tables are not touched before the swap. Every way out drops it and lets the lock go.
    std::unique_ptr<CBackupStaging> pStaging;
    // Declared after pStaging and thus destroyed before it, so the pointer handed to the guard
    // still exists when the guard cleans up.
    CBackupRunGuard guard(pSQL, 600, pStaging);
    if (!guard.IsLocked()) {
        AddWarning(TKey(u"Ошибка блокировки таблиц", u"msgLockTableError"), 0);
        return 0;
    }
    if (!RemoveTemporaryTables(pSQL, 0, 0)) {
        AddWarning(TKey(u"Ошибка обработки временных таблиц", u"msgErrorProcessingTempTable"), 0);
        return 0;
    }
    int bDone = 0;
    {
        pStaging = std::make_unique<CBackupStaging>(pSQL);
        CBackupStaging& staging = *pStaging;
        CString error;
        try {
            if (!staging.Begin(error)) {
                AddWarning(error, 0);
            } else {
                m_pWorkSQL = staging.GetConnection();
                // Both settings belong to the session of the scratch connection. With foreign keys
                // unchecked, tables can be created, filled and dropped in any order.
                m_pWorkSQL->Query(u"set foreign_key_checks = 0");
                m_pWorkSQL->Query(u"SET UNIQUE_CHECKS=0");
                CStringArray created;
                // The table list is taken after the schema script and before the module loads
                // anything. It is what CleanUpAndSwap later uses to tell the tables to keep from
                // the module's own.
                if (!m_pWorkSQL->MultiQuery(PreviousSchemaScript()) || !m_pWorkSQL->GetTables(created)) {
                    AddWarning(TKey(u"Ошибка инициализации базы данных", u"msgDatabaseInitError"), 0);
                } else if (m_pReader->Process() != 0) {
                    AddInfoMessage(TKey(u"Успешно загружено", u"msgSuccessLoaded"), 1);
                    AddInfoMessage(u"", 1);
                    AddInfoMessage(TKey(u"Ковертация базы", u"msgDBConverting"), 1);
                    const int nConverted = Convert();
                    if (nConverted == 0)
                        AddWarning(TKey(u"Ошибка выполнения запроса", kProcessKey), 0);
                    // Only 1 leads to the swap. With any other result bDone stays 0 and the live
                    // tables remain as they were.
                    if (nConverted == 1)
                        bDone = CleanUpAndSwap(staging, created);
                }
            }
        } catch (CException* e) {
            e->Delete();
            AddWarning(TKey(u"Ошибка выполнения запроса", kProcessKey), 0);
            bDone = 0;
        } catch (...) {
            // An allocation failure of the converter, say: the scratch database goes all the same.
            AddWarning(TKey(u"Ошибка выполнения запроса", kProcessKey), 0);
            bDone = 0;
        }
        // From here on Query uses the main connection again; the scratch one must not be reached
        // once the staging object is gone.
        m_pWorkSQL = nullptr;
    }
    return bDone;
}

int CSQLRestoreWizard_Converter_Tandor1::CleanUpAndSwap(CBackupStaging& staging,
                                                        const CStringArray& created) {
    std::set<CString> kept;
    for (INT_PTR i = 0; i < created.GetSize(); ++i) {
        CString name = created[i];
        // Names are compared in lower case, as the server may report a table in another case than
        // the script used. MakeLower works on copies in the loop below, because DROP TABLE needs
        // the original spelling.
        kept.insert(name.MakeLower());
    }
    CStringArray tables;
    if (!m_pWorkSQL->GetTables(tables))
        return 0;
    for (INT_PTR i = 0; i < tables.GetSize(); ++i) {
        CString name = tables[i];
        if (kept.count(CString(name).MakeLower()) != 0 || CString(name).MakeLower() == u"watchdog")
            continue;
        AddInfoMessage(u" -" + name, 1);
        // A table that cannot be dropped ends the run before the swap, so leftovers of the module
        // never reach the live database.
        if (!RunQuery((u"DROP TABLE " + QuoteSQLName(name)).GetString()))
            return 0;
    }
    CString error;
    if (!staging.Swap(std::set<CString>(), error)) {
        AddWarning(TKey(u"Ошибка выполнения запроса", kProcessKey) + u": " + error, 0);
        return 0;
    }
    if (auto* pWizard = dynamic_cast<CSQLRestoreWizard*>(GetWizard()))
        pWizard->SetNeedRestart();
    CxSQL* pSQL = CxSQL::GetAppConnection();
    // Raises the change counter of each table after the swap: a row at 7 becomes 8, a NULL becomes
    // 1, and a table without a row gets one with 1. The update branch depends on a unique key that
    // covers cTable.
    if (isTableExists(pSQL, u"watchdog"))
        pSQL->Query(u"INSERT INTO watchdog (cTable, nChangeID) SELECT UPPER(TABLE_NAME), 1 FROM "
                    u"information_schema.TABLES WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME<>'watchdog' "
                    u"ON DUPLICATE KEY UPDATE nChangeID=COALESCE(watchdog.nChangeID,0)+1");
    return 1;
}
