// The blank daily statement "Трафарет" built under the captions the visits page hands it on Print:
// the data set's 42 plain materials (their names escaped) and 9 consultations in two kinds each
// ("<b>name</b><br>kind", the grid's line break made "<br>"), 60 columns as the widest sheet of
// DiaryPagesBench, and with no captions (ten empty ones). The build reads no data: there is no
// statement to set beside it. Its floor is the finished page appended as one piece (what any build
// must write at least), by turns. The page is checked: the three header rows, the caption row
// ("Код клиента" and the captions in order) and 30 empty rows of as many cells. BuildBlankForm
// stands alone for `valgrind --tool=callgrind --toggle-collect='*BuildBlankForm*'`.
#include "bench/ByTurns.h"
#include "bench/ReportBench.h"
#include "pelmarlib/core/Escaping.h"
#include "tandor2/reports/CRepPrintTemplate.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kRows = 30;

const char16_t* const kMaterials[] = {u"Шприц 1мл",
                                      u"Шприц 2мл",
                                      u"Шприц 3мл",
                                      u"Шприц 5мл",
                                      u"Шприц 10мл",
                                      u"Шприц 20мл",
                                      u"Шприц инсулиновый",
                                      u"Шприцы другие",
                                      u"Игла 0.4мм",
                                      u"Игла 0.45мм",
                                      u"Игла 0.5мм",
                                      u"Игла 0.6мм",
                                      u"Иглы другие",
                                      u"Хлоргексидин",
                                      u"Йод, зеленка",
                                      u"Вата",
                                      u"Бинт",
                                      u"Перекись водорода",
                                      u"Лейкопластырь",
                                      u"Др. медикаменты",
                                      u"Налоксон",
                                      u"Вода для инъекций",
                                      u"Спиртовые салфетки",
                                      u"Салфетки",
                                      u"Фильтры",
                                      u"Контейнеры",
                                      u"Лубриканты",
                                      u"Набор материалов",
                                      u"Другой материал",
                                      u"Буклеты",
                                      u"Собрано шприцев",
                                      u"Собрано игл",
                                      u"Мужские презервативы",
                                      u"Женские презервативы",
                                      u"Оральные контрацептивы",
                                      u"Прочие контрацептивы",
                                      u"Раздача материалов на маршруте",
                                      u"Обмен шприцев в пункте",
                                      u"Экспресс-тестирование",
                                      u"Перевязка и первая помощь",
                                      u"Сопровождение в учреждения",
                                      u"Помощь в получении документов & <справки>"};
const char16_t* const kConsultations[] = {u"Консультация по снижению вреда",
                                          u"Тестирование на ВИЧ",
                                          u"Перенаправление на АРВ-терапию",
                                          u"Консультация по репродуктивному здоровью",
                                          u"Перенаправление на заместительную терапию",
                                          u"Обследование на гепатит C",
                                          u"Обследование на туберкулёз",
                                          u"Консультация юриста",
                                          u"Консультация психолога"};
const char16_t* const kKinds[] = {u"Проконсультирован", u"Результат"};

// The header's item texts after the client code, as Print hands them to the form.
std::vector<CString> SheetCaptions() {
    std::vector<CString> captions;
    for (const char16_t* name : kMaterials)
        captions.push_back(SafeHTML(name));
    for (const char16_t* name : kConsultations)
        for (const char16_t* kind : kKinds) {
            CString text = u"<b>" + SafeHTML(name) + u"</b>\n" + SafeHTML(kind);
            text.Replace(u"\n", u"<br>");
            captions.push_back(text);
        }
    return captions;
}

[[gnu::noinline]] void BuildBlankForm(const std::vector<CString>& captions, CAccStringT& acc) {
    CRepPrintTemplate form;
    for (const CString& caption : captions)
        form.m_arrColumns.Add(caption);
    BHTMLPARAM param = bhpShow;
    form.BuildReport(acc, param);
}

// A cell's text as TableRows gives it: the tags dropped.
std::string Untagged(const CString& html) {
    const std::vector<std::vector<std::string>> rows =
        reportbench::TableRows("<tr><td>" + html.ToUtf8() + "</td></tr>");
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

// What differs from the blank form under the captions, or empty.
std::string Check(const CString& page, const std::vector<CString>& captions) {
    const size_t nColumns = captions.empty() ? 10 : captions.size();
    const std::vector<std::vector<std::string>> rows = reportbench::TableRows(page.ToUtf8());
    if (rows.size() != 3 + 1 + kRows)
        return std::to_string(rows.size()) + " rows";
    const char* const labels[3][2] = {{"Организация", "Социальный работник"},
                                      {"Пункт предоставления услуг", "Социальный работник 2"},
                                      {"Дата", "Социальный работник 3"}};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 2; ++c)
            if (rows[r].size() != 2 || rows[r][c] != std::string(labels[r][c]) + "&nbsp;")
                return "header row " + std::to_string(r + 1);
    const std::vector<std::string>& head = rows[3];
    if (head.size() != nColumns + 1 || head[0] != "Код клиента")
        return "the caption row has " + std::to_string(head.size()) + " cells";
    for (size_t i = 0; i < captions.size(); ++i)
        if (head[i + 1] != Untagged(captions[i]))
            return "caption " + std::to_string(i + 1) + ": " + head[i + 1];
    // The captions themselves, tags and all, in order.
    int at = 0;
    for (const CString& caption : captions)
        if ((at = page.Find(u"valign=middle>" + caption + u"</td>", at)) < 0)
            return "caption " + caption.ToUtf8() + " is not on the page as given";
    for (size_t r = 4; r < rows.size(); ++r) {
        if (rows[r].size() != nColumns + 1)
            return "row " + std::to_string(r - 3) + " has " + std::to_string(rows[r].size()) + " cells";
        for (const std::string& cell : rows[r])
            if (cell != "&nbsp;")
                return "row " + std::to_string(r - 3) + " is not blank";
    }
    return std::string();
}

// The build against the finished page appended as one piece, by turns.
void BuildAgainstFloor(benchmark::State& state, const std::vector<CString>& captions) {
    CAccStringT first;
    BuildBlankForm(captions, first);
    const CString page(first.GetString());
    if (const std::string fault = Check(page, captions); !fault.empty()) {
        state.SkipWithError(("the blank form is wrong: " + fault).c_str());
        return;
    }
    byturns::Side build, floor;
    int nTurn = 0;
    for (auto _ : state) {
        byturns::Turn(
            nTurn++, build,
            [&] {
                CAccStringT acc;
                BuildBlankForm(captions, acc);
                benchmark::DoNotOptimize(acc.GetString());
                return acc.GetLength() == page.GetLength();
            },
            floor,
            [&] {
                CAccStringT acc;
                acc.AppendN(page.GetString(), page.GetLength());
                benchmark::DoNotOptimize(acc.GetString());
                return true;
            });
    }
    byturns::Report(state, "build", build, "floor", floor);
    state.counters["chars"] = page.GetLength();
    state.counters["columns"] = static_cast<double>(captions.empty() ? 10 : captions.size());
}

void BM_SheetCaptions(benchmark::State& state) {
    BuildAgainstFloor(state, SheetCaptions());
}

void BM_NoCaptions(benchmark::State& state) {
    BuildAgainstFloor(state, {});
}

BENCHMARK(BM_SheetCaptions)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_NoCaptions)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseRealTime();

} // namespace
