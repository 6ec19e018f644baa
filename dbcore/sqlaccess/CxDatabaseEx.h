#pragma once
// The library's database description: a CxDatabase with virtual tables, result tables kept on the
// server under a name made from their statement and registered in "temptablesdata" with the change
// counters their source tables had, so the statement need not run again while they are unchanged.

#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/config/xmlTagCfg.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <set>
#include <string>

class CAccStringT;
class CStringArray;

// The registry and the change-counter table, both system tables of the library.
constexpr LPCTSTR kVirtualTablesRegistry = kTempTablesDataTable;
constexpr LPCTSTR kChangeCounters = kWatchDogTable;
constexpr LPCTSTR kVirtualTablePrefix = u"___virtual___";

// The source tables of a virtual table and their counters when it was made:
// <TempTableData><Tables><Table  Name='t' Version='17'></Table>...</Tables></TempTableData>
class TempTableData : public xmlTagRootCfg {
public:
    class Tables : public xmlTagMapCfg {
    public:
        class Table : public xmlTagCfg {
        public:
            BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
            using xmlTagCfg::SetFieldValue;
            CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
            xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override;
            bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

            CxString m_sName;
            LONG m_nVersion = 0;
        };

        xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
        bool BuildXML(CAccStringT& acc) override;
        using xmlTagMapCfg::BuildXML;
    };

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    bool BuildXML(CAccStringT& acc);
    using xmlTagRootCfg::BuildXML;
    CString ToXML();

    Tables m_tables;
};

class CxDatabaseEx : public CxDatabase {
public:
    CxDatabaseEx() = default;
    ~CxDatabaseEx() override = default;

    // Drops registrations older than five days, of another program version or whose sources
    // changed, then every virtual table left without one. Always 1. bLockHeld: the caller holds the
    // registry's lock.
    virtual int Check(int bLockHeld);
    // The statement's virtual table: sName gets its name on every path. 1 when this call ran the
    // statement and registered it; 0 when it was registered already or anything failed.
    virtual int CreateVirtualTable(CString& sName, LPCTSTR pszSQL, const CStringArray& tables);
};

// "___virtual___" and the MD5 of the statement's text.
CString VirtualTableName(LPCTSTR pszSQL);
// Drops every virtual and report cache table and empties the registry.
void RemoveVirtualTables();

// Table locks for a set of tables, taken in ascending order of their internal names so that two
// sets sharing tables never wait for each other crosswise. Refused locks are reported.
class CxTableLock {
public:
    explicit CxTableLock(CxTable* pTable = nullptr);
    ~CxTableLock() { Unlock(); }
    CxTableLock(const CxTableLock&) = delete;
    CxTableLock& operator=(const CxTableLock&) = delete;

    void AddTable(CxTable* pTable);
    // Each internal name once, ascending. FALSE when a lock was refused; the ones taken stay held
    // until Unlock.
    BOOL Lock();
    // Releases what Lock took, once each.
    void Unlock();

private:
    std::set<CxTable*> m_tables;
    std::set<std::u16string> m_held;
};
