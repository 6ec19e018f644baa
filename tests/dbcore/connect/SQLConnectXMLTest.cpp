/*
 * Checks how connection configurations get to and from their two XML files, one for the user and
 * one for all users, and how passwords are sealed on the way. A test fills a list or writes a file
 * by hand, saves or loads, and compares the bytes on disk or the names in the list. Loading puts
 * the all-users entries first and may itself write the files again, for example to seal a clear
 * password. The key store and the folder source are shared by the whole process, so a test that
 * swaps one puts the old one back. Editing by name, the older list format and failing folders are
 * covered as well.
 */
#include "dbcore/connect/SQLConnectXML.h"

#include "dbcore/connect/PasswordProtection.h"
#include "pelmarlib/core/Base64.h"
#include "pelmarlib/core/CAccStringT.h"
#include "tests/pelmarlib/app/AppFoldersFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

constexpr const char* kUserFile = "appdata/Pelmar/Tandor2/connections.xml";
constexpr const char* kCommonFile = "common/Pelmar/Tandor2/connections.xml";

class ConnectionFiles : public AppFoldersFixture {
protected:
    // The new object is handed to the list and not deleted here. The flag all decides which of the
    // two files the entry is saved to.
    SQLConnectXML* Add(SQLConnectDBListXML& list, LPCTSTR name, int all = 0, LPCTSTR pass = u"") {
        auto* p = new SQLConnectXML;
        p->set_Name(name);
        p->set_Server(u"srv");
        p->set_Database(u"db");
        p->set_User(u"u");
        p->set_Port(u"3306");
        p->set_Pass(pass);
        p->set_All(all);
        return list.Append(p);
    }
    // Names in list order, joined by a bar, so one comparison checks the content, the count and
    // the order.
    std::string Names(SQLConnectDBListXML& list) {
        std::string out;
        for (int i = 0; i < list.GetCount(); ++i)
            out += (i ? "|" : "") + list.GetAt(i)->get_Name().ToUtf8();
        return out;
    }
    // Must follow the writer to the byte, with two spaces before Name and the attributes in this
    // order, because tests compare whole files with it. It escapes nothing, so values holding
    // markup or quotes do not belong here.
    static std::string Row(const char* name, const char* all, const std::string& pass = "") {
        return std::string("<SQLCONNECTXML  Name='") + name +
               "' Server='srv' Database='db' User='u' Port='3306' Pass='" + pass + "' All='" + all +
               "'></SQLCONNECTXML>";
    }
    static std::string Doc(const std::string& rows) {
        return "<SQLConnectDBListXML><Connections>" + rows + "</Connections></SQLConnectDBListXML>";
    }
};

// The flag splits the list over the files while the order within each is kept: Local and the third
// entry go to the user's file, Shared to the other. Names are stored as UTF-8.
TEST_F(ConnectionFiles, SavedFilesHoldTheirConfigurationsByte_ForByte) {
    SQLConnectDBListXML list;
    Add(list, u"Local");
    Add(list, u"Shared", 1);
    Add(list, u"Второй");
    ASSERT_TRUE(SaveConnectionList(list));
    EXPECT_EQ(Read(kUserFile),
              Doc(Row("Local", "No") + Row("\xD0\x92\xD1\x82\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB9", "No")));
    EXPECT_EQ(Read(kCommonFile), Doc(Row("Shared", "Yes")));

    // With nothing for all users that file holds the empty document.
    list.RemoveAt(1);
    ASSERT_TRUE(SaveConnectionList(list));
    EXPECT_EQ(Read(kCommonFile), Doc(""));
}

TEST_F(ConnectionFiles, ReadingAcceptsCaseQuotesAndTruthValues) {
    struct Case {
        const char* all;
        int expected;
    };
    const Case cases[] = {{"'Yes'", 1}, {"'yes'", 1}, {"\"TRUE\"", 1}, {"'on'", 1},
                          {"'1'", 1},   {"'No'", 0},  {"''", 0},       {"'0'", 0}};
    for (const Case& c : cases) {
        // Besides the truth values, this input varies what a reader must tolerate: a byte order
        // mark, a declaration, tags and attributes in another case, an unknown attribute and a
        // self-closing element.
        MakeFile(kUserFile, std::string("\xEF\xBB\xBF<?xml version='1.0'?><sqlconnectdblistxml><connections>"
                                        "<SqlConnectXml name=\"N\" SERVER='s' extra='x' all=") +
                                c.all + "/></connections></sqlconnectdblistxml>");
        SQLConnectDBListXML list;
        LoadConnectionList(list, nullptr);
        ASSERT_EQ(list.GetCount(), 1) << c.all;
        EXPECT_EQ(list.GetAt(0)->get_All(), c.expected) << c.all;
        EXPECT_EQ(list.GetAt(0)->get_Server(), u"s");
        EXPECT_EQ(list.GetAt(0)->get_Database(u"dflt"), u"dflt"); // missing attribute: empty
    }
    // The unknown attribute is not written back.
    SQLConnectDBListXML list;
    // Reads the file the last pass of the loop left, then writes it again in the program's own
    // form.
    LoadConnectionList(list, nullptr);
    ASSERT_TRUE(SaveConnectionList(list));
    EXPECT_EQ(Read(kUserFile).find("extra"), std::string::npos);
}

// A is kept and B is lost: the parse does not skip the unknown element and go on.
TEST_F(ConnectionFiles, AnUnknownElementStopsTheParseAndKeepsWhatCameBefore) {
    MakeFile(kUserFile, Doc(Row("A", "No") + "<Other/>" + Row("B", "No")));
    SQLConnectDBListXML list;
    LoadConnectionList(list, nullptr);
    EXPECT_EQ(Names(list), "A");
}

TEST_F(ConnectionFiles, ValuesAreTrimmedAndEscapedBothWays) {
    SQLConnectDBListXML list;
    // The outer space and tab are trimmed. Inside, < becomes #1, > #2, # #3, the apostrophe #9, &
    // #A and the double quote #0, which gives the text expected below.
    Add(list, u" a<b>#c'd&e\"f\t");
    // A typed # has to be escaped itself: x#1y is written as x#31y, since x#1y in the file would
    // read back as x<y.
    Add(list, u"x#1y");
    Add(list, u"in\tside");
    ASSERT_TRUE(SaveConnectionList(list));
    EXPECT_NE(Read(kUserFile).find("Name='a#1b#2#3c#9d#Ae#0f'"), std::string::npos);
    SQLConnectDBListXML back;
    LoadConnectionList(back, nullptr);
    EXPECT_EQ(Names(back), "a<b>#c'd&e\"f|x#1y|in\tside");
}

// The all-users entry is read first and keeps its name; the user's two entries of that name get
// {1} and {2}. Saving then writes the new names to the user's file, so the clash is gone from the
// files too.
TEST_F(ConnectionFiles, NameClashesGetCountersAndAreSavedUnderThem) {
    MakeFile(kCommonFile, Doc(Row("Office", "Yes")));
    MakeFile(kUserFile, Doc(Row("Office", "No") + Row("Office", "No") + Row("Home", "No")));
    SQLConnectDBListXML list;
    LoadConnectionList(list, nullptr);
    EXPECT_EQ(Names(list), "Office|Office{1}|Office{2}|Home");
    EXPECT_EQ(list.Find(u"Office{2}"), 2);
    // The search is exact in case, and -1 means not found.
    EXPECT_EQ(list.Find(u"office"), -1);
    // The stored default named none of them: the first one becomes it.
    EXPECT_EQ(GetDefaultConnectionName(), u"Office");
    ASSERT_TRUE(SaveConnectionList(list));
    EXPECT_EQ(Read(kUserFile), Doc(Row("Office{1}", "No") + Row("Office{2}", "No") + Row("Home", "No")));
    EXPECT_EQ(Read(kCommonFile), Doc(Row("Office", "Yes")));
}

TEST_F(ConnectionFiles, FirstRunCreatesTheDefaultConfigurationAndItsFile) {
    SQLConnectXML defaults;
    defaults.set_Name(u"default");
    defaults.set_Database(u"app_tandor");
    defaults.set_User(u"root");
    SQLConnectDBListXML list;
    // Neither file exists, so the given defaults become the only entry, are saved at once and are
    // named the default connection. The notice about it goes through the error list; reading that
    // with TRUE empties it, which the last check of the test relies on.
    LoadConnectionList(list, &defaults);
    EXPECT_EQ(Names(list), "default");
    EXPECT_EQ(App().GetErrorMessage(TRUE).ToUtf8().find("создана конфигурация default") != std::string::npos,
              true);
    EXPECT_EQ(GetDefaultConnectionName(), u"default");
    EXPECT_EQ(Read(kUserFile), "<SQLConnectDBListXML><Connections><SQLCONNECTXML  Name='default' Server='' "
                               "Database='app_tandor' User='root' Port='' Pass='' All='No'></SQLCONNECTXML>"
                               "</Connections></SQLConnectDBListXML>");
    // A stored default that exists is kept.
    SetDefaultConnectionName(u"default");
    LoadConnectionList(list, &defaults);
    EXPECT_FALSE(App().HasErrors());
}

TEST_F(ConnectionFiles, PasswordsNeverReachTheFilesInClear) {
    SQLConnectDBListXML list;
    Add(list, u"Mine", 0, u"s3cret-пароль");
    Add(list, u"Ours", 1, u"shared-secret");
    ASSERT_TRUE(SaveConnectionList(list));
    const std::string user = Read(kUserFile);
    const std::string common = Read(kCommonFile);
    EXPECT_EQ(user.find("s3cret"), std::string::npos);
    EXPECT_EQ(common.find("shared-secret"), std::string::npos);
    EXPECT_NE(common.find("Pass=''"), std::string::npos); // the all-users file stores none
    EXPECT_EQ(user.find("Pass=''"), std::string::npos);

    // The key is the user's alone.
    const auto perms =
        std::filesystem::status(Native("appdata/Pelmar/Tandor2/connections.key")).permissions();
    // Compared as a whole, so a permission for the group or others fails the test just as a
    // missing one for the owner does.
    EXPECT_EQ(perms & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    SQLConnectDBListXML back;
    LoadConnectionList(back, nullptr);
    // Asserted before the indexing below. Loading reverses the order of adding here, because the
    // all-users entry comes first.
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.GetAt(1)->get_Pass(), u"s3cret-пароль"); // the per-user one comes second
    EXPECT_EQ(back.GetAt(0)->get_Pass(), u"");

    // A copy keeps the password.
    SQLConnectXML copy;
    ASSERT_TRUE(copy.Copy(*back.GetAt(1)));
    EXPECT_EQ(copy.get_Pass(), u"s3cret-пароль");
}

// A secret service that keeps keys in memory.
class FakeSecretStore : public CSecretKeyStore {
public:
    std::optional<std::string> Lookup(const CString& keyPath) override {
        ++lookups;
        if (keyPath != path)
            return std::nullopt;
        return key;
    }
    bool Store(const CString& keyPath, const std::string& value) override {
        path = keyPath;
        key = value;
        return true;
    }
    CString path;
    std::optional<std::string> key;
    int lookups = 0;
};

TEST_F(ConnectionFiles, TheSecretServiceKeepsTheKeyWhereOneRuns) {
    FakeSecretStore store;
    // The old store is remembered and put back at the end, as the new one is a local object that
    // the process-wide pointer must not outlive.
    CSecretKeyStore* pBefore = SetSecretKeyStore(&store);
    SQLConnectDBListXML list;
    Add(list, u"Mine", 0, u"s3cret");
    ASSERT_TRUE(SaveConnectionList(list));
    EXPECT_TRUE(store.key.has_value());
    EXPECT_EQ(store.path, PasswordKeyPath());
    EXPECT_FALSE(Exists("appdata/Pelmar/Tandor2/connections.key")); // no key file beside it
    EXPECT_EQ(Read(kUserFile).find("s3cret"), std::string::npos);
    SQLConnectDBListXML back;
    LoadConnectionList(back, nullptr);
    EXPECT_EQ(back.GetAt(0)->get_Pass(), u"s3cret");

    // Without the service the sealed value cannot be opened: no password, and the file keeps it.
    const std::string sealed = Read(kUserFile);
    SetSecretKeyStore(nullptr);
    LoadConnectionList(back, nullptr);
    EXPECT_EQ(back.GetAt(0)->get_Pass(), u"");
    EXPECT_TRUE(back.GetAt(0)->IsPassUnopened());
    ASSERT_TRUE(SaveConnectionList(back));
    EXPECT_EQ(Read(kUserFile), sealed);
    SetSecretKeyStore(&store);
    LoadConnectionList(back, nullptr);
    EXPECT_EQ(back.GetAt(0)->get_Pass(), u"s3cret"); // where the key is, it opens again
    SetSecretKeyStore(pBefore);
}

TEST_F(ConnectionFiles, ClearPasswordsAreTakenAsTextAndForeignOnesAreNeverTakenForPasswords) {
    // A value sealed with another computer's key looks protected but cannot be opened.
    std::string foreign = "T2P1" + std::string(12 + 8 + 16, 'z');
    const CString foreignValue =
        Base64Encode(reinterpret_cast<const BYTE*>(foreign.data()), foreign.size(), BASE64_NOCRLF);
    // One clear and one foreign password side by side, because loading must treat them
    // differently: seal the first and leave the second untouched.
    MakeFile(kUserFile, Doc(Row("Old", "No", "plain") + Row("Moved", "No", foreignValue.ToUtf8())));
    SQLConnectDBListXML list;
    LoadConnectionList(list, nullptr);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->get_Pass(), u"plain");
    EXPECT_FALSE(list.GetAt(0)->IsPassUnopened());
    EXPECT_EQ(list.GetAt(1)->get_Pass(), u"");
    EXPECT_TRUE(list.GetAt(1)->IsPassUnopened());
    // Loading wrote the file again with the clear password sealed and the foreign one as it was.
    EXPECT_EQ(Read(kUserFile).find("'plain'"), std::string::npos);
    EXPECT_NE(Read(kUserFile).find("Name='Old'"), std::string::npos);
    EXPECT_NE(Read(kUserFile).find("Pass='" + foreignValue.ToUtf8() + "'"), std::string::npos);
    // The second load reads the sealed form that the first one wrote, and must get the same
    // password from it.
    SQLConnectDBListXML back;
    LoadConnectionList(back, nullptr);
    EXPECT_EQ(back.GetAt(0)->get_Pass(), u"plain");
    EXPECT_TRUE(IsProtectedPassword(ProtectPassword(u"x")));
    EXPECT_FALSE(IsProtectedPassword(u"plain"));
}

// Sealed values that do not open here, and what replaces them.
TEST_F(ConnectionFiles, ASealedPasswordThatDoesNotOpenGivesNoPassword) {
    // The scope object lives only inside the lambda, so it governs this one sealing and not the
    // rest of the test.
    const CString sealed = [] {
        CPasswordScope user(PasswordScope::kUser);
        return ProtectPassword(u"s3cret");
    }();
    ASSERT_TRUE(IsProtectedPassword(sealed));
    CString flipped = sealed;
    // Swaps A for B, and anything else for A, so the character changes whatever it was and stays
    // within Base64. Four bytes of prefix end in character 5, so a change at 10 damages the
    // content and leaves the prefix whole.
    flipped.SetAt(10, flipped[10] == u'A' ? u'B' : u'A');
    const std::string memory = "T2M1" + std::string(12 + 8 + 16, 'q'); // another process's copy
    // Three ways not to open: changed content, a value cut to 20 characters, which is still five
    // whole Base64 groups, and a value with another prefix.
    const struct {
        const char* name;
        CString value;
    } cases[] = {
        {"damaged", flipped},
        {"cut short", sealed.Left(20)},
        {"another process",
         Base64Encode(reinterpret_cast<const BYTE*>(memory.data()), memory.size(), BASE64_NOCRLF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two checks differ: the first looks at the form alone, the second also requires that
        // the value opens here. These values pass the first and fail the second, and opening them
        // gives an empty password, not the sealed text.
        EXPECT_TRUE(IsSealedPassword(c.value));
        EXPECT_FALSE(IsProtectedPassword(c.value));
        EXPECT_EQ(UnprotectPassword(c.value), u"");
        MakeFile(kUserFile, Doc(Row("Mine", "No", c.value.ToUtf8())));
        SQLConnectDBListXML read;
        LoadConnectionList(read, nullptr);
        ASSERT_EQ(read.GetCount(), 1);
        SQLConnectXML copy;
        ASSERT_TRUE(copy.Copy(*read.GetAt(0)));
        EXPECT_TRUE(copy.IsPassUnopened()); // a copy still knows it has no password
        EXPECT_EQ(copy.get_Pass(), u"");
        // A typed password replaces the sealed one and ends the unopened state.
        copy.set_Pass(u"typed");
        EXPECT_FALSE(copy.IsPassUnopened());
        EXPECT_EQ(copy.get_Pass(), u"typed");
    }
    // Clear passwords that merely look alike stay passwords.
    for (LPCTSTR clear : {u"plain", u"VDJQ MQ==", u"T2P1"}) {
        EXPECT_FALSE(IsSealedPassword(clear)) << CString(clear).ToUtf8();
        EXPECT_EQ(UnprotectPassword(clear), clear);
    }
}

// The password serves the list just loaded, but loading also writes the file again without it, so
// a later load finds none.
TEST_F(ConnectionFiles, AClearPasswordInTheAllUsersFileIsUsedOnceAndNotKept) {
    MakeFile(kCommonFile, Doc(Row("Shared", "Yes", "open-text")));
    SQLConnectDBListXML list;
    LoadConnectionList(list, nullptr);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->get_Pass(), u"open-text");
    EXPECT_EQ(Read(kCommonFile), Doc(Row("Shared", "Yes")));
}

TEST_F(ConnectionFiles, AFolderThatCannotBeWrittenIsReported) {
    // A file where the all-users folder should be.
    std::filesystem::remove_all(Native("common"));
    MakeFile("common", "not a folder");
    SQLConnectDBListXML list;
    Add(list, u"Mine");
    Add(list, u"Ours", 1);
    // One failed file makes the whole save report failure, but does not keep the other from being
    // written.
    EXPECT_FALSE(SaveConnectionList(list));
    const std::string errors = App().GetErrorMessage(TRUE).ToUtf8();
    EXPECT_NE(errors.find("Не удалось записать список подключений"), std::string::npos) << errors;
    EXPECT_EQ(Read(kUserFile), Doc(Row("Mine", "No"))); // the other file is still written
}

TEST_F(ConnectionFiles, AnUnknownAllUsersFolderIsNeverMadeInTheCurrentFolder) {
    class NoCommonFolder : public AppFolders {
    public:
        // An empty string stands for a folder the system does not know. A path built from it would
        // be relative and end up in the current folder.
        CString GetShellFolder(int nFolder) override {
            return nFolder == CSIDL_COMMON_APPDATA ? CString() : AppFolders::GetShellFolder(nFolder);
        }
    } noCommon;
    noCommon.root = folders.root;
    pelmar_detail::SetFolderMacroSource(&noCommon);
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder is moved to an empty one, so anything created by mistake shows up there.
    // Both calls must run before it is moved back.
    std::filesystem::current_path(Native("temp"));
    SQLConnectDBListXML list;
    Add(list, u"Mine");
    Add(list, u"Ours", 1);
    const bool writable = IsAllUsersFolderWritable();
    const bool saved = SaveConnectionList(list);
    std::filesystem::current_path(before);
    // Put back before the checks, as the replacement is a local object.
    pelmar_detail::SetFolderMacroSource(&folders);
    EXPECT_FALSE(writable);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(std::filesystem::is_empty(Native("temp")));
    EXPECT_EQ(Read(kUserFile), Doc(Row("Mine", "No")));
    App().GetErrorMessage(TRUE);
}

TEST_F(ConnectionFiles, FieldsByNameForTheDataExchange) {
    SQLConnectXML c;
    // Goes through the base class, as the data exchange does, so the overridden calls are what is
    // tested.
    CDXRecord& dx = c;
    for (LPCTSTR name : {u"NAME", u"Server", u"database", u"USER", u"Port", u"pass"})
        EXPECT_TRUE(dx.SetFieldValue(name, CString(name) + u"!"));
    // Spaces are trimmed and the case ignored, and the value reads back as 1, not as the text that
    // was set.
    EXPECT_TRUE(dx.SetFieldValue(u"ALL", u" TRUE "));
    EXPECT_EQ(dx.SFieldValue(SQLConnectXML::field_All()), u"1");
    EXPECT_EQ(c.get_Database(), u"database!");
    EXPECT_EQ(dx.SFieldValue(u"Pass"), u"pass!");
    // An unknown field is refused, and reading it gives the caller's default.
    EXPECT_FALSE(dx.SetFieldValue(u"Socket", u"x"));
    EXPECT_EQ(dx.SFieldValue(u"Socket", u"none"), u"none");
    EXPECT_TRUE(dx.SetFieldValue(u"all", u"no"));
    EXPECT_EQ(c.get_All(), 0);
}

TEST_F(ConnectionFiles, TheOlderListFormatReadsAndWritesItsElements) {
    SQLConnectConfig config;
    // The list and its items share the name DBList, so the level decides which is meant. The
    // second item has only a title: its other texts stay empty and its port is 0, and all of them
    // are written out.
    ASSERT_TRUE(config.ParseXML(u"<SQLConnectConfig><DBList><DBList Title='T' DB='d' Port='3307' "
                                u"DefaultUser='u' Server='s' Password='p'/><dblist Title='U'/></DBList>"
                                u"</SQLConnectConfig>"));
    ASSERT_EQ(config.m_DBList.GetCount(), 2);
    EXPECT_EQ(config.m_DBList.GetAt(0)->get_Port(), 3307);
    EXPECT_EQ(config.m_DBList.GetAt(0)->get_Password(), u"p");
    EXPECT_EQ(config.m_DBList.GetAt(1)->get_Title(), u"U");
    config.m_DBList.GetAt(0)->set_Password(u"");
    CAccStringT acc;
    ASSERT_TRUE(config.BuildXML(acc, u""));
    EXPECT_EQ(CString(acc.GetString()).ToUtf8(),
              "<SQLConnectConfig><DBList><DBLIST  Title='T' DB='d' Port='3307' DefaultUser='u' Server='s' "
              "Password=''></DBLIST><DBLIST  Title='U' DB='' Port='0' DefaultUser='' Server='' Password=''>"
              "</DBLIST></DBList></SQLConnectConfig>");
}

} // namespace

namespace {

// The cases run in order on one list, and each starts from what the one before left. Position -1
// stands for a new record, another number for the entry being edited.
TEST_F(ConnectionFiles, TheEditedRecordAddsChangesAndRemovesByName) {
    SQLConnectDBListXML list;
    Add(list, u"A");
    Add(list, u"B");
    struct Case {
        const char16_t* name;
        int position;
        EditActions action;
        BOOL result;
        const char* names;
    };
    const Case cases[] = {
        {u"C", -1, eaAddRecord, TRUE, "A|B|C"},
        {u"A", -1, eaAddRecord, FALSE, "A|B|C"},   // the name is taken
        {u"B", 0, eaChangeRecord, FALSE, "A|B|C"}, // renaming onto another
        {u"A", 0, eaChangeRecord, TRUE, "A|B|C"},  // its own name is fine
        {u"D", 1, eaChangeRecord, TRUE, "A|D|C"},
        {u"C", 2, eaRemoveRecord, TRUE, "A|D"},
        {u"X", 5, eaChangeRecord, FALSE, "A|D"},
        {u"Y", 0, eaReplaceRecord, FALSE, "A|D"},
    };
    for (const Case& c : cases) {
        // A working copy of the entry: changes reach the list only through the action, so a
        // refused one leaves the names as they were.
        SQLConnectXMLEx record(&list, c.position);
        record.set_Name(c.name);
        record.set_Server(u"changed");
        // An entry may keep its own name but not take another's. Position 5 lies outside the list,
        // and the replace action is refused even at a valid position.
        EXPECT_EQ(record.ApplyDXRecordAction(c.action, nullptr), c.result) << CString(c.name).ToUtf8();
        EXPECT_EQ(Names(list), c.names) << CString(c.name).ToUtf8();
        App().ClearErrors();
    }
    // Entry 1 was changed as D, which shows that the other fields are stored along with the name.
    EXPECT_EQ(list.GetAt(1)->get_Server(), u"changed");
    SQLConnectXMLEx clash(&list, -1);
    clash.set_Name(u"A");
    clash.ApplyDXRecordAction(eaAddRecord, nullptr);
    EXPECT_EQ(App().GetErrorMessage(TRUE).ToUtf8().find("Подключение с таким именем уже есть") !=
                  std::string::npos,
              true);
}

TEST_F(ConnectionFiles, TheAllUsersFolderIsWritableOnlyWhenItCanBeMade) {
    // The check tries it out rather than asking for rights: it makes the folder and leaves
    // dblist.ini in it.
    EXPECT_TRUE(IsAllUsersFolderWritable());
    EXPECT_TRUE(Exists("common/Pelmar/Tandor2/dblist.ini"));
    std::filesystem::remove_all(Native("common"));
    MakeFile("common", "not a folder");
    EXPECT_FALSE(IsAllUsersFolderWritable());
}

} // namespace
