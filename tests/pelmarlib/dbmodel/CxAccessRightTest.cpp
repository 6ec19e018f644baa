/*
 * Checks that a secured object returns the right base pointer for each known class id and null for
 * an unknown one, and that copies of an access object keep its name, text and rights.
 */
#include "pelmarlib/dbmodel/CxAccessRight.h"

#include <gtest/gtest.h>

namespace {

class Secured : public CxSecurityObjectBase {
public:
    CString GetSecurityName() override { return u"clients"; }
};

TEST(AccessDescriptors, SecuredObjectsAnswerTheirIdsAndObjectsKeepTheirRights) {
    Secured s;
    // Cast to the base first, because a base part may have another address than the object.
    EXPECT_EQ(s.GetBaseClass(idCxSecurityObjectBase),
              static_cast<void*>(static_cast<CxSecurityObjectBase*>(&s)));
    EXPECT_EQ(s.GetBaseClass(idBaseClass), static_cast<void*>(static_cast<CBaseClass*>(&s)));
    EXPECT_EQ(s.GetBaseClass(19203), nullptr);

    CxAccessRight read(u"read"), write(u"write");
    CxAccessObject object(u"clients", u"Client register");
    // The null pointer ends the list of rights.
    object.AddRight(&read, &write, nullptr);
    CxAccessObject copy(object);
    CxAccessObject assigned(u"", u"");
    assigned = object;
    for (const CxAccessObject* o : {&copy, &assigned}) {
        EXPECT_EQ(CString(o->GetName()), CString(u"clients"));
        EXPECT_EQ(CString(o->GetText()), CString(u"Client register"));
        // Compares addresses: the copies refer to the same rights.
        EXPECT_EQ(o->GetRights(), (std::vector<CxAccessRight*>{&read, &write}));
    }
}

} // namespace
