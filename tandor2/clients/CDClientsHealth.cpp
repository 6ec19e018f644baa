/*
 * Edits one client's test status per disease in a grid and stores it as one row per disease. The
 * first load exchange builds the grid from the disease dictionary and the client's stored rows,
 * and later load exchanges leave it alone. A save exchange deletes the client's rows, then turns
 * each grid row back into status bits and a treatment year, and writes them together. The vector
 * of disease IDs filled while loading links the two directions: its index is the grid row. Saving
 * therefore needs a completed load, and a refused row stops the exchange after the delete has
 * already run.
 */
#include "tandor2/clients/CDClientsHealth.h"

#include <iterator>
#include <map>

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/lists/CxInplacedCheck.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ListViewStyles.h"
#include "tandor2/database/DataDictionary.h"

IMPLEMENT_DYNCREATE(CDClientsHealth, CDClientTab)

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The frame item lacks WS_VISIBLE, so it starts hidden, unlike the others.
const DLGITEMTEMPLATE kItems[] = {
    {u"BUTTON", u"Заполнить раздел", IDC_SECTION_FILL_CHECK, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 6, 4,
     120, 10},
    {u"STATIC", u"Проходил(а) ли тестирование на:", 0xFFFF, kChild | SS_LEFT, 0, 6, 18, 200, 8},
    {u"STATIC", u"", IDC_SECTION_FRAME, WS_CHILD, 0, 4, 28, 318, 104},
    {WC_LISTVIEWW, u"", IDC_HEALTH_GRID, kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT, 0, 6, 30, 314, 100},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 326,
                            .cy = 136,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
// Built during static initialisation, this ties the template to the same ID that the constructor
// passes to CDClientTab.
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_CLIENT_HEALTH, kTemplate);

// Translation key shared by the column headings and one refusal message; it is a lookup value, so
// it need not follow renames of the methods using it.
constexpr LPCWSTR kKey = u"CDClientsHealth::DoDataExchange";

// Without an application object the Russian source text is returned untranslated.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey)) : CString(pszText);
}

CString Number(LONG n) {
    CString s;
    // The cast makes the argument match %d whatever width LONG has on the platform.
    s.Format(u"%d", static_cast<int>(n));
    return s;
}

// The status bit of each check column.
struct CheckColumn {
    int nColumn;
    LONG nBit;
};
// Load and Save both walk this table, so a bit is read and written through the same column. A
// stored status of 9 (1 + 8) ticks colEver and colKnowsNegative.
constexpr CheckColumn kChecks[] = {
    {CDClientsHealth::colEver, 1},
    {CDClientsHealth::colLast6Months, 2},
    {CDClientsHealth::colKnowsNegative, 8},
    {CDClientsHealth::colKnowsPositive, 4},
};
constexpr LONG kKnowsPositive = 4;
constexpr LONG kKnowsNegative = 8;

// A year typed as digits only; an empty cell is 0. FALSE for any other text.
BOOL ParseYear(const CString& text, LONG& nYear) {
    CString s = text;
    s.Trim();
    nYear = 0;
    // Nine digits give at most 999999999, so the accumulation below cannot overflow a 32-bit LONG.
    if (s.GetLength() > 9)
        return FALSE;
    for (int i = 0; i < s.GetLength(); ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return FALSE;
        nYear = nYear * 10 + (s[i] - u'0');
    }
    return TRUE;
}

} // namespace

// Disease names are fixed for every row. For other columns the cell's item data is looked up when
// the caller has none, so that the read-only mark Load puts on individual year cells can reach the
// base check.
int CDClientsHealth::CxThisGrid::IsCellReadonly(int nRow, int nColumn, CItemData* pCell, int bNavigation) {
    if (nColumn == colDisease)
        return 1;
    if (pCell == nullptr)
        pCell = ItemsMapGetItemData(nRow, nColumn, 0);
    return CGridCtrl::IsCellReadonly(nRow, nColumn, pCell, bNavigation);
}

CDClientsHealth::CDClientsHealth() : CDClientTab(IDD_CLIENT_HEALTH) {
    SetStateVariableName(u"Health");
}

CxTable* CDClientsHealth::GetTable() {
    return g_pTableHealthStatus;
}

// Gives -1 for a row outside the loaded list.
LONG CDClientsHealth::DiseaseOfRow(int nRow) const {
    return nRow >= 0 && nRow < static_cast<int>(m_diseases.size()) ? m_diseases[static_cast<size_t>(nRow)]
                                                                   : -1;
}

void CDClientsHealth::SetCheck(int nRow, int nColumn, BOOL bChecked) {
    m_grid.LoadCell(nRow, nColumn, bChecked ? u"1" : u"0", nullptr);
}

// A cell that cannot be read counts as unticked, the same as one holding "0".
BOOL CDClientsHealth::GetCheck(int nRow, int nColumn) {
    CxString value;
    return m_grid.SaveCell(nRow, nColumn, value, nullptr) == 1 && CString(value) == CString(u"1") ? TRUE
                                                                                                  : FALSE;
}

void CDClientsHealth::OnFloatingInit(UINT nFlag) {
    // Tied to all four sides, the grid follows the tab's size.
    if (nFlag == 0)
        RegisterFloatCtrl(
            new CFloatingCtrl(IDC_HEALTH_GRID, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight));
    CDClientTab::OnFloatingInit(nFlag);
}

void CDClientsHealth::DoDataExchange(CDataExchange* pDX) {
    CDClientTab::DoDataExchange(pDX);
    DDX(pDX, IDC_HEALTH_GRID, m_grid);
    CDXX dx(pDX, this);
    SubDoDataExchange(dx);
    if (dx.IsLoad()) {
        // Filling the grid only once keeps a repeated load exchange from overwriting the user's
        // unsaved edits.
        if (!m_bLoaded) {
            m_bLoaded = 1;
            Load();
        }
        return;
    }
    Save(dx);
}

void CDClientsHealth::Load() {
    m_grid.Begin();
    // Columns are registered in the order of the col constants, which are used below to address
    // them.
    m_grid.RegisterColumn(Tr(u"Заболевание", kKey), 200, 0, 1, static_cast<UINT>(-1));
    m_grid.RegisterColumn(Tr(u"Когда-либо в жизни", kKey), 100, 0, 1, static_cast<UINT>(-1));
    m_grid.RegisterColumn(Tr(u"За последние 6 месяцев", kKey), 100, 0, 1, static_cast<UINT>(-1));
    m_grid.RegisterColumn(Tr(u"Знает, -", kKey), 100, 0, 1, static_cast<UINT>(-1));
    m_grid.RegisterColumn(Tr(u"Знает, +", kKey), 100, 0, 1, static_cast<UINT>(-1));
    m_grid.RegisterColumn(Tr(u"На лечении ВИЧ/СПИД с, год", kKey), 120, 0, 1, static_cast<UINT>(-1));
    m_grid.GetColumnDef(colDisease)->SetReadOnly();
    for (const CheckColumn& c : kChecks)
        m_grid.GetColumnDef(c.nColumn)->SetRuntimeClass(RUNTIME_CLASS(CxInplacedCheck))->SetRemoveInactive(0);
    m_grid.GetColumnDef(colTreatmentYear)->SetAlign(2);
    m_grid.End();

    std::map<LONG, LONG> status;
    std::map<LONG, LONG> years;
    const int nClient = GetClientID();
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (nClient != -1 && pSQL != nullptr) {
        const CString t = GetTable()->GetTableName();
        CxResult rows =
            pSQL->Query(u"SELECT " + t + u".nStatus," + t + u".nDisease," + t +
                        u".nTreatmentStartDate FROM " + t + u" WHERE nClientID=" + Number(nClient));
        // If a disease occurs twice, the row fetched last wins.
        while (rows.isValid() && rows.FetchRow()) {
            const LONG nDisease = rows.LFieldValue(u"nDisease");
            status[nDisease] = rows.LFieldValue(u"nStatus");
            years[nDisease] = rows.LFieldValue(u"nTreatmentStartDate");
        }
    }
    // The section counts as filled when the client has any stored row, even one whose status is 0.
    CheckDlgButton(IDC_SECTION_FILL_CHECK, status.empty() ? BST_UNCHECKED : BST_CHECKED);

    m_diseases.clear();
    xDiseases* pDiseases = g_pDiseases.Get();
    for (POSITION pos = pDiseases->InitScan(); pDiseases->ScanNext(pos);) {
        const sDiseases* pItem = pDiseases->Current(pos);
        const int nRow = static_cast<int>(m_diseases.size());
        // Appended in step with the grid rows, so DiseaseOfRow and Save can map a row index back
        // to its disease.
        m_diseases.push_back(pItem->ID);
        m_grid.SetItemText(nRow, colDisease, pItem->Title);
        const LONG nStatus = status.count(pItem->ID) != 0 ? status[pItem->ID] : 0;
        for (const CheckColumn& c : kChecks)
            SetCheck(nRow, c.nColumn, (nStatus & c.nBit) != 0);
        const LONG nYear = years.count(pItem->ID) != 0 ? years[pItem->ID] : 0;
        // The temporary string lives until the end of this full expression, so its pointer stays
        // valid during the call. Year 0 is shown as an empty cell.
        m_grid.SetItemText(nRow, colTreatmentYear, nYear != 0 ? Number(nYear).GetString() : u"");
        // A treatment year can be entered only in the HIV row.
        if (pItem->ID != kHIV)
            m_grid.ItemsMapGetItemData(nRow, colTreatmentYear, 1)->SetReadOnly();
    }
    m_grid.SetItemCount(static_cast<int>(m_diseases.size()));
}

// Shows the tip at the offending cell before failing the exchange. Save continues as if this does
// not return, so no code after a call handles the refused value.
void CDClientsHealth::Refuse(CDXX& dx, int nRow, int nColumn, LPCWSTR pszText) {
    m_grid.CoActivateWindow(nullptr);
    m_grid.ShowErrorTip(nRow, nColumn, pszText, 1);
    dx.Fail(nullptr, nullptr);
}

void CDClientsHealth::Save(CDXX& dx) {
    auto* pRecord = dynamic_cast<CDXRecordSQL*>(GetDXRecord());
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    // An unloaded grid is refused here because the delete below would otherwise remove stored rows
    // with nothing to replace them.
    if (pRecord == nullptr || pSQL == nullptr || !m_bLoaded)
        dx.Fail(nullptr, nullptr);
    // Rows pushed by an earlier save that was refused midway must not be written with this one.
    pRecord->ClearKeeper();
    const CString t = GetTable()->GetTableName();
    const CString client = Number(GetClientID());
    // Checked: a failed delete would leave the old rows while the save reports success.
    if (!pSQL->Query(u"DELETE FROM " + t + u" WHERE nClientID=" + client).isValid())
        dx.Fail(nullptr, nullptr);
    // With the section unticked, the delete alone is the whole save.
    if (IsDlgButtonChecked(IDC_SECTION_FILL_CHECK) != BST_CHECKED)
        return;
    // Every disease gets a row, even with nothing ticked; those zero rows are what make the
    // section tick come back on the next load.
    for (int nRow = 0; nRow < static_cast<int>(m_diseases.size()); ++nRow) {
        const LONG nDisease = m_diseases[static_cast<size_t>(nRow)];
        pRecord->Push();
        LONG nStatus = 0;
        for (const CheckColumn& c : kChecks)
            if (GetCheck(nRow, c.nColumn))
                nStatus |= c.nBit;
        // Knowing a result means having been tested.
        if ((nStatus & (kKnowsPositive | kKnowsNegative)) != 0)
            nStatus |= 1;
        // Ticking only the negative result gives 8 + 1 = 9 and passes; ticking both gives 4 + 8 +
        // 1 = 13 and is refused.
        if ((nStatus & kKnowsPositive) != 0 && (nStatus & kKnowsNegative) != 0)
            Refuse(dx, nRow, colKnowsNegative, Tr(u"Нельзя отмечать оба статуса", kKey));
        pRecord->SetFieldValue((t + u".nStatus").GetString(), nStatus);
        pRecord->SetFieldValue((t + u".nDisease").GetString(), nDisease);
        pRecord->SetFieldValue((t + u".nClientID").GetString(), client.GetString());
        LONG nYear = 0;
        const BOOL bNumber = ParseYear(m_grid.GetItemText(nRow, colTreatmentYear), nYear);
        if (nDisease == kHIV) {
            // For a positive client an empty cell (0) or 2015 passes, while 215 or text with
            // letters is refused. Without the positive bit, the next check rejects any non-zero
            // year.
            if (!bNumber || ((nStatus & kKnowsPositive) != 0 && nYear != 0 && (nYear < 1900 || nYear > 2100)))
                Refuse(dx, nRow, colTreatmentYear, Tr(u"Ошибка в значении", u"msgInvalidBirthYearCheck"));
            if ((nStatus & kKnowsPositive) == 0 && nYear != 0)
                Refuse(dx, nRow, colTreatmentYear,
                       Tr(u"Это поле заполняется, только для клиентов, которые имеют позитивный статус",
                          u"msgYearFilledWhenNotPositiv"));
        }
        // The column is a number: no year is 0.
        pRecord->SetFieldValue((t + u".nTreatmentStartDate").GetString(),
                               bNumber ? nYear : static_cast<LONG>(0));
    }
    // All pushed rows go out in this one call, after every row has passed its checks.
    if (!pRecord->ApplyDXRecordAction(eaReplaceRecord, nullptr))
        dx.Fail(nullptr, nullptr);
}

// A tab without a window has no edits to exchange, so it reports 1 and leaves the stored rows
// untouched. Otherwise CxDialog's version is called directly, bypassing any override in
// CDClientTab.
int CDClientsHealth::OnApply() {
    // The rows are written by the save exchange, inside the card's transaction.
    if (GetSafeHwnd() == nullptr)
        return 1;
    return CxDialog::OnApply();
}
