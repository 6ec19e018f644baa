#pragma once
// The database fixture of the program's tests (and of any test program that links tandor2lib):
// TestDatabase's fresh database, reached through the register's own connection CxMySQL, so tests
// run every statement as the program does. The base's C API session stays as an independent view
// of the server (byte-exact reads, killing a connection). A test program that uses it links
// tandor2lib, which holds CxMySQL; this library does not carry the program's objects itself.

#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"

#include "tandor2/database/CxMySQL.h"

#include <memory>
#include <string>
#include <vector>

class TestConnection : public TestDatabase {
public:
    // The settings that reach the fixture's database over the test server's socket.
    std::unique_ptr<CMySQLConnectSettings> Settings() const;
    // A further connection to the same database (another workstation); fails the test when it
    // cannot connect.
    std::unique_ptr<CxMySQL> Connect();
    // The fixture's connection, made in SetUp.
    CxMySQL& SQL() { return *m_pSQL; }

    // Runs one statement through a connection; a failure fails the test. The rows as raw UTF-8.
    std::vector<Row> Run(CxMySQL& sql, const CString& statement);
    std::vector<Row> Run(const CString& statement) { return Run(SQL(), statement); }
    // The rows of a result, read through the handle (raw bytes; NULL as std::nullopt).
    static std::vector<Row> RowsOf(CxResult& result);
    // What the internal error log holds: failed statements are written there whole. The fixture
    // keeps %AppData% in a folder of its own.
    std::string InternalErrorLog() const;

protected:
    void SetUp() override;
    void TearDown() override;

public:
    TestConnection();
    ~TestConnection() override;

private:
    class Folders;
    std::unique_ptr<Folders> m_pFolders;
    std::unique_ptr<CxMySQL> m_pSQL;
};
