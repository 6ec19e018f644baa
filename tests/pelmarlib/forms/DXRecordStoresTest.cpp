// The records kept outside the database: the profile form, the text-map form, the ".cfg" record in
// each store mode (merging with other records of the same name, replaced whole, a locked file) and
// the record over a variable bag.

#include "pelmarlib/forms/DXRecordStores.h"

#include "pelmarlib/core/CStringVars.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"
#include "tests/pelmarlib/app/AppFoldersFixture.h"

namespace {

// These tests cover records that keep their fields in the application's profile, a text map, a
// ".cfg" file or a bag of variables. The folder source defined here moves the local application
// data under the test's temporary root, so file records write there. A test sets fields, applies
// the record where the store needs it, then reads the values back through the same record, a fresh
// one or the store itself. The stores differ in when a value becomes visible: some at the set,
// others after the apply.
class LocalFolders : public AppFolders {
public:
    CString GetShellFolder(int nFolder) override {
        if (nFolder == CSIDL_LOCAL_APPDATA)
            return root + u"\\local";
        return AppFolders::GetShellFolder(nFolder);
    }
};

class RecordStoresTest : public AppFoldersFixture {
protected:
    // The base fixture must run first because it makes the root that local copies. The local
    // folder is created last, through the fixture's own helper.
    void SetUp() override {
        AppFoldersFixture::SetUp();
        local.root = folders.root;
        pelmar_detail::SetFolderMacroSource(&local);
        MakeDir("local");
    }
    // Spells out the path the record is expected to use, so a test looks at the file on its own
    // and not through the record under test.
    CString CfgPath(LPCWSTR name) {
        CString path = root() + u"\\local\\Pelmar\\Tandor2\\";
        path += name;
        path += u".cfg";
        return path;
    }
    CString root() const { return folders.root; }
    // The file's entries as a table.
    CxStringString ReadCfg(LPCWSTR name) {
        CxStringString table;
        table.LoadAsCfg(CfgPath(name));
        return table;
    }
    LocalFolders local;
};

} // namespace

TEST_F(RecordStoresTest, TheProfileFormWritesAtEverySetAndKeepsNoNull) {
    CDXFormState form(u"Forms\\Card");
    EXPECT_EQ(form.GetDXRecord(), static_cast<CDXRecord*>(&form));
    EXPECT_TRUE(form.SetFieldValue(u"name", u"Анна"));
    EXPECT_TRUE(form.SetFieldValue(u"count", static_cast<LONG>(12)));
    EXPECT_TRUE(form.SetFieldValue(u"rate", 2.5));
    // The profile form has no null: the call fails and the earlier value stays, as the next line
    // shows.
    EXPECT_FALSE(form.SetFieldNull(u"name"));
    // Read straight from the profile before any apply, which proves that the set itself wrote it.
    EXPECT_EQ(App().GetProfileString(u"Forms\\Card", u"name", nullptr), u"Анна");
    EXPECT_EQ(form.SFieldValue(u"name"), u"Анна");
    EXPECT_EQ(form.LFieldValue(u"count"), 12);
    EXPECT_DOUBLE_EQ(form.DFieldValue(u"rate"), 2.5);
    EXPECT_DOUBLE_EQ(form.DFieldValue(u"missing"), 0.0);
    EXPECT_EQ(form.SFieldValue(u"missing", u"д"), u"д");
    EXPECT_TRUE(form.ApplyDXFormAction());
    EXPECT_EQ(form.GetDXIndex(), u"");
}

TEST_F(RecordStoresTest, TheTextMapFormKeepsItsValuesAndAnswersItsParts) {
    CDXFormInStringString form;
    form.SetFieldValue(u"a.b", u"x");
    form.SetFieldValue(u"n", static_cast<LONG>(-4));
    form.SetFieldValue(u"d", 1.5);
    form.SetFieldNull(u"z");
    // The dot stays part of the name, so "b" alone is not found. The in-memory record of the form
    // tests drops such a prefix.
    EXPECT_EQ(form.SFieldValue(u"a.b"), u"x"); // the name is used as given
    EXPECT_EQ(form.SFieldValue(u"b", u"нет"), u"нет");
    EXPECT_EQ(form.LFieldValue(u"n"), -4);
    // A double is stored as text with six decimals, so 1.5 reads back as "1.500000".
    EXPECT_EQ(form.SFieldValue(u"d"), u"1.500000");
    // A null is kept as an entry with empty text. The name exists, so the default is not used, and
    // the entry counts among the four below.
    EXPECT_EQ(form.SFieldValue(u"z", u"д"), u"");
    EXPECT_EQ(form.GetValues().GetCount(), 4);
    // The form is several base classes in one object, and each number must give the address of its
    // own part.
    EXPECT_EQ(form.GetBaseClass(19165), &form);
    EXPECT_EQ(form.GetBaseClass(19163), static_cast<CDXRecord*>(&form));
    EXPECT_EQ(form.GetBaseClass(19164), static_cast<CDXForm*>(&form));
    EXPECT_TRUE(form.ApplyDXFormAction());
}

TEST_F(RecordStoresTest, TheStoreModeComesFromTheProfileAndOddModesStoreNothing) {
    CDXRecordCFG r;
    EXPECT_EQ(r.GetStoreMode(), smDefault);
    // The mode is read from the profile under the record's name: 7 selects the profile store, and
    // 2 below selects the local file.
    App().WriteProfileInt(u"CofigPlaces", u"Opts", 7);
    EXPECT_EQ(r.SetAutoStoreMode(u"Opts"), smProfile);
    App().WriteProfileInt(u"CofigPlaces", u"Opts", 2);
    EXPECT_EQ(r.SetAutoStoreMode(u"Opts"), smLocalFile);
    // SetStoreMode returns the mode that was in force before the call. The record is now in mode
    // 9, which matches no store: the set is lost, reading gives empty text instead of the default,
    // and applying fails.
    EXPECT_EQ(r.SetStoreMode(9, u"Opts"), smLocalFile);
    r.SetFieldValue(u"k", u"v");
    EXPECT_EQ(r.SFieldValue(u"k", u"д"), u"");
    EXPECT_FALSE(r.ApplyDXRecordAction(eaChangeRecord, nullptr));
    EXPECT_EQ(r.GetDXIndex(), u"1");

    CDXRecordCFG profile;
    profile.SetStoreMode(smProfile, u"Opts");
    profile.SetFieldValue(u"size", static_cast<LONG>(14));
    // The new value waits in the record, while reading still asks the profile and finds nothing
    // there. After the apply the same read gives 14.
    EXPECT_EQ(profile.SFieldValue(u"size", u"0"), u"0"); // the profile until applied
    EXPECT_TRUE(profile.ApplyDXRecordAction(eaChangeRecord, nullptr));
    EXPECT_EQ(profile.SFieldValue(u"size", u"0"), u"14");
    EXPECT_EQ(profile.LFieldValue(u"size"), 14);
}

TEST_F(RecordStoresTest, AFileRecordMergesWithTheEntriesOfOtherRecordsAndReplacesTheFileWhole) {
    CDXRecordCFG first;
    first.SetStoreMode(smLocalFile, u"Report");
    first.SetFieldValue(u"title", u"очень длинное название отчёта");
    first.SetFieldValue(u"rows", static_cast<LONG>(5));
    ASSERT_TRUE(first.ApplyDXRecordAction(eaChangeRecord, nullptr));

    CDXRecordCFG second;
    second.SetStoreMode(smLocalFile, u"Report");
    // The second record sets one name the file already has and one it lacks. After its apply the
    // file must hold the new title, the untouched rows of the first record and its own wide.
    second.SetFieldValue(u"title", u"кратко");
    second.SetFieldValue(u"wide", 1.25);
    ASSERT_TRUE(second.ApplyDXRecordAction(eaChangeRecord, nullptr));

    CxStringString file = ReadCfg(u"Report");
    EXPECT_EQ(file.GetCount(), 3);
    EXPECT_EQ(file.FindString(u"title", u"?"), u"кратко");
    EXPECT_EQ(file.FindString(u"rows", u"?"), u"5");
    EXPECT_EQ(file.FindString(u"wide", u"?"), u"1.250000");
    // Nothing of the longer value is left behind the shorter one.
    CFile raw;
    ASSERT_TRUE(raw.Open(CfgPath(u"Report"), CFile::modeRead));
    const ULONGLONG size = raw.GetLength();
    raw.Close();
    // Writes the same three entries to a new file and compares lengths. If the shorter title had
    // been written over the longer one without truncating, the old tail would make the first file
    // longer.
    CxStringString rewritten;
    rewritten.AddElement(u"rows")->value = u"5";
    rewritten.AddElement(u"title")->value = u"кратко";
    rewritten.AddElement(u"wide")->value = u"1.250000";
    ASSERT_TRUE(rewritten.SaveAsCfg(CfgPath(u"Expected")));
    CFile expected;
    ASSERT_TRUE(expected.Open(CfgPath(u"Expected"), CFile::modeRead));
    EXPECT_EQ(size, expected.GetLength());
    expected.Close();

    // A fresh record reads the file once and shows its values.
    CDXRecordCFG reader;
    reader.SetStoreMode(smLocalFile, u"Report");
    EXPECT_EQ(reader.SFieldValue(u"rows", u"0"), u"5");
    EXPECT_EQ(reader.LFieldValue(u"rows"), 5);
    EXPECT_EQ(reader.SFieldValue(u"none", u"д"), u"д");
}

// The layer's files take no share locks, so a folder in the file's place stands for a file that
// will not open.
TEST_F(RecordStoresTest, AFileThatWillNotOpenGivesTheDefaultsAndAFailedApplyWithItsMessage) {
    CDXRecordCFG seed; // makes the program's folder
    seed.SetStoreMode(smLocalFile, u"Seed");
    seed.SetFieldValue(u"a", u"0");
    // Applying creates the whole folder path. CreateDirectory below makes just the last folder of
    // a path and would fail without it.
    ASSERT_TRUE(seed.ApplyDXRecordAction(eaChangeRecord, nullptr));
    ASSERT_TRUE(::CreateDirectory(CfgPath(u"Blocked"), nullptr));
    CDXRecordCFG reader;
    reader.SetStoreMode(smLocalFile, u"Blocked");
    EXPECT_EQ(reader.SFieldValue(u"a", u"д"), u"д");
    CDXRecordCFG r;
    r.SetStoreMode(smLocalFile, u"Blocked");
    r.SetFieldValue(u"a", u"1");
    // Cleared after the failed read above, so the message found next comes from the failed apply.
    App().ClearErrors();
    EXPECT_FALSE(r.ApplyDXRecordAction(eaChangeRecord, nullptr));
    const CString errors = App().GetErrorMessage(TRUE);
    EXPECT_NE(errors.Find(u"Blocked.cfg"), -1) << errors.ToUtf8(); // identical messages are collected once
    ASSERT_TRUE(::RemoveDirectory(CfgPath(u"Blocked")));
    // The same record succeeds once the folder is gone, without setting the field again: a failed
    // apply keeps its pending values.
    EXPECT_TRUE(r.ApplyDXRecordAction(eaChangeRecord, nullptr));
    CDXRecordCFG again;
    again.SetStoreMode(smLocalFile, u"Blocked");
    EXPECT_EQ(again.SFieldValue(u"a", u""), u"1");
}

TEST_F(RecordStoresTest, TheBagRecordLivesOnItsOwnersVariablesAndNeverApplies) {
    // The bag is declared before the record that points to it, so it is destroyed after it.
    CStringVars vars;
    CxConfig config;
    EXPECT_FALSE(config.SetFieldValue(u"a", u"1")); // no bag yet
    config.SetVariables(&vars);
    config.SetFieldValue(u"a", u"текст");
    config.SetFieldValue(u"n", static_cast<LONG>(8));
    config.SetFieldValue(u"d", 0.5);
    config.SetFieldNull(u"z");
    // Read from the bag itself with no apply in between: setting a field writes straight through
    // to the owner's variables.
    EXPECT_EQ(vars.GetVar(u"a", u""), u"текст");
    EXPECT_EQ(config.SFieldValue(u"n"), u"8");
    EXPECT_EQ(config.LFieldValue(u"n"), 8);
    EXPECT_DOUBLE_EQ(config.DFieldValue(u"d"), 0.5);
    // As in the text map, a null is an existing variable with empty text, while a name that was
    // not set gives the default.
    EXPECT_EQ(config.SFieldValue(u"z", u"д"), u"");
    EXPECT_EQ(config.SFieldValue(u"none", u"д"), u"д");
    EXPECT_FALSE(config.ApplyDXRecordAction(eaChangeRecord, nullptr));
}
