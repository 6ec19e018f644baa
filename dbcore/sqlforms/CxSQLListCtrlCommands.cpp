// The SQL list's commands, context menu, key table and the open command: a path row goes up, a
// folder row opens, a pending answer or a selection mode gets the chosen row, and any other row is
// changed (or added) by whoever runs those commands.

#include "dbcore/sqlforms/CxSQLFQuickSearch.h"
#include "dbcore/sqlforms/CxSQLListCtrl.h"
#include "dbcore/sqlforms/CxSQLListSearch.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/forms/CxEditDialog.h"
#include "platform/afx/CMenu.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/res/Accelerators.h"

namespace {

constexpr DWORD kHeaderStyle = 0x140000C6;
constexpr LPCWSTR kMenuKey = u"CxSQLListCtrl::OnCreateContextMenuBefore";

// Enter, Ctrl+Insert and Delete come as edit keys through the list base.
const ACCEL kKeys[] = {
    {FVIRTKEY | FCONTROL, 'M', static_cast<WORD>(ID_SQLLIST_MOVE)},
    {FVIRTKEY | FCONTROL, 'F', static_cast<WORD>(ID_SQLLIST_SEARCH)},
    {FVIRTKEY | FCONTROL, 'G', static_cast<WORD>(ID_SQLLIST_GROUPING)},
    {FVIRTKEY, VK_INSERT, static_cast<WORD>(eaAddRecord)},
};
const platform::AcceleratorRegistration s_keys(u"dbcore", platform::ResourceModuleKind::Library,
                                               static_cast<WORD>(IDR_SQLLIST_KEYS), kKeys);

// Without an application object the built-in text is used as it is, so menu entries have a caption
// either way.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

} // namespace

// Adds the edit and folder commands below what the base put in the menu. The copy entry depends on
// someone taking the command and the folder entries on the list having folders; the others are
// added without asking whether they can run now.
void CxSQLListCtrl::OnCreateContextMenuBefore(CMenu* pMenu, int& nCount, CWnd* pWnd) {
    CxListCtrlBase::OnCreateContextMenuBefore(pMenu, nCount, pWnd);
    // A menu raised for another window keeps just the base's entries, and nCount stays as the base
    // left it.
    if (pWnd != this || pMenu == nullptr)
        return;
    if (pMenu->GetMenuItemCount() > 0)
        pMenu->AppendMenu(MF_SEPARATOR);
    auto add = [pMenu](UINT nID, LPCWSTR pszText) {
        pMenu->AppendMenu(MF_STRING, nID, Tr(pszText, kMenuKey));
    };
    add(eaAddRecord, u"Добавить новую запись\tIns");
    if (IsFoldersEnabled())
        add(ID_CREATE_FOLDER, u"Создать папку\tCtrl-Ins");
    if (CanProcessCommand(eaCopyRecord) != nullptr)
        add(eaCopyRecord, u"Создать копию");
    add(eaChangeRecord, u"Изменить текущую запись\tCtrl-Enter");
    pMenu->AppendMenu(MF_SEPARATOR);
    add(eaRemoveRecord, u"Удалить текущую запись\tDel");
    if (IsFoldersEnabled()) {
        pMenu->AppendMenu(MF_SEPARATOR);
        add(ID_SQLLIST_GROUPING, u"Группировать\tCtrl-G");
        add(ID_SQLLIST_MOVE, u"Переместить\tCtrl-M");
    }
    nCount = 1;
}

void CxSQLListCtrl::OnCreateContextMenuAfter(CMenu* pMenu, int& nCount, CWnd* pWnd) {
    CxListCtrlBase::OnCreateContextMenuAfter(pMenu, nCount, pWnd);
    if (pWnd != this || pMenu == nullptr)
        return;
    pMenu->AppendMenu(MF_STRING, ID_SQLLIST_SEARCH,
                      Tr(u"Поиск\tCtrl-F", u"CxSQLListCtrl::OnCreateContextMenuAfter"));
}

int CxSQLListCtrl::IsSelectedFolder() {
    return IsFolderRow(m_nSelectedID);
}

// Answers who would run the command, or null for nobody. The open command goes to the list itself
// when a requester waits or the row is a folder; the folder test stands last because it may have
// to ask the server for the row.
CCoWnd* CxSQLListCtrl::CanProcessCommand(UINT nID) {
    switch (nID) {
    case ID_SQLLIST_GROUPING:
        return IsFoldersEnabled() ? this : nullptr;
    case ID_SQLLIST_SEARCH:
        return this;
    case ID_LIST_SELECT:
        if (m_nSelectedID != -1 && (IsSelectMode() || !m_sAnswerKey.IsEmpty() || IsSelectedFolder()))
            return this;
        // An ordinary row is opened by whoever changes (or else adds) rows.
        if (CCoWnd* pChange = CanProcessCommand(eaChangeRecord))
            return pChange;
        return CanProcessCommand(eaAddRecord);
    default:
        return CxListCtrlBase::CanProcessCommand(nID);
    }
}

// Returns 1 when it moved to another folder, which ends the open command; 0 lets ProcessCommand go
// on to the answer key, the selection mode or the editor. Path rows take the positions from 0 up
// to the path's size, so the position alone tells them from the rows below.
int CxSQLListCtrl::OpenSelectedFolder() {
    if (m_nSelectedID == -1)
        return 0;
    const int nPos = IMGetItemPos(m_nSelectedID);
    if (nPos < 0)
        return 0;
    const int nPath = static_cast<int>(m_path.size());
    if (nPos < nPath) {
        // Up to the folder that holds the path row, which is selected there.
        const long nLeft = m_path[static_cast<size_t>(nPos)].nID;
        // With a path of folders 10 and 25, opening position 1 shows folder 10 and selects 25 in
        // it; opening position 0 shows the root and selects 10.
        m_nFolderID = nPos == 0 ? m_nRootID : m_path[static_cast<size_t>(nPos - 1)].nID;
        // The remembered pair belongs to the folder being left; the same position means another
        // row in the new one.
        m_nMemoPos = -1;
        m_nMemoID = -1;
        PostReloadData(rlfDerived, 50);
        SelectItemByID(nLeft);
        // Calls the base by name, because the list's own ProcessCommand would come back into this
        // method.
        CxListCtrlBase::ProcessCommand(ID_LIST_SELECT);
        return 1;
    }
    if (!IsFolderRow(m_nSelectedID))
        return 0;
    m_nFolderID = m_nSelectedID;
    m_nMemoPos = -1;
    m_nMemoID = -1;
    PostReloadData(rlfDerived, 50);
    CxListCtrlBase::ProcessCommand(ID_LIST_SELECT);
    return 1;
}

void CxSQLListCtrl::ProcessCommand(UINT nID) {
    switch (nID) {
    case ID_SQLLIST_GROUPING:
        SwapGroupingMode();
        return;
    case ID_SQLLIST_SEARCH:
        CxDialogTool::CreateTool(this, RUNTIME_CLASS(CxSQLListSearch));
        return;
    case ID_LIST_SELECT:
        break;
    default:
        CxListCtrlBase::ProcessCommand(nID);
        return;
    }
    // Folders open before the answer key and the selection mode are looked at, so the user can
    // walk the folders while a requester waits, and the key is kept until a row is chosen.
    if (OpenSelectedFolder())
        return;
    if (!m_sAnswerKey.IsEmpty()) {
        // Answered once: the key is gone before the requester hears of the row.
        const CString sKey = m_sAnswerKey;
        m_sAnswerKey.Empty();
        CString sAnswer;
        // The key client and row 42 give reqAnswer:client:42.
        sAnswer.Format(u"reqAnswer:%s:%d", sKey.GetString(), static_cast<int>(m_nSelectedID));
        if (g_pThisAPP != nullptr)
            g_pThisAPP->AddAppQuery(sAnswer);
        return;
    }
    if (IsSelectMode()) {
        ReturnSelect(m_nSelectedID);
        return;
    }
    // CanProcessCommand is virtual, so a derived list that edits rows can answer with itself, and
    // the command then comes back to its own ProcessCommand as a change or an add.
    if (CCoWnd* pChange = CanProcessCommand(eaChangeRecord))
        pChange->ProcessCommand(eaChangeRecord);
    else if (CCoWnd* pAdd = CanProcessCommand(eaAddRecord))
        pAdd->ProcessCommand(eaAddRecord);
}

DWORD CxSQLListCtrl::GetCoCommandState(UINT nID) {
    if (nID == ID_SQLLIST_GROUPING && GetGroupingMode())
        return 2;
    return CxListCtrlBase::GetCoCommandState(nID);
}

int CxSQLListCtrl::IsTrackMode() {
    return IsSelectMode() || m_bTrackMode || !m_sAnswerKey.IsEmpty() ? 1 : 0;
}

int CxSQLListCtrl::OnCreateHeader() {
    if (!m_header.Create(kHeaderStyle, CRect(0, 0, 1, 1), this, kListHeaderID))
        return 0;
    m_header.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.m_hObject), 0);
    m_header.SetCoParent(this);
    return 1;
}

void CxSQLListCtrl::OnCreateToolbar() {
    SetToolbar(new CxSQLFQuickSearch(1));
}

// Null when the list has no toolbar or its toolbar is of another class.
CxSQLFQuickSearch* CxSQLListCtrl::GetQuickSearch() {
    return dynamic_cast<CxSQLFQuickSearch*>(GetToolbar());
}
