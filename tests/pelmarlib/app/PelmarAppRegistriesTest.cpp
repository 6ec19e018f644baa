/*
 * Exercises the lookup tables the application object keeps for the rest of the program: numbered
 * objects, dynamic menu commands, co-windows, saved state, profile values and framework objects.
 * The tests reach the application through the fixture's App(). Window and owner pointers are
 * made-up addresses that serve as keys, so the code under test has to store and compare them
 * without dereferencing them.
 */
#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/core/CvBaseClass.h"
#include "platform/base/object/CObject.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

using PelmarAppRegistriesTest = PelmarAppFixture;

TEST_F(PelmarAppRegistriesTest, ObjectIdsAreNeverGivenTwice) {
    CBaseClass a, b, c, d;
    EXPECT_EQ(App().RegisterObject(&a, u"CBaseClass", TRUE), 1);
    EXPECT_EQ(App().RegisterObject(&b, u"CBaseClass", TRUE), 2);
    // Releasing id 1 does not make it available again: the next numbered object gets 3. A stale id
    // therefore finds nothing instead of a different object.
    App().UnregisterObject(&a, u"CBaseClass", 1);
    EXPECT_EQ(App().FindObject(1), nullptr);
    EXPECT_FALSE(App().IsObjectExists(&a, u"CBaseClass"));
    EXPECT_EQ(App().RegisterObject(&c, u"CBaseClass", TRUE), 3);
    // FALSE registers without a number, hence -1; the object can still be found by its address.
    EXPECT_EQ(App().RegisterObject(&d, u"other", FALSE), -1);
    EXPECT_TRUE(App().IsObjectExists(&d, u"anything")); // the kind is not compared
    EXPECT_EQ(App().FindObject(2), &b);
    EXPECT_EQ(App().FindObject(3), &c);
}

TEST_F(PelmarAppRegistriesTest, TheApplicationAnswersItsIds) {
    CBaseClass* pBase = &App();
    EXPECT_EQ(pBase->GetBaseClass(idBaseClass), pBase);
    EXPECT_EQ(pBase->GetBaseClass(20014), &App());
    EXPECT_EQ(pBase->GetBaseClass(20015), &App());
    EXPECT_EQ(pBase->GetBaseClass(20016), nullptr);
    // Each call uses up a number, so a caller that needs the id twice must keep it.
    const UINT n = App().GetID();
    EXPECT_EQ(App().GetID(), n + 1);
}

TEST_F(PelmarAppRegistriesTest, DynamicMenuIds) {
    CCoWnd* pOwner = reinterpret_cast<CCoWnd*>(0x10);
    CCoWnd* pOther = reinterpret_cast<CCoWnd*>(0x20);
    const UINT a = App().RegisterDynMenuItem(u"k1", pOwner);
    EXPECT_EQ(a, 40000u);
    EXPECT_EQ(App().RegisterDynMenuItem(u"k1", pOther), a);
    EXPECT_EQ(App().GetDynMenuItemCoWnd(a), pOwner); // the first owner stays
    EXPECT_EQ(App().FindDymMenuItem(a), u"k1");
    // Unlike object ids, menu ids are reused: 40000 becomes free here and goes to k2, and k3 then
    // gets 40001.
    App().UnregisterDynMenuItem(a);
    App().UnregisterDynMenuItem(a); // unknown by now: ignored, not freed twice
    EXPECT_EQ(App().RegisterDynMenuItem(u"k2", pOther), 40000u);
    EXPECT_EQ(App().RegisterDynMenuItem(u"k3", pOther), 40001u);
    EXPECT_EQ(App().FindDymMenuItem(12345), u"");
}

TEST_F(PelmarAppRegistriesTest, UnregisteringACoWindowFreesItsMenuIds) {
    CWnd* pWnd = reinterpret_cast<CWnd*>(0x100);
    CCoWnd* pCoWnd = reinterpret_cast<CCoWnd*>(0x200);
    EXPECT_EQ(App().GetCoWnd(nullptr), nullptr);
    App().CoWndRegisterSelf(pWnd, pCoWnd);
    EXPECT_EQ(App().GetCoWnd(pWnd), pCoWnd);
    const UINT a = App().RegisterDynMenuItem(u"a", pCoWnd);
    const UINT b = App().RegisterDynMenuItem(u"b", pCoWnd);
    // An item without an owner belongs to no co-window, so it must survive the unregistering that
    // frees a and b.
    const UINT c = App().RegisterDynMenuItem(u"c", nullptr);
    EXPECT_TRUE(App().CoWndUnregisterSelf(pWnd));
    EXPECT_FALSE(App().CoWndUnregisterSelf(pWnd));
    EXPECT_EQ(App().GetCoWnd(pWnd), nullptr);
    EXPECT_EQ(App().GetDynMenuItemCoWnd(a), nullptr);
    EXPECT_EQ(App().FindDymMenuItem(b), u"");
    EXPECT_EQ(App().FindDymMenuItem(c), u"c");
}

TEST_F(PelmarAppRegistriesTest, InMemoryStateAndProfile) {
    EXPECT_EQ(App().SesSaveState(u"k", -4), -4);
    EXPECT_EQ(App().SesLoadState(u"k", u"d"), u"-4");
    EXPECT_EQ(App().SesLoadState(u"K", u"d"), u"d"); // keys are exact
    App().WriteProfileString(u"Sec", u"Name", u"v");
    // Profile sections and names match without regard to case, unlike the state keys above.
    // Writing a null value removes the entry, so the default comes back.
    EXPECT_EQ(App().GetProfileString(u"sec", u"name", u"d"), u"v");
    App().WriteProfileString(u"Sec", u"Name", nullptr);
    EXPECT_EQ(App().GetProfileString(u"Sec", u"Name", u"d"), u"d");
    App().WriteProfileInt(u"", u"List", 5);
    EXPECT_EQ(App().GetProfileInt(u"", u"List", 0), 5u);
}

TEST_F(PelmarAppRegistriesTest, FrameworkObjectsMapToTheirInterfaceObject) {
    CObject* pObject = reinterpret_cast<CObject*>(0x300);
    CBaseClass base;
    EXPECT_EQ(App().GetBaseClass(pObject), nullptr);
    App().MapObj2Base(pObject, &base);
    EXPECT_EQ(App().GetBaseClass(pObject), &base);
    App().UnmapObj2Base(pObject);
    EXPECT_EQ(App().GetBaseClass(pObject), nullptr);
}

TEST_F(PelmarAppRegistriesTest, TheServiceRegistryGoesWithTheApplication) {
    CvSR_Object service;
    ASSERT_NE(CvSR_Registrator::FindSRGroup(vsrgObjects), nullptr);
    // The service object is still alive here, so its destructor runs after the registry has gone.
    m_app.reset();
    EXPECT_EQ(g_pThisAPP, nullptr);
    EXPECT_EQ(CvSR_Registrator::FindSRGroup(vsrgObjects), nullptr);
    EXPECT_FALSE(g_bSR_RegistratorExists);
}

} // namespace
