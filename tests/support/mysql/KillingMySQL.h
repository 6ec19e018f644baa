#pragma once
// A connection for worker processes of the kill tests: it counts the statements of itself and of
// its clones, and at the limit the process dies on the spot, as a killed program would.

#include "tandor2/database/CxMySQL.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

class KillingMySQL : public CxMySQL {
public:
    // nLimit 0: never. pCommitAt, when given, receives the number of the last "COMMIT".
    KillingMySQL(long* pCount, long nLimit, long* pCommitAt = nullptr)
        : m_pCount(pCount), m_nLimit(nLimit), m_pCommitAt(pCommitAt) {}
    // Dies at the nCommit-th "COMMIT" of this connection instead of at a count: before it runs
    // (nAfter 0) or before the nAfter-th statement after it.
    void KillAtCommit(int nCommit, long nAfter) {
        m_nKillCommit = nCommit;
        m_nAfterCommit = nAfter;
    }
    CxResult Query(LPCTSTR pszSQL, LONGLONG* pInsertID = nullptr) override {
        Count();
        const bool bCommit = pszSQL != nullptr && CString(pszSQL) == u"COMMIT";
        if (m_pCommitAt != nullptr && bCommit)
            *m_pCommitAt = std::atomic_ref<long>(*m_pCount).load();
        if (bCommit && m_nKillCommit > 0 && ++m_nCommits == m_nKillCommit) {
            if (m_nAfterCommit == 0)
                ::kill(::getpid(), SIGKILL);
            m_nLimit = std::atomic_ref<long>(*m_pCount).load() + m_nAfterCommit;
        }
        return CxMySQL::Query(pszSQL, pInsertID);
    }
    // QueryA goes through here too.
    CxResult QueryBytes(const std::string& sql) override {
        Count();
        return CxMySQL::QueryBytes(sql);
    }
    int SelectDatabase(LPCTSTR pszDatabase) override {
        Count();
        return CxMySQL::SelectDatabase(pszDatabase);
    }
    CxSQL* CloneConnection(xmlTagRootCfg* pConfig) override {
        auto* pClone = new KillingMySQL(m_pCount, m_nLimit, m_pCommitAt);
        if (!pClone->Connect(pConfig != nullptr ? pConfig : GetConnectConfig())) {
            delete pClone;
            return nullptr;
        }
        return pClone;
    }

private:
    // Clones count on threads of their own (the import loads on several): one count, none lost.
    void Count() {
        if (std::atomic_ref<long>(*m_pCount).fetch_add(1) + 1 == m_nLimit)
            ::kill(::getpid(), SIGKILL);
    }
    long* m_pCount;
    long m_nLimit;
    long* m_pCommitAt;
    int m_nKillCommit = 0;
    long m_nAfterCommit = 0;
    int m_nCommits = 0;
};
