/*
 * Checks a sorted table of string keys and values that is saved as UTF-16LE "key=value" lines and
 * can also hold whole records, packed as Base64 in the values. Most file tests run on an in-memory
 * CFile that can lie about its length or fail; the tests of replacing a file use a real temporary
 * folder. Records are allocated from the table, edited, and written back with ApplyDXRecordAction.
 * Failures are collected in the application object, so tests read and clear its messages between
 * steps.
 */
#include "pelmarlib/core/CxStringString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Base64.h"
#include "platform/base/except/Exception.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/sys/LastError.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/support/TempFolder.h"

namespace {

// Writes each UTF-16 unit low byte first, so "k" becomes 6B 00, whatever the byte order of the
// machine running the test.
std::string Utf16Bytes(std::u16string_view text) {
    std::string bytes;
    for (char16_t ch : text) {
        bytes += static_cast<char>(ch & 0xFF);
        bytes += static_cast<char>(ch >> 8);
    }
    return bytes;
}

using Entries = std::vector<std::pair<std::u16string, std::u16string>>;

// Gives the entries in the table's own order, which is key order, so expected lists must be sorted
// by key.
Entries EntriesOf(CxStringString& table) {
    Entries entries;
    for (auto* p = table.GetFirst(); p != nullptr; p = table.GetNext(p)) {
        entries.emplace_back(p->key.Str(), p->value.Str());
    }
    return entries;
}

// A file in memory that reports any length and fails its reads or writes on demand.
class FakeFile : public CFile {
public:
    // The reported length starts as the data size but is a separate field, so a test can claim a
    // huge file without building one. The angle brackets in the path let a test see that error
    // messages escape them.
    explicit FakeFile(std::string data = {}) : m_data(std::move(data)), m_length(m_data.size()) {
        SetFilePath(u"Z:\\data\\<fake>.cfg");
    }

    ULONGLONG GetLength() const override { return m_length; }
    UINT Read(void* lpBuf, UINT nCount) override {
        // With m_failReadAt at 6, the first read is cut to at most 6 bytes and the next one
        // throws, so the failure comes after some data has already been delivered.
        if (m_pos >= m_failReadAt) {
            AfxThrowFileException(CFileException::genericException, ERROR_READ_FAULT, GetFilePath());
        }
        auto* out = static_cast<char*>(lpBuf);
        const ULONGLONG end = std::min<ULONGLONG>({m_pos + nCount, m_length, m_failReadAt});
        const UINT n = static_cast<UINT>(end - m_pos);
        for (UINT i = 0; i < n; ++i, ++m_pos) {
            // Beyond the data the file reads as line feeds (UTF-16LE 0A 00).
            out[i] = m_pos < m_data.size() ? m_data[m_pos] : ((m_pos % 2) == 0 ? '\n' : '\0');
        }
        return n;
    }
    // Appends to the data without touching m_length or m_pos, so a saved file has to be read back
    // through a new FakeFile built from m_data.
    void Write(const void* lpBuf, UINT nCount) override {
        if (m_written + nCount > m_failWriteAfter) {
            AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, GetFilePath());
        }
        m_data.append(static_cast<const char*>(lpBuf), nCount);
        m_written += nCount;
    }
    void Close() override { m_closed = true; }
    void Abort() override { m_closed = true; }

    std::string m_data;
    ULONGLONG m_length;
    ULONGLONG m_pos = 0;
    ULONGLONG m_failReadAt = ~0ull;
    ULONGLONG m_failWriteAfter = ~0ull;
    ULONGLONG m_written = 0;
    bool m_closed = false;
};

class StringTable : public PelmarAppFixture {
protected:
    Entries Load(std::u16string_view text) {
        CxStringString table;
        FakeFile file(Utf16Bytes(text));
        EXPECT_TRUE(table.LoadAsCfg(&file));
        return EntriesOf(table);
    }
    // Passing TRUE also clears the collected messages. Later HasErrors checks rely on that, and
    // each message can be tested only once, which is why some tests keep the text in a variable.
    CString Errors() { return App().GetErrorMessage(TRUE); }
};

} // namespace

TEST_F(StringTable, SavesEscapedKeysInKeyOrder) {
    CxStringString table;
    table.AddElement(CString(u"c\\d"))->value = u"y";
    table.AddElement(CString(u"a=b"))->value = u"x";
    FakeFile file;
    EXPECT_TRUE(table.SaveAsCfg(&file));
    EXPECT_TRUE(file.m_closed);
    // The keys were added in the opposite order, so this also shows the sorting. In keys both "="
    // and the backslash get a backslash before them.
    EXPECT_EQ(file.m_data, Utf16Bytes(u"a\\=b=x\r\nc\\\\d=y\r\n"));
    EXPECT_EQ(Load(u"a\\=b=x\r\nc\\\\d=y\r\n"), (Entries{{u"a=b", u"x"}, {u"c\\d", u"y"}}));
}

TEST_F(StringTable, ReadsTheFormatsItAccepts) {
    struct Case {
        std::u16string text;
        Entries entries;
    } cases[] = {
        {u"k1 = a b ;note", {{u"k1", u" a b "}}},
        {u"; whole line\r\n\r\n", {}},
        {u"k2;x=1", {{u"k2", u""}}},
        {u"\xFEFFk=v", {{u"k", u"v"}}},
        {u"a=1\rb=2\nc=3\r\n\r\nd=4", {{u"a", u"1"}, {u"b", u"2"}, {u"c", u"3"}, {u"d", u"4"}}},
        {u"k=first\r\nk=last\r\n", {{u"k", u"last"}}},
        {u"  =orphan\r\n \t = x", {}},
        {u"key with spaces  =v=w", {{u"key with spaces", u"v=w"}}},
        {u"a\\=b\\;c=\\=d", {{u"a=b\\;c", u"\\=d"}}},
        // Backslashes in values are paths, not escapes.
        {u"dir=C:\\new\\reports\\", {{u"dir", u"C:\\new\\reports\\"}}},
        {u"x", {{u"x", u""}}},
    };
    // The cases fix these rules: an unescaped ";" starts a comment, even before any "=", so
    // "k2;x=1" gives k2 an empty value. Blanks around a key are dropped but those in a value stay,
    // and lines with a blank key are skipped. The first unescaped "=" separates, so "v=w" is a
    // whole value. CR, LF and CR LF each end a line, a leading byte order mark is ignored, and the
    // last of two equal keys wins.
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.text), c.entries) << CString(c.text);
    }
}

TEST_F(StringTable, NothingIsLostOnASaveAndLoad) {
    const Entries entries = {
        {u"", u"ignored: an empty key is never read back"},
        {u"a;b", u"x;y"},
        {u"eq=", u"=v"},
        {u"k\\", u"ends with a backslash\\"},
        {u"li\r\nnes", u"one\r\ntwo\rthree\nfour"},
        {u"literal", u"\\;s and \\\\;n stay as written"},
        {u"sep", u";"},
        {u"ключ", u" значение с пробелами "},
    };
    CxStringString table;
    for (const auto& [key, value] : entries) {
        table.AddElement(CString(key))->value = CString(value);
    }
    FakeFile file;
    ASSERT_TRUE(table.SaveAsCfg(&file));
    CxStringString back;
    FakeFile reread(file.m_data);
    ASSERT_TRUE(back.LoadAsCfg(&reread));
    // The list is written in key order, so the empty key comes first and begin() + 1 leaves out
    // just that entry.
    EXPECT_EQ(EntriesOf(back), Entries(entries.begin() + 1, entries.end()));
}

TEST_F(StringTable, LoadingAddsToTheTable) {
    CxStringString table;
    table.AddElement(CString(u"keep"))->value = u"1";
    table.AddElement(CString(u"k"))->value = u"old";
    FakeFile empty;
    EXPECT_TRUE(table.LoadAsCfg(&empty));
    FakeFile file(Utf16Bytes(u"k=new"));
    EXPECT_TRUE(table.LoadAsCfg(&file));
    // Loading merges: "k" from the file overwrites the old value, while "keep", which the file
    // does not mention, stays.
    EXPECT_EQ(EntriesOf(table), (Entries{{u"k", u"new"}, {u"keep", u"1"}}));
    EXPECT_EQ(table.FindString(u"keep", u"-"), u"1");
    EXPECT_EQ(table.FindString(u"none", u"-"), u"-");
    CString value = u"untouched";
    // A miss leaves the output argument as it was, so callers can preset a default.
    EXPECT_EQ(table.Find(u"none", value), 0);
    EXPECT_EQ(value, u"untouched");
    EXPECT_EQ(table.Find(u"k", value), 1);
    EXPECT_EQ(value, u"new");
}

TEST_F(StringTable, SizeLimit) {
    CxStringString table;
    FakeFile tooLarge(Utf16Bytes(u"k=v\r\n"));
    // The limit itself is allowed and one byte more is not. Only the reported length is large; the
    // real data is 10 bytes.
    tooLarge.m_length = CxStringString::maxCfgFileSize + 1;
    EXPECT_FALSE(table.LoadAsCfg(&tooLarge));
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(tooLarge.m_pos, 0u); // refused before reading
    EXPECT_NE(Errors().Find(u"размер файла превышает максимальный"), -1);

    FakeFile largest(Utf16Bytes(u"k=v\r\n"));
    // Past the 10 real bytes the file reads as line feeds up to the limit. These are empty lines,
    // so one entry comes out.
    largest.m_length = CxStringString::maxCfgFileSize;
    EXPECT_TRUE(table.LoadAsCfg(&largest));
    EXPECT_EQ(EntriesOf(table), (Entries{{u"k", u"v"}}));
}

TEST_F(StringTable, ReadFailuresAreReported) {
    CxStringString table;
    FakeFile file(Utf16Bytes(u"a=1\r\nb=2\r\n"));
    // Six bytes are exactly "a=1" in UTF-16, yet the table must stay empty: entries are not taken
    // from a file that could not be read to its end.
    file.m_failReadAt = 6;
    EXPECT_FALSE(table.LoadAsCfg(&file));
    EXPECT_EQ(table.GetCount(), 0);
    const CString errors = Errors();
    EXPECT_NE(errors.Find(u"<b>Ошибка чтения файла: Z:\\data\\&lt;fake&gt;.cfg</b>"), -1) << errors;
    EXPECT_NE(errors.Find(u"<b>30</b>"), -1) << errors; // the system's error code

    EXPECT_FALSE(table.LoadAsCfg(CString(u"Z:\\no\\such\\file.cfg")));
    // The message shows the path in its native form, without the drive letter and with forward
    // slashes.
    EXPECT_NE(Errors().Find(u"<b>Ошибка открытия файла: /no/such/file.cfg</b>"), -1);
    // TRUE as the third argument keeps the failed open silent; the return value still reports it.
    EXPECT_FALSE(table.LoadAsCfg(CString(u"Z:\\no\\such\\file.cfg"), CFile::modeRead, TRUE));
    EXPECT_FALSE(App().HasErrors());
}

namespace {

// Saves through files that fail after a number of bytes.
class FailingSaveTable : public CxStringString {
public:
    // The number of bytes each save file accepts before it fails; the default is effectively no
    // limit.
    ULONGLONG failAfter = ~0ull;

protected:
    // Hands the save a file that runs out of space. The caller owns the returned object, and null
    // means that it could not be created; the unique_ptr frees the object in that case.
    CFile* OpenSaveFile(const CString& strTempPath) override {
        class Failing : public CFile {
        public:
            ULONGLONG left = 0;
            void Write(const void* p, UINT n) override {
                if (n > left) {
                    // Writes the part that still fits before throwing, as a disk filling up would,
                    // so the temporary file really holds partial data when the save has to clean
                    // up.
                    CFile::Write(p, static_cast<UINT>(left));
                    AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, GetFilePath());
                }
                left -= n;
                CFile::Write(p, n);
            }
        };
        auto pFile = std::make_unique<Failing>();
        pFile->left = failAfter;
        if (!pFile->Open(strTempPath, CFile::modeCreate | CFile::modeWrite)) {
            return nullptr;
        }
        return pFile.release();
    }
};

class StringTableFiles : public StringTable {
protected:
    // The application fixture is set up before the folder, and TearDown undoes the two in reverse
    // order.
    void SetUp() override {
        StringTable::SetUp();
        ASSERT_TRUE(tempFolder.Make());
        root = tempFolder.Native();
    }
    void TearDown() override {
        tempFolder.Remove();
        StringTable::TearDown();
    }
    CString Win(const std::string& name) const {
        return CString(platform::FromNativePath(root + "/" + name));
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root)) {
            names.push_back(e.path().filename().string());
        }
        // A directory iterator promises no order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Read(const std::string& name) const { return tempFolder.Read(name); }

    testsupport::TempFolder tempFolder;
    std::string root;
};

} // namespace

TEST_F(StringTableFiles, SaveReplacesTheFileWhole) {
    FailingSaveTable table;
    for (int i = 0; i < 3000; ++i) {
        CString key;
        key.Format(u"key%04d", i);
        table.AddElement(key)->value = u"a long value that makes the file span several pieces";
    }
    ASSERT_TRUE(table.SaveAsCfg(Win("state.cfg")));
    const std::string saved = Read("state.cfg");

    // A save that fails midway leaves the old file as it was, and no temporary file behind.
    table.AddElement(CString(u"new"))->value = u"1";
    // Each line is 62 characters, 124 bytes, so the 3000 entries take 372000 bytes. A limit of
    // 70000 therefore stops the save well inside the file, after data has been written.
    table.failAfter = 70000;
    EXPECT_FALSE(table.SaveAsCfg(Win("state.cfg")));
    EXPECT_EQ(Read("state.cfg"), saved);
    EXPECT_EQ(Names(), std::vector<std::string>{"state.cfg"});

    // A shorter table leaves no trace of the longer one.
    CxStringString small;
    small.AddElement(CString(u"only"))->value = u"one";
    // The upper-case name must reach the existing state.cfg. A case-sensitive match would create a
    // second file, which the Names check below would show.
    ASSERT_TRUE(small.SaveAsCfg(Win("STATE.CFG")));
    EXPECT_EQ(Read("state.cfg"), Utf16Bytes(u"only=one\r\n"));
    EXPECT_EQ(Names(), std::vector<std::string>{"state.cfg"});

    CxStringString back;
    EXPECT_TRUE(back.LoadAsCfg(Win("state.cfg")));
    EXPECT_EQ(EntriesOf(back), (Entries{{u"only", u"one"}}));

    EXPECT_FALSE(small.SaveAsCfg(Win("missing-folder") + u"\\x.cfg"));
    EXPECT_FALSE(App().HasErrors()); // a file that cannot be created gives no message
}

namespace {

// A null or empty key gives a blank record, another key the unpacked copy of that entry, or null
// if it is missing or damaged. The caller owns the result, hence the unique_ptr at the call sites.
// The cast relies on the table creating records of this type.
CDXRecordStringString* Allocate(CxStringString& table, LPCWSTR key) {
    return static_cast<CDXRecordStringString*>(table.AllocateDXRecord(key));
}

} // namespace

TEST_F(StringTable, PackedRecordBytes) {
    CxStringString table;
    std::unique_ptr<CDXRecordStringString> r(Allocate(table, u""));
    ASSERT_NE(r, nullptr);
    r->SetDXIndex(u"k");
    ASSERT_TRUE(r->ApplyDXRecordAction(eaAddRecord, &table));
    // The map record of the keeper: count, block size, then "Index" -> ("k", String).
    const std::vector<BYTE> record = {1,    0,    0,    0,   128, 0,   0, 0,   0xFF, 0xFE, 0xFF,
                                      5,    'I',  0,    'n', 0,   'd', 0, 'e', 0,    'x',  0,
                                      0xFF, 0xFE, 0xFF, 1,   'k', 0,   4, 0,   0,    0};
    EXPECT_EQ(table.FindString(u"k", u""),
              Base64Encode(record.data(), record.size(), BASE64_NOPAD | BASE64_NOCRLF));
    // The record is 32 bytes, two more than a multiple of three, so padded Base64 would end in one
    // "=". Without padding it is 43 characters.
    EXPECT_EQ(table.FindString(u"k", u"").Find(u'='), -1);
}

TEST_F(StringTable, RecordsByKey) {
    CxStringString table;
    EXPECT_EQ(table.AllocateDXRecord(u"missing"), nullptr);
    const CString errors = Errors();
    EXPECT_NE(errors.Find(u"Невозможно загрузить запись <b>'missing'</b> "), -1) << errors;

    std::unique_ptr<CDXRecordStringString> r(Allocate(table, nullptr));
    ASSERT_NE(r, nullptr);
    // A blank record already counts as one record although it has no data.
    EXPECT_EQ(r->GetRecords(), 1);
    EXPECT_FALSE(r->HasData());
    r->SetDXIndex(u"Москва");
    // The part before the dot is not kept in the field name: the value is read back below as
    // "cFullName".
    r->SetFieldValue(u"Towns.cFullName", u"г. Москва; столица");
    r->SetFieldValue(u"nGroupID", static_cast<LONG>(3));
    ASSERT_TRUE(r->ApplyDXRecordAction(eaAddRecord, &table));

    std::unique_ptr<CDXRecordStringString> back(Allocate(table, u"Москва"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetRecordKey(), u"Москва");
    EXPECT_EQ(back->GetDXIndex(), u"Москва");
    EXPECT_EQ(back->SFieldValue(u"cFullName"), u"г. Москва; столица");
    EXPECT_EQ(back->FieldType(u"nGroupID"), vtLong);
    EXPECT_EQ(back->SFieldValue(u"missing", u"fb"), u"fb");

    EXPECT_TRUE(table.LocateDXRecord(u"Москва"));
    EXPECT_EQ(table.GetLocatedKey(), u"Москва");
    EXPECT_FALSE(table.LocateDXRecord(u"Тверь"));
    // A failed locate does not move the located key, so it still names the last record that was
    // found.
    EXPECT_EQ(table.GetLocatedKey(), u"Москва");

    // The table survives a save and load with its records.
    FakeFile file;
    ASSERT_TRUE(table.SaveAsCfg(&file));
    CxStringString reread;
    FakeFile in(file.m_data);
    ASSERT_TRUE(reread.LoadAsCfg(&in));
    std::unique_ptr<CDXRecordStringString> again(Allocate(reread, u"Москва"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->SFieldValue(u"cFullName"), u"г. Москва; столица");
}

TEST_F(StringTable, DamagedRecordIsReportedNotTaken) {
    CxStringString table;
    std::unique_ptr<CDXRecordStringString> r(Allocate(table, u""));
    r->SetDXIndex(u"k");
    r->SetFieldValue(u"a", u"some text");
    ASSERT_TRUE(r->ApplyDXRecordAction(eaAddRecord, &table));
    CString packed = table.FindString(u"k", u"");
    // Dropping 6 characters removes the end of the packed bytes, so the record starts well but is
    // incomplete. "AAAA" decodes to only 3 bytes, fewer than the 4-byte count a record begins
    // with.
    table.AddElement(CString(u"cut"))->value = packed.Left(packed.GetLength() - 6);
    table.AddElement(CString(u"junk"))->value = u"AAAA";

    for (LPCWSTR key : {u"cut", u"junk"}) {
        EXPECT_EQ(table.AllocateDXRecord(key), nullptr) << CString(key);
        EXPECT_NE(Errors().Find(u"повреждена"), -1) << CString(key);
    }
    CDXRecordStringString mine;
    // Here the caller supplies the record to fill. Null reports the damage, and the record stays
    // with the caller; without the second argument, as below, a new record is returned for the
    // caller to own.
    EXPECT_EQ(table.UnpackDXRecord(table.FindString(u"cut", u""), &mine), nullptr);
    EXPECT_TRUE(App().HasErrors());
    std::unique_ptr<CDXRecordStringString> whole(table.UnpackDXRecord(packed));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->SFieldValue(u"a"), u"some text");
}

TEST_F(StringTable, EditActions) {
    CxStringString table;
    // Each call starts from a blank record, so its outcome depends only on the key, the value and
    // what the table already holds.
    auto add = [&](LPCWSTR key, LPCWSTR value) {
        std::unique_ptr<CDXRecordStringString> r(Allocate(table, u""));
        r->SetDXIndex(key);
        r->SetFieldValue(u"v", value);
        return r->ApplyDXRecordAction(eaAddRecord, &table);
    };
    ASSERT_TRUE(add(u"a", u"1"));
    ASSERT_TRUE(add(u"b", u"2"));

    // Adding an existing index fails and leaves the table alone.
    const CString before = table.FindString(u"a", u"");
    EXPECT_FALSE(add(u"a", u"other"));
    EXPECT_EQ(table.FindString(u"a", u""), before);
    EXPECT_NE(Errors().Find(u"Запись 'a' уже существует в списке"), -1);

    // A change under a new index (the form edits the field) renames the entry.
    std::unique_ptr<CDXRecordStringString> r(Allocate(table, u"a"));
    // Only the "Index" field changes; the record still knows the key it was loaded under. That
    // lets the change remove "a" and store "c", which keeps the count at 2.
    r->SetFieldValue(u"Index", u"c");
    r->SetFieldValue(u"v", u"3");
    EXPECT_TRUE(r->ApplyDXRecordAction(eaChangeRecord, &table));
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.FindString(u"a", u"gone"), u"gone");
    std::unique_ptr<CDXRecordStringString> c(Allocate(table, u"c"));
    EXPECT_EQ(c->SFieldValue(u"v"), u"3");
    // ... and the record follows it, so a second apply changes the same entry.
    r->SetFieldValue(u"v", u"4");
    EXPECT_TRUE(r->ApplyDXRecordAction(eaChangeRecord, &table));
    c.reset(Allocate(table, u"c"));
    EXPECT_EQ(c->SFieldValue(u"v"), u"4");

    // A rename onto another record is refused: it would overwrite it.
    r->SetFieldValue(u"Index", u"b");
    EXPECT_FALSE(r->ApplyDXRecordAction(eaChangeRecord, &table));
    EXPECT_NE(Errors().Find(u"Запись 'b' уже существует в списке"), -1);
    std::unique_ptr<CDXRecordStringString> b(Allocate(table, u"b"));
    EXPECT_EQ(b->SFieldValue(u"v"), u"2");
    // The refused rename must also leave the source entry in place, so "c" is checked as well as
    // "b".
    EXPECT_NE(table.FindString(u"c", u""), u"");

    // View changes nothing; other actions and lists without a table do nothing.
    EXPECT_TRUE(b->ApplyDXRecordAction(eaViewRecord, &table));
    EXPECT_FALSE(b->ApplyDXRecordAction(eaReplaceRecord, &table));
    // A list that is a CDXList but not a string table. The action must return FALSE for it and
    // record no error, just as for a null list.
    struct OtherList : CDXList {
        CDXRecord* AllocateDXRecord(LPCWSTR) override { return nullptr; }
        BOOL LocateDXRecord(LPCWSTR) override { return FALSE; }
        CCoWnd* GetDXCoWnd() override { return nullptr; }
    } other;
    EXPECT_FALSE(b->ApplyDXRecordAction(eaRemoveRecord, &other));
    EXPECT_FALSE(b->ApplyDXRecordAction(eaRemoveRecord, nullptr));
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_FALSE(App().HasErrors());

    // Remove, then remove again.
    EXPECT_TRUE(b->ApplyDXRecordAction(eaRemoveRecord, &table));
    EXPECT_EQ(table.FindString(u"b", u"gone"), u"gone");
    // Removing does not empty the record object, so it can be applied again; this time the key is
    // gone and the failure is reported.
    EXPECT_FALSE(b->ApplyDXRecordAction(eaRemoveRecord, &table));
    EXPECT_NE(Errors().Find(u"Запись 'b' не найдена в списке"), -1);
    std::unique_ptr<CDXRecordStringString> lost(Allocate(table, u""));
    lost->SetDXIndex(u"<y>"); // a key the table does not hold; the message shows it made safe
    EXPECT_FALSE(lost->ApplyDXRecordAction(eaChangeRecord, &table));
    EXPECT_NE(Errors().Find(u"Запись '&lt;y&gt;' не найдена в списке"), -1);
}

TEST_F(StringTable, CopiesAreIndependent) {
    CxStringString table;
    table.AddElement(CString(u"a"))->value = u"1";
    CxStringString copy(table);
    CxStringString assigned;
    assigned.AddElement(CString(u"z"))->value = u"0";
    // Assignment replaces the whole content, so "z" disappears, unlike loading a file, which
    // merges.
    assigned = table;
    table.AddElement(CString(u"a"))->value = u"changed";
    EXPECT_EQ(EntriesOf(copy), (Entries{{u"a", u"1"}}));
    EXPECT_EQ(EntriesOf(assigned), (Entries{{u"a", u"1"}}));
    EXPECT_EQ(table.GetBaseClass(19207), static_cast<void*>(&table));
    // The result is an untyped address, so the expected pointer is cast to the base first and to
    // void* after that. With several bases, a base part can lie at a different address from the
    // table itself.
    EXPECT_EQ(table.GetBaseClass(19162), static_cast<void*>(static_cast<CDXList*>(&table)));
    EXPECT_EQ(table.GetBaseClass(19147), static_cast<void*>(static_cast<CBaseClass*>(&table)));
    EXPECT_EQ(table.GetBaseClass(19165), nullptr);
}
