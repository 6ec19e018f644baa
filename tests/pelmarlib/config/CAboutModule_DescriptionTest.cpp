/*
 * Walks the global list of self-registered objects and checks that a module info named as the
 * configuration module is among them, with its about text equal to that name.
 */
#include "pelmarlib/core/CSelfRegisterObject.h"

#include <gtest/gtest.h>

TEST(CAboutModule_Description, ListedAsTheConfigurationModule) {
    ASSERT_NE(s_pGlobalRegisterObject, nullptr);
    bool bFound = false;
    POSITION pos = nullptr;
    while (CGlobalRegisterObject::ELSTR* e = s_pGlobalRegisterObject->GetNext(pos, srgAll)) {
        if (auto* pModule = dynamic_cast<CModulesInfo*>(e->m_pObject)) {
            if (pModule->GetModuleName() == u"Конфигурация") {
                EXPECT_EQ(pModule->GetAboutString(), u"Конфигурация");
                bFound = true;
            }
        }
    }
    EXPECT_TRUE(bFound);
}
