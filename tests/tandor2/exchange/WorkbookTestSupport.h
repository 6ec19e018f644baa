#pragma once
// Filled-in statement workbooks written the way a spreadsheet program saves them: a few hidden list
// rows, the header block after the marker, the material row and the client rows, with ss:Index
// after every gap, the date as a date and time, and names with their entities.

#include <map>
#include <string>
#include <vector>

namespace workbooktest {

struct FilledRow {
    std::string code;
    std::map<int, std::string> cells; // 0-based column -> text
};

struct FilledBook {
    int nListRows = 3; // rows above the marker
    std::string date = "2024-03-05T00:00:00.000";
    std::string place, worker1, worker2, worker3, project;
    bool bComment = true;
    std::string comment;
    std::map<int, std::string> materials; // 0-based column -> name
    std::vector<FilledRow> rows;
    bool bMarker = true;
};

inline std::string Escaped(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '&')
            out += "&amp;";
        else if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else
            out += ch;
    }
    return out;
}

// A row of cells at 0-based columns, each after ss:Index when it does not follow its predecessor.
inline std::string Row(const std::map<int, std::string>& cells, const char* type = "String") {
    std::string xml = "   <Row>\n";
    int nNext = 0;
    for (const auto& [nColumn, text] : cells) {
        xml += "    <Cell";
        if (nColumn != nNext)
            xml += " ss:Index=\"" + std::to_string(nColumn + 1) + "\"";
        xml += "><Data ss:Type=\"" + std::string(type) + "\">" + Escaped(text) + "</Data></Cell>\n";
        nNext = nColumn + 1;
    }
    return xml + "   </Row>\n";
}

inline std::string Write(const FilledBook& b) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
        "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
        " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\n"
        " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\n"
        " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
        " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\n"
        " <Styles>\n  <Style ss:ID=\"Default\" ss:Name=\"Normal\"/>\n </Styles>\n"
        " <Worksheet ss:Name=\"Лист1\">\n  <Table ss:ExpandedColumnCount=\"256\" x:FullColumns=\"1\">\n";
    for (int i = 0; i < b.nListRows; ++i)
        xml += Row({{1, "list " + std::to_string(i)}});
    xml += Row({{0, b.bMarker ? "{HdrStart}" : "{Hdr}"}});
    xml += "   <Row>\n    <Cell ss:Index=\"3\"><Data ss:Type=\"String\">Дата</Data></Cell>\n";
    if (!b.date.empty())
        xml += "    <Cell><Data ss:Type=\"DateTime\">" + b.date + "</Data></Cell>\n";
    xml += "    <Cell ss:Index=\"7\"><Data ss:Type=\"String\">Социальный работник 2</Data></Cell>\n"
           "    <Cell ss:MergeAcross=\"1\"><Data ss:Type=\"String\">" +
           Escaped(b.worker2) + "</Data></Cell>\n   </Row>\n";
    xml += Row({{2, "ПОУ"}, {3, b.place}, {6, "Социальный работник 3"}, {7, b.worker3}});
    xml += Row({{2, "Социальный работник"}, {3, b.worker1}, {6, "Tandor2, 1, 01.01.2024"}});
    std::map<int, std::string> projectRow{{2, "Проект"}, {3, b.project}, {6, "Комментарий"}};
    if (b.bComment)
        projectRow[7] = b.comment;
    xml += Row(projectRow);
    xml += Row({{2, "Внимание"}});
    xml += Row({{0, "п/п"}, {1, "Код клиента"}, {2, "Материалы"}});
    xml += Row(b.materials);
    xml +=
        "   <Row><Cell><Data ss:Type=\"Number\">0</Data></Cell><Cell ss:Formula=\"=COUNTA(R[1]C:R[59806]C)\">"
        "<Data ss:Type=\"Number\">2</Data></Cell></Row>\n";
    int n = 0;
    for (const FilledRow& r : b.rows) {
        std::map<int, std::string> cells = r.cells;
        if (!r.code.empty()) {
            cells[0] = std::to_string(++n);
            cells[1] = r.code;
        }
        if (cells.empty())
            cells[0] = "";
        xml += Row(cells);
    }
    xml += "  </Table>\n  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\"><Selected/>"
           "</WorksheetOptions>\n </Worksheet>\n</Workbook>\n";
    return xml;
}

} // namespace workbooktest
