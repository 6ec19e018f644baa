#pragma once
// Each test gets its own application object (one at a time, as in the program) and leaves the
// run-time locale its constructor set back at "C".

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/Locale.h"

#include <gtest/gtest.h>

#include <memory>

class PelmarAppFixture : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<CPelmarApp>(); }
    void TearDown() override {
        m_app.reset();
        platform::ResetCrtLocale();
    }

    CPelmarApp& App() { return *m_app; }

    std::unique_ptr<CPelmarApp> m_app;
};
