/*
 * Checks the referral page's grid of counts, one row for each item and kind, against the
 * dailyredirects table. The pages are opened on a sheet number, cells are typed into rows found by
 * item and kind, and Apply writes them. The checks cover which rows a new or stored sheet shows,
 * that a save replaces the rows of its own sheet alone, and that a refused save returns 0 and
 * leaves the table as it was.
 */
#include "tandor2/statements/CDDiaryRedir.h"

#include "tests/tandor2/statements/StatementPagesFixture.h"

namespace {

using namespace pagestest;

class CDDiaryRedirTest : public PagesFixture {
protected:
    // Column 0 of each row from top to bottom, markup included, so both the order and the escaping
    // can be compared.
    std::vector<std::string> Captions(CDDiaryRedir* page) {
        std::vector<std::string> out;
        for (int r = 0; r < page->GetGrid().GetItemCount(); ++r)
            out.push_back(page->GetGrid().GetItemText(r, 0).ToUtf8());
        return out;
    }
};

TEST_F(CDDiaryRedirTest, ANewPageListsEachItemsKindsInTheFixedOrder) {
    // Each bit is one kind, and the rows do not follow the bit values: 32 comes last, after 256.
    const int hiv = AddDir(u"ВИЧ", 0x70001, 2 | 4 | 8 | 16 | 32 | 64 | 128 | 256);
    // Neither this item nor the next two get a row, although each has bit 2 set.
    AddDir(u"По коду", 0x70002, 1 | 2);
    AddDir(u"Скрыт", 0x70003, 2, 0, 1);
    AddDir(u"Шприц", 0x10001, 2);
    // Added last but listed first, and its title must appear escaped inside the caption's own bold
    // tags.
    const int tb = AddDir(u"<b>&x", 0x70004, 4 | 32);
    CDDiaryRedir* page = Open<CDDiaryRedir>(0);
    EXPECT_EQ(Captions(page),
              (std::vector<std::string>{
                  "<b>&lt;b&gt;&amp;x</b>\nПроконсультирован", "<b>&lt;b&gt;&amp;x</b>\nПолучил лечение",
                  "<b>ВИЧ</b>\nНаправлен", "<b>ВИЧ</b>\nПроконсультирован", "<b>ВИЧ</b>\nПротестирован",
                  "<b>ВИЧ</b>\nПолучил услугу", "<b>ВИЧ</b>\nРезультат +", "<b>ВИЧ</b>\nРезультат -",
                  "<b>ВИЧ</b>\nНе сказал", "<b>ВИЧ</b>\nПолучил лечение"}));
    // The first item has kinds 4 and 32 in rows 0 and 1, so the eight kinds of the other start at
    // row 2. Kind 1 has no row and gives -1.
    EXPECT_EQ(page->FindRow(tb, 32), 1);
    EXPECT_EQ(page->FindRow(hiv, 2), 2);
    EXPECT_EQ(page->FindRow(hiv, 1), -1);
}

TEST_F(CDDiaryRedirTest, SavingStoresTheNonZeroCountsOfItsOwnSheet) {
    const int hiv = AddDir(u"ВИЧ", 0x70001, 2 | 4);
    CDDiaryRedir* first = Open<CDDiaryRedir>(1);
    CDDiaryRedir* second = Open<CDDiaryRedir>(2);
    const struct {
        CDDiaryRedir* page;
        const char16_t* referred;
        const char16_t* counselled;
    } entries[] = {{first, u"3", u""}, {second, u"0", u"7x"}};
    // Of the four entries only two are stored: the empty text and "0" count as zero, and "7x" is
    // read as 7.
    for (const auto& e : entries) {
        e.page->GetGrid().SetItemText(e.page->FindRow(hiv, 2), e.page->GetCountColumn(), e.referred);
        e.page->GetGrid().SetItemText(e.page->FindRow(hiv, 4), e.page->GetCountColumn(), e.counselled);
    }
    // Added to sheet 1 after both pages were opened, with an item neither of them lists. It is
    // gone after the save, so Apply clears the sheet's stored rows and not just those it shows.
    Run(u"INSERT INTO dailyredirects VALUES (10,1,99,5,2)");
    ASSERT_EQ(first->Apply(), 1);
    ASSERT_EQ(second->Apply(), 1);
    const std::string item = std::to_string(hiv);
    EXPECT_EQ(Rows(u"SELECT nVedID,nItem,nConsultKey,nCount FROM dailyredirects ORDER BY nVedID,nConsultKey"),
              (std::vector<std::string>{"1," + item + ",2,3", "2," + item + ",4,7"}));
    // Saving the first again leaves the second alone; all zero stores nothing.
    first->GetGrid().SetItemText(first->FindRow(hiv, 2), first->GetCountColumn(), u"0");
    ASSERT_EQ(first->Apply(), 1);
    EXPECT_EQ(Rows(u"SELECT nVedID,nConsultKey,nCount FROM dailyredirects"),
              (std::vector<std::string>{"2,4,7"}));

    // A stored sheet shows exactly its stored rows.
    CDDiaryRedir* reopened = Open<CDDiaryRedir>(2);
    EXPECT_EQ(Captions(reopened), (std::vector<std::string>{"<b>ВИЧ</b>\nПроконсультирован"}));
    EXPECT_EQ(reopened->GetGrid().GetItemText(0, reopened->GetCountColumn()).ToUtf8(), "7");
}

TEST_F(CDDiaryRedirTest, ACountTheStoredColumnCannotHoldAndAFailedDeleteFailTheApply) {
    const int hiv = AddDir(u"ВИЧ", 0x70001, 2 | 256);
    CDDiaryRedir* page = Open<CDDiaryRedir>(0);
    // The count itself is small; it is entered on kind 256, and the error must name the item.
    page->GetGrid().SetItemText(page->FindRow(hiv, 256), page->GetCountColumn(), u"4");
    EXPECT_EQ(page->Apply(), 0);
    EXPECT_NE(Errors().find("ВИЧ"), std::string::npos);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyredirects"), "0");

    // Emptied so that the next refusal can come only from the trigger.
    page->GetGrid().SetItemText(page->FindRow(hiv, 256), page->GetCountColumn(), u"");
    page->GetGrid().SetItemText(page->FindRow(hiv, 2), page->GetCountColumn(), u"1");
    Run(u"CREATE TRIGGER refuse BEFORE DELETE ON dailyredirects FOR EACH ROW SIGNAL SQLSTATE '45000'");
    // The trigger fires once per deleted row, so the sheet needs a stored row for the delete to
    // fail on.
    Run(u"INSERT INTO dailyredirects VALUES (10,0,99,5,2)");
    EXPECT_EQ(page->Apply(), 0);
    // The old row is still there and the new count of 1 was not added beside it.
    EXPECT_EQ(Rows(u"SELECT nItem FROM dailyredirects"), (std::vector<std::string>{"99"}));
}

} // namespace
