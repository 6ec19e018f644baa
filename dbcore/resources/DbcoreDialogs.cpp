// The database library's dialog templates.

#include "dbcore/resources/DbcoreDialogs.h"

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"

namespace {

const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The list's place holds a static that the HTML list replaces with itself when it is bound.
const DLGITEMTEMPLATE kCantRemoveItems[] = {
    {kButton, u"Закрыть", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 235, 290, 50, 14},
    {kStatic, u"", IDC_DIALOG_INFOBAR, kChild, 0, 6, 6, 48, 269},
    {kStatic, u"", IDC_CANTREMOVE_LIST, kChild | WS_TABSTOP | WS_BORDER, 0, 60, 18, 228, 257},
    {kStatic, u"Связанные записи:", 0xFFFF, kChild, 0, 60, 6, 156, 8},
    {kButton, u"Экспорт", IDC_CANTREMOVE_EXPORT, kChild | WS_TABSTOP, 0, 175, 290, 50, 14},
    {kStatic, u"", 0xFFFF, kChild | SS_ETCHEDHORZ, 0, 5, 280, 280, 1},
};
const DLGTEMPLATE kCantRemove{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                              0,
                              0,
                              0,
                              294,
                              311,
                              u"Невозможно удалить запись или папку",
                              u"MS Shell Dlg",
                              8,
                              kCantRemoveItems,
                              sizeof(kCantRemoveItems) / sizeof(kCantRemoveItems[0])};

const platform::DialogRegistration s_cantRemove(u"dbcore", platform::ResourceModuleKind::Library,
                                                IDD_CANTREMOVE, kCantRemove);

} // namespace
