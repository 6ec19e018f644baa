// The column model: declaration, ids, the three numberings, hidden columns, bound fields, the state
// text written and read back, and what a bad state text leaves.

#include "pelmarlib/lists/CxColumns.h"

#include <gtest/gtest.h>

#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/Crc32.h"
#include "platform/base/except/Exception.h"
#include "tests/pelmarlib/config/OptionsFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"
#include "tests/pelmarlib/lists/ListTestSupport.h"

namespace {

// The tests change column data directly and then call RebuildArrays, which derives the visible,
// order and sort arrays from it. Until that call the arrays still show the earlier state.
class CxColumnsTest : public ::testing::Test {
protected:
    // Three visible columns with ids 1, 2, 3 and widths 100, 80, 60.
    void Three() {
        // Ids are given explicitly so that the state texts can name the columns 1, 2 and 3 instead
        // of a checksum.
        model.RegisterColumn(u"Код", 100, 0, 1, 1);
        model.RegisterColumn(u"Имя", 80, 0, 1, 2);
        model.RegisterColumn(u"Дата", 60, 0, 1, 3);
        model.RebuildArrays();
    }
    CxColumns model;
};

TEST_F(CxColumnsTest, RegistrationGivesDeclarationOrderAndTheCaptionsCrcAsId) {
    EXPECT_EQ(model.RegisterColumn(u"Клиент", 120), 0);
    // An id of -1 asks for the caption's checksum, as leaving it out does, so equal captions share
    // one id. The 0 before it makes this column invisible.
    EXPECT_EQ(model.RegisterColumn(u"Клиент", 90, DT_RIGHT, 0, static_cast<UINT>(-1), 1), 1);
    EXPECT_EQ(model.RegisterColumn(u"Визиты", 50, 0, 1, 77), 2);
    const SColumnData* a = model.GetColumnData(0);
    EXPECT_EQ(a->nID, CalcCrc(u"Клиент", 0xFFFFFFFF));
    EXPECT_EQ(model.GetColumnData(1)->nID, a->nID);
    EXPECT_EQ(model.GetColumnData(2)->nID, 77U);
    EXPECT_EQ(model.GetColumnData(1)->nFormat, static_cast<UINT>(DT_RIGHT));
    EXPECT_EQ(model.GetColumnData(1)->nPosition, 1);
    EXPECT_EQ(model.GetColumnData(1)->crColor, static_cast<COLORREF>(-1));
    // Nothing is visible until the arrays are rebuilt.
    EXPECT_EQ(model.GetVisibleCount(), 0);
    model.RebuildArrays();
    ASSERT_EQ(model.GetVisibleCount(), 2);
    // Column 1 is invisible, so declared columns 0 and 2 become visible indexes 0 and 1. The two
    // lookups are inverse for those, and an invisible column gives -1.
    EXPECT_EQ(model.GetRealPosition(1), 2);
    EXPECT_EQ(model.GetVisiblePosition(2), 1);
    EXPECT_EQ(model.GetVisiblePosition(1), -1);
    // -1 stands for no column and is passed through instead of raising an error.
    EXPECT_EQ(model.GetRealPosition(-1), -1);
    EXPECT_EQ(model.HasImages(0), 0);
}

TEST_F(CxColumnsTest, IndexesOutsideTheArraysRaise) {
    Three();
    // Three columns allow 0 to 2. The low value is -2 and not -1, because GetRealPosition accepts
    // -1.
    for (int bad : {-2, 3}) {
        EXPECT_TRUE(listtest::RaisesInvalidArg([&] { model.GetColumnData(bad); })) << bad;
        EXPECT_TRUE(listtest::RaisesInvalidArg([&] { model.GetRealPosition(bad); })) << bad;
        EXPECT_TRUE(listtest::RaisesInvalidArg([&] { model.HasImages(bad); })) << bad;
    }
}

TEST_F(CxColumnsTest, PositionsBecomeRanksAndTheOrderArrayFollowsThem) {
    Three();
    // Positions 5, 5, 2 needn't be unique or without gaps. The 2 becomes rank 0, and the equal
    // fives get ranks 1 and 2 in order of declaration, so the order is column 2, 0, 1.
    model.GetColumnData(0)->nPosition = 5;
    model.GetColumnData(1)->nPosition = 5;
    model.GetColumnData(2)->nPosition = 2;
    model.RebuildArrays();
    EXPECT_EQ(model.GetColumnData(0)->nPosition, 1);
    EXPECT_EQ(model.GetColumnData(1)->nPosition, 2);
    EXPECT_EQ(model.GetColumnData(2)->nPosition, 0);
    EXPECT_EQ(model.GetOrderArray(), (std::vector<int>{2, 0, 1}));
    // A hidden (invisible) column keeps its position but leaves the order array.
    model.GetColumnData(0)->bVisible = 0;
    model.RebuildArrays();
    EXPECT_EQ(model.GetOrderArray(), (std::vector<int>{1, 0})); // visible indexes of columns 2 and 1
    // The rank survives while the column is invisible, so the column returns to its old place when
    // shown again.
    EXPECT_EQ(model.GetColumnData(0)->nPosition, 1);
}

TEST_F(CxColumnsTest, TheSortListFollowsThePriorities) {
    Three();
    model.GetColumnData(0)->nSortPriority = 2;
    model.GetColumnData(1)->nSortPriority = 0;
    model.GetColumnData(2)->nSortPriority = 1;
    model.RebuildArrays();
    // Each entry is a column, sorted by rising priority: column 1 has 0, column 2 has 1, column 0
    // has 2.
    EXPECT_EQ(model.GetSortList(), (std::vector<int>{1, 2, 0}));
}

TEST_F(CxColumnsTest, TheStateTextHasOneEntryPerListedColumn) {
    model.RegisterColumn(u"A", 120, 0, 1, 1234567);
    // The id is written as a signed number, so one above the signed range appears with a minus.
    model.RegisterColumn(u"B", 80, 0, 0, static_cast<UINT>(-4321));
    model.GetColumnData(0)->nSortPriority = 1;
    model.GetColumnData(1)->bDescending = 1;
    model.GetColumnData(1)->nSortPriority = 0;
    model.RebuildArrays();
    // After the id come v for visible, r for descending, w for width, p for position and s for
    // sort priority. The invisible column B is listed as well, with v0.
    EXPECT_EQ(model.GetState(), CString(u"1234567=v1r0w120p0s1;-4321=v0r1w80p1s0"));
}

TEST_F(CxColumnsTest, TheStateTextIsReadBack) {
    Three();
    // Positions count all three columns: the invisible Имя holds 0, Дата 1 and Код 2. No
    // RebuildArrays call follows, since SetState has brought the arrays up to date itself.
    ASSERT_EQ(model.SetState(u"1=v1r1w150p2s1;2=v0r0w40p0s2;3=v1r0w70p1s0"), 1);
    const SColumnData* a = model.GetColumnData(0);
    EXPECT_EQ(a->nWidth, 150);
    EXPECT_EQ(a->bDescending, 1);
    EXPECT_EQ(model.GetColumnData(1)->bVisible, 0);
    ASSERT_EQ(model.GetVisibleCount(), 2);
    EXPECT_EQ(model.GetOrderArray(), (std::vector<int>{1, 0})); // Дата first, then Код
    // The sort list holds visible indexes too. By priority the order is Дата, Код, Имя; Имя is
    // invisible and drops out, which leaves 1 and 0.
    EXPECT_EQ(model.GetSortList(), (std::vector<int>{1, 0}));
    // Written again, the same text.
    EXPECT_EQ(model.GetState(), CString(u"1=v1r1w150p2s1;2=v0r0w40p0s2;3=v1r0w70p1s0"));
}

TEST_F(CxColumnsTest, ABadEntryStopsTheRestoreThere) {
    struct Case {
        const char16_t* text;
        int result;
    } cases[] = {
        {u"", 1},          {u"1=v1r0w1001p0s0", 0}, // width above 1000
        {u"1=v1x3", 0},                             // not a state letter
        {u"1", 0},                                  // no "="
        {u"99=v1", 0},                              // no such column
        {u"1=v1r0w-1", 0},                          // below 0
        {u"1=vr0w10", 1},                           // no digits read 0
    };
    for (const Case& c : cases) {
        // Each case gets a new model because a refused text may already have changed the column.
        CxColumns m;
        m.RegisterColumn(u"Код", 100, 0, 1, 1);
        EXPECT_EQ(m.SetState(c.text), c.result) << CString(c.text).ToUtf8();
    }
    // The entries before the bad one stay applied; the bad column keeps what was read of it.
    Three();
    // The second entry fails at x, after its width 44 was stored. The third is never reached, so
    // its column keeps width 60 and stays visible.
    EXPECT_EQ(model.SetState(u"1=v1w33;2=v1w44x;3=v0w55"), 0);
    EXPECT_EQ(model.GetColumnData(0)->nWidth, 33);
    EXPECT_EQ(model.GetColumnData(1)->nWidth, 44);
    EXPECT_EQ(model.GetColumnData(2)->nWidth, 60);
    EXPECT_EQ(model.GetColumnData(2)->bVisible, 1);
}

TEST_F(CxColumnsTest, EqualIdsGiveTheEntryToTheLaterColumn) {
    model.RegisterColumn(u"Код", 100);
    model.RegisterColumn(u"Код", 100);
    CString s;
    // The checksum is printed signed, the same form in which GetState writes ids.
    s.Format(u"%d=v1w77", static_cast<int>(CalcCrc(u"Код", 0xFFFFFFFF)));
    ASSERT_EQ(model.SetState(s), 1);
    EXPECT_EQ(model.GetColumnData(0)->nWidth, 100);
    EXPECT_EQ(model.GetColumnData(1)->nWidth, 77);
}

TEST_F(CxColumnsTest, BeginAndResetKeepWhatTheyShould) {
    Three();
    // The null arguments are mere entries to count; the test looks at the sizes of the lists.
    model.AddJoin(nullptr, 2);
    model.AddGroupBy(nullptr);
    model.Reset();
    // Reset drops the columns and the grouping but keeps the joins.
    EXPECT_EQ(model.GetDeclaredCount(), 0);
    EXPECT_EQ(model.GetJoins().size(), 1U);
    EXPECT_TRUE(model.GetGroupBy().empty());
    EXPECT_FALSE(model.GetSortList().empty()); // the sort list stays on Reset
    Three();
    model.AddGroupBy(nullptr);
    // Begin works the other way round on these lists: it empties the sort and order arrays and
    // keeps the grouping. The columns were declared again so that both arrays have something to
    // lose.
    model.Begin();
    EXPECT_TRUE(model.GetSortList().empty());
    EXPECT_TRUE(model.GetOrderArray().empty());
    EXPECT_EQ(model.GetGroupBy().size(), 1U);
}

class CxColumnsFieldTest : public OptionsFixture {
protected:
    SchemaFixture schema;
};

TEST_F(CxColumnsFieldTest, ARowIdFieldIsHiddenUnlessTheDebugOptionShowsIt) {
    TestTable* table = schema.Table(u"clients", u"Клиенты");
    CxField* rowid = table->RegisterField(10, u"ROWID", u"Код записи", static_cast<DWORD>(ftROWID));
    CxField* name = table->RegisterField(11, u"sName", u"Имя", static_cast<DWORD>(ftString));
    CxColumns model;
    EXPECT_EQ(model.RegisterField(rowid), rowid);
    // The caption and id given here replace the field's own, so the state text names this column
    // 500 and not 11.
    model.RegisterField(name, u"Фамилия", 500);
    model.RebuildArrays();
    // Hidden is a separate flag from invisible: an invisible column is still listed in the state
    // text as v0 and holds a position, a hidden one does neither.
    EXPECT_EQ(model.GetColumnData(0)->bHidden, 1);
    EXPECT_EQ(model.GetColumnData(0)->nID, 10U);
    EXPECT_EQ(model.GetColumnData(1)->sCaption, CString(u"Фамилия"));
    EXPECT_EQ(model.GetColumnData(1)->nWidth, 100);
    EXPECT_EQ(model.FindSColumnData(name), model.GetColumnData(1));
    // Passing the column already found asks for a further one bound to the same field, and there
    // is none.
    EXPECT_EQ(model.FindSColumnData(name, model.GetColumnData(1)), nullptr);
    // Hidden: no visible index, no entry in the state text, no shift of the listed positions.
    EXPECT_EQ(model.GetVisibleCount(), 1);
    EXPECT_EQ(model.GetState(), CString(u"500=v1r0w100p0s0"));
    EXPECT_EQ(model.GetColumnData(1)->nPosition, 0);

    // The option must be set before the field is registered: the flag is read right after
    // registration, with no rebuild between.
    cfgDebug->ROWID.Set(1);
    CxColumns shown;
    shown.RegisterField(rowid);
    EXPECT_EQ(shown.GetColumnData(0)->bHidden, 0);
}

TEST_F(CxColumnsFieldTest, OnlyHiddenColumnsGiveAnEmptyState) {
    TestTable* table = schema.Table(u"t");
    CxColumns model;
    model.RegisterField(table->RegisterField(1, u"ROWID", u"Код", static_cast<DWORD>(ftROWID)));
    model.RebuildArrays();
    EXPECT_EQ(model.GetState(), CString());
}

} // namespace
