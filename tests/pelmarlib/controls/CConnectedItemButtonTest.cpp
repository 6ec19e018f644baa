// Check-box groups holding a bit mask: saving and loading the mask, adding buttons, the field
// protocol and the group's lifetime with its form.

#include "pelmarlib/controls/CConnectedItemButton.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CxButton.h"
#include "platform/base/crt/Locale.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

#include <memory>

namespace {

// The three boxes take consecutive IDs from here, so Check and SetCheckRaw turn an offset of 0 to
// 2 into an ID by adding it.
constexpr UINT kFirstId = 11;

// Each test gets an application object, a form window and three native check boxes that the groups
// look up by ID. The groups come from new and are mostly left undeleted here, because a group goes
// with its form.
class ConnectedItemButtonTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        app = std::make_unique<CPelmarApp>();
        form = std::make_unique<cowndtest::CCoTestForm>();
        ASSERT_TRUE(
            form->CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        // Three check boxes of the dialog template: ids 11, 12, 13.
        for (UINT i = 0; i < 3; ++i) {
            // These are bare windows without a wrapper object, placed at y 10, 40 and 70. The
            // group supplies the library button when AddButton is called with the ID.
            HWND h = ::CreateWindowEx(0, u"BUTTON", u"box", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 10,
                                      10 + static_cast<int>(i) * 30, 100, 20, form->m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFirstId + i)), nullptr,
                                      nullptr);
            ASSERT_NE(h, nullptr);
        }
    }
    void TearDown() override {
        // The lifetime test has already destroyed the form, so it may be null here. The
        // application object goes after the form, the reverse of the order in SetUp.
        if (form) {
            form->DestroyWindow();
            form.reset();
        }
        app.reset();
        AfxTest::TearDown();
        platform::ResetCrtLocale();
    }
    // A group of the three boxes with bits 1, 2 and 4.
    CConnectedItemButton* Group(DWORD id = 1) {
        auto* g = new CConnectedItemButton(form.get(), id);
        // AddButton returns the group, which allows the chain. The bits are distinct powers of
        // two, so each combination of boxes has its own sum from 0 to 7.
        g->AddButton(kFirstId, 1)->AddButton(kFirstId + 1, 2)->AddButton(kFirstId + 2, 4);
        return g;
    }
    UINT Check(UINT offset) {
        return ::IsDlgButtonChecked(form->m_hWnd, static_cast<int>(kFirstId + offset));
    }
    // Sets the state by message, without the click notification a user's click would send to the
    // form, so it prepares a state without passing for an edit.
    void SetCheckRaw(UINT offset, UINT check) {
        ::SendMessage(::GetDlgItem(form->m_hWnd, static_cast<int>(kFirstId + offset)), BM_SETCHECK, check, 0);
    }

    std::unique_ptr<CPelmarApp> app;
    std::unique_ptr<cowndtest::CCoTestForm> form;
};

TEST_F(ConnectedItemButtonTest, TheCheckedButtonsSaveTheirBitsAndALoadChecksExactlyItsBits) {
    CConnectedItemButton* group = Group();
    SetCheckRaw(0, BST_CHECKED);
    SetCheckRaw(2, BST_CHECKED);
    CxString value;
    EXPECT_EQ(group->SISSaveState(value), 1);
    // Boxes 0 and 2 are checked: 1 + 4 = 5, saved as decimal text.
    EXPECT_EQ(value, u"5");

    // Clears the flag so that the check after the load sees only what the load itself did.
    form->SetModify(0);
    // 6 is 2 + 4, so the load has to clear box 0 as well as check box 1; box 2 stays checked.
    EXPECT_TRUE(group->SISLoadState(u"6"));
    EXPECT_EQ(group->GetCurrentBits(), 6u);
    EXPECT_EQ(Check(0), BST_UNCHECKED);
    EXPECT_EQ(Check(1), BST_CHECKED);
    EXPECT_EQ(Check(2), BST_CHECKED);
    EXPECT_EQ(form->IsModified(), 0); // loading is not an edit

    // Null loads as an empty mask and clears the boxes; it does not leave the old state standing.
    EXPECT_TRUE(group->SISLoadState(nullptr));
    EXPECT_EQ(Check(1), BST_UNCHECKED);
    EXPECT_EQ(Check(2), BST_UNCHECKED);

    // The buttons are library buttons of the form: a click marks it modified.
    auto* first = dynamic_cast<CxButton*>(group->ConnectedItemButton_GetFirstButton());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetCoParent(), static_cast<CCoWnd*>(form.get()));
    // The null load left box 0 unchecked, so this click turns it on and the next save gives "1".
    first->Click();
    EXPECT_EQ(form->IsModified(), 1);
    EXPECT_EQ(group->SISSaveState(value), 1);
    EXPECT_EQ(value, u"1");
}

TEST_F(ConnectedItemButtonTest, AnEmptyGroupSavesEmptyOrFailsWhenRequired) {
    struct Case {
        DWORD flags;
        DX_RESULT result;
        bool hasError;
    };
    // The saved text is "0" in all three cases, and only the result tells them apart: flag 0x1
    // turns the empty result 2 into the failure 4 with an error text, while 0x8 leaves it at 2.
    const Case cases[] = {{0, 2, false}, {0x1, 4, true}, {0x8, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The groups of all three cases live on the same form and boxes, so each takes its own ID:
        // 10, 11 and 18.
        CConnectedItemButton* group = Group(c.flags + 10);
        group->SetDXFlags(c.flags);
        CxString value;
        EXPECT_EQ(group->SISSaveState(value), c.result);
        EXPECT_EQ(value, u"0");
        EXPECT_EQ(CString(group->SISGetLastError()).IsEmpty(), !c.hasError);
    }
}

TEST_F(ConnectedItemButtonTest, ButtonsJoinOnlyUntilInitDone) {
    auto* group = new CConnectedItemButton(form.get(), 1);
    EXPECT_EQ(group->ConnectedItemButton_GetFirstButton(), nullptr);
    // Bits loaded before the buttons come check them as they are added.
    group->SISLoadState(u"2");
    // The mask 2 was loaded while the group had no buttons. Box 0 has bit 1 and stays off; box 1
    // has bit 2 and comes on as it is added.
    group->AddButton(kFirstId, 1)->AddButton(kFirstId + 1, 2);
    EXPECT_EQ(Check(0), BST_UNCHECKED);
    EXPECT_EQ(Check(1), BST_CHECKED);
    group->InitDone();
    // After InitDone the call still returns the group, so a chain keeps working, but the count
    // stays at 2.
    EXPECT_EQ(group->AddButton(kFirstId + 2, 4), group);
    EXPECT_EQ(group->GetButtonCount(), 2);
    // The third box is checked on screen but is not in the group, so the save gives 2 and not 6.
    SetCheckRaw(2, BST_CHECKED);
    CxString value;
    group->SISSaveState(value);
    EXPECT_EQ(value, u"2");
    // An item that is not in the template adds nothing.
    auto* other = new CConnectedItemButton(form.get(), 2);
    other->AddButton(999, 1);
    EXPECT_EQ(other->GetButtonCount(), 0);
}

TEST_F(ConnectedItemButtonTest, TheFieldLoadsTheGroupAndTheFormFindsItByConnection) {
    CConnectedField field;
    field.Set(u"4", nullptr, 0, 1);
    CConnectedItemButton* group = Group(7);
    field.ConnectedField_ConnectCtrl(group);
    // Connecting does not load the field's present value; only later changes are sent, so the
    // first load is made by hand.
    group->SISLoadState(field.Get());
    EXPECT_EQ(Check(2), BST_CHECKED);

    // 3 is 1 + 2, so the notification has to check boxes 0 and 1 and clear box 2.
    field.Set(u"3", nullptr, 0, 1);
    EXPECT_EQ(Check(0), BST_CHECKED);
    EXPECT_EQ(Check(1), BST_CHECKED);
    EXPECT_EQ(Check(2), BST_UNCHECKED);
    // Its own change is not loaded back.
    field.Set(u"4", group, 0, 1);
    // The field now holds 4 while the boxes still show 3, because the group was named as the
    // sender.
    EXPECT_EQ(Check(0), BST_CHECKED);

    // Saving: the form finds its group among the field's items.
    CConnectedItemButton* found = nullptr;
    for (int i = 0; i < field.GetItemCount(); ++i) {
        // GetBaseClass gives null for an item without this part, so the result is tested before
        // use. A field may hold items of other kinds.
        auto* g = static_cast<CConnectedItemButton*>(field.GetItem(i)->GetBaseClass(idConnectedItemButton));
        if (g != nullptr && g->ConnectedItemButton_isThisConnection(form.get(), 7))
            found = g;
    }
    EXPECT_EQ(found, group);
    EXPECT_FALSE(group->ConnectedItemButton_isThisConnection(form.get(), 8));
    EXPECT_FALSE(group->ConnectedItemButton_isThisConnection(nullptr, 7));
    EXPECT_EQ(group->GetBaseClass(idConnectedItem), static_cast<CConnectedItem*>(group));
    EXPECT_EQ(group->GetBaseClass(idStateInString), static_cast<CxStateInString*>(group));
    EXPECT_EQ(group->GetBaseClass(idBaseClass), static_cast<CBaseClass*>(group));
    EXPECT_EQ(group->GetBaseClass(idCoWnd), nullptr);

    // An empty group with kept empty values stores "0".
    SetCheckRaw(0, BST_UNCHECKED);
    SetCheckRaw(1, BST_UNCHECKED);
    group->InitDone();
    CxString value;
    const DX_RESULT r = group->SISSaveState(value);
    // Result 2 would normally clear the field. With both flags set it stores "0" instead, so the
    // record keeps a number.
    field.Set(value.GetString(), group, kDXKeepEmpty | kDXInteger, r);
    EXPECT_EQ(CString(field.Get()), u"0");
}

TEST_F(ConnectedItemButtonTest, TheGroupGoesWithItsFormAndMayGoBeforeIt) {
    CConnectedField field;
    CConnectedItemButton* group = Group();
    field.ConnectedField_ConnectCtrl(group);

    // Deleted directly: the form does not delete it again.
    CConnectedField other;
    CConnectedItemButton* early = Group(2);
    other.ConnectedField_ConnectCtrl(early);
    // The group leaves both its field and its form here; the form's later destruction must not
    // reach it again.
    delete early;
    EXPECT_EQ(other.GetItemCount(), 0);

    form->DestroyWindow();
    form.reset();
    EXPECT_EQ(field.GetItemCount(), 0);
    // Would call into a deleted group if the field still listed it.
    field.Set(u"1", nullptr, 0, 1);
}

} // namespace
