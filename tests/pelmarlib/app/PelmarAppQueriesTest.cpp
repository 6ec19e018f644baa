/*
 * Checks the query mechanism, in which a text such as "verb:arguments" is turned into a token and
 * offered to registered processors. Processors of the verb are asked in order of priority, then
 * those registered for every verb, and each may take arguments off the text for the ones after it.
 * Queries run at once or wait in a queue for a countdown. The first part watches this through a
 * logging processor, and the second sends the application's own verbs to a real document and
 * window setup.
 */
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/core/CxAppQuery.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

// Registers for a token with a priority, logs "name(token,rest)" and answers a fixed result; may
// consume one argument.
class Processor : public CxAppQuery {
public:
    Processor(CString& log, LPCWSTR pszName, UINT nToken, int nPriority, AQR result, bool bConsume = false)
        : m_log(log), m_sName(pszName), m_result(result), m_bConsume(bConsume) {
        RegisterAppQueryProcessor(nToken, nPriority);
    }
    // pszArguments is a reference shared along the chain, so moving it on changes what later
    // processors receive.
    AQR ProcessAppQuery(UINT nToken, LPCWSTR, LPCWSTR& pszArguments, AQED*) override {
        CString s;
        s.Format(u"%s(%d,%s)", m_sName.GetString(), static_cast<int>(nToken), pszArguments);
        m_log += s;
        if (m_bConsume) {
            CString sArg;
            // Takes the first argument off and returns the rest: "a:b" becomes "b".
            pszArguments = GetCommand(pszArguments, sArg, nullptr);
        }
        if (m_action)
            m_action();
        return m_result;
    }
    void Leave() { UnregisterAppQueryProcessor(); }
    CString& m_log;
    CString m_sName;
    AQR m_result;
    bool m_bConsume;
    std::function<void()> m_action;
};

using PelmarAppQueriesTest = PelmarAppFixture;

TEST_F(PelmarAppQueriesTest, TokensAreNumberedInFirstSeenOrder) {
    // The application's own verbs come first.
    EXPECT_EQ(tokenOpendoc, 1u);
    EXPECT_EQ(tokenOpenFile, 10u);
    EXPECT_EQ(App().GetToken(u"reqAnswer"), tokenReqAnswer);
    // The application's verbs occupy 1 to 10, so the first new one gets 11. Registering a known
    // verb again returns its number and uses up none.
    EXPECT_EQ(App().RegisterToken(u"sqledit"), 11u);
    EXPECT_EQ(App().RegisterToken(u"report"), 12u);
    EXPECT_EQ(App().RegisterToken(u"sqledit"), 11u);
    // Tokens mind case, and an unknown verb gives -1 as an unsigned value.
    EXPECT_EQ(App().GetToken(u"SQLEDIT"), static_cast<UINT>(-1));
}

TEST_F(PelmarAppQueriesTest, PrioritiesThenEveryVerbProcessors) {
    CString log;
    const UINT nVerb = App().RegisterToken(u"v");
    // The three are created in the reverse of the expected order, so the log reflects priority and
    // not the order of registration.
    Processor any(log, u"Any", tokenAnyEvent, 0, CxAppQuery::aqrNotHandled);
    Processor late(log, u"P1", nVerb, 1, CxAppQuery::aqrNotHandled);
    Processor early(log, u"P0", nVerb, 0, CxAppQuery::aqrHandled, true);
    // The argument P0 consumes is gone for the ones after it.
    EXPECT_EQ(App().OnAppQuery(u"v:a:b"), 1);
    EXPECT_EQ(log, u"P0(11,a:b)P1(11,b)Any(11,b)");

    // An unknown verb reaches the every-verb processors once.
    log.Empty();
    EXPECT_EQ(App().OnAppQuery(u"nothing:x"), 0);
    EXPECT_EQ(log, u"Any(-1,x)");

    // The first processor answering "stop" ends the query.
    log.Empty();
    early.m_result = CxAppQuery::aqrStop;
    // "Stop" also counts as handled, and neither P1 nor Any is asked.
    EXPECT_EQ(App().OnAppQuery(u"v:a"), 1);
    EXPECT_EQ(log, u"P0(11,a)");
}

TEST_F(PelmarAppQueriesTest, RegistrationNumbersAreNeverReused) {
    CString log;
    const UINT nVerb = App().RegisterToken(u"w");
    Processor p(log, u"P", nVerb, 0, CxAppQuery::aqrHandled);
    CxAppQuery* pProcessor = &p;
    const UINT nFirst = p.GetAppQueryHandle();
    // The same processor, token and priority again: one entry, with the new number.
    const UINT nSecond = App().RegisterAppQueryProcessor(pProcessor, nVerb, 0);
    EXPECT_GT(nSecond, nFirst);
    // Had the repeated registration made a second entry, P would be logged twice.
    EXPECT_EQ(App().OnAppQuery(u"w:"), 1);
    EXPECT_EQ(log, u"P(11,)");
    p.Leave();
    // Leaving does not free a number: the next one is nSecond + 1, so an old number can never
    // reach a different registration.
    EXPECT_EQ(App().RegisterAppQueryProcessor(pProcessor, nVerb, 0), nSecond + 1);
    App().UnregisterAppQueryProcessor(pProcessor, 0);
}

TEST_F(PelmarAppQueriesTest, AProcessorRemovedDuringAQueryIsNotAsked) {
    CString log;
    const UINT nVerb = App().RegisterToken(u"v");
    Processor first(log, u"A", nVerb, 0, CxAppQuery::aqrNotHandled);
    auto second = std::make_unique<Processor>(log, u"B", nVerb, 1, CxAppQuery::aqrHandled);
    // Destroys B while the query is still going through the processors. B must drop out of the
    // running query, or a deleted object would be called.
    first.m_action = [&] { second.reset(); };
    EXPECT_EQ(App().OnAppQuery(u"v:"), 0);
    EXPECT_EQ(log, u"A(11,)");
}

TEST_F(PelmarAppQueriesTest, QueuedQueriesRunAfterTheirCountdown) {
    CString log;
    const UINT nVerb = App().RegisterToken(u"q");
    Processor p(log, u"P", nVerb, 0, CxAppQuery::aqrHandled);
    EXPECT_EQ(App().AddAppQuery(u"q:now", 0), 1); // at once, never queued
    EXPECT_EQ(App().AddAppQuery(u"q:one", 1), 0);
    // Each pass lowers the countdown by one: 3 becomes 2, then 1, and the query runs in the third
    // pass. The query with 1 runs in the first.
    EXPECT_EQ(App().AddAppQuery(u"q:three", 3), 0);
    EXPECT_EQ(log, u"P(11,now)");
    log.Empty();
    App().RunQueuedAppQueries();
    EXPECT_EQ(log, u"P(11,one)");
    log.Empty();
    App().RunQueuedAppQueries();
    EXPECT_EQ(log, u"");
    // A query queued with countdown 1 while another runs from the queue runs in the same pass.
    p.m_action = [&] {
        // True only during the call for q:three, as the log has grown by the time of the chained
        // call. Without the condition each chained call would queue another one into the same
        // pass.
        if (log == u"P(11,three)")
            App().AddAppQuery(u"q:chained", 1);
    };
    App().RunQueuedAppQueries();
    EXPECT_EQ(log, u"P(11,three)P(11,chained)");
    log.Empty();
    App().RunQueuedAppQueries();
    EXPECT_EQ(log, u"");
}

TEST_F(PelmarAppQueriesTest, AnswersGoToTheProcessorWithTheRegistrationNumber) {
    CString log;
    // Priority 5 puts W behind the application's own every-verb processor, which has 1 and so
    // takes the number off first.
    Processor waiting(log, u"W", tokenAnyEvent, 5, CxAppQuery::aqrHandled);
    Processor tips(log, u"T", tokenGetTip, 5, CxAppQuery::aqrNotHandled);
    const UINT nW = waiting.GetAppQueryHandle();
    const UINT nT = tips.GetAppQueryHandle();
    CString sQuery, sExpected;

    // The application (every verb, priority 1) hands the answer to W directly (token 0); the
    // number it read is gone for W's own every-verb call after it.
    sQuery.Format(u"reqAnswer:%u:yes", nW);
    EXPECT_EQ(App().OnAppQuery(sQuery.GetString()), 1);
    EXPECT_EQ(log, u"W(0,yes)W(6,yes)");

    // A number nobody has: the application does not handle it.
    log.Empty();
    waiting.m_result = CxAppQuery::aqrNotHandled;
    EXPECT_EQ(App().OnAppQuery(u"reqAnswer:99999:yes"), 0);
    // The number is taken off even when nobody has it: W sees only "yes" and gets no direct call.
    EXPECT_EQ(log, u"W(6,yes)");

    // gettip looks among the gettip processors only.
    log.Empty();
    sQuery.Format(u"gettip:%u:field", nT);
    App().OnAppQuery(sQuery.GetString());
    // T is asked first as a processor of the verb and sees the whole text. The application then
    // reads the number and calls T directly, with token 8 and the rest, and W comes last.
    sExpected.Format(u"T(8,%u:field)T(8,field)W(8,field)", nT);
    EXPECT_EQ(log, sExpected);
    log.Empty();
    sQuery.Format(u"gettip:%u:field", nW);
    App().OnAppQuery(sQuery.GetString());
    // W's number is valid, but W is registered for every verb and not for gettip, so the direct
    // call is missing.
    sExpected.Format(u"T(8,%u:field)W(8,field)", nW);
    EXPECT_EQ(log, sExpected);
}

TEST_F(PelmarAppQueriesTest, OpenFileWithoutANameIsReported) {
    // The verb counts as handled although it failed; the failure is visible only in the collected
    // errors.
    EXPECT_EQ(App().OnAppQuery(u"openfile:"), 1);
    EXPECT_NE(App().GetErrorMessage(TRUE).Find(u"пропущено имя файла"), -1);
    EXPECT_EQ(App().OnAppQuery(u"infomessage:Загрузка"), 1);
}

} // namespace

// ---- the verbs that open documents and talk to the main window

#include "platform/win/test/ModalScript.h"
#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"

namespace appwin {
namespace {

using PelmarAppVerbsTest = PelmarAppWindowTest;

TEST_F(PelmarAppVerbsTest, OpendocAndOpendocexKeepOneDocumentPerString) {
    EXPECT_EQ(m_app->AddAppQuery(u"opendoc:CNoteView:rest"), 1);
    EXPECT_EQ(m_app->AddAppQuery(u"opendoc:CNoteView"), 1);
    // The text after the class name makes no difference to opendoc, so the second call finds the
    // first document.
    EXPECT_EQ(NoteDocuments(), 1);
    EXPECT_EQ(m_app->AddAppQuery(u"opendocex:CNoteView:17"), 1);
    EXPECT_EQ(m_app->AddAppQuery(u"opendocex:CNoteView:18"), 1);
    EXPECT_EQ(m_app->AddAppQuery(u"opendocex:CNoteView:17"), 1);
    // For opendocex the string is part of the identity: 17 and 18 add a document each, the
    // repeated 17 adds none, and the one from opendoc makes three.
    EXPECT_EQ(NoteDocuments(), 3);
    EXPECT_FALSE(m_app->HasErrors());
}

TEST_F(PelmarAppVerbsTest, OpendocFailuresAreCollected) {
    EXPECT_EQ(m_app->AddAppQuery(u"opendoc:CNoSuchView"), 0);
    EXPECT_EQ(m_app->GetErrorMessage(TRUE), u"17859,Класс CNoSuchView не найден");
    // A class without a template.
    EXPECT_EQ(m_app->AddAppQuery(u"opendoc:CView"), 0);
    // Only the new messages are here, since reading with TRUE emptied the list before. CView is a
    // known class, so the search gets as far as the template, and the failed opening adds a second
    // line.
    EXPECT_EQ(m_app->GetErrorMessage(TRUE),
              u"Трафарет 'CView' документа не найден\nОшибка открытия документа, класс CView");
}

TEST_F(PelmarAppVerbsTest, AppsendmessageSendsAndQueuesWhatFollows) {
    CString log;
    class Echo : public CxAppQuery {
    public:
        explicit Echo(CString& log) : m_log(log) {
            RegisterAppQueryProcessor(g_pThisAPP->RegisterToken(u"echo"), 0);
        }
        AQR ProcessAppQuery(UINT, LPCWSTR, LPCWSTR& pszArguments, AQED*) override {
            m_log += pszArguments;
            // Ends the query here, so no later processor is offered the echo verb.
            return aqrStop;
        }
        CString& m_log;
    } echo(log);
    // 57600 reaches the main window as a command during the call. What follows the third number,
    // "echo:after", is a query of its own and is only queued, so the log stays empty until the
    // idle pass.
    EXPECT_EQ(m_app->AddAppQuery(u"appsendmessage:273:57600:0:echo:after"), 1);
    ASSERT_EQ(m_main->commands.size(), 1u);
    EXPECT_EQ(m_main->commands[0].first, 57600u);
    EXPECT_EQ(log, u"");
    m_app->OnIdle(0);
    EXPECT_EQ(log, u"after");

    // Run from the queue itself, the follower runs in the same idle pass.
    log.Empty();
    // The countdown of 1 makes this run from the queue, and the follower it adds is picked up
    // before that pass ends.
    m_app->AddAppQuery(u"appsendmessage:273:57601:0:echo:same", 1);
    m_app->OnIdle(0);
    EXPECT_EQ(m_main->commands.size(), 2u);
    EXPECT_EQ(log, u"same");
}

TEST_F(PelmarAppVerbsTest, MessageboxShowsItsTextWithTheGivenType) {
    CString text;
    UINT flags = 0;
    // Must be set before the query: the message box is modal, and this handler answers it in place
    // of a user.
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    text = ctx.text;
                                    flags = ctx.flags;
                                    return IDOK;
                                });
    // A colon separates arguments, so the text goes through SafeString to arrive in one piece. The
    // 64 selects the information icon, as the last check shows.
    EXPECT_EQ(m_app->AddAppQuery((u"messagebox:64:" + CxAppQuery::SafeString(u"Done: 3, 4")).GetString()), 1);
    EXPECT_EQ(text, u"Done: 3, 4");
    EXPECT_EQ(flags & MB_ICONMASK, static_cast<UINT>(MB_ICONINFORMATION));
}

} // namespace
} // namespace appwin
