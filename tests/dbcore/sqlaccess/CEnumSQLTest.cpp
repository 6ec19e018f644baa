/*
 * Checks how enumerations and typed text are turned into SQL and back, using a real server. The
 * first group binds a CEnumSQL to a table and a type number with SetMode, then loads, saves or
 * replaces rows and compares both the items and the table's contents. The second group gives a
 * CSQLAutoComplete a table definition and records what it hands to an edit control as text is
 * typed. Binding has to precede any load or save. The application's connection, the current schema
 * and the auto-complete setting are shared state, so whatever changes them puts them back.
 */
#include "dbcore/sqlaccess/CEnumSQL.h"

#include "dbcore/sqlforms/CxSQLFilter.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/config/AutoCompleteTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class EnumSQL : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        // The CHECK constraint lets a test have the server refuse a row on demand: any nID of 100
        // or more fails. nExtra has a default so that a test can see whether a statement left the
        // column out.
        Run(u"CREATE TABLE dirs (nDirType INT, nID INT, cName VARCHAR(50), cDesc VARCHAR(100), nExtra INT "
            u"DEFAULT 5, CONSTRAINT small CHECK (nID < 100)) ENGINE=InnoDB");
    }
    // "id:title/desc" of every item in id order.
    static std::string Items(CEnum& e) {
        std::string out;
        for (POSITION pos = e.InitScan(); e.ScanNext(pos);) {
            const auto* p = e.Current(pos);
            out += (out.empty() ? "" : " ") + std::to_string(p->key) + ":" + p->value.Title.ToUtf8() + "/" +
                   p->value.Desc.ToUtf8();
        }
        return out;
    }
};

TEST_F(EnumSQL, SingleValuesLoadAfterLoginAndAgainWithoutLosingItems) {
    Run(u"INSERT INTO dirs (nDirType,nID,cName,cDesc) VALUES "
        u"(7,2,'Два','d2'),(7,1,'Один','d1'),(8,3,'Чужой','')");
    CEnumSQL e;
    // Type 7 selects the rows to load, so the row with nDirType 8 must not appear.
    e.SetMode(emNumber, u"dirs", 7);
    app.InitStaticObjects(srgAfterDatabase); // the after-login pass loads a bound enumeration
    EXPECT_EQ(Items(e), "1:Один/d1 2:Два/d2");

    Run(u"UPDATE dirs SET cName='Первый', cDesc='' WHERE nID=1");
    Run(u"DELETE FROM dirs WHERE nID=2");
    EXPECT_TRUE(e.SQLLoad());
    // Loading merges into the items already held: item 1 takes its new title and empty
    // description, while item 2 stays although its row is gone.
    EXPECT_EQ(Items(e), "1:Первый/ 2:Два/d2");

    CEnumSQL unbound;
    app.InitStaticObjects(srgAfterDatabase);
    EXPECT_EQ(unbound.GetCount(), 0);
    CEnumSQL missing;
    missing.SetMode(emNumber, u"no_such_table", 7);
    EXPECT_FALSE(missing.SQLLoad()); // a failed query is not an empty directory
    app.ClearErrors();
}

TEST_F(EnumSQL, BitFlagsRejectIdsThatAreNotOneFreeBit) {
    struct Case {
        const char16_t* ids;
        bool result;
        const char* items;
    };
    // Loading stops at the first id that is not a single bit and keeps what came before it. For
    // 2,5,16 the 5 is 4+1, so 2 stays and 16 is never reached; 0 has no bit at all, so 0,1 yields
    // nothing.
    const Case cases[] = {
        {u"1,2,4", true, "1 2 4"},
        {u"1,2,4,6,8", false, "1 2 4"}, // 6 has two bits; 8 comes after a rejected
                                        // row
        {u"0,1", false, ""},
        {u"1,3", false, "1"},
        {u"2,5,16", false, "2"},
    };
    for (const Case& c : cases) {
        Run(u"DELETE FROM dirs");
        CString values;
        CString list(c.ids);
        // Splits the list at its commas. For "1,3" the pieces start at 0 and 2, giving
        // (3,1,'n',''),(3,3,'n',''); after the last piece start is 4, past the length of 3, and
        // the loop ends.
        for (int start = 0; start <= list.GetLength();) {
            int end = list.Find(u',', start);
            if (end < 0)
                end = list.GetLength();
            values += (values.IsEmpty() ? u"" : u",") + (u"(3," + list.Mid(start, end - start) + u",'n','')");
            start = end + 1;
        }
        Run(u"INSERT INTO dirs (nDirType,nID,cName,cDesc) VALUES " + values);
        CEnumSQL e;
        e.SetMode(emBit, u"dirs", 3);
        EXPECT_EQ(e.SQLLoad(), c.result) << CString(c.ids).ToUtf8();
        std::string ids;
        for (POSITION pos = e.InitScan(); e.ScanNext(pos);)
            ids += (ids.empty() ? "" : " ") + std::to_string(e.Current(pos)->key);
        EXPECT_EQ(ids, c.items) << CString(c.ids).ToUtf8();
    }
    // An id already present is passed over, not rejected.
    Run(u"DELETE FROM dirs");
    Run(u"INSERT INTO dirs (nDirType,nID,cName,cDesc) VALUES (3,1,'new','')");
    CEnumSQL e;
    e.SetMode(emBit, u"dirs", 3);
    // The item keeps the title old although the row says new, unlike number mode, where a load
    // overwrites the title.
    e.Add(1, u"old");
    EXPECT_TRUE(e.SQLLoad());
    EXPECT_EQ(Items(e), "1:old/");
}

TEST_F(EnumSQL, SaveReplacesTheRowsOfItsTypeInOneTransaction) {
    Run(u"INSERT INTO dirs (nDirType,nID,cName,cDesc) VALUES (7,9,'old',''),(8,1,'other','')");
    CEnumSQL e;
    e.SetMode(emNumber, u"dirs", 7);
    e.Add(3, u"c", u"dc");
    e.Add(1, u"a", u"da");
    e.Add(2, u"b'\\", u"db");
    ASSERT_TRUE(e.SQLSave());
    const auto rows = Run(u"SELECT nDirType,nID,cName,cDesc,nExtra FROM dirs ORDER BY nDirType,nID");
    std::vector<std::string> got;
    for (const auto& r : rows)
        got.push_back(*r[0] + "," + *r[1] + "," + *r[2] + "," + *r[3] + "," + *r[4]);
    // The old row 9 of type 7 is gone and the type 8 row is untouched. The 5 in the last column is
    // the table's default.
    EXPECT_EQ(got, (std::vector<std::string>{"7,1,a,da,5", "7,2,b'\\,db,5", "7,3,c,dc,5", "8,1,other,,5"}));

    // An insert the server refuses leaves the old rows.
    e.Add(100, u"too big");
    EXPECT_FALSE(e.SQLSave());
    app.ClearErrors();
    EXPECT_EQ(Value(u"SELECT GROUP_CONCAT(nID ORDER BY nID) FROM dirs WHERE nDirType=7"), "1,2,3");
}

TEST_F(EnumSQL, ReplaceDataWritesOnlyRowsThatDiffer) {
    Run(u"CREATE TABLE target (cKey INT PRIMARY KEY, cTitle VARCHAR(50), cCode VARCHAR(10), bActive INT, "
        u"nStamp INT DEFAULT 0)");
    // Existing rows carry stamp 1 while the column's default is 0, so a replaced row gives itself
    // away by its stamp falling to 0.
    Run(u"INSERT INTO target VALUES (1,'One','12',NULL,1),(2,'Two','007',1,1),(4,'Four','x',NULL,1)");
    CEnumSQL e;
    e.SetMode(emNumber, u"target", 1);
    e.Add(1, u"One", u"cCode=12");
    // A description is a comma-separated list of column=value. The empty part between the two
    // commas is skipped, and BACTIVE finds the column bActive whatever its case. The stored 007
    // differs from 7 as text, so this row is rewritten.
    e.Add(2, u"Two", u"cCode=7,,BACTIVE=1");
    e.Add(3, u"Three", u"cCode=5");
    ASSERT_TRUE(e.SQLReplaceData(u"cKey", u"cTitle"));
    // IFNULL turns a missing bActive into a dash, because the loop below dereferences each value
    // and a NULL has none.
    const auto rows = Run(u"SELECT cKey,cTitle,cCode,IFNULL(bActive,'-'),nStamp FROM target ORDER BY cKey");
    std::vector<std::string> got;
    for (const auto& r : rows)
        got.push_back(*r[0] + "," + *r[1] + "," + *r[2] + "," + *r[3] + "," + *r[4]);
    // 1 was current (stamp kept), 2 rewritten, 3 added, 4 belongs to no item.
    EXPECT_EQ(got,
              (std::vector<std::string>{"1,One,12,-,1", "2,Two,7,1,0", "3,Three,5,-,0", "4,Four,x,-,1"}));
}

// The program's connection, keeping every statement it is given.
class LoggedMySQL : public CxMySQL {
public:
    // The statement is noted before it is sent, so one that the server refuses is logged as well.
    CxResult Query(LPCTSTR pszSQL, LONGLONG* pInsertID = nullptr) override {
        statements.push_back(CString(pszSQL).ToUtf8());
        return CxMySQL::Query(pszSQL, pInsertID);
    }
    std::vector<std::string> statements;
};

TEST_F(EnumSQL, ReplaceDataTakesOnlyPlainColumnNamesFromTheDescriptions) {
    Run(u"CREATE TABLE target (cKey INT PRIMARY KEY, cTitle VARCHAR(50), cCode VARCHAR(10), `order` "
        u"VARCHAR(10), nStamp INT DEFAULT 0)");
    Run(u"CREATE TABLE x (n INT)");
    Run(u"INSERT INTO target VALUES (1,'One','12','5',1)");
    LoggedMySQL logged;
    // Connecting is asserted before the swap, so a failure here leaves the application's own
    // connection in place.
    ASSERT_TRUE(logged.Connect(Settings().get()));
    CxSQL::SetAppConnection(&logged);

    // Each description is written by another workstation into the enumeration's table.
    const char16_t* const refused[] = {
        u"cName`; DROP TABLE x; --=1", u"cCode=1,c Code=2", u"cCode=1,c-ode=2", u"=1", u"cCode)=1",
    };
    for (const char16_t* desc : refused) {
        CEnumSQL e;
        e.SetMode(emNumber, u"target", 1);
        // The first item is well formed, so an empty log below shows that the names of all items
        // are checked before any statement is sent.
        e.Add(1, u"One", u"cCode=12");
        e.Add(2, u"Two", desc);
        logged.statements.clear();
        EXPECT_FALSE(e.SQLReplaceData(u"cKey", u"cTitle")) << CString(desc).ToUtf8();
        EXPECT_TRUE(logged.statements.empty()) << logged.statements.front();
        EXPECT_NE(Errors().find("Недопустимое имя поля"), std::string::npos) << CString(desc).ToUtf8();
    }
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM x"), "0");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM target"), "1");

    // A well-formed one still replaces; a column named like a keyword is read back too, so the
    // current row keeps its stamp.
    CEnumSQL e;
    e.SetMode(emNumber, u"target", 1);
    e.Add(1, u"One", u"cCode=12,order=5");
    // Item 1 matches its row and keeps stamp 1; item 2 has no row yet, so it is inserted with
    // stamp 0.
    e.Add(2, u"Two", u"cCode=7,order=6");
    EXPECT_TRUE(e.SQLReplaceData(u"cKey", u"cTitle"));
    EXPECT_FALSE(logged.statements.empty());
    const auto rows = Run(u"SELECT cKey,cTitle,cCode,`order`,nStamp FROM target ORDER BY cKey");
    std::vector<std::string> got;
    for (const auto& r : rows)
        got.push_back(*r[0] + "," + *r[1] + "," + *r[2] + "," + *r[3] + "," + *r[4]);
    EXPECT_EQ(got, (std::vector<std::string>{"1,One,12,5,1", "2,Two,7,6,0"}));
    EXPECT_EQ(Errors(), "");
    // logged is a local object, so the application must be given its usual connection back before
    // the test ends.
    CxSQL::SetAppConnection(&SQL());
}

// Names with a folder flag: the name field is the Select field.
class AutoComplete : public EnumSQL {
protected:
    class Table : public CxTable {
    public:
        using CxTable::CxTable;
        TableTypes GetTableType() override { return ttList; }
    };
    void SetUp() override {
        EnumSQL::SetUp();
        CxDatabase::SetPrefix(u"");
        g_pDatabase = new CxDatabase;
        cfgpelmarlibSettings_Interface.Init(1);
        Run(u"CREATE TABLE names (ROWID INT PRIMARY KEY AUTO_INCREMENT, cName VARCHAR(50), bFolder INT)");
        // The names differ around the LIKE wildcards _ and %, and axb has a NULL folder flag,
        // which must count as not being a folder.
        Run(u"INSERT INTO names (cName,bFolder) VALUES ('ab',0),('a_b',0),('a%b',0),('axb',NULL),('it''s',0),"
            u"('abfolder',1)");
        // Rows go in from n12 down to n01, so suggestions that come out ascending show sorting and
        // not insertion order.
        for (int i = 12; i >= 1; --i) {
            CString row;
            row.Format(u"INSERT INTO names (cName,bFolder) VALUES ('n%02d',0)", i);
            Run(row);
        }
        withFolder = std::make_unique<Table>(u"names", u"Имена", u"names");
        withFolder->RegisterField(1, u"ROWID", u"Код", static_cast<DWORD>(ftROWID));
        withFolder->RegisterField(2, u"cName", u"Имя",
                                  static_cast<DWORD>(ftSelect) | static_cast<DWORD>(ftString));
        withFolder->RegisterField(3, u"bFolder", u"Папка", static_cast<DWORD>(ftFolder));
        // A second definition of the same server table, without the folder field, so its
        // suggestions cannot leave folders out.
        plain = std::make_unique<Table>(u"names", u"Имена", u"names2");
        plain->RegisterField(2, u"cName", u"Имя",
                             static_cast<DWORD>(ftSelect) | static_cast<DWORD>(ftString));
    }
    void TearDown() override {
        // The setting is turned on again before the settings are torn down, because one test
        // switches it off.
        cfgAutoCompleteParam->EnablePopupMenu.Set(1);
        cfgpelmarlibSettings_Interface.PreDestroy();
        withFolder.reset();
        plain.reset();
        g_pDatabase = nullptr;
        EnumSQL::TearDown();
    }
    std::string Suggest(CSQLAutoComplete& source, LPCTSTR typed) {
        // A fresh control for each call means no list from an earlier call is already held.
        actest::RecordingControl control;
        source.OnEditBoxChange(&control, typed, CPoint(3, 4));
        std::string out;
        for (const std::string& w : control.words)
            out += (out.empty() ? "" : " ") + w;
        return out;
    }

    std::unique_ptr<Table> withFolder;
    std::unique_ptr<Table> plain;
};

TEST_F(AutoComplete, SuggestsTenNamesBeginningWithTheTextWithoutFolders) {
    CSQLAutoComplete source(withFolder.get());
    struct Case {
        const char16_t* typed;
        const char* words; // in the order of the column's collation
    };
    // Empty text matches every name, so that case shows the limit: four names with a, then it's,
    // then n01 to n05 make ten. abfolder never appears because its folder flag is 1.
    const Case cases[] = {
        {u"a", "a%b ab axb a_b"},
        {u"a_", "a_b"}, // what is typed is matched literally
        {u"a%", "a%b"},
        {u"it'", "it's"},
        {u"A!", ""},
        {u"", "a%b ab axb a_b it's n01 n02 n03 n04 n05"},
        {u"zz", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Suggest(source, c.typed), c.words) << CString(c.typed).ToUtf8();

    CSQLAutoComplete noFolders(plain.get());
    EXPECT_EQ(Suggest(noFolders, u"ab"), "ab abfolder");
    // The escape character ! goes before each !, % and _, so a!%_b becomes a!!!%!_b, and the
    // closing % makes it a prefix match.
    EXPECT_EQ(LikePattern(u"a!%_b", likePrefix), u"'a!!!%!_b%' ESCAPE '!'");
}

TEST_F(AutoComplete, TheSameListIsHandedOverOnceAndAFilterNarrowsIt) {
    CSQLAutoComplete source(withFolder.get());
    actest::RecordingControl control;
    source.OnEditBoxChange(&control, u"a", CPoint(1, 2));
    source.OnEditBoxChange(&control, u"a", CPoint(1, 2));
    ASSERT_EQ(control.begins.size(), 2u);
    // Equal check values let the control see that it already holds this list, so the four words
    // are handed over once although both calls begin and finish.
    EXPECT_EQ(control.begins[0].nCheck, control.begins[1].nCheck);
    EXPECT_EQ(control.begins[0].pt, CPoint(1, 2));
    EXPECT_EQ(control.words.size(), 4u); // not added twice
    EXPECT_EQ(control.nDone, 2);
    source.OnEditBoxChange(&control, u"zz", CPoint(1, 2));
    // A list without names is still begun, with this check value.
    EXPECT_EQ(control.begins[2].nCheck, 0xFFFFFFFFu);

    struct NotAb : CxSQLFilter {
        // The returned text becomes a further condition of the query. It removes ab, and abfolder
        // is already out as a folder, so nothing is left to suggest.
        CString OnApplyFilter(CxExecuter*, int) override { return u"cName<>'ab'"; }
    } filter;
    // Setting a filter returns the previous one, which is null the first time. The filter is a
    // local object here, so it is taken out again below.
    EXPECT_EQ(source.SetSQLFilter(&filter), nullptr);
    EXPECT_EQ(Suggest(source, u"ab"), "");
    EXPECT_EQ(source.SetSQLFilter(nullptr), &filter);

    cfgAutoCompleteParam->EnablePopupMenu.Set(0);
    actest::RecordingControl off;
    source.OnEditBoxChange(&off, u"a", CPoint(1, 2));
    EXPECT_TRUE(off.begins.empty());
    CSQLAutoComplete none;
    // The setting is on again, so the silence that follows is due to the source having no table.
    cfgAutoCompleteParam->EnablePopupMenu.Set(1);
    none.OnEditBoxChange(&off, u"a", CPoint(1, 2));
    EXPECT_TRUE(off.begins.empty());
}

} // namespace
