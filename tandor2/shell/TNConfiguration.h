#pragma once
// The configuration object the program hands to the base library: the register's document made
// concrete. It accepts only a configuration that names its owner, and when a newly installed one
// is stored it copies the towns into the table towns (with each town's full name) and drops them
// from memory, so the stored document carries none.

#include "pelmarlib/core/CxArray.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "tandor2/shell/Configuration.h"

class CxSQL;

class xTNConfiguration : public xConfiguration {
public:
    // Rows written to the table towns per statement batch.
    static constexpr int kTownBatch = 10000;

    xTNConfiguration() = default;
    ~xTNConfiguration() override = default;

    void GetLanguageIDs(CxArray<int>& ids) override;
    // The language at the index; outside the languages the framework's invalid-argument exception.
    xLanguageBase* GetLanguage(int nIndex) override;
    BOOL ParseConfig(LPCTSTR pszXML, LPCTSTR pszKey) override;
    BOOL OnStoreConfig() override;

    // The towns of the current language into the table, on the given connection (the base
    // connection when null). The towns lists of all languages are emptied whatever the result.
    BOOL StoreTowns(CxSQL* pSQL);

    // The town's title followed by ", " and its parent's full name; empty for an unknown id. A chain
    // of parents that comes back to a town already on it stops there.
    static CString TownFullName(xLanguage::xTowns& towns, LONG nID);
};

// The application's current configuration language, or null.
xConfiguration::xLanguage* CurrentConfigLanguage();
// The list of the application's current configuration language by upper-case tag, or null.
CEnum2* CurrentConfigList(LPCTSTR pszTag);
// The list the data dictionary binds for the tag: it lives as long as the program and holds the
// items of the current language's list, refilled at every configuration load.
CEnum2* ConfigDictionaryList(LPCTSTR pszTag);
