// The tree as the word source of an auto-complete edit: which item texts are offered for a typed
// text, in which order, how many, and what choosing one does.
#include "pelmarlib/lists/CxTreeQuickSearch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "platform/win/test/TestDriver.h"
#include "pelmarlib/core/Crc32.h"
#include "platform/afx/controls/CEdit.h"
#include "tests/pelmarlib/config/AutoCompleteTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using actest::U8;

// A recording control whose edit window is a real edit holding the typed text.
class TypedControl : public actest::RecordingControl {
public:
    // Typed as CWnd* because GetBaseClass returns void*: the step from the edit's class to its
    // base happens when this is assigned, where the compiler still knows both types.
    CWnd* pEdit = nullptr;
    // Only the question for the edit window is answered here; every other request keeps the
    // recording control's behaviour.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == idAutoCompleteEditWnd)
            return pEdit;
        return RecordingControl::GetBaseClass(nID, pszName);
    }
};

// The tree offers words to a recording control, which reads its typed text from a real edit. Most
// tests fill the tree, call Offer and compare the recorded words, while one binds a CFlatEdit to
// go through actual typing.
class CxTreeQuickSearchTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 240), nullptr, 0));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                                CRect(0, 0, 200, 200), &form, 10));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 210, 200, 230), &form, 11));
        control.pEdit = &edit;
    }
    void TearDown() override {
        tree.DestroyWindow();
        edit.DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    // Puts the text into the edit and reports a change. The text argument is deliberately a
    // different one, "ignored", so the right words can only come from reading the edit itself.
    std::vector<std::string> Offer(LPCWSTR pszTyped) {
        edit.SetWindowText(pszTyped);
        control.nShown = 0; // every batch counts as new
        EXPECT_TRUE(tree.OnEditBoxChange(&control, u"ignored", CPoint(3, 4)));
        return control.words;
    }

    // Declared first, so the application object exists before the windows and outlives them.
    CPelmarApp app;
    CWnd form;
    CxTreeQuickSearch tree;
    CEdit edit;
    TypedControl control;
};

TEST_F(CxTreeQuickSearchTest, BetterMatchesComeFirstAndUnrelatedItemsAreLeftOut) {
    // Collapsed branches count: the walk is over every item in pre-order.
    HTREEITEM hRegion = tree.InsertItem(u"Области");
    tree.InsertItem(u"Москва-Сити", hRegion);
    tree.InsertItem(u"москва", hRegion);
    tree.InsertItem(u"Тверь");
    tree.InsertItem(u"Москва");
    // The exact match wins although it was inserted last, the one differing in case follows, and
    // the longer text comes third. "Тверь" and "Области" don't match at all.
    EXPECT_EQ(Offer(u"Москва"), (std::vector<std::string>{"Москва", "москва", "Москва-Сити"}));
    EXPECT_EQ(control.nDone, 1);
    EXPECT_EQ(control.begins.back().pt, CPoint(3, 4));
    // The fingerprint chains the offered texts' CRCs in pre-order.
    UINT nCrc = 0xFFFFFFFFu;
    // The order here is that of the tree, not the ranked one above, and only offered texts enter
    // the chain.
    for (LPCWSTR psz : {u"Москва-Сити", u"москва", u"Москва"})
        nCrc = CalcCrc(psz, nCrc);
    EXPECT_EQ(control.begins.back().nCheck, nCrc);
}

TEST_F(CxTreeQuickSearchTest, AtMostTheMaximumIsOfferedAndEqualTextsAsOftenAsTheyOccur) {
    for (int i = 0; i < 7; ++i)
        tree.InsertItem(u"Курск");
    EXPECT_EQ(tree.GetMaxWordsCount(), 5);
    EXPECT_EQ(Offer(u"Курск").size(), 5u);
    // The setter returns the previous limit, here the default of 5.
    EXPECT_EQ(tree.SetMaxWordsCount(2), 5);
    EXPECT_EQ(Offer(u"Курск"), (std::vector<std::string>{"Курск", "Курск"}));
}

TEST_F(CxTreeQuickSearchTest, AnEmptyTreeOffersNothingWithTheUntouchedFingerprint) {
    EXPECT_TRUE(Offer(u"абв").empty());
    // A batch is begun and finished even without any words, so the control learns that there is
    // nothing to show.
    ASSERT_EQ(control.begins.size(), 1u);
    // With no text fed in, the fingerprint is still its starting value.
    EXPECT_EQ(control.begins[0].nCheck, 0xFFFFFFFFu);
    EXPECT_EQ(control.nDone, 1);
}

TEST_F(CxTreeQuickSearchTest, ChoosingAWordReplacesTheEditTextAndSelectsNothing) {
    tree.InsertItem(u"Самара");
    Offer(u"Сам");
    // The whole edit text is replaced, not completed at the caret: "Сам" becomes "Самара" and not
    // "СамСамара".
    EXPECT_TRUE(tree.ACCManagerCompleteWord(&control, u"Самара"));
    CString sText;
    edit.GetWindowText(sText);
    EXPECT_EQ(U8(sText), "Самара");
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_TRUE(tree.OnApplyAutoCompleteAdd());
}

// The same lookup from end to end: keys typed into a real control, its list box, and the choice of
// a row.
TEST_F(CxTreeQuickSearchTest, TypingInABoundFlatEditOffersTheItemTexts) {
    HTREEITEM hRegion = tree.InsertItem(u"Поволжье");
    tree.InsertItem(u"Саратов", hRegion);
    tree.InsertItem(u"Самара", hRegion);
    tree.InsertItem(u"Тверь");
    CFlatEdit flat;
    ASSERT_TRUE(flat.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 210, 200, 230), &form, 12));
    flat.ACCSetAutoCompleteManager(&tree);
    // Typed keys go to the window with the focus, so this must precede TypeText.
    flat.SetFocus();
    platform::test::TypeText(u"сара");
    platform::test::RunUntilIdle();
    // Moves the test clock on by 200 milliseconds, so that delayed work is done before the list is
    // read.
    platform::test::AdvanceClock(200);
    CListBox* pList = flat.ACCGetListBox();
    ASSERT_NE(pList, nullptr);
    // The typed "сара" differs in case from "Саратов" and still finds it. "Самара" shares only the
    // first two letters and stays out.
    ASSERT_EQ(pList->GetCount(), 1);
    CString sRow;
    pList->GetText(0, sRow);
    EXPECT_EQ(U8(sRow), "Саратов");
    EXPECT_TRUE(tree.ACCManagerCompleteWord(&flat, sRow));
    CString sText;
    flat.GetWindowText(sText);
    EXPECT_EQ(U8(sText), "Саратов");
    // Unbound while both objects still exist, since the edit ends here and the tree only in
    // TearDown.
    flat.ACCSetAutoCompleteManager(nullptr);
    flat.DestroyWindow();
}

// Whether the registry holds the object in the group of every self-registering object.
bool Registered(CObject* pObject) {
    if (s_pGlobalRegisterObject == nullptr)
        return false;
    // A null position starts the walk. GetNext moves it on and returns null after the last entry,
    // which ends the loop.
    POSITION pos = nullptr;
    while (CGlobalRegisterObject::ELSTR* p = s_pGlobalRegisterObject->GetNext(pos, srgAll))
        if (p->m_pObject == pObject)
            return true;
    return false;
}

TEST_F(CxTreeQuickSearchTest, TheManagerIsRegisteredForItsLifetime) {
    auto* pTree = new CxTreeQuickSearch;
    // The registry is searched by this base's address, which may differ from pTree under multiple
    // inheritance. It is taken before the delete, since converting the pointer needs a living
    // object; the last check only compares it and doesn't follow it.
    CObject* pEntry = static_cast<CSelfRegisterObject*>(pTree);
    EXPECT_TRUE(Registered(pEntry));
    pTree->SetVersionInfo(u"2.1");
    CString sVersion;
    pTree->GetVersionInfo(sVersion);
    EXPECT_EQ(U8(sVersion), "2.1");
    delete pTree;
    EXPECT_FALSE(Registered(pEntry));
}

} // namespace
