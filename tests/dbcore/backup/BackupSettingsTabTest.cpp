// The settings dialog's backup and export tabs: what they show of the stored settings, what Apply
// writes back (and keeps), a refused number, the level's name following the slider, the dialog
// restricted to the backup tab as the wizard's link opens it.

#include "dbcore/backup/CBackupSettingsTab.h"

#include "dbcore/backup/CSQLBackupWizard.h"
#include "pelmarlib/config/CSettingsDialog.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/controls/CxButton.h"
#include "platform/win/controls/TrackbarStyles.h"
#include "platform/win/dialogs/FileDialogs.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"
#include "tests/support/ControlLayout.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture that keeps one settings dialog at a time in m_dlg. Tests get a page from Open, work its
// controls by messages as a user would, and call Apply on m_dlg; the base class supplies app and
// the owner window.
class BackupSettingsTabTest : public formtest::FormDialogTest {
protected:
    void SetUp() override {
        FormDialogTest::SetUp();
        // The start-up pass: the tabs join the settings dialog's group.
        POSITION pos = app->StaticObjects_InitScan();
        // Only the objects that register settings tabs are initialised; the cast gives null for
        // other static objects and they are skipped.
        while (app->StaticObjects_ScanNext(pos, srgAll)) {
            if (auto* pReg = dynamic_cast<CSettingsSelfReg*>(app->StaticObjects_GetObject(pos)))
                pReg->Init(1);
        }
    }
    void TearDown() override {
        // The window goes before the dialog object, and both before the base's own teardown, since
        // the owner the dialog was created under belongs to the base. A test that opened no dialog
        // has a null m_dlg here.
        if (m_dlg != nullptr && m_dlg->m_hWnd != nullptr)
            m_dlg->DestroyWindow();
        m_dlg.reset();
        FormDialogTest::TearDown();
    }
    // The dialog with the tab of the class selected; null when it has none.
    template <class T> T* Open(CRuntimeClass* pOnly = nullptr) {
        // A second Open in a test closes the first dialog, so page pointers from the earlier call
        // must not be used afterwards.
        if (m_dlg != nullptr && m_dlg->m_hWnd != nullptr)
            m_dlg->DestroyWindow();
        m_dlg = std::make_unique<CSettingsDialog>();
        m_dlg->ShowOnly(pOnly);
        EXPECT_TRUE(m_dlg->Create(IDD_SETTINGS, &owner));
        m_dlg->ShowWindow(SW_SHOW);
        platform::test::RunUntilIdle();
        CxTab& tab = m_dlg->GetTabCtrl();
        // Tabs are selected from the first on until one holds a page of class T, so the ones
        // before it get shown too. The export test counts on that: its Apply also covers the
        // backup tab.
        for (int i = 0; i < tab.GetItemCount(); ++i) {
            tab.SetCurSel(i);
            platform::test::RunUntilIdle();
            const TAB_WINDOWS* pTab = tab.GetTabData(i);
            if (auto* pPage = pTab != nullptr && pTab->m_pCoWnd != nullptr
                                  ? dynamic_cast<T*>(pTab->m_pCoWnd->GetWnd())
                                  : nullptr)
                return pPage;
        }
        return nullptr;
    }
    static CString Text(CWnd* pPage, UINT nID) {
        CString text;
        pPage->GetDlgItemText(int(nID), text);
        return text;
    }
    static int Level(CWnd* pPage) {
        return int(pPage->GetDlgItem(IDC_SETTINGS_LEVEL)->SendMessage(TBM_GETPOS));
    }

    std::unique_ptr<CSettingsDialog> m_dlg;
};

TEST_F(BackupSettingsTabTest, NothingStoredShowsTheDefaults) {
    auto* pPage = Open<CBackupSettingsTab>();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(Text(pPage, IDC_SETTINGS_FOLDER), u"");
    EXPECT_EQ(pPage->IsDlgButtonChecked(IDC_SETTINGS_OPENFOLDER), UINT(BST_CHECKED));
    EXPECT_EQ(pPage->IsDlgButtonChecked(IDC_SETTINGS_SAVESETTINGS), UINT(BST_CHECKED));
    EXPECT_EQ(Text(pPage, IDC_SETTINGS_KEEPCOPIES), u"0");
    // Level 5 is the record's own default, and it lies in the 4 to 6 band that shares the middle
    // name.
    EXPECT_EQ(Level(pPage), 5);
    EXPECT_EQ(Text(pPage, IDC_SETTINGS_LEVELNAME), u"Среднее сжатие");
    ExpectDrawnWindowSound(m_dlg->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        m_dlg->m_hWnd, (statictest::PictureFolder() / "CBackupSettingsTab.png").string().c_str()));

    // This replaces the dialog, so pPage is dead from here on and m_dlg means the new window.
    auto* pExport = Open<CExportSettingsTab>();
    ASSERT_NE(pExport, nullptr);
    EXPECT_EQ(Text(pExport, IDC_SETTINGS_FOLDER), u"");
    EXPECT_EQ(pExport->IsDlgButtonChecked(IDC_SETTINGS_XMLMODE), UINT(BST_UNCHECKED));
    ExpectDrawnWindowSound(m_dlg->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        m_dlg->m_hWnd, (statictest::PictureFolder() / "CExportSettingsTab.png").string().c_str()));
}

TEST_F(BackupSettingsTabTest, StoredValuesAreShownAndApplyWritesTheChanges) {
    // The path holds #, & and an apostrophe, which the stored XML has to code: an apostrophe left
    // as it is would end the quoted attribute.
    const CString folder = u"C:\\Копии #1 & 'мои'";
    BackupSettings stored;
    stored.set_BackupFolder(folder);
    stored.set_KeepCopies(3);
    stored.set_CompressionLevel(8);
    stored.set_OpenFolder(0);
    stored.set_TextMode(1); // not on the tab: kept as stored
    ASSERT_TRUE(stored.SaveToProfile());

    auto* pPage = Open<CBackupSettingsTab>();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(Text(pPage, IDC_SETTINGS_FOLDER), folder);
    EXPECT_EQ(pPage->IsDlgButtonChecked(IDC_SETTINGS_OPENFOLDER), UINT(BST_UNCHECKED));
    EXPECT_EQ(Text(pPage, IDC_SETTINGS_KEEPCOPIES), u"3");
    EXPECT_EQ(Level(pPage), 8);
    EXPECT_EQ(Text(pPage, IDC_SETTINGS_LEVELNAME), u"Сильное сжатие");

    // The name follows the slider within a tick; levels that share a name show it.
    struct Move {
        int level;
        LPCWSTR name;
    };
    // The order matters: 2 and 3 share a name, so the second step expects no change, and the list
    // ends at 1 because that is the level Apply is expected to store below.
    const Move moves[] = {{2, u"Слабое сжатие"},
                          {3, u"Слабое сжатие"},
                          {0, u"Быстро. Без сжатия"},
                          {9, u"Максимальное сжатие. Медленно"},
                          {1, u"Минимальное сжатие"}};
    for (const Move& m : moves) {
        SCOPED_TRACE(m.level);
        // TBM_SETPOS moves the thumb without a scroll notification to the parent, so the name has
        // to catch up by a timer; the clock is pushed on for that.
        pPage->GetDlgItem(IDC_SETTINGS_LEVEL)->SendMessage(TBM_SETPOS, TRUE, m.level);
        platform::test::AdvanceClock(120);
        EXPECT_EQ(Text(pPage, IDC_SETTINGS_LEVELNAME), m.name);
    }

    pPage->SetDlgItemText(IDC_SETTINGS_FOLDER, u"/srv/копии");
    pPage->SetDlgItemText(IDC_SETTINGS_KEEPCOPIES, u"4");
    // BM_CLICK toggles: the stored OpenFolder 0 becomes 1, and SaveSettings, not set above and so
    // 1 by default, becomes 0.
    pPage->GetDlgItem(IDC_SETTINGS_OPENFOLDER)->SendMessage(BM_CLICK, 0, 0);
    pPage->GetDlgItem(IDC_SETTINGS_SAVESETTINGS)->SendMessage(BM_CLICK, 0, 0);
    ASSERT_EQ(m_dlg->Apply(), 1);
    BackupSettings read;
    ASSERT_TRUE(read.LoadFromProfile());
    EXPECT_EQ(read.get_BackupFolder(), u"/srv/копии");
    EXPECT_EQ(read.get_KeepCopies(), 4);
    EXPECT_EQ(read.get_OpenFolder(), 1);
    EXPECT_EQ(read.get_SaveSettings(), 0);
    EXPECT_EQ(read.get_CompressionLevel(), 1);
    // TextMode defaults to 0, so reading 1 shows that Apply changed the stored record instead of
    // writing a fresh one filled from the controls.
    EXPECT_EQ(read.get_TextMode(), 1);
}

// An empty field means the default folder and stays empty; its chooser opens where backups go.
TEST_F(BackupSettingsTabTest, EmptyFolderFieldBrowsesFromTheFolderBackupsGoTo) {
    // The program's name makes the folder's macro ("%MyDocumentsProg%").
    struct NamedApp : CPelmarApp {
        CString GetAppString(UINT nIndex) override {
            return nIndex == 2 ? CString(u"tn2zembra") : CPelmarApp::GetAppString(nIndex);
        }
    };
    // SetUp's app has to be exchanged for one with a name. It lets go of the owner window first
    // and is destroyed before its successor is made, which then takes the owner over.
    app->m_pMainWnd = nullptr;
    app.reset();
    app = std::make_unique<NamedApp>();
    app->m_pMainWnd = &owner;
    POSITION pos = app->StaticObjects_InitScan();
    // SetUp's registration pass ran for the app just destroyed, so it is repeated for the new one.
    while (app->StaticObjects_ScanNext(pos, srgAll)) {
        if (auto* pReg = dynamic_cast<CSettingsSelfReg*>(app->StaticObjects_GetObject(pos)))
            pReg->Init(1);
    }
    const CString backup = CSQLBackupWizard::DefaultBackupFolder();
    ASSERT_EQ(backup.Find(u"%"), -1) << backup.ToUtf8();
    ASSERT_NE(backup.Find(u"tn2zembra\\Backup"), -1) << backup.ToUtf8();
    // The order counts: the first round needs the folder missing, the second creates it.
    for (const bool made : {false, true}) {
        SCOPED_TRACE(made);
        if (made)
            CreatePath(backup);
        auto* pPage = Open<CBackupSettingsTab>();
        ASSERT_NE(pPage, nullptr);
        std::u16string opened;
        // The answer is scripted before the key press, because the picker is modal and would
        // otherwise wait for a user. It records the folder offered and cancels, so the field must
        // stay as it was.
        platform::test::ScriptModal(platform::test::kModalFolderPicker,
                                    [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                        opened = ctx.caption;
                                        return IDCANCEL;
                                    });
        pPage->GetDlgItem(IDC_SETTINGS_FOLDER)->SetFocus();
        platform::test::KeyDown(VK_CONTROL);
        platform::test::PressKey(VK_OEM_PERIOD);
        platform::test::KeyUp(VK_CONTROL);
        platform::test::RunUntilIdle();
        // Zero scripts left proves that the picker really opened.
        EXPECT_EQ(platform::test::PendingModalScripts(), 0);
        if (made) {
            EXPECT_EQ(CString(opened.c_str()), backup);
        } else {
            // Not made yet: the nearest folder above it that exists.
            EXPECT_FALSE(opened.empty());
            // Position 0 means the offered folder is a leading part of the backup path. The
            // emptiness check above keeps an empty string from passing as one.
            EXPECT_EQ(backup.Find(opened.c_str()), 0) << CString(opened.c_str()).ToUtf8();
        }
        EXPECT_EQ(Text(pPage, IDC_SETTINGS_FOLDER), u"");
        ASSERT_EQ(m_dlg->Apply(), 1);
        BackupSettings read;
        ASSERT_TRUE(read.LoadFromProfile());
        EXPECT_EQ(read.get_BackupFolder(), u"");
    }
}

TEST_F(BackupSettingsTabTest, KeepCopiesThatIsNoWholeNumberWritesNothing) {
    BackupSettings stored;
    stored.set_KeepCopies(2);
    ASSERT_TRUE(stored.SaveToProfile());
    // The raw stored text is kept for comparison, so a change to another field would show too, not
    // only one to the copies.
    const CString before = app->GetProfileString(u"Backup", u"xmlSettings", u"");
    // A word, a negative number and a fraction: 2.5 must be refused as a whole and not read as 2.
    for (LPCWSTR typed : {u"два", u"-1", u"2.5"}) {
        SCOPED_TRACE(CString(typed).ToUtf8());
        auto* pPage = Open<CBackupSettingsTab>();
        ASSERT_NE(pPage, nullptr);
        pPage->SetDlgItemText(IDC_SETTINGS_KEEPCOPIES, typed);
        // The slider moves to a valid level as well. If Apply stored the other fields in spite of
        // the bad number, the level would turn from 5 to 0 here.
        pPage->GetDlgItem(IDC_SETTINGS_LEVEL)->SendMessage(TBM_SETPOS, TRUE, 0);
        EXPECT_EQ(m_dlg->Apply(), 0);
        EXPECT_EQ(app->GetProfileString(u"Backup", u"xmlSettings", u""), before);
    }
}

TEST_F(BackupSettingsTabTest, ExportTabWritesFolderAndFormAndKeepsWhatItDoesNotShow) {
    ExportSettings stored;
    // FullExport, OrgID and CompressionLevel get values other than their defaults (1, empty and
    // 5), so a value dropped by Apply would be noticed.
    stored.set_FullExport(0);
    stored.set_OrgID(u"ORG-7");
    stored.set_CompressionLevel(2);
    stored.set_BackupFolder(u"/exp");
    ASSERT_TRUE(stored.SaveToProfile());

    auto* pPage = Open<CExportSettingsTab>();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(Text(pPage, IDC_SETTINGS_FOLDER), u"/exp");
    pPage->SetDlgItemText(IDC_SETTINGS_FOLDER, u"/exp/#2");
    pPage->GetDlgItem(IDC_SETTINGS_XMLMODE)->SendMessage(BM_CLICK, 0, 0);
    ASSERT_EQ(m_dlg->Apply(), 1);
    ExportSettings read;
    ASSERT_TRUE(read.LoadFromProfile());
    EXPECT_EQ(read.get_BackupFolder(), u"/exp/#2");
    EXPECT_EQ(read.get_XMLMode(), 1);
    EXPECT_EQ(read.get_FullExport(), 0);
    EXPECT_EQ(read.get_OrgID(), u"ORG-7");
    EXPECT_EQ(read.get_CompressionLevel(), 2);
    // The backup tab, shown on the way, keeps its own value and element.
    EXPECT_EQ(app->GetProfileString(u"Backup", u"xmlSettings", u"").Find(u"<BackupSettings "), 0);
}

TEST_F(BackupSettingsTabTest, TabsAreRegisteredAndTheBackupTabCanBeShownAlone) {
    ASSERT_NE(Open<CBackupSettingsTab>(), nullptr);
    CxTab& all = m_dlg->GetTabCtrl();
    int nBackup = 0, nExport = 0;
    for (int i = 0; i < all.GetItemCount(); ++i) {
        // A match adds 1. The counts must come out as exactly 1, which catches a tab that is
        // missing and one registered twice.
        nBackup += all.GetTabData(i)->m_sCaption == u"Резервная копия";
        nExport += all.GetTabData(i)->m_sCaption == u"Экспорт";
        // The export tab's icon is the libraries' own (the backup tab's comes with the program).
        if (all.GetTabData(i)->m_sCaption == u"Экспорт") {
            CxIcon icon;
            EXPECT_TRUE(icon.LoadFromResource(all.GetTabData(i)->m_nIcon, 16, 16))
                << all.GetTabData(i)->m_nIcon;
        }
    }
    EXPECT_EQ(nBackup, 1);
    EXPECT_EQ(nExport, 1);

    // Naming the class limits the new dialog to that page. The reference all belongs to the
    // previous dialog's tab control and is invalid after this call.
    ASSERT_NE(Open<CBackupSettingsTab>(RUNTIME_CLASS(CBackupSettingsTab)), nullptr);
    EXPECT_EQ(m_dlg->GetTabCtrl().GetItemCount(), 1);
}

} // namespace
