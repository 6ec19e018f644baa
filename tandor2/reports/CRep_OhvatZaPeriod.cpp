/*
 * Builds the coverage report: an optional detailed table and a summary tree per row group, with
 * the value columns repeated for each period. OnGenerateReport resolves the preset's fields,
 * splits the dates with CoveragePeriods and runs a statement per period. Its rows feed trees and a
 * line index that live through all periods, so a line keeps its id and gathers every period's
 * values. Distinct values are counted as the rows arrive, plain sums only at the deepest line and
 * rolled up afterwards. The page is put together last, when the notes and totals are complete.
 */
#include "tandor2/reports/CRep_OhvatZaPeriod.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/html/ReportParts.h"
#include "platform/base/datetime/COleDateTime.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reportengine/CRepBaseView.h"
#include "tandor2/reportengine/CRepField.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reportengine/SummaryLines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using reportconfig::Translate;
using Tree = CSummaryLines<CDoubleArr>;
using TreeLine = CSummaryLine<CDoubleArr>;

constexpr LPCTSTR kTotalKey = u"CRep_OhvatZaPeriod::OnGenerateReport";

CString Num(long long n) {
    CString text;
    text.Format(u"%lld", n);
    return text;
}

// The date only, in the user's locale.
CString DateText(const CxOleDateTime& date) {
    return date.Format(VAR_DATEVALUEONLY, 1024);
}

CString WithDate(const CString& text, LPCTSTR pszToken, const CxOleDateTime& date) {
    CString result = text;
    result.Replace(pszToken, DateText(date));
    return result;
}

// Compares the calendar day only: 09:00 and 17:00 of one day are the same here, though "<" orders
// them.
bool SameDay(const CxOleDateTime& a, const CxOleDateTime& b) {
    return a.Format(u"%Y%m%d") == b.Format(u"%Y%m%d");
}

// Bytes allocated through a Counted allocator, now and at the most.
struct ByteCount {
    size_t now = 0;
    size_t peak = 0;
};
// An allocator that reports to a shared counter. A container makes copies of it for its other
// internal types, and the converting constructor passes the same pointer on, so nodes and buckets
// are counted together. The ByteCount must outlive every container that uses it.
template <class T> struct Counted {
    using value_type = T;
    explicit Counted(ByteCount* p) : pCount(p) {}
    template <class U> Counted(const Counted<U>& other) : pCount(other.pCount) {}
    T* allocate(size_t n) {
        pCount->now += n * sizeof(T);
        pCount->peak = std::max(pCount->peak, pCount->now);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) {
        pCount->now -= n * sizeof(T);
        std::allocator<T>().deallocate(p, n);
    }
    // Allocators with the same counter are interchangeable: memory taken through one may be given
    // back through the other.
    template <class U> bool operator==(const Counted<U>& other) const { return pCount == other.pCount; }
    ByteCount* pCount;
};

// A line's key: the row group, then the group ids of the pivot fields and the group's fields.
using LineKey = std::vector<int32_t, Counted<int32_t>>;
// Mixes each value by XOR and multiplication in the manner of FNV-1a, a whole 32-bit value at a
// time. The order counts, so (1, 2) and (2, 1) hash apart as a rule. The cast to unsigned keeps a
// negative id from filling the upper half of the hash with ones.
struct KeyHash {
    size_t operator()(const LineKey& key) const {
        uint64_t h = 1469598103934665603ull;
        for (int32_t v : key)
            h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};
using LineIndex = std::unordered_map<LineKey, LONG, KeyHash, std::equal_to<LineKey>,
                                     Counted<std::pair<const LineKey, LONG>>>;

// The distinct values seen: (value, slot) pairs, the slot being line id × M + column on a line and
// the column on the total lines; both 64-bit, since unique-person keys pass 32 bits. One array
// probed in order from the pair's hash: a new pair costs no allocation of its own and a new period
// empties the array in one pass. Value 0 is never counted, so it marks a free place.
class DistinctSeen {
public:
    // True when the pair was not there yet; value must not be 0.
    bool Insert(int64_t value, int64_t slot) {
        // Up to 70 % full: the probes stay within a cache line or two, the table within 1.5 times
        // the pairs it holds once grown.
        if ((m_nCount + 1) * 10 > m_places.size() * 7)
            Grow();
        // The number of places is a power of two, so the mask does the work of a remainder and
        // wraps the probe from the last place to the first. The loop ends because the check above
        // always leaves free places; it also makes the first array before the mask is used.
        for (size_t i = Hash(value, slot) & (m_places.size() - 1);; i = (i + 1) & (m_places.size() - 1)) {
            Place& place = m_places[i];
            if (place.value == 0) {
                place = {value, slot};
                ++m_nCount;
                return true;
            }
            if (place.value == value && place.slot == slot)
                return false;
        }
    }
    // Keeps the room for the next period, which is usually as large.
    void Clear() {
        std::fill(m_places.begin(), m_places.end(), Place{});
        m_nCount = 0;
    }
    // The array never shrinks, so the size read after the last period is the largest it had,
    // without the old array that lives beside it during Grow.
    size_t GetBytes() const { return m_places.capacity() * sizeof(Place); }

private:
    struct Place {
        int64_t value = 0;
        int64_t slot = 0;
    };
    // Only the low bits choose a place, so the shifts fold the high bits down into them; without
    // that, pairs differing mostly high up would crowd together.
    static size_t Hash(int64_t value, int64_t slot) {
        uint64_t h = static_cast<uint64_t>(value) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(slot);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ull;
        return static_cast<size_t>(h ^ (h >> 32));
    }
    // Doubles the array, from 4096 places at first; with 2867 pairs in those, the next Insert
    // grows it to 8192. A pair's place depends on the size, so every pair is inserted anew, which
    // also counts m_nCount up again from 0. The new array is at most about half as full as the
    // limit, so these inserts never grow it again.
    void Grow() {
        std::vector<Place> old(std::max<size_t>(m_places.size() * 2, 4096));
        old.swap(m_places);
        m_nCount = 0;
        for (const Place& place : old)
            if (place.value != 0)
                Insert(place.value, place.slot);
    }
    std::vector<Place> m_places;
    size_t m_nCount = 0;
};

using FieldList = std::vector<CRepField*>;

} // namespace

// Splits the range into periods that follow each other without gap or overlap: one for mode 0,
// months for mode 1, years counted from the start for mode 2. Mode 1 does not cut the last month
// at the end; the caller has moved the end to the month's last day before. A start on a later day
// than the end gives no period.
std::vector<DTX> CoveragePeriods(const CxOleDateTime& start, const CxOleDateTime& end, int nPeriodMode) {
    std::vector<DTX> periods;
    CxOleDateTime s = start;
    // The second condition gives a range within one day its single period, even when the start's
    // time is not before the end's. It holds only for the first period.
    while (s < end || (periods.empty() && SameDay(s, end))) {
        CxOleDateTime to = end;
        if (nPeriodMode == 1) {
            to = s;
            to.SetDay(0);
        } else if (nPeriodMode == 2) {
            // A year on and a day back: 1 April 2023 gives 31 March 2024. The years follow the
            // start, not the calendar.
            to = s;
            to.Add(0, 0, 1);
            to.Add(-1, 0, 0);
            // The last year stops where the user asked it to.
            if (end < to)
                to = end;
        }
        periods.push_back({s, to});
        s = to;
        s.Add(1, 0, 0);
    }
    return periods;
}

IMPLEMENT_DYNCREATE(CRep_OhvatZaPeriod, CRepBase)

CRep_OhvatZaPeriod::~CRep_OhvatZaPeriod() = default;

CString CRep_OhvatZaPeriod::GetReportTitle() {
    return Translate(u"Охват за период", u"msgOhvatZaPeriod");
}

// Copies the view's choices so that the build need not touch the controls again. With a view of
// another class the defaults of Choices stay. No project is -1, since any other value makes a
// condition; no worker is 0, and only a worker above 0 filters.
CRep_OhvatZaPeriod::Choices CRep_OhvatZaPeriod::ReadChoices() {
    Choices choices;
    auto* pView = dynamic_cast<CRepBaseView*>(GetView());
    if (pView == nullptr)
        return choices;
    int bNotFound = 0;
    const long set = pView->m_clientSet.GetRowID(&bNotFound);
    if (!bNotFound)
        choices.nClientSet = static_cast<int>(set);
    const long mode = pView->m_newClientMode.GetRowID(&bNotFound);
    if (!bNotFound)
        choices.nNewClientMode = static_cast<int>(mode);
    const long project = pView->m_project.GetRowID(&bNotFound);
    choices.nProject = bNotFound ? -1 : static_cast<int>(project);
    choices.bExact = pView->IsDlgButtonChecked(IDC_REPVIEW_EXACT) == BST_CHECKED;
    const long worker = pView->m_worker.GetRowID(&bNotFound);
    choices.nWorker = bNotFound ? 0 : static_cast<int>(worker);
    if (choices.nWorker > 0)
        pView->m_worker.GetWindowText(choices.workerName);
    return choices;
}

void CRep_OhvatZaPeriod::OnGenerateReport(CAccStringT& html) {
    CRepBaseData& data = *m_pData;
    TNRepPresetEx2& preset = data.m_preset;
    const auto T = [](LPCTSTR pszText, LPCTSTR pszKey) { return Translate(pszText, pszKey); };

    // A start later than the end on the same day is still accepted. Past this check there is at
    // least one period, which the page relies on when it reads the first and the last.
    if (data.m_dtEnd < data.m_dtStart && !SameDay(data.m_dtStart, data.m_dtEnd)) {
        DieMessage(T(u"Дата начала периода позже даты окончания", u"msgStartAfterEnd"),
                   T(u"Не все данные заданы для формирования отчета, нажмите кнопку «Изменить» и "
                     u"заполните необходимые поля",
                     u"msgNotAllReportData"));
        return;
    }

    // The texts are kept by pivot field and line id. Line ids start at 1 again in each build, so
    // texts of an earlier one would land on the wrong lines.
    m_pPivotTexts = std::make_unique<std::map<std::pair<int, LONG>, CString>>();
    m_pTemplate = std::make_unique<CHTMLTemplate>(IDR_REPORT_PAGE_TEMPLATE);
    const CHTMLTemplate& tpl = *m_pTemplate;
    m_nColumnFields = 0;
    m_nRowsRead = 0;
    const Choices choices = ReadChoices();
    const auto corrupted = [&] {
        g_pThisAPP->AddErrorMessage(
            T(u"Отчет испорчен или некоторые поля были удалены из программы", u"msgReportCorrupted"));
    };

    // ---- the fields the preset names, in catalogue order
    CRFList catalogue;
    // Every id the preset names, with a null field until the catalogue supplies one. An id still
    // null after the walk is a field the program no longer has, and the lists below report it
    // through corrupted() and go on without it.
    std::unordered_map<int, CRepField*> used;
    used.reserve(2749);
    for (presets::xIDList* pList :
         {static_cast<presets::xIDList*>(&preset.SumRows), static_cast<presets::xIDList*>(&preset.Detailed),
          static_cast<presets::xIDList*>(&preset.SumGroup), static_cast<presets::xIDList*>(&preset.SumCols2)})
        for (int i = 0; i < pList->GetCount(); ++i)
            if (pList->GetID(i) != -1)
                used.emplace(pList->GetID(i), nullptr);
    FieldList usedOrder;
    for (INT_PTR i = 0; i < catalogue.GetSize(); ++i) {
        CRepField* pField = catalogue.GetAt(i);
        auto it = used.find(pField->GetFieldID());
        // The null check takes a field once, even if several lists name it, so it adds itself once
        // to each statement.
        if (it != used.end() && it->second == nullptr) {
            it->second = pField;
            usedOrder.push_back(pField);
        }
    }
    const auto field = [&](int nID) -> CRepField* {
        auto it = used.find(nID);
        return it != used.end() ? it->second : nullptr;
    };

    FieldList detail;
    for (int i = 0; i < preset.Detailed.GetCount(); ++i) {
        if (CRepField* pField = field(preset.Detailed.GetID(i)))
            detail.push_back(pField);
        else
            corrupted();
    }

    // ---- the notes of the title, each number once
    std::vector<CString> titleNotes;
    // The period loop calls this anew for each period with the same texts; a number already listed
    // is not repeated in the title.
    const auto titleNote = [&](const CString& text) {
        const CString number = data.GetFootnoteNumber(text);
        if (std::find(titleNotes.begin(), titleNotes.end(), number) == titleNotes.end())
            titleNotes.push_back(number);
    };

    CString titleSuffix;
    // Gives an empty text when the period starts on the very day the window for regular clients
    // starts, and otherwise the number of a note with the window's dates.
    const auto regularNote = [&](const CxOleDateTime& from, const CxOleDateTime& to) -> CString {
        CxOleDateTime windowStart = to;
        windowStart.SetMinusYearPlusOne();
        if (SameDay(windowStart, from))
            return CString();
        CString text = T(u"Регулярные клиенты расчитаны для периода с {startdate} по {enddate}",
                         u"msgRegClientCalculatedForPeriod");
        text = WithDate(WithDate(text, u"{startdate}", windowStart), u"{enddate}", to);
        return data.GetFootnoteNumber(text);
    };
    if (choices.nClientSet == 2) {
        titleSuffix = u"<h3>" + T(u"Только новые клиенты", u"msgOnlyNewRecords") + u"</h3>";
    } else if (choices.nClientSet == 3) {
        const CString number = regularNote(data.m_dtStart, data.m_dtEnd);
        titleSuffix = u"<h3>" + T(u"Только регулярные клиенты", u"msgOnlyRegualClients") +
                      (number.IsEmpty() ? CString() : u"<sup>" + number + u"</sup>") + u"</h3>";
    } else {
        titleSuffix = u"<h3>" + T(u"Все клиенты за период", u"msgAllClients") + u"</h3>";
    }

    // ---- row groups, pivot and column fields
    const bool bPivot = preset.PivotMode != 0;
    // Without a pivot, -1 separates row groups: the ids 5, 7, -1, 9 give the groups {5, 7} and
    // {9}. With a pivot the first id alone forms the only group and the others become pivot
    // columns: 5, 7, 9 give the group {5} and the pivot fields {7, 9}.
    std::vector<FieldList> groups;
    FieldList pivot, columns;
    for (int i = 0; i < preset.SumRows.GetCount(); ++i) {
        const int id = preset.SumRows.GetID(i);
        if (id == -1) {
            if (i == preset.SumRows.GetCount() - 1 || bPivot)
                break;
            // Opens a group only after one that has fields, so leading or repeated separators
            // leave no empty groups between.
            if (!groups.empty() && !groups.back().empty())
                groups.emplace_back();
            continue;
        }
        CRepField* pField = field(id);
        if (pField == nullptr) {
            corrupted();
            continue;
        }
        if (bPivot && i != 0) {
            pivot.push_back(pField);
            columns.push_back(pField);
        } else {
            if (groups.empty())
                groups.emplace_back();
            groups.back().push_back(pField);
        }
        pField->GetFootnote(data);
    }
    for (int i = 0; i < preset.SumCols2.GetCount(); ++i) {
        CRepField* pField = field(preset.SumCols2.GetID(i));
        if (pField == nullptr) {
            corrupted();
            continue;
        }
        columns.push_back(pField);
        ++m_nColumnFields;
        pField->GetFootnote(data);
    }
    // "columns" holds the J pivot fields first and the M value fields after them, H in all. Value
    // column c is therefore columns[J + c], while m_columnFunctions and the value arrays count
    // from 0 without the pivots.
    const int J = static_cast<int>(pivot.size());
    const int H = static_cast<int>(columns.size());
    const int M = H - J;
    m_columnFunctions.assign(M, 0);
    std::vector<int> distinctColumns;
    for (int c = 0; c < M; ++c) {
        m_columnFunctions[c] = columns[J + c]->GetValueKind();
        if (m_columnFunctions[c] & fctDistinct)
            distinctColumns.push_back(c);
    }

    // One tree per row group. The tree object is its own total line, with the id 0. Without row
    // groups there is no tree and the page has no summary.
    std::vector<std::unique_ptr<Tree>> trees;
    for (size_t k = 0; k < groups.size(); ++k) {
        trees.push_back(std::make_unique<Tree>());
        trees.back()->m_pTitle = std::make_unique<CString>(T(u"Всего", kTotalKey));
    }

    // ---- the period, the service points, the grouping
    const int nPeriodMode = preset.PeriodMode;
    // Periods are made of whole months, so the range is widened to them first: 10 February to 5
    // March becomes 1 February to 31 March. The title gets a note for each end that moved, and a
    // range that already fits gets none.
    if (nPeriodMode != 0) {
        CxOleDateTime start = data.m_dtStart, end = data.m_dtEnd;
        start.SetDay(1);
        end.SetDay(0);
        if (!SameDay(start, data.m_dtStart))
            titleNote(
                WithDate(T(u"Дата начала периода принята {date}", u"msgFirstDateSetTo"), u"{date}", start));
        if (!SameDay(end, data.m_dtEnd))
            titleNote(WithDate(T(u"Дата конца периода принята {date}", u"msgEndDateSetTo"), u"{date}", end));
        data.m_dtStart = start;
        data.m_dtEnd = end;
    }
    {
        CPoshFilter filter;
        filter.CreateTable();
        titleNote(filter.GetPoshList());
    }
    if (preset.SumGroup.GetCount() > 0)
        titleNote(T(u"Включена альтернативная группировка записей", u"msgDiffGroup"));

    const std::vector<DTX> periods = CoveragePeriods(data.m_dtStart, data.m_dtEnd, nPeriodMode);
    const int P = static_cast<int>(periods.size());

    CString projectTitle;
    if (choices.nProject != -1) {
        reportconfig::Language* pLanguage = reportconfig::CurrentLanguage();
        LPCTSTR pszTitle =
            pLanguage != nullptr ? pLanguage->m_PrjList.IDToString(choices.nProject, u"") : u"";
        projectTitle = u"<b>" + SafeHTML(pszTitle != nullptr ? pszTitle : u"", 0) + u"</b>";
    }

    // ---- per period
    CAccStringT detailRows, summary;
    // A row per client: the view shows the table in parts.
    CReportPartMarks detailMarks(detailRows);
    ByteCount indexBytes;
    LineIndex lineIndex(0, KeyHash(), std::equal_to<LineKey>(),
                        Counted<std::pair<const LineKey, LONG>>(&indexBytes));
    lineIndex.reserve(1000037);
    DistinctSeen seen;
    m_memory = MemoryUse();
    LONG nNextLine = 1;
    bool bDetailDropped = false;

    for (int p = 0; p < P; ++p) {
        // Where this period's values start in a line's array. With 3 value columns the second
        // period fills the places 3 to 5.
        const int b = p * M;
        // The run's own dates are moved to each period in turn and end as those of the last one,
        // so the page takes its dates from "periods" instead.
        data.m_dtStart = periods[p].from;
        data.m_dtEnd = periods[p].to;
        if (nPeriodMode != 0 && preset.Detailed.GetCount() > 0) {
            preset.Detailed.Copy(presets::xIDList(u"Detailed"));
            if (!bDetailDropped)
                g_pThisAPP->AddErrorMessage(T(u"Детальный отчет недоступен при опции - разбивать на периоды",
                                              u"msgDetReportDisabled"));
            bDetailDropped = true;
            // An empty list switches off everything that belongs to the detailed table further
            // down: its order, its heading and its rows.
            detail.clear();
        }
        // The new-client mode before any field joins the client table, which depends on it.
        data.m_nNewClientMode = choices.nNewClientMode == 2 ? 2 : 0;
        // The period's tables, the clients' and the fields' sums side by side before the fields ask
        // for them one by one.
        ReportTableSteps sums;
        for (CRepField* pField : usedOrder)
            pField->AddTableSteps(data, sums);
        if (choices.nClientSet == 2)
            CRepBaseData::AddClientColumnStep(u"dFirstDate", sums);
        if (!detail.empty()) // its rows in the order of the codes
            CRepBaseData::AddClientColumnStep(u"cGClientCode", sums);
        data.PrepareBaseAndClients(sums);

        CSimpleSelect select;
        for (CRepField* pField : usedOrder)
            pField->AddToSelect(select, data);
        const CString base = data.GetBaseTable();
        if (choices.nProject != -1) {
            if (choices.bExact) {
                CString text = T(u"Обработаны только ведомости по проекту {project}. Точное соответствие",
                                 u"msgOnlyProjectEQ");
                text.Replace(u"{project}", projectTitle);
                titleNote(text);
                // Exact takes only rows with this very number, while the partial match below takes
                // any that share a bit with it: for 4 it also finds 5, 6 and 12.
                select.Where(base + u".nProject=" + Num(choices.nProject));
            } else {
                CString text = T(u"Обработаны только ведомости по проекту {project}. Частичное соответствие",
                                 u"msgOnlyProjectOR");
                text.Replace(u"{project}", projectTitle);
                titleNote(text);
                select.Where(base + u".nProject&" + Num(choices.nProject));
            }
        }
        if (choices.nNewClientMode == 2)
            titleNote(T(u"Новые клиенты в рамках страны", u"msgNCMContryCmt"));
        // The alternative grouping replaces the one by client: a row then stands for a combination
        // of the chosen fields, not for a client.
        if (preset.SumGroup.GetCount() > 0) {
            for (int i = 0; i < preset.SumGroup.GetCount(); ++i)
                if (CRepField* pField = field(preset.SumGroup.GetID(i)))
                    pField->AddToGroupBy(select, data);
        } else {
            select.Group(base + u".nClientID");
        }
        const CString pou = data.GetSelectedPOUTable();
        select.Join(u"", pou, pou + u".ROWID=" + base + u".nWorkplace");
        if (choices.nWorker > 0) {
            select.Where(base + u".nWorker1=" + Num(choices.nWorker));
            CString name = choices.workerName;
            name = ClipClientCode(name);
            CString text =
                T(u"Показаны только визиты к социальному работнику {worker}", u"msgVisitsOnlyToSocWorker");
            text.Replace(u"{worker}", u"<b>" + SafeHTML(name, 0) + u"</b>");
            titleNote(text);
        }
        if (choices.nClientSet == 2) {
            // The first date is held against this period, not the whole range, so in a report by
            // months a client is new in one month only.
            select.Where(data.JoinClientColumn(select, u"dFirstDate") + u" BETWEEN STR_TO_DATE('" +
                         periods[p].from.Format(u"%Y%m%d") + u"','%Y%m%d') AND STR_TO_DATE('" +
                         periods[p].to.Format(u"%Y%m%d") + u"','%Y%m%d')");
        }
        if (choices.nClientSet == 3) {
            regularNote(periods[p].from, periods[p].to);
            const CString regc = data.GetRegularClientsTable(&select);
            // Keeps only the rows for which the join found a regular client.
            select.Where(u"NOT ISNULL(" + regc + u".nClientID)");
        }
        // Without a grouping key the statement gives one row: nothing to split.
        const bool bPieces = m_nPieceRows > 0 && !select.GetGroups().empty();
        // The pieces get their own ORDER BY appended to the finished text, so the statement must
        // not carry one already.
        if (!detail.empty() && !bPieces)
            select.Order(data.JoinClientData(select) + u".cGClientCode");
        // Without pivot columns the summary does not depend on the order of the rows (siblings differ
        // in their sort numbers), so the server need not sort its groups.
        else if (!bPieces && J == 0)
            select.Order(u"NULL");
        // The grouping key as the rows carry it: a term that is a column of the result is read by
        // its name, any other is selected under a name of its own.
        const std::vector<CString> groupTerms = select.GetGroups();
        std::vector<CString> keyColumns;
        if (bPieces)
            for (size_t g = 0; g < groupTerms.size(); ++g) {
                const CString& term = groupTerms[g];
                // "nTownID" is read under its own name, while the term "YEAR(t.dDate)" in first
                // place is selected once more as "_gk0".
                if (term.FindOneOf(u".()` ") < 0) {
                    keyColumns.push_back(term);
                } else {
                    keyColumns.push_back(u"_gk" + Num(static_cast<long long>(g)));
                    select.Select(term + u" AS " + keyColumns.back());
                }
            }
        // Rows of one client each, in no order that matters: the clients in two halves, each half's
        // rows read on a connection of its own side by side. The statement's time is the look-ups of
        // every base row's card, sums and service point, which one connection makes one by one.
        const bool bHalves = !bPieces && detail.empty() && J == 0 && groupTerms.size() == 1 &&
                             groupTerms.front() == base + u".nClientID";
        // A client's base rows sorted together and summed in order: grouped in a temporary table, each
        // row rewrote its client's sums there, a third of a year's statement.
        const auto build = [&](LPCTSTR pszAlsoWhere) {
            CString text = select.Build(base, pszAlsoWhere);
            // The 7 is the length of "SELECT " with its space. A statement that starts otherwise,
            // or has no grouping, is left as it is.
            if (!groupTerms.empty() && text.Find(u"SELECT ") == 0)
                text = u"SELECT SQL_BIG_RESULT " + text.Mid(7);
            return text;
        };
        const CString statement = build(nullptr);

        // The heading is written before BeginRows, so it is not among the rows the marks count.
        if (!detail.empty() && p == 0) {
            CString cells;
            for (CRepField* pField : detail) {
                CxString cell = tpl.GetTemplate(u"DT.HCELL");
                cell.StrTr(u"%CLASS%", pField->GetCellClass().GetString(), u"%BODY%",
                           (SafeHTML(pField->GetFieldTitle(), 0) + pField->GetFootnote(data)).GetString());
                cells += cell;
            }
            CxString row = tpl.GetTemplate(u"DT.ROW");
            row.StrTr(u"%BODY%", cells.GetString());
            detailRows.Append(row);
            detailMarks.BeginRows();
        }

        // The slots do not name the period, so emptying the set is what keeps periods apart: a
        // client seen in January and February counts once in each.
        seen.Clear();
        // Handles the row the fields are bound to: its detailed line, then its distinct values on
        // the total lines, then every line on its path through each row group, with the plain sums
        // on the last of them.
        const auto processRow = [&] {
            if (!detail.empty()) {
                CString cells;
                for (CRepField* pField : detail) {
                    CxString cell = tpl.GetTemplate(u"DT.CELL");
                    cell.StrTr(u"%CLASS%", pField->GetCellClass().GetString(), u"%BODY%",
                               SafeHTML(pField->GetDetValue(), 0).GetString());
                    cells += cell;
                }
                CxString row = tpl.GetTemplate(u"DT.ROW");
                row.StrTr(u"%BODY%", cells.GetString());
                detailRows.Append(row);
                detailMarks.RowDone();
            }
            std::vector<int64_t> distinctValues(distinctColumns.size());
            for (size_t d = 0; d < distinctColumns.size(); ++d)
                distinctValues[d] = static_cast<int64_t>(columns[J + distinctColumns[d]]->GetValue());
            CDoubleArr distinct;
            // The places of earlier periods stay 0, so adding the array changes only this period's
            // values.
            distinct.SetSize(b + M);
            for (INT_PTR i = 0; i < distinct.GetSize(); ++i)
                distinct[i] = 0;
            const auto markDistinct = [&](int64_t slotBase) {
                for (size_t d = 0; d < distinctColumns.size(); ++d) {
                    const int c = distinctColumns[d];
                    const int64_t v = distinctValues[d];
                    // The test for 0 comes first, so 0 never reaches Insert, where it would look
                    // like a free place. The cell is 1 the first time the line meets the value in
                    // this period and 0 after that.
                    distinct[b + c] = v != 0 && seen.Insert(v, slotBase + c) ? 1 : 0;
                }
            };
            if (!distinctColumns.empty()) {
                // Marked once for all trees, since their total lines share the slots 0 to M - 1.
                // Marking per tree would give the second tree only zeros.
                markDistinct(0);
                for (auto& tree : trees)
                    tree->AddValues(0, distinct);
            }
            // Holds the columns that simply add up; the distinct ones stay 0 here and are kept in
            // the lines' own values.
            CDoubleArr sums;
            sums.SetSize(b + M);
            for (INT_PTR i = 0; i < sums.GetSize(); ++i)
                sums[i] = 0;
            for (int e = 0; e < M; ++e)
                if (!(m_columnFunctions[e] & fctDistinct))
                    sums[b + e] = columns[J + e]->GetValue();
            for (size_t k = 0; k < groups.size(); ++k) {
                LineKey key{Counted<int32_t>(&indexBytes)};
                key.reserve(1 + J + groups[k].size());
                // The group's number leads the key, so equal ids in two row groups do not meet in
                // one line. The pivot ids follow, so each pivot combination has lines of its own.
                key.push_back(static_cast<int32_t>(k));
                for (CRepField* pField : pivot)
                    key.push_back(pField->GetGroupID());
                LONG parent = 0;
                for (CRepField* pField : groups[k]) {
                    // The key grows by a field at each level, and each prefix names a line: with
                    // the group 0, no pivot and the ids 12 and 3, the keys are (0, 12) and then
                    // (0, 12, 3), the second line below the first.
                    key.push_back(pField->GetGroupID());
                    auto it = lineIndex.find(key);
                    LONG line;
                    if (it == lineIndex.end()) {
                        line = nNextLine++;
                        lineIndex.emplace(key, line);
                        trees[k]->AddLine(line, parent, pField->GetSumTitle(), 0, pField->GetGroupID());
                        // Stored once, from the row that opened the line; later rows of the line
                        // have the same pivot ids, as those are part of its key.
                        for (int j = 0; j < J; ++j) {
                            LPCTSTR pszText = pivot[j]->GetSumTitle();
                            (*m_pPivotTexts)[{j, line}] = pszText != nullptr ? pszText : u"";
                        }
                    } else {
                        line = it->second;
                    }
                    if (!distinctColumns.empty()) {
                        // Counted at every level instead of summed from below: a person found
                        // under two sub-lines is one person on the line above them.
                        markDistinct(static_cast<int64_t>(line) * M);
                        trees[k]->AddValues(line, distinct);
                    }
                    parent = line;
                }
                // A group without fields (a separator before a field that is gone) has the total
                // line as its deepest line.
                trees[k]->AddValues(parent, sums);
            }
        };

        CString after; // the last row's grouping key, as SQL
        // Reads a result to its end and returns the number of rows. The fields are bound at the
        // first row and anew for each result, so an empty result binds nothing. processRow changes
        // the shared trees and maps, so only one result may be read at a time.
        const auto readAll = [&](CxResult& result) -> int {
            int nRows = 0;
            bool bBound = false;
            while (result.FetchRow(-1)) {
                if (!bBound) {
                    for (CRepField* pField : usedOrder)
                        pField->Bind(&result);
                    bBound = true;
                }
                processRow();
                ++nRows;
                ++m_nRowsRead;
                if (bPieces) {
                    // Overwritten at each row, so after the loop it holds the key of the last one,
                    // where the next piece goes on. A piece without rows leaves it alone.
                    after.Empty();
                    for (size_t g = 0; g < keyColumns.size(); ++g)
                        after += (g ? u"," : u"") + SafeSQL(result.SFieldValue(keyColumns[g].GetString()));
                }
            }
            return nRows;
        };
        if (bHalves) {
            // The side task only runs its statement and keeps the answer in "other"; its rows are
            // read after BuildInParallel has returned, so the trees are never changed from two
            // sides. Testing for <>0 rather than =1 puts negative odd ids into a half as well,
            // since their remainder is -1.
            CxResult other;
            data.BuildInParallel(
                {[&](CRepBaseData& d) { other = d.QueryThrow(build(base + u".nClientID%2<>0")); }},
                [&] {
                    CxResult result = data.QueryStreamedThrow(build(base + u".nClientID%2=0"));
                    readAll(result);
                },
                false);
            readAll(other);
        } else if (!bPieces) {
            CxResult result = data.QueryStreamedThrow(statement);
            readAll(result);
        } else {
            // Each piece after the last grouping key of the one before, so none is read twice and
            // none is lost whatever order the server would give rows of equal keys.
            CString keys;
            for (size_t g = 0; g < groupTerms.size(); ++g)
                keys += (g ? u"," : u"") + groupTerms[g];
            const bool bHaving = statement.Find(u" HAVING ") >= 0;
            // The keys compare as a whole, the first column deciding before the second, in step
            // with the ORDER BY. With pieces of 1000, 2500 rows take three statements and the 500
            // rows of the last end the loop; exactly 2000 rows take a third, empty one. An
            // existing HAVING is extended, as a statement can have only one.
            for (;;) {
                const CString piece =
                    statement +
                    (after.IsEmpty() ? CString()
                                     : (bHaving ? u" AND (" : u" HAVING (") + keys + u")>(" + after + u")") +
                    u" ORDER BY " + keys + u" LIMIT " + Num(m_nPieceRows);
                CxResult result = data.QueryThrow(piece);
                const int nRows = readAll(result);
                if (nRows < m_nPieceRows)
                    break;
            }
        }
    }

    // The peak is taken for the index, as the counter follows every allocation and release.
    m_memory.lineIndex = indexBytes.peak;
    m_memory.distinct = seen.GetBytes();

    // ---- the summary of each row group
    for (size_t k = 0; k < trees.size(); ++k) {
        Tree& tree = *trees[k];
        // The plain sums lie only on the deepest lines so far; the totals read below exist on the
        // upper lines after this call.
        tree.CalcTotals();
        tree.m_bTotalsValid = 1;
        CString sub;
        // With several periods a second heading row names them, each across its value columns. The
        // empty cell in front stands over the pivot columns, which are not repeated.
        if (P > 1) {
            CString cells;
            if (bPivot && J > 0) {
                CxString cell = tpl.GetTemplate(u"SM.HCELLSPAN");
                cell.StrTr(u"%COLSPAN%", Num(J).GetString(), u"%BODY%", u"&nbsp;");
                cells += cell;
            }
            for (const DTX& period : periods) {
                CxString cell = tpl.GetTemplate(u"SM.HCELLSPAN");
                cell.StrTr(
                    u"%COLSPAN%", Num(m_nColumnFields).GetString(), u"%BODY%",
                    (SafeHTML(DateText(period.from)) + u"-" + SafeHTML(DateText(period.to))).GetString());
                cells += cell;
            }
            CxString row = tpl.GetTemplate(u"SM.HDRSUB");
            row.StrTr(u"%BODY%", cells.GetString());
            sub = row;
        }
        CString headers;
        // Pivot columns are headed in the first period only: with J = 1, H = 4 and two periods
        // there are 4 + 3 = 7 headings, as many as the cells of a full row, J + M * P.
        for (int p = 0; p < P; ++p)
            for (int c = bPivot && p == 0 ? 0 : J; c < H; ++c) {
                CxString cell = tpl.GetTemplate(u"SM.HCELL");
                cell.StrTr(
                    u"%BODY%",
                    (SafeHTML(columns[c]->GetFieldTitle(), 2) + columns[c]->GetFootnote(data)).GetString(),
                    u"%CLASS%", columns[c]->GetCellClass().GetString(), u"%WIDTH%",
                    Num(100 / (H + 2)).GetString());
                headers += cell;
            }
        CxString hdr = tpl.GetTemplate(u"SM.HDR");
        hdr.StrTr(u"%BODY%", headers.GetString(), u"%SUBBODY%", sub.GetString(), u"%SPANCOUNT%",
                  Num(H + 1).GetString());
        summary.Append(hdr);

        const int nValues = M * P;
        // The 100 % of each percentage column is the total line's own value for that period, as a
        // whole number without sign. Distinct columns take it from the line's values, the others
        // from its totals, as the cells below do.
        m_percentBases.assign(nValues, 0);
        for (int u = 0; u < nValues; ++u) {
            const int f = m_columnFunctions[u % M];
            if (f & fctPercent)
                m_percentBases[u] =
                    std::trunc(std::fabs(f & fctDistinct ? tree.ValueAt(u) : tree.m_totals.ValueAt(u)));
        }
        // An empty result shows the total line without value cells.
        const int nCells = tree.m_totals.GetSize() > 0 ? nValues : 0;
        // Walks the tree with a stack instead of recursion, a line before its sub-lines. The level
        // sets the indent and the class: 5 for the total, 6 for the first level, 7 for all deeper
        // ones.
        std::vector<std::pair<TreeLine*, int>> stack{{&tree, 0}};
        while (!stack.empty()) {
            auto [pLine, level] = stack.back();
            stack.pop_back();
            const CString cls = Num(level < 2 ? level + 5 : 7);
            CString cells;
            for (int j = 0; j < J; ++j) {
                CString text;
                // The total line belongs to no pivot combination; it gets empty cells so that its
                // values stay under their headings.
                if (pLine != &tree) {
                    auto it = m_pPivotTexts->find({j, pLine->m_nKey});
                    if (it != m_pPivotTexts->end())
                        text = it->second;
                }
                CxString cell = tpl.GetTemplate(u"SM.CCELL");
                cell.StrTr(u"%CLASS%", cls.GetString(), u"%BODY%", SafeHTML(text, 0).GetString());
                cells += cell;
            }
            for (int u = 0; u < nCells; ++u) {
                const int f = m_columnFunctions[u % M];
                const double value = f & fctDistinct ? pLine->ValueAt(u) : pLine->m_totals.ValueAt(u);
                CString text;
                if (f & fctPercent) {
                    // A base of 0 shows 0 instead of dividing by it. A line of 1 against a base of
                    // 3 shows 33.33.
                    const double x = m_percentBases[u] == 0 ? 0 : Round(value * 100 / m_percentBases[u], 2);
                    text = DoubleToString(x, u"%.2f", 0, u"");
                } else {
                    text = DoubleToString(value, u"%.2f", 3, u"&nbsp;");
                }
                CxString cell = tpl.GetTemplate(u"SM.CELL");
                cell.StrTr(u"%CLASS%", cls.GetString(), u"%BODY%", text.GetString());
                cells += cell;
            }
            CxString row = tpl.GetTemplate(u"SM.ROW");
            row.StrTr(u"%CLASS%", cls.GetString(), u"%PADDING%", Num(level * 20).GetString(), u"%TITLE%",
                      SafeHTML(pLine->GetTitle() != nullptr ? CString(pLine->GetTitle()) : CString(), 0)
                          .GetString(),
                      u"%BODY%", cells.GetString());
            summary.Append(row);
            pLine->SortSubLines();
            // Pushed from last to first, because the stack gives back the latest first; the lines
            // then come out in the sorted order.
            for (INT_PTR i = pLine->m_subLines.GetSize(); i-- > 0;)
                stack.push_back({pLine->m_subLines[i], level + 1});
        }
    }

    for (const auto& tree : trees)
        m_memory.lines += sizeof(Tree) + tree->GetMemoryBytes();

    // ---- the page
    if (!titleNotes.empty()) {
        CString numbers;
        for (size_t i = 0; i < titleNotes.size(); ++i)
            numbers += (i ? u"," : u"") + titleNotes[i];
        titleSuffix = u"<sup>" + numbers + u"</sup>" + titleSuffix;
    }
    // Taken after the headings, which still ask their fields for footnotes.
    const CString notes = data.GetFootnotesHTML();
    CString comment, detailPart, summaryPart;
    if (!notes.IsEmpty()) {
        CxString section = tpl.GetTemplate(u"COMMENT");
        section.StrTr(u"%BODY%", notes.GetString());
        comment = section;
    }
    // The heading row alone is enough for this section, so a detailed report that found no rows
    // still shows its column titles.
    if (detailRows.GetLength() > 0) {
        detailMarks.EndRows();
        CxString section = tpl.GetTemplate(u"DT.REPORT");
        section.StrTr(u"%BODY%", detailRows.GetString());
        detailPart = reportparts::kTableBefore + CString(section) + reportparts::kTableAfter;
    }
    if (summary.GetLength() > 0) {
        CxString section = tpl.GetTemplate(u"SM.REPORT");
        section.StrTr(u"%BODY%", summary.GetString());
        summaryPart = section;
    }
    CString title = GetTitle();
    if (title.IsEmpty())
        title = GetReportTitle();
    CxString page = tpl.GetTemplate(u"REPORT");
    page.StrTr(u"%TITLE%", (SafeHTML(title, 0) + titleSuffix).GetString(), u"%FROM%",
               SafeHTML(periods.front().from.Str()).GetString(), u"%TO%",
               SafeHTML(periods.back().to.Str()).GetString(), u"%COMMENT%", comment.GetString(), u"%SUMMARY%",
               summaryPart.GetString(), u"%DETAIL%", detailPart.GetString());
    html.Append(page);
}
