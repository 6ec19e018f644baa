/*
 * Drives ProcessURL through its kinds of links (documents, parsers, web, queries, commands,
 * folders) and the menu commands that RegisterCmdToURL maps to queries. A recording shell handler
 * stands behind each launch and ScriptModal answers the message boxes, so a test sees what would
 * open and what the user would read. Links that fail may leave text in the application's collected
 * errors, which the tests read and empty with GetErrorMessage(TRUE).
 */
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/sys/ThreadId.h"
#include "platform/afx/CCmdTarget.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/test/ModalScript.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"

namespace appwin {
namespace {

using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class PelmarAppLinksTest : public PelmarAppWindowTest {
protected:
    void SetUp() override {
        PelmarAppWindowTest::SetUp();
        platform::SetShellHandler(
            [this](const CString& verb, const CString& file, const CString& parameters) {
                // One entry per launch, as "verb file parameters", with no trailing space when
                // there are no parameters.
                shell.push_back(verb + u" " + file + (parameters.IsEmpty() ? CString() : u" " + parameters));
                // The browser has an answer of its own, so a test can refuse the link itself and
                // still accept the fallback that starts iexplore.exe.
                return file == u"iexplore.exe" ? browserAccepts : shellAccepts;
            });
    }
    void TearDown() override {
        // The handler writes to this object's members, so it is removed before they are destroyed.
        platform::SetShellHandler(nullptr);
        PelmarAppWindowTest::TearDown();
    }
    std::vector<CString> shell;
    bool shellAccepts = true;
    bool browserAccepts = false; // the browser started by name
};

// A link parser that takes "note:" links whole and, in parts, the parts it is told to.
class CNoteParser : public CURLParserSelfRegister {
public:
    // Joining happens in the constructor, so the order in which a test constructs its parsers is
    // their registration order.
    explicit CNoteParser(int nTake) : m_nTake(nTake) { Init(1); }
    BOOL ParseURL(CString& sLink) override { return sLink.Left(5) == u"note:"; }
    BOOL ParseURLEx(CStringArrayX& parts) override {
        // Declining must leave the parts untouched, because the next parser is given the same
        // array.
        if (m_nTake == 0)
            return FALSE;
        // Stops early when the parts run out, so a parser told to take 9 takes whatever is there.
        for (int i = 0; i < m_nTake && parts.GetSize() > 0; ++i)
            parts.RemoveAt(0);
        return TRUE;
    }
    void Init(int bFirstPass) override {
        if (bFirstPass)
            JoinGroup(srgURLParsers);
    }
    int m_nTake;
};

TEST_F(PelmarAppLinksTest, AnOpendocLinkOpensTheViewOnceAndReusesIt) {
    EXPECT_TRUE(m_app->ProcessURL(u"opendoc:CNoteView"));
    EXPECT_EQ(NoteDocuments(), 1);
    CMDIChildWnd* frame = m_main->MDIGetActive();
    ASSERT_NE(frame, nullptr);
    // A second document takes the activation away, so that the next link has to bring the first
    // frame back rather than find it already active.
    m_app->OpenDocument(u"another", RUNTIME_CLASS(CNoteView), nullptr);
    EXPECT_NE(m_main->MDIGetActive(), frame);

    EXPECT_TRUE(m_app->ProcessURL(u"opendoc:CNoteView:more:parts"));
    // The count stays at 2: the link found the open view again, and the extra parts after the
    // class name did not get in the way.
    EXPECT_EQ(NoteDocuments(), 2);
    EXPECT_EQ(m_main->MDIGetActive(), frame);
    EXPECT_FALSE(m_app->HasErrors());
}

// The result and the collected text are independent: TRUE says the link was recognised, even if
// its class was not found and an error was collected.
struct LinkCase {
    const char16_t* link;
    BOOL result;
    const char16_t* collected;
};

const LinkCase kUnhandled[] = {
    {u"opendoc:CNoSuchView", TRUE, u"17859, Класс CNoSuchView не найден"},
    {u"opendir:CNoSuchView", TRUE, u"17859, Класс CNoSuchView не найден"},
    {u"nobody:knows", FALSE, u"Не обрабатываемая ссылка: nobody:knows"},
    // A first part without "=" is no part-wise link.
    {u"x:abc:def", FALSE, u"Не обрабатываемая ссылка: x:abc:def"},
    {u"x:opendoc=CNoSuchView", TRUE, u"18442, Класс CNoSuchView не найден"},
    {u"x:report=7", FALSE, u"Произошла ошибка при обработке ссылки\nНе обрабатываемая ссылка: x:report=7"},
    // Names from outside stay text in the collected messages.
    {u"opendoc:<b>", TRUE, u"17859, Класс &lt;b&gt; не найден"},
    {u"opendoc:", FALSE, u"Не обрабатываемая ссылка: opendoc:"},
};

TEST_F(PelmarAppLinksTest, UnhandledLinksCollectTheirMessage) {
    for (const LinkCase& c : kUnhandled) {
        SCOPED_TRACE(CString(c.link).ToUtf8());
        EXPECT_EQ(m_app->ProcessURL(c.link), c.result);
        // TRUE also empties the collection. Without that, the messages of one row would still be
        // there for the next.
        EXPECT_EQ(m_app->GetErrorMessage(TRUE), c.collected);
    }
    EXPECT_EQ(NoteDocuments(), 0);
}

TEST_F(PelmarAppLinksTest, ParsersAreAskedInRegistrationOrder) {
    // The order matters: none declines, two takes the link, and all is not reached. If all were
    // asked before two, no part would be left over to report.
    CNoteParser none(0);
    CNoteParser two(2);
    CNoteParser all(9);
    EXPECT_TRUE(m_app->ProcessURL(u"note:1"));
    EXPECT_FALSE(m_app->HasErrors());
    // The first parser that takes parts has handled the link; what it left is reported.
    EXPECT_TRUE(m_app->ProcessURL(u"x:report=7:a:b"));
    // The parts are report=7, a and b. The parser takes the first two and b remains, so the link
    // succeeds with a message. The next link has just two parts, and nothing remains.
    EXPECT_EQ(m_app->GetErrorMessage(TRUE), u"Ссылка обработа не полностью");
    EXPECT_TRUE(m_app->ProcessURL(u"x:report=7:a"));
    EXPECT_FALSE(m_app->HasErrors());
}

TEST_F(PelmarAppLinksTest, WebLinksGoToTheDesktopsHandler) {
    EXPECT_TRUE(m_app->ProcessURL(u"http://example.org/a?b=1"));
    ASSERT_EQ(shell.size(), 1u);
    // The whole link travels as the file, query string included, and the parameters stay empty.
    EXPECT_EQ(shell[0], u"open http://example.org/a?b=1");
    shellAccepts = false;
    // Both answers are refusals here, since browserAccepts starts as false.
    EXPECT_FALSE(m_app->ProcessURL(u"http://example.org/"));
    // The query verb opens the same way.
    shellAccepts = true;
    EXPECT_EQ(m_app->AddAppQuery(u"http://example.org/q"), 1);
    EXPECT_EQ(shell.back(), u"open http://example.org/q");
}

TEST_F(PelmarAppLinksTest, AWebLinkTheShellRefusesGoesToTheBrowser) {
    shellAccepts = false;
    browserAccepts = true;
    EXPECT_TRUE(m_app->ProcessURL(u"http://example.org/a b"));
    // A quote in the link cannot end the browser's argument.
    EXPECT_TRUE(m_app->ProcessURL(u"http://example.org/\" --x"));
    // Each link leaves two entries: the refused open with the link unchanged, then the browser's
    // start with the link in quotes. Inside them the space may stay, but a quote becomes %22.
    EXPECT_EQ(shell, (std::vector<CString>{u"open http://example.org/a b",
                                           u"open iexplore.exe \"http://example.org/a b\"",
                                           u"open http://example.org/\" --x",
                                           u"open iexplore.exe \"http://example.org/%22 --x\""}));
    browserAccepts = false;
    // The result is FALSE once the fallback has been refused too.
    EXPECT_FALSE(m_app->ProcessURL(u"http://example.org/"));
}

TEST_F(PelmarAppLinksTest, QueryLinksRunAtOnce) {
    class Echo : public CxAppQuery {
    public:
        explicit Echo(CString& log) : m_log(log) {
            // The token is the word a query must start with for this processor to be asked.
            RegisterAppQueryProcessor(g_pThisAPP->RegisterToken(u"echo"), 0);
        }
        AQR ProcessAppQuery(UINT, LPCWSTR, LPCWSTR& pszArguments, AQED*) override {
            m_log += pszArguments;
            return aqrStop;
        }
        CString& m_log;
    };
    CString log;
    Echo echo(log);
    // After q: comes the token echo, and the rest, hello, arrives as the arguments. The log is
    // checked straight after the call, with no message loop in between, so the query cannot have
    // been merely queued.
    EXPECT_TRUE(m_app->ProcessURL(u"q:echo:hello"));
    EXPECT_EQ(log, u"hello");
    // No processor is registered for this word, and the link reports that as FALSE.
    EXPECT_FALSE(m_app->ProcessURL(u"q:silence"));
}

TEST_F(PelmarAppLinksTest, CommandLinksGoToTheActiveFrame) {
    EXPECT_TRUE(m_app->ProcessURL(u"id:57600"));
    ASSERT_EQ(m_main->commands.size(), 1u);
    // The number in the link is read as decimal and arrives unchanged as the command id.
    EXPECT_EQ(m_main->commands[0].first, 57600u);
    // Without a main window the link has no receiver.
    m_app->m_pMainWnd = nullptr;
    EXPECT_FALSE(m_app->ProcessURL(u"id:57600"));
    EXPECT_EQ(m_main->commands.size(), 1u);
    m_app->m_pMainWnd = m_main;
}

TEST_F(PelmarAppLinksTest, AMissingFolderIsCreatedOnlyWhenTheUserAgrees) {
    CString folder = GetTempFolder();
    if (folder.Right(1) != u"\\")
        folder += u"\\";
    CString unique;
    // The process id keeps parallel runs apart. Both levels of the path are missing, so agreeing
    // must create the parent as well as the folder itself.
    unique.Format(u"links-test-%u\\new", static_cast<UINT>(::GetCurrentProcessId()));
    folder += unique;
    CString asked;
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        // The text is copied out here because the context belongs to the box, and is compared
        // after the call.
        asked = ctx.text;
        return IDNO;
    });
    // Declining still counts as a handled link: TRUE, with no folder made and nothing sent to the
    // shell.
    EXPECT_TRUE(m_app->ProcessURL((u"openfolder:" + folder).GetString()));
    // Named as the desktop names folders.
    EXPECT_EQ(asked, u"Папка " + NativePathText(folder) +
                         u", которую Вы пытаетесь открыть, не существует, создать ее?");
    EXPECT_FALSE(isFileExist(folder.GetString()));
    EXPECT_TRUE(shell.empty());
    // The question is an HTML box: a folder's name is text there, no link.
    ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
        asked = ctx.text;
        return IDNO;
    });
    EXPECT_TRUE(m_app->ProcessURL((u"openfolder:" + folder + u"<a href='command:1'>x</a>").GetString()));
    // The angle brackets are escaped while the apostrophes pass unchanged, which is enough to keep
    // the name from becoming a tag.
    EXPECT_NE(asked.Find(u"new&lt;a href='command:1'&gt;x&lt;/a&gt;, которую"), -1) << asked.ToUtf8();
    EXPECT_EQ(asked.Find(u"<a "), -1) << asked.ToUtf8();
    EXPECT_TRUE(shell.empty());

    ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDYES; });
    EXPECT_TRUE(m_app->ProcessURL((u"openfolder:" + folder).GetString()));
    EXPECT_TRUE(isFileExist(folder.GetString()));
    ASSERT_EQ(shell.size(), 1u);
    // Once created, the folder is opened by the same link, without a second click by the user.
    EXPECT_EQ(shell[0], u"open " + folder);
    ::RemoveDirectory(folder.GetString());
    ::RemoveDirectory(folder.Left(folder.ReverseFind(u'\\')).GetString());
}

// A file is shown in its folder; when the desktop cannot open it, at once or later, the user is told
// which folder, in the form the desktop names it.
TEST_F(PelmarAppLinksTest, AFolderLinkShowsAFileInItsFolderAndSaysWhenTheDesktopCannot) {
    CString folder = GetTempFolder();
    if (folder.Right(1) != u"\\")
        folder += u"\\";
    CString name;
    name.Format(u"links-file-%u.xml", static_cast<UINT>(::GetCurrentProcessId()));
    const CString file = folder + name;
    {
        CFile out;
        ASSERT_TRUE(out.Open(file, CFile::modeCreate | CFile::modeWrite));
        out.Close();
    }
    std::vector<CString> boxes;
    // Scripts the reply to one coming box. It is called again before each step that must show one,
    // and boxes keeps the texts in order.
    const auto answer = [&] {
        ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
            boxes.push_back(ctx.text);
            return IDOK;
        });
    };
    EXPECT_TRUE(m_app->ProcessURL((u"openfolder:" + file).GetString()));
    ASSERT_EQ(shell.size(), 1u);
    EXPECT_EQ(shell[0], u"open explorer.exe /e,\"" + file + u"\",/select");
    EXPECT_TRUE(boxes.empty());

    shellAccepts = false;
    answer();
    // The link still returns TRUE after the refusal, as the user learns of it from the box.
    EXPECT_TRUE(m_app->ProcessURL((u"openfolder:" + file).GetString()));
    ASSERT_EQ(boxes.size(), 1u);
    const CString nativeFolder = NativePathText(ClipDir(folder));
    // Position 0 means the message begins with this text, and that it names the folder although
    // the link named the file.
    EXPECT_EQ(boxes[0].Find(u"Не удалось открыть " + nativeFolder + u":"), 0) << boxes[0].ToUtf8();
    answer();
    // Called directly, OpenOnDesktop passes the refusal back as FALSE and its box names the file.
    EXPECT_EQ(m_app->OpenOnDesktop(file, FALSE), FALSE);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[1].Find(NativePathText(file)), -1) << boxes[1].ToUtf8();

    // The desktop's opener gives up after it had accepted: the box comes once the current message is
    // done, not inside the event loop that heard it.
    platform::ShellFailureHandler late = platform::SetShellFailureHandler(nullptr);
    // Setting a handler returns the one it replaces. Swapping in null is how the test gets hold of
    // the application's own, which must then be put back.
    platform::SetShellFailureHandler(late);
    ASSERT_TRUE(late);
    late(u"/srv/папка");
    // Still two boxes: the handler has only queued its message, so no reply needs to be scripted
    // yet.
    EXPECT_EQ(boxes.size(), 2u);
    answer();
    // Runs what was queued, in place of the message loop that would do so in the program.
    m_app->RunQueuedAppQueries();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].Find(u"Не удалось открыть /srv/папка:"), 0) << boxes[2].ToUtf8();
    ::DeleteFile(file);
}

TEST_F(PelmarAppLinksTest, AMappedMenuCommandRunsItsQuery) {
    CString log;
    class Counter : public CxAppQuery {
    public:
        explicit Counter(CString& log) : m_log(log) {
            RegisterAppQueryProcessor(g_pThisAPP->RegisterToken(u"count"), 0);
        }
        AQR ProcessAppQuery(UINT, LPCWSTR, LPCWSTR& pszArguments, AQED*) override {
            // The brackets keep separate runs apart: running twice would log [note][note].
            m_log += u"[";
            m_log += pszArguments;
            m_log += u"]";
            return aqrStop;
        }
        CString& m_log;
    };
    Counter counter(log);

    // Unmapped, nobody handles the command, so menus would disable it.
    AFX_CMDHANDLERINFO info;
    EXPECT_FALSE(m_app->OnCmdMsg(kCmdNote, CN_COMMAND, nullptr, &info));
    // The id -1 cannot be mapped. The last check of this test asks for it and gets FALSE.
    m_app->RegisterCmdToURL(static_cast<UINT>(-1), u"count:never");
    m_app->RegisterCmdToURL(kCmdNote, u"count:note");

    // Asking whether it is handled runs nothing.
    EXPECT_TRUE(m_app->OnCmdMsg(kCmdNote, CN_COMMAND, nullptr, &info));
    EXPECT_EQ(info.pTarget, m_app.get());
    EXPECT_EQ(log, u"");
    // The mapping does not claim the update message. The framework then enables the item by asking
    // whether the command has a handler, as above.
    EXPECT_FALSE(m_app->OnCmdMsg(kCmdNote, CN_UPDATE_COMMAND_UI, nullptr, nullptr));

    // The command chosen in the main window's menu goes the framework's way to the application.
    m_main->SendMessage(WM_COMMAND, kCmdNote, 0);
    EXPECT_EQ(log, u"[note]");
    EXPECT_FALSE(m_app->OnCmdMsg(static_cast<UINT>(-1), CN_COMMAND, nullptr, nullptr));
}

} // namespace
} // namespace appwin

#include "tests/pelmarlib/forms/CoWndTestSupport.h"

namespace appwin {
namespace {

// A modal library dialog that takes only the commands it handles and records what it processed.
class CRecordingDialog : public cowndtest::CCoTestDialog {
public:
    std::vector<UINT> processed;
    // Records the command in place of carrying it out.
    void ProcessCommand(UINT nID) override { processed.push_back(nID); }
};

TEST_F(PelmarAppLinksTest, ACommandLinkGoesOnlyToTheActiveModalDialog) {
    CRecordingDialog dialog;
    // Command 5001 is the one this dialog accepts, 5002 stands for one it does not.
    dialog.handles = {5001};
    ASSERT_NE(MakePopup(dialog), nullptr);
    dialog.ShowWindow(SW_SHOW);
    ::SetActiveWindow(dialog.m_hWnd);

    // The refused command is not passed on to the main frame behind the dialog. Otherwise a link
    // could run a frame command while a modal dialog is open.
    EXPECT_FALSE(m_app->ProcessURL(u"id:5002"));
    EXPECT_TRUE(m_app->ProcessURL(u"id:5001"));
    EXPECT_EQ(dialog.processed, std::vector<UINT>{5001});
    EXPECT_TRUE(m_main->commands.empty()); // the main frame gets nothing

    // The window is destroyed while its C++ object and the main frame still exist.
    dialog.DestroyWindow();
}

} // namespace
} // namespace appwin
