/*
 * Splits a long HTML table into parts by means of comment marks and puts single parts back
 * together as pages. While the table is written, the marks class appends row counts to the same
 * accumulator as the rows. Load later finds those marks in the finished text and keeps only
 * offsets into it, from which the screen and print pages are cut on demand. The screen page gets a
 * bar of links whose numbers PartOfLink turns back into part indexes.
 */
#include "pelmarlib/html/ReportParts.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"

#include <atomic>
#include <string>

namespace {

constexpr const char16_t* kRows = u"<!--rows-->";
constexpr const char16_t* kBreak = u"<!--part ";
constexpr const char16_t* kRowsEnd = u"<!--/rows ";
constexpr const char16_t* kClose = u"-->";
// Part numbers shown on each side of the current one, besides the first and the last.
constexpr int kNearParts = 4;

int Length(const char16_t* text) {
    return static_cast<int>(std::char_traits<char16_t>::length(text));
}

// The text is escaped after translation because it goes straight into the bar's HTML; without an
// application object the source text is used.
CString Tr(LPCWSTR text, LPCWSTR key) {
    return SafeHTML(CString(g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(text, key) : text));
}

CString Num(long n) {
    CString text;
    text.Format(u"%ld", n);
    return text;
}

// The number after a mark's name, and where the mark ends; -1 when it is not well formed.
int ReadCount(const CString& page, int pos, long& count) {
    count = 0;
    int i = pos;
    while (i < page.GetLength() && page[i] >= u'0' && page[i] <= u'9' && i - pos < 10)
        count = count * 10 + (page[i++] - u'0');
    // At least one digit with the closing mark right behind it is required: "12-->" gives 12 and
    // the position past the mark, while "-->" and "12 -->" give -1.
    if (i == pos || page.Mid(i, 3) != kClose)
        return -1;
    return i + 3;
}

// Takes a 0-based part and writes a 1-based link, so part 0 becomes "part:1". The text is inserted
// as it is, so callers pass digits or text already escaped.
CString Link(int nPart, const CString& text, LPCTSTR pszID = nullptr) {
    const CString id = pszID != nullptr ? u" id=\"" + CString(pszID) + u"\"" : CString();
    return u"<a href=\"" + CString(reportparts::kLinkScheme) + Num(nPart + 1) + u"\"" + id + u">" + text +
           u"</a>";
}

} // namespace

// ---- writing

namespace {
std::atomic<int> g_nPartChars{reportparts::kPartChars};
} // namespace

int reportparts::PartChars() {
    return g_nPartChars.load();
}

// Zero or a negative size restores the default. A marks object takes its size when constructed, so
// one already writing is not affected.
void reportparts::SetPartChars(int nChars) {
    g_nPartChars = nChars > 0 ? nChars : kPartChars;
}

void CReportPartMarks::BeginRows() {
    m_acc.Append(kRows);
    m_nPartStart = m_acc.GetLength();
    m_nRows = 0;
}

void CReportPartMarks::RowDone() {
    ++m_nRows;
    // Size is checked only after a whole row, so a row is never split and a part may run past the
    // limit. With a limit of 100 and rows of 60 characters, the break comes after the second row,
    // at 120.
    if (m_acc.GetLength() - m_nPartStart < m_nPartChars)
        return;
    m_acc.Append(kBreak + Num(m_nRows) + kClose);
    m_nPartStart = m_acc.GetLength();
}

void CReportPartMarks::EndRows() {
    m_acc.Append(kRowsEnd + Num(m_nRows) + kClose);
}

// ---- reading

void CReportParts::Clear() {
    m_pPage = nullptr;
    m_parts.clear();
    m_nRows = 0;
}

// Each mark is searched for from the one before it, so they must appear in order. Members are set
// only after every check has passed; a false result leaves the object cleared.
bool CReportParts::Load(const CString& page) {
    Clear();
    const int before = page.Find(reportparts::kTableBefore);
    const int rows = before >= 0 ? page.Find(kRows, before) : -1;
    const int rowsEnd = rows >= 0 ? page.Find(kRowsEnd, rows) : -1;
    const int after = rowsEnd >= 0 ? page.Find(reportparts::kTableAfter, rowsEnd) : -1;
    if (after < 0)
        return false;
    long nRows = 0;
    const int tableEnd = ReadCount(page, rowsEnd + Length(kRowsEnd), nRows);
    if (tableEnd < 0 || tableEnd > after)
        return false;
    std::vector<Part> parts;
    Part part;
    part.start = rows + Length(kRows);
    // Each break closes the current part and gives the next one its first row. Five rows with
    // breaks at 2 and 4 make parts starting at rows 0, 2 and 4, holding 2, 2 and 1 rows.
    for (int mark = page.Find(kBreak, part.start); mark >= 0 && mark < rowsEnd;
         mark = page.Find(kBreak, part.start)) {
        long nBefore = 0;
        const int next = ReadCount(page, mark + Length(kBreak), nBefore);
        // Counts may neither fall nor pass the total, which keeps the differences taken in
        // GetPartRows from going negative.
        if (next < 0 || nBefore < part.firstRow || nBefore > nRows)
            return false;
        part.end = mark;
        parts.push_back(part);
        part.start = next;
        part.firstRow = nBefore;
    }
    part.end = rowsEnd;
    // A break after the last row leaves an empty part: the one before is the last.
    if (part.end > part.start || parts.empty())
        parts.push_back(part);
    if (parts.size() < 2)
        return false;
    // Only the address is kept, so besides outliving this object the text must not change, or the
    // offsets below would point to the wrong places.
    m_pPage = &page;
    m_before = before;
    m_head = rows;
    m_rowsEnd = rowsEnd;
    m_tableEnd = tableEnd;
    m_after = after;
    m_nRows = nRows;
    m_parts = std::move(parts);
    return true;
}

long CReportParts::GetFirstRow(int nPart) const {
    if (m_parts.empty())
        return 0;
    return m_parts[static_cast<size_t>(nPart)].firstRow;
}

// A part's rows run up to the next part's first row, or up to the total for the last part. The
// index must be below GetPartCount(); it is not checked here.
long CReportParts::GetPartRows(int nPart) const {
    if (m_parts.empty())
        return m_nRows;
    const size_t n = static_cast<size_t>(nPart);
    return (n + 1 < m_parts.size() ? m_parts[n + 1].firstRow : m_nRows) - m_parts[n].firstRow;
}

// At most nine digits are accepted, so the number cannot overflow. With five parts "part:3" gives
// 2, while "part:0" and "part:6" give -1.
int CReportParts::PartOfLink(const CString& url) const {
    const int scheme = Length(reportparts::kLinkScheme);
    if (url.Left(scheme) != reportparts::kLinkScheme || url.GetLength() == scheme ||
        url.GetLength() > scheme + 9)
        return -1;
    long n = 0;
    for (int i = scheme; i < url.GetLength(); ++i) {
        if (url[i] < u'0' || url[i] > u'9')
            return -1;
        n = n * 10 + (url[i] - u'0');
    }
    return n >= 1 && n <= GetPartCount() && !m_parts.empty() ? static_cast<int>(n - 1) : -1;
}

CString CReportParts::Bar(int nPart, bool bTop) const {
    const int nCount = GetPartCount();
    const long first = GetFirstRow(nPart);
    CString rows = Tr(u"Часть {part} из {parts}: строки {from}–{to} из {rows}", u"CReportParts::Bar");
    rows.Replace(u"{part}", Num(nPart + 1));
    rows.Replace(u"{parts}", Num(nCount));
    rows.Replace(u"{from}", Num(first + 1));
    rows.Replace(u"{to}", Num(first + GetPartRows(nPart)));
    rows.Replace(u"{rows}", Num(m_nRows));
    CString links;
    const auto add = [&links](const CString& item) {
        if (!links.IsEmpty())
            links += u" ";
        links += item;
    };
    // Only the top bar passes ids, since GetPart puts two bars on one page and an id must be
    // unique there.
    if (nPart > 0)
        add(Link(nPart - 1, Tr(u"‹ Предыдущая", u"CReportParts::Bar"), bTop ? u"part-previous" : nullptr));
    int shown = -1;
    // The first, the last and the near parts get a number, and each gap gets one ellipsis. With 20
    // parts and index 10 the bar reads 1 … 7 to 15 … 20, with 11 in bold.
    for (int i = 0; i < nCount; ++i) {
        if (i != 0 && i != nCount - 1 && (i < nPart - kNearParts || i > nPart + kNearParts))
            continue;
        if (shown >= 0 && i > shown + 1)
            add(u"…");
        add(i == nPart ? u"<b>" + Num(i + 1) + u"</b>" : Link(i, Num(i + 1)));
        shown = i;
    }
    if (nPart + 1 < nCount)
        add(Link(nPart + 1, Tr(u"Следующая ›", u"CReportParts::Bar"), bTop ? u"part-next" : nullptr));
    return u"<div style=\"text-align:center;font-family:Arial;font-size:10pt;margin:6px\">" + rows + u"<br>" +
           links + u"</div>";
}

CString CReportParts::GetPart(int nPart) const {
    if (m_pPage == nullptr)
        return CString();
    const CString& page = *m_pPage;
    const Part& part = m_parts[static_cast<size_t>(nPart)];

    CAccStringT out;
    const auto append = [&out, &page](int from, int to) { out.AppendN(page.GetString() + from, to - from); };
    // The page without its marks: a part is a page of its own.
    append(0, m_before);
    out.Append(Bar(nPart, true));
    append(m_before + Length(reportparts::kTableBefore), m_head);
    // The part's end is where its closing mark begins and the next start lies past that mark, so
    // no break is copied.
    append(part.start, part.end);
    append(m_tableEnd, m_after);
    out.Append(Bar(nPart, false));
    append(m_after + Length(reportparts::kTableAfter), page.GetLength());
    return CString(out.GetString());
}

CString CReportParts::GetPrintPart(int nPart) const {
    if (m_pPage == nullptr)
        return CString();
    const CString& page = *m_pPage;
    const Part& part = m_parts[static_cast<size_t>(nPart)];
    // The page up to its body's tag: what later parts need of the text before the table.
    int lead = m_before;
    // The lowercase copy serves only to find the tag in any case; text is still cut from the page
    // itself. When no body tag ends before the table, the lead stays whole and is repeated on this
    // part too.
    if (nPart > 0) {
        const int body = CString(page.Left(m_before)).MakeLower().Find(u"<body");
        const int close = body >= 0 ? page.Find(u'>', body) : -1;
        if (close >= 0 && close < m_before)
            lead = close + 1;
    }
    CAccStringT out;
    const auto append = [&out, &page](int from, int to) { out.AppendN(page.GetString() + from, to - from); };
    append(0, lead);
    append(m_before + Length(reportparts::kTableBefore), m_head);
    append(part.start, part.end);
    append(m_tableEnd, m_after);
    if (nPart + 1 == GetPartCount())
        append(m_after + Length(reportparts::kTableAfter), page.GetLength());
    return CString(out.GetString());
}
