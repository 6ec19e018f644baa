/*
 * Reads a typed number as a year or as an age, depending on a first character and the chosen mode,
 * and shows the result beside the edit as year and age. Typing refreshes that display, leaving the
 * field replaces the entry with the computed year, and the form exchange stores this year. The
 * mode is shared state: the button's menu changes it, the saved state restores it and each reading
 * of the text uses it. Text set by the program bypasses the modification marking.
 */
#include "tandor2/shell/CYearEditCtrl.h"

#include <cwctype>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/afx/CMenu.h"
#include "platform/base/crt/WideCrt.h"
#include "tandor2/database/RegisterEnums.h"

namespace {

constexpr UINT kStaticPartID = 20956; // what the combo's layout asks a static part for

LPCTSTR Translate(LPCTSTR pszText, LPCTSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

int CurrentYear() {
    return COleDateTime::GetCurrentTime().GetYear();
}

// A decimal number as the C library reads one: blanks, then digits; no digits give 0.
int LeadingNumber(const CString& text) {
    int i = 0;
    while (i < text.GetLength() && std::iswspace(static_cast<wint_t>(text[i])))
        ++i;
    long long value = 0;
    for (; i < text.GetLength() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Stops long input before it overflows: a value of at most 100000000 takes one more digit,
        // giving at most 1000000009, which still fits an int.
        if (value > 100000000)
            break;
    }
    return static_cast<int>(value);
}

// The whole text a decimal integer (an optional sign, digits, nothing else).
bool WholeNumber(const CString& text, int& value) {
    if (text.IsEmpty())
        return false;
    int i = text[0] == u'-' || text[0] == u'+' ? 1 : 0;
    // A sign alone is not a number. On false the caller's value stays unchanged.
    if (i == text.GetLength())
        return false;
    for (int j = i; j < text.GetLength(); ++j)
        if (text[j] < u'0' || text[j] > u'9')
            return false;
    value = _wtoi(text.GetString());
    return true;
}

} // namespace

// The text part: a library static the combo lays out as one of its parts.
// An HTML static: the age is drawn in bold, not shown as its markup.
class CYearEditStatic : public CHTMLStatic, public CComboCtrlExt {
public:
    CYearEditStatic() : CComboCtrlExt(5.0, 10000.0) {}
    CWnd* GetExtWnd() override { return this; }
    // Each id gets the address of its own base class, because the two bases lie at different
    // addresses and the void pointer carries no type to correct that later.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == kStaticPartID)
            return static_cast<CWnd*>(this);
        if (nID == idComboCtrlExt)
            return static_cast<CComboCtrlExt*>(this);
        return CHTMLStatic::GetBaseClass(nID, pszName);
    }
};

IMPLEMENT_DYNAMIC(CYearEditCtrl, CxComboBase)

CYearEditCtrl::CYearEditCtrl() = default;
CYearEditCtrl::~CYearEditCtrl() = default;

// There are no list rows, so the answer is always "not found" with row -1.
long CYearEditCtrl::GetRowID(int* pNotFound) {
    if (pNotFound != nullptr)
        *pNotFound = 1;
    return -1;
}

// In 2024, "+35" means 2024 - 35 = 1989 in both modes, and so does plain "35" in kModeLess100Age.
// An age of 100 or more needs the leading character there: "+102" gives 1922, while "1985" stays
// the year 1985.
int CYearEditCtrl::YearFromText(const CString& text, int nMode, int nCurrentYear) {
    CString number = text;
    bool bAge = false;
    if (!text.IsEmpty() && (text[0] == u'+' || text[0] == u',' || text[0] == u'.')) {
        bAge = true;
        number = text.Mid(1);
        number.Trim();
    }
    const int n = LeadingNumber(number);
    if (nMode == kModeLess100Age && n < 100)
        bAge = true;
    // A leading character with nothing after it counts as no entry, not as age 0.
    if (bAge)
        return number.IsEmpty() ? 0 : nCurrentYear - n;
    if (text.IsEmpty())
        return 0;
    if (n >= 100)
        return n;
    return n + 1990 > nCurrentYear ? 1900 + n : 2000 + n;
}

CString CYearEditCtrl::EditText() {
    CString text;
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.GetWindowText(text);
    return text;
}

// Without modification reporting: only the worker's typing marks the form.
void CYearEditCtrl::SetEditText(const CString& text) {
    // Until the edit window exists, the text is silently dropped.
    if (m_edit.GetSafeHwnd() == nullptr)
        return;
    m_edit.DisableModify();
    m_edit.DisablePopup();
    m_edit.SetWindowText(text);
    m_edit.EnablePopup();
    m_edit.EnableModify();
}

int CYearEditCtrl::GetYear() {
    return YearFromText(EditText(), m_nMode, CurrentYear());
}

int CYearEditCtrl::GetAge(const COleDateTime* pDate) {
    if (EditText().IsEmpty())
        return kNoAge;
    // The difference of calendar years, without regard to birthdays: a typed 1985 and a date in
    // 2010 give 25.
    const int nYear = pDate != nullptr ? pDate->GetYear() : CurrentYear();
    return nYear - GetYear();
}

void CYearEditCtrl::SetYear(int nYear) {
    ShowYearAge(nYear, CurrentYear() - nYear);
    CString text;
    if (nYear != 0)
        text.Format(u"%d", nYear);
    SetEditText(text);
}

void CYearEditCtrl::ShowYearAge(int nYear, int nAge) {
    // The text part is missing before OnCreateButtons has run or when its window could not be
    // created.
    if (m_pStatic == nullptr || m_pStatic->GetSafeHwnd() == nullptr)
        return;
    CString text;
    // Year 0 stands for no entry and clears the text; 1985 with age 39 is written as
    // "1985/<b>39</b>".
    if (nYear != 0)
        text.Format(u"%d/<b>%d</b>", nYear, nAge);
    m_pStatic->SetWindowText(text);
}

void CYearEditCtrl::OnEditChange() {
    const int nYear = GetYear();
    ShowYearAge(nYear, CurrentYear() - nYear);
}

void CYearEditCtrl::OnKillChildFocus(CWnd*) {
    CString text = EditText();
    text.Trim();
    // An empty field stays empty instead of turning into "0".
    if (text.IsEmpty())
        return;
    CString year;
    // The typed age becomes fixed here: "+35" turns into "1989" in 2024, which afterwards reads as
    // that year in either mode.
    year.Format(u"%d", GetYear());
    SetEditText(year);
}

void CYearEditCtrl::OnCreateButtons() {
    if (CComboButton* pButton = CreateButton(u"", IDC_YEAREDIT_MODE, 0))
        pButton->SetMinMax(0.5, 1.0);
    auto* pStatic = new CYearEditStatic;
    pStatic->DisableScroll(3);
    // On failure the object is still ours and is deleted. On success the combo's list of parts
    // takes it over, and m_pStatic is only a second pointer to it, which must not be deleted.
    if (!pStatic->Create(this, u"", CRect(0, 0, 1, 1), IDC_YEAREDIT_TEXT)) {
        delete pStatic;
    } else {
        m_ext.push_back(pStatic);
        if (g_pThisAPP != nullptr) {
            if (CFont* pFont = g_pThisAPP->GetFont(0))
                pStatic->SetFont(pFont, FALSE);
        }
        pStatic->ShowWindow(SW_SHOW);
        m_pStatic = pStatic;
    }
    UpdateKeyText();
}

void CYearEditCtrl::UpdateKeyText() {
    CComboButton* pButton = GetButton(IDC_YEAREDIT_MODE);
    if (pButton == nullptr)
        return;
    // A mode id that isn't in the table shows an error caption on the button, so a bad stored
    // state becomes visible.
    const sYearEnterMode* mode = g_pYearEnterMode.Get()->Lookup(m_nMode);
    pButton->SetWindowText(mode != nullptr ? CString(mode->Desc)
                                           : CString(Translate(u"Ошибка", u"CYearEditCtrl::UpdateKeyText")));
}

void CYearEditCtrl::SetMode(int nMode) {
    m_nMode = nMode;
    UpdateKeyText();
    // The typed text stays, but the same digits can mean something else in the new mode, so the
    // shown year and age are computed again.
    OnEditChange();
}

void CYearEditCtrl::OnKeyButton() {
    CMenu menu;
    menu.CreatePopupMenu();
    xYearEnterMode* modes = g_pYearEnterMode.Get();
    for (POSITION pos = modes->InitScan(); modes->ScanNext(pos);) {
        const sYearEnterMode* mode = modes->Current(pos);
        // The mode ids serve as menu command ids, so no mode may have id 0: that is the answer for
        // a menu closed without a choice.
        menu.AppendMenu(MF_STRING | (mode->ID == m_nMode ? MF_CHECKED : 0), static_cast<UINT_PTR>(mode->ID),
                        mode->Title);
    }
    const UINT nChosen = XTrackPopupMenu(&menu, GetButton(IDC_YEAREDIT_MODE), 5);
    if (nChosen != 0 && modes->Lookup(static_cast<LONG>(nChosen)) != nullptr)
        SetMode(static_cast<int>(nChosen));
}

int CYearEditCtrl::RestoreState() {
    // The current mode is passed as the default, to be kept when nothing was stored.
    m_nMode = LoadBaseState(m_nMode);
    UpdateKeyText();
    return 1;
}

int CYearEditCtrl::StoreState() {
    SaveBaseState(m_nMode);
    return 1;
}

// Saves the typed number itself, not the year it means. An empty field gives 2 and a text that
// isn't a whole number gives 4; both leave sValue untouched.
DX_RESULT CYearEditCtrl::SISSaveState(CxString& sValue) {
    CString text = EditText();
    text.Trim();
    if (text.IsEmpty())
        return 2;
    int n = 0;
    if (!WholeNumber(text, n))
        return 4;
    sValue.Format(u"%d", n);
    return 1;
}

BOOL CYearEditCtrl::SISLoadState(LPCWSTR pszText) {
    const CString text(pszText != nullptr ? pszText : u"");
    int n = 0;
    const bool bWhole = WholeNumber(text, n);
    // A text that isn't a whole number is still shown as far as it can be read, but reported as
    // FALSE: "1985x" shows 1985.
    if (!bWhole)
        n = _wtoi(text.GetString());
    CString shown;
    shown.Format(u"%d", n);
    SetEditText(shown);
    return bWhole ? TRUE : FALSE;
}

int CYearEditCtrl::DDX(CDXX* pDXX, UINT nID, LPCWSTR pszStateName, LPCWSTR pszField, DWORD dwFlags) {
    ::DDX(pDXX->GetDataExchange(), nID, *this, pszStateName);
    if (pDXX->IsLoad()) {
        LayOut();
        // A NULL or empty field reads as 0, which SetYear shows as an empty field.
        SetYear(_wtoi(pDXX->SFieldValue(pszField, u"").GetString()));
        // Drawn as a required field whatever the caller asks.
        m_edit.SetDXFlags(1);
        return 1;
    }
    const int nYear = GetYear();
    // Year 0 is never stored: it fails a required field with a tip and becomes NULL in an optional
    // one.
    if (nYear != 0) {
        pDXX->SetField(pszField, static_cast<LONG>(nYear));
    } else if ((dwFlags & 1) != 0) {
        ShowRequiredTip(this, Translate(u"Год", u"msgYear"));
        pDXX->Fail();
    } else {
        pDXX->SetFieldNull(pszField);
    }
    return 0;
}

// The edit part three times as wide as high, the mode button and the text sharing the rest.
void CYearEditCtrl::LayOut() {
    if (m_hWnd == nullptr || m_edit.GetSafeHwnd() == nullptr)
        return;
    CRect r;
    GetClientRect(&r);
    const int h = r.Height();
    CRect edit(r.left, r.top, std::min(r.right, r.left + 3 * h), r.bottom);
    m_edit.MoveWindow(&edit, TRUE);
    // For a client area of 300 by 20, the edit takes 0 to 60, the button 62 to 82 and the text 84
    // to 300. In a narrow control the button keeps at least 1 pixel and the text's width stops at
    // 0 instead of turning negative.
    int x = edit.right + 2;
    if (CComboButton* pButton = GetButton(IDC_YEAREDIT_MODE)) {
        const int w = std::max(1, std::min(h, r.right - x));
        pButton->MoveWindow(CRect(x, r.top, x + w, r.bottom), TRUE);
        x += w + 2;
    }
    if (m_pStatic != nullptr && m_pStatic->GetSafeHwnd() != nullptr)
        m_pStatic->MoveWindow(CRect(x, r.top, std::max(x, r.right), r.bottom), TRUE);
}

LRESULT CYearEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A nonzero lParam means that the command comes from a control and not from a menu or
    // accelerator.
    if (message == WM_COMMAND && lParam != 0 && LOWORD(wParam) == IDC_YEAREDIT_MODE &&
        HIWORD(wParam) == BN_CLICKED) {
        OnKeyButton();
        return 0;
    }
    // The base class handles the size change first, so that this control's own arrangement is the
    // one that remains.
    const LRESULT result = CxComboBase::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE)
        LayOut();
    return result;
}
