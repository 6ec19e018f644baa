/*
 * Drives the dictionary editing dialog through a live window. A test registers in-memory
 * dictionaries with the application, opens the dialog on a parent window, picks a combo row and
 * then runs UpdateData(TRUE) or sends a button command. The outcome is read back from the
 * dictionary, a saved file, the tooltip or the application's error text. Registration comes before
 * opening, because the combo is already filled when Create returns.
 */
#include "pelmarlib/config/CAutoCompleteEditDlg.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CAutoCompleteManager.h"
#include "pelmarlib/controls/CDlgInfoBar.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/base/crt/Locale.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/pelmarlib/html/ToolTipTestSupport.h"
#include "tests/pelmarlib/app/AppFoldersFixture.h"
#include "tests/pelmarlib/config/AutoCompleteTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using actest::Dump;
using actest::U8;

class AutoCompleteEditDlgTest : public testsupport::TempFolderFixture<afxtest::AfxTest> {
protected:
    // The folder source is installed before the application object is created, so folders the
    // application resolves from then on lie in the test's temporary directory.
    void SetUp() override {
        TempFolderFixture::SetUp();
        folders.root = m_dir;
        pelmar_detail::SetFolderMacroSource(&folders);
        m_app = std::make_unique<CPelmarApp>();
        ASSERT_NE(MakePopup(mainWnd, {0, 0, 800, 600}), nullptr);
        mainWnd.ShowWindow(SW_SHOW);
        m_app->m_pMainWnd = &mainWnd;
    }
    // The dialog goes first, while its parent window and the application still exist. m_pMainWnd
    // is cleared before mainWnd is destroyed, and the folder source is withdrawn after the
    // application that may ask it.
    void TearDown() override {
        dlg.reset();
        m_app->m_pMainWnd = nullptr;
        mainWnd.DestroyWindow();
        m_app.reset();
        pelmar_detail::SetFolderMacroSource(nullptr);
        platform::ResetCrtLocale();
        TempFolderFixture::TearDown();
    }

    // The application owns the returned dictionary, so tests don't delete it. The cast gives null
    // if the name is already registered with another class.
    CInMemoryAutoCompleteManager* Register(LPCWSTR pszName, LPCWSTR pszDescription) {
        return dynamic_cast<CInMemoryAutoCompleteManager*>(
            m_app->AllocateACC(pszName, RUNTIME_CLASS(CInMemoryAutoCompleteManager), pszDescription));
    }
    void Open() {
        dlg = std::make_unique<CAutoCompleteEditDlg>(&mainWnd);
        ASSERT_TRUE(dlg->Create(IDD_AUTOCOMPLETE_EDIT, &mainWnd));
    }
    // Chooses the combo row with the description.
    void Choose(LPCWSTR pszDescription) {
        // SelectString searches from the top when given -1 and returns a negative value if no row
        // begins with the text.
        ASSERT_GE(dlg->m_cbDictionary.SelectString(-1, pszDescription), 0);
    }
    std::string Text(UINT nID) const {
        CString s;
        dlg->GetDlgItemText(nID, s);
        return U8(s);
    }
    // The fade has to run to its end first, so that the text read is that of a settled tooltip.
    std::string Tip() {
        tooltiptest::FinishFades();
        return U8(m_app->GetToolTip()->GetShownText());
    }

    AppFolders folders;
    std::unique_ptr<CPelmarApp> m_app;
    CWnd mainWnd;
    std::unique_ptr<CAutoCompleteEditDlg> dlg;
};

TEST_F(AutoCompleteEditDlgTest, OpeningListsTheDictionariesAndProposesTodaysVersion) {
    Register(u"firms", u"Фирмы");
    Register(u"cities", u"Города");
    Open();
    CString caption;
    dlg->GetWindowText(caption);
    EXPECT_EQ(U8(caption), "Словарь автозаполнения.");
    ASSERT_EQ(dlg->m_cbDictionary.GetCount(), 2);
    CString row;
    dlg->m_cbDictionary.GetLBText(0, row);
    EXPECT_EQ(U8(row), "Города"); // the list is sorted
    // The item data is the position in the application's registry: "cities" was registered second,
    // so row 0 carries 1.
    EXPECT_EQ(dlg->m_cbDictionary.GetItemData(0), 1u);
    // No row is preselected, which is why a missing choice has to be handled when OK is pressed.
    EXPECT_EQ(dlg->m_cbDictionary.GetCurSel(), -1);
    // The test clock stands at 2024-01-15.
    EXPECT_EQ(Text(IDC_ACE_VERSION), "1.0.0.20240115");
    // The library's information bar, as in every library dialog, with the dictionary icon.
    auto* bar =
        dynamic_cast<CDlgInfoBar*>(CWnd::FromHandlePermanent(dlg->GetDlgItem(IDC_ACE_INFOBAR)->m_hWnd));
    // FromHandlePermanent returns just an object already attached to the handle, not a temporary
    // wrapper, so a non-null cast proves the control really is an information bar object.
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(U8(bar->GetTitle()), "Словарь автозаполнения");
    EXPECT_EQ(U8(bar->GetDetails()), "Генератор Словарь автозаполнения");
    EXPECT_EQ(bar->GetIconID(), static_cast<UINT>(IDI_ACE_INFOBAR));
    EXPECT_EQ(dlg->m_edWords.GetLimitText(), CAutoCompleteEditDlg::kMaxWordsText);
    EXPECT_TRUE(dlg->GetDlgItem(IDOK)->IsWindowEnabled());
    EXPECT_FALSE(m_app->HasErrors());
}

TEST_F(AutoCompleteEditDlgTest, WithoutDictionariesEverythingIsDisabled) {
    Open();
    for (UINT id : {UINT(IDC_ACE_DICTIONARY), UINT(IDC_ACE_VERSION), UINT(IDC_ACE_WORDS),
                    UINT(IDC_ACE_LOADCURRENT), UINT(IDOK)})
        EXPECT_FALSE(dlg->GetDlgItem(id)->IsWindowEnabled()) << id;
    EXPECT_NE(U8(m_app->GetErrorMessage()).find("В данной версии программы эта функция недоступна"),
              std::string::npos);
}

TEST_F(AutoCompleteEditDlgTest, OkAddsTheTrimmedLinesAndSavesWithTheVersion) {
    CInMemoryAutoCompleteManager* p = Register(u"firms", u"Фирмы");
    p->OnAddAutoCompleteWord(u"held");
    Open();
    Choose(u"Фирмы");
    // Five lines: "ab" is too short to be learned, "abc " loses its trailing blank, the empty one
    // adds nothing, and the last word list entry loses its leading blanks but keeps the inner
    // ones.
    dlg->m_edWords.SetWindowText(u"ab\r\nabc \r\n\r\n  Рога и копыта\r\n");
    dlg->m_edVersion.SetWindowText(u"2.0");
    // UpdateData(TRUE) does the work of OK without closing the dialog, so its controls stay
    // available to the test.
    EXPECT_TRUE(dlg->UpdateData(TRUE));
    EXPECT_EQ(Dump(*p), "abc:1 held:1 рога и копыта:1");
    CString version;
    p->GetVersionInfo(version);
    EXPECT_EQ(U8(version), "2.0");

    // A separate dictionary reads the file back, so the words can't come from the memory of p.
    CInMemoryAutoCompleteManager saved;
    ASSERT_TRUE(saved.LoadDictionary(u"firms"));
    EXPECT_EQ(Dump(saved), "abc:1 held:1 рога и копыта:1");
    saved.GetVersionInfo(version);
    EXPECT_EQ(U8(version), "2.0");
}

TEST_F(AutoCompleteEditDlgTest, NoChoiceIsToldAtTheControlAndNothingIsSaved) {
    Register(u"firms", u"Фирмы");
    Open();
    dlg->m_edWords.SetWindowText(u"word");
    EXPECT_FALSE(dlg->UpdateData(TRUE));
    EXPECT_NE(Tip().find("Необходимо выбрать тип словаря"), std::string::npos);
    EXPECT_FALSE(m_folder.Read("appdata/Pelmar/Tandor2/data/firms.dic").size() > 0);

    // The first message is hidden so that the one found below has to come from the button.
    m_app->GetToolTip()->HideTooltip();
    // This is the message a real click sends: control id and notification in wParam, the button's
    // window in lParam.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ACE_LOADCURRENT, BN_CLICKED),
                     reinterpret_cast<LPARAM>(dlg->GetDlgItem(IDC_ACE_LOADCURRENT)->GetSafeHwnd()));
    EXPECT_NE(Tip().find("Необходимо выбрать тип словаря"), std::string::npos);
    // A refused load leaves the typed words alone.
    EXPECT_EQ(Text(IDC_ACE_WORDS), "word");
}

TEST_F(AutoCompleteEditDlgTest, LoadCurrentShowsTheWordsOnePerLine) {
    CInMemoryAutoCompleteManager* p = Register(u"firms", u"Фирмы");
    p->OnAddAutoCompleteWord(u"Beta");
    p->OnAddAutoCompleteWord(u"alpha");
    Open();
    Choose(u"Фирмы");
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_ACE_LOADCURRENT, BN_CLICKED),
                     reinterpret_cast<LPARAM>(dlg->GetDlgItem(IDC_ACE_LOADCURRENT)->GetSafeHwnd()));
    // The keys are listed, in key order and lower case, not the words as they were typed.
    EXPECT_EQ(Text(IDC_ACE_WORDS), "alpha\r\nbeta\r\n");
}

TEST_F(AutoCompleteEditDlgTest, AFailedSaveKeepsTheDialogOpen) {
    Register(u"firms", u"Фирмы");
    // A file where the data folder should be: the dictionary cannot be created.
    std::filesystem::create_directories(m_folder.Native("appdata/Pelmar/Tandor2"));
    m_folder.Write("appdata/Pelmar/Tandor2/data", "not a folder");
    Open();
    Choose(u"Фирмы");
    dlg->m_edWords.SetWindowText(u"word");
    // FALSE is what makes OK leave the dialog open; the reason goes to the application's error
    // text.
    EXPECT_FALSE(dlg->UpdateData(TRUE));
    EXPECT_NE(U8(m_app->GetErrorMessage()).find("Ошибка создания файла словаря"), std::string::npos);
}

} // namespace
