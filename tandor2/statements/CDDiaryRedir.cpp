/*
 * Shows and saves one sheet of redirection counts as a two-column grid with a row per item and
 * kind. The first loading pass of DoDataExchange reads the sheet's stored rows, or makes empty
 * ones from the directory, and AddRow records in m_rows which grid row belongs to which pair.
 * Apply walks that same map, so a grid row missing from it would not be saved. Apply deletes the
 * old rows before it writes the new ones and undoes nothing itself, so it has to run inside the
 * statement's transaction.
 */
#include "tandor2/statements/CDDiaryRedir.h"

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/ListViewStyles.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/statements/VisitCount.h"

#include <algorithm>
#include <vector>

namespace {

const DLGITEMTEMPLATE kItems[] = {
    {WC_LISTVIEWW, u"", IDC_DIARY_GRID, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT, 0, 0, 0,
     265, 165},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 266,
                            .cy = 166,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_DIARY_REDIR, kTemplate);

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

void AddError(const CString& text) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(text);
}

CString KindTitle(int nKind) {
    LPCWSTR psz = g_pConsAndDir.Get()->IDToString(nKind);
    return psz != nullptr ? CString(psz) : CString();
}

// The largest kind the stored column holds (TINYINT UNSIGNED): a larger one would be cut to 255.
constexpr int kLargestStoredKind = 255;

} // namespace

// 32 stands last, out of numeric order. Rows of kind 256 are listed like the others, but a count
// in one makes Apply refuse the sheet, as 256 is above kLargestStoredKind.
const int kRedirKindOrder[8] = {2, 4, 8, 16, 64, 128, 256, 32};

IMPLEMENT_DYNCREATE(CDDiaryRedir, CDDiaryPage)

CDDiaryRedir::CDDiaryRedir() = default;

CDDiaryRedir::~CDDiaryRedir() = default;

void CDDiaryRedir::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(
            new CFloatingCtrl(IDC_DIARY_GRID, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight))
            ->m_nMinHeight = kGridMinHeight;
    CDDiaryPage::OnFloatingInit(nFlag);
}

int CDDiaryRedir::FindRow(int nItem, int nKind) const {
    auto it = m_rows.find({nItem, nKind});
    return it != m_rows.end() ? it->second : -1;
}

// Names come from exchanged directories: shown as text, never as links or markup.
CString CDDiaryRedir::RowCaption(int nKind, const CString& sName) {
    return u"<b>" + SafeHTML(GetCodeBeforeBackquote(sName)) + u"</b>\n" + SafeHTML(KindTitle(nKind));
}

// m_rows leads from an item and kind to the grid row for FindRow and Apply. m_names keeps the bare
// name because Apply puts it into an error text, where the caption's markup does not belong.
void CDDiaryRedir::AddRow(int nRow, int nItem, int nKind, const CString& sName) {
    const CString shown = GetCodeBeforeBackquote(sName);
    const CString caption = RowCaption(nKind, sName);
    const COLORREF crBack = ColorMix(GetColor(0x30000), 0x6BB7BD, 0.1);
    // The caption is markup, so its cell has to be in HTML mode; it is a label and takes no edit.
    m_grid.ItemsMapGetItemData(nRow, 0, 1)
        ->SetReadOnly()
        ->HTMLMode()
        ->SetColor(crBack, static_cast<COLORREF>(-1));
    m_rows[{nItem, nKind}] = nRow;
    m_names[nRow] = shown;
    m_grid.SetItemText(nRow, 0, caption);
}

void CDDiaryRedir::DoDataExchange(CDataExchange* pDX) {
    CDDiaryPage::DoDataExchange(pDX);
    DDX(pDX, IDC_DIARY_GRID, m_grid);
    // The rows are built once. A later pass, or one that saves, must not fill the grid again over
    // counts the user has typed.
    if (pDX->m_bSaveAndValidate || m_bLoaded)
        return;
    m_bLoaded = true;
    m_rows.clear();
    m_names.clear();
    // The stored rows, or a new sheet's: every kind of every item, the count empty.
    struct Row {
        long nItem;
        long nKind;
        CString sName;
        CString sCount;
    };
    std::vector<Row> rows;
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL != nullptr) {
        const CString S = GetReportIDText();
        const CString V = GetVedIDText();
        CxResult stored = pSQL->Query(
            u"SELECT dailyredirects.nCount,dailyredirects.nItem,dailyredirects.nConsultKey,dir.nSpecFlags,"
            u"dir.cString FROM dailyredirects LEFT JOIN dir ON dir.ROWID=dailyredirects.nItem WHERE "
            u"dailyredirects.nReportID=" +
            S + u" AND dailyredirects.nVedID=" + V + u" ORDER BY dir.nSortCode,dir.cString");
        // Apply stores no zero counts, so a sheet saved here comes back with just the rows that
        // had one. The full list is offered when nothing is stored.
        if (stored.isValid() && stored.RowsCount() > 0) {
            while (stored.FetchRow())
                rows.push_back({stored.LFieldValue(u"nItem"), stored.LFieldValue(u"nConsultKey"),
                                stored.SFieldValue(u"cString"), stored.SFieldValue(u"nCount")});
        } else {
            // In hex the mask is 0x0FFF0000 and the value 0x00070000: bits 16 to 27 of nType must
            // hold exactly 7. Hidden items and those with flag 1 are left out.
            CxResult items = pSQL->Query(u"SELECT dir.ROWID,dir.nSpecFlags,dir.cString FROM dir WHERE "
                                         u"IFNULL(dir.bHidden,0)=0 AND dir.nType&268369920=458752 AND "
                                         u"NOT(dir.nSpecFlags&1) ORDER BY dir.nSortCode,dir.cString");
            while (items.isValid() && items.FetchRow()) {
                const int nFlags = items.LFieldValue(u"nSpecFlags");
                // One row for each kind flag the item has: flags 20, which is 4 + 16, give a row
                // for 4 and then one for 16.
                for (int nKind : kRedirKindOrder)
                    if ((nFlags & nKind) != 0)
                        rows.push_back(
                            {items.LFieldValue(u"ROWID"), nKind, items.SFieldValue(u"cString"), u""});
            }
        }
    }

    // The first column is 100 wide, or wider where a row's name or kind has a longer word: its
    // captions break between words only.
    const CString sFirst = Tr(u"Специалист или другой показатель", u"msgSpecOrOtherPokazatel");
    // Measured before the columns are registered, since RegisterColumn takes the width.
    int nFirstWidth = std::max(100, m_grid.CaptionWordsWidth(sFirst));
    for (const Row& row : rows)
        nFirstWidth = std::max(nFirstWidth, m_grid.CellWordsWidth(RowCaption(row.nKind, row.sName)));
    m_grid.Begin();
    m_grid.RegisterColumn(sFirst, nFirstWidth, 0, 1, static_cast<UINT>(-1));
    m_nCountColumn =
        m_grid.RegisterColumn(Tr(u"Количество человек", u"msgCountOfMans"), 100, 0, 1, static_cast<UINT>(-1));
    m_grid.GetColumnDef(m_nCountColumn)->EnableCalc()->SetAlign(2);
    m_grid.End();
    int nRow = 0;
    for (const Row& row : rows) {
        AddRow(nRow, row.nItem, row.nKind, row.sName);
        m_grid.SetItemText(nRow, m_nCountColumn, row.sCount);
        ++nRow;
    }
    m_grid.SetItemCount(nRow);
    FollowDiaryReadOnly(m_grid);
}

// Saves by delete and insert. A zero or empty count gets no row, so clearing a cell and saving
// removes its stored count.
int CDDiaryRedir::Apply() {
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (pSQL == nullptr)
        return 0;
    const CString S = GetReportIDText();
    const CString V = GetVedIDText();
    // Checked: a delete that failed would leave the old rows beside the new ones.
    CxResult deleted = pSQL->Query(u"DELETE FROM dailyredirects WHERE nReportID=" + S + u" AND nVedID=" + V);
    if (!deleted.isValid())
        return 0;
    CDXRecordSQL record(pSQL, u"dailyredirects");
    for (const auto& [key, nRow] : m_rows) {
        const int nCount = visitcount::CellNumber(m_grid.GetItemText(nRow, m_nCountColumn));
        if (nCount == 0)
            continue;
        if (key.second > kLargestStoredKind) {
            CString text;
            text.Format(Tr(u"Количество для «%s» не может быть сохранено в этой версии базы данных",
                           u"CDDiaryRedir::Apply"),
                        m_names[nRow].GetString());
            AddError(text);
            m_grid.ShowErrorTip(nRow, m_nCountColumn, text, 1);
            // The old rows are already deleted at this point; the statement's rollback brings them
            // back.
            return 0;
        }
        // Push starts a new row and the values set next belong to it. The rows go to the database
        // together in ApplyDXRecordAction after the loop.
        record.Push();
        record.SetFieldValue(u"dailyredirects.nConsultKey", static_cast<LONG>(key.second));
        record.SetFieldValue(u"dailyredirects.nReportID", S.GetString());
        record.SetFieldValue(u"dailyredirects.nVedID", V.GetString());
        record.SetFieldValue(u"dailyredirects.nItem", static_cast<LONG>(key.first));
        record.SetFieldValue(u"dailyredirects.nCount", static_cast<LONG>(nCount));
    }
    return record.ApplyDXRecordAction(eaAddRecord, nullptr) ? 1 : 0;
}
