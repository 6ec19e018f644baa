#pragma once
// What the benchmarks of the register's lists share: whether the list's background query holds a
// page of its rows, a reload of its query, and the wait for its first page drawn. what names the
// list when it never gets there (the run ends then).

#include "bench/BenchPump.h"
#include "dbcore/sqlforms/CxSQLListCtrl.h"

namespace listbench {

inline bool PageStored(CxSQLListCtrl& list, int page) {
    list.Lock();
    BOOL notFound = FALSE;
    const bool stored = list.SQLBgGetResult(static_cast<UINT>(page), notFound) != nullptr;
    list.Unlock();
    return stored;
}

// Built, counted and the first page drawn.
inline void WaitFirstPage(CxSQLListCtrl& list, const char* what) {
    bench::PumpUntil(
        [&] { return list.IsSortTableReady() && list.IMGetItemCount() > 0 && PageStored(list, 0); }, what);
    list.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The query again, until the list has begun its new sort table. Not until it says it builds: a small
// table may be built before the first look.
inline void Reload(CxSQLListCtrl& list, const char* what) {
    const CString before = list.GetSortTableName();
    list.UpdateFilter();
    bench::PumpUntil([&] { return list.GetSortTableName() != before; }, what);
}

} // namespace listbench
