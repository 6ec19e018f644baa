#pragma once
// Framework tests: the window-system fixture, with the framework's handle maps forgotten after each
// test (the reset removes windows without messages, so their objects must let go of them).

#include "platform/afx/CWinApp.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace afxtest {

class AfxTest : public wintest::WinTest {
protected:
    void TearDown() override {
        afx_detail::ResetHandleMaps();
        WinTest::TearDown();
    }

    // A framework window over the layer's logging class, as a top-level pop-up.
    static HWND MakePopup(CWnd& w, RECT r = {100, 100, 400, 300}) {
        w.CreateEx(0, kClass, u"popup", WS_POPUP, r, nullptr, 0);
        return w.m_hWnd;
    }
    static HWND MakeChild(CWnd& w, CWnd& parent, UINT id, RECT r = {10, 10, 110, 60}) {
        w.Create(kClass, u"child", WS_CHILD | WS_VISIBLE, r, &parent, id);
        return w.m_hWnd;
    }
};

// Dialog tests: an application whose main window is a visible top-level owner for the dialogs.
class AfxOwnerTest : public AfxTest {
protected:
    CWinApp app;
    CWnd owner;
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(owner.CreateEx(0, kClass, u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   CRect(0, 0, 640, 480), nullptr, 0));
        app.m_pMainWnd = &owner;
    }
    void TearDown() override {
        app.m_pMainWnd = nullptr;
        owner.DestroyWindow();
        AfxTest::TearDown();
    }
};

} // namespace afxtest
