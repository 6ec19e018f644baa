// The database library's document types join the program's document-type pass.

#include "dbcore/sqlforms/AccessGroups.h"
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

// ADD_FAILURE is non-fatal, so a problem reported through this callback marks the test failed but
// lets it run on to its closing calls.
void Fail(const char* message) {
    ADD_FAILURE() << "window system: " << message;
}

TEST(DbcoreDocTemplates, TheAccessGroupAndConfiguratorFormsOpenInTheLibrarysChildFrame) {
    platform::test::BeginTest(&Fail);
    testsupport::TempFolder profile;
    // A fatal check, because the next line hands this folder's path to the profile store.
    ASSERT_TRUE(profile.Make());
    platform::UseProfileStoreFolder(profile.Native());
    {
        // The inner scope destroys the application before the profile store is reset and the
        // window test ends.
        CPelmarApp app;
        // Before the document-type pass nothing is findable.
        EXPECT_EQ(app.FindTemplate(RUNTIME_CLASS(CConfiguratorForm)), nullptr);
        EXPECT_EQ(app.FindTemplate(RUNTIME_CLASS(CAccessGroupEdit)), nullptr);
        // Drops whatever errors the application holds after the two lookups that are meant to
        // miss, before the registration passes run.
        app.ClearErrors();
        app.InitStaticObjects(srgAll);
        app.InitStaticObjects(srgDocTypes);
        const struct {
            CRuntimeClass* view;
            CRuntimeClass* document;
        } cases[] = {
            {RUNTIME_CLASS(CAccessGroupEdit), RUNTIME_CLASS(CxSQLDocument)},
            {RUNTIME_CLASS(CConfiguratorForm), RUNTIME_CLASS(CxDocument)},
        };
        for (const auto& c : cases) {
            // Adds the view's class name to failures in this pass, since both rows share the same
            // checks.
            SCOPED_TRACE(c.view->m_lpszClassName);
            CxMultiDocTemplate* pTemplate = app.FindTemplate(c.view);
            // Fatal, since the checks below dereference the pointer.
            ASSERT_NE(pTemplate, nullptr);
            // RUNTIME_CLASS yields the address of one static object per class, so comparing
            // pointers compares classes.
            EXPECT_EQ(pTemplate->GetViewClass(), c.view);
            EXPECT_EQ(pTemplate->GetDocumentClass(), c.document);
            EXPECT_EQ(pTemplate->m_pFrameClass, RUNTIME_CLASS(CxMDIChildWnd));
            EXPECT_EQ(pTemplate->GetResourceID(), 5523u); // no icon configured for the variable id
        }
    }
    platform::ResetProfileStore();
    platform::test::EndTest();
}

} // namespace
