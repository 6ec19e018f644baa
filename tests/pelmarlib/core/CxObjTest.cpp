/*
 * Checks when the CxObj holders create and delete the object they point to. Counted keeps static
 * totals that the tests read after a holder's block has ended, since the destructor runs there.
 * CxObj takes an object by assignment, CxObj2 creates one at construction, and CxObjAutoAlloc
 * waits for the first Get.
 */
#include "pelmarlib/core/CxObj.h"

#include <gtest/gtest.h>

namespace {

// Counts constructions, destructions and initialisations, so a test sees every delete.
struct Counted : CxPointer {
    static int created;
    static int destroyed;
    static int initialised;
    Counted() { ++created; }
    ~Counted() override { ++destroyed; }
    void OnCreateInit() { ++initialised; }
};
int Counted::created = 0;
int Counted::destroyed = 0;
int Counted::initialised = 0;

class CxObjTest : public ::testing::Test {
protected:
    // The counters are static and outlive a test, so they start from 0 again each time.
    void SetUp() override { Counted::created = Counted::destroyed = Counted::initialised = 0; }
};

TEST_F(CxObjTest, DestroyDeletesOnlyAnOwnedObject) {
    { CxObj<Counted*> empty; }
    EXPECT_EQ(Counted::destroyed, 0);

    {
        CxObj<Counted*> holder;
        holder = new Counted;
    }
    EXPECT_EQ(Counted::destroyed, 1);

    Counted* pNotOwned = new Counted;
    {
        CxObj<Counted*> holder;
        holder = pNotOwned;
        // Has to follow the assignment, because assigning turns ownership on again.
        holder.m_bOwns = FALSE;
    }
    EXPECT_EQ(Counted::destroyed, 1);
    delete pNotOwned;
}

TEST_F(CxObjTest, ReassignDeletesThePreviousObjectOnce) {
    CxObj<Counted*> holder;
    Counted* p1 = new Counted;
    Counted* p2 = new Counted;
    // The assignment yields the raw pointer, not the holder.
    EXPECT_EQ(holder = p1, p1);
    EXPECT_EQ(holder = p2, p2);
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_EQ(holder.m_pObj, p2);

    // The same pointer again keeps the object alive.
    holder = p2;
    EXPECT_EQ(Counted::destroyed, 1);
    // Still 2, for p1 and p2: assigning made no copy.
    EXPECT_EQ(holder->created, 2);

    // Null deletes the object and leaves an empty holder that still owns.
    holder = nullptr;
    EXPECT_EQ(Counted::destroyed, 2);
    EXPECT_EQ(holder.m_pObj, nullptr);
    EXPECT_TRUE(holder.m_bOwns);
}

TEST_F(CxObjTest, AssignmentTakesOwnershipAgain) {
    Counted* pForeign = new Counted;
    CxObj<Counted*> holder;
    holder = pForeign;
    holder.m_bOwns = FALSE;
    holder = new Counted; // the foreign object is not the holder's to delete
    EXPECT_EQ(Counted::destroyed, 0);
    EXPECT_TRUE(holder.m_bOwns);
    delete pForeign;
    EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(CxObjTest, HolderDeletesThroughTheVirtualDestructor) {
    {
        CxObj<CxPointer*> holder;
        // The holder knows only CxPointer, so the count rises only if the virtual destructor
        // reaches Counted.
        holder = new Counted;
    }
    EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(CxObjTest, Obj2AllocatesItsRecordAtConstruction) {
    {
        CxObj2<Counted> holder;
        ASSERT_NE(holder.m_pObj, nullptr);
        EXPECT_EQ(Counted::created, 1);
        // CxObj2 does not call OnCreateInit, unlike CxObjAutoAlloc below.
        EXPECT_EQ(Counted::initialised, 0);
    }
    EXPECT_EQ(Counted::destroyed, 1);
}

TEST_F(CxObjTest, AutoAllocCreatesAndInitialisesOnceOnFirstGet) {
    {
        CxObjAutoAlloc<Counted> holder;
        EXPECT_EQ(holder.m_pObj, nullptr);
        EXPECT_EQ(Counted::created, 0);
        Counted* p = holder.Get();
        EXPECT_EQ(holder.Get(), p);
        EXPECT_EQ(holder->created, 1);
        EXPECT_EQ(Counted::initialised, 1);
    }
    EXPECT_EQ(Counted::destroyed, 1);
}

// An object whose initialisation reaches its own holder again must find itself, not a second copy.
struct SelfReferring {
    static CxObjAutoAlloc<SelfReferring>* pHolder;
    SelfReferring* pSeenDuringInit = nullptr;
    // Runs inside the outer Get. If the holder stored its pointer only after this call, the inner
    // Get would create another object and start over.
    void OnCreateInit() { pSeenDuringInit = pHolder->Get(); }
};
CxObjAutoAlloc<SelfReferring>* SelfReferring::pHolder = nullptr;

TEST_F(CxObjTest, AutoAllocHoldsTheObjectBeforeInitialisingIt) {
    CxObjAutoAlloc<SelfReferring> holder;
    // Set before Get, since OnCreateInit reads it during that call.
    SelfReferring::pHolder = &holder;
    SelfReferring* p = holder.Get();
    EXPECT_EQ(p->pSeenDuringInit, p);
}

} // namespace
