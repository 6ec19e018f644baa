#pragma once
// "Охват за период": the configurable coverage report. The preset names the report fields: the
// detailed table's columns, the row groupings of the summary, the summary columns and an
// alternative grouping of the rows. The report counts and sums them over the period's cache
// tables, optionally by months or years, for all, new or regular clients, limited to a project and
// a worker, and prints a summary tree per row grouping with totals, shares and numbered notes.

#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "tandor2/reportengine/CRepBase.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

// One period of the run.
struct DTX {
    CxOleDateTime from;
    CxOleDateTime to;
};

// The periods from start to end: one (mode 0), by months (1) or by years counted from the start
// (2, the last one ending on the end date); none when the start is after the end.
std::vector<DTX> CoveragePeriods(const CxOleDateTime& start, const CxOleDateTime& end, int nPeriodMode);

// The value-kind flags of a report field.
enum FCT : int {
    fctDistinct = 1, // distinct non-zero values counted once per line and period
    fctPercent = 2,  // shown as a share of the total line
};

class CRep_OhvatZaPeriod : public CRepBase {
    DECLARE_DYNCREATE(CRep_OhvatZaPeriod)
public:
    ~CRep_OhvatZaPeriod() override;
    CString GetReportTitle() override;
    void OnGenerateReport(CAccStringT& html) override;

    // What the view's controls hold while the report runs.
    struct Choices {
        int nClientSet = 1;     // 2 new clients only, 3 regular clients only, else all
        int nNewClientMode = 0; // 2: new within the country
        int nProject = -1;      // -1: any
        bool bExact = false;
        int nWorker = 0; // a staff id; 0 or less: any
        CString workerName;
    };
    virtual Choices ReadChoices();

    // Rows fetched per statement; 0 reads the one statement's rows as they arrive. Pieces are
    // ordered by the whole grouping key and each starts after the last key of the one before.
    int m_nPieceRows = 0;
    // The result rows the last run read, over all periods.
    long long m_nRowsRead = 0;
    // The most the last run's own structures held, in bytes: the line index with its keys, the
    // distinct values seen (in its largest period), the summary trees.
    struct MemoryUse {
        size_t lineIndex = 0;
        size_t distinct = 0;
        size_t lines = 0;
    };
    MemoryUse m_memory;

protected:
    std::unique_ptr<CHTMLTemplate> m_pTemplate;
    // (pivot field index, line id) -> the pivot field's summary text of the line.
    std::unique_ptr<std::map<std::pair<int, LONG>, CString>> m_pPivotTexts;
    int m_nColumnFields = 0;
    std::vector<int> m_columnFunctions;
    std::vector<double> m_percentBases;
};
