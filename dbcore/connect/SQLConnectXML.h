#pragma once
// Connection configurations and "connections.xml": one configuration (SQLConnectXML), the list
// document (SQLConnectDBListXML) and the older list format (SQLConnectConfig with xmlDatabase). The
// working list merges the all-users file "%CommonAppData%\connections.xml" with the per-user file
// "%AppData%\connections.xml"; passwords are kept as PasswordProtection.h says.

#include "dbcore/connect/PasswordProtection.h"
#include "pelmarlib/config/xmlTagCfg.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class SQLConnectXML : public xmlTagRootCfg {
public:
    SQLConnectXML() = default;
    SQLConnectXML(const SQLConnectXML&) = delete;
    SQLConnectXML& operator=(const SQLConnectXML&) = delete;

    CString get_Name(LPCTSTR pszDefault = nullptr) const { return Or(m_Name, pszDefault); }
    CString get_Server(LPCTSTR pszDefault = nullptr) const { return Or(m_Server, pszDefault); }
    CString get_Database(LPCTSTR pszDefault = nullptr) const { return Or(m_Database, pszDefault); }
    CString get_User(LPCTSTR pszDefault = nullptr) const { return Or(m_User, pszDefault); }
    CString get_Port(LPCTSTR pszDefault = nullptr) const { return Or(m_Port, pszDefault); }
    CString get_Pass(LPCTSTR pszDefault = nullptr) const { return Or(m_Pass, pszDefault); }
    int get_All() const { return m_All; }
    void set_Name(LPCTSTR p) { m_Name = p != nullptr ? p : u""; }
    void set_Server(LPCTSTR p) { m_Server = p != nullptr ? p : u""; }
    void set_Database(LPCTSTR p) { m_Database = p != nullptr ? p : u""; }
    void set_User(LPCTSTR p) { m_User = p != nullptr ? p : u""; }
    void set_Port(LPCTSTR p) { m_Port = p != nullptr ? p : u""; }
    // A password given replaces one that could not be opened.
    void set_Pass(LPCTSTR p) {
        m_Pass = p != nullptr ? p : u"";
        m_sUnopenedPass.Empty();
    }
    void set_All(int bAll) { m_All = bAll != 0 ? 1 : 0; }
    // The password was read as clear text (not in the protected form).
    bool IsPassReadInClear() const { return m_bPassInClear; }
    // The password was read in the protected form but cannot be opened here (sealed with another
    // user's or computer's key, or damaged): get_Pass is empty and the user has to type it. The sealed
    // value is written back as it was, so it still opens where its key is.
    bool IsPassUnopened() const { return !m_sUnopenedPass.IsEmpty(); }

    static LPCTSTR field_Name() { return u"NAME"; }
    static LPCTSTR field_Server() { return u"SERVER"; }
    static LPCTSTR field_Database() { return u"DATABASE"; }
    static LPCTSTR field_User() { return u"USER"; }
    static LPCTSTR field_Port() { return u"PORT"; }
    static LPCTSTR field_Pass() { return u"PASS"; }
    static LPCTSTR field_All() { return u"ALL"; }

    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    using xmlTagRootCfg::SetFieldValue;

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool OnOpenTag(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    // Name, Server, Database, User, Port, Pass (protected for the thread's scope) and All.
    bool BuildXMLAttr(CAccStringT& acc) override;
    // An empty name writes the element "SQLCONNECTXML".
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

private:
    static CString Or(const CString& value, LPCTSTR pszDefault) {
        return value.IsEmpty() && pszDefault != nullptr ? CString(pszDefault) : value;
    }

    CString m_Name, m_Server, m_Database, m_User, m_Port, m_Pass;
    CString m_sUnopenedPass; // the sealed value as read, while no password replaced it
    int m_All = 0;
    bool m_bPassInClear = false;
};

// The collected message for a configuration whose stored password cannot be opened: why the login
// asks for the password.
CString UnopenedPasswordMessage(const SQLConnectXML& config);

class SQLConnectDBListXML : public xmlTagRootCfg {
public:
    class Connections : public xmlObjectsArrayTag<SQLConnectXML> {
    public:
        xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    };

    SQLConnectDBListXML() { m_Connections.SetParent(this); }
    SQLConnectDBListXML(const SQLConnectDBListXML&) = delete;
    SQLConnectDBListXML& operator=(const SQLConnectDBListXML&) = delete;

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

    int GetCount() const { return m_Connections.GetCount(); }
    SQLConnectXML* GetAt(int i) const { return m_Connections.GetAt(i); }
    // The list takes the configuration.
    SQLConnectXML* Append(SQLConnectXML* pConfig);
    void RemoveAt(int i);
    void RemoveAll() { m_Connections.m_items.RemoveAll(); }
    // The position of the first configuration with exactly that Name, or -1.
    int Find(LPCTSTR pszName) const;
    // Writes the document to a file through a temporary file, passwords protected for the scope.
    // Files are written this way only: a plain Save seals passwords for the process alone.
    bool SaveFile(LPCTSTR pszPath, PasswordScope scope);

    Connections m_Connections;
};

// The record the connection-list dialog edits: a configuration with its working list and its
// position there (-1 for one not yet in the list). The dialog class names it as its own
// SQLConnectXMLEx.
class SQLConnectXMLEx : public SQLConnectXML {
public:
    SQLConnectXMLEx(SQLConnectDBListXML* pList, int nPosition) : m_pList(pList), m_nPosition(nPosition) {}

    // 5615 copies the record over its configuration, 5616 appends a copy, 5617 removes and deletes
    // the configuration; a Name another configuration has is refused with a collected message.
    // 1 when applied.
    BOOL ApplyDXRecordAction(EditActions action, CDXList* pList) override;
    using SQLConnectXML::ApplyDXRecordAction;

    SQLConnectDBListXML* GetList() const { return m_pList; }
    int GetPosition() const { return m_nPosition; }

private:
    SQLConnectDBListXML* m_pList; // not owned
    int m_nPosition;
};

// Whether configurations for all users can be written: the all-users folder is made when missing
// and "dblist.ini" in it is opened for writing (made when missing, never truncated, never read).
bool IsAllUsersFolderWritable();

// The two files (folder macros expanded).
CString AllUsersConnectionsPath();
CString UserConnectionsPath();

// The default configuration's name in the profile (section "SQL", entry "Default server").
CString GetDefaultConnectionName();
void SetDefaultConnectionName(LPCTSTR pszName);

// Fills the working list from both files; with both empty the defaults become the first
// configuration and the per-user file is written. A password found in clear is written back
// protected at once (or left out of the all-users file). Messages go to the application's error list.
void LoadConnectionList(SQLConnectDBListXML& list, SQLConnectXML* pDefaults);
// Writes the per-user and the all-users file. A file that cannot be written keeps its old content
// and is reported ("msgCantSaveConnections"); the result is false then.
bool SaveConnectionList(SQLConnectDBListXML& list);

// The older list format; nothing in the system reads or writes its files.
class xmlDatabase : public xmlTagRootCfg {
public:
    CString get_Title() const { return m_Title; }
    void set_Title(LPCTSTR p) { m_Title = p != nullptr ? p : u""; }
    CString get_DB() const { return m_DB; }
    void set_DB(LPCTSTR p) { m_DB = p != nullptr ? p : u""; }
    int get_Port() const { return m_Port; }
    void set_Port(int n) { m_Port = n; }
    CString get_DefaultUser() const { return m_DefaultUser; }
    void set_DefaultUser(LPCTSTR p) { m_DefaultUser = p != nullptr ? p : u""; }
    CString get_Server() const { return m_Server; }
    void set_Server(LPCTSTR p) { m_Server = p != nullptr ? p : u""; }
    CString get_Password() const { return m_Password; }
    void set_Password(LPCTSTR p) { m_Password = p != nullptr ? p : u""; }

    static LPCTSTR field_Title() { return u"TITLE"; }
    static LPCTSTR field_DB() { return u"DB"; }
    static LPCTSTR field_Port() { return u"PORT"; }
    static LPCTSTR field_DefaultUser() { return u"DEFAULTUSER"; }
    static LPCTSTR field_Server() { return u"SERVER"; }
    static LPCTSTR field_Password() { return u"PASSWORD"; }

    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    using xmlTagRootCfg::SetFieldValue;
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool OnOpenTag(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool BuildXMLAttr(CAccStringT& acc) override;
    // An empty name writes "xmlDatabase".
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

private:
    CString m_Title, m_DB, m_DefaultUser, m_Server, m_Password;
    int m_Port = 0;
};

class SQLConnectConfig : public xmlTagRootCfg {
public:
    class DBList : public xmlObjectsArrayTag<xmlDatabase> {
    public:
        xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    };
    SQLConnectConfig() { m_DBList.SetParent(this); }
    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

    DBList m_DBList;
};
