#pragma once
// An application whose start-up pass made the library's option groups afresh; they are deleted
// again after the test, so every test sees the groups of its own application.

#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/CSelfRegisterObject.h"

#include "tests/pelmarlib/app/PelmarAppFixture.h"

class OptionsFixture : public PelmarAppFixture {
protected:
    void SetUp() override {
        PelmarAppFixture::SetUp();
        DropGroups();
        App().InitStaticObjects(srgAll);
    }
    void TearDown() override {
        DropGroups();
        PelmarAppFixture::TearDown();
    }
    static void DropGroups() {
        cfgpelmarlibSettings_Interface.PreDestroy();
        cfgpelmarlibSettings_Debug.PreDestroy();
    }
};
