#pragma once
// The process's printer settings on a Qt printer, for the layer's own printing.

#include "platform/win/dialogs/PrintSetup.h"

class QPrinter;

namespace platform {

void ApplyPrinterSetup(QPrinter& printer);
PrinterSetup ReadPrinterSetup(const QPrinter& printer);

} // namespace platform
