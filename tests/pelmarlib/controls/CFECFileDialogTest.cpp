// The path edit's file dialog: a selection of several files longer than the dialog's buffer is kept
// and walked by the dialog itself.

#include "pelmarlib/controls/CFECFileDialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Splits a list in which a null follows each name and an empty name ends the list. For "a\0b\0"
// the pointer visits offsets 0 and 2 and stops at 4, on the terminator that c_str() adds. Each
// name needs its own null inside the string, or the step of size + 1 would jump past that
// terminator. An empty string gives no names.
std::vector<std::u16string> Names(const std::u16string& split) {
    std::vector<std::u16string> names;
    for (const char16_t* p = split.c_str(); *p != u'\0'; p += std::u16string_view(p).size() + 1) {
        names.emplace_back(p);
    }
    return names;
}

TEST(CFECFileDialogTest, QuotedSelectionSplitsIntoNames) {
    struct Case {
        const char16_t* selection;
        std::vector<std::u16string> names;
    } cases[] = {
        {u"\"a.txt\" \"b c.txt\" \"д.txt\"", {u"a.txt", u"b c.txt", u"д.txt"}},
        {u"\"only.txt\"", {u"only.txt"}},
        // A single name the dialog did not quote stays whole.
        {u"plain.txt", {u"plain.txt"}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names(SplitQuotedSelection(c.selection)), c.names);
    }
}

// Makes KeepSelection callable, so that a selection can be handed over without showing a dialog.
class LongSelectionDialog : public CFECFileDialog {
public:
    LongSelectionDialog() : CFECFileDialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT) {}
    using CFECFileDialog::KeepSelection;
};

TEST(CFECFileDialogTest, LongSelectionIsKeptAndWalked) {
    LongSelectionDialog dlg;
    // The small buffer sets the limit for this test: the first selection has 7 characters with its
    // quotes and fits in 20, the second has 24 and must be kept by the dialog.
    dlg.m_ofn.nMaxFile = 20;
    // It fits: nothing is kept, the framework's buffer is walked.
    dlg.KeepSelection(u"\"a\" \"b\"", u"C:\\In");
    EXPECT_FALSE(dlg.HoldsLongSelection());
    dlg.KeepSelection(u"\"first.txt\" \"second.txt\"", u"C:\\In");
    ASSERT_TRUE(dlg.HoldsLongSelection());
    std::vector<CString> paths;
    // GetNextPathName moves the position on and sets it to null after the last name, which ends
    // the loop. Each name comes back joined to the folder with a backslash.
    for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;) {
        paths.push_back(dlg.GetNextPathName(pos));
    }
    EXPECT_EQ(paths, (std::vector<CString>{u"C:\\In\\first.txt", u"C:\\In\\second.txt"}));
    // A second walk reads the same names.
    POSITION again = dlg.GetStartPosition();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(dlg.GetNextPathName(again), CString(u"C:\\In\\first.txt"));
    // A selection that fits again frees the copies.
    dlg.KeepSelection(u"x", u"C:\\");
    EXPECT_FALSE(dlg.HoldsLongSelection());
}

TEST(CFECFileDialogTest, OpenAndSaveSwitch) {
    CFECFileDialog dlg(TRUE);
    EXPECT_TRUE(dlg.IsOpenDialog());
    // SetOpenSave returns the mode that was in force before the call, hence TRUE here and FALSE
    // for the switch back.
    EXPECT_EQ(dlg.SetOpenSave(FALSE), TRUE);
    EXPECT_FALSE(dlg.IsOpenDialog());
    EXPECT_EQ(dlg.SetOpenSave(TRUE), FALSE);
    EXPECT_NE(dlg.m_ofn.Flags & OFN_EXPLORER, 0u);
}

} // namespace

// ---- with the layer's picker

#include <filesystem>
#include <fstream>

#include "platform/base/fs/PathMap.h"
#include "platform/win/WinApi.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::PickerRequest;
using platform::test::kModalFilePicker;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class CFECFileDialogPickerTest : public testsupport::TempFolderFixture<afxtest::AfxOwnerTest> {};

TEST_F(CFECFileDialogPickerTest, SelectionBeyondTheBufferStillComesBack) {
    std::vector<std::u16string> names;
    std::vector<CString> want;
    // The names have 32 characters for 0 to 9 and 33 for 10 and 11, so 386 together even before
    // quotes and spaces are added.
    for (int i = 0; i < 12; ++i) { // well over the dialog's 260 characters
        CString name;
        name.Format(u"довольно длинное имя файла %d.txt", i);
        // The files are really written, since the dialog is opened with OFN_FILEMUSTEXIST.
        Write(name.ToUtf8(), "x");
        names.push_back(name.Str());
        want.push_back(m_dir + u"\\" + name);
    }
    CString okText;
    // Runs inside DoModal in place of the user: it reads the caption of the OK button and answers
    // with bare names. The full paths expected below come from joining them to the initial folder.
    ScriptModal(kModalFilePicker, [&](ModalContext& ctx) -> INT_PTR {
        TCHAR text[32] = {};
        ::GetDlgItemText(ctx.hwnd, IDOK, text, 32);
        okText = text;
        auto* request = static_cast<PickerRequest*>(ctx.details);
        request->chosen = names;
        return IDOK;
    });
    CFECFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    dlg.m_ofn.lpstrInitialDir = m_dir;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(okText, CString(u"OK"));
    ASSERT_TRUE(dlg.HoldsLongSelection());
    std::vector<CString> got;
    for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;) {
        got.push_back(dlg.GetNextPathName(pos));
    }
    // The comparison covers the order as well: the walk returns the files in the order they were
    // chosen.
    EXPECT_EQ(got, want);
}

TEST_F(CFECFileDialogPickerTest, SelectionThatFitsUsesTheDialogsBuffer) {
    Write("a.txt", "a");
    ScriptModal(kModalFilePicker, [&](ModalContext& ctx) -> INT_PTR {
        static_cast<PickerRequest*>(ctx.details)->chosen = {u"a.txt"};
        return IDOK;
    });
    CFECFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
    dlg.m_ofn.lpstrInitialDir = m_dir;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // One short name stays in the dialog's ordinary buffer, yet the caller walks it with the same
    // two methods, and the position is null after the only name.
    EXPECT_FALSE(dlg.HoldsLongSelection());
    POSITION pos = dlg.GetStartPosition();
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(dlg.GetNextPathName(pos), m_dir + u"\\a.txt");
    EXPECT_EQ(pos, nullptr);
}

} // namespace
