#pragma once
// Ids of the wizard's dialog templates and their controls.

constexpr int IDD_WIZARD = 5575;
constexpr int IDD_WIZARD_PRESTART = 5577;
constexpr int IDD_WIZARD_PROCESSOR = 5613;

constexpr int IDC_WIZARD_BACK = 5467;
constexpr int IDC_WIZARD_PAGES = 5458;
constexpr int IDC_WIZARD_PLACE = 5166;
constexpr int IDC_WIZARD_PROGRESS = 5485;
constexpr int IDC_WIZARD_PROGRESS_LABEL = 5118;
constexpr int IDC_WIZARD_COUNT = 5421;

// On the summary page: the summary; on the execution page: the history.
constexpr int IDC_WIZARD_SUMMARY = 5118;
constexpr int IDC_WIZARD_HISTORY = 5118;
constexpr int IDC_WIZARD_CURRENT = 5486;

// The buttons' icons.
constexpr int IDI_WIZARD_NEXT = 6144;
constexpr int IDI_WIZARD_BACK = 5580;
