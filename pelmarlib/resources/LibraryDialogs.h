#pragma once
// Ids of the base library's dialog templates and their controls.

constexpr int IDD_WAITDIALOG = 5420;
constexpr int IDC_WAITDIALOG_TEXT = 6498;
constexpr int IDD_THREADTERM = 5563;
constexpr int IDD_NOCANCEL = 5599;
constexpr int IDD_NOCANCEL_ICON = 5544;
