/*
 * Gives a test the program's own connection to a fresh database, with application data redirected
 * to a temporary folder. SetUp installs the folder source first, then opens the database and
 * connects; TearDown undoes this in reverse. Statements go through Run, which turns a failure into
 * a test failure and the result into plain rows.
 */
#include "tests/support/mysql/TestConnection.h"

#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/fs/ShellFolders.h"

#include <filesystem>
#include <fstream>
#include <sstream>

class TestConnection::Folders : public CFolderMacroSource {
public:
    testsupport::TempFolder folder;
    CFolderMacroSource* previous = nullptr;

    // Only the application data folder is redirected; other folders come back empty.
    CString GetShellFolder(int nFolder) override {
        return nFolder == CSIDL_APPDATA ? folder.Dir() : CString();
    }
    // These two names form the Pelmar/Tandor2 part of the path that InternalErrorLog reads.
    CString GetAppString(UINT nIndex) override {
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
};

TestConnection::TestConnection() = default;
TestConnection::~TestConnection() = default;

std::string TestConnection::InternalErrorLog() const {
    std::string text;
    if (m_pFolders == nullptr)
        return text;
    const std::filesystem::path logs = m_pFolders->folder.Native("Pelmar/Tandor2/ErrorLogs");
    // With the error code, a missing log folder gives an empty range instead of an exception, so
    // no log reads as an empty text.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(logs, error)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        text += bytes.str();
    }
    return text;
}

std::unique_ptr<CMySQLConnectSettings> TestConnection::Settings() const {
    auto settings = std::make_unique<CMySQLConnectSettings>();
    settings->m_Server = u"localhost";
    settings->m_User = u"root";
    settings->m_Database = CString::FromUtf8(Name());
    settings->m_Socket = CString::FromUtf8(SocketPath() != nullptr ? SocketPath() : "");
    return settings;
}

// A skipped test gets an object that was never connected, not nullptr; nullptr means a real
// failure, already reported.
std::unique_ptr<CxMySQL> TestConnection::Connect() {
    auto sql = std::make_unique<CxMySQL>();
    if (IsSkipped())
        return sql;
    if (!sql->Connect(Settings().get())) {
        ADD_FAILURE() << "cannot connect to the test database " << Name() << ": " << sql->GetSqlErrorString();
        return nullptr;
    }
    return sql;
}

void TestConnection::SetUp() {
    m_pFolders = std::make_unique<Folders>();
    ASSERT_TRUE(m_pFolders->folder.Make());
    // The earlier source is kept so that TearDown can restore it. The switch comes before the
    // database is opened, so that anything logged from then on lands in the temporary folder.
    m_pFolders->previous = pelmar_detail::SetFolderMacroSource(m_pFolders.get());
    TestDatabase::SetUp();
    if (!IsOpen()) {
        // The fixtures built on this one go on with their own set-up after a skip: they get a
        // connection that reaches nothing, and a skipped test's statements fail nothing.
        m_pSQL = std::make_unique<CxMySQL>();
        return;
    }
    m_pSQL = Connect();
    if (m_pSQL == nullptr) {
        // SQL() dereferences the pointer, so even a failed set-up leaves an object behind it.
        m_pSQL = std::make_unique<CxMySQL>();
        FAIL() << "no connection to the test database";
    }
}

// The connection is closed before the base ends its database, and the folder goes last, while
// nothing here still needs it.
void TestConnection::TearDown() {
    m_pSQL.reset();
    TestDatabase::TearDown();
    if (m_pFolders != nullptr) {
        pelmar_detail::SetFolderMacroSource(m_pFolders->previous);
        m_pFolders.reset();
    }
}

std::vector<TestDatabase::Row> TestConnection::RowsOf(CxResult& result) {
    std::vector<Row> rows;
    while (result.FetchRow(-1)) {
        Row& row = rows.emplace_back();
        for (LONG i = 0; i < result.FieldsCount(); ++i) {
            // NULL is told apart by its null pointer, so an empty string stays a value. The
            // explicit length keeps zero bytes inside a field.
            if (result.VoidFieldValue(i) == nullptr)
                row.emplace_back(std::nullopt);
            else
                row.emplace_back(std::string(result.FieldValue_String(i), result.FieldDataLen(i)));
        }
    }
    return rows;
}

// A statement without a result set gives no rows, and so does a failed or skipped one; only the
// failed one marks the test.
std::vector<TestDatabase::Row> TestConnection::Run(CxMySQL& sql, const CString& statement) {
    if (IsSkipped())
        return {};
    CxResult result = sql.Query(statement);
    if (!result.isValid()) {
        ADD_FAILURE() << "SQL failed: " << statement << "\n" << sql.GetSqlErrorString();
        return {};
    }
    return RowsOf(result);
}
