#include "tandor2/database/CxMySQLWatch.h"

#include "tandor2/database/CxMySQL.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/win/msg/Timers.h"

#include <algorithm>
#include <mutex>

namespace {

// Thread timers carry no object: the tick finds its watch by the timer's id.
std::mutex& TimerLock() {
    static std::mutex lock;
    return lock;
}
std::map<UINT_PTR, CxMySQLWatch*>& Timers() {
    static std::map<UINT_PTR, CxMySQLWatch*> timers;
    return timers;
}

void CALLBACK WatchTimerProc(HWND, UINT, UINT_PTR nID, DWORD) {
    CxMySQLWatch* pWatch = nullptr;
    {
        std::lock_guard<std::mutex> hold(TimerLock());
        const auto it = Timers().find(nID);
        if (it != Timers().end())
            pWatch = it->second;
    }
    if (pWatch != nullptr)
        pWatch->OnTimer();
}

std::u16string Upper(std::u16string name) {
    for (char16_t& c : name) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return name;
}

// Write generations of every watch of the process.
unsigned long long NextGeneration() {
    static std::atomic<unsigned long long> s_next{1};
    return s_next.fetch_add(1, std::memory_order_relaxed);
}

void Announce(const std::vector<std::u16string>& tables) {
    if (g_pThisAPP == nullptr)
        return;
    for (const std::u16string& table : tables)
        g_pThisAPP->SendForNotify(u"SQL", table.c_str());
}

} // namespace

CxMySQLWatch::CxMySQLWatch() : m_generation(NextGeneration()) {}

CxMySQLWatch::~CxMySQLWatch() {
    CCriticalSectionXLock hold(m_lock);
    KillTimerLocked();
}

CxMySQLWatch& CxMySQLWatch::Process() {
    // Never destroyed: its timer must not be killed after the window system has gone at exit.
    static CxMySQLWatch* s_pWatch = new CxMySQLWatch;
    return *s_pWatch;
}

void CxMySQLWatch::ArmLocked() {
    // While marks wait the timer ticks every kTickMs; otherwise one firing stands for all the ticks
    // to the next poll, and with nothing to poll (before Start, or suspended) there is no timer.
    CreditIdleLocked();
    const int nWant = m_nSuspended != 0 ? 0 : m_nWrite.load() > 0 ? 1 : m_nPoll;
    if (nWant == m_nTimerTicks && nWant <= 1)
        return;
    KillTimerLocked();
    if (nWant == 0)
        return;
    m_nTimer = ::SetTimer(nullptr, 0, kTickMs * static_cast<UINT>(nWant), &WatchTimerProc);
    if (m_nTimer == 0)
        return;
    m_nTimerTicks = nWant;
    m_nArmedAt = ::GetTickCount();
    std::lock_guard<std::mutex> hold(TimerLock());
    Timers()[m_nTimer] = this;
}

void CxMySQLWatch::CreditIdleLocked() {
    if (m_nTimerTicks <= 1)
        return;
    const DWORD elapsed = ::GetTickCount() - m_nArmedAt;
    m_nPoll -= std::min(m_nTimerTicks - 1, static_cast<int>(std::min<DWORD>(elapsed / kTickMs, kPollTicks)));
    m_nArmedAt += elapsed / kTickMs * kTickMs;
}

void CxMySQLWatch::KillTimerLocked() {
    if (m_nTimer == 0)
        return;
    {
        std::lock_guard<std::mutex> hold(TimerLock());
        Timers().erase(m_nTimer);
    }
    ::KillTimer(nullptr, m_nTimer);
    m_nTimer = 0;
    m_nTimerTicks = 0;
}

void CxMySQLWatch::Start(CxMySQL* pSQL) {
    CCriticalSectionXLock hold(m_lock);
    if (m_pSQL != nullptr || pSQL == nullptr)
        return;
    m_pSQL = pSQL;
    m_nWrite = kWriteTicks;
    m_nPoll = kPollTicks;
    ArmLocked();
}

void CxMySQLWatch::Forget(const CxMySQL* pSQL) {
    CCriticalSectionXLock hold(m_lock);
    if (pSQL == nullptr || m_pSQL != pSQL)
        return;
    m_pSQL = nullptr;
    m_nPoll = 0;
    ArmLocked();
}

void CxMySQLWatch::AddTable(LPCTSTR pszTable) {
    const std::u16string name = Upper(pszTable != nullptr ? pszTable : u"");
    CCriticalSectionXLock hold(m_lock);
    m_watched.insert(name);
    m_seen.emplace(name, -1);
}

bool CxMySQLWatch::IsWatched(const std::u16string& upperName) const {
    return m_watched.count(upperName) != 0;
}

int CxMySQLWatch::SetEnabled(int bEnable) {
    CCriticalSectionXLock hold(m_lock);
    if (bEnable == 0)
        ++m_nSuspended;
    else if (m_nSuspended > 0)
        --m_nSuspended;
    ArmLocked();
    return bEnable;
}

void CxMySQLWatch::MarkTables(const std::vector<std::u16string>& tables) {
    CCriticalSectionXLock hold(m_lock);
    // Only the watch's own statements run while it is busy, on this thread.
    if (m_bBusy)
        return;
    for (const std::u16string& table : tables)
        MarkLocked(table);
}

unsigned long long CxMySQLWatch::MarkTable(std::u16string_view table) {
    CCriticalSectionXLock hold(m_lock);
    if (m_bBusy)
        return 0;
    MarkLocked(table);
    return m_generation.load(std::memory_order_relaxed);
}

void CxMySQLWatch::MarkLocked(std::u16string_view table) {
    // Looked up first: a table is marked again and again, and is stored once.
    if (m_pending.find(table) == m_pending.end())
        m_pending.emplace(table);
    m_nWrite = kWriteTicks;
    ArmLocked();
}

void CxMySQLWatch::Tick() {
    RunTick(false);
}

void CxMySQLWatch::OnTimer() {
    RunTick(true);
}

void CxMySQLWatch::RunTick(bool bTimer) {
    // A busy lock is a connection marking tables on another thread: its mark sets the timer going.
    if (!m_lock.TryEnterCriticalSection())
        return;
    if (m_nSuspended != 0) {
        m_lock.Unlock();
        return;
    }
    int nTicks = 1;
    if (bTimer && m_nTimerTicks > 1) {
        nTicks = m_nTimerTicks;
        m_nTimerTicks = 1; // its ticks are counted here, not credited again
    }
    CreditIdleLocked();
    KillTimerLocked();
    std::vector<std::u16string> notify;

    // Inside a transaction of the watch's connection a poll would read an old snapshot and a write
    // would join the transaction (and go with its rollback): both wait for its end.
    const bool canRun = m_pSQL == nullptr || m_pSQL->IsUpdateEnabled();
    if (m_nPoll > 0 && (m_nPoll = std::max(0, m_nPoll - nTicks)) == 0 && m_pSQL != nullptr) {
        if (canRun) {
            Poll(notify);
            m_nPoll = kPollTicks;
        } else {
            m_nPoll = 1;
        }
    }
    bool writeDue = false;
    if (m_nWrite.load() > 0 && m_nWrite.fetch_sub(1) == 1) {
        writeDue = canRun;
        if (!canRun)
            m_nWrite.store(1);
    }
    if (writeDue) {
        // Marks that arrive from now on wait for the next write, in a new generation.
        m_generation.store(NextGeneration());
        std::vector<std::u16string> tables(m_pending.begin(), m_pending.end());
        m_pending.clear();
        Write(tables, notify);
    }

    ArmLocked();
    m_lock.Unlock();
    // Outside the lock and the busy flag: what the receivers change is marked as usual.
    Announce(notify);
}

void CxMySQLWatch::Poll(std::vector<std::u16string>& notify) {
    m_bBusy = true;
    CxResult result = m_pSQL->Query(u"SELECT cTable, nChangeID FROM watchdog");
    m_bBusy = false;
    if (!result.isValid())
        return;
    std::unordered_set<std::u16string> present;
    while (result.FetchRow(-1)) {
        // The server compares the names without regard to case, so the watch does too.
        const std::u16string name = Upper(result.SFieldValue(LONG(0)).Str());
        const auto it = m_seen.find(name);
        if (it == m_seen.end())
            continue;
        present.insert(name);
        const long long value = result.LFieldValue(LONG(1));
        if (value == it->second)
            continue;
        if (it->second != -1)
            notify.push_back(name);
        it->second = value;
    }
    // A table without a row has not changed yet: its first change must be heard.
    for (auto& [name, seen] : m_seen) {
        if (seen == -1 && present.count(name) == 0)
            seen = 0;
    }
}

void CxMySQLWatch::Write(const std::vector<std::u16string>& tables, std::vector<std::u16string>& notify) {
    for (const std::u16string& name : tables) {
        const std::u16string upper = Upper(name);
        if (!IsWatched(upper))
            continue;
        if (m_pSQL != nullptr) {
            // One statement raises the counter on the server and hands back the new value, so two
            // workstations writing at once never lose a step.
            LONGLONG value = -1;
            m_bBusy = true;
            const CString literal = m_pSQL->Quote(upper.c_str());
            const CxResult result =
                m_pSQL->Query(CString(u"INSERT INTO watchdog (cTable, nChangeID) VALUES (") + literal +
                                  u", LAST_INSERT_ID(1)) ON DUPLICATE KEY UPDATE "
                                  u"nChangeID=LAST_INSERT_ID(COALESCE(nChangeID,0)+1)",
                              &value);
            m_bBusy = false;
            if (result.isValid() && value > 0)
                m_seen[upper] = value;
        }
        notify.push_back(upper);
    }
}
