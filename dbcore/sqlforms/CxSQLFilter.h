#pragma once
// An extra condition for the statement of an SQL list, combo or auto-complete source.

#include "platform/base/string/CString.h"

class CxExecuter;

class CxSQLFilter {
public:
    virtual ~CxSQLFilter() = default;
    // The condition to add to the executer's statement; empty for none.
    virtual CString OnApplyFilter(CxExecuter* pExecuter, int nFlags) = 0;
};
