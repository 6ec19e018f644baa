/*
 * Checks how the application passes notifications to the processors that asked for them. A
 * processor requests a pair of names, SendForNotify builds a key from the names it is given, and
 * OnForNotify runs for the processors registered under that key. Several tests change the
 * registrations from inside a delivery, by withdrawing, destroying, requesting again or sending
 * again, and compare the exact log of calls.
 */
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/app/CxNotifyProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

// Points to the running test's log from SetUp to TearDown and is null otherwise. OnForNotify uses
// it unchecked, so a delivery needs this fixture.
std::vector<std::string>* g_pLog = nullptr;

// Logs "name first/second" and runs what the test gives it on the next delivery.
class Processor : public CxNotifyProcessor {
public:
    explicit Processor(std::string name) : m_name(std::move(name)) {}
    std::function<void()> onNotify;

    void OnForNotify(LPCTSTR pszFirst, LPCTSTR pszSecond) override {
        g_pLog->push_back(m_name + " " + CString(pszFirst).ToUtf8() + "/" +
                          (pszSecond ? CString(pszSecond).ToUtf8() : std::string("(null)")));
        if (onNotify) {
            // The action is taken out and the member cleared before it runs, so a nested send that
            // reaches this processor again does not start it twice.
            auto action = std::move(onNotify);
            onNotify = nullptr;
            action();
        }
    }

private:
    std::string m_name;
};

class PelmarAppNotifyTest : public PelmarAppFixture {
protected:
    void SetUp() override {
        PelmarAppFixture::SetUp();
        g_pLog = &log;
    }
    void TearDown() override {
        g_pLog = nullptr;
        PelmarAppFixture::TearDown();
    }
    std::vector<std::string> log;
};

} // namespace

TEST_F(PelmarAppNotifyTest, KeysIgnoreCaseAndNamesArriveAsSent) {
    Processor a("a");
    a.RequestForNotify(u"SQL", u"clients");
    App().SendForNotify(u"sql", u"CLIENTS");
    App().SendForNotify(u"SQL", u"visits");        // nobody asked
    App().SendForNotify(u"SQL::clients", nullptr); // the key rule makes the same key
    App().SendForNotify(u"SQL", nullptr);
    // Both keys come to SQL::clients when case is ignored. Plain SQL with a null second name is a
    // different key and reaches nobody.
    EXPECT_EQ(log, (std::vector<std::string>{"a sql/CLIENTS", "a SQL::clients/(null)"}));
}

TEST_F(PelmarAppNotifyTest, EmptySecondNameStillHasTheSeparator) {
    Processor a("a");
    a.RequestForNotify(u"SHUTDOWN", u"");
    App().SendForNotify(u"SHUTDOWN", nullptr);
    App().SendForNotify(u"SHUTDOWN", u"");
    // An empty second name gives the key SHUTDOWN:: and a null one gives SHUTDOWN, so one of the
    // two sends arrives.
    EXPECT_EQ(log, (std::vector<std::string>{"a SHUTDOWN/"}));
}

TEST_F(PelmarAppNotifyTest, WithdrawingInsideTheCallSkipsNestedSendsAndIsGoneAfter) {
    Processor a("a"), b("b");
    a.RequestForNotify(u"SQL", u"T");
    b.RequestForNotify(u"SQL", u"T");
    // Delivery follows the processors' addresses, and which of the two lies lower is not fixed, so
    // the test works out who is called first.
    Processor* first = &a < &b ? &a : &b;
    first->onNotify = [&] {
        first->ClearForNotifyList();
        App().SendForNotify(u"SQL", u"nested");
        // Lower case on purpose: the key is the same, but the log can tell the nested send from
        // the outer one.
        App().SendForNotify(u"SQL", u"t");
    };
    App().SendForNotify(u"SQL", u"T");
    const std::string f = first == &a ? "a" : "b", s = first == &a ? "b" : "a";
    // The nested send reaches only the one still asking; the outer one goes on to it too.
    EXPECT_EQ(log, (std::vector<std::string>{f + " SQL/T", s + " SQL/t", s + " SQL/T"}));
    log.clear();
    App().SendForNotify(u"SQL", u"T");
    EXPECT_EQ(log, (std::vector<std::string>{s + " SQL/T"}));
}

TEST_F(PelmarAppNotifyTest, ProcessorDestroyedDuringDeliveryIsNotCalledAgain) {
    auto a = std::make_unique<Processor>("a");
    auto b = std::make_unique<Processor>("b");
    a->RequestForNotify(u"SQL", u"T");
    b->RequestForNotify(u"SQL", u"T");
    Processor* first = a.get() < b.get() ? a.get() : b.get();
    // Refers to the pointer that owns the second processor, so the reset inside the first delivery
    // destroys it before its turn.
    std::unique_ptr<Processor>& later = first == a.get() ? b : a;
    const std::string name = first == a.get() ? "a" : "b";
    first->onNotify = [&] { later.reset(); };
    App().SendForNotify(u"SQL", u"T");
    EXPECT_EQ(log, (std::vector<std::string>{name + " SQL/T"}));
    log.clear();
    App().SendForNotify(u"SQL", u"T");
    EXPECT_EQ(log, (std::vector<std::string>{name + " SQL/T"}));
}

TEST_F(PelmarAppNotifyTest, RequestingAgainDuringTheSendKeepsTheProcessor) {
    Processor a("a");
    a.RequestForNotify(u"SQL", u"T");
    a.onNotify = [&] {
        App().UnrequestForNotify(&a, u"SQL", u"T");
        App().RequestForNotify(&a, u"SQL", u"T");
    };
    App().SendForNotify(u"SQL", u"T");
    App().SendForNotify(u"SQL", u"T");
    // One entry per send: the new request neither gets lost nor causes a second call within the
    // same send.
    EXPECT_EQ(log, (std::vector<std::string>{"a SQL/T", "a SQL/T"}));
}

TEST_F(PelmarAppNotifyTest, ARepeatedRequestIsWithdrawnByOneDestruction) {
    {
        Processor a("a");
        a.RequestForNotify(u"SQL", u"T");
        // The same key in other case, so this adds no second registration and one delivery
        // follows.
        a.RequestForNotify(u"sql", u"t");
        App().SendForNotify(u"SQL", u"T");
        EXPECT_EQ(log.size(), 1u);
    }
    // A processor made afterwards at whatever address is not called for the old request.
    Processor b("b");
    App().SendForNotify(u"SQL", u"T");
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(PelmarAppNotifyTest, ProcessorsOutlivingTheApplicationAreLeftAlone) {
    Processor a("a");
    a.RequestForNotify(u"SQL", u"T");
    // The application goes first, while the request still stands. The new one starts with no
    // requests, so its send reaches nobody.
    m_app.reset();
    a.ClearForNotifyList(); // no application: nothing to withdraw from
    m_app = std::make_unique<CPelmarApp>();
    App().SendForNotify(u"SQL", u"T");
    EXPECT_TRUE(log.empty());
}
