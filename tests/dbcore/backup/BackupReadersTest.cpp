/*
 * Checks that backup files in the binary and XML forms are read back exactly, and that damaged or
 * inconsistent ones are refused with a warning. Byte strings and XML texts are built by hand,
 * written to a temporary folder, and read through StreamReadSection, which drives a receiver that
 * logs what it is handed. The receiver calls back into the same reader at "TData", so the claims
 * of the "Table" tag must be taken before the records are read. The round trips need a server:
 * they write four tables, drop them, load them again and compare checksums, also for the SQL text
 * form.
 */
#include "dbcore/backup/CBackupStdFile.h"

#include "pelmarlib/app/CxNdxFile.h"
#include "pelmarlib/core/CSSFile.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/storage/COleStreamFile.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/dbcore/backup/BackupFileTestSupport.h"
#include "tests/support/PeakGrowth.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace backuptest;
using namespace std::string_literals;
using testsupport::TempFolderFixture;

// A receiver like the restore's: takes a table's claims from its "Table" tag, reads the records at
// "TData", and logs every statement (running it when it has a connection).
class TestReceiver : public CBackupStreamReceiver {
public:
    explicit TestReceiver(CBackupStdFile& file, CxSQL* pSQL = nullptr) : m_file(file), m_pSQL(pSQL) {}

    // The claims go into the SRD that is later handed to StreamReadData, so the reader can compare
    // them with the records it finds.
    STREAM_READ_RESULT OnStreamRead_OpenTag(SRD* pSRD, LPCTSTR pszTag,
                                            CMapStringToString* pAttributes) override {
        CString tag(pszTag);
        tag.MakeUpper();
        if (tag == u"TABLE") {
            CString name, rows, cols;
            pAttributes->Lookup(u"NAME", name);
            pAttributes->Lookup(u"ROWS", rows);
            pAttributes->Lookup(u"COLS", cols);
            pSRD->sTable = name;
            // A claim that is absent becomes -1, which keeps it apart from a table that claims 0
            // rows. The text "-1" gives the same number, as in the "negative rows" case below.
            pSRD->nRows = rows.IsEmpty() ? -1 : std::stoll(rows.ToUtf8());
            pSRD->nCols = cols.IsEmpty() ? -1 : std::stoi(cols.ToUtf8());
        } else if (tag == u"TDATA") {
            // The records are consumed inside this callback: StreamReadData reports back through
            // the statement, rows and step methods before it returns. Its failure becomes srrStop,
            // which ends the section.
            return m_file.StreamReadData(pSRD) ? srrContinue : srrStop;
        }
        return srrContinue;
    }
    STREAM_READ_RESULT OnStreamRead_Data(SRD*, LPCTSTR pszTag, LPCTSTR pszText,
                                         CMapStringToString* pAttributes) override {
        CString tag(pszTag), name;
        tag.MakeUpper();
        // The table has to exist before its records arrive, so a CREATE that the server rejects
        // stops the reading. Without a connection the text is ignored, which lets the crafted
        // files carry a dummy statement.
        if (tag == u"CREATE" && m_pSQL != nullptr && !m_pSQL->Query(pszText).isValid())
            return srrStop;
        // Parameters are kept as "name=value", and one without a NAME attribute is left out of the
        // log without an error.
        if (tag == u"PARAMETER" && pAttributes->Lookup(u"NAME", name))
            m_header.push_back(name.ToUtf8() + "=" + CString(pszText).ToUtf8());
        return srrContinue;
    }
    STREAM_READ_RESULT OnStreamRead_CloseTag(SRD*, LPCTSTR, CMapStringToString*) override {
        return srrContinue;
    }
    void OnStreamRead_Step() override { ++m_nSteps; }
    void OnStreamRead_Warning(LPCWSTR pszText) override { m_warnings.push_back(CString(pszText).ToUtf8()); }
    // The statement is logged before it is run, so a failing one still shows in m_statements. With
    // no connection each statement counts as a success, and a refusal must then come from the
    // reader itself.
    int OnStreamRead_Statement(const std::string& statement) override {
        m_statements.emplace_back(statement);
        return m_pSQL == nullptr || m_pSQL->QueryBytes(statement).isValid();
    }
    // Rows are offered only when the test asks for them and the connection can load them;
    // otherwise the records are expected as INSERT statements.
    bool CanStreamReadRows(const SRD*) override {
        return m_bRows && m_pSQL != nullptr && m_pSQL->CanLoadRows();
    }
    // The call is counted before its result is known, so m_nLoads counts attempts, not successful
    // loads.
    int OnStreamRead_Rows(const SRD* pSRD, std::string& rows, ULONGLONG nRows) override {
        ++m_nLoads;
        return m_pSQL->LoadRows(pSRD->sTable, rows, nRows);
    }

    std::vector<std::string> m_statements, m_warnings, m_header;
    int m_nSteps = 0;
    bool m_bRows = false; // the records as LOAD DATA rows
    int m_nLoads = 0;

private:
    // Held by reference, so the file object must outlive the receiver. It must also be the very
    // object whose section is being read, since OnStreamRead_OpenTag continues reading from it.
    CBackupStdFile& m_file;
    CxSQL* m_pSQL;
};

// Returns the reader's own result, which the tests expect to be 1 for a section read to its end
// and 0 for a refused or missing one. The state is 1 only for the exact spelling "Data"; a section
// asked for as "data" is read with state 0.
int ReadSection(CBackupStdFile& file, TestReceiver& receiver, LPCTSTR pszSection) {
    SRD srd;
    srd.pReceiver = &receiver;
    srd.nState = CString(pszSection) == u"Data" ? 1 : 0;
    return file.StreamReadSection(pszSection, &srd);
}

// A compound file whose "Data" archive holds exactly the given bytes (compressed at level 5).
void WriteBinary(const CString& path, const std::string& data) {
    // The assertions here leave only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to keep from testing a file that was not written.
    CxNdxFile ndx;
    ASSERT_TRUE(ndx.Open(path, FALSE, FALSE));
    CArchive* pArchive = ndx.OpenArchive(u"Data", FALSE, TRUE, 5);
    ASSERT_NE(pArchive, nullptr);
    pArchive->Write(data.data(), UINT(data.size()));
    // The archive is closed before its container, and the result is checked because buffered data
    // may be written only at this point.
    ASSERT_TRUE(ndx.CloseArchive());
    ndx.Close();
}

std::string Attribute(const std::u16string& name, const std::u16string& value) {
    return ArchiveString(name) + ArchiveString(value);
}

// One table in the archive form: its tags and its records (already in record-value form).
std::string BinaryTable(const std::u16string& name, const std::u16string& rows, const std::u16string& cols,
                        const std::string& records) {
    // The number after a tag name is its attribute count, so 3 must match the three attributes
    // that follow. The two closing codes end "TData" and then "Table". No section end is added, so
    // that a test can append another table or leave the end out.
    return kBegin + ArchiveString(u"Table") + Le32(3) + Attribute(u"NAME", name) + Attribute(u"ROWS", rows) +
           Attribute(u"COLS", cols) + kBegin + ArchiveString(u"Create") + Le32(0) + kValue +
           ArchiveString(u"CREATE TABLE x (a int)") + kEnd + kBegin + ArchiveString(u"TData") + Le32(0) +
           records + kEnd + kEnd;
}

// A value that is present has flag 1, a 32-bit length and its bytes: Value("1") is 01, 01 00 00
// 00, 31. A NULL is the flag 0 alone, with no length after it.
std::string Value(const std::string& bytes) {
    return "\x01" + Le32(uint32_t(bytes.size())) + bytes;
}

class BackupReaderFileTest : public TempFolderFixture<> {};

// Files that must fail cleanly: each after a good first table, whose statement is the only one sent.
TEST_F(BackupReaderFileTest, CraftedBinaryFilesFailBeforeTheirStatements) {
    // The good table proves that reading had begun properly: its statement must be sent, and
    // whatever follows it must cause the failure.
    const std::string good = BinaryTable(u"ok", u"1", u"1", Value("1"));
    const std::string kGoodStatement = "INSERT INTO `ok` values('1')";
    // Each tail breaks one rule: a known code, 1 or more columns up to a limit, a row count equal
    // to the records, a plain table name, lengths and counts that can be real, or a proper end.
    // With ROWS 3 and two records, for instance, the two records must not be sent.
    const struct {
        const char* label;
        std::string tail;
    } cases[] = {
        {"wrong code", Le32(0x11111111)},
        {"cols 0", BinaryTable(u"t", u"1", u"0", Value("1"))},
        {"cols 5000", BinaryTable(u"t", u"1", u"5000", Value("1"))},
        {"rows above the records", BinaryTable(u"t", u"3", u"1", Value("1") + Value("2")) + kSectionEnd},
        {"rows below the records", BinaryTable(u"t", u"1", u"1", Value("1") + Value("2")) + kSectionEnd},
        {"negative rows", BinaryTable(u"t", u"-1", u"1", "") + kSectionEnd},
        {"name with a backquote", BinaryTable(u"t`x", u"1", u"1", Value("1")) + kSectionEnd},
        {"name with a semicolon", BinaryTable(u"t;x", u"1", u"1", Value("1")) + kSectionEnd},
        {"name with a blank", BinaryTable(u"t x", u"1", u"1", Value("1")) + kSectionEnd},
        {"kept-aside name", BinaryTable(u"__backup__t", u"1", u"1", Value("1")) + kSectionEnd},
        {"string length 2^31", kBegin + "\xFF\xFE\xFF\xFF\xFF\xFF\xFF"s + Le32(0x80000000u) + "ab"},
        {"attribute count 2^31", kBegin + ArchiveString(u"Table") + Le32(0x80000000u) + kEnd},
        {"attribute count 2^31-1", kBegin + ArchiveString(u"Table") + Le32(0x7FFFFFFFu) + kEnd},
        {"value length 2^31-1",
         BinaryTable(u"t", u"1", u"1", "\x01" + Le32(0x7FFFFFFFu) + "abc").substr(0, 200) + kSectionEnd},
        {"value flag 7", BinaryTable(u"t", u"1", u"1", "\x07" + Le32(1) + "a") + kSectionEnd},
        {"no section end", ""},
        {"deep nesting",
         [] {
             std::string s;
             // One hundred tags are opened and none is closed, so the refusal may come from the
             // depth or from the data running out.
             for (int i = 0; i < 100; ++i)
                 s += kBegin + ArchiveString(u"A") + Le32(0);
             return s;
         }()},
    };
    for (const auto& c : cases) {
        const CString path = Path(CString::FromUtf8(std::string(c.label) + ".bkz2"));
        ASSERT_NO_FATAL_FAILURE(WriteBinary(path, good + c.tail));
        CNDXBackup file;
        // Opening succeeds even for these files, because the damage lies inside the section and
        // shows only when that is read.
        ASSERT_TRUE(file.Open(path, 1)) << c.label;
        TestReceiver receiver(file);
        EXPECT_EQ(ReadSection(file, receiver, u"Data"), 0) << c.label;
        // Comparing the whole list checks both sides at once: the first table's statement was
        // sent, and nothing of the second table was.
        EXPECT_EQ(receiver.m_statements, std::vector<std::string>{kGoodStatement}) << c.label;
        EXPECT_FALSE(receiver.m_warnings.empty()) << c.label;
    }
}

TEST_F(BackupReaderFileTest, BinaryReadsUntaggedEightBitStrings) {
    // "Table" and its attributes without the Unicode tag: the lengths alone, 8-bit characters.
    auto narrow = [](const std::string& s) { return std::string(1, char(s.size())) + s; };
    // The attribute names are in mixed case while the receiver looks up "NAME" and "COLS", so the
    // reader has to deliver them in a form that matches. The s suffix on the zero byte is needed:
    // as a plain C string it would add nothing, and the NULL value would vanish.
    const std::string data = kBegin + narrow("Table") + Le32(3) + narrow("name") + narrow("t") +
                             narrow("ROWS") + narrow("1") + narrow("cols") + narrow("2") + kBegin +
                             narrow("TData") + Le32(0) + Value("a") + "\x00"s + kEnd + kEnd + kSectionEnd;
    ASSERT_NO_FATAL_FAILURE(WriteBinary(Path(u"n.bkz2"), data));
    CNDXBackup file;
    ASSERT_TRUE(file.Open(Path(u"n.bkz2"), 1));
    TestReceiver receiver(file);
    EXPECT_EQ(ReadSection(file, receiver, u"Data"), 1);
    EXPECT_EQ(receiver.m_statements, std::vector<std::string>{"INSERT INTO `t` values('a',NULL)"});
    EXPECT_EQ(receiver.m_nSteps, 1);
}

TEST_F(BackupReaderFileTest, BinaryDataCutAtEveryBlockBoundaryFails) {
    // A table whose records span several compressed blocks.
    std::string records;
    // Varying numbers and letters make about 113 bytes a record, some 450 KB in all, which is
    // enough for several blocks even after compression.
    for (int i = 0; i < 4000; ++i)
        records += Value(std::to_string(i * 7919) + std::string(100, char('a' + i % 26)));
    ASSERT_NO_FATAL_FAILURE(
        WriteBinary(Path(u"whole.bkz2"), BinaryTable(u"t", u"4000", u"1", records) + kSectionEnd));
    // The stored bytes are taken, not the unpacked ones, because the cuts must fall between
    // compressed blocks.
    const std::string stored = RawStream(Path(u"whole.bkz2"), u"Data");
    std::vector<size_t> boundaries; // after the flag byte, then after each block
    // A block starts with 8 bytes, the first four being its compressed size, low byte first. From
    // position 1, a size of 1000 leads to 1 + 8 + 1000 = 1009. A size of 0 is the end marker,
    // whose position is recorded too before the loop ends.
    for (size_t pos = 1;;) {
        boundaries.push_back(pos);
        const UINT c = UINT(BYTE(stored[pos])) | UINT(BYTE(stored[pos + 1])) << 8 |
                       UINT(BYTE(stored[pos + 2])) << 16 | UINT(BYTE(stored[pos + 3])) << 24;
        if (c == 0)
            break;
        pos += 8 + c;
    }
    // Blocks are one fewer than boundaries, so four boundaries mean at least three blocks, and the
    // cuts include some in the middle of the data.
    ASSERT_GE(boundaries.size(), 4u);
    boundaries.pop_back(); // the whole stream up to its end marker reads
    // Each remaining cut loses at least the last block, while the blocks before it stay whole. The
    // reader therefore has to notice that data is missing rather than that a block is damaged. The
    // first cut keeps nothing but the flag byte.
    for (size_t cut : boundaries) {
        const CString path = Path(CString::FromUtf8("cut" + std::to_string(cut) + ".bkz2"));
        {
            // The container is built stream by stream so that the cut bytes are stored unchanged,
            // without an archive adding its own ending. The enclosing block destroys it before the
            // reader opens the same path.
            CSSFile ss;
            const DWORD kCreate = CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate;
            ASSERT_TRUE(ss.CreateSSFile(path, kCreate));
            COleStreamFile version, data;
            ASSERT_TRUE(ss.CreateStream(u"iData", version, kCreate));
            // The length is passed explicitly because the bytes include zeros, at which a string
            // function would stop.
            version.Write("\0\x02\0", 3);
            version.Close();
            ASSERT_TRUE(ss.CreateStream(u"Data", data, kCreate));
            data.Write(stored.data(), UINT(cut));
            data.Close();
        }
        CNDXBackup file;
        ASSERT_TRUE(file.Open(path, 1));
        TestReceiver receiver(file);
        EXPECT_EQ(ReadSection(file, receiver, u"Data"), 0) << cut;
        // No statement may go out for a table whose records break off, even though thousands of
        // them may have been read by then.
        EXPECT_TRUE(receiver.m_statements.empty()) << cut;
        EXPECT_FALSE(receiver.m_warnings.empty()) << cut;
    }
}

std::string XmlTable(const std::string& name, const std::string& rows, const std::string& cols,
                     const std::string& records) {
    // Nothing is escaped here, so a test can put raw characters into names and records. A record
    // is a list of SQL literals without its parentheses.
    return "<Table NAME='" + name + "' ROWS='" + rows + "' COLS='" + cols +
           "'><Create>CREATE TABLE x (a int)</Create><TData>" + records + "</TData></Table>";
}

TEST_F(BackupReaderFileTest, CraftedXmlFilesFailBeforeTheirStatements) {
    const std::string good = XmlTable("ok", "1", "2", "<REC>'1',NULL</REC>");
    const std::string kGoodStatement = "INSERT INTO `ok` values('1',NULL)";
    // Record text ends up inside a statement, so it has to be exactly COLS items, each a quoted
    // string or the word NULL in capitals. Taken over unchecked, '1'),('2','3' would become two
    // rows: values('1'),('2','3').
    const struct {
        const char* label;
        std::string table;
    } cases[] = {
        {"one value more", XmlTable("t", "1", "2", "<REC>'1','2','3'</REC>")},
        {"one value fewer", XmlTable("t", "1", "2", "<REC>'1'</REC>")},
        {"rows out of quotes", XmlTable("t", "1", "2", "<REC>'1'),('2','3'</REC>")},
        {"bare number", XmlTable("t", "1", "2", "<REC>1),(2</REC>")},
        {"a call", XmlTable("t", "1", "2", "<REC>SLEEP(5),NULL</REC>")},
        {"NULL spelled otherwise", XmlTable("t", "1", "2", "<REC>null,NULL</REC>")},
        {"rows above the records", XmlTable("t", "2", "2", "<REC>'1',NULL</REC>")},
        {"rows below the records", XmlTable("t", "1", "2", "<REC>'1',NULL</REC><REC>'2',NULL</REC>")},
        {"cols 0", XmlTable("t", "1", "0", "<REC></REC>")},
        {"cols 5000", XmlTable("t", "1", "5000", "<REC>'1'</REC>")},
        {"name with a backquote", XmlTable("t`x", "1", "2", "<REC>'1',NULL</REC>")},
        {"name with a semicolon", XmlTable("t;x", "1", "2", "<REC>'1',NULL</REC>")},
        {"name with a blank", XmlTable("t x", "1", "2", "<REC>'1',NULL</REC>")},
        {"raw tag in a value", XmlTable("t", "1", "2", "<REC>'a<b',NULL</REC>")},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.label) + ".xml";
        // The good table and the crafted one share one Data section, so a failure in the second
        // must not take back the statement of the first.
        Write(name, "<XML><Data>" + good + c.table + "</Data></XML>");
        CXMLFile file;
        ASSERT_TRUE(file.Open(Path(CString::FromUtf8(name)), 1)) << c.label;
        TestReceiver receiver(file);
        EXPECT_EQ(ReadSection(file, receiver, u"Data"), 0) << c.label;
        EXPECT_EQ(receiver.m_statements, std::vector<std::string>{kGoodStatement}) << c.label;
        EXPECT_FALSE(receiver.m_warnings.empty()) << c.label;
    }
}

TEST_F(BackupReaderFileTest, XmlSectionsInAnyOrderAndMalformedText) {
    Write("h.xml", "<XML><Header><Parameter NAME='Ver#3sion'>2#61</Parameter></Header><Data>" +
                       XmlTable("t", "0", "1", "") + "</Data></XML>");
    CXMLFile file;
    ASSERT_TRUE(file.Open(Path(u"h.xml"), 1));
    TestReceiver receiver(file);
    // Data is asked for before Header, though it comes later in the file, and in lower case:
    // sections are found by name whatever the order or letter case.
    EXPECT_EQ(ReadSection(file, receiver, u"data"), 1);
    EXPECT_EQ(ReadSection(file, receiver, u"Header"), 1);
    // A # and one digit stand for a character, in attributes and in text alike: #3 gives # and #6
    // gives a line break. "2#61" is therefore 2, a line break and 1, not a code 61.
    EXPECT_EQ(receiver.m_header, std::vector<std::string>{"Ver#sion=2\n1"});
    EXPECT_TRUE(receiver.m_statements.empty());
    // A section that is not there gives 0, the same result as a damaged one.
    EXPECT_EQ(ReadSection(file, receiver, u"Missing"), 0);

    const struct {
        const char* label;
        const char* text;
    } malformed[] = {
        {"text first", "x<XML></XML>"},
        {"unclosed", "<XML><Data><Table>"},
        {"mismatched close", "<XML><Data></Table></Data></XML>"},
        {"unquoted attribute", "<XML><Data><Table NAME=t></Table></Data></XML>"},
        {"empty", ""},
    };
    for (const auto& m : malformed) {
        Write("m.xml", m.text);
        CXMLFile bad;
        // Even an empty or malformed text opens; the error appears only when a section is read.
        ASSERT_TRUE(bad.Open(Path(u"m.xml"), 1));
        TestReceiver r(bad);
        EXPECT_EQ(ReadSection(bad, r, u"Data"), 0) << m.label;
    }
}

// A name of each kind at its bound reads; one character more is refused with "Файл испорчен" at its
// length, before it is read; so is a header value past its bound and a tag with too many attributes.
TEST_F(BackupReaderFileTest, NamesAndValuesPastTheirBoundAreRefusedAtTheirLength) {
    // The bound is 64 characters. Testing 64 and 65 side by side pins it from both sides, so a
    // limit moved by one in either direction fails.
    const std::u16string at(64, u'n'), past(65, u'n');
    // The attribute count is 4 here: the three claims and the one whose name is tested. The tested
    // tag is an empty one inside "Table", ahead of "TData", so its refusal comes before any record
    // is read.
    auto binaryTable = [](const std::u16string& tag, const std::u16string& key, const std::u16string& name) {
        return kBegin + ArchiveString(u"Table") + Le32(4) + Attribute(u"NAME", name) +
               Attribute(u"ROWS", u"1") + Attribute(u"COLS", u"1") + Attribute(key, u"x") + kBegin +
               ArchiveString(tag) + Le32(0) + kEnd + kBegin + ArchiveString(u"TData") + Le32(0) + Value("1") +
               kEnd + kEnd + kSectionEnd;
    };
    auto xmlTable = [](const std::u16string& tag, const std::u16string& key, const std::u16string& name) {
        const std::string t = CString(tag.c_str()).ToUtf8();
        return "<XML><Data><Table NAME='" + CString(name.c_str()).ToUtf8() + "' ROWS='1' COLS='1' " +
               CString(key.c_str()).ToUtf8() + "='x'><" + t + "></" + t +
               "><TData><REC>'1'</REC></TData></Table>" + "</Data></XML>";
    };
    const struct {
        const char* label;
        std::u16string tag, key, name;
        bool bRead;
    } cases[] = {
        {"all at their bound", at, at, at, true},
        {"a table name past", u"Extra", u"K", past, false},
        {"a tag name past", past, u"K", u"t", false},
        {"an attribute name past", u"Extra", past, u"t", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both forms carry the same table, so the two readers are held to the same bounds.
        for (bool bXML : {false, true}) {
            SCOPED_TRACE(bXML ? "xml" : "binary");
            const CString path = Path(bXML ? u"n.xml" : u"n.bkz2");
            std::unique_ptr<CBackupStdFile> file;
            if (bXML) {
                Write("n.xml", xmlTable(c.tag, c.key, c.name));
                file = std::make_unique<CXMLFile>();
            } else {
                // The cases share one file name, so the file of the case before is removed first.
                // The result is ignored because the first case has none to remove.
                std::remove((m_native + "/n.bkz2").c_str());
                ASSERT_NO_FATAL_FAILURE(WriteBinary(path, binaryTable(c.tag, c.key, c.name)));
                file = std::make_unique<CNDXBackup>();
            }
            ASSERT_TRUE(file->Open(path, 1));
            TestReceiver receiver(*file);
            EXPECT_EQ(ReadSection(*file, receiver, u"Data"), c.bRead ? 1 : 0);
            EXPECT_EQ(receiver.m_statements.size(), c.bRead ? 1u : 0u);
            if (!c.bRead) {
                ASSERT_FALSE(receiver.m_warnings.empty());
                // The first warning has to be exactly this text, so a case refused for some other
                // reason does not pass unnoticed.
                EXPECT_EQ(receiver.m_warnings[0], "Файл испорчен");
            }
        }
    }

    // A header value: its bound reads, past it the section is refused; so is a seventeenth attribute.
    std::string attributes;
    // The names A0 to A16 are all different, which makes 17 attributes and not one that is
    // repeated.
    for (int i = 0; i < 17; ++i)
        attributes += " A" + std::to_string(i) + "='1'";
    const struct {
        const char* label;
        std::string xml;
        bool bRead;
    } headers[] = {
        {"a value at its bound",
         "<XML><Header><Parameter NAME='v'>" + std::string(4096, 'v') + "</Parameter></Header></XML>", true},
        {"a value past",
         "<XML><Header><Parameter NAME='v'>" + std::string(4097, 'v') + "</Parameter></Header></XML>", false},
        {"17 attributes", "<XML><Header><Parameter" + attributes + ">1</Parameter></Header></XML>", false},
    };
    for (const auto& h : headers) {
        SCOPED_TRACE(h.label);
        Write("h.xml", h.xml);
        CXMLFile file;
        ASSERT_TRUE(file.Open(Path(u"h.xml"), 1));
        TestReceiver receiver(file);
        EXPECT_EQ(ReadSection(file, receiver, u"Header"), h.bRead ? 1 : 0);
        EXPECT_EQ(receiver.m_header.size(), h.bRead ? 1u : 0u);
    }
    const std::string binaryHeader = kBegin + ArchiveString(u"Parameter") + Le32(1) +
                                     Attribute(u"NAME", u"v") + kValue +
                                     ArchiveString(std::u16string(4097, u'v')) + kEnd + kSectionEnd;
    {
        CxNdxFile ndx;
        ASSERT_TRUE(ndx.Open(Path(u"h.bkz2"), FALSE, FALSE));
        // WriteBinary fills only "Data", so the header section is written here directly, with
        // compression arguments of FALSE and 0.
        CArchive* pArchive = ndx.OpenArchive(u"Header", FALSE, FALSE, 0);
        ASSERT_NE(pArchive, nullptr);
        pArchive->Write(binaryHeader.data(), UINT(binaryHeader.size()));
        ASSERT_TRUE(ndx.CloseArchive());
        ndx.Close();
    }
    CNDXBackup file;
    ASSERT_TRUE(file.Open(Path(u"h.bkz2"), 1));
    TestReceiver receiver(file);
    EXPECT_EQ(ReadSection(file, receiver, u"Header"), 0);
    EXPECT_TRUE(receiver.m_header.empty());
    ASSERT_FALSE(receiver.m_warnings.empty());
    EXPECT_EQ(receiver.m_warnings[0], "Файл испорчен");
}

// A name whose characters are all in the file (40 MB of UTF-16 that compress to a few kilobytes) is
// refused at its length: the reader's memory grows by far less than the name.
TEST_F(BackupReaderFileTest, ALongNameThatTheFileHoldsIsRefusedWithoutBeingRead) {
    if (testsupport::RanAgainWithoutQuarantine())
        return;
    // This is 20,971,520 characters, or 41,943,040 bytes in UTF-16, so the loop below writes the 1
    // MB chunk 40 times.
    constexpr uint32_t kChars = 20u << 20;
    {
        CxNdxFile ndx;
        ASSERT_TRUE(ndx.Open(Path(u"long.bkz2"), FALSE, FALSE));
        CArchive* pArchive = ndx.OpenArchive(u"Data", FALSE, TRUE, 1);
        ASSERT_NE(pArchive, nullptr);
        // After the Unicode tag, FF and then FF FF announce a 32-bit length. That length is
        // truthful, so the name cannot be refused for running past the end of the file.
        const std::string head = kBegin + "\xFF\xFE\xFF\xFF\xFF\xFF"s + Le32(kChars);
        pArchive->Write(head.data(), UINT(head.size()));
        const std::string zeros(1 << 20, 'a');
        for (uint32_t n = 0; n < kChars * 2; n += uint32_t(zeros.size()))
            pArchive->Write(zeros.data(), UINT(zeros.size()));
        // The attribute count, the closing code and the section end complete the tag, which leaves
        // the length of its name as the only thing to refuse.
        const std::string tail = Le32(0) + kEnd + kSectionEnd;
        pArchive->Write(tail.data(), UINT(tail.size()));
        ASSERT_TRUE(ndx.CloseArchive());
        ndx.Close();
    }
    Write("long.xml", "<XML><Data><" + std::string(kChars, 'T') + "></Data></XML>");
    for (const CString& path : {Path(u"long.bkz2"), Path(u"long.xml")}) {
        SCOPED_TRACE(path.ToUtf8());
        std::unique_ptr<CBackupStdFile> file;
        if (path.Right(4) == u".xml")
            file = std::make_unique<CXMLFile>();
        else
            file = std::make_unique<CNDXBackup>();
        ASSERT_TRUE(file->Open(path, 1));
        TestReceiver receiver(*file);
        // Measuring starts after the file is open and the receiver exists, so only the memory
        // taken while reading counts.
        const testsupport::PeakGrowth peak;
        EXPECT_EQ(ReadSection(*file, receiver, u"Data"), 0);
        const long long nGrowth = peak.Bytes();
        // With no warnings an empty string is compared, so the test reports a failure instead of
        // reading past the end of the vector.
        EXPECT_EQ(receiver.m_warnings.empty() ? std::string() : receiver.m_warnings[0], "Файл испорчен");
        // A negative figure is not held to the bound. Otherwise the limit is 8,388,608 bytes, well
        // below the 40 MB name of the binary file and the 20 MB name of the XML one.
        if (nGrowth >= 0) {
            EXPECT_LT(nGrowth, 8 << 20);
        }
    }
}

// ---- round trips through a server

class BackupRoundTripTest : public TempFolderFixture<SQLFixture> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        // Without a server connection the test is skipped before any table is made.
        if (!IsOpen())
            GTEST_SKIP();
        Exec(
            "CREATE TABLE empty_t (id int primary key, s varchar(10)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
        Exec("CREATE TABLE mixed (id int primary key, s text NULL, n int NULL) ENGINE=InnoDB DEFAULT "
             "CHARSET=utf8mb4");
        Exec("INSERT INTO mixed VALUES (1, NULL, NULL), (2, '', 0), (3, 'Клиент ёЖ', -5), "
             "(4, '<>#\\n\\r\\t\\'\"&', 7), (5, 'a\\\\b\\\\\\\\c\\\\', NULL), (6, '#1#3#A', 1)");
        // What the LOAD DATA form escapes, and bytes that are no text.
        Exec("INSERT INTO mixed VALUES (7, CONCAT('x', CHAR(0), 'y\\\\N\\t'), 3), (8, '\\\\N', NULL), (9, "
             "'\\n', 9)");
        // Line breaks of both kinds and alone, a tab, the escaped characters and the end-of-file byte.
        Exec("INSERT INTO mixed VALUES (10, CONCAT('a', CHAR(13), CHAR(10), 'b', CHAR(10), 'c', CHAR(13), "
             "'d\\t\\\\\\'\"', "
             "CHAR(26), CHAR(13)), 10)");
        // A blob must return byte for byte. Row 1 contains a zero byte, \N, a line break, a tab
        // and a final backslash; row 2 is a lone C3, which is not valid UTF-8 and would be lost in
        // a conversion to text.
        Exec("CREATE TABLE bytes (id int primary key, s longblob NULL, n int NULL) ENGINE=InnoDB");
        Exec(
            "INSERT INTO bytes VALUES (1, x'00FF5C4E0A095C', 1), (2, x'C3', NULL), (3, '', 0), (4, NULL, 4)");
        Exec("CREATE TABLE big (id int primary key, s varchar(500)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
        // A row holds its number, 400 equal letters and a 32-character MD5, at most 436
        // characters, which fits the column. 3000 of them make about 1.3 MB.
        Exec("INSERT INTO big SELECT seq, CONCAT(seq, REPEAT(CHAR(65 + seq % 26), 400), MD5(seq)) FROM "
             "seq_1_to_3000");
    }

    std::vector<std::string> Tables() { return {"empty_t", "mixed", "bytes", "big"}; }
    static bool HasThreeColumns(const std::string& table) { return table == "mixed" || table == "bytes"; }
    std::string Checksum(const std::string& table) {
        // CONCAT_WS skips NULL arguments, so COALESCE replaces them; otherwise values could shift
        // between columns unnoticed. The row sums are joined in id order, 96,000 characters for
        // the big table, which must fit the server's group_concat_max_len. An empty table gives
        // "0:".
        const auto rows = Query("SELECT COUNT(*), COALESCE(MD5(GROUP_CONCAT(MD5(CONCAT_WS('|', id, "
                                "COALESCE(s, '<null>'), " +
                                std::string(HasThreeColumns(table) ? "COALESCE(n, '<null>')" : "''") +
                                ")) ORDER BY id SEPARATOR '')), '') FROM `" + table + "`");
        return rows.at(0).at(0).value_or("") + ":" + rows.at(0).at(1).value_or("");
    }
    // The writer calls of the backup worker for the fixture's tables.
    void WriteBackup(CBackupStdFile& file, const CString& path) {
        // Mode 0 opens for writing, 1 for reading. Each BeginTag needs its EndTag in nested order,
        // since the tags close from the inside out.
        ASSERT_TRUE(file.Open(path, 0));
        ASSERT_TRUE(file.BeginTag(u"Header", nullptr, 1, -1));
        ASSERT_TRUE(file.EndTag());
        ASSERT_TRUE(file.BeginTag(u"Data", nullptr, 1, 5));
        for (const auto& table : Tables()) {
            const auto rows = Query("SELECT * FROM `" + table + "` ORDER BY id");
            const auto create = Query("SHOW CREATE TABLE `" + table + "`");
            const int nCols = HasThreeColumns(table) ? 3 : 2;
            CMapStringToString attributes;
            attributes.SetAt(u"NAME", CString::FromUtf8(table));
            // The claims are taken from the rows just fetched, so they agree with the records
            // written below; the reader refuses a table where they differ.
            attributes.SetAt(u"ROWS", CString::FromUtf8(std::to_string(rows.size())));
            attributes.SetAt(u"COLS", CString::FromUtf8(std::to_string(nCols)));
            ASSERT_TRUE(file.BeginTag(u"Table", &attributes, 0, -1));
            ASSERT_TRUE(file.SimpleTag(u"Create", nullptr, CString::FromUtf8(*create.at(0).at(1))));
            ASSERT_TRUE(file.BeginTag(u"TData", nullptr, 0, -1));
            for (const auto& row : rows) {
                ASSERT_TRUE(file.BeginRecord());
                // NULL and an empty value take different calls: a null pointer means NULL, while
                // an empty value is passed as bytes of length 0.
                for (const auto& value : row)
                    ASSERT_TRUE(value ? file.AddRecordBytes(value->data(), value->size())
                                      : file.AddRecordData(nullptr));
                ASSERT_TRUE(file.EndRecord());
            }
            ASSERT_TRUE(file.EndTag());
            ASSERT_TRUE(file.EndTag());
        }
        ASSERT_TRUE(file.EndTag());
        file.Close();
    }
    // Written once, read back in both forms of loading: as INSERT statements and as LOAD DATA rows.
    void RoundTrip(CBackupStdFile& writer, CBackupStdFile& reader, LPCTSTR pszName) {
        // The sums are taken before the tables are dropped, as they are the only record of what
        // the rows were.
        std::vector<std::string> before;
        for (const auto& table : Tables())
            before.push_back(Checksum(table));
        ASSERT_NO_FATAL_FAILURE(WriteBackup(writer, Path(pszName)));
        for (const bool bRows : {false, true}) {
            // The tables are dropped on both passes, so the second one cannot succeed on rows left
            // by the first. They come back through the file's "Create" text, which the receiver
            // runs.
            for (const auto& table : Tables())
                Exec("DROP TABLE `" + table + "`");
            ASSERT_TRUE(reader.Open(Path(pszName), 1));
            TestReceiver receiver(reader, &SQL());
            receiver.m_bRows = bRows;
            EXPECT_EQ(ReadSection(reader, receiver, u"Data"), 1) << bRows;
            reader.Close();
            EXPECT_TRUE(receiver.m_warnings.empty()) << bRows;
            // One step for each record: 0 in empty_t, 10 in mixed, 4 in bytes and 3000 in big. A
            // row added in SetUp changes this sum.
            EXPECT_EQ(receiver.m_nSteps, 3014) << bRows;
            if (bRows) {
                ASSERT_TRUE(SQL().CanLoadRows()) << "the test server's local_infile is off";
                EXPECT_TRUE(receiver.m_statements.empty());
                EXPECT_EQ(receiver.m_nLoads, 3); // one a table with rows
            } else {
                // The big table (1.3 MB) crosses the statement limit: two statements or more.
                EXPECT_GE(receiver.m_statements.size(), 4u);
            }
            for (size_t i = 0; i < Tables().size(); ++i)
                EXPECT_EQ(Checksum(Tables()[i]), before[i]) << Tables()[i] << " " << bRows;
        }
    }
};

// The rows of LOAD DATA come from memory only: a server's request for any other file is refused, and
// a load the server stores only in part (it skips a duplicate key in this form) is a failure.
TEST_F(BackupRoundTripTest, LoadedRowsComeOnlyFromMemoryAndAllOfThemMustBeStored) {
    ASSERT_TRUE(SQL().CanLoadRows());
    Exec("CREATE TABLE files (s text)");
    // The server answers this statement by asking the client for the named file. Both a real path
    // and a bare name must be refused, and the count of 0 below shows that nothing was stored.
    EXPECT_FALSE(SQL().Query(u"LOAD DATA LOCAL INFILE '/etc/hostname' INTO TABLE files").isValid());
    EXPECT_FALSE(SQL().Query(u"LOAD DATA LOCAL INFILE 'pelmar-rows' INTO TABLE files").isValid());
    EXPECT_EQ(*Query("SELECT COUNT(*) FROM files").at(0).at(0), "0");
    EXPECT_EQ(SQL().LoadRows(u"empty_t", "1\ta\n2\tb\n", 2), 1);
    // Key 1 exists already, so one of the two rows is skipped and the load reports failure.
    EXPECT_EQ(SQL().LoadRows(u"empty_t", "3\tc\n1\tduplicate\n", 2), 0);
    // The failed load is not undone: row 3 stays, and row 1 keeps its "a" because the duplicate
    // was skipped and did not replace it.
    EXPECT_EQ(*Query("SELECT GROUP_CONCAT(s ORDER BY id) FROM empty_t").at(0).at(0), "a,b,c");
}

TEST_F(BackupRoundTripTest, BinaryFormLoadsBackTheSameRows) {
    // Separate objects write and read, so nothing the writer remembers can stand in for what is in
    // the file.
    CNDXBackup writer, reader;
    RoundTrip(writer, reader, u"r.bkz2");
}

// The SQL text is for other programs: the server's own client loads it to the same rows.
TEST_F(BackupRoundTripTest, SqlFormLoadedByTheServerClientGivesTheSameRows) {
    if (std::system("command -v mariadb >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no mariadb client";
    std::vector<std::string> before;
    for (const auto& table : Tables())
        before.push_back(Checksum(table));
    CSQLFile writer;
    ASSERT_NO_FATAL_FAILURE(WriteBackup(writer, Path(u"r.sql")));
    for (const auto& table : Tables())
        Exec("DROP TABLE `" + table + "`");
    // The script reaches the client on its standard input. The character set is named so that the
    // client's default cannot change how the text is understood.
    const std::string command = "mariadb --socket='" + std::string(SocketPath()) +
                                "' -uroot --default-character-set=utf8mb4 '" + Name() + "' < '" +
                                m_folder.Native("r.sql") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (size_t i = 0; i < Tables().size(); ++i)
        EXPECT_EQ(Checksum(Tables()[i]), before[i]) << Tables()[i];
}

TEST_F(BackupRoundTripTest, XmlFormLoadsBackTheSameRows) {
    CXMLFile writer, reader;
    RoundTrip(writer, reader, u"r.xml");
}

} // namespace
