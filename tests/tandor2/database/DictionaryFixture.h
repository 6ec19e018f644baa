#pragma once
// The register's dictionary put into a fresh schema for each test, and taken out again after it.

#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tandor2/database/DataDictionary.h"

// Empties every holder; the definitions leave the schema.
inline void ReleaseDictionaryTables() {
#define TANDOR_RELEASE_TABLE(N, ...) g_pTable##N = nullptr;
    TANDOR_TABLES(TANDOR_RELEASE_TABLE)
#undef TANDOR_RELEASE_TABLE
}

// The schema goes with the tables, so no link of a deleted field outlives them.
class DictionarySchema {
public:
    DictionarySchema() {
        CxDatabase::SetPrefix(u"");
        g_pDatabase = new CxDatabase;
        g_SelfTablesTandor.CreateTables();
        g_SelfTablesTandor.LinkTables();
    }
    ~DictionarySchema() {
        ReleaseDictionaryTables();
        g_pDatabase = nullptr;
    }
    DictionarySchema(const DictionarySchema&) = delete;
    DictionarySchema& operator=(const DictionarySchema&) = delete;
};
