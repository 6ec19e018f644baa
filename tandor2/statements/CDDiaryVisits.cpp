/*
 * Shows one sheet of visits as a grid, a row per client entry and a column per item or per kind of
 * a consultation, and stores it as one number per row and item. DoDataExchange reads the draft or
 * the stored rows, has UpdateColumns build the columns, and decodes the numbers into cells; Apply
 * folds the cells back into numbers and writes only what differs. m_columns ties keys to column
 * positions, and UpdateColumns renumbers it, so a position must not be kept across that call. The
 * grid's results, yesNo and totals use the same numbering. Apply relies on its caller's
 * transaction.
 */
#include "tandor2/statements/CDDiaryVisits.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "platform/afx/CMenu.h"
#include "platform/afx/collections/CStringArray.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/ListViewStyles.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/database/RegisterSQLUtils.h"
#include "tandor2/directories/CDDirMatPackArray.h"
#include "tandor2/shell/CxOldEditSQLAcc.h"
#include "tandor2/shell/Configuration.h"
#include "tandor2/shell/ProgramOptions.h"
#include "tandor2/statements/CASelMat.h"
#include "tandor2/statements/CDDiary.h"
#include "tandor2/statements/VisitCount.h"

using namespace visitcount;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const DLGITEMTEMPLATE kItems[] = {
    {WC_LISTVIEWW, u"", IDC_DIARY_VISITS_GRID, kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT, 0, 0, 0, 420,
     206},
    {u"BUTTON", u"Материалы и услуги", IDC_DIARY_SELECT_MATERIALS, kChild | WS_TABSTOP, 0, 0, 210, 80, 14},
    {u"BUTTON", u"Загрузить готовый пакет", IDC_DIARY_PACK, kChild | WS_TABSTOP, 0, 84, 210, 100, 14},
    // The service field writes with the big edit font; 14 units, as high as the buttons, hold its line.
    {u"EDIT", u"", IDC_DIARY_SERVICE, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 188, 210, 232, 14},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 420,
                            .cy = 226,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_DIARY_VISITS, kTemplate);

// The print command: a blank form of the sheet.
constexpr UINT kPrintCommand = 57607;
constexpr LPCWSTR kDDXKey = u"CDDiaryVisits::DoDataExchange";
constexpr LPCWSTR kApplyKey = u"CDDiaryVisits::Apply";
constexpr LPCWSTR kSelectKey = u"CDDiaryVisits::OnSelectID";

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

void AddError(const CString& text) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(text);
}

CString Num(long long n) {
    CString text;
    text.Format(u"%lld", n);
    return text;
}

// The materials directory rows one load or rebuild reads, each fetched once.
class DirRows {
public:
    struct Row {
        CString sName;
        int nType = 0;
        int nSpecFlags = 0;
        int nConfigGroup = 0;
        CString sOtherInfo;
    };
    // Null means the row could not be read, and that answer is cached too, so a missing id costs
    // one query. The pointer leads into a map node and stays valid while further rows are fetched,
    // for as long as this object lives.
    const Row* Get(int nID) {
        auto it = m_rows.find(nID);
        if (it != m_rows.end())
            return it->second.has_value() ? &*it->second : nullptr;
        std::optional<Row> row;
        if (CxSQL* pSQL = CxSQL::Resolve(nullptr)) {
            CxResult r = pSQL->Query(u"SELECT * FROM dir WHERE ROWID=" + Num(nID));
            if (r.isValid() && r.FetchRow(0)) {
                Row found;
                found.sName = GetCodeBeforeBackquote(r.SFieldValue(u"cString"));
                found.nType = r.LFieldValue(u"nType");
                found.nSpecFlags = r.LFieldValue(u"nSpecFlags");
                // This field and the next may be absent from the table; the row then keeps 0 and
                // an empty text.
                if (r.FieldPos(u"nConfigGroup", 1) >= 0)
                    found.nConfigGroup = r.LFieldValue(u"nConfigGroup");
                if (r.FieldPos(u"cOtherInfo", 1) >= 0)
                    found.sOtherInfo = r.SFieldValue(u"cOtherInfo");
                row = found;
            }
        }
        auto& slot = m_rows[nID];
        slot = row;
        return slot.has_value() ? &*slot : nullptr;
    }

private:
    std::map<int, std::optional<Row>> m_rows;
};

// The ranks of the kinds in the configured order of a referral type: REF, CNS, TST, SRV, TRT, RES.
std::map<int, int> KindRanks(int nConfigGroup) {
    // Ranks count from 0. The order "CNS, TST" gives 4 the rank 0 and 8 the rank 1. An unknown
    // code, or an empty piece between two commas, still uses up a rank: in "CNS,,TST" the last
    // code gets 2.
    std::map<int, int> ranks;
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    xConfiguration::xLanguage* pLanguage = pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
    // With no configuration or no entry for the group the map stays empty, and UpdateColumns then
    // places the kinds in the order of their bits.
    if (pLanguage == nullptr)
        return ranks;
    const auto* pItem = pLanguage->m_ReferralTypes.Lookup(nConfigGroup);
    if (pItem == nullptr)
        return ranks;
    static const struct {
        const char16_t* code;
        int bit;
    } kCodes[] = {{u"REF", 2}, {u"CNS", 4}, {u"TST", 8}, {u"SRV", 16}, {u"TRT", 32}, {u"RES", 64}};
    const CString order = pItem->Order;
    int nIndex = 0;
    int nStart = 0;
    const int n = order.GetLength();
    // The loop runs one step past the text so that its end closes the last piece. The test for i
    // == n has to come first, before order[i] is read.
    for (int i = 0; i <= n; ++i) {
        const bool bSep =
            i == n || order[i] == u',' || order[i] == u';' || order[i] == u'.' || order[i] == u' ';
        if (!bSep)
            continue;
        CString piece = order.Mid(nStart, i - nStart);
        nStart = i + 1;
        piece.Trim();
        piece.MakeUpper();
        // A blank that follows another separator, as in "CNS, TST", closes an empty piece that
        // must not take a rank.
        if (piece.IsEmpty() && i < n && order[i] == u' ')
            continue;
        for (const auto& c : kCodes)
            if (piece == c.code)
                ranks[c.bit] = nIndex;
        ++nIndex;
    }
    return ranks;
}

CString KindText(int nKind) {
    if (nKind == kResultKind)
        return Tr(u"Результат", u"msgResult");
    LPCWSTR psz = g_pConsAndDir.Get()->IDToString(nKind);
    return psz != nullptr ? CString(psz) : CString();
}

CString KindCaption(const CString& sName, int nKind) {
    return u"<b>" + SafeHTML(sName) + u"</b>\n" + SafeHTML(KindText(nKind));
}

CDDiaryVisits::SelectionRunner& Runner() {
    static CDDiaryVisits::SelectionRunner runner = &CASelMat::Run;
    return runner;
}

// Handed out by reference so that SetBlankFormOpener can replace it. It starts as null, and
// PrintBlankForm does nothing until an opener is installed.
CDDiaryVisits::BlankFormOpener& Opener() {
    static CDDiaryVisits::BlankFormOpener opener = nullptr;
    return opener;
}

} // namespace

// ---- the grid

CDDiaryVisits::CDDiaryVisitsGrid::CDDiaryVisitsGrid() {
    // Read once, when the grid is made. UpdateColumns picks the client column's editor class and
    // colour by it.
    bOldEditMode = cfgDiaryEdit != nullptr && cfgDiaryEdit->OldDiaryEditMode.Get() != 0;
}

int CDDiaryVisits::CDDiaryVisitsGrid::GetBandHeight() const {
    return static_cast<int>(GetItemHeight() * 1.5);
}

// While UpdateColumns rebuilds the columns, the base class's storing and restoring of the grid's
// state is bypassed, so the order and widths just registered stand.
int CDDiaryVisits::CDDiaryVisitsGrid::StoreState() {
    return bRebuilding ? 1 : CGridCtrl::StoreState();
}

int CDDiaryVisits::CDDiaryVisitsGrid::RestoreState() {
    if (!bRebuilding)
        return CGridCtrl::RestoreState();
    // The new columns still have to reach the grid's arrays and its header, even though no saved
    // state is applied.
    RebuildArrays();
    ReloadHeader();
    return 1;
}

// Takes the totals band's strip away from the rows. With an item height of 17 the list gives up 26
// pixels and OnDrawCtrl fills the lowest 24, so the rows end above the band.
void CDDiaryVisits::CDDiaryVisitsGrid::GetListRect(CRect& rect) {
    CGridCtrl::GetListRect(rect);
    rect.bottom -= static_cast<int>(GetItemHeight() * 1.5 + 1);
}

void CDDiaryVisits::CDDiaryVisitsGrid::OnReloadData() {
    if ((GetPendingReloadFlags() & 8) != 0 && GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
    CGridCtrl::OnReloadData();
}

// Sums a column once and keeps the result until a change drops it from the cache. Code that alters
// cells without passing through OnItemChanged or OnCellKillFocus has to clear totals itself, as
// the load and the rebuild do.
long long CDDiaryVisits::CDDiaryVisitsGrid::GetTotal(int nColumn) {
    auto it = totals.find(nColumn);
    if (it != totals.end())
        return it->second;
    long long nTotal = 0;
    const bool bResult = results.count(nColumn) != 0;
    const int nRows = GetItemCount();
    for (int r = 0; r < nRows; ++r) {
        CxString value;
        if (SaveCell(r, nColumn, value, nullptr) != 1)
            continue;
        // A result cell holds a choice from a list, so filled cells are counted, not added up: two
        // chosen results give 2, while the quantities 2 and 3 give 5.
        nTotal += bResult ? 1 : CellNumber(value);
    }
    totals[nColumn] = nTotal;
    return nTotal;
}

CString CDDiaryVisits::CDDiaryVisitsGrid::TotalsCaption() {
    return Tr(u"Итоги по ведомости", u"CDDiaryVisits::CDDiaryVisitsGrid::OnDrawCtrl");
}

// The smallest width that shows the totals caption whole; UpdateColumns keeps the client column at
// least this wide. Returns 0 without a window or a font, which leaves the column's own width in
// force.
int CDDiaryVisits::CDDiaryVisitsGrid::TotalsCaptionWidth() {
    CFont* pFont = g_pThisAPP != nullptr ? g_pThisAPP->GetFont(7) : nullptr;
    if (GetSafeHwnd() == nullptr || pFont == nullptr)
        return 0;
    CClientDC dc(this);
    CFont* pOld = dc.SelectObject(pFont);
    const int nWidth = static_cast<int>(dc.GetTextExtent(TotalsCaption()).cx);
    dc.SelectObject(pOld);
    // The 2 matches the left inset OnDrawCtrl gives the caption; 4 more pixels are spare. A text
    // 100 pixels wide gives 106.
    return nWidth + 2 + 4;
}

// Paints the totals band over the bottom of the client area after the base class has drawn the
// grid. Each shown column gets its total under it, the client column gets the caption.
void CDDiaryVisits::CDDiaryVisitsGrid::OnDrawCtrl(CxMemDC* pDC, CPaintDC* pPaintDC) {
    CGridCtrl::OnDrawCtrl(pDC, pPaintDC);
    CRect rcClient;
    GetClientRect(&rcClient);
    CRect rcBand = rcClient;
    rcBand.top = rcClient.bottom - static_cast<int>(GetItemHeight() * 1.5 - 1);
    pDC->FillSolidRect(&rcBand, GetColor(0x40000));
    CPen linePen(PS_SOLID, 1, GetColor(0xB0400));
    CPen* pOldPen = pDC->SelectObject(&linePen);
    pDC->MoveTo(rcBand.left, rcBand.top);
    pDC->LineTo(rcBand.right, rcBand.top);
    CFont* pOldFont = nullptr;
    if (g_pThisAPP != nullptr)
        if (CFont* pFont = g_pThisAPP->GetFont(7))
            pOldFont = pDC->SelectObject(pFont);
    pDC->SetBkMode(TRANSPARENT);
    const int nVisible = GetVisibleCount();
    for (int v = 0; v < nVisible; ++v) {
        // Row 0 lends only its left and right edges, which follow scrolling and column widths; top
        // and bottom are the band's.
        const CRect rcItem = CxListCtrlBase::GetItemRect(0, v, gorItem);
        CRect rc(rcItem.left, rcBand.top, rcItem.right, rcBand.bottom);
        pDC->MoveTo(rc.right - 1, rc.top);
        pDC->LineTo(rc.right - 1, rc.bottom);
        // The loop counts columns as they stand on screen, while totals and nClientColumn use the
        // declared number. Without this step a column dragged elsewhere would show another
        // column's total.
        const int nColumn = GetRealPosition(v) >= 0 ? GetVisibleColumn(v)->nDeclIndex : v;
        if (nColumn == nClientColumn) {
            CRect rcText = rc;
            rcText.left += 2;
            pDC->DrawText(TotalsCaption(), &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
        } else {
            CRect rcText = rc;
            rcText.right -= 1 + 2;
            pDC->DrawText(Num(GetTotal(nColumn)), &rcText,
                          DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_END_ELLIPSIS);
        }
    }
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
    // linePen is a local object and must not be selected in the device context when it is
    // destroyed.
    pDC->SelectObject(pOldPen);
}

// After the base class has accepted the value, a nonzero number in a yes/no column is cut to 1: a
// typed 7 becomes 1. Zero and empty cells are left as they are.
DX_RESULT CDDiaryVisits::CDDiaryVisitsGrid::CheckValue(int nRow, int nColumn, CItemData* pCell) {
    const DX_RESULT nResult = CGridCtrl::CheckValue(nRow, nColumn, pCell);
    if (nResult == 1 && pCell != nullptr && yesNo.count(nColumn) != 0 && CellNumber(pCell->GetText()) != 0 &&
        pCell->GetText() != u"1")
        pCell->SetText(u"1");
    return nResult;
}

int CDDiaryVisits::CDDiaryVisitsGrid::OnCellKillFocus(int nRow, int nColumn, CItemData* pCell) {
    // Dropped before the base class handles the end of the edit, so that the next paint sums the
    // column again.
    totals.erase(nColumn);
    return CGridCtrl::OnCellKillFocus(nRow, nColumn, pCell);
}

void CDDiaryVisits::CDDiaryVisitsGrid::OnItemChanged(int nRow, int nColumn) {
    CGridCtrl::OnItemChanged(nRow, nColumn);
    // A whole row (column -1) may change every column's total.
    if (nColumn < 0)
        totals.clear();
    else
        totals.erase(nColumn);
    // In batch mode the grid is being filled cell by cell, and a repaint for each cell is left
    // out. Otherwise the whole window is redrawn, since the band lies outside the changed cell.
    if (!IsBatchMode() && GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

// UpdateColumns chooses the editor class of a column; here the editor just made is tied to its
// data, clients for the client column and the list of test results for a result column. The client
// editor may be of either class, depending on bOldEditMode, hence the two casts.
CxInplaceObject* CDDiaryVisits::CDDiaryVisitsGrid::CreateInplaceObject(int nRow, int nColumn,
                                                                       CItemData* pCell) {
    CxInplaceObject* pObject = CGridCtrl::CreateInplaceObject(nRow, nColumn, pCell);
    if (pObject == nullptr)
        return nullptr;
    if (nColumn == nClientColumn) {
        if (auto* pEdit = dynamic_cast<CxOldEditSQLAcc*>(pObject))
            pEdit->SetAutoCompleteTable(g_pTableClientData);
        else if (auto* pCombo = dynamic_cast<CxSqlComboList*>(pObject))
            pCombo->SetControlInfo(g_pTableClientData);
    } else if (results.count(nColumn) != 0) {
        if (auto* pCombo = dynamic_cast<CxComboList*>(pObject))
            pCombo->SetEnum(g_pTestResults.Get());
        totals.erase(nColumn);
    }
    return pObject;
}

// Gives the width the header shows now, which the user may have dragged, and falls back on the
// declared width for a column that is not in the header. Returns -1 for a number outside the
// declared columns.
int CDDiaryVisits::CDDiaryVisitsGrid::GetHeaderWidth(int nColumn) {
    if (nColumn < 0 || nColumn >= GetDeclaredCount())
        return -1;
    const int nVisible = GetColumnData(nColumn)->nVisibleIndex;
    if (nVisible >= 0 && GetHeaderCtrl()->GetSafeHwnd() != nullptr &&
        nVisible < GetHeaderCtrl()->GetItemCount()) {
        HDITEM item{};
        item.mask = HDI_WIDTH;
        if (GetHeaderCtrl()->GetItem(nVisible, &item))
            return item.cxy;
    }
    return GetColumnData(nColumn)->nWidth;
}

// Sets the declared width and the header's own, because GetHeaderWidth asks the header first and
// would go on returning the old value.
void CDDiaryVisits::CDDiaryVisitsGrid::SetHeaderWidth(int nColumn, int nWidth) {
    if (nColumn < 0 || nColumn >= GetDeclaredCount())
        return;
    GetColumnData(nColumn)->nWidth = nWidth;
    GetColumnData(nColumn)->bFitWidth = 0;
    const int nVisible = GetColumnData(nColumn)->nVisibleIndex;
    if (nVisible >= 0 && GetHeaderCtrl()->GetSafeHwnd() != nullptr &&
        nVisible < GetHeaderCtrl()->GetItemCount()) {
        HDITEM item{};
        item.mask = HDI_WIDTH;
        item.cxy = nWidth;
        GetHeaderCtrl()->SetItem(nVisible, &item);
    }
}

// Returns -1 both for an undeclared column and for one hidden in the header. Apply and
// PreserveColumns handle that case on their own.
int CDDiaryVisits::CDDiaryVisitsGrid::GetScreenPos(int nColumn) {
    if (nColumn < 0 || nColumn >= GetDeclaredCount())
        return -1;
    const int nVisible = GetColumnData(nColumn)->nVisibleIndex;
    return nVisible >= 0 ? VisibleToScreenPos(nVisible) : -1;
}

// ---- the page

IMPLEMENT_DYNCREATE(CDDiaryVisits, CDDiaryPage)

CDDiaryVisits::CDDiaryVisits() = default;

CDDiaryVisits::~CDDiaryVisits() = default;

// Returns the runner that was in place, so that a caller can put it back afterwards.
CDDiaryVisits::SelectionRunner CDDiaryVisits::SetSelectionRunner(SelectionRunner runner) {
    SelectionRunner previous = Runner();
    Runner() = runner;
    return previous;
}

CDDiaryVisits::BlankFormOpener CDDiaryVisits::SetBlankFormOpener(BlankFormOpener opener) {
    BlankFormOpener previous = Opener();
    Opener() = opener;
    return previous;
}

// The array goes in as the current choice and comes back as the new one. Callers act on it only
// when the result is 1; without a runner the result is 0 and the grid stays as it is.
int CDDiaryVisits::RunSelection(CxArray<int>& materials) {
    CWnd* pParent = GetDiary();
    if (pParent == nullptr)
        pParent = this;
    return Runner() != nullptr ? Runner()(pParent, materials) : 0;
}

void CDDiaryVisits::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDC_DIARY_PACK, kFloatBottom | kFloatLeft));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_DIARY_SELECT_MATERIALS, kFloatBottom | kFloatLeft));
        RegisterFloatCtrl(
            new CFloatingCtrl(IDC_DIARY_VISITS_GRID, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight))
            ->m_nMinHeight = kGridMinHeight;
        RegisterFloatCtrl(new CFloatingCtrl(IDC_DIARY_SERVICE, kFloatBottom | kFloatLeft | kFloatRight));
    }
    CDDiaryPage::OnFloatingInit(nFlag);
}

// An entry can stay in m_columns after its column has left the grid, so being in the map is not
// enough: a column that is not shown gives -1 too.
int CDDiaryVisits::FindColumn(const Key& key) const {
    auto it = m_columns.find(key);
    return it != m_columns.end() && it->second.bShown ? it->second.nPos : -1;
}

LRESULT CDDiaryVisits::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DIARY_SELECTID)
        return OnSelectID(wParam, lParam);
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_DIARY_SELECT_MATERIALS &&
        HIWORD(wParam) == BN_CLICKED) {
        OnSelectMaterials();
        return 0;
    }
    return CDDiaryPage::WindowProc(message, wParam, lParam);
}

void CDDiaryVisits::DoDataExchange(CDataExchange* pDX) {
    CDDiaryPage::DoDataExchange(pDX);
    m_packButton.DX(pDX, IDC_DIARY_PACK, g_pTableMatPack, nullptr);
    DDX(pDX, IDC_DIARY_VISITS_GRID, m_grid);
    // The sheet is read once. A saving pass, or a repeated loading one, must not rebuild the grid
    // over what the user has entered.
    if (pDX->m_bSaveAndValidate || m_bLoaded)
        return;
    m_bLoaded = true;
    m_services.DX(pDX, IDC_DIARY_SERVICE, g_pTableMaterials, 0, nullptr, nullptr);
    // The deployment's configuration words the tip.
    if (g_pThisAPP != nullptr)
        AddControlTip(IDC_DIARY_SERVICE, g_pThisAPP->GetToolTipText(u"DiaryVisitsUsluga", nullptr));

    CDDiary* pDiary = GetDiary();
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    const CString S = GetReportIDText();
    const CString V = GetVedIDText();

    std::vector<int> present;
    std::set<int> presentSet;
    std::map<std::pair<int, int>, int> rowOf;
    std::vector<std::pair<int, std::map<int, int>>> rows; // client, material -> nCount
    // The sheet's rows: the draft's when the form holds one, else the stored statement's.
    const CStatementDraft* pDraft = pDiary != nullptr ? pDiary->GetDraft() : nullptr;
    std::vector<CStatementDraft::Visit> stored;
    if (pDraft != nullptr) {
        for (const CStatementDraft::Visit& v : pDraft->visits)
            if (v.nVedID == nVedID)
                stored.push_back(v);
        // Puts the draft's visits in row order, as ReadSheetVisits does for stored ones. The
        // stable sort keeps visits with the same row number in the order of the draft.
        std::stable_sort(
            stored.begin(), stored.end(),
            [](const CStatementDraft::Visit& a, const CStatementDraft::Visit& b) { return a.nNPP < b.nNPP; });
    } else {
        stored = ReadSheetVisits(S, V);
    }
    for (const CStatementDraft::Visit& v : stored) {
        // present holds each item once, in the order first met. Items without a stored column
        // position get their columns in this order.
        if (presentSet.insert(v.nItem).second)
            present.push_back(v.nItem);
        // Clients found at load are noted as well as those saved later. A client the user takes
        // off the sheet thus still has the last visit date worked out again.
        if (pDiary != nullptr)
            pDiary->AddClient(v.nClientID);
        // Grid rows are numbered by first appearance, so gaps in the stored numbers close: rows 0,
        // 3 and 7 become 0, 1 and 2. The client is part of the key, so two clients stored under
        // one number get a row each.
        auto [it, bNew] = rowOf.try_emplace({v.nClientID, v.nNPP}, static_cast<int>(rows.size()));
        if (bNew)
            rows.push_back({v.nClientID, {}});
        rows[static_cast<size_t>(it->second)].second[v.nItem] = v.nCount;
    }
    std::vector<TMPS> layout;
    if (pSQL != nullptr) {
        CxResult r = pSQL->Query(u"SELECT * FROM dailyvisitssubhdr WHERE dailyvisitssubhdr.nReportID=" + S +
                                 u" AND dailyvisitssubhdr.nVedID=" + V + u" ORDER BY dailyvisitssubhdr.nPos");
        int nCounter = 0;
        while (r.isValid() && r.FetchRow()) {
            const TMPS t{static_cast<int>(r.LFieldValue(u"nKeyFirst")),
                         static_cast<int>(r.LFieldValue(u"nKeySecond")),
                         static_cast<int>(r.LFieldValue(u"nWidth"))};
            // A stored column whose item has no visit on this sheet is dropped. The counter below
            // goes up only for kept columns, so their positions stay without gaps.
            if (t.nKeyFirst != -1 && presentSet.count(t.nKeyFirst) == 0)
                continue;
            m_columns[{t.nKeyFirst, t.nKeySecond}] = DOPDATA{nCounter++, 0, CString()};
            layout.push_back(t);
        }
    }
    const CString sClientCaption = Tr(u"Код клиента", kDDXKey);
    // A stored client column keeps its place. Without one it enters at position -1, which sorts
    // before the others and makes it the first column.
    if (auto it = m_columns.find(kClientKey); it != m_columns.end())
        it->second.sCaption = sClientCaption;
    else
        m_columns[kClientKey] = DOPDATA{-1, 1, sClientCaption};

    // Kinds stored on this sheet that the directory no longer lists keep their columns until the
    // worker empties them: nothing stored is lost without a word.
    DirRows dir;
    for (const auto& row : rows)
        for (const auto& [nItem, nCount] : row.second) {
            const DirRows::Row* pRow = dir.Get(nItem);
            if (pRow == nullptr || !IsConsultation(pRow->nType))
                continue;
            for (const KindCell& cell : Decode(pRow->nSpecFlags, nCount)) {
                // One message for each item and kind, however many rows hold it. The set has to be
                // filled before UpdateColumns runs, because that erases unlisted kinds missing
                // from it.
                if (!cell.bUnlisted || m_keptKinds.count({nItem, cell.nKind}) != 0)
                    continue;
                m_keptKinds.insert({nItem, cell.nKind});
                CString text;
                text.Format(Tr(u"Консультация <b>%s</b> больше не ведет «%s»: ее значения на этой ведомости "
                               u"сохранены, пока колонку не очистят",
                               kDDXKey),
                            SafeHTML(pRow->sName).GetString(), SafeHTML(KindText(cell.nKind)).GetString());
                AddError(text);
            }
        }

    CxArray<int> materials;
    for (int id : present)
        materials.Add(id);
    // The grid has no columns or rows yet, so this call only builds columns; the cells are loaded
    // further down, once the positions are known.
    UpdateColumns(materials);
    // Stored widths can be set only now that the columns exist. FindColumn is asked again for
    // each, since the rebuild has given them new positions.
    for (const TMPS& t : layout) {
        const int nColumn = FindColumn({t.nKeyFirst, t.nKeySecond});
        if (nColumn >= 0)
            m_grid.SetHeaderWidth(nColumn, t.nWidth);
    }
    const int nClientColumn = FindColumn(kClientKey);
    // Without a client column no row could be tied to its client, so the exchange fails and no
    // cells are loaded.
    if (nClientColumn < 0) {
        AddError(Tr(u"Внутрення ошибка 18148", kDDXKey));
        pDX->Fail();
        return;
    }
    // The grid is new: cells without a stored value are empty already.
    const int nBatch = m_grid.SetBatchMode(1);
    m_grid.SetRedraw(FALSE);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int nRow = static_cast<int>(i);
        const int nClient = rows[i].first;
        // A client id of -1 is shown as an empty cell; the row keeps its counts.
        m_grid.LoadCell(nRow, nClientColumn, nClient == -1 ? CString() : Num(nClient), nullptr);
        for (const auto& [nItem, nCount] : rows[i].second) {
            const DirRows::Row* pRow = dir.Get(nItem);
            // An item that cannot be read from the directory is reported and skipped; the row's
            // other items still load.
            if (pRow == nullptr) {
                AddLoadMatError(18151, nItem);
                continue;
            }
            if (IsConsultation(pRow->nType)) {
                // One stored number carries all the kinds of a consultation. Decode splits it into
                // a text per kind, and each goes to its own column; Apply puts them together again
                // with Accumulator::Add.
                for (const KindCell& cell : Decode(pRow->nSpecFlags, nCount)) {
                    const int nColumn = FindColumn({nItem, cell.nKind});
                    if (nColumn < 0) {
                        AddError(Tr(u"Ошибка загрузки некоторых колонок 18152", kDDXKey));
                        continue;
                    }
                    m_grid.LoadCell(nRow, nColumn, cell.sText, nullptr);
                }
            } else {
                const int nColumn = FindColumn({nItem, -1});
                if (nColumn < 0) {
                    AddError(Tr(u"Ошибка загрузки некоторых колонок 18149", kDDXKey));
                    continue;
                }
                m_grid.LoadCell(nRow, nColumn, Num(nCount), nullptr);
            }
        }
    }
    m_grid.SetBatchMode(nBatch);
    m_grid.SetRedraw(TRUE);
    // Totals summed while the sheet was only partly loaded would be wrong, so the cache starts
    // empty.
    m_grid.totals.clear();
    FollowDiaryReadOnly(m_grid);
}

std::vector<CStatementDraft::Visit> CDDiaryVisits::ReadSheetVisits(const CString& sReportID,
                                                                   const CString& sVedID) {
    std::vector<CStatementDraft::Visit> visits;
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return visits;
    CxResult r = pSQL->Query(u"SELECT * FROM dailyvisits WHERE dailyvisits.nReportID=" + sReportID +
                             u" AND dailyvisits.nVedID=" + sVedID + u" ORDER BY dailyvisits.NPP");
    // The rows come in the order of NPP, and the load numbers its grid rows in the order of this
    // list.
    while (r.isValid() && r.FetchRow()) {
        CStatementDraft::Visit v;
        v.nItem = r.LFieldValue(u"nItem");
        v.nClientID = r.LFieldValue(u"nClientID");
        v.nNPP = r.LFieldValue(u"NPP");
        v.nCount = r.LFieldValue(u"nCount");
        v.nVedID = r.LFieldValue(u"nVedID");
        visits.push_back(v);
    }
    return visits;
}

// Reads a cell in the form in which it is saved. UpdateColumns uses it to carry cells over a
// rebuild and Apply to build the visits, so both see the same value.
CString CDDiaryVisits::CellValue(int nRow, int nColumn) {
    // A plain cell is read as typed: the grid's own check leaves out the columns hidden in the
    // header, whose cells are kept and saved like the others.
    CGridCtrl::CItemData* pCell = m_grid.ItemsMapGetItemData(nRow, nColumn, 0);
    if (pCell == nullptr)
        return CString();
    // A cell without an editor class is plain text. The others go through SaveCell, because the
    // value to store can differ from the text shown.
    if (pCell->GetRuntimeClass() == nullptr) {
        CString text = pCell->GetText();
        text.Trim();
        // The same rule as in CheckValue, which this path goes round: a 7 in a yes/no column reads
        // as 1. Result cells are left out, since their number is a choice.
        if (m_grid.yesNo.count(nColumn) != 0 && m_grid.results.count(nColumn) == 0 && CellNumber(text) != 0)
            text = u"1";
        return text;
    }
    CxString value;
    const DX_RESULT nResult = m_grid.SaveCell(nRow, nColumn, value, nullptr);
    if (nResult == 1)
        return value;
    // Apply reports this result as a client code not found. The typed text is kept here, so a
    // rebuild does not wipe an entry the user has yet to correct.
    if (nResult == 4)
        return m_grid.GetItemText(nRow, nColumn);
    return CString();
}

void CDDiaryVisits::PreserveColumns(const std::set<int>& withData, const std::set<int>& requested,
                                    std::map<Key, TSDATA>& saved,
                                    std::map<int, std::vector<Key>>& byPosition) {
    const int nRows = m_grid.GetItemCount();
    // Takes what the rebuild needs from the old grid: the widths and cells of shown columns that
    // stay, and the order of the columns. It has to run before the grid is reset, while the old
    // positions still hold.
    for (auto& [key, data] : m_columns) {
        // A column stays if it is the client column, if its item has a nonzero cell anywhere, or
        // if the item was asked for. Leaving an item out of a selection therefore never discards
        // entered counts.
        const bool bStays =
            key == kClientKey || withData.count(key.first) != 0 || requested.count(key.first) != 0;
        if (data.bShown && bStays) {
            // Only columns now in the grid get an entry. UpdateColumns takes a key missing here
            // for a new column and sizes it by its caption.
            TSDATA& s = saved[key];
            const int nColumn = data.nPos;
            if (nColumn >= 0 && nColumn < m_grid.GetAllColumnsCount()) {
                s.nWidth = m_grid.GetHeaderWidth(nColumn);
                for (int r = 0; r < nRows; ++r)
                    s.cells.push_back(CellValue(r, nColumn));
            }
        }
        // The position on screen replaces the declared one, so columns the user has dragged are
        // rebuilt in the order seen. A column hidden in the header has no screen position and
        // keeps its old number.
        if (data.bShown && data.nPos != -1) {
            const int nScreen = m_grid.GetScreenPos(data.nPos);
            if (nScreen >= 0)
                data.nPos = nScreen;
        }
        // An entry that does not stay is only marked as not shown. Its position remains in
        // m_columns, so an item chosen again later comes back near its former place.
        data.bShown = bStays ? 1 : 0;
        // A list per position, because two keys can have the same number, for instance a hidden
        // column and a shown one. Neither may push the other out.
        if (bStays)
            byPosition[data.nPos].push_back(key);
    }
}

// Rebuilds the grid for the given items in four steps: find the items that hold data, give the
// requested ones keys and positions, save the old cells and register the columns anew, then load
// the cells back. Items with data stay even when they are not in the list.
void CDDiaryVisits::UpdateColumns(const CxArray<int>& materials) {
    const int nRows = m_grid.GetItemCount();
    std::set<int> withData;
    for (const auto& [key, data] : m_columns) {
        // The set is by item, not by kind: one filled kind keeps all the columns of its
        // consultation.
        if (!data.bShown || key.first == -1 || withData.count(key.first) != 0)
            continue;
        // An entry may carry a position the grid does not have yet, such as the client column's -1
        // during the load.
        if (data.nPos < 0 || data.nPos >= m_grid.GetAllColumnsCount())
            continue;
        for (int r = 0; r < nRows; ++r)
            if (CellNumber(CellValue(r, data.nPos)) != 0) {
                withData.insert(key.first);
                break;
            }
    }
    // A kind kept for its stored values goes once its cells are empty.
    for (auto it = m_keptKinds.begin(); it != m_keptKinds.end();) {
        const int nColumn = FindColumn(*it);
        bool bHasData = nColumn < 0; // not built yet: the sheet is being loaded
        for (int r = 0; nColumn >= 0 && r < nRows && !bHasData; ++r)
            bHasData = CellNumber(CellValue(r, nColumn)) != 0;
        it = bHasData ? std::next(it) : m_keptKinds.erase(it);
    }

    DirRows dir;
    std::set<int> requested;
    // New columns start far above the small numbers of existing ones and so land to the right of
    // them. The numbers serve only for sorting; the registration below replaces them with 0, 1, 2
    // and so on.
    int nNextFree = 0xFFFF;
    for (INT_PTR i = 0; i < materials.GetSize(); ++i) {
        const int nID = materials[i];
        requested.insert(nID);
        const DirRows::Row* pRow = dir.Get(nID);
        if (pRow == nullptr) {
            AddLoadMatError(18150, nID);
            continue;
        }
        if (IsConsultation(pRow->nType)) {
            // Only a warning: the columns are still built, so that counts already stored stay in
            // view.
            if ((pRow->nSpecFlags & kByCode) == 0) {
                CString text =
                    Tr(u"Консультация <b>{name}</b> не ведется больше по коду.\nСохранине ведомости "
                       u"может нарушить ее структуру",
                       u"msgConsNoCodeMore");
                text.Replace(u"{name}", SafeHTML(pRow->sName));
                AddError(text);
            }
            const std::map<int, int> ranks = KindRanks(pRow->nConfigGroup);
            const std::vector<int> kinds = KindsOf(pRow->nSpecFlags);
            const int nStart = nNextFree;
            int nHighest = nStart;
            int nUnranked = 0;
            for (int bit = 2; bit <= 512; bit <<= 1) {
                const Key key{nID, bit};
                const bool bListed = std::find(kinds.begin(), kinds.end(), bit) != kinds.end();
                // A kind the directory no longer lists is forgotten, position included, unless it
                // is kept for values stored on this sheet.
                if (!bListed && m_keptKinds.count(key) == 0) {
                    m_columns.erase(key);
                    continue;
                }
                auto rank = ranks.find(bit);
                // With nStart at 65535, rank 0 goes to 65536 and rank 2 to 65538, while kinds
                // without a rank go to 65575, 65576 and on, behind them. The next item then starts
                // one past the highest number used.
                const int nPos =
                    rank != ranks.end() && bListed ? nStart + rank->second + 1 : nStart + 40 + nUnranked++;
                nHighest = std::max(nHighest, nPos);
                const CString caption = KindCaption(pRow->sName, bit);
                if (auto it = m_columns.find(key); it != m_columns.end())
                    it->second.sCaption = caption;
                else
                    m_columns[key] = DOPDATA{nPos, 0, caption};
            }
            nNextFree = nHighest + 1;
        } else {
            // The header draws HTML: a name from an exchanged directory is shown as text.
            const Key key{nID, -1};
            const CString caption = SafeHTML(pRow->sName);
            if (auto it = m_columns.find(key); it != m_columns.end())
                it->second.sCaption = caption;
            else
                m_columns[key] = DOPDATA{nNextFree++, 0, caption};
        }
    }
    // An item with a kept kind counts as requested, so PreserveColumns does not drop its columns.
    for (const Key& key : m_keptKinds)
        requested.insert(key.first);

    std::map<Key, TSDATA> saved;
    std::map<int, std::vector<Key>> byPosition;
    // The last moment at which the old cells can be read; the reset that follows empties the grid.
    PreserveColumns(withData, requested, saved, byPosition);

    m_grid.totals.clear();
    // Has to be set before Reset and stay set until End is done, since StoreState and RestoreState
    // look at it.
    m_grid.bRebuilding = true;
    m_grid.Reset();
    m_grid.Begin();
    m_selected.RemoveAll();
    // m_selected is filled with each item once, although a consultation has several columns. It is
    // the starting choice the next time the selection opens.
    std::set<int> seen;
    std::set<int> yesNo;
    m_grid.results.clear();
    m_grid.nClientColumn = -1;
    const COLORREF crPage = GetColor(0x30000);
    int nIndex = 0;
    for (const auto& [nPos, keys] : byPosition) {
        (void)nPos;
        for (const Key& key : keys) {
            // Must be asked before the next line, which creates the entry and would make every
            // column look like an old one.
            const bool bNew = saved.count(key) == 0;
            TSDATA& s = saved[key];
            DOPDATA& data = m_columns[key];
            // A new column's header shows its caption's words whole ("Проконсультирован").
            if (bNew)
                s.nWidth = std::max(s.nWidth, m_grid.CaptionWordsWidth(data.sCaption));
            data.bShown = 1;
            // Positions are now plain column numbers from 0, and FindColumn returns them from here
            // on.
            data.nPos = nIndex;
            if (seen.insert(key.first).second && key.first != -1)
                m_selected.Add(key.first);
            // The client column carries the totals' caption below it: never narrower than that.
            const int nWidth = key == kClientKey ? std::max(s.nWidth, m_grid.TotalsCaptionWidth()) : s.nWidth;
            const int nColumn = m_grid.RegisterColumn(data.sCaption, nWidth, 0, 1, static_cast<UINT>(nIndex));
            CGridCtrl::CItemDataBase* pDef = m_grid.GetColumnDef(nColumn);
            if (key == kClientKey) {
                m_grid.nClientColumn = nColumn;
                pDef->SetRuntimeClass(m_grid.bOldEditMode ? RUNTIME_CLASS(CxOldEditSQLAcc)
                                                          : RUNTIME_CLASS(CxSqlComboList));
                pDef->SetColor(ColorMix(crPage, m_grid.bOldEditMode ? 0x008000 : 0xFF0000, 0.2),
                               static_cast<COLORREF>(-1));
            } else if (key.second == -1) {
                const DirRows::Row* pRow = dir.Get(key.first);
                // The type is unknown, so the column gets no integer rule, but it stays in the
                // grid with its cells.
                if (pRow == nullptr) {
                    AddError(Tr(u"Ошибка определения типа материала", u"CDDiaryVisits::UpdateColumns"));
                } else {
                    pDef->SetIntegerField(0);
                    // A service is either given or not, so its cells take 0 or 1; other items take
                    // a quantity.
                    if (IsService(pRow->nType))
                        yesNo.insert(nColumn);
                }
            } else if (key.second == kResultKind) {
                pDef->SetRuntimeClass(RUNTIME_CLASS(CxComboList));
                m_grid.results.insert(nColumn);
                yesNo.insert(nColumn);
            } else {
                pDef->SetIntegerField(0);
                yesNo.insert(nColumn);
            }
            ++nIndex;
        }
    }
    m_grid.End();
    m_grid.bRebuilding = false;
    m_grid.yesNo = yesNo;

    const int nBatch = m_grid.SetBatchMode(1);
    // Old row n goes back to row n, under the new number of its column. Columns without saved
    // cells are new and stay empty.
    for (const auto& [key, s] : saved) {
        const int nColumn = FindColumn(key);
        if (nColumn < 0)
            continue;
        // The text is forced to 1 or 0, so an empty cell comes back as 0, which Apply skips.
        // Result cells must return unchanged, as their number is the choice made.
        const bool bYesNo = yesNo.count(nColumn) != 0 && m_grid.results.count(nColumn) == 0;
        for (size_t n = 0; n < s.cells.size(); ++n) {
            CString text = s.cells[n];
            if (bYesNo)
                text = CellNumber(text) != 0 ? u"1" : u"0";
            m_grid.LoadCell(static_cast<int>(n), nColumn, text, nullptr);
        }
    }
    m_grid.SetBatchMode(nBatch);
    // The service field works only while the client column stands alone. Apply then credits the
    // one chosen service to the clients listed; with item columns present the counts come from the
    // cells.
    if (m_services.GetSafeHwnd() != nullptr)
        m_services.EnableWindow(m_grid.GetAllColumnsCount() <= 1);
}

// Loads a pack of items as columns. From the pack button the list first goes through the
// selection, where the user may change or cancel it; IDC_DIARY_PACK_DIRECT applies it at once.
// Other control ids are ignored.
LRESULT CDDiaryVisits::OnSelectID(WPARAM wID, LPARAM nControl) {
    if (nControl != IDC_DIARY_PACK && nControl != IDC_DIARY_PACK_DIRECT)
        return 0;
    const int nPack = static_cast<int>(wID);
    CString sResult;
    DirRows dir;
    const DirRows::Row* pPack = dir.Get(nPack);
    if (pPack == nullptr) {
        const CString text = Tr(u"Ошибка загрузки пакета материлов", kSelectKey);
        AddError(text);
        sResult = u"\n<font color=red>" + text + u"</font>";
    } else {
        SetLastUsedSet(nPack);
        // The name goes into tips that are drawn as HTML, so it is escaped first.
        const CString sName = SafeHTML(pPack->sName);
        CDDirMatPackArray pack;
        if (!pack.Unpack(pPack->sOtherInfo)) {
            sResult = Tr(u"Ошибка распаковки пакета '{name}'", u"msgBatchLoadError");
            sResult.Replace(u"{name}", sName);
        } else {
            // The selection works on a copy of the pack's items and hands back the user's list in
            // it.
            CxArray<int> work;
            for (INT_PTR i = 0; i < pack.GetSize(); ++i)
                work.Add(pack[i]);
            CString loaded = Tr(u"Загружен пакет '{name}'", u"msgBatchLoaded");
            loaded.Replace(u"{name}", sName);
            if (nControl == IDC_DIARY_PACK_DIRECT) {
                UpdateColumns(work);
                sResult = loaded;
            } else if (RunSelection(work) == 1) {
                UpdateColumns(work);
                sResult = loaded;
            } else {
                sResult = Tr(u"Загрузка отменена", kSelectKey);
            }
        }
        sResult = u"\n<b>" + sResult + u"</b>";
        if (m_packButton.GetSafeHwnd() != nullptr)
            ShowTip(&m_packButton, CString(Tr(u"Результат выполнения:", kSelectKey)) + sResult);
    }
    // Kept so that the button's own tip goes on showing the outcome of the last load, failed ones
    // included, after the pop-up tip has gone.
    m_sLastPackResult = CString(Tr(u"Последняя операция:", kSelectKey)) + sResult;
    if (GetSafeHwnd() != nullptr && GetDlgItem(IDC_DIARY_PACK) != nullptr)
        AddControlTip(IDC_DIARY_PACK, m_sLastPackResult);
    if (m_grid.GetSafeHwnd() != nullptr)
        m_grid.SetFocus();
    return 0;
}

void CDDiaryVisits::LoadLastUsedSet() {
    if (cfgDiary == nullptr || !cfgDiary->LoadLastSet.Get())
        return;
    const int nPack = GetLastUsedSet();
    // The direct id skips the selection window, so the last pack appears without a question. -1
    // means that no pack has been remembered.
    if (nPack != -1)
        OnSelectID(static_cast<WPARAM>(nPack), IDC_DIARY_PACK_DIRECT);
}

void CDDiaryVisits::OnSelectMaterials() {
    CxArray<int> work;
    // A copy, so that a cancelled selection leaves m_selected as it was.
    work = m_selected;
    if (RunSelection(work) == 1)
        UpdateColumns(work);
}

int CDDiaryVisits::SelectClientRow(int nClientID) {
    const int nColumn = FindColumn(kClientKey);
    if (nColumn < 0)
        return 0;
    const int nRows = m_grid.GetItemCount();
    for (int r = 0; r < nRows; ++r) {
        // The second test matters for client 0: an empty cell also reads as 0 and would match a
        // blank row.
        if (CellNumber(CellValue(r, nColumn)) == nClientID && !CellValue(r, nColumn).IsEmpty()) {
            m_grid.SelectItem(nColumn, r);
            return 1;
        }
    }
    return 0;
}

void CDDiaryVisits::OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource) {
    (void)pSource;
    if (pMenu == nullptr)
        return;
    // The separator is added only when other entries stand above it; the flag set at the end tells
    // the caller that the menu has something to show.
    if (bHasItems)
        pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenu(MF_STRING, IDC_DIARY_SELECT_MATERIALS,
                      Tr(u"Выбрать материалы", u"CDDiaryVisits::OnCreateContextMenuBefore"));
    bHasItems = 1;
}

int CDDiaryVisits::OnProcessContextMenuCommand(UINT nID, CWnd* pSource) {
    if (nID == IDC_DIARY_SELECT_MATERIALS) {
        OnSelectMaterials();
        return 1;
    }
    return CDDiaryPage::OnProcessContextMenuCommand(nID, pSource);
}

CCoWnd* CDDiaryVisits::CanProcessCommand(UINT nID) {
    if (nID == kPrintCommand)
        return this;
    return CDDiaryPage::CanProcessCommand(nID);
}

void CDDiaryVisits::ProcessCommand(UINT nID) {
    if (nID == kPrintCommand) {
        PrintBlankForm();
        return;
    }
    CDDiaryPage::ProcessCommand(nID);
}

void CDDiaryVisits::PrintBlankForm() {
    // Checked before anything is gathered: with no opener installed the command does nothing.
    if (Opener() == nullptr)
        return;
    CStringArray columns;
    // Column 0 is the client code, which the form has of its own.
    CxHeaderCtrl* pHeader = m_grid.GetHeaderCtrl();
    const int nColumns = pHeader->GetSafeHwnd() != nullptr ? pHeader->GetItemCount() : 0;
    for (int i = 1; i < nColumns; ++i) {
        CxString text;
        pHeader->GetItemText(i, text);
        text.Replace(u"\n", u"<br>");
        columns.Add(text);
    }
    Opener()(columns);
}

namespace {
void AppendNumber(std::u16string& out, int n) {
    // 16 characters are enough: the longest int, -2147483648, has 11. The digits are plain ASCII,
    // so each one widens to a single UTF-16 unit.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}
} // namespace

bool CDDiaryVisits::InsertVisitRows(CxSQL* pSQL, int nReportID, int nVedID,
                                    const std::vector<AppliedVisit>& rows,
                                    const std::vector<CString>* pRowIDs) {
    // Rows written over stored ones keep their ROWID: only the values change, in place.
    const std::u16string head =
        u"INSERT INTO " + std::u16string(CString(g_pTableDailyVisits->GetTableName()).GetString()) +
        (pRowIDs != nullptr ? u" (ROWID," : u" (") + u"nReportID,nVedID,NPP,nItem,nClientID,nCount) VALUES ";
    const std::u16string tail =
        pRowIDs != nullptr ? u" ON DUPLICATE KEY UPDATE nClientID=VALUES(nClientID),nCount=VALUES(nCount)"
                           : u"";
    // Rows are packed into one statement until its text comes within 128 characters of
    // DXSQL_MAX_STATEMENT; then a new one starts from the head. An empty list sends no statement
    // and counts as success. After a failure the earlier batches stay in place until the caller's
    // transaction is rolled back.
    std::u16string sql;
    for (size_t i = 0; i < rows.size();) {
        sql = head;
        for (; i < rows.size() && sql.size() < static_cast<size_t>(DXSQL_MAX_STATEMENT) - 128; ++i) {
            const AppliedVisit& v = rows[i];
            // Text longer than the head means a row is already there, so a comma is due.
            if (sql.size() > head.size())
                sql += u',';
            sql += u'(';
            if (pRowIDs != nullptr) {
                // pRowIDs runs parallel to rows: entry i is the ROWID of row i, so both must have
                // the same length and order.
                sql += std::u16string_view((*pRowIDs)[i].GetString());
                sql += u',';
            }
            for (int n : {nReportID, nVedID, v.nRow, v.nItem, v.nClient}) {
                AppendNumber(sql, n);
                sql += u',';
            }
            AppendNumber(sql, v.nCount);
            sql += u')';
        }
        sql += tail;
        if (!pSQL->Query(CString(std::u16string_view(sql))).isValid())
            return false;
    }
    return true;
}

int CDDiaryVisits::Apply() {
    // Emptied first and filled only at the very end, so after a failed save it holds nothing that
    // could be taken for written rows.
    m_applied.clear();
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return 0;
    const CString S = GetReportIDText();
    const CString V = GetVedIDText();
    // Checked: the layout has no unique key, so rows left behind would be stored twice. The visits
    // are compared with the stored ones further down.
    CxResult deleted =
        pSQL->Query(u"DELETE FROM dailyvisitssubhdr WHERE nReportID=" + S + u" AND nVedID=" + V);
    if (!deleted.isValid())
        return 0;
    const int nClientColumn = FindColumn(kClientKey);
    if (nClientColumn < 0) {
        AddError(Tr(u"Внутрення ошибка 18154", kApplyKey));
        return 0;
    }
    const int nRows = m_grid.GetItemCount();
    // 0 marks a row without a client. Such a row passes as long as it has no counts, and stops the
    // save when one turns up.
    std::vector<int> clients(static_cast<size_t>(nRows), 0);
    bool bHasClient = false;
    for (int j = 0; j < nRows; ++j) {
        CxString value;
        const DX_RESULT nResult = m_grid.SaveCell(j, nClientColumn, value, nullptr);
        // Nothing is written for a code the base does not know: the tip points at the cell and the
        // save ends.
        if (nResult == 4) {
            m_grid.ShowErrorTip(j, nClientColumn, Tr(u"Код клиента не найден в базе", kApplyKey), 1);
            return 0;
        }
        if (nResult == 1) {
            clients[static_cast<size_t>(j)] = CellNumber(value);
            bHasClient = true;
        }
    }
    CDXRecordSQL layout(pSQL, u"dailyvisitssubhdr");
    struct Visit {
        int nClient;
        int nValue;
        bool bPlain; // a quantity: no other column may add to it
    };
    // Keyed by grid row and item, so the columns of one consultation's kinds meet in a single
    // entry, which becomes a single stored row.
    std::map<std::pair<int, int>, Visit> visitMap;

    // The field counts only while it is enabled, which UpdateColumns allows when the sheet has no
    // item columns. Otherwise nService is -1 and the cells are used.
    const bool bServiceList = m_services.GetSafeHwnd() != nullptr && m_services.IsWindowEnabled();
    int nService = bServiceList ? static_cast<int>(m_services.GetRowID(nullptr)) : -1;
    int nKindValue = -1;
    {
        DirRows dir;
        const DirRows::Row* pRow = nService > 0 ? dir.Get(nService) : nullptr;
        if (pRow != nullptr && IsConsultation(pRow->nType)) {
            if ((pRow->nSpecFlags & kByCode) == 0) {
                ShowErrorTip(
                    &m_services, u"%s",
                    Tr(u"Нельзя выбирать консультацию и перенаправление, если в нем не отмечен учет по "
                       u"коду",
                       kApplyKey));
                return 0;
            }
            int nBits = 0;
            // Each step clears the lowest set bit, so nBits is the number of flags. Exactly two
            // are accepted, kByCode and one kind: kByCode with 4 leaves 4 in nKindValue. With more
            // kinds it would be unclear which one to record.
            for (int b = pRow->nSpecFlags; b != 0; b &= b - 1)
                ++nBits;
            if (nBits != 2) {
                ShowErrorTip(
                    &m_services, u"%s",
                    Tr(u"Нельзя выбирать консультацию и перенаправление, если в нем отмечено несколько "
                       u"полей",
                       kApplyKey));
                return 0;
            }
            nKindValue = pRow->nSpecFlags & ~kByCode;
        } else if (pRow == nullptr) {
            nService = -1;
            // A missing service matters only when a client has been entered; an empty sheet may be
            // saved without one.
            if (bServiceList && bHasClient) {
                ShowErrorTip(&m_services, u"%s", Tr(u"Не найдена услуга", kApplyKey));
                return 0;
            }
        }
    }

    bool bCorrupt = false;
    for (const auto& [key, data] : m_columns) {
        if (!data.bShown)
            continue;
        const int nColumn = data.nPos;
        const int nWidth = m_grid.GetHeaderWidth(nColumn);
        int nScreen = m_grid.GetScreenPos(nColumn);
        // A column hidden in the header is still saved: after the shown ones.
        if (nScreen < 0)
            nScreen = m_grid.GetAllColumnsCount() + nColumn;
        bool bData = false;
        const bool bResult = m_grid.results.count(nColumn) != 0;
        // Runs once per column as a rule. With a service chosen, the first shown column goes round
        // twice: the first round records the service with count 1 for the rows, then nService
        // becomes -1 and the column gets its normal round.
        do {
            const bool bPass = nService > 0 || key != kClientKey;
            if (bPass) {
                for (int j = 0; j < nRows; ++j) {
                    const CString text = nService > 0 ? CString(u"1") : CellValue(j, nColumn);
                    const int v = CellNumber(text);
                    if (v == 0)
                        continue;
                    // In the service round each grid row counts as filled, so a row without a
                    // client stops the save there as well.
                    if (clients[static_cast<size_t>(j)] == 0) {
                        m_grid.ShowErrorTip(j, nClientColumn, Tr(u"Пропущен код клиента", kApplyKey), 1);
                        return 0;
                    }
                    bData = true;
                    const int nItem = nService > 0 ? nService : key.first;
                    const int nFlag = nService > 0 ? nKindValue : key.second;
                    const bool bThisResult = nService <= 0 && bResult;
                    // A key without a kind is a quantity, which stands alone under its row and
                    // item. A service that is not a consultation comes here too, since nKindValue
                    // is still -1.
                    const bool bPlain = nFlag == -1 && !bThisResult;
                    auto it = visitMap.find({j, nItem});
                    const bool bExists = it != visitMap.end();
                    int nStored = bExists ? it->second.nValue : 0;
                    // Add folds one kind into the number built so far. If that fails, or a
                    // quantity is already there, the clash is only noted; the save is refused
                    // after the loop.
                    if ((bExists && it->second.bPlain) ||
                        !Accumulator::Add(nStored, bExists, nFlag, v, bThisResult)) {
                        bCorrupt = true;
                        continue;
                    }
                    visitMap[{j, nItem}] = Visit{clients[static_cast<size_t>(j)], nStored, bPlain};
                }
            }
            if (nService > 0) {
                nService = -1;
                continue;
            }
            break;
        } while (true);
        // A column without counts leaves no layout row and is gone when the sheet is next opened.
        // The client column is always recorded, for its width and place.
        if (bData || key == kClientKey) {
            layout.Push();
            layout.SetFieldValue(u"dailyvisitssubhdr.nReportID", S.GetString());
            layout.SetFieldValue(u"dailyvisitssubhdr.nVedID", V.GetString());
            layout.SetFieldValue(u"dailyvisitssubhdr.nWidth", static_cast<LONG>(nWidth));
            layout.SetFieldValue(u"dailyvisitssubhdr.nPos", static_cast<LONG>(nScreen));
            layout.SetFieldValue(u"dailyvisitssubhdr.nKeyFirst", static_cast<LONG>(key.first));
            layout.SetFieldValue(u"dailyvisitssubhdr.nKeySecond", static_cast<LONG>(key.second));
        }
    }
    if (bCorrupt) {
        // Merged values would be stored as if nothing happened: the statement stays open instead.
        AddError(Tr(u"Ведомость испорчена", u"msgCorruptedVedomost"));
        return 0;
    }
    // Only the rows that differ are written: a sheet saved again as it was costs one read. The
    // stored rows are keyed like the grid's, by row number and item; a key stored twice goes, a
    // row whose client or count changed is written over in place.
    std::map<std::pair<int, int>, std::pair<int, int>> kept; // key -> (client, count) stored once
    std::map<std::pair<int, int>, CString> changed;          // key -> ROWID
    {
        CxResult stored =
            pSQL->Query(u"SELECT ROWID,NPP,nItem,nClientID,nCount FROM dailyvisits WHERE nReportID=" + S +
                        u" AND nVedID=" + V);
        if (!stored.isValid())
            return 0;
        std::vector<CString> gone;
        std::map<std::pair<int, int>, bool> seen;
        while (stored.FetchRow(-1)) {
            const std::pair<int, int> key{static_cast<int>(stored.LFieldValue(1)),
                                          static_cast<int>(stored.LFieldValue(2))};
            const auto wanted = visitMap.find(key);
            // The first row read for a key stays as the candidate; further ones with the same key
            // are removed.
            const bool bTwice = !seen.emplace(key, true).second;
            if (wanted == visitMap.end() || bTwice)
                gone.push_back(stored.SFieldValue(0));
            else if (wanted->second.nClient == stored.LFieldValue(3) &&
                     wanted->second.nValue == stored.LFieldValue(4))
                kept[key] = {wanted->second.nClient, wanted->second.nValue};
            else
                changed[key] = stored.SFieldValue(0);
        }
        for (size_t i = 0; i < gone.size();) {
            CString list;
            // At most 1000 ids go into one DELETE, which bounds the length of the statement: 2500
            // rows take three.
            for (size_t n = 0; i < gone.size() && n < 1000; ++i, ++n)
                list += (n == 0 ? u"" : u",") + gone[i];
            CxResult removed = pSQL->Query(u"DELETE FROM dailyvisits WHERE ROWID IN (" + list + u")");
            if (!removed.isValid())
                return 0;
        }
    }
    CDDiary* pDiary = GetDiary();
    std::vector<AppliedVisit> applied;
    std::vector<AppliedVisit> inserted;
    std::vector<AppliedVisit> rewritten;
    std::vector<CString> rewrittenIDs;
    applied.reserve(visitMap.size());
    for (const auto& [key, value] : visitMap) {
        // applied lists the unchanged rows too, since it stands for the whole sheet as stored
        // after the save, not for what was sent.
        applied.push_back({key.first, key.second, value.nClient, value.nValue});
        if (pDiary != nullptr)
            pDiary->AddClient(value.nClient);
        if (kept.count(key) != 0)
            continue;
        const auto it = changed.find(key);
        // Not kept and not changed means the key has no stored row yet, so it gets a new one.
        if (it == changed.end()) {
            inserted.push_back(applied.back());
        } else {
            rewritten.push_back(applied.back());
            rewrittenIDs.push_back(it->second);
        }
    }
    // An emptied sheet writes nothing: its layout and its visits have already been deleted above.
    if (!visitMap.empty()) {
        if (!layout.ApplyDXRecordAction(eaAddRecord, nullptr))
            return 0;
        if (!InsertVisitRows(pSQL, _wtoi(S.GetString()), _wtoi(V.GetString()), rewritten, &rewrittenIDs) ||
            !InsertVisitRows(pSQL, _wtoi(S.GetString()), _wtoi(V.GetString()), inserted))
            return 0;
    }
    // Handed over only after all the writes have succeeded.
    m_applied = std::move(applied);
    return 1;
}
