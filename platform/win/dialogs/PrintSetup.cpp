/*
 * Keeps one PrinterSetup for the whole process and carries it to and from Qt printers. Readers and
 * writers exchange copies under a mutex, so no caller holds a reference to the shared value. The
 * dialog works on its own copy, loads it into a QPrinter, reads the printer back on acceptance and
 * stores the result; cancelling leaves the settings untouched.
 */
#include "platform/win/dialogs/PrintSetupQt.h"

#include "platform/win/WinApi.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurfaceInternal.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrinter>

#include <mutex>

namespace platform {

namespace {

// A function-local static is built on first use, so callers running during static initialisation
// also find the mutex ready.
std::mutex& SetupLock() {
    static std::mutex lock;
    return lock;
}

PrinterSetup& Setup() {
    static PrinterSetup setup;
    return setup;
}

} // namespace

PrinterSetup GetPrinterSetup() {
    std::lock_guard<std::mutex> hold(SetupLock());
    return Setup();
}

void SetPrinterSetup(const PrinterSetup& setup) {
    std::lock_guard<std::mutex> hold(SetupLock());
    Setup() = setup;
}

void ApplyPrinterSetup(QPrinter& printer) {
    const PrinterSetup setup = GetPrinterSetup();
    // With no name stored, the printer keeps the one it was constructed with.
    if (!setup.printer.empty())
        printer.setPrinterName(
            QString::fromUtf16(setup.printer.data(), static_cast<qsizetype>(setup.printer.size())));
    printer.setPageOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (setup.paper != 0) {
        const QPageSize::PageSizeId id = QPageSize::id(setup.paper);
        // A paper number Qt does not know maps to Custom; the printer's own page size then stays.
        if (id != QPageSize::Custom)
            printer.setPageSize(QPageSize(id));
    }
}

PrinterSetup ReadPrinterSetup(const QPrinter& printer) {
    PrinterSetup setup;
    setup.printer = printer.printerName().toStdU16String();
    setup.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    setup.paper = static_cast<short>(printer.pageLayout().pageSize().windowsId());
    return setup;
}

INT_PTR RunPrintSetupDialog(HWND hwndOwner) {
    PrinterSetup choice = GetPrinterSetup();
    test::ModalContext context;
    context.kind = test::kModalPrintSetup;
    context.hwnd = hwndOwner;
    // The script edits this local copy in place, so its changes reach the process only through
    // SetPrinterSetup below.
    context.details = &choice;
    INT_PTR result = IDCANCEL;
    switch (test::RunModalScript(context, result)) {
    case test::ModalOutcome::Scripted:
        break;
    case test::ModalOutcome::Unscripted:
        return IDCANCEL;
    case test::ModalOutcome::RunForReal: {
        QPrinter printer;
        ApplyPrinterSetup(printer);
        // An owner that was already disabled is not touched, so it is not wrongly enabled
        // afterwards.
        const bool bDisable = hwndOwner != nullptr && IsWindowEnabled(hwndOwner);
        if (bDisable)
            EnableWindow(hwndOwner, FALSE);
        QPageSetupDialog dialog(&printer,
                                hwndOwner != nullptr ? wnd::TopLevelSurfaceWidget(hwndOwner) : nullptr);
        result = dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
        if (bDisable)
            EnableWindow(hwndOwner, TRUE);
        if (result == IDOK)
            choice = ReadPrinterSetup(printer);
        break;
    }
    }
    // A scripted result other than IDOK also ends as IDCANCEL, and the edited copy is dropped.
    if (result != IDOK)
        return IDCANCEL;
    SetPrinterSetup(choice);
    return IDOK;
}

} // namespace platform
