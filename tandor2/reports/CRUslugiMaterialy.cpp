#include "tandor2/reports/CRUslugiMaterialy.h"

#include "pelmarlib/app/CSelfRegDoc.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CEnum2.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/CRepBaseData.h"
#include "tandor2/reportengine/CRepField.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reportengine/TandorAgeGroups.h"
#include "tandor2/reports/CNdxToIDMap.h"
#include "tandor2/reports/PeriodReportLines.h"
#include "tandor2/reports/ReportPeriod.h"
#include "tandor2/shell/TNConfiguration.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using reportconfig::Translate;
using Key = TYPE3<LONG>;

constexpr LPCTSTR kKey = u"CRUslugiMaterialy::BuildHTML";
constexpr LONG kServiceGroup = 0x40000;
constexpr LONG kInformationGroup = 0x50000;
constexpr UINT kKeyBuckets = 10663;
constexpr size_t kExcludedBuckets = 10001;

// ---- the parameter page (template 6917)
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Период с:", 0xFFFF, kChild, 0, 7, 9, 40, 8},
    {u"SysDateTimePick32", u"", IDC_REPORT_FROMDATE, kChild | WS_TABSTOP, 0, 48, 6, 70, 14},
    {u"STATIC", u"по:", 0xFFFF, kChild, 0, 124, 9, 14, 8},
    // Wider than the from date: its period button takes room from the text.
    {u"SysDateTimePick32", u"", IDC_REPORT_TODATE, kChild | WS_TABSTOP, 0, 140, 6, 84, 14},
    {u"STATIC", u"Основной социальный работник:", 0xFFFF, kChild, 0, 7, 28, 200, 8},
    {u"EDIT", u"", IDC_REPORT_WORKER, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 38, 203, 14},
    {u"STATIC", u"Проект:", 0xFFFF, kChild, 0, 7, 56, 200, 8},
    {u"EDIT", u"", IDC_REPORT_PROJECT, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 7, 66, 203, 14},
    {u"BUTTON", u"Расчитывать количество людей", IDC_REPORT_PEOPLE, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0,
     7, 86, 203, 10},
    {u"BUTTON", u"", IDC_POSH_CHECK, kChild | WS_TABSTOP, 0, 160, 101, 16, 14},
    {u"BUTTON", u"", IDC_POSH_UNCHECK, kChild | WS_TABSTOP, 0, 177, 101, 16, 14},
    {u"BUTTON", u"", IDC_POSH_GROUPING, kChild | WS_TABSTOP, 0, 194, 101, 16, 14},
    // The form widens this label to the right: it stays under the buttons of its row.
    {u"STATIC", u"Организации и ПОУ", 5167, kChild, 0, 7, 104, 140, 8},
    {u"SysTreeView32", u"", IDC_POSH_TREE,
     kChild | WS_TABSTOP | WS_BORDER | TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 7,
     117, 203, 150},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 218,
                            .cy = 274,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_PERIOD_REPORT, kTemplate);

CString Num(LONG n) {
    CString s;
    s.Format(u"%d", n);
    return s;
}

// The build stops with the report form's error page: a failure must not look like a result.
[[noreturn]] void Fail(LPCTSTR pszBody, const CString& error) {
    throw CReport_Dialog::ErrorBox(
        (Translate(u"Возникла ошибка при формировании отчета", u"msgReportGenError") + u"<br>" + pszBody)
            .GetString(),
        error.GetString());
}

// The (line id, client id) pairs already counted in people mode, in one array probed in turn: a
// node of its own for each of a year's million pairs, and freeing them, took half of the filling.
class CountedPairs {
public:
    // Room for about nPairs before the array grows.
    explicit CountedPairs(size_t nPairs) : m_slots(1024) {
        while (m_slots.size() < nPairs * 2)
            m_slots.resize(m_slots.size() * 2);
        m_nShift = Shift(m_slots.size());
    }

    // True when the pair (never 0) was not there.
    bool Insert(std::uint64_t pair) {
        if ((m_nUsed + 1) * 2 > m_slots.size())
            Grow();
        if (!Place(m_slots, m_nShift, pair))
            return false;
        ++m_nUsed;
        return true;
    }

private:
    // The hash's top bits index the array (a power of two long).
    static int Shift(size_t nSlots) {
        int nShift = 64;
        for (size_t n = nSlots; n > 1; n >>= 1)
            --nShift;
        return nShift;
    }
    static bool Place(std::vector<std::uint64_t>& slots, int nShift, std::uint64_t pair) {
        const size_t mask = slots.size() - 1;
        for (size_t i = static_cast<size_t>((pair * 0x9E3779B97F4A7C15ULL) >> nShift);; i = (i + 1) & mask) {
            if (slots[i] == pair)
                return false;
            if (slots[i] == 0) {
                slots[i] = pair;
                return true;
            }
        }
    }
    void Grow() {
        std::vector<std::uint64_t> slots(m_slots.size() * 2);
        const int nShift = Shift(slots.size());
        for (std::uint64_t pair : m_slots)
            if (pair != 0)
                Place(slots, nShift, pair);
        m_slots.swap(slots);
        m_nShift = nShift;
    }

    std::vector<std::uint64_t> m_slots;
    int m_nShift = 64;
    size_t m_nUsed = 0;
};

CxResult Select(CxSQL* pSQL, const CString& statement) {
    CxResult result = pSQL->Query(statement);
    if (!result.isValid())
        Fail(SafeHTML(statement).GetString(), pSQL->GetSqlErrorString());
    return result;
}

} // namespace

// ---- the dialog

IMPLEMENT_DYNAMIC(CRUslugiMaterialy, CTandorReport_Dialog)

CRUslugiMaterialy::CRUslugiMaterialy()
    : CTandorReport_Dialog(IDD_PERIOD_REPORT), m_pTab(std::make_unique<CxTabCalcEx>()) {
    GetConfigAgeGroups(m_ageGroups);
}

CRUslugiMaterialy::~CRUslugiMaterialy() = default;

void CRUslugiMaterialy::DoDataExchange(CDataExchange* pDX) {
    CTandorReport_Dialog::DoDataExchange(pDX);
    if (!pDX->m_bSaveAndValidate) {
        // Bound once; a later loading exchange finds them bound.
        if (m_workers.m_hWnd == nullptr && GetDlgItem(IDC_REPORT_WORKER) != nullptr)
            m_workers.DX(pDX, IDC_REPORT_WORKER,
                         g_pTableWorkers != nullptr ? g_pTableWorkers->m_pcString : nullptr, 0);
        if (m_projects.m_hWnd == nullptr && GetDlgItem(IDC_REPORT_PROJECT) != nullptr) {
            m_projects.DX(pDX, IDC_REPORT_PROJECT, CurrentConfigList(u"PRJLIST"), 0, nullptr);
            // A project's title may be longer than the field: the drop-down shows it whole.
            m_projects.FitDropToElements();
        }
        return;
    }
    m_bPeople = IsDlgButtonChecked(IDC_REPORT_PEOPLE) == BST_CHECKED;
    m_nWorkerID = m_workers.m_hWnd != nullptr ? m_workers.GetRowID(nullptr) : -1;
    m_sWorkerName.Empty();
    if (m_workers.m_hWnd != nullptr)
        m_workers.GetWindowText(m_sWorkerName);
    m_nProjectID = m_projects.m_hWnd != nullptr ? m_projects.GetRowID(nullptr) : -1;
}

CString CRUslugiMaterialy::GetReportTitle() {
    if (m_hWnd != nullptr)
        m_bPeople = IsDlgButtonChecked(IDC_REPORT_PEOPLE) == BST_CHECKED;
    return m_bPeople ? Translate(u"Отчет за период по материалам, людей", u"msgReportPoKonsultAndMatPeople")
                     : Translate(u"Отчет за период по материалам, материалов", u"msgReportPoKonsultAndMat");
}

void CRUslugiMaterialy::OnModify(int bModified, int bChanged) {
    // The lines of the page on show belong to the old parameters.
    if (bModified)
        m_pTab = std::make_unique<CxTabCalcEx>();
    CTandorReport_Dialog::OnModify(bModified, bChanged);
}

void CRUslugiMaterialy::OnFloatingInit(UINT nFlag) {
    CTandorReport_Dialog::OnFloatingInit(nFlag);
    FloatPoshTree(nFlag);
}

int CRUslugiMaterialy::OnProcessURL(LPCWSTR pszURL) {
    if (m_pTab->OnProcessURL(pszURL)) {
        CAccStringT page;
        RenderPage(page);
        SetHTML(page.GetString());
        return 1;
    }
    return CTandorReport_Dialog::OnProcessURL(pszURL);
}

void CRUslugiMaterialy::RenderPage(CAccStringT& out) {
    CxTabCalcEx& tab = *m_pTab;
    tab.SetDefaultHDRTDStyle(u"background:#cccccc;width:60px;text-align:center");
    tab.RestoreExpanded();
    tab.ClearExpanded();
    CAccStringT table;
    tab.BuildHTML(table, nullptr);
    const CString worker =
        m_nWorkerID < 1 ? Translate(u"Все социальные работники", u"msgAllSocialWorkers") : m_sWorkerName;
    CHTMLTemplate tpl(IDR_PERIOD_REPORT_PAGE);
    CxString page = tpl.GetTemplate(u"BODY");
    const CString title = SafeHTML(GetReportTitle());
    const CString from = m_dtFrom.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT);
    const CString to = m_dtTo.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT);
    const CString workerHTML = SafeHTML(worker);
    page.StrTr(u"%TITLE%", title.GetString(), u"%POSH_LIST%", m_sPoshText.GetString(), u"%DATE_FROM%",
               from.GetString(), u"%DATE_TO%", to.GetString(), u"%WORKER%", workerHTML.GetString(),
               u"%COMMENT%", u"", u"%BODY%", table.GetString(), nullptr);
    out.Append(page);
}

void CRUslugiMaterialy::BuildReport(CAccStringT& html, BHTMLPARAM&) {
    CxTabCalcEx& tab = *m_pTab;
    tab.KeepExpanded();
    tab.Reset();
    const BOOL bPeople = m_bPeople;
    const BOOL bCons = IsReferAndCons();
    tab.SetNoCalcModeRow(bPeople);
    html.Empty();

    CNdxToIDMap<Key> cols;
    CNdxToIDMap<Key> rows;
    cols.InitHashTable(kKeyBuckets);
    rows.InitHashTable(kKeyBuckets);
    CxSQL* pSQL = CxSQL::GetAppConnection();
    if (pSQL == nullptr)
        Fail(u"", Translate(u"Нет соединения с базой данных", kKey));

    CPoshFilter filter;
    if (!filter.CreateTable(m_poshList.m_hWnd != nullptr ? &m_poshList : nullptr))
        Fail(u"", pSQL->GetSqlErrorString());

    // Lines by key; a refused line (a key given twice) keeps the first one's title.
    auto addCol = [&](const Key& key, const Key* pParent, const CString& title, int bExpand) {
        const LONG nParent = pParent != nullptr ? cols.GetID(*pParent) : 0;
        if (CxTabLine* pLine = tab.GetCols().Map(cols.GetID(key), nParent)) {
            pLine->SetTitle(title);
            pLine->Expand(bExpand);
        }
    };
    auto tr = [](LPCTSTR text) { return Translate(text, kKey); };
    const Key sexKey(0, 0, 1), ageKey(1, 0, 1), typeKey(2, 0, 1), newKey(3, 0, 1);
    addCol(sexKey, nullptr, tr(u"По полу"), 0);
    addCol(Key(0, 1, 0), &sexKey, Translate(u"Мужской", u"msgGen_mujskoyi_566743875"), 1);
    addCol(Key(0, 2, 0), &sexKey, Translate(u"Женский", u"msgGen_jenskiyi_1907555100"), 1);
    addCol(Key(0, 3, 0), &sexKey, Translate(u"Трансгендер", u"msgGen_transgende_1464018538"), 1);
    addCol(Key(0, 9, 0), &sexKey, Translate(u"Неизвестно", u"msgGen_neizvestno_387508490"), 1);
    if (bCons)
        addCol(Key(0, 0, 0), &sexKey, tr(u"Без кода"), 1);
    addCol(ageKey, nullptr, tr(u"По возрастной группе"), 0);
    for (POSITION pos = m_ageGroups.InitScan(); m_ageGroups.ScanNext(pos);) {
        const CAgeGroups::AGD* pGroup = m_ageGroups.Current(pos);
        addCol(Key(1, pGroup->Number, 0), &ageKey, pGroup->Title, 0);
    }
    if (bCons)
        addCol(Key(1, 0, 0), &ageKey, tr(u"Без кода"), 1);

    const PeriodReportTables t;
    // The period's lines with their clients' attributes, a cache table of the period record: the
    // points, the project and the worker are chosen from it, so no statement joins the register's
    // tables.
    CString lines;
    m_period.emplace(m_dtFrom, m_dtTo);
    try {
        lines = m_period->GetVisitLinesTable();
    } catch (const CString& text) {
        Fail(text.GetString(), CString());
    }
    CString chosen =
        u" FROM " + lines + u" AS l JOIN " + filter.GetName() + u" AS Filter ON Filter.ROWID=l.nWorkPlace";
    if (m_nProjectID != -1)
        chosen += u" AND l.nProject=" + Num(m_nProjectID);
    if (m_nWorkerID > 0)
        chosen += u" AND l.nWorker1=" + Num(m_nWorkerID);

    // Statement 1: the vulnerable groups of the period's clients.
    addCol(typeKey, nullptr, tr(u"По уязвимой группе"), 0);
    {
        CxResult types = Select(pSQL, u"SELECT l.nClientType" + chosen + u" GROUP BY l.nClientType");
        while (types.FetchRow()) {
            const LONG nType = types.LFieldValue(LONG{0});
            addCol(Key(2, nType, 0), &typeKey, ConfigListTitle(u"RISKGROUP", nType, CString()), 0);
        }
    }
    if (bCons)
        addCol(Key(2, 0, 0), &typeKey, tr(u"Без кода"), 1);
    addCol(newKey, nullptr, tr(u"Новый не новый"), 0);
    addCol(Key(3, 1, 0), &newKey, Translate(u"Новый клиент", u"msgNewClient"), 0);
    addCol(Key(3, 0, 0), &newKey, Translate(u"Старый клиент", u"msgNotNewClient"), 0);

    // Rows: the total, then the directory's items under their groups.
    const Key totalKey(0, 0, 2);
    if (CxTabLine* pTotal = tab.GetRows().Map(rows.GetID(totalKey), 0)) {
        pTotal->SetTitle(tr(u"Всего"));
        pTotal->Expand(1);
    }
    // A line made only when its key is new; its id either way.
    auto rowOnce = [&](const Key& key, LONG nParent, const CString& title, int bExpand, LONG nData) {
        int bNew = 0;
        const LONG nID = rows.GetID(key, &bNew);
        if (bNew) {
            if (CxTabLine* pLine = tab.GetRows().Map(nID, nParent)) {
                pLine->SetTitle(title);
                pLine->Expand(bExpand);
                pLine->SetData(static_cast<unsigned long>(nData));
            }
        }
        return nID;
    };
    auto rowAlways = [&](const Key& key, LONG nParent, const CString& title) {
        if (CxTabLine* pLine = tab.GetRows().Map(rows.GetID(key), nParent)) {
            pLine->SetTitle(title);
            pLine->Expand(0);
        }
    };
    const LONG nTotal = rows.GetID(totalKey);
    const std::vector<LONG> outcomes = ConsultationOutcomes();
    std::unordered_set<LONG> excluded;
    excluded.reserve(kExcludedBuckets);
    {
        CxResult items = Select(pSQL, DirectoryItemsStatement(t));
        xMaterialType* pTypes = g_pMaterialType.Get();
        ForEachReportItem(items, bCons, excluded, [&](const PeriodReportItem& item) {
            if (bCons) {
                const CString clipped = ClipClientCode(item.name);
                for (LONG v : outcomes) {
                    const CString outcome = EnumItemTitle(g_pConsAndDir.Get(), v);
                    const LONG nType = rowOnce(
                        Key(item.nConfigGroup, v, 3), nTotal,
                        ConfigListTitle(u"REFERRALTYPES", item.nConfigGroup, tr(u"Ошибка")) + u", " + outcome,
                        0, item.nConfigGroup);
                    CString title;
                    title.Format(u"%s, %s", clipped.GetString(), outcome.GetString());
                    rowAlways(Key(item.nID, v, 4), nType, title);
                }
                return;
            }
            const LONG G = item.nGroup;
            LONG nParent = nTotal;
            if (G != kServiceGroup && G != kInformationGroup)
                nParent = rowOnce(Key(G, 0, 5), nTotal, EnumItemTitle(pTypes, G), 1, 0);
            nParent = rowOnce(Key(item.nType, 0, 6), nParent, EnumItemTitle(pTypes, item.nType), 0, 0);
            if (G == kServiceGroup)
                nParent = rowOnce(Key(item.nConfigGroup, 0, 7), nParent,
                                  ConfigListTitle(u"SERVICES", item.nConfigGroup, tr(u"Ошибка")), 0, 0);
            rowAlways(Key(item.nID, 0, 0), nParent, item.name);
        });
    }

    // Statement 3: the quantities. Items are grouped by year too, so an age is the age of that
    // year; a person is aged at the last visit of the period. The attributes are grouped by their
    // number (half the statement's time on four columns that may be empty). The rows are added up
    // in any order, so the server need not sort its groups.
    const CString attributes = u"l.nSex,l.nBirthYear,l.nClientType,l.nItem,MAX(l.nYear) AS nYear,l.bNew";
    CString quantity, grouping;
    if (bPeople) {
        quantity = u"l.nClientID";
        grouping = u"l.nClientID,l.nItem";
    } else {
        quantity = bCons ? CString(u"COUNT(*) AS nCount") : CString(u"SUM(l.nCount) AS nCount");
        grouping = u"l.nAttributes,l.nItem*16384+l.nYear";
    }
    if (bCons) {
        quantity += u",l.nCount AS nSubID";
        grouping += u",l.nCount";
    }
    PeriodReportTables inLines = t;
    inLines.V = u"l";
    // A person per item: a year's half a million groups.
    std::optional<RoomForGrouping> room;
    if (bPeople)
        room.emplace(pSQL);
    // Only the clients the clients table holds are counted (it joins them, for the new flag).
    CxResult values = Select(pSQL, u"SELECT " + quantity + u"," + attributes + chosen +
                                       u" AND l.bNew IS NOT NULL" + ExcludedItemsClause(inLines, excluded) +
                                       u" GROUP BY " + grouping + u" ORDER BY NULL");
    room.reset();
    // A row's line and its parents, up to four.
    CountedPairs counted(bPeople ? static_cast<size_t>(std::max<LONG>(values.RowsCount(), 0)) * 4 : 0);
    const LONG nColItem = values.FieldPos(u"nItem");
    const LONG nColCount = values.FieldPos(u"nCount", 1);
    const LONG nColClient = values.FieldPos(u"nClientID", 1);
    const LONG nColSub = values.FieldPos(u"nSubID", 1);
    const LONG nColYear = values.FieldPos(u"nYear");
    const LONG nColSex = values.FieldPos(u"nSex");
    const LONG nColBirth = values.FieldPos(u"nBirthYear");
    const LONG nColType = values.FieldPos(u"nClientType");
    const LONG nColNew = values.FieldPos(u"bNew");
    LONG colIDs[4];
    // The ids of the values seen, asked of the key maps once each: their hashing of every row's
    // five keys took most of what the filling spent.
    std::unordered_map<std::uint64_t, LONG> seen;
    auto cached = [&seen](int nKind, LONG nValue, auto ask) {
        const std::uint64_t key =
            (static_cast<std::uint64_t>(nKind) << 32) | static_cast<std::uint32_t>(nValue);
        const auto it = seen.find(key);
        return it != seen.end() ? it->second : seen.emplace(key, ask()).first->second;
    };
    auto colID = [&](int nKind, LONG nValue) {
        return cached(nKind, nValue, [&] { return cols.GetID(Key(nKind, nValue, 0)); });
    };
    auto put = [&](LONG nRowID, double dValue, LONG nClient) {
        if (!bPeople) {
            for (LONG nCol : colIDs)
                tab.Add(nRowID, nCol, dValue);
            return;
        }
        for (CxTabLine* pLine = tab.GetRows().GetLine(nRowID); pLine != nullptr && pLine->GetID() != 0;
             pLine = pLine->GetParentLine()) {
            const std::uint64_t pair =
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(pLine->GetID())) << 32) |
                static_cast<std::uint32_t>(nClient);
            if (!counted.Insert(pair))
                continue;
            for (LONG nCol : colIDs)
                tab.Add(pLine->GetID(), nCol, 1);
        }
    };
    while (values.FetchRow()) {
        // The numbers as the server sent them: a date parsed for its year and every number made a
        // text first took four fifths of the client's time (a year's people: 400 000 rows).
        const LONG nItem = values.FieldValue_Long(nColItem);
        if (excluded.count(nItem) != 0)
            continue;
        const double dValue = bPeople ? 1.0 : values.DFieldValue(nColCount);
        const LONG nAge = values.FieldValue_Long(nColYear) - values.FieldValue_Long(nColBirth);
        colIDs[0] = colID(0, values.FieldValue_Long(nColSex));
        colIDs[1] = colID(1, m_ageGroups.GetAgeGroup(nAge));
        colIDs[2] = colID(2, values.FieldValue_Long(nColType));
        colIDs[3] = colID(3, values.FieldValue_Long(nColNew));
        const LONG nClient = bPeople ? values.FieldValue_Long(nColClient) : 0;
        if (!bCons) {
            const LONG nRow = cached(4, nItem, [&] { return rows.Lookup(Key(nItem, 0, 0)); });
            if (nRow < 0) {
                CollectMissingItem(FALSE, nItem);
                continue;
            }
            put(nRow, dValue, nClient);
            continue;
        }
        const LONG nFlags = values.FieldValue_Long(nColSub);
        for (LONG v : outcomes) {
            if ((nFlags & v) == 0)
                continue;
            const LONG nRow = rows.Lookup(Key(nItem, v, 4));
            if (nRow < 0) {
                CollectMissingItem(TRUE, nItem);
                continue;
            }
            put(nRow, dValue, nClient);
        }
    }

    tab.GetReformater().SetFloatDigitCount(0);
    m_sPoshText = filter.GetPoshList();
    RenderPage(html);
}

// ---- the view

IMPLEMENT_DYNCREATE(CRUslugiMaterialy_View, CReport)

CCoWnd* CRUslugiMaterialy_View::CanProcessCommand(UINT nID) {
    return nID == 57607 ? m_dialog.CanProcessCommand(nID) : CReport::CanProcessCommand(nID);
}

SELFREG_DOC_TYPE(CRUslugiMaterialy_View, CReportDoc, CxMDIChildWnd, 6499, 6714);
