#pragma once
// Resource ids of the set-up tool.

#include "platform/base/Types.h"

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_DBINSTALL_DIALOG 102
#define IDR_MAINFRAME 128
#define IDD_LICENSE 130
#define IDD_WAIT 131

#define IDC_LICENSE 1000
#define IDC_LICENSE_TEXT 1000
#define IDC_SERVER_FOLDER 1001
#define IDC_DATA_FOLDER 1002
#define IDC_MORE_OPTIONS 1004
#define IDC_PORT 1005
#define IDC_MEMORY_MIN 1006
#define IDC_MEMORY_OPTIMAL 1007
#define IDC_MEMORY_BIG 1008

#define IDM_ABOUTBOX 0x0010

namespace dbinstall {

// The dialogs are registered in English and in Russian; the user interface's language picks one.
// The Russian templates lie at the English id plus this offset.
inline constexpr UINT kRussianDialogOffset = 1000;
bool UseRussianDialogs();
UINT DialogId(UINT englishId);
// Tests choose the language; -1 goes back to the user interface's.
void SetDialogLanguageForTests(int russian);

} // namespace dbinstall
