/*
 * Runs CRepBaseData against a test MySQL database and checks the names, rows and locks of the
 * _cache_ tables it builds there. A typical test seeds cards, statements and lines through the
 * fixture's helpers, creates the object for a period, asks it for a table and reads that table
 * back by the returned name. Tables stay on the server between objects, so tests that want a
 * second build first drop them or change the data under them. Later fixtures add a connection that
 * records its statements and a second one that watches the locks, and the last tests follow the
 * progress pages given to a view.
 */
#include "tandor2/reportengine/CRepBaseData.h"

#include "dbcore/sqlaccess/CSimpleSelect.h"
#include "pelmarlib/dbmodel/CCacheTablesClear.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/html/CHTMLCtrl.h"
#include "pelmarlib/html/CRepDoc.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/test/TestDriver.h"
#include "platform/web/WebEngine.h"
#include "tests/support/ControlLayout.h"
#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <future>
#include <random>
#include <thread>
#include <tuple>

namespace {

using Rows = std::vector<TestDatabase::Row>;

// Both ends of the period go into the names of the tables that depend on it, as in
// _cache_base_2010010120101231. Visits dated 2011 in the tests below therefore lie outside the
// period on purpose, while tables without dates in their names, such as _cache_clidata, still take
// them in.
const CxOleDateTime kYearStart(2010, 1, 1, 0, 0, 0);
const CxOleDateTime kYearEnd(2010, 12, 31, 0, 0, 0);

class CRepBaseDataTest : public ReportDataFixture {};

TEST_F(CRepBaseDataTest, CompactTableListsLinesUnderTheirTypeAndConfiguredGroup) {
    const int a = Client(u"AB12", 1, 1980);
    const int r = Statement("2010-05-05");
    Line(r, a, kSyringe, 10);
    // A consultation line carries a bit mask where a material line carries a quantity. In the
    // compact table 2|32 comes back as 2 and the lawyer's 4 comes back as 0, while the syringe's
    // 10 stays 10 under both its type 65537, which is 0x10001, and its group 1.
    Line(r, a, kConsultHIV, 2 | 32);
    Line(r, a, kConsultLawyer, 4);
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    const CString compact = data.GetCompactTable();
    EXPECT_EQ(compact, CString(u"_cache_compacttable"));
    // The syringe under its type and under its configured group; a consultation under its group
    // and under its negated referral type, counting treatment and referral only.
    EXPECT_EQ(Run(u"SELECT nType,nCount FROM " + compact + u" ORDER BY nType,nCount"),
              (Rows{{"-9", "0"}, {"-1", "2"}, {"1", "10"}, {"5", "0"}, {"5", "2"}, {"65537", "10"}}));
    // A consultation gives two rows in its list, one for the negated referral type and one for the
    // configured group 5. That is why each of the two consultation lines above shows up twice in
    // the compact table.
    EXPECT_EQ(Run(u"SELECT ROWID,nType FROM _cache_conslist ORDER BY ROWID,nType"),
              (Rows{{"20", "-1"}, {"20", "5"}, {"21", "-9"}, {"21", "5"}}));
    // Folders, consultations and unconfigured types: the material list holds the types alone.
    EXPECT_EQ(Run(u"SELECT ROWID,nType FROM _cache_matlist WHERE ROWID IN (12,20,99) ORDER BY ROWID"),
              (Rows{{"12", "196611"}}));
}

TEST_F(CRepBaseDataTest, ClientsOfOneCodeSexAndBirthYearAreOnePerson) {
    const int a = Client(u"AB12", 1, 1980);
    // The part of a code from the backtick on, and the case of its letters, do not count when
    // cards are matched: ab12`5 and AB12 are both AB12. The card below also reduces to AB12 but
    // has another sex, which makes it another person.
    const int b = Client(u"ab12`5", 1, 1980, 1);
    const int c = Client(u"AB12`7", 2, 1980);
    const int none = Client(u"ZZ99", 1, 1980);
    Visit(a, "2011-01-03");
    Visit(b, "2010-12-31", kSyringe, 1, kPoint3);
    Visit(c, "2011-02-01");
    // The lines read against in-memory copies of the statements and items, and, with more
    // statements than those take, against the register's tables.
    const int nMaxCopies = CRepBaseData::s_nMaxPeriodCopies;
    for (int nCopies : {nMaxCopies, 0})
        for (int mode : {0, 2}) {
            SCOPED_TRACE(mode);
            SCOPED_TRACE(nCopies);
            CRepBaseData::s_nMaxPeriodCopies = nCopies;
            // The passes ask for tables of the same names, and a table found on the server is used
            // as it is. Without dropping them here, the second pass would read the rows of the
            // first and never try its own route.
            RemoveCacheTables(&SQL());
            CRepBaseData data(nullptr, kYearStart, kYearEnd);
            // The mode has to be set before the client table is asked for, because it decides both
            // the table's name and whether the first date is taken per card or per person.
            data.m_nNewClientMode = mode;
            const CString clients = data.GetClientsTable();
            EXPECT_EQ(clients, CString(mode == 2 ? u"_cache_clidataua" : u"_cache_clidata"));
            // Card numbers rise in the order the cards were created, so rows 0, 1 and 2 are a, b
            // and c. In mode 2 card a takes b's date 2010-12-31, since both are one person; in
            // mode 0 it keeps its own 2011-01-03.
            const Rows rows = Run(u"SELECT nClientID,gROWID,cGClientCode,dFirstDate,nFirstWorkplace FROM " +
                                  clients + u" ORDER BY nClientID");
            ASSERT_EQ(rows.size(), 3u) << "a card without visit lines has no row";
            EXPECT_EQ(rows[0][1], rows[1][1]);
            EXPECT_NE(rows[0][1], rows[2][1]);
            EXPECT_EQ(rows[1][2], std::optional<std::string>("AB12"));
            // Across the country a card's first date is its person's.
            EXPECT_EQ(rows[0][3], std::optional<std::string>(mode == 2 ? "2010-12-31" : "2011-01-03"));
            EXPECT_EQ(rows[1][3], std::optional<std::string>("2010-12-31"));
            EXPECT_EQ(rows[1][4], std::optional<std::string>(Num(kPoint3).ToUtf8()));
        }
    // The limit is a static member and outlives this test, so it goes back to the value saved
    // before the loops; otherwise later tests would run without the in-memory copies.
    CRepBaseData::s_nMaxPeriodCopies = nMaxCopies;
    (void)none;
}

// Cards of one code without a birth year, or without a sex, match nothing: each is a person of its
// own, with its own first date across the country.
TEST_F(CRepBaseDataTest, CardsWithoutBirthYearOrSexAreEachAPersonOfTheirOwn) {
    const int a = Client(u"N1", 1, 1980);
    const int b = Client(u"n1`5", 1, 1980, 1);
    const int c = Client(u"M1", 1, 1980);
    const int d = Client(u"M1`5", 1, 1980, 1);
    const int e = Client(u"S1", 1, 1985);
    const int f = Client(u"s1`7", 1, 1985, 1);
    // Cards c and d would be one person until this update. In SQL a comparison with NULL is never
    // true, so equal codes and sexes no longer join them; the same holds for the sex of e and f in
    // the next statement.
    Run(u"UPDATE clientdata SET nBirthYear=NULL WHERE ROWID IN (" + Num(c) + u"," + Num(d) + u")");
    Run(u"UPDATE clientdata SET nSex=NULL WHERE ROWID IN (" + Num(e) + u"," + Num(f) + u")");
    Visit(a, "2011-01-03");
    Visit(b, "2010-12-31", kSyringe, 1, kPoint3);
    Visit(c, "2011-01-05");
    Visit(d, "2010-06-01", kSyringe, 1, kPoint3);
    Visit(e, "2011-02-01");
    Visit(f, "2010-05-05", kSyringe, 1, kPoint3);
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    data.m_nNewClientMode = 2;
    const CString clients = data.GetClientsTable();
    const Rows rows = Run(u"SELECT nClientID,dFirstDate FROM " + clients + u" ORDER BY nClientID");
    EXPECT_EQ(rows, (Rows{{Num(a).ToUtf8(), "2010-12-31"},
                          {Num(b).ToUtf8(), "2010-12-31"},
                          {Num(c).ToUtf8(), "2011-01-05"},
                          {Num(d).ToUtf8(), "2010-06-01"},
                          {Num(e).ToUtf8(), "2011-02-01"},
                          {Num(f).ToUtf8(), "2010-05-05"}}));
    // Six cards make five persons: a and b together, then c, d, e and f singly. A highest number
    // equal to the count of distinct numbers shows that the numbering runs from 1 without gaps.
    EXPECT_EQ(Run(u"SELECT COUNT(DISTINCT gROWID),MAX(gROWID) FROM " + clients), (Rows{{"5", "5"}}));
}

// The client table from one grouping and one ranking holds the rows of the statements that found
// the first date, then the first statement on it, and numbered persons by comparing each card with
// the one before.
TEST_F(CRepBaseDataTest, TheClientsFromOneGroupingHoldTheRowsOfTheStepByStepStatements) {
    const int a = Client(u"K1", 1, 1980);
    const int b = Client(u"k1`5", 1, 1980, 1);
    const int c = Client(u"K1`6", 2, 1980);
    const int d = Client(u"K1", 1, 1980);
    const int e = Client(u"L2", 1, 1990);
    const int f = Client(u"l2`3", 1, 1990);
    const int g = Client(u"M3", 2, 1970);
    const int h = Client(u"L2`9", 1, 1990);
    // Cards e and h now share code and sex but have no birth year, and f has a year but no sex, so
    // none of the three may be joined with another.
    Run(u"UPDATE clientdata SET nBirthYear=NULL WHERE ROWID IN (" + Num(e) + u"," + Num(h) + u")");
    Run(u"UPDATE clientdata SET nSex=NULL WHERE ROWID=" + Num(f));
    Run(u"UPDATE clientdata SET bIsFolder=1 WHERE ROWID=" + Num(g));
    // Two statements on a card's first date: the lower numbered one is its first, whatever the order
    // of the lines.
    const int low = Statement("2010-03-04", kPoint3, kWorker2);
    const int high = Statement("2010-03-04", kPoint1, kWorker1);
    // The line on the higher numbered statement is inserted first, so taking whichever line comes
    // first would give kPoint1. The right answer for card a is kPoint3, from the lower numbered
    // statement of the same date.
    Line(high, a, kConsultHIV, 2);
    Line(low, a, kSyringe, 1);
    Line(high, b, kSyringe, 1);
    Visit(a, "2011-01-01");
    // This visit lies before the period and still becomes card b's first date, because first dates
    // are looked for over all statements and not just those of 2010.
    Visit(b, "2009-12-31", kNeedle, 1, kPoint3, kWorker2);
    Visit(c, "2010-03-04");
    Visit(d, "2010-07-07", kSyringe, 1, kPoint3);
    Visit(e, "2010-02-02");
    Visit(f, "2010-02-02");
    Visit(g, "2010-02-02");
    Visit(h, "2010-02-03");
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    const CString clients = data.GetClientsTable();
    const CString compact = data.GetCompactTable();
    // The step-by-step reference starts here. The table tf holds the earliest date per card, tfr
    // the lowest statement number on that date, and tc the code in capitals up to the backtick.
    // For card a these are 2010-03-04, the number of the lower statement, and K1.
    Run(u"CREATE TEMPORARY TABLE tf (UNIQUE INDEX i1 (dDate,nClientID)) ENGINE=MyISAM SELECT MIN(dDate) AS "
        u"dDate,"
        u"nClientID FROM " +
        compact + u" GROUP BY nClientID");
    Run(u"CREATE TEMPORARY TABLE tfr (UNIQUE INDEX i1 (nClientID)) ENGINE=MyISAM SELECT MIN(nReportID) AS "
        u"nReportID,"
        u"tf.nClientID FROM tf JOIN " +
        compact +
        u" AS c ON c.nClientID=tf.nClientID AND c.dDate=tf.dDate GROUP BY "
        u"tf.nClientID");
    // The length passed to LEFT is the backtick's position less one: in k1`5 it stands at 3, so
    // two characters remain. LOCATE gives 0 when there is none, and the whole code is kept.
    // Folders are left out here, which is how card g drops out of the result.
    Run(u"CREATE TEMPORARY TABLE tc SELECT ROWID AS "
        u"nClientID,UPPER(LEFT(cClientCode,if(locate('`',cClientCode),"
        u"locate('`',cClientCode)-1,255))) AS cGClientCode FROM clientdata WHERE NOT bIsFolder");
    // The card number closes the sort order, so cards of one person stand next to each other in a
    // fixed order. LAG compares neighbours, so without this full order equal cards could be
    // separated and numbered apart.
    const CString order = u"cGClientCode,nBirthYear,nSex,nClientID";
    const CString columns = u"gROWID,nBirthYear,nSex,cGClientCode,cOClientCode,nClientID,nFirstWorkplace,"
                            u"nFirstWorker1,dFirstDate,nRegionDataID,bSecondary,bPDI";
    // A card gets flag 0 if code, year and sex all equal those of the card before it, and 1
    // otherwise, also when a NULL makes the comparison unknown. The running sum of the flags is
    // the person number. Sorted as a, b, d, c, e, h, f the flags are 1, 0, 0, 1, 1, 1, 1, which
    // gives persons 1, 1, 1, 2, 3, 4, 5.
    const Rows before = Run(
        u"SELECT " + columns + u" FROM (SELECT CAST(SUM(bNewPerson) OVER (ORDER BY " + order +
        u" ROWS UNBOUNDED PRECEDING) AS SIGNED) AS gROWID,t1.* FROM (SELECT IF(LAG(cGClientCode) OVER "
        u"w=cGClientCode "
        u"AND LAG(nBirthYear) OVER w=nBirthYear AND LAG(nSex) OVER w=nSex,0,1) AS bNewPerson,t0.* FROM "
        u"(SELECT "
        u"nSex,nBirthYear,cGClientCode,cOClientCode,tc.nClientID,nWorkplace AS nFirstWorkplace,nWorker1 AS "
        u"nFirstWorker1,dDate AS dFirstDate,cd.nRegionDataID,bSecondary,bPDI FROM tc JOIN tfr ON "
        u"tfr.nClientID=tc.nClientID JOIN dailyreport AS dr ON dr.ROWID=tfr.nReportID JOIN clientdata AS cd "
        u"ON "
        u"cd.ROWID=tfr.nClientID) AS t0 WINDOW w AS (ORDER BY " +
        order + u")) AS t1) AS t2 ORDER BY nClientID");
    Run(u"DROP TEMPORARY TABLE tf,tfr,tc");
    // Both sides are read with the same column list and sorted by card, so a difference in any
    // column of any card fails the test, the person numbers included.
    EXPECT_EQ(Run(u"SELECT " + columns + u" FROM " + clients + u" ORDER BY nClientID"), before);
    // Eight cards less the folder. Rows follow the card numbers, so with g gone row 6 is h, and
    // rows 4 and 5 are e and f.
    ASSERT_EQ(before.size(), 7u) << "the folder has no row";
    EXPECT_EQ(before[0][6], std::optional<std::string>(Num(kPoint3).ToUtf8()))
        << "the lower numbered statement";
    EXPECT_EQ(before[0][0], before[3][0]);
    EXPECT_EQ(before[1][0], before[3][0]);
    EXPECT_NE(before[2][0], before[0][0]);
    EXPECT_NE(before[4][0], before[5][0]);
    EXPECT_NE(before[4][0], before[6][0]) << "two cards of one code and sex without a birth year";
}

// Compares the person numbers made in SQL with numbers worked out in C++ for 2000 cards. Three
// distinct codes, two sexes and three years allow at most 18 persons, so long runs of equal cards
// are certain, and these are what a comparison with the neighbouring card has to get right.
TEST_F(CRepBaseDataTest, PersonNumbersMatchAReferenceOnShuffledCards) {
    // A fixed seed gives the same sequence of random numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    const char* codes[] = {"AA", "AB", "ab", "BA"};
    struct Card {
        int id;
        std::string code;
        int sex, year;
    };
    std::vector<Card> cards;
    for (int i = 1; i <= 2000; ++i) {
        std::string code = codes[random() % 4];
        if (random() % 3 == 0)
            code += "`" + std::to_string(random() % 50);
        cards.push_back({i, code, 1 + static_cast<int>(random() % 2), 1980 + static_cast<int>(random() % 3)});
    }
    // The cards are inserted in an order unrelated to their numbers, so the result cannot depend
    // on the rows being stored in the order in which persons are numbered.
    std::shuffle(cards.begin(), cards.end(), random);
    // The values are gathered into one INSERT for each of the two tables instead of 2000
    // statements apiece. Every card also gets a visit line, because a card without one has no row
    // in the client table.
    CString values, lines;
    const int report = Statement("2010-06-01");
    for (const Card& card : cards) {
        values += CString(values.IsEmpty() ? u"" : u",") + u"(" + Num(card.id) + u",'" +
                  CString::FromUtf8(card.code) + u"'," + Num(card.sex) + u"," + Num(card.year) + u")";
        lines += CString(lines.IsEmpty() ? u"" : u",") + u"(" + Num(report) + u"," + Num(card.id) + u",10,1)";
    }
    Run(u"INSERT INTO clientdata (ROWID,cClientCode,nSex,nBirthYear) VALUES " + values);
    Run(u"INSERT INTO dailyvisits (nReportID,nClientID,nItem,nCount) VALUES " + lines);
    // The reference: one number per person in the order of code, year and sex.
    std::map<std::tuple<std::string, int, int>, int> persons;
    for (const Card& card : cards) {
        // If the code has no backtick, find returns npos and substr keeps the whole code. Raising
        // the letters to capitals then makes AB and ab one person, as the SQL side does.
        std::string person = card.code.substr(0, card.code.find('`'));
        std::transform(person.begin(), person.end(), person.begin(), ::toupper);
        // A key that is already there is left alone, so the map ends with one entry per person.
        // The 0 is a placeholder: numbers can be given out only once all keys are known, because
        // they follow the sorted order.
        persons.emplace(std::make_tuple(person, card.year, card.sex), 0);
    }
    int number = 0;
    // The map is walked in the order of its key, code then year then sex, which is also the sort
    // order of the SQL numbering. With the fields of the tuple in another order the groups would
    // be the same but their numbers would differ.
    for (auto& [key, n] : persons)
        n = ++number;
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    const Rows rows = Run(u"SELECT nClientID,gROWID FROM " + data.GetClientsTable());
    ASSERT_EQ(rows.size(), cards.size());
    std::map<int, int> got;
    for (const auto& row : rows)
        got[std::stoi(*row[0])] = std::stoi(*row[1]);
    // Mismatches are counted and checked once, so a systematic error gives one failure and not up
    // to 2000.
    int wrong = 0;
    for (const Card& card : cards) {
        std::string person = card.code.substr(0, card.code.find('`'));
        std::transform(person.begin(), person.end(), person.begin(), ::toupper);
        wrong += got[card.id] != persons[std::make_tuple(person, card.year, card.sex)];
    }
    EXPECT_EQ(wrong, 0);
}

// Checks that dated changes of a client turn into periods without gaps or overlaps, and that the
// table for a single date agrees with them. Each period ends the day before the next begins; the
// first reaches back to 1800-01-01 and the last on to 2998-12-31.
TEST_F(CRepBaseDataTest, DatedRowsGiveOnePeriodForEachDate) {
    const int a = Client(u"AB12", 1, 1980);
    const int b = Client(u"CD34", 2, 1990);
    Visit(a, "2011-01-10");
    Visit(b, "2011-01-10");
    // Card a's rows are entered with the later date first, so the periods have to come from the
    // dates and not from the order of entry. The row of 2010-03-01 ends up covering 1800-01-01 to
    // 2011-04-30.
    Dated(a, "2011-05-01", 2);
    Dated(a, "2010-03-01", 1);
    // Two rows of one date: the later one holds.
    Dated(b, "2011-05-01", 4);
    Dated(b, "2011-05-01", 8);
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    const CString periods = data.GetRiskGroupPeriods();
    EXPECT_EQ(periods, CString(u"_cache_dpclientdatachanges"));
    EXPECT_EQ(Run(u"SELECT nClientID,dStartDate,dEndDate,nClientType FROM " + periods +
                  u" ORDER BY nClientID,dStartDate"),
              (Rows{{Num(a).ToUtf8(), "1800-01-01", "2011-04-30", "1"},
                    {Num(a).ToUtf8(), "2011-05-01", "2998-12-31", "2"},
                    {Num(b).ToUtf8(), "1800-01-01", "2998-12-31", "8"}}));
    // The dynamic table's columns are all there, whichever asks first.
    EXPECT_EQ(Run(u"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND "
                  u"TABLE_NAME='" +
                  periods + u"'"),
              (Rows{{"11"}}));
    // The dynamic table takes each client's row of the date as the periods give it: before the
    // first date the oldest row, of one date the last entered.
    const struct {
        CxOleDateTime date;
        const char* name;
        const char* type;
        const char* typeB;
    } cases[] = {{CxOleDateTime(2009, 1, 1, 0, 0, 0), "_cache_dpd200901010", "1", "8"},
                 {CxOleDateTime(2011, 4, 30, 0, 0, 0), "_cache_dpd201104300", "1", "8"},
                 {CxOleDateTime(2011, 5, 1, 0, 0, 0), "_cache_dpd201105010", "2", "8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CString table = data.GetDynamicClientTable(c.date);
        // The date is part of the name, so tables for different dates can stand side by side on
        // the server.
        EXPECT_EQ(table.ToUtf8(), c.name);
        EXPECT_EQ(Run(u"SELECT nClientType FROM " + table + u" WHERE nClientID=" + Num(a)), (Rows{{c.type}}));
        EXPECT_EQ(Run(u"SELECT nClientType FROM " + table + u" WHERE nClientID=" + Num(b)),
                  (Rows{{c.typeB}}));
        const CString at = c.date.Format(u"'%Y-%m-%d'");
        // BETWEEN includes both ends. As a period stops on the day before the next one starts, a
        // date falls into exactly one period of a card, and this query returns one row for each of
        // the two.
        EXPECT_EQ(Run(u"SELECT nClientID,nClientType FROM " + periods + u" WHERE " + at +
                      u" BETWEEN dStartDate AND dEndDate ORDER BY nClientID"),
                  (Rows{{Num(a).ToUtf8(), c.type}, {Num(b).ToUtf8(), c.typeB}}));
    }
}

// A regular client needs a visit in each calendar month of the twelve that end with the period.
// The four cards separate this from near misses: eleven months, twelve visits within one month,
// and twelve months shifted back by one.
TEST_F(CRepBaseDataTest, RegularClientsAreServedInEachOfTwelveMonths) {
    const int every = Client(u"R1", 1, 1980);
    const int eleven = Client(u"R2", 1, 1980);
    const int oneMonth = Client(u"R3", 1, 1980);
    const int early = Client(u"R4", 1, 1980);
    // The window of a period ending 2012-02-29 runs from 2011-03-01.
    const auto date = [](int year, int month, int day) {
        char text[32];
        snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
        return std::string(text);
    };
    for (int m = 0; m < 12; ++m) {
        // March 2011 to February 2012.
        const std::string inWindow = date(2011 + (m + 2) / 12, (m + 2) % 12 + 1, 15);
        Visit(every, inWindow.c_str());
        if (m > 0)
            Visit(eleven, inWindow.c_str());
        // February 2011 to January 2012: twelve months, eleven of them in the window.
        Visit(early, date(2011 + (m + 1) / 12, (m + 1) % 12 + 1, 1).c_str());
        // Twelve visits on the first twelve days of June 2011: as many as the regular client has,
        // yet all in one month, so a count of visits instead of months would let this card in.
        Visit(oneMonth, date(2011, 6, m + 1).c_str());
    }
    CRepBaseData data(nullptr, CxOleDateTime(2011, 3, 1, 0, 0, 0), CxOleDateTime(2012, 2, 29, 0, 0, 0));
    CSimpleSelect select;
    // The call does two things: it builds the table and returns its name, and it adds a LEFT JOIN
    // on that table to the select passed in. The last check looks for that join in the text the
    // select builds.
    const CString table = data.GetRegularClientsTable(&select);
    EXPECT_EQ(table, CString(u"_cache_regc2011030120120229"));
    EXPECT_EQ(Run(u"SELECT nClientID FROM " + table), (Rows{{Num(every).ToUtf8()}}));
    EXPECT_NE(select.Build(u"x").Find(u"LEFT JOIN " + table + u" ON " + table + u".nClientID="), -1);
}

TEST_F(CRepBaseDataTest, BaseTableCountsStatementsPerWorkerPointAndClient) {
    const int a = Client(u"AB12", 1, 1980);
    Visit(a, "2010-02-01", kSyringe, 1, kPoint1, kWorker1);
    const int r = Visit(a, "2010-02-02", kSyringe, 3, kPoint1, kWorker1);
    // A second line on the same statement. It adds to the sums but must not raise the visits: the
    // first point has two statements and three lines in the period, and nVisits has to be 2.
    Line(r, a, kNeedle, 2);
    Visit(a, "2010-02-03", kSyringe, 1, kPoint2, kWorker1);
    Visit(a, "2011-02-03", kSyringe, 1, kPoint2, kWorker1);
    // Read with every line, against the in-memory copies and, as a period too long for them, against
    // the register's tables; then, with most statements outside the period, through the period's
    // statements.
    struct Route {
        const char* name;
        int nMaxCopies;
        bool bFewInPeriod;
    };
    const int nMaxCopies = CRepBaseData::s_nMaxPeriodCopies;
    // The route with few statements has to come last, because the visits it adds stay in the
    // database for the rest of the test. The expected rows are the same for all three routes.
    for (const Route& route :
         {Route{"every line, copies in memory", nMaxCopies, false}, Route{"every line, no copies", 0, false},
          Route{"few statements in the period", nMaxCopies, true}}) {
        SCOPED_TRACE(route.name);
        CRepBaseData::s_nMaxPeriodCopies = route.nMaxCopies;
        const bool bFewInPeriod = route.bFewInPeriod;
        RemoveCacheTables(&SQL());
        // Before this, three of the four statements lie in the period; afterwards it is three of
        // fourteen. The added visits run from 2011-03-11 to 2011-03-20, outside the period, so
        // they change how the lines are read but not what the table holds.
        if (bFewInPeriod) {
            const int b = Client(u"CD34", 2, 1990);
            for (int day = 1; day <= 10; ++day)
                Visit(b, ("2011-03-" + std::to_string(10 + day)).c_str(), kSyringe, 1, kPoint1, kWorker1);
        }
        CRepBaseData data(nullptr, kYearStart, kYearEnd);
        const CString base = data.GetBaseTable();
        EXPECT_EQ(base, CString(u"_cache_base_2010010120101231"));
        EXPECT_EQ(Run(u"SELECT nWorkPlace,nVisits FROM " + base + u" ORDER BY nWorkPlace"),
                  (Rows{{"101", "2"}, {"102", "1"}}));
        // At the first point the syringes of two statements add up to 1 + 3 = 4 and the needles
        // are 2. At the second point the visit of 2011 is left out, so one syringe and no needles
        // remain.
        EXPECT_EQ(
            Run(u"SELECT nMatSum10001,nMatSum20001 FROM " + data.GetMatSumsTable() + u" ORDER BY nWorkPlace"),
            (Rows{{"4", "2"}, {"1", "0"}}));
        // Each route read what it was meant to.
        EXPECT_EQ(data.HasPeriodCopies(), route.nMaxCopies > 0 && !bFewInPeriod);
    }
    CRepBaseData::s_nMaxPeriodCopies = nMaxCopies;
}

// ---- the per-row sums

class SumTablesTest : public CRepBaseDataTest {
protected:
    // A skip or a fatal failure in the base SetUp ends that function only, not this one. Both have
    // to be tested here, or the lines below would run without a server or without a seeded
    // database.
    void SetUp() override {
        CRepBaseDataTest::SetUp();
        if (IsSkipped())
            return; // no test server
        if (HasFatalFailure())
            return;
        a = Client(u"AB12", 1, 1980);
        // One statement carries all the lines, so the tests below start from a single row per
        // table whose sums are the counts given here: chlorhexidine 3, cotton 4, syringe 5.
        const int r = Statement("2010-03-01");
        Line(r, a, kChlorhexidine, 3);
        Line(r, a, kCotton, 4);
        Line(r, a, kSyringe, 5);
        Line(r, a, kConsultHIV, 2 | 8);
        Line(r, a, kServiceExam, 1);
        Line(r, a, kServiceLegal, 6);
    }
    // The card the seeded lines belong to. Tests add their own lines to it, so that these fall
    // under the same client.
    int a = 0;
};

// A type leads to the table of its group and a group number leads to the same table: 0x30003 and
// 0x90000 both give _cache_mat_90000, with the group in hexadecimal. An unknown type gives an
// empty name, which a caller can test for.
TEST_F(SumTablesTest, MaterialsAreSummedUnderTheirTypesGroup) {
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    const CString medicaments = data.GetMatTable(0x30003);
    EXPECT_EQ(medicaments, CString(u"_cache_mat_90000_2010010120101231"));
    EXPECT_EQ(data.GetMatTable(0x90000), medicaments);
    EXPECT_EQ(Run(u"SELECT nMatSum30003,nMatSum30005 FROM " + medicaments), (Rows{{"3", "4"}}));
    // The group of the other disinfectants has no medicament column.
    const CString others = data.GetMatTable(0x30002);
    EXPECT_EQ(others, CString(u"_cache_mat_30000_2010010120101231"));
    EXPECT_TRUE(Run(u"SHOW COLUMNS FROM " + others + u" LIKE 'nMatSum30003'").empty());
    EXPECT_TRUE(data.GetMatTable(0x12345).IsEmpty()) << "unknown type";
    // Consultation columns are named by bit and type. The seeded mask 2|8 for type 1 adds one to
    // nConsSum2_1 and one to nConsSum8_1; bit 4 is not set, so nConsSum4_1 stays 0, and type 2 had
    // no line at all.
    const CString consultations = data.GetConsTable(1);
    EXPECT_EQ(consultations, CString(u"_cache_cons_0_2010010120101231"));
    EXPECT_EQ(Run(u"SELECT nConsSum2_1,nConsSum4_1,nConsSum8_1,nConsSum2_2 FROM " + consultations),
              (Rows{{"1", "0", "1", "0"}}));
    // No referral type in the group: nothing built.
    EXPECT_TRUE(data.GetConsTable(0x100).IsEmpty());
    EXPECT_TRUE(Tables(u"\\_cache\\_cons\\_100%").empty());
}

TEST_F(SumTablesTest, EveryGroupsMaterialsAreSummedInOneTablePerWorkerPointProjectAndClient) {
    // A second statement of the same key adds to its sums; another point's or worker's is a row of
    // its own (a consultation's type too is a member of its group).
    const int r = Statement("2010-04-01");
    // Same point, worker, project and card as the seeded statement, so its 7 syringes join the 5
    // already there and the row shows 12.
    Line(r, a, kSyringe, 7);
    Line(r, a, kNeedle, 2);
    Line(Statement("2010-05-01", kPoint2), a, kCotton, 1);
    // A consultation is no material, yet its statement still gives a row with zero sums for this
    // point and worker. The zeros let the report's join find a partner for every base row.
    Line(Statement("2010-06-01", kPoint1, kWorker2), a, kConsultHIV, 2);
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    const CString sums = data.GetMatSumsTable();
    EXPECT_EQ(sums, CString(u"_cache_matsums_2010010120101231"));
    EXPECT_EQ(
        Run(u"SELECT nWorkPlace,nWorker1,nProject,nMatSum10001,nMatSum20001,nMatSum30003,nMatSum30005 FROM " +
            sums + u" ORDER BY nWorkPlace"),
        (Rows{{"101", "201", "1", "12", "2", "3", "4"},
              {"101", "202", "1", "0", "0", "0", "0"},
              {"102", "201", "1", "0", "0", "0", "1"}}));
    // Groups themselves have no column.
    EXPECT_TRUE(Run(u"SHOW COLUMNS FROM " + sums + u" LIKE 'nMatSum30000'").empty());
    EXPECT_TRUE(Run(u"SHOW COLUMNS FROM " + sums + u" LIKE 'nMatSum90000'").empty());

    // The report's join: every base row once.
    const CString base = data.GetBaseTable();
    CSimpleSelect select;
    // The column is written with its table's name because the joined sums table has an nWorkPlace
    // too, and the bare name would be ambiguous. The sum column exists in one of the two tables
    // and needs no prefix.
    select.Select(base + u".nWorkPlace");
    select.Select(u"nMatSum10001");
    EXPECT_EQ(data.JoinMatSums(select), sums);
    EXPECT_EQ(data.JoinMatSums(select), sums) << "joined once";
    // Asking for the join twice leaves it in the select once; MySQL refuses a table joined twice
    // under one name. The result keeps the three base rows, of which only the first has syringes,
    // 12 of them.
    EXPECT_EQ(Run(select.Build(base) + u" ORDER BY " + base + u".nWorkPlace," + base + u".nWorker1"),
              (Rows{{"101", "12"}, {"101", "0"}, {"102", "0"}}));
}

// The place of a service in the order decides its table. Places 0 to 7 go to _cache_srv_0, so
// services 1 and 8 share a table, and service 9 at place 8 opens _cache_srv_1.
TEST_F(SumTablesTest, ServicesAreSummedEightToATableWithTheirSubServices) {
    // Nine services; the first has two children.
    ASSERT_TRUE(app.UseConfiguration(
        ConfigurationXML(u"<Services><Item ID='1' Title='s1'/><Item ID='2' Title='s2' Group='1'/><Item "
                         u"ID='3' Title='s3' Group='1'/>"
                         u"<Item ID='4' Title='s4'/><Item ID='5' Title='s5'/><Item ID='6' Title='s6'/><Item "
                         u"ID='7' Title='s7'/>"
                         u"<Item ID='8' Title='s8'/><Item ID='9' Title='s9'/></Services>")));
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    const CxArray<int>& order = data.GetServiceOrder();
    EXPECT_EQ(std::vector<int>(order.GetData(), order.GetData() + order.GetSize()),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The condition for a service covers the service itself and those grouped under it, so a
    // parent's sum includes its children. A service without children is compared with its own
    // number alone.
    EXPECT_EQ(data.ServiceCondition(1), CString(u"(nConfigGroup=1 OR nConfigGroup=2 OR nConfigGroup=3)"));
    EXPECT_EQ(data.ServiceCondition(2), CString(u"nConfigGroup=2"));
    const CString first = data.GetServiceTable(1);
    EXPECT_EQ(first, CString(u"_cache_srv_0_2010010120101231"));
    EXPECT_EQ(data.GetServiceTable(8), first);
    // Service 2 sits under 1: its sum counts in both.
    EXPECT_EQ(Run(u"SELECT nSrvSum1,nSrvSum2,nSrvSum4 FROM " + first), (Rows{{"1", "1", "6"}}));
    // The last table has two columns in all, so it holds no sums for the eight services of the
    // first.
    const CString ninth = data.GetServiceTable(9);
    EXPECT_EQ(ninth, CString(u"_cache_srv_1_2010010120101231"));
    EXPECT_EQ(Run(u"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND "
                  u"TABLE_NAME='" +
                  ninth + u"'"),
              (Rows{{"2"}}));
}

// Service 2 names a group that does not exist. Working out the order leaves it out and reports the
// configuration error without throwing; asking for its table is what throws.
TEST_F(SumTablesTest, AServiceOutsideTheTreeIsAConfigurationError) {
    ASSERT_TRUE(app.UseConfiguration(ConfigurationXML(
        u"<Services><Item ID='1' Title='s1'/><Item ID='2' Title='s2' Group='77'/></Services>")));
    app.GetErrorMessage(TRUE);
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    EXPECT_EQ(data.GetServiceOrder().GetSize(), 1);
    EXPECT_NE(app.GetErrorMessage(TRUE).Find(u"Ошибка в конфигурации, услуги"), -1);
    // Failures come as a thrown CString with the message for the user. ADD_FAILURE is reached only
    // if nothing was thrown, so a silent return fails the test as well.
    try {
        data.GetServiceTable(2);
        ADD_FAILURE() << "no throw";
    } catch (const CString& text) {
        EXPECT_EQ(text, CString(u"Сервис с типом \"2\" не найден"));
    }
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);
}

// ---- the protocol

class CacheProtocolTest : public CRepBaseDataTest {
protected:
    void SetUp() override {
        CRepBaseDataTest::SetUp();
        if (IsSkipped())
            return; // no test server
        if (HasFatalFailure())
            return;
        Seed();
        recording = ConnectRecording();
        other = Connect();
    }
    // The test's own connections are closed before the base class tears down. Closing a connection
    // makes the server give up its named locks and temporary tables, so nothing held by a failed
    // test reaches into the next one.
    void TearDown() override {
        recording.reset();
        other.reset();
        CRepBaseDataTest::TearDown();
    }
    // Who holds the lock of the table, as another connection sees it.
    std::optional<std::string> LockHolder(const CString& table) {
        // IS_USED_LOCK gives the connection number of the holder, or NULL when the lock is free,
        // which arrives here as an empty optional. The lock's name is the table's name after
        // "cache:", so each table has a lock of its own.
        return Run(*other, u"SELECT IS_USED_LOCK('cache:" + table + u"')").at(0).at(0);
    }
    // This connection is handed to the object under test. It keeps the statements sent through it,
    // and its before callback gets the text of a statement, which lets a test act at a chosen
    // point in a build.
    std::unique_ptr<RecordingMySQL> recording;
    // An independent connection to watch locks from and to change data with while the recorded one
    // is in the middle of a build.
    std::unique_ptr<CxMySQL> other;
};

TEST_F(CacheProtocolTest, ATableFoundOnceIsNotAskedForAgain) {
    {
        CRepBaseData data(nullptr, kYearStart, kYearEnd, recording.get());
        data.GetBaseTable();
        data.GetCompact2Table();
        // The object remembers the tables it has found. A second request for either of them must
        // not send a single statement, not even for the lock.
        const size_t sent = recording->statements.size();
        data.GetBaseTable();
        data.GetCompact2Table();
        EXPECT_EQ(recording->statements.size(), sent);
    }
    // Another run finds the tables on the server: it still takes the lock and gives it back, and
    // builds nothing.
    recording->statements.clear();
    CRepBaseData later(nullptr, kYearStart, kYearEnd, recording.get());
    later.GetBaseTable();
    EXPECT_EQ(recording->Count(u"CREATE"), 0);
    // A new object remembers nothing, so it takes the table's lock, looks once whether the table
    // is there and gives the lock back. Exact counts are checked so that an extra trip to the
    // server shows up too.
    EXPECT_EQ(recording->Count(u"information_schema.TABLES"), 1);
    const CString base = u"_cache_base_" + kYearStart.Format(u"%Y%m%d") + kYearEnd.Format(u"%Y%m%d");
    EXPECT_EQ(recording->Count(u"GET_LOCK('cache:" + base + u"'"), 1);
    EXPECT_EQ(recording->Count(u"RELEASE_LOCK('cache:" + base + u"')"), 1);
    EXPECT_EQ(recording->Count(u"'dblock'"), 0);
    EXPECT_FALSE(LockHolder(base).has_value());
}

TEST_F(CacheProtocolTest, ANestedBuildKeepsTheLockUntilTheOuterEnds) {
    std::optional<std::string> holderAfterNested;
    // The compact table needs the material and consultation lists, which are built in between
    // under locks of their own. The callback reads the outer lock's holder at the first INSERT
    // into the compact table, after the nested builds have released theirs.
    recording->before = [&](const CString& statement) {
        if (statement.Find(u"INSERT INTO _cache_compacttable") == 0 && !holderAfterNested)
            holderAfterNested = LockHolder(u"_cache_compacttable");
    };
    CRepBaseData data(nullptr, kYearStart, kYearEnd, recording.get());
    data.GetCompactTable();
    // The callback refers to a local variable of this test, so it is taken off once the build is
    // over.
    recording->before = nullptr;
    EXPECT_TRUE(HasTable(u"_cache_matlist"));
    ASSERT_TRUE(holderAfterNested.has_value()) << "the lock was let go after the material list";
    EXPECT_EQ(*holderAfterNested, Num(recording->GetConnectionId()).ToUtf8());
    EXPECT_FALSE(LockHolder(u"_cache_compacttable").has_value());
    EXPECT_FALSE(LockHolder(u"_cache_matlist").has_value());
    EXPECT_TRUE(recording->IsUpdateEnabled());
}

TEST_F(CacheProtocolTest, AFailedStatementDropsEveryUnfinishedTableOfTheChain) {
    // The consultation list reads the column; the material list does not.
    Run(u"ALTER TABLE dir DROP COLUMN nConfigGroup");
    CRepBaseData data(nullptr, kYearStart, kYearEnd, recording.get());
    try {
        data.GetClientsTable();
        ADD_FAILURE() << "no throw";
    } catch (const CString& text) {
        // Each level of the chain puts its table's name before the message on the way out, so the
        // text reads from the table asked for down to the statement that failed.
        EXPECT_EQ(text.Find(u"_cache_clidata: _cache_conslist: INSERT INTO _cache_conslist"), 0)
            << text.ToUtf8();
        EXPECT_NE(text.Find(u"<br/><b>"), -1);
        EXPECT_EQ(text.Right(4), CString(u"</b>"));
    }
    // The unfinished client and consultation tables are gone, since a later run would take a
    // half-filled table for a complete one. The finished material list may stay and be used.
    EXPECT_EQ(Tables(), (Rows{{"_cache_matlist"}}));
    for (const char16_t* table : {u"_cache_clidata", u"_cache_conslist"}) {
        // The lock is checked from both sides: the connection's own count and the server's answer
        // to another connection. A count left above zero would show that a lock and its release
        // had got out of step.
        EXPECT_EQ(recording->NamedLockCount(u"cache:" + CString(table)), 0);
        EXPECT_FALSE(LockHolder(table).has_value());
    }
    EXPECT_TRUE(recording->IsUpdateEnabled());
}

TEST_F(CacheProtocolTest, AChangeDuringTheBuildMakesTheNextRunBuildAgain) {
    // While the list is being filled, another connection raises the change number of dailyvisits
    // in watchdog. The table being built may then lack the change, so it must not count as
    // current. The upsert works whether or not the row exists already.
    recording->before = [&](const CString& statement) {
        if (statement.Find(u"INSERT INTO _cache_matlist") == 0)
            Run(*other,
                u"INSERT INTO watchdog (cTable,nChangeID) VALUES ('dailyvisits',1) ON DUPLICATE KEY UPDATE "
                u"nChangeID=nChangeID+1");
    };
    {
        CRepBaseData data(nullptr, kYearStart, kYearEnd, recording.get());
        data.GetMatListTable();
    }
    recording->before = nullptr;
    // Clearing the record makes the count below cover the second run alone; the first run's CREATE
    // would otherwise be counted with it.
    recording->statements.clear();
    CRepBaseData next(nullptr, kYearStart, kYearEnd, recording.get());
    next.GetMatListTable();
    EXPECT_EQ(recording->Count(u"CREATE TABLE _cache_matlist"), 1);
}

TEST_F(CacheProtocolTest, TwoWorkstationsAskingAtOnceBuildOnce) {
    auto second = ConnectRecording();
    std::thread asking;
    std::atomic<bool> done{false};
    recording->before = [&](const CString& statement) {
        // The index is created in the middle of the build, while the first workstation holds the
        // lock. A thread that is already joinable means the second request was started before, so
        // it is not started twice.
        if (statement.Find(u"CREATE UNIQUE INDEX i3 ON _cache_matlist") != 0 || asking.joinable())
            return;
        // The second request needs a thread and a connection of its own: it blocks while waiting
        // for the lock, and the first build has to go on in the meantime to release it.
        asking = std::thread([&] {
            CRepBaseData data(nullptr, kYearStart, kYearEnd, second.get());
            data.GetMatListTable();
            done = true;
        });
        // Gives the second request time to finish wrongly. If it did not wait for the lock, it
        // would most likely be done by now and the flag would be set.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(done.load()) << "the second workstation did not wait for the lock";
    };
    CRepBaseData data(nullptr, kYearStart, kYearEnd, recording.get());
    data.GetMatListTable();
    // The first build has ended and released its lock, so the waiting request can go on, find the
    // table and finish. Joining comes before the counts, as the thread still writes to the second
    // record until then.
    asking.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(recording->Count(u"CREATE TABLE _cache_matlist"), 1);
    EXPECT_EQ(second->Count(u"CREATE TABLE _cache_matlist"), 0);
}

TEST_F(CacheProtocolTest, AnotherTableIsBuiltWhileOneIsUnderWay) {
    auto second = ConnectRecording();
    bool bAsked = false;
    // Starts at a value the wait does not return for a task launched as async. If the callback
    // were never reached, the final check would fail and not pass unnoticed.
    std::future_status status = std::future_status::deferred;
    std::future<void> asking;
    recording->before = [&](const CString& statement) {
        if (statement.Find(u"CREATE UNIQUE INDEX i3 ON _cache_matlist") != 0 || bAsked)
            return;
        bAsked = true;
        asking = std::async(std::launch::async, [&] {
            CRepBaseData data(nullptr, kYearStart, kYearEnd, second.get());
            data.GetConsListTable();
        });
        // The callback holds up the material list until the other table is ready. Ready within the
        // limit means the two builds do not share a lock; if they did, the wait would run out and
        // the first build could still go on, so the test fails without hanging.
        status = asking.wait_for(std::chrono::seconds(20));
    };
    CRepBaseData data(nullptr, kYearStart, kYearEnd, recording.get());
    data.GetMatListTable();
    // Waits for the other build and rethrows here anything it threw, so an error on that thread is
    // not lost.
    asking.get();
    EXPECT_EQ(status, std::future_status::ready) << "the consultation list waited for the material list";
    EXPECT_TRUE(HasTable(u"_cache_conslist"));
}

TEST_F(CacheProtocolTest, StepsSideBySideLeaveTheirTablesAndThrowTheFirstFailureOnceAllEnded) {
    CRepBaseData data(nullptr, kYearStart, kYearEnd, recording.get());
    // Each step is given its own object and must use that one and not the outer data, because the
    // steps run at the same time and on separate connections.
    data.BuildInParallel(
        {[](CRepBaseData& d) { d.GetBaseTable(); }, [](CRepBaseData& d) { d.GetClientsTable(); }});
    // Built on connections of their own: this one only finds them.
    EXPECT_EQ(recording->Count(u"CREATE"), 0);
    EXPECT_TRUE(HasTable(u"_cache_base_" + kYearStart.Format(u"%Y%m%d") + kYearEnd.Format(u"%Y%m%d")));
    EXPECT_TRUE(HasTable(u"_cache_clidata"));
    data.GetBaseTable();
    data.GetClientsTable();
    EXPECT_EQ(recording->Count(u"CREATE"), 0);

    // The two tables have to go before the column does, or the next run would find them finished
    // and never send the statement that is meant to fail.
    Run(u"DROP TABLE _cache_clidata,_cache_conslist");
    Run(u"ALTER TABLE dir DROP COLUMN nConfigGroup");
    CRepBaseData next(nullptr, kYearStart, kYearEnd, recording.get());
    try {
        // The first step fails and the second succeeds. The error must still arrive as the first
        // step worded it, and only after the second has ended, which the finished material list
        // shows.
        next.BuildInParallel(
            {[](CRepBaseData& d) { d.GetClientsTable(); }, [](CRepBaseData& d) { d.GetMatListTable(); }});
        ADD_FAILURE() << "no throw";
    } catch (const CString& text) {
        EXPECT_EQ(text.Find(u"_cache_clidata: _cache_conslist: "), 0) << text.ToUtf8();
    }
    EXPECT_TRUE(HasTable(u"_cache_matlist"));
    EXPECT_FALSE(HasTable(u"_cache_clidata"));
    EXPECT_FALSE(LockHolder(u"_cache_clidata").has_value());
}

TEST_F(CacheProtocolTest, TheRunsOwnWorkGoesOnBesideTheStepsAndItsFailureWaitsForThem) {
    CRepBaseData data(nullptr, kYearStart, kYearEnd, recording.get());
    // The second argument is work for the calling object itself. It runs on the caller's
    // connection, and a temporary table is visible only to the connection that made it, so the
    // SELECT on _mine below also shows whose connection that was.
    data.BuildInParallel({[](CRepBaseData& d) { d.GetClientsTable(); }}, [&] {
        data.QueryThrow(u"CREATE TEMPORARY TABLE _mine ENGINE=MyISAM SELECT 1 AS n");
    });
    // The step's table on a connection of its own, the run's work on the run's.
    EXPECT_EQ(recording->Count(u"CREATE TABLE _cache_clidata"), 0);
    EXPECT_EQ(recording->Count(u"CREATE TEMPORARY TABLE _mine"), 1);
    EXPECT_TRUE(HasTable(u"_cache_clidata"));
    EXPECT_EQ(data.QueryThrow(u"SELECT n FROM _mine").RowsCount(), 1);

    Run(u"DROP TABLE _cache_clidata");
    CRepBaseData next(nullptr, kYearStart, kYearEnd, recording.get());
    try {
        // Here the step is sound and the caller's own work fails. Throwing at once would leave the
        // step running with an object whose owner has gone on, so the error is held back until the
        // step has ended.
        next.BuildInParallel({[](CRepBaseData& d) { d.GetClientsTable(); }},
                             [&] { next.QueryThrow(u"SELECT nNoSuchColumn FROM dir"); });
        ADD_FAILURE() << "no throw";
    } catch (const CString& text) {
        EXPECT_GE(text.Find(u"nNoSuchColumn"), 0) << text.ToUtf8();
    }
    // Thrown once the step had ended: its table is whole and its lock let go.
    EXPECT_TRUE(HasTable(u"_cache_clidata"));
    EXPECT_FALSE(LockHolder(u"_cache_clidata").has_value());
}

// ---- texts and the service-point table

TEST_F(CRepBaseDataTest, AChoiceOfServicePointsHasOneTableWhateverItsOrder) {
    // Chooses exactly the given points, in that order, and returns the table's name from a new
    // object. Asking the same object twice must give the same name.
    const auto tableOf = [&](std::initializer_list<LONG> ids) {
        app.m_points.RemoveAll();
        for (LONG id : ids)
            app.m_points.AddElement(id)->value = u"ПОУ";
        CRepBaseData data(nullptr, kYearStart, kYearEnd);
        const CString name = data.GetSelectedPOUTable();
        EXPECT_EQ(data.GetSelectedPOUTable(), name);
        return name;
    };
    const CString first = tableOf({3, 1, 2});
    EXPECT_EQ(first.Left(11), CString(u"_cache_pou_"));
    EXPECT_EQ(Run(u"SELECT ROWID FROM " + first + u" ORDER BY ROWID"), (Rows{{"1"}, {"2"}, {"3"}}));
    EXPECT_EQ(tableOf({1, 2, 3}), first);
    const CString other = tableOf({1, 2});
    EXPECT_NE(other, first);
    // Numbers from "_cache_strtoid" start again once it is dropped; the names do not.
    Run(u"DROP TABLE IF EXISTS _cache_strtoid");
    // The two choices are now asked for in the opposite order to the first time. Names taken from
    // a running number would come out swapped, so equal names show that they depend on the chosen
    // points alone.
    EXPECT_EQ(tableOf({2, 1}), other);
    EXPECT_EQ(tableOf({2, 3, 1}), first);
}

TEST_F(CRepBaseDataTest, LongTextsAreNumberedByTheirDigests) {
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    // The two texts lie on either side of the limit. One of 250 characters is stored as it is; one
    // of 251 is stored as a digest of 96 characters. CHAR_LENGTH counts characters, so the two
    // bytes of this letter in UTF-8 do not matter.
    const CString at250(u'я', 250), at251(u'я', 251);
    const int a = data.GetStringID(at250), b = data.GetStringID(at251);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_EQ(data.GetStringID(at250), a);
    EXPECT_EQ(Run(u"SELECT CHAR_LENGTH(cStr) FROM _cache_strtoid ORDER BY ROWID"), (Rows{{"250"}, {"96"}}));
}

// A report view that keeps the pages it is given.
class RecordingView : public CRepView {
public:
    RecordingView() : CRepView(1u) {}
    void SetHTML(LPCTSTR pszText) override { pages.emplace_back(pszText); }
    // Pages in the order they were shown, each a copy of the text passed in; the last one is what
    // the window would show now.
    std::vector<CString> pages;
};

TEST_F(CRepBaseDataTest, TheProgressShowsEachStepItsStatementAndADotPerStatement) {
    RecordingView view;
    CRepBaseData data(&view, kYearStart, kYearEnd);
    data.GetConsListTable();
    data.GetMatListTable();
    // The small line names the step last begun. It stands once, at the end of the progress, so the
    // finished consultation list keeps its title and dots but no longer has a step line.
    const CString step = u"<div style='font-size:70%'>Создание таблицы _cache_matlist</div>";
    EXPECT_EQ(
        data.GetProgressHTML(),
        u"Подготовка компактной таблицы консультаций.....<br/>Подготовка компактной таблицы материалов...." +
            step);
    ASSERT_FALSE(view.pages.empty());
    EXPECT_EQ(view.pages.back(), data.GetProgressHTML());
    // While a statement runs it stands under the step in small print, escaped.
    const CString running =
        u"Подготовка компактной таблицы консультаций.....<br/>Подготовка компактной таблицы "
        u"материалов...&diams;" +
        step + u"<div style='font-size:70%'>CREATE UNIQUE INDEX i3 ON _cache_matlist (ROWID,nType)</div>";
    EXPECT_NE(std::find(view.pages.begin(), view.pages.end(), running), view.pages.end());
    bool escaped = false;
    // The statement's own ampersand and angle brackets have to reach the page as entities, or the
    // browser would take part of the SQL for markup and not show it.
    for (const CString& page : view.pages)
        escaped |= page.Find(u"(268369920&amp;dir.nType)&lt;&gt;458752") >= 0;
    EXPECT_TRUE(escaped);
}

// The dated tables' titles are shown translated; a finished table lets the window paint before
// the next one waits for the server lock, so no step's page is left unshown.
TEST_F(CRepBaseDataTest, TheDatedTablesStepsAreTranslatedAndEachTableEndsByPumping) {
    platform::test::BeginTest([](const char* message) { ADD_FAILURE() << "window system: " << message; });
    app.MapString(u"Подготовка таблицы: уязвимые группы", u"Vulnerable groups");
    app.MapString(u"Подготовка таблицы: социальный статус", u"Social status");
    // A view whose every page posts a message to a window that counts what it is sent.
    static int s_nPosted = 0, s_nDispatched = 0;
    struct CountingView : RecordingView {
        HWND hWnd = nullptr;
        void SetHTML(LPCTSTR pszText) override {
            RecordingView::SetHTML(pszText);
            // Counts a message only if it was really queued, so that the two counters can be
            // compared for equality at the end.
            if (hWnd != nullptr && ::PostMessage(hWnd, WM_USER + 1, 0, 0))
                ++s_nPosted;
        }
    } view;
    CWnd counter;
    ASSERT_TRUE(counter.CreateEx(0, u"STATIC", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    const WNDPROC previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(counter.m_hWnd, GWLP_WNDPROC,
                           reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                               // The test's message is counted and consumed here; all others go on
                               // to the default handling, which the window needs to live and be
                               // destroyed properly.
                               if (m == WM_USER + 1) {
                                   ++s_nDispatched;
                                   return 0;
                               }
                               return ::DefWindowProc(h, m, w, l);
                           })));
    // The view gets its window only after the counting procedure is in place, so no posted message
    // can be dispatched uncounted.
    view.hWnd = counter.m_hWnd;
    s_nPosted = s_nDispatched = 0;
    {
        CRepBaseData data(&view, kYearStart, kYearEnd);
        data.GetDynamicClientTable(kYearEnd);
        const CString progress = data.GetProgressHTML();
        EXPECT_NE(progress.Find(u"Vulnerable groups"), -1) << progress.ToUtf8();
        EXPECT_NE(progress.Find(u"Social status"), -1) << progress.ToUtf8();
        EXPECT_EQ(progress.Find(u"Подготовка таблицы: уязвимые группы"), -1) << progress.ToUtf8();
        // The last page was posted after the last statement; the end of its table dispatched it.
        EXPECT_GT(s_nPosted, 0);
        // Posted messages are dispatched only when someone pumps. Nothing in the test does, so
        // equal counts mean the build did it, including once after the last page.
        EXPECT_EQ(s_nDispatched, s_nPosted);
    }
    ::SetWindowLongPtr(counter.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    counter.DestroyWindow();
    platform::test::EndTest();
}

// The progress as a person sees it in the report window: the real HTML engine draws the page the
// build showed while the compact table's statement ran.
TEST_F(CRepBaseDataTest, PictureOfTheProgressWhileAStatementRuns) {
    platform::test::BeginTest([](const char* message) { ADD_FAILURE() << "window system: " << message; });
    // Loading and drawing happen as events are handled, so a condition is polled while events are
    // let through. After 30 seconds it gives up and returns false, and the test fails instead of
    // hanging.
    const auto pumpUntil = [](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform::wnd::QtWaitForEvents(20);
            platform::test::RunUntilIdle();
        }
        return true;
    };
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, u"STATIC", u"report", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 260), nullptr, 0));
    CHTMLCtrl html;
    ASSERT_EQ(html.Create(&owner), 1);
    html.MoveWindow(0, 0, 640, 260);
    // The control has no document straight after its creation; the page is set further down, once
    // the engine has one.
    ASSERT_TRUE(pumpUntil([&] { return html.HasDocument() != FALSE; }));

    RecordingView view;
    CRepBaseData data(&view, kYearStart, kYearEnd);
    data.GetCompactTable();
    // The build is already over; the page is picked from those the view kept. It must hold both
    // the diamond and the INSERT, which marks the moment the compact table itself was being
    // filled.
    const auto running = std::find_if(view.pages.begin(), view.pages.end(), [](const CString& page) {
        return page.Find(u"&diams;") >= 0 && page.Find(u"INSERT INTO _cache_compacttable") >= 0;
    });
    ASSERT_NE(running, view.pages.end());
    // Under the statement its own table's step, not the step of the lists it was built from.
    EXPECT_GE(running->Find(u"&diams;<div style='font-size:70%'>Создание таблицы _cache_compacttable</div>"),
              0)
        << running->ToUtf8();
    html.SetHTML(*running);
    ASSERT_TRUE(pumpUntil([&] {
        CString body;
        html.GetBrowserHTML(body);
        return body.Find(u"_cache_compacttable") >= 0;
    }));
    ExpectDrawnWindowSound(owner.m_hWnd);
    // The steps done in order, the running one last with its step and its statement below it.
    {
        CString body;
        html.GetBrowserHTML(body);
        int at = 0;
        for (const char16_t* text :
             {u"Подготовка компактной таблицы отчетов", u"Подготовка компактной таблицы материалов",
              u"Подготовка компактной таблицы консультаций", u"Создание таблицы _cache_compacttable",
              u"INSERT INTO _cache_compacttable"}) {
            const int next = body.Find(text, at);
            // Each text is searched for from where the one before was found, so the loop checks
            // the order as well as the presence. If one is not found, the position stays and the
            // remaining texts are still checked.
            EXPECT_GE(next, 0) << CString(text).ToUtf8();
            at = std::max(at, next);
        }
    }
    // The picture goes to the folder named in the environment, or to test-output under the working
    // directory. The folder is created if it is not there, since saving needs it.
    const char* out = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path folder(out != nullptr ? out : "test-output");
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::web::SaveEnginePicture(*html.GetEngine(),
                                                 (folder / "tandor2-report-progress.png").string().c_str()));
    html.DestroyWindow();
    owner.DestroyWindow();
    platform::test::EndTest();
}

// Asking for a footnote gives its text a number on first use and the same number again later, so a
// note used in several places is listed once. The list follows the numbers.
TEST_F(CRepBaseDataTest, FootnotesAreNumberedInTheOrderFirstAsked) {
    CRepBaseData data(nullptr, kYearStart, kYearEnd);
    EXPECT_EQ(data.GetFootnoteNumber(u"первая"), CString(u"1"));
    EXPECT_EQ(data.GetFootnoteNumber(u"вторая"), CString(u"2"));
    EXPECT_EQ(data.GetFootnoteNumber(u"первая"), CString(u"1"));
    EXPECT_EQ(data.GetFootnotesHTML(), CString(u"<br><sup>1</sup>первая<br><sup>2</sup>вторая"));
    // Until it is set, the state date is the last day of the period written as SQL. It can be
    // replaced by any SQL expression, here a column, so that a query takes the state at each row's
    // own date.
    EXPECT_EQ(data.GetStateDateExpr(), kYearEnd.DateToSQL());
    data.SetStateDateExpr(u"dr.dDate");
    EXPECT_EQ(data.GetStateDateExpr(), CString(u"dr.dDate"));
}

} // namespace
