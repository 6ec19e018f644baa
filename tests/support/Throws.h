#pragma once
// Framework exceptions are thrown as pointers that the catcher must Delete(): gtest's EXPECT_THROW
// would leak them.

#include "platform/base/except/Exception.h"

namespace testsupport {

// True when the call throws the framework exception E; whatever framework exception it throws is
// deleted.
template <class E, class F> bool Throws(F&& f) {
    try {
        f();
    } catch (E* e) {
        e->Delete();
        return true;
    } catch (CException* e) {
        e->Delete();
    }
    return false;
}

} // namespace testsupport
