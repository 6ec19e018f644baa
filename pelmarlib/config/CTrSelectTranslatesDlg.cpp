/*
 * Lets the user tick translations from a list held by the form and hands the ticked lines back to
 * that form. The template built here is registered under the dialog's id during static
 * initialisation. The first data exchange binds the controls and fills the languages, which in
 * turn fills the tree for the selected one; a change of language fills the tree again. The tree
 * and m_items are rebuilt together, because OnOK finds the chosen lines through that pairing.
 */
#include "pelmarlib/config/CTrSelectTranslatesDlg.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CTrForm.h"
#include "pelmarlib/config/TrServerExchange.h"
#include "pelmarlib/core/CxString.h"
#include "platform/afx/CDialog.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/TreeStyles.h"

namespace {

// Win32 dialog templates accept these ordinals in place of the class names of button, static and
// combo box. The tree view has no such ordinal, so kItems gives its class by name.
const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);
const LPCTSTR kCombo = MAKEINTATOM(0x0085);

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kComboStyle = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT;
constexpr DWORD kTreeStyle =
    kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | TVS_SHOWSELALWAYS | TVS_CHECKBOXES;

// Places are in dialog units inside the 337 by 215 of kTemplate: the tree covers 6 to 330 across
// and 48 to 186 down, and the buttons start at 192. The combo box height of 165 includes its
// dropped list, so the closed box leaves the tree free.
const DLGITEMTEMPLATE kItems[] = {
    {kStatic, u"Выберите язык:", 0xFFFF, kChild, 0, 6, 6, 252, 8},
    {kCombo, u"", IDC_TRSEL_LANGUAGE, kComboStyle, 0, 6, 18, 126, 165},
    {kStatic, u"Доступные переводы для выбранного языка:", 0xFFFF, kChild, 0, 6, 36, 318, 8},
    {u"SysTreeView32", u"", IDC_TRSEL_TREE, kTreeStyle, 0, 6, 48, 324, 138},
    {kButton, u"Загрузить", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 222, 192, 50, 14},
    {kButton, u"Отменить", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 276, 192, 50, 14},
};
const DLGTEMPLATE kTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                            0,
                            0,
                            0,
                            337,
                            215,
                            u"Загрузка перевода",
                            u"MS Shell Dlg",
                            8,
                            kItems,
                            sizeof kItems / sizeof kItems[0]};

const platform::DialogRegistration s_dialog(u"pelmarlib", platform::ResourceModuleKind::Library,
                                            IDD_TR_SELECT, kTemplate);

// The n-th part of the file name between full stops (0 the language); empty when there is none.
CString PartOf(const CString& sLine, int nPart) {
    const CString name = trserver::FileNameOfLine(sLine);
    int nStart = 0;
    // Each turn steps past one full stop. In "german.default.Full_Text.txt" part 1 starts at 7 and
    // gives "default", part 2 starts at 15 and gives "Full_Text". The last part runs to the end of
    // the name.
    for (int i = 0; i < nPart; ++i) {
        const int nDot = name.Find(u'.', nStart);
        if (nDot < 0)
            return CString();
        nStart = nDot + 1;
    }
    const int nEnd = name.Find(u'.', nStart);
    return nEnd < 0 ? name.Mid(nStart) : name.Mid(nStart, nEnd - nStart);
}

CString Upper(const CString& s) {
    CString t = s;
    return t.MakeUpper();
}

} // namespace

// The form is borrowed, not owned, and may be null: the lists then stay empty and OnOK hands
// nothing over.
CTrSelectTranslatesDlg::CTrSelectTranslatesDlg(CTrForm* pForm)
    : CxDialog(IDD_TR_SELECT, pForm), m_pForm(pForm) {}

CString CTrSelectTranslatesDlg::LanguageOf(const CString& sLine) {
    CxString language(PartOf(sLine, 0));
    return language.UCFirst(0);
}

CString CTrSelectTranslatesDlg::KindOf(const CString& sLine) {
    CString kind = PartOf(sLine, 1);
    return kind.MakeLower();
}

CString CTrSelectTranslatesDlg::DescriptionOf(const CString& sLine) {
    CxString description(PartOf(sLine, 2));
    description.Replace(u'_', u' ');
    return description.UCFirst(1);
}

void CTrSelectTranslatesDlg::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TRSEL_LANGUAGE, m_cbLanguage);
    DDX_Control(pDX, IDC_TRSEL_TREE, m_tree);
    // Filling has to wait until the controls are bound above. The flag keeps a later exchange
    // towards the controls from refilling them and losing the selection and the ticks.
    if (!pDX->m_bSaveAndValidate && !m_bInitialized) {
        m_bInitialized = true;
        // Plain check boxes: no item governs another.
        m_tree.EnableCheckBoxes(0);
        FillLanguages();
    }
}

void CTrSelectTranslatesDlg::FillLanguages() {
    if (m_pForm == nullptr)
        return;
    const CStringArray& lines = m_pForm->GetServerList();
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const CString language = LanguageOf(lines.GetAt(i));
        // The Win32 exact search ignores case, so "german" and "GERMAN" share one entry; FillTree
        // compares in capitals to gather the lines of both.
        if (!language.IsEmpty() && m_cbLanguage.FindStringExact(-1, language) < 0)
            m_cbLanguage.AddString(language);
    }
    if (m_cbLanguage.GetCount() > 0) {
        // Setting the selection from code sends no CBN_SELCHANGE, hence the direct call of
        // FillTree. Entry 0 is the first in sorted order, not the first on the server's list.
        m_cbLanguage.SetCurSel(0);
        FillTree();
    }
}

void CTrSelectTranslatesDlg::FillTree() {
    // Handles kept in m_items die with the tree's items, so both are emptied together. Ticks made
    // under the previous language are lost here.
    m_tree.DeleteAllItems();
    m_items.clear();
    const int nSel = m_cbLanguage.GetCurSel();
    if (m_pForm == nullptr || nSel < 0)
        return;
    CString selected;
    m_cbLanguage.GetLBText(nSel, selected);
    selected.MakeUpper();
    // May be empty. The emptiness test further down then keeps a line without a kind from matching
    // it and starting out ticked.
    const CString appKind = g_pThisAPP != nullptr ? g_pThisAPP->GetAppString(2) : CString();
    const CStringArray& lines = m_pForm->GetServerList();
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        const CString& line = lines.GetAt(i);
        if (Upper(PartOf(line, 0)) != selected)
            continue;
        const CString kind = KindOf(line);
        CString text;
        text.Format(u"%s (%s)", kind.GetString(), DescriptionOf(line).GetString());
        const HTREEITEM hItem = m_tree.InsertItem(text, TVI_ROOT, TVI_LAST);
        // An item that could not be inserted gets no entry in m_items, so its line cannot be
        // chosen.
        if (hItem == nullptr)
            continue;
        m_items.emplace_back(hItem, line);
        // The kind is in small letters: the application's name is matched without regard to case.
        const bool bOwn = kind == u"default" || (!appKind.IsEmpty() && kind.CompareNoCase(appKind) == 0);
        m_tree.SetCheck(hItem, bOwn ? 1 : 0);
    }
}

BOOL CTrSelectTranslatesDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_TRSEL_LANGUAGE && HIWORD(wParam) == CBN_SELCHANGE) {
        FillTree();
        return TRUE;
    }
    return CxDialog::OnCommand(wParam, lParam);
}

void CTrSelectTranslatesDlg::OnOK() {
    // Only lines of the language now shown can be collected, in list order. They must reach the
    // form before the base class closes the dialog.
    CStringArray chosen;
    for (const auto& [hItem, line] : m_items)
        if (m_tree.GetCheck(hItem) == 1)
            chosen.Add(line);
    // Nothing chosen leaves the worker without downloads: it fetches the list again.
    if (m_pForm != nullptr)
        m_pForm->SetFilesList(chosen);
    CxDialog::OnOK();
}

void CTrSelectTranslatesDlg::OnCancel() {
    // Ticking boxes is no edit to keep: close without the question and without a download.
    CDialog::OnCancel();
}
