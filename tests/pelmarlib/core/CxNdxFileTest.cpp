/*
 * Checks that CxNdxFile writes named archive streams into one compound file, reads them back and
 * refuses stores it cannot read. A test opens the file, gets a CArchive from OpenArchive, uses it
 * and calls CloseArchive before asking for the next stream. WriteRaw goes around CxNdxFile and
 * writes the version and the stream bytes directly, so a test can choose both freely.
 */
#include "pelmarlib/core/CxNdxFile.h"

#include <gtest/gtest.h>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CSSFile.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/file/CFile.h"
#include "platform/base/storage/COleStreamFile.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr DWORD kCreate = CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate;

class CxNdxFileTest : public testsupport::TempFolderFixture<PelmarAppFixture> {
protected:
    // A compound file with the given version and one stream "S" of raw bytes.
    void WriteRaw(const CString& path, LONG nVersion, const std::string& stream) {
        // A failing ASSERT_ leaves only this helper; the calling test goes on.
        CSSFile file;
        ASSERT_TRUE(file.CreateSSFile(path, kCreate));
        COleStreamFile version;
        ASSERT_TRUE(file.CreateStream(u"iData", version, kCreate));
        version.Write(&nVersion, sizeof nVersion);
        version.Close();
        COleStreamFile data;
        ASSERT_TRUE(file.CreateStream(u"S", data, kCreate));
        data.Write(stream.data(), static_cast<UINT>(stream.size()));
        data.Close();
    }
};

TEST_F(CxNdxFileTest, PlainAndCompressedStreamsReadBack) {
    const CString path = Path(u"store.dbx");
    {
        CxNdxFile file;
        ASSERT_TRUE(file.Open(path, FALSE, TRUE));
        for (BOOL bCompressed : {FALSE, TRUE}) {
            CArchive* pArchive = file.OpenArchive(bCompressed ? u"packed" : u"plain", FALSE, bCompressed, 5);
            ASSERT_NE(pArchive, nullptr);
            *pArchive << CString(u"текст") << LONG(42);
            ASSERT_TRUE(file.CloseArchive());
        }
    }
    CxNdxFile file;
    ASSERT_TRUE(file.Open(path, TRUE, TRUE));
    // Nothing in the test sets a version, so 2 is what a newly created store receives.
    EXPECT_EQ(file.GetVersion(), 2);
    for (LPCTSTR name : {u"plain", u"packed"}) {
        SCOPED_TRACE(CString(name).ToUtf8());
        // The stored byte decides, whatever the caller asks for.
        CArchive* pArchive = file.OpenArchive(name, TRUE, FALSE);
        ASSERT_NE(pArchive, nullptr);
        CString text;
        LONG n = 0;
        *pArchive >> text >> n;
        EXPECT_EQ(text, u"текст");
        EXPECT_EQ(n, 42);
        file.CloseArchive();
    }
    // A missing stream is reported by a null pointer, not by an exception.
    EXPECT_EQ(file.OpenArchive(u"missing", TRUE), nullptr);
}

TEST_F(CxNdxFileTest, RefusesWhatIsNotAnObjectStore) {
    struct Case {
        const char* name;
        LONG version;
        // The explicit length 1 keeps the zero byte; without it the string would be empty, like
        // the last case.
        std::string stream;
        bool opens;
        bool archive;
    } cases[] = {
        {"version 1", 1, std::string("\0", 1), true, true},
        {"version 3", 3, std::string("\0", 1), false, false},
        {"unknown stream flag", 2, std::string("\x07", 1), true, false},
        {"empty stream", 2, std::string(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CString path = Path(u"raw.dbx");
        WriteRaw(path, c.version, c.stream);
        CxNdxFile file;
        // Version 3 is turned away here, while a bad or absent flag byte shows only in
        // OpenArchive.
        ASSERT_EQ(file.Open(path, TRUE, FALSE) != FALSE, c.opens);
        if (c.opens) {
            EXPECT_EQ(file.OpenArchive(u"S", TRUE) != nullptr, c.archive);
        }
    }
    // Drops what the refused cases may have reported, so the message found below belongs to the
    // absent file.
    App().ClearErrors();
    CxNdxFile file;
    EXPECT_FALSE(file.Open(Path(u"absent.dbx"), TRUE, TRUE));
    EXPECT_NE(App().GetErrorMessage().Find(u"Ошибка открытия файла"), -1);
}

} // namespace
