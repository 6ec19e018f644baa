// The order of the engine's loads, with the engine's reports given in the orders that come about:
// the page asked for last is the page shown, whatever the engine drops or reports out of turn.

#include "platform/web/PageLoads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::web::PageLoads;

// A script of the engine's side: "ask X" (the host asks, what it loads is noted), "start X",
// "end X" / "fail X" (the engine reports). The loads the host issued, in order, and whether the
// page asked for last is shown at the end.
struct Played {
    std::vector<std::u16string> issued;
    bool shown = false;
};

Played Play(const std::vector<std::pair<std::string, std::u16string>>& script) {
    PageLoads loads;
    Played run;
    auto issue = [&](const std::u16string& url) {
        if (!url.empty())
            run.issued.push_back(url);
    };
    for (const auto& [what, url] : script) {
        if (what == "ask")
            issue(loads.Ask(url));
        else if (what == "navigate")
            issue(loads.Ask(url, false));
        else if (what == "start")
            loads.Started(url);
        else
            issue(loads.Ended(url, what == "end"));
    }
    run.shown = loads.Shown();
    return run;
}

TEST(PageLoadsTest, ThePageAskedForLastIsShownWhateverTheEngineReports) {
    const struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::u16string>> script;
        std::vector<std::u16string> issued;
        bool shown;
    } cases[] = {
        {"one page", {{"ask", u"p1"}, {"start", u"p1"}, {"end", u"p1"}}, {u"p1"}, true},
        {"a page asked for while one loads waits its turn",
         {{"ask", u"p1"}, {"start", u"p1"}, {"ask", u"p2"}, {"end", u"p1"}, {"start", u"p2"}, {"end", u"p2"}},
         {u"p1", u"p2"},
         true},
        {"of pages asked for while one loads only the last is loaded",
         {{"ask", u"p1"},
          {"ask", u"p2"},
          {"ask", u"p3"},
          {"start", u"p1"},
          {"end", u"p1"},
          {"start", u"p3"},
          {"end", u"p3"}},
         {u"p1", u"p3"},
         true},
        // The start page is loading when the engine reports the end of its own first empty document:
        // that is not the start page's end, and the page written next must not be dropped for it.
        {"the end of another page while ours loads is not ours",
         {{"ask", u"start"},
          {"start", u"start"},
          {"end", u"about:blank"},
          {"end", u"start"},
          {"ask", u"prompt"},
          {"start", u"prompt"},
          {"end", u"prompt"}},
         {u"start", u"prompt"},
         true},
        {"until ours ends nothing is shown",
         {{"ask", u"start"}, {"start", u"start"}, {"end", u"about:blank"}},
         {u"start"},
         false},
        // Asked for as the engine finished the page before, the load never began: the engine ended
        // the old page instead. It is asked for again.
        {"a dropped load is asked for again",
         {{"ask", u"p1"},
          {"start", u"p1"},
          {"end", u"p1"},
          {"ask", u"p2"},
          {"end", u"p1"},
          {"start", u"p2"},
          {"end", u"p2"}},
         {u"p1", u"p2", u"p2"},
         true},
        {"a load that failed is asked for again, the last page first",
         {{"ask", u"p1"},
          {"start", u"p1"},
          {"ask", u"p2"},
          {"fail", u"p1"},
          {"start", u"p2"},
          {"end", u"p2"}},
         {u"p1", u"p2"},
         true},
        {"a late end of a page shown before changes nothing",
         {{"ask", u"p1"}, {"start", u"p1"}, {"end", u"p1"}, {"end", u"p1"}},
         {u"p1"},
         true},
        {"a navigation ends with the page it was redirected to",
         {{"navigate", u"http://a"}, {"start", u"http://a"}, {"end", u"https://a/"}},
         {u"http://a"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Played run = Play(c.script);
        EXPECT_EQ(run.issued, c.issued);
        EXPECT_EQ(run.shown, c.shown);
    }
}

TEST(PageLoadsTest, AnEngineThatKeepsDroppingAPageIsTakenAtItsWord) {
    PageLoads loads;
    ASSERT_EQ(loads.Ask(u"p1"), u"p1");
    int asked = 1;
    for (int i = 0; i < 100 && loads.Loading(); ++i)
        asked += loads.Ended(u"other", true).empty() ? 0 : 1;
    EXPECT_EQ(asked, 1 + PageLoads::kMaxRetries);
    EXPECT_FALSE(loads.Loading());
    // The next page is loaded as usual.
    EXPECT_EQ(loads.Ask(u"p2"), u"p2");
    loads.Started(u"p2");
    EXPECT_TRUE(loads.Ended(u"p2", true).empty());
    EXPECT_TRUE(loads.Shown());
    EXPECT_TRUE(loads.IsOwn(u"p2"));
    EXPECT_FALSE(loads.IsOwn(u"p1"));
}

} // namespace
