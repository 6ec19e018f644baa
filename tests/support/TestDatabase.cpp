/*
 * Gives a test its own database over one connection. Opening connects, relaxes the session's
 * sql_mode, creates a uniquely named database and selects it; the connection is stored only once
 * all of that has worked, so a non-null handle means ready to use. Statements then run on that
 * connection and report server errors as test failures. Closing drops the database, over a second
 * connection if the first one fails.
 */
#include "tests/support/TestDatabase.h"

#include <mysql.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>

namespace {

// The modes the program clears in its own sessions: the system's statements rely on lax
// conversions, loose GROUP BY, double-quoted strings and backslash escapes.
constexpr std::string_view kClearedModes[] = {"STRICT_TRANS_TABLES", "STRICT_ALL_TABLES",
                                              "ONLY_FULL_GROUP_BY", "ANSI_QUOTES", "NO_BACKSLASH_ESCAPES"};

// Takes the comma-separated list apart and rebuilds it without the cleared flags, keeping the
// order of the rest: "ANSI_QUOTES,NO_ENGINE_SUBSTITUTION" becomes "NO_ENGINE_SUBSTITUTION". Whole
// flags are compared, never parts of one, and empty entries vanish.
std::string LaxSqlMode(std::string_view mode) {
    std::string out;
    while (!mode.empty()) {
        const size_t comma = mode.find(',');
        const std::string_view flag = mode.substr(0, comma);
        mode = comma == std::string_view::npos ? std::string_view() : mode.substr(comma + 1);
        bool cleared = false;
        for (std::string_view c : kClearedModes)
            cleared = cleared || flag == c;
        if (cleared || flag.empty())
            continue;
        if (!out.empty())
            out += ',';
        out += flag;
    }
    return out;
}

// Unique across the test processes that ctest runs side by side against one server.
std::string UniqueName() {
    // The process id separates processes running at once, the counter separates databases within
    // one process, and the random part guards against a leftover from an earlier process with the
    // same id.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    char name[64];
    snprintf(name, sizeof name, "pelmar_test_%ld_%u_%08x", static_cast<long>(getpid()), counter++,
             static_cast<unsigned>(random()));
    return name;
}

std::string ServerError(MYSQL* mysql) {
    return std::string(mysql_error(mysql)) + " (error " + std::to_string(mysql_errno(mysql)) + ")";
}

// Runs a statement and throws away any result, so the connection is ready for the next one.
bool RunStatement(MYSQL* mysql, std::string_view sql, std::string& error) {
    // The text goes with its length, so the view needs no terminating zero. The error string is
    // written only on failure; callers rely on it staying empty otherwise.
    if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) {
        error = ServerError(mysql);
        return false;
    }
    if (MYSQL_RES* result = mysql_store_result(mysql))
        mysql_free_result(result);
    else if (mysql_field_count(mysql) != 0) {
        // No result although the statement has columns means that fetching it failed. Without
        // columns, as after an INSERT, a null result is normal.
        error = ServerError(mysql);
        return false;
    }
    return true;
}

// Connects as the program does: character set before connecting, then the lax session sql_mode.
MYSQL* Connect(const char* socket, std::string& error) {
    // mysql_library_init is not thread-safe, so it runs once before any connection is made.
    static std::once_flag libraryInit;
    std::call_once(libraryInit, [] { mysql_library_init(0, nullptr, nullptr); });

    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) {
        error = "mysql_init failed";
        return nullptr;
    }
    const unsigned timeout = 30;
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8");
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // No database is named here, since the test's own does not exist yet.
    if (!mysql_real_connect(mysql, "localhost", "root", nullptr, nullptr, 0, socket, 0)) {
        error = "cannot connect to the test server at " + std::string(socket) + ": " + ServerError(mysql);
        mysql_close(mysql);
        return nullptr;
    }

    std::string mode;
    bool ok = false;
    if (mysql_query(mysql, "SELECT @@SESSION.sql_mode") == 0) {
        if (MYSQL_RES* result = mysql_store_result(mysql)) {
            MYSQL_ROW row = mysql_fetch_row(result);
            if (row && row[0]) {
                mode = row[0];
                ok = true;
            }
            mysql_free_result(result);
        }
    }
    // Also reached when the query worked but gave no row or a NULL.
    if (!ok) {
        error = "cannot read the session sql_mode: " + ServerError(mysql);
        mysql_close(mysql);
        return nullptr;
    }
    // The server hands back plain flag names, but they go into a statement, so escape them.
    mode = LaxSqlMode(mode);
    // Escaping can double each byte and adds a terminating zero, hence twice the size plus one;
    // the resize then cuts the string to the length really written.
    std::string escaped(mode.size() * 2 + 1, '\0');
    escaped.resize(mysql_real_escape_string(mysql, escaped.data(), mode.data(), mode.size()));
    if (!RunStatement(mysql, "SET SESSION sql_mode = '" + escaped + "'", error)) {
        error = "cannot set the session sql_mode: " + error;
        mysql_close(mysql);
        return nullptr;
    }
    return mysql;
}

} // namespace

// After a fixture's TearDown the handle is already null and this does nothing; for a helper object
// it is what drops the database.
TestDatabase::~TestDatabase() {
    Close();
}

const char* TestDatabase::SocketPath() {
    const char* socket = std::getenv("PELMAR_TEST_MYSQL_SOCKET");
    return socket && *socket ? socket : nullptr;
}

// FAIL and GTEST_SKIP return from this function only, so a caller goes on unless it checks for the
// failure or IsOpen().
void TestDatabase::Open() {
    if (IsOpen())
        return;
    const char* socket = SocketPath();
    if (!socket) {
        const char* ci = std::getenv("CI");
        if (ci && *ci) {
            FAIL() << "PELMAR_TEST_MYSQL_SOCKET is not set: in CI the tests must run through "
                      "scripts/test, which starts the test database server";
        }
        GTEST_SKIP() << "no test database server: run scripts/test, which starts one and sets "
                        "PELMAR_TEST_MYSQL_SOCKET";
    }

    std::string error;
    MYSQL* mysql = Connect(socket, error);
    if (!mysql)
        FAIL() << error;
    std::string name = UniqueName();
    if (!RunStatement(mysql, "CREATE DATABASE `" + name + "` CHARACTER SET utf8", error) ||
        mysql_select_db(mysql, name.c_str()) != 0) {
        // Empty when the CREATE went through and only selecting the database failed; the message
        // is then still on the connection.
        if (error.empty())
            error = ServerError(mysql);
        // The clean-up has its own error string, so that it cannot overwrite the reason to be
        // reported.
        std::string ignored;
        RunStatement(mysql, "DROP DATABASE IF EXISTS `" + name + "`", ignored);
        mysql_close(mysql);
        FAIL() << "cannot create the test database " << name << ": " << error;
    }
    // From here on Close() is responsible for both the connection and the database.
    m_mysql = mysql;
    m_name = std::move(name);
}

void TestDatabase::Close() {
    if (!m_mysql)
        return;
    // IF EXISTS lets the same statement be repeated below, and lets it pass when a test has
    // dropped the database itself.
    const std::string drop = "DROP DATABASE IF EXISTS `" + m_name + "`";
    std::string error;
    bool dropped = RunStatement(m_mysql, drop, error);
    mysql_close(m_mysql);
    // Cleared before any retry, so a second Close() returns at once whatever happens below.
    m_mysql = nullptr;
    if (!dropped && SocketPath()) {
        // The test may have broken its connection on purpose; drop over a new one.
        if (MYSQL* mysql = Connect(SocketPath(), error)) {
            dropped = RunStatement(mysql, drop, error);
            mysql_close(mysql);
        }
    }
    // Not fatal, so the name is still cleared and the rest of the tear-down runs. The error is
    // that of the last attempt.
    if (!dropped)
        ADD_FAILURE() << "cannot drop the test database " << m_name << ": " << error;
    m_name.clear();
}

bool TestDatabase::Exec(std::string_view sql) {
    if (!m_mysql) {
        // A fixture's own set-up goes on after the skip.
        if (!IsSkipped())
            ADD_FAILURE() << "the test database is not open: " << sql;
        // In a skipped test the statement fails quietly; otherwise the failure is recorded and the
        // caller still gets false.
        return false;
    }
    std::string error;
    if (!RunStatement(m_mysql, sql, error)) {
        ADD_FAILURE() << "SQL failed: " << sql << "\n" << error;
        return false;
    }
    return true;
}

// An empty answer can mean no rows, a statement without a result, or a failure; only the last is
// recorded against the test.
std::vector<TestDatabase::Row> TestDatabase::Query(std::string_view sql) {
    std::vector<Row> rows;
    if (!m_mysql) {
        if (!IsSkipped())
            ADD_FAILURE() << "the test database is not open: " << sql;
        return rows;
    }
    if (mysql_real_query(m_mysql, sql.data(), sql.size()) != 0) {
        ADD_FAILURE() << "SQL failed: " << sql << "\n" << ServerError(m_mysql);
        return rows;
    }
    MYSQL_RES* result = mysql_store_result(m_mysql);
    if (!result) {
        if (mysql_field_count(m_mysql) != 0)
            ADD_FAILURE() << "SQL failed: " << sql << "\n" << ServerError(m_mysql);
        return rows;
    }
    const unsigned columns = mysql_num_fields(result);
    while (MYSQL_ROW row = mysql_fetch_row(result)) {
        // The lengths belong to the row just fetched and must be asked for again with each one.
        // They keep values that contain zero bytes whole.
        const unsigned long* lengths = mysql_fetch_lengths(result);
        Row& out = rows.emplace_back();
        out.reserve(columns);
        for (unsigned i = 0; i < columns; ++i) {
            if (row[i])
                out.emplace_back(std::string(row[i], lengths[i]));
            else
                out.emplace_back(std::nullopt);
        }
    }
    mysql_free_result(result);
    return rows;
}
