// The base library's small information windows as dialog templates.
// DS_NOFAILCREATE: the window still shows while a control class it names is missing.

#include "pelmarlib/resources/LibraryDialogs.h"

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"

namespace {

// Static control styles (the control classes bring their own names).
constexpr DWORD kStaticLeft = 0x0000;
constexpr DWORD kStaticCenter = 0x0001;
constexpr DWORD kStaticIcon = 0x0003;

// Neither WS_CAPTION nor WS_SYSMENU is set, so windows with this style have no title bar and no
// close button.
constexpr DWORD kInfoStyle = WS_POPUP | WS_BORDER | DS_MODALFRAME | DS_SETFONT | DS_NOFAILCREATE;

// Atom 0x0082 is the predefined static class. The id 0xFFFF is shared by controls that need no id
// of their own.
const DLGITEMTEMPLATE kThreadTermItems[] = {
    {MAKEINTATOM(0x0082), u"Ожидание завершения вычислительного потока...", 0xFFFF, WS_VISIBLE | kStaticLeft,
     0, 6, 6, 189, 8},
};
// The last number is the length of the item array and must be changed together with it.
const DLGTEMPLATE kThreadTerm{kInfoStyle, 0, 0, 0, 240, 22, nullptr, u"MS Shell Dlg", 8, kThreadTermItems, 1};

// For an icon static the title field carries the icon's resource id, not text. The icon ends at 6
// + 21 = 27, which leaves 6 units before the text at 33.
const DLGITEMTEMPLATE kNoCancelItems[] = {
    {MAKEINTATOM(0x0082), MAKEINTRESOURCE(IDD_NOCANCEL_ICON), 0xFFFF, WS_VISIBLE | kStaticIcon, 0, 6, 6, 21,
     20},
    {MAKEINTATOM(0x0082), u"Выполняется обработка...", 0xFFFF, WS_VISIBLE | kStaticLeft, 0, 33, 12, 222, 8},
};
const DLGTEMPLATE kNoCancel{kInfoStyle, 0, 0, 0, 304, 34, nullptr, u"MS Shell Dlg", 8, kNoCancelItems, 2};

// The text starts empty but has its own id, so it can be set at run time. The margins are equal:
// 289 - 7 - 275 = 7.
const DLGITEMTEMPLATE kWaitItems[] = {
    {MAKEINTATOM(0x0082), u"", IDC_WAITDIALOG_TEXT, WS_VISIBLE | kStaticCenter, 0, 7, 20, 275, 8},
};
const DLGTEMPLATE kWait{WS_POPUP | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_NOFAILCREATE,
                        0,
                        0,
                        0,
                        289,
                        47,
                        nullptr,
                        u"MS Shell Dlg",
                        8,
                        kWaitItems,
                        1};

// Objects in one source file are initialised in order of definition, so each template stands above
// the registration that names it.
const platform::DialogRegistration s_threadTerm(u"pelmarlib", platform::ResourceModuleKind::Library,
                                                IDD_THREADTERM, kThreadTerm);
const platform::DialogRegistration s_noCancel(u"pelmarlib", platform::ResourceModuleKind::Library,
                                              IDD_NOCANCEL, kNoCancel);
const platform::DialogRegistration s_wait(u"pelmarlib", platform::ResourceModuleKind::Library, IDD_WAITDIALOG,
                                          kWait);

} // namespace
