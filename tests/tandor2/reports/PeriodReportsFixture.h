#pragma once
// The report data's world of the period reports on materials and on consultations: age groups
// 0-17, 18-29 and 30 and older, the dated rows' link to their card, two chosen points, three
// clients with January's statements, and the lookup of the cross-table's lines and cells by title.

#include "pelmarlib/html/CxTabCalc.h"
#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace periodreportstest {

using Rows = std::vector<TestDatabase::Row>;

// Ages 0-17, 18-29, 30 and older, then the unknown age.
inline CString Lists() {
    CString lists = ReportDataFixture::DefaultLists();
    const int start = lists.Find(u"<AgeGroup>");
    const int end = lists.Find(u"</AgeGroup>") + 11;
    return lists.Left(start) +
           u"<AgeGroup><Item ID='0' Name=''/><Item ID='18' Name=''/><Item ID='30' Name=''/>"
           u"</AgeGroup>" +
           lists.Mid(end);
}

// The expand ("+") or collapse ("-") link of a line in the page; empty when there is none.
inline CString LineLink(const CString& page, const char* sign, const char* title) {
    const std::string text = page.ToUtf8();
    const std::regex link(std::string("<a href='([^']*)'>\\[\\") + sign + "\\] " + title + "</a>");
    std::smatch m;
    return std::regex_search(text, m, link) ? CString::FromUtf8(m[1].str()) : CString();
}

// The background of each row of the page below the header, in order.
inline std::vector<std::string> RowColours(const CString& page) {
    std::vector<std::string> out;
    const std::string text = page.ToUtf8();
    const std::regex row("<tr[^>]*>\\s*<t[dh][^>]*background-color:#([0-9a-f]{6})");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), row); it != std::sregex_iterator(); ++it)
        if ((*it)[1] != "cccccc")
            out.push_back((*it)[1]);
    return out;
}

class PeriodReportsFixture : public ReportDataFixture {
protected:
    void SetUp() override {
        ReportDataFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        ASSERT_TRUE(app.UseConfiguration(ConfigurationXML(Lists())));
        Run(u"ALTER TABLE clientdatachanges ADD nLastLinkID INT DEFAULT NULL");
        app.m_points.AddElement(kPoint1)->value = u"ПОУ 1";
        app.m_points.AddElement(kPoint2)->value = u"ПОУ 2";
    }
    // The card's current dated row carries the link to it.
    void Current(int client, const char* date, int type) {
        const int row = Dated(client, date, type);
        Run(u"UPDATE clientdatachanges SET nLastLinkID=" + Num(client) + u" WHERE ROWID=" + Num(row));
    }
    // X: a man born 1981 who uses drugs, first seen 20 December 2010; Y: a woman born 1993, first
    // seen 15 January; Z: a man without a birth year. P3 is not chosen.
    void Materials() {
        x = Client(u"X1", 1, 1981);
        y = Client(u"Y2", 2, 1993);
        z = Client(u"Z3", 1, 0);
        Current(x, "2010-01-01", 1);
        Current(y, "2011-01-15", 2);
        Visit(x, "2010-12-20", kSyringe, 3);
        Visit(x, "2011-01-01", kSyringe, 10);
        const int r = Statement("2011-01-31", kPoint2);
        Line(r, x, kSyringe, 5);
        Line(r, x, kCondom, 2);
        Visit(y, "2011-01-15", kSyringe, 4);
        Visit(z, "2011-01-20", kCondom, 1);
        Visit(x, "2011-02-01", kSyringe, 7);
        Visit(x, "2011-01-10", kSyringe, 100, kPoint3);
    }
    // The line of the title; of an item and a type line of one title, the item's.
    static CxTabLine* FindLine(CxTabLineRoot& tree, const CString& title) {
        CxTabLine* found = nullptr;
        const auto& ids = tree.GetIDMap();
        for (POSITION pos = ids.GetStartPosition(); pos != nullptr;) {
            long nID = 0;
            CxTabLine* pLine = nullptr;
            ids.GetNextAssoc(pos, nID, pLine);
            // An item may share its title with its type's line: the item is the one without children.
            if (pLine->GetTitle().value_or(CString()) == title &&
                (found == nullptr || (found->GetSize() > 0 && pLine->GetSize() == 0))) {
                EXPECT_TRUE(found == nullptr || found->GetSize() > 0)
                    << "two lines titled " << title.ToUtf8();
                found = pLine;
            }
        }
        return found;
    }
    static double Cell(CxTabCalc& tab, const CString& row, const CString& col) {
        CxTabLine* pRow = FindLine(tab.GetRows(), row);
        CxTabLine* pCol = FindLine(tab.GetCols(), col);
        if (pRow == nullptr || pCol == nullptr) {
            ADD_FAILURE() << "no line " << (pRow == nullptr ? row : col).ToUtf8();
            return -1;
        }
        tab.Calculate();
        xTabCell* cell = tab.Get(pRow->GetID(), pCol->GetID());
        return cell != nullptr ? cell->dTotal : -1;
    }
    static std::vector<std::string> Titles(CxTabLineRoot& tree) {
        std::vector<std::string> out;
        const auto& ids = tree.GetIDMap();
        for (POSITION pos = ids.GetStartPosition(); pos != nullptr;) {
            long nID = 0;
            CxTabLine* pLine = nullptr;
            ids.GetNextAssoc(pos, nID, pLine);
            out.push_back(pLine->GetTitle().value_or(CString()).ToUtf8());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    int x = 0, y = 0, z = 0;
    CAccStringT html;
};

} // namespace periodreportstest
