#pragma once
// The printer settings of the process: the printer, the orientation and the paper that every print
// and preview starts from, and the print set-up that changes them (the framework's print set-up
// command). The HTML views' printing starts from them and keeps what its own dialogs chose.
//
// The set-up is the printing system's page set-up dialog, run modally over its owner (disabled
// meanwhile). In test mode it takes the next kModalPrintSetup script instead: the responder gets a
// copy of the settings in ModalContext::details (PrinterSetup*), may change it, and returns IDOK to
// keep it or IDCANCEL.

#include <string>

#include "platform/win/Handles.h"

namespace platform {

struct PrinterSetup {
    std::u16string printer; // empty: the system's default printer
    bool landscape = false;
    short paper = 0; // the Windows paper number (9 is A4, 1 is Letter); 0: the printer's own
};

PrinterSetup GetPrinterSetup();
void SetPrinterSetup(const PrinterSetup& setup);

// IDOK when the user kept a choice (now the process's settings), IDCANCEL otherwise.
INT_PTR RunPrintSetupDialog(HWND hwndOwner);

namespace test {
inline constexpr const char* kModalPrintSetup = "PrintSetup";
} // namespace test

} // namespace platform
