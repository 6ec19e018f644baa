// The database library's dialog templates.

#include "dbcore/resources/DbcoreDialogs.h"

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/controls/ListStyles.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/controls/TreeStyles.h"

namespace {

// The standard window classes are given by their predefined atoms, numbers carried in a string
// pointer, so such a value must not be read as text. The common controls have no atom of this kind
// and are named by class string instead, as SysListView32 and SysTreeView32 are below.
const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);
const LPCTSTR kEdit = MAKEINTATOM(0x0081);
// The style base for items that show from the start. An item that has to start hidden spells out
// WS_CHILD alone, as IDC_SQLLISTSEARCH_COMPACT, IDC_CONNECT_RELOADCONFIG and IDC_EDITFOLDER_LIST
// do; giving it kChild would make it appear at once.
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
// The values run: style, extended style, x, y, width, height, caption, font, font size, items,
// item count. An item ends likewise with x, y, width and height, so the close button at 235, 290
// with 50 by 14 ends at 285, 304, inside 294 by 311. Sizes are dialog units, which follow the
// font, so another font or size rescales the whole dialog. The count is taken from the array
// because the array is passed as a pointer; a new row needs no other change.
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

// The constructor does the work while the program's static objects are set up; nothing else in
// this file uses the object. It ties the dialog id to the template, so the id and the template
// must be changed together. The template is defined above it and so is initialized first.
const platform::DialogRegistration s_cantRemove(u"dbcore", platform::ResourceModuleKind::Library,
                                                IDD_CANTREMOVE, kCantRemove);

// The search dialog opens compact: frame 5160 ends above the result list, which shows once the
// dialog grows for "Найти все".
const LPCTSTR kComboBox = MAKEINTATOM(0x0085);
// Item order is also the tab order: phrase, field, the five buttons, then the list. The combo
// box's height of 120 counts the dropped list, not the closed box, so cutting it to a line's
// height would leave no room for the choices. The buttons step by 17 units, from 7 to 75, and the
// last ends at 89, above the compact frame's lower edge at 95.
const DLGITEMTEMPLATE kListSearchItems[] = {
    {kStatic, u"Фраза для поиска или фильтрации:", 0xFFFF, kChild, 0, 7, 7, 200, 8},
    {kEdit, u"", IDC_SQLLISTSEARCH_PHRASE, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 17, 200,
     12},
    {kStatic, u"Поле поиска:", 0xFFFF, kChild, 0, 7, 34, 200, 8},
    {kComboBox, u"", IDC_SQLLISTSEARCH_FIELD, kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 7, 44,
     200, 120},
    {kButton, u"Найти", IDC_SQLLISTSEARCH_FIND, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 215, 7, 64, 14},
    {kButton, u"Найти дальше", IDC_SQLLISTSEARCH_NEXT, kChild | WS_TABSTOP, 0, 215, 24, 64, 14},
    {kButton, u"Найти все", IDC_SQLLISTSEARCH_ALL, kChild | WS_TABSTOP, 0, 215, 41, 64, 14},
    {kButton, u"Фильтр", IDC_SQLLISTSEARCH_FILTER, kChild | WS_TABSTOP, 0, 215, 58, 64, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 215, 75, 64, 14},
    {kStatic, u"", IDC_SQLLISTSEARCH_COMPACT, WS_CHILD, 0, 0, 0, 286, 95},
    {kStatic, u"Результаты поиска:", IDC_SQLLISTSEARCH_LIST_LABEL, kChild, 0, 7, 98, 200, 8},
    {kStatic, u"", IDC_SQLLISTSEARCH_LIST, kChild | WS_TABSTOP | WS_BORDER, 0, 7, 108, 272, 130},
};
// 286 by 245 is the grown size: the result list ends at 108 + 130 = 238, which leaves a margin of
// 7. The compact frame has the same width of 286 but a height of 95, and the results label starts
// at 98, just below it. A result item moved above 95 would show in the compact dialog.
// WS_THICKFRAME lets the user resize the window, and WS_EX_TOOLWINDOW gives it the small caption.
const DLGTEMPLATE kListSearch{DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME,
                              WS_EX_TOOLWINDOW,
                              0,
                              0,
                              286,
                              245,
                              u"Поиск и фильтр",
                              u"MS Shell Dlg",
                              8,
                              kListSearchItems,
                              sizeof(kListSearchItems) / sizeof(kListSearchItems[0])};
const platform::DialogRegistration s_listSearch(u"dbcore", platform::ResourceModuleKind::Library,
                                                IDD_SQLLISTSEARCH, kListSearch);

// The quick-search bar: a child panel over the top of its list, hidden until the user types.
const DLGITEMTEMPLATE kQuickSearchItems[] = {
    {kStatic, u"Строка поиска:", 0xFFFF, kChild, 0, 3, 4, 54, 8},
    {kEdit, u"", IDC_SQLQUICKSEARCH_TEXT, kChild | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 58, 2, 88,
     12},
    {kButton, u"Поиск по частям", IDC_SQLQUICKSEARCH_PARTS, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 152, 3,
     86, 10},
};
// WS_VISIBLE is left out, so the bar stays hidden until code shows it. DS_CONTROL lets the
// keyboard move between the bar's controls and those of the window that holds it. There is no IDOK
// or IDCANCEL item, so Enter and Esc have no button to press here. The bar is 16 units high, and
// the edit fills 2 to 14 of them; across, the check box ends at 152 + 86 = 238 of 240.
const DLGTEMPLATE kQuickSearch{DS_SETFONT | DS_CONTROL | WS_CHILD,
                               0,
                               0,
                               0,
                               240,
                               16,
                               u"",
                               u"MS Shell Dlg",
                               8,
                               kQuickSearchItems,
                               sizeof(kQuickSearchItems) / sizeof(kQuickSearchItems[0])};
// Registered like the popup dialogs; that this one is a child panel is settled by the template's
// style alone.
const platform::DialogRegistration s_quickSearch(u"dbcore", platform::ResourceModuleKind::Library,
                                                 IDD_SQLQUICKSEARCH, kQuickSearch);

// The login dialog. The configuration choice is an edit the combo recreates itself over, as high
// as the button beside it so that the big edit font's line fits; the info bar writes upward, so it
// stands as a column at the left edge.
const DLGITEMTEMPLATE kConnectItems[] = {
    {kStatic, u"", IDC_CONNECT_BANNER, kChild, 0, 0, 0, 280, 36},
    {kStatic, u"", IDC_DIALOG_INFOBAR, kChild, 0, 4, 40, 36, 110},
    {kStatic, u"База данных для подключения:", 0xFFFF, kChild, 0, 48, 68, 150, 8},
    {kEdit, u"", IDC_CONNECT_CONFIG, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 48, 77, 156, 14},
    {kButton, u"Настройка", IDC_CONNECT_SETTINGS, kChild | WS_TABSTOP, 0, 210, 77, 66, 14},
    {kStatic, u"Имя пользователя:", 0xFFFF, kChild, 0, 48, 96, 150, 8},
    {kEdit, u"", IDC_CONNECT_USER, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 48, 106, 156, 12},
    {kButton, u"Русский", IDC_CONNECT_LANGUAGE, kChild | WS_TABSTOP | WS_DISABLED, 0, 210, 105, 66, 14},
    {kStatic, u"Пароль:", 0xFFFF, kChild, 0, 48, 124, 150, 8},
    {kEdit, u"", IDC_CONNECT_PASSWORD, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, 0, 48,
     134, 156, 12},
    {kButton, u"..", IDC_CONNECT_RELOADCONFIG, WS_CHILD | WS_TABSTOP, 0, 210, 133, 14, 14},
    {kStatic, u"", 0xFFFF, kChild | SS_ETCHEDHORZ, 0, 4, 153, 272, 1},
    {kButton, u"Вход~Login", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 162, 159, 55, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 221, 159, 55, 14},
};
// The banner takes the full width of 280 and the top 36 units. Below it the info bar runs from 40
// to 150 and ends before the etched line at 153. Two buttons depend on code to become usable: the
// language button starts disabled, and IDC_CONNECT_RELOADCONFIG starts hidden beside the password.
// Login is the default button, so Enter in a field presses it. The right column ends at 210 + 66 =
// 276, the same edge as the cancel button's 221 + 55.
const DLGTEMPLATE kConnect{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                           0,
                           0,
                           0,
                           280,
                           178,
                           u"Подключение",
                           u"MS Shell Dlg",
                           8,
                           kConnectItems,
                           sizeof(kConnectItems) / sizeof(kConnectItems[0])};

// The connection list; its place holds a static that the HTML list replaces with itself.
const DLGITEMTEMPLATE kSelDbItems[] = {
    {kStatic, u"", IDC_DIALOG_INFOBAR, kChild, 0, 6, 6, 48, 194},
    {kStatic, u"Список информационных баз данных:", 0xFFFF, kChild, 0, 60, 6, 150, 8},
    {kStatic, u"", IDC_SELDB_LIST, kChild | WS_TABSTOP | WS_BORDER, 0, 60, 16, 150, 172},
    {kButton, u"Добавить", IDC_SELDB_ADD, kChild | WS_TABSTOP, 0, 215, 16, 55, 14},
    {kButton, u"Изменить", IDC_SELDB_CHANGE, kChild | WS_TABSTOP, 0, 215, 34, 55, 14},
    {kButton, u"Удалить", IDC_SELDB_REMOVE, kChild | WS_TABSTOP, 0, 215, 52, 55, 14},
    {kStatic, u"*Выберите базу данных и нажмите активировать", 0xFFFF, kChild, 0, 60, 192, 210, 8},
    {kStatic, u"", 0xFFFF, kChild | SS_ETCHEDHORZ, 0, 5, 204, 266, 1},
    {kButton, u"Активировать", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 156, 210, 55, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 215, 210, 55, 14},
};
// IDOK is the default button and carries the activate text, so Enter activates, while adding,
// changing and removing have ids of their own and do not close the dialog by themselves. The list
// covers 16 to 188, the hint under it 192 to 200, and the etched line follows at 204; a taller
// list would run into the hint. The three side buttons step by 18 units, so a fourth would stand
// at 70.
const DLGTEMPLATE kSelDb{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                         0,
                         0,
                         0,
                         276,
                         230,
                         u"Подключение к базе данных",
                         u"MS Shell Dlg",
                         8,
                         kSelDbItems,
                         sizeof(kSelDbItems) / sizeof(kSelDbItems[0])};

// One configuration.
const DLGITEMTEMPLATE kSelDbEditItems[] = {
    {kStatic, u"", IDC_DIALOG_INFOBAR, kChild, 0, 6, 6, 48, 194},
    {kStatic, u"Название конфигурации:", IDC_SELDB_NAME_LABEL, kChild, 0, 60, 6, 200, 8},
    {kEdit, u"", IDC_SELDB_NAME, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 16, 200, 12},
    {kStatic, u"Имя сервера (оставьте это поле пустым, если вы хотите использовать встроенную базу данных)",
     0xFFFF, kChild, 0, 60, 33, 200, 16},
    {kEdit, u"", IDC_SELDB_SERVER, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 51, 200, 12},
    {kStatic, u"Имя базы данных (пусто если база данных по умолчанию):", 0xFFFF, kChild, 0, 60, 68, 200, 8},
    {kEdit, u"", IDC_SELDB_DATABASE, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 78, 200, 12},
    {kStatic, u"Имя пользователя по умолчанию:", 0xFFFF, kChild, 0, 60, 95, 200, 8},
    {kEdit, u"", IDC_SELDB_USER, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 105, 200, 12},
    {kStatic, u"Порт (0 - базовый):", 0xFFFF, kChild, 0, 60, 122, 200, 8},
    {kEdit, u"", IDC_SELDB_PORT, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 132, 60, 12},
    {kButton, u"Для всех пользователей", IDC_SELDB_ALL, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 60, 150,
     200, 10},
    {kStatic,
     u"*При подключении, если база данных по заданному адресу не будет найдена, программа предложит "
     u"создать новую базу данных.",
     0xFFFF, kChild, 0, 60, 168, 200, 24},
    {kStatic, u"", 0xFFFF, kChild | SS_ETCHEDHORZ, 0, 5, 204, 260, 1},
    {kButton, u"Записать", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 150, 210, 55, 14},
    {kButton, u"Отменить", IDCANCEL, kChild | WS_TABSTOP, 0, 209, 210, 55, 14},
};
// The template has no item for a configuration's password. Of the labels only the name's has an id
// of its own, so code can reach that one; the rest share 0xFFFF and cannot be told apart by id.
// The server label is 16 high, two lines for its long text, which puts its edit at 51 instead of
// 43. The closing note has 24 units, three lines, and ends at 192, before the etched line at 204.
// Longer translations need these heights checked.
const DLGTEMPLATE kSelDbEdit{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                             0,
                             0,
                             0,
                             270,
                             230,
                             u"Конфигурация подключения",
                             u"MS Shell Dlg",
                             8,
                             kSelDbEditItems,
                             sizeof(kSelDbEditItems) / sizeof(kSelDbEditItems[0])};

// The three connection dialogs are registered together once the last of their templates is
// defined. Each line pairs one id with one template; a mix-up would still compile and open a
// dialog whose items do not match the ids its code looks for.
const platform::DialogRegistration s_connect(u"dbcore", platform::ResourceModuleKind::Library, IDD_CONNECT,
                                             kConnect);
const platform::DialogRegistration s_selDb(u"dbcore", platform::ResourceModuleKind::Library, IDD_SELDB,
                                           kSelDb);
const platform::DialogRegistration s_selDbEdit(u"dbcore", platform::ResourceModuleKind::Library,
                                               IDD_SELDB_EDIT, kSelDbEdit);

// The folder-name dialog; the list below the name stays hidden.
const DLGITEMTEMPLATE kEditFolderItems[] = {
    {kStatic, u"Название папки:", 0xFFFF, kChild, 0, 7, 7, 200, 8},
    {kEdit, u"", IDC_EDITFOLDER_NAME, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 18, 206, 12},
    {u"SysListView32", u"", IDC_EDITFOLDER_LIST, WS_CHILD | WS_BORDER, 0, 7, 34, 206, 10},
    {kStatic, u"", 0xFFFF, kChild | SS_ETCHEDHORZ, 0, 7, 48, 206, 1},
    {kButton, u"Да", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 104, 54, 52, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 161, 54, 52, 14},
};
// The hidden list keeps a place only 10 units high, from 34 to 44, between the name and the etched
// line at 48, so showing it usefully means enlarging it and moving what stands below. Its item has
// to stay as long as code looks up IDC_EDITFOLDER_LIST. The name is the first tab stop, so typing
// can start there, and Enter presses the default button. Edit and cancel button share the right
// edge: 7 + 206 = 161 + 52 = 213.
const DLGTEMPLATE kEditFolder{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                              0,
                              0,
                              0,
                              220,
                              74,
                              u"Редактирование папки",
                              u"MS Shell Dlg",
                              8,
                              kEditFolderItems,
                              sizeof(kEditFolderItems) / sizeof(kEditFolderItems[0])};
const platform::DialogRegistration s_editFolder(u"dbcore", platform::ResourceModuleKind::Library,
                                                IDD_EDITFOLDER, kEditFolder);

// The move dialog: the caption line names the moved row, the tree below offers the targets.
const DLGITEMTEMPLATE kMoveItemItems[] = {
    {kStatic, u"", IDC_DIALOG_INFOBAR, kChild, 0, 6, 6, 48, 202},
    {kStatic, u"--", IDC_MOVEITEM_CAPTION, kChild | SS_ENDELLIPSIS, 0, 60, 6, 200, 8},
    {u"SysTreeView32", u"", IDC_MOVEITEM_TREE,
     kChild | WS_TABSTOP | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, 0, 60, 17, 200, 190},
    {kStatic, u"", 0xFFFF, kChild | SS_ETCHEDHORZ, 0, 5, 211, 255, 1},
    {kButton, u"Переместить", IDOK, kChild | WS_TABSTOP | WS_DISABLED | BS_DEFPUSHBUTTON, 0, 146, 217, 55,
     14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 205, 217, 55, 14},
};
// The move button starts disabled, so nothing can be confirmed, not even with Enter, until code
// enables it. The "--" caption is a placeholder; SS_ENDELLIPSIS cuts a name too long for its 200
// units and ends it with dots. TVS_LINESATROOT is needed beside TVS_HASBUTTONS, or the top-level
// items would have no expand buttons. The tree ends at 17 + 190 = 207, four units above the etched
// line.
const DLGTEMPLATE kMoveItem{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                            0,
                            0,
                            0,
                            266,
                            237,
                            u"Переместить запись или папку",
                            u"MS Shell Dlg",
                            8,
                            kMoveItemItems,
                            sizeof(kMoveItemItems) / sizeof(kMoveItemItems[0])};
const platform::DialogRegistration s_moveItem(u"dbcore", platform::ResourceModuleKind::Library, IDD_MOVEITEM,
                                              kMoveItem);

// The access-group form, a child form of its document's frame. The base group's place is an edit the
// directory combo takes over.
const DLGITEMTEMPLATE kAccessGroupItems[] = {
    {kEdit, u"", IDC_ACCESSGROUP_NAME, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 5, 15, 185, 14},
    {kEdit, u"", IDC_ACCESSGROUP_BASE, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 195, 15, 110, 15},
    {u"SysTreeView32", u"", IDC_ACCESSGROUP_RIGHTS,
     kChild | WS_TABSTOP | WS_BORDER | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0,
     5, 45, 300, 55},
    {kButton, u"Отключить группу", IDC_ACCESSGROUP_DISABLED, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 5, 107,
     200, 10},
    {kButton, u"Эффективные права", IDC_ACCESSGROUP_EFFECTIVE, kChild | WS_TABSTOP, 0, 210, 105, 95, 14},
    {kButton, u"Записать", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 200, 130, 50, 14},
    {kStatic, u"Имя группы доступа", 0xFFFF, kChild, 0, 5, 5, 185, 8},
    {kStatic, u"Права доступа:", 0xFFFF, kChild, 0, 5, 35, 185, 8},
    {kButton, u"Отменить", IDCANCEL, kChild | WS_TABSTOP, 0, 255, 130, 50, 14},
    {kStatic, u"", IDC_ACCESSGROUP_LINE, kChild | SS_ETCHEDHORZ, 0, 5, 125, 300, 1},
    {kStatic, u"Базируется на группе:", 0xFFFF, kChild, 0, 195, 5, 115, 8},
};
// WS_CHILD with no caption: the form lives inside another window and cannot stand alone. The
// labels come after most of the fields in the array, which does not disturb the tab order, since
// statics take no tab stop: name, base group, rights, disabled, effective rights, save, cancel.
// TVS_SHOWSELALWAYS keeps the chosen right marked while the focus is on another control. The
// etched line has its own id here, unlike in the other templates, so code can find it.
const DLGTEMPLATE kAccessGroup{DS_SETFONT | WS_CHILD,
                               0,
                               0,
                               0,
                               311,
                               151,
                               u"",
                               u"MS Shell Dlg",
                               8,
                               kAccessGroupItems,
                               sizeof(kAccessGroupItems) / sizeof(kAccessGroupItems[0])};
// The id leads to a child template, so whoever creates this form has to supply a parent window.
const platform::DialogRegistration s_accessGroup(u"dbcore", platform::ResourceModuleKind::Library,
                                                 IDD_ACCESSGROUP, kAccessGroup);

// The user-account page; 6595 shows the account's key.
const DLGITEMTEMPLATE kUserLoginItems[] = {
    {kButton, u"Разрешить вход в систему", IDC_USERLOGIN_ALLOW, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 6,
     6, 180, 10},
    {kEdit, u"", IDC_USERLOGIN_NAME, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 6, 36, 138, 14},
    {u"SysListView32", u"", IDC_USERLOGIN_GROUPS,
     kChild | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 6, 72, 264, 83},
    {kButton, u"Задать/сменить пароль", IDC_USERLOGIN_PASSWORD, kChild | WS_TABSTOP, 0, 5, 160, 100, 14},
    {kStatic, u"Принадлежность группам:", 0xFFFF, kChild, 0, 6, 60, 228, 8},
    {kStatic, u"Static", IDC_USERLOGIN_KEY, kChild, 0, 204, 7, 66, 8},
    {kStatic, u"Имя для авторизации:", 0xFFFF, kChild, 0, 6, 24, 246, 8},
};
// This page has no IDOK or IDCANCEL item, so it offers no button for saving or closing. "Static"
// is a placeholder that stays on screen until code puts the key there. The password is not typed
// on the page; a button stands for it. LVS_REPORT shows rows only under columns, and a template
// cannot declare them, so code has to add them before the groups can be seen. The list ends at 72
// + 83 = 155, and the button follows at 160.
const DLGTEMPLATE kUserLogin{DS_SETFONT | WS_CHILD,
                             0,
                             0,
                             0,
                             276,
                             181,
                             u"",
                             u"MS Shell Dlg",
                             8,
                             kUserLoginItems,
                             sizeof(kUserLoginItems) / sizeof(kUserLoginItems[0])};
const platform::DialogRegistration s_userLogin(u"dbcore", platform::ResourceModuleKind::Library,
                                               IDD_USERLOGIN, kUserLogin);

// The templates directory: the loaded templates' list with the two load buttons above it.
const DLGITEMTEMPLATE kDirTemplateItems[] = {
    {kButton, u"Загрузить папку", IDC_DIRTEMPLATE_LOADFOLDER, kChild | WS_TABSTOP, 0, 7, 7, 70, 14},
    {kButton, u"Загрузить файл", IDC_DIRTEMPLATE_LOADFILE, kChild | WS_TABSTOP, 0, 81, 7, 70, 14},
    {kStatic, u"Загруженные трафареты:", 0xFFFF, kChild, 0, 7, 26, 200, 8},
    {kStatic, u"", IDC_DIRTEMPLATE_LIST, kChild | WS_TABSTOP | WS_BORDER, 0, 7, 36, 286, 150},
    {kButton, u"OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 185, 192, 50, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 243, 192, 50, 14},
};
// WS_THICKFRAME makes the dialog resizable, so 300 by 213 is only its starting size. The system
// does not move or stretch the items when the frame changes; that takes code. At the starting size
// the list ends at 7 + 286 = 293 and 36 + 150 = 186, with the buttons at 192 to 206, which leaves
// a margin of 7 at the right and below. The two load buttons have ids of their own, so pressing
// them does not end the dialog as IDOK or IDCANCEL would.
const DLGTEMPLATE kDirTemplate{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                   WS_THICKFRAME,
                               0,
                               0,
                               0,
                               300,
                               213,
                               u"Трафареты",
                               u"MS Shell Dlg",
                               8,
                               kDirTemplateItems,
                               sizeof(kDirTemplateItems) / sizeof(kDirTemplateItems[0])};
const platform::DialogRegistration s_dirTemplate(u"dbcore", platform::ResourceModuleKind::Library,
                                                 IDD_DIRTEMPLATE, kDirTemplate);

// The template picker: one HTML item per template.
const DLGITEMTEMPLATE kTplSelectItems[] = {
    {kStatic, u"", IDC_TPLSELECT_LIST, kChild | WS_TABSTOP | WS_BORDER, 0, 7, 7, 226, 150},
    {kButton, u"OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 125, 163, 50, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 183, 163, 50, 14},
};
// The list's place is the first tab stop, ahead of the buttons. OK is the default button, so Enter
// accepts and Esc cancels through IDCANCEL. The list ends at 7 + 150 = 157 and the buttons start
// at 163; the cancel button ends at 183 + 50 = 233, level with the list's right edge at 7 + 226.
// The frame is fixed in size, unlike that of the templates directory.
const DLGTEMPLATE kTplSelect{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                             0,
                             0,
                             0,
                             240,
                             184,
                             u"Выберите трафарет",
                             u"MS Shell Dlg",
                             8,
                             kTplSelectItems,
                             sizeof(kTplSelectItems) / sizeof(kTplSelectItems[0])};
const platform::DialogRegistration s_tplSelect(u"dbcore", platform::ResourceModuleKind::Library,
                                               IDD_TPLSELECT, kTplSelect);

} // namespace
