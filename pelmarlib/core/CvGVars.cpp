/*
 * Stores integers by key in one process-wide map and lets a scoped object override a key and put
 * the old state back. The map takes no lock. Overrides of the same key must end in reverse order
 * of their first Set, or an older value is restored over a newer one.
 */
#include "pelmarlib/core/CvGVars.h"

// ---- CvGVars

LONG CvGVars::Get(int nKey, LONG nDefault) const {
    auto it = m_values.find(nKey);
    return it == m_values.end() ? nDefault : it->second;
}

LONG CvGVars::Set(int nKey, LONG nValue) {
    m_values[nKey] = nValue;
    return nValue;
}

BOOL CvGVars::Unset(int nKey) {
    return m_values.erase(nKey) != 0 ? TRUE : FALSE;
}

BOOL CvGVars::IsSet(int nKey) const {
    return m_values.count(nKey) != 0 ? TRUE : FALSE;
}

namespace {

CvGVars& ProcessVars() {
    static CvGVars vars;
    return vars;
}

} // namespace

CvGLocalVar::CvGLocalVar(int nKey) : m_nKey(nKey) {}

CvGLocalVar::CvGLocalVar(int nKey, LONG nValue) : m_nKey(nKey) {
    Set(nValue);
}

CvGLocalVar::~CvGLocalVar() {
    if (!m_bActive)
        return;
    if (m_bHadValue)
        ProcessVars().Set(m_nKey, m_nSaved);
    else
        ProcessVars().Unset(m_nKey);
}

LONG CvGLocalVar::Set(LONG nValue) {
    CvGVars& vars = ProcessVars();
    // Only the first Set saves the old state: with 5 stored, Set(7) and Set(9) still restore 5. A
    // key that was absent is removed again at the end.
    if (!m_bActive) {
        m_bHadValue = vars.IsSet(m_nKey);
        m_nSaved = m_bHadValue ? vars.Get(m_nKey, 0) : 0;
        m_bActive = 1;
    }
    return vars.Set(m_nKey, nValue);
}

LONG CvGLocalVar::Get(LONG nDefault) const {
    return ProcessVars().Get(m_nKey, nDefault);
}
