// The translation server's requests against a small HTTP server on 127.0.0.1 run by the test: the
// list checked by its checksum, downloads, and servers that stall or send too much.

#include "pelmarlib/config/TrServerExchange.h"

#include "platform/win/msg/EventLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/pelmarlib/config/TrTestServer.h"

namespace {

using trtest::LocalServer;

// The translation worker's side: every transfer runs on a thread of its own.
trserver::RESULT GetOnWorker(const CString& url, const trserver::LIMITS& limits,
                             const trserver::Progress& onBlock = nullptr,
                             const trserver::Cancelled& isCancelled = nullptr) {
    // Done on the test's thread, before the worker starts.
    EXPECT_TRUE(platform::EnsureGuiApplication());
    trserver::RESULT result;
    std::thread worker([&] { result = trserver::Get(url, limits, onBlock, isCancelled); });
    // The lambda holds references to locals, so the thread must end before this function returns.
    // After the join, the result and whatever the callbacks stored can be read without a lock.
    worker.join();
    return result;
}

// "123456789" is the CRC-32 check text: its CRC is CBF43926, so the list checksum is its
// complement as a signed number.
const char kValidList[] = "@webtr.1.0\n12345\n6789\n@873187033";

// The checksum covers the lines joined without line feeds: "12345" and "6789" give "123456789".
// The complement of CBF43926 is 340BC6D9, or 873187033. In the case with header and checksum only,
// -1 is the right sum for no data, since the CRC is 0 there, yet a list without lines is still
// refused.
TEST(TrServerExchange, TheListIsCheckedByItsHeaderAndChecksum) {
    struct Case {
        const char* name;
        std::string reply;
        bool valid;
    } cases[] = {
        {"valid", kValidList, true},
        {"trailing line feed", std::string(kValidList) + "\n", true},
        {"carriage returns", "@webtr.1.0\r\n12345\r\n6789\r\n@873187033", false},
        {"header and checksum only", "@webtr.1.0\n@-1", false},
        {"wrong header", "@webtr.2.0\n12345\n6789\n@873187033", false},
        {"wrong checksum", "@webtr.1.0\n12345\n6789\n@873187034", false},
        {"checksum not a number", "@webtr.1.0\n12345\n6789\n@87318x", false},
        {"cut off", "@webtr.1.0\n12345\n67", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        CStringArray lines;
        EXPECT_EQ(trserver::ParseList(c.reply, lines) != FALSE, c.valid) << c.name;
        if (c.valid) {
            ASSERT_EQ(lines.GetSize(), 2) << c.name;
            EXPECT_EQ(lines[0], CString(u"12345"));
            EXPECT_EQ(lines[1], CString(u"6789"));
        } else {
            // A refused list must leave no lines behind, not even those read before the error was
            // found.
            EXPECT_EQ(lines.GetSize(), 0) << c.name;
        }
    }
}

TEST(TrServerExchange, RequestsAndLocalNamesKeepTheFileNameAsData) {
    // The file name ends at the bar; the rest of the line is dropped.
    const CString line = u"Russian.default.Main_texts.lng|ignored";
    EXPECT_EQ(trserver::FileNameOfLine(line), CString(u"Russian.default.Main_texts.lng"));
    EXPECT_EQ(trserver::ListRequest(u"http://h/tr?a=1"), CString(u"http://h/tr?a=1&svc=translate"));
    // The ampersand and the equals sign become %26 and %3D, so a file name cannot add a second svc
    // parameter to the request.
    EXPECT_EQ(trserver::DownloadRequest(u"http://h/tr?a=1", u"a b&svc=x.lng|z"),
              CString(u"http://h/tr?a=1&svc=download&file=a%20b%26svc%3Dx.lng"));
    const CString local = trserver::LocalDownloadPath(u"C:\\tmp", u"T1", u"..\\..\\evil/../x.lng");
    // The folder, the separator and "T1_" make exactly 10 characters. The rest must hold no
    // separator of either kind, which keeps the file directly in that folder whatever the server
    // calls it.
    EXPECT_EQ(local.Left(10), CString(u"C:\\tmp\\T1_"));
    EXPECT_EQ(local.Mid(10).Find(u'\\'), -1) << local.ToUtf8();
    EXPECT_EQ(local.Mid(10).Find(u'/'), -1) << local.ToUtf8();
}

TEST(TrServerExchange, FetchesTheListAndAFileFromALocalServer) {
    LocalServer server;
    server.listBody = kValidList;
    std::vector<long long> progress;
    trserver::RESULT list = GetOnWorker(trserver::ListRequest(server.Address("/tr?lang=ru")),
                                        trserver::kListLimits, [&](long long n) {
                                            // Runs on the worker thread while the test waits in
                                            // the join, so the vector needs no lock.
                                            progress.push_back(n);
                                            return true;
                                        });
    ASSERT_EQ(list.status, trserver::FETCH::ok) << list.sError.ToUtf8();
    EXPECT_EQ(list.body, kValidList);
    ASSERT_FALSE(progress.empty());
    // Progress is a running total, so its last value is the size of the whole reply. The 1 taken
    // off is the terminating zero that sizeof counts.
    EXPECT_EQ(progress.back(), static_cast<long long>(sizeof kValidList - 1));
    CStringArray lines;
    ASSERT_TRUE(trserver::ParseList(list.body, lines));

    // The first line of the list, "12345", serves as the file name to fetch.
    trserver::RESULT file = GetOnWorker(trserver::DownloadRequest(server.Address("/tr?lang=ru"), lines[0]),
                                        trserver::kFileLimits);
    ASSERT_EQ(file.status, trserver::FETCH::ok) << file.sError.ToUtf8();
    EXPECT_EQ(file.body, "file bytes\n");
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The address already has a query, so further parameters are joined with an ampersand. The
    // second request repeats lang=ru because it is built from the same address.
    EXPECT_EQ(requests[0], "GET /tr?lang=ru&svc=translate HTTP/1.1");
    EXPECT_EQ(requests[1], "GET /tr?lang=ru&svc=download&file=12345 HTTP/1.1");

    // The caller may stop a transfer after any block.
    trserver::RESULT cancelled = GetOnWorker(trserver::ListRequest(server.Address("/tr?x=1")),
                                             trserver::kListLimits, [](long long) { return false; });
    EXPECT_EQ(cancelled.status, trserver::FETCH::cancelled);
    // What had arrived before the stop is not handed to the caller.
    EXPECT_TRUE(cancelled.body.empty());
}

// Each way to fail has a status of its own, so the checks can tell a silent server from an
// oversized reply, a bad address or a refused connection.
TEST(TrServerExchange, StallingFloodingAndBadAddressesEndWithAnError) {
    LocalServer server;
    const trserver::LIMITS shortLimits{64 * 1024, 300, 5000};
    const auto started = std::chrono::steady_clock::now();
    trserver::RESULT stalled = GetOnWorker(server.Address("/stall?x=1"), shortLimits);
    EXPECT_EQ(stalled.status, trserver::FETCH::stalled);
    // Measured on the real clock, because the status alone would not show how long the caller was
    // kept waiting.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));

    // A caller that no longer wants the reply ends a stalled transfer long before its limit.
    std::atomic<int> asked{0};
    // Both time limits are 600000 here, so the callback is what ends this transfer. It answers
    // false twice and true on the third call.
    trserver::RESULT dropped = GetOnWorker(server.Address("/stall?x=2"), {64 * 1024, 600000, 600000}, nullptr,
                                           [&] { return ++asked > 2; });
    EXPECT_EQ(dropped.status, trserver::FETCH::cancelled);
    // Exactly 3 shows that the callback is not asked again once it has said yes.
    EXPECT_EQ(asked.load(), 3);

    trserver::RESULT flooded = GetOnWorker(server.Address("/flood?x=1"), shortLimits);
    EXPECT_EQ(flooded.status, trserver::FETCH::tooLarge);
    // The part received before the size limit was reached is dropped.
    EXPECT_TRUE(flooded.body.empty());

    // Addresses with the ftp and file schemes end like text that is no address at all.
    for (const char16_t* address : {u"ftp://127.0.0.1/x", u"file:///etc/passwd", u"not an address", u""})
        EXPECT_EQ(GetOnWorker(address, shortLimits).status, trserver::FETCH::badAddress)
            << CString(address).ToUtf8();

    // Nothing is expected to listen on port 1, so the address is well formed and the failure comes
    // from connecting. The caller must also get a text to show.
    trserver::RESULT refused = GetOnWorker(u"http://127.0.0.1:1/tr?x=1", shortLimits);
    EXPECT_EQ(refused.status, trserver::FETCH::connectError);
    EXPECT_FALSE(refused.sError.IsEmpty());
}

// The local server plays the proxy here, named by the http_proxy variable of the environment.
TEST(TrServerExchange, TheSystemsProxyCarriesTheRequest) {
    LocalServer proxy;
    proxy.listBody = kValidList;
    const std::string proxyAddress = CString(proxy.Address("")).ToUtf8();
    ::setenv("http_proxy", proxyAddress.c_str(), 1);
    // Names under .invalid are reserved and never resolve, so the reply can come only through the
    // proxy.
    trserver::RESULT list = GetOnWorker(trserver::ListRequest(u"http://translations.example.invalid/tr?x=1"),
                                        trserver::kListLimits);
    ::unsetenv("http_proxy");
    // The checks wait until the variable is removed: a failed ASSERT leaves the function at once,
    // and the setting would carry over into later tests.
    ASSERT_EQ(list.status, trserver::FETCH::ok) << list.sError.ToUtf8();
    EXPECT_EQ(list.body, kValidList);
    const std::vector<std::string> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // A proxy is sent the full address in the request line, where a direct request has just the
    // path and query.
    EXPECT_EQ(requests[0], "GET http://translations.example.invalid/tr?x=1&svc=translate HTTP/1.1");
}

} // namespace
