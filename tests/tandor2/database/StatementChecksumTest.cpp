// The statement checksum against checksums computed here with zlib's CRC-32, chained as stored
// checksums are: the first block seeded 0, each next one with the complement of the result before.

#include "tandor2/database/StatementChecksum.h"

#include "platform/base/datetime/DateLocale.h"
#include "tests/tandor2/database/StatementTablesFixture.h"

#include <zlib.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace {

struct Visit {
    int32_t item, client, count;
};

// The checksum a statement must get, stored as the server keeps it (a signed 32-bit number).
int32_t Expected(int32_t workPlace, int32_t w1, int32_t w2, int32_t w3, double date,
                 std::vector<Visit> visits) {
    unsigned char header[24] = {};
    const int32_t ints[4] = {workPlace, w1, w2, w3};
    std::memcpy(header, ints, 16); // the build machines are little-endian, as the stored form is
    std::memcpy(header + 16, &date, 8);
    uLong crc = crc32(0, header, sizeof header);
    if (visits.empty())
        visits.push_back({0, 0, 0});
    for (const Visit& v : visits) {
        unsigned char block[12];
        std::memcpy(block, &v, 12);
        crc = crc32(crc ^ 0xFFFFFFFFul, block, sizeof block);
    }
    return std::bit_cast<int32_t>(static_cast<uint32_t>(crc));
}

class StatementChecksumTest : public StatementTablesFixture {
protected:
    std::string Crc(int nRowID) {
        return Value(CString(u"SELECT nCrc FROM dailyreport WHERE ROWID=") +
                     CString::FromUtf8(std::to_string(nRowID)));
    }
};

TEST_F(StatementChecksumTest, ChecksumsMatchTheChainedCrcOfHeaderAndVisits) {
    Run(u"INSERT INTO dailyreport (ROWID,dDate,nWorkPlace,nWorker1,nWorker2,nWorker3) VALUES "
        u"(1,'2012-05-17',3,11,12,-1),(2,'2012-05-17',3,11,12,-1),(3,'2013-01-02',-1,-1,-1,-1),"
        u"(4,'2012-05-17',3,11,12,-1),(5,NULL,7,8,9,10)");
    // Inserted out of order: the checksum takes them by nItem, then NPP.
    Run(u"INSERT INTO dailyvisits (nReportID,nItem,nClientID,nCount,NPP) VALUES "
        u"(2,40,501,2,2),(2,30,502,1,1),(2,40,503,5,1),"
        u"(4,40,503,5,2),(4,30,502,1,1),(4,40,501,2,1),(5,-2,2000000000,-7,0)");
    RecordingProgress progress;
    EXPECT_EQ(BuildCRC(&progress, FALSE), 1);

    struct Case {
        int row;
        int32_t expected;
    };
    const Case cases[] = {
        {1, Expected(3, 11, 12, -1, 41046.0, {})}, // no visits: one block of zeros
        {2, Expected(3, 11, 12, -1, 41046.0, {{30, 502, 1}, {40, 503, 5}, {40, 501, 2}})},
        {3, Expected(-1, -1, -1, -1, 41276.0, {})},
        // The same visits with the NPP of the two nItem 40 rows swapped.
        {4, Expected(3, 11, 12, -1, 41046.0, {{30, 502, 1}, {40, 501, 2}, {40, 503, 5}})},
        {5, Expected(7, 8, 9, 10, 0.0, {{-2, 2000000000, -7}})}, // a NULL date counts 0.0
    };
    bool sawNegative = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(Crc(c.row), std::to_string(c.expected));
        sawNegative = sawNegative || c.expected < 0;
    }
    EXPECT_TRUE(sawNegative) << "no checksum with the top bit set among the cases";
    EXPECT_NE(Crc(2), Crc(4));
    EXPECT_EQ(progress.calls.front(), "begin:Проверка контрольных сумм:-1");
    EXPECT_EQ(progress.calls[1],
              "range:9:Расчет контрольных сумм"); // one row per visit, or per bare statement
    EXPECT_EQ(std::count(progress.calls.begin(), progress.calls.end(), "step"), 9);
    EXPECT_EQ(progress.calls.back(), "end:Ok");
}

TEST_F(StatementChecksumTest, TheDateCountsAlikeUnderEveryLocale) {
    Run(u"INSERT INTO dailyreport (ROWID,dDate,nWorkPlace) VALUES (1,'2012-05-17',1)");
    const std::string expected = std::to_string(Expected(1, -1, -1, -1, 41046.0, {}));
    for (LCID lcid : {LCID(0x0419), LCID(0x0409)}) {
        SCOPED_TRACE(lcid);
        platform::SetUserDefaultDateLcid(lcid);
        Run(u"UPDATE dailyreport SET nCrc=NULL");
        EXPECT_EQ(BuildCRC(nullptr, FALSE), 1);
        EXPECT_EQ(Crc(1), expected);
    }
    platform::SetUserDefaultDateLcid(0x0419);

    struct Case {
        const char16_t* text;
        double value;
    };
    const Case cases[] = {
        {u"2012-05-17", 41046.0}, {u"2012-05-17 18:00:00", 41046.75},
        {u"1899-12-30", 0.0},     {u"17.05.2012", 0.0},
        {u"05/17/2012", 0.0},     {u"17 мая 2012", 0.0},
        {u"0000-00-00", 0.0},     {u"", 0.0},
        {u"2012-02-30", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(StatementDateValue(c.text), c.value);
    }
}

TEST_F(StatementChecksumTest, OnlyMissingChecksumsOfTheChosenOrganisationsAreComputed) {
    Run(u"INSERT INTO dailyreport (ROWID,dDate,nWorkPlace,nRegionDataID,nCrc) VALUES "
        u"(1,'2012-05-17',1,0,NULL),(2,'2012-05-17',1,5,NULL),(3,'2012-05-17',1,0,77),(4,'2012-05-17',1,0,"
        u"0)");
    const std::string expected = std::to_string(Expected(1, -1, -1, -1, 41046.0, {}));
    EXPECT_EQ(BuildCRC(nullptr, FALSE), 1);
    EXPECT_EQ(Crc(1), expected);
    EXPECT_EQ(Crc(2), "NULL");   // another organisation's statement
    EXPECT_EQ(Crc(3), "77");     // kept, though it no longer matches the statement
    EXPECT_EQ(Crc(4), expected); // 0 means not computed yet
    EXPECT_EQ(BuildCRC(nullptr, TRUE), 1);
    EXPECT_EQ(Crc(2), expected);
    EXPECT_EQ(Crc(3), "77");
}

TEST_F(StatementChecksumTest, AnEmptyRegisterReportsOkWithoutARange) {
    RecordingProgress progress;
    EXPECT_EQ(BuildCRC(&progress, FALSE), 1);
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"begin:Проверка контрольных сумм:-1", "end:Ok"}));
}

TEST_F(StatementChecksumTest, AFailureIsReportedInsteadOfOk) {
    Run(u"INSERT INTO dailyreport (ROWID,dDate,nWorkPlace) VALUES (1,'2012-05-17',1),(2,'2012-05-18',1)");
    Run(u"CREATE TRIGGER no_second BEFORE UPDATE ON dailyreport FOR EACH ROW BEGIN IF NEW.ROWID=2 THEN "
        u"SIGNAL "
        u"SQLSTATE '45000' SET MESSAGE_TEXT='checksum refused'; END IF; END");
    RecordingProgress progress;
    EXPECT_EQ(BuildCRC(&progress, FALSE), 0);
    EXPECT_EQ(progress.calls.back().rfind("end:checksum refused", 0), 0u) << progress.calls.back();
    EXPECT_EQ(Crc(2), "NULL");
    app.ClearErrors();

    // A query that cannot run (the column is gone).
    Run(u"DROP TRIGGER no_second");
    Run(u"ALTER TABLE dailyreport DROP COLUMN nWorker3");
    progress.calls.clear();
    EXPECT_EQ(BuildCRC(&progress, FALSE), 0);
    ASSERT_EQ(progress.calls.size(), 2u);
    EXPECT_NE(progress.calls.back().find("nWorker3"), std::string::npos) << progress.calls.back();
    app.ClearErrors();
}

} // namespace
