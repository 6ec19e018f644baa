// The trainings report, the trainings-held form and the client visit form over a small set of
// trainings: T1 (1 January 2011, 12 hours, 10 listeners, clients c1 and c2 and staff s1, a funding
// source of project 1, organisation 0) and T2 (31 January, 4 hours, 3 listeners, another audience,
// client c1, a source of no project, organisation 1); T3 on 1 February.

#include "tandor2/reports/CRTrainigs.h"
#include "tandor2/reports/CRepClientInfo.h"
#include "tandor2/reports/CRepTrainings.h"

#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "platform/base/fs/PathMap.h"
#include "platform/web/FakeEngine.h"
#include "platform/win/gdi/DrawnText.h"
#include "platform/web/EnginePicture.h"
#include "platform/web/WebEngine.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/shell/Configuration.h"
#include "tests/support/ControlLayout.h"
#include "tests/tandor2/journals/JournalsFixture.h"
#include "tests/tandor2/reports/TreeButtonsCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace trainingsreportstest {

using namespace journalstest;

// The rows of a page's tables, each as its cells' texts (tags dropped) joined by "|".
std::vector<std::string> Rows(const CString& page) {
    // Plain text search is enough for the pages tested here. A row without <td> cells still adds
    // an empty string, so positions in the result match the rows of the page.
    std::vector<std::string> rows;
    const std::string html = page.ToUtf8();
    for (size_t tr = html.find("<tr"); tr != std::string::npos; tr = html.find("<tr", tr + 3)) {
        const size_t end = html.find("</tr>", tr);
        const std::string row = html.substr(tr, end - tr);
        std::string cells;
        for (size_t td = row.find("<td"); td != std::string::npos; td = row.find("<td", td + 3)) {
            const size_t close = row.find("</td>", td);
            // The cell's text starts after the ">" of its opening tag, so attributes such as x:num
            // do not get into the result.
            std::string cell = row.substr(row.find('>', td) + 1, close - row.find('>', td) - 1);
            std::string text;
            // Only tags are dropped and entities stay as written, which is why the expected rows
            // contain "&amp;" and "&lt;" where the title has "&" and "<".
            bool inTag = false;
            for (char c : cell) {
                if (c == '<')
                    inTag = true;
                else if (c == '>')
                    inTag = false;
                else if (!inTag)
                    text += c;
            }
            // The bar is left out only before the first <td>. Testing for empty text alone would
            // lose an empty first cell: "" and "a" have to give "|a", not "a".
            cells += (cells.empty() && td == row.find("<td") ? "" : "|") + text;
        }
        rows.push_back(cells);
    }
    return rows;
}

// Adds the trainings, their directories and a small configuration to the journals' fixture, and
// gives the tests helpers that drive the forms through commands and clicks. Pages are read from
// fake engines unless a derived class asks for the real one.
class TrainingsReportsTest : public JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        // The engines are replaced before a test opens its first report window, so the views made
        // later get fakes.
        if (!realEngine)
            platform::web::UseFakeEngines();
        for (const char* table : {"traininglist", "trainingssubdata", "strtoid", "towns"})
            CreateDeclared(table);
        app.EmptyConfig();
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_NE(config, nullptr);
        // Topics, training types and projects come from the configuration and not from tables. The
        // ids 1 and 2 here are the ones the rows of traininglist and the forms' drop-downs use.
        ASSERT_TRUE(config->GetParser()->ParseXML(
            u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
            u"<TrainingCat><Item ID='1' Title='ВИЧ &amp; &lt;СПИД&gt;'/><Item ID='2' Title='Передозировки'/>"
            u"</TrainingCat>"
            u"<TrainingType><Item ID='1' Title='Тренинг'/><Item ID='2' Title='Семинар'/></TrainingType>"
            u"<PrjList><Item ID='1' Title='Профилактика'/><Item ID='2' Title='Лечение'/></PrjList>"
            u"</Language></Configuration>",
            nullptr, FALSE))
            << config->GetErrorString().ToUtf8();
        // A title with markup characters, which the page must show as text.
        config->GetCurrentConfigLanguage()->m_TrainingCat.AddElement(1, u"", u"ВИЧ & <СПИД>");
        Run(u"INSERT INTO orginf (ROWID,cOrgID) VALUES (0,'OWN'),(1,'NEI'),(2,'FAR')");
        // The last three columns place each row: point 101 belongs to organisation 0 and point 102
        // to organisation 1, while organisation 2 has none. Source 201 is in group 1, which ties
        // it to project 1, and 202 is in no group.
        Run(u"INSERT INTO dir (ROWID,nGroupID,bIsFolder,cString,nDirType,nType,bHidden,nRegionDataID,nTown,"
            u"nConfigGroup) VALUES "
            u"(101,0,0,'ПОУ 1',1,1,0,0,0,0),(102,0,0,'ПОУ 2',1,1,0,1,0,0),"
            u"(201,0,0,'Фонд "
            u"проекта',12,0,0,0,0,1),(202,0,0,'Фонд',12,0,0,0,0,0),(301,0,0,'Петров',2,0,0,0,0,0)");
        // The database gives the client ids, so they are kept in insertion order and the tests use
        // clients[0] for C1 instead of a fixed number.
        for (const char16_t* code : {u"C1", u"C2", u"C3"})
            clients.push_back(Insert(CString(u"INSERT INTO clientdata (cClientCode,bIsFolder) VALUES ('") +
                                     code + u"',0)"));
        // T1 has 10 listeners but three recorded participants. The listeners column and the unique
        // people column are therefore fed from different data and cannot be mistaken for each
        // other.
        Training(1, 1, 1, 10, 12, "2011-01-01", 201, 0, 1, {{clients[0], 0}, {clients[1], 0}, {0, 301}});
        Training(2, 2, 2, 3, 4, "2011-01-31", 202, 1, 1, {{clients[0], 0}});
        Training(3, 1, 1, 7, 8, "2011-02-01", 201, 0, 1, {{clients[2], 0}});
        // Opening a file is recorded and reported as done, so no outside program starts. The
        // handler captures this fixture, so TearDown has to remove it.
        platform::SetShellHandler([this](const CString&, const CString&, const CString& params) {
            opened.push_back(params);
            return true;
        });
    }
    void TearDown() override {
        platform::SetShellHandler(nullptr);
        // Null when the base set-up did not get as far as making a window.
        if (main != nullptr) {
            main->SendMessage(WM_COMMAND, 57616); // close every window while the engines are fake
            Settle();
        }
        JournalsFixture::TearDown();
        // Only now are the fakes stopped, after the base tear-down has finished with whatever
        // windows and controls were left.
        if (!realEngine)
            platform::web::StopFakeEngines();
    }
    // A training and its participants (client, staff member).
    void Training(int id, int topic, int audience, int listeners, int hours, const char* date, int donor,
                  int org, int type, std::vector<std::pair<int, int>> people) {
        // Writes the training first and then one row for each participant. The tests call it as
        // well, to add trainings to the three from SetUp.
        CString sql;
        sql.Format(
            u"INSERT INTO traininglist (ROWID,nTopicID,nForType,nNumberOfClients,nTimeInHours,dDate,nDonorID,"
            u"nRegionDataID,nTrainingType,cName,nGroupID,bIsFolder) VALUES "
            u"(%d,%d,%d,%d,%d,'%s',%d,%d,%d,'T',0,0)",
            id, topic, audience, listeners, hours, CString::FromUtf8(date).GetString(), donor, org, type);
        Run(sql);
        for (const auto& [client, staff] : people) {
            // Zero stands for "none" and is stored as NULL, so {0, 301} is a staff member without
            // a client. The pointers given to Format come from temporaries, which live until the
            // end of this statement.
            sql.Format(u"INSERT INTO trainingssubdata (nTrainingID,nClientID,nStuff) VALUES (%d,%s,%s)", id,
                       client != 0 ? Num(client).GetString() : u"NULL",
                       staff != 0 ? Num(staff).GetString() : u"NULL");
            Run(sql);
        }
    }
    static CString Num(int n) { return CString::FromUtf8(std::to_string(n)); }

    // Works with fake engines only, because of the cast below. The picture test has a real engine
    // and reads its page through GetBrowserHTML.
    static CString PageOf(CHTMLCtrl& view) {
        for (platform::web::FakeEngine* engine : platform::web::FakeEngines())
            if (!engine->HasDocument())
                engine->CompleteDocument();
        auto* engine = static_cast<platform::web::FakeEngine*>(view.GetEngine());
        // A view without an engine gives a readable text, so the comparison fails with a message
        // instead of a crash.
        return engine != nullptr ? CString(engine->page) : CString(u"<no engine>");
    }
    // Sets the pickers directly, without a build. An assertion in here ends only this helper, not
    // the test that called it.
    static void SetDates(CWnd* form, COleDateTime from, COleDateTime to) {
        for (const auto& [nID, date] :
             {std::pair{IDC_REPORT_FROMDATE, from}, std::pair{IDC_REPORT_TODATE, to}}) {
            auto* picker =
                dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(form->GetDlgItem(nID)->m_hWnd));
            ASSERT_NE(picker, nullptr);
            picker->SetTime(date);
        }
    }
    // A missing picker gives the default date, which none of the tests expects, so the comparison
    // in the test fails.
    static COleDateTime DateOf(CWnd* form, UINT nID) {
        auto* picker = dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(form->GetDlgItem(nID)->m_hWnd));
        COleDateTime date;
        if (picker != nullptr)
            picker->GetTime(date);
        return date;
    }
    // Sends what a real button press sends to its parent: the id and BN_CLICKED in one parameter
    // and the button's window in the other.
    static void Click(CWnd* form, UINT nID) {
        form->SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                          reinterpret_cast<LPARAM>(form->GetDlgItem(static_cast<int>(nID))->m_hWnd));
        platform::test::RunUntilIdle();
    }

    // The trainings report opened from its menu command, set to January 2011, type 1, all points.
    CRTrainigs_View* OpenTrainings() {
        Command(ID_REPORT_TRAININGS);
        auto* view = ViewOf<CRTrainigs_View>(RUNTIME_CLASS(CRTrainigs_View));
        if (view == nullptr)
            return nullptr;
        // Type and points have to be chosen before a build: without a type the form refuses, and
        // without a ticked point the totals are zero.
        CRTrainigs& dialog = view->m_dialog;
        SetDates(&dialog, COleDateTime(2011, 1, 1, 0, 0, 0), COleDateTime(2011, 1, 31, 0, 0, 0));
        dialog.m_type.Select(1L);
        dialog.m_poshList.CheckByType(1, -1);
        return view;
    }
    // One command both builds and goes back to the parameters. The first press is sent only when a
    // report is on show, so the second always starts from the parameters and leaves a built page
    // behind.
    std::vector<std::string> Build(CRTrainigs_View* view) {
        if (view->GetBuildState() != 0)
            view->SendMessage(WM_COMMAND, IDC_REPORT_BUILD); // "Изменить" first
        view->SendMessage(WM_COMMAND, IDC_REPORT_BUILD);
        Settle();
        return Rows(PageOf(*view->GetHTMLCtrl()));
    }
    // The link is only queued by AddAppQuery. The window exists after Settle has let the program
    // work through its queue, and the result is null if no such view was opened.
    template <class View> View* OpenLink(LPCWSTR pszLink) {
        app.AddAppQuery(pszLink, 0);
        Settle();
        return ViewOf<View>(View::GetThisClass());
    }

    // Row ids of C1, C2 and C3, in that order.
    std::vector<int> clients;
    // The parameters of each file the program asked the shell to open, oldest first.
    std::vector<CString> opened;
    // Read by both SetUp and TearDown, so it must be set in a constructor and not changed during a
    // test.
    bool realEngine = false;
};

// The first row of each trainings report page. The last column is in days here, while the
// trainings-held form counts hours.
const std::string kHeader =
    "&nbsp;|Количество тренингов|Количество протренированных людей|Уникальное количество "
    "протренированных людей|Время в днях";

TEST_F(TrainingsReportsTest, TheTrainingsReportCountsByTopicAndAudienceOfTheChosenTypeAndOrganisations) {
    // When there is no connection SetUp returned early and neither tables nor windows exist, so
    // each test asks before it touches them.
    if (!IsOpen())
        GTEST_SKIP();
    // Left out: another type in the period, and an organisation without a chosen point.
    Training(4, 2, 1, 5, 6, "2011-01-15", 201, 0, 2, {{clients[2], 0}});
    // Organisation 2 has no point in the directory, so ticking all points cannot include it.
    Training(5, 1, 1, 2, 8, "2011-01-20", 201, 2, 1, {{clients[2], 0}});
    // T1 and T2 remain, as T3 lies one day after the period. That gives 2 trainings, 10 + 3 = 13
    // listeners, 3 + 1 = 4 unique people and (12 + 4) / 8 = 2 days, since 8 hours make a day: T1
    // alone is 1.5 and T2 is 0.5.
    CRTrainigs_View* view = OpenTrainings();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetTitle(), CString(u"Отчет по тренингам"));
    // The main menu's print prints the report on show.
    EXPECT_EQ(view->CanProcessCommand(57607), &view->m_dialog);
    // c1 took part for two audiences: twice in the unique total; s1 counts beside the clients.
    EXPECT_EQ(Build(view), (std::vector<std::string>{
                               kHeader, "По теме, Всего|2|13|4|2", "ВИЧ &amp; &lt;СПИД&gt;|1|10|3|1.5",
                               "Передозировки|1|3|1|0.5", "Целевая группа|2|13|4|2",
                               "для клиентов проекта|1|10|3|1.5", "для работников|1|3|1|0.5"}));
    const CString page = PageOf(*view->GetHTMLCtrl());
    EXPECT_GE(page.Find(u"Отчет по тренингам в период с "), 0);
    // The template's own translated note reads as written.
    EXPECT_GE(page.Find(u"может отличаться от суммы по темам"), 0);
    // An organisation whose points are all ticked is listed with "все" instead of the points'
    // names.
    EXPECT_GE(page.Find(u"<b>OWN:</b> все"), 0) << page.ToUtf8();

    // Project 1: only T1, whose source belongs to it.
    view->SendMessage(WM_COMMAND, IDC_REPORT_BUILD);
    // The command above went back to the parameters, so the Build that follows presses only once.
    // T2 drops out, and with it the rows of its topic and audience: groups without trainings get
    // no row.
    view->m_dialog.m_project.Select(1L);
    EXPECT_EQ(Build(view), (std::vector<std::string>{
                               kHeader, "По теме, Всего|1|10|3|1.5", "ВИЧ &amp; &lt;СПИД&gt;|1|10|3|1.5",
                               "Целевая группа|1|10|3|1.5", "для клиентов проекта|1|10|3|1.5"}));
    // The three people are c1, c2 and the staff member s1, all from T1.
    EXPECT_EQ(view->m_dialog.m_nUniqueTotal, 3);

    // No point ticked: no organisation, the two header rows with zeros.
    view->SendMessage(WM_COMMAND, IDC_REPORT_BUILD);
    // Emptying the text removes the project filter, so the zeros below come from the missing
    // points alone.
    view->m_dialog.m_project.SetWindowText(u"");
    view->m_dialog.m_poshList.CheckByType(0, -1);
    EXPECT_EQ(Build(view),
              (std::vector<std::string>{kHeader, "По теме, Всего|0|0|0|0", "Целевая группа|0|0|0|0"}));
}

TEST_F(TrainingsReportsTest, TheTrainingsReportWantsATypeAndShowsAFailingStatementsError) {
    if (!IsOpen())
        GTEST_SKIP();
    CRTrainigs_View* view = OpenTrainings();
    ASSERT_NE(view, nullptr);
    // OpenTrainings has chosen a type, which is taken away again here. A refused build leaves the
    // state at 0 and the first tab, the parameters, in front.
    view->m_dialog.m_type.SetWindowText(u"");
    view->SendMessage(WM_COMMAND, IDC_REPORT_BUILD);
    Settle();
    EXPECT_EQ(view->GetBuildState(), 0);
    EXPECT_EQ(view->m_tabs.GetCurSel(), 0);

    view->m_dialog.m_type.Select(1L);
    // The table goes only after the window is open and the type is set, so the statement that
    // fails is one of the build's own.
    Run(u"DROP TABLE trainingssubdata");
    view->SendMessage(WM_COMMAND, IDC_REPORT_BUILD);
    Settle();
    const CString page = PageOf(*view->GetHTMLCtrl());
    EXPECT_GE(page.Find(u"Возникла ошибка при формировании отчета"), 0) << page.ToUtf8();
    EXPECT_GE(page.Find(u"trainingssubdata"), 0) << page.ToUtf8();
    // Find gives -1 for text that is not there: the error takes the place of the table and does
    // not stand above a half-filled one.
    EXPECT_LT(page.Find(u"По теме, Всего"), 0);
}

TEST_F(TrainingsReportsTest, ANewWindowBuildsTheSameReport) {
    if (!IsOpen())
        GTEST_SKIP();
    CRTrainigs_View* view = OpenTrainings();
    ASSERT_NE(view, nullptr);
    // A project is chosen so that the copy has a setting to take over which OpenTrainings does not
    // make by itself.
    view->m_dialog.m_project.Select(1L);
    const std::vector<std::string> shown = Build(view);
    view->SendMessage(WM_COMMAND, IDC_REPORT_NEWWINDOW);
    Settle();
    const std::vector<CDocument*> docs = Documents(RUNTIME_CLASS(CRTrainigs_View));
    ASSERT_EQ(docs.size(), 2u);
    CRTrainigs_View* copy = nullptr;
    // The order of the documents is not relied on: the copy is whichever view is not the one
    // opened first.
    for (CDocument* doc : docs) {
        POSITION pos = doc->GetFirstViewPosition();
        auto* other = pos != nullptr ? dynamic_cast<CRTrainigs_View*>(doc->GetNextView(pos)) : nullptr;
        if (other != view)
            copy = other;
    }
    ASSERT_NE(copy, nullptr);
    // The settings are checked before the copy builds, so equal pages cannot hide a parameter that
    // was not carried over.
    EXPECT_EQ(copy->m_dialog.m_type.GetRowID(nullptr), 1);
    EXPECT_EQ(copy->m_dialog.m_project.GetRowID(nullptr), 1);
    EXPECT_EQ(Build(copy), shown);
}

TEST_F(TrainingsReportsTest, TheExportIsAPrivateUtf8PageWithTheSameCellsAndNumberMarks) {
    if (!IsOpen())
        GTEST_SKIP();
    CRTrainigs_View* view = OpenTrainings();
    ASSERT_NE(view, nullptr);
    const std::vector<std::string> shown = Build(view);
    view->SendMessage(WM_COMMAND, ID_EXPORT_TO_EXCEL);
    Settle();
    ASSERT_FALSE(opened.empty());
    // The shell gets the path in quotes, which are taken off before it is used as a file name.
    CString path = opened.back();
    path.Trim(u'"');
    EXPECT_EQ(path.Left(folders.root.GetLength()), folders.root);
    // The program works with Windows paths, so the path is translated to the real file system
    // before the file is opened.
    std::string native;
    ASSERT_TRUE(platform::ToNativePath(path.GetString(), native)) << path.ToUtf8();
    // The comparison is exact: the owner may read and write, and no other permission bit may be
    // set.
    EXPECT_EQ(std::filesystem::status(native).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Binary mode keeps the bytes as they were written, so the encoding itself can be tested.
    std::ifstream in(native, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    EXPECT_NE(file.find("Количество тренингов"), std::string::npos); // UTF-8 bytes
    EXPECT_NE(file.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(file.find(">1.5</td>"), std::string::npos);
    // The x:num attribute makes a spreadsheet take the cell as a number. 13 is the listeners'
    // total, 10 + 3.
    EXPECT_NE(file.find("x:num>13</td>"), std::string::npos);
    // Both pages go through the same Rows, so the two may differ in markup but not in a cell's
    // text.
    EXPECT_EQ(Rows(CString::FromUtf8(file)), shown);
}

TEST_F(TrainingsReportsTest, TheTrainingsHeldFormCountsClientsInHoursAndItsHeaderIsNoSum) {
    if (!IsOpen())
        GTEST_SKIP();
    auto* view = OpenLink<CRepTrainings>(u"opendoc:CRepTrainings");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument()->GetTitle(), CString(u"Отчет по проведенным тренингам"));
    // Goes back to the parameters if a page is on show, sets the period and builds. The column
    // titles are cut off, so the expected rows start with the topics' header.
    const auto build = [&](COleDateTime from, COleDateTime to) {
        if (view->GetBuildState() == bsBuilt)
            Click(view, IDC_REPORT_BUILD);
        SetDates(view, from, to);
        Click(view, IDC_REPORT_BUILD);
        Settle();
        std::vector<std::string> rows = Rows(PageOf(view->GetHTMLCtrl()));
        // An error page may have no table at all, and erasing from an empty vector would be
        // undefined.
        if (!rows.empty())
            rows.erase(rows.begin());
        return rows;
    };
    // Staff do not count: 3 unique people (c1 for two audiences), 16 hours.
    EXPECT_EQ(build(COleDateTime(2011, 1, 1, 0, 0, 0), COleDateTime(2011, 1, 31, 0, 0, 0)),
              (std::vector<std::string>{"По теме, Всего|2|13|3|16", "ВИЧ &amp; &lt;СПИД&gt;|1|10|2|12",
                                        "Передозировки|1|3|1|4", "Целевая группа|2|13|3|16",
                                        "для клиентов проекта|1|10|2|12", "для работников|1|3|1|4"}));
    EXPECT_GE(PageOf(view->GetHTMLCtrl()).Find(u"Время в часах"), 0);
    // c1 and c2 again, in another topic: the header's unique number stays below the topics' sum.
    Training(6, 2, 1, 2, 2, "2011-01-10", 202, 0, 2, {{clients[0], 0}, {clients[1], 0}});
    // T6 has type 2 and still counts, as this form does not filter by type. The totals become 10 +
    // 3 + 2 = 15 listeners and 12 + 4 + 2 = 18 hours. Unique people are pairs of client and
    // audience: c1 and c2 for audience 1 and c1 for audience 2 make 3, while the topics add up to
    // 2 + 3 = 5.
    const std::vector<std::string> rows =
        build(COleDateTime(2011, 1, 1, 0, 0, 0), COleDateTime(2011, 1, 31, 0, 0, 0));
    // Fatal, since three rows are read by index below.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], "По теме, Всего|3|15|3|18");
    EXPECT_EQ(rows[1], "ВИЧ &amp; &lt;СПИД&gt;|1|10|2|12");
    EXPECT_EQ(rows[2], "Передозировки|2|5|3|6");
    // A period without trainings: the header rows alone, all zero.
    EXPECT_EQ(build(COleDateTime(2005, 1, 1, 0, 0, 0), COleDateTime(2005, 12, 31, 0, 0, 0)),
              (std::vector<std::string>{"По теме, Всего|0|0|0|0", "Целевая группа|0|0|0|0"}));
    // A failing statement shows the server's error, not a page of zeros.
    Run(u"DROP TABLE trainingssubdata");
    // The returned rows are not used, because what matters now is the text of the error page.
    build(COleDateTime(2011, 1, 1, 0, 0, 0), COleDateTime(2011, 1, 31, 0, 0, 0));
    const CString page = PageOf(view->GetHTMLCtrl());
    EXPECT_GE(page.Find(u"Возникла ошибка при формировании отчета"), 0) << page.ToUtf8();
    EXPECT_GE(page.Find(u"trainingssubdata"), 0);
    EXPECT_LT(page.Find(u"По теме, Всего"), 0);
}

TEST_F(TrainingsReportsTest, TheClientFormWantsAClientAndSharesItsPeriodWithTheTrainingsHeldForm) {
    if (!IsOpen())
        GTEST_SKIP();
    auto* form = OpenLink<CRepClientInfo>(u"opendoc:CRepClientInfoDoc");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetDocument()->GetTitle(), CString(u"Информация о визите клиента"));
    // Nothing stored yet: the form starts at the current month, not at empty dates.
    CxOleDateTime first;
    CxOleDateTime last;
    // Works out the first and last day of today's month, so the expected dates move with the day
    // the test runs.
    MonthOf(CxOleDateTime(COleDateTime::GetCurrentTime()), first, last);
    EXPECT_EQ(DateOf(form, IDC_REPORT_FROMDATE), first);
    EXPECT_EQ(DateOf(form, IDC_REPORT_TODATE), last);
    SetDates(form, COleDateTime(2011, 3, 1, 0, 0, 0), COleDateTime(2011, 3, 31, 0, 0, 0));
    Click(form, IDC_REPORT_BUILD);
    // Without a client the click is refused and the form stays idle, although the period is filled
    // in.
    EXPECT_EQ(form->GetBuildState(), bsIdle);
    form->m_client.Select(static_cast<long>(clients[1]));
    Click(form, IDC_REPORT_BUILD);
    EXPECT_EQ(form->GetBuildState(), bsBuilt);
    EXPECT_EQ(PageOf(form->GetHTMLCtrl()), CString());

    auto* held = OpenLink<CRepTrainings>(u"opendoc:CRepTrainings");
    ASSERT_NE(held, nullptr);
    // This form was never given a period, so March 2011 can only come from what the client form
    // left behind.
    EXPECT_EQ(DateOf(held, IDC_REPORT_FROMDATE), COleDateTime(2011, 3, 1, 0, 0, 0));
    EXPECT_EQ(DateOf(held, IDC_REPORT_TODATE), COleDateTime(2011, 3, 31, 0, 0, 0));
    // And back: a period built in the trainings-held form is the next client form's.
    SetDates(held, COleDateTime(2010, 5, 2, 0, 0, 0), COleDateTime(2010, 6, 3, 0, 0, 0));
    Click(held, IDC_REPORT_BUILD);
    // The old client form is closed first. Otherwise the link or the search for the view could
    // come back with that window, which still shows March.
    form->GetParentFrame()->SendMessage(WM_CLOSE);
    Settle();
    auto* next = OpenLink<CRepClientInfo>(u"opendoc:CRepClientInfoDoc");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(DateOf(next, IDC_REPORT_FROMDATE), COleDateTime(2010, 5, 2, 0, 0, 0));
    EXPECT_EQ(DateOf(next, IDC_REPORT_TODATE), COleDateTime(2010, 6, 3, 0, 0, 0));
}

TEST_F(TrainingsReportsTest, TheTreeOfPointsOpensAndItsButtonsStayClear) {
    if (!IsOpen())
        GTEST_SKIP();
    CRTrainigs_View* view = OpenTrainings();
    ASSERT_NE(view, nullptr);
    // The frame is enlarged to the main window's client area, so the controls are checked in the
    // layout a maximised window gives them.
    FillClient(view->GetParentFrame());
    Settle();
    EXPECT_TRUE(treebuttons::FirstItemOpens(view->m_dialog)) << "an organisation opens onto its points";
    // An empty list means that no button of the form is covered by another control.
    EXPECT_EQ(treebuttons::Covered(view->m_dialog), std::vector<std::string>());
}

// The form's drop-downs show their longest elements whole, the type's longer than its field.
TEST_F(TrainingsReportsTest, TheDropDownsShowTheirLongestElementsWhole) {
    if (!IsOpen())
        GTEST_SKIP();
    CRTrainigs_View* view = OpenTrainings();
    ASSERT_NE(view, nullptr);
    FillClient(view->GetParentFrame());
    Settle();
    // Longer than the titles from the configuration, so it decides how wide the drop-down has to
    // be.
    const CString sLong = u"Тренинг для волонтёров по профилактике передозировок и ВИЧ-инфекции";
    view->m_dialog.m_type.AddElement(3, sLong);
    for (CxComboList* combo : {&view->m_dialog.m_type, &view->m_dialog.m_project}) {
        combo->ShowList(0);
        Settle();
        // The list is asked for only after ShowList, and both it and its window must exist before
        // they can be drawn.
        ASSERT_NE(combo->GetList(), nullptr);
        CWnd* list = combo->GetList()->GetCtrlWnd();
        ASSERT_NE(list, nullptr);
        // Recording starts just before a forced redraw. RDW_UPDATENOW paints at once, so the texts
        // are there when TakeDrawnTexts is called.
        platform::gdi::RecordDrawnTexts(true);
        list->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        // Keeps only the texts drawn in full, neither shortened nor running over their place. Each
        // element's title must then be found among them.
        std::set<std::string> whole;
        for (const platform::gdi::DrawnText& d : platform::gdi::TakeDrawnTexts())
            if (!d.shortened && !d.overflows)
                whole.insert(CString(d.text.c_str()).ToUtf8());
        platform::gdi::RecordDrawnTexts(false);
        for (long nID : combo->GetOrderedIDs())
            EXPECT_EQ(whole.count(CString(combo->ID2String(static_cast<int>(nID))).ToUtf8()), 1u)
                << CString(combo->ID2String(static_cast<int>(nID))).ToUtf8();
        // Closed before the next round, so the second list is not drawn with the first still open.
        combo->HideList();
        Settle();
    }
    CRect field;
    view->m_dialog.m_type.GetWindowRect(&field);
    CClientDC dc(&view->m_dialog.m_type);
    // Text width depends on the font, so the one the field really uses is selected for measuring
    // and the old one is put back before the device context goes.
    CFont* old = dc.SelectObject(view->m_dialog.m_type.GetEditCtrl()->GetFont());
    // Longer than the field and than the narrowest drop-down (250 pixels).
    EXPECT_GT(dc.GetTextExtent(sLong).cx, std::max(250, static_cast<int>(field.Width())));
    dc.SelectObject(old);
}

TEST_F(TrainingsReportsTest, PicturesOfTheParameterForms) {
    if (!IsOpen())
        GTEST_SKIP();
    CRTrainigs_View* view = OpenTrainings();
    ASSERT_NE(view, nullptr);
    view->m_dialog.m_project.Select(1L);
    FillClient(view->GetParentFrame());
    ExpectDrawnWindowSound(main->m_hWnd);
    // The chosen project and the type of training, and the organisations of the tree.
    const auto text = [](CWnd& wnd) {
        // Takes a CWnd, so the same helper reads the edit field of either drop-down.
        CString s;
        wnd.GetWindowText(s);
        return s.ToUtf8();
    };
    EXPECT_EQ(text(*view->m_dialog.m_project.GetEditCtrl()), "Профилактика");
    EXPECT_EQ(text(*view->m_dialog.m_type.GetEditCtrl()), "Тренинг");
    std::vector<std::string> orgs;
    // Only the top level of the tree is walked, which holds the organisations. Their points are
    // children and stay out of the list.
    for (HTREEITEM h = view->m_dialog.m_poshList.GetRootItem(); h != nullptr;
         h = view->m_dialog.m_poshList.GetNextSiblingItem(h))
        orgs.push_back(view->m_dialog.m_poshList.GetItemText(h).ToUtf8());
    // FAR is missing because it has no point, and OWN comes second although its row id is the
    // lowest.
    EXPECT_EQ(orgs, (std::vector<std::string>{"NEI", "OWN"}));
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "tandor2-trainings-parameters.png").string().c_str()));
    auto* form = OpenLink<CRepClientInfo>(u"opendoc:CRepClientInfoDoc");
    ASSERT_NE(form, nullptr);
    FillClient(form->GetParentFrame());
    ExpectDrawnWindowSound(main->m_hWnd);
    // The period, the client field and the buttons over the page still to build.
    for (UINT nID : {UINT(IDC_REPORT_FROMDATE), UINT(IDC_REPORT_TODATE), UINT(IDC_CLIENTINFO_CLIENT),
                     UINT(IDC_REPORT_BUILD), UINT(IDC_REPORT_NEWWINDOW)}) {
        CWnd* pItem = form->GetDlgItem(static_cast<int>(nID));
        // Fatal because the next line uses the pointer. The id in the message tells which control
        // is missing.
        ASSERT_NE(pItem, nullptr) << nID;
        EXPECT_TRUE(pItem->IsWindowVisible()) << nID;
    }
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "tandor2-client-visit-form.png").string().c_str()));
}

// Every command id of a menu and its pop-ups.
void MenuIDs(HMENU hMenu, std::vector<UINT>& ids) {
    // Goes through the menu depth first, in the order shown. A pop-up adds its children and
    // nothing for itself, and a separator adds 0.
    CMenu* menu = CMenu::FromHandle(hMenu);
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
        if (CMenu* sub = menu->GetSubMenu(i))
            MenuIDs(sub->m_hMenu, ids);
        else
            ids.push_back(menu->GetMenuItemID(i));
    }
}

TEST_F(TrainingsReportsTest, OnlyTheTrainingsReportIsInTheMenus) {
    if (!IsOpen())
        GTEST_SKIP();
    // The ids are read from the menu bar of the running main window, after all extensions have
    // been merged in, and not from a menu built for the test.
    std::vector<UINT> ids;
    MenuIDs(::GetMenu(main->m_hWnd), ids);
    EXPECT_NE(std::find(ids.begin(), ids.end(), ID_REPORT_TRAININGS), ids.end());
    EXPECT_EQ(std::find(ids.begin(), ids.end(), 7223u), ids.end());
    // The item is claimed (so enabled) now that its window exists.
    AFX_CMDHANDLERINFO info{};
    EXPECT_TRUE(app.OnMapCmdToURL(ID_REPORT_TRAININGS, 0, &info));
}

// The report page drawn by the real engine, as a person sees it. The page is shown in a view of its
// own: in the report form the engine stays hidden under the form's tab control (see the report).
class TrainingsReportPictureTest : public TrainingsReportsTest {
protected:
    // Set in the constructor because SetUp reads it. With it neither SetUp installs the fakes nor
    // TearDown stops them.
    TrainingsReportPictureTest() { realEngine = true; }
};

TEST_F(TrainingsReportPictureTest, TheTrainingsReportAsAPersonSeesIt) {
    if (!IsOpen())
        GTEST_SKIP();
    CRTrainigs_View* view = OpenTrainings();
    ASSERT_NE(view, nullptr);
    // A new window shows its parameters, so one command builds. The Build helper cannot be used,
    // because it reads the page from a fake engine.
    view->SendMessage(WM_COMMAND, IDC_REPORT_BUILD);
    Settle();
    FillClient(view->GetParentFrame());
    ExpectDrawnWindowSound(main->m_hWnd);
    // The page is put together from the page template and the HTML the view has just built, so the
    // picture shows the report's own text.
    CHTMLTemplate pages;
    LoadReportPagesTemplate(pages);
    CxString page = pages.GetTemplate(u"BODY");
    page.ReplaceEx(u"%BODY%", view->m_html.GetString());
    // Checked before the engine is involved: a failure here lies in the report's text and not in
    // its display.
    ASSERT_GE(page.Find(u"для работников"), 0);

    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"picture", WS_POPUP | WS_VISIBLE,
                              CRect(0, 0, 760, 420), nullptr, 0));
    CHTMLCtrl html;
    ASSERT_EQ(html.Create(&host), 1);
    html.MoveWindow(0, 0, 760, 420);
    // The real engine works in its own time, so events are handled in short waits until the
    // condition holds or 30 seconds have passed. It is asked once more at the end, so success in
    // the last round still counts.
    const auto pump = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until) {
            platform::wnd::QtWaitForEvents(20);
            platform::test::RunUntilIdle();
        }
        return done();
    };
    // The control's start document has to be there before the report is put in its place.
    ASSERT_TRUE(pump([&] { return html.HasDocument() != FALSE; }));
    html.SetHTML(page);
    CString body;
    // SetHTML can return before the new page is in place, so the text is read back until the last
    // audience's row appears. The body read last is the one checked below, and as markup it holds
    // the topic's name with its entities.
    ASSERT_TRUE(pump([&] {
        html.GetBrowserHTML(body);
        return body.Find(u"для работников") >= 0;
    }));
    const std::string path = (OutputFolder() / "tandor2-trainings-report.png").string();
    ExpectDrawnWindowSound(host.m_hWnd);
    // The title over the table's two groups of lines, the topic's name escaped, and the note.
    for (const char16_t* text : {u"Отчет по тренингам в период с", u"По теме, Всего", u"Целевая группа",
                                 u"ВИЧ &amp; &lt;СПИД&gt;", u"для работников", u"Уникальное количество"})
        EXPECT_GE(body.Find(text), 0) << CString(text).ToUtf8();
    EXPECT_TRUE(platform::web::SaveEnginePicture(*html.GetEngine(), path.c_str()));
    // The control is a child of the host window, so it is taken down first, while its parent still
    // exists.
    html.DestroyWindow();
    host.DestroyWindow();
}

} // namespace trainingsreportstest
