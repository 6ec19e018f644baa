// The translation editor's worker against a small HTTP server on 127.0.0.1: damaged, cut and
// refused lists and stalling or flooding servers each end in one error entry; an address changed
// during a transfer ends it quietly and the new list comes; a whole round from the address dialog
// through the choice to the third column, without temporary files left; choosing nothing asks for
// the list again; closing the editor ends a stalled transfer and deletes its downloads.

#include "pelmarlib/config/CTrFormBG.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pelmarlib/config/CTrForm.h"
#include "pelmarlib/config/CTrLoadFromServerDlg.h"
#include "pelmarlib/config/CTrSelectTranslatesDlg.h"
#include "platform/win/test/ModalScript.h"
#include "tests/pelmarlib/config/TrFormFixture.h"
#include "tests/pelmarlib/config/TrTestServer.h"

namespace {

using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::PendingModalScripts;
using platform::test::ScriptModal;
using trtest::ListReply;
using trtest::LocalServer;

// Several kinds of bad list end in this same text, so the case name in the trace is what tells
// them apart.
constexpr LPCWSTR kDamaged = u"Полученные данные содержат ошибку или связь прервана в процессе получения";

// Opens an editor with three source messages and gives the tests short transfer limits, ready-made
// translation files and access to the choice dialog.
class TrFormBGTest : public trformtest::TrFormTest {
protected:
    void SetUp() override {
        TrFormTest::SetUp();
        // These three messages become the rows that the tests look up with RowOf.
        WriteMessages("Open\nSave\nClose\n");
        Open();
        ASSERT_NE(view->GetWorker(), nullptr);
        // Entries left from opening the editor would otherwise satisfy WaitForError before any
        // transfer had run.
        m_app->ClearErrors();
    }
    // Stalling and flooding servers end within a second.
    void ShortLimits() {
        // Lists and files have separate limits, and both are shortened because one test stalls on
        // the list and another on a file.
        view->GetWorker()->m_listLimits = {64 * 1024, 300, 5000};
        view->GetWorker()->m_fileLimits = {64 * 1024, 300, 5000};
    }
    bool WaitForError() {
        return WaitFor([&] { return m_app->HasErrors() != FALSE; });
    }
    // The bytes of a translation file saved in the test's folder.
    std::string TranslationBytes(LPCTSTR name, LPCWSTR language, LPCWSTR source, LPCWSTR translation) {
        // The fixture writes a genuine file and its bytes are read back for the server to send.
        // The name is only local; the server offers the bytes under a name of its own.
        WriteTranslation(name, language, {{source, translation}});
        return dir.Read(CString(name).ToUtf8());
    }
    // Ticks the items whose text starts with one of the kinds and unticks the others.
    static void Tick(CTrSelectTranslatesDlg& dlg, std::initializer_list<LPCWSTR> kinds) {
        // Only the top level of the tree is walked. With no kinds given, every item there is
        // unticked.
        for (HTREEITEM h = dlg.m_tree.GetRootItem(); h != nullptr; h = dlg.m_tree.GetNextSiblingItem(h)) {
            bool on = false;
            for (LPCWSTR kind : kinds)
                on = on || dlg.m_tree.GetItemText(h).Find(kind) == 0;
            dlg.m_tree.SetCheck(h, on ? 1 : 0);
        }
    }
    static CTrSelectTranslatesDlg* DialogOf(ModalContext& ctx) {
        // Null when the modal window is another dialog, so callers test the result before using
        // it.
        return dynamic_cast<CTrSelectTranslatesDlg*>(CWnd::FromHandlePermanent(ctx.hwnd));
    }
};

TEST_F(TrFormBGTest, DamagedCutAndRefusedListsEndInOneErrorEntryAndNoChoice) {
    ShortLimits();
    const std::string good = ListReply({"Russian.default.main.lng", "English.default.main.lng"});
    std::string crlf;
    // Turns each line feed into a carriage return and line feed. The rest of the list stays valid,
    // so the line ends alone must make it count as damaged.
    for (char c : good)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    struct Case {
        const char* name;
        const char* path; // on the local server; an address of its own when it has a scheme
        std::string body;
        CString error;
        bool prefixOnly;
    };
    const CString connectionFailed = u"Ошибка подключения к серверу:\n\n<b>";
    // The path picks the server's behaviour: /cut, /short, /flood and /stall misbehave, while /tr
    // sends the body as given. The last two entries carry their own scheme and never reach the
    // local server.
    const Case cases[] = {
        {"carriage returns", "/tr?a=1", crlf, kDamaged, false},
        {"header and checksum only", "/tr?a=2", ListReply({}), kDamaged, false},
        {"cut off", "/cut?a=3", good, kDamaged, false},
        {"shorter than its length", "/short?a=4", good, kDamaged, false},
        {"flooding", "/flood?a=5", "", kDamaged, false},
        {"stalling", "/stall?a=6", "", connectionFailed + u"Сервер не отвечает</b>", false},
        {"not http", "ftp://127.0.0.1/tr?a=7", "", u"Ошибка в строке запроса", false},
        {"refused", "http://127.0.0.1:1/tr?a=8", "", connectionFailed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalServer server;
        server.listBody = c.body;
        const CString address = std::string(c.path).find(':') != std::string::npos ? CString::FromUtf8(c.path)
                                                                                   : server.Address(c.path);
        view->GetWorker()->SetURL(address);
        ASSERT_TRUE(WaitForError());
        // The call with TRUE has to empty the list as well, or the next case would find this entry
        // and not wait for its own.
        const CString errors = m_app->GetErrorMessage(TRUE);
        if (c.prefixOnly) {
            EXPECT_EQ(errors.Left(c.error.GetLength()), c.error) << errors.ToUtf8();
            // The system's wording after the prefix is left open, but a line break in it would
            // mean a second entry.
            EXPECT_EQ(errors.Find(u'\n', c.error.GetLength()), -1) << errors.ToUtf8();
        } else {
            EXPECT_EQ(errors, c.error) << errors.ToUtf8();
        }
    }
    EXPECT_EQ(view->GetServerList().GetSize(), 0);
}

TEST_F(TrFormBGTest, AnAddressChangedDuringTheTransferEndsItQuietlyAndTheNewListComes) {
    LocalServer server;
    server.listBody = ListReply({"Russian.default.main.lng", "English.default.main.lng|x"});
    std::vector<std::string> shown;
    // Queued before the first address is set, as the dialog opens by itself once a list has
    // arrived. The lines are copied while it is open and compared later.
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        const CStringArray& lines = view->GetServerList();
        for (INT_PTR i = 0; i < lines.GetSize(); ++i)
            shown.push_back(lines[i].ToUtf8());
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    view->GetWorker()->SetURL(server.Address("/hold?a=1"));
    // Makes sure the first transfer is really under way; otherwise the address might change before
    // any request was sent.
    ASSERT_TRUE(WaitFor([&] { return server.Holding(); }));
    view->GetWorker()->SetURL(server.Address("/tr?a=2"));
    ASSERT_TRUE(WaitFor([&] { return PendingModalScripts(kModalDialog) == 0; }));
    // The held reply is released only after the new list was shown, which proves that the second
    // transfer did not have to wait for the first.
    server.Release();
    EXPECT_FALSE(m_app->HasErrors()) << m_app->GetErrorMessage().ToUtf8();
    EXPECT_EQ(shown, (std::vector<std::string>{"Russian.default.main.lng", "English.default.main.lng|x"}));
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], "GET /tr?a=2&svc=translate HTTP/1.1");
}

TEST_F(TrFormBGTest, AWholeRoundFillsTheThirdColumnWithTheChosenTranslationsAndLeavesNoTemporaryFile) {
    LocalServer server;
    server.files["Russian.default.main_texts.lng"] =
        TranslationBytes(u"srv1.lng", u"Сервер", u"Open", u"Открыть файл");
    server.files["Russian.reports.titles.lng"] =
        TranslationBytes(u"srv2.lng", u"Отчёты", u"Save", u"Записать");
    // Offered by the server but not ticked below, so a request for it would show up in the exact
    // list of requests at the end.
    server.files["Russian.other.skip.lng"] = server.files["Russian.reports.titles.lng"];
    // The part after the bar is not part of the file name: the download below asks for the name
    // without "|1.0".
    server.listBody = ListReply({"Russian.default.main_texts.lng|1.0", "Russian.reports.titles.lng",
                                 "Russian.other.skip.lng", "English.default.main_texts.lng"});
    // The address dialog, then the choice: Russian, with the reports ticked beside the default.
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        ::SetDlgItemText(ctx.hwnd, IDC_TRLOAD_ADDRESS, server.Address("/tr?lang=ru").GetString());
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        if (CTrSelectTranslatesDlg* dlg = DialogOf(ctx)) {
            // Selecting from code sends no CBN_SELCHANGE, so the message is sent by hand next. The
            // ticks come after it, as they apply to the items of the chosen language.
            dlg->m_cbLanguage.SetCurSel(dlg->m_cbLanguage.FindStringExact(-1, u"Russian"));
            ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDC_TRSEL_LANGUAGE, CBN_SELCHANGE), 0);
            Tick(*dlg, {u"default", u"reports"});
        }
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    view->OnLoadFromServer();
    CGridCtrl& grid = view->GetGrid();
    // Waits for both cells, since the two files arrive one after the other and the first alone
    // would end the wait too early.
    ASSERT_TRUE(WaitFor([&] {
        return grid.GetItemText(RowOf(u"Open"), kTrColServer) == CString(u"Открыть файл") &&
               grid.GetItemText(RowOf(u"Save"), kTrColServer) == CString(u"Записать");
    }));
    EXPECT_EQ(PendingModalScripts(kModalDialog), 0);
    EXPECT_FALSE(m_app->HasErrors()) << m_app->GetErrorMessage().ToUtf8();
    // Neither file translates this message, so its server cell stays empty.
    EXPECT_EQ(grid.GetItemText(RowOf(u"Close"), kTrColServer), CString());
    // Downloaded texts go to the server column alone; the user's own translation is not
    // overwritten.
    EXPECT_EQ(grid.GetItemText(RowOf(u"Open"), kTrColTranslation), CString());
    EXPECT_EQ(view->IsModified(), 1);
    EXPECT_EQ(TempFiles(), 0);
    // The exact list fixes the order too: the list first, then the ticked files as the server
    // listed them, each request keeping the query the user typed.
    EXPECT_EQ(server.Requests(),
              (std::vector<std::string>{
                  "GET /tr?lang=ru&svc=translate HTTP/1.1",
                  "GET /tr?lang=ru&svc=download&file=Russian.default.main_texts.lng HTTP/1.1",
                  "GET /tr?lang=ru&svc=download&file=Russian.reports.titles.lng HTTP/1.1",
              }));
}

TEST_F(TrFormBGTest, ChoosingNothingAsksForTheListAgain) {
    LocalServer server;
    server.listBody = ListReply({"Russian.default.main.lng"});
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        if (CTrSelectTranslatesDlg* dlg = DialogOf(ctx))
            Tick(*dlg, {});
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    // Answers the choice that opens after the second list. Cancelling ends the round, where an
    // empty choice would ask for the list once more.
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    view->GetWorker()->SetURL(server.Address("/tr?a=1"));
    ASSERT_TRUE(WaitFor([&] { return PendingModalScripts(kModalDialog) == 0; }));
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"GET /tr?a=1&svc=translate HTTP/1.1",
                                                           "GET /tr?a=1&svc=translate HTTP/1.1"}));
    EXPECT_FALSE(m_app->HasErrors()) << m_app->GetErrorMessage().ToUtf8();
}

TEST_F(TrFormBGTest, AFailedDownloadIsOneErrorEntryAndTheOtherFilesStillCome) {
    ShortLimits();
    LocalServer server;
    server.files["Russian.default.main.lng"] =
        TranslationBytes(u"srv1.lng", u"Сервер", u"Open", u"Открыть файл");
    // The stalling file is listed first, so the good one can arrive only if the worker goes on
    // after a failure.
    server.listBody = ListReply({"Russian.default.stall.lng", "Russian.default.main.lng"});
    // Nothing is ticked here: the test relies on the dialog's initial choice taking in both of
    // these files.
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    view->GetWorker()->SetURL(server.Address("/tr?a=1"));
    CGridCtrl& grid = view->GetGrid();
    ASSERT_TRUE(
        WaitFor([&] { return grid.GetItemText(RowOf(u"Open"), kTrColServer) == CString(u"Открыть файл"); }));
    // The address is made safe for the error list's HTML.
    EXPECT_EQ(m_app->GetErrorMessage(TRUE),
              u"Ошибка загрузки файла " +
                  server.Address("/tr?a=1&amp;svc=download&amp;file=Russian.default.stall.lng") +
                  u": <b>Сервер не отвечает</b>");
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(TrFormBGTest, ADownloadThatIsNoTranslationFileShowsTheEditorsErrorBoxAndIsDeleted) {
    LocalServer server;
    // The server has no translation registered under this name, so what is downloaded cannot be
    // loaded by the editor.
    server.listBody = ListReply({"Russian.default.broken.lng"});
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    CString box;
    // Keeps the text of the box for the checks below and answers it, so that the editor can go on
    // and delete the file.
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        box = ctx.text;
        return IDOK;
    });
    view->GetWorker()->SetURL(server.Address("/tr?a=1"));
    ASSERT_TRUE(WaitFor([&] { return PendingModalScripts(kModalMessageBox) == 0; }));
    const CString expected = u"Ошибка загрузки файла ";
    EXPECT_EQ(box.Left(expected.GetLength()), expected) << box.ToUtf8();
    // The local name ends in an underscore and the server's file name, so the message still tells
    // which download failed.
    EXPECT_NE(box.Find(u"_Russian.default.broken.lng"), -1) << box.ToUtf8();
    EXPECT_EQ(view->GetGrid().GetItemText(RowOf(u"Open"), kTrColServer), CString());
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(TrFormBGTest, ALocalFileThatCannotBeCreatedIsOneErrorEntry) {
    LocalServer server;
    server.listBody = ListReply({"Russian.default.main.lng"});
    // Downloads are saved in this folder; with the folder gone, creating the local file has to
    // fail.
    std::filesystem::remove_all(std::filesystem::path(dir.Native()) / "tmp");
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    view->GetWorker()->SetURL(server.Address("/tr?a=1"));
    ASSERT_TRUE(WaitForError());
    const CString errors = m_app->GetErrorMessage(TRUE);
    // The file is named as the desktop names it.
    const CString expected =
        u"Ошибка создания локального файла\n<b>" + CString::FromUtf8(dir.Native()) + u"/tmp/";
    EXPECT_EQ(errors.Left(expected.GetLength()), expected) << errors.ToUtf8();
    EXPECT_NE(errors.Find(u"_Russian.default.main.lng</b>\n"), -1) << errors.ToUtf8();
    EXPECT_EQ(view->GetGrid().GetItemText(RowOf(u"Open"), kTrColServer), CString());
}

TEST_F(TrFormBGTest, ClosingTheEditorEndsAStalledTransferAndDeletesItsDownloads) {
    LocalServer server;
    const CString left = dir.Path(u"tmp\\t1_left.lng");
    // The stream is a temporary object, so the file is written and closed by the end of this
    // statement, before the editor is told of it.
    std::ofstream(std::filesystem::path(dir.Native()) / "tmp" / "t1_left.lng") << "x";
    // Registering makes the editor responsible for the file, which it then has to delete on
    // closing even though no transfer of this test made it.
    view->RegisterLoadedFile(left);
    view->GetWorker()->SetURL(server.Address("/stall?a=1"));
    // The request must have reached the server first, so that the editor is closed with a transfer
    // still running.
    ASSERT_TRUE(WaitFor([&] { return server.Requests().size() == 1; }));
    // Clears the modified mark so that closing does not stop at a question, as no answer is
    // scripted here.
    view->SetModify(0);
    m_app->CloseAllDocuments(TRUE);
    // The view goes with its document, so the fixture must not be left with the old pointer.
    view = nullptr;
    EXPECT_FALSE(m_app->HasErrors()) << m_app->GetErrorMessage().ToUtf8();
    EXPECT_EQ(TempFiles(), 0);
}

} // namespace
