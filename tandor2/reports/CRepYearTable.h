#pragma once
// The configurable reports that count by year, region, town, client group and sex over every
// service point, a chosen one still asked for before the run (extended consultations, summary by
// years): no preset, a flat table without a header, one row per combination, ordered by year and
// then by the texts shown. The town maps are read on the first build and kept by the document.

#include "tandor2/reportengine/CRepBase.h"
#include "tandor2/reportengine/TownRegions.h"

#include <vector>

class CSimpleSelect;

class CRepYearTable : public CRepBase {
    DECLARE_DYNAMIC(CRepYearTable)
public:
    BOOL CheckReportKind() override { return TRUE; }

    TownNameMap m_leafTowns;
    TownToRegionMap m_townToRegion;
    TownNameMap m_regionNames;

protected:
    struct Row {
        int nYear = 0;
        std::vector<CString> texts; // the shown texts after the year, escaped
        std::vector<LONG> numbers;  // the counts after them
    };
    // The state date at 31 December of each row's year of the table, the town maps, and the parts
    // every such statement has: the year, the town, the client group valid at the state date, the
    // sex, the period and no folder cards.
    void PrepareSelect(CSimpleSelect& select, const CString& table);
    // The row's texts: region, town, client group and sex of the columns nTownID, nClientType, nSex.
    void AddPlaceAndClientTexts(Row& row, CxResult& result, LPCTSTR pszKey) const;
    // The rows in order as "<table border=1>" with "<td>" cells.
    static void WriteRows(CAccStringT& html, std::vector<Row>& rows);
};
