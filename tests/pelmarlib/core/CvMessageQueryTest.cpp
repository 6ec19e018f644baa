/*
 * Exercises a message bus that calls registered processors by rank and lets each answer decide
 * whether delivery goes on. Recorder adds its letter to a string shared by the test, so the order
 * of calls can be read as text. Most tests use the global bus with local recorders, and so rely on
 * a destroyed processor leaving the bus.
 */
#include "pelmarlib/core/CvMessageQuery.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

constexpr UINT kMsg = 40001;
constexpr UINT kOther = 40002;

// Writes its name into a shared log when called, runs an optional action, answers a fixed result.
class Recorder : public CvMessageQueryProcessor {
public:
    Recorder(char name, std::string& log, RESULT result = rProcessed)
        : m_name(name), m_log(log), m_result(result) {}
    RESULT vProcessMessage(UINT nMessage, CvBaseClass*) override {
        m_log += m_name;
        // A '*' after the letter marks a message other than kMsg, so "A*" means A received kOther.
        if (nMessage != kMsg)
            m_log += '*';
        if (m_action)
            m_action();
        // The result is read after the action has run, so an action must not destroy its own
        // recorder.
        return m_result;
    }
    char m_name;
    std::string& m_log;
    RESULT m_result;
    std::function<void()> m_action;
};

TEST(CvMessageQueryTest, RanksOrderTheCallsAndEqualRanksKeepRegistrationOrder) {
    std::string log;
    Recorder a('A', log), b('B', log), c('C', log, CvMessageQueryProcessor::rNotProcessed);
    // Lower ranks go first: B at 50, then A and C, both at 100, in the order they were registered.
    g_MQ.RegisterQueryProcessor(&a, kMsg, 100);
    g_MQ.RegisterQueryProcessor(&b, kMsg, 50);
    g_MQ.RegisterQueryProcessor(&c, kMsg, 100);
    EXPECT_EQ(g_MQ.vSendMessage(kMsg, nullptr), CvMessageQueryProcessor::rNotProcessed); // the last one's
    EXPECT_EQ(log, "BAC");
    // With no processor registered for the message the answer is rNotProcessed.
    EXPECT_EQ(g_MQ.vSendMessage(kOther, nullptr), CvMessageQueryProcessor::rNotProcessed);
    EXPECT_EQ(log, "BAC");
}

TEST(CvMessageQueryTest, HandledAndStopEndTheDelivery) {
    for (auto stop : {CvMessageQueryProcessor::rHandled, CvMessageQueryProcessor::rStop}) {
        std::string log;
        Recorder a('A', log, stop), b('B', log), c('C', log);
        g_MQ.RegisterQueryProcessor(&a, kMsg, 100);
        g_MQ.RegisterQueryProcessor(&b, kMsg, 50);
        g_MQ.RegisterQueryProcessor(&c, kMsg, 100);
        // B at 50 answers rProcessed, so delivery goes on to A, whose answer ends it and becomes
        // the result of the send. C shares A's rank but was registered later, so it is not
        // reached.
        EXPECT_EQ(g_MQ.vSendMessage(kMsg, nullptr), stop);
        EXPECT_EQ(log, "BA");
    }
}

TEST(CvMessageQueryTest, UnregisteringFromOneOfTwoMessages) {
    std::string log;
    Recorder a('A', log);
    g_MQ.RegisterQueryProcessor(&a, kMsg, 100);
    g_MQ.RegisterQueryProcessor(&a, kOther, 100);
    // False here does not mean failure: A is off kMsg but still registered for kOther. The call
    // returns true once no registration is left, as below, where -1 stands in place of a single
    // message.
    EXPECT_FALSE(g_MQ.UnregisterQueryProcessor(&a, kMsg));
    EXPECT_TRUE(a.IsRegistered());
    g_MQ.vSendMessage(kMsg, nullptr);
    g_MQ.vSendMessage(kOther, nullptr);
    EXPECT_EQ(log, "A*");
    EXPECT_TRUE(g_MQ.UnregisterQueryProcessor(&a, static_cast<UINT>(-1)));
    EXPECT_FALSE(a.IsRegistered());
    g_MQ.vSendMessage(kOther, nullptr);
    EXPECT_EQ(log, "A*");
}

TEST(CvMessageQueryTest, AProcessorMaySendFromItsHandler) {
    std::string log;
    Recorder a('A', log), d('D', log), c('C', log);
    a.m_action = [&] { g_MQ.vSendMessage(kOther, nullptr); };
    g_MQ.RegisterQueryProcessor(&a, kMsg, 10);
    g_MQ.RegisterQueryProcessor(&c, kMsg, 20);
    g_MQ.RegisterQueryProcessor(&d, kOther, 10);
    g_MQ.vSendMessage(kMsg, nullptr);
    // The inner send runs to its end before the outer one goes on: A, then D with kOther, then C.
    EXPECT_EQ(log, "AD*C");
}

TEST(CvMessageQueryTest, ChangesDuringASend) {
    std::string log;
    Recorder a('A', log), b('B', log);
    auto c = std::make_unique<Recorder>('C', log);
    Recorder late('L', log);
    // A destroys C and registers L while the send runs: C is not called, L only from the next send.
    a.m_action = [&] {
        // The check makes this happen in the first send only; later c is null, and L is not
        // registered a second time.
        if (c) {
            c.reset();
            g_MQ.RegisterQueryProcessor(&late, kMsg, 100);
        }
    };
    g_MQ.RegisterQueryProcessor(&a, kMsg, 10);
    g_MQ.RegisterQueryProcessor(&b, kMsg, 20);
    g_MQ.RegisterQueryProcessor(c.get(), kMsg, 30);
    g_MQ.vSendMessage(kMsg, nullptr);
    EXPECT_EQ(log, "AB");
    g_MQ.vSendMessage(kMsg, nullptr);
    // The second send adds "ABL": L has rank 100 and comes after A and B.
    EXPECT_EQ(log, "ABABL");

    // A processor that takes itself off still finishes its own call.
    log.clear();
    b.m_action = [&] { g_MQ.UnregisterQueryProcessor(&b, kMsg); };
    g_MQ.vSendMessage(kMsg, nullptr);
    g_MQ.vSendMessage(kMsg, nullptr);
    // The first send still gives "ABL" although B leaves during its own call; the second gives
    // "AL".
    EXPECT_EQ(log, "ABLAL");
}

TEST(CvMessageQueryTest, DestroyingABusTakesItsProcessorsOff) {
    std::string log;
    Recorder a('A', log);
    {
        CvMessageQuery bus;
        bus.RegisterQueryProcessor(&a, kMsg, 100);
        EXPECT_EQ(bus.vSendMessage(kMsg, nullptr), CvMessageQueryProcessor::rProcessed);
        EXPECT_TRUE(a.IsRegistered());
    }
    // The processor outlives the bus here, so the bus must clear the registration, or A would go
    // on counting as registered with a destroyed object.
    EXPECT_FALSE(a.IsRegistered());
    EXPECT_EQ(log, "A");
}

} // namespace
