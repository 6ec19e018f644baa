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
    CxResult Query(LPCTSTR pszSQL, LONGLONG* pInsertID = nullptr) override {
        Count();
        if (m_pCommitAt != nullptr && pszSQL != nullptr && CString(pszSQL) == u"COMMIT")
            *m_pCommitAt = std::atomic_ref<long>(*m_pCount).load();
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
};
