/*
 * Binds window class names such as "BUTTON" and "SysTabControl32" to the procedures that implement
 * them, with a class style and a cursor for each. A static initialiser hands
 * RegisterStandardControls to the system class registry; the classes themselves are built only
 * when that function is called back. Each row of its table then goes through Register, which fills
 * a WNDCLASSEX and passes it on.
 */
#include "platform/win/controls/StandardControls.h"

#include "platform/win/WinApi.h"
#include "platform/win/controls/Button.h"
#include "platform/win/controls/ComboBox.h"
#include "platform/win/controls/CommonControls.h"
#include "platform/win/controls/DateTimeStyles.h"
#include "platform/win/controls/Edit.h"
#include "platform/win/controls/HeaderStyles.h"
#include "platform/win/controls/ListBox.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/controls/RichEdit.h"
#include "platform/win/controls/Static.h"
#include "platform/win/controls/StatusStyles.h"
#include "platform/win/controls/TabStyles.h"
#include "platform/win/controls/TreeStyles.h"

namespace platform::controls {
namespace {

void Register(const char16_t* name, WNDPROC proc, UINT style, LPCTSTR cursor) {
    // Fields not set below stay zero, so the classes carry no background brush and each window
    // procedure has to paint its own ground.
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(nullptr, cursor);
    wc.lpszClassName = name;
    RegisterSystemClass(wc);
}

void RegisterStandardControls() {
    // Without CS_DBLCLKS a quick second click arrives as another WM_LBUTTONDOWN; StaticWndProc,
    // for one, needs WM_LBUTTONDBLCLK to send STN_DBLCLK.
    Register(u"BUTTON", &ButtonWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(u"STATIC", &StaticWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(u"EDIT", &EditWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM);
    Register(u"LISTBOX", &ListBoxWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(u"COMBOBOX", &ComboBoxWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(u"SCROLLBAR", &ScrollBarCtlWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(u"msctls_progress32", &ProgressWndProc, CS_PARENTDC, IDC_ARROW);
    Register(u"msctls_updown32", &UpDownWndProc, CS_PARENTDC, IDC_ARROW);
    Register(u"msctls_trackbar32", &TrackbarWndProc, CS_PARENTDC, IDC_ARROW);
    Register(u"tooltips_class32", &ToolTipWndProc, CS_SAVEBITS, IDC_ARROW);
    Register(RICHEDIT_CLASS, &RichEditWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM);
    Register(u"SysTabControl32", &TabWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(WC_HEADERW, &HeaderWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(u"msctls_statusbar32", &StatusBarWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(MONTHCAL_CLASS, &MonthCalWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(DATETIMEPICK_CLASS, &DateTimePickWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(u"SysTreeView32", &TreeViewWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(WC_LISTVIEWW, &ListViewWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    // Shares ListBoxWndProc with "LISTBOX", so a change to that procedure reaches both classes.
    Register(u"ComboLBox", &ListBoxWndProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);
}

// The lambda runs for its side effect during static initialisation; it only stores a function
// pointer, so no cursor is loaded that early.
const bool g_registered = [] {
    AddSystemClassRegistrar(&RegisterStandardControls);
    return true;
}();

} // namespace
} // namespace platform::controls
