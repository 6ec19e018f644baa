/*
 * Checks the platform clock in its manual mode, where time moves only when a test moves it, along
 * with the conversions between SYSTEMTIME and FILETIME. A test sets a date, a tick count and
 * sometimes an offset from UTC in minutes, then moves time with AdvanceClock or Sleep and reads it
 * back through the Win32-style calls. Threads that sleep or wait on a deadline are released by the
 * main thread advancing the clock. The clock is shared by the whole process, so the ManualClock
 * fixture returns to the system clock after each of its tests.
 */
#include "platform/base/sys/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/sys/ClockWait.h"
#include "platform/base/sys/LastError.h"

using namespace platform;

namespace {

// Nothing is checked here, so impossible dates can be built too. wDayOfWeek stays 0, and the
// conversion tests expect the right weekday to be worked out from the date.
SYSTEMTIME MakeTime(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s, WORD ms) {
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

// dow counts from Sunday as 0, so the 4 expected for 29 February 2024 is a Thursday.
void ExpectTime(const SYSTEMTIME& st, WORD y, WORD mo, WORD d, WORD dow, WORD h, WORD mi, WORD s, WORD ms) {
    EXPECT_EQ(st.wYear, y);
    EXPECT_EQ(st.wMonth, mo);
    EXPECT_EQ(st.wDay, d);
    EXPECT_EQ(st.wDayOfWeek, dow);
    EXPECT_EQ(st.wHour, h);
    EXPECT_EQ(st.wMinute, mi);
    EXPECT_EQ(st.wSecond, s);
    EXPECT_EQ(st.wMilliseconds, ms);
}

class ManualClock : public ::testing::Test {
protected:
    // Runs even when an ASSERT has left the test early, so a stopped clock can't leak into the
    // next test.
    void TearDown() override { UseSystemClock(); }
};

} // namespace

TEST_F(ManualClock, AdvancesTicksAndDateAndWrapsAt32Bits) {
    // 23:59:59.900 on the eve of a leap day, Moscow time, with the tick count just below 2^32.
    UseManualClock(MakeTime(2024, 2, 28, 23, 59, 59, 900), 0xFFFFFF00ull, 180);
    EXPECT_TRUE(IsManualClock());
    EXPECT_EQ(GetTickCount(), 0xFFFFFF00u);

    // 0x105 is 261 ms. The ticks go from 0xFFFFFF00 to 0x100000005, whose low 32 bits are 5, and
    // the date goes from 23:59:59.900 to 00:00:00.161 on 29 February. With the offset of 180
    // minutes UTC is still at 21:00 on the 28th.
    AdvanceClock(0x105);
    EXPECT_EQ(GetTickCount(), 5u);
    EXPECT_EQ(GetTickCount64(), 0x100000005ull);
    // Elapsed time across the wrap is still right in 32-bit arithmetic.
    EXPECT_EQ(GetTickCount() - 0xFFFFFF00u, 0x105u);

    SYSTEMTIME local, utc;
    GetLocalTime(&local);
    ExpectTime(local, 2024, 2, 29, 4, 0, 0, 0, 161);
    GetSystemTime(&utc);
    ExpectTime(utc, 2024, 2, 28, 3, 21, 0, 0, 161);

    FILETIME ft, localFt;
    GetSystemTimeAsFileTime(&ft);
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &localFt));
    SYSTEMTIME fromFile;
    ASSERT_TRUE(FileTimeToSystemTime(&localFt, &fromFile));
    ExpectTime(fromFile, 2024, 2, 29, 4, 0, 0, 0, 161);
    FILETIME back;
    // The same offset is added and taken away in whole 100 ns units, so the way back must give the
    // identical value in both halves.
    ASSERT_TRUE(LocalFileTimeToFileTime(&localFt, &back));
    EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);

    // Nothing moves on its own.
    EXPECT_EQ(GetTickCount64(), 0x100000005ull);
    UseSystemClock();
    EXPECT_FALSE(IsManualClock());
}

TEST(Clock, FileTimeConversions) {
    SYSTEMTIME epoch = MakeTime(1970, 1, 1, 0, 0, 0, 0);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&epoch, &ft));
    // A FILETIME counts 100 ns steps from 1601, split into two 32-bit halves; this is the count at
    // the start of 1970.
    EXPECT_EQ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, 116444736000000000ull);

    struct Case {
        SYSTEMTIME st;
        WORD dayOfWeek;
    } valid[] = {
        {MakeTime(1601, 1, 1, 0, 0, 0, 0), 1},         {MakeTime(1899, 12, 30, 12, 0, 0, 0), 6},
        {MakeTime(2000, 2, 29, 23, 59, 59, 999), 2},   {MakeTime(2038, 1, 19, 3, 14, 8, 0), 2},
        {MakeTime(30827, 12, 31, 23, 59, 59, 999), 5},
    };
    for (const Case& c : valid) {
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        SYSTEMTIME back;
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        ExpectTime(back, c.st.wYear, c.st.wMonth, c.st.wDay, c.dayOfWeek, c.st.wHour, c.st.wMinute,
                   c.st.wSecond, c.st.wMilliseconds);
    }
    // Each entry breaks one rule: a year before 1601, 29 February outside a leap year, month 13,
    // day 0, hour 24 and 1000 milliseconds.
    SYSTEMTIME invalid[] = {MakeTime(1600, 12, 31, 0, 0, 0, 0), MakeTime(2023, 2, 29, 0, 0, 0, 0),
                            MakeTime(2024, 13, 1, 0, 0, 0, 0),  MakeTime(2024, 1, 0, 0, 0, 0, 0),
                            MakeTime(2024, 1, 1, 24, 0, 0, 0),  MakeTime(2024, 1, 1, 0, 0, 0, 1000)};
    for (const SYSTEMTIME& st : invalid) {
        // Cleared on each pass, or the code left by the entry before would satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The top bit alone is 2^63, one past the largest signed 64-bit value.
    FILETIME tooLate{0, 0x80000000u};
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
}

TEST_F(ManualClock, SleepOnTheDrivingThreadMovesTheClock) {
    UseManualClock(MakeTime(2024, 5, 1, 10, 0, 0, 0), 1000);
    // No other thread moves the clock here, so a Sleep that waited for it would never return.
    // Instead it advances the clock itself, from 1000 to 1250, and the date moves by the same 250
    // ms.
    Sleep(250);
    EXPECT_EQ(GetTickCount64(), 1250u);
    SYSTEMTIME local;
    GetLocalTime(&local);
    EXPECT_EQ(local.wMilliseconds, 250);
}

TEST_F(ManualClock, SleepOnAnotherThreadWaitsForTheClock) {
    UseManualClock(MakeTime(2024, 5, 1, 10, 0, 0, 0), 0);
    std::atomic<bool> done{false};
    std::atomic<ULONGLONG> wokeAt{0};
    std::thread sleeper([&] {
        Sleep(1000);
        wokeAt = GetTickCount64();
        done = true;
    });
    // The sleeper can only return once the clock has moved past its deadline.
    while (!done) {
        // One big step wouldn't do: the deadline counts from the tick at which the sleeper calls
        // Sleep, which may come after several steps. If it starts at 300, it wakes at 1300 or
        // later, hence the check for at least 1000.
        AdvanceClock(100);
        std::this_thread::yield();
    }
    sleeper.join();
    EXPECT_GE(wokeAt.load(), 1000u);
}

TEST_F(ManualClock, WaitsEndByConditionOrByTimeOut) {
    UseManualClock(MakeTime(2024, 5, 1, 10, 0, 0, 0), 0);
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;

    // -1 means the waiter is still running, 0 that its time ran out and 1 that the condition was
    // met.
    std::atomic<int> result{-1};
    std::atomic<ULONGLONG> endedAt{0};
    std::thread waiter([&] {
        std::unique_lock<std::mutex> lock(m);
        result = WaitUntilTick(cv, lock, DeadlineAfter(500), [&] { return ready; }) ? 1 : 0;
        endedAt = GetTickCount64();
    });
    while (result == -1) {
        AdvanceClock(50);
        std::this_thread::yield();
    }
    // endedAt is written after result, so it may be read only once the thread has been joined.
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_GE(endedAt.load(), 500u);

    result = -1;
    std::thread waiter2([&] {
        std::unique_lock<std::mutex> lock(m);
        result = WaitUntilTick(cv, lock, DeadlineAfter(INFINITE), [&] { return ready; }) ? 1 : 0;
    });
    {
        // Setting ready under the mutex closes the gap between the waiter's test of it and its
        // going to sleep, so the notification can't be missed. The clock stands still here and the
        // deadline is infinite, so only the condition can end this wait.
        std::lock_guard<std::mutex> lock(m);
        ready = true;
    }
    cv.notify_all();
    waiter2.join();
    EXPECT_EQ(result.load(), 1);
}

TEST_F(ManualClock, ListenersHearEveryMoveUntilRemoved) {
    UseManualClock(MakeTime(2024, 5, 1, 10, 0, 0, 0), 10);
    std::vector<ULONGLONG> heard;
    int id = AddClockListener(
        [](void* ctx, ULONGLONG now) { static_cast<std::vector<ULONGLONG>*>(ctx)->push_back(now); }, &heard);
    AdvanceClock(5);
    Sleep(20);
    // Ticks run from 10 to 15 and then 35, with one call for each move; the step to 36 must go
    // unheard. The listener holds the address of heard, which is gone before TearDown runs.
    RemoveClockListener(id);
    AdvanceClock(1);
    EXPECT_EQ(heard, (std::vector<ULONGLONG>{15, 35}));
}

// With an offset of 180 minutes, going to local time adds and going to UTC subtracts, so each end
// of the range fails in one direction only.
TEST_F(ManualClock, LocalFileTimeConversionsRefuseTimesOutOfRange) {
    UseManualClock(MakeTime(2024, 1, 1, 12, 0, 0, 0), 0, 180);
    struct Case {
        ULONGLONG value;
        bool toLocal;
        bool toUtc;
    } cases[] = {
        {0x8000000000000000ull, false, false}, // 2^63: not a signed file time
        {0xFFFFFFFFFFFFFFFFull, false, false},
        {0x7FFFFFFFFFFFFFFFull, false, true}, // the last instant has no later local time
        {0, true, false},                     // 1601 has no earlier universal time
        {116444736000000000ull, true, true},
    };
    for (const Case& c : cases) {
        FILETIME in, out;
        in.dwLowDateTime = static_cast<DWORD>(c.value);
        in.dwHighDateTime = static_cast<DWORD>(c.value >> 32);
        SetLastError(0);
        EXPECT_EQ(FileTimeToLocalFileTime(&in, &out) != FALSE, c.toLocal) << c.value;
        // Checked before the second conversion, which could set an error code of its own.
        if (!c.toLocal) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        }
        EXPECT_EQ(LocalFileTimeToFileTime(&in, &out) != FALSE, c.toUtc) << c.value;
    }
}
