// The translation editor form: the message base built from the message text files and shown with
// the translation, a translation saved with its header and loaded back, a missing name refused, a
// server translation filling only the third column, applying it to the empty translations, and a
// missing message base leaving the form disabled.

#include "pelmarlib/config/CTrForm.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "pelmarlib/controls/CDrawer.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/config/TrFormFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

using trformtest::TrFormTest;

// "Tab\there" holds an escaped tab; "Line\nbreak" an escaped line feed.
const char kMessages[] = "Open\r\nTab\\there\n  \nLine\\nbreak\nSave\n";

// RowOf finds a row by its source text as the grid shows it, with tabs and line feeds written as a
// backslash and a letter; WriteTranslation takes the texts with the real characters.
TEST_F(TrFormTest, TheMessageBaseIsBuiltFromTheTextFilesAndShownWithTheTranslation) {
    WriteMessages(kMessages);
    WriteTranslation(u"ru.lng", u"Русский",
                     {{u"Open", u"Открыть"}, {u"Tab\there", u"Вкладка\tздесь"}, {u"Save", u"Save"}});
    Open();
    // The text file is used up when the base is built: after Open() it is gone and the result is
    // in data/msgin.dbx. A test that needs messages must therefore call WriteMessages before
    // Open().
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Native()) / "MSGIN" / "main.txt"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.Native()) / "data" / "msgin.dbx"));
    CGridCtrl& grid = view->GetGrid();
    // kMessages has five lines, but the one holding only two blanks makes no message, so four rows
    // remain. Both CR LF and a lone LF end a line.
    EXPECT_EQ(grid.GetItemCount(), 4);
    EXPECT_TRUE(grid.IsWindowEnabled());
    EXPECT_EQ(view->GetDocument()->GetTitle(), CString(u"Локализация программы"));

    // The second argument picks the target column: false loads the file as the translation being
    // edited, true as the server's proposal.
    view->LoadFile(dir.Path(u"ru.lng"), false);
    CString name;
    view->GetDlgItemText(IDC_TR_NAME, name);
    EXPECT_EQ(name, CString(u"Русский"));
    EXPECT_EQ(view->IsModified(), 0);
    // The colour is asked from the drawer, not written out as an RGB value, so the comparison
    // below keeps working if the palette changes.
    const COLORREF untranslated = m_app->GetDrawer()->GetColor(0x50400);
    struct Case {
        LPCWSTR source;
        LPCWSTR shown;
        bool coloured;
    };
    // The file holds a real tab in "Tab\there", while the grid shows it as a backslash and a "t"
    // on both sides. "Save" shows that a row counts as untranslated not only when its cell is
    // empty but also when the translation equals the source.
    const Case cases[] = {
        {u"Open", u"Открыть", false},
        {u"Tab\\there", u"Вкладка\\tздесь", false},
        {u"Line\\nbreak", u"", true},
        {u"Save", u"Save", true}, // equal to its source
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringA(c.source).GetString());
        const int nRow = RowOf(c.source);
        // A negative row means the source was not found. The test stops here so that such an index
        // never reaches the grid calls below.
        ASSERT_GE(nRow, 0);
        EXPECT_EQ(grid.GetItemText(nRow, kTrColTranslation), CString(c.shown));
        EXPECT_EQ(CellColor(nRow, kTrColSource) == untranslated, c.coloured);
        EXPECT_EQ(CellColor(nRow, kTrColTranslation) == untranslated, c.coloured);
    }
    // Only the translation column may be typed into; source and server texts change through
    // loading alone.
    EXPECT_TRUE(grid.GetColumnDef(kTrColSource)->IsReadOnly());
    EXPECT_FALSE(grid.GetColumnDef(kTrColTranslation)->IsReadOnly());
    EXPECT_TRUE(grid.GetColumnDef(kTrColServer)->IsReadOnly());
}

TEST_F(TrFormTest, ASavedTranslationKeepsItsHeaderAndPlainTextsAndLoadsBack) {
    WriteMessages(kMessages);
    Open();
    CGridCtrl& grid = view->GetGrid();
    // The blanks around the name are there to be trimmed: the header read back below must hold
    // "English".
    view->SetDlgItemText(IDC_TR_NAME, u"  English ");
    view->SetDlgItemText(IDC_TR_COMMENT, u"для проверки");
    // The cell takes the escaped form, as a user would type it. Saving turns it into a real line
    // feed, which the dictionary check below looks for in both key and value.
    grid.SetItemText(RowOf(u"Line\\nbreak"), kTrColTranslation, u"Строка\\nперенос");
    grid.SetItemText(RowOf(u"Open"), kTrColTranslation, u"   ");
    const CString path = dir.Path(u"en.lng");
    ASSERT_TRUE(view->SaveFile(path));

    CStringVars* pHeader = nullptr;
    // LoadObject hands back two objects, the translation and, through the last argument, its
    // header. Each goes into a unique_ptr at once, so a failing ASSERT below still frees both.
    std::unique_ptr<CObject> saved(m_app->LoadObject(path, RUNTIME_CLASS(CStringVars), TRUE, &pHeader));
    std::unique_ptr<CStringVars> header(pHeader);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetVar(u"Language", u""), CString(u"English"));
    EXPECT_EQ(header->GetVar(u"Comment", u""), CString(u"для проверки"));
    auto* vars = dynamic_cast<CStringVars*>(saved.get());
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars->GetVar(u"filename", u""), path);
    CStringVars* dict = vars->GetObjectW(u"dictionary");
    // The default "-" tells a missing entry from one stored with an empty text, which would come
    // back as an empty string.
    EXPECT_EQ(dict->GetVar(u"Line\nbreak", u"-"), CString(u"Строка\nперенос"));
    // A blank translation is not saved.
    EXPECT_EQ(dict->GetVar(u"Open", u"-"), CString(u"-"));

    // Clearing the flag means the form has no unsaved change when the new translation starts; no
    // answer to a message box is scripted in this test.
    view->SetModify(0);
    view->OnNewTranslate();
    // The cell has to be empty here, or the check after LoadFile would pass on the text left over
    // from before.
    EXPECT_EQ(grid.GetItemText(RowOf(u"Line\\nbreak"), kTrColTranslation), CString());
    view->LoadFile(path, false);
    EXPECT_EQ(grid.GetItemText(RowOf(u"Line\\nbreak"), kTrColTranslation), CString(u"Строка\\nперенос"));
    EXPECT_EQ(view->GetTranslation()->GetVar(u"filename", u""), path);
}

TEST_F(TrFormTest, ATranslationWithoutANameIsNotSaved) {
    WriteMessages(kMessages);
    Open();
    // A name of blanks counts as no name, because it is trimmed before use.
    view->SetDlgItemText(IDC_TR_NAME, u"   ");
    const CString path = dir.Path(u"noname.lng");
    // Refusal has two parts: SaveFile returns false, and no file, not even an empty one, is left
    // on disk.
    EXPECT_FALSE(view->SaveFile(path));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Native()) / "noname.lng"));
}

TEST_F(TrFormTest, AServerTranslationFillsOnlyTheThirdColumnAndIsAppliedToEmptyTranslations) {
    WriteMessages(kMessages);
    const CString mine = WriteTranslation(u"mine.lng", u"Мой", {{u"Open", u"Открыть"}});
    const CString server =
        WriteTranslation(u"server.lng", u"Сервер", {{u"Open", u"Открыть файл"}, {u"Save", u"Записать"}});
    Open();
    view->LoadFile(mine, false);
    // This load must leave the edited translation alone: its name, its "filename" and its texts
    // stay those of mine.lng, as checked below.
    view->LoadFile(server, true);
    CGridCtrl& grid = view->GetGrid();
    // Loading a server translation marks the form modified, whereas a plain load leaves the flag
    // at 0.
    EXPECT_EQ(view->IsModified(), 1);
    EXPECT_EQ(grid.GetItemText(RowOf(u"Open"), kTrColServer), CString(u"Открыть файл"));
    EXPECT_EQ(grid.GetItemText(RowOf(u"Save"), kTrColServer), CString(u"Записать"));
    // The server file has no text for this source, so its cell stays empty while its neighbours
    // are filled.
    EXPECT_EQ(grid.GetItemText(RowOf(u"Tab\\there"), kTrColServer), CString());
    EXPECT_EQ(view->GetTranslation()->GetVar(u"filename", u""), mine);
    CString name;
    view->GetDlgItemText(IDC_TR_NAME, name);
    EXPECT_EQ(name, CString(u"Мой"));

    int boxes = 0;
    // Applying shows two boxes in a row, so two scripts are queued before the call. They share one
    // counter: the first box gets IDYES, the second IDOK.
    ScriptModal(kModalMessageBox, [&](ModalContext&) -> INT_PTR { return ++boxes == 1 ? IDYES : IDOK; });
    ScriptModal(kModalMessageBox, [&](ModalContext&) -> INT_PTR { return ++boxes == 1 ? IDYES : IDOK; });
    view->OnApplyServer();
    EXPECT_EQ(boxes, 2);
    // Only the empty translation takes the server's.
    EXPECT_EQ(grid.GetItemText(RowOf(u"Open"), kTrColTranslation), CString(u"Открыть"));
    EXPECT_EQ(grid.GetItemText(RowOf(u"Save"), kTrColTranslation), CString(u"Записать"));
}

TEST_F(TrFormTest, DownloadedFilesAreLoadedIntoTheThirdColumnAndDeleted) {
    WriteMessages(kMessages);
    const CString first = WriteTranslation(u"dl1.lng", u"Один", {{u"Open", u"Открыть"}});
    const CString second = WriteTranslation(u"dl2.lng", u"Два", {{u"Save", u"Записать"}});
    Open();
    // The paths are registered first and loaded together by the message below, whose wParam 1
    // selects that action; 1 comes back when it is handled.
    view->RegisterLoadedFile(first);
    view->RegisterLoadedFile(second);
    EXPECT_EQ(view->SendMessage(WM_XCOMMAND, 1, 0), 1);
    CGridCtrl& grid = view->GetGrid();
    // The second file has no text for "Open", yet the text from the first is still there: loads
    // into this column add up and do not clear it first.
    EXPECT_EQ(grid.GetItemText(RowOf(u"Open"), kTrColServer), CString(u"Открыть"));
    EXPECT_EQ(grid.GetItemText(RowOf(u"Save"), kTrColServer), CString(u"Записать"));
    EXPECT_EQ(grid.GetItemText(RowOf(u"Open"), kTrColTranslation), CString());
    EXPECT_EQ(view->IsModified(), 1);
    // The form deletes the downloaded files after loading them, so a path passed to
    // RegisterLoadedFile must not be one the caller still needs.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Native()) / "dl1.lng"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Native()) / "dl2.lng"));
}

TEST_F(TrFormTest, WithoutAMessageBaseTheFormStaysDisabled) {
    // With no WriteMessages call there is nothing to build a base from. The form still opens, and
    // GetMessageBase returns null, which its callers have to expect.
    Open();
    EXPECT_EQ(view->GetMessageBase(), nullptr);
    EXPECT_FALSE(view->GetGrid().IsWindowEnabled());
    EXPECT_FALSE(view->GetDlgItem(IDC_TR_SAVE)->IsWindowEnabled());
    EXPECT_FALSE(view->GetDlgItem(IDC_TR_EXT)->IsWindowEnabled());
}

TEST_F(TrFormTest, PictureOfTheEditor) {
    WriteMessages(kMessages);
    const CString path =
        WriteTranslation(u"ru.lng", u"Русский", {{u"Open", u"Открыть"}, {u"Tab\there", u"Вкладка\tздесь"}});
    const CString server = WriteTranslation(u"server.lng", u"Сервер", {{u"Save", u"Записать"}});
    Open();
    view->LoadFile(path, false);
    view->LoadFile(server, true);
    view->GetParentFrame()->ShowWindow(SW_MAXIMIZE);
    // Each round moves the test clock on and runs what has become due, so timed and queued work
    // can finish before the window is captured.
    for (int i = 0; i < 3; ++i) {
        platform::test::AdvanceClock(60);
        platform::test::RunUntilIdle();
    }
    // Without the variable the picture goes to "test-output" under the current directory.
    const char* out = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path folder(out != nullptr ? out : "test-output");
    std::filesystem::create_directories(folder);
    ExpectDrawnWindowSound(m_main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(m_main->m_hWnd, (folder / "tr_form.png").string().c_str()));
}

} // namespace
