/*
 * Checks objects that containers create on demand and count by use, and the registry that lists
 * containers under a group number. The helper classes count live objects and destroy calls in
 * integers owned by the test, and they join the group as they are constructed. The first test
 * drives one container by hand; the second lets a scope object use and release a whole group.
 */
#include "pelmarlib/core/CvBaseClass.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kGroup = 40100;

struct Service : CvBaseClass {
    explicit Service(int& alive) : m_alive(alive) { ++m_alive; }
    ~Service() override { --m_alive; }
    int& m_alive;
};

class Container : public CvSR_ObjectContainer {
public:
    Container(int& alive, int& destroyed) : m_alive(alive), m_destroyed(destroyed) {
        CvSR_Registrator::RegisterObject(this, kGroup);
    }
    CvBaseClass* OnCreateContainer() override { return new Service(m_alive); }
    void OnDestroyContainer() override { ++m_destroyed; }
    int& m_alive;
    int& m_destroyed;
};

// A member of a group that is no container.
struct Stranger : CvSR_Object {
    Stranger() { CvSR_Registrator::RegisterObject(this, kGroup); }
};

TEST(CvBaseClassTest, ContainersCreateOnFirstUseAndDeleteOnLastRelease) {
    int alive = 0;
    int destroyed = 0;
    Container c(alive, destroyed);
    // Releasing a container that was never used returns false and destroys nothing.
    EXPECT_FALSE(c.Release());
    CvBaseClass* p = c.Use();
    // The second Use returns the same object but counts again, so two releases are needed: the
    // first returns false and keeps the object, the second returns true and deletes it.
    EXPECT_EQ(c.Use(), p);
    EXPECT_EQ(alive, 1);
    EXPECT_FALSE(c.Release());
    EXPECT_EQ(c.Get(), p);
    EXPECT_TRUE(c.Release());
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(c.Get(), nullptr);
    EXPECT_FALSE(c.Release());
    EXPECT_EQ(destroyed, 1);

    // The lookup answers with the pointer for the base asked for, and with null for a null object
    // or an id the object does not answer to.
    EXPECT_EQ(GetvBaseClass(&c, vidSRObjectContainer), &c);
    EXPECT_EQ(GetvBaseClass(&c, vidSRObject), static_cast<CvSR_Object*>(&c));
    EXPECT_EQ(GetvBaseClass(&c, vidBaseClass), static_cast<CvBaseClass*>(&c));
    EXPECT_EQ(GetvBaseClass(nullptr, vidBaseClass), nullptr);
    EXPECT_EQ(GetvBaseClass(&c, vidLog), nullptr);
}

TEST(CvBaseClassTest, GroupsHoldTheirMembersWhileTheyLive) {
    int alive = 0;
    int destroyed = 0;
    EXPECT_EQ(CvSR_Registrator::FindSRGroup(kGroup + 1), nullptr);
    {
        Container a(alive, destroyed);
        Stranger s;
        Container b(alive, destroyed);
        CvSR_Registrator::Group* pGroup = CvSR_Registrator::FindSRGroup(kGroup);
        ASSERT_NE(pGroup, nullptr);
        // Members stand in order of construction: a at 0, the stranger at 1, b at 2.
        ASSERT_EQ(pGroup->GetSize(), 3);
        EXPECT_EQ(pGroup->GetAt(0), &a);
        EXPECT_EQ(pGroup->GetAt(2), &b);
        {
            // Uses every container for its lifetime; the stranger gives no object.
            CvSR_ObjectContainerGarbage garbage(kGroup);
            ASSERT_EQ(garbage->GetSize(), 3);
            EXPECT_EQ(garbage->GetAt(0), a.Get());
            EXPECT_EQ(garbage->GetAt(1), nullptr);
            EXPECT_EQ(garbage->GetAt(2), b.Get());
            EXPECT_EQ(alive, 2);
        }
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(destroyed, 2);
    }
    // Destroyed members leave their groups.
    CvSR_Registrator::Group* pGroup = CvSR_Registrator::FindSRGroup(kGroup);
    // Both outcomes pass: the emptied group may stay or be gone.
    EXPECT_TRUE(pGroup == nullptr || pGroup->GetSize() == 0);
    // An unknown group gives an empty list, not a null one.
    CvSR_ObjectContainerGarbage none(kGroup + 1);
    EXPECT_EQ(none->GetSize(), 0);
}

} // namespace
