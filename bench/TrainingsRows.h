#pragma once
// The rows both trainings reports show, as a hand statement gives them: a row a block and key, its
// block (0 the period, 1 per topic, 2 per audience), key, trainings, listeners, unique people and
// hours. On the page each block's head row, its sums and the period's unique people, stands before
// the block's rows.

#include "pelmarlib/dbmodel/CxSQL.h"

#include <cstdio>
#include <vector>

namespace reportbench {

// A row's counts: trainings, listeners, unique people, then the hours.
using TrainingCounts = std::vector<long>;

// The page's rows from the statement's (none when pRows is null); false, written, when it fails.
inline bool TrainingRowsByHand(CxSQL& sql, const CString& statement, std::vector<TrainingCounts>* pRows) {
    CxResult rows = sql.Query(statement);
    if (!rows.isValid()) {
        std::fprintf(stderr, "the hand-written statement failed: %s\n",
                     sql.GetSqlErrorString().ToUtf8().c_str());
        return false;
    }
    long nUnique = 0;
    std::vector<TrainingCounts> blocks[3];
    while (rows.FetchRow()) {
        const int k = static_cast<int>(rows.LFieldValue(LONG{0}));
        const TrainingCounts row = {rows.LFieldValue(2), rows.LFieldValue(3), rows.LFieldValue(4),
                                    rows.LFieldValue(5)};
        if (k == 0)
            nUnique = row[2];
        else if (k <= 2)
            blocks[k].push_back(row);
    }
    if (pRows == nullptr)
        return true;
    pRows->clear();
    for (int k = 1; k <= 2; ++k) {
        TrainingCounts head = {0, 0, nUnique, 0};
        for (const TrainingCounts& row : blocks[k])
            for (int i : {0, 1, 3})
                head[i] += row[i];
        pRows->push_back(head);
        pRows->insert(pRows->end(), blocks[k].begin(), blocks[k].end());
    }
    return true;
}

} // namespace reportbench
