#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct st_mysql MYSQL;

// A fresh database on the test server (scripts/test starts it and names its socket in
// PELMAR_TEST_MYSQL_SOCKET) for one test, dropped afterwards. Used as a fixture (TEST_F, or derive
// from it and call its SetUp/TearDown) or as a helper object with Open/Close. Without a server the
// test is skipped, or fails when the CI variable is set, so CI never passes by skipping.
class TestDatabase : public ::testing::Test {
public:
    // One row of a result; a NULL column is std::nullopt.
    using Row = std::vector<std::optional<std::string>>;

    TestDatabase() = default;
    ~TestDatabase() override;
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // Connects and creates the database. A failure is fatal (wrap in ASSERT_NO_FATAL_FAILURE when
    // used as a helper); after a failure or a skip IsOpen() is false.
    void Open();
    // Drops the database and disconnects; harmless when not open.
    void Close();
    bool IsOpen() const { return m_mysql != nullptr; }

    // Runs one statement (its result, if any, is discarded); a server error fails the test.
    bool Exec(std::string_view sql);
    // Runs one statement and returns its rows as UTF-8 text; a server error fails the test.
    std::vector<Row> Query(std::string_view sql);

    const std::string& Name() const { return m_name; }
    MYSQL* Handle() const { return m_mysql; }
    // The test server's socket, or nullptr when no server was started.
    static const char* SocketPath();

protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

private:
    // Lets the class stand alone as a helper object; a TEST_F body replaces it.
    void TestBody() override {}

    MYSQL* m_mysql = nullptr;
    std::string m_name;
};
