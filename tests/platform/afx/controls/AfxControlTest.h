#pragma once
// The framework-control tests: the framework fixture with a visible top-level parent, made through
// the handle form of CreateEx.

#include "tests/platform/afx/AfxTestFixture.h"

namespace afxtest {

class AfxControlTest : public AfxTest {
protected:
    static void MakeParent(CWnd& w) {
        ASSERT_TRUE(
            w.CreateEx(0, kClass, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    }
};

} // namespace afxtest
