#include "platform/win/controls/StandardControls.h"

#include "platform/win/WinApi.h"
#include "platform/win/controls/Button.h"
#include "platform/win/controls/ComboBox.h"
#include "platform/win/controls/Edit.h"
#include "platform/win/controls/ListBox.h"
#include "platform/win/controls/Static.h"

namespace platform::controls {
namespace {

void Register(const char16_t* name, WNDPROC proc, UINT style, LPCTSTR cursor) {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(nullptr, cursor);
    wc.lpszClassName = name;
    RegisterSystemClass(wc);
}

void RegisterStandardControls() {
    Register(u"BUTTON", &ButtonWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(u"STATIC", &StaticWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(u"EDIT", &EditWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_IBEAM);
    Register(u"LISTBOX", &ListBoxWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(u"COMBOBOX", &ComboBoxWndProc, CS_DBLCLKS | CS_PARENTDC, IDC_ARROW);
    Register(u"ComboLBox", &ListBoxWndProc, CS_DBLCLKS | CS_SAVEBITS, IDC_ARROW);
}

const bool g_registered = [] {
    AddSystemClassRegistrar(&RegisterStandardControls);
    return true;
}();

} // namespace
} // namespace platform::controls
