/*
 * Checks that scoped session values, a number and a text, can be read through the application
 * while their objects live, and not afterwards.
 */
#include "pelmarlib/app/CLocalSesState.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {
class CLocalSesStateTest : public PelmarAppFixture {};
} // namespace

TEST_F(CLocalSesStateTest, TheKeyIsGoneAfterTheScopeEvenWhenItHeldAValueBefore) {
    App().SesSaveState(u"DBImport", u"earlier");
    {
        CLocalSesState marker(u"DBImport", 1);
        EXPECT_EQ(App().SesLoadState(u"DBImport", 0), 1);
        CLocalSesState text(u"Other", u"busy");
        EXPECT_EQ(App().SesLoadState(u"Other", u""), u"busy");
    }
    // Getting the default back shows that the key was erased, not put back to "earlier".
    EXPECT_EQ(App().SesLoadState(u"DBImport", u"absent"), u"absent");
    EXPECT_EQ(App().SesLoadState(u"Other", u"absent"), u"absent");
}
