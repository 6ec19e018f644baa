#pragma once
// Points the profile store at a fresh folder for one test and back afterwards.

#include "platform/base/profile/ProfileStore.h"
#include "tests/platform/base/fs/TempFolder.h"

class ProfileTestFolder : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        saved = platform::GetProfileStoreFolder();
        store = Native("store");
        platform::UseProfileStoreFolder(store);
    }
    void TearDown() override {
        platform::UseProfileStoreFolder(saved);
        TempFolderTest::TearDown();
    }

    std::string store;
    std::string saved;
};
