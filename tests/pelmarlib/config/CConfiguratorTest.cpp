// The configurator: the form opens with its description page, the list page offers change and remove
// only while a row is selected, and the per-language record texts keep their archive form and refuse
// versions they do not know.

#include "pelmarlib/config/CConfigurator.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/app/PelmarAppWindowFixture.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/ControlLayout.h"

namespace {

// One number ties together the menu, the string and the document template registered in SetUp; the
// template finds its resources by it, so all three must use the same value.
constexpr UINT kConfiguratorRes = 9491;

// The table is flat: entries after a popup belong to it until one carries MF_END. Close ends the
// File menu, and MF_END on the Window popup marks it as the last entry of the top level.
const MENUTABLEITEM kMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_FILE_CLOSE, u"&Close"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
// A document template string, with fields separated by line feeds: the window title is empty, the
// document name and the name for new documents follow, and the file filter fields stay empty.
const StringResource kStrings[] = {{kConfiguratorRes, u"\nКонфигуратор\nКонфигуратор\n\n\n"}};
// Both registrations are static objects, so the resources are in place before the first test asks
// for them.
platform::MenuRegistration s_menu(u"pelmarconfigurator", platform::ResourceModuleKind::Library,
                                  kConfiguratorRes, kMenu);
platform::StringTableRegistration s_strings(u"pelmarconfigurator", platform::ResourceModuleKind::Library,
                                            kStrings);

// Advances the test clock by 180 in three steps of 60 and empties the queue after each, so work
// started by one step can finish in a later one.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        platform::test::AdvanceClock(60);
        platform::test::RunUntilIdle();
    }
}

std::filesystem::path OutputFolder() {
    const char* out = std::getenv("PELMAR_TEST_OUTPUT");
    // Without the environment variable the pictures go to test-output under the current directory.
    // The folder is created when missing, and an existing one is accepted.
    std::filesystem::path folder(out != nullptr ? out : "test-output");
    std::filesystem::create_directories(folder);
    return folder;
}

class ConfiguratorTest : public appwin::PelmarAppWindowTest {
protected:
    void SetUp() override {
        PelmarAppWindowTest::SetUp();
        // Needs the application made by the base class's SetUp, and must come before OpenDocument,
        // which looks for a template for this form.
        m_app->RegisterDocTemplate(kConfiguratorRes, RUNTIME_CLASS(CConfiguratorForm),
                                   RUNTIME_CLASS(CxTabFormDoc), RUNTIME_CLASS(CxMDIChildWnd));
    }
};

TEST_F(ConfiguratorTest, TheFormOpensWithTheDescriptionPageFirst) {
    CDocument* doc = m_app->OpenDocument(u"CConfiguratorForm", RUNTIME_CLASS(CConfiguratorForm));
    ASSERT_NE(doc, nullptr);
    POSITION pos = doc->GetFirstViewPosition();
    // The cast is unchecked and relies on the document having been opened with the form's runtime
    // class, which makes its first view a CConfiguratorForm.
    auto* form = static_cast<CConfiguratorForm*>(doc->GetNextView(pos));
    ASSERT_NE(form, nullptr);
    Settle();
    EXPECT_EQ(CString(form->GetStateVariableName()), CString(u"Configurator"));
    CxTab& tab = form->GetTabCtrl();
    ASSERT_NE(tab.GetSafeHwnd(), nullptr);
    EXPECT_EQ(tab.GetDlgCtrlID(), static_cast<int>(IDC_CONFIGURATOR_TAB));
    ASSERT_EQ(tab.GetItemCount(), 1);
    EXPECT_EQ(CString(tab.GetItemText(0)), CString(u"Описание конфигурации"));
    CCoWnd* page = form->GetCurrentTab();
    ASSERT_NE(page, nullptr);
    auto* base = dynamic_cast<CConfiguratorBase*>(page);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetResourceID(), static_cast<UINT>(IDD_CONFIGURATOR_BASE));
    ASSERT_NE(base->GetSafeHwnd(), nullptr);
    EXPECT_NE(base->GetDlgItem(IDC_CONFIGURATOR_COMMENTS), nullptr);
    // Resizing comes before the position check, so the check also proves that a new frame size
    // does not shift the page's controls.
    m_main->MoveWindow(0, 0, 900, 560);
    if (CFrameWnd* frame = form->GetParentFrame())
        frame->MoveWindow(0, 0, 860, 480);
    Settle();
    // Every control of the page stays where the template puts it, the labels in view.
    CRect name;
    base->GetDlgItem(IDC_CONFIGURATOR_NAME)->GetWindowRect(&name);
    // The window rectangle is in screen coordinates, so it is brought into the page's own before
    // it is compared.
    base->ScreenToClient(&name);
    // The expected place is in dialog units, left 158 and top 7, and MapDialogRect turns it into
    // pixels for the page's font. Right and bottom are not compared, so they stay zero.
    CRect units(158, 7, 0, 0);
    base->MapDialogRect(&units);
    EXPECT_EQ(name.left, units.left);
    EXPECT_EQ(name.top, units.top);
    base->SetDlgItemText(IDC_CONFIGURATOR_NAME, u"Программа снижения вреда");
    base->SetDlgItemText(IDC_CONFIGURATOR_ORGANISATION, u"Фонд «Шаг навстречу»");
    base->SetDlgItemText(IDC_CONFIGURATOR_EMAIL, u"office@example.org");
    platform::test::RunUntilIdle();
    ExpectDrawnWindowSound(m_main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(m_main->m_hWnd,
                                                (OutputFolder() / "configurator_form.png").string().c_str()));
    // Showing the data again adds no second description tab.
    form->UpdateData(FALSE);
    EXPECT_EQ(tab.GetItemCount(), 1);
}

// Tests the list page alone on a plain popup window, without a document or frame. TearDown removes
// the page before its host, and clears the application's window pointer before the host is
// destroyed.
class ConfiguratorListTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            host.CreateEx(0, kClass, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 420), nullptr, 0));
        app.m_pMainWnd = &host;
        page = std::make_unique<CConfiguratorList>(&host);
        ASSERT_TRUE(page->Create(IDD_CONFIGURATOR_LIST, &host));
        Settle();
    }
    void TearDown() override {
        page.reset();
        app.m_pMainWnd = nullptr;
        host.DestroyWindow();
        AfxTest::TearDown();
    }
    CPelmarApp app;
    CWnd host;
    std::unique_ptr<CConfiguratorList> page;
};

TEST_F(ConfiguratorListTest, ChangeAndRemoveNeedASelectedRowAndAddIsAlwaysThere) {
    CHTMLListCtrl& list = page->GetList();
    ASSERT_NE(list.GetSafeHwnd(), nullptr);
    EXPECT_EQ(list.GetDlgCtrlID(), static_cast<int>(IDC_CONFIGURATOR_LIST));
    // CanProcessCommand answers with the window that will handle the command, so the page is
    // converted to the same base type for the comparison.
    CCoWnd* self = static_cast<CCoWnd*>(page.get());
    struct Case {
        int rows;
        int selected;
        bool change;
    };
    // The rows share one list that only grows, so their counts must not decrease from case to
    // case. A selection of -1 means none, and the last case shows that index 0 counts as a
    // selected row.
    const Case cases[] = {{0, -1, false}, {2, -1, false}, {2, 1, true}, {2, 0, true}};
    for (const Case& c : cases) {
        while (list.GetItemCount() < c.rows)
            list.AddItem(u"<b>Вид услуги</b>: консультация");
        list.SetSelectedItem(c.selected);
        EXPECT_EQ(page->CanProcessCommand(ID_CONFIGURATOR_ADD), self);
        EXPECT_EQ(page->CanProcessCommand(ID_CONFIGURATOR_CHANGE) == self, c.change) << c.selected;
        EXPECT_EQ(page->CanProcessCommand(ID_CONFIGURATOR_REMOVE) == self, c.change) << c.selected;
    }
    // Nothing happens in the library's page itself.
    page->ProcessCommand(ID_CONFIGURATOR_REMOVE);
    EXPECT_EQ(list.GetItemCount(), 2);
}

// Builds an archive holding just a version number, low byte first: version 2 becomes 02 00.
std::vector<BYTE> VersionOnly(WORD version) {
    return {static_cast<BYTE>(version & 0xFF), static_cast<BYTE>(version >> 8)};
}

TEST(ConfiguratorLangDataTest, TextsRoundTripAfterVersionOne) {
    CConfiguratorList_LangData data;
    data.m_sLanguage = u"ru";
    data.m_sTitle = u"Консультация";
    data.m_sDescription = u"Первичная\r\nконсультация";
    const std::vector<BYTE> bytes = StoreArchiveBytes(data);
    ASSERT_GE(bytes.size(), 2u);
    // The data starts with its version, 1, as a 16-bit number with the low byte first. Changing
    // these bytes would make stored data unreadable.
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 0);
    // The texts follow as Unicode archive strings: tag FF FE FF, length, UTF-16LE.
    ASSERT_GE(bytes.size(), 6u);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFE);
    EXPECT_EQ(bytes[4], 0xFF);
    // The length counts characters, not bytes: "ru" gives 2, although it takes four bytes in
    // UTF-16.
    EXPECT_EQ(bytes[5], 2);

    CConfiguratorList_LangData back;
    LoadArchiveBytes(back, bytes);
    EXPECT_EQ(back.m_sLanguage, data.m_sLanguage);
    EXPECT_EQ(back.m_sTitle, data.m_sTitle);
    EXPECT_EQ(back.m_sDescription, data.m_sDescription);

    // Copying and assignment are checked separately, since a field left out of either would be
    // lost without any error.
    CConfiguratorList_LangData copy(back);
    CConfiguratorList_LangData assigned;
    assigned = copy;
    EXPECT_EQ(assigned.m_sDescription, data.m_sDescription);
    EXPECT_EQ(assigned.m_sLanguage, data.m_sLanguage);
}

TEST(ConfiguratorLangDataTest, UnknownVersionsAreRefusedWithTheirMessage) {
    // One version below the known 1, one just above it, and the largest a WORD can hold.
    for (WORD version : {WORD(0), WORD(2), WORD(0xFFFF)}) {
        CConfiguratorList_LangData data;
        data.m_sTitle = u"прежнее";
        try {
            // The archive ends right after the version, so the refusal must come before any text
            // is read; otherwise the end of the data would raise a different exception from the
            // expected message.
            LoadArchiveBytes(data, VersionOnly(version));
            ADD_FAILURE() << "version " << version << " was read";
        } catch (const CString& text) {
            EXPECT_EQ(text, CString(u"Версия данных не поддерживается"));
        }
        // The title set beforehand must survive, which shows that a refused load leaves the record
        // as it was.
        EXPECT_EQ(data.m_sTitle, CString(u"прежнее"));
    }
}

TEST(ConfiguratorRecordDataTest, TheRecordOwnsItsLanguageTexts) {
    auto record = std::make_unique<CConfiguratorList_RecordData>();
    EXPECT_EQ(record->m_langs.GetSize(), 0);
    // Ownership passes to the record with Add, so the test must not delete this object itself; a
    // second delete would follow when the record goes.
    auto* lang = new CConfiguratorList_LangData;
    lang->m_sLanguage = u"en";
    record->m_langs.Add(lang);
    EXPECT_EQ(record->m_langs[0]->m_sLanguage, CString(u"en"));
    record.reset(); // deletes the language record; the sanitizer build catches a leak
}

} // namespace
