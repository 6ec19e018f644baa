/*
 * Drives a combo box whose drop-down shows a table's rows as a flat list or a tree, and converts
 * between the edit text and a row ID. The DX overloads or SetControlInfo bind the fields and the
 * open link, and End must follow the link because it creates the buttons. A choice reaches
 * Select(nID), which remembers the ID with its title; GetRowID answers that ID while the edit
 * still shows the title, and otherwise searches by text. A closed flat list may be kept hidden for
 * the next opening, so changes of fields or filters discard it. The two subclasses cache the ID or
 * make the edit read-only.
 */
#include "dbcore/sqlforms/CxSqlComboList.h"

#include "dbcore/sqlaccess/CEnumSQL.h"
#include "dbcore/sqlforms/CxSQLFilter.h"
#include "dbcore/sqlforms/CxSqlComboListPopups.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/CxDialogControl.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/afx/CView.h"
#include "platform/afx/CWinApp.h"
#include "platform/base/crt/WideNumber.h"

IMPLEMENT_DYNCREATE(CxSqlComboList, CxComboBase)
IMPLEMENT_DYNCREATE(CxSqlComboList1C, CxSqlComboList)
IMPLEMENT_DYNCREATE(CxSqlInfoCombo, CxSqlComboList)

namespace {

constexpr DWORD kFieldROWID = static_cast<DWORD>(ftROWID);
constexpr DWORD kFieldSelect = static_cast<DWORD>(ftSelect);
constexpr DWORD kFieldFolder = static_cast<DWORD>(ftFolder);
constexpr DWORD kFieldGroup = static_cast<DWORD>(ftGroup);
constexpr DWORD kFieldHidden = static_cast<DWORD>(ftHidden);
// How long a chosen row stays visible in the drop-down before it closes.
constexpr DWORD kChoiceShowMs = 100;

// Without an application object the text comes back untranslated.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

// Raises the edit part's counter for the lifetime of the scope.
class PopupSuppressed {
public:
    explicit PopupSuppressed(CxComboBase_Edit& edit) : m_edit(edit) { m_edit.DisablePopup(); }
    ~PopupSuppressed() { m_edit.EnablePopup(); }
    // A copy would lower the counter a second time for a single raise, so copying is ruled out.
    PopupSuppressed(const PopupSuppressed&) = delete;
    PopupSuppressed& operator=(const PopupSuppressed&) = delete;

private:
    CxComboBase_Edit& m_edit;
};

// Before the edit part has a window the answer is an empty string, which GetRowID treats as no
// choice.
CString EditText(CFlatEdit* pEdit) {
    CString s;
    if (pEdit->GetSafeHwnd() != nullptr)
        pEdit->GetWindowText(s);
    return s;
}

// "section\entry", "section/entry", or a bare name that is both.
bool SplitValueName(LPCWSTR pszValueName, CString& sSection, CString& sEntry) {
    const CString name(pszValueName != nullptr ? pszValueName : u"");
    if (name.IsEmpty())
        return false;
    // Only the first separator splits: "a\b\c" gives section "a" and entry "b\c".
    const int nAt = name.FindOneOf(u"\\/");
    sSection = nAt < 0 ? name : name.Left(nAt);
    sEntry = nAt < 0 ? CString() : name.Mid(nAt + 1);
    // Both "Client" and "Client\" arrive here without an entry and end up as section "Client",
    // entry "Client".
    if (sEntry.IsEmpty())
        sEntry = sSection;
    return true;
}

} // namespace

// ---- construction

CxSqlComboList::CxSqlComboList() {
    // The buttons wait for End: the directory button depends on the open link.
    m_bNoButtons = 1;
}

// The kept list is no longer m_pList, so it has to be freed separately. After WM_DESTROY has
// already dropped it this call does nothing.
CxSqlComboList::~CxSqlComboList() {
    DropKeptList();
}

void* CxSqlComboList::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID)
        return this;
    return CxComboBase::GetBaseClass(nID, pszName);
}

// ---- configuration

void CxSqlComboList::Begin(CxTable* pTable, LPCWSTR pszName) {
    (void)pTable;
    m_sName = pszName != nullptr ? pszName : u"";
}

CxField* CxSqlComboList::RegisterField(CxField* pField, LPCWSTR pszCaption) {
    (void)pszCaption;
    // A kept drop-down would read the former field's table.
    DropKeptList();
    // FindRowID and Select(nID) work on this field and its table; while it is null, a search
    // reports "not found" and a row cannot be selected.
    m_pTitleField = CxColumns::RegisterField(pField, nullptr);
    return m_pTitleField;
}

void CxSqlComboList::EnableFolders(CxField* pName, CxField* pFolder, CxField* pGroup) {
    DropKeptList();
    m_pFolderNameField = pName;
    m_pFolderField = pFolder;
    m_pGroupField = pGroup;
}

void CxSqlComboList::SetPopupMode(int nMode, int bTreeFolders) {
    // Any mode other than 1 falls back to 0, the flat list.
    m_nMode = nMode == 1 ? 1 : 0;
    m_bTreeFolders = bTreeFolders;
}

// The map holds the bare pointer and does not own the filter, so the caller must remove a filter
// before destroying it. Adding the same filter again replaces its flags. HideList comes first
// because it may turn the open list into the kept one, which DropKeptList then discards; a list
// gets its filters only when it is built.
void CxSqlComboList::AddFilter(CxSQLFilter* pFilter, unsigned nFlags) {
    HideList();
    DropKeptList();
    if (pFilter != nullptr)
        m_filters[pFilter] = nFlags;
}

void CxSqlComboList::RemoveFilter(CxSQLFilter* pFilter) {
    HideList();
    // The kept drop-down would ask the filter again.
    DropKeptList();
    m_filters.erase(pFilter);
}

void CxSqlComboList::End() {
    // The constructor sets the flag and the first End clears it, so repeated calls do not create
    // the buttons twice. Without a window only the flag changes.
    if (!m_bNoButtons)
        return;
    m_bNoButtons = 0;
    if (GetSafeHwnd() != nullptr && m_edit.GetSafeHwnd() != nullptr) {
        OnCreateButtons();
        UpdateButtonSizes();
    }
}

void CxSqlComboList::SetControlInfo(CxTable* pTable, SCI nMode) {
    if (pTable == nullptr)
        return;
    m_nMode = pTable->GetTableType() == ttTree || nMode == sciTreeNoFolders ? 1 : 0;
    // Must be set before End below, since OnAfterCreateButton adds the directory button only when
    // the link is not empty.
    m_sOpenURL = pTable->GetOpenURL();
    m_sName = u"ComboList";
    RegisterField(pTable->FindField(kFieldSelect));
    End();
    m_pGroupField = pTable->FindField(kFieldGroup);
    // With no folder field Select(nID) has no folder flag to test, so in sciTreeNoFolders mode
    // every row can be chosen.
    m_pFolderField = nMode == sciTreeNoFolders ? nullptr : pTable->FindField(kFieldFolder);
    if (m_pFolderField != nullptr)
        m_pFolderNameField = pTable->FindField(kFieldSelect);
}

// ---- value

long CxSqlComboList::FindRowID(const CString& sText, int* pNotFound) {
    if (m_pTitleField == nullptr || m_pTitleField->GetTable() == nullptr) {
        if (pNotFound != nullptr)
            *pNotFound = 1;
        return -1;
    }
    CxExecuter ex(m_pTitleField->GetTable());
    const CString rowid = ex.ASel(kFieldROWID);
    // The user sees the first declared column in the list, so typed text is compared with that
    // one; the title field serves when no columns are declared.
    CxField* pColumn = GetDeclaredCount() > 0 ? GetColumnData(0)->pField : m_pTitleField;
    // A user types what the list shows; an imported row's stored value goes on after a backquote.
    WhereShownText(ex, pColumn, sText, u"AND");
    // The drop-down gets the same filters, so typed text cannot resolve to a row that they
    // exclude. A filter that answers a blank condition adds nothing to the statement.
    for (const auto& filter : m_filters) {
        CString condition = filter.first->OnApplyFilter(&ex, static_cast<int>(filter.second));
        condition.Trim();
        if (!condition.IsEmpty())
            ex.AWhere(condition, u"AND");
    }
    // Equal titles resolve to the same row on every save, the own row before an imported one.
    ex.AOrder(kFieldROWID);
    ex.SLimit(u"1");
    if (ex.ExecSelect() && ex.FetchRow(0))
        return ex.FieldsCount() > 0 ? _wtol(ex.SFieldValue(static_cast<LONG>(0)).GetString()) : 0;
    // A failed statement ends here too and looks to the caller the same as a text without a row.
    if (pNotFound != nullptr)
        *pNotFound = 1;
    return -1;
}

// An empty edit gives -1 with *pNotFound left at 0, while a text that matches no row gives -1 with
// *pNotFound set to 1. Callers that must tell the two apart have to pass the pointer.
long CxSqlComboList::GetRowID(int* pNotFound) {
    if (pNotFound != nullptr)
        *pNotFound = 0;
    const CString sShown = EditText(&m_edit);
    CString sText = sShown;
    sText.TrimRight();
    if (sText.IsEmpty())
        return -1;
    // The remembered ID settles equal titles: if rows 5 and 9 share a title and 9 was chosen, the
    // answer is 9, where a search would give 5. The untrimmed text is compared because the title
    // was stored untrimmed and may end in spaces.
    if (m_nChosenID > 0 && sShown == m_sChosenTitle)
        return m_nChosenID;
    return FindRowID(sText, pNotFound);
}

int CxSqlComboList::Select(long nID) {
    // Zero and negative IDs mean no choice: the remembered row and the text are both cleared, and
    // the answer is 0. Only a row really chosen answers 1.
    if (nID <= 0) {
        m_nChosenID = -1;
        m_sChosenTitle.Empty();
        PopupSuppressed suppressed(m_edit);
        if (m_edit.GetSafeHwnd() != nullptr)
            m_edit.SetText(u"");
        return 0;
    }
    if (m_pTitleField == nullptr || m_pTitleField->GetTable() == nullptr)
        return 0;
    CxTable* pTable = m_pTitleField->GetTable();
    CxExecuter ex(pTable);
    ex.ASel(m_pTitleField);
    // The constant keeps the column positions fixed: 0 is the title, 1 the folder flag, 2 the
    // hidden flag when the table has one. The reads below go by these numbers.
    if (m_pFolderField != nullptr)
        ex.ASel(m_pFolderField);
    else
        ex.ASel(u"0");
    CxField* pHidden = pTable->FindField(kFieldHidden);
    if (pHidden != nullptr)
        ex.ASel(pHidden);
    ex.AFindByID(nID, u"AND");
    const bool bRow = ex.ExecSelect() && ex.FetchRow(0);
    // A refused folder leaves the earlier choice and its text in place, unlike a missing row,
    // which clears both.
    if (bRow && ex.LFieldValue(static_cast<LONG>(1)) != 0)
        return 0; // a folder cannot be chosen
    if (!bRow) {
        m_nChosenID = -1;
        m_sChosenTitle.Empty();
        PopupSuppressed suppressed(m_edit);
        if (m_edit.GetSafeHwnd() != nullptr)
            m_edit.SetText(u"");
        return 0;
    }
    if (pHidden != nullptr && ex.LFieldValue(static_cast<LONG>(2)) != 0)
        m_bShowHidden = 1;
    // The title is remembered in its shown form, the form the edit holds, because GetRowID
    // compares the two directly.
    const CString sTitle = m_pTitleField->ShownText(ex.SFieldValue(static_cast<LONG>(0)));
    // The ID and title must be stored before the text is set: SetWindowText sends WM_SETTEXT,
    // during which CxSqlComboList1C asks GetRowID for the ID. With the old values it would search
    // by text and could pick another row of the same title.
    m_nChosenID = nID;
    m_sChosenTitle = sTitle;
    PopupSuppressed suppressed(m_edit);
    // Choosing the row already shown leaves the text and the modified mark alone. Otherwise
    // marking is held off while the text changes and done once afterwards.
    if (EditText(&m_edit) != sTitle) {
        DisableModify();
        SetWindowText(sTitle);
        EnableModify();
        SetModify(TRUE);
    }
    return 1;
}

int CxSqlComboList::Select(LPCWSTR pszText, int nFlag) {
    (void)nFlag;
    // Only the text changes here. No row is looked up, and the remembered ID stays but counts in
    // GetRowID only while the text equals its title.
    PopupSuppressed suppressed(m_edit);
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.SetText(pszText != nullptr ? pszText : u"");
    return 1;
}

// ---- drop-down

void CxSqlComboList::ShowList(int bByTyping) {
    if (m_pList != nullptr)
        return;
    // Typing opens the flat list even when the combo is set to the tree.
    const int nKind = bByTyping ? 0 : static_cast<int>(m_nMode);
    const CString sText = EditText(&m_edit);
    // Focus moves while the drop-down opens (its window, then the form's activation, then the edit
    // part): none of it closes the drop-down.
    m_bShowing = 1;
    // A successful Reopen moves ownership from m_pKeptList back to m_pList. If it fails, or a tree
    // is wanted, the kept list is destroyed and a new drop-down is built.
    if (nKind == 0 && m_pKeptList != nullptr && m_pKeptList->Reopen(GetDropRect())) {
        m_pList = m_pKeptList;
        m_pKeptList = nullptr;
    } else {
        DropKeptList();
        if (nKind == 0) {
            m_pList = new CxSqlComboListList;
        } else {
            auto* pTree = new CxSqlComboListTree;
            pTree->SetTopGroupID(m_nTopGroupID);
            m_pList = pTree;
        }
        for (const auto& filter : m_filters)
            m_pList->AddFilter(filter.first, filter.second);
        if (CCoWnd* pCo = m_pList->GetCtrlCoWnd())
            pCo->SetNotifyHandler(this);
        const int bCreated = m_pList->CreateControl(this, GetDropRect());
        if (!bCreated) {
            m_bShowing = 0;
            // m_pList is cleared before the control is destroyed, so messages handled during the
            // destruction find no open drop-down.
            CxComboBase_List* pList = m_pList;
            m_pList = nullptr;
            pList->DestroyControl();
            delete pList;
            return;
        }
    }
    // Three cases follow. A text that names row 7 selects 7; an empty edit gives -1 without "not
    // found", and -1 is passed on; an unmatched text such as "Ab" skips this call and is handed
    // over as text after the focus is back in the edit.
    int bNotFound = 0;
    const long nID = GetRowID(&bNotFound);
    if (nID != 0 && !bNotFound)
        m_pList->Select(nID);
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.SetFocus();
    if (nID == 0 || bNotFound)
        m_pList->Select(sText, 1);
    m_bShowing = 0;
    CxComboBase::ShowList(bByTyping);
}

void CxSqlComboList::HideList() {
    auto* pList = dynamic_cast<CxSqlComboListList*>(m_pList);
    // Trees, lists that cannot be kept and calls made during opening take the base path; only a
    // finished flat list is kept.
    if (pList == nullptr || m_bShowing || !pList->CanKeep()) {
        CxComboBase::HideList();
        return;
    }
    // The list is hidden with its sort table: the next opening shows it again while nothing changed.
    m_pList = nullptr;
    DropKeptList();
    // By now m_pList is null, so if hiding the window moves the focus, OnKillChildFocus returns at
    // once and does not enter HideList again.
    pList->ShowWindow(SW_HIDE);
    m_pKeptList = pList;
    // The base HideList is bypassed on this path, so the end of the selection and CBN_CLOSEUP are
    // reported here.
    OnSelectDone();
    NotifyParent(CBN_CLOSEUP);
}

void CxSqlComboList::DropKeptList() {
    if (m_pKeptList == nullptr)
        return;
    CxSqlComboListList* pList = m_pKeptList;
    // Cleared first, so a nested call during DestroyControl returns at the check above and the
    // list is not deleted twice.
    m_pKeptList = nullptr;
    pList->DestroyControl();
    delete pList;
}

void CxSqlComboList::OnPopListReady() {
    // -1 means the list has no current row. A row already selected by ShowList or the user is left
    // as it is.
    if (m_pList == nullptr || m_pList->GetSelectedID() != -1)
        return;
    CString sText = EditText(&m_edit);
    sText.Trim();
    if (!sText.IsEmpty())
        m_pList->Select(sText, 1);
    else
        m_pList->MoveNext();
}

LRESULT CxSqlComboList::OnSelectMessage(long nID) {
    Select(nID);
    if (m_pList != nullptr) {
        if (CWnd* pWnd = m_pList->GetCtrlWnd(); pWnd != nullptr && pWnd->GetSafeHwnd() != nullptr) {
            // Sleep blocks this thread's message loop, so the pending paint has to be done now or
            // the chosen row would not appear during the pause.
            pWnd->UpdateWindow();
            ::Sleep(kChoiceShowMs);
        }
    }
    // The focus goes back to the edit while the drop-down is still open; OnKillChildFocus accepts
    // the edit as part of the combo, so the list closes only at HideList below. The parent is told
    // last, when GetRowID already gives the new row.
    if (m_edit.GetSafeHwnd() != nullptr)
        m_edit.SetFocus();
    HideList();
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_XCOMMAND, kComboChoiceDone, reinterpret_cast<LPARAM>(m_hWnd));
    return 1;
}

void CxSqlComboList::OnKillChildFocus(CWnd* pNewFocus) {
    if (m_pList == nullptr)
        return;
    // A null window, as when the focus leaves for another program, passes none of the exceptions
    // below and closes the drop-down.
    const HWND hNew = pNewFocus != nullptr ? pNewFocus->GetSafeHwnd() : nullptr;
    if (hNew != nullptr) {
        // The combo's own window hands the focus on to its edit part.
        if (hNew == m_edit.m_hWnd || hNew == m_hWnd)
            return;
        if (CWnd* pListWnd = m_pList->GetCtrlWnd(); pListWnd != nullptr && hNew == pListWnd->m_hWnd)
            return;
        // The combo's extension windows count as part of it, so moving the focus to one does not
        // close the list.
        for (int i = 0; i < GetExtCount(); ++i) {
            CWnd* pWnd = GetExt(i)->GetExtWnd();
            if (pWnd != nullptr && hNew == pWnd->GetSafeHwnd())
                return;
        }
        if (CWinApp* pApp = AfxGetApp();
            pApp != nullptr && pApp->m_pMainWnd != nullptr && hNew == pApp->m_pMainWnd->GetSafeHwnd())
            return;
    }
    HideList();
}

// ---- the directory button

int CxSqlComboList::IsInFormWithDirectory() {
    // The nearest deciding ancestor wins: a modal dialog inside a form view answers 0, a form view
    // inside a modal dialog answers 1. A modeless dialog that is not a dialog control is passed
    // over and the walk goes on.
    for (CWnd* pParent = GetParent(); pParent != nullptr; pParent = pParent->GetParent()) {
        if (auto* pDialog = dynamic_cast<CxDialog*>(pParent); pDialog != nullptr && pDialog->IsModal())
            return 0;
        if (pParent->IsKindOf(RUNTIME_CLASS(CFormView)) || dynamic_cast<CxDialogControl*>(pParent) != nullptr)
            return 1;
    }
    return 0;
}

void CxSqlComboList::OnAfterCreateButton(UINT nID) {
    // Only the drop button's ID leads to a directory button; CxSqlComboList1C relies on this by
    // passing that ID without creating a drop button.
    if (nID != kComboDropButtonID || m_sOpenURL.IsEmpty() || !IsInFormWithDirectory())
        return;
    CComboButton* pButton = CreateButton(u"1", kComboDirectoryButtonID, 1);
    if (pButton == nullptr)
        return;
    if (g_pThisAPP == nullptr)
        return;
    if (CPPToolTip* pTip = FindFormToolTip(this))
        pTip->AddTool(pButton,
                      g_pThisAPP->TranslateString(u"Открыть справочник для выбора или редактирования",
                                                  u"CxSqlComboList::OnAfterCreateButton"));
    if (CFont* pFont = g_pThisAPP->GetFont(2))
        pButton->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont->m_hObject), TRUE);
}

void CxSqlComboList::OnDirectoryPressed() {
    HideList();
    const long nID = GetRowID(nullptr);
    if (m_sOpenURL.IsEmpty() || g_pThisAPP == nullptr)
        return;
    CString sQuery;
    // The link is itself the format string and takes two integers in this order: the query handle,
    // then the row ID. With handle 12 and an empty edit the values are 12 and -1.
    sQuery.Format(m_sOpenURL.GetString(), static_cast<int>(GetAppQueryHandle()), static_cast<int>(nID));
    g_pThisAPP->AddAppQuery(sQuery, 0, nullptr);
}

CxAppQuery::AQR CxSqlComboList::ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments,
                                                AQED* pExtra) {
    (void)pszVerb;
    (void)pExtra;
    if (nToken != tokenDirect || pszArguments == nullptr)
        return aqrNotHandled;
    CString sID;
    // Takes the row ID off the front and moves the caller's pointer past it. Text that is not a
    // number converts to 0, which Select treats as clearing the combo.
    pszArguments = GetCommand(pszArguments, sID);
    Select(static_cast<long>(_wtol(sID.GetString())));
    CoActivateWindow(nullptr);
    OnSelectDone();
    return aqrStop;
}

void CxSqlComboList::OnSelect(LONG nID, LPCWSTR pszText) {
    (void)pszText;
    Select(static_cast<long>(nID));
    CoActivateWindow(nullptr);
}

// ---- data exchange

CDXXExt* CxSqlComboList::DX(CDXX& dx, UINT nID, const CxField* pField, CxField* pTitleField, DWORD dwFlags) {
    // The field is registered and the buttons are made only on loading, before the value is
    // exchanged, because Select(nID) needs the title field to show a row. The exchange itself runs
    // in both directions.
    if (dx.IsLoad()) {
        dx.DX(static_cast<CWnd&>(*this), nID, static_cast<CAutoCompleteManager*>(nullptr));
        RegisterField(pTitleField);
        End();
    }
    return dx.DX(static_cast<CxStateInString*>(this), pField, dwFlags);
}

CDXXExt* CxSqlComboList::DX(CDXX& dx, UINT nID, const CxField* pField, CxTable* pTable, DWORD dwFlags) {
    if (pTable == nullptr)
        return nullptr;
    m_nMode = pTable->GetTableType() == ttTree ? 1 : 0;
    // Set before the inner DX, which calls End on loading and so creates the buttons.
    m_sOpenURL = pTable->GetOpenURL();
    CDXXExt* pResult = DX(dx, nID, pField, pTable->FindField(kFieldSelect), dwFlags);
    if (dx.IsLoad()) {
        // A tree table without a folder field still needs its group field for the levels, but then
        // no row is refused as a folder.
        if (CxField* pFolder = pTable->FindField(kFieldFolder)) {
            EnableFolders(pTable->FindField(kFieldSelect), pFolder, pTable->FindField(kFieldGroup));
        } else if (pTable->GetTableType() == ttTree) {
            m_pGroupField = pTable->FindField(kFieldGroup);
        }
    }
    return pResult;
}

int CxSqlComboList::DX(CDataExchange* pDX, UINT nID, CxTable* pTable, DWORD dwFlags, LPCWSTR pszValueName,
                       LPCWSTR pszTitle) {
    CString sSection;
    CString sEntry;
    const bool bValue = SplitValueName(pszValueName, sSection, sEntry);
    if (!pDX->m_bSaveAndValidate) {
        SetControlInfo(pTable, sciDefault);
        DDX(pDX, nID, *this);
        // A missing profile entry reads as -1, which leaves the combo empty.
        if (bValue && g_pThisAPP != nullptr)
            Select(static_cast<long>(static_cast<int>(g_pThisAPP->GetProfileInt(sSection, sEntry, -1))));
        if ((dwFlags & 1) != 0)
            SetDrawFlags(kDrawRequired, kDrawRequired);
        return 1;
    }
    const long nRowID = GetRowID(nullptr);
    // -1 stands for an empty edit as well as for a text without a row, so both fail a required
    // combo. A disabled combo is let through, since the user could not fill it in.
    if (nRowID == -1 && (dwFlags & 1) != 0 && IsWindowEnabled()) {
        const CString sTitle(pszTitle != nullptr ? pszTitle : u"");
        ShowRequiredTip(this,
                        !sTitle.IsEmpty() ? sTitle.GetString() : Tr(u"без имени", u"CxSqlComboList::DX"));
        // As in MFC, Fail leaves by an exception, so the profile keeps its former value.
        pDX->Fail();
    }
    if (bValue && g_pThisAPP != nullptr)
        g_pThisAPP->WriteProfileInt(sSection, sEntry, static_cast<int>(nRowID));
    return 0;
}

// No value is transferred in either direction: loading binds the control and its fields, and
// saving only checks that a required combo resolves to a row. The caller reads the ID with
// GetRowID.
void CxSqlComboList::DX(CDataExchange* pDX, UINT nID, CxField* pTitleField, DWORD dwFlags) {
    CxTable* pTable = pTitleField != nullptr ? pTitleField->GetTable() : nullptr;
    if (pTable != nullptr) {
        m_nMode = pTable->GetTableType() == ttTree ? 1 : 0;
        m_sOpenURL = pTable->GetOpenURL();
    }
    if (!pDX->m_bSaveAndValidate) {
        DDX_Control(pDX, static_cast<int>(nID), *this);
        if (g_pThisAPP != nullptr) {
            if (CCoWnd* pCo = g_pThisAPP->GetCoWnd(pDX->m_pDlgWnd))
                SetCoParent(pCo);
        }
        RegisterField(pTitleField);
        End();
        if (pTable != nullptr) {
            if (CxField* pFolder = pTable->FindField(kFieldFolder))
                EnableFolders(pTable->FindField(kFieldSelect), pFolder, pTable->FindField(kFieldGroup));
            else if (pTable->GetTableType() == ttTree)
                m_pGroupField = pTable->FindField(kFieldGroup);
        }
        return;
    }
    if ((dwFlags & 1) != 0 && GetRowID(nullptr) < 0) {
        ShowRequiredTip(this, pTitleField != nullptr ? pTitleField->GetTitle() : u"");
        pDX->Fail();
    }
}

// Bit 1 marks the combo as required and bit 2 sets draw flag 1, so 3 does both. A clear bit does
// not take back a flag set earlier; the whole value also goes on to the state part.
void CxSqlComboList::SetDXFlags(DWORD dwFlags) {
    if ((dwFlags & 1) != 0)
        SetDrawFlags(kDrawRequired, kDrawRequired);
    if ((dwFlags & 2) != 0)
        SetDrawFlags(1, 1);
    CxStateInString::SetDXFlags(dwFlags);
}

int CxSqlComboList::ConnectedItem_OnFieldChanged(CConnectedItem* pItem, LPCWSTR pszText) {
    (void)pItem;
    return SISLoadState(pszText);
}

// ---- window

BOOL CxSqlComboList::PreTranslateMessage(MSG* pMsg) {
    // Only the character messages are swallowed, as a single-line edit beeps on them; the key-down
    // messages still reach the base class.
    if (pMsg->message == WM_CHAR && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return TRUE;
    return CxComboBase::PreTranslateMessage(pMsg);
}

BOOL CxSqlComboList::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    (void)wParam;
    const auto* pHeader = reinterpret_cast<const NMHDR*>(lParam);
    CWnd* pListWnd = m_pList != nullptr ? m_pList->GetCtrlWnd() : nullptr;
    // Only the ready notice from the drop-down open at this moment is handled. Other notifications
    // answer FALSE and go on to the base class.
    if (pHeader == nullptr || pListWnd == nullptr || pHeader->hwndFrom != pListWnd->GetSafeHwnd() ||
        pHeader->code != lnCountReady)
        return FALSE;
    OnPopListReady();
    if (pResult != nullptr)
        *pResult = 0;
    return TRUE;
}

LRESULT CxSqlComboList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kComboDirectoryButtonID && HIWORD(wParam) == BN_CLICKED) {
            OnDirectoryPressed();
            return 0;
        }
        break;
    case WM_COMBOSELECT:
        return OnSelectMessage(static_cast<long>(wParam));
    case WM_DESTROY:
        // The hidden list's window is destroyed while the combo's window still exists; the base
        // class then handles the message as usual.
        DropKeptList();
        break;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (OnNotify(wParam, lParam, &result))
            return result;
        break;
    }
    default:
        break;
    }
    return CxComboBase::WindowProc(message, wParam, lParam);
}

// ---- the cached variant

void* CxSqlComboList1C::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID1C || nID == classID)
        return this;
    return CxSqlComboList::GetBaseClass(nID, pszName);
}

void CxSqlComboList1C::OnCreateButtons() {
    // Passing the drop button's ID gives this variant the directory button alone.
    OnAfterCreateButton(kComboDropButtonID);
}

long CxSqlComboList1C::GetRowID(int* pNotFound) {
    if (pNotFound != nullptr)
        *pNotFound = 0;
    // The edit is not read here, and an unmatched text is not reported as "not found": it shows
    // only as the -1 that WM_SETTEXT stored.
    return m_nCachedID;
}

int CxSqlComboList1C::Select(long nID) {
    // Needed when the text is already equal to the row's title: then the base sends no WM_SETTEXT
    // and nothing else would update the cache.
    m_nCachedID = nID;
    return CxSqlComboList::Select(nID);
}

LRESULT CxSqlComboList1C::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_SETTEXT)
        return CxSqlComboList::WindowProc(message, wParam, lParam);
    // The base runs first so that the edit already holds the new text when it is read below.
    const LRESULT result = CxSqlComboList::WindowProc(message, wParam, lParam);
    if (m_edit.GetSafeHwnd() != nullptr) {
        CString sText = EditText(&m_edit);
        sText.Trim();
        // An empty text acts as a press of the directory button. It is posted, so it is handled
        // after this message has returned. Clearing through Select writes to the edit part
        // directly and does not come this way.
        if (sText.IsEmpty())
            PostMessage(WM_COMMAND, MAKEWPARAM(kComboDirectoryButtonID, BN_CLICKED), 0);
    }
    // The qualified call does the real lookup; this class's own GetRowID would only answer the old
    // cached value.
    m_nCachedID = CxSqlComboList::GetRowID(nullptr);
    return result;
}

// ---- the information combo

int CxSqlInfoCombo::Create(CWnd* pParent, CRect rect, UINT nID) {
    if (!CxSqlComboList::Create(pParent, rect, nID))
        return 0;
    m_edit.ModifyStyle(WS_TABSTOP, ES_READONLY);
    // An existing edit control takes its read-only state from this message; changing the style bit
    // alone does not switch it. Code can still set the text.
    m_edit.SendMessage(EM_SETREADONLY, TRUE, 0);
    return 1;
}
