/*
 * Builds an HTML report on the trainings of one type held in a period, and lays out the dialog
 * page where the choices are made. The exchange binds the type and project lists to the current
 * language, and the build turns the choices into shared SQL joins and conditions. From these it
 * takes one overall count of people, a block per topic and a block per audience, which
 * trainingsreport functions turn into markup. The view holds the dialog and hands it the print
 * command.
 */
#include "tandor2/reports/CRTrainigs.h"

#include "dbcore/sqlaccess/CxSQLTempTable.h"
#include "pelmarlib/app/CSelfRegDoc.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/DateTimeStyles.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reports/TrainingsReport.h"
#include "tandor2/shell/Configuration.h"

#include <memory>

namespace {

constexpr UINT ID_FILE_PRINT = 57607;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// Positions are in dialog units inside the 470 by 150 page: the tree ends at 31+431=462 across and
// 53+95=148 down, so a larger tree needs a larger kTemplate too.
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Период:", 0xFFFF, kChild, 0, 6, 7, 60, 8},
    {DATETIMEPICK_CLASS, u"", IDC_REPORT_FROMDATE, kChild | WS_TABSTOP, 0, 70, 5, 70, 14},
    {u"STATIC", u"-", 0xFFFF, kChild | SS_CENTER, 0, 141, 7, 8, 8},
    {DATETIMEPICK_CLASS, u"", IDC_REPORT_TODATE, kChild | WS_TABSTOP, 0, 150, 5, 84, 14},
    {u"STATIC", u"Проект:", 0xFFFF, kChild, 0, 280, 8, 30, 8},
    {u"EDIT", u"", IDC_TRAININGS_PROJECT, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 312, 6, 150,
     14},
    {u"STATIC", u"Тип занятия:", 0xFFFF, kChild, 0, 6, 26, 60, 8},
    {u"EDIT", u"", IDC_TRAININGS_TYPE, kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 70, 24, 150, 14},
    {u"STATIC", u"Организации и ПОУ", 5167, kChild, 0, 6, 42, 70, 8},
    {u"BUTTON", u"", IDC_POSH_CHECK, kButton, 0, 6, 53, 18, 16},
    {u"BUTTON", u"", IDC_POSH_UNCHECK, kButton, 0, 6, 71, 18, 16},
    {u"BUTTON", u"гр", IDC_POSH_GROUPING, kButton, 0, 6, 93, 18, 16},
    // Buttons and lines: an organisation opens onto its points.
    {u"SysTreeView32", u"", IDC_POSH_TREE,
     kChild | WS_TABSTOP | WS_BORDER | TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0,
     31, 53, 431, 95},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 470,
                            .cy = 150,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
// Registered during static initialisation under the ID that the constructor passes to its base. It
// stays below kTemplate because the statics of one source file are initialised in the order they
// are defined.
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_REPORT_TRAININGS, kTemplate);

constexpr LPCTSTR kKey = u"CRTrainigs::BuildHTML";
using reportconfig::Translate;

// Null when there is no application object or its configuration is not an xConfiguration, so
// callers must test the result before taking the address of a list in it.
xConfiguration::xLanguage* CurrentLanguage() {
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    return pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
}

} // namespace

IMPLEMENT_DYNAMIC(CRTrainigs, CTandorReport_Dialog)

CRTrainigs::CRTrainigs() : CTandorReport_Dialog(IDD_REPORT_TRAININGS) {
    // Loaded once per dialog and used again by each build for both blocks and the page around
    // them.
    m_template.LoadTemplate(IDR_HTML_TRAININGS_REPORT);
}

void CRTrainigs::DoDataExchange(CDataExchange* pDX) {
    CTandorReport_Dialog::DoDataExchange(pDX);
    // Asked for at each exchange, so the lists come from the language current at that moment.
    // Without one, both fields are bound with no list.
    xConfiguration::xLanguage* pLanguage = CurrentLanguage();
    m_type.DX(pDX, IDC_TRAININGS_TYPE, pLanguage != nullptr ? &pLanguage->m_TrainingType : nullptr, 1,
              nullptr);
    m_project.DX(pDX, IDC_TRAININGS_PROJECT, pLanguage != nullptr ? &pLanguage->m_PrjList : nullptr, 0,
                 nullptr);
    // The configuration's titles may be longer than the fields: the drop-downs show them whole.
    if (!pDX->m_bSaveAndValidate) {
        m_type.FitDropToElements();
        m_project.FitDropToElements();
    }
}

void CRTrainigs::OnFloatingInit(UINT nFlag) {
    FloatPoshTree(nFlag);
    CTandorReport_Dialog::OnFloatingInit(nFlag);
}

CString CRTrainigs::GetReportTitle() {
    return Translate(u"Отчет по тренингам", u"msgRepTrainigs");
}

// J collects the joins that narrow the trainings and W the conditions. The total and both blocks
// use the same pair, so a new filter belongs in one of these two or the figures stop agreeing with
// each other.
void CRTrainigs::BuildReport(CAccStringT& acc, BHTMLPARAM&) {
    CxSQL* pSQL = CxSQL::GetAppConnection();
    // A failing statement ends the build with the server's error, never with a page of zeros.
    const auto check = [&](BOOL bOk) {
        if (!bOk)
            RepFatalMessage(Translate(u"Возникла ошибка при формировании отчета", u"msgReportGenError"),
                            pSQL != nullptr ? pSQL->GetSqlErrorString() : CString());
    };
    // Without a connection the result stays empty and check reports it with an empty error text,
    // so the callers below need no test of their own.
    const auto query = [&](const CString& sql) {
        CxResult result = pSQL != nullptr ? pSQL->Query(sql) : CxResult();
        check(pSQL != nullptr && result.isValid());
        return result;
    };
    const CString T = g_pTableTrainingList->GetTableName();
    const CString S = g_pTableTrainingsSubData->GetTableName();
    const CString D = g_pTableDir->GetTableName();

    CPoshFilter filter;
    check(filter.CreateTable(&m_poshList));

    // Declared outside the block below because J keeps the table's name, and the statements that
    // use J run long after that block ends.
    std::unique_ptr<CxSQLTempTable> projects;
    const long nProject = m_project.GetRowID(nullptr);
    CString J;
    // -1 stands for no project chosen: no table is made and J gets no project join, so trainings
    // of all projects pass.
    if (nProject != -1) {
        projects = std::make_unique<CxSQLTempTable>(pSQL);
        check(projects->Create(u"CREATE TEMPORARY TABLE $$$ SELECT ROWID FROM " + D + u" WHERE " + D +
                               u".nConfigGroup=" + LongToString(static_cast<LONG>(nProject))));
        check(projects->CreateIndex(u"ROWID"));
        J += u" JOIN " + CString(projects->GetName()) + u" AS prjf ON prjf.ROWID=" + T + u".nDonorID";
    }
    // Trainings belong to organisations, not to service points: the organisations of the choice.
    CxSQLTempTable orgs(pSQL);
    check(orgs.Create(u"CREATE TEMPORARY TABLE $$$ (nRegID INT)"));
    const CString F = filter.GetName();
    // The grouping leaves each organisation in the table once. Three checked points of one
    // organisation would otherwise give three equal rows, and the join would count each of its
    // trainings three times.
    query(u"INSERT INTO " + CString(orgs.GetName()) + u" SELECT " + D + u".nRegionDataID FROM " + F +
          u" JOIN " + D + u" ON " + D + u".ROWID=" + F + u".ROWID GROUP BY " + D + u".nRegionDataID");
    J += u" JOIN " + CString(orgs.GetName()) + u" AS tx1 on tx1.nRegID=" + T + u".nRegionDataID";

    // BETWEEN takes in both bounds. The dates travel as digits with an explicit format, so the
    // user's date settings cannot change how the server reads them. Unlike the project, the
    // training type is a condition in every build.
    const CString W = T + u".dDate BETWEEN STR_TO_DATE('" + m_dtFrom.Format(u"%Y%m%d") +
                      u"','%Y%m%d') AND STR_TO_DATE('" + m_dtTo.Format(u"%Y%m%d") + u"','%Y%m%d') AND " + T +
                      u".nTrainingType=" + LongToString(static_cast<LONG>(m_type.GetRowID(nullptr)));
    // A person counts once per audience; clients, staff and other people apart.
    const CString U = u"COUNT(DISTINCT " + T + u".nForType," + S + u".nClientID)+COUNT(DISTINCT " + T +
                      u".nForType," + S + u".nStuff)+COUNT(DISTINCT " + T + u".nForType," + S + u".nOther)";
    // The left join keeps trainings without listeners. Their person columns are NULL and add
    // nothing to the unique counts.
    const CString withPeople = T + u" LEFT JOIN " + S + u" ON " + S + u".nTrainingID=" + T + u".ROWID" + J;

    CxResult total = query(u"SELECT " + U + u" AS nUNumber FROM " + withPeople + u" WHERE " + W);
    // The row has to be fetched before its field is read; with no row the total is 0.
    m_nUniqueTotal = total.FetchRow() && total.FieldsCount() > 0 ? total.LFieldValue(LONG{0}) : 0;

    const CString topicTitle = trainingsreport::TopicTitleSQL(T + u".nTopicID");
    const CString audienceTitle = g_pTrainingFor.Get()->GetSQL(T + u".nForType", u"");
    // Ends with a comma because each block's statement appends its own nUNumber column straight
    // after it.
    const CString select = u" AS cString,COUNT(*) AS nCount, SUM(nNumberOfClients) AS nNumberOfClients,"
                           u"SUM(nTimeInHours) AS nTimeInHours,";

    // Unique people are counted in a table of their own because joining the listeners repeats a
    // training's row for each of them. One two-hour training with ten listeners would show in the
    // block as 10 trainings and 20 hours.
    CxSQLTempTable byTopic(pSQL);
    check(byTopic.Create(u"CREATE TEMPORARY TABLE $$$ AS SELECT " + T + u".nTopicID AS ROWID," + U +
                         u" AS nUNumber FROM " + withPeople + u" WHERE " + W + u" GROUP BY " + T +
                         u".nTopicID"));
    const CString P = byTopic.GetName();
    // The joined table has one row per topic, so it repeats no training and nUNumber is the same
    // throughout a group.
    CxResult topics =
        query(u"SELECT " + topicTitle + select + P + u".nUNumber FROM " + T + u" LEFT JOIN " + P + u" ON " +
              P + u".ROWID=" + T + u".nTopicID" + J + u" WHERE " + W + u" GROUP BY " + T + u".nTopicID");
    // The unique total is passed in because the topic rows cannot be added up to it: a client who
    // attended two topics for the same audience is 1 in each row but 1 in the total as well.
    CString rows = trainingsreport::WriteBlock(m_template, topics, u"TR.TOTAL",
                                               Translate(u"По теме, Всего", kKey), m_nUniqueTotal, true);

    // The same two steps by audience. Within one group nForType is constant, so the pairs in U
    // come down to plain distinct people.
    CxSQLTempTable byAudience(pSQL);
    check(byAudience.Create(u"CREATE TEMPORARY TABLE $$$ AS SELECT " + T + u".nForType AS ROWID," + U +
                            u" AS nUNumber FROM " + withPeople + u" WHERE " + W + u" GROUP BY " + T +
                            u".nForType"));
    const CString Q = byAudience.GetName();
    CxResult audiences =
        query(u"SELECT " + audienceTitle + select + Q + u".nUNumber FROM " + T + J + u" LEFT JOIN " + Q +
              u" ON " + Q + u".ROWID=" + T + u".nForType WHERE " + W + u" GROUP BY " + T + u".nForType");
    rows += trainingsreport::WriteBlock(m_template, audiences, u"TR.SUMMARY",
                                        Translate(u"Целевая группа", kKey), m_nUniqueTotal, true);

    CString period;
    // A translation of this text must keep both %s marks, with the start date first, since the
    // arguments are matched by position.
    period.Format(Translate(u"в период с %s по %s", kKey), m_dtFrom.Format(VAR_DATEVALUEONLY).GetString(),
                  m_dtTo.Format(VAR_DATEVALUEONLY).GetString());
    acc.Append(trainingsreport::WritePage(m_template, GetReportTitle() + u" " + period, filter.GetPoshList(),
                                          rows, Translate(u"Время в днях", u"msgInDaysTimeTraining"), kKey));
}

IMPLEMENT_DYNCREATE(CRTrainigs_View, CReport)

CCoWnd* CRTrainigs_View::CanProcessCommand(UINT nID) {
    // Printing goes straight to the dialog without asking it first; other commands take the usual
    // route through CReport.
    return nID == ID_FILE_PRINT ? &m_dialog : CReport::CanProcessCommand(nID);
}

SELFREG_DOC_TYPE(CRTrainigs_View, CReportDoc, CxMDIChildWnd, 6499, ID_REPORT_TRAININGS);
