/*
 * Checks the runtime class information that the declaration macros attach to CObject descendants.
 * Three test classes form a chain, from dynamic through creatable to serialisable, and a fourth
 * stands beside it as the negative case. The tests follow base pointers, look classes up by name,
 * create objects from them and replace a registration for a time. They compare addresses of class
 * objects, since each class is identified by its one CRuntimeClass.
 */
#include "platform/base/object/CObject.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/base/file/CMemFile.h"

// Registered classes live at namespace scope: their names must be unique in the process anyway.
class CObjTestBase : public CObject {
    // Gives the class an identity and a name but no way to be created by name.
    DECLARE_DYNAMIC(CObjTestBase)
};

class CObjTestCreatable : public CObjTestBase {
    DECLARE_DYNCREATE(CObjTestCreatable)
public:
    // A known value that shows the constructor really ran when an object is made through its
    // class.
    int m_value = 7;
};

class CObjTestSerial : public CObjTestCreatable {
    DECLARE_SERIAL(CObjTestSerial)
};

class CObjTestOther : public CObject {
    // Derives from CObject directly, so it shares no test class with the chain above.
    DECLARE_DYNCREATE(CObjTestOther)
};

// The second argument must be the direct base, because IsKindOf walks these links. A skipped class
// would make the test for it fail although the C++ inheritance is right.
IMPLEMENT_DYNAMIC(CObjTestBase, CObject)
IMPLEMENT_DYNCREATE(CObjTestCreatable, CObjTestBase)
IMPLEMENT_SERIAL(CObjTestSerial, CObjTestCreatable, 2 | VERSIONABLE_SCHEMA)
IMPLEMENT_DYNCREATE(CObjTestOther, CObject)

TEST(CObjectTest, IsKindOfFollowsTheBaseChain) {
    CObjTestSerial serial;
    EXPECT_TRUE(serial.IsKindOf(RUNTIME_CLASS(CObjTestSerial)));
    EXPECT_TRUE(serial.IsKindOf(RUNTIME_CLASS(CObjTestCreatable)));
    EXPECT_TRUE(serial.IsKindOf(RUNTIME_CLASS(CObjTestBase)));
    EXPECT_TRUE(serial.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(serial.IsKindOf(RUNTIME_CLASS(CObjTestOther)));
    EXPECT_FALSE(serial.IsKindOf(nullptr));

    CObjTestCreatable creatable;
    EXPECT_FALSE(creatable.IsKindOf(RUNTIME_CLASS(CObjTestSerial)));
    // Through a base pointer, the object's own class answers.
    const CObject* p = &serial;
    EXPECT_EQ(p->GetRuntimeClass(), RUNTIME_CLASS(CObjTestSerial));
    EXPECT_EQ(CObjTestSerial::GetThisClass(), RUNTIME_CLASS(CObjTestSerial));
}

TEST(CObjectTest, RuntimeClassRecordsNameSizeSchemaAndSerialisability) {
    const CRuntimeClass* cls = RUNTIME_CLASS(CObjTestSerial);
    EXPECT_STREQ(cls->m_lpszClassName, "CObjTestSerial");
    EXPECT_EQ(cls->m_nObjectSize, int(sizeof(CObjTestSerial)));
    // The schema field holds the version number and the VERSIONABLE_SCHEMA flag together, so a
    // plain comparison with 2 would not match.
    EXPECT_EQ(cls->m_wSchema, 2u | VERSIONABLE_SCHEMA);
    EXPECT_EQ(cls->m_pBaseClass, RUNTIME_CLASS(CObjTestCreatable));
    // CObject ends the chain with a null base, which is where a walk along it stops.
    EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);

    EXPECT_TRUE(CObjTestSerial().IsSerializable());
    // Serialisability belongs to the class itself. Having a serialisable descendant does not lend
    // it to the base.
    EXPECT_FALSE(CObjTestCreatable().IsSerializable());
}

TEST(CObjectTest, FromNameFindsClassesOfEveryLibrary) {
    EXPECT_EQ(CRuntimeClass::FromName("CObjTestSerial"), RUNTIME_CLASS(CObjTestSerial));
    EXPECT_EQ(CRuntimeClass::FromName(u"CObjTestBase"), RUNTIME_CLASS(CObjTestBase));
    // Registered by the platform library, looked up from this program.
    EXPECT_EQ(CRuntimeClass::FromName(u"CMemFile"), RUNTIME_CLASS(CMemFile));
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), RUNTIME_CLASS(CObject));

    // Names are compared exactly.
    EXPECT_EQ(CRuntimeClass::FromName("cobjtestserial"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(u"CObjTestSerialX"), nullptr);
    // If the letters outside ASCII were simply dropped when the wide name is narrowed, the rest
    // would be a registered name and the lookup would wrongly succeed.
    EXPECT_EQ(CRuntimeClass::FromName(u"КлассCObjTestSerial"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(""), nullptr);
    // The casts select the narrow and then the wide overload, so both are tried with null.
    EXPECT_EQ(CRuntimeClass::FromName(static_cast<LPCSTR>(nullptr)), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(static_cast<LPCWSTR>(nullptr)), nullptr);
}

TEST(CObjectTest, CreateObjectMakesCreatableClassesOnly) {
    // The caller owns the created object, hence the smart pointer.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject(u"CObjTestCreatable"));
    ASSERT_NE(made, nullptr);
    // Stops the test on a wrong class, because the cast below is valid only for this one.
    ASSERT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CObjTestCreatable));
    EXPECT_EQ(static_cast<CObjTestCreatable*>(made.get())->m_value, 7);

    std::unique_ptr<CObject> serial(RUNTIME_CLASS(CObjTestSerial)->CreateObject());
    ASSERT_NE(serial, nullptr);
    EXPECT_TRUE(serial->IsKindOf(RUNTIME_CLASS(CObjTestSerial)));

    EXPECT_EQ(CRuntimeClass::CreateObject("CObjTestBase"), nullptr); // dynamic only
    EXPECT_EQ(CRuntimeClass::CreateObject(u"NoSuchClass"), nullptr);
}

TEST(CObjectTest, RegistrationEndsWithItsObjectAndTheLatestWins) {
    // The copy carries the same name at another address, so the pointer returned by a lookup tells
    // which registration answered.
    CRuntimeClass replacement = *RUNTIME_CLASS(CObjTestOther);
    {
        // The registration lasts as long as this object. The inner block ends it before the copy
        // it refers to goes away, and the lookup after the block finds the first class again.
        AFX_CLASSINIT init(&replacement);
        EXPECT_EQ(CRuntimeClass::FromName("CObjTestOther"), &replacement);
    }
    EXPECT_EQ(CRuntimeClass::FromName("CObjTestOther"), RUNTIME_CLASS(CObjTestOther));
}
