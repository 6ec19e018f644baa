// The path edit: the modes, the path list read from the text, the texts written for chosen and
// dropped files, the starting folder of the dialogs and the button's geometry.

#include "pelmarlib/controls/CFileEditCtrl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/support/Throws.h"

namespace {

using testsupport::Throws;

// Parses a text as the control would and completes every entry, so tests compare full paths.
// ParsePaths fills the common folder and the list of entries, and CompletePath puts the two
// together. For "C:\In\a.txt; b.txt" with the multiple flag the prefix is "C:\In\" and the second
// result "C:\In\b.txt". A caller interested in the folder passes prefixOut.
std::vector<CString> Paths(LPCWSTR text, DWORD flags, CString* prefixOut = nullptr) {
    CString prefix;
    CList<CString> list;
    fileedit::ParsePaths(text, flags, prefix, list);
    std::vector<CString> out;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        out.push_back(fileedit::CompletePath(prefix, list.GetNext(pos), flags));
    }
    if (prefixOut != nullptr) {
        *prefixOut = prefix;
    }
    return out;
}

// A valid mode is either the folder flag without a file flag, or exactly one of open and save.
// Modifiers such as FEC_MULTIPLE or FEC_FLAT do not make a mode by themselves, so a value holding
// only modifiers is refused just like 0.
TEST(FileEditModeTest, FolderExcludesFileModesAndFileNeedsExactlyOne) {
    struct Case {
        DWORD flags;
        bool valid;
    } cases[] = {
        {FEC_FOLDER, true},
        {FEC_FOLDER | FEC_TRAILINGSLASH | FEC_FLAT, true},
        {FEC_FOLDER | FEC_FILEOPEN, false},
        {FEC_FOLDER | FEC_FILESAVEAS, false},
        {FEC_FILEOPEN, true},
        {FEC_FILESAVEAS | FEC_MULTIPLE, true},
        {FEC_FILEOPEN | FEC_FILESAVEAS, false},
        {0, false},
        {FEC_MULTIPLE | FEC_WILDCARDS, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileedit::IsValidMode(c.flags), c.valid) << std::hex << c.flags;
    }
}

TEST(FileEditButtonTest, AutomaticWidthAndDots) {
    // Both expected widths are four fifths of the height, rounded down: 20 * 4 / 5 = 16 and 14 * 4
    // / 5 = 11.
    EXPECT_EQ(fileedit::AutoButtonWidth(20), 16);
    EXPECT_EQ(fileedit::AutoButtonWidth(14), 11);
    struct Case {
        int w, h;
        // x is the left edge of the first dot, spacing the distance from one dot to the next, size
        // a dot's side and y its row. For 16 x 20 the three dots start at 3, 7 and 11. A 2 x 2
        // button has no room, so the size comes out as 0.
        int x, spacing, size, y;
    } cases[] = {
        {16, 20, 3, 4, 1, 10}, // a multiple of 4 starts one pixel further left
        {17, 20, 4, 4, 1, 10},
        {30, 21, 8, 7, 3, 9},
        {2, 2, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const fileedit::DotLayout dots = fileedit::LayoutDots(c.w, c.h);
        EXPECT_EQ(dots.x, c.x) << c.w;
        EXPECT_EQ(dots.spacing, c.spacing) << c.w;
        EXPECT_EQ(dots.size, c.size) << c.w;
        EXPECT_EQ(dots.y, c.y) << c.w;
    }
}

TEST(FileEditTextTest, ChosenAndDroppedFilesBecomeOneText) {
    EXPECT_EQ(fileedit::JoinChosenPaths({}), CString());
    EXPECT_EQ(fileedit::JoinChosenPaths({u"C:\\In\\a.txt"}), CString(u"C:\\In\\a.txt"));
    // Chosen files come from one folder, so just the first keeps its full path and the others are
    // cut down to their names.
    EXPECT_EQ(fileedit::JoinChosenPaths({u"C:\\In\\a.txt", u"C:\\In\\b.txt", u"C:\\In\\c"}),
              CString(u"C:\\In\\a.txt; b.txt; c"));
    // Dropped files may come from different folders. A later path is shortened when it starts with
    // the first one's folder, compared without regard to case: "c:\in\Sub\c.txt" becomes
    // "Sub\c.txt". A path from elsewhere stays whole.
    struct Case {
        std::vector<CString> files;
        const char16_t* text;
    } cases[] = {
        {{}, u""},
        {{u"C:\\In\\a.txt"}, u"C:\\In\\a.txt"},
        {{u"C:\\In\\a.txt", u"C:\\In\\b.txt", u"c:\\in\\Sub\\c.txt"}, u"C:\\In\\a.txt; b.txt; Sub\\c.txt"},
        {{u"C:\\In\\a.txt", u"D:\\Other\\b.txt"}, u"C:\\In\\a.txt; D:\\Other\\b.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileedit::JoinDroppedFiles(c.files), CString(c.text));
    }
}

TEST(FileEditTextTest, SplitPathGivesItsFourParts) {
    // The parts put together again give the path: the folder keeps its backslashes and the
    // extension its dot. The last dot alone starts the extension, so "a.b.c" splits into "a.b" and
    // ".c".
    struct Case {
        const char16_t* path;
        const char16_t *drive, *dir, *name, *ext;
    } cases[] = {
        {u"C:\\In\\a.txt", u"C:", u"\\In\\", u"a", u".txt"},
        {u"C:\\In\\", u"C:", u"\\In\\", u"", u""},
        {u"a.b.c", u"", u"", u"a.b", u".c"},
        {u"Sub\\x", u"", u"Sub\\", u"x", u""},
    };
    for (const Case& c : cases) {
        CString drive, dir, name, ext;
        fileedit::SplitPath(c.path, &drive, &dir, &name, &ext);
        EXPECT_EQ(drive, CString(c.drive)) << std::u16string(c.path).size();
        EXPECT_EQ(dir, CString(c.dir));
        EXPECT_EQ(name, CString(c.name));
        EXPECT_EQ(ext, CString(c.ext));
    }
}

class FileEditPathsTest : public testsupport::TempFolderFixture<> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        std::filesystem::create_directory(m_native + "/In");
        // A folder with a file-like name. It shows that a pattern such as *.txt returns files and
        // not folders, and that the file and folder checks look at the disk rather than at the
        // extension.
        std::filesystem::create_directory(m_native + "/In/dir.txt");
        Write("In/a.txt", "a");
        Write("In/b.txt", "b");
        Write("In/c.csv", "c");
        in = m_dir + u"\\In";
    }
    CString in;
};

TEST_F(FileEditPathsTest, FolderModeTakesTheFirstEntryWithOrWithoutTheBackslash) {
    // Blanks around an entry are trimmed and empty entries skipped, so " ;In  ; other" yields In.
    // The flag decides about the final backslash, except for a drive root: "Z:\" keeps it either
    // way.
    struct Case {
        CString text;
        DWORD flags;
        CString path;
    } cases[] = {
        {in, FEC_FOLDER | FEC_TRAILINGSLASH, in + u"\\"},   {in + u"\\", FEC_FOLDER, in},
        {u" ;" + in + u"  ; " + m_dir, FEC_FOLDER, in},     {u"Z:\\", FEC_FOLDER, u"Z:\\"},
        {u"Z:\\", FEC_FOLDER | FEC_TRAILINGSLASH, u"Z:\\"},
    };
    for (const Case& c : cases) {
        const std::vector<CString> paths = Paths(c.text, c.flags);
        // The size is asserted before the first element is read, since an empty result would make
        // paths[0] invalid.
        ASSERT_EQ(paths.size(), 1u) << c.text.ToUtf8();
        EXPECT_EQ(paths[0], c.path) << c.text.ToUtf8();
    }
    EXPECT_TRUE(Paths(u"", FEC_FOLDER).empty());
    EXPECT_TRUE(Paths(u" ; ", FEC_FILEOPEN).empty());
}

TEST_F(FileEditPathsTest, SeveralFilesAreNamesInTheFirstOnesFolder) {
    CString prefix;
    // The text ends with a separator and a blank, which must not count as a third, empty entry.
    const std::vector<CString> many = Paths(in + u"\\a.txt; b.txt; ", FEC_FILEOPEN | FEC_MULTIPLE, &prefix);
    EXPECT_EQ(prefix, in + u"\\");
    ASSERT_EQ(many.size(), 2u);
    EXPECT_EQ(many[0], in + u"\\a.txt");
    EXPECT_EQ(many[1], in + u"\\b.txt");
    // Without the multiple flag only the first entry counts; a later full path in the prefix's
    // folder comes back whole.
    EXPECT_EQ(Paths(in + u"\\a.txt; b.txt", FEC_FILEOPEN).size(), 1u);
    const std::vector<CString> full = Paths(in + u"\\a.txt;" + in + u"\\c.csv", FEC_FILEOPEN | FEC_MULTIPLE);
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[1], in + u"\\c.csv");
    // A folder alone gives its folder as the one path.
    const std::vector<CString> folder = Paths(in + u"\\", FEC_FILESAVEAS);
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_EQ(folder[0], in + u"\\");
}

TEST_F(FileEditPathsTest, WildcardsBecomeTheMatchingFilesOnlyWithTheFlag) {
    // Without the wildcard flag a pattern comes back as it was typed, and without the multiple
    // flag the first match alone is taken. A relative pattern is searched in the first entry's
    // folder: "In\a.txt; *.csv" finds In\c.csv. A pattern that matches nothing adds no path.
    struct Case {
        CString text;
        DWORD flags;
        std::vector<CString> want;
    } cases[] = {
        {in + u"\\*.txt", FEC_FILEOPEN | FEC_WILDCARDS | FEC_MULTIPLE, {in + u"\\a.txt", in + u"\\b.txt"}},
        {in + u"\\*.txt", FEC_FILEOPEN | FEC_WILDCARDS, {in + u"\\a.txt"}},
        {in + u"\\*.txt", FEC_FILEOPEN | FEC_MULTIPLE, {in + u"\\*.txt"}},
        {in + u"\\a.txt; *.csv",
         FEC_FILEOPEN | FEC_WILDCARDS | FEC_MULTIPLE,
         {in + u"\\a.txt", in + u"\\c.csv"}},
        // An absolute pattern in a later entry keeps its own folder.
        {m_dir + u"\\x; " + in + u"\\*.csv",
         FEC_FILEOPEN | FEC_WILDCARDS | FEC_MULTIPLE,
         {m_dir + u"\\x", in + u"\\c.csv"}},
        {in + u"\\*.none", FEC_FILEOPEN | FEC_WILDCARDS | FEC_MULTIPLE, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paths(c.text, c.flags), c.want) << c.text.ToUtf8();
    }
}

TEST_F(FileEditPathsTest, NearestExistingFolderWalksUp) {
    // The result ends with a backslash. For In\missing\deeper\x.txt the search passes over deeper
    // and missing, which do not exist, and stops at In. A bare name has no folder to climb to and
    // gives an empty text.
    struct Case {
        CString path;
        CString folder;
    } cases[] = {
        {in, in + u"\\"},
        {in + u"\\", in + u"\\"},
        {in + u"\\a.txt", in + u"\\"},
        {in + u"\\missing\\deeper\\x.txt", in + u"\\"},
        {u"nothing", u""},
        {u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileedit::NearestExistingFolder(c.path), c.folder) << c.path.ToUtf8();
    }
    EXPECT_TRUE(fileedit::IsExistingFile(in + u"\\a.txt"));
    EXPECT_FALSE(fileedit::IsExistingFile(in + u"\\dir.txt"));
    EXPECT_TRUE(fileedit::IsFolder(in + u"\\dir.txt"));
}

TEST(FileEditShortcutTest, ShortcutNamesAreKnownByTheirExtension) {
    // The last extension decides, without regard to case. The name "lnk" has no dot and therefore
    // no extension, and in "a.lnk.txt" the extension is .txt.
    EXPECT_TRUE(fileedit::IsShortcutPath(u"C:\\a.LNK"));
    EXPECT_TRUE(fileedit::IsShortcutPath(u"x.pif"));
    EXPECT_FALSE(fileedit::IsShortcutPath(u"lnk"));
    EXPECT_FALSE(fileedit::IsShortcutPath(u"C:\\a.lnk.txt"));
}

} // namespace

// ---- the control in a form

#include <functional>
#include <map>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CFECFileDialog.h"
#include "pelmarlib/core/DataExchange.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/shell/ShellLink.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using platform::PickerRequest;
using platform::test::kModalFilePicker;
using platform::test::kModalFolderPicker;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::PendingModalScripts;
using platform::test::RunUntilIdle;
using platform::test::ScriptModal;

// One notification as the parent saw it.
struct Seen {
    UINT code;
    // Tells a notification without any text, as after a cancelled dialog, from one that carries an
    // empty text.
    bool hasText;
    CString text;
};

// A form that records the path edit's notifications and answers them from `replies`.
class NotifyForm : public cowndtest::CCoTestForm {
public:
    // Grows over the whole test and is not cleared between cases, so tests that browse repeatedly
    // look at the last element.
    std::vector<Seen> seen;
    // Result by notification code. A code without an entry is answered with 0, which lets the
    // control go on; the tests put 1 here to veto.
    std::map<UINT, LRESULT> replies;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            // Every WM_NOTIFY points to a structure that starts with an NMHDR, so the code can be
            // read at once. pNewText belongs to the path edit's own notifications and is touched
            // only after the range check.
            const auto* n = reinterpret_cast<const FEC_NOTIFY*>(lParam);
            if (n->hdr.code >= FEC_NM_PREBROWSE && n->hdr.code <= FEC_NM_DROP) {
                // The text is copied into the record, so it does not depend on the sender's
                // pointer once the notification has returned.
                seen.push_back(
                    {n->hdr.code, n->pNewText != nullptr, n->pNewText != nullptr ? *n->pNewText : CString()});
                const auto reply = replies.find(n->hdr.code);
                return reply != replies.end() ? reply->second : 0;
            }
        }
        return CCoTestForm::WindowProc(message, wParam, lParam);
    }
};

// Fixture with the path edit in a shown popup form and real files to browse and drop. Tests create
// the control through Make; the same object can be created again after its window is destroyed,
// which the table tests do for each case.
class FileEditCtrlTest : public testsupport::TempFolderFixture<afxtest::AfxTest> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        ASSERT_NE(MakePopup(form, {100, 100, 500, 400}), nullptr);
        form.ShowWindow(SW_SHOW);
        std::filesystem::create_directory(m_native + "/In");
        std::filesystem::create_directory(m_native + "/Data");
        Write("In/a.txt", "a");
        Write("In/b.txt", "b");
        in = m_dir + u"\\In";
        nativeDir = CString::FromUtf8(m_native);
        nativeIn = nativeDir + u"/In";
    }
    void TearDown() override {
        // A test may end with a script that was never used, as the one that releases the mouse
        // outside the button does. Clearing them keeps such an answer out of the next test.
        platform::test::ClearModalScripts();
        edit.DestroyWindow();
        form.DestroyWindow();
        TempFolderFixture::TearDown();
    }
    // A control whose client area is 200 x 20 pixels (no border; the flat frame takes the top pixel).
    bool Make(DWORD flags, LPCWSTR text = u"") {
        // The window is 216 x 21 pixels and its client area 20 high, which gives an automatic
        // button width of 16. The result is a bool because the refusal of a contradictory mode is
        // an ordinary outcome of Create.
        return edit.Create(flags, WS_EX_ACCEPTFILES, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                           CRect(10, 10, 226, 31), &form, 100) != FALSE;
    }
    // Drops the files on the middle of the control, as the shell would.
    void Drop(const std::vector<CString>& files) {
        std::vector<std::u16string> paths;
        for (const CString& f : files) {
            paths.push_back(f.Str());
        }
        // GetWindowRect gives screen coordinates, which is what the drop needs. The message loop
        // then runs until idle, so callers see the text and notifications already updated.
        CRect window;
        edit.GetWindowRect(window);
        ASSERT_TRUE(platform::test::DropFiles(window.CenterPoint(), paths));
        RunUntilIdle();
    }
    std::vector<CString> PathsOf() {
        std::vector<CString> out;
        for (POSITION pos = edit.GetStartPosition(); pos != nullptr;) {
            out.push_back(edit.GetNextPathName(pos));
        }
        return out;
    }
    CString Text() {
        CString text;
        edit.GetWindowText(text);
        return text;
    }
    // The next file or folder picker answers with the names (cancels without), telling what it was asked.
    static void Pick(const char* kind, std::vector<std::u16string> names, PickerRequest* asked = nullptr) {
        // The script runs later, when the control opens its dialog, so the names are captured by
        // value. The caller's asked object must live until then. The request is copied before the
        // answer is written into it, so asked shows what the control passed in.
        ScriptModal(kind, [names, asked](ModalContext& ctx) -> INT_PTR {
            auto* request = static_cast<PickerRequest*>(ctx.details);
            if (asked != nullptr) {
                *asked = *request;
            }
            request->chosen = names;
            return names.empty() ? IDCANCEL : IDOK;
        });
    }

    CPelmarApp app;
    NotifyForm form;
    CFileEditCtrl edit;
    CString in;
    // What the user reads: chosen and dropped paths are shown as the desktop names them.
    CString nativeDir;
    CString nativeIn;
};

TEST_F(FileEditCtrlTest, ContradictoryOrMissingModesAreRefused) {
    // A refused mode must leave no window behind, not even one without a button.
    for (DWORD flags : {FEC_FOLDER | FEC_FILEOPEN, FEC_FILEOPEN | FEC_FILESAVEAS, DWORD{0}}) {
        CFileEditCtrl control;
        EXPECT_FALSE(control.Create(flags, 0, u"", WS_CHILD, CRect(0, 0, 100, 20), &form, 7)) << flags;
        EXPECT_EQ(control.m_hWnd, nullptr);
    }
    ASSERT_TRUE(Make(FEC_FILEOPEN | FEC_MULTIPLE));
    // A refused change keeps the previous flags. Afterwards exactly one of the two dialog
    // structures is available, the one for open and save dialogs or the one for the folder
    // browser, depending on the mode.
    EXPECT_FALSE(edit.SetFlags(FEC_FOLDER | FEC_FILESAVEAS));
    EXPECT_EQ(edit.GetFlags(), FEC_FILEOPEN | FEC_MULTIPLE);
    ASSERT_NE(edit.GetOpenFileName(), nullptr);
    EXPECT_EQ(edit.GetBrowseInfo(), nullptr);
    const DWORD ofn = edit.GetOpenFileName()->Flags;
    EXPECT_EQ(ofn & (OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT), OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT);
    // The dialog's own flags are the truth for its options.
    edit.GetOpenFileName()->Flags |= OFN_NODEREFERENCELINKS;
    EXPECT_EQ(edit.GetFlags(), FEC_FILEOPEN | FEC_MULTIPLE | FEC_NODEREFERENCELINKS);
    // Switching to save and to folder mode.
    ASSERT_TRUE(edit.ModifyFlags(FEC_FILEOPEN | FEC_NODEREFERENCELINKS, FEC_FILESAVEAS));
    // Changing to save mode takes away the demand for an existing file and adds the question
    // before overwriting; the mask holds both bits so that a leftover of the open mode would show.
    EXPECT_EQ(edit.GetOpenFileName()->Flags & (OFN_FILEMUSTEXIST | OFN_OVERWRITEPROMPT), OFN_OVERWRITEPROMPT);
    ASSERT_TRUE(edit.SetFlags(FEC_FOLDER));
    EXPECT_EQ(edit.GetOpenFileName(), nullptr);
    ASSERT_NE(edit.GetBrowseInfo(), nullptr);
    EXPECT_EQ(edit.GetBrowseInfo()->ulFlags, BIF_RETURNONLYFSDIRS);
}

TEST_F(FileEditCtrlTest, ButtonTakesItsWidthOffTheClientOnEitherSide) {
    ASSERT_TRUE(Make(FEC_FILEOPEN));
    CRect client;
    edit.GetClientRect(client);
    ASSERT_EQ(client.Height(), 20);
    EXPECT_EQ(edit.GetButtonWidth(), 16);
    // The button and a one pixel frame are taken off the window's width: 216 - 1 - 16 = 199.
    EXPECT_EQ(client.Width(), 216 - 1 - 16);
    // The button's rectangle is measured from the window's corner, not from the client area. On
    // the right it ends at 216; on the left it starts after the frame pixel and runs from 1 to 17.
    EXPECT_EQ(edit.GetButtonRect().right, 216);
    ASSERT_TRUE(edit.ModifyFlags(0, FEC_BUTTONLEFT));
    EXPECT_EQ(edit.GetButtonRect().left, 1);
    EXPECT_EQ(edit.GetButtonRect().right, 17);
    // SetButtonWidth returns the former width, here the automatic 16. With 30 the client width
    // becomes 216 - 1 - 30 = 185.
    EXPECT_EQ(edit.SetButtonWidth(30), 16);
    EXPECT_EQ(edit.GetButtonWidth(), 30);
    edit.GetClientRect(client);
    EXPECT_EQ(client.Width(), 216 - 1 - 30);
}

TEST_F(FileEditCtrlTest, OpenDialogStartsAtTheTextsFolderAndWritesTheChosenFiles) {
    ASSERT_TRUE(Make(FEC_FILEOPEN | FEC_MULTIPLE, in + u"\\a.txt"));
    PickerRequest asked;
    Pick(kModalFilePicker, {u"a.txt", u"b.txt"}, &asked);
    edit.ButtonClicked();
    EXPECT_EQ(asked.kind, PickerRequest::Kind::Open);
    // The text is split for the dialog: its folder becomes the starting folder and its file name
    // the preset name.
    EXPECT_EQ(CString(asked.initialFolder), in);
    EXPECT_EQ(CString(asked.fileName), CString(u"a.txt"));
    EXPECT_EQ(CString(asked.title), CString(u"Browse for File"));
    EXPECT_NE(asked.flags & OFN_ALLOWMULTISELECT, 0u);
    // The edit shows paths in the desktop's form with slashes, while the path walk turns the same
    // text back into the backslash form that the program works with.
    EXPECT_EQ(Text(), nativeIn + u"/a.txt; b.txt");
    EXPECT_EQ(PathsOf(), (std::vector<CString>{in + u"\\a.txt", in + u"\\b.txt"}));
    // Two notifications in a fixed order: one before the dialog opens and one after it closes, the
    // second with the text about to be written.
    ASSERT_EQ(form.seen.size(), 2u);
    EXPECT_EQ(form.seen[0].code, FEC_NM_PREBROWSE);
    EXPECT_EQ(form.seen[1].code, FEC_NM_POSTBROWSE);
    EXPECT_EQ(form.seen[1].text, nativeIn + u"/a.txt; b.txt");
    EXPECT_EQ(::GetFocus(), edit.m_hWnd);
}

TEST_F(FileEditCtrlTest, StartingNameDependsOnTheDialogAndTheFile) {
    struct Case {
        DWORD flags;
        CString text;
        const char16_t* name;
        // For opening, a name that does not exist is dropped, since it could not be chosen; for
        // saving it is kept, as in "x.txt". In both modes a missing folder is replaced by the
        // nearest existing one above it.
        CString folder; // empty: the picker's own choice
    } cases[] = {
        {FEC_FILEOPEN, in + u"\\missing.txt", u"", in},
        {FEC_FILESAVEAS, in + u"\\missing\\x.txt", u"x.txt", in},
        {FEC_FILESAVEAS, in + u"\\a.txt", u"a.txt", in},
        {FEC_FILEOPEN, in, u"", in},
        {FEC_FILEOPEN, u"", u"", u""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Make(c.flags, c.text));
        PickerRequest asked;
        Pick(kModalFilePicker, {}, &asked);
        edit.ButtonClicked();
        EXPECT_EQ(CString(asked.fileName), CString(c.name)) << c.text.ToUtf8();
        if (!c.folder.IsEmpty()) {
            EXPECT_EQ(CString(asked.initialFolder), c.folder);
        }
        // Cancelled: the text stays, the parent hears of it without a text.
        EXPECT_EQ(Text(), c.text);
        ASSERT_FALSE(form.seen.empty());
        EXPECT_EQ(form.seen.back().code, FEC_NM_POSTBROWSE);
        EXPECT_FALSE(form.seen.back().hasText);
        // The control is created anew for each case, so the window of the last one has to go
        // first.
        edit.DestroyWindow();
    }
}

TEST_F(FileEditCtrlTest, FolderBrowserWritesTheFolderWithOrWithoutTheBackslash) {
    struct Case {
        DWORD flags;
        CString text;
        CString path;
    } cases[] = {
        {FEC_FOLDER | FEC_TRAILINGSLASH, nativeDir + u"/Data/", m_dir + u"\\Data\\"},
        {FEC_FOLDER, nativeDir + u"/Data", m_dir + u"\\Data"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Make(c.flags, in + u"\\"));
        PickerRequest asked;
        // The picker gives the same answer, without a final backslash, in both cases. The
        // difference in the text comes from FEC_TRAILINGSLASH alone.
        Pick(kModalFolderPicker, {(m_dir + u"\\Data").Str()}, &asked);
        edit.ButtonClicked();
        // The browser opened at the control's folder.
        EXPECT_EQ(CString(asked.initialFolder), in);
        EXPECT_EQ(Text(), c.text);
        EXPECT_EQ(PathsOf(), std::vector<CString>{c.path});
        EXPECT_EQ(::GetFocus(), edit.m_hWnd);
        edit.DestroyWindow();
    }
    // A file's path, or a missing folder's, opens the browser at the nearest folder there is.
    for (const CString& text : {in + u"\\a.txt", in + u"\\Gone\\Deeper"}) {
        ASSERT_TRUE(Make(FEC_FOLDER, text));
        PickerRequest asked;
        Pick(kModalFolderPicker, {}, &asked);
        edit.ButtonClicked();
        EXPECT_EQ(CString(asked.initialFolder), in) << text.ToUtf8();
        // The starting folder is worked out for the browser only: after a cancel the edit still
        // holds the path to the missing folder or file.
        EXPECT_EQ(Text(), text);
        edit.DestroyWindow();
    }
    // Cancelled: the text stays, the parent hears of it without a text.
    ASSERT_TRUE(Make(FEC_FOLDER, in));
    Pick(kModalFolderPicker, {});
    edit.ButtonClicked();
    EXPECT_EQ(Text(), in);
    ASSERT_FALSE(form.seen.empty());
    EXPECT_EQ(form.seen.back().code, FEC_NM_POSTBROWSE);
    EXPECT_FALSE(form.seen.back().hasText);
}

TEST_F(FileEditCtrlTest, ParentRepliesVetoTheBrowseAndTheNewText) {
    ASSERT_TRUE(Make(FEC_FILEOPEN, in + u"\\a.txt"));
    // A veto of the click opens no dialog (an unscripted one would fail the test).
    form.replies[FEC_NM_PREBROWSE] = 1;
    edit.ButtonClicked();
    // One entry means that the veto also stops the second notification, not just the dialog.
    ASSERT_EQ(form.seen.size(), 1u);
    form.replies.clear();
    form.replies[FEC_NM_POSTBROWSE] = 1;
    Pick(kModalFilePicker, {u"b.txt"});
    edit.ButtonClicked();
    // The parent is told the new text before it is written, so a nonzero reply can still keep the
    // old one. The recorded text is b.txt while the edit goes on showing a.txt. The same holds for
    // dropped files below.
    EXPECT_EQ(form.seen.back().text, nativeIn + u"/b.txt");
    EXPECT_EQ(Text(), in + u"\\a.txt");
    form.replies[FEC_NM_DROP] = 1;
    Drop({in + u"\\b.txt"});
    EXPECT_EQ(form.seen.back().code, FEC_NM_DROP);
    EXPECT_EQ(Text(), in + u"\\a.txt");
}

TEST_F(FileEditCtrlTest, CtrlPeriodBrowsesAndPlainPeriodIsTyped) {
    ASSERT_TRUE(Make(FEC_FILEOPEN));
    edit.SetFocus();
    // Both the period of the main keys and the one of the number pad open the dialog when Ctrl is
    // held.
    for (int key : {VK_OEM_PERIOD, VK_DECIMAL}) {
        // The dialog starts in the layer's current folder; the answer is a full path.
        Pick(kModalFilePicker, {(in + u"\\a.txt").Str()});
        platform::test::KeyDown(VK_CONTROL);
        platform::test::PressKey(key);
        platform::test::KeyUp(VK_CONTROL);
        RunUntilIdle();
        // No pending script means that the key really opened the dialog; the text alone would
        // prove less in the second round, where it is already the expected one.
        EXPECT_EQ(PendingModalScripts(kModalFilePicker), 0) << key;
        EXPECT_EQ(Text(), nativeIn + u"/a.txt");
    }
    edit.SetWindowText(u"x");
    // The caret is put behind the x, so the typed period gives "x.". No picker is scripted here,
    // so an opened dialog would make the test fail.
    edit.SetSel(1, 1);
    platform::test::PressKey(VK_OEM_PERIOD, u".");
    RunUntilIdle();
    EXPECT_EQ(Text(), CString(u"x."));
}

TEST_F(FileEditCtrlTest, ClickOnTheButtonBrowses) {
    ASSERT_TRUE(Make(FEC_FILEOPEN, in + u"\\a.txt"));
    RunUntilIdle();
    CRect window;
    edit.GetWindowRect(window);
    const RECT& button = edit.GetButtonRect();
    // The button's rectangle is relative to the window, so the window's screen position is added
    // before the mouse is sent there.
    const POINT center{window.left + (button.left + button.right) / 2,
                       window.top + (button.top + button.bottom) / 2};
    // The button lies outside the client area. Reporting it as border makes Windows deliver its
    // clicks as nonclient mouse messages instead of sending them to the text.
    EXPECT_EQ(edit.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(center.x, center.y)), HTBORDER);
    Pick(kModalFilePicker, {u"b.txt"});
    platform::test::Click(center);
    RunUntilIdle();
    EXPECT_EQ(PendingModalScripts(kModalFilePicker), 0);
    EXPECT_EQ(Text(), nativeIn + u"/b.txt");
    // A disabled control's button does nothing.
    edit.EnableWindow(FALSE);
    platform::test::Click(center);
    RunUntilIdle();
    // The flat bit is masked out, so the check is about the disabled state alone.
    EXPECT_EQ(edit.GetButtonState() & ~CFileEditCtrl::kStateFlat, CFileEditCtrl::kStateDisabled);
}

TEST_F(FileEditCtrlTest, DroppedFilesAreTakenByTheMode) {
    const std::vector<CString> three{in + u"\\a.txt", in + u"\\b.txt", m_dir + u"\\Data"};
    // Folder mode, and open mode without FEC_MULTIPLE, take the first dropped item. Save mode
    // takes all of them even without that flag. Data is not inside In, the first item's folder, so
    // it keeps its full path.
    struct Case {
        DWORD flags;
        CString text;
    } cases[] = {
        {FEC_FOLDER, nativeIn + u"/a.txt"},
        {FEC_FILEOPEN, nativeIn + u"/a.txt"},
        {FEC_FILEOPEN | FEC_MULTIPLE, nativeIn + u"/a.txt; b.txt; " + nativeDir + u"/Data"},
        {FEC_FILESAVEAS, nativeIn + u"/a.txt; b.txt; " + nativeDir + u"/Data"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Make(c.flags));
        Drop(three);
        EXPECT_EQ(Text(), c.text) << c.flags;
        ASSERT_FALSE(form.seen.empty());
        EXPECT_EQ(form.seen.back().code, FEC_NM_DROP);
        edit.DestroyWindow();
    }
}

TEST_F(FileEditCtrlTest, ShortcutsBecomeTheirTargetsInOpenModeOnly) {
    {
        IShellLinkW* link = nullptr;
        ASSERT_EQ(::CoInitialize(nullptr), S_OK);
        ASSERT_EQ(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                     reinterpret_cast<LPVOID*>(&link)),
                  S_OK);
        IPersistFile* file = nullptr;
        // The link object is reached through two interfaces: one sets the target, the other writes
        // the file. Each holds its own reference, and both are released before CoUninitialize.
        ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<LPVOID*>(&file)), S_OK);
        link->SetPath(in + u"\\b.txt");
        ASSERT_EQ(file->Save(in + u"\\to b.lnk", TRUE), S_OK);
        file->Release();
        link->Release();
        ::CoUninitialize();
    }
    // The same shortcut is read and dropped in three modes. Opening follows it to b.txt;
    // FEC_NODEREFERENCELINKS or save mode keeps the .lnk file itself, since saving is aimed at the
    // named file.
    struct Case {
        DWORD flags;
        CString path;
        CString text;
    } cases[] = {
        {FEC_FILEOPEN, in + u"\\b.txt", nativeIn + u"/b.txt"},
        {FEC_FILEOPEN | FEC_NODEREFERENCELINKS, in + u"\\to b.lnk", nativeIn + u"/to b.lnk"},
        {FEC_FILESAVEAS, in + u"\\to b.lnk", nativeIn + u"/to b.lnk"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Make(c.flags, in + u"\\to b.lnk"));
        EXPECT_EQ(PathsOf(), std::vector<CString>{c.path}) << c.flags;
        Drop({in + u"\\to b.lnk"});
        EXPECT_EQ(Text(), c.text) << c.flags;
        // The shown form reads back as the same file.
        EXPECT_EQ(PathsOf(), std::vector<CString>{c.path}) << c.flags;
        edit.DestroyWindow();
    }
    // A broken shortcut keeps its own path.
    Write("In/broken.lnk", "not a link");
    ASSERT_TRUE(Make(FEC_FILEOPEN, in + u"\\broken.lnk"));
    EXPECT_EQ(PathsOf(), std::vector<CString>{in + u"\\broken.lnk"});
}

TEST_F(FileEditCtrlTest, FilterKeepsItsAllFilesEntryAcrossBrowses) {
    ASSERT_TRUE(Make(FEC_FILEOPEN));
    // The second argument asks for the extra entry that matches all files. The dialog wants nulls
    // in place of the bars and an additional null at the end.
    edit.SetFilter(u"Тексты (*.txt)|*.txt||", TRUE);
    // The length is given because the string has nulls inside; without it the conversion would
    // stop after the first description.
    const std::u16string want(u"Тексты (*.txt)\0*.txt\0Все файлы(*.*)\0*\0\0", 40);
    EXPECT_EQ(std::u16string(edit.GetOpenFileName()->lpstrFilter, want.size()), want);
    PickerRequest asked;
    Pick(kModalFilePicker, {}, &asked);
    edit.ButtonClicked();
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[0].second, u"*.txt");
    EXPECT_EQ(asked.filters[1].first, u"Все файлы(*.*)");
    // The new filter replaces the old one together with its all-files entry, and the closing bars
    // may be left out.
    edit.SetFilter(u"CSV|*.csv", FALSE);
    Pick(kModalFilePicker, {}, &asked);
    edit.ButtonClicked();
    ASSERT_EQ(asked.filters.size(), 1u);
    EXPECT_EQ(asked.filters[0].second, u"*.csv");
    // A filter given in folder mode waits for the file mode.
    ASSERT_TRUE(edit.SetFlags(FEC_FOLDER));
    edit.SetFilter(u"XML|*.xml", FALSE);
    ASSERT_TRUE(edit.SetFlags(FEC_FILESAVEAS));
    EXPECT_EQ(std::u16string(edit.GetOpenFileName()->lpstrFilter, 10), std::u16string(u"XML\0*.xml\0\0", 10));
}

TEST_F(FileEditCtrlTest, FocusSelectsTheTextAndTheFlatLookFollowsIt) {
    ASSERT_TRUE(Make(FEC_FILEOPEN | FEC_FLAT, in + u"\\a.txt"));
    RunUntilIdle();
    EXPECT_NE(edit.GetButtonState() & CFileEditCtrl::kStateFlat, 0);
    edit.SetFocus();
    RunUntilIdle();
    EXPECT_EQ(edit.GetButtonState() & CFileEditCtrl::kStateFlat, 0);
    int start = -1;
    // Starting at -1 makes sure that the 0 expected below was set by GetSel.
    int end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, Text().GetLength());
    form.SetFocus();
    RunUntilIdle();
    EXPECT_NE(edit.GetButtonState() & CFileEditCtrl::kStateFlat, 0);
    // The mouse over the control makes it normal until it leaves.
    CRect window;
    edit.GetWindowRect(window);
    platform::test::MouseMove(window.CenterPoint());
    RunUntilIdle();
    EXPECT_EQ(edit.GetButtonState() & CFileEditCtrl::kStateFlat, 0);
    // The control holds the mouse capture while it looks raised under the pointer. That way it
    // also receives the move to a point outside its window, where it turns flat again and gives
    // the capture back.
    EXPECT_EQ(::GetCapture(), edit.m_hWnd);
    platform::test::MouseMove(POINT{window.left - 5, window.bottom + 5});
    RunUntilIdle();
    EXPECT_NE(edit.GetButtonState() & CFileEditCtrl::kStateFlat, 0);
    EXPECT_EQ(::GetCapture(), nullptr);
    // Without the flag the look never turns flat.
    ASSERT_TRUE(edit.ModifyFlags(FEC_FLAT, 0));
    EXPECT_EQ(edit.GetButtonState() & CFileEditCtrl::kStateFlat, 0);
}

TEST_F(FileEditCtrlTest, TipsAnswerOnlyWithTheirFlags) {
    struct Case {
        DWORD flags;
        const char16_t* button; // null: no text given
        const char16_t* client;
    } cases[] = {
        {FEC_FILEOPEN | FEC_BUTTONTIP | FEC_CLIENTTIP, u"Browse", u"Файл выгрузки"},
        {FEC_FILEOPEN | FEC_BUTTONTIP, u"Browse", nullptr},
        {FEC_FILEOPEN | FEC_CLIENTTIP, nullptr, u"Файл выгрузки"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Make(c.flags));
        edit.SetClientTipText(u"Файл выгрузки");
        // Tool 1 is the button and tool 2 the text area. The client text is set in each case, so a
        // missing answer is due to the flag and not to an absent text.
        for (UINT_PTR tool : {UINT_PTR{1}, UINT_PTR{2}}) {
            // The structure is zeroed, so lpszText stays null unless the control answers.
            NMTTDISPINFO info{};
            info.hdr.code = TTN_NEEDTEXT;
            info.hdr.idFrom = tool;
            info.hdr.hwndFrom = form.m_hWnd; // as the tip window sends it
            edit.SendMessage(WM_NOTIFY, tool, reinterpret_cast<LPARAM>(&info));
            const char16_t* want = tool == 1 ? c.button : c.client;
            if (want == nullptr) {
                EXPECT_EQ(info.lpszText, nullptr) << tool;
            } else {
                ASSERT_NE(info.lpszText, nullptr) << tool;
                EXPECT_EQ(CString(info.lpszText), CString(want));
            }
        }
        edit.DestroyWindow();
    }
}

TEST_F(FileEditCtrlTest, ButtonDrawsItsDotsByState) {
    ASSERT_TRUE(Make(FEC_FILEOPEN));
    RunUntilIdle();
    const RECT button = edit.GetButtonRect();
    // 16 x 20: single-pixel dots at 3, 7 and 11, on row 10; pressed ones one pixel right and down.
    auto dotsAt = [&](int dx, COLORREF color) {
        // The button is outside the client area, so a window DC is needed; its origin is the
        // window's corner, like that of the button's rectangle.
        HDC hdc = ::GetWindowDC(edit.m_hWnd);
        int found = 0;
        for (int x : {3, 7, 11}) {
            found += ::GetPixel(hdc, button.left + x + dx, button.top + 10 + dx) == color ? 1 : 0;
        }
        ::ReleaseDC(edit.m_hWnd, hdc);
        return found;
    };
    EXPECT_EQ(dotsAt(0, ::GetSysColor(COLOR_BTNTEXT)), 3);
    CRect window;
    edit.GetWindowRect(window);
    // The middle of the 16 x 20 button, moved to screen coordinates.
    const POINT center{window.left + button.left + 8, window.top + button.top + 10};
    // This answer is there in case the dialog opens, but the test expects it to remain unused: one
    // script is still pending after the release.
    Pick(kModalFilePicker, {});
    platform::test::MouseMove(center);
    platform::test::MouseDown(center);
    RunUntilIdle();
    // The state is compared as a whole, so no other bit may be set while the button is held down.
    EXPECT_EQ(edit.GetButtonState(), CFileEditCtrl::kStatePressed);
    EXPECT_EQ(dotsAt(1, ::GetSysColor(COLOR_BTNTEXT)), 3);
    // Released outside the button: up again and no dialog.
    platform::test::MouseMove(POINT{window.left + 2, window.top + 2});
    platform::test::MouseUp(POINT{window.left + 2, window.top + 2});
    RunUntilIdle();
    EXPECT_EQ(edit.GetButtonState(), CFileEditCtrl::kStateUp);
    EXPECT_EQ(PendingModalScripts(kModalFilePicker), 1);
    EXPECT_EQ(dotsAt(0, ::GetSysColor(COLOR_BTNTEXT)), 3);
    edit.EnableWindow(FALSE);
    RunUntilIdle();
    // Disabled dots keep their place and change to the shadow colour.
    EXPECT_EQ(dotsAt(0, ::GetSysColor(COLOR_BTNSHADOW)), 3);
}

TEST_F(FileEditCtrlTest, IsValidWantsAnExistingEntry) {
    ASSERT_TRUE(Make(FEC_FOLDER));
    struct Case {
        CString text;
        // The text is valid when at least one entry exists, whatever its kind: a file passes
        // although the control is in folder mode. A pattern counts when it matches something, and
        // blanks alone do not count.
        BOOL valid;
    } cases[] = {
        {u"  ", FALSE},          {in + u"\\", TRUE},        {u" " + in + u"\\a.txt ", TRUE},
        {in + u"\\*.txt", TRUE}, {in + u"\\*.none", FALSE}, {in + u"\\missing", FALSE},
    };
    for (const Case& c : cases) {
        edit.SetWindowText(c.text);
        EXPECT_EQ(edit.IsValid(), c.valid) << c.text.ToUtf8();
    }
    // GetPath returns the path of the last case even though it does not exist; it does not check
    // the disk.
    EXPECT_EQ(edit.GetPath(), in + u"\\missing");
}

// ---- data exchange

class FileEditExchangeTest : public FileEditCtrlTest {
protected:
    // Adds a plain edit control with the id 200 to the form. The exchange functions attach a path
    // edit to it, as they would to a control from a dialog template.
    void SetUp() override {
        FileEditCtrlTest::SetUp();
        ASSERT_NE(::CreateWindowEx(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 10, 40, 200, 21, form.m_hWnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(200)), nullptr, nullptr),
                  nullptr);
    }
    // The message box texts the exchange shows, answered with OK.
    void ExpectBox(std::vector<CString>* texts) {
        // The script runs when the message box appears, so the vector passed in has to live until
        // the exchange is over.
        ScriptModal(kModalMessageBox, [texts](ModalContext& ctx) -> INT_PTR {
            texts->emplace_back(ctx.text);
            return IDOK;
        });
    }
};

TEST_F(FileEditExchangeTest, ControlIsBoundOnceAndJoinsTheForm) {
    form.exchange = [&](CDataExchange* pDX) {
        DDX_FileEditCtrl(pDX, 200, edit, FEC_FOLDER | FEC_TRAILINGSLASH);
    };
    // The first pass binds the control to item 200. The later pass with TRUE runs the same
    // function again and must accept the item as already bound.
    ASSERT_TRUE(form.UpdateData(FALSE));
    ASSERT_NE(edit.m_hWnd, nullptr);
    EXPECT_EQ(edit.GetDlgCtrlID(), 200);
    EXPECT_EQ(edit.GetFlags(), FEC_FOLDER | FEC_TRAILINGSLASH);
    EXPECT_EQ(edit.GetCoParent(), static_cast<CCoWnd*>(&form));
    // The folder is set without its backslash; the flag given through the exchange adds it when
    // the path is read.
    edit.SetWindowText(in);
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(PathsOf(), std::vector<CString>{in + u"\\"});
}

TEST_F(FileEditExchangeTest, MisuseIsAProgrammingError) {
    CDataExchange load(&form, FALSE);
    CDataExchange save(&form, TRUE);
    CFileEditCtrl badMode;
    EXPECT_TRUE(Throws<CNotSupportedException>(
        [&] { DDX_FileEditCtrl(&load, 200, badMode, FEC_FOLDER | FEC_FILEOPEN); }));
    // Detaching the control makes item 200 a plain edit again, which the following checks rely on.
    badMode.UnsubclassWindow();
    // Not a path edit.
    EXPECT_TRUE(Throws<CNotSupportedException>([&] { DDV_FileEditCtrl(&save, 200); }));
    CString value;
    EXPECT_TRUE(Throws<CNotSupportedException>([&] { DDX_FileEditCtrl(&load, 200, value, 0); }));
    // The permanent map must have no entry for the item: a refused mode may not leave a control
    // attached to it.
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(form.m_hWnd, 200)), nullptr);
    // The item already belongs to another control.
    ASSERT_NO_FATAL_FAILURE(DDX_FileEditCtrl(&load, 200, edit, FEC_FILEOPEN));
    CFileEditCtrl second;
    EXPECT_TRUE(Throws<CNotSupportedException>([&] { DDX_FileEditCtrl(&load, 200, second, FEC_FILEOPEN); }));
}

TEST_F(FileEditExchangeTest, TextExchangeMakesItsOwnControl) {
    CString value = in + u"\\a.txt; b.txt";
    form.exchange = [&](CDataExchange* pDX) {
        DDX_FileEditCtrl(pDX, 200, value, FEC_FILEOPEN | FEC_MULTIPLE);
    };
    ASSERT_TRUE(form.UpdateData(FALSE));
    // The exchange got just a string, so the control it made can be reached only through the
    // permanent window map.
    auto* made = dynamic_cast<CFileEditCtrl*>(CWnd::FromHandlePermanent(::GetDlgItem(form.m_hWnd, 200)));
    ASSERT_NE(made, nullptr);
    // One file only: the multiple flag is dropped.
    EXPECT_EQ(made->GetFlags(), FEC_FILEOPEN);
    value.Empty();
    ASSERT_TRUE(form.UpdateData(TRUE));
    // The loaded text named two files, but the string comes back with the first path alone. An
    // empty edit gives an empty string.
    EXPECT_EQ(value, in + u"\\a.txt");
    made->SetWindowText(u"");
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_TRUE(value.IsEmpty());
    // Loading again reuses the control.
    value = in + u"\\b.txt";
    ASSERT_TRUE(form.UpdateData(FALSE));
    // The same pointer proves that no second control was attached; only the text was replaced.
    EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(form.m_hWnd, 200)), made);
    CString shown;
    made->GetWindowText(shown);
    EXPECT_EQ(shown, value);
    // The control deletes itself with its window (the leak checker would see it otherwise).
}

TEST_F(FileEditExchangeTest, ValidationNamesTheFirstBadPath) {
    struct Case {
        DWORD flags;
        CString text;
        const char16_t* message; // null: passes
    } cases[] = {
        {FEC_FILEOPEN, u"", u"Enter an existing file."},
        {FEC_FILEOPEN, in + u"\\a.txt", nullptr},
        {FEC_FILEOPEN | FEC_MULTIPLE, in + u"\\a.txt; c.txt", nullptr},
        {FEC_FILEOPEN, in, nullptr},
        {FEC_FOLDER, in + u"\\a.txt", nullptr},
        {FEC_FOLDER, in, nullptr},
        {FEC_FILESAVEAS, in, nullptr},
    };
    // These messages contain the temporary folder, so they are built at run time. The table stores
    // bare pointers into them, which is why they are named objects that live to the end of the
    // loop. The indexes below refer to the order of the table and have to follow it when cases are
    // moved.
    const CString missing = in + u"\\c.txt does not exist.";
    const CString notFile = in + u" is not a file.";
    const CString notFolder = in + u"\\a.txt is not a folder.";
    cases[2].message = missing;
    cases[3].message = notFile;
    cases[4].message = notFolder;
    for (const Case& c : cases) {
        CFileEditCtrl control;
        form.exchange = [&](CDataExchange* pDX) {
            DDX_FileEditCtrl(pDX, 200, control, c.flags);
            DDV_FileEditCtrl(pDX, 200);
        };
        ASSERT_TRUE(form.UpdateData(FALSE));
        control.SetWindowText(c.text);
        std::vector<CString> boxes;
        // A box is scripted just for the cases that should fail. In the case with two files the
        // first exists, so the message must name c.txt, the first bad one.
        if (c.message != nullptr) {
            ExpectBox(&boxes);
        }
        // UpdateData returns FALSE when the check fails, so its result must agree with whether a
        // message is expected.
        EXPECT_EQ(form.UpdateData(TRUE), c.message == nullptr) << c.text.ToUtf8();
        if (c.message != nullptr) {
            EXPECT_EQ(boxes, std::vector<CString>{c.message});
        }
        // The item outlives the local control and is used again by the next case, so it is
        // detached before the control is destroyed.
        control.UnsubclassWindow();
    }
}

TEST_F(FileEditExchangeTest, StateNameKeepsTheText) {
    // With a state name the exchange also remembers the text: the save pass stores it under that
    // name and a load pass puts it back. The first load finds nothing stored and leaves the edit
    // empty. Clearing the edit in between shows that the text comes from the store.
    form.exchange = [&](CDataExchange* pDX) { edit.DX(pDX, 200, FEC_FILEOPEN, u"LastFile"); };
    ASSERT_TRUE(form.UpdateData(FALSE));
    EXPECT_EQ(Text(), CString());
    edit.SetWindowText(in + u"\\a.txt");
    ASSERT_TRUE(form.UpdateData(TRUE));
    edit.SetWindowText(u"");
    ASSERT_TRUE(form.UpdateData(FALSE));
    EXPECT_EQ(Text(), in + u"\\a.txt");
    // The start value -1 differs from both results, so a pass that did not run would be noticed.
    // DX returns 1 when loading and 0 when saving.
    int loaded = -1;
    int saved = -1;
    form.exchange = [&](CDataExchange* pDX) {
        (pDX->m_bSaveAndValidate ? saved : loaded) = edit.DX(pDX, 200, FEC_FILEOPEN);
    };
    ASSERT_TRUE(form.UpdateData(FALSE));
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(saved, 0);
}

TEST_F(FileEditExchangeTest, LibraryDdxBindsAFlatOpenFileEdit) {
    int loaded = -1;
    int saved = -1;
    form.exchange = [&](CDataExchange* pDX) {
        (pDX->m_bSaveAndValidate ? saved : loaded) = DDX(pDX, 200, edit);
    };
    ASSERT_TRUE(form.UpdateData(FALSE));
    ASSERT_TRUE(form.UpdateData(TRUE));
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(saved, 0);
    // No flags are passed to DDX, so these are its defaults. As with the explicit exchange, the
    // form becomes the control's co-parent.
    EXPECT_EQ(edit.GetFlags(), FEC_FILEOPEN | FEC_FLAT);
    EXPECT_EQ(edit.GetCoParent(), static_cast<CCoWnd*>(&form));
}

} // namespace
