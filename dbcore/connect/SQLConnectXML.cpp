/*
 * Turns database connection settings into XML and back, and keeps the working list that is stored
 * in a per-user and an all-users file. While reading, CreateTagObject names the object for a tag
 * and OnOpenTag fills it; while writing, BuildXML and BuildXMLAttr produce the text. Passwords are
 * opened on reading and sealed on writing, under the password scope in force at that moment, so
 * SaveFile has to set the scope before it writes. LoadConnectionList merges the two files into one
 * list with a valid default name, and SaveConnectionList splits that list again by the All flag.
 * The older format at the end has its own item and container classes but follows the same reading
 * and writing pattern.
 */
#include "dbcore/connect/SQLConnectXML.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/SafeXMLData.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/TextUtils.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"

namespace {

// " Name='value'" (the first attribute after two blanks), the value trimmed and escaped.
void AppendAttr(CAccStringT& acc, bool& bFirst, LPCTSTR pszName, LPCTSTR pszValue) {
    // The caller starts with bFirst true and passes the same variable for each attribute, so only
    // the first one gets the wider gap.
    acc.Append(bFirst ? u"  " : u" ");
    bFirst = false;
    acc.Append(pszName);
    acc.Append(u"='");
    xml_detail::AppendSafeXMLData(acc, pszValue, true);
    acc.AppendChar(u'\'');
}

// Field names match without regard to case, and a null name matches no field. Tag names, by
// contrast, are compared exactly in the CreateTagObject methods.
bool Is(LPCWSTR pszName, LPCTSTR pszField) {
    return pszName != nullptr && CString(pszName).CompareNoCase(pszField) == 0;
}

// Without an application object the text comes back untranslated, so messages can still be built.
CString Translate(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

// Without an application object the message is dropped.
void AddError(const CString& text) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(text);
}

// A copy made through the document's own text, as configurations are copied everywhere.
SQLConnectXML* CopyOf(SQLConnectXML& source) {
    // On success the new object belongs to the caller, which passes it on to a list. On failure
    // the half-made copy is deleted, the user is told and the result is null, so callers must test
    // it.
    auto* pCopy = new SQLConnectXML;
    if (!pCopy->Copy(source)) {
        delete pCopy;
        AddError(Translate(u"Пропущена испорченная конфигурация", u"msgSkippedInvalidConfiguration"));
        return nullptr;
    }
    return pCopy;
}

} // namespace

// ---- SQLConnectXML

CString SQLConnectXML::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    if (Is(pszName, u"Name"))
        return m_Name;
    if (Is(pszName, u"Server"))
        return m_Server;
    if (Is(pszName, u"Database"))
        return m_Database;
    if (Is(pszName, u"User"))
        return m_User;
    if (Is(pszName, u"Port"))
        return m_Port;
    if (Is(pszName, u"Pass"))
        return m_Pass;
    if (Is(pszName, u"All"))
        return m_All ? u"1" : u"0";
    return xmlTagRootCfg::SFieldValue(pszName, pszDefault, bFlag);
}

// A null value is stored as an empty string. The password goes through set_Pass while the other
// fields are assigned directly, because m_Pass has companion state that OnOpenTag also maintains.
BOOL SQLConnectXML::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    const CString value(pszValue != nullptr ? pszValue : u"");
    if (Is(pszName, u"Name"))
        m_Name = value;
    else if (Is(pszName, u"Server"))
        m_Server = value;
    else if (Is(pszName, u"Database"))
        m_Database = value;
    else if (Is(pszName, u"User"))
        m_User = value;
    else if (Is(pszName, u"Port"))
        m_Port = value;
    else if (Is(pszName, u"Pass"))
        set_Pass(value);
    else if (Is(pszName, u"All"))
        m_All = IsTrue(value) ? 1 : 0;
    else
        return xmlTagRootCfg::SetFieldValue(pszName, pszValue);
    return TRUE;
}

// Answering with this object makes the parser fill it in place. The names expected here and in
// OnOpenTag are upper case while BuildXMLAttr writes mixed case, so reading back relies on the
// parser handing names over in upper case.
xmlTagCfgBase* SQLConnectXML::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) {
    return CString(pszName) == u"SQLCONNECTXML" ? this : nullptr;
}

bool SQLConnectXML::OnOpenTag(LPCTSTR, xmlTagCfgAttr& attr) {
    m_Name = attr.GetAttr(u"NAME");
    m_Server = attr.GetAttr(u"SERVER");
    m_Database = attr.GetAttr(u"DATABASE");
    m_User = attr.GetAttr(u"USER");
    m_Port = attr.GetAttr(u"PORT");
    const CString pass = attr.GetAttr(u"PASS");
    // Three cases follow. An empty value sets neither mark; a value that is not sealed sets
    // m_bPassInClear, which later makes LoadConnectionList rewrite the files; a sealed value that
    // opens to nothing is kept as read in m_sUnopenedPass.
    const bool bSealed = IsSealedPassword(pass);
    m_bPassInClear = !pass.IsEmpty() && !bSealed;
    m_Pass = UnprotectPassword(pass);
    // The writer never seals an empty password, so a sealed value that gives none did not open.
    m_sUnopenedPass = bSealed && m_Pass.IsEmpty() ? pass : CString();
    m_All = IsTrue(attr.GetAttr(u"ALL")) ? 1 : 0;
    return true;
}

bool SQLConnectXML::BuildXMLAttr(CAccStringT& acc) {
    bool bFirst = true;
    AppendAttr(acc, bFirst, u"Name", m_Name);
    AppendAttr(acc, bFirst, u"Server", m_Server);
    AppendAttr(acc, bFirst, u"Database", m_Database);
    AppendAttr(acc, bFirst, u"User", m_User);
    AppendAttr(acc, bFirst, u"Port", m_Port);
    // A password that could not be opened is written back in its sealed form, so saving the list
    // does not replace it with an empty one. Under the all-users scope the sealed text is not
    // carried over and m_Pass is sealed instead. The current scope is the one SaveFile has set.
    const bool bKeepSealed = IsPassUnopened() && CPasswordScope::Current() != PasswordScope::kAllUsers;
    AppendAttr(acc, bFirst, u"Pass", bKeepSealed ? m_sUnopenedPass : ProtectPassword(m_Pass));
    AppendAttr(acc, bFirst, u"All", m_All ? u"Yes" : u"No");
    return true;
}

bool SQLConnectXML::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    return xmlTagRootCfg::BuildXML(acc, pszTagName != nullptr && *pszTagName ? pszTagName : u"SQLCONNECTXML");
}

CString UnopenedPasswordMessage(const SQLConnectXML& config) {
    CString text = Translate(u"Сохранённый пароль подключения «{name}» не удалось расшифровать: он "
                             u"зашифрован ключом другого пользователя или поврежден. Введите пароль.",
                             u"msgStoredPasswordUnopened");
    // The name is free text, so it is escaped before it goes into the message.
    text.Replace(u"{name}", SafeXML(config.get_Name()));
    return text;
}

// ---- SQLConnectDBListXML

xmlTagCfgBase* SQLConnectDBListXML::Connections::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) {
    // Each item tag adds a new element to the container and returns it, so the parser fills an
    // element that is already in the list.
    if (CString(pszName) != u"SQLCONNECTXML")
        return nullptr;
    SQLConnectXML* pItem = AddNew();
    pItem->SetParent(this);
    return pItem;
}

xmlTagCfgBase* SQLConnectDBListXML::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) {
    // The root tag answers with the list itself and the inner tag with the embedded container,
    // which in turn creates the items.
    const CString name(pszName);
    if (name == u"SQLCONNECTDBLISTXML")
        return this;
    if (name == u"CONNECTIONS")
        return &m_Connections;
    return nullptr;
}

// The two enclosing levels are written by hand around the items. The closing tags are appended
// even when an item fails, so the result, not the text, tells whether the list is complete.
bool SQLConnectDBListXML::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    const CString name(pszTagName != nullptr && *pszTagName ? pszTagName : u"SQLConnectDBListXML");
    acc.AppendChar(u'<');
    acc.Append(name);
    acc.Append(u"><Connections>");
    const bool ok = m_Connections.BuildXML(acc, u"SQLCONNECTXML");
    acc.Append(u"</Connections></");
    acc.Append(name);
    acc.AppendChar(u'>');
    return ok;
}

// Callers pass an object made with new and do not delete it afterwards. The parent is set first,
// as it is for items created while reading.
SQLConnectXML* SQLConnectDBListXML::Append(SQLConnectXML* pConfig) {
    pConfig->SetParent(&m_Connections);
    return m_Connections.m_items.AddAndReturnValue(pConfig);
}

// An index outside the list is ignored.
void SQLConnectDBListXML::RemoveAt(int i) {
    if (i >= 0 && i < GetCount())
        m_Connections.m_items.RemoveAt(i);
}

// The comparison is exact, including case, and the first match wins. A null name looks for an
// empty one; -1 means not found.
int SQLConnectDBListXML::Find(LPCTSTR pszName) const {
    const CString name(pszName != nullptr ? pszName : u"");
    for (int i = 0; i < GetCount(); ++i) {
        if (GetAt(i)->get_Name() == name)
            return i;
    }
    return -1;
}

bool SQLConnectDBListXML::SaveFile(LPCTSTR pszPath, PasswordScope scope) {
    // The guard must live until Save returns, because BuildXMLAttr asks for the current scope
    // while the text is being built.
    CPasswordScope guard(scope);
    const CString path(pszPath != nullptr ? pszPath : u"");
    // Everything before the last backslash is created as a folder: "C:\Data\connections.xml" gives
    // "C:\Data". A path with no backslash, or only a leading one, has no folder to create.
    const int slash = path.ReverseFind(u'\\');
    if (slash > 0)
        CreatePath(path.Left(slash));
    return Save(pszPath);
}

// ---- the edited record

BOOL SQLConnectXMLEx::ApplyDXRecordAction(EditActions action, CDXList*) {
    // The record being edited is separate from the list, and its changes reach the list only
    // through this method.
    if (m_pList == nullptr)
        return FALSE;
    // Names must stay unique. A record at position 2 may keep its own name, found at 2, but a
    // match at 0 is refused. The check comes before the switch, so it applies to each action.
    const int nSame = m_pList->Find(get_Name());
    if (nSame >= 0 && nSame != m_nPosition) {
        AddError(Translate(u"Подключение с таким именем уже есть",
                           u"CSelDbDialog::SQLConnectXMLEx::ApplyDXRecordAction"));
        return FALSE;
    }
    const bool bInList = m_nPosition >= 0 && m_nPosition < m_pList->GetCount();
    switch (static_cast<int>(action)) {
    case eaChangeRecord:
        return bInList && m_pList->GetAt(m_nPosition)->Copy(*this) ? TRUE : FALSE;
    // The list receives its own copy, so this record can go on being edited without changing the
    // stored one.
    case eaAddRecord: {
        auto* pCopy = new SQLConnectXML;
        if (!pCopy->Copy(*this)) {
            delete pCopy;
            return FALSE;
        }
        m_pList->Append(pCopy);
        return TRUE;
    }
    case eaRemoveRecord:
        if (!bInList)
            return FALSE;
        m_pList->RemoveAt(m_nPosition);
        return TRUE;
    default:
        return FALSE;
    }
}

namespace {

// A folder macro that cannot be resolved leaves a relative name, which would put the file into
// whatever the current folder is: such a path is empty, so reading finds nothing and writing fails.
CString ResolvedPath(LPCTSTR pszPath) {
    BOOL bResolved = FALSE;
    const CString path = ReplaceFolderNames(pszPath, &bResolved);
    return bResolved ? path : CString();
}

} // namespace

bool IsAllUsersFolderWritable() {
    const CString folder = ResolvedPath(u"%CommonAppData%");
    if (folder.IsEmpty())
        return false;
    CreatePath(folder);
    CFile file;
    // Writability is tested by really opening a file for writing. An existing file keeps its
    // contents because it is not truncated; a missing one is created and stays there.
    if (!file.Open(folder + u"\\dblist.ini",
                   CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite | CFile::shareDenyNone))
        return false;
    file.Close();
    return true;
}

// ---- the working list

CString AllUsersConnectionsPath() {
    return ResolvedPath(u"%CommonAppData%\\connections.xml");
}

CString UserConnectionsPath() {
    return ResolvedPath(u"%AppData%\\connections.xml");
}

CString GetDefaultConnectionName() {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetProfileString(u"SQL", u"Default server", u"") : CString();
}

void SetDefaultConnectionName(LPCTSTR pszName) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->WriteProfileString(u"SQL", u"Default server", pszName);
}

// All-users entries come first and keep their names; entries of the user's file follow and are
// renamed where they clash. Earlier contents of the list are discarded.
void LoadConnectionList(SQLConnectDBListXML& list, SQLConnectXML* pDefaults) {
    SQLConnectDBListXML allUsers;
    SQLConnectDBListXML user;
    // A missing file is an empty list; a broken one keeps what was read before the fault.
    allUsers.Load(AllUsersConnectionsPath());
    user.Load(UserConnectionsPath());

    // This is asked of the objects as loaded, before copying: a copy passes through
    // ProtectPassword on its way and need not show how the file held the password.
    bool bClear = false;
    for (SQLConnectDBListXML* pFile : {&allUsers, &user}) {
        for (int i = 0; i < pFile->GetCount(); ++i)
            bClear = bClear || pFile->GetAt(i)->IsPassReadInClear();
    }

    list.RemoveAll();
    for (int i = 0; i < allUsers.GetCount(); ++i) {
        if (SQLConnectXML* pCopy = CopyOf(*allUsers.GetAt(i)))
            list.Append(pCopy);
    }
    for (int i = 0; i < user.GetCount(); ++i) {
        SQLConnectXML* pCopy = CopyOf(*user.GetAt(i));
        if (pCopy == nullptr)
            continue;
        const CString own = user.GetAt(i)->get_Name();
        CString name = own;
        // The suffix is always built on the original name. If "main" and "main{1}" are taken, the
        // result is "main{2}", not "main{1}{2}".
        for (int n = 1; list.Find(name) >= 0; ++n)
            name.Format(u"%s{%d}", own.GetString(), n);
        pCopy->set_Name(name);
        list.Append(pCopy);
    }

    // With nothing loaded, the caller's defaults become the first entry, are made the default
    // connection and are saved at once. Without defaults the list stays empty.
    if (list.GetCount() == 0 && pDefaults != nullptr) {
        if (SQLConnectXML* pCopy = CopyOf(*pDefaults)) {
            CString text =
                Translate(u"Список баз данных пуст: создана конфигурация {name}", u"msgSpisokBazDanyhPust");
            text.Replace(u"{name}", SafeXML(pCopy->get_Name()));
            AddError(text);
            list.Append(pCopy);
            SetDefaultConnectionName(pCopy->get_Name());
            SaveConnectionList(list);
        }
    }

    // Saving seals the passwords that were read in clear. It comes after the merge, so both files
    // are rewritten with the new names as well.
    if (bClear)
        SaveConnectionList(list);

    // A default name that matches no entry is replaced by the first entry's name; an empty list
    // leaves the setting alone.
    if (list.GetCount() > 0 && list.Find(GetDefaultConnectionName()) < 0)
        SetDefaultConnectionName(list.GetAt(0)->get_Name());
}

bool SaveConnectionList(SQLConnectDBListXML& list) {
    // The index means the same in files, paths and scopes, so their order must agree. Entries with
    // All set to 0, 1, 0 put two into files[0] and one into files[1].
    SQLConnectDBListXML files[2]; // per-user, all-users
    for (int i = 0; i < list.GetCount(); ++i) {
        SQLConnectXML* pConfig = list.GetAt(i);
        // Append takes the object over and changes its parent, so the caller's entries are copied,
        // not moved.
        auto* pCopy = new SQLConnectXML;
        if (!pCopy->Copy(*pConfig)) {
            delete pCopy;
            continue;
        }
        files[pConfig->get_All() ? 1 : 0].Append(pCopy);
    }
    bool ok = true;
    const CString paths[2] = {UserConnectionsPath(), AllUsersConnectionsPath()};
    const PasswordScope scopes[2] = {PasswordScope::kUser, PasswordScope::kAllUsers};
    // Both files are written even when one has no entries; otherwise an entry whose All flag was
    // changed would also remain in its former file. A failure on one file is reported and does not
    // stop the other.
    for (int f = 0; f < 2; ++f) {
        if (files[f].SaveFile(paths[f], scopes[f]))
            continue;
        ok = false;
        CString text =
            Translate(u"Не удалось записать список подключений в файл {file}", u"msgCantSaveConnections");
        text.Replace(u"{file}", SafeXML(NativePathText(paths[f])));
        AddError(text);
    }
    return ok;
}

// ---- the older format

CString xmlDatabase::SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault, BOOL bFlag) {
    if (Is(pszName, u"Title"))
        return m_Title;
    if (Is(pszName, u"DB"))
        return m_DB;
    // The port is held as a number here, so it is turned into text for the caller.
    if (Is(pszName, u"Port")) {
        CString port;
        port.Format(u"%d", m_Port);
        return port;
    }
    if (Is(pszName, u"DefaultUser"))
        return m_DefaultUser;
    if (Is(pszName, u"Server"))
        return m_Server;
    if (Is(pszName, u"Password"))
        return m_Password;
    return xmlTagRootCfg::SFieldValue(pszName, pszDefault, bFlag);
}

// Null is stored as empty text. For the port, _wtoi turns empty or non-numeric text into 0.
BOOL xmlDatabase::SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) {
    const CString value(pszValue != nullptr ? pszValue : u"");
    if (Is(pszName, u"Title"))
        m_Title = value;
    else if (Is(pszName, u"DB"))
        m_DB = value;
    else if (Is(pszName, u"Port"))
        m_Port = _wtoi(value.GetString());
    else if (Is(pszName, u"DefaultUser"))
        m_DefaultUser = value;
    else if (Is(pszName, u"Server"))
        m_Server = value;
    else if (Is(pszName, u"Password"))
        m_Password = value;
    else
        return xmlTagRootCfg::SetFieldValue(pszName, pszValue);
    return TRUE;
}

xmlTagCfgBase* xmlDatabase::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) {
    return CString(pszName) == u"XMLDATABASE" ? this : nullptr;
}

bool xmlDatabase::OnOpenTag(LPCTSTR, xmlTagCfgAttr& attr) {
    m_Title = attr.GetAttr(u"TITLE");
    m_DB = attr.GetAttr(u"DB");
    m_Port = _wtoi(attr.GetAttr(u"PORT").GetString());
    m_DefaultUser = attr.GetAttr(u"DEFAULTUSER");
    m_Server = attr.GetAttr(u"SERVER");
    m_Password = UnprotectPassword(attr.GetAttr(u"PASSWORD"));
    return true;
}

// The port is always written as a number, so an unset one of 0 appears as "0". The password is
// sealed here and opened again in OnOpenTag.
bool xmlDatabase::BuildXMLAttr(CAccStringT& acc) {
    bool bFirst = true;
    CString port;
    port.Format(u"%d", m_Port);
    AppendAttr(acc, bFirst, u"Title", m_Title);
    AppendAttr(acc, bFirst, u"DB", m_DB);
    AppendAttr(acc, bFirst, u"Port", port);
    AppendAttr(acc, bFirst, u"DefaultUser", m_DefaultUser);
    AppendAttr(acc, bFirst, u"Server", m_Server);
    AppendAttr(acc, bFirst, u"Password", ProtectPassword(m_Password));
    return true;
}

bool xmlDatabase::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    return xmlTagRootCfg::BuildXML(acc, pszTagName != nullptr && *pszTagName ? pszTagName : u"xmlDatabase");
}

// Only the item tag is accepted; each one adds an xmlDatabase to the container for the parser to
// fill.
xmlTagCfgBase* SQLConnectConfig::DBList::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) {
    if (CString(pszName) != u"DBLIST")
        return nullptr;
    xmlDatabase* pItem = AddNew();
    pItem->SetParent(this);
    return pItem;
}

xmlTagCfgBase* SQLConnectConfig::CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr&) {
    const CString name(pszName);
    if (name == u"SQLCONNECTCONFIG")
        return this;
    // The container and its items share the name; below the container the container answers first.
    if (name == u"DBLIST")
        return &m_DBList;
    return nullptr;
}

// The items are written under the name DBLIST because that is the name DBList::CreateTagObject
// accepts when the text is read back.
bool SQLConnectConfig::BuildXML(CAccStringT& acc, LPCTSTR pszTagName) {
    const CString name(pszTagName != nullptr && *pszTagName ? pszTagName : u"SQLConnectConfig");
    acc.AppendChar(u'<');
    acc.Append(name);
    acc.Append(u"><DBList>");
    const bool ok = m_DBList.BuildXML(acc, u"DBLIST");
    acc.Append(u"</DBList></");
    acc.Append(name);
    acc.AppendChar(u'>');
    return ok;
}
