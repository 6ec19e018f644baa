#include "tandor2/reports/ReportPeriod.h"

#include "tandor2/reportengine/CRepBaseData.h"

CString ClientsTableForPeriod(const CxOleDateTime& from, const CxOleDateTime& to) {
    CRepBaseData data(nullptr, from, to);
    data.m_dtProjectStart.SetDate(1900, 1, 1);
    // The final table carries each person's first date over all of their cards.
    data.m_nNewClientMode = 2;
    return data.GetClientsTable();
}
