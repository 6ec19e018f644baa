/*
 * Fills a button's popup menu with rows of a table and tells the parent window which one was
 * picked. A click asks the database for up to seven rows with the remembered ids sorted first; the
 * first six become commands, and a seventh becomes the entry for the full list. A pick from the
 * menu and one handed to OnSelect both go through AddStateItem, which stores the id list as text,
 * and PostChoice, which posts the id to the parent. Init has to supply the table first, since a
 * click without one does nothing.
 */
#include "dbcore/sqlforms/CxSQLSelButton.h"

#include <algorithm>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CxComboBase.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CxStringArchive.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "platform/afx/CDocument.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/collections/CArray.h"

IMPLEMENT_DYNAMIC(CxSQLSelButton, CxButton)

BEGIN_MESSAGE_MAP(CxSQLSelButton, CxButton)
ON_CONTROL_REFLECT(BN_CLICKED, &CxSQLSelButton::OnBnClicked)
END_MESSAGE_MAP()

namespace {

constexpr LPCWSTR kLastEntry = u"Last";
// The menu shows the recent rows and fills up to six with the others; a seventh row means more.
constexpr int kMenuRows = CxSQLSelButton::kRecentCount + 1;

CString Decimal(long n) {
    CString s;
    s.Format(u"%ld", n);
    return s;
}

} // namespace

void* CxSQLSelButton::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == classID)
        return this;
    if (void* p = CxButton::GetBaseClass(nID, pszName))
        return p;
    return CxSelRequester::GetBaseClass(nID, pszName);
}

int CxSQLSelButton::DX(CDataExchange* pDX, UINT nID, CxTable* pTable, LPCWSTR pszFullListText) {
    if (!pDX->m_bSaveAndValidate) {
        // Init runs before the binding, so the table, the link and the state name are in place
        // when the window is attached.
        Init(pTable, pszFullListText);
        DDX_Control(pDX, static_cast<int>(nID), *this);
        return 1;
    }
    DDX_Control(pDX, static_cast<int>(nID), *this);
    return 0;
}

void CxSQLSelButton::Init(CxTable* pTable, LPCWSTR pszFullListText) {
    m_pTable = pTable;
    m_sOpenURL = pTable != nullptr ? CString(pTable->GetOpenURL()) : CString();
    if (pszFullListText != nullptr)
        m_sFullListText = pszFullListText;
    else
        m_sFullListText = g_pThisAPP != nullptr
                              ? CString(g_pThisAPP->TranslateString(u"Больше >>", u"CxSQLSelButton::Init"))
                              : CString(u"Больше >>");
    static_cast<CBaseClass*>(static_cast<CCoWnd*>(this))
        ->SetStateVariableName(CString(u"CxSQLSelButton.") +
                               (pTable != nullptr ? pTable->GetTableName() : CString()));
}

// ---- "Last"

CString CxSQLSelButton::PackRecent(const std::vector<long>& ids) {
    CArray<int, int> values;
    for (const long nID : ids)
        values.Add(static_cast<int>(nID));
    CxStringArchive archive(0);
    values.Serialize(archive);
    return archive.Pack();
}

std::vector<long> CxSQLSelButton::UnpackRecent(LPCWSTR pszText) {
    std::vector<long> ids;
    CxStringArchive archive(1);
    if (pszText == nullptr || !archive.Unpack(pszText))
        return ids;
    try {
        CArray<int, int> values;
        values.Serialize(archive);
        for (INT_PTR i = 0; i < values.GetSize(); ++i)
            ids.push_back(values[i]);
    } catch (CException* e) {
        // An unreadable value is an empty list.
        e->Delete();
        // Ids read before the failure are dropped too, so a damaged value does not give half a
        // list.
        ids.clear();
    }
    return ids;
}

std::vector<long> CxSQLSelButton::GetRecentIDs() {
    return UnpackRecent(LoadBaseState(kLastEntry, u""));
}

void CxSQLSelButton::AddStateItem(long nID) {
    std::vector<long> ids = GetRecentIDs();
    if (std::find(ids.begin(), ids.end(), nID) != ids.end())
        return; // a repeated choice keeps its place
    ids.insert(ids.begin(), nID);
    // Adding 7 to 9,4,0,0,0,0 gives 7,9,4,0,0,0: the list is cut or padded with zeros to six, so a
    // full list loses its oldest id.
    ids.resize(kRecentCount, 0);
    SaveBaseState(kLastEntry, PackRecent(ids).GetString());
}

// ---- the menu

void CxSQLSelButton::PostChoice(long nID) {
    CoActivateWindow(nullptr);
    if (CWnd* pParent = GetParent())
        pParent->PostMessage(WM_COMBOSELECT, static_cast<WPARAM>(nID), static_cast<LPARAM>(GetDlgCtrlID()));
}

void CxSQLSelButton::OnBnClicked() {
    if (m_pTable == nullptr)
        return;
    CxExecuter ex(m_pTable);
    // IFNULL counts a row whose folder flag is NULL as an ordinary row; rows marked as folders
    // stay out of the menu.
    if (CxField* pFolder = m_pTable->FindField(static_cast<DWORD>(ftFolder)))
        ex.AWhere(u"IFNULL(" + ex.RegisterField(pFolder) + u",0)=0", u"AND");
    // The order of these two calls fixes the positions read below: 0 is the shown text, 1 the row
    // id.
    ex.ASel(static_cast<DWORD>(ftSelect));
    ex.ASel(static_cast<DWORD>(ftROWID));
    const std::vector<long> recent = GetRecentIDs();
    if (!recent.empty()) {
        const CString rowid = ex.RegisterField(static_cast<DWORD>(ftROWID));
        // With ids 7 and 9 this gives CASE rowid WHEN 7 THEN 0 WHEN 9 THEN 0 ELSE 1 END, so recent
        // rows come before the rest and are not cut off by the limit. The padding zeros add a
        // single WHEN 0, because repeats are skipped.
        CString order = u"CASE " + rowid;
        std::vector<long> used;
        for (const long nID : recent) {
            if (std::find(used.begin(), used.end(), nID) != used.end())
                continue;
            used.push_back(nID);
            order += u" WHEN " + Decimal(nID) + u" THEN 0";
        }
        order += u" ELSE 1 END";
        ex.AOrder(order);
    }
    ex.SLimit(Decimal(kMenuRows));
    std::vector<long> rows;
    CMenu menu;
    menu.CreatePopupMenu();
    if (ex.ExecSelect()) {
        for (LONG i = 0; i < kMenuRows && ex.FetchRow(i); ++i) {
            if (i == kRecentCount) {
                menu.AppendMenu(MF_SEPARATOR);
                menu.AppendMenu(MF_STRING, kFirstCommand + static_cast<UINT>(rows.size()), m_sFullListText);
                break;
            }
            rows.push_back(ex.LFieldValue(static_cast<LONG>(1)));
            menu.AppendMenu(MF_STRING, kFirstCommand + static_cast<UINT>(i),
                            ex.SFieldValue(static_cast<LONG>(0)));
        }
    }
    const UINT nCommand = XTrackPopupMenu(&menu, this, xtpmReturnOnly | xtpmNoUpdate);
    if (nCommand < kFirstCommand)
        return;
    // With six rows listed, command 40002 gives index 2, a row, and 40006 gives index 6, which
    // equals rows.size() and means the full list. A dismissed menu returns 0 and has already left
    // above.
    const size_t nIndex = nCommand - kFirstCommand;
    if (nIndex < rows.size()) {
        AddStateItem(rows[nIndex]);
        PostChoice(rows[nIndex]);
        return;
    }
    if (nIndex == rows.size() && g_pThisAPP != nullptr && !m_sOpenURL.IsEmpty()) {
        CString sLink;
        // The table's link is itself the format string and takes two integers: this requester's
        // object id and -1.
        sLink.Format(m_sOpenURL.GetString(), static_cast<int>(CxSelRequester::GetObjectID()), -1);
        g_pThisAPP->ProcessURL(sLink);
    }
}

void CxSQLSelButton::OnSelect(LONG nID, LPCWSTR pszText) {
    (void)pszText;
    PostChoice(nID);
    AddStateItem(nID);
}
