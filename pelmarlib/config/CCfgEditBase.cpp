/*
 * Shows a configuration's author and comment in two edits beside a grid, and on apply saves the
 * whole bag of variables as one object. DoDataExchange moves the two texts between the edits and
 * the bag that GetCfgVars supplies, then on showing calls the derived form's hooks. Apply lets the
 * base class go first, builds the file's header from the same two variables and writes to the path
 * from GetCfgFilePath. The bag belongs to the derived form and may be null; then the edits are
 * shown blank and nothing is saved.
 */
#include "pelmarlib/config/CCfgEditBase.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "platform/afx/CDialog.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ListViewStyles.h"

IMPLEMENT_DYNAMIC(CCfgEditBase, CxFormView)

namespace {

// The predefined window-class atoms that Win32 dialog templates use for button, edit and static
// controls.
const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kEdit = MAKEINTATOM(0x0081);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEditStyle = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// The grid takes the place of the list view and re-creates itself over it.
const DLGITEMTEMPLATE kItems[] = {
    {kStatic, u"", kIdInfoBar, kChild, 0, 0, 0, 50, 116},
    {kStatic, u"Конфигурация:", 0xFFFF, kChild, 0, 56, 4, 174, 8},
    {WC_LISTVIEWW, u"", IDC_CFG_EDIT_GRID, kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT, 0, 56, 14, 174, 50},
    {kStatic, u"Автор:", IDC_CFG_EDIT_AUTHOR_LABEL, kChild, 0, 56, 70, 50, 8},
    {kEdit, u"", IDC_CFG_EDIT_AUTHOR, kEditStyle, 0, 108, 68, 122, 12},
    {kStatic, u"Комментарий:", IDC_CFG_EDIT_COMMENT_LABEL, kChild, 0, 56, 84, 50, 8},
    {kEdit, u"", IDC_CFG_EDIT_COMMENT, kEditStyle, 0, 108, 82, 122, 12},
    {kButton, u"Применить", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 116, 98, 54, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 176, 98, 54, 14},
};
// Styled as a child with DS_CONTROL so that it can sit inside another window. The item count is
// computed, so a control added to kItems needs no second change.
const DLGTEMPLATE kTemplate{
    WS_CHILD | DS_CONTROL | DS_SETFONT, 0, 0, 0, 236, 116, nullptr, u"MS Shell Dlg", 8, kItems,
    sizeof kItems / sizeof kItems[0]};

// Registered during static initialisation, after the template defined above it, so the id is known
// before a form is constructed.
const platform::DialogRegistration s_dialog(u"pelmarlib", platform::ResourceModuleKind::Library, IDD_CFG_EDIT,
                                            kTemplate);

// A plain relative name: no drive, no root, no "." or ".." part, no empty part.
bool IsNameInsideFolder(const CString& name) {
    if (name.IsEmpty() || name.Find(u':') >= 0)
        return false;
    int nStart = 0;
    // Runs while nStart equals the length too, so a trailing separator yields an empty last part:
    // "a/" gives "a", then an empty part at 2, and is refused. "sub/a.cfg" gives "sub" and
    // "a.cfg", leaves nStart at 10 and passes.
    while (nStart <= name.GetLength()) {
        int nEnd = nStart;
        while (nEnd < name.GetLength() && name[nEnd] != u'\\' && name[nEnd] != u'/')
            ++nEnd;
        const CString part = name.Mid(nStart, nEnd - nStart);
        if (part.IsEmpty() || part == u"." || part == u"..")
            return false;
        nStart = nEnd + 1;
    }
    return true;
}

} // namespace

CCfgEditBase::CCfgEditBase() : CxFormView(IDD_CFG_EDIT) {}

void CCfgEditBase::OnFloatingInit(UINT nFlag) {
    // The controls are registered on pass 0 alone and before the base class handles the pass; the
    // base call is made for each pass.
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CFG_EDIT_GRID, 15));
        RegisterFloatCtrl(new CFloatingCtrl(kIdInfoBar, 7));
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CFG_EDIT_AUTHOR_LABEL, 6));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CFG_EDIT_COMMENT_LABEL, 6));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CFG_EDIT_AUTHOR, 14));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_CFG_EDIT_COMMENT, 14));
    }
    CxFormView::OnFloatingInit(nFlag);
}

void CCfgEditBase::DoDataExchange(CDataExchange* pDX) {
    CxFormView::DoDataExchange(pDX);
    // Bound in both directions and ahead of the hooks, so a derived form finds the grid attached
    // when it fills it.
    DDX(pDX, IDC_CFG_EDIT_GRID, m_grid);
    CStringVars* pVars = GetCfgVars();
    if (!pDX->m_bSaveAndValidate) {
        CString author = pVars != nullptr ? pVars->GetVar(u"author", u"") : CString();
        CString comment = pVars != nullptr ? pVars->GetVar(u"comment", u"") : CString();
        DDX_Text(pDX, IDC_CFG_EDIT_AUTHOR, author);
        DDX_Text(pDX, IDC_CFG_EDIT_COMMENT, comment);
        // The order is fixed: both edits are already filled, and OnCfgShown follows OnCfgLoaded
        // directly.
        OnCfgLoaded();
        OnCfgShown();
        return;
    }
    CString author;
    CString comment;
    DDX_Text(pDX, IDC_CFG_EDIT_AUTHOR, author);
    DDX_Text(pDX, IDC_CFG_EDIT_COMMENT, comment);
    if (pVars != nullptr) {
        pVars->SetVar(u"author", author);
        pVars->SetVar(u"comment", comment);
    }
}

CString CCfgEditBase::GetCfgFilePath() {
    const CString name = GetCfgFileName();
    if (!IsNameInsideFolder(name))
        return CString();
    return CString(u"%ModulePath%\\DATA\\") + name;
}

int CCfgEditBase::Apply() {
    // A refusal by the base class ends the apply before a file is touched.
    if (CxFormView::Apply() == 0)
        return 0;
    CStringVars* pVars = GetCfgVars();
    if (pVars == nullptr || !IsCfgSaveAllowed())
        return 0;
    // The file's header names its variables in capitals; the bag keeps them in lower case.
    CStringVars header;
    header.SetVar(u"Author", pVars->GetVar(u"author", u""));
    header.SetVar(u"Comment", pVars->GetVar(u"comment", u""));
    const CString path = GetCfgFilePath();
    // An empty path means the name was refused; the message quotes it, and 0 reports the apply as
    // failed.
    if (path.IsEmpty()) {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(
                CString(g_pThisAPP->TranslateString(u"Недопустимое имя файла конфигурации: ",
                                                    u"CCfgEditBase::Apply")) +
                    GetCfgFileName(),
                0);
        return 0;
    }
    // The conditional binds last: the result is 1 only when the application exists and SaveObject
    // succeeds.
    return g_pThisAPP != nullptr && g_pThisAPP->SaveObject(path, pVars, TRUE, &header) ? 1 : 0;
}
