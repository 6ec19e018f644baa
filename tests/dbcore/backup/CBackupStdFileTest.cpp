/*
 * Checks the check on table names, the text replacement helper and the three backup writers: XML
 * text, SQL text and the binary archive. The writers share one interface and one order of calls:
 * Open, nested BeginTag and EndTag with SimpleTag between them, records inside TData, then Close.
 * WriteTree sends the same tree through each of them, and the tests compare the bytes that reach
 * the disk. Archive bytes are put together from the support header's helpers and read back as raw
 * streams or through CxNdxFile.
 */
#include "dbcore/backup/CBackupStdFile.h"

#include "pelmarlib/app/CxNdxFile.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "tests/dbcore/backup/BackupFileTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>

namespace {

using namespace backuptest;
using namespace std::string_literals;
using testsupport::TempFolderFixture;

TEST(IsPlainTableNameTest, AcceptsOnlyPlainNamesOutsideTheKeptAsidePrefixes) {
    // The cases pin down the rule: ASCII letters, digits and underscores, no digit first, 1 to 64
    // characters. Only a full prefix is refused, so __backup_ with one underscore less passes, and
    // so does a prefix at the end of a name.
    const struct {
        const char* name;
        bool plain;
    } cases[] = {
        {"clients", true},
        {"Visit_2x9", true},
        {"Visit_2$x9", false},
        {"2visits", false},
        {"_2", true},
        {"a", true},
        {"", false},
        {"cli`ents", false},
        {"t;drop", false},
        {"t x", false},
        {"t.x", false},
        {"t-x", false},
        {"__backup__clients", false},
        {"__temporary__x", false},
        {"__backup_", true},
        {"x__backup__", true},
        {"\xD0\xBA\xD0\xBB", false}, // Cyrillic letters are not plain
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainTableName(c.name) != FALSE, c.plain) << c.name;
        EXPECT_EQ(IsPlainTableName(CString::FromUtf8(c.name).GetString()) != FALSE, c.plain) << c.name;
    }
    EXPECT_TRUE(IsPlainTableName(std::string(64, 'a').c_str()));
    EXPECT_FALSE(IsPlainTableName(std::string(65, 'a').c_str()));
    // The cast picks the narrow overload; a bare nullptr would fit both.
    EXPECT_FALSE(IsPlainTableName(static_cast<LPCSTR>(nullptr)));
    EXPECT_FALSE(IsPlainTableName(u"таблица"));
}

TEST(BackupTrHelperTest, FirstPairInTableOrderWinsAndRemapKeepsThePlace) {
    CBackupStdFile_CxStringTrHelperA table;
    table.Map("ab", "1").Map("a", "2").Map("b", "3");
    // At the first a, ab does not match and a gives 2; then ab gives 1, the space is kept and the
    // last b gives 3.
    EXPECT_STREQ(table.StrTr("aab b"), "21 3");
    table.Map("ab", "X"); // replaced in place: still tried before "a"
    EXPECT_STREQ(table.StrTr("ab"), "X");
    // Replacements are not scanned again.
    CBackupStdFile_CxStringTrHelperA chain;
    chain.Map("a", "b").Map("b", "c");
    EXPECT_STREQ(chain.StrTr("ab"), "bc");
    EXPECT_STREQ(chain.StrTr(""), "");
}

TEST(BackupTrHelperTest, SafeXmlHasTheNineCodes) {
    const struct {
        const char* from;
        const char* to;
    } codes[] = {{"<", "#1"},  {">", "#2"}, {"#", "#3"},  {"\n", "#6"}, {"\r", "#7"},
                 {"\t", "#8"}, {"'", "#9"}, {"\"", "#0"}, {"&", "#A"}};
    CBackupStdFile_CxStringTrHelperA_SafeXML safe;
    for (const auto& c : codes)
        EXPECT_STREQ(safe.StrTr(c.from), c.to) << c.from;
    // "#" itself is coded, so a coded text never reads as another one; other bytes stay.
    EXPECT_STREQ(safe.StrTr("#1 a;b\\ \xD0\x96"), "#31 a;b\\ \xD0\x96");
}

// Fixture with a temp folder, the attributes of two tables and WriteTree, which sends one fixed
// tree to whichever writer a test passes in.
class BackupWriterTest : public TempFolderFixture<> {
protected:
    static void Fill(CMapStringToString& map, std::initializer_list<std::pair<LPCTSTR, LPCTSTR>> entries) {
        for (const auto& [key, value] : entries)
            map.SetAt(key, value);
    }
    void SetUp() override {
        TempFolderFixture::SetUp();
        // ROWS and COLS of t1 match what WriteTree sends for it, one record of three values; t2
        // gets no record.
        Fill(m_t1, {{u"NAME", u"t1"}, {u"ROWS", u"1"}, {u"COLS", u"3"}});
        Fill(m_t2, {{u"NAME", u"t2"}, {u"ROWS", u"0"}, {u"COLS", u"1"}});
    }
    // The map's entries as the writers emit them, in the map's own order.
    static std::string XmlAttributes(const CMapStringToString& map) {
        // The map need not keep the order of insertion, so the expected text is built by walking
        // the same map the writer gets. Values go in uncoded, so this suits only maps without
        // characters the XML form codes.
        std::string out;
        POSITION pos = map.GetStartPosition();
        while (pos != nullptr) {
            CString key, value;
            map.GetNextAssoc(pos, key, value);
            out += " " + key.ToUtf8() + "='" + value.ToUtf8() + "'";
        }
        return out;
    }
    static std::string ArchiveAttributes(const CMapStringToString& map) {
        std::string out = Le32(uint32_t(map.GetCount()));
        POSITION pos = map.GetStartPosition();
        while (pos != nullptr) {
            CString key, value;
            map.GetNextAssoc(pos, key, value);
            out += ArchiveString(key.GetString()) + ArchiveString(value.GetString());
        }
        return out;
    }

    // Two tables, the second empty, one record with a present, an empty and a NULL value.
    static void WriteTree(CBackupStdFile& file, const CMapStringToString& t1, const CMapStringToString& t2) {
        // ASSERT macros need a void function and leave only that function, so callers wrap this
        // one in ASSERT_NO_FATAL_FAILURE to stop as well.
        CMapStringToString param;
        Fill(param, {{u"NAME", u"Version"}});
        ASSERT_TRUE(file.BeginTag(u"Header", nullptr, 1, -1));
        ASSERT_TRUE(file.SimpleTag(u"Parameter", &param, u"2.1"));
        ASSERT_TRUE(file.EndTag());
        ASSERT_TRUE(file.BeginTag(u"Data", nullptr, 1, 5));
        ASSERT_TRUE(file.BeginTag(u"Table", &t1, 0, -1));
        ASSERT_TRUE(file.SimpleTag(u"Create", nullptr, u"CREATE TABLE `t1` (a text)"));
        ASSERT_TRUE(file.BeginTag(u"TData", nullptr, 0, -1));
        ASSERT_TRUE(file.BeginRecord());
        // This value has characters that the XML coding and the SQL escaping treat differently.
        // The empty string and the null pointer after it must stay distinct in the output: ''
        // against NULL in the text forms.
        ASSERT_TRUE(file.AddRecordData("a'<\"#\\"));
        ASSERT_TRUE(file.AddRecordData(""));
        ASSERT_TRUE(file.AddRecordData(nullptr));
        ASSERT_TRUE(file.EndRecord());
        ASSERT_TRUE(file.EndTag());
        ASSERT_TRUE(file.EndTag());
        ASSERT_TRUE(file.BeginTag(u"Table", &t2, 0, -1));
        ASSERT_TRUE(file.SimpleTag(u"Create", nullptr, u"CREATE TABLE `t2` (b int)"));
        ASSERT_TRUE(file.BeginTag(u"TData", nullptr, 0, -1));
        ASSERT_TRUE(file.EndTag());
        ASSERT_TRUE(file.EndTag());
        ASSERT_TRUE(file.EndTag());
        // The six tags begun are ended by now; the outer XML element seen in the golden text is
        // the writer's own.
        file.Close();
    }

    CMapStringToString m_t1, m_t2;
};

TEST_F(BackupWriterTest, XmlTextOfTwoTablesIsGolden) {
    CXMLFile file;
    ASSERT_TRUE(file.Open(Path(u"b.xml"), 0));
    ASSERT_NO_FATAL_FAILURE(WriteTree(file, m_t1, m_t2));
    const std::string expected =
        "<XML><Header><Parameter NAME='Version'>2.1</Parameter></Header><Data><Table" + XmlAttributes(m_t1) +
        "><Create>CREATE TABLE `t1` (a text)</Create><TData><REC>'a#9#1#0#3\\','',NULL"
        "</REC></TData></Table><Table" +
        XmlAttributes(m_t2) +
        "><Create>CREATE TABLE `t2` (b int)</Create><TData></TData></Table></Data></XML>";
    EXPECT_EQ(Read("b.xml"), expected);
}

// A table's records reach the disk while they are written, not at the next tag or the close: the
// writer's memory stays flat whatever the table's size (both text forms).
TEST_F(BackupWriterTest, TextFormsWriteRecordsAsTheyCome) {
    for (LPCTSTR name : {u"grow.xml", u"grow.sql"}) {
        SCOPED_TRACE(CString(name).ToUtf8());
        std::unique_ptr<CBackupStdFile> file;
        if (CString(name).Right(3) == u"xml")
            file = std::make_unique<CXMLFile>();
        else
            file = std::make_unique<CSQLFile>();
        ASSERT_TRUE(file->Open(Path(name), 0));
        ASSERT_TRUE(file->BeginTag(u"Data", nullptr, 1, 5));
        ASSERT_TRUE(file->BeginTag(u"Table", &m_t1, 0, -1));
        ASSERT_TRUE(file->SimpleTag(u"Create", nullptr, u"CREATE TABLE `t1` (a text)"));
        ASSERT_TRUE(file->BeginTag(u"TData", nullptr, 0, -1));
        const std::string native = m_folder.Native(CString(name).ToUtf8());
        // Measures the file through the file system while the writer still has it open, so bytes
        // held in its buffer do not count; -1 means the file could not be examined.
        auto onDisk = [&] {
            struct stat st {};
            return ::stat(native.c_str(), &st) == 0 ? long(st.st_size) : -1L;
        };
        long last = onDisk();
        int nGrew = 0;
        // An XML record here takes 46 bytes (28 of value, two quotes, a comma, NULL and the REC
        // tags) and an SQL one more, so 1000 records fill the 10000-byte buffer several times
        // between two checks.
        for (int i = 0; i < 20000; ++i) {
            ASSERT_TRUE(file->BeginRecord());
            ASSERT_TRUE(file->AddRecordData("a value of some thirty bytes"));
            ASSERT_TRUE(file->AddRecordData(nullptr));
            ASSERT_TRUE(file->EndRecord());
            // Checks fall at i = 999, 1999 and so on to 19999, which makes 20, and the file must
            // have grown at each. At the first, the lower bound is 999 * 30 - 20000 = 9970 bytes.
            if (i % 1000 == 999) {
                const long now = onDisk();
                nGrew += now > last ? 1 : 0;
                // What waits in memory is never more than a little over the buffer's 10000 bytes.
                EXPECT_GT(now, long(i) * 30 - 20000);
                last = now;
            }
        }
        EXPECT_EQ(nGrew, 20);
        file->Close();
    }
}

TEST_F(BackupWriterTest, XmlCodesAttributeAndSimpleTagValues) {
    CXMLFile file;
    ASSERT_TRUE(file.Open(Path(u"v.xml"), 0));
    CMapStringToString attr;
    // In order the special characters become #9, #1, #2, #8, #7, #6 and #A, while the letters
    // between them are kept.
    Fill(attr, {{u"NAME", u"a'b<c>\t\r\n&"}});
    ASSERT_TRUE(file.BeginTag(u"Header", nullptr, 1, -1));
    ASSERT_TRUE(file.SimpleTag(u"Parameter", &attr, u"Дом \"#\" &\n"));
    ASSERT_TRUE(file.EndTag());
    file.Close();
    EXPECT_EQ(Read("v.xml"), "<XML><Header><Parameter NAME='a#9b#1c#2#8#7#6#A'>"
                             "\xD0\x94\xD0\xBE\xD0\xBC #0#3#0 #A#6</Parameter></Header></XML>");
}

TEST_F(BackupWriterTest, SqlTextOfTwoTablesIsGolden) {
    CSQLFile file;
    ASSERT_TRUE(file.Open(Path(u"b.sql"), 0));
    ASSERT_NO_FATAL_FAILURE(WriteTree(file, m_t1, m_t2));
    // Three things give SQL text: the header parameter as a comment line, the Create tag as a
    // statement, and a record as an INSERT. The INSERT names the table by the NAME attribute; the
    // empty table gets none.
    EXPECT_EQ(Read("b.sql"), "-- Version 2.1\r\n"
                             "CREATE TABLE `t1` (a text);\r\n"
                             "INSERT INTO `t1` values('a\\'<\\\"#\\\\','',NULL);\r\n"
                             "CREATE TABLE `t2` (b int);\r\n");
}

// The SQL text writes a value's bytes as they are but for a backslash before each backslash,
// double quote and apostrophe; a zero byte and a carriage return before a line feed, which the
// server's client would refuse or lose, are written "\\0" and "\\r".
TEST(SqlFileValueTest, EscapesOnlyWhatTheClientNeeds) {
    // The values are std::string because one holds a zero byte, where a plain C string would end;
    // the length is passed along for the same reason. A carriage return is rewritten only directly
    // before a line feed, so of two in a row the first stays raw.
    const struct {
        std::string value;
        const char* written;
    } cases[] = {
        {"plain", "'plain'"},
        {"", "''"},
        {"a\nb\tc\rd", "'a\nb\tc\rd'"},
        {"\\\"'", "'\\\\\\\"\\''"},
        {"x\r\ny\r", "'x\\r\ny\r'"},
        {"\r\r\n", "'\r\\r\n'"},
        {"z"s + '\0' + "\x1A\xD0\x94", "'z\\0\x1A\xD0\x94'"},
    };
    for (const auto& c : cases) {
        std::string out = "(";
        AppendSQLFileValue(out, c.value.data(), c.value.size());
        EXPECT_EQ(out, "("s + c.written) << c.written;
    }
    std::string out;
    // The null pointer decides, not the length 0: the empty value above gives two quotes.
    AppendSQLFileValue(out, nullptr, 0);
    EXPECT_EQ(out, "NULL");
}

TEST_F(BackupWriterTest, SqlFormFailsATableWithoutName) {
    CSQLFile file;
    ASSERT_TRUE(file.Open(Path(u"n.sql"), 0));
    CMapStringToString noName, emptyName;
    Fill(noName, {{u"ROWS", u"0"}});
    Fill(emptyName, {{u"NAME", u""}});
    // Three ways to lack a name: no attributes, no NAME among them, an empty NAME. Without one the
    // INSERT lines would have no table to name.
    EXPECT_FALSE(file.BeginTag(u"Table", nullptr, 0, -1));
    EXPECT_FALSE(file.BeginTag(u"Table", &noName, 0, -1));
    EXPECT_FALSE(file.BeginTag(u"Table", &emptyName, 0, -1));
}

TEST_F(BackupWriterTest, TextFormsArePrivateFiles) {
    for (LPCTSTR name : {u"p.xml", u"p.sql"}) {
        std::unique_ptr<CBackupStdFile> file;
        if (CString(name) == u"p.xml")
            file = std::make_unique<CXMLFile>();
        else
            file = std::make_unique<CSQLFile>();
        ASSERT_TRUE(file->Open(Path(name), 0));
        file->Close();
        struct stat st {};
        ASSERT_EQ(::stat(m_folder.Native(CString(name).ToUtf8()).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << CString(name).ToUtf8();
    }
}

TEST_F(BackupWriterTest, BinaryStreamsAreGolden) {
    {
        CNDXBackup file;
        ASSERT_TRUE(file.Open(Path(u"b.bkz2"), 0));
        ASSERT_NO_FATAL_FAILURE(WriteTree(file, m_t1, m_t2));
    }
    struct stat st {};
    ASSERT_EQ(::stat(m_folder.Native("b.bkz2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_EQ(RawStream(Path(u"b.bkz2"), u"iData"), std::string("\0\x02\0", 3));
    EXPECT_EQ(RawStream(Path(u"b.bkz2"), u"Header"),
              std::string(1, '\0') + kBegin + ArchiveString(u"Parameter") + Le32(1) + ArchiveString(u"NAME") +
                  ArchiveString(u"Version") + kValue + ArchiveString(u"2.1") + kEnd + kSectionEnd);

    // The Header stream starts with byte 0 and its content follows as written; Data starts with
    // byte 1 and holds packed blocks, so its content is read through CxNdxFile below.
    const std::string rawData = RawStream(Path(u"b.bkz2"), u"Data");
    ASSERT_FALSE(rawData.empty());
    EXPECT_EQ(rawData[0], '\x01');
    CxNdxFile ndx;
    ASSERT_TRUE(ndx.Open(Path(u"b.bkz2"), TRUE, FALSE));
    CFile* pBlock = ndx.OpenBlock(u"Data", FALSE, 0);
    ASSERT_NE(pBlock, nullptr);
    std::string data(4096, '\0');
    // The count from Read cuts the buffer to the real content, which has to fit in 4096 bytes for
    // the comparison to be complete.
    data.resize(pBlock->Read(data.data(), UINT(data.size())));
    ndx.CloseBlock();
    ndx.Close();
    const std::string value = "a'<\"#\\";
    // A value is byte 1, its length and its bytes, so the first is 1, then 6, then six characters;
    // the empty one is 1 and length 0; NULL is a single 0 byte. BeginRecord and EndRecord leave no
    // bytes of their own.
    EXPECT_EQ(data,
              kBegin + ArchiveString(u"Table") + ArchiveAttributes(m_t1) + kBegin + ArchiveString(u"Create") +
                  Le32(0) + kValue + ArchiveString(u"CREATE TABLE `t1` (a text)") + kEnd + kBegin +
                  ArchiveString(u"TData") + Le32(0) + "\x01" + Le32(uint32_t(value.size())) + value + "\x01" +
                  Le32(0) + std::string(1, '\0') + kEnd + kEnd + kBegin + ArchiveString(u"Table") +
                  ArchiveAttributes(m_t2) + kBegin + ArchiveString(u"Create") + Le32(0) + kValue +
                  ArchiveString(u"CREATE TABLE `t2` (b int)") + kEnd + kBegin + ArchiveString(u"TData") +
                  Le32(0) + kEnd + kEnd + kSectionEnd);
}

TEST_F(BackupWriterTest, BinaryStringLengthForms) {
    // These sit on both sides of the changes of form: up to 254 the length takes one byte, up to
    // 65533 two bytes after FF, and from 65534 four bytes after FF FF FF.
    const size_t lengths[] = {0, 254, 255, 65533, 65534, 70000};
    CNDXBackup file;
    ASSERT_TRUE(file.Open(Path(u"s.bkz2"), 0));
    ASSERT_TRUE(file.BeginTag(u"Header", nullptr, 1, -1));
    std::string expected(1, '\0');
    for (size_t n : lengths) {
        const std::u16string text(n, u'Ж');
        ASSERT_TRUE(file.SimpleTag(u"Parameter", nullptr, text.c_str()));
        expected += kBegin + ArchiveString(u"Parameter") + Le32(0) + kValue + ArchiveString(text) + kEnd;
    }
    ASSERT_TRUE(file.EndTag());
    file.Close();
    const std::string raw = RawStream(Path(u"s.bkz2"), u"Header");
    ASSERT_EQ(raw.size(), expected.size() + kSectionEnd.size());
    // EXPECT_TRUE keeps a mismatch from printing some 400,000 bytes.
    EXPECT_TRUE(raw == expected + kSectionEnd);
    // The length forms themselves, as the archive's reader of them depends on.
    EXPECT_EQ(ArchiveString(std::u16string(254, u'a')).substr(0, 4), "\xFF\xFE\xFF\xFE");
    EXPECT_EQ(ArchiveString(std::u16string(255, u'a')).substr(0, 6), "\xFF\xFE\xFF\xFF\xFF\x00"s);
    EXPECT_EQ(ArchiveString(std::u16string(65534, u'a')).substr(0, 10),
              "\xFF\xFE\xFF\xFF\xFF\xFF\xFE\xFF\x00\x00"s);
}

TEST_F(BackupWriterTest, BinaryDataBlocksAroundTheBlockSize) {
    // One value of n bytes makes n + 9 raw bytes: value header 5, section end 4.
    for (const UINT raw : {131072u, 131073u}) {
        const std::string name = "k" + std::to_string(raw) + ".bkz2";
        const CString path = Path(CString::FromUtf8(name));
        // For 131072 this is a value of 131063 characters, which fills one block to the last byte.
        const std::string value(raw - 9, 'v');
        {
            CNDXBackup file;
            ASSERT_TRUE(file.Open(path, 0));
            ASSERT_TRUE(file.BeginTag(u"Data", nullptr, 1, 9));
            ASSERT_TRUE(file.AddRecordData(value.c_str()));
            ASSERT_TRUE(file.EndTag());
            file.Close();
        }
        const std::string stored = RawStream(path, u"Data");
        ASSERT_GT(stored.size(), 9u);
        EXPECT_EQ(stored[0], '\x01');
        // Past the leading byte, a block is its packed length c and its raw length r, both four
        // bytes with the lowest first, then c bytes.
        size_t pos = 1;
        std::vector<UINT> rawLengths;
        for (;;) {
            ASSERT_LE(pos + 4, stored.size());
            const UINT c = UINT(BYTE(stored[pos])) | UINT(BYTE(stored[pos + 1])) << 8 |
                           UINT(BYTE(stored[pos + 2])) << 16 | UINT(BYTE(stored[pos + 3])) << 24;
            // A packed length of 0 is the end marker. pos stays on it, so four marker bytes and
            // four of CRC remain after the loop.
            if (c == 0)
                break;
            const UINT r = UINT(BYTE(stored[pos + 4])) | UINT(BYTE(stored[pos + 5])) << 8 |
                           UINT(BYTE(stored[pos + 6])) << 16 | UINT(BYTE(stored[pos + 7])) << 24;
            rawLengths.push_back(r);
            pos += 8 + c;
        }
        // The end marker, then the CRC (which readers do not check).
        EXPECT_EQ(stored.size(), pos + 8) << raw;
        // A full block brings no empty one after it; a single byte more starts a second block of
        // raw length 1.
        if (raw == 131072u)
            EXPECT_EQ(rawLengths, std::vector<UINT>{131072u});
        else
            EXPECT_EQ(rawLengths, (std::vector<UINT>{131072u, 1u}));
    }
}

TEST_F(BackupWriterTest, BinaryCreateFailsWhenTheFileExists) {
    Write("e.bkz2", "x");
    CNDXBackup file;
    EXPECT_FALSE(file.Open(Path(u"e.bkz2"), 0));
    EXPECT_EQ(Read("e.bkz2"), "x");
}

} // namespace
