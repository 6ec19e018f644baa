/*
 * Searches the SQL list that hosts the dialog by a phrase and a column, both read from the
 * controls whenever a condition is needed. OnApplyFilter builds that condition for three uses:
 * finding the next row, filling the dialog's own result list and filtering the host list. The
 * dialog starts compact and grows once, on the first search for all rows; m_nFullHeight holds the
 * full height until then and 0 afterwards. The host list can go away first, so methods ask
 * GetOwnerList for it and keep no pointer.
 */
#include "dbcore/sqlforms/CxSQLListSearch.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/controls/ListStyles.h"

IMPLEMENT_DYNCREATE(CxSQLListSearch, CxDialogTool)

namespace {

// Without an application object the source text is shown untranslated.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

// The caption names what the next press does, so the text for removing goes with an active filter.
constexpr LPCWSTR kFilterOn = u"Убрать фильтр";
constexpr LPCWSTR kFilterOff = u"Фильтр";

} // namespace

CxSQLListSearch::CxSQLListSearch() : CxDialogTool(IDD_SQLLISTSEARCH, nullptr) {
    SetStateVariableName(u"Search");
}

// RemoveFilter is called here and on WM_DESTROY whether or not the filter was ever added, so it
// has to accept a filter that is not registered.
CxSQLListSearch::~CxSQLListSearch() {
    // A tool closed by its host is deleted with its window still there: the window procedure below
    // is no longer this class's by then.
    if (CxSQLListCtrl* pOwner = GetOwnerList())
        pOwner->RemoveFilter(this);
}

UINT CxSQLListSearch::GetResourceID() {
    return IDD_SQLLISTSEARCH;
}

CxSQLListCtrl* CxSQLListSearch::GetOwnerList() {
    CWnd* pHost = GetHostWnd();
    // A list on its way out has left the application's registry before its tools go.
    if (pHost == nullptr || g_pThisAPP == nullptr || g_pThisAPP->GetBaseClass(pHost) == nullptr)
        return nullptr;
    // The cast reads the object itself, so it must stay after the registry test, which only looks
    // the pointer up. A host of another class gives null too.
    return dynamic_cast<CxSQLListCtrl*>(pHost);
}

// The columns come from the host list even when pExecuter belongs to the result list's query. An
// empty string means no condition, and FindFrom then adds no WHERE part.
CString CxSQLListSearch::OnApplyFilter(CxExecuter* pExecuter, int nFlags) {
    (void)nFlags;
    CxSQLListCtrl* pOwner = GetOwnerList();
    if (pOwner == nullptr || GetSafeHwnd() == nullptr)
        return CString();
    const LRESULT nChosen = SendDlgItemMessage(IDC_SQLLISTSEARCH_FIELD, CB_GETCURSEL, 0, 0);
    // CB_ERR and the item data of "<Все поля>" are both -1, so a missing choice has to be caught
    // here, before the data is read as a column.
    if (nChosen == CB_ERR)
        return CString();
    const int nColumn = static_cast<int>(
        SendDlgItemMessage(IDC_SQLLISTSEARCH_FIELD, CB_GETITEMDATA, static_cast<WPARAM>(nChosen), 0));
    CString sPhrase;
    GetDlgItemText(IDC_SQLLISTSEARCH_PHRASE, sPhrase);
    return BuildSearchCondition(pOwner, pExecuter, sPhrase, nColumn, 0);
}

BOOL CxSQLListSearch::OnInitDialog() {
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    m_nFullHeight = rcWindow.Height();
    CRect rcClient;
    GetClientRect(&rcClient);
    // Compacted once the layout knows the full size, so that growing gives the list its own size back;
    // the results stay hidden until there are some.
    const BOOL bResult = CxDialogTool::OnInitDialog();
    if (CWnd* pFrame = GetDlgItem(IDC_SQLLISTSEARCH_COMPACT)) {
        CRect rcFrame;
        pFrame->GetWindowRect(&rcFrame);
        // The part of the client area outside the frame control is cut off, while caption and
        // borders stay. With a window 400 high, a client area of 370 and a frame of 120, the
        // result is 400 - (370 - 120) = 150.
        const int nCompact = m_nFullHeight - (rcClient.Height() - rcFrame.Height());
        ShowResults(SW_HIDE);
        SetWindowPos(nullptr, 0, 0, rcWindow.Width(), nCompact, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Taken after the shrinking, because OnFloatingSizing holds the window to this width and
    // height.
    GetWindowRect(&m_rcCompact);
    AddControlTip(IDC_SQLLISTSEARCH_FILTER,
                  Tr(u"Фильтровать записи согласно условию", u"CxSQLListSearch::OnInitDialog"));
    return bResult;
}

void CxSQLListSearch::ShowResults(int nCmdShow) {
    for (UINT nID : {IDC_SQLLISTSEARCH_LIST_LABEL, IDC_SQLLISTSEARCH_LIST})
        if (CWnd* pWnd = GetDlgItem(static_cast<int>(nID)))
            pWnd->ShowWindow(nCmdShow);
}

void CxSQLListSearch::OnFloatingInit(UINT nFlag) {
    // Tied to all four edges, so the result list takes up the growth when the dialog expands or is
    // resized.
    if (nFlag == 0)
        RegisterFloatCtrl(
            new CFloatingCtrl(IDC_SQLLISTSEARCH_LIST, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight));
    CxDialogTool::OnFloatingInit(nFlag);
}

void CxSQLListSearch::DoDataExchange(CDataExchange* pDX) {
    CxDialogTool::DoDataExchange(pDX);
    // The exchange can run again later; the flag keeps a second run from refilling the box and
    // overwriting the phrase with the saved one.
    if (pDX->m_bSaveAndValidate || m_bBound)
        return;
    m_bBound = 1;
    DDX(pDX, IDC_SQLLISTSEARCH_LIST, m_results);
    CxSQLListCtrl* pOwner = GetOwnerList();
    SendDlgItemMessage(IDC_SQLLISTSEARCH_FIELD, CB_RESETCONTENT, 0, 0);
    // Stores the declared column index as item data at the position the box returns, since
    // positions and indexes differ once a hidden column is skipped. With columns 0 and 2 visible
    // and 1 hidden, the items carry -1, 0 and 2.
    auto add = [this](LPCWSTR pszText, int nData) {
        const LRESULT n =
            SendDlgItemMessage(IDC_SQLLISTSEARCH_FIELD, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pszText));
        if (n >= 0)
            SendDlgItemMessage(IDC_SQLLISTSEARCH_FIELD, CB_SETITEMDATA, static_cast<WPARAM>(n),
                               static_cast<LPARAM>(nData));
    };
    add(Tr(u"<Все поля>", u"CxSQLListSearch::DoDataExchange"), -1);
    if (pOwner != nullptr) {
        for (int i = 0; i < pOwner->GetDeclaredCount(); ++i) {
            const CxColumns::SColumnData* p = pOwner->GetColumnData(i);
            if (!p->bHidden)
                add(p->sCaption, i);
        }
    }
    // The saved value is a position in the box, not a column index, so it can be applied only
    // after the box is filled.
    SendDlgItemMessage(IDC_SQLLISTSEARCH_FIELD, CB_SETCURSEL, static_cast<WPARAM>(LoadBaseState(u"Field", 0)),
                       0);
    SetDlgItemText(IDC_SQLLISTSEARCH_PHRASE, LoadBaseState(u"String", u""));
}

void CxSQLListSearch::SaveSearchState() {
    CString sPhrase;
    GetDlgItemText(IDC_SQLLISTSEARCH_PHRASE, sPhrase);
    SaveBaseState(u"String", sPhrase.GetString());
    SaveBaseState(u"Field",
                  static_cast<int>(SendDlgItemMessage(IDC_SQLLISTSEARCH_FIELD, CB_GETCURSEL, 0, 0)));
}

// Moves the default-button look and the dialog's default id together, so Enter presses the button
// that looks default. The style tests skip needless redrawing, as OnConditionChanged comes here on
// every change of the phrase.
void CxSQLListSearch::SetDefaultButton(UINT nDefault, UINT nPlain) {
    if (CWnd* pPlain = GetDlgItem(nPlain); pPlain != nullptr && (pPlain->GetStyle() & BS_DEFPUSHBUTTON) != 0)
        pPlain->SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (CWnd* pDefault = GetDlgItem(nDefault);
        pDefault != nullptr && (pDefault->GetStyle() & BS_DEFPUSHBUTTON) == 0) {
        pDefault->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        SetDefID(nDefault);
    }
}

void CxSQLListSearch::FindFrom(int nAfter) {
    CxSQLListCtrl* pOwner = GetOwnerList();
    if (pOwner == nullptr || pOwner->GetMainTable() == nullptr)
        return;
    // The early return stands before Lock; everything from here to Unlock must run through, or the
    // list stays locked.
    pOwner->Lock();
    CxExecuter executer(pOwner->GetMainTable());
    const CString sCondition = OnApplyFilter(&executer, 0);
    if (!sCondition.IsEmpty())
        executer.AWhere(sCondition, u"AND");
    // The list counts positions with its path rows.
    pOwner->FindNextInBackground(nAfter + static_cast<int>(pOwner->GetPathRows().size()), &executer);
    pOwner->Unlock();
}

// A first search starts before the first row, and Enter then continues with the next match until
// the condition changes.
void CxSQLListSearch::OnFind() {
    SetDefaultButton(IDC_SQLLISTSEARCH_NEXT, IDC_SQLLISTSEARCH_FIND);
    SaveSearchState();
    FindFrom(-1);
}

void CxSQLListSearch::OnFindNext() {
    SaveSearchState();
    CxSQLListCtrl* pOwner = GetOwnerList();
    if (pOwner == nullptr)
        return;
    // Turns the list position into one without path rows, which FindFrom adds back. With 2 path
    // rows, selected item 5 becomes 3; a selected path row or no selection gives a negative number
    // and is raised to -1, the start of the rows.
    int nAfter = pOwner->IMGetSelectedItem() - static_cast<int>(pOwner->GetPathRows().size());
    if (nAfter < 0)
        nAfter = -1;
    FindFrom(nAfter);
}

void CxSQLListSearch::OnFindAll() {
    CxSQLListCtrl* pOwner = GetOwnerList();
    if (pOwner == nullptr)
        return;
    // Runs only the first time: setting the height to 0 marks the dialog as expanded and frees its
    // size in OnFloatingSizing.
    if (m_nFullHeight != 0) {
        CRect rcWindow;
        GetWindowRect(&rcWindow);
        SetWindowPos(nullptr, 0, 0, rcWindow.Width(), m_nFullHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_nFullHeight = 0;
        ShowResults(SW_SHOW);
    }
    // The result list is declared anew on each search, with the fields of the host's visible
    // columns. Its name is derived from the host's, so the two lists do not share one.
    m_results.Begin(pOwner->GetMainTable(), pOwner->GetListName() + u"_filter");
    for (int i = 0; i < pOwner->GetDeclaredCount(); ++i) {
        const CxColumns::SColumnData* p = pOwner->GetColumnData(i);
        if (!p->bHidden)
            m_results.RegisterField(p->pField, nullptr, static_cast<UINT>(-1));
    }
    // The dialog itself is passed as the filter, so the rows are limited by OnApplyFilter.
    m_results.End(this, 0);
}

void CxSQLListSearch::OnFilter() {
    CxSQLListCtrl* pOwner = GetOwnerList();
    if (pOwner == nullptr)
        return;
    if (!m_bFilter) {
        pOwner->AddFilter(this, 0);
        SaveSearchState();
        SetDlgItemText(IDC_SQLLISTSEARCH_FILTER, Tr(kFilterOn, u"CxSQLListSearch::OnBnClickedFilter"));
        m_bFilter = 1;
        return;
    }
    pOwner->RemoveFilter(this);
    OnConditionChanged();
}

// Resets only the button, the flag and the default button. The host list's filter is not touched
// here, which is why OnFilter calls RemoveFilter first.
void CxSQLListSearch::OnConditionChanged() {
    SetDlgItemText(IDC_SQLLISTSEARCH_FILTER, Tr(kFilterOff, u"CxSQLListSearch::OnChng"));
    m_bFilter = 0;
    SetDefaultButton(IDC_SQLLISTSEARCH_FIND, IDC_SQLLISTSEARCH_NEXT);
}

BOOL CxSQLListSearch::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    const UINT nCode = HIWORD(wParam);
    switch (nID) {
    case IDC_SQLLISTSEARCH_FIND:
        if (nCode == BN_CLICKED) {
            OnFind();
            return TRUE;
        }
        break;
    case IDC_SQLLISTSEARCH_NEXT:
        if (nCode == BN_CLICKED) {
            OnFindNext();
            return TRUE;
        }
        break;
    case IDC_SQLLISTSEARCH_ALL:
        if (nCode == BN_CLICKED) {
            OnFindAll();
            return TRUE;
        }
        break;
    case IDC_SQLLISTSEARCH_FILTER:
        if (nCode == BN_CLICKED) {
            OnFilter();
            return TRUE;
        }
        break;
    // Edits of the phrase or the column still go on to the base class, unlike the button clicks
    // above, which end here.
    case IDC_SQLLISTSEARCH_PHRASE:
        if (nCode == EN_CHANGE)
            OnConditionChanged();
        break;
    case IDC_SQLLISTSEARCH_FIELD:
        if (nCode == CBN_SELCHANGE)
            OnConditionChanged();
        break;
    default:
        break;
    }
    return CxDialogTool::OnCommand(wParam, lParam);
}

void CxSQLListSearch::OnFloatingSizing(UINT nEdge, RECT* pRect) {
    if (m_nFullHeight == 0 || pRect == nullptr) {
        CxDialogTool::OnFloatingSizing(nEdge, pRect);
        return;
    }
    // The dragged edges go back to the compact size.
    const int nWidth = m_rcCompact.Width();
    const int nHeight = m_rcCompact.Height();
    // The edge opposite the dragged one stays put, so the window does not drift. With a compact
    // width of 300 and the right edge at 500, dragging the left edge always puts it back at 200.
    if (nEdge == WMSZ_LEFT || nEdge == WMSZ_TOPLEFT || nEdge == WMSZ_BOTTOMLEFT)
        pRect->left = pRect->right - nWidth;
    else
        pRect->right = pRect->left + nWidth;
    if (nEdge == WMSZ_TOP || nEdge == WMSZ_TOPLEFT || nEdge == WMSZ_TOPRIGHT)
        pRect->top = pRect->bottom - nHeight;
    else
        pRect->bottom = pRect->top + nHeight;
}

LRESULT CxSQLListSearch::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Done before the base class handles the message, while the child controls and the result
    // list's window still exist.
    if (message == WM_DESTROY) {
        if (CxSQLListCtrl* pOwner = GetOwnerList())
            pOwner->RemoveFilter(this);
        if (m_results.GetSafeHwnd() != nullptr)
            m_results.RemoveFilter(this);
    }
    return CxDialogTool::WindowProc(message, wParam, lParam);
}
