// The database library's document types join the program's document-type pass.

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CConfigurator.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/forms/CxDocument.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/TestDriver.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

void Fail(const char* message) {
    ADD_FAILURE() << "window system: " << message;
}

TEST(DbcoreDocTemplates, TheConfiguratorFormOpensOnThePlainDocumentInTheLibrarysChildFrame) {
    platform::test::BeginTest(&Fail);
    testsupport::TempFolder profile;
    ASSERT_TRUE(profile.Make());
    platform::UseProfileStoreFolder(profile.Native());
    {
        CPelmarApp app;
        // Before the document-type pass nothing is findable.
        EXPECT_EQ(app.FindTemplate(RUNTIME_CLASS(CConfiguratorForm)), nullptr);
        app.ClearErrors();
        app.InitStaticObjects(srgAll);
        app.InitStaticObjects(srgDocTypes);
        CxMultiDocTemplate* pTemplate = app.FindTemplate(RUNTIME_CLASS(CConfiguratorForm));
        ASSERT_NE(pTemplate, nullptr);
        EXPECT_EQ(pTemplate->GetViewClass(), RUNTIME_CLASS(CConfiguratorForm));
        EXPECT_EQ(pTemplate->GetDocumentClass(), RUNTIME_CLASS(CxDocument));
        EXPECT_EQ(pTemplate->m_pFrameClass, RUNTIME_CLASS(CxMDIChildWnd));
        EXPECT_EQ(pTemplate->GetResourceID(), 5523u); // no icon configured for the variable id
    }
    platform::ResetProfileStore();
    platform::test::EndTest();
}

} // namespace
