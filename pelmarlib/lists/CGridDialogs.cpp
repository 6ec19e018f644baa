/*
 * Describes two dialogs as in-memory templates, registers them under their IDs and handles their
 * opening, editing and confirming. The cell editor takes its text in the constructor, shows it in
 * OnInitDialog and reads it back in OnOK, so the caller fetches the result from the object
 * afterwards. The search tool works against its host grid instead: it takes over the grid's search
 * string once, then hands each confirmed non-empty text to ContinueSearch.
 */
#include "pelmarlib/lists/CGridDialogs.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/lists/CGridCtrl.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"

IMPLEMENT_DYNCREATE(CGridSearchDlg, CxDialogTool)

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;

// ES_WANTRETURN makes Enter start a new line in the edit box instead of pressing the default OK
// button.
const DLGITEMTEMPLATE kEditItems[] = {
    {MAKEINTATOM(0x0082), u"Содержимое:", 0xFFFF, kChild, 0, 7, 7, 200, 8},
    {MAKEINTATOM(0x0081), u"", IDC_GRID_EDIT_TEXT,
     kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 7, 18,
     286, 132},
    {MAKEINTATOM(0x0080), u"OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 175, 156, 56, 14},
    {MAKEINTATOM(0x0080), u"Отмена", IDCANCEL, kButton, 0, 237, 156, 56, 14},
};
const DLGTEMPLATE kEditTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                                0,
                                0,
                                0,
                                300,
                                177,
                                u"Редактирование ячейки",
                                u"MS Shell Dlg",
                                8,
                                kEditItems,
                                sizeof kEditItems / sizeof kEditItems[0]};

const DLGITEMTEMPLATE kSearchItems[] = {
    {MAKEINTATOM(0x0082), u"Строка поиска:", 0xFFFF, kChild, 0, 7, 9, 56, 8},
    {MAKEINTATOM(0x0081), u"", IDC_GRID_SEARCH_TEXT, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 64,
     7, 150, 12},
    {MAKEINTATOM(0x0080), u"Найти", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 98, 26, 56, 14},
    {MAKEINTATOM(0x0080), u"Отмена", IDCANCEL, kButton, 0, 158, 26, 56, 14},
};
const DLGTEMPLATE kSearchTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                  WS_EX_TOOLWINDOW,
                                  0,
                                  0,
                                  221,
                                  47,
                                  u"Поиск в таблице",
                                  u"MS Shell Dlg",
                                  8,
                                  kSearchItems,
                                  sizeof kSearchItems / sizeof kSearchItems[0]};

// Static objects in one file are built in order of definition, so the templates above are ready
// when these constructors use them. The IDs must match those the dialog constructors pass to their
// base classes.
const platform::DialogRegistration s_edit(u"pelmarlib", platform::ResourceModuleKind::Library, IDD_GRID_EDIT,
                                          kEditTemplate);
const platform::DialogRegistration s_search(u"pelmarlib", platform::ResourceModuleKind::Library,
                                            IDD_GRID_SEARCH, kSearchTemplate);

} // namespace

// ---- the multi-line editor

CGridEditDialog::CGridEditDialog(CWnd* pParent, LPCWSTR pszText, int bReadOnly)
    : CxDialog(IDD_GRID_EDIT, pParent), m_sText(pszText != nullptr ? pszText : u""), m_bReadOnly(bReadOnly) {}

BOOL CGridEditDialog::OnInitDialog() {
    const BOOL bResult = CxDialog::OnInitDialog();
    CString sShown = m_sText;
    // A multi-line edit control breaks lines only at CR LF. Dropping every CR first keeps existing
    // pairs from being doubled: "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
    sShown.Remove(u'\r');
    sShown.Replace(u"\n", u"\r\n");
    SetDlgItemText(IDC_GRID_EDIT_TEXT, sShown);
    if (m_bReadOnly) {
        // A read-only edit control, unlike a disabled one, still lets the user scroll, select and
        // copy.
        SendDlgItemMessage(IDC_GRID_EDIT_TEXT, EM_SETREADONLY, TRUE, 0);
        if (CWnd* pOK = GetDlgItem(IDOK))
            pOK->EnableWindow(FALSE);
    }
    return bResult;
}

void CGridEditDialog::OnOK() {
    // Returning without the base call leaves both the dialog and m_sText as they are, should IDOK
    // arrive although the button is disabled.
    if (m_bReadOnly)
        return;
    CString sText;
    GetDlgItemText(IDC_GRID_EDIT_TEXT, sText);
    sText.Remove(u'\r');
    // Only this line changes m_sText after construction, so after Cancel it still holds the
    // caller's text, with any carriage returns it came with.
    m_sText = sText;
    CxDialog::OnOK();
}

// ---- the search tool

CGridSearchDlg::CGridSearchDlg() : CxDialogTool(IDD_GRID_SEARCH, nullptr) {}

void CGridSearchDlg::DoDataExchange(CDataExchange* pDX) {
    CxDialogTool::DoDataExchange(pDX);
    // The exchange can run again while the window is open. Binding and filling once keeps a later
    // run from replacing what the user has typed with the grid's search string.
    if (pDX->m_bSaveAndValidate || m_bBound)
        return;
    m_bBound = 1;
    // Must come first: the calls on m_edit below need it attached to its window.
    DDX(pDX, IDC_GRID_SEARCH_TEXT, m_edit);
    if (g_pThisAPP != nullptr)
        m_edit.ACCSetAutoCompleteManager(g_pThisAPP->AllocateACC(u"GridSearch"));
    if (auto* pGrid = dynamic_cast<CGridCtrl*>(GetHostWnd()))
        m_edit.SetWindowText(pGrid->GetSearchString());
    // Needed even without a change notification, so that Find starts disabled when there is no
    // grid or its search string is empty.
    UpdateFindButton();
}

void CGridSearchDlg::UpdateFindButton() {
    // The edit control can send notifications before m_edit is bound; the handle test then counts
    // the text as empty.
    if (CWnd* pFind = GetDlgItem(IDOK))
        pFind->EnableWindow(m_edit.GetSafeHwnd() != nullptr && m_edit.GetWindowTextLength() > 0);
}

BOOL CGridSearchDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_GRID_SEARCH_TEXT && HIWORD(wParam) == EN_CHANGE)
        UpdateFindButton();
    return CxDialogTool::OnCommand(wParam, lParam);
}

void CGridSearchDlg::OnOK() {
    CString sText;
    m_edit.GetWindowText(sText);
    if (sText.IsEmpty())
        return;
    // The base OnOK is not called, so the window stays open and pressing Find again continues the
    // search.
    if (auto* pGrid = dynamic_cast<CGridCtrl*>(GetHostWnd()))
        pGrid->ContinueSearch(sText, -1, -1);
}
