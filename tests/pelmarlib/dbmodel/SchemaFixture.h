/*
 * Gives schema tests the global g_pDatabase and an empty table prefix, and resets both at the end.
 * It does not derive from the gtest fixture class, so a test combines the two.
 */
#pragma once
// A fresh schema object for each test; tables made in a test are deleted before it goes.

#include "pelmarlib/dbmodel/CxDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class TestTable : public CxTable {
public:
    using CxTable::CxTable;
    TableTypes GetTableType() override { return ttList; }
};

class SchemaFixture {
public:
    SchemaFixture() {
        // The prefix is static, so a value left by an earlier test would otherwise carry over.
        CxDatabase::SetPrefix(u"");
        g_pDatabase = new CxDatabase;
    }
    ~SchemaFixture() {
        tables.clear();
        g_pDatabase = nullptr;
        CxDatabase::SetPrefix(u"");
    }
    SchemaFixture(const SchemaFixture&) = delete;
    SchemaFixture& operator=(const SchemaFixture&) = delete;

    // The fixture keeps ownership. The returned pointer stays valid while more tables are added,
    // because the vector moves the smart pointers and not the tables.
    TestTable* Table(LPCTSTR name, LPCTSTR title = u"", LPCTSTR internal = u"", LPCTSTR where = nullptr) {
        tables.push_back(std::make_unique<TestTable>(name, title, internal, where));
        return tables.back().get();
    }

    std::vector<std::unique_ptr<TestTable>> tables;
};
