// The simple item list's rows: ids, positions, cells, data words, selection across inserts and
// deletes, per-row in-place declarations, and the accesses that raise.

#include "pelmarlib/lists/CxListCtrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>

#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/InternalErrorLog.h"
#include "platform/base/except/Exception.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "tests/support/TempFolder.h"
#include "tests/pelmarlib/lists/ListTestSupport.h"

namespace {

// Drives one list control through its row calls and checks the answers, among them the special
// ones: -1, 0, a null pointer or a raised invalid-argument error. SetUp declares the columns
// first, because a list without columns refuses rows. The tests then add rows and address them
// either by position, which shifts with inserts and deletes, or by id, which stays with the row.
// Two tests declare the columns anew with Begin and End and let the list settle before going on.
class CxListCtrlTest : public listtest::ListFixture {
protected:
    void SetUp() override {
        ListFixture::SetUp();
        Declare();
    }
    // Appends at the current count, so existing rows keep their positions. The null id pointer is
    // allowed; on a fresh list the new rows get 314, 315 and so on.
    void Rows(int n) {
        for (int i = 0; i < n; ++i)
            list.IMInsertItem(list.IMGetItemCount(), u"r", nullptr);
    }
};

TEST_F(CxListCtrlTest, IdsStartAt314AndAreNeverGivenAgain) {
    long id = 0;
    EXPECT_EQ(list.IMInsertItem(0, u"первая", &id), 0);
    EXPECT_EQ(id, 314);
    list.IMInsertItem(1, u"вторая", &id);
    EXPECT_EQ(id, 315);
    EXPECT_EQ(list.IMDeleteItem(1), 1);
    // Position 1 is free again after the delete, but its old id 315 is not: the next one is 316.
    list.IMInsertItem(1, u"третья", &id);
    EXPECT_EQ(id, 316);
    EXPECT_EQ(list.IMGetItemPos(316), 1);
    EXPECT_EQ(list.IMGetItemPos(315), -1);
    // Inserted in front: the index is rebuilt at the next lookup.
    list.IMInsertItem(0, u"нулевая", &id);
    // The rows are now 317, 314, 316, so both older ids answer one position further down.
    EXPECT_EQ(list.IMGetItemPos(314), 1);
    EXPECT_EQ(list.IMGetItemPos(316), 2);
    // With three rows, position 3 is just past the end and answers -1; a negative position raises
    // instead.
    EXPECT_EQ(list.IMGetItemID(3), -1);
    EXPECT_TRUE(listtest::RaisesInvalidArg([&] { list.IMGetItemID(-1); }));
}

// The error log of the wrap-around goes to a folder of the test's own.
class LogFolder : public CFolderMacroSource {
public:
    CString appData;
    CString GetShellFolder(int nFolder) override { return nFolder == CSIDL_APPDATA ? appData : CString(); }
    // Strings 0 and 2 become the two folder levels under appData in which the test later looks for
    // ErrorLogs.
    CString GetAppString(UINT nIndex) override {
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
};

// At the top of the range the ids start again at 0 (never a negative one, -1 answers "no row"),
// and the wrap is written to the internal error log.
TEST_F(CxListCtrlTest, IdsWrapFromTheTopOfTheRangeToZero) {
    testsupport::TempFolder temp;
    ASSERT_TRUE(temp.Make());
    LogFolder folders;
    folders.appData = CString(platform::FromNativePath(temp.Native()));
    // Must be in place before the insert that wraps, or the report would not land in the temp
    // folder.
    pelmar_detail::SetFolderMacroSource(&folders);
    pelmar_detail::ResetInternalErrorReports();

    // One below the top: the three inserts give 2147483647, then 0, then 1.
    list.m_nLastID = std::numeric_limits<int32_t>::max() - 1;
    std::vector<long> ids;
    for (int i = 0; i < 3; ++i) {
        // Neither an id nor the -1 answer, so an insert that leaves the id unwritten shows up in
        // the comparison.
        long id = -2;
        list.IMInsertItem(list.IMGetItemCount(), u"r", &id);
        ids.push_back(id);
    }
    EXPECT_EQ(ids, (std::vector<long>{std::numeric_limits<int32_t>::max(), 0, 1}));
    // Id 0 belongs to the second row and must work as a real id in lookup and selection, not as
    // "none".
    EXPECT_EQ(list.IMGetItemPos(0), 1);
    EXPECT_EQ(list.IMSelectItemID(0), 1);
    EXPECT_EQ(list.IMGetSelectedID(), 0);

    std::string logs;
    // The log's file name is not assumed, so whatever lies in the folder is read into one string.
    // If the folder was never made, the iterator throws and the test fails.
    for (const auto& entry :
         std::filesystem::directory_iterator(temp.Native() + "/Pelmar/Tandor2/ErrorLogs")) {
        std::ifstream in(entry.path(), std::ios::binary);
        logs.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(logs.find("ErrorID: 16026"), std::string::npos);
    // The source is a local object of this test, so the pointer to it is withdrawn before the test
    // returns.
    pelmar_detail::SetFolderMacroSource(nullptr);
    pelmar_detail::ResetInternalErrorReports();
    temp.Remove();
}

TEST_F(CxListCtrlTest, AnEmptyListAnswersNone) {
    EXPECT_EQ(list.IMGetItemPos(314), -1);
    EXPECT_EQ(list.IMGetSelectedID(), -1);
    EXPECT_EQ(list.IMSelectItem(0), 0);
    // Position -1 means "select nothing" and succeeds even without rows, while row 0 is refused.
    EXPECT_EQ(list.IMSelectItem(-1), 1);
    EXPECT_EQ(list.IMDeleteItem(0), 0);
}

TEST_F(CxListCtrlTest, DataWordsGrowOnDemand) {
    Rows(1);
    // Writing word 2 creates words 0 and 1 as well, and these read as 0.
    list.IMSetItemData(0, 2, 77);
    EXPECT_EQ(list.IMGetItemData(0, 0), 0U);
    EXPECT_EQ(list.IMGetItemData(0, 1), 0U);
    EXPECT_EQ(list.IMGetItemData(0, 2), 77U);
    // A missing word and a missing row both answer 0xFFFFFFFF without raising, so a stored value
    // of that size could not be told from "none".
    EXPECT_EQ(list.IMGetItemData(0, 3), static_cast<DWORD>(-1));
    EXPECT_EQ(list.IMGetItemData(5, 0), static_cast<DWORD>(-1));
    // Data is checked against the row's cells: a column the row has no cell for takes nothing.
    list.IMSetItemData(0, 3, 5);
    EXPECT_EQ(list.IMGetItemData(0, 3), static_cast<DWORD>(-1));
}

TEST_F(CxListCtrlTest, AColumnAddedLaterHasNoCellInOlderRows) {
    Rows(1);
    // Begin to End replaces the declaration with four columns; the row inserted before keeps its
    // three cells.
    list.Begin();
    list.RegisterColumn(u"Код", 60, DT_LEFT, 1, 1);
    list.RegisterColumn(u"Клиент", 140, DT_LEFT, 1, 2);
    list.RegisterColumn(u"Визиты", 80, DT_RIGHT, 1, 3);
    list.RegisterColumn(u"Город", 80, DT_LEFT, 1, 4);
    list.End();
    Settle();
    list.IMSetItemText(0, 3, u"Москва");
    // Filled beforehand to tell "left untouched" from "emptied": reading a missing cell must not
    // change the caller's text.
    CxString text(u"как было");
    list.IMGetItemText(0, 3, text);
    EXPECT_EQ(text, CString(u"как было"));
    list.IMSetItemImage(0, 3, 2);
    // -1 marks the missing cell, 0 a cell that exists with no image set.
    EXPECT_EQ(list.IMGetItemImage(0, 3), -1);
    EXPECT_EQ(list.IMGetItemImage(0, 0), 0);
    list.IMInsertItem(1, u"новая", nullptr);
    list.IMSetItemText(1, 3, u"Москва");
    list.IMGetItemText(1, 3, text);
    EXPECT_EQ(text, CString(u"Москва"));
}

TEST_F(CxListCtrlTest, TheSelectionFollowsInsertsAndDeletes) {
    // An insert at or before the selected row pushes the selection down (2 becomes 3), one behind
    // it does not. Deleting the selected row hands the selection to the row that moves up into its
    // place, or to the new last row (4 becomes 3), or to none (-1) when the list is empty.
    struct Case {
        int rows;
        int selected;
        bool insert; // else delete
        int at;
        int after;
    } cases[] = {
        {5, 2, true, 2, 3},   {5, 2, true, 3, 2},  {5, 2, false, 2, 2},  {5, 4, false, 4, 3},
        {1, 0, false, 0, -1}, {5, 3, false, 1, 2}, {5, -1, true, 0, -1},
    };
    for (const Case& c : cases) {
        // The cases share one list, so the rows of the case before are removed first.
        while (list.IMGetItemCount() > 0)
            list.IMDeleteItem(0);
        Rows(c.rows);
        list.IMSelectItem(c.selected);
        if (c.insert)
            list.IMInsertItem(c.at, u"x", nullptr);
        else
            list.IMDeleteItem(c.at);
        EXPECT_EQ(list.IMGetSelectedItem(), c.after) << c.rows << " " << c.selected << " " << c.at;
    }
}

TEST_F(CxListCtrlTest, SelectingByIdAndTheDrawStyle) {
    Rows(3);
    EXPECT_EQ(list.IMSelectItemID(315), 1);
    EXPECT_EQ(list.IMGetSelectedItem(), 1);
    EXPECT_EQ(list.IMGetSelectedID(), 315);
    // An unknown id is refused and leaves the earlier selection standing.
    EXPECT_EQ(list.IMSelectItemID(999), 0);
    EXPECT_EQ(list.IMGetSelectedItem(), 1);
    EXPECT_EQ(list.IMGetItemDrawStyle(0, 2), static_cast<DWORD>(DT_RIGHT | 0x8124));
    // Column 3 is one past the last of the three; here that raises, unlike the data words.
    EXPECT_TRUE(listtest::RaisesInvalidArg([&] { list.IMGetItemDrawStyle(0, 3); }));
}

TEST_F(CxListCtrlTest, PerRowDeclarationsGoWithTheirRow) {
    Rows(3);
    EXPECT_EQ(list.IMGetInplaceObjectRuntimeCount(1), 0);
    EXPECT_EQ(list.IMGetInplaceObjectRuntime(1, 0), nullptr);
    CxInplaceObject::INPLACED* p = list.IMAddInplaceObjectRuntime(1, u"Адрес", RUNTIME_CLASS(CxListCtrl));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->sName, CString(u"Адрес"));
    EXPECT_EQ(list.IMGetInplaceObjectRuntimeCount(1), 1);
    EXPECT_EQ(list.IMGetInplaceObjectRuntime(1, 0), p);
    // A negative row or index quietly answers 0 or null; only an index equal to the count raises.
    EXPECT_EQ(list.IMGetInplaceObjectRuntimeCount(-1), 0);
    EXPECT_EQ(list.IMGetInplaceObjectRuntime(-1, 0), nullptr);
    EXPECT_EQ(list.IMGetInplaceObjectRuntime(1, -1), nullptr);
    EXPECT_TRUE(listtest::RaisesInvalidArg([&] { list.IMGetInplaceObjectRuntime(1, 1); }));
    // The list's own count adds the per-row ones to the list-level declarations.
    EXPECT_EQ(list.GetInplaceObjectCount(1), 1);
    list.IMDeleteItem(1);
    // The former row 2 is now row 1 and has no declaration: it belonged to the deleted row, not to
    // the position.
    EXPECT_EQ(list.IMGetInplaceObjectRuntimeCount(1), 0);
}

TEST_F(CxListCtrlTest, AListWithoutColumnsTakesNoRows) {
    // Begin followed at once by End leaves the list with no columns.
    list.Begin();
    list.End();
    Settle();
    EXPECT_TRUE(listtest::RaisesInvalidArg([&] { list.IMInsertItem(0, u"x", nullptr); }));
}

} // namespace
