// The wizard, its summary page and its execution page as dialog templates.

#include "pelmarlib/resources/WizardDialogs.h"

#include <iterator>

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"

namespace {

// For the ordinary buttons; the Next button spells out its own style because it is the default
// one, pressed by Enter.
constexpr DWORD kButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
// DS_NOFAILCREATE lets a page be created even when one of its controls cannot be.
constexpr DWORD kChildPage = WS_CHILD | DS_CONTROL | DS_SETFONT | DS_NOFAILCREATE;

// The bottom row serves two states. Back (205 to 255) and Next (257 to 311) are visible at first,
// while the progress label, the bar and the count field start hidden. The count field spans 205 to
// 310, over Back and Next, so those have to be hidden before it is shown; Cancel starts at 315 and
// stays clear. The page list is owner-drawn with variable row heights, so its parent must answer
// both the measure and the draw messages.
const DLGITEMTEMPLATE kWizardItems[] = {
    {u"BUTTON", u"Далее", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 257, 239, 54, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kButton, 0, 315, 239, 50, 14},
    {u"STATIC", u"", static_cast<WORD>(-1), WS_VISIBLE | SS_ETCHEDHORZ, 0, 0, 233, 369, 1},
    {u"BUTTON", u"Назад", IDC_WIZARD_BACK, kButton, 0, 205, 239, 50, 14},
    // No LBS_HASSTRINGS: the pages list keeps its rows' records as the items' values.
    {u"LISTBOX", u"", IDC_WIZARD_PAGES,
     WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 0,
     0, 0, 110, 230},
    {u"STATIC", u"", IDC_WIZARD_PLACE, SS_ETCHEDFRAME, 0, 110, 0, 260, 230},
    {u"msctls_progress32", u"", IDC_WIZARD_PROGRESS, 0, 0, 75, 239, 125, 14},
    {u"STATIC", u"Выполнение:", IDC_WIZARD_PROGRESS_LABEL, SS_LEFT, 0, 5, 242, 65, 8},
    {u"EDIT", u"", IDC_WIZARD_COUNT, ES_READONLY | ES_AUTOHSCROLL | WS_BORDER, 0, 205, 239, 105, 14},
};
// A captioned popup without WS_VISIBLE, so it has to be shown after creation.
const DLGTEMPLATE kWizard{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                          0,
                          0,
                          0,
                          372,
                          258,
                          u"Выполнение",
                          u"MS Shell Dlg",
                          8,
                          kWizardItems,
                          std::size(kWizardItems)};

// The summary's id has the same number as the wizard's progress label, so look it up in the page
// window, not in the wizard.
const DLGITEMTEMPLATE kPreStartItems[] = {
    {u"STATIC", u"", IDC_WIZARD_SUMMARY, WS_VISIBLE | SS_LEFT, 0, 10, 10, 240, 212},
};
// 260 by 230 is exactly the size of the wizard's IDC_WIZARD_PLACE frame; change them together.
const DLGTEMPLATE kPreStart{
    kChildPage, 0, 0, 0, 260, 230, nullptr, u"MS Shell Dlg", 8, kPreStartItems, std::size(kPreStartItems)};

// Stacked from top to bottom, with the history field ending at 45 + 185 = 230, the full page
// height. Both edit fields are read-only to the user, so their text has to be set by code.
const DLGITEMTEMPLATE kProcessorItems[] = {
    {u"STATIC", u"Текущая операция:", static_cast<WORD>(-1), WS_VISIBLE | SS_LEFT, 0, 10, 5, 240, 8},
    {u"EDIT", u"", IDC_WIZARD_CURRENT, WS_VISIBLE | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0, 10, 15, 240,
     14},
    {u"STATIC", u"История выполнения:", static_cast<WORD>(-1), WS_VISIBLE | SS_LEFT, 0, 10, 35, 240, 8},
    {u"EDIT", u"", IDC_WIZARD_HISTORY,
     WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 10,
     45, 240, 185},
};
const DLGTEMPLATE kProcessor{
    kChildPage, 0, 0, 0, 260, 230, nullptr, u"MS Shell Dlg", 8, kProcessorItems, std::size(kProcessorItems)};

// Registered during static initialisation, after the templates above have been set up.
const platform::DialogRegistration s_wizard(u"pelmarlib", platform::ResourceModuleKind::Library, IDD_WIZARD,
                                            kWizard);
const platform::DialogRegistration s_preStart(u"pelmarlib", platform::ResourceModuleKind::Library,
                                              IDD_WIZARD_PRESTART, kPreStart);
const platform::DialogRegistration s_processor(u"pelmarlib", platform::ResourceModuleKind::Library,
                                               IDD_WIZARD_PROCESSOR, kProcessor);

} // namespace
