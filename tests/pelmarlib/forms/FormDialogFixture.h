#pragma once
// Library dialog tests: an application object with a visible main window that owns the dialogs.

#include <memory>

#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/crt/Locale.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace formtest {

class FormDialogTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        app = std::make_unique<CPelmarApp>();
        ASSERT_TRUE(owner.CreateEx(0, kClass, u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   CRect(0, 0, 640, 480), nullptr, 0));
        app->m_pMainWnd = &owner;
    }
    void TearDown() override {
        app->m_pMainWnd = nullptr;
        owner.DestroyWindow();
        app.reset();
        AfxTest::TearDown();
        platform::ResetCrtLocale();
    }

    std::unique_ptr<CPelmarApp> app;
    CWnd owner;
};

} // namespace formtest
