/*
 * Prepares and drives the translation editor for its tests. SetUp makes a temporary folder, points
 * the folder macros at it and registers the document template that Open needs. Open sets view,
 * which RowOf and CellColor use without a null check, so it has to succeed first. WaitFor keeps
 * the message queue running while the worker thread does its job.
 */
#include "tests/pelmarlib/config/TrFormFixture.h"

#include <fstream>
#include <thread>

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/forms/CxDocument.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/test/TestDriver.h"

namespace trformtest {

namespace {

// The menu, the string and the document template must share this number.
constexpr UINT kTrFormRes = 9491;

// MF_END marks the last item of each level: Close ends the File popup, Window ends the bar and
// Cascade ends the Window popup.
const MENUTABLEITEM kMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_FILE_CLOSE, u"&Close"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
const StringResource kStrings[] = {{kTrFormRes, u"\nTr\nTr\n\n\n"}};
platform::MenuRegistration s_menu(u"pelmartrform", platform::ResourceModuleKind::Library, kTrFormRes, kMenu);
platform::StringTableRegistration s_strings(u"pelmartrform", platform::ResourceModuleKind::Library, kStrings);

} // namespace

void TrFormTest::SetUp() {
    PelmarAppWindowTest::SetUp();
    ASSERT_TRUE(dir.Make());
    folders.root = dir.Dir();
    // Passes the address of a member, so TearDown has to withdraw it before the fixture is
    // destroyed.
    pelmar_detail::SetFolderMacroSource(&folders);
    std::filesystem::create_directories(std::filesystem::path(dir.Native()) / "data");
    std::filesystem::create_directories(std::filesystem::path(dir.Native()) / "tmp");
    m_app->RegisterDocTemplate(kTrFormRes, RUNTIME_CLASS(CTrForm), RUNTIME_CLASS(CxFormDocument),
                               RUNTIME_CLASS(CxMDIChildWnd));
}

void TrFormTest::TearDown() {
    // The view is null when Open was not called or failed.
    if (view != nullptr)
        view->SetModify(0);
    PelmarAppWindowTest::TearDown();
    // Done after the base class, so the macros still have their source while the application is
    // taken down.
    pelmar_detail::SetFolderMacroSource(nullptr);
}

void TrFormTest::WriteMessages(const std::string& text) {
    const auto folder = std::filesystem::path(dir.Native()) / "MSGIN";
    std::filesystem::create_directories(folder);
    // Binary mode writes the bytes as given, without converting line ends.
    std::ofstream(folder / "main.txt", std::ios::binary) << text;
}

void TrFormTest::Open() {
    CDocument* doc = m_app->OpenDocument(u"CTrForm", RUNTIME_CLASS(CTrForm));
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    view = static_cast<CTrForm*>(doc->GetNextView(pos));
    ASSERT_NE(view, nullptr);
    // Repeated so that work started in one round can come due in the next.
    for (int i = 0; i < 3; ++i) {
        platform::test::AdvanceClock(60);
        platform::test::RunUntilIdle();
    }
}

int TrFormTest::RowOf(LPCWSTR source) {
    CGridCtrl& grid = view->GetGrid();
    for (int nRow = 0; nRow < grid.GetItemCount(); ++nRow)
        if (grid.GetItemText(nRow, kTrColSource) == CString(source))
            return nRow;
    return -1;
}

// A cell without data gives 0xFFFFFFFF, which no RGB value equals because its top byte is zero.
COLORREF TrFormTest::CellColor(int nRow, int nColumn) {
    CGridCtrl::CItemData* cell = view->GetGrid().ItemsMapGetItemData(nRow, nColumn, 0);
    return cell != nullptr ? cell->GetBkColor() : static_cast<COLORREF>(-1);
}

CString TrFormTest::WriteTranslation(LPCTSTR name, LPCWSTR language,
                                     std::initializer_list<std::pair<LPCWSTR, LPCWSTR>> dict) {
    CStringVars tr;
    // Points to an object held by tr, so filling it changes what is saved below.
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

int TrFormTest::TempFiles() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(dir.Native()) / "tmp"))
        ++n;
    return n;
}

bool TrFormTest::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The condition is tested again after each round, so a result that arrives in the last one
        // still counts.
        if (std::chrono::steady_clock::now() > until)
            return false;
        platform::test::RunUntilIdle();
        // Leaves the processor to the worker between rounds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace trformtest
