#pragma once
// The checksum of a daily statement (dailyreport.nCrc): its service point, social workers, date and
// visit rows. Two statements with one checksum are taken for one statement entered twice, and the
// period closing folds the period's checksums into its code. NULL or 0 means not computed yet; a
// stored checksum is never computed again.

#include "platform/base/Types.h"

class CvBaseClass;
class CxSQL;

// Computes the checksum of every statement without one: of the local organisation only
// (nRegionDataID 0) unless bAllOrganisations. Reports to the context's progress when it offers one.
// 1 on success; 0 when a statement failed, and the progress then ends with the server's error.
int BuildCRC(CvBaseClass* pContext, BOOL bAllOrganisations);

// One statement's checksum as BuildCRC computes it: the header, then each visit row in the stored
// order (item, then row number); a statement without visits adds one row of zeros.
class StatementCrc {
public:
    StatementCrc(LONG nWorkPlace, LONG nWorker1, LONG nWorker2, LONG nWorker3, double date);
    void AddVisit(LONG nItem, LONG nClient, LONG nCount);
    UINT Value() const { return m_nCrc; }

private:
    UINT m_nCrc = 0;
};

// Stores one statement's checksum; false when the server refused it.
bool StoreStatementChecksum(CxSQL* pSQL, LONG nRowID, UINT nCrc);

// The server's date text as an OLE date. Only the server's own form "YYYY-MM-DD" (with an optional
// time) is read, the same on every installation whatever its locale; any other text is 0.0.
double StatementDateValue(LPCTSTR pszDate);
