#pragma once
// Long report pages in parts. A page whose table grows with the data (a row per client, per
// service point) is too big for the HTML engine to lay out at once, so the document marks, while
// it writes the table, where its rows begin and end and where a part may end; the HTML view then
// shows one part at a time (the page around the table, the table's head and the rows of that
// part) with links to the others. The marks are HTML comments: the page as built, which export
// saves, stays whole and reads as before.
//
//   <!--parts--> <table> head row <!--rows--> rows <!--part N--> rows ... <!--/rows N--> </table>
//   <!--/parts-->
//
// N is the number of rows before the mark. A page without all of them, or with one part, is shown
// as it is.

#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/string/CString.h"

#include <vector>

namespace reportparts {

inline constexpr const char16_t* kTableBefore = u"<!--parts-->";
inline constexpr const char16_t* kTableAfter = u"<!--/parts-->";
// A link of the parts' bar; the view takes it, the application never sees it.
inline constexpr const char16_t* kLinkScheme = u"part:";
// About how many characters of rows a part holds: a part the engine draws in about a second.
inline constexpr int kPartChars = 400000;
// The size that new marks use; tests set a small one to get parts from a few rows.
int PartChars();
void SetPartChars(int nChars);

} // namespace reportparts

// Writes the marks of one table's rows into the accumulator the rows go to.
class CReportPartMarks {
public:
    explicit CReportPartMarks(CAccStringT& acc, int nPartChars = reportparts::PartChars())
        : m_acc(acc), m_nPartChars(nPartChars) {}
    // After the head row.
    void BeginRows();
    // After every row: a part ends here once its rows pass the size.
    void RowDone();
    // After the last row.
    void EndRows();

private:
    CAccStringT& m_acc;
    int m_nPartChars;
    int m_nPartStart = 0;
    long m_nRows = 0;
};

// The parts of a marked page. The page's text must outlive the object.
class CReportParts {
public:
    // Finds the marks; false (one part, the page itself) when the page has none or one part.
    bool Load(const CString& page);
    void Clear();
    int GetPartCount() const { return m_parts.empty() ? 1 : static_cast<int>(m_parts.size()); }
    long GetRowCount() const { return m_nRows; }
    // The first row of a part (0-based) and its number of rows.
    long GetFirstRow(int nPart) const;
    long GetPartRows(int nPart) const;
    // The page of one part (0-based), with the parts' bar above and below the table; empty when
    // the page is not in parts.
    CString GetPart(int nPart) const;
    // The page of one part as printed: without the bar; the text before the table only in the
    // first (later ones keep the page's head, its styles), the text after it only in the last, so
    // that the parts printed one after another are the whole page, the table's head on each.
    CString GetPrintPart(int nPart) const;
    // The part of a "part:N" link (N from 1); -1 for any other link or a part that is not there.
    int PartOfLink(const CString& url) const;

private:
    struct Part {
        int start = 0; // the first character of its rows
        int end = 0;   // past its last row
        long firstRow = 0;
    };
    // The bar above the table names its neighbours' links "part-previous" and "part-next".
    CString Bar(int nPart, bool bTop) const;

    const CString* m_pPage = nullptr;
    // Where the marks begin; the table's end past the mark of its rows' end.
    int m_before = 0, m_head = 0, m_rowsEnd = 0, m_tableEnd = 0, m_after = 0;
    long m_nRows = 0;
    std::vector<Part> m_parts;
};
