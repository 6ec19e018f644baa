// The merge of organisations and the removal of one organisation's data over the register's tables
// and tables of any name: what each changes, that a failure anywhere leaves every table as it was,
// and that neither runs without the right and the user's Yes.

#include "tandor2/orgs/CClosePeriodWizard.h"
#include "tandor2/orgs/CMergeOrgsWizard.h"
#include "tandor2/orgs/CRemoveOrgWizard.h"
#include "tandor2/orgs/OrgDataRuns.h"

#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/resources/WizardDialogs.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/tandor2/journals/JournalsFixture.h"
#include "tests/support/ControlLayout.h"

#include <map>

namespace {

using namespace journalstest;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class OrgDataWizardsTest : public JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        CreateDeclared("orginfo");
        Run(u"INSERT INTO orginf (ROWID,cOrgID,cOrgName) VALUES (0,'OWN','Своя'),(3,'SUB-3','Третья'),"
            u"(4,'<S&4>','Четвёртая')");
        Run(u"INSERT INTO clientdata (ROWID,cClientCode,cOClientCode,nRegionDataID,bIsFolder,nGroupID) "
            u"VALUES "
            u"(1,'A1','',0,0,0),(2,'B1`3','X`3',3,0,0),(3,'C1`4','',4,0,0),(4,'D1','Y',3,0,0)");
        Run(u"INSERT INTO dir (ROWID,nGroupID,bIsFolder,cString,nDirType,bHidden,nRegionDataID,nTown) VALUES "
            u"(1,0,0,'Вокзал`3',1,0,3,0),(2,0,0,'Рынок',1,0,0,0),(3,0,0,'Порт`4',1,0,4,0)");
        Run(u"INSERT INTO dailyreport (ROWID,dDate,bIsFolder,nRegionDataID) VALUES (1,'2024-03-01',0,0),"
            u"(2,'2024-03-02',0,3),(3,'2024-03-03',0,4)");
        Run(u"INSERT INTO orginfo (nRecordID,cParameter,nRegionDataID) VALUES (1,'a',3),(2,'b',4)");
        // A name that needs quoting, the column spelled in capitals.
        Run(u"CREATE TABLE `odd name``x` (id INT, NREGIONDATAID INT) ENGINE=InnoDB");
        Run(u"INSERT INTO `odd name``x` VALUES (1,0),(2,3),(3,4)");
        Run(u"CREATE TABLE plain (id INT) ENGINE=InnoDB");
        Run(u"INSERT INTO plain VALUES (3),(4)");
        // A report cache table: a rollback would not undo it, so the runs leave it out and drop it after.
        Run(u"CREATE TABLE _cache_test (nRegionDataID INT) ENGINE=MyISAM");
        Run(u"INSERT INTO _cache_test VALUES (0),(3),(4)");
        app.WriteAllUsersString(u"Backup", u"dLastBackup", u"2026-12-01");
        app.WriteAllUsersString(u"Backup", u"nLastFromBackup", u"0");
    }
    void TearDown() override {
        GetAccessManager()->SetAllowAll(TRUE);
        JournalsFixture::TearDown();
    }

    // Every table (cache tables included) with its checksum; views hold no rows of their own.
    std::map<std::string, std::string> Snapshot() {
        std::map<std::string, std::string> out;
        for (const auto& row : Run(u"SHOW FULL TABLES WHERE Table_type='BASE TABLE'")) {
            const CString name = CString::FromUtf8(row[0].value_or(""));
            CString quoted = name;
            quoted.Replace(u"`", u"``");
            const auto sum = Run(u"CHECKSUM TABLE `" + quoted + u"`");
            out[name.ToUtf8()] = sum.empty() ? "?" : sum[0][1].value_or("NULL");
        }
        return out;
    }
    std::string Column(const CString& sql) {
        std::string out;
        bool first = true;
        for (const auto& row : Run(sql)) {
            out += (first ? "" : ",") + row[0].value_or("NULL");
            first = false;
        }
        return out;
    }
    // Answers the confirmation and records it; a refusal box is recorded as well.
    void Answer(INT_PTR answer) {
        ScriptModal(kModalMessageBox, [this, answer](ModalContext& ctx) -> INT_PTR {
            boxes.push_back(CString(ctx.text).ToUtf8());
            boxFlags.push_back(ctx.flags);
            return (ctx.flags & MB_YESNO) == MB_YESNO ? answer : IDOK;
        });
    }
    int RunWizard(CSimpleWizardDialog& wizard, const char* picture = nullptr) {
        EXPECT_TRUE(wizard.Create(IDD_WIZARD, nullptr));
        wizard.ShowWindow(SW_SHOW);
        platform::test::RunUntilIdle();
        if (picture != nullptr) {
            ExpectDrawnWindowSound(wizard.m_hWnd);
            EXPECT_TRUE(
                platform::SaveTopLevelWindowPng(wizard.m_hWnd, (OutputFolder() / picture).string().c_str()));
        }
        wizard.SendMessage(WM_COMMAND, IDOK, 0);
        platform::test::RunUntilIdle();
        const int result = wizard.GetResult();
        if (wizard.GetProcessor() != nullptr)
            history = wizard.GetProcessor()->GetHistory().ToUtf8();
        wizard.DestroyWindow();
        platform::test::ClearModalScripts();
        return result;
    }

    std::vector<std::string> boxes;
    std::vector<UINT> boxFlags;
    std::string history;
};

TEST_F(OrgDataWizardsTest, MergeCutsTheSuffixesAndMakesEveryRowTheOwnOrganisations) {
    if (!IsOpen())
        GTEST_SKIP();
    Answer(IDYES);
    CMergeOrgsWizard wizard;
    EXPECT_EQ(RunWizard(wizard, "tandor2-merge-orgs-summary.png"), 1) << history;
    ASSERT_EQ(boxes.size(), 1u);
    // The question names the last backup and has No as its default.
    EXPECT_NE(boxes[0].find("Последняя резервная копия: 01.12.2026"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxFlags[0] & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2));
    EXPECT_EQ(Column(u"SELECT cClientCode FROM clientdata ORDER BY ROWID"), "A1,B1,C1,D1");
    EXPECT_EQ(Column(u"SELECT cOClientCode FROM clientdata ORDER BY ROWID"), ",X,,Y");
    EXPECT_EQ(Column(u"SELECT cString FROM dir ORDER BY ROWID"), "Вокзал,Рынок,Порт");
    for (const char16_t* table : {u"clientdata", u"dir", u"dailyreport", u"`odd name``x`"})
        EXPECT_EQ(Column(CString(u"SELECT DISTINCT nRegionDataID FROM ") + table), "0")
            << CString(table).ToUtf8();
    // orginfo keeps its organisations; the rest of orginf is not touched.
    EXPECT_EQ(Column(u"SELECT nRegionDataID FROM orginfo ORDER BY ROWID"), "3,4");
    EXPECT_EQ(Column(u"SELECT ROWID FROM orginf ORDER BY ROWID"), "0,3,4");
    // The cache table was not rewritten; it is gone after the commit.
    EXPECT_EQ(Column(u"SHOW TABLES LIKE '\\_cache%'"), "");
    EXPECT_NE(history.find("Успешно объединено"), std::string::npos) << history;
}

TEST_F(OrgDataWizardsTest, AFailingMergeOrRemovalLeavesEveryTableAsItWas) {
    if (!IsOpen())
        GTEST_SKIP();
    const struct {
        const char* name;
        bool merge;
        const char16_t* setup; // null: a view over a table that is gone
        const char* why;       // in the log
    } cases[] = {
        // Two organisations share a client code before the backquote: the unique key refuses the cut.
        {"same code", true,
         u"INSERT INTO clientdata (ROWID,cClientCode,nRegionDataID,bIsFolder,nGroupID) VALUES "
         u"(5,'B1`4',4,0,0)",
         "Duplicate"},
        // The last table in the walk refuses to change.
        {"merge trigger", true,
         u"CREATE TRIGGER zz_refuse BEFORE UPDATE ON zz_last FOR EACH ROW "
         u"SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'",
         "refused"},
        {"remove trigger", false,
         u"CREATE TRIGGER zz_refuse BEFORE DELETE ON zz_last FOR EACH ROW "
         u"SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='refused'",
         "Ошибка обработки таблицы: refused"},
        // A table that cannot be read fails the run instead of being skipped.
        {"unreadable", false, nullptr, "Ошибка чтения таблицы zz_view. Удаление отменено"},
        {"unreadable merge", true, nullptr, "Ошибка чтения таблицы zz_view"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(u"DROP VIEW IF EXISTS zz_view");
        Run(u"DROP TABLE IF EXISTS zz_last");
        Run(u"CREATE TABLE zz_last (nRegionDataID INT) ENGINE=InnoDB");
        Run(u"INSERT INTO zz_last VALUES (3),(4)");
        if (c.setup != nullptr) {
            Run(c.setup);
        } else {
            Run(u"CREATE TABLE zz_gone (id INT)");
            Run(u"CREATE VIEW zz_view AS SELECT id FROM zz_gone");
            Run(u"DROP TABLE zz_gone");
        }
        const auto before = Snapshot();
        Answer(IDYES);
        int result;
        if (c.merge) {
            CMergeOrgsWizard wizard;
            result = RunWizard(wizard);
        } else {
            CRemoveOrgWizard wizard(3, u"SUB-3");
            result = RunWizard(wizard);
        }
        EXPECT_EQ(result, 0) << history;
        EXPECT_NE(history.find(c.why), std::string::npos) << history;
        EXPECT_EQ(Snapshot(), before);
        Run(u"DELETE FROM clientdata WHERE ROWID=5");
    }
}

TEST_F(OrgDataWizardsTest, RemovalDeletesTheOrganisationsRowsWhateverTheTableOrLetterCase) {
    if (!IsOpen())
        GTEST_SKIP();
    Answer(IDYES);
    CRemoveOrgWizard wizard(3, u"SUB-3");
    EXPECT_EQ(RunWizard(wizard), 1) << history;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("«SUB-3»"), std::string::npos) << boxes[0];
    EXPECT_EQ(boxFlags[0] & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2));
    EXPECT_EQ(Column(u"SELECT ROWID FROM clientdata ORDER BY ROWID"), "1,3");
    EXPECT_EQ(Column(u"SELECT ROWID FROM dir ORDER BY ROWID"), "2,3");
    EXPECT_EQ(Column(u"SELECT ROWID FROM dailyreport ORDER BY ROWID"), "1,3");
    EXPECT_EQ(Column(u"SELECT nRegionDataID FROM orginfo ORDER BY ROWID"), "4");
    EXPECT_EQ(Column(u"SELECT id FROM `odd name``x` ORDER BY id"), "1,3");
    // orginf by its ROWID; a table without the column keeps every row.
    EXPECT_EQ(Column(u"SELECT ROWID FROM orginf ORDER BY ROWID"), "0,4");
    EXPECT_EQ(Column(u"SELECT id FROM plain ORDER BY id"), "3,4");
    EXPECT_EQ(Column(u"SHOW TABLES LIKE '\\_cache%'"), "");
    EXPECT_NE(history.find("Обработка таблицы odd name`x... Обработано"), std::string::npos) << history;
}

TEST_F(OrgDataWizardsTest, NoOrAMissingRightRunsNothing) {
    if (!IsOpen())
        GTEST_SKIP();
    const struct {
        const char* name;
        bool merge;
        bool allowed;
        size_t boxes;
        const char* firstBox;
    } cases[] = {
        {"merge, No", true, true, 1, "Объединить все организации"},
        // The code came in a package: the box (HTML) shows it as text.
        {"remove, No", false, true, 1, "Удалить все данные организации «&lt;S&amp;4&gt;»"},
        {"merge, no right", true, false, 1, "Нет права на операцию «Объединение организаций»"},
        {"remove, no right", false, false, 1, "Нет права на операцию «Удаление организации»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAccessManager* manager = GetAccessManager();
        manager->ClearRights();
        manager->SetAllowAll(TRUE);
        if (!c.allowed) {
            // Other rights of the object are held: only the run's own counts.
            manager->RegisterRight(accOrgData, c.merge ? accRightRemoveOrg : accRightMergeOrgs);
            manager->DisableAllowAll();
        }
        const auto before = Snapshot();
        boxes.clear();
        Answer(IDNO);
        if (c.merge) {
            CMergeOrgsWizard wizard;
            EXPECT_EQ(RunWizard(wizard), 0);
        } else {
            CRemoveOrgWizard wizard(4, u"<S&4>");
            EXPECT_EQ(RunWizard(wizard), 0);
        }
        ASSERT_EQ(boxes.size(), c.boxes);
        EXPECT_EQ(boxes[0].rfind(c.firstBox, 0), 0u) << boxes[0];
        EXPECT_EQ(Snapshot(), before);
    }
    // The closing wizard asks for its own right before its run.
    boxes.clear();
    Answer(IDOK);
    CClosePeriodWizard closing(3);
    EXPECT_EQ(closing.OnBeforeProcessStart(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Нет права на операцию «Закрытие периода»");
}

TEST_F(OrgDataWizardsTest, TheSummariesEscapeTheCodeAndNameTheLastBackup) {
    if (!IsOpen())
        GTEST_SKIP();
    CRemoveOrgWizard remove(4, u"<S&4>");
    const std::string summary = remove.GetSummary(nullptr).ToUtf8();
    EXPECT_NE(summary.find("<u>«&lt;S&amp;4&gt;»</u>"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("<S&4>"), std::string::npos) << summary;
    CRemoveOrgWizard linked(4, u"<a href='command:1'>S</a>");
    const std::string withLink = linked.GetSummary(nullptr).ToUtf8();
    EXPECT_NE(withLink.find("«&lt;a href='command:1'&gt;S&lt;/a&gt;»"), std::string::npos) << withLink;
    EXPECT_EQ(withLink.find("<a "), std::string::npos) << withLink;
    EXPECT_TRUE(remove.Create(IDD_WIZARD, nullptr));
    remove.ShowWindow(SW_SHOW);
    platform::test::RunUntilIdle();
    ExpectDrawnWindowSound(remove.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        remove.m_hWnd, (OutputFolder() / "tandor2-remove-org-summary.png").string().c_str()));
    remove.DestroyWindow();

    // The stored date is the backup's only while no day of work has been counted after it.
    const struct {
        const char16_t* date;
        const char16_t* days;
        const char* text;
    } cases[] = {
        {u"2026-12-01", u"0", "Последняя резервная копия: 01.12.2026"},
        {u"2026-12-05", u"3", "Дата последней резервной копии не известна; дней работы после неё: 3"},
        {u"", u"", "Дата последней резервной копии не известна"},
        {u"garbage", u"0", "Дата последней резервной копии не известна"},
    };
    for (const auto& c : cases) {
        app.WriteAllUsersString(u"Backup", u"dLastBackup", c.date);
        app.WriteAllUsersString(u"Backup", u"nLastFromBackup", c.days);
        EXPECT_EQ(LastBackupText().ToUtf8(), c.text) << CString(c.date).ToUtf8();
    }
}

} // namespace
