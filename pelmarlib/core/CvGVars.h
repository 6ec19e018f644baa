#pragma once
// Process-wide integer variables of the service layer, and scoped overrides of them.

#include "platform/base/Types.h"

#include <map>

// Process-wide integer variables.
class CvGVars {
public:
    LONG Get(int nKey, LONG nDefault) const;
    LONG Set(int nKey, LONG nValue);
    BOOL Unset(int nKey); // TRUE when the key existed
    BOOL IsSet(int nKey) const;

private:
    std::map<int, LONG> m_values;
};

// A scoped override of a process-wide variable: the previous state comes back when it ends.
class CvGLocalVar {
public:
    // Inactive until Set.
    explicit CvGLocalVar(int nKey);
    CvGLocalVar(int nKey, LONG nValue);
    CvGLocalVar(const CvGLocalVar&) = delete;
    CvGLocalVar& operator=(const CvGLocalVar&) = delete;
    ~CvGLocalVar();

    LONG Set(LONG nValue);
    LONG Get(LONG nDefault) const;

private:
    int m_bActive = 0;
    int m_bHadValue = 0;
    LONG m_nSaved = 0;
    int m_nKey;
};
