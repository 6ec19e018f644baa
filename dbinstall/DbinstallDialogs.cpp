// The set-up tool's dialog templates, in English and in Russian, its string table and the language
// choice.

#include "dbinstall/DbinstallResources.h"
#include "platform/base/locale/LocaleApi.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/WinApi.h"

namespace dbinstall {

namespace {

// A negative value follows the system's language; 0 forces English and any other value Russian.
int s_russianForTests = -1;

// The predefined class atoms that Windows dialog templates use for buttons, edits and static text.
// They are defined ahead of the item arrays because those copy them during initialisation.
const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kEdit = MAKEINTATOM(0x0081);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);

// Visibility is given item by item: a control without this flag starts hidden.
constexpr DWORD kShown = WS_VISIBLE;
// Adds no bits; it only marks an item as a plain left-aligned label.
constexpr DWORD kLabel = 0x0000; // SS_LEFT
// Leaves out visibility on purpose of the layout: the data folder's edit adds kShown, while the
// server folder and port edits use this style alone and start hidden.
constexpr DWORD kEditStyle = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kPush = WS_TABSTOP | BS_PUSHBUTTON;
// DS_SETFONT makes the font name and size in a template count, and DS_CENTER centres the window,
// so the position 0, 0 given in the templates does not matter.
constexpr DWORD kMainStyle =
    DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The texts of the main dialog in one language, passed to the layout macro. The members all have
// the same type and are filled by position, so a text left out or swapped would still compile and
// would show up under the wrong control.
struct MainTexts {
    const char16_t* caption;
    const char16_t* intro;
    const char16_t* dataLabel;
    const char16_t* more;
    const char16_t* serverLabel;
    const char16_t* portLabel;
    const char16_t* memory;
    const char16_t* memoryMin;
    const char16_t* memoryOptimal;
    const char16_t* memoryBig;
    const char16_t* license;
    const char16_t* install;
    const char16_t* cancel;
};

constexpr MainTexts kEnglish{
    u"Dbinstall - Install MySQL-server",
    u"Install MySQL-server\nThe programme needs a MySQL server. It may be installed on any computer of the "
    u"network, best on the most powerful one.",
    u"Path to database (please remember which path you specify):",
    u"More settings",
    u"Path to server files (no changes recommended):",
    u"TCP/IP-port:",
    u"Memory allotment:",
    u"Minimum. For computers with <=512Mb of random access memory and small databases",
    u"Optimal. For computers with 1Gb memory.",
    u"Very big database",
    u"MySQL license",
    u"Install",
    u"Cancel",
};

// Has to keep the order of kEnglish, entry by entry.
constexpr MainTexts kRussian{
    u"Dbinstall - Установка MySQL-сервера",
    u"Установка MySQL-сервер\nДля работы программы нужен MySQL-сервер. Его можно установить на любой "
    u"компьютер сети, лучше на самый мощный.",
    u"Путь к базе данных (важно в последствии помнить, какой путь вы указывали):",
    u"Больше настроек",
    u"Путь к файлам сервера (рекомендуется не изменять):",
    u"TCP/IP-порт:",
    u"Выделение памяти:",
    u"Минимум. Для машин с <=512Мб оперативной памяти и небольших баз",
    u"Оптимально. Для машин с 1Гб памяти.",
    u"Очень большая база",
    u"Лицензия MySQL",
    u"Установить",
    u"Отмена",
};

// The settings behind "More settings" start hidden, below the data folder.
#define DBINSTALL_MAIN_ITEMS(T)                                                                              \
    {                                                                                                        \
        {kStatic, T.intro, 0xFFFF, kShown | kLabel, 0, 7, 7, 316, 26},                                       \
            {kStatic, T.dataLabel, 0xFFFF, kShown | kLabel, 0, 7, 38, 316, 8},                               \
            {kEdit, u"", IDC_DATA_FOLDER, kShown | kEditStyle, 0, 7, 48, 316, 14},                           \
            {kButton, T.more, IDC_MORE_OPTIONS, kShown | kPush, 0, 7, 66, 90, 14},                           \
            {kStatic, T.serverLabel, 0xFFFF, kLabel, 0, 7, 86, 316, 8},                                      \
            {kEdit, u"", IDC_SERVER_FOLDER, kEditStyle, 0, 7, 96, 316, 14},                                  \
            {kStatic, T.portLabel, 0xFFFF, kLabel, 0, 7, 117, 70, 8},                                        \
            {kEdit, u"", IDC_PORT, kEditStyle, 0, 80, 115, 50, 14},                                          \
            {kButton, T.memory, 0xFFFF, BS_GROUPBOX, 0, 7, 134, 316, 54},                                    \
            {kButton, T.memoryMin, IDC_MEMORY_MIN, WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, 14, 146,   \
             302,     10},                                                                                   \
            {kButton, T.memoryOptimal, IDC_MEMORY_OPTIMAL, BS_AUTORADIOBUTTON, 0, 14, 159, 302, 10},         \
            {kButton, T.memoryBig, IDC_MEMORY_BIG, BS_AUTORADIOBUTTON, 0, 14, 172, 302, 10},                 \
            {kButton, T.license, IDC_LICENSE, kShown | WS_GROUP | kPush, 0, 7, 196, 80, 14},                 \
            {kButton, T.install, IDOK, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 189, 196, 65, 14},         \
            {kButton, T.cancel, IDCANCEL, kShown | kPush, 0, 258, 196, 65, 14},                              \
    }

// One macro produces both arrays, so ids, positions and styles cannot drift apart between
// languages. WS_GROUP on the first memory option opens the radio group and WS_GROUP on the licence
// button closes it, which makes the three options exclude each other. Items span 7 to 323 of the
// 330 units of width (7 + 316, or 258 + 65 for Cancel), leaving a margin of 7 on both sides.
const DLGITEMTEMPLATE kMainItemsEn[] = DBINSTALL_MAIN_ITEMS(kEnglish);
const DLGITEMTEMPLATE kMainItemsRu[] = DBINSTALL_MAIN_ITEMS(kRussian);
#undef DBINSTALL_MAIN_ITEMS

// Taken from the English array but valid for both, since they come from the same macro.
constexpr size_t kMainItemCount = (sizeof kMainItemsEn / sizeof kMainItemsEn[0]);
const DLGTEMPLATE kMainEn{
    kMainStyle, 0, 0, 0, 330, 217, kEnglish.caption, u"MS Shell Dlg", 8, kMainItemsEn, kMainItemCount};
const DLGTEMPLATE kMainRu{
    kMainStyle, 0, 0, 0, 330, 217, kRussian.caption, u"MS Shell Dlg", 8, kMainItemsRu, kMainItemCount};

// Shared by both languages, as its only visible text is "OK". The edit is empty in the template
// and gets its text at run time. The button is centred: 131 plus half of 58 is 160, half of the
// dialog's 320.
const DLGITEMTEMPLATE kLicenseItems[] = {
    {kEdit, u"", IDC_LICENSE_TEXT,
     kShown | WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 7, 7, 306,
     180},
    {kButton, u"OK", IDOK, kShown | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 131, 193, 58, 14},
};
// Same style as the main dialog without the minimise box. The item count at the end is written by
// hand and has to follow kLicenseItems.
const DLGTEMPLATE kLicenseEn{kMainStyle & ~WS_MINIMIZEBOX,
                             0,
                             0,
                             0,
                             320,
                             214,
                             u"MySQL user license",
                             u"MS Shell Dlg",
                             8,
                             kLicenseItems,
                             2};
// Only the caption differs from the English template.
const DLGTEMPLATE kLicenseRu{kMainStyle & ~WS_MINIMIZEBOX,
                             0,
                             0,
                             0,
                             320,
                             214,
                             u"Лицензия на использование MySQL-сервер",
                             u"MS Shell Dlg",
                             8,
                             kLicenseItems,
                             2};

// A child panel to be placed inside another window, not a dialog of its own. It lacks WS_VISIBLE,
// so it stays hidden until it is shown.
constexpr DWORD kWaitStyle = WS_CHILD | WS_BORDER | DS_SETFONT | DS_CONTROL;
// The label sits in the middle of the 120 by 32 panel: 7 + 106 + 7 across and 12 + 8 + 12 down.
const DLGITEMTEMPLATE kWaitItemsEn[] = {
    {kStatic, u"Wait....", 0xFFFF, kShown | 0x0001 /* SS_CENTER */, 0, 7, 12, 106, 8},
};
const DLGITEMTEMPLATE kWaitItemsRu[] = {
    {kStatic, u"Ожидайте....", 0xFFFF, kShown | 0x0001 /* SS_CENTER */, 0, 7, 12, 106, 8},
};
// There is no caption text because the style has no title bar.
const DLGTEMPLATE kWaitEn{kWaitStyle, 0, 0, 0, 120, 32, nullptr, u"MS Shell Dlg", 8, kWaitItemsEn, 1};
const DLGTEMPLATE kWaitRu{kWaitStyle, 0, 0, 0, 120, 32, nullptr, u"MS Shell Dlg", 8, kWaitItemsRu, 1};

// For a static control with SS_ICON the text names an icon resource, which is why the first item
// holds a resource id instead of a string.
const DLGITEMTEMPLATE kAboutItems[] = {
    {kStatic, MAKEINTRESOURCE(IDR_MAINFRAME), 0xFFFF, kShown | SS_ICON, 0, 11, 17, 20, 20},
    {kStatic, u"Dbinstall, Version 1.0", 0xFFFF, kShown | kLabel, 0, 40, 10, 119, 8},
    {kStatic, u"The database server set-up tool", 0xFFFF, kShown | kLabel, 0, 40, 25, 119, 8},
    {kButton, u"OK", IDOK, kShown | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 178, 7, 50, 16},
};
// Used for both languages. Unlike the other framed dialogs it has no DS_CENTER.
const DLGTEMPLATE kAbout{DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                         0,
                         0,
                         0,
                         235,
                         55,
                         u"About Dbinstall",
                         u"MS Shell Dlg",
                         8,
                         kAboutItems,
                         4};

using platform::DialogRegistration;
using platform::ResourceModuleKind;
// These objects register the templates under module name and id while the program's static data is
// initialised. They stand below the templates because objects in one source file are initialised
// in the order of their definition.
const DialogRegistration s_mainEn(u"dbinstall", ResourceModuleKind::Program, IDD_DBINSTALL_DIALOG, kMainEn);
// The Russian version is registered at the English id plus kRussianDialogOffset, the same sum
// DialogId computes. A new dialog needs both entries, or it cannot be found in one of the
// languages.
const DialogRegistration s_mainRu(u"dbinstall", ResourceModuleKind::Program,
                                  IDD_DBINSTALL_DIALOG + kRussianDialogOffset, kMainRu);
const DialogRegistration s_licenseEn(u"dbinstall", ResourceModuleKind::Program, IDD_LICENSE, kLicenseEn);
const DialogRegistration s_licenseRu(u"dbinstall", ResourceModuleKind::Program,
                                     IDD_LICENSE + kRussianDialogOffset, kLicenseRu);
const DialogRegistration s_waitEn(u"dbinstall", ResourceModuleKind::Program, IDD_WAIT, kWaitEn);
const DialogRegistration s_waitRu(u"dbinstall", ResourceModuleKind::Program, IDD_WAIT + kRussianDialogOffset,
                                  kWaitRu);
// The one English template is registered under both ids, so that DialogId also gives a usable id
// when Russian is chosen.
const DialogRegistration s_aboutEn(u"dbinstall", ResourceModuleKind::Program, IDD_ABOUTBOX, kAbout);
const DialogRegistration s_aboutRu(u"dbinstall", ResourceModuleKind::Program,
                                   IDD_ABOUTBOX + kRussianDialogOffset, kAbout);

// The ampersand marks the letter after it as the keyboard mnemonic when the text is used in a
// menu. This table has no Russian counterpart, so the language choice does not affect it.
const StringResource kStrings[] = {
    {IDS_ABOUTBOX, u"&About Dbinstall..."},
};
const platform::StringTableRegistration s_strings(u"dbinstall", ResourceModuleKind::Program, kStrings);

} // namespace

// The low ten bits of a language id are the primary language, without the regional part. For
// Russian in Russia, 0x0419 & 0x3FF gives 0x19, which is LANG_RUSSIAN; US English, 0x0409, gives
// 0x09 and so the English dialogs.
bool UseRussianDialogs() {
    if (s_russianForTests >= 0) {
        return s_russianForTests != 0;
    }
    return (GetUserDefaultUILanguage() & 0x3FF) == LANG_RUSSIAN;
}

// Expects the English id. Passing a result back in would add the offset a second time and give an
// id that is not registered here.
UINT DialogId(UINT englishId) {
    return UseRussianDialogs() ? englishId + kRussianDialogOffset : englishId;
}

// The value is read each time an id is asked for, so it affects dialogs created afterwards, not
// those already open. Pass -1 to return to the system's language.
void SetDialogLanguageForTests(int russian) {
    s_russianForTests = russian;
}

} // namespace dbinstall
