/*
 * Tests how cached tables are recognised, dropped and dropped again when other tables change. The
 * plain functions run against an SQL double with prepared answers, which records the statements.
 * The watcher runs against a real test database: a change is announced through the application
 * object, reaches the watcher by the notification bus and leads to the cache tables being dropped.
 * Tables must exist before StartWatch for their changes to be heard.
 */
#include "pelmarlib/dbmodel/CCacheTablesClear.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/Locale.h"

#include "tests/pelmarlib/dbmodel/SQLDouble.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Records what reaches it through the bus before doing what the watcher does.
class Watcher : public CCacheTablesClear {
public:
    using CCacheTablesClear::CCacheTablesClear;
    // One entry for each call in the order of arrival, written as kind, colon and name, such as
    // SQL:CLIENTS.
    std::vector<std::string> heard;

    void OnForNotify(LPCTSTR pszKind, LPCTSTR pszName) override {
        heard.push_back(CString(pszKind).ToUtf8() + ":" + CString(pszName).ToUtf8());
        CCacheTablesClear::OnForNotify(pszKind, pszName);
    }
};

TEST(CacheTables, AreToldByTheirPrefixInAnyCase) {
    const struct {
        const char16_t* name;
        int cache;
    } cases[] = {{u"_CACHE_x", 1}, {u"_cache_", 1}, {u"_Cache_report7", 1},
                 {u"cache_x", 0},  {u"_cach", 0},   {u"x_cache_", 0}};
    // The prefix needs its closing underscore and has to stand at the very start, so _cach and
    // x_cache_ do not count.
    for (const auto& c : cases)
        EXPECT_EQ(IsCacheTable(c.name), c.cache) << CString(c.name).ToUtf8();
}

TEST(CacheTables, RemovingStopsAtTheFirstFailedDrop) {
    SQLDouble sql;
    sql.answers["SHOW TABLES"] = {{"_cache_a"}, {"clients"}, {"_cache_b"}, {"_cache_c"}};
    // The failure sits in the middle: _cache_a is already gone by then and _cache_c is never
    // tried. The table clients is passed over without a statement.
    sql.failing.insert("DROP TABLE `_cache_b`");
    EXPECT_EQ(RemoveCacheTables(&sql), 0);
    EXPECT_EQ(sql.statements,
              (std::vector<std::string>{"SHOW TABLES", "DROP TABLE `_cache_a`", "DROP TABLE `_cache_b`"}));

    SQLDouble none;
    none.answers["SHOW TABLES"] = {{"clients"}};
    // Having nothing to drop counts as success.
    EXPECT_EQ(RemoveCacheTables(&none), 1);
    EXPECT_EQ(none.statements, (std::vector<std::string>{"SHOW TABLES"}));
}

class CacheTablesServer : public TestDatabase {
protected:
    std::vector<std::string> Tables() {
        std::vector<std::string> names;
        for (const Row& row : Query("SHOW TABLES"))
            names.push_back(*row[0]);
        // Sorted, so that the comparisons do not depend on the order in which the server lists the
        // tables.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(CacheTablesServer, ChangesOfTablesOffTheSkipListDropTheCache) {
    for (const char* table : {"_cache_a", "_cache_b", "clients", "dbsettings"})
        ASSERT_TRUE(Exec(std::string("CREATE TABLE ") + table + " (id INT)"));
    CPelmarApp app;
    SQLDouble sql(Handle());
    {
        Watcher watcher(&sql);
        watcher.AddSkipTable(u"temptablesdata");
        watcher.StartWatch();
        // Only the tables that were there and are not cache tables are heard of.
        for (const char16_t* table : {u"_CACHE_A", u"TEMPTABLESDATA", u"LATER"})
            app.SendForNotify(u"SQL", table);
        EXPECT_TRUE(watcher.heard.empty());

        app.SendForNotify(u"SQL", u"DBSETTINGS");
        // The change was heard, but dbsettings is skipped although this test never put it on the
        // list, so both cache tables are still there.
        EXPECT_EQ(Tables().size(), 4u);
        app.SendForNotify(u"SQL", u"CLIENTS");
        EXPECT_EQ(watcher.heard, (std::vector<std::string>{"SQL:DBSETTINGS", "SQL:CLIENTS"}));
        EXPECT_EQ(Tables(), (std::vector<std::string>{"clients", "dbsettings"}));
        // A skipped name compared in upper case, as the connection announces it.
        ASSERT_TRUE(Exec("CREATE TABLE _cache_c (id INT)"));
        // Called directly, because no table of this name exists and the bus would not bring it.
        // The name was added in lower case and still matches; clients, dbsettings and the new
        // _cache_c remain.
        watcher.OnForNotify(u"SQL", u"TEMPTABLESDATA");
        EXPECT_EQ(Tables().size(), 3u);
    }
    // A destroyed watcher has withdrawn: nothing is dropped any more.
    app.SendForNotify(u"SQL", u"CLIENTS");
    // The third table is _cache_c, which a watcher still listening would have dropped.
    EXPECT_EQ(Tables().size(), 3u);
    platform::ResetCrtLocale();
}

} // namespace
