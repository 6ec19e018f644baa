/*
 * Integer ids shared by the code that opens these dialogs and the code that looks up their
 * controls.
 */
#pragma once
// Ids of the base library's dialog templates of HTML views and report windows, and their controls.

constexpr int IDD_HTMLVIEW = 5553;
constexpr int IDD_REPVIEW_PREINITED = 5432;
constexpr int IDC_REPVIEW_PREINITED_HTML = 5427;

// The numbers follow no sequence, and a control id has to be unique within its own dialog, so
// check a new one against the others in its group.
constexpr int IDD_REPORT = 5431;
constexpr int IDC_REPORT_BUILD = 5412;
constexpr int IDC_REPORT_NEWWINDOW = 5413;
constexpr int IDC_REPORT_TABS = 5012;
constexpr int IDC_REPORT_PROGRESS = 5118;
constexpr int IDD_REPORT_RESULT = 6500;
constexpr int IDC_REPORT_RESULT_HTML = 5417;
constexpr int IDI_REPORT_PARAMETERS = 5532;
constexpr int IDI_REPORT_RESULT = 6499;

constexpr int IDD_REPVIEWEX = 5582;
constexpr int IDC_REPVIEWEX_BUILD = 5611;
constexpr int IDC_REPVIEWEX_NEWWINDOW = 5612;
constexpr int IDC_REPVIEWEX_OPEN = 5433;
constexpr int IDC_REPVIEWEX_CLOSED = 5434;
constexpr int IDC_REPVIEWEX_HTML = 5585;
constexpr int IDC_REPVIEWEX_HEADER = 5436;
constexpr int IDC_REPVIEWEX_MORE = 6493;
