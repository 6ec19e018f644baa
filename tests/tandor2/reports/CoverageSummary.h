/*
 * Reads a page's UTF-8 text with two regular expressions, one finding the rows and one the cells
 * inside a row, and returns one record per row in page order. Records compare with == and print
 * through PrintTo, so a mismatch in GoogleTest is readable.
 */
#pragma once
// The summary lines of a coverage page as a person reads them: each line's level, title and cells.

#include "platform/base/string/CString.h"

#include <ostream>
#include <regex>
#include <string>
#include <vector>

namespace coveragesummary {

struct SumLine {
    int level;
    std::string title;
    std::vector<std::string> cells;
    bool operator==(const SumLine&) const = default;
};
inline void PrintTo(const SumLine& line, std::ostream* os) {
    *os << line.level << " " << line.title << ":";
    for (const auto& c : line.cells)
        *os << " " << c;
}

inline std::vector<SumLine> SummaryLines(const CString& page) {
    const std::string html = page.ToUtf8();
    static const std::regex row(R"(<tr><td class="b\d" style="padding-left:(\d+)px">(.*?)</td>(.*?)</tr>)");
    static const std::regex cell(R"(<td class="[ab]\d">(.*?)</td>)");
    std::vector<SumLine> lines;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), row); it != std::sregex_iterator(); ++it) {
        // Indentation is 20 pixels a level: padding-left:40px gives level 2.
        SumLine line{std::stoi((*it)[1]) / 20, (*it)[2], {}};
        // A named string, since the cell iterator refers to it throughout the inner loop.
        const std::string cells = (*it)[3];
        for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator();
             ++c)
            line.cells.push_back((*c)[1]);
        lines.push_back(line);
    }
    return lines;
}

} // namespace coveragesummary
