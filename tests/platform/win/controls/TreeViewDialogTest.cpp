/*
 * Opens a label editor on a tree item inside a dialog with OK and Cancel buttons and checks who
 * gets Enter and Escape. While the editor is open the keys belong to it and no command may be
 * recorded; once it has closed, Enter presses OK. The dialog handler accepts each finished edit,
 * and both key cases work on the same item.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win/controls/TreeStyles.h"
#include "tests/platform/win/dialog/DialogTestSupport.h"

namespace {

class TreeViewDialogTest : public dlgtest::DialogTest {};

// In a dialog, Enter and Escape end the label edit instead of pressing OK or Cancel.
TEST_F(TreeViewDialogTest, TheLabelEditorTakesEnterAndEscape) {
    dlgtest::Tmpl t;
    t.Add(u"SysTreeView32", u"", 101, WS_TABSTOP | TVS_EDITLABELS)
        .Add(dlgtest::kButton, u"OK", IDOK, dlgtest::BS_DEFPUSH | WS_TABSTOP)
        .Add(dlgtest::kButton, u"Cancel", IDCANCEL, dlgtest::BS_PUSH | WS_TABSTOP);
    dlgHandler = [](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<INT_PTR> {
        if (m != WM_NOTIFY || reinterpret_cast<NMHDR*>(l)->code != TVN_ENDLABELEDITW)
            return std::nullopt;
        // A dialog procedure's return value only says that the message was handled. The answer the
        // tree reads is the one stored in DWLP_MSGRESULT, and TRUE there accepts the new text.
        SetWindowLongPtr(h, DWLP_MSGRESULT, TRUE);
        return TRUE;
    };
    HWND dlg = Open(t);
    HWND tree = GetDlgItem(dlg, 101);
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<LPWSTR>(u"Северный");
    auto item =
        reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    auto text = [&] {
        char16_t buffer[32] = {};
        TVITEMW it{};
        it.mask = TVIF_TEXT;
        it.hItem = item;
        it.pszText = buffer;
        it.cchTextMax = 32;
        SendMessage(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
        return std::u16string(buffer);
    };
    struct Case {
        int key;
        const char16_t* label;
    };
    // The order matters: Enter first renames the item from Северный to Южный, then Escape drops
    // the typed Восточный, so Южный is expected both times.
    for (const Case& c : {Case{VK_RETURN, u"Южный"}, Case{VK_ESCAPE, u"Южный"}}) {
        HWND e = reinterpret_cast<HWND>(SendMessage(tree, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(item)));
        ASSERT_NE(e, nullptr);
        platform::test::TypeText(c.key == VK_RETURN ? u"Южный" : u"Восточный");
        dlgRecs.clear();
        Press(c.key);
        EXPECT_TRUE(Commands().empty()) << c.key;
        EXPECT_FALSE(IsWindow(e));
        EXPECT_EQ(text(), c.label);
        EXPECT_TRUE(IsWindow(dlg));
        EXPECT_EQ(GetFocus(), tree);
    }
    // Without an editor Enter is the dialog's again.
    Press(VK_RETURN);
    EXPECT_EQ(Commands(), std::vector<int>{IDOK});
    DestroyWindow(dlg);
}

} // namespace
