/*
 * Connects a log object to the first registered provider and forwards entries to it under the
 * handle obtained at opening. Each log object holds one use of the provider's container, so the
 * provider object lives until the last of them is gone. The container itself is not owned and must
 * outlive them.
 */
#include "pelmarlib/core/CvLog.h"

void* CvSysLog::GetvBaseClass(UINT nID) {
    if (nID == vidSysLog)
        return this;
    return CvBaseClass::GetvBaseClass(nID);
}

CvLog::CvLog(LPCWSTR pszTitle, LPCWSTR pszText) {
    CvSR_Registrator::Group* pGroup = CvSR_Registrator::FindSRGroup(vsrgLogProviders);
    if (pGroup == nullptr || pGroup->GetSize() == 0)
        return;
    m_pProvider = static_cast<CvSR_ObjectContainer*>(::GetvBaseClass(pGroup->GetAt(0), vidSRObjectContainer));
    if (m_pProvider == nullptr)
        return;
    m_pProvider->Use();
    // If the container could not create its object, the handle stays 0 and Log does nothing.
    if (CvSysLog* pLog = Provider())
        m_nHandle = pLog->Open(pszTitle, pszText);
}

CvLog::CvLog(const CvLog& src) : CvBaseClass(src), m_nHandle(src.m_nHandle), m_pProvider(src.m_pProvider) {
    if (m_pProvider != nullptr)
        m_pProvider->Use();
}

CvLog::~CvLog() {
    if (m_pProvider != nullptr)
        m_pProvider->Release();
}

void* CvLog::GetvBaseClass(UINT nID) {
    if (nID == vidLog)
        return this;
    return CvBaseClass::GetvBaseClass(nID);
}

CvSysLog* CvLog::Provider() const {
    // The global qualifier is needed because the member GetvBaseClass hides the free function,
    // which also accepts a null object.
    return m_pProvider == nullptr ? nullptr
                                  : static_cast<CvSysLog*>(::GetvBaseClass(m_pProvider->Get(), vidSysLog));
}

void CvLog::Log(LPCWSTR pszTitle, LPCWSTR pszText, int nStatus) {
    if (CvSysLog* pLog = Provider())
        pLog->Log(m_nHandle, pszTitle, pszText, nStatus);
}

void* CvProgress::GetvBaseClass(UINT nID) {
    if (nID == vidProgress)
        return this;
    return CvBaseClass::GetvBaseClass(nID);
}
