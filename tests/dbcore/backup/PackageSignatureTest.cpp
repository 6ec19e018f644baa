/*
 * Takes packages through their whole signing life in a temporary folder: a key is loaded or made,
 * a package is written in the compound or the XML form, signed, and verified. VerifyPackageFile
 * answers with one of three states, unsigned, good or bad, and with the key it found, so the tests
 * compare both. The tests of damage start from a signed package and change it in one place at a
 * time. The key file has rules of its own for its mode, its contents and its place on disk.
 */
#include "dbcore/backup/PackageSignature.h"

#include "dbcore/backup/CBackupStdFile.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CSSFile.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/storage/COleStreamFile.h"
#include "tests/dbcore/backup/BackupFileTestSupport.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using testsupport::TempFolderFixture;

// Gives fixed answers for strings 0 and 2, the two folder names that the test of the fallback path
// looks for; other indexes go to the base class.
class NamedApp : public CPelmarApp {
public:
    CString GetAppString(UINT nIndex) override {
        return nIndex == 0   ? CString(u"Pelmar")
               : nIndex == 2 ? CString(u"Tandor2")
                             : CPelmarApp::GetAppString(nIndex);
    }
};

class PackageSignatureTest : public TempFolderFixture<> {
protected:
    std::string KeyPath(const char* name) const { return m_native + "/" + name; }

    // Passing TRUE lets Load make the file when there is none. An ASSERT leaves only this helper,
    // so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void LoadKey(CExchangeKey& key, const char* name) {
        CString error;
        ASSERT_TRUE(key.Load(KeyPath(name), TRUE, error)) << error.ToUtf8();
    }

    // A small package of either form with a value that has every escaped character.
    CString WritePackage(LPCTSTR name, bool bXML) {
        // Both writers are driven through their common base class, so the two forms get the same
        // contents and differ only in how these are stored. The checks are EXPECTs because
        // GoogleTest's ASSERTs cannot be used in a function that returns a value.
        std::unique_ptr<CBackupStdFile> file;
        if (bXML)
            file = std::make_unique<CXMLFile>();
        else
            file = std::make_unique<CNDXBackup>();
        const CString path = Path(name);
        EXPECT_TRUE(file->Open(path, 0));
        CMapStringToString parameter, table;
        parameter.SetAt(u"NAME", u"OrgID");
        table.SetAt(u"NAME", u"t");
        // ROWS and COLS agree with what follows: two records of two values each, for the columns a
        // and b.
        table.SetAt(u"ROWS", u"2");
        table.SetAt(u"COLS", u"2");
        EXPECT_TRUE(file->BeginTag(u"Header", nullptr, 1, -1));
        EXPECT_TRUE(file->SimpleTag(u"Parameter", &parameter, u"AB"));
        EXPECT_TRUE(file->EndTag());
        EXPECT_TRUE(file->BeginTag(u"Data", nullptr, 1, 5));
        EXPECT_TRUE(file->BeginTag(u"Table", &table, 0, -1));
        EXPECT_TRUE(file->SimpleTag(u"Create", nullptr, u"CREATE TABLE `t` (a text, b int)"));
        EXPECT_TRUE(file->BeginTag(u"TData", nullptr, 0, -1));
        // The word "second" is also what a later test searches for to change one byte of a record,
        // so the two have to be kept in step.
        for (const char* value : {"first <row> #'\"&", "second"}) {
            EXPECT_TRUE(file->BeginRecord());
            EXPECT_TRUE(file->AddRecordData(value));
            EXPECT_TRUE(file->AddRecordData(nullptr));
            EXPECT_TRUE(file->EndRecord());
        }
        // The three calls close TData, Table and Data, from the inside out.
        EXPECT_TRUE(file->EndTag());
        EXPECT_TRUE(file->EndTag());
        EXPECT_TRUE(file->EndTag());
        // Closed before the path is handed out, as signing and verifying open the file anew by its
        // name.
        file->Close();
        return path;
    }

    // Changes one byte of a compound file's stream in place.
    static void FlipStreamByte(const CString& path, LPCTSTR stream, ULONGLONG offset) {
        CSSFile file;
        ASSERT_TRUE(file.OpenSSFile(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
        COleStreamFile data;
        ASSERT_TRUE(file.OpenStream(stream, data, STGM_READWRITE | STGM_SHARE_EXCLUSIVE));
        // Refuses an offset behind the end, and with it any offset in an empty stream.
        ASSERT_LT(offset, data.GetLength());
        char byte = 0;
        data.Seek(LONGLONG(offset), CFile::begin);
        ASSERT_EQ(data.Read(&byte, 1), 1u);
        // Flipping the lowest bit always gives another value, 0x41 becoming 0x40 for instance,
        // whatever the byte was.
        byte = char(byte ^ 0x01);
        // Reading moved the position on by one; without going back, the write would hit the next
        // byte.
        data.Seek(LONGLONG(offset), CFile::begin);
        data.Write(&byte, 1);
        data.Close();
        // A commit that fails is reported here, and not later as a package that puzzlingly still
        // verifies.
        ASSERT_EQ(file.GetRootStorage()->Commit(STGC_DEFAULT), S_OK);
    }
};

TEST_F(PackageSignatureTest, KeyFileIsMadeOnceWithOwnerOnlyModeAndOthersAreRefused) {
    CExchangeKey first;
    ASSERT_NO_FATAL_FAILURE(LoadKey(first, "keys/exchange.key"));
    struct stat info {};
    ASSERT_EQ(::stat(KeyPath("keys/exchange.key").c_str(), &info), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(first.GetPublicKey().size(), 32u);
    // The second load reads the same key instead of making a new one.
    CExchangeKey again;
    ASSERT_NO_FATAL_FAILURE(LoadKey(again, "keys/exchange.key"));
    EXPECT_EQ(again.GetPublicKey(), first.GetPublicKey());

    CString error;
    CExchangeKey missing;
    // With FALSE a missing file is an error and no key is made.
    EXPECT_FALSE(missing.Load(KeyPath("none.key"), FALSE, error));
    EXPECT_FALSE(missing.IsLoaded());

    // A key others may read is no secret any more; a file of something else holds no key.
    ::chmod(KeyPath("keys/exchange.key").c_str(), 0644);
    CExchangeKey readable;
    EXPECT_FALSE(readable.Load(KeyPath("keys/exchange.key"), TRUE, error));
    EXPECT_NE(error.Find(u"0600"), -1) << error.ToUtf8();
    // The file gets mode 0600 below, so that its contents and not its mode are what Load refuses.
    // TRUE does not make it replace a file that is already there.
    Write("garbage.key", "not a key\n");
    ::chmod(KeyPath("garbage.key").c_str(), 0600);
    CExchangeKey garbage;
    EXPECT_FALSE(garbage.Load(KeyPath("garbage.key"), TRUE, error));
    EXPECT_FALSE(garbage.IsLoaded());

    // The setting names the file; without it the all-users folder holds it.
    ::setenv("TANDOR2_EXCHANGE_KEY", KeyPath("set.key").c_str(), 1);
    EXPECT_EQ(CExchangeKey::KeyFilePath(), KeyPath("set.key"));
    ::unsetenv("TANDOR2_EXCHANGE_KEY");
    platform::UseShellFolderRoot(m_native + "/shell");
    NamedApp app; // the folder is named after the maker and the program
    // Read while the shell folders point into the temporary folder; the usual test folders are set
    // again before the result is checked.
    const std::string fallback = CExchangeKey::KeyFilePath();
    testsupport::UseTestShellFolders();
    // rfind with position 0 looks only at the start, so this asks whether the path begins with the
    // temporary root.
    EXPECT_EQ(fallback.rfind(m_native + "/shell/", 0), 0u) << fallback;
    EXPECT_NE(fallback.find("Pelmar/Tandor2"), std::string::npos) << fallback;
    EXPECT_EQ(std::filesystem::path(fallback).filename(), "exchange.key") << fallback;
}

TEST_F(PackageSignatureTest, SignedPackagesOfBothFormsVerifyAndStayReadable) {
    CExchangeKey key;
    ASSERT_NO_FATAL_FAILURE(LoadKey(key, "a.key"));
    for (bool bXML : {false, true}) {
        SCOPED_TRACE(bXML ? "xml" : "compound");
        const CString path = WritePackage(bXML ? u"p.upz2.xml" : u"p.upz2", bXML);
        EXPECT_EQ(VerifyPackageFile(path).state, psUnsigned);
        ASSERT_TRUE(SignPackageFile(path, key));
        const PackageSignatureCheck check = VerifyPackageFile(path);
        ASSERT_EQ(check.state, psGood);
        EXPECT_EQ(check.publicKey, key.GetPublicKey());
        EXPECT_EQ(check.publicKeyHex.ToUtf8(), ToHex(key.GetPublicKey()));
        EXPECT_EQ(check.fingerprint, ExchangeKeyFingerprint(key.GetPublicKey()));
        // Ten groups of four digits are 40 characters, and the nine separators between them make
        // 49.
        EXPECT_EQ(check.fingerprint.GetLength(), 49); // ten groups of four digits
        // A package is signed once.
        EXPECT_FALSE(SignPackageFile(path, key));
        if (bXML) {
            const std::string text = Read("p.upz2.xml");
            // The signature goes inside the root element, directly behind Data, so the file still
            // ends with the root's closing tag.
            EXPECT_EQ(text.substr(text.size() - 6), "</XML>");
            EXPECT_NE(text.find("</Data><Signature ALG='Ed25519' KEY='" + ToHex(key.GetPublicKey()) + "'>"),
                      std::string::npos);
        } else {
            // The key starts at offset 8; 8 bytes, the 32 of the key and the 64 of an Ed25519
            // signature make 104.
            EXPECT_EQ(backuptest::RawStream(path, u"Signature").size(), 104u);
        }
    }
}

TEST_F(PackageSignatureTest, ChangedBytesAndSwappedKeysBreakTheSignature) {
    CExchangeKey key, other;
    ASSERT_NO_FATAL_FAILURE(LoadKey(key, "a.key"));
    ASSERT_NO_FATAL_FAILURE(LoadKey(other, "b.key"));
    ASSERT_NE(key.GetPublicKey(), other.GetPublicKey());

    // Compound form: one byte of "Data", of "Header", and the key in the signature stream.
    for (LPCTSTR stream : {u"Data", u"Header"}) {
        const CString path = WritePackage(CString(stream) + u".upz2", false);
        ASSERT_TRUE(SignPackageFile(path, key));
        // The middle of the stream, an offset that is inside it whenever it is not empty.
        const ULONGLONG offset = backuptest::RawStream(path, stream).size() / 2;
        ASSERT_NO_FATAL_FAILURE(FlipStreamByte(path, stream, offset));
        EXPECT_EQ(VerifyPackageFile(path).state, psBadSignature) << CString(stream).ToUtf8();
    }
    {
        const CString path = WritePackage(u"key.upz2", false);
        ASSERT_TRUE(SignPackageFile(path, key));
        ASSERT_NO_FATAL_FAILURE(FlipStreamByte(path, u"Signature", 8)); // the key's first byte
        EXPECT_EQ(VerifyPackageFile(path).state, psBadSignature);
    }

    // XML form: a value's byte, the key named in the element, and a broken element.
    const CString path = WritePackage(u"x.upz2.xml", true);
    ASSERT_TRUE(SignPackageFile(path, key));
    const std::string signedText = Read("x.upz2.xml");
    const std::string keyHex = ToHex(key.GetPublicKey());
    struct Case {
        const char* what;
        std::string text;
        PACKAGE_SIGNATURE state;
    };
    std::string changedValue = signedText;
    // One letter for another keeps the length and the XML intact, so only the signature can tell
    // the difference.
    changedValue[changedValue.find("second")] = 'S';
    std::string otherKey = signedText;
    // The signature itself stays as it was and now stands beside a key that did not make it.
    otherKey.replace(otherKey.find(keyHex), keyHex.size(), ToHex(other.GetPublicKey()));
    std::string shortSignature = signedText;
    shortSignature.erase(shortSignature.find("</Signature>") - 2, 2);
    std::string unsignedText = signedText;
    // Cuts up to the root's closing tag, which leaves a well-formed package without a signature.
    unsignedText.erase(unsignedText.find("<Signature"),
                       unsignedText.find("</XML>") - unsignedText.find("<Signature"));
    const Case cases[] = {
        {"one byte of a record", changedValue, psBadSignature},
        {"another organisation's key", otherKey, psBadSignature},
        {"a signature cut short", shortSignature, psBadSignature},
        {"the element taken out", unsignedText, psUnsigned},
        {"as signed", signedText, psGood},
    };
    // Each text overwrites the same file. The last one, unchanged, shows that writing the file
    // again does not itself break a signature.
    for (const Case& c : cases) {
        Write("case.upz2.xml", c.text);
        EXPECT_EQ(VerifyPackageFile(Path(u"case.upz2.xml")).state, c.state) << c.what;
    }

    // Nothing that cannot be read is taken for an unsigned package.
    Write("garbage.upz2", "neither form");
    EXPECT_EQ(VerifyPackageFile(Path(u"garbage.upz2")).state, psBadSignature);
    EXPECT_EQ(VerifyPackageFile(Path(u"missing.upz2")).state, psBadSignature);
    EXPECT_FALSE(SignPackageFile(Path(u"garbage.upz2"), key));

    // Signed by another key, a package is good, but with that key: the receiver compares the keys.
    const CString byOther = WritePackage(u"other.upz2", false);
    ASSERT_TRUE(SignPackageFile(byOther, other));
    const PackageSignatureCheck check = VerifyPackageFile(byOther);
    EXPECT_EQ(check.state, psGood);
    EXPECT_EQ(check.publicKey, other.GetPublicKey());
    EXPECT_NE(check.fingerprint, ExchangeKeyFingerprint(key.GetPublicKey()));
}

TEST(PackageHexTest, RoundTripsAndRefusesWhatIsNoHex) {
    // The length is given because the first byte is zero and would otherwise end the string at
    // once.
    const std::string bytes("\x00\x7f\x80\xff", 4);
    EXPECT_EQ(ToHex(bytes), "007f80ff");
    std::string back;
    EXPECT_TRUE(FromHex("007F80ff", back));
    EXPECT_EQ(back, bytes);
    // An odd number of digits, a letter beyond f, blanks, and a 0x prefix, whose x is no digit.
    for (const char* bad : {"0", "0g", "  ", "0x00"})
        EXPECT_FALSE(FromHex(bad, back)) << bad;
}

} // namespace
