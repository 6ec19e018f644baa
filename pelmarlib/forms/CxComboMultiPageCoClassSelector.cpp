/*
 * Keeps a drop-down list of records in step with a multi-page editor that the parent window
 * provides, and adds buttons to move between records and to add, correct or remove them. A click
 * on one of its own buttons goes through WindowProc and ProcessCommand to a handler, which passes
 * the work to the editor. The editor reports back through the MultiPageCoClass_ methods, which
 * change the rows. The button states are not stored: MultiPageCoClass_UpdateControls works them
 * out afresh from the list and the editor's current page, so it has to run after a change to
 * either.
 */
#include "pelmarlib/forms/CxComboMultiPageCoClassSelector.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/html/CPPToolTip.h"

IMPLEMENT_DYNCREATE(CxComboMultiPageCoClassSelector, CxComboList)

namespace {

constexpr LPCWSTR kButtonsKey = u"CxComboMultiPageCoClassSelector::OnCreateButtons";
constexpr int kIconSide = 16;

// Without an application object the text comes back untranslated, so callers get something usable
// in either case.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

// One row of the button table that OnCreateButtons walks; a new button needs only a new row, plus
// a command id that something handles.
struct ButtonSpec {
    UINT nID;
    const char16_t* caption;
    const char16_t* captionKey; // null: the caption is not translated
    int nFont;                  // -1: the button's own font
    double dMin;
    double dMax;
    // The same number picks the slot of m_icons that keeps the loaded icon, so two rows must not
    // share one and it must stay within that array.
    int nIcon; // index into the icons, -1 none
    UINT nIconID;
    const char16_t* tip; // null: none
    const char16_t* tipKey;
};

// In the order they join the button row, each at its right end.
const ButtonSpec kButtons[] = {
    {kComboDropButtonID, u"6", nullptr, 5, 1.0, 1.0, -1, 0, nullptr, nullptr},
    {ID_COMBO_FIRST, u"", nullptr, -1, 1.0, 1.0, 0, 6142, u"Первая запись", kButtonsKey},
    {ID_COMBO_PREV, u"", nullptr, -1, 1.0, 1.0, 1, 5580, u"Предыдущая запись", kButtonsKey},
    {ID_MULTIPAGE_NEWDATA, u"Новые данные", u"msgNewData", 0, 4.0, 6.0, -1, 0,
     u"Добавить новые данные за новую дату", kButtonsKey},
    {ID_MULTIPAGE_CORRECT, u"?", nullptr, 2, 0.7, 0.7, -1, 0,
     u"Исправить\n\nВажно!\nИзменяйте записи только в случае обнаружения ошибки.\nВ случае получения новых "
     u"данных используйте кнопку - Новая запись",
     u"msgChangeWarningChangeOnlyIfError"},
    {kComboClearButtonID, u"x", nullptr, 16, 0.5, 0.9, -1, 0, u"Удалить текущую запись", kButtonsKey},
    {ID_COMBO_NEXT, u"", nullptr, -1, 1.0, 1.0, 2, 6144, u"Следующая запись", kButtonsKey},
    {ID_COMBO_LAST, u"", nullptr, -1, 1.0, 1.0, 3, 6146, u"Последняя запись", kButtonsKey},
};

} // namespace

// Looks the editor up afresh on each call and gives null without a window, a parent, an
// application object or a parent that offers the interface; callers must check. The cast verifies
// nothing, so the id asked for has to match the type.
CxMultiPageCoClass* CxComboMultiPageCoClassSelector::GetEditor() {
    CWnd* pParent = GetSafeHwnd() != nullptr ? GetParent() : nullptr;
    CCoWnd* pCo = pParent != nullptr && g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(pParent) : nullptr;
    return pCo != nullptr ? static_cast<CxMultiPageCoClass*>(pCo->GetBaseClass(idMultiPageCoClass)) : nullptr;
}

void CxComboMultiPageCoClassSelector::OnCreateButtons() {
    CPPToolTip* pTip = FindFormToolTip(this);
    for (const ButtonSpec& spec : kButtons) {
        const CString sCaption =
            spec.captionKey != nullptr ? CString(Tr(spec.caption, spec.captionKey)) : CString(spec.caption);
        // Each joins the right end of the row: left to right they stand in this order.
        CComboButton* pButton = CreateButton(sCaption, spec.nID, 1);
        // One failed button ends the row: those after it are not made, and EnableButton later
        // passes over them.
        if (pButton == nullptr)
            return;
        pButton->SetMinMax(spec.dMin, spec.dMax);
        if (spec.nFont >= 0 && g_pThisAPP != nullptr) {
            if (CFont* pFont = g_pThisAPP->GetFont(spec.nFont))
                pButton->SetFont(pFont, FALSE);
        }
        if (spec.nIcon >= 0) {
            CxIcon& icon = m_icons[static_cast<size_t>(spec.nIcon)];
            // The icon stays in the member array because a button only borrows the handle; a local
            // icon object would be gone while the button still draws it. The style is changed only
            // after a successful load.
            if (icon.LoadFromResource(spec.nIconID, kIconSide, kIconSide)) {
                pButton->ModifyStyle(0, BS_ICON);
                pButton->SetIcon(icon.GetIcon());
            }
        }
        if (spec.tip != nullptr && pTip != nullptr)
            pTip->AddTool(pButton, Tr(spec.tip, spec.tipKey));
    }
}

// An id without a button is ignored, so callers need not know which buttons were made.
void CxComboMultiPageCoClassSelector::EnableButton(UINT nID, BOOL bEnable) {
    if (CComboButton* pButton = GetButton(nID))
        pButton->EnableWindow(bEnable);
}

int CxComboMultiPageCoClassSelector::MultiPageCoClass_SetTitle(long nID, LPCWSTR pszTitle,
                                                               LPCWSTR pszDuplicatePattern) {
    // The value lives in the text: the shown row's text changes with it, the others stay unselected.
    const int bNoSelect = GetRowID(nullptr) != nID ? 1 : 0;
    // With row 7 shown, a new title for 7 passes 0 here and one for row 9 passes 1.
    SetItemText(nID, pszTitle, pszDuplicatePattern, bNoSelect);
    return 1;
}

// Must not end in OnSelectDone, which would call SelectPage and so go back into the editor that is
// making this call.
void CxComboMultiPageCoClassSelector::MultiPageCoClass_Select(long nID) {
    // Quietly: the editor selected the page itself.
    _Select(nID, 1);
    MultiPageCoClass_UpdateControls();
}

// Answers 0 and leaves the buttons as they were when the row could not be removed.
int CxComboMultiPageCoClassSelector::MultiPageCoClass_Delete(long nID) {
    if (!RemoveElement(nID, 0))
        return 0;
    MultiPageCoClass_UpdateControls();
    return 1;
}

int CxComboMultiPageCoClassSelector::MultiPageCoClass_Add(long nID, LPCWSTR pszTitle,
                                                          LPCWSTR pszDuplicatePattern) {
    if (!AddElement(nID, pszTitle, pszDuplicatePattern))
        return 0;
    MultiPageCoClass_UpdateControls();
    return 1;
}

// Holds only until the next MultiPageCoClass_UpdateControls, which sets this button again from the
// state of the current page.
void CxComboMultiPageCoClassSelector::MultiPageCoClass_EnableChangeButton(int bEnable) {
    EnableButton(ID_MULTIPAGE_CORRECT, bEnable ? TRUE : FALSE);
}

// An id of -1 stands for no row. With rows 3, 5 and 9 and 5 selected, all four movement buttons
// are on; with 3 selected, First and Previous go off; with a single selected row all four are off.
// With rows but no selection, movement stays possible and only removal is off.
void CxComboMultiPageCoClassSelector::MultiPageCoClass_UpdateControls() {
    const long nSelected = GetRowID(nullptr);
    const bool bHasElements = GetItemCount() > 0;
    const long nFirst = GetFirst();
    const long nLast = GetLast();
    EnableButton(kComboClearButtonID, bHasElements && nSelected != -1);
    EnableButton(kComboDropButtonID, bHasElements);
    EnableButton(ID_COMBO_FIRST, nFirst != -1 && nFirst != nSelected);
    EnableButton(ID_COMBO_PREV, nFirst != -1 && nFirst != nSelected);
    EnableButton(ID_COMBO_LAST, nLast != -1 && nLast != nSelected);
    EnableButton(ID_COMBO_NEXT, nLast != -1 && nLast != nSelected);
    CxMultiPageCoClass* pEditor = GetEditor();
    // The editor is told before its current page is read, so a page it changes in this call is the
    // one judged below. Its handler must not unconditionally call back into the methods here that
    // refresh the buttons, or the calls would never end.
    if (pEditor != nullptr)
        pEditor->MultiPageCoClass_OnUpdate();
    CxDialog* pPage = pEditor != nullptr ? pEditor->GetCurrentPage() : nullptr;
    // Correction is offered just while the page exists as a window and is disabled, that is,
    // locked against input.
    EnableButton(ID_MULTIPAGE_CORRECT,
                 pPage != nullptr && pPage->GetSafeHwnd() != nullptr && !pPage->IsWindowEnabled());
}

// The base class finishes the selection first, so the row id read afterwards is the new one. With
// no row selected the editor is not asked to change page.
void CxComboMultiPageCoClassSelector::OnSelectDone() {
    CxComboList::OnSelectDone();
    MultiPageCoClass_UpdateControls();
    const long nID = GetRowID(nullptr);
    if (nID == -1)
        return;
    if (CxMultiPageCoClass* pEditor = GetEditor())
        pEditor->SelectPage(nID);
}

void CxComboMultiPageCoClassSelector::OnAddPressed() {
    CxMultiPageCoClass* pEditor = GetEditor();
    if (pEditor == nullptr)
        return;
    // The popup stays disabled while the editor adds and selects the page. There must be no return
    // between this call and EnablePopup, or the list could no longer drop down; that is why an
    // answer of -1, no page added, only skips the selection.
    DisablePopup();
    const long nID = pEditor->AddPage();
    if (nID != -1)
        pEditor->SelectPage(nID);
    EnablePopup();
}

// Asks the editor alone and leaves the list untouched; the row goes when MultiPageCoClass_Delete
// is called for it.
void CxComboMultiPageCoClassSelector::OnRemovePressed() {
    if (CxMultiPageCoClass* pEditor = GetEditor())
        pEditor->RemovePage();
    MultiPageCoClass_UpdateControls();
}

void CxComboMultiPageCoClassSelector::OnChangePressed() {
    // Any answer but Yes leaves the page locked.
    if (YesNo(Tr(u"Вы действительно желаете изменить эту запись?\nДанная кнопка не предназначена для "
                 u"заполнения новых данных,\nа служит только для корректировки неправильно внесенных данных",
                 u"msgAreYouShureToChangeThisRecord"),
              Tr(u"Вы уверены?", u"CxComboMultiPageCoClassSelector::OnChangePressed")) != IDYES)
        return;
    if (CxMultiPageCoClass* pEditor = GetEditor())
        pEditor->EnableEdit();
    // Once the page's window is enabled, this refresh turns the correction button off.
    MultiPageCoClass_UpdateControls();
}

namespace {

// Shared by the command routing and the click handling. An id added here also needs a case in
// ProcessCommand, otherwise it falls through to the base class.
bool IsOwnCommand(UINT nID) {
    // The clear button removes the record here, it does not clear the text.
    return nID == ID_MULTIPAGE_NEWDATA || nID == kComboClearButtonID || nID == ID_MULTIPAGE_REMOVE ||
           nID == ID_MULTIPAGE_CORRECT;
}

} // namespace

CCoWnd* CxComboMultiPageCoClassSelector::CanProcessCommand(UINT nID) {
    return IsOwnCommand(nID) ? this : CxComboList::CanProcessCommand(nID);
}

void CxComboMultiPageCoClassSelector::ProcessCommand(UINT nID) {
    switch (nID) {
    case ID_MULTIPAGE_NEWDATA:
        OnAddPressed();
        break;
    case kComboClearButtonID:
    // This id has no button in the table; it gives other sources of commands the same removal as
    // the clear button.
    case ID_MULTIPAGE_REMOVE:
        OnRemovePressed();
        break;
    case ID_MULTIPAGE_CORRECT:
        OnChangePressed();
        break;
    default:
        CxComboList::ProcessCommand(nID);
        break;
    }
}

LRESULT CxComboMultiPageCoClassSelector::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Own clicks are taken before the base class sees them, since it has its own meaning for the
    // clear button. The low word carries the id and the high word the notification, so other
    // notifications from the same buttons still reach the base class.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && IsOwnCommand(LOWORD(wParam))) {
        ProcessCommand(LOWORD(wParam));
        return 0;
    }
    return CxComboList::WindowProc(message, wParam, lParam);
}
