#include "dbcore/connect/SQLConnect.h"

#include "dbcore/backup/CBackupStaging.h"
#include "dbcore/backup/PackageSignature.h"
#include "dbcore/connect/CConnectDlg.h"
#include "dbcore/connect/SQLConnectXML.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/sqlaccess/CxSQLDBUpdater.h"
#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "platform/afx/collections/CStringArray.h"

#include <utility>
#include <vector>

CxObj<CxSQL*> g_pBaseSQLConnection;
CxObj<CxSQL*> g_pBaseBGSQL;

namespace {

constexpr int kLockSeconds = 999999;
constexpr int kShowAgain = 5615;
constexpr LPCTSTR kTemporaryPrefix = u"__temporary__";
constexpr LPCTSTR kBackupPrefix = u"__backup__";

LoginDialogFunction& LoginDialog() {
    static LoginDialogFunction s_function = ShowLoginDialog;
    return s_function;
}

CString Tr(CPelmarApp* pApp, LPCTSTR pszText, LPCTSTR pszKey) {
    return pApp != nullptr ? CString(pApp->TranslateString(pszText, pszKey)) : CString(pszText);
}

bool HasPrefix(const CString& name, LPCTSTR pszPrefix) {
    const CString prefix(pszPrefix);
    return name.GetLength() >= prefix.GetLength() && name.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

// The names of the tables the creation script makes: "CREATE TABLE name", the name bare or in
// backquotes, after "database." or not.
std::vector<CString> ScriptTables(LPCTSTR pszScript) {
    std::vector<CString> names;
    const CString script(pszScript);
    const CString head(u"CREATE TABLE ");
    auto identifier = [&script](int& at) {
        if (at < script.GetLength() && script[at] == u'`') {
            const int end = script.Find(u'`', at + 1);
            const CString name = end < 0 ? CString() : script.Mid(at + 1, end - at - 1);
            at = end < 0 ? script.GetLength() : end + 1;
            return name;
        }
        const int from = at;
        while (at < script.GetLength() && CString(u" \t\r\n(;.").Find(script[at]) < 0)
            ++at;
        return script.Mid(from, at - from);
    };
    for (int at = script.Find(head); at >= 0; at = script.Find(head, at)) {
        at += head.GetLength();
        CString name = identifier(at);
        if (at < script.GetLength() && script[at] == u'.')
            name = identifier(++at);
        if (!name.IsEmpty())
            names.push_back(name);
    }
    return names;
}

std::vector<CString> TablesOf(CxSQL* pSQL) {
    CStringArray tables;
    pSQL->GetTables(tables);
    std::vector<CString> names;
    for (int i = 0; i < tables.GetSize(); ++i)
        names.push_back(tables[i]);
    return names;
}

bool Contains(const std::vector<CString>& names, const CString& name) {
    for (const CString& one : names)
        if (one.CompareNoCase(name) == 0)
            return true;
    return false;
}

// A database that holds none of the script's tables but the settings is an empty one: a restored
// backup of an empty database keeps only the settings, the watch and the log.
bool HoldsNoScriptTable(const std::vector<CString>& tables, LPCTSTR pszScript) {
    const std::vector<CString> names = ScriptTables(pszScript);
    // A script that names no table cannot tell an empty database from a full one.
    if (names.empty())
        return false;
    for (const CString& name : names)
        if (name.CompareNoCase(kProfilesTable) != 0 && Contains(tables, name))
            return false;
    return true;
}

// The script's tables the database holds are the first ones the script creates, in its order, and
// the settings hold no schema version: a creation that stopped half-way (the server died), since
// the version is the script's last statement. A database of another program, whose tables only
// share a name with some of the script's, is none; nor is anything for a script that keeps no
// settings.
bool IsCreationCutShort(CxSQL* pSQL, const std::vector<CString>& tables, LPCTSTR pszScript) {
    const std::vector<CString> names = ScriptTables(pszScript);
    if (!Contains(names, kDBSettingsTable))
        return false;
    size_t nPresent = 0, nPrefix = 0;
    bool bPrefix = true;
    for (const CString& name : names) {
        // A restore keeps the settings table whatever the rest holds.
        if (name.CompareNoCase(kProfilesTable) == 0)
            continue;
        const bool bThere = Contains(tables, name);
        nPresent += bThere ? 1 : 0;
        bPrefix = bPrefix && bThere;
        nPrefix += bPrefix ? 1 : 0;
    }
    if (nPresent == 0 || nPresent != nPrefix)
        return false;
    if (!Contains(tables, kDBSettingsTable))
        return true;
    CxResult result = pSQL->Query(CString(u"SELECT `cValue` FROM ") + QuoteSQLName(kDBSettingsTable) +
                                  u" WHERE `cVariable`='DatabaseVersion'");
    // A settings table that cannot be read tells nothing: the login's update reports it.
    return result.isValid() && !result.FetchRow(-1);
}

// Whether the database holds nothing but tables of the script, and none of them a row: what can go
// without losing anything. False when the server cannot say.
bool HoldsOnlyEmptyScriptTables(CxSQL* pSQL, const CString& database, LPCTSTR pszScript) {
    CxResult result = pSQL->Query(u"SHOW TABLES FROM " + QuoteSQLName(database));
    if (!result.isValid())
        return false;
    std::vector<CString> tables;
    while (result.FetchRow(-1))
        tables.push_back(result.SFieldValue(LONG{0}));
    const std::vector<CString> names = ScriptTables(pszScript);
    for (const CString& table : tables) {
        if (!Contains(names, table))
            return false;
        CxResult row = pSQL->Query(u"SELECT 1 FROM " + QuoteSQLName(database) + u"." + QuoteSQLName(table) +
                                   u" LIMIT 1");
        if (!row.isValid() || row.FetchRow(-1))
            return false;
    }
    return true;
}

enum class Creation {
    New,      // the database is missing
    InEmpty,  // an existing database that holds none of the script's tables
    Finishing // a creation cut short: the script's tables that are missing, then the version
};

// Creates the configuration's database from the script, or, given the tables an existing database
// holds, the script's tables it lacks. The connection is connected to the server only for it and
// left so; the login connects again.
void CreateDatabase(CxSQL* pSQL, CPelmarApp* pApp, SQLConnectXML* pConfig, LPCTSTR pszScript,
                    Creation kind = Creation::New, const std::vector<CString>* pExisting = nullptr) {
    const bool bExisting = kind != Creation::New;
    if (pApp != nullptr)
        pApp->ClearErrors();
    const CString database = pConfig->get_Database();
    pConfig->set_Database(u"");
    const int bConnected = pSQL->Connect(pConfig);
    pConfig->set_Database(database);
    if (!bConnected)
        return;
    if (!pSQL->LockDatabase(kLockSeconds)) {
        if (pApp != nullptr)
            pApp->AddErrorMessage(
                Tr(pApp, u"Не удалось заблокировать базу данных для монопольного доступа", u"msgCantLockDB"));
        return;
    }
    CString script(pszScript);
    if (bExisting) {
        script.Replace(u"CREATE DATABASE `$$$DATABASENAME$$$`",
                       u"CREATE DATABASE IF NOT EXISTS `$$$DATABASENAME$$$`");
        script.Replace(u"CREATE TABLE ", u"CREATE TABLE IF NOT EXISTS "); // the settings kept stay
        // A row the cut-short run stored stays as it is.
        script.Replace(u"INSERT INTO ", u"INSERT IGNORE INTO ");
    }
    script.Replace(u"`$$$DATABASENAME$$$`", QuoteSQLName(database));
    // Split outside quotes and backquoted names, so the name can neither end a statement nor add one.
    if (pSQL->MultiQuery(script)) {
        const CString text =
            kind == Creation::Finishing
                ? sql_connect_detail::Placeholders(
                      Tr(pApp,
                         u"Создание базы данных {dbname} на сервере {server} порт {port} было прервано. "
                         u"Недостающие таблицы созданы, создание базы данных завершено",
                         u"msgDBCreationFinished"),
                      *pConfig)
                : Tr(pApp, u"База данных успешно создана", u"msgDBCreated");
        Message(text, Tr(pApp, u"Сообщение", u"msgMessage"));
    } else {
        // The account typed at login creates the database; when it lacks the right, the server's
        // text says so.
        if (pApp != nullptr) {
            CString text = Tr(pApp, u"Пользователь {user} не смог создать базу данных: {error}",
                              u"msgCreateDBUserFailed");
            text.Replace(u"{user}", SafeXML(pConfig->get_User()));
            text.Replace(u"{error}", SafeXML(pSQL->GetSqlErrorString()));
            pApp->AddErrorMessage(text);
        }
        const CString question = sql_connect_detail::Placeholders(
            Tr(pApp,
               u"Не удалось создать базу данных {dbname} на сервере {server} порт {port}\n"
               u"Удалить то, что было создано?",
               u"msgCantCreateDB"),
            *pConfig);
        // What an earlier start began may already hold data: it goes only when nothing is lost.
        const bool bOffer =
            kind != Creation::Finishing || HoldsOnlyEmptyScriptTables(pSQL, database, pszScript);
        if (bOffer && YesNo(question, Tr(pApp, u"Внимание!", u"msgAttent")) == IDYES) {
            if (kind == Creation::Finishing) {
                for (const CString& name : ScriptTables(pszScript))
                    pSQL->Query(u"DROP TABLE IF EXISTS " + QuoteSQLName(database) + u"." +
                                QuoteSQLName(name));
            } else if (!bExisting) {
                pSQL->Query(u"DROP DATABASE IF EXISTS " + QuoteSQLName(database));
            } else {
                // The database was there before: only the tables the script made go.
                for (const CString& name : ScriptTables(pszScript))
                    if (!Contains(*pExisting, name))
                        pSQL->Query(u"DROP TABLE IF EXISTS " + QuoteSQLName(database) + u"." +
                                    QuoteSQLName(name));
            }
        }
    }
    pSQL->UnlockDatabase();
}

} // namespace

CString sql_connect_detail::Placeholders(const CString& text, SQLConnectXML& config) {
    struct Pair {
        LPCTSTR key;
        CString value;
    };
    const Pair pairs[] = {{u"{server}", SafeXML(config.get_Server(GetComputerNameW()))},
                          {u"{port}", SafeXML(config.get_Port())},
                          {u"{dbname}", SafeXML(config.get_Database())}};
    const CString port = config.get_Port();
    CString out;
    for (int i = 0; i < text.GetLength();) {
        bool replaced = false;
        // The client's default port has no number to show: the word naming the port goes with it,
        // so that "... localhost порт {port} ..." reads "... localhost ...".
        if ((port.IsEmpty() || port == u"0") && text.Mid(i, 6) == u"{port}") {
            int end = out.GetLength();
            while (end > 0 && out[end - 1] == u' ')
                --end;
            while (end > 0 && out[end - 1] != u' ' && out[end - 1] != u'\n')
                --end;
            while (end > 0 && out[end - 1] == u' ')
                --end;
            out = out.Left(end);
            i += 6;
            continue;
        }
        for (const Pair& p : pairs) {
            const int n = static_cast<int>(std::char_traits<char16_t>::length(p.key));
            if (text.Mid(i, n) == p.key) {
                out += p.value;
                i += n;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

LoginDialogFunction SetLoginDialog(LoginDialogFunction function) {
    return std::exchange(LoginDialog(), std::move(function));
}

bool IsValidDatabaseName(LPCTSTR pszName) {
    const CString name(pszName != nullptr ? pszName : u"");
    if (name.IsEmpty() || name.GetLength() > 64)
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const TCHAR c = name[i];
        const bool letter =
            IsSQLNameChar(c) || c == u'$' || c == u'-' || (c >= 0xC0 && c < 0xD800) || c >= 0xE000;
        if (!letter)
            return false;
    }
    return true;
}

CxSQL* DoSQLConnect(CxSQL* pSQL, CPelmarApp* pApp, SQLConnectXML* pConfig, UINT nBannerID,
                    LPCTSTR pszScript) {
    if (pSQL == nullptr || pConfig == nullptr)
        return nullptr;
    const CString incomingServer = pConfig->get_Server();
    const CString incomingDatabase = pConfig->get_Database();
    if (pConfig->get_Name().IsEmpty())
        pConfig->set_Name(u"default");
    if (pConfig->get_Server().IsEmpty())
        pConfig->set_Server(GetComputerNameW());

    for (;;) {
        if (pApp != nullptr)
            pApp->HideSplashScreen();
        const int nResult = LoginDialog() ? LoginDialog()(*pConfig, nBannerID) : IDCANCEL;
        if (pApp != nullptr)
            pApp->ShowSplashScreen();
        if (nResult == kShowAgain)
            continue;
        if (nResult != IDOK) {
            delete pSQL;
            return nullptr;
        }

        if (pConfig->get_Server().IsEmpty())
            pConfig->set_Server(incomingServer);
        if (pConfig->get_Database().IsEmpty())
            pConfig->set_Database(incomingDatabase);
        if (!pConfig->get_Database().IsEmpty() && !IsValidDatabaseName(pConfig->get_Database())) {
            if (pApp != nullptr) {
                CString text = Tr(pApp, u"Недопустимое имя базы данных: {dbname}", u"msgInvalidDatabaseName");
                text.Replace(u"{dbname}", SafeXML(pConfig->get_Database()));
                pApp->AddErrorMessage(text);
            }
            continue;
        }
        if (pApp != nullptr) {
            CString text =
                Tr(pApp, u"Подключение к \"{config_name}\", сервер: {host}({db})...", u"DoSQLConnect");
            text.Replace(u"{config_name}", pConfig->get_Name());
            text.Replace(u"{host}", pConfig->get_Server());
            text.Replace(u"{db}", pConfig->get_Database());
            pApp->DisplaySplashScreenMessage(text);
        }

        // The sealed bytes of a password this process cannot open are no password to send.
        if (pConfig->IsPassUnopened()) {
            if (pApp != nullptr)
                pApp->AddErrorMessage(UnopenedPasswordMessage(*pConfig));
            continue;
        }
        if (pSQL->Connect(pConfig)) {
            if (!RemoveTemporaryTables(pSQL, 1, 0))
                continue;
            const std::vector<CString> tables =
                pszScript != nullptr ? TablesOf(pSQL) : std::vector<CString>();
            if (pszScript == nullptr)
                return pSQL;
            if (IsCreationCutShort(pSQL, tables, pszScript)) {
                CreateDatabase(pSQL, pApp, pConfig, pszScript, Creation::Finishing, &tables);
                continue;
            }
            if (!HoldsNoScriptTable(tables, pszScript))
                return pSQL;
            const CString question = sql_connect_detail::Placeholders(
                Tr(pApp,
                   u"База данных {dbname} на сервере {server} порт {port} пуста: в ней нет таблиц "
                   u"программы.\n\nСоздать в ней таблицы?",
                   u"msgCreateTablesInEmptySQLDB"),
                *pConfig);
            if (YesNo(question, Tr(pApp, u"Предупреждение", u"msgWarning")) == IDYES)
                CreateDatabase(pSQL, pApp, pConfig, pszScript, Creation::InEmpty, &tables);
            continue;
        }
        if (pSQL->GetSqlError() != sqleDatabaseNotFound)
            continue;

        const CString question = sql_connect_detail::Placeholders(
            Tr(pApp,
               u"По адресу {server} порт {port} установлен SQL-сервер, но база данных {dbname} не "
               u"найдена, Вы можете создать пустую базу данных или изменить параметры подключения.\n\n"
               u"Важно!\nДля успешного создания баз данных пользователь должен иметь право на эту "
               u"операцию на этом сервере\n\nСоздать базу данных?",
               u"msgCreateNewDatabaseSQL"),
            *pConfig);
        if (YesNo(question, Tr(pApp, u"Предупреждение", u"msgWarning")) != IDYES)
            continue;
        if (pszScript == nullptr) {
            if (pApp != nullptr)
                pApp->AddErrorMessage(
                    Tr(pApp, u"Создание новой базы данных не предусмотрено в этой версии программы",
                       u"msgNoCreateDataSQLDB"));
            continue;
        }
        CreateDatabase(pSQL, pApp, pConfig, pszScript);
    }
}

int InitSQL(CxSQL* pSQL, int bSkipUpdate) {
    if (pSQL == nullptr)
        return 0;
    CPelmarApp* pApp = g_pThisAPP;
    // Nothing may still reach the connections of an earlier attempt when they go.
    SetBackgroundSQL(nullptr);
    if (pApp != nullptr && pApp->GetAppPointer(u"CxSQL") != nullptr)
        pApp->UnregisterAppPointer(u"CxSQL");
    g_pBaseSQLConnection = pSQL;
    g_pBaseBGSQL = pSQL->CloneConnection(nullptr);
    SetBackgroundSQL(g_pBaseBGSQL);
    CxSQL::SetAppConnection(pSQL);
    if (!bSkipUpdate && !UpdateDatabase())
        return 0;
    if (pApp != nullptr)
        pApp->InitStaticObjects(srgAfterDatabase);
    return 1;
}

void ShutdownSQL() {
    SetBackgroundSQL(nullptr);
    if (g_pThisAPP != nullptr && g_pBaseSQLConnection != nullptr &&
        CxSQL::GetAppConnection() == g_pBaseSQLConnection)
        g_pThisAPP->UnregisterAppPointer(u"CxSQL");
    g_pBaseBGSQL = nullptr;
    g_pBaseSQLConnection = nullptr;
}

int RemoveTemporaryTables(CxSQL* pSQL, int bLock, int bQuiet) {
    if (pSQL == nullptr)
        return 0;
    CPelmarApp* pApp = g_pThisAPP;
    // What a killed restore or import left in its scratch databases, and a killed import's copy of
    // its package, go without asking.
    CBackupStaging::CleanLeftovers(pSQL);
    CPackageCopy::RemoveLeftovers();
    CStringArray tables;
    pSQL->GetTables(tables);

    bool bTemporary = false;
    for (int i = 0; i < tables.GetSize() && !bTemporary; ++i)
        bTemporary = HasPrefix(tables[i], kTemporaryPrefix);
    if (bTemporary) {
        if (bLock && !pSQL->LockDatabase(kLockSeconds))
            return 0;
        for (int i = 0; i < tables.GetSize(); ++i) {
            if (HasPrefix(tables[i], kTemporaryPrefix))
                pSQL->Query(u"DROP TABLE IF EXISTS " + QuoteSQLName(tables[i]));
        }
        if (bLock)
            pSQL->UnlockDatabase();
    }

    const int nPrefix = CString(kBackupPrefix).GetLength();
    bool bLocked = false;
    for (int i = 0; i < tables.GetSize(); ++i) {
        const CString saved = tables[i];
        if (!HasPrefix(saved, kBackupPrefix))
            continue;
        if (!bLocked) {
            if (!bQuiet &&
                YesNo(Tr(pApp,
                         u"Предыдущее восстановление базы данных завершилось с ошибкой. Отменить изменения?",
                         u"RemoveTemporaryTables"),
                      Tr(pApp, u"Восстановление базы", u"RemoveTemporaryTables")) != IDYES)
                return 0;
            if (!bQuiet && pApp != nullptr)
                pApp->DisplaySplashScreenMessage(
                    Tr(pApp, u"Восстановление базы данных", u"RemoveTemporaryTables"));
            if (!pSQL->LockDatabase(kLockSeconds)) {
                if (pApp != nullptr)
                    pApp->AddErrorMessage(Tr(pApp, u"Ошибка блокировки базы", u"RemoveTemporaryTables"));
                return 0;
            }
            bLocked = true;
        }
        const CString own = saved.Mid(nPrefix);
        if (!bQuiet && pApp != nullptr) {
            CString text;
            text.Format(Tr(pApp, u"Восстановление таблицы %s", u"RemoveTemporaryTables").GetString(),
                        own.GetString());
            pApp->DisplaySplashScreenMessage(text);
        }
        pSQL->Query(u"DROP TABLE IF EXISTS " + QuoteSQLName(own));
        if (!pSQL->RenameTable(saved, own)) {
            pSQL->UnlockDatabase();
            return 0;
        }
    }
    if (bLocked)
        pSQL->UnlockDatabase();
    return 1;
}

CString SaveToTemporaryTables(CxSQL* pSQL) {
    if (pSQL == nullptr)
        return CString();
    CStringArray tables;
    pSQL->GetTables(tables);
    for (int i = 0; i < tables.GetSize(); ++i) {
        const CString name = tables[i];
        if (name.CompareNoCase(u"watchdog") == 0 || name.CompareNoCase(u"syslog") == 0)
            continue;
        if (!pSQL->RenameTable(name, kBackupPrefix + name))
            return name;
    }
    return CString();
}

CString GetUserNameW() {
    return CString();
}
