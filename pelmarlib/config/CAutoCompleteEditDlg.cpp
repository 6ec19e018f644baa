/*
 * Lets the user fill one of the application's word dictionaries by hand, one word or phrase per
 * line, and save it under a version. The first data exchange fills the list of dictionaries and
 * proposes a version. Confirming passes the lines to the chosen manager and saves its dictionary,
 * and a button loads the manager's current words into the edit box. Both ways find the manager
 * through GetChosen, so a dictionary has to be selected first.
 */
#include "pelmarlib/config/CAutoCompleteEditDlg.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CAutoCompleteManager.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"

namespace {

constexpr LPCWSTR kExchangeKey = u"CAutoCompleteEditDlg::DoDataExchange";
constexpr LPCWSTR kLoadKey = u"CAutoCompleteEditDlg::OnBnClickedLoadcurrent";

// A dialog template may name the standard control classes by these predefined numbers instead of
// by text.
const LPCTSTR kButton = MAKEINTATOM(0x0080);
const LPCTSTR kEdit = MAKEINTATOM(0x0081);
const LPCTSTR kStatic = MAKEINTATOM(0x0082);
const LPCTSTR kCombo = MAKEINTATOM(0x0085);

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kComboStyle = kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT;
constexpr DWORD kWordsStyle =
    kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;

// Positions and sizes are in dialog units. The right column starts at 68 and is 250 wide, so it
// ends at 318, inside the dialog's width of 326. Labels that the code does not address share the
// ID 0xFFFF.
const DLGITEMTEMPLATE kItems[] = {
    {kStatic, u"", IDC_ACE_INFOBAR, kChild, 0, 0, 0, 60, 250},
    {kStatic, u"Раздел словаря:", 0xFFFF, kChild, 0, 68, 7, 250, 8},
    {kCombo, u"", IDC_ACE_DICTIONARY, kComboStyle, 0, 68, 18, 250, 100},
    {kStatic,
     u"Версия словаря (хорошей практикой будет в качестве версии указывать текущее число в формате "
     u"1.0.0.ггггммдд, где гггг – год, мм – месяц, дд – день)",
     0xFFFF, kChild, 0, 68, 36, 250, 24},
    {kEdit, u"", IDC_ACE_VERSION, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 68, 62, 250, 12},
    {kStatic, u"Каждое слово или фраза должно начинаться с новой строки:", 0xFFFF, kChild, 0, 68, 80, 250, 8},
    {kEdit, u"", IDC_ACE_WORDS, kWordsStyle, 0, 68, 91, 250, 130},
    {kButton, u"Загрузить текущий", IDC_ACE_LOADCURRENT, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 68, 229, 80,
     14},
    {kButton, u"Ок", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 184, 229, 64, 14},
    {kButton, u"Отмена", IDCANCEL, kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 254, 229, 64, 14},
};
// The number of items is computed from the array, so a new row in it needs no change here.
const DLGTEMPLATE kTemplate{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                            0,
                            0,
                            0,
                            326,
                            250,
                            u"Словарь автозаполнения.",
                            u"MS Shell Dlg",
                            8,
                            kItems,
                            sizeof kItems / sizeof kItems[0]};

// Registers the template while statics are being initialized, so it is known before a dialog is
// created. It has to stay below the template and the items, as statics in one source file are
// initialized in the order of their definitions.
const platform::DialogRegistration s_dialog(u"pelmarlib", platform::ResourceModuleKind::Library,
                                            IDD_AUTOCOMPLETE_EDIT, kTemplate);

// Returns a copy, so the result does not depend on the dictionary entry. Without an application
// object the text is returned untranslated.
CString Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

void ErrorTip(CWnd* pAt, LPCWSTR pszText, LPCWSTR pszKey) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->ShowErrorTip(pAt, Translate(pszText, pszKey));
}

} // namespace

CAutoCompleteEditDlg::CAutoCompleteEditDlg(CWnd* pParent) : CxDialog(IDD_AUTOCOMPLETE_EDIT, pParent) {}

// Runs in both directions. The controls are attached first, because InitControls and SaveWords
// work through them, and the version is exchanged between those two steps.
void CAutoCompleteEditDlg::DoDataExchange(CDataExchange* pDX) {
    CxDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ACE_DICTIONARY, m_cbDictionary);
    DDX_Control(pDX, IDC_ACE_VERSION, m_edVersion);
    DDX_Control(pDX, IDC_ACE_WORDS, m_edWords);
    // Done once, on the first pass towards the screen; a later pass would add the dictionaries to
    // the list again. It precedes DDX_Text so that the proposed version reaches the edit box.
    if (!pDX->m_bSaveAndValidate && !m_bInitialized) {
        m_bInitialized = true;
        InitControls();
    }
    DDX_Text(pDX, IDC_ACE_VERSION, m_sVersion);
    // Placed last, so m_sVersion already holds what the user typed when the dictionary is saved.
    if (pDX->m_bSaveAndValidate)
        SaveWords(pDX);
}

void CAutoCompleteEditDlg::InitControls() {
    m_edWords.SetLimitText(kMaxWordsText);
    SetInfobarStringIcon(Translate(u"Словарь автозаполнения\nГенератор Словарь автозаполнения", kExchangeKey),
                         IDI_ACE_INFOBAR);

    const int nCount = g_pThisAPP != nullptr ? g_pThisAPP->GetAccCount() : 0;
    if (nCount == 0) {
        for (CWnd* pChild = GetWindow(GW_CHILD); pChild != nullptr; pChild = pChild->GetWindow(GW_HWNDNEXT))
            pChild->EnableWindow(FALSE);
        if (CWnd* pOk = GetDlgItem(IDOK))
            pOk->EnableWindow(FALSE);
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddErrorMessage(
                Translate(u"В данной версии программы эта функция недоступна", kExchangeKey));
    }
    for (int i = 0; i < nCount; ++i) {
        CAutoCompleteManager* pManager = g_pThisAPP->GetAccAt(i);
        const int nRow = m_cbDictionary.AddString(pManager->GetDescription());
        // The combo box sorts its rows, so a row number says nothing about the manager's index.
        // The index is stored with the row: manager 0 may well stand in row 2 and is still found.
        if (nRow >= 0)
            m_cbDictionary.SetItemData(nRow, static_cast<DWORD_PTR>(i));
    }
    // Year, month and day follow each other without separators, so a later day gives a greater
    // last part.
    m_sVersion.Format(u"1.0.0.%s", COleDateTime::GetCurrentTime().Format(u"%Y%m%d").GetString());
}

// Turns the selected row into the manager's index, the index into a name and the name into the
// manager from AllocateACC. Returns null when no row is selected, there is no application object
// or the index finds nothing; the name is passed back only after it was found.
CAutoCompleteManager* CAutoCompleteEditDlg::GetChosen(CString* pName) {
    const int nRow = m_cbDictionary.GetSafeHwnd() != nullptr ? m_cbDictionary.GetCurSel() : -1;
    if (nRow < 0 || g_pThisAPP == nullptr)
        return nullptr;
    CString name;
    if (g_pThisAPP->GetAccAt(static_cast<int>(m_cbDictionary.GetItemData(nRow)), &name) == nullptr)
        return nullptr;
    if (pName != nullptr)
        *pName = name;
    return g_pThisAPP->AllocateACC(name);
}

void CAutoCompleteEditDlg::SaveWords(CDataExchange* pDX) {
    // Makes the dictionary list the control that gets the focus if the exchange fails.
    pDX->PrepareCtrl(IDC_ACE_DICTIONARY);
    CString name;
    CAutoCompleteManager* pManager = GetChosen(&name);
    if (pManager == nullptr) {
        ErrorTip(&m_cbDictionary, u"Необходимо выбрать тип словаря", kExchangeKey);
        // Fail throws and does not return, so the code below has a manager to work with; the
        // dialog stays open.
        pDX->Fail();
    }
    CString text;
    m_edWords.GetWindowText(text);
    int nStart = 0;
    // The comparison includes the length so that the text after the last line break is handled
    // too. In "a\r\nb" the break is at 2: the first piece is "a\r", trimmed to "a", the second
    // starts at 3 and is "b", and start 5 then exceeds the length 4.
    while (nStart <= text.GetLength()) {
        int nEnd = text.Find(u'\n', nStart);
        if (nEnd < 0)
            nEnd = text.GetLength();
        CString piece = text.Mid(nStart, nEnd - nStart);
        piece.Trim();
        // Blank lines, and an empty edit box, add nothing.
        if (!piece.IsEmpty())
            pManager->SaveAutoCompleteString(piece, u"");
        nStart = nEnd + 1;
    }
    // The version is set before saving, so that it belongs to the dictionary being saved.
    pManager->SetVersionInfo(m_sVersion);
    if (!pManager->SaveDictionary(name))
        pDX->Fail();
}

BOOL CAutoCompleteEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Only the click of this button is taken here; other commands, OK and Cancel among them, go to
    // the base class.
    if (LOWORD(wParam) == IDC_ACE_LOADCURRENT && HIWORD(wParam) == BN_CLICKED) {
        OnBnClickedLoadcurrent();
        return TRUE;
    }
    return CxDialog::OnCommand(wParam, lParam);
}

// Replaces what stands in the edit box with the words of the chosen dictionary. Without a
// selection the box is left as it was and a tip appears at the button.
void CAutoCompleteEditDlg::OnBnClickedLoadcurrent() {
    CAutoCompleteManager* pManager = GetChosen(nullptr);
    if (pManager == nullptr) {
        ErrorTip(GetDlgItem(IDC_ACE_LOADCURRENT), u"Необходимо выбрать тип словаря", kLoadKey);
        return;
    }
    CString words;
    pManager->LoadToString(words);
    m_edWords.SetWindowText(words);
}
