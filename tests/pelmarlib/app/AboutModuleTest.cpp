/*
 * Finds the library's own entry among the application's registered objects and checks its name and
 * its about text before and after a translation is added.
 */
#include "pelmarlib/app/AboutModule.h"

#include "pelmarlib/app/PelmarApp.h"

#include <gtest/gtest.h>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

namespace {

using AboutModuleTest = PelmarAppFixture;

TEST_F(AboutModuleTest, TheLibrarysRowIsTranslatedWithItsVersion) {
    CAboutModule_pelmarlib* pModule = nullptr;
    App().InitStaticObjects(srgAll);
    POSITION pos = App().StaticObjects_InitScan();
    while (App().StaticObjects_ScanNext(pos, srgAboutModules))
        if (auto* p = dynamic_cast<CAboutModule_pelmarlib*>(App().StaticObjects_GetObject(pos)))
            pModule = p;
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(pModule->GetModuleName(), u"pelmarlib");
    EXPECT_EQ(pModule->GetAboutString(), u"Библиотека pelmarlib.dll 1.0.0.17066 Release");
    // Added after the first call, so the second result proves the text is looked up anew; the key
    // leaves out the version.
    App().MapString(u"Библиотека pelmarlib.dll", u"The pelmarlib.dll library");
    EXPECT_EQ(pModule->GetAboutString(), u"The pelmarlib.dll library 1.0.0.17066 Release");
}

} // namespace
