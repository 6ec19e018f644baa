// The configuration editor form: the bag's author and comment shown and taken back, the two
// notifications in order, apply saving the bag into the program's "DATA" folder with the header
// spelled "Author" and "Comment", and nothing written when saving is not allowed or the file name
// would leave the folder.

#include "pelmarlib/config/CCfgEditBase.h"

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/forms/CxDocument.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ControlLayout.h"

namespace {

// One id ties together the menu, the document string and the document template, so all three have
// to use it.
constexpr UINT kCfgEditRes = 9490;

// A popup's entries follow it directly, and MF_END marks the last entry of a level. "Close" thus
// ends the File menu, and "Window" is the last item of the bar.
const MENUTABLEITEM kMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_FILE_CLOSE, u"&Close"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
// The fields are separated by line breaks, as MFC expects for a document template: an empty window
// title, then the document name and the new-file name.
const StringResource kStrings[] = {{kCfgEditRes, u"\nCfg\nCfg\n\n\n"}};
// The registrations are static objects, so the menu and strings are in place before a test opens a
// form.
platform::MenuRegistration s_menu(u"pelmarcfgedit", platform::ResourceModuleKind::Library, kCfgEditRes,
                                  kMenu);
platform::StringTableRegistration s_strings(u"pelmarcfgedit", platform::ResourceModuleKind::Library,
                                            kStrings);

// What a test and its form share. The framework creates the form from its runtime class, so the
// test can't pass it anything directly.
struct EditorState {
    CStringVars vars;
    bool saveAllowed = true;
    CString fileName = u"settings.cfg";
    std::vector<std::string> calls;
};
// Holding the state through a pointer lets SetUp replace it as a whole for each test. A reference
// obtained before that replacement would dangle.
std::unique_ptr<EditorState>& StateHolder() {
    static std::unique_ptr<EditorState> state = std::make_unique<EditorState>();
    return state;
}
EditorState& State() {
    return *StateHolder();
}

// The program's folder is the test's own folder.
class ModuleFolder : public CFolderMacroSource {
public:
    CString root;
    // No such program file is created; the path serves to place the "DATA" folder beside it,
    // inside the test's folder.
    CString GetModuleFileName() override { return root + u"\\prog.exe"; }
};

} // namespace

namespace cfgedittest {

// Answers the base form's questions from the shared state and records its notifications there.
// Dynamic creation is needed because the document template builds the form from its runtime class.
class CTestCfgEdit : public CCfgEditBase {
    DECLARE_DYNCREATE(CTestCfgEdit)
public:
    CStringVars* GetCfgVars() override { return &State().vars; }
    // Reads the author from the edit control, not from the bag, so the recorded text proves that
    // the control was filled before this call.
    void OnCfgLoaded() override {
        CString author;
        GetDlgItemText(IDC_CFG_EDIT_AUTHOR, author);
        State().calls.push_back("loaded:" + std::string(CStringA(author).GetString()));
    }
    // Shows the bag's other variables, one a row, as a program's editor would.
    void OnCfgShown() override {
        State().calls.push_back("shown");
        // The columns are registered between Begin and End, before any cell text is set.
        m_grid.Begin();
        m_grid.RegisterColumn(u"Параметр", 120, 0, 1, static_cast<UINT>(-1));
        m_grid.RegisterColumn(u"Значение", 160, 0, 1, static_cast<UINT>(-1));
        m_grid.End();
        int nRow = 0;
        auto list = State().vars.GetVarList();
        while (list.ScanNext()) {
            const auto* var = list.Current();
            // These two have edits of their own. Skipping them without raising nRow keeps the grid
            // rows free of gaps.
            if (var->key == u"author" || var->key == u"comment")
                continue;
            m_grid.SetItemText(nRow, 0, var->key, 0);
            m_grid.SetItemText(nRow, 1, var->value, 0);
            ++nRow;
        }
        m_grid.SetItemCount(nRow);
    }
    bool IsCfgSaveAllowed() override { return State().saveAllowed; }
    CString GetCfgFileName() override { return State().fileName; }
};
IMPLEMENT_DYNCREATE(CTestCfgEdit, CCfgEditBase)

} // namespace cfgedittest

namespace {

using cfgedittest::CTestCfgEdit;

class CfgEditBaseTest : public appwin::PelmarAppWindowTest {
protected:
    // The state is replaced before a form can open, so nothing set by an earlier test reaches this
    // one. The folder source is in place before the template is registered.
    void SetUp() override {
        PelmarAppWindowTest::SetUp();
        StateHolder() = std::make_unique<EditorState>();
        ASSERT_TRUE(dir.Make());
        folders.root = dir.Dir();
        pelmar_detail::SetFolderMacroSource(&folders);
        m_app->RegisterDocTemplate(kCfgEditRes, RUNTIME_CLASS(CTestCfgEdit), RUNTIME_CLASS(CxFormDocument),
                                   RUNTIME_CLASS(CxMDIChildWnd));
    }
    // The modified mark is cleared while the view still exists, before the base class takes the
    // windows down. The folder source is withdrawn last, since closing may still ask for it.
    void TearDown() override {
        if (view != nullptr)
            view->SetModify(0);
        PelmarAppWindowTest::TearDown();
        pelmar_detail::SetFolderMacroSource(nullptr);
    }
    void Open() {
        CDocument* doc = m_app->OpenDocument(u"CTestCfgEdit", RUNTIME_CLASS(CTestCfgEdit));
        ASSERT_NE(doc, nullptr);
        POSITION pos = doc->GetFirstViewPosition();
        // The cast relies on the template registered in SetUp, which makes CTestCfgEdit the
        // document's view.
        view = static_cast<CTestCfgEdit*>(doc->GetNextView(pos));
        ASSERT_NE(view, nullptr);
        // Moves the test clock on in three steps and handles waiting messages after each, so that
        // deferred work of the opening is done before a test looks at the form.
        for (int i = 0; i < 3; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
        }
    }
    CString Text(UINT nID) {
        CString s;
        view->GetDlgItemText(static_cast<int>(nID), s);
        return s;
    }
    std::filesystem::path SavedFile() const {
        return std::filesystem::path(dir.Native()) / "DATA" / "settings.cfg";
    }

    testsupport::TempFolder dir;
    ModuleFolder folders;
    CTestCfgEdit* view = nullptr;
};

TEST_F(CfgEditBaseTest, TheBagsAuthorAndCommentAreShownAndTheNotificationsFollowInOrder) {
    State().vars.SetVar(u"author", u"Ирина");
    State().vars.SetVar(u"comment", u"Пункт на вокзале");
    // Variable names differ by case. The capitalised one is a decoy that must not appear in the
    // author's edit.
    State().vars.SetVar(u"Author", u"не то");
    Open();
    EXPECT_EQ(Text(IDC_CFG_EDIT_AUTHOR), CString(u"Ирина"));
    EXPECT_EQ(Text(IDC_CFG_EDIT_COMMENT), CString(u"Пункт на вокзале"));
    ASSERT_GE(State().calls.size(), 2u);
    // The author is in its edit by the time the form hears of it.
    EXPECT_EQ(State().calls[0], "loaded:" + std::string(CStringA(u"Ирина").GetString()));
    EXPECT_EQ(State().calls[1], "shown");
    EXPECT_NE(view->GetGrid().GetSafeHwnd(), nullptr);
    EXPECT_EQ(view->GetGrid().GetDlgCtrlID(), IDC_CFG_EDIT_GRID);
}

TEST_F(CfgEditBaseTest, ApplySavesTheBagWithTheHeaderSpelledInCapitals) {
    State().vars.SetVar(u"server", u"10.0.0.5");
    Open();
    view->SetDlgItemText(IDC_CFG_EDIT_AUTHOR, u"Олег");
    view->SetDlgItemText(IDC_CFG_EDIT_COMMENT, u"новый адрес");
    // Apply takes the edits into the bag and then saves it; 1 means the file was written and 0
    // that it was not.
    EXPECT_EQ(view->Apply(), 1);
    EXPECT_EQ(State().vars.GetVar(u"author", u""), CString(u"Олег"));
    EXPECT_EQ(State().vars.GetVar(u"comment", u""), CString(u"новый адрес"));
    ASSERT_TRUE(std::filesystem::exists(SavedFile()));

    CStringVars* pHeader = nullptr;
    std::unique_ptr<CObject> saved(
        m_app->LoadObject(dir.Path(u"DATA\\settings.cfg"), RUNTIME_CLASS(CStringVars), TRUE, &pHeader));
    // LoadObject hands back two objects, the bag and its header, and the test owns both.
    std::unique_ptr<CStringVars> header(pHeader);
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetVar(u"Author", u"-"), CString(u"Олег"));
    EXPECT_EQ(header->GetVar(u"Comment", u"-"), CString(u"новый адрес"));
    // The default "-" comes back, so the header holds just the capitalised spelling, while the
    // saved bag keeps the lower-case one.
    EXPECT_EQ(header->GetVar(u"author", u"-"), CString(u"-"));
    auto* vars = dynamic_cast<CStringVars*>(saved.get());
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars->GetVar(u"server", u""), CString(u"10.0.0.5"));
    EXPECT_EQ(vars->GetVar(u"author", u""), CString(u"Олег"));
}

TEST_F(CfgEditBaseTest, ApplyWritesNothingWhenSavingIsNotAllowedOrTheNameLeavesTheFolder) {
    struct Case {
        bool allowed;
        LPCWSTR name;
    };
    // The first case has a good name but saving is switched off; in the rest the name alone is at
    // fault. "a\..\..\x.cfg" begins in a sub-folder and still climbs out, and the last case does
    // the same with forward slashes.
    const Case cases[] = {
        {false, u"settings.cfg"},   {true, u"..\\settings.cfg"}, {true, u"a\\..\\..\\x.cfg"},
        {true, u"C:\\x.cfg"},       {true, u"\\x.cfg"},          {true, u""},
        {true, u"sub/../../x.cfg"},
    };
    Open();
    for (const Case& c : cases) {
        State().saveAllowed = c.allowed;
        State().fileName = c.name;
        EXPECT_EQ(view->Apply(), 0) << CStringA(c.name).GetString();
    }
    // Not even the folder may appear, so the refusal has to come before anything is created. The
    // next check covers the place where "..\settings.cfg" would have landed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Native()) / "DATA"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dir.Native()) / "settings.cfg"));
    // A name in a sub-folder of "DATA" stays inside it.
    State().saveAllowed = true;
    State().fileName = u"region\\settings.cfg";
    // The same form saves after all the refusals, and the missing "region" folder is made along
    // the way.
    EXPECT_EQ(view->Apply(), 1);
    EXPECT_TRUE(
        std::filesystem::exists(std::filesystem::path(dir.Native()) / "DATA" / "region" / "settings.cfg"));
}

TEST_F(CfgEditBaseTest, PictureOfTheEditor) {
    State().vars.SetVar(u"author", u"Ирина");
    State().vars.SetVar(u"comment", u"Пункт на вокзале");
    State().vars.SetVar(u"server", u"10.0.0.5");
    State().vars.SetVar(u"port", u"3306");
    Open();
    CGridCtrl& grid = view->GetGrid();
    // Four variables are set, and two of them have their own edits, which leaves two rows. "port"
    // stands above "server" although it was set later, so rows don't follow the order of setting.
    ASSERT_EQ(grid.IMGetItemCount(), 2);
    EXPECT_EQ(grid.GetItemText(0, 0), CString(u"port"));
    EXPECT_EQ(grid.GetItemText(1, 1), CString(u"10.0.0.5"));
    const char* out = std::getenv("PELMAR_TEST_OUTPUT");
    // The environment variable chooses the folder for the picture; without it the picture goes to
    // "test-output" under the current directory.
    const std::filesystem::path folder(out != nullptr ? out : "test-output");
    std::filesystem::create_directories(folder);
    ExpectDrawnWindowSound(m_main->m_hWnd);
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(m_main->m_hWnd, (folder / "cfg_edit_form.png").string().c_str()));
}

} // namespace
