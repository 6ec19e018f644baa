#pragma once
// The change watch: tells every workstation which tables changed. Connections mark the tables their
// statements change; a 10 ms thread timer on the user-interface thread raises the tables' counters
// in `watchdog` five ticks after the last mark and polls the counters every 200 ticks, announcing
// each changed table on the notification bus as "SQL" with the table's upper-case name. With no mark
// waiting the timer fires once for the ticks to the next poll, so an idle program is not woken.

#include "pelmarlib/core/CCriticalSectionX.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CxMySQL;

class CxMySQLWatch {
public:
    static constexpr int kWriteTicks = 5;
    static constexpr int kPollTicks = 200;
    static constexpr UINT kTickMs = 10;

    // Its timer runs on the user-interface thread once there is something to count down.
    CxMySQLWatch();
    ~CxMySQLWatch();
    CxMySQLWatch(const CxMySQLWatch&) = delete;
    CxMySQLWatch& operator=(const CxMySQLWatch&) = delete;

    // The program's one watch, made on first use and kept to the end of the process.
    static CxMySQLWatch& Process();

    // The first connection given runs the watch's statements for as long as it lives; it must be
    // used by the user-interface thread only. Later calls change nothing while it does.
    void Start(CxMySQL* pSQL);
    // The connection is going: the watch runs no statement on it any more (it polls nothing, and
    // marks are only announced here).
    void Forget(const CxMySQL* pSQL);
    void AddTable(LPCTSTR pszTable);
    // 0 adds a suspension, anything else removes one; returns the flag. While suspended nothing is
    // polled or written, and marks are kept.
    int SetEnabled(int bEnable);
    // Any thread. Waits for the watch's lock. The names are upper case.
    void MarkTables(const std::vector<std::u16string>& tables);
    // Answers the write generation the table was marked in (0 when it was not: the watch was
    // running its own statements).
    unsigned long long MarkTable(std::u16string_view table);
    // Any thread, without the lock: a table marked in the write generation given is still waiting
    // for the write, so marking it again only puts the write off. False when that generation has
    // been written (or the watch is another): the table must be marked.
    bool MarkAgain(const CxMySQLWatch* pWatch, unsigned long long generation) {
        if (pWatch != this || generation != m_generation.load(std::memory_order_seq_cst))
            return false;
        m_nWrite.store(kWriteTicks, std::memory_order_relaxed);
        return true;
    }

    // One timer tick (tests call it).
    void Tick();
    // The timer fired: one tick, or all the ticks to the poll that an idle timer stood for.
    void OnTimer();

    CxMySQL* GetConnection() const { return m_pSQL; }
    bool IsWatched(const std::u16string& upperName) const;

private:
    void RunTick(bool bTimer);
    // Under the lock: sets the timer the state needs (see the head comment).
    void ArmLocked();
    // Under the lock: the ticks an idle timer has stood for so far count down the poll.
    void CreditIdleLocked();
    // Under the lock: one more mark of the table (upper case).
    void MarkLocked(std::u16string_view table);
    void KillTimerLocked();
    // Reads every counter; fills `notify` with the tables whose counter moved.
    void Poll(std::vector<std::u16string>& notify);
    // Raises the counters of the watched tables among `tables`; fills `notify` with them.
    void Write(const std::vector<std::u16string>& tables, std::vector<std::u16string>& notify);

    CCriticalSectionX m_lock;
    CxMySQL* m_pSQL = nullptr;
    UINT_PTR m_nTimer = 0;
    // The ticks one firing of the timer stands for (0: no timer); when above 1, armed at m_nArmedAt.
    int m_nTimerTicks = 0;
    DWORD m_nArmedAt = 0;
    // Ticks to the write; a connection that marks a waiting table sets it without the lock.
    std::atomic<int> m_nWrite = 0;
    // Changes when the waiting tables are taken for a write; unique in the process, so a watch made
    // where an old one was is never taken for it.
    std::atomic<unsigned long long> m_generation;
    int m_nPoll = 0;
    // Set only while the watch runs its own statements, so they mark nothing.
    bool m_bBusy = false;
    int m_nSuspended = 0;
    // -1: no counter seen yet.
    std::unordered_map<std::u16string, long long> m_seen;
    std::set<std::u16string, std::less<>> m_pending;
    std::unordered_set<std::u16string> m_watched;
};
