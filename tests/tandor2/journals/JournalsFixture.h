/*
 * Runs the real application object and its main window inside a test, against a test database and
 * temporary folders. SetUp creates the tables and hands the connections and folder source to
 * process-wide settings before it starts the application; TearDown closes the window first and
 * then withdraws those settings. In between, a test adds rows with Insert or Run, sends menu
 * commands with Command, and finds the resulting windows with Documents and ViewOf. Loading goes
 * on in the background, so results are to be read after Settle has seen the awaited condition.
 */
#pragma once
// The program's main frame over a fresh database holding the register's client, statement,
// directory and organisation tables as the current schema declares them, with the dictionary, the
// list's background connection and a recorder of the answers journals send.

#include "dbcore/sqlaccess/CxSQLBg.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/app/Tandor2App.h"
#include "tests/support/TempFolder.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DeclaredSchema.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace journalstest {

// The answers of select mode, as "reqAnswer:<arguments>".
class AnswerRecorder : public CxAppQuery {
public:
    AnswerRecorder() : CxAppQuery(tokenAnyEvent, 0) {}
    AQR ProcessAppQuery(UINT, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED*) override {
        // The verb is tested for null before a string is made from it. Null arguments are recorded
        // as an empty text, giving "reqAnswer:".
        if (pszVerb != nullptr && CString(pszVerb) == CString(u"reqAnswer"))
            answers.push_back("reqAnswer:" + CString(pszArguments != nullptr ? pszArguments : u"").ToUtf8());
        // Reports the query as not handled even after recording it, so the recorder does not claim
        // an answer meant for a form.
        return aqrNotHandled;
    }
    // Grows until a test clears it; a test that checks one answer should clear it just before the
    // action.
    std::vector<std::string> answers;
};

// Keeps the program's folder lookups inside the test's temporary folder. The root must be set
// before the source is registered, as SetUp does.
class TestFolders : public CFolderMacroSource {
public:
    CString root;
    CString GetModuleFileName() override { return root + u"\\tandor2.exe"; }
    // Common application data gets a folder of its own; all other folder numbers share "user".
    CString GetShellFolder(int nFolder) override {
        return nFolder == CSIDL_COMMON_APPDATA ? root + u"\\common" : root + u"\\user";
    }
};

// Pictures go here and not to the temporary folders, so they can outlast the test. Without the
// environment variable the folder is relative to the working directory.
inline std::filesystem::path OutputFolder() {
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    return out;
}

// "PRIMARY(ROWID)" and "UNIQUE n(a,b)" of the declared notation as a table's key clauses.
inline std::string KeyClause(const std::string& key) {
    // rfind with position 0 is a prefix test. Cutting 7 characters drops "PRIMARY" but keeps the
    // bracket: "PRIMARY(ROWID)" becomes "PRIMARY KEY (ROWID)".
    if (key.rfind("PRIMARY(", 0) == 0)
        return "PRIMARY KEY " + key.substr(7);
    // Here the 7 characters include the space, so "UNIQUE n(a,b)" becomes "UNIQUE KEY n(a,b)".
    // Other notations pass through unchanged.
    if (key.rfind("UNIQUE ", 0) == 0)
        return "UNIQUE KEY " + key.substr(7);
    return key;
}

class JournalsFixture : public TestConnection {
protected:
    void SetUp() override {
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        // A failed ASSERT in the base SetUp leaves just that function, so the failure is checked
        // again here. TearDown still runs after this return, which is why it tests main for null.
        if (!IsOpen() || HasFatalFailure())
            return;
        ASSERT_TRUE(profile.Make());
        platform::UseProfileStoreFolder(profile.Native());
        ASSERT_TRUE(folder.Make());
        folders.root = folder.Dir();
        pelmar_detail::SetFolderMacroSource(&folders);
        for (const char* table :
             {"clientdata", "clientdatachanges", "riskbehavior", "drugusedata", "socialstatus", "dailyreport",
              "dailyvisits", "dailyredirects", "dir", "orginf"})
            CreateDeclared(table);
        CxSQL::SetAppConnection(&SQL());
        dictionary = std::make_unique<DictionarySchema>();
        // A second connection, separate from the one the test's own statements use, serves the
        // background loads.
        background = Connect();
        SetBackgroundSQL(background.get());
        app.EnableSpashScreen(FALSE);
        app.SetRegistryKey(u"Pelmar");
        // The database, the folders and the profile store are in place before the application's
        // objects and window are created, so startup code can use them.
        app.InitStaticObjects(srgAll);
        ASSERT_TRUE(app.CreateMainWindow());
        main = dynamic_cast<CMDIFrameWnd*>(app.m_pMainWnd);
        ASSERT_NE(main, nullptr);
        // A fixed size keeps saved pictures comparable between runs.
        main->MoveWindow(0, 0, 1000, 640);
        recorder = std::make_unique<AnswerRecorder>();
        Settle();
    }
    // Undoes SetUp from the window down. The window goes while both connections still exist, and
    // the messages left by its closing are run before anything they may need is released.
    void TearDown() override {
        if (main != nullptr) {
            main->DestroyWindow();
            platform::test::RunUntilIdle();
            // The application object outlives its window, so its pointer is cleared by hand.
            app.m_pMainWnd = nullptr;
        }
        recorder.reset();
        // The shared pointer is withdrawn before the connection it refers to is destroyed.
        SetBackgroundSQL(nullptr);
        background.reset();
        dictionary.reset();
        CxSQL::SetAppConnection(nullptr);
        pelmar_detail::SetFolderMacroSource(nullptr);
        platform::ResetProfileStore();
        platform::test::ClearModalScripts();
        TestConnection::TearDown();
        platform::test::EndTest();
    }
    // Static, so it can be passed to BeginTest as a plain function. ADD_FAILURE marks the test
    // failed without ending it.
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    void CreateDeclared(const std::string& name) {
        for (const DeclaredTable& table : DeclaredRegisterTables()) {
            if (table.name != name)
                continue;
            std::string sql = "CREATE TABLE " + name + " (";
            for (size_t i = 0; i < table.columns.size(); ++i)
                sql += (i ? ", " : "") + table.columns[i];
            // Keys always bring their own leading comma, which relies on the table having at least
            // one column.
            for (const std::string& key : table.keys)
                sql += ", " + KeyClause(key);
            sql += ") ENGINE=InnoDB DEFAULT CHARSET=utf8";
            Run(CString::FromUtf8(sql));
            return;
        }
        ADD_FAILURE() << "no declared table " << name;
    }
    // LAST_INSERT_ID belongs to the connection, so inserts on the background one do not disturb
    // it. It reports generated IDs, so a statement that sets ROWID itself should go through Run.
    int Insert(const CString& statement) {
        Run(statement);
        return std::stoi(Value(u"SELECT LAST_INSERT_ID()"));
    }
    std::string Value(const CString& statement) {
        const auto rows = Run(statement);
        if (rows.empty() || rows[0].empty())
            return "<none>";
        return rows[0][0].value_or("NULL");
    }

    // Lets timers, posted messages and background loads run until the condition holds (bounded).
    bool Settle(const std::function<bool()>& done = nullptr) {
        // The limit is 20 seconds of real time, while the window system's clock is moved by hand
        // inside the loop.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
            // Without a condition the loop ends on its fourth pass, at i = 3, after moving the
            // clock by 4 * 60 = 240. With one, it ends on the first pass that meets it.
            if (done == nullptr ? i >= 3 : done())
                return true;
            // Moving the test clock gives background work no real time, so the thread sleeps
            // briefly.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Waits the four passes but not for a list to fill; tests that read rows need a condition of
    // their own.
    void Command(UINT nID) {
        main->SendMessage(WM_COMMAND, nID, 0);
        Settle();
    }
    // An unknown view class gives the same empty result as a known one with no open document.
    std::vector<CDocument*> Documents(CRuntimeClass* pView) {
        std::vector<CDocument*> docs;
        CxMultiDocTemplate* pTemplate = app.FindTemplate(pView);
        if (pTemplate == nullptr)
            return docs;
        for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;)
            docs.push_back(pTemplate->GetNextDoc(pos));
        return docs;
    }
    // Every open document of every type.
    std::vector<CDocument*> AllDocuments() {
        std::vector<CDocument*> docs;
        for (POSITION pos = app.GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app.GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;)
                docs.push_back(pTemplate->GetNextDoc(d));
        }
        return docs;
    }
    // Looks at the first view of the first document and returns null when there is no document, no
    // view or a view of another type, so callers must check the result.
    template <class View> View* ViewOf(CRuntimeClass* pClass) {
        const std::vector<CDocument*> docs = Documents(pClass);
        if (docs.empty())
            return nullptr;
        POSITION pos = docs.front()->GetFirstViewPosition();
        return pos != nullptr ? dynamic_cast<View*>(docs.front()->GetNextView(pos)) : nullptr;
    }
    // The frame over the whole of the main window's client area, as a picture shows it.
    void FillClient(CFrameWnd* frame) {
        CRect client;
        ::GetClientRect(main->m_hWndMDIClient, &client);
        // An MDI child is placed relative to the client window, so 0, 0 is its top left corner.
        frame->MoveWindow(0, 0, client.Width(), client.Height());
        Settle();
    }

    testsupport::TempFolder profile;
    testsupport::TempFolder folder;
    TestFolders folders;
    std::unique_ptr<DictionarySchema> dictionary;
    std::unique_ptr<CxMySQL> background;
    // Members are destroyed in reverse order, so the application goes before the folders,
    // dictionary and background connection declared above it.
    CTandor2App app;
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<AnswerRecorder> recorder;
};

} // namespace journalstest
