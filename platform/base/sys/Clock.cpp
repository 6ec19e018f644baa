/*
 * Supplies tick counts, wall time and Win32 time conversions from either the system clocks or a
 * manual clock that moves only when told to. One mutex-guarded ClockState selects the source; in
 * manual mode wall time is derived from the tick count, so the two move together. Switching or
 * advancing the clock changes the state, releases its lock and then calls the registered
 * listeners. Conversions between SYSTEMTIME and FILETIME pass through milliseconds since 1970,
 * negative for earlier dates.
 */
#include "platform/base/sys/Clock.h"

#include <climits>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/sys/ClockWait.h"
#include "platform/base/sys/LastError.h"

namespace platform {

namespace {

constexpr LONGLONG kMsPerDay = 86400000;
constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ULL; // 1970-01-01 in 100 ns since 1601
constexpr LONGLONG kMinYear = 1601;
constexpr LONGLONG kMaxYear = 30827;

// The mutex guards all the other fields. It is not recursive, so it must be released before
// anything that reads the clock is called, listeners included.
struct ClockState {
    std::mutex mutex;
    bool manual = false;
    ULONGLONG tick = 0;      // the manual tick count now
    ULONGLONG startTick = 0; // the tick count at startUnixMs
    // In UTC; UseManualClock has already taken the offset off the local start time.
    LONGLONG startUnixMs = 0;
    LONG offsetMinutes = 0;
    // The thread that last called UseManualClock. Sleep on this thread advances the clock instead
    // of waiting.
    std::thread::id driver;
};

// A function-local static is built on first use, so the clock also works when called during the
// start-up of other static objects.
ClockState& State() {
    static ClockState state;
    return state;
}

struct ListenerEntry {
    int id;
    ClockListener listener;
    void* context;
};

// Two locks with separate jobs: mutex guards the list for short moments, notifying covers the
// calls themselves. A round takes notifying first and mutex inside it, so code holding mutex must
// not wait for notifying.
struct Listeners {
    std::mutex mutex;
    std::recursive_mutex notifying; // held for a whole round, so removal can wait for it
    std::vector<ListenerEntry> entries;
    int nextId = 1;
};

Listeners& ListenerTable() {
    static Listeners table;
    return table;
}

// Calls the listeners in the order they were added, without holding the list lock, so a listener
// may add or remove entries. One added during a round is first called in the next.
void NotifyListeners(ULONGLONG now) {
    Listeners& t = ListenerTable();
    std::lock_guard<std::recursive_mutex> round(t.notifying);
    std::vector<ListenerEntry> snapshot;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        snapshot = t.entries;
    }
    for (const ListenerEntry& e : snapshot) {
        // The snapshot may be out of date: an earlier listener in this round, or another thread,
        // may have removed this entry, and its context may be gone with it.
        bool present = false;
        {
            std::lock_guard<std::mutex> lock(t.mutex);
            for (const ListenerEntry& x : t.entries) {
                present = present || x.id == e.id;
            }
        }
        if (present) {
            e.listener(e.context, now);
        }
    }
}

// Milliseconds since boot. CLOCK_BOOTTIME also counts time spent suspended, and setting the wall
// clock does not move it.
ULONGLONG SystemTick() {
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000 + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}

LONGLONG SystemUnixMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<LONGLONG>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Rounds towards minus infinity where C++ division rounds towards zero, so times before 1970 land
// in the right day: -1 ms is in day -1, not day 0.
LONGLONG FloorDiv(LONGLONG a, LONGLONG b) {
    LONGLONG q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
LONGLONG DaysFromCivil(LONGLONG y, unsigned m, unsigned d) {
    // Counts years from March, which puts the leap day at the end of the year; January and
    // February belong to the year before.
    y -= m <= 2;
    const LONGLONG era = FloorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years, and 719468 moves day 0 to 1970-01-01. For that
    // date y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG z, LONGLONG& y, unsigned& m, unsigned& d) {
    z += 719468;
    const LONGLONG era = FloorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365; without them the last days of
    // a leap cycle would count as the next year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<LONGLONG>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March as 0, so 10 and 11 are January and February, which the next line
    // moves into the following calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

bool IsLeap(LONGLONG y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, as it indexes the table. SystemTimeToUnixMs checks it before calling.
unsigned DaysInMonth(LONGLONG y, unsigned m) {
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Splits off whole days by floor division, so the rest is never negative: -1 ms becomes 1969-12-31
// 23:59:59.999.
void UnixMsToSystemTime(LONGLONG ms, SYSTEMTIME& st) {
    const LONGLONG days = FloorDiv(ms, kMsPerDay);
    LONGLONG rest = ms - days * kMsPerDay;
    LONGLONG y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    // days % 7 can be as low as -6, and adding 11 keeps the sum positive. Day 0 gives 4, Thursday
    // with Sunday as 0; day -1 gives 3.
    st.wDayOfWeek = static_cast<WORD>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    st.wHour = static_cast<WORD>(rest / 3600000);
    rest %= 3600000;
    st.wMinute = static_cast<WORD>(rest / 60000);
    rest %= 60000;
    st.wSecond = static_cast<WORD>(rest / 1000);
    st.wMilliseconds = static_cast<WORD>(rest % 1000);
}

// Refuses dates that do not exist, such as 30 February, and leaves ms untouched then. wDayOfWeek
// is ignored.
bool SystemTimeToUnixMs(const SYSTEMTIME& st, LONGLONG& ms) {
    if (st.wYear < kMinYear || st.wYear > kMaxYear || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999) {
        return false;
    }
    ms = DaysFromCivil(st.wYear, st.wMonth, st.wDay) * kMsPerDay + st.wHour * 3600000LL +
         st.wMinute * 60000LL + st.wSecond * 1000LL + st.wMilliseconds;
    return true;
}

ULONGLONG FileTimeValue(const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void SetFileTimeValue(FILETIME& ft, ULONGLONG v) {
    ft.dwLowDateTime = static_cast<DWORD>(v);
    ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
}

} // namespace

ULONGLONG ClockTickMs() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.manual ? s.tick : SystemTick();
}

LONGLONG ClockUnixTimeMs() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.manual) {
        // Wall time is the start plus the ticks passed since, so AdvanceClock moves both by the
        // same amount.
        return s.startUnixMs + static_cast<LONGLONG>(s.tick - s.startTick);
    }
    return SystemUnixMs();
}

// Minutes to add to UTC to get local time. The manual clock has one fixed offset; the system
// clock's depends on the instant asked about, so daylight saving at that time counts. A failed
// lookup gives 0.
LONG ClockUtcOffsetMinutes(LONGLONG unixTimeMs) {
    {
        ClockState& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.manual) {
            return s.offsetMinutes;
        }
    }
    time_t t = static_cast<time_t>(FloorDiv(unixTimeMs, 1000));
    struct tm local {};
    if (::localtime_r(&t, &local) == nullptr) {
        return 0;
    }
    return static_cast<LONG>(local.tm_gmtoff / 60);
}

// One millisecond is 10000 units of 100 ns. The sum is signed so that times between 1601 and 1970,
// which are negative here, come out right.
ULONGLONG UnixTimeMsToFileTimeValue(LONGLONG unixTimeMs) {
    return static_cast<ULONGLONG>(static_cast<LONGLONG>(kFileTimeUnixEpoch) + unixTimeMs * 10000);
}

LONGLONG FileTimeValueToUnixTimeMs(ULONGLONG fileTime) {
    // Parts of a millisecond are rounded down, also before 1970.
    return FloorDiv(static_cast<LONGLONG>(fileTime) - static_cast<LONGLONG>(kFileTimeUnixEpoch), 10000);
}

void UseManualClock(const SYSTEMTIME& localStart, ULONGLONG startTick, LONG utcOffsetMinutes) {
    LONGLONG localMs = 0;
    if (!SystemTimeToUnixMs(localStart, localMs)) {
        // An invalid start time falls back to 1970-01-01 00:00 local time.
        localMs = 0;
    }
    ClockState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.manual = true;
        s.tick = startTick;
        s.startTick = startTick;
        // Local to UTC: a start at 12:00 with an offset of 180 minutes is 09:00 UTC.
        s.startUnixMs = localMs - static_cast<LONGLONG>(utcOffsetMinutes) * 60000;
        s.offsetMinutes = utcOffsetMinutes;
        s.driver = std::this_thread::get_id();
    }
    NotifyListeners(startTick);
}

void UseSystemClock() {
    ClockState& s = State();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.manual) {
            return;
        }
        s.manual = false;
    }
    // The tick count can jump either way here, since manual ticks bear no relation to the time
    // since boot. Listeners get the new value.
    NotifyListeners(SystemTick());
}

bool IsManualClock() {
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.manual;
}

// Does nothing while the system clock is in use. Any thread may call it; the listeners run on the
// calling thread before it returns.
void AdvanceClock(ULONGLONG ms) {
    ClockState& s = State();
    ULONGLONG now;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.manual) {
            return;
        }
        s.tick += ms;
        now = s.tick;
    }
    NotifyListeners(now);
}

int AddClockListener(ClockListener listener, void* context) {
    Listeners& t = ListenerTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    const int id = t.nextId++;
    t.entries.push_back({id, listener, context});
    return id;
}

// Once this returns, the listener is not running on another thread and will not be called again,
// so its context can be freed. The caller must not hold a lock that a listener needs, or the wait
// below never ends. From inside a listener the recursive lock lets it return at once, with that
// round still going on.
void RemoveClockListener(int id) {
    Listeners& t = ListenerTable();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        for (auto it = t.entries.begin(); it != t.entries.end(); ++it) {
            if (it->id == id) {
                t.entries.erase(it);
                break;
            }
        }
    }
    // Let a round that is calling the listener on another thread finish.
    std::lock_guard<std::recursive_mutex> round(t.notifying);
}

} // namespace platform

// Keeps the low 32 bits, so it wraps to 0 about every 49.7 days; differences taken as DWORD stay
// right across one wrap.
DWORD GetTickCount() {
    return static_cast<DWORD>(platform::ClockTickMs());
}

ULONGLONG GetTickCount64() {
    return platform::ClockTickMs();
}

void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime != nullptr) {
        platform::UnixMsToSystemTime(platform::ClockUnixTimeMs(), *lpSystemTime);
    }
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime != nullptr) {
        // The time is read once and used for both the offset and the result, so the two belong to
        // the same instant.
        const LONGLONG utc = platform::ClockUnixTimeMs();
        platform::UnixMsToSystemTime(utc + platform::ClockUtcOffsetMinutes(utc) * 60000LL, *lpSystemTime);
    }
}

void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime) {
    if (lpSystemTimeAsFileTime != nullptr) {
        platform::SetFileTimeValue(*lpSystemTimeAsFileTime,
                                   platform::UnixTimeMsToFileTimeValue(platform::ClockUnixTimeMs()));
    }
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    // A set top bit would make the count negative as a signed 64-bit value, so it is refused.
    if (lpFileTime == nullptr || lpSystemTime == nullptr || (lpFileTime->dwHighDateTime & 0x80000000u) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG v = platform::FileTimeValue(*lpFileTime);
    SYSTEMTIME st;
    platform::UnixMsToSystemTime(platform::FileTimeValueToUnixTimeMs(v), st);
    // Counts with a clear top bit reach into the year 30828, which still fits a WORD, so the year
    // tested here has not been cut.
    if (st.wYear > platform::kMaxYear) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpSystemTime = st;
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime) {
    LONGLONG ms = 0;
    if (lpSystemTime == nullptr || lpFileTime == nullptr ||
        !platform::SystemTimeToUnixMs(*lpSystemTime, ms)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::SetFileTimeValue(*lpFileTime, platform::UnixTimeMsToFileTimeValue(ms));
    return TRUE;
}

// Shifts the 100 ns count directly instead of going through milliseconds, so no precision is lost.
// The input is read before the output is written, so both pointers may name the same object.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime) {
    if (lpFileTime == nullptr || lpLocalFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG v = platform::FileTimeValue(*lpFileTime);
    // File times are signed 64-bit counts: 2^63 and above name no instant.
    if (v > static_cast<ULONGLONG>(LLONG_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONGLONG offset = platform::ClockUtcOffsetMinutes(platform::FileTimeValueToUnixTimeMs(v));
    LONGLONG local = 0;
    // A minute is 600000000 units of 100 ns. A result past the signed range, or before 1601, is
    // refused.
    if (__builtin_add_overflow(static_cast<LONGLONG>(v), offset * 600000000LL, &local) || local < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::SetFileTimeValue(*lpLocalFileTime, static_cast<ULONGLONG>(local));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, FILETIME* lpFileTime) {
    if (lpLocalFileTime == nullptr || lpFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG v = platform::FileTimeValue(*lpLocalFileTime);
    if (v > static_cast<ULONGLONG>(LLONG_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The offset that applies at the instant the local time names.
    LONGLONG offset = platform::ClockUtcOffsetMinutes(platform::FileTimeValueToUnixTimeMs(v));
    // The first lookup treats local time as UTC, which can pick the wrong side of a clock change.
    // If a zone goes from +120 to +180 at 01:00 UTC, local 02:30 first gives 180; 02:30 less 180
    // minutes is 23:30 UTC the day before, where the offset is 120, and the result is 00:30 UTC.
    offset = platform::ClockUtcOffsetMinutes(platform::FileTimeValueToUnixTimeMs(v) - offset * 60000);
    LONGLONG utc = 0;
    if (__builtin_sub_overflow(static_cast<LONGLONG>(v), offset * 600000000LL, &utc) || utc < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    platform::SetFileTimeValue(*lpFileTime, static_cast<ULONGLONG>(utc));
    return TRUE;
}

void Sleep(DWORD dwMilliseconds) {
    if (dwMilliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    {
        platform::ClockState& s = platform::State();
        std::unique_lock<std::mutex> lock(s.mutex);
        // Both fields are read under one lock, so a switch of clock cannot fall between the two
        // tests.
        if (s.manual && s.driver == std::this_thread::get_id()) {
            // Nobody else moves the clock: the time slept passes at once.
            lock.unlock();
            // Takes the state mutex itself, which is why the lock was given up first. Listeners
            // run inside this call.
            platform::AdvanceClock(dwMilliseconds);
            return;
        }
    }
    // Other threads come here under either clock and do not move it. The predicate is never true,
    // which leaves the deadline to end the wait.
    std::mutex mutex;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(mutex);
    platform::WaitUntilTick(cv, lock, platform::DeadlineAfter(dwMilliseconds), [] { return false; });
}
