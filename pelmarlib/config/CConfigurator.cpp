/*
 * Defines the configurator's dialog templates in memory, registers them under their dialog
 * numbers, and implements the form, its pages and the archive form of one language's texts. The
 * registrations are static objects, so the form and page constructors need only pass a number. The
 * form sets up its tab control during data exchange and adds the description page there by
 * run-time class. The list page binds its list in the same kind of exchange and afterwards answers
 * from the list's selection which record commands it takes.
 */
#include "pelmarlib/config/CConfigurator.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"

// AddTab is given a run-time class rather than an object, so a page must be creatable dynamically.
// That needs a constructor callable without arguments, which the default parent argument of the
// pages provides.
IMPLEMENT_DYNCREATE(CConfiguratorForm, CxTabFormView)
IMPLEMENT_DYNCREATE(CConfiguratorBase, CxDialog)
IMPLEMENT_DYNCREATE(CConfiguratorList, CxDialog)

namespace {

// The numbers by which Win32 dialog templates name the predefined button, edit and static classes.
// Another class, such as the tab control below, is given by its name instead.
const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kEdit = MAKEINTATOM(0x0081);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditStyle = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// ES_WANTRETURN makes Enter start a new line in these edits; without it Enter would press the
// dialog's default button.
constexpr DWORD kMultiLine =
    kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
// DS_CONTROL lets the dialog work as a child inside another one, with the Tab key moving through
// its controls. WS_VISIBLE is left out, so creating a page does not show it yet.
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL | DS_SETFONT;
constexpr DWORD kModalStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;

// Each entry ends with x, y, width and height in dialog units, and the order of the entries is the
// Tab key order. The tab control ends at 4 + 364 = 368 of the form's 372 units, which leaves the
// same margin of 4 on both sides.
const DLGITEMTEMPLATE kFormItems[] = {
    {u"SysTabControl32", u"", IDC_CONFIGURATOR_TAB, kChild | WS_TABSTOP, 0, 4, 4, 364, 196},
    {kButton, u"OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 254, 204, 54, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 314, 204, 54, 14},
};
// The last value is the item count, computed from the array, so a control added above needs no
// change here.
const DLGTEMPLATE kForm{kPageStyle,
                        0,
                        0,
                        0,
                        372,
                        222,
                        nullptr,
                        u"MS Shell Dlg",
                        8,
                        kFormItems,
                        sizeof kFormItems / sizeof kFormItems[0]};

// Labels carry the number 0xFFFF because no code addresses them. Rows are 16 units apart, and a
// label lies 2 units below the top of its edit (9 against 7) so that their texts line up. The
// right edge is 158 + 196 = 354, a margin of 7 in a page 361 wide.
const DLGITEMTEMPLATE kBaseItems[] = {
    {kStatic, u"Название конфигурации:", 0xFFFF, kChild, 0, 7, 9, 148, 8},
    {kEdit, u"", IDC_CONFIGURATOR_NAME, kEditStyle, 0, 158, 7, 196, 12},
    {kStatic, u"Организация, владелец конфигурации:", 0xFFFF, kChild, 0, 7, 25, 148, 8},
    {kEdit, u"", IDC_CONFIGURATOR_ORGANISATION, kEditStyle, 0, 158, 23, 196, 12},
    {kStatic, u"Контактное лицо:", 0xFFFF, kChild, 0, 7, 41, 148, 8},
    {kEdit, u"", IDC_CONFIGURATOR_CONTACT, kEditStyle, 0, 158, 39, 196, 12},
    {kStatic, u"Телефон контактного лица:", 0xFFFF, kChild, 0, 7, 57, 148, 8},
    {kEdit, u"", IDC_CONFIGURATOR_PHONE, kEditStyle, 0, 158, 55, 196, 12},
    {kStatic, u"E-Mail:", 0xFFFF, kChild, 0, 7, 73, 148, 8},
    {kEdit, u"", IDC_CONFIGURATOR_EMAIL, kEditStyle, 0, 158, 71, 196, 12},
    {kStatic, u"Сайт конфигурации:", 0xFFFF, kChild, 0, 7, 89, 148, 8},
    {kEdit, u"", IDC_CONFIGURATOR_SITE, kEditStyle, 0, 158, 87, 196, 12},
    {kStatic, u"Комментарии:", 0xFFFF, kChild, 0, 7, 105, 148, 8},
    {kEdit, u"", IDC_CONFIGURATOR_COMMENTS, kMultiLine, 0, 7, 116, 347, 63},
};
const DLGTEMPLATE kBase{kPageStyle,
                        0,
                        0,
                        0,
                        361,
                        186,
                        nullptr,
                        u"MS Shell Dlg",
                        8,
                        kBaseItems,
                        sizeof kBaseItems / sizeof kBaseItems[0]};

// The HTML list re-creates itself over the bordered static.
const DLGITEMTEMPLATE kListItems[] = {
    {kStatic, u"", IDC_CONFIGURATOR_LIST, kChild | WS_BORDER | WS_TABSTOP, 0, 7, 7, 347, 172},
};
// The size equals that of the description page, 361 by 186, so both kinds of page suit the same
// tab area.
const DLGTEMPLATE kList{kPageStyle,
                        0,
                        0,
                        0,
                        361,
                        186,
                        nullptr,
                        u"MS Shell Dlg",
                        8,
                        kListItems,
                        sizeof kListItems / sizeof kListItems[0]};

// BS_AUTOCHECKBOX makes the check box change its own state on a click, so no handler is needed for
// it.
const DLGITEMTEMPLATE kEditorItems[] = {
    {kStatic, u"Язык:", 0xFFFF, kChild, 0, 7, 9, 70, 8},
    {kEdit, u"", IDC_CONFIGURATOR_LANGUAGE, kEditStyle, 0, 80, 7, 235, 12},
    {kStatic, u"Внутренний код:", 0xFFFF, kChild, 0, 7, 25, 70, 8},
    {kEdit, u"", IDC_CONFIGURATOR_CODE, kEditStyle, 0, 80, 23, 235, 12},
    {kStatic, u"Название:", 0xFFFF, kChild, 0, 7, 41, 70, 8},
    {kEdit, u"", IDC_CONFIGURATOR_TITLE, kEditStyle, 0, 80, 39, 235, 12},
    {kStatic, u"Описание:", 0xFFFF, kChild, 0, 7, 57, 70, 8},
    {kEdit, u"", IDC_CONFIGURATOR_DESCRIPTION, kMultiLine, 0, 80, 55, 235, 106},
    {kButton, u"Обязательное поле", IDC_CONFIGURATOR_REQUIRED, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 80,
     166, 150, 10},
    {kButton, u"OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 201, 185, 54, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 261, 185, 54, 14},
};
const DLGTEMPLATE kEditor{kModalStyle,
                          0,
                          0,
                          0,
                          322,
                          206,
                          u"Папаметры записи",
                          u"MS Shell Dlg",
                          8,
                          kEditorItems,
                          sizeof kEditorItems / sizeof kEditorItems[0]};

const DLGITEMTEMPLATE kEditItems[] = {
    {kButton, u"OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 201, 185, 54, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 261, 185, 54, 14},
};
const DLGTEMPLATE kEditDlg{kModalStyle,
                           0,
                           0,
                           0,
                           322,
                           206,
                           u"",
                           u"MS Shell Dlg",
                           8,
                           kEditItems,
                           sizeof kEditItems / sizeof kEditItems[0]};

using platform::DialogRegistration;
using platform::ResourceModuleKind;
// Keep the registrations below the templates. Statics of one source file that need run-time
// initialization get it from top to bottom, and the class values cast from numbers above may be
// among them.
const DialogRegistration s_form(u"pelmarlib", ResourceModuleKind::Library, IDD_CONFIGURATOR_FORM, kForm);
const DialogRegistration s_base(u"pelmarlib", ResourceModuleKind::Library, IDD_CONFIGURATOR_BASE, kBase);
const DialogRegistration s_list(u"pelmarlib", ResourceModuleKind::Library, IDD_CONFIGURATOR_LIST, kList);
const DialogRegistration s_editor(u"pelmarlib", ResourceModuleKind::Library, IDD_CONFIGURATOR_EDITOR,
                                  kEditor);
const DialogRegistration s_edit(u"pelmarlib", ResourceModuleKind::Library, IDD_CONFIGURATOR_EDIT, kEditDlg);

// Without an application object the text comes back untranslated, so callers get a usable string
// in either case.
CString Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

// Serialize accepts versions from 1 up to this number. Raising it therefore also requires a
// reading path for each older layout.
constexpr WORD kLangDataVersion = 1;

} // namespace

// ---- the form

CConfiguratorForm::CConfiguratorForm() : CxTabFormView(IDD_CONFIGURATOR_FORM) {
    SetStateVariableName(u"Configurator");
}

// Data exchange runs in both directions. The page is added only while loading; otherwise saving
// the form would add a further description tab. The tab control is initialized first because
// AddTab works on it.
void CConfiguratorForm::DoDataExchange(CDataExchange* pDX) {
    CxFormView::DoDataExchange(pDX);
    InitTabCtrl(IDC_CONFIGURATOR_TAB);
    if (!pDX->m_bSaveAndValidate)
        AddTab(Translate(u"Описание конфигурации", u"CConfiguratorForm::DoDataExchange"),
               RUNTIME_CLASS(CConfiguratorBase));
}

// The controls are registered only in the pass with flag 0, and before the base class is called,
// so that they are already known when its part runs. The other passes go straight to the base
// class.
void CConfiguratorForm::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CONFIGURATOR_TAB, 15));
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 10));
    }
    CxTabFormView::OnFloatingInit(nFlag);
}

// ---- the pages

CConfiguratorBase::CConfiguratorBase(CWnd* pParent) : CxDialog(IDD_CONFIGURATOR_BASE, pParent) {}

// Only the comments edit is registered here; the single-line edits keep to the template's layout
// as far as this class is concerned.
void CConfiguratorBase::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CONFIGURATOR_COMMENTS, 15));
    CxDialog::OnFloatingInit(nFlag);
}

CConfiguratorList::CConfiguratorList(CWnd* pParent) : CxDialog(IDD_CONFIGURATOR_LIST, pParent) {}

void CConfiguratorList::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    // Until this exchange has run, m_list has no window, which CanProcessCommand has to allow for.
    DDX(pDX, IDC_CONFIGURATOR_LIST, m_list);
}

void CConfiguratorList::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CONFIGURATOR_LIST, 15));
    CxDialog::OnFloatingInit(nFlag);
}

// Returns the object that takes the command, or null when it is unavailable at the moment.
CCoWnd* CConfiguratorList::CanProcessCommand(UINT nID) {
    switch (nID) {
    case ID_CONFIGURATOR_ADD:
        return this;
    case ID_CONFIGURATOR_CHANGE:
    case ID_CONFIGURATOR_REMOVE:
        // The window test must come first, since a command may be queried before the list exists.
        // Row 0 counts as a selection; a negative index means none.
        return m_list.GetSafeHwnd() != nullptr && m_list.GetSelectedItem() >= 0 ? this : nullptr;
    default:
        return CxDialog::CanProcessCommand(nID);
    }
}

// ---- the record data

void CConfiguratorList_LangData::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // The version goes first and as a WORD; loading must read the same type and then the texts
        // in the same order.
        ar << kLangDataVersion;
        ar << m_sLanguage << m_sTitle << m_sDescription;
        return;
    }
    WORD nVersion = 0;
    ar >> nVersion;
    // With the current version 1, both 0 and 2 are refused. The check precedes the reading of the
    // texts, so the record keeps its old ones. What is thrown is a CString by value, so a handler
    // for CException* does not catch it.
    if (nVersion == 0 || nVersion > kLangDataVersion)
        throw Translate(u"Версия данных не поддерживается", u"CConfiguratorList_LangData::Serialize");
    ar >> m_sLanguage >> m_sTitle >> m_sDescription;
}
