/*
 * Tests the common base of the library's objects: where their saved state lands, how they hand out
 * their other bases, and how they are found by id. State paths depend on a window tree, so the
 * fixture installs a fake one made of plain structs, and objects are placed in it either below a
 * window or with a co-parent. Values saved through an object are then read back from the
 * application's profile or session store, to prove the exact key and not merely the round trip.
 */
#include "pelmarlib/core/CBaseClass.h"

#include "pelmarlib/app/PelmarApp.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

// A window of the test tree; its co-window, when it has one, is a CBaseClass.
struct FakeWnd {
    FakeWnd* pParent = nullptr;
    CBaseClass* pCoWnd = nullptr;
};

// An object that may be a co-window (with a co-parent) and may have a window.
class StateObject : public virtual CBaseClass {
public:
    bool bIsCoWnd = false;
    CBaseClass* pCoParent = nullptr;
    FakeWnd* pWnd = nullptr;

    // Answers through void*, so the pointer must be exactly of the type the receiver casts back
    // to. FakeTree::GetCoParent casts to StateObject*, which is why this is returned here and not
    // a pointer to the virtual base, whose address may differ.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == idCoWnd)
            return bIsCoWnd ? this : nullptr;
        if (nID == idOwnWindow)
            return pWnd;
        return CBaseClass::GetBaseClass(nID, pszName);
    }

    using CBaseClass::GetStateName;
    using CBaseClass::LoadBaseState;
    using CBaseClass::SaveBaseState;
};

// Casts back what GetBaseClass returned for idCoWnd and idOwnWindow, so it works just for
// StateObject and FakeWnd.
class FakeTree : public IStateWindowTree {
public:
    CBaseClass* GetCoParent(void* pCoWnd) override { return static_cast<StateObject*>(pCoWnd)->pCoParent; }
    void* GetParentWindow(void* pWnd) override { return static_cast<FakeWnd*>(pWnd)->pParent; }
    CBaseClass* GetWindowCoWnd(void* pWnd) override { return static_cast<FakeWnd*>(pWnd)->pCoWnd; }
};

class CBaseClassTest : public PelmarAppFixture {
protected:
    void SetUp() override {
        PelmarAppFixture::SetUp();
        // The tree is a member of the fixture, so the previous one is kept and put back in
        // TearDown; otherwise the library would go on pointing at a destroyed object.
        m_pOldTree = SetStateWindowTree(&m_tree);
        // A form "Diary" whose window holds a panel window, which holds the object's window.
        m_form.SetStateVariableName(u"Diary");
        m_formWnd.pCoWnd = &m_form;
        // The panel window has no co-window, so a search upwards from the object's window has to
        // pass over it to reach the form.
        m_panelWnd.pParent = &m_formWnd;
        m_ownWnd.pParent = &m_panelWnd;
        // A tab page "Form\Page" that objects name as their co-parent.
        m_outer.SetStateVariableName(u"Form");
        m_page.bIsCoWnd = true;
        m_page.pCoParent = &m_outer;
        m_page.SetStateVariableName(u"Page");
    }
    void TearDown() override {
        SetStateWindowTree(m_pOldTree);
        PelmarAppFixture::TearDown();
    }

    enum Parent { None, WindowAbove, CoParent };
    // WindowAbove gives the object a window below the form, which leads to the path Diary.
    // CoParent makes it a co-window of the page, which leads to Form\Page. None leaves it without
    // a path.
    void Place(StateObject& o, Parent parent) {
        if (parent == WindowAbove)
            o.pWnd = &m_ownWnd;
        if (parent == CoParent) {
            o.bIsCoWnd = true;
            o.pCoParent = &m_page;
        }
    }

    FakeTree m_tree;
    IStateWindowTree* m_pOldTree = nullptr;
    StateObject m_form, m_outer, m_page;
    FakeWnd m_formWnd, m_panelWnd, m_ownWnd;
};

struct StateCase {
    const char16_t* name;
    // Held as a number because the enum is protected in the fixture and can't be named out here;
    // 0, 1 and 2 follow its order.
    int parent; // CBaseClassTest::Parent
    int bInMemory;
    const char16_t* entry;   // null: the object's own value
    const char16_t* section; // profile: where the value lands; memory: the key
    const char16_t* profileEntry;
};

// In the profile a named entry goes to the section path\name, while the object's own value goes to
// the parent's section under the object's name. In memory everything is joined into one key, and
// an own value without a parent keeps the leading backslash, as in "\List". An empty name adds no
// level to the path.
const StateCase kStateCases[] = {
    {u"List", 0, 0, u"Width", u"List", u"Width"},
    {u"List", 0, 0, nullptr, u"", u"List"},
    {u"List", 0, 1, u"Width", u"List\\Width", nullptr},
    {u"List", 0, 1, nullptr, u"\\List", nullptr},
    {u"List", 1, 0, u"Width", u"Diary\\List", u"Width"},
    {u"List", 1, 0, nullptr, u"Diary", u"List"},
    {u"List", 1, 1, nullptr, u"Diary\\List", nullptr},
    {u"List", 2, 0, u"Width", u"Form\\Page\\List", u"Width"},
    {u"List", 2, 1, u"Width", u"Form\\Page\\List\\Width", nullptr},
    {u"", 1, 0, u"Width", u"Diary", u"Width"},
};

TEST_F(CBaseClassTest, ValuesLandUnderTheStatePath) {
    for (const StateCase& c : kStateCases) {
        SCOPED_TRACE(testing::Message()
                     << CString(c.section) << " " << CString(c.entry ? c.entry : u"(own)"));
        StateObject o;
        Place(o, static_cast<Parent>(c.parent));
        o.SetStateVariableName(c.name, c.bInMemory);
        if (c.entry)
            EXPECT_EQ(o.SaveBaseState(c.entry, 5), 5);
        else
            EXPECT_EQ(o.SaveBaseState(5), 5);
        if (c.bInMemory) {
            // Reads the store directly under the expected key; "absent" would show that the value
            // went elsewhere.
            EXPECT_EQ(App().SesLoadState(c.section, u"absent"), u"5");
            EXPECT_EQ(c.entry ? o.LoadBaseState(c.entry, 7) : o.LoadBaseState(7), 5);
        } else {
            // GetProfileInt returns an unsigned number, hence 5u; a missing entry would come back
            // as the largest UINT.
            EXPECT_EQ(App().GetProfileInt(c.section, c.profileEntry, -1), 5u);
            EXPECT_EQ(c.entry ? o.LoadBaseState(c.entry, 7) : o.LoadBaseState(7), 5);
        }
        // Texts go the same way.
        if (c.entry) {
            o.SaveBaseState(c.entry, u"text");
            EXPECT_EQ(o.LoadBaseState(c.entry, u"dflt"), u"text");
        }
    }
}

TEST_F(CBaseClassTest, InMemoryLoadsTakeTheDefaultOnlyForAnAbsentKey) {
    StateObject o;
    o.SetStateVariableName(u"List", 1);
    EXPECT_EQ(o.LoadBaseState(u"Width", 7), 7);
    EXPECT_EQ(o.LoadBaseState(u"Width", u"d"), u"d");
    o.SaveBaseState(u"Width", u"abc");
    // The key exists, so its text is converted and the default is not used: "abc" has no leading
    // number and gives 0, while "-12px" is read up to the first letter.
    EXPECT_EQ(o.LoadBaseState(u"Width", 7), 0);
    o.SaveBaseState(u"Width", u"-12px");
    EXPECT_EQ(o.LoadBaseState(u"Width", 7), -12);
    // Nothing of it reached the profile.
    EXPECT_EQ(App().GetProfileInt(u"List", u"Width", -1), static_cast<UINT>(-1));
}

TEST_F(CBaseClassTest, FullAndFlatNames) {
    // The flat name is the full one with underscores for backslashes, followed by the object's own
    // name once more: Diary\List becomes Diary_List and then List. An empty name adds nothing.
    struct {
        int parent;
        const char16_t* name;
        const char16_t* full;
        const char16_t* flat;
    } const cases[] = {
        {0, u"List", u"List", u"ListList"},
        {1, u"List", u"Diary\\List", u"Diary_ListList"},
        {2, u"List", u"Form\\Page\\List", u"Form_Page_ListList"},
        {1, u"", u"Diary", u"Diary"},
        {0, u"", u"", u""},
    };
    for (const auto& c : cases) {
        StateObject o;
        Place(o, static_cast<Parent>(c.parent));
        o.SetStateVariableName(c.name);
        EXPECT_EQ(o.GetStateName(0), c.full);
        EXPECT_EQ(o.GetBaseName(), c.flat);
    }
}

TEST_F(CBaseClassTest, TheParentPathIsKeptUntilTheNameIsSetAgain) {
    StateObject o;
    Place(o, WindowAbove);
    o.SetStateVariableName(u"List");
    // This call fills the cache. Without it the next check would already find the panel.
    EXPECT_EQ(o.GetStateName(1), u"Diary");
    // The panel becomes a co-window of its own: not seen through the cache...
    StateObject panel;
    panel.SetStateVariableName(u"Panel");
    // The panel's own window is also the one that names it as co-window, so the search for its
    // parent has to begin one window higher, at the form.
    panel.pWnd = &m_panelWnd;
    m_panelWnd.pCoWnd = &panel;
    EXPECT_EQ(o.GetStateName(0), u"Diary\\List");
    // ...until the name is set again.
    o.SetStateVariableName(u"List");
    EXPECT_EQ(o.GetStateName(0), u"Diary\\Panel\\List");

    // An empty result is not kept: a co-window that appears later is found.
    StateObject lone;
    FakeWnd top;
    FakeWnd own{&top, nullptr};
    lone.pWnd = &own;
    // No window above has a co-window yet, so the parent path comes out empty at first.
    lone.SetStateVariableName(u"X");
    EXPECT_EQ(lone.GetStateName(0), u"X");
    top.pCoWnd = &m_form;
    EXPECT_EQ(lone.GetStateName(0), u"Diary\\X");
}

// A control that is a co-window, exchanges its value as text and can be found by id.
class CompositeControl : public StateObject, public CxStateInString, public CRemovebleParent {
public:
    // The 1 asks for an object id, which FindObject needs. The flag is set in the body because it
    // belongs to a base class and can't stand in the initialiser list.
    CompositeControl() : CRemovebleParent(1) { bIsCoWnd = true; }
    DX_RESULT SISSaveState(CxString& sOut) override {
        sOut = u"v";
        return 0;
    }
    BOOL SISLoadState(LPCWSTR) override { return TRUE; }
    // Passes each id to the base that owns it, so that the void* points at that base's part of the
    // object; all other ids go to StateObject.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == idStateInString)
            return CxStateInString::GetBaseClass(nID, pszName);
        if (nID == idRemovebleParent)
            return CRemovebleParent::GetBaseClass(nID, pszName);
        return StateObject::GetBaseClass(nID, pszName);
    }
};

TEST_F(CBaseClassTest, OneBasePartThroughEveryBase) {
    CompositeControl c;
    // Compiles just as long as the bases share one virtual CBaseClass; with two such parts the
    // conversion would be ambiguous.
    CBaseClass* pBase = static_cast<CBaseClass*>(&c);
    CBaseClass* viaBases[] = {static_cast<StateObject*>(&c), static_cast<CxStateInString*>(&c),
                              static_cast<CRemovebleParent*>(&c)};
    for (CBaseClass* p : viaBases) {
        EXPECT_EQ(p, pBase);
        EXPECT_EQ(p->GetBaseClass(idBaseClass), pBase);
        // These compare addresses, so an answer from the wrong part of the object fails even
        // though it lies in the same object.
        EXPECT_EQ(p->GetBaseClass(idCoWnd), static_cast<StateObject*>(&c));
        EXPECT_EQ(p->GetBaseClass(idStateInString), static_cast<CxStateInString*>(&c));
        EXPECT_EQ(p->GetBaseClass(idRemovebleParent), static_cast<CRemovebleParent*>(&c));
        EXPECT_EQ(p->GetBaseClass(12345), nullptr);
    }
    // One state name, whichever base sets it.
    static_cast<CxStateInString&>(c).SetStateVariableName(u"Edit");
    EXPECT_EQ(CString(static_cast<CRemovebleParent&>(c).GetStateVariableName()), u"Edit");
    EXPECT_EQ(App().FindObject(c.GetObjectID()), pBase);
}

class Removable : public CRemovebleParent {
public:
    explicit Removable(int bWithId) : CRemovebleParent(bWithId) {}
};

TEST_F(CBaseClassTest, RemovableObjectsAreFoundWhileTheyLive) {
    Removable without(0);
    // -1 marks an object without an id, and looking for -1 must not find such an object.
    EXPECT_EQ(without.GetObjectID(), -1);
    EXPECT_EQ(App().FindObject(-1), nullptr);

    // Declared outside the block so that the id can still be looked up after its object is gone.
    LONG nID = -1;
    {
        Removable with(1);
        nID = with.GetObjectID();
        EXPECT_NE(nID, -1);
        EXPECT_EQ(App().FindObject(nID), static_cast<CBaseClass*>(&with));
        {
            // A copy shares the id; destroying it leaves the original findable.
            Removable copy(with);
            EXPECT_EQ(copy.GetObjectID(), nID);
        }
        // The copy has been destroyed by now. Its destructor must not take away the entry of the
        // original, although both carry the same id.
        EXPECT_EQ(App().FindObject(nID), static_cast<CBaseClass*>(&with));
        EXPECT_TRUE(App().IsObjectExists(&with, u"CBaseClass"));
    }
    EXPECT_EQ(App().FindObject(nID), nullptr);
}

TEST_F(CBaseClassTest, StateInStringErrors) {
    CompositeControl c;
    // Setting an error returns 4, where SISSaveState above returns 0 for success, so a method can
    // store its message and return the failure in one statement.
    EXPECT_EQ(c.SISSetLastError(u"Плохо"), 4);
    EXPECT_EQ(CString(c.SISGetLastError()), u"Плохо");
    // The message is translated when the error is set, so the mapping has to be there first.
    App().MapString(u"Это поле обязательное для заполнения", u"Required");
    EXPECT_EQ(c.SISSetLastErrorRequiredField(), 4);
    EXPECT_EQ(CString(c.SISGetLastError()), u"Required");
    // An object that was given no name reports this text instead of an empty one.
    EXPECT_EQ(CString(c.GetObjectName()), u"Без имени");
}

} // namespace
