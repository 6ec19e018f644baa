#pragma once
// The clients table the period reports join as "cli": one row per card with the date of the
// person's first statement (over every card of the same global identity), built from every
// statement since 1900, so a client is new in a period only when no earlier statement exists.

#include "pelmarlib/core/CxOleDateTime.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/string/CString.h"

// The table's name; a failing statement throws the report data's HTML message (CString).
CString ClientsTableForPeriod(const CxOleDateTime& from, const CxOleDateTime& to);

// One period of a report that works with several: its dates, a text map for the report's own use
// and the period's tables. The names handed out are kept in the map under "clients" and "lines".
class CRepPeriodTables {
public:
    CRepPeriodTables(CxOleDateTime from, CxOleDateTime to) : m_dtFrom(from), m_dtTo(to) {}

    CString GetClientsTable();
    // The period's visit lines, one row each with its statement's point, project, worker and year
    // and its client's vulnerable group (NULL without a record), sex, birth year and new flag (its
    // person's first date over their cards, as the clients table above gives it; all three NULL for
    // a client the cards' clients table does not hold: a card with no line of a directory item),
    // those four numbered together (nAttributes). A cache table of the period, made from the
    // period's bare lines (a cache table too, built beside the cards' clients table, which it
    // joins): the reports on materials and on consultations choose their points, project and
    // worker from it.
    CString GetVisitLinesTable();

    CxOleDateTime m_dtFrom;
    CxOleDateTime m_dtTo;
    CMapStringToString m_strings{10};
};
