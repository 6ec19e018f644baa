#pragma once
// The layer's clock. Everything that reads the time (tick counts, the date, timers, Sleep, waits and
// lock time-outs) reads it here, so a test can switch the whole process to a manual clock that only
// moves when told to (AdvanceClock).

#include "platform/base/Types.h"

constexpr DWORD INFINITE = 0xFFFFFFFF;

// Milliseconds since start-up; the 32-bit count wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTimeAsFileTime(FILETIME* lpSystemTimeAsFileTime);

// Conversions between the forms; fail with ERROR_INVALID_PARAMETER outside 1601..30827 or for
// parts that form no date.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);
// Local time is the clock's: the system time zone, or the manual clock's fixed offset.
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, FILETIME* lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, FILETIME* lpFileTime);

// With the manual clock, Sleep on the thread that drives the clock moves the clock on by the time
// slept; on any other thread it waits until the clock has moved that far.
void Sleep(DWORD dwMilliseconds);

namespace platform {

// "Now" as the tick count (GetTickCount64) and as UTC milliseconds since 1970-01-01.
ULONGLONG ClockTickMs();
LONGLONG ClockUnixTimeMs();
// Local time minus UTC, in minutes, at the given UTC instant.
LONG ClockUtcOffsetMinutes(LONGLONG unixTimeMs);

// UTC milliseconds since 1970 <-> FILETIME (100 ns units since 1601).
ULONGLONG UnixTimeMsToFileTimeValue(LONGLONG unixTimeMs);
LONGLONG FileTimeValueToUnixTimeMs(ULONGLONG fileTime);

// Switches the process to a manual clock: the local date and time start at localStart, the tick count
// at startTick, and local time is UTC plus utcOffsetMinutes. The calling thread drives the clock.
void UseManualClock(const SYSTEMTIME& localStart, ULONGLONG startTick = 0, LONG utcOffsetMinutes = 0);
// Back to the system's clock (ticks since boot, the system's date and time zone).
void UseSystemClock();
bool IsManualClock();
// Moves the manual clock on (nothing happens with the system clock) and tells the listeners.
void AdvanceClock(ULONGLONG ms);

// Called on the thread that moved the clock, after each change of the manual clock (AdvanceClock,
// Sleep on the driving thread, switching clocks), with the new tick count. A listener must not block.
typedef void (*ClockListener)(void* context, ULONGLONG nowTick);
// Returns an id for RemoveClockListener. After RemoveClockListener returns, the listener is not
// running on another thread and is not called again.
int AddClockListener(ClockListener listener, void* context);
void RemoveClockListener(int id);

} // namespace platform
