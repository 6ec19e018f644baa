#pragma once
// The log provider that keeps CvLog's lines in the table syslog. A log's opening line is written at
// once, under the server lock "SYSLOG" that gives every log its own number; the other lines are
// collected and written as one multi-row INSERT when the batch passes 500000 characters and when
// the provider goes. A failed INSERT keeps the batch for the next flush. Rows carry the server's
// time of each line.

#include "pelmarlib/core/CvBaseClass.h"
#include "pelmarlib/core/CvLog.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <cstddef>
#include <deque>

class CvSQLSysLog : public CvSysLog {
public:
    static constexpr size_t kFlushLength = 500000;
    // Beyond this many pending characters (writes keep failing) the oldest lines go first.
    static constexpr size_t kDefaultBound = 8 * kFlushLength;

    explicit CvSQLSysLog(size_t nBound = kDefaultBound);
    // Writes the pending lines.
    ~CvSQLSysLog() override;

    // The new log's number; 0 (and a collected error) when the lock or the first row failed.
    int Open(LPCWSTR pszTitle, LPCWSTR pszText) override;
    // Nothing for a log that was not opened (number 0).
    void Log(int nHandle, LPCWSTR pszTitle, LPCWSTR pszText, int nStatus) override;
    // Writes the pending lines now; TRUE when nothing is left pending.
    BOOL Flush();
    size_t PendingLines() const { return m_pending.size(); }
    // How long Open waits for the lock "SYSLOG" (1000 seconds unless set).
    void SetLockTimeout(int nSeconds) { m_nLockSeconds = nSeconds; }

private:
    std::deque<CString> m_pending; // rows "(...)" ready for VALUES
    size_t m_nPendingLength = 0;
    size_t m_nBound;
    // Server seconds minus this machine's, measured at each Open.
    long long m_nServerOffset = 0;
    bool m_bFailureReported = false;
    int m_nLockSeconds = 1000;
};

// The factory of CvLog's provider: constructing one turns database logging on.
class CvSQLSysLog_Container : public CvSR_ObjectContainer {
public:
    CvSQLSysLog_Container();
    CvBaseClass* OnCreateContainer() override;
};
