#pragma once
// The checksum of a daily statement (dailyreport.nCrc): its service point, social workers, date and
// visit rows. Two statements with one checksum are taken for one statement entered twice, and the
// period closing folds the period's checksums into its code. NULL or 0 means not computed yet; a
// stored checksum is never computed again.

#include "platform/base/Types.h"

class CvBaseClass;

// Computes the checksum of every statement without one: of the local organisation only
// (nRegionDataID 0) unless bAllOrganisations. Reports to the context's progress when it offers one.
// 1 on success; 0 when a statement failed, and the progress then ends with the server's error.
int BuildCRC(CvBaseClass* pContext, BOOL bAllOrganisations);

// The server's date text as an OLE date. Only the server's own form "YYYY-MM-DD" (with an optional
// time) is read, the same on every installation whatever its locale; any other text is 0.0.
double StatementDateValue(LPCTSTR pszDate);
