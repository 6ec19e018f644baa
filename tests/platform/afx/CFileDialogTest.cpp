/*
 * Runs the file dialog against a scripted picker, so no window waits for a user. Answer queues the
 * names the picker will give back and can record the request it received; DoModal then uses up
 * that script, so Answer has to come first. The fixture makes a temporary folder the current one,
 * which is why bare names in an answer come back as paths under it. Results are read through the
 * dialog's getters or straight from m_ofn, and a subclass records the notifications that arrive
 * while the picker runs.
 */
#include "platform/afx/CFileDialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/base/fs/PathMap.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::PickerRequest;
using platform::test::kModalFilePicker;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// A literal with its embedded NULs, without the closing one.
template <size_t N> std::u16string Nuls(const char16_t (&s)[N]) {
    // N counts the closing NUL, so N - 1 drops just that one: u"CSV\0*.csv\0\0" gives 3 + 1 + 5 +
    // 2 = 11 characters. Without a length the string would end at the first NUL, after "CSV".
    return std::u16string(s, N - 1);
}

class CFileDialogTest : public afxtest::AfxOwnerTest {
protected:
    void SetUp() override {
        AfxOwnerTest::SetUp();
        ASSERT_TRUE(temp.Make());
        folder = platform::FromNativePath(temp.Native());
        // Has to be read before the next line changes it, or TearDown would go back to the
        // temporary folder itself.
        saved = platform::GetCurrentFolder();
        platform::SetCurrentFolder(folder);
    }
    void TearDown() override {
        // Leave the folder before removing it, since some systems refuse to delete a current
        // directory.
        platform::SetCurrentFolder(saved);
        temp.Remove();
        AfxOwnerTest::TearDown();
    }
    void MakeFile(const std::string& name) { std::ofstream(temp.Native(name)) << "x"; }
    // Sets up the next picker run. The names are captured by value because the script runs later,
    // inside DoModal; seen is a bare pointer, so its target must live until then. An empty list
    // stands for the user cancelling.
    static void Answer(std::vector<std::u16string> names, PickerRequest* seen = nullptr) {
        ScriptModal(kModalFilePicker, [names, seen](ModalContext& ctx) -> INT_PTR {
            auto* r = static_cast<PickerRequest*>(ctx.details);
            // Copied before chosen is filled in, so the test sees the request as the dialog sent
            // it.
            if (seen != nullptr) {
                *seen = *r;
            }
            r->chosen = names;
            return names.empty() ? IDCANCEL : IDOK;
        });
    }

    testsupport::TempFolder temp;
    std::u16string folder;
    std::u16string saved;
};

TEST_F(CFileDialogTest, FilterBecomesNulPairs) {
    struct Case {
        const char16_t* filter;
        std::u16string want; // up to and with the two closing NULs
    } cases[] = {
        {u"Тексты (*.txt)|*.txt|Все файлы (*.*)|*.*||",
         Nuls(u"Тексты (*.txt)\0*.txt\0Все файлы (*.*)\0*.*\0\0")},
        {u"CSV|*.csv", Nuls(u"CSV\0*.csv\0\0")},
        {u"CSV|*.csv|", Nuls(u"CSV\0*.csv\0\0")},
    };
    for (const Case& c : cases) {
        CFileDialog dlg(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, c.filter);
        // Stops here on null, because the next line reads through the pointer.
        ASSERT_NE(dlg.m_ofn.lpstrFilter, nullptr);
        // The length is passed because the text has NULs inside; the comparison thus reaches both
        // closing ones. The last two cases want the same result, with and without a bar at the
        // end.
        EXPECT_EQ(std::u16string(dlg.m_ofn.lpstrFilter, c.want.size()), c.want);
    }
    CFileDialog none(TRUE);
    EXPECT_EQ(none.m_ofn.lpstrFilter, nullptr);
    EXPECT_EQ(none.m_ofn.lStructSize, sizeof(OPENFILENAMEW));
}

TEST_F(CFileDialogTest, OpenGivesThePathAndItsParts) {
    MakeFile("Клиенты.csv");
    PickerRequest seen;
    Answer({u"Клиенты.csv"}, &seen);
    // The starting name goes out in the request, and the chosen name then takes its place in the
    // results.
    CFileDialog dlg(TRUE, u"csv", u"старт", OFN_FILEMUSTEXIST, u"CSV (*.csv)|*.csv||");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(seen.kind, PickerRequest::Kind::Open);
    EXPECT_EQ(seen.fileName, u"старт");
    ASSERT_EQ(seen.filters.size(), 1u);
    EXPECT_EQ(seen.filters[0].second, u"*.csv");
    // The test passes only OFN_FILEMUSTEXIST, so this flag must come from the dialog itself.
    EXPECT_EQ(seen.flags & OFN_EXPLORER, OFN_EXPLORER);
    EXPECT_EQ(std::u16string(dlg.GetPathName()), folder + u"\\Клиенты.csv");
    EXPECT_EQ(std::u16string(dlg.GetFileName()), u"Клиенты.csv");
    EXPECT_EQ(std::u16string(dlg.GetFileExt()), u"csv");
    EXPECT_EQ(std::u16string(dlg.GetFolderPath()), folder);
    // A modal dialog disables its owner while it runs; the owner must be usable again afterwards.
    EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
}

TEST_F(CFileDialogTest, SaveAddsTheDefaultExtension) {
    // The answer has no extension, so the default "xml" is added after a dot. No file is made
    // first, since a save may name a new one.
    Answer({u"выгрузка"});
    CFileDialog dlg(FALSE, u"xml", nullptr, OFN_OVERWRITEPROMPT);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(std::u16string(dlg.GetFileName()), u"выгрузка.xml");
}

TEST_F(CFileDialogTest, MultipleSelectionIsWalkedInOrder) {
    MakeFile("a.txt");
    MakeFile("b.txt");
    MakeFile("c.txt");
    struct Case {
        // The first list is deliberately not alphabetical, so a walk that sorted the names would
        // fail. The second covers a single choice in a dialog that allows several.
        std::vector<std::u16string> names;
    } cases[] = {{{u"b.txt", u"a.txt", u"c.txt"}}, {{u"c.txt"}}};
    for (const Case& c : cases) {
        Answer(c.names);
        CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
        // The buffer's text on entry is the starting file name, so it begins with NUL to mean
        // none. m_ofn only points at it, so it must outlive DoModal and the walk below.
        std::vector<TCHAR> big(4096, u'\0');
        dlg.m_ofn.lpstrFile = big.data();
        dlg.m_ofn.nMaxFile = static_cast<DWORD>(big.size());
        ASSERT_EQ(dlg.DoModal(), IDOK);
        std::vector<std::u16string> got;
        // GetNextPathName moves pos on and makes it null after the last name, so the loop has no
        // step of its own.
        for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;) {
            got.emplace_back(dlg.GetNextPathName(pos));
        }
        std::vector<std::u16string> want;
        for (const std::u16string& n : c.names) {
            want.push_back(folder + u"\\" + n);
        }
        EXPECT_EQ(got, want);
        // With several files chosen, the plain path getter gives the first one.
        EXPECT_EQ(std::u16string(dlg.GetPathName()), want.front());
        EXPECT_EQ(std::u16string(dlg.GetFolderPath()), folder);
    }
}

TEST_F(CFileDialogTest, CancelGivesIdCancelAndNothingToWalk) {
    Answer({});
    CFileDialog dlg(TRUE);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Zero marks a real cancel. A failed picker returns IDCANCEL too, so the return value alone
    // cannot tell them apart.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(dlg.GetStartPosition(), nullptr);
    EXPECT_TRUE(dlg.GetPathName().IsEmpty());
    EXPECT_TRUE(IsWindowEnabled(owner.m_hWnd));
}

} // namespace

namespace {

// A dialog that keeps what its notifications saw, as a subclass for long selections would.
class WatchingDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;
    std::vector<std::string> calls;
    std::u16string name, folderPath, path, okText;
    bool initDialog = false;

protected:
    BOOL OnInitDialog() override {
        // The dialog's own window sits inside the picker's, so it must already have a parent at
        // this point.
        initDialog = GetParent() != nullptr;
        calls.emplace_back("initdialog");
        return CFileDialog::OnInitDialog();
    }
    void OnInitDone() override {
        calls.emplace_back("initdone");
        // The OK button belongs to the picker, not to this window, so the text is read back
        // through the parent.
        SetControlText(IDOK, u"OK");
        char16_t text[16] = u"";
        ::GetDlgItemText(GetParent()->m_hWnd, IDOK, text, 16);
        okText = text;
    }
    void OnFolderChange() override {
        calls.emplace_back("folder");
        folderPath = GetFolderPath();
    }
    void OnFileNameChange() override {
        calls.emplace_back("sel");
        name = GetFileName();
        path = GetPathName();
    }
};

} // namespace

TEST_F(CFileDialogTest, NotificationsReachTheVirtuals) {
    MakeFile("a.txt");
    MakeFile("b.txt");
    Answer({u"a.txt", u"b.txt"});
    WatchingDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR);
    // The test asks for no hook; the dialog sets the flag and the procedure itself, and the
    // virtuals depend on them.
    EXPECT_EQ(dlg.GetOFN().Flags & OFN_ENABLEHOOK, OFN_ENABLEHOOK);
    EXPECT_NE(dlg.m_ofn.lpfnHook, nullptr);
    // The choice does not fit: the picker fails, but the notification saw the whole selection.
    TCHAR small[8] = u"";
    // Eight characters have no room for the folder and two names: "a.txt" with its NUL already
    // takes six.
    dlg.m_ofn.lpstrFile = small;
    dlg.m_ofn.nMaxFile = 8;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(dlg.calls, (std::vector<std::string>{"initdialog", "folder", "initdone", "sel"}));
    EXPECT_TRUE(dlg.initDialog);
    EXPECT_EQ(dlg.okText, u"OK");
    EXPECT_EQ(dlg.folderPath, folder);
    // Several names arrive as one string, each in quotes with a space between.
    EXPECT_EQ(dlg.name, u"\"a.txt\" \"b.txt\"");
    EXPECT_EQ(dlg.m_hWnd, nullptr);

    // The object can run again.
    Answer({u"a.txt"});
    std::vector<TCHAR> big(1024, u'\0');
    dlg.m_ofn.lpstrFile = big.data();
    dlg.m_ofn.nMaxFile = 1024;
    // Without this the second run would add to the first four entries and the count would be 8.
    dlg.calls.clear();
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.calls.size(), 4u);
    EXPECT_EQ(dlg.path, folder + u"\\a.txt");
    EXPECT_EQ(std::u16string(dlg.GetPathName()), folder + u"\\a.txt");
}
