// In-memory nested records over a small table: records made to match a set of values, the save of
// new, changed, removed and copied records, the row id reserved before the save, its failure on a
// refusing table, the save inside an enclosing transaction and a button group without its group.

#include "dbcore/sqlforms/vdbRecord.h"

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/CDialog.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"

namespace {

// A record of three fields. The base's m_fields points at the members of this very object, so
// DoExchange and FindField walk one list; a field added to the class must be put into it too, or
// it is neither exchanged nor found.
class ItemRecord : public vdbRecord {
public:
    ItemRecord(long nNDX, vdbTable* pTable, CxField* pROWID, CxField* pValue, CxField* pName)
        : vdbRecord(nNDX, pTable), rowid(pROWID), value(pValue), name(pName) {
        m_fields = {&rowid, &value, &name};
    }
    void DoExchange(vdbExchange& ex) override {
        for (vdbField* p : m_fields)
            p->Exchange(ex);
    }
    // Compares the descriptor's address, not its name or id, so only the CxField given to the
    // constructor matches. Returns null for a descriptor the record does not hold.
    vdbField* FindField(CxField* pField) override {
        for (vdbField* p : m_fields)
            if (p->GetXField() == pField)
                return p;
        return nullptr;
    }
    vdbField rowid;
    vdbField value;
    vdbField name;
};

class ItemTable : public vdbTable {
public:
    ItemTable(CxTable* pTable, CxField* pROWID, CxField* pValue, CxField* pName)
        : vdbTable(nullptr, pTable), m_pROWID(pROWID), m_pValue(pValue), m_pName(pName) {}
    // Counts each allocation, also of records that never enter the table, which is how a test can
    // see a probe record. The tests hold only borrowed pointers and do not delete them.
    vdbRecord* AllocateRecord(long nNDX) override {
        ++allocated;
        return new ItemRecord(nNDX, this, m_pROWID, m_pValue, m_pName);
    }
    // The casts hold because AllocateRecord creates nothing but ItemRecord. A null from
    // _EditRecord passes through the cast unchanged.
    ItemRecord* Add() { return static_cast<ItemRecord*>(_AddRecord()); }
    ItemRecord* Edit(long nNDX) { return static_cast<ItemRecord*>(_EditRecord(nNDX)); }
    ItemRecord* At(int i) { return static_cast<ItemRecord*>(GetRecord(i)); }
    int allocated = 0;

private:
    CxField* m_pROWID;
    CxField* m_pValue;
    CxField* m_pName;
};

// Writes down what the table and its records report: the value and action of each map entry, and
// the number of records stored. Returning TRUE lets the save go on.
class Notes : public vdbSaveExt {
public:
    std::vector<std::pair<long, int>> told;
    int saved = 0;
    BOOL OnAfterSaveRecord(vdbRecord*) override {
        ++saved;
        return TRUE;
    }
    void OnSetRecordsByMap(vdbRecord*, long nValue, int nAction) override {
        told.emplace_back(nValue, nAction);
    }
};

class VdbTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        rowid = xtable->RegisterField(65538, u"ROWID", u"Код", ftROWID);
        // The id 2 given here is the one the tests pass to SetRecordsByMap and LoadMapFromRecords
        // to pick this column.
        value = xtable->RegisterField(2, u"nValue", u"Значение", ftInteger);
        name = xtable->RegisterField(3, u"cName", u"Название", ftString);
        // InnoDB is needed for the rollback test, since an engine without transactions would keep
        // the row. The rows inserted below use ids 1 and 2, so the next generated one is 3, and
        // the tests count on that.
        Run(u"CREATE TABLE items (ROWID INT AUTO_INCREMENT PRIMARY KEY, nValue INT, cName VARCHAR(20)) "
            u"ENGINE=InnoDB");
        Run(u"INSERT INTO items VALUES (1,10,'a'),(2,20,'b')");
    }
    // Gives the whole table as one line, such as "1:10:a 2:20:b". IFNULL turns a missing value
    // into the text NULL, so there is a value to dereference in those columns, and the ORDER BY
    // keeps the result comparable.
    std::string Rows() {
        std::string out;
        for (const auto& r :
             Run(u"SELECT ROWID, IFNULL(nValue,'NULL'), IFNULL(cName,'NULL') FROM items ORDER BY ROWID"))
            out += (out.empty() ? "" : " ") + *r[0] + ":" + *r[1] + ":" + *r[2];
        return out;
    }

    SchemaFixture schema;
    TestTable* xtable = schema.Table(u"items", u"Строки");
    CxField* rowid = nullptr;
    CxField* value = nullptr;
    CxField* name = nullptr;
};

TEST_F(VdbTest, SetRecordsByMapAddsTheMissingValuesOnceAndRemovesTheOthers) {
    ItemTable table(xtable, rowid, value, name);
    CxMap<long, int> wanted;
    // Added out of order on purpose: the records come out as 1, 2, 3, in the order of the map's
    // keys.
    for (long v : {3L, 1L, 2L})
        wanted.AddElement(v);
    Notes notes;
    ASSERT_TRUE(table.SetRecordsByMap(wanted, 2, &notes));
    ASSERT_EQ(table.GetRecordsCount(), 3);
    EXPECT_EQ(table.At(0)->value.GetLong(), 1);
    EXPECT_EQ(table.At(0)->GetEditMode(), static_cast<int>(eaAddRecord));
    EXPECT_EQ(table.allocated, 4) << "a probe record finds the field of an empty table";
    EXPECT_EQ(notes.told,
              (std::vector<std::pair<long, int>>{{1, eaAddRecord}, {2, eaAddRecord}, {3, eaAddRecord}}));

    notes.told.clear();
    // The same map again adds no record and removes none, yet the listener still hears of all
    // three values.
    ASSERT_TRUE(table.SetRecordsByMap(wanted, 2, &notes));
    EXPECT_EQ(table.GetRecordsCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(table.At(i)->IsRemoved(), 0);
    EXPECT_EQ(notes.told.size(), 3u);

    wanted.RemoveElement(2L);
    ASSERT_TRUE(table.SetRecordsByMap(wanted, 2, nullptr));
    // The record of value 2 is only marked and keeps its place. Value 3 therefore stays at
    // position 2 in the map loaded below; the -1 would mean it was not found.
    EXPECT_EQ(table.At(1)->IsRemoved(), 1);
    CxMap<long, int> positions;
    ASSERT_TRUE(table.LoadMapFromRecords(positions, 2));
    EXPECT_EQ(positions.Find(3, -1), 2);
    EXPECT_FALSE(table.SetRecordsByMap(wanted, 99, nullptr)) << "no field of that id";
}

TEST_F(VdbTest, SavesWriteWhatChangedAndARemovedNewRecordNothing) {
    ItemTable table(xtable, rowid, value, name);
    // Four records for the four ways a save can go: an update of row 2, an insert, a new record
    // dropped before it was stored, and a delete of row 1.
    ItemRecord* changed = table.Edit(2);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(CString(changed->name.Get()), CString(u"b"));
    EXPECT_EQ(changed->name.IsModified(), 0);
    changed->name = u"B";
    ItemRecord* added = table.Add();
    added->value = 30;
    ItemRecord* dropped = table.Add();
    dropped->value = 40;
    dropped->SetRemoved(1);
    ItemRecord* removed = table.Edit(1);
    removed->SetRemoved(1);
    // There is no row 9, so there is nothing to edit and the result is null.
    EXPECT_EQ(table.Edit(9), nullptr);

    Notes notes;
    for (int i = 0; i < table.GetRecordsCount(); ++i)
        ASSERT_TRUE(table.At(i)->SaveChanges(&notes)) << i << " " << Errors();
    // Row 1 is deleted and row 2 renamed. The added record gets id 3, and its name, never set, is
    // stored as NULL. The value 40 appears nowhere.
    EXPECT_EQ(Rows(), "2:20:B 3:30:NULL");
    EXPECT_EQ(added->GetNDX(), 3);
    EXPECT_EQ(notes.saved, 3) << "the removed new record was never stored";
}

TEST_F(VdbTest, ACopySkipsTheROWIDUnlessOneWasReserved) {
    ItemTable table(xtable, rowid, value, name);
    ItemRecord* copy = table.Edit(1);
    // The record was loaded from row 1 and still carries its id. In copy mode the save must insert
    // under a new id, here 3, and leave row 1 alone.
    copy->SetEditMode(eaCopyRecord);
    ASSERT_TRUE(copy->SaveChanges(nullptr)) << Errors();
    EXPECT_EQ(Rows(), "1:10:a 2:20:b 3:10:a");

    ItemRecord* reserved = table.Edit(2);
    reserved->SetEditMode(eaCopyRecord);
    // Reserving takes the next generated id, 4, and puts it both into the record and into its
    // ROWID field. The save that follows has to use this id instead of asking for another.
    ASSERT_TRUE(reserved->PreGetIndex());
    EXPECT_EQ(reserved->GetNDX(), 4);
    EXPECT_EQ(reserved->rowid.GetLong(), 4);
    EXPECT_EQ(Rows(), "1:10:a 2:20:b 3:10:a") << "the reserving row is gone again";
    ASSERT_TRUE(reserved->SaveChanges(nullptr)) << Errors();
    EXPECT_EQ(Rows(), "1:10:a 2:20:b 3:10:a 4:20:b");
}

TEST_F(VdbTest, AFailedReservationLeavesTheChecksOnAndTheLockFree) {
    // The trigger refuses every DELETE on the table, so the reservation fails when it tries to
    // take its row out again.
    Run(u"CREATE TRIGGER items_refuse BEFORE DELETE ON items FOR EACH ROW "
        u"SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'");
    ItemTable table(xtable, rowid, value, name);
    ItemRecord* added = table.Add();
    EXPECT_FALSE(added->PreGetIndex());
    EXPECT_EQ(added->IsIndexReserved(), 0);
    EXPECT_EQ(added->GetNDX(), -1);
    // The setting belongs to the connection, so checks left off would also affect later statements
    // on it. The lock has to be given back on the failing path for the same reason.
    EXPECT_EQ(Value(u"SELECT @@foreign_key_checks"), "1");
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);
    EXPECT_NE(Errors().find("Не удалось получить код новой записи"), std::string::npos);
}

TEST_F(VdbTest, ASaveInsideAnEnclosingTransactionGoesWithIt) {
    ItemTable table(xtable, rowid, value, name);
    ItemRecord* added = table.Add();
    added->name = u"x";
    ASSERT_TRUE(SQL().StartTransaction());
    // The save must not commit by itself or start a transaction of its own: in MySQL a second
    // START TRANSACTION commits the first, and the rollback below would then have nothing to undo.
    ASSERT_TRUE(added->SaveChanges(nullptr));
    ASSERT_TRUE(SQL().Rollback());
    EXPECT_EQ(Rows(), "1:10:a 2:20:b");
}

TEST_F(VdbTest, AButtonGroupWithoutItsConnectionFailsTheSave) {
    const LPCWSTR cls = PelmarRegisterWndClass(u"VdbTestHost", 0, nullptr, nullptr);
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, cls, u"host", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    vdbField field(value);
    CDataExchange dx(&host, TRUE);
    bool failed = false;
    try {
        // The host has no control 7. The failure comes as a thrown CException pointer, which the
        // handler has to release with Delete.
        field.DXButtonGroup(&dx, 0, 7);
    } catch (CException* e) {
        e->Delete();
        failed = true;
    }
    EXPECT_TRUE(failed);
    EXPECT_NE(Errors().find("Подключение 7 не найдено для текущего окна"), std::string::npos);
    host.DestroyWindow();
}

// Sub-tables find an ancestor by its table: the nearest one above, never the table itself.
TEST_F(VdbTest, FindParentTableWalksUpFromTheParent) {
    TestTable* orders = schema.Table(u"orders", u"Заказы");
    TestTable* lines = schema.Table(u"lines", u"Строки заказа");
    // The chain from the bottom is lines, items, orders, items. The items table stands in it
    // twice, so a search from the leaf can tell the nearest match from the topmost one.
    vdbTable top(nullptr, xtable);
    vdbTable middle(&top, orders);
    vdbTable inner(&middle, xtable);
    vdbTable leaf(&inner, lines);
    struct Case {
        vdbTable* from;
        CxTable* table;
        vdbTable* expected;
    };
    // From leaf, items gives inner and not top. From inner, the same table gives top, because the
    // search starts at the parent. A table that is only the starting one gives null.
    for (const Case& c :
         {Case{&leaf, xtable, &inner}, Case{&leaf, orders, &middle}, Case{&leaf, lines, nullptr},
          Case{&inner, xtable, &top}, Case{&top, xtable, nullptr}})
        EXPECT_EQ(c.from->FindParentTable(c.table), c.expected);
}

TEST_F(VdbTest, AnEditLoadsTheValueAndAHiddenOneSavesNullOrAnEmptyText) {
    const LPCWSTR cls = PelmarRegisterWndClass(u"VdbFormHost", 0, nullptr, nullptr);
    cowndtest::CCoTestForm form;
    ASSERT_TRUE(form.CreateEx(0, cls, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    ASSERT_NE(::CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 5, 5, 145, 20, form.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(100)), nullptr, nullptr),
              nullptr);
    vdbField field(name);
    field = u"start";
    {
        // FALSE fills the control from the field, and TRUE further down reads the control back
        // into the field.
        CDataExchange load(&form, FALSE);
        ASSERT_NE(field.DX(&load, 100, 0, u"описание"), nullptr);
    }
    CString text;
    form.GetDlgItem(100)->GetWindowText(text);
    EXPECT_EQ(text, CString(u"start"));
    form.GetDlgItem(100)->SetWindowText(u"typed");
    {
        CDataExchange save(&form, TRUE);
        field.DX(&save, 100, 0, u"описание");
    }
    EXPECT_EQ(CString(field.Get()), CString(u"typed"));

    form.GetDlgItem(100)->ShowWindow(SW_HIDE);
    struct Case {
        DWORD flags;
        const char16_t* expected;
    };
    // The two cases differ only in the bit 0x10000: without it a hidden control saves null, with
    // it an empty text. The edit still holds "typed", so neither result can come from its text.
    for (const Case c : {Case{0x100, nullptr}, Case{0x10100, u""}}) {
        // Set anew in each round, so that a save which leaves the field alone is noticed.
        field = u"before";
        CDataExchange save(&form, TRUE);
        field.DX(&save, 100, c.flags, u"описание");
        // A CString made from null is empty too, so the null case has to look at the pointer
        // itself.
        if (c.expected == nullptr)
            EXPECT_EQ(field.Get(), nullptr);
        else
            EXPECT_EQ(CString(field.Get()), CString(c.expected));
    }
    form.DestroyWindow();
}

} // namespace
