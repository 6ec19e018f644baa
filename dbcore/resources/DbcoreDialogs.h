#pragma once
// Ids of the database library's dialog templates and their controls.

#include "platform/base/Types.h"

constexpr UINT IDD_CANTREMOVE = 6587;
constexpr UINT IDC_CANTREMOVE_LIST = 5004;
constexpr UINT IDC_CANTREMOVE_EXPORT = 6535;
constexpr UINT IDC_DIALOG_INFOBAR = 5117;
