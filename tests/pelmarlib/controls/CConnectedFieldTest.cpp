// Bound values: storing a value, telling the items, either side going first, listeners, and the
// control interfaces with their draw flags.

#include "pelmarlib/controls/CConnectedField.h"

#include "pelmarlib/controls/CxControl.h"
#include "pelmarlib/forms/CCoWnd.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

std::optional<std::u16string> Opt(LPCWSTR p) {
    return p != nullptr ? std::optional<std::u16string>(p) : std::nullopt;
}

// An item with a state-string part that records what it loads; it may refuse notifications.
class RecordingItem : public CConnectedItem, public CxStateInString {
public:
    std::vector<std::optional<std::u16string>> loads;
    BOOL answer = TRUE;
    int notified = 0;

    BOOL ConnectedItem_OnFieldChanged(LPCWSTR pszValue, CConnectedItem* pSender) override {
        ++notified;
        CConnectedItem::ConnectedItem_OnFieldChanged(pszValue, pSender);
        return answer;
    }
    DX_RESULT SISSaveState(CxString& s) override {
        s = u"saved";
        return 1;
    }
    BOOL SISLoadState(LPCWSTR p) override {
        loads.push_back(Opt(p));
        return TRUE;
    }
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (void* p = CConnectedItem::GetBaseClass(nID, pszName))
            return p;
        return CxStateInString::GetBaseClass(nID, pszName);
    }
};

// A field whose owner reads a changed item and stores its value, as the record field does.
class OwnerField : public CConnectedField {
public:
    int itemChanges = 0;
    void ConnectedField_OnItemChanged(CConnectedItem* pItem) override {
        ++itemChanges;
        auto* sis = static_cast<CxStateInString*>(pItem->GetBaseClass(idStateInString));
        CxString s;
        const DX_RESULT r = sis->SISSaveState(s);
        Set(s.GetString(), pItem, 0, r);
    }
};

struct SetStep {
    LPCWSTR value;
    DWORD flags;
    DX_RESULT result;
    LPCWSTR stored; // null: no value
    bool notifies;
};

struct SetCase {
    const char* name;
    LPCWSTR initial; // null: the field starts without a value
    std::vector<SetStep> steps;
};

TEST(ConnectedFieldTest, SetStoresTheValueAndNotifiesOnlyOnAChange) {
    const SetCase cases[] = {
        {"same text twice", nullptr, {{u"a", 0, 1, u"a", true}, {u"a", 0, 1, u"a", false}}},
        {"null on an empty field", nullptr, {{nullptr, 0, 1, nullptr, false}}},
        {"empty result clears", u"x", {{u"ignored", 0, 2, nullptr, true}}},
        {"empty result on an empty field", nullptr, {{u"ignored", 0, 2, nullptr, false}}},
        {"kept empty integer", nullptr, {{u"", kDXKeepEmpty | kDXInteger, 2, u"0", true}}},
        {"kept empty year", u"1999", {{u"", kDXKeepEmpty | kDXYear, 2, u"0", true}}},
        {"kept empty text", nullptr, {{u"", kDXKeepEmpty, 2, u"", true}}},
        {"case counts", u"abc", {{u"ABC", 0, 1, u"ABC", true}}},
        {"empty text is a value", nullptr, {{u"", 0, 1, u"", true}, {nullptr, 0, 1, nullptr, true}}},
        {"integer flag alone does not keep", u"5", {{u"", kDXInteger, 2, nullptr, true}}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        CConnectedField field;
        if (c.initial != nullptr)
            field.Set(c.initial, nullptr, 0, 1);
        field.SetModified(0);
        RecordingItem item;
        field.ConnectedField_ConnectCtrl(&item);
        bool everChanged = false;
        for (const SetStep& s : c.steps) {
            item.loads.clear();
            field.Set(s.value, nullptr, s.flags, s.result);
            EXPECT_EQ(Opt(field.Get()), Opt(s.stored));
            if (s.notifies) {
                ASSERT_EQ(item.loads.size(), 1u);
                EXPECT_EQ(item.loads[0], Opt(s.stored));
            } else {
                EXPECT_TRUE(item.loads.empty());
            }
            everChanged = everChanged || s.notifies;
            // The flag only ever rises.
            EXPECT_EQ(field.IsModified(), everChanged ? 1 : 0);
        }
    }
}

TEST(ConnectedFieldTest, NumbersAreStoredAsDecimalText) {
    CConnectedField field;
    field.Set(static_cast<LONG>(-42), nullptr, 0, 1);
    EXPECT_EQ(Opt(field.Get()), Opt(u"-42"));
    // The stored text itself may be handed back.
    field.Set(field.Get(), nullptr, 0, 1);
    EXPECT_EQ(Opt(field.Get()), Opt(u"-42"));
}

TEST(ConnectedFieldTest, ItemsAreToldInOrderSkippingTheSenderAndStoppingAtARefusal) {
    CConnectedField field;
    RecordingItem first, second, third;
    field.ConnectedField_ConnectCtrl(&first);
    field.ConnectedField_ConnectCtrl(&second);
    field.ConnectedField_ConnectCtrl(&third);
    EXPECT_EQ(first.ConnectedItem_GetField(), &field);

    // The sender is asked but does not load its own value.
    field.Set(u"v", &second, 0, 1);
    EXPECT_EQ(first.loads.size(), 1u);
    EXPECT_TRUE(second.loads.empty());
    EXPECT_EQ(second.notified, 1);
    EXPECT_EQ(third.loads.size(), 1u);

    // A refusal stops the items after it.
    second.answer = FALSE;
    EXPECT_FALSE(field.ConnectedField_OnFieldChanged(u"w", nullptr));
    EXPECT_EQ(first.loads.size(), 2u);
    EXPECT_EQ(second.loads.size(), 1u);
    EXPECT_EQ(third.loads.size(), 1u);
    second.answer = TRUE;
    EXPECT_TRUE(field.ConnectedField_OnFieldChanged(u"w", nullptr));
}

TEST(ConnectedFieldTest, AUserChangeReachesTheOtherItemsThroughTheOwner) {
    OwnerField field;
    RecordingItem edit, combo;
    field.ConnectedField_ConnectCtrl(&edit);
    field.ConnectedField_ConnectCtrl(&combo);
    edit.ConnectedItem_OnItemChanged();
    EXPECT_EQ(field.itemChanges, 1);
    EXPECT_EQ(Opt(field.Get()), Opt(u"saved"));
    EXPECT_TRUE(edit.loads.empty());
    ASSERT_EQ(combo.loads.size(), 1u);
    EXPECT_EQ(combo.loads[0], Opt(u"saved"));
}

TEST(ConnectedFieldTest, EitherSideMayGoFirst) {
    // The item goes first: the field forgets it.
    OwnerField field;
    RecordingItem stays;
    {
        RecordingItem goes;
        field.ConnectedField_ConnectCtrl(&goes);
        field.ConnectedField_ConnectCtrl(&stays);
        EXPECT_EQ(field.GetItemCount(), 2);
    }
    EXPECT_EQ(field.GetItemCount(), 1);
    EXPECT_EQ(field.GetItem(0), &stays);
    field.Set(u"after", nullptr, 0, 1);
    EXPECT_EQ(stays.loads.size(), 1u);

    // The field goes first: the item is left unconnected and its later change does nothing.
    RecordingItem orphan;
    int changesSeen = 0;
    {
        OwnerField shortLived;
        shortLived.ConnectedField_ConnectCtrl(&orphan);
        orphan.ConnectedItem_OnItemChanged();
        changesSeen = shortLived.itemChanges;
    }
    EXPECT_EQ(changesSeen, 1);
    EXPECT_EQ(orphan.ConnectedItem_GetField(), nullptr);
    orphan.ConnectedItem_OnItemChanged();

    // Disconnecting an item that is not listed is ignored.
    RecordingItem stranger;
    field.ConnectedField_DisconnectCtrl(&stranger);
    EXPECT_EQ(field.GetItemCount(), 1);
}

TEST(ConnectedFieldTest, NoDanglingEntriesFromDoubleConnectionsOrCopies) {
    // Connected twice: listed twice, and both entries go with the item.
    CConnectedField field;
    {
        RecordingItem twice;
        field.ConnectedField_ConnectCtrl(&twice);
        field.ConnectedField_ConnectCtrl(&twice);
        EXPECT_EQ(field.GetItemCount(), 2);
        field.Set(u"1", nullptr, 0, 1);
        EXPECT_EQ(twice.loads.size(), 2u);
    }
    EXPECT_EQ(field.GetItemCount(), 0);
    field.Set(u"2", nullptr, 0, 1); // would touch a dead item otherwise

    // Moving an item to another field takes it off the first one.
    CConnectedField second;
    {
        RecordingItem moved;
        field.ConnectedField_ConnectCtrl(&moved);
        second.ConnectedField_ConnectCtrl(&moved);
        EXPECT_EQ(moved.ConnectedItem_GetField(), &second);
        EXPECT_EQ(field.GetItemCount(), 0);
        EXPECT_EQ(second.GetItemCount(), 1);
        field.Set(u"3", nullptr, 0, 1);
        EXPECT_TRUE(moved.loads.empty());
    }
    EXPECT_EQ(second.GetItemCount(), 0);

    // A copied field going does not unbind the original's items.
    RecordingItem item;
    field.ConnectedField_ConnectCtrl(&item);
    {
        CConnectedField copy;
        copy = field;
        EXPECT_EQ(Opt(copy.Get()), Opt(u"3"));
        EXPECT_EQ(copy.IsModified(), 1);
        EXPECT_EQ(copy.GetItemCount(), 1);
        EXPECT_TRUE(item.loads.empty()); // the items are not told of the copy
    }
    EXPECT_EQ(item.ConnectedItem_GetField(), &field);

    // A copied item refers to the field without being listed; it may outlive the field.
    auto* outer = new CConnectedField;
    RecordingItem original;
    outer->ConnectedField_ConnectCtrl(&original);
    {
        RecordingItem copyOfItem;
        static_cast<CConnectedItem&>(copyOfItem) = original;
        EXPECT_EQ(copyOfItem.ConnectedItem_GetField(), outer);
        EXPECT_EQ(outer->GetItemCount(), 1);
        delete outer;
        copyOfItem.ConnectedItem_OnItemChanged(); // the field is gone: nothing happens
    }
    EXPECT_EQ(original.ConnectedItem_GetField(), nullptr);
}

class Payload : public CxPointer {
public:
    explicit Payload(int* deletions) : m_pDeletions(deletions) {}
    ~Payload() override { ++*m_pDeletions; }

private:
    int* m_pDeletions;
};

TEST(ConnectedItemTest, ExtraDataIsOwnedByTheItemAndSharedUnownedByItsCopies) {
    int deletions = 0;
    {
        RecordingItem item;
        item.ConnectedItem_SetExtraData(new Payload(&deletions));
        item.ConnectedItem_SetExtraData(new Payload(&deletions));
        EXPECT_EQ(deletions, 1);
        {
            RecordingItem copy;
            static_cast<CConnectedItem&>(copy) = item;
            EXPECT_EQ(copy.ConnectedItem_GetExtraData(), item.ConnectedItem_GetExtraData());
            CConnectedItem constructed(item);
            EXPECT_EQ(constructed.ConnectedItem_GetExtraData(), item.ConnectedItem_GetExtraData());
        }
        EXPECT_EQ(deletions, 1);
    }
    EXPECT_EQ(deletions, 2);
}

// A listener owner that records what reaches it.
class Owner : public CConnectedListenerParent {
public:
    struct Change {
        UINT id;
        std::optional<std::u16string> value;
        CConnectedItem* sender;
    };
    std::vector<Change> changes;
    std::vector<std::pair<UINT, std::optional<std::u16string>>> loads;
    std::vector<UINT> saves;

    BOOL ConnectedItem_OnFieldChanged(UINT nID, LPCWSTR v, CConnectedItem* s) override {
        changes.push_back({nID, Opt(v), s});
        return TRUE;
    }
    DX_RESULT SISSaveState(UINT nID, CxString& v) override {
        saves.push_back(nID);
        v = u"own";
        return 1;
    }
    BOOL SISLoadState(UINT nID, LPCWSTR v) override {
        loads.emplace_back(nID, Opt(v));
        return TRUE;
    }
};

TEST(ConnectedListenerTest, ForwardsEverythingToItsOwnerUnderItsId) {
    OwnerField field;
    field.Set(u"start", nullptr, 0, 1);
    Owner owner;
    CConnectedListener listener;
    listener.Connect(&owner, &field, 7, TRUE);
    ASSERT_EQ(owner.changes.size(), 1u);
    EXPECT_EQ(owner.changes[0].id, 7u);
    EXPECT_EQ(owner.changes[0].value, Opt(u"start"));
    EXPECT_EQ(owner.changes[0].sender, nullptr);

    // Its own change comes back to the owner, who decides.
    listener.SendChanged();
    EXPECT_EQ(owner.saves, std::vector<UINT>{7});
    EXPECT_EQ(Opt(field.Get()), Opt(u"own"));
    ASSERT_EQ(owner.changes.size(), 2u);
    EXPECT_EQ(owner.changes[1].sender, &listener);

    CxString s;
    EXPECT_EQ(listener.SISSaveState(s), 1);
    EXPECT_TRUE(listener.SISLoadState(u"x"));
    ASSERT_EQ(owner.loads.size(), 1u);
    EXPECT_EQ(owner.loads[0].first, 7u);

    // A copy speaks to the same owner under the same id.
    CConnectedListener copy(listener);
    EXPECT_EQ(copy.GetListenerParent(), &owner);
    EXPECT_EQ(copy.GetListenerID(), 7u);

    // Without an initial value nothing is sent at connection.
    CConnectedListener quiet;
    quiet.Connect(&owner, &field, 8, FALSE);
    EXPECT_EQ(owner.changes.size(), 2u);
}

TEST(ConnectedListenerTest, WithoutAnOwnerItRefusesAndFails) {
    CConnectedListener listener;
    CxString s;
    EXPECT_FALSE(listener.ConnectedItem_OnFieldChanged(u"v", nullptr));
    EXPECT_EQ(listener.SISSaveState(s), 4);
    EXPECT_FALSE(listener.SISLoadState(u"v"));
    // Refusing stops a field's notification at the listener.
    CConnectedField field;
    RecordingItem after;
    field.ConnectedField_ConnectCtrl(&listener);
    field.ConnectedField_ConnectCtrl(&after);
    field.Set(u"v", nullptr, 0, 1);
    EXPECT_TRUE(after.loads.empty());
}

TEST(ConnectedItemTest, InterfaceQueriesGiveEachPart) {
    CConnectedListener listener;
    EXPECT_EQ(listener.GetBaseClass(idConnectedListener), &listener);
    EXPECT_EQ(listener.GetBaseClass(idConnectedItem), static_cast<CConnectedItem*>(&listener));
    EXPECT_EQ(listener.GetBaseClass(idStateInString), static_cast<CxStateInString*>(&listener));
    EXPECT_EQ(listener.GetBaseClass(idBaseClass), static_cast<CBaseClass*>(&listener));
    EXPECT_EQ(listener.GetBaseClass(idCxControl), nullptr);

    CxEditControl edit;
    EXPECT_EQ(edit.GetBaseClass(idCxEditControl), &edit);
    EXPECT_EQ(edit.GetBaseClass(idCxControl), static_cast<CxControl*>(&edit));
    EXPECT_EQ(edit.GetBaseClass(idConnectedItem), static_cast<CConnectedItem*>(&edit));
    EXPECT_EQ(edit.GetBaseClass(idBaseClass), static_cast<CBaseClass*>(&edit));
    EXPECT_EQ(edit.GetBaseClass(idStateInString), nullptr);
    CxControl control;
    EXPECT_EQ(control.GetBaseClass(idCxEditControl), nullptr);
    EXPECT_EQ(control.GetBaseClass(idCxControl), &control);
}

TEST(CxEditControlTest, DrawFlagsChangeOnlyTheMaskedBits) {
    struct Case {
        DWORD before, value, mask, after;
    };
    const Case cases[] = {
        {0x0, 0x8, 0x8, 0x8}, {0x9, 0x0, 0x1, 0x8}, {0x9, 0x2, 0x2, 0xB},
        {0xB, 0x0, 0x2, 0x9}, {0x1, 0xF, 0x0, 0x1}, // an empty mask changes nothing
        {0x8, 0x3, 0x2, 0xA},                       // bits outside the mask are not taken from the value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.value << " " << c.mask);
        CxEditControl edit;
        edit.SetDrawFlags(c.before, 0xFFFFFFFF);
        edit.SetDrawFlags(c.value, c.mask);
        EXPECT_EQ(edit.GetDrawFlagsValue(), c.after);
        EXPECT_EQ(edit.GetDrawFlags(kDrawError), (c.after & kDrawError) != 0 ? TRUE : FALSE);
        EXPECT_EQ(edit.GetDrawFlags(kDrawReadOnly | kDrawRequired), (c.after & 0x9) != 0 ? TRUE : FALSE);
        // A copy keeps the flags.
        CxEditControl copy(edit);
        EXPECT_EQ(copy.GetDrawFlagsValue(), c.after);
    }
}

// A control whose co-window part is bound to a window object.
class WindowedItem : public CWnd, public CCoWnd, public CxControl {
public:
    WindowedItem() { InitCoWnd(this, kCoWndControl); }
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == idCoWnd)
            return static_cast<CCoWnd*>(this);
        return CxControl::GetBaseClass(nID, pszName);
    }
};

class ConnectedItemWindowTest : public PelmarAppFixture {};

TEST_F(ConnectedItemWindowTest, TheWindowIsThatOfTheCoWindowPart) {
    WindowedItem withWindow;
    EXPECT_EQ(withWindow.ConnectedItem_GetWnd(ConnectedItem_GetWnd_Main), static_cast<CWnd*>(&withWindow));
    RecordingItem without;
    EXPECT_EQ(without.ConnectedItem_GetWnd(), nullptr);
}

} // namespace
