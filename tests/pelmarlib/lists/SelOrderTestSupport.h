#pragma once
// What the tests of the two selection-order dialogs share.

#include <gtest/gtest.h>

#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/lists/CxListSelOrder.h"

namespace selordertest {

// Each of the ten buttons is a toolkit button showing its icon in place of the template's mark.
inline void ExpectEveryButtonShowsItsIcon(CWnd& dialog) {
    for (UINT id : {IDC_SELORDER_ADD, IDC_SELORDER_ADDALL, IDC_SELORDER_REMOVE, IDC_SELORDER_REMOVEALL,
                    IDC_SELORDER_TOP, IDC_SELORDER_UP, IDC_SELORDER_DOWN, IDC_SELORDER_BOTTOM,
                    IDC_SELORDER_SEPARATOR, IDC_SELORDER_DUPLICATE}) {
        SCOPED_TRACE(id);
        auto* button = dynamic_cast<CExtButton*>(dialog.GetDlgItem(static_cast<int>(id)));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->HasIcon());
        CString text;
        button->GetWindowText(text);
        EXPECT_TRUE(text.IsEmpty());
    }
}

} // namespace selordertest
