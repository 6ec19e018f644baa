#pragma once
// A daily statement held in memory only: the header values and the visit rows as dailyreport and
// dailyvisits would hold them. The statement form opens one as a new, unsaved statement, which the
// user checks and saves with the form's own save.

#include <vector>

#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/string/CString.h"

struct CStatementDraft {
    struct Visit {
        int nClientID = -1;
        int nItem = 0;
        int nCount = 0; // for a consultation row the outcome bits
        int nNPP = 0;
        int nVedID = 0;
    };

    COleDateTime date; // invalid when the source gave none
    int nWorkPlace = -1;
    int nWorker1 = -1;
    int nWorker2 = -1;
    int nWorker3 = -1;
    int nProject = -1;
    CString sComment;
    int nGroupID = 0; // the statement folder; 0 for none
    std::vector<Visit> visits;
};
