// The settings dialog: a tab per options page built from the page's groups, the options the user
// changed written on OK, the settings-changed announcement, the integer check, Cancel.

#include "pelmarlib/config/CSettingsDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "pelmarlib/app/CxNotifyProcessor.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxControl.h"
#include "pelmarlib/core/PrimeNumber.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/config/OptionsDoubles.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using optiontest::CTestPage;
using optiontest::g_pTestGroup;
using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// The page numbers its controls in the order the group declares its options: Flag, Count, Text. A
// change in that order shifts these three.
constexpr UINT kFlagID = kSettingsFirstControlID;
constexpr UINT kCountID = kSettingsFirstControlID + 1;
constexpr UINT kTextID = kSettingsFirstControlID + 2;

// Counts the announcements it has asked for with RequestForNotify; the arguments are ignored, so a
// test must request only what it wants counted.
class CNotifyCounter : public CxNotifyProcessor {
public:
    void OnForNotify(LPCTSTR, LPCTSTR) override { ++m_nCount; }
    int m_nCount = 0;
};

} // namespace

namespace settingstest {

// A module's settings form.
class CModuleTab : public CxDialog {
    // The runtime class lets the dialog create the tab's window by class and lets ShowOnly compare
    // classes.
    DECLARE_DYNCREATE(CModuleTab)
public:
    CModuleTab() : CxDialog(IDD_SETTINGS_PAGE) {}
};
IMPLEMENT_DYNCREATE(CModuleTab, CxDialog)

} // namespace settingstest

namespace {

using settingstest::CModuleTab;

// Registers a tab that is not an options page, to test the order of tabs and their filtering by
// class.
class CIconTabReg : public CSettingsSelfReg {
public:
    // Left empty so that an initialisation pass does not register the tab. It joins only through
    // Join, which keeps it out of the tab counts of the other tests.
    void Init(int) override {}
    void Join() { JoinGroup(srgSettingsTabs); }
    CString GetTabTitle() override { return u"Иконки"; }
    CRuntimeClass* GetTabClass() override { return RUNTIME_CLASS(CModuleTab); }
    UINT GetTabIcon() override { return 0; }
};

class CSettingsDialogTest : public formtest::FormDialogTest {
protected:
    void SetUp() override {
        FormDialogTest::SetUp();
        // The groups must exist before the dialog is created, because the tabs and their controls
        // are built from them.
        m_page.Init(1);
    }
    void TearDown() override {
        // The order matters: the pages of the dialog refer to options inside the groups, so the
        // window and the dialog object go first and PreDestroy deletes the groups after them.
        if (m_dlg != nullptr && m_dlg->m_hWnd != nullptr)
            m_dlg->DestroyWindow();
        m_dlg.reset();
        m_page.PreDestroy();
        FormDialogTest::TearDown();
    }
    // The dialog shown with this test's page selected.
    CSettingsMain* Open() {
        m_dlg = std::make_unique<CSettingsDialog>();
        EXPECT_TRUE(m_dlg->Create(IDD_SETTINGS, &owner));
        m_dlg->ShowWindow(SW_SHOW);
        platform::test::RunUntilIdle();
        return ShowPage(*m_dlg, &m_page);
    }
    // Selects the tab of the page, so that its window is made; null when the dialog has none. Option
    // pages of other tests may still be registered: the tab is looked for.
    static CSettingsMain* ShowPage(CSettingsDialog& dlg, COptionsPage* pPage) {
        CxTab& tab = dlg.GetTabCtrl();
        if (tab.m_hWnd == nullptr)
            return nullptr;
        for (int i = 0; i < tab.GetItemCount(); ++i) {
            const TAB_WINDOWS* pTab = tab.GetTabData(i);
            // A tab may have no window object, or one of another class such as CModuleTab; both
            // give null here and are passed over.
            auto* pMain = pTab != nullptr && pTab->m_pCoWnd != nullptr
                              ? dynamic_cast<CSettingsMain*>(pTab->m_pCoWnd->GetWnd())
                              : nullptr;
            if (pMain != nullptr && pMain->GetPage() == pPage) {
                tab.SetCurSel(i);
                platform::test::RunUntilIdle();
                // The embedded controls are made when the page's text is first laid out.
                if (pMain->GetHTML().m_hWnd != nullptr)
                    pMain->GetHTML().PrepareControl();
                return pMain;
            }
        }
        return nullptr;
    }
    // The option pages registered now, this test's among them.
    int RegisteredPages() {
        int n = 0;
        POSITION pos = app->StaticObjects_InitScan();
        while (app->StaticObjects_ScanNext(pos, srgOptionPages))
            ++n;
        return n;
    }
    static CWnd* Control(CSettingsMain* pPage, UINT nID) { return pPage->GetHTML().GetHTMLCtrl(nID); }
    static void Type(CSettingsMain* pPage, UINT nID, LPCWSTR pszText) {
        // The edit's change notification marks the page modified, as typing does.
        CWnd* pControl = Control(pPage, nID);
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with its next line.
        ASSERT_NE(pControl, nullptr);
        pControl->SetWindowText(pszText);
        EXPECT_EQ(pPage->IsModified(), 1);
    }
    static void Click(CSettingsMain* pPage, UINT nID) {
        CWnd* pControl = Control(pPage, nID);
        ASSERT_NE(pControl, nullptr);
        // A real click both toggles the box and notifies the parent. SetCheck would change the
        // mark without a notification, and the page would not become modified.
        pControl->SendMessage(BM_CLICK, 0, 0);
        EXPECT_EQ(pPage->IsModified(), 1);
    }
    // The fallbacks 999 and "(none)" differ from the options' defaults of 100, 1 and "нет", so
    // they tell "nothing stored" apart from "default stored".
    UINT StoredCount() { return app->GetProfileInt(u"Pg\\Grp", u"Count", 999); }
    UINT StoredFlag() { return app->GetProfileInt(u"Pg\\Grp", u"Flag", 999); }
    CString StoredText() { return app->GetProfileString(u"Pg\\Grp", u"Text", u"(none)"); }

    CTestPage m_page;
    std::unique_ptr<CSettingsDialog> m_dlg;
};

TEST_F(CSettingsDialogTest, APageShowsItsGroupsOptionsWithTheirStoredValues) {
    // Stored before Open, as the controls take their values when the page is built. Both differ
    // from the defaults, while Text stays unwritten and has to show its default.
    g_pTestGroup->Count.Set(7);
    g_pTestGroup->Flag.Set(0);
    CSettingsMain* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(m_dlg->GetTabCtrl().GetItemCount(), RegisteredPages());
    EXPECT_EQ(m_dlg->GetTabCtrl().GetTabData(m_dlg->GetTabCtrl().GetCurSel())->m_sCaption, u"Страница");
    EXPECT_EQ(pPage->GetControlOption(kFlagID), &g_pTestGroup->Flag);
    EXPECT_EQ(pPage->GetControlOption(kTextID), &g_pTestGroup->Text);
    // The group has three options, so the identifier after the last one belongs to none.
    EXPECT_EQ(pPage->GetControlOption(kTextID + 1), nullptr);

    auto* pCheck = dynamic_cast<CButton*>(Control(pPage, kFlagID));
    ASSERT_NE(pCheck, nullptr);
    EXPECT_EQ(pCheck->GetCheck(), BST_UNCHECKED);
    CString sText;
    Control(pPage, kCountID)->GetWindowText(sText);
    EXPECT_EQ(sText, u"7");
    Control(pPage, kTextID)->GetWindowText(sText);
    EXPECT_EQ(sText, u"нет");

    CString sHTML;
    pPage->GetHTML().GetWindowText(sHTML);
    EXPECT_NE(sHTML.Find(u"<b>Группа</b>"), -1);
    // An option without a comment carries a blank one.
    EXPECT_NE(sHTML.Find(u"title='Флаг' comment='&nbsp;'>"), -1);
    EXPECT_NE(sHTML.Find(u"comment='Сколько' value='7' align=right>"), -1);
}

TEST_F(CSettingsDialogTest, OptionsPagesComeFirstAndShowOnlyKeepsTheTabsOfOneClass) {
    CIconTabReg iconTab;
    iconTab.Join();
    struct Case {
        CRuntimeClass* only;
        int tabs;
        LPCWSTR last;
    };
    const int nPages = RegisteredPages();
    // With two option pages registered, the expected tab counts are 3 without a filter, 2 for the
    // option pages alone and 1 for the module tab alone.
    const Case cases[] = {{nullptr, nPages + 1, u"Иконки"},
                          {RUNTIME_CLASS(CSettingsMain), nPages, u"Страница"},
                          {RUNTIME_CLASS(CModuleTab), 1, u"Иконки"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tabs);
        CSettingsDialog dlg;
        dlg.ShowOnly(c.only);
        ASSERT_TRUE(dlg.Create(IDD_SETTINGS, &owner));
        platform::test::RunUntilIdle();
        ASSERT_EQ(dlg.GetTabCtrl().GetItemCount(), c.tabs);
        // The module tabs follow the option pages; this test's page was registered last.
        EXPECT_EQ(dlg.GetTabCtrl().GetTabData(c.tabs - 1)->m_sCaption, c.last);
        // The page's tab must be found in the first two cases and be absent when only the module
        // class is kept.
        EXPECT_EQ(ShowPage(dlg, &m_page) != nullptr, c.only != RUNTIME_CLASS(CModuleTab));
        dlg.DestroyWindow();
    }
}

TEST_F(CSettingsDialogTest, OkWritesOnlyTheChangedOptionsAndAnnouncesTheChange) {
    CNotifyCounter counter;
    counter.RequestForNotify(u"WM_32773", u"");
    CSettingsMain* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    // Untouched: nothing is written, the change is still announced.
    EXPECT_EQ(m_dlg->Apply(), 1);
    EXPECT_EQ(counter.m_nCount, 1);
    EXPECT_EQ(StoredCount(), 999u);
    EXPECT_EQ(StoredFlag(), 999u);

    struct Case {
        LPCWSTR typed;
        UINT stored;
    };
    // Leading blanks are skipped, an empty field counts as 0, and a negative number is kept as its
    // unsigned image: -3 reads back as 4294967293.
    const Case cases[] = {{u"  12", 12u}, {u"", 0u}, {u"-3", static_cast<UINT>(-3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringA(c.typed).GetString());
        // A successful Apply clears the modified mark, so Type can check in each round that the
        // edit sets it anew.
        Type(pPage, kCountID, c.typed);
        EXPECT_EQ(m_dlg->Apply(), 1);
        EXPECT_EQ(StoredCount(), c.stored);
        EXPECT_EQ(pPage->IsModified(), 0);
    }
    // The flag starts ticked from its default of 1, so a single click unticks it and 0 is stored.
    Click(pPage, kFlagID);
    EXPECT_EQ(m_dlg->Apply(), 1);
    EXPECT_EQ(StoredFlag(), 0u);
    // The text was never touched, so its stored default is not written.
    EXPECT_EQ(StoredText(), u"(none)");
    // One announcement for the untouched Apply, three for the typed cases and one for the click
    // make 5.
    EXPECT_EQ(counter.m_nCount, 5);
}

TEST_F(CSettingsDialogTest, AFieldThatIsNoWholeNumberKeepsTheDialogOpenAndAnnouncesNothing) {
    CNotifyCounter counter;
    counter.RequestForNotify(u"WM_32773", u"");
    CSettingsMain* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    Click(pPage, kFlagID);
    // The digits before the letter must not be accepted as 12: the whole field is refused and the
    // count stays unwritten.
    Type(pPage, kCountID, u"12a");
    Type(pPage, kTextID, u"да");
    // Options are written one by one in page order and the writing stops at the first bad field.
    // What was written before it is not taken back, yet no announcement follows.
    EXPECT_EQ(m_dlg->Apply(), 0);
    EXPECT_EQ(counter.m_nCount, 0);
    // The flag comes before the field in the page and was written; the text after it was not.
    EXPECT_EQ(StoredFlag(), 0u);
    EXPECT_EQ(StoredCount(), 999u);
    EXPECT_EQ(StoredText(), u"(none)");
    auto* pEdit = dynamic_cast<CxEditControl*>(Control(pPage, kCountID));
    ASSERT_NE(pEdit, nullptr);
    // The refused field is left with draw flag 2 set, which marks it for the user.
    EXPECT_TRUE(pEdit->GetDrawFlags(2));
}

TEST_F(CSettingsDialogTest, TheSettingsCommandShowsTheDialogModally) {
    CNotifyCounter counter;
    counter.RequestForNotify(u"WM_32773", u"");
    // Cancel goes first and OK second, so the single announcement expected at the end has to come
    // from one of two complete runs.
    for (const UINT button : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(button);
        CString sCaption;
        // Queued before the command is sent, because the command returns only when the modal
        // dialog has closed.
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            // If some other dialog came up, the caption would stay empty and the comparison below
            // would fail.
            if (auto* pDlg = dynamic_cast<CSettingsDialog*>(CWnd::FromHandlePermanent(ctx.hwnd)))
                pDlg->GetWindowText(sCaption);
            ::SendMessage(ctx.hwnd, WM_COMMAND, button, 0);
            return 0;
        });
        app->OnCmdMsg(5172, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(sCaption, u"Настройки");
    }
    // Only OK announces.
    EXPECT_EQ(counter.m_nCount, 1);
}

TEST_F(CSettingsDialogTest, CancelKeepsTheStoredValues) {
    g_pTestGroup->Count.Set(5);
    CSettingsMain* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    Type(pPage, kCountID, u"42");
    // The close question: give the changes up.
    ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDNO; });
    m_dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    platform::test::RunUntilIdle();
    EXPECT_EQ(StoredCount(), 5u);
}

TEST_F(CSettingsDialogTest, PictureOfTheDialog) {
    g_pTestGroup->Text.Set(u"Пример текста");
    CSettingsMain* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    m_dlg->UpdateWindow();
    platform::test::RunUntilIdle();
    // The variable chooses the folder for the picture; without it the picture goes to test-output
    // under the current directory.
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    ExpectDrawnWindowSound(m_dlg->m_hWnd);
    EXPECT_TRUE(
        platform::SaveTopLevelWindowPng(m_dlg->m_hWnd, (out / "SettingsDialog.png").string().c_str()));
}

TEST_F(CSettingsDialogTest, AnUntouchedFieldKeepsAStoredTextEvenWhenThePageCannotShowItExactly) {
    // Angle brackets, the ampersand and the single quote all have a meaning in the page's HTML,
    // where values stand in quoted attributes. Reading the text back from its control could
    // therefore change it.
    g_pTestGroup->Text.Set(u"Пример <текста> & 'знаки'");
    CSettingsMain* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    // Another field is changed, so that Apply does write something on this page and still has to
    // leave the text alone.
    Type(pPage, kCountID, u"8");
    EXPECT_EQ(m_dlg->Apply(), 1);
    EXPECT_EQ(StoredCount(), 8u);
    EXPECT_EQ(StoredText(), u"Пример <текста> & 'знаки'");
}

TEST(PrimeNumberTest, TheSmallestTablePrimeNotLessThanTheCount) {
    struct Case {
        int n;
        int prime;
    };
    // A count is raised to the next table entry, so 548 gives 1229 and an exact entry gives
    // itself. Counts below the table, even negative ones, get the first entry, 547. Above the last
    // entry, 29003927, the count comes back as it is, though 29003928 and 30000000 are even and so
    // not prime.
    const Case cases[] = {{1, 547},
                          {547, 547},
                          {548, 1229},
                          {1229, 1229},
                          {1230, 1993},
                          {2749, 2749},
                          {3000, 3581},
                          {29003927, 29003927},
                          {29003926, 29003927},
                          {29003928, 29003928},
                          {30000000, 30000000},
                          {-5, 547}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(PrimeNumber(c.n), c.prime);
    }
}

} // namespace
