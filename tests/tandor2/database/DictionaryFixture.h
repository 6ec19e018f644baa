#pragma once
// The register's dictionary put into a fresh schema for each test, and taken out again after it.

#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tandor2/database/DataDictionary.h"

class DictionarySchema {
public:
    DictionarySchema() {
        CxDatabase::SetPrefix(u"");
        g_pDatabase = new CxDatabase;
        g_SelfTablesTandor.CreateTables();
        g_SelfTablesTandor.LinkTables();
    }
    ~DictionarySchema() {
        g_SelfTablesTandor.DestroyTables();
        g_pDatabase = nullptr;
    }
    DictionarySchema(const DictionarySchema&) = delete;
    DictionarySchema& operator=(const DictionarySchema&) = delete;
};
