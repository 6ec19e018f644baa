#pragma once
// The log facade and the progress interface of the service layer. CvLog writes through the log
// provider another deliverable registers in vsrgLogProviders; without one, logging is silent.

#include "pelmarlib/core/CvBaseClass.h"

class CvSysLog : public CvBaseClass {
public:
    void* GetvBaseClass(UINT nID) override;
    // Adds one entry with the status to the log group.
    virtual void Log(int nHandle, LPCWSTR pszTitle, LPCWSTR pszText, int nStatus) = 0;
    // Opens a log group with a first entry; returns its handle.
    virtual int Open(LPCWSTR pszTitle, LPCWSTR pszText) = 0;
};

class CvLog : public CvBaseClass {
public:
    // Opens one log group with the first provider of vsrgLogProviders, when there is one.
    CvLog(LPCWSTR pszTitle, LPCWSTR pszText);
    // A copy shares the log group and uses the provider itself.
    CvLog(const CvLog& src);
    CvLog& operator=(const CvLog&) = delete;
    ~CvLog() override;

    void* GetvBaseClass(UINT nID) override;
    void Log(LPCWSTR pszTitle, LPCWSTR pszText, int nStatus);

private:
    CvSysLog* Provider() const;

    int m_nHandle = 0;
    CvSR_ObjectContainer* m_pProvider = nullptr;
};

// Logs through the CvLog an object answers, when it answers one.
class CvLogRef {
public:
    explicit CvLogRef(CvBaseClass* pObject) : m_pLog(static_cast<CvLog*>(::GetvBaseClass(pObject, vidLog))) {}
    void Log(LPCWSTR pszTitle, LPCWSTR pszText, int nStatus) {
        if (m_pLog != nullptr)
            m_pLog->Log(pszTitle, pszText, nStatus);
    }

private:
    CvLog* m_pLog; // not owned
};

// What long operations report to.
class CvProgress : public CvBaseClass {
public:
    void* GetvBaseClass(UINT nID) override;
    virtual void BeginProgress(LPCWSTR pszText, int nTotal) = 0;
    virtual void Step(LPCWSTR pszText, int nCount) = 0;
    virtual void SetRange(int nTotal, LPCWSTR pszText) = 0;
    virtual void EndProgress(LPCWSTR pszText) = 0;
};
