// A social worker's first day through the shipped program's windows: the register started as the
// smoke run starts it, on a new database of the sample deployment, then driven by the window-test
// driver: commands from the main frame, text typed into the forms, buttons clicked, boxes answered.
// Directories, client cards, a statement with materials, a consultation and a referral, the
// materials, consultations, coverage and visit-summary reports (the last two over presets made in
// their editors), a backup and its restore, a package, imported by a second organisation's program.

#include "tandor2/app/Tandor2App.h"

#include "dbcore/connect/SQLConnect.h"
#include "dbcore/connect/SQLConnectXML.h"
#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/controls/CxComboBase.h"
#include "pelmarlib/core/TextFile.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/clients/CDClientBaseChangesSub.h"
#include "tandor2/clients/CDClientTabDyn.h"
#include "tandor2/clients/CDClients.h"
#include "tandor2/clients/CDClientsBase.h"
#include "tandor2/directories/CDDirForms.h"
#include "tandor2/journals/CJClients.h"
#include "dbcore/backup/BackupSettings.h"
#include "dbcore/backup/CSQLBackupWizard.h"
#include "dbcore/backup/CSQLImportWizard.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "pelmarlib/forms/CWizardDlg.h"
#include "tandor2/reports/CRReferAndCons.h"
#include "tandor2/reports/CRep_OhvatZaPeriod.h"
#include "tandor2/reportengine/CRepBaseView.h"
#include "tandor2/reportengine/CRepPresetEdit.h"
#include "tandor2/reportengine/CRepPresetSelList.h"
#include "tandor2/reportengine/CRepField.h"
#include "tandor2/reportengine/CRepPresetSel.h"
#include "tandor2/reports/CRepVisitsDoc.h"
#include "tandor2/reports/CRUslugiMaterialy.h"
#include "tandor2/reports/CTandorReport_Dialog.h"
#include "platform/afx/controls/CDateTimeCtrl.h"
#include "platform/web/FakeEngine.h"
#include "platform/web/WebEngine.h"
#include "tandor2/journals/CJDiaryMain.h"
#include "tandor2/statements/CDDiary.h"
#include "tandor2/statements/CASelMat.h"
#include "tandor2/statements/CDDiaryVisits.h"
#include "pelmarlib/lists/CxListSelOrder.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/controls/CxComboList.h"
#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/forms/CxComboMultiPageCoClassSelector.h"
#include "tandor2/directories/CDDirMat.h"
#include "tandor2/directories/CJDirectories.h"
#include "tandor2/orgs/WorkPeriod.h"
#include "tandor2/exchange/ExportCommand.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tests/support/TestInChild.h"
#include "tests/support/TempFolder.h"
#include "tests/tandor2/reports/CoverageSummary.h"
#include "tests/support/TestPaths.h"
#include "tests/support/mysql/TestConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

void Fail(const char* message) {
    ADD_FAILURE() << "window system: " << message;
}

class DayOfWorkTest : public TestConnection {
protected:
    void SetUp() override {
        if (SocketPath() != nullptr)
            setenv("MYSQL_UNIX_PORT", SocketPath(), 1);
        TestConnection::SetUp();
        if (IsSkipped())
            return;
        platform::test::BeginTest(&Fail);
        // The report pages are read as the engine receives them.
        platform::web::UseFakeEngines();
        begun = true;
        ASSERT_TRUE(profile.Make());
        platform::UseProfileStoreFolder(profile.Native());
        database = Name() + "_day";
        Exec("DROP DATABASE IF EXISTS `" + database + "`");
        current = database;
        SetLoginDialog([this](SQLConnectXML& config, UINT) {
            if (logins-- <= 0)
                return 2;
            config.set_Server(u"localhost");
            config.set_User(u"root");
            config.set_Database(CString::FromUtf8(current.c_str()));
            return 1;
        });
        // The sample deployment's configuration signed with its key, as scripts/run hands it over.
        setenv("TANDOR2_SIGN_KEY", "ключ-дня-работы-3", 1);
        CString sample;
        ASSERT_TRUE(LoadXML(
            CString(
                platform::FromNativePath(testsupport::SourceDir() + "/../deploy/sample-config.xml").c_str()),
            sample));
        xTNConfiguration source;
        ASSERT_TRUE(source.GetParser()->ParseXML(sample, nullptr, FALSE)) << source.GetErrorString().ToUtf8();
        const std::string package = profile.Native() + "/sample.xcfg";
        ASSERT_TRUE(file_put_contents(CString(platform::FromNativePath(package).c_str()),
                                      source.BuildSignedText(), TRUE));
        setenv("TANDOR2_CONFIG_PACKAGE", package.c_str(), 1);
    }
    void TearDown() override {
        if (begun) {
            if (app != nullptr) {
                for (CDocument* doc : AllDocuments())
                    doc->SetModifiedFlag(FALSE);
                if (app->m_pMainWnd != nullptr)
                    app->m_pMainWnd->DestroyWindow();
                platform::test::RunUntilIdle();
                app->ExitInstance();
                app.reset();
            }
            SetLoginDialog(nullptr);
            unsetenv("TANDOR2_SIGN_KEY");
            unsetenv("TANDOR2_CONFIG_PACKAGE");
            Exec("DROP DATABASE IF EXISTS `" + database + "`");
            unsetenv("TANDOR2_EXCHANGE_KEY");
            platform::ResetProfileStore();
            platform::test::ClearModalScripts();
            platform::web::StopFakeEngines();
            platform::test::EndTest();
        }
        TestConnection::TearDown();
    }

    // The program's first start: the missing database is created after the question, the login
    // comes again, and the deployment's package goes in.
    void Start() {
        app = std::make_unique<CTandor2App>();
        app->EnableSpashScreen(FALSE);
        const bool bNew = Query("SHOW DATABASES LIKE '" + current + "'").empty();
        logins = bNew ? 2 : 1;
        if (bNew) {
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [](platform::test::ModalContext&) -> INT_PTR { return IDYES; });
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [](platform::test::ModalContext&) -> INT_PTR { return IDOK; });
        }
        ASSERT_TRUE(app->InitInstance()) << app->GetErrorMessage(TRUE).ToUtf8();
        EXPECT_EQ(platform::test::PendingModalScripts(), 0);
        ASSERT_NE(app->m_pMainWnd, nullptr);
        Settle();
    }
    bool Settle(const std::function<bool()>& done = nullptr) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
            if (done == nullptr ? i >= 3 : done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // A command of the main frame's menu or tool bar.
    void Command(UINT nID) {
        app->m_pMainWnd->SendMessage(WM_COMMAND, nID, 0);
        Settle();
    }
    std::vector<CDocument*> AllDocuments() {
        std::vector<CDocument*> docs;
        for (POSITION pos = app->GetFirstDocTemplatePosition(); pos != nullptr;) {
            CDocTemplate* pTemplate = app->GetNextDocTemplate(pos);
            for (POSITION d = pTemplate->GetFirstDocPosition(); d != nullptr;)
                docs.push_back(pTemplate->GetNextDoc(d));
        }
        return docs;
    }
    template <class View> View* ViewOf(CRuntimeClass* pClass) {
        CxMultiDocTemplate* pTemplate = app->FindTemplate(pClass);
        POSITION pos = pTemplate != nullptr ? pTemplate->GetFirstDocPosition() : nullptr;
        CDocument* doc = pos != nullptr ? pTemplate->GetNextDoc(pos) : nullptr;
        POSITION view = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        return view != nullptr ? dynamic_cast<View*>(doc->GetNextView(view)) : nullptr;
    }
    // The tab of the directories window of the class, made current.
    CJDirectoriesTab* DirectoryTab(CRuntimeClass* pClass) {
        auto* view = ViewOf<CJDirectories>(RUNTIME_CLASS(CJDirectories));
        if (view == nullptr)
            return nullptr;
        CxTab& tabs = view->GetTabCtrl();
        for (int i = 0; i < tabs.GetItemCount(); ++i) {
            tabs.SetCurSel(i);
            Settle();
            auto* page = dynamic_cast<CJDirectoriesTab*>(tabs.GetTab(i));
            if (page != nullptr && page->IsKindOf(pClass))
                return page;
        }
        return nullptr;
    }
    // The active edit form of the main frame's active child.
    template <class Form> Form* ActiveForm() {
        auto* frame = dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd);
        CMDIChildWnd* child = frame != nullptr ? frame->MDIGetActive() : nullptr;
        return child != nullptr ? dynamic_cast<Form*>(child->GetActiveView()) : nullptr;
    }
    // Clicks the control at its centre and types the text into it, as a user does.
    void TypeInto(CWnd* form, UINT nID, const char16_t* text) {
        CWnd* control = form->GetDlgItem(nID);
        ASSERT_NE(control, nullptr) << nID;
        platform::test::Click(platform::test::ClientCenter(control->m_hWnd));
        platform::test::RunUntilIdle();
        control->SetWindowText(u"");
        platform::test::TypeText(text);
        platform::test::RunUntilIdle();
    }
    void ClickButton(CWnd* form, UINT nID) {
        CWnd* control = form->GetDlgItem(nID);
        ASSERT_NE(control, nullptr) << nID;
        platform::test::Click(platform::test::ClientCenter(control->m_hWnd));
        Settle();
    }
    // Chooses the item of the id in the form's combo, as a pick from its drop-down does.
    static void Choose(CWnd* form, UINT nID, long nItem) {
        auto* combo = dynamic_cast<CxComboBase*>(form->GetDlgItem(nID));
        ASSERT_NE(combo, nullptr) << nID;
        combo->Select(nItem);
        platform::test::RunUntilIdle();
    }
    // Adds a row through the tab's add command and the form it opens; fill types into the form.
    template <class Form> void AddThroughForm(CRuntimeClass* pTab, const std::function<void(Form*)>& fill) {
        CJDirectoriesTab* tab = DirectoryTab(pTab);
        ASSERT_NE(tab, nullptr);
        const int rowsBefore = tab->IMGetItemCount();
        tab->ProcessCommand(eaAddRecord);
        Settle();
        auto* form = ActiveForm<Form>();
        ASSERT_NE(form, nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
        fill(form);
        ClickButton(form, IDOK);
        EXPECT_EQ(ActiveForm<Form>(), nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
        // The open list shows the new row.
        EXPECT_TRUE(Settle([&] { return tab->IMGetItemCount() == rowsBefore + 1; })) << tab->IMGetItemCount();
    }
    xConfiguration::xLanguage* Language() {
        auto* config = dynamic_cast<xConfiguration*>(app->GetConfig());
        return config != nullptr ? config->GetCurrentConfigLanguage() : nullptr;
    }
    // A new client's card from the client journal, its code typed, the sex and the year given and
    // the main group picked; OK clicked. True when the card closed (saved).
    bool AddClient(const char16_t* code, UINT nSexButton, int nYear, long nMainGroup) {
        CJClients* journal = ViewOf<CJClients>(RUNTIME_CLASS(CJClients));
        EXPECT_NE(journal, nullptr);
        if (journal == nullptr)
            return false;
        journal->GetList().ProcessCommand(eaAddRecord);
        Settle();
        auto* card = ActiveForm<CDClients>();
        EXPECT_NE(card, nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
        if (card == nullptr)
            return false;
        auto* base = dynamic_cast<CDClientsBase*>(card->GetTabCtrl().GetTab(0));
        EXPECT_NE(base, nullptr);
        if (base == nullptr)
            return false;
        TypeInto(base, IDC_BASE_CODE, code);
        ClickButton(base, nSexButton);
        base->GetYearCtrl().SetYear(nYear);
        if (auto* entry = dynamic_cast<CDClientBaseChangesSub*>(base->GetCurrentPage()))
            entry->GetMainGroup().Select(nMainGroup);
        ClickButton(card, IDOK);
        return ActiveForm<CDClients>() == nullptr;
    }
    // Closes the active card without saving it.
    void DiscardCard() {
        if (auto* card = ActiveForm<CDClients>()) {
            card->GetDocument()->SetModifiedFlag(FALSE);
            card->SetModify(0);
            card->GetParentFrame()->SendMessage(WM_CLOSE);
            Settle();
        }
    }
    // The statement journal's list page.
    CJDiary* DiaryList() {
        auto* view = ViewOf<CJDiaryMain>(RUNTIME_CLASS(CJDiaryMain));
        return view != nullptr && view->GetTabCtrl().GetItemCount() > 0
                   ? dynamic_cast<CJDiary*>(view->GetTabCtrl().GetTab(0))
                   : nullptr;
    }
    // The stored statement of the id opened from the journal's list, as its change command does.
    CDDiary* OpenStatement(CJDiary* list, const std::string& id) {
        list->IMSelectItemID(std::stol(id));
        list->ProcessCommand(eaChangeRecord);
        Settle();
        return ActiveForm<CDDiary>();
    }
    // Every cell of the statement's first sheet, row by row: the client and each material column.
    static std::vector<std::string> Cells(CDDiary* form) {
        std::vector<std::string> cells;
        form->GetTabs().SetCurSel(0);
        auto* page = dynamic_cast<CDDiaryVisits*>(form->GetTabs().GetTab(0));
        if (page == nullptr)
            return cells;
        std::vector<int> columns{page->FindColumn(CDDiaryVisits::kClientKey)};
        for (const auto& [key, data] : page->GetColumnMap())
            if (key != CDDiaryVisits::kClientKey)
                columns.push_back(page->FindColumn(key));
        for (int row = 0; row < page->GetGrid().IMGetItemCount(); ++row) {
            std::string line;
            for (int column : columns) {
                CxString text;
                page->GetGrid().SaveCell(row, column, text, nullptr);
                line += text.ToUtf8() + "|";
            }
            if (line.find_first_not_of('|') != std::string::npos)
                cells.push_back(line);
        }
        return cells;
    }
    // The page of a report view built for this month, every service point checked, as its engine
    // received it.
    template <class View> std::string BuildThisMonth(UINT nCommand, bool bPeople) {
        Command(nCommand);
        View* view = ViewOf<View>(View::GetThisClass());
        EXPECT_NE(view, nullptr) << nCommand;
        if (view == nullptr)
            return std::string();
        auto& dialog = view->m_dialog;
        if (dialog.m_hWnd == nullptr)
            view->m_tabs.CreateTabWindow(view->m_tabs.FindTab(&dialog));
        Settle();
        const COleDateTime now = COleDateTime::GetCurrentTime();
        auto date = [&](UINT nID, const COleDateTime& value) {
            auto* ctrl =
                dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(dialog.GetDlgItem(nID)->m_hWnd));
            EXPECT_NE(ctrl, nullptr) << nID;
            if (ctrl != nullptr)
                ctrl->SetTime(value);
        };
        date(IDC_REPORT_FROMDATE, COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0));
        date(IDC_REPORT_TODATE, now);
        dialog.m_poshList.CheckByType(1, -1);
        dialog.CheckDlgButton(IDC_REPORT_PEOPLE, bPeople ? BST_CHECKED : BST_UNCHECKED);
        view->OnBuild();
        Settle();
        for (platform::web::FakeEngine* engine : platform::web::FakeEngines())
            if (!engine->HasDocument())
                engine->CompleteDocument();
        auto& engine = *static_cast<platform::web::FakeEngine*>(view->GetHTMLCtrl()->GetEngine());
        const std::string page = CString(engine.page.c_str()).ToUtf8();
        view->GetParentFrame()->DestroyWindow();
        Settle();
        return page;
    }
    // A preset report's view opened by its command, for this month with every service point.
    template <class View> View* OpenPeriodReport(UINT nCommand) {
        Command(nCommand);
        CMDIChildWnd* child = static_cast<CMDIFrameWnd*>(app->m_pMainWnd)->MDIGetActive();
        auto* view = child != nullptr ? dynamic_cast<View*>(child->GetActiveView()) : nullptr;
        if (view == nullptr)
            return nullptr;
        const COleDateTime now = COleDateTime::GetCurrentTime();
        for (const auto& [nID, date] :
             {std::pair{IDC_REPORT_FROMDATE, COleDateTime(now.GetYear(), now.GetMonth(), 1, 0, 0, 0)},
              std::pair{IDC_REPORT_TODATE, now}})
            if (auto* ctrl =
                    dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(view->GetDlgItem(nID)->m_hWnd)))
                ctrl->SetTime(date);
        view->m_poshList.CheckByType(1, -1);
        return view;
    }
    // OK in a preset editor; an editor that stays open refused the preset.
    void SavePreset(CDialog* editor) {
        ::SendMessage(editor->m_hWnd, WM_COMMAND, IDOK, 0);
        if (::IsWindow(editor->m_hWnd) && ::IsWindowVisible(editor->m_hWnd)) {
            ADD_FAILURE() << "the editor refused: " << app->GetErrorMessage(TRUE).ToUtf8();
            editor->EndDialog(IDCANCEL);
        }
    }
    // Selects the offered entry of the id in an ordered choice and moves it to the chosen ones, as
    // its add button does.
    static bool ChooseEntry(CxListSelOrder& choice, UINT nID) {
        CListBox& offered = choice.GetFreeList();
        for (int i = 0; i < offered.GetCount(); ++i)
            if (static_cast<UINT>(offered.GetItemData(i)) == nID) {
                offered.SetSel(i, TRUE);
                choice.AddSelected();
                platform::test::RunUntilIdle();
                return true;
            }
        return false;
    }
    // Ticks the field in the editor page's offered tree and presses the page's add button.
    static bool AddField(CRepPresetEditList& page, int nField) {
        CxTreeCtrl& offered = page.GetTree().GetFreeTree();
        for (HTREEITEM h = offered.FlatGetNextItem(nullptr); h != nullptr; h = offered.FlatGetNextItem(h))
            if (static_cast<int>(offered.GetItemData(h)) == nField) {
                offered.SetCheck(h, 1);
                CWnd* add = page.GetTree().GetDlgItem(IDC_SELORDER_ADD);
                page.GetTree().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SELORDER_ADD, BN_CLICKED),
                                           reinterpret_cast<LPARAM>(add != nullptr ? add->m_hWnd : nullptr));
                platform::test::RunUntilIdle();
                return true;
            }
        return false;
    }
    std::string Value(const std::string& sql) {
        const auto rows = Query(sql);
        return rows.empty() || rows[0].empty() ? std::string() : rows[0][0].value_or("NULL");
    }
    std::string In(const std::string& table) const { return "`" + current + "`." + table; }
    // Presses the wizard's default button page by page until its run has ended, then closes it.
    static int RunWizard(HWND hwnd) {
        auto* wizard = dynamic_cast<CWizardDlg*>(CWnd::FromHandlePermanent(hwnd));
        for (int i = 0; wizard != nullptr && wizard->GetResult() != 1 && i < 6; ++i) {
            ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
            platform::test::RunUntilIdle();
        }
        const int result = wizard != nullptr ? wizard->GetResult() : -1;
        if (result != 1 && wizard != nullptr && wizard->GetProcessor() != nullptr)
            ADD_FAILURE() << wizard->GetProcessor()->GetHistory().ToUtf8();
        ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
        if (::IsWindow(hwnd))
            ::SendMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
        return result;
    }

    testsupport::TempFolder profile;
    std::unique_ptr<CTandor2App> app;
    std::string database, current;
    int logins = 0;
    bool begun = false;
};

TEST_F(DayOfWorkTest, FromANewDatabaseToAPackage) {
    if (IsSkipped())
        GTEST_SKIP();
    Start();
    if (HasFatalFailure())
        return;
    // The sample deployment stores a working period at its first start: today's work can be saved.
    EXPECT_TRUE(IsDateInWorkPeriod(COleDateTime::GetCurrentTime()));

    // A material, a service point and a worker, through the directories window of the menu.
    Command(5093);
    AddThroughForm<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), [&](CDDirMat* form) {
        TypeInto(form, IDC_DIR_NAME, u"Шприц 2 мл");
        ClickButton(form, IDC_KIND_SYRINGES);
        ASSERT_NE(form->GetShownPage(), nullptr);
        form->GetShownPage()->CheckDlgButton(5120, BST_CHECKED);
    });
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + In("dir") + " WHERE cString='Шприц 2 мл' AND nDirType=3"), "1");
    // A psychologist's consultation that may end in a referral, counted per client.
    AddThroughForm<CDDirMat>(RUNTIME_CLASS(CJDirectoriesTab_Mat), [&](CDDirMat* form) {
        TypeInto(form, IDC_DIR_NAME, u"Консультация психолога");
        ClickButton(form, IDC_KIND_CONSULTATIONS);
        CDDirMatBase* page = form->GetShownPage();
        ASSERT_NE(page, nullptr);
        Choose(page, 6556, 9);
        // The pick from the drop-down: the category's boxes follow it.
        page->SendMessage(WM_COMMAND, MAKEWPARAM(6556, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(page->GetDlgItem(6556)->m_hWnd));
        Settle();
        EXPECT_EQ(page->IsDlgButtonChecked(6750), BST_CHECKED); // counselled: always, for this category
        ClickButton(page, 6752);                                // referred: the user's choice
    });
    EXPECT_EQ(Value("SELECT CONCAT_WS(',',nType,nConfigGroup,nSpecFlags) FROM " + In("dir") +
                    " WHERE cString='Консультация психолога' AND nDirType=3"),
              std::to_string(0x70FFF) + ",9,7");
    const long town = std::stol(Value("SELECT MIN(ROWID) FROM " + In("towns") + " WHERE ROWID>0"));
    AddThroughForm<CDDirWorkPlace>(RUNTIME_CLASS(CJDirectoriesTab_Posh), [&](CDDirWorkPlace* form) {
        TypeInto(form, IDC_DIR_NAME, u"ПОУ Центральный");
        Choose(form, 5206, town);
        ClickButton(form, 6633); // an office
    });
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + In("dir") +
                    " WHERE cString='ПОУ Центральный' AND nDirType=1 AND nTown=" + std::to_string(town)),
              "1");
    auto* config = dynamic_cast<xConfiguration*>(app->GetConfig());
    ASSERT_NE(config, nullptr);
    ASSERT_NE(config->GetCurrentConfigLanguage(), nullptr);
    auto& types = config->GetCurrentConfigLanguage()->m_WorkerType;
    POSITION first = types.InitScan();
    ASSERT_TRUE(types.ScanNext(first));
    const long speciality = types.Current(first)->ID;
    AddThroughForm<CDDirWorkers>(RUNTIME_CLASS(CJDirectoriesTab_Soc), [&](CDDirWorkers* form) {
        TypeInto(form, IDC_DIR_NAME, u"Иванова Анна");
        Choose(form, 6556, speciality);
    });
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + In("dir") + " WHERE cString='Иванова Анна' AND nDirType=2"),
              "1");

    // Three client cards from the client journal; a fourth with the first one's code is refused.
    Command(5180);
    long mainGroup = 0;
    auto& groups = Language()->m_RiskGroup;
    for (POSITION pos = groups.InitScan(); mainGroup == 0 && groups.ScanNext(pos);)
        if (groups.Current(pos)->Main != 0)
            mainGroup = groups.Current(pos)->ID;
    ASSERT_NE(mainGroup, 0);
    EXPECT_TRUE(AddClient(u"ABC0190M", IDC_BASE_MALE, 1990, mainGroup))
        << app->GetErrorMessage(TRUE).ToUtf8();
    EXPECT_TRUE(AddClient(u"ABD0285F", IDC_BASE_FEMALE, 1985, mainGroup))
        << app->GetErrorMessage(TRUE).ToUtf8();
    EXPECT_TRUE(AddClient(u"ABE1292M", IDC_BASE_MALE, 1992, mainGroup))
        << app->GetErrorMessage(TRUE).ToUtf8();
    EXPECT_FALSE(AddClient(u"ABC0190M", IDC_BASE_MALE, 1990, mainGroup));
    DiscardCard();
    EXPECT_EQ(Value("SELECT GROUP_CONCAT(cClientCode ORDER BY cClientCode) FROM " + In("clientdata") +
                    " WHERE bIsFolder=0"),
              "ABC0190M,ABD0285F,ABE1292M");
    const std::string client =
        Value("SELECT ROWID FROM " + In("clientdata") + " WHERE cClientCode='ABC0190M'");
    const std::string today = COleDateTime::GetCurrentTime().Format(u"%Y-%m-%d").ToUtf8();
    EXPECT_EQ(
        Value("SELECT GROUP_CONCAT(dDate) FROM " + In("clientdatachanges") + " WHERE nClientID=" + client),
        today);

    // The first client's card again, from the journal, with a dated risk entry.
    CJClients* journal = ViewOf<CJClients>(RUNTIME_CLASS(CJClients));
    ASSERT_NE(journal, nullptr);
    ASSERT_TRUE(Settle([&] { return journal->GetList().IMGetItemCount() >= 3; }));
    journal->GetList().IMSelectItemID(std::stol(client));
    journal->GetList().ProcessCommand(eaChangeRecord);
    Settle();
    auto* card = ActiveForm<CDClients>();
    ASSERT_NE(card, nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
    card->GetTabCtrl().SetCurSel(3);
    Settle();
    auto* risk = dynamic_cast<CDClientTabDyn*>(card->GetTabCtrl().GetTab(3));
    ASSERT_NE(risk, nullptr);
    risk->GetSelector().ProcessCommand(ID_MULTIPAGE_NEWDATA);
    Settle();
    CDClientTabDynDyn* entry = risk->GetCurrentDatedPage();
    ASSERT_NE(entry, nullptr);
    // A sex worker's partner: the buttons as the user clicks them.
    for (UINT nID : {6765u, 6769u, 6751u, 6753u, 6776u, 6819u})
        ClickButton(entry, nID);
    ClickButton(card, IDOK);
    EXPECT_EQ(ActiveForm<CDClients>(), nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
    EXPECT_EQ(Value("SELECT CONCAT_WS(',',dDate,nUseDirtySyr,nGivingUsed,nDesinfectionWay,nLastInjectWith,"
                    "nUsingCondom,nLastSexualPart) FROM " +
                    In("riskbehavior") + " WHERE nClientID=" + client),
              today + ",1,0,5,1,1,3");

    // A statement of today from the statement journal: the header chosen, syringes given to two
    // clients; saved, closed and opened again with every cell as it was typed.
    const long place =
        std::stol(Value("SELECT ROWID FROM " + In("dir") + " WHERE cString='ПОУ Центральный'"));
    const long worker = std::stol(Value("SELECT ROWID FROM " + In("dir") + " WHERE cString='Иванова Анна'"));
    const int syringe = std::stoi(Value("SELECT ROWID FROM " + In("dir") + " WHERE cString='Шприц 2 мл'"));
    const std::string second =
        Value("SELECT ROWID FROM " + In("clientdata") + " WHERE cClientCode='ABD0285F'");
    long project = 0;
    auto& projects = Language()->m_PrjList;
    for (POSITION pos = projects.InitScan(); project == 0 && projects.ScanNext(pos);)
        if (projects.Current(pos)->NoSQLMap == 0)
            project = projects.Current(pos)->ID;
    Command(5179);
    CJDiary* statements = DiaryList();
    ASSERT_NE(statements, nullptr);
    statements->ProcessCommand(eaAddRecord);
    Settle();
    auto* statement = ActiveForm<CDDiary>();
    ASSERT_NE(statement, nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
    dynamic_cast<CDateTimeEditCtrl*>(statement->GetDlgItem(IDC_DIARY_DATE))
        ->SetDate(COleDateTime::GetCurrentTime());
    Choose(statement, IDC_DIARY_PLACE, place);
    Choose(statement, IDC_DIARY_WORKER1, worker);
    Choose(statement, IDC_DIARY_PROJECT, project);
    statement->GetTabs().SetCurSel(0);
    auto* sheet = dynamic_cast<CDDiaryVisits*>(statement->GetTabs().GetTab(0));
    ASSERT_NE(sheet, nullptr);
    CxArray<int> items;
    items.Add(syringe);
    sheet->UpdateColumns(items);
    const int clientColumn = sheet->FindColumn(CDDiaryVisits::kClientKey);
    const int syringeColumn = sheet->FindColumn({syringe, -1});
    ASSERT_GE(syringeColumn, 0);
    sheet->GetGrid().LoadCell(0, clientColumn, CString::FromUtf8(client), nullptr);
    sheet->GetGrid().LoadCell(0, syringeColumn, u"10", nullptr);
    sheet->GetGrid().LoadCell(1, clientColumn, CString::FromUtf8(second), nullptr);
    sheet->GetGrid().LoadCell(1, syringeColumn, u"5", nullptr);
    const std::vector<std::string> typed = Cells(statement);
    ASSERT_EQ(typed.size(), 2u);
    ClickButton(statement, IDOK);
    EXPECT_EQ(ActiveForm<CDDiary>(), nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
    const std::string saved =
        Value("SELECT ROWID FROM " + In("dailyreport") + " WHERE bIsFolder=0 AND dDate='" + today + "'");
    ASSERT_NE(saved, "");
    EXPECT_EQ(Value("SELECT GROUP_CONCAT(CONCAT(nClientID,':',nItem,':',nCount) ORDER BY nClientID) FROM " +
                    In("dailyvisits") + " WHERE nReportID=" + saved),
              client + ":" + std::to_string(syringe) + ":10," + second + ":" + std::to_string(syringe) +
                  ":5");
    ASSERT_TRUE(Settle([&] { return statements->IMGetItemCount() >= 1; }));
    statement = OpenStatement(statements, saved);
    ASSERT_NE(statement, nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
    EXPECT_EQ(Cells(statement), typed);

    // The first client was also counselled and referred: the consultation chosen in the sheet's
    // material selection, its two cells of the client's row ticked; saved and opened again.
    const int consultation =
        std::stoi(Value("SELECT ROWID FROM " + In("dir") + " WHERE cString='Консультация психолога'"));
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::RunUntilIdle();
            CWnd* place = CWnd::FromHandle(ctx.hwnd)->GetDlgItem(IDC_SELMAT_LIST);
            auto* choice = place != nullptr
                               ? dynamic_cast<CxListSelOrder*>(CWnd::FromHandlePermanent(place->m_hWnd))
                               : nullptr;
            EXPECT_NE(choice, nullptr);
            if (choice != nullptr) {
                EXPECT_TRUE(ChooseEntry(*choice, static_cast<UINT>(consultation)));
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            return 0;
        });
    sheet = dynamic_cast<CDDiaryVisits*>(statement->GetTabs().GetTab(0));
    ASSERT_NE(sheet, nullptr);
    ClickButton(sheet, IDC_DIARY_SELECT_MATERIALS);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    const int referredColumn = sheet->FindColumn({consultation, 2});
    const int counselledColumn = sheet->FindColumn({consultation, 4});
    ASSERT_GE(referredColumn, 0);
    ASSERT_GE(counselledColumn, 0);
    sheet->GetGrid().LoadCell(0, referredColumn, u"1", nullptr);
    sheet->GetGrid().LoadCell(0, counselledColumn, u"1", nullptr);
    const std::vector<std::string> withConsultation = Cells(statement);
    ASSERT_EQ(withConsultation.size(), 2u);
    EXPECT_NE(withConsultation, typed);
    ClickButton(statement, IDOK);
    EXPECT_EQ(ActiveForm<CDDiary>(), nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
    EXPECT_EQ(
        Value("SELECT GROUP_CONCAT(CONCAT(nClientID,':',nItem,':',nCount) ORDER BY nClientID,nItem) FROM " +
              In("dailyvisits") + " WHERE nReportID=" + saved + " AND nItem=" + std::to_string(consultation)),
        client + ":" + std::to_string(consultation) + ":6");
    statement = OpenStatement(statements, saved);
    ASSERT_NE(statement, nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
    EXPECT_EQ(Cells(statement), withConsultation);
    statement->GetDocument()->SetModifiedFlag(FALSE);
    statement->GetParentFrame()->SendMessage(WM_CLOSE);
    Settle();

    // The materials report for the month: the 15 syringes in the total, their group and their type.
    // The consultations and referrals report: two outcomes of one person, the first client once
    // referred and once counselled.
    const std::string materials = BuildThisMonth<CRUslugiMaterialy_View>(6714, false);
    const std::string consultations = BuildThisMonth<CRReferAndCons_View>(6715, false);
    const std::string consulted = BuildThisMonth<CRReferAndCons_View>(6715, true);
    const struct {
        const std::string& page;
        const char* line;
        int count;
    } figures[] = {
        {materials, "Всего", 15},
        {materials, "Шприцы", 15},
        {materials, "Шприц 2мл", 15},
        {consultations, "Всего", 2},
        {consultations, "Консультация психолога, Направлен", 1},
        {consultations, "Консультация психолога, Проконсультирован", 1},
        {consulted, "Всего", 1},
        {consulted, "Консультация психолога, Направлен", 1},
        {consulted, "Консультация психолога, Проконсультирован", 1},
    };
    for (const auto& figure : figures)
        EXPECT_TRUE(std::regex_search(figure.page,
                                      std::regex(std::string("\\] ") + figure.line + "</a></td><td[^>]*>" +
                                                 std::to_string(figure.count) + "<")))
            << figure.line << "\n"
            << figure.page;

    // The coverage report for the month over a preset made in its editor ("Новая запись" from the
    // preset list): rows by sex; clients, contacts and syringes. Both clients of the statement came
    // once: he took 10 syringes, she 5.
    CRepBaseView* coverage = OpenPeriodReport<CRepBaseView>(6691);
    ASSERT_NE(coverage, nullptr);
    const CString preset = u"Охват за день";
    coverage->GetPresetList()->SetFocus();
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::RunUntilIdle();
            auto* editor = dynamic_cast<CRepPresetEdit2*>(CWnd::FromHandlePermanent(ctx.hwnd));
            if (editor == nullptr)
                return ADD_FAILURE(), IDCANCEL;
            ::SetDlgItemText(ctx.hwnd, IDC_REPPRESET_TITLE, preset);
            const auto page = [&](int n) {
                editor->GetTabCtrl().SetCurSel(n);
                platform::test::RunUntilIdle();
                return dynamic_cast<CRepPresetEditList*>(editor->GetTabCtrl().GetTab(n));
            };
            CRepPresetEditList* rows = page(0);
            CRepPresetEditList* columns = rows != nullptr ? page(1) : nullptr;
            if (columns == nullptr)
                return ADD_FAILURE(), IDCANCEL;
            EXPECT_TRUE(AddField(*rows, 20439));                      // sex
            for (int field : {20441, 20568, rfMaterialSum | 0x10002}) // clients, contacts, 2 ml syringes
                EXPECT_TRUE(AddField(*columns, field)) << field;
            SavePreset(editor);
            return 0;
        });
    Command(ID_PRESET_NEW);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    ASSERT_TRUE(coverage->GetPresetList()->SelectByName(preset));
    coverage->OnBuild();
    Settle();
    const CString covered(coverage->GetDocument()->m_html.GetString());
    using coveragesummary::SumLine;
    const std::vector<SumLine> lines = {
        {0, "Всего", {"2", "2", "15"}},
        {1, "Мужской", {"1", "1", "10"}},
        {1, "Женский", {"1", "1", "5"}},
    };
    EXPECT_EQ(coveragesummary::SummaryLines(covered), lines) << covered.ToUtf8();
    coverage->GetParentFrame()->DestroyWindow();
    Settle();

    // The visit summary for the month over a preset made in its editor ("Редактировать", then
    // "Новый" in the prepared reports): visits by sex, and each client's sex and first visit.
    CRepVisitsView* visits = OpenPeriodReport<CRepVisitsView>(6938);
    ASSERT_NE(visits, nullptr);
    auto* summary = dynamic_cast<CRepDoc*>(visits->GetDocument());
    ASSERT_NE(summary, nullptr);
    const CString visitPreset = u"Клиенты дня по полу";
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& sel) -> INT_PTR {
            platform::test::RunUntilIdle();
            platform::test::ScriptModal(
                platform::test::kModalDialog, [&](platform::test::ModalContext& edit) -> INT_PTR {
                    platform::test::RunUntilIdle();
                    auto* editor = dynamic_cast<CRepPresetEdit*>(CWnd::FromHandlePermanent(edit.hwnd));
                    if (editor == nullptr)
                        return ADD_FAILURE(), IDCANCEL;
                    ::SetDlgItemText(edit.hwnd, IDC_REPPRESET_TITLE, visitPreset);
                    const std::vector<UINT> fields[] = {{7347}, {7347, 5138}}; // sex; sex, first visit
                    for (int n = 0; n < 2; ++n) {
                        editor->GetTabCtrl().SetCurSel(n);
                        platform::test::RunUntilIdle();
                        auto* page = dynamic_cast<CRepPresetEditPage1*>(editor->GetTabCtrl().GetTab(n));
                        if (page == nullptr)
                            return ADD_FAILURE(), IDCANCEL;
                        ClickButton(page, IDC_REPPRESET_GENERATE);
                        for (UINT field : fields[n])
                            EXPECT_TRUE(ChooseEntry(page->GetList(), field)) << field;
                    }
                    SavePreset(editor);
                    return 0;
                });
            ::SendMessage(sel.hwnd, WM_COMMAND, ID_PRESET_NEW, 0);
            platform::test::RunUntilIdle();
            auto* dialog = dynamic_cast<CRepPresetSel*>(CWnd::FromHandlePermanent(sel.hwnd));
            if (dialog == nullptr || !dialog->GetList().SelectByName(visitPreset))
                return ADD_FAILURE(), IDCANCEL;
            ::SendMessage(sel.hwnd, WM_COMMAND, IDOK, 0);
            return 0;
        });
    EXPECT_EQ(summary->ProcessRepViewCommand(IDC_REPVIEW_EDIT, FALSE), 1);
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    visits->OnBuild();
    Settle();
    const std::string visitPage = CString(summary->m_html.GetString()).ToUtf8();
    // One visit of each client this month: both tables, the details and the summary by sex.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const std::string day = now.Format(u"%d.%m.%Y").ToUtf8();
    const std::string month = std::to_string(now.GetMonth()) + "." + std::to_string(now.GetYear());
    for (const std::string& part :
         {"<td class=\"Hnum\">" + month + "<sup>",
          "<tr><td class=\"Dd\">Мужской</td><td class=\"Dd\">" + day +
              "</td><td class=\"Dnum\">1</td></tr>"
              "<tr><td class=\"Dd\">Женский</td><td class=\"Dd\">" +
              day +
              "</td><td class=\"Dnum\">1</td></tr>"
              "<!--/rows 2--></table>",
          std::string("<tr><td class=\"Dd\">Мужской</td><td class=\"Dnum\">1</td></tr>"
                      "<tr><td class=\"Dd\">Женский</td><td class=\"Dnum\">1</td></tr></table>")})
        EXPECT_NE(visitPage.find(part), std::string::npos) << part << "\n" << visitPage;
    visits->GetParentFrame()->DestroyWindow();
    Settle();

    // A backup through its wizard: the start page, the summary, the run.
    std::filesystem::create_directories(profile.Native("copies"));
    BackupSettings backup;
    backup.set_BackupFolder(profile.Path(u"copies"));
    backup.set_OpenFolder(0);
    ASSERT_TRUE(backup.SaveToProfile());
    int backupResult = -1;
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::RunUntilIdle();
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0); // to the summary
            platform::test::RunUntilIdle();
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0); // run
            platform::test::RunUntilIdle();
            if (auto* wizard = dynamic_cast<CWizardDlg*>(CWnd::FromHandlePermanent(ctx.hwnd)))
                backupResult = wizard->GetResult();
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            return 0;
        });
    Command(5177);
    EXPECT_EQ(backupResult, 1);
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(profile.Native("copies")))
        copies.push_back(entry.path().filename().string());
    ASSERT_EQ(copies.size(), 1u);

    // A change after the backup: a fourth client.
    EXPECT_TRUE(AddClient(u"ABF0391M", IDC_BASE_MALE, 1991, mainGroup))
        << app->GetErrorMessage(TRUE).ToUtf8();
    const std::string countClients = "SELECT COUNT(*) FROM " + In("clientdata") + " WHERE bIsFolder=0";
    EXPECT_EQ(Value(countClients), "4");

    // The restore of that backup through its wizard takes the change back; the program would start
    // again afterwards.
    int restarts = 0;
    const auto restart = CSQLRestoreWizard::SetRestartFunction([&] { ++restarts; });
    int restoreResult = -1;
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::RunUntilIdle();
            auto* wizard = dynamic_cast<CSQLRestoreWizard*>(CWnd::FromHandlePermanent(ctx.hwnd));
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0); // to the file page
            platform::test::RunUntilIdle();
            if (auto* file = wizard != nullptr
                                 ? dynamic_cast<CRestoreSelectFileWizard*>(wizard->GetCurrentPage())
                                 : nullptr)
                file->GetPathEdit().SetWindowText(
                    profile.Path((u"copies\\" + CString::FromUtf8(copies[0])).GetString()));
            platform::test::RunUntilIdle();
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0); // to the summary
            platform::test::RunUntilIdle();
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0); // run
            platform::test::RunUntilIdle();
            if (wizard != nullptr)
                restoreResult = wizard->GetResult();
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            return 0;
        });
    for (int i = 0; i < 3; ++i)
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [](platform::test::ModalContext&) -> INT_PTR { return IDYES; });
    Command(5193);
    platform::test::ClearModalScripts();
    CSQLRestoreWizard::SetRestartFunction(restart);
    EXPECT_EQ(restoreResult, 1);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(Value(countClients), "3");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM " + In("clientdata") + " WHERE cClientCode='ABF0391M'"), "0");

    // A package exported by this organisation, through its wizard. (Its own organisation's row is
    // written here: the information page is tested with the organisations list.)
    setenv("TANDOR2_EXCHANGE_KEY", profile.Native("exchange.key").c_str(), 1);
    std::filesystem::create_directories(profile.Native("packages"));
    ExportSettings exported;
    exported.set_BackupFolder(profile.Path(u"packages"));
    exported.set_OpenFolder(0);
    ASSERT_TRUE(exported.SaveToProfile());
    Exec("REPLACE INTO " + In("orginf") + " (ROWID,cOrgID,cOrgName) VALUES (0,'ORG-A','ПОУ города')");
    int exportResult = -1;
    platform::test::ScriptModal(platform::test::kModalDialog,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    platform::test::RunUntilIdle();
                                    exportResult = RunWizard(ctx.hwnd);
                                    return 0;
                                });
    std::string box;
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    box = CString(ctx.text).ToUtf8();
                                    return IDOK;
                                });
    Command(5191);
    platform::test::ClearModalScripts();
    EXPECT_EQ(box, "");
    EXPECT_EQ(exportResult, 1) << app->GetErrorMessage(TRUE).ToUtf8();
    std::vector<std::string> packages;
    for (const auto& entry : std::filesystem::directory_iterator(profile.Native("packages")))
        packages.push_back(entry.path().filename().string());
    ASSERT_EQ(packages.size(), 1u);
    EXPECT_NE(packages[0].find("ORG-A"), std::string::npos) << packages[0];

    // The statement again from its journal: a comment typed past its column stops at the column's
    // length and is stored whole; the second client's visit removed by marking its row in the left
    // area and pressing Del, the totals right at once.
    Command(5179);
    statements = DiaryList();
    ASSERT_NE(statements, nullptr);
    ASSERT_TRUE(Settle([&] { return statements->IMGetItemCount() >= 1; }));
    // The "Окно" menu opened three times, a window opened or brought up between the openings:
    // its four commands, one separator and one line a window, no empty line added.
    {
        HMENU bar = ::GetMenu(app->m_pMainWnd->m_hWnd);
        HMENU window = nullptr;
        int position = -1;
        for (int i = 0; bar != nullptr && window == nullptr && i < ::GetMenuItemCount(bar); ++i)
            if (HMENU sub = ::GetSubMenu(bar, i); sub != nullptr && ::GetMenuItemID(sub, 0) == 57650) {
                window = sub;
                position = i;
            }
        ASSERT_NE(window, nullptr);
        for (UINT nCommand : {5180u, 5093u, 5179u}) {
            app->m_pMainWnd->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(window),
                                         MAKELPARAM(position, 0));
            Settle();
            int separators = 0, windows = 0;
            for (int i = 0; i < ::GetMenuItemCount(window); ++i) {
                separators +=
                    (::GetMenuState(window, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0 ? 1 : 0;
                windows +=
                    ::GetMenuItemID(window, i) >= 0xFF00 && ::GetMenuItemID(window, i) != 0xFFFFFFFF ? 1 : 0;
            }
            EXPECT_EQ(separators, 1) << nCommand;
            EXPECT_GE(windows, 1) << nCommand;
            EXPECT_EQ(::GetMenuItemCount(window), 4 + 1 + windows) << nCommand;
            Command(nCommand);
        }
    }
    statements = DiaryList();
    ASSERT_NE(statements, nullptr);
    statement = OpenStatement(statements, saved);
    ASSERT_NE(statement, nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
    const CString longComment(u"Выдача у вокзала: пришли вдвоём, второй ушёл без консультации и без шприцев");
    ASSERT_GT(longComment.GetLength(), 50);
    TypeInto(statement, IDC_DIARY_COMMENT, longComment.GetString());
    CString comment;
    statement->GetDlgItemText(IDC_DIARY_COMMENT, comment);
    EXPECT_EQ(comment, longComment.Left(50));
    statement->GetTabs().SetCurSel(0);
    Settle();
    sheet = dynamic_cast<CDDiaryVisits*>(statement->GetTabs().GetTab(0));
    ASSERT_NE(sheet, nullptr);
    auto& grid = sheet->GetGrid();
    const int shownSyringes = sheet->FindColumn({syringe, -1});
    ASSERT_GE(shownSyringes, 0);
    EXPECT_EQ(grid.GetTotal(shownSyringes), 15);
    int secondRow = -1;
    for (int row = 0; row < grid.IMGetItemCount() && secondRow < 0; ++row) {
        CxString text;
        grid.SaveCell(row, sheet->FindColumn(CDDiaryVisits::kClientKey), text, nullptr);
        if (text.ToUtf8() == second)
            secondRow = row;
    }
    ASSERT_GE(secondRow, 0);
    // Escape with a cell editor open cancels the edit and never reaches the form.
    const int firstRow = secondRow == 0 ? 1 : 0;
    grid.SelectItem(shownSyringes, firstRow);
    grid.SetFocus();
    Settle();
    platform::test::TypeText(u"3");
    platform::test::RunUntilIdle();
    EXPECT_TRUE(grid.isEditActive());
    platform::test::PressKey(VK_ESCAPE);
    Settle();
    EXPECT_FALSE(grid.isEditActive());
    EXPECT_EQ(ActiveForm<CDDiary>(), statement);
    CxString kept;
    grid.SaveCell(firstRow, shownSyringes, kept, nullptr);
    EXPECT_EQ(kept.ToUtf8(), "10");
    grid.RemoveSelection();
    grid.AddSelectedRect(CRect(0, secondRow, 0x7FFFFFFF, secondRow + 1));
    grid.SetFocus();
    Settle();
    platform::test::PressKey(VK_DELETE);
    platform::test::RunUntilIdle();
    EXPECT_EQ(grid.GetTotal(shownSyringes), 10);
    ClickButton(statement, IDOK);
    EXPECT_EQ(ActiveForm<CDDiary>(), nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
    EXPECT_EQ(Value("SELECT cComment FROM " + In("dailyreport") + " WHERE ROWID=" + saved),
              longComment.Left(50).ToUtf8());
    EXPECT_EQ(Value("SELECT GROUP_CONCAT(DISTINCT nClientID) FROM " + In("dailyvisits") +
                    " WHERE nReportID=" + saved),
              client);

    // A statement of a closed month opened to change: the message says why, the form is read-only
    // and its sheet refuses a typed cell.
    Exec("UPDATE " + In("dailyreport") + " SET dDate='2019-01-10' WHERE ROWID=" + saved);
    statement = OpenStatement(statements, saved);
    ASSERT_NE(statement, nullptr) << app->GetErrorMessage(TRUE).ToUtf8();
    Settle();
    EXPECT_TRUE(statement->isReadOnly());
    const std::string said =
        app->GetToolTip()->GetShownText().ToUtf8() + app->GetErrorMessage(FALSE).ToUtf8();
    EXPECT_NE(said.find("Дата выходит за рамки открытого периода"), std::string::npos) << said;
    EXPECT_FALSE(statement->GetDlgItem(IDOK)->IsWindowEnabled());
    statement->GetTabs().SetCurSel(0);
    Settle();
    sheet = dynamic_cast<CDDiaryVisits*>(statement->GetTabs().GetTab(0));
    ASSERT_NE(sheet, nullptr);
    const int closedSyringes = sheet->FindColumn({syringe, -1});
    ASSERT_GE(closedSyringes, 0);
    sheet->GetGrid().SelectItem(closedSyringes, 0);
    sheet->GetGrid().SetFocus();
    Settle();
    platform::test::TypeText(u"7");
    platform::test::PressKey(VK_RETURN);
    Settle();
    CxString cell;
    sheet->GetGrid().SaveCell(0, closedSyringes, cell, nullptr);
    EXPECT_EQ(cell.ToUtf8(), "10");
    // Enter on the last row walks to the end and adds no row there.
    CGridCtrl& closedGrid = sheet->GetGrid();
    const int nClosedRows = closedGrid.GetItemCount();
    closedGrid.SelectItem(closedSyringes, nClosedRows - 1);
    closedGrid.SetFocus();
    for (int i = 0; i < closedGrid.GetColumnsCount() + 2; ++i)
        platform::test::PressKey(VK_RETURN);
    Settle();
    EXPECT_EQ(closedGrid.GetItemCount(), nClosedRows);
    // The header and the new-sheet button take nothing either, and are greyed.
    for (UINT nID : {IDC_DIARY_DATE, IDC_DIARY_PLACE, IDC_DIARY_WORKER1, IDC_DIARY_WORKER2, IDC_DIARY_WORKER3,
                     IDC_DIARY_PROJECT, IDC_DIARY_COMMENT, IDC_DIARY_ADDPAGE})
        EXPECT_FALSE(statement->GetDlgItem(static_cast<int>(nID))->IsWindowEnabled()) << nID;
    EXPECT_EQ(statement->IsModified(), 0);
    statement->GetParentFrame()->SendMessage(WM_CLOSE);
    Settle();
    EXPECT_EQ(ActiveForm<CDDiary>(), nullptr);

    // The package imported into a second database of another organisation by the program started
    // anew, in a process of its own: this process's modal loops end at once after its first main
    // window has gone.
    const testsupport::ChildTestResult imported =
        testsupport::RunChildTest("DayOfWorkImport.DISABLED_ImportsThePackageIntoASecondDatabase",
                                  {"PELMAR_DAY_PACKAGE=" + profile.Native("packages/" + packages[0])}, 150);
    // A child that was killed could not drop its databases.
    for (const auto& row :
         Query("SHOW DATABASES LIKE 'pelmar\\_test\\_" + std::to_string(imported.pid) + "\\_%'"))
        Exec("DROP DATABASE IF EXISTS `" + row[0].value_or("") + "`");
    EXPECT_TRUE(imported.passed) << imported.output;
    // Passed, not skipped.
    EXPECT_NE(imported.output.find("[       OK ] DayOfWorkImport."), std::string::npos) << imported.output;
}

// The receiving organisation's program, run by the test above: a new database of the sample
// deployment with another organisation code, the directories window and the client and statement
// journals open, the package imported through the menu's command and its wizard.
class DayOfWorkImport : public DayOfWorkTest {
protected:
    // Every shown cell of the list: its rows, each the texts of its columns.
    static std::vector<std::vector<std::string>> Shown(CxSQLListCtrl& list) {
        std::vector<std::vector<std::string>> rows;
        for (int row = 0; row < list.IMGetItemCount(); ++row) {
            std::vector<std::string> cells;
            for (int column = 0; column < list.GetColumnsCount(); ++column) {
                CxString text;
                list.IMGetItemText(row, column, text);
                cells.push_back(text.ToUtf8());
            }
            rows.push_back(std::move(cells));
        }
        return rows;
    }
    static bool Shows(CxSQLListCtrl& list, const std::string& text) {
        for (const auto& row : Shown(list))
            for (const auto& cell : row)
                if (cell == text)
                    return true;
        return false;
    }
    static std::string Line(const std::vector<std::string>& row) {
        std::string line;
        for (const auto& cell : row)
            line += cell + "|";
        return line;
    }
};

TEST_F(DayOfWorkImport, DISABLED_ImportsThePackageIntoASecondDatabase) {
    const char* package = std::getenv("PELMAR_DAY_PACKAGE");
    if (package == nullptr || IsSkipped())
        GTEST_SKIP() << "run by DayOfWorkTest.FromANewDatabaseToAPackage";
    Start();
    if (HasFatalFailure())
        return;
    Exec("REPLACE INTO " + In("orginf") + " (ROWID,cOrgID,cOrgName) VALUES (0,'ORG-B','ПОУ области')");

    // The lists a user has open: the directories window's tabs (each shown once), the client and
    // the statement journals.
    Command(5093);
    struct Tab {
        CRuntimeClass* pClass;
        std::vector<std::string> names;
        CJDirectoriesTab* list = nullptr;
    } tabs[] = {{RUNTIME_CLASS(CJDirectoriesTab_Mat), {"Шприц 2 мл", "Консультация психолога"}},
                {RUNTIME_CLASS(CJDirectoriesTab_Posh), {"ПОУ Центральный"}},
                {RUNTIME_CLASS(CJDirectoriesTab_Soc), {"Иванова Анна"}}};
    for (Tab& tab : tabs) {
        tab.list = DirectoryTab(tab.pClass);
        ASSERT_NE(tab.list, nullptr);
        for (const std::string& name : tab.names)
            EXPECT_FALSE(Shows(*tab.list, name)) << name;
    }
    Command(5180);
    CJClients* clients = ViewOf<CJClients>(RUNTIME_CLASS(CJClients));
    ASSERT_NE(clients, nullptr);
    Command(5179);
    CJDiary* statements = DiaryList();
    ASSERT_NE(statements, nullptr);
    Settle();
    EXPECT_EQ(clients->GetList().IMGetItemCount(), 0);
    EXPECT_EQ(statements->IMGetItemCount(), 0);

    // The import: the package's path typed on the start page, the default button to the summary
    // and the run; the sender's new key confirmed.
    int result = -1;
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::RunUntilIdle();
            auto* wizard = dynamic_cast<CSQLImportWizard*>(CWnd::FromHandlePermanent(ctx.hwnd));
            auto* start =
                wizard != nullptr ? dynamic_cast<CSQLImportStartPage*>(wizard->GetCurrentPage()) : nullptr;
            if (start == nullptr) {
                ADD_FAILURE() << "no import wizard";
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                return 0;
            }
            TypeInto(start, IDC_RESTORE_PATH, CString::FromUtf8(package));
            result = RunWizard(ctx.hwnd);
            return 0;
        });
    std::vector<std::string> questions;
    for (int i = 0; i < 3; ++i)
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                        questions.push_back(CString(ctx.text).ToUtf8());
                                        return IDYES;
                                    });
    Command(5192);
    platform::test::ClearModalScripts();
    ASSERT_EQ(result, 1) << app->GetErrorMessage(TRUE).ToUtf8();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Это первый пакет организации ORG-A"), std::string::npos) << questions[0];

    // The package's rows are here, under the sender's number, their names and codes suffixed.
    const std::string region = Value("SELECT ROWID FROM " + In("orginf") + " WHERE cOrgID='ORG-A'");
    ASSERT_NE(region, "");
    const std::string theirs = " WHERE nRegionDataID=" + region;
    EXPECT_EQ(Value("SELECT GROUP_CONCAT(CONCAT(nDirType,':',SUBSTRING_INDEX(cString,'`',1)) ORDER BY "
                    "nDirType,cString) FROM " +
                    In("dir") + theirs + " AND bIsFolder=0 AND cString LIKE '%`%'"),
              "1:ПОУ Центральный,2:Иванова Анна,3:Консультация психолога,3:Шприц 2 мл");
    EXPECT_EQ(Value("SELECT GROUP_CONCAT(SUBSTRING_INDEX(cClientCode,'`',1) ORDER BY cClientCode) FROM " +
                    In("clientdata") + theirs + " AND bIsFolder=0 AND cClientCode LIKE '%`%'"),
              "ABC0190M,ABD0285F,ABE1292M");
    const std::string today = COleDateTime::GetCurrentTime().Format(u"%Y-%m-%d").ToUtf8();
    EXPECT_EQ(Value("SELECT "
                    "GROUP_CONCAT(CONCAT(SUBSTRING_INDEX(c.cClientCode,'`',1),':',SUBSTRING_INDEX(d.cString,'"
                    "`',1),':',"
                    "v.nCount) ORDER BY c.cClientCode,d.cString) FROM " +
                    In("dailyreport") + " r JOIN " + In("dailyvisits") + " v ON v.nReportID=r.ROWID JOIN " +
                    In("clientdata") + " c ON c.ROWID=v.nClientID JOIN " + In("dir") +
                    " d ON d.ROWID=v.nItem WHERE r.bIsFolder=0 AND r.nRegionDataID=" + region +
                    " AND r.dDate='" + today + "'"),
              "ABC0190M:Консультация психолога:6,ABC0190M:Шприц 2 мл:10,ABD0285F:Шприц 2 мл:5");

    // Every open list reloaded by itself and shows them as their sender typed them: no suffix in
    // any cell.
    for (Tab& tab : tabs)
        for (const std::string& name : tab.names)
            EXPECT_TRUE(Settle([&] { return Shows(*tab.list, name); })) << name;
    for (const char* code : {"ABC0190M", "ABD0285F", "ABE1292M"})
        EXPECT_TRUE(Settle([&] { return Shows(clients->GetList(), code); })) << code;
    EXPECT_TRUE(Settle([&] { return Shows(*statements, "ПОУ Центральный"); }));
    std::vector<CxSQLListCtrl*> lists{&clients->GetList(), statements};
    for (Tab& tab : tabs)
        lists.push_back(tab.list);
    for (CxSQLListCtrl* list : lists)
        for (const auto& row : Shown(*list))
            EXPECT_EQ(Line(row).find('`'), std::string::npos) << Line(row);
}

} // namespace
