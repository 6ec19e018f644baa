#pragma once
// The period and the service points of the report windows: the report engine's view and the
// reports' option dialogs share their control ids, the tree's mark, unmark and grouping buttons
// with their menus, and the period pickers.

#include "platform/base/Types.h"

#include <memory>
#include <vector>

class CDataExchange;
class CExtButton;
class CPoshList;
class CWnd;
class CxOleDateTime;

constexpr UINT IDC_REPORT_FROMDATE = 5418;
constexpr UINT IDC_REPORT_TODATE = 5419;
constexpr UINT IDC_POSH_CHECK = 5410;
constexpr UINT IDC_POSH_UNCHECK = 6688;
constexpr UINT IDC_POSH_GROUPING = 6689;
constexpr UINT IDC_POSH_TREE = 6687;
constexpr UINT IDR_POSH_GROUPING_MENU = 6884;
// The ids of the mark menu: "Все", then one per service-point type.
constexpr UINT ID_POSH_MARK_ALL = 40000;

// What the report windows with a service-point tree share: the mark, unmark and grouping buttons
// (made for those the window has), the mark menu at the mark button ("Все" and one item per type of
// service point; the key names the window's text for an unknown type) and the grouping menu 6884,
// which stores the choice in "Settings"/"PoshMode" and rebuilds the tree with its ticks.
void CreatePoshButtons(CWnd* pParent, std::vector<std::unique_ptr<CExtButton>>& buttons);
void TrackPoshMarkMenu(CWnd* pButton, CPoshList& tree, LPCTSTR pszUnknownTypeKey);
void TrackPoshGroupingMenu(CWnd* pButton, CPoshList& tree);
// The period pickers 5418 and 5419 of the window under "FromDate" and "ToDate", bound by the first
// loading exchange. A disabled to-date, or one hidden when saving, keeps its stored date.
// A new user has no stored period: the pickers bound then start at the current month.
void ExchangeReportPeriod(CWnd* pWnd, CDataExchange* pDX, CxOleDateTime& from, CxOleDateTime& to);
// The first and last day of the date's month.
void MonthOf(const CxOleDateTime& date, CxOleDateTime& first, CxOleDateTime& last);
// Gives the bound date controls that hold no date (none stored) a period: an empty from date the
// first day of the current month, an empty to date the last day of the from date's month. A zero id
// leaves that end alone.
void StartEmptyPeriod(CWnd* pWnd, UINT nFromID, UINT nToID);
