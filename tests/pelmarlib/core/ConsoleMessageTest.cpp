/*
 * Runs the console message writer against a manual clock and a temporary file, so that each
 * expected line is fixed down to its times and bytes. The fixture sets clock and sink before each
 * test and undoes both afterwards. A test writes its messages, then reads the file back through
 * Lines() and compares.
 */
#include "pelmarlib/core/ConsoleMessage.h"

#include "platform/base/sys/Clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class ConsoleMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseManualClock(SYSTEMTIME{2026, 12, 4, 17, 9, 0, 0, 0}, 5000);
        console_detail::Reset();
        m_pFile = std::tmpfile();
        console_detail::SetSink(m_pFile);
    }
    void TearDown() override {
        // The console lets go of the file before fclose, so it never holds a closed one.
        console_detail::SetSink(nullptr);
        console_detail::Reset();
        std::fclose(m_pFile);
        platform::UseSystemClock();
    }
    // The lines written so far, as bytes.
    std::vector<std::string> Lines() {
        std::fflush(m_pFile);
        std::rewind(m_pFile);
        std::vector<std::string> lines(1);
        for (int c = std::fgetc(m_pFile); c != EOF; c = std::fgetc(m_pFile)) {
            if (c == '\n')
                lines.emplace_back();
            else
                lines.back() += static_cast<char>(c);
        }
        // Each '\n' opens a new entry, so text that ends in one leaves an empty last entry,
        // dropped here.
        lines.pop_back();
        return lines;
    }
    std::FILE* m_pFile = nullptr;
};

TEST_F(ConsoleMessageTest, LinesCarryElapsedAndAbsoluteTimesAndMarkPausesAndBursts) {
    ConsoleMessage(u"start %s", u"x"); // after more than a second: the separator first
    platform::AdvanceClock(2);
    ConsoleMessage(7); // within 5 ms
    platform::AdvanceClock(300);
    ConsoleMessage(u"%d rows", 12);
    platform::AdvanceClock(1500);
    ConsoleMessage(u"later");
    // The first column is the time since the previous line, the second the running clock: 5000,
    // 5002, 5302, 6802. Gaps of 5000 and 1500 give a separator that carries the gap, and the
    // message after it shows 0; the gap of 300 gives none.
    const std::vector<std::string> expected = {
        "000005000:000005000 -----------------------------",
        "",
        "000000000:000005000   ---start x",
        "000000002:000005002   ---7",
        "000000300:000005302 12 rows",
        "000001500:000006802 -----------------------------",
        "",
        "000000000:000006802   ---later",
    };
    EXPECT_EQ(Lines(), expected);
}

TEST_F(ConsoleMessageTest, CyrillicIsWrittenInTheConsoleCodePage) {
    ConsoleMessage(u"Клиент");
    const std::vector<std::string> lines = Lines();
    // The clock starts at 5000, so a separator and an empty line come before the message, at index
    // 2.
    ASSERT_EQ(lines.size(), 3u);
    // "Клиент" in code page 866.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 6), std::string("\x8A\xAB\xA8\xA5\xAD\xE2"));
}

} // namespace
