// The HTML view's embedded dialog and the report forms as dialog templates.

#include "pelmarlib/resources/ReportDialogs.h"

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"

namespace {

// DS_CONTROL lets the form act as part of a parent dialog, so the Tab key can move through its
// controls too. WS_VISIBLE is absent: whoever creates a form has to show it.
constexpr DWORD kChildForm = WS_CHILD | DS_CONTROL | DS_SETFONT | DS_NOFAILCREATE;
constexpr DWORD kPlaceholder = WS_VISIBLE; // a static the view replaces

// An empty child dialog: the engine fills it.
const DLGTEMPLATE kHtmlView{kChildForm, 0, 0, 0, 200, 150, nullptr, u"MS Shell Dlg", 8, nullptr, 0};

// The placeholder covers the whole 300 by 200 form, so its rectangle has to follow the form's size
// when that changes.
const DLGITEMTEMPLATE kPreInitedItems[] = {
    {MAKEINTATOM(0x0082), u"", IDC_REPVIEW_PREINITED_HTML, kPlaceholder, 0, 0, 0, 300, 200},
};
const DLGTEMPLATE kPreInited{kChildForm, 0, 0, 0, 300, 200, nullptr, u"MS Shell Dlg", 8, kPreInitedItems, 1};

constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// Tabs and buttons share a right edge, 4 + 392 = 396 and 332 + 64 = 396, which is 4 short of the
// form's 400. Array order is also tab order: tabs, build button, new window button; the progress
// static has no tab stop.
const DLGITEMTEMPLATE kReportItems[] = {
    {u"SysTabControl32", u"", IDC_REPORT_TABS, WS_VISIBLE | WS_TABSTOP, 0, 4, 4, 392, 250},
    {MAKEINTATOM(0x0082), u"", IDC_REPORT_PROGRESS, WS_VISIBLE, 0, 4, 262, 250, 10},
    {u"BUTTON", u"Формировать", IDC_REPORT_BUILD, kButton, 0, 262, 258, 64, 14},
    {u"BUTTON", u"Новое окно", IDC_REPORT_NEWWINDOW, kButton, 0, 332, 258, 64, 14},
};
const DLGTEMPLATE kReport{kChildForm, 0, 0, 0, 400, 276, nullptr, u"MS Shell Dlg", 8, kReportItems, 4};

const DLGITEMTEMPLATE kResultItems[] = {
    {MAKEINTATOM(0x0082), u"", IDC_REPORT_RESULT_HTML, kPlaceholder, 0, 0, 0, 380, 230},
};
const DLGTEMPLATE kResult{kChildForm, 0, 0, 0, 380, 230, nullptr, u"MS Shell Dlg", 8, kResultItems, 1};

// The report area (open and closed) and the header placeholder are hidden guides; the view and the
// header are laid over them.
const DLGITEMTEMPLATE kRepViewExItems[] = {
    {MAKEINTATOM(0x0082), u"", IDC_REPVIEWEX_HEADER, 0, 0, 0, 0, 400, 2},
    {MAKEINTATOM(0x0082), u"", IDC_REPVIEWEX_OPEN, 0, 0, 0, 0, 400, 254},
    {MAKEINTATOM(0x0082), u"", IDC_REPVIEWEX_CLOSED, 0, 0, 0, 2, 400, 252},
    {MAKEINTATOM(0x0082), u"", IDC_REPVIEWEX_HTML, 0, 0, 0, 2, 400, 252},
    {u"BUTTON", u"Дополнительно", IDC_REPVIEWEX_MORE, WS_TABSTOP | BS_PUSHBUTTON, 0, 4, 258, 64, 14},
    {u"BUTTON", u"Формировать", IDC_REPVIEWEX_BUILD, kButton, 0, 262, 258, 64, 14},
    {u"BUTTON", u"Новое окно", IDC_REPVIEWEX_NEWWINDOW, kButton, 0, 332, 258, 64, 14},
};
// Both report areas end at 254, as 0 + 254 and 2 + 252, so the button row at 258 fits either; the
// open one also takes the header's 2 units. The HTML placeholder starts with the closed rectangle.
// The first button lacks WS_VISIBLE and stays hidden until code shows it.
const DLGTEMPLATE kRepViewEx{kChildForm, 0, 0, 0, 400, 276, nullptr, u"MS Shell Dlg", 8, kRepViewExItems, 7};

// Defining a template does not register it; a new form needs its own object here as well, with its
// own id.
const platform::DialogRegistration s_report(u"pelmarlib", platform::ResourceModuleKind::Library, IDD_REPORT,
                                            kReport);
const platform::DialogRegistration s_result(u"pelmarlib", platform::ResourceModuleKind::Library,
                                            IDD_REPORT_RESULT, kResult);
const platform::DialogRegistration s_repViewEx(u"pelmarlib", platform::ResourceModuleKind::Library,
                                               IDD_REPVIEWEX, kRepViewEx);
const platform::DialogRegistration s_htmlView(u"pelmarlib", platform::ResourceModuleKind::Library,
                                              IDD_HTMLVIEW, kHtmlView);
const platform::DialogRegistration s_preInited(u"pelmarlib", platform::ResourceModuleKind::Library,
                                               IDD_REPVIEW_PREINITED, kPreInited);

} // namespace
