// The translation editor form: the message base built from the message text files and shown with
// the translation, a translation saved with its header and loaded back, a missing name refused, a
// server translation filling only the third column, applying it to the empty translations, and a
// missing message base leaving the form disabled.

#include "pelmarlib/config/CTrForm.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/forms/CxDocument.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

constexpr UINT kTrFormRes = 9491;

const MENUTABLEITEM kMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_FILE_CLOSE, u"&Close"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
const StringResource kStrings[] = {{kTrFormRes, u"\nTr\nTr\n\n\n"}};
platform::MenuRegistration s_menu(u"pelmartrform", platform::ResourceModuleKind::Library, kTrFormRes, kMenu);
platform::StringTableRegistration s_strings(u"pelmartrform", platform::ResourceModuleKind::Library, kStrings);

class ModuleFolder : public CFolderMacroSource {
public:
    CString root;
    CString GetModuleFileName() override { return root + u"\\prog.exe"; }
};

class TrFormTest : public appwin::PelmarAppWindowTest {
protected:
    void SetUp() override {
        PelmarAppWindowTest::SetUp();
        ASSERT_TRUE(dir.Make());
        folders.root = dir.Dir();
        pelmar_detail::SetFolderMacroSource(&folders);
        std::filesystem::create_directories(std::filesystem::path(dir.Native()) / "data");
        m_app->RegisterDocTemplate(kTrFormRes, RUNTIME_CLASS(CTrForm), RUNTIME_CLASS(CxFormDocument),
                                   RUNTIME_CLASS(CxMDIChildWnd));
    }
    void TearDown() override {
        if (view != nullptr)
            view->SetModify(0);
        PelmarAppWindowTest::TearDown();
        pelmar_detail::SetFolderMacroSource(nullptr);
    }
    void WriteMessages(const std::string& text) {
        const auto folder = std::filesystem::path(dir.Native()) / "MSGIN";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "main.txt", std::ios::binary) << text;
    }
    void Open() {
        CDocument* doc = m_app->OpenDocument(u"CTrForm", RUNTIME_CLASS(CTrForm));
        ASSERT_NE(doc, nullptr);
        POSITION pos = doc->GetFirstViewPosition();
        view = static_cast<CTrForm*>(doc->GetNextView(pos));
        ASSERT_NE(view, nullptr);
        for (int i = 0; i < 3; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
    }
    // The grid row whose source is the text; -1 when none.
    int RowOf(LPCWSTR source) {
        CGridCtrl& grid = view->GetGrid();
        for (int nRow = 0; nRow < grid.GetItemCount(); ++nRow)
            if (grid.GetItemText(nRow, kTrColSource) == CString(source))
                return nRow;
        return -1;
    }
    COLORREF CellColor(int nRow, int nColumn) {
        CGridCtrl::CItemData* cell = view->GetGrid().ItemsMapGetItemData(nRow, nColumn, 0);
        return cell != nullptr ? cell->GetBkColor() : static_cast<COLORREF>(-1);
    }
    // A translation file as another editor would have saved it.
    CString WriteTranslation(LPCTSTR name, LPCWSTR language,
                             std::initializer_list<std::pair<LPCWSTR, LPCWSTR>> dict) {
        CStringVars tr;
        CStringVars* d = tr.GetObjectW(u"dictionary");
        for (const auto& [key, value] : dict)
            d->SetVar(key, value);
        CStringVars header;
        header.SetVar(u"Language", language);
        header.SetVar(u"Comment", u"");
        const CString path = dir.Path(name);
        EXPECT_TRUE(m_app->SaveObject(path, &tr, TRUE, &header));
        return path;
    }

    testsupport::TempFolder dir;
    ModuleFolder folders;
    CTrForm* view = nullptr;
};

// "Tab\there" holds an escaped tab; "Line\nbreak" an escaped line feed.
const char kMessages[] = "Open\r\nTab\\there\n  \nLine\\nbreak\nSave\n";

TEST_F(TrFormTest, TheMessageBaseIsBuiltFromTheTextFilesAndShownWithTheTranslation) {
    WriteMessages(kMessages);
    WriteTranslation(u"ru.lng", u"Русский",
                     {{u"Open", u"Открыть"}, {u"Tab\there", u"Вкладка\tздесь"}, {u"Save", u"Save"}});
    Open();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Native()) / "MSGIN" / "main.txt"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.Native()) / "data" / "msgin.dbx"));
    CGridCtrl& grid = view->GetGrid();
    EXPECT_EQ(grid.GetItemCount(), 4);
    EXPECT_TRUE(grid.IsWindowEnabled());
    EXPECT_EQ(view->GetDocument()->GetTitle(), CString(u"Локализация программы"));

    view->LoadFile(dir.Path(u"ru.lng"), false);
    CString name;
    view->GetDlgItemText(IDC_TR_NAME, name);
    EXPECT_EQ(name, CString(u"Русский"));
    EXPECT_EQ(view->IsModified(), 0);
    const COLORREF untranslated = m_app->GetDrawer()->GetColor(0x50400);
    struct Case {
        LPCWSTR source;
        LPCWSTR shown;
        bool coloured;
    };
    const Case cases[] = {
        {u"Open", u"Открыть", false},
        {u"Tab\\there", u"Вкладка\\tздесь", false},
        {u"Line\\nbreak", u"", true},
        {u"Save", u"Save", true}, // equal to its source
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringA(c.source).GetString());
        const int nRow = RowOf(c.source);
        ASSERT_GE(nRow, 0);
        EXPECT_EQ(grid.GetItemText(nRow, kTrColTranslation), CString(c.shown));
        EXPECT_EQ(CellColor(nRow, kTrColSource) == untranslated, c.coloured);
        EXPECT_EQ(CellColor(nRow, kTrColTranslation) == untranslated, c.coloured);
    }
    EXPECT_TRUE(grid.GetColumnDef(kTrColSource)->IsReadOnly());
    EXPECT_FALSE(grid.GetColumnDef(kTrColTranslation)->IsReadOnly());
    EXPECT_TRUE(grid.GetColumnDef(kTrColServer)->IsReadOnly());
}

TEST_F(TrFormTest, ASavedTranslationKeepsItsHeaderAndPlainTextsAndLoadsBack) {
    WriteMessages(kMessages);
    Open();
    CGridCtrl& grid = view->GetGrid();
    view->SetDlgItemText(IDC_TR_NAME, u"  English ");
    view->SetDlgItemText(IDC_TR_COMMENT, u"для проверки");
    grid.SetItemText(RowOf(u"Line\\nbreak"), kTrColTranslation, u"Строка\\nперенос");
    grid.SetItemText(RowOf(u"Open"), kTrColTranslation, u"   ");
    const CString path = dir.Path(u"en.lng");
    ASSERT_TRUE(view->SaveFile(path));

    CStringVars* pHeader = nullptr;
    std::unique_ptr<CObject> saved(m_app->LoadObject(path, RUNTIME_CLASS(CStringVars), TRUE, &pHeader));
    std::unique_ptr<CStringVars> header(pHeader);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetVar(u"Language", u""), CString(u"English"));
    EXPECT_EQ(header->GetVar(u"Comment", u""), CString(u"для проверки"));
    auto* vars = dynamic_cast<CStringVars*>(saved.get());
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars->GetVar(u"filename", u""), path);
    CStringVars* dict = vars->GetObjectW(u"dictionary");
    EXPECT_EQ(dict->GetVar(u"Line\nbreak", u"-"), CString(u"Строка\nперенос"));
    // A blank translation is not saved.
    EXPECT_EQ(dict->GetVar(u"Open", u"-"), CString(u"-"));

    view->SetModify(0);
    view->OnNewTranslate();
    EXPECT_EQ(grid.GetItemText(RowOf(u"Line\\nbreak"), kTrColTranslation), CString());
    view->LoadFile(path, false);
    EXPECT_EQ(grid.GetItemText(RowOf(u"Line\\nbreak"), kTrColTranslation), CString(u"Строка\\nперенос"));
    EXPECT_EQ(view->GetTranslation()->GetVar(u"filename", u""), path);
}

TEST_F(TrFormTest, ATranslationWithoutANameIsNotSaved) {
    WriteMessages(kMessages);
    Open();
    view->SetDlgItemText(IDC_TR_NAME, u"   ");
    const CString path = dir.Path(u"noname.lng");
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
    view->LoadFile(server, true);
    CGridCtrl& grid = view->GetGrid();
    EXPECT_EQ(view->IsModified(), 1);
    EXPECT_EQ(grid.GetItemText(RowOf(u"Open"), kTrColServer), CString(u"Открыть файл"));
    EXPECT_EQ(grid.GetItemText(RowOf(u"Save"), kTrColServer), CString(u"Записать"));
    EXPECT_EQ(grid.GetItemText(RowOf(u"Tab\\there"), kTrColServer), CString());
    EXPECT_EQ(view->GetTranslation()->GetVar(u"filename", u""), mine);
    CString name;
    view->GetDlgItemText(IDC_TR_NAME, name);
    EXPECT_EQ(name, CString(u"Мой"));

    int boxes = 0;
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
    view->RegisterLoadedFile(first);
    view->RegisterLoadedFile(second);
    EXPECT_EQ(view->SendMessage(WM_XCOMMAND, 1, 0), 1);
    CGridCtrl& grid = view->GetGrid();
    EXPECT_EQ(grid.GetItemText(RowOf(u"Open"), kTrColServer), CString(u"Открыть"));
    EXPECT_EQ(grid.GetItemText(RowOf(u"Save"), kTrColServer), CString(u"Записать"));
    EXPECT_EQ(grid.GetItemText(RowOf(u"Open"), kTrColTranslation), CString());
    EXPECT_EQ(view->IsModified(), 1);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Native()) / "dl1.lng"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Native()) / "dl2.lng"));
}

TEST_F(TrFormTest, WithoutAMessageBaseTheFormStaysDisabled) {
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
    for (int i = 0; i < 3; ++i) {
        platform::test::AdvanceClock(60);
        platform::test::RunUntilIdle();
    }
    const char* out = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path folder(out != nullptr ? out : "test-output");
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(m_main->m_hWnd, (folder / "tr_form.png").string().c_str()));
}

} // namespace
