/*
 * Builds the page of trainings held in the view's period: a total of distinct people, then one
 * block by topic and one by audience. Each block takes its sums from the training table and its
 * count of people from a temporary table filled just before, since joining the people directly
 * would repeat a training's hours for each of them. A statement that fails empties the page and
 * ends the build.
 */
#include "tandor2/reports/CRepTrainings.h"

#include "dbcore/sqlaccess/CxSQLTempTable.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/DateTimeStyles.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/database/RegisterEnums.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reports/CTandorReport_Dialog.h"
#include "tandor2/reports/TrainingsReport.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// The place, resting and result items are made without WS_VISIBLE: the base view uses them by id
// to position the report, not to show text.
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Период с:", 0xFFFF, kChild, 0, 5, 5, 70, 8},
    {DATETIMEPICK_CLASS, u"", IDC_REPORT_FROMDATE, kChild | WS_TABSTOP, 0, 5, 15, 70, 14},
    {DATETIMEPICK_CLASS, u"", IDC_REPORT_TODATE, kChild | WS_TABSTOP, 0, 80, 15, 70, 14},
    {u"STATIC", u"", IDC_REPVIEW_PLACE, WS_CHILD, 0, 0, 0, 300, 48},
    {u"STATIC", u"", IDC_REPVIEW_RESTING, WS_CHILD, 0, 0, 48, 300, 2},
    {u"STATIC", u"", IDC_REPORT_RESULT_HTML, WS_CHILD, 0, 0, 48, 300, 2},
    {u"BUTTON", u"Формировать", IDC_REPORT_BUILD, kButton, 0, 170, 52, 60, 14},
    {u"BUTTON", u"Новое окно", IDC_REPORT_NEWWINDOW, kButton, 0, 234, 52, 60, 14},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 300,
                            .cy = 70,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_REPVIEW_TRAININGS, kTemplate);

constexpr LPCTSTR kKey = u"CRepTrainingsDoc::OnInitHTML";
using reportconfig::Translate;

} // namespace

// ---- CRepTrainingsDoc

IMPLEMENT_DYNCREATE(CRepTrainingsDoc, CRepDoc)

CRepTrainingsDoc::CRepTrainingsDoc() : m_tpl(IDR_HTML_TRAININGS_REPORT) {}

CString CRepTrainingsDoc::GetReportTitle() {
    return Translate(u"Отчет по проведенным тренингам", u"CRepTrainingsDoc::GetReportTitle");
}

void CRepTrainingsDoc::OnInitHTML(CAccStringT& acc) {
    // The period comes from the view, so without a view of this type the page is left as it came.
    auto* pView = dynamic_cast<CRepTrainings*>(GetView());
    if (pView == nullptr)
        return;
    CxSQL* pSQL = CxSQL::GetAppConnection();
    const CString failure = Translate(u"Возникла ошибка при формировании отчета", u"msgReportGenError");
    // Returns true when the caller has to stop. It serves the missing connection as well, hence
    // the null test before the server's error is asked for.
    const auto failed = [&](BOOL bOk) {
        if (bOk)
            return false;
        acc.Empty();
        RepCheckTrue(0, failure, pSQL != nullptr ? pSQL->GetSqlErrorString() : CString());
        return true;
    };
    if (failed(pSQL != nullptr))
        return;
    const CString T = g_pTableTrainingList->GetTableName();
    const CString S = g_pTableTrainingsSubData->GetTableName();
    // The date is qualified with the training table's name, so the same condition fits each of the
    // statements below, whatever they join. Both end days are included.
    CString W;
    W.Format(u" WHERE %s.dDate BETWEEN '%s' AND '%s'", T.GetString(),
             pView->m_dtFrom.Format(u"%Y-%m-%d").GetString(), pView->m_dtTo.Format(u"%Y-%m-%d").GetString());
    // People are counted as pairs of audience and client: one client at two trainings for the same
    // audience counts once, at trainings for two audiences twice. A pair with a null is not
    // counted, so a training without people, kept by the LEFT JOIN, adds none.
    const CString U = u"COUNT(DISTINCT " + T + u".nForType," + S + u".nClientID) AS nUNumber";
    const CString withPeople = T + u" LEFT JOIN " + S + u" ON " + S + u".nTrainingID=" + T + u".ROWID";

    CxResult total = pSQL->Query(u"SELECT " + U + u" FROM " + withPeople + W);
    if (failed(total.isValid()))
        return;
    // Not the sum of the topic rows: a client at two topics for one audience is 1 in each row and
    // still 1 here. The audience rows do add up to it, as the audience is part of the pair.
    m_nUniqueTotal = total.FetchRow() && total.FieldsCount() > 0 ? total.LFieldValue(LONG{0}) : 0;

    // Topics are TRAININGCAT items, as the training form stores them.
    const CString topicTitle = trainingsreport::TopicTitleSQL(T + u".nTopicID");
    // These sums need one row per training. A training of 2 hours with 3 people would come out of
    // the join with the people as 3 trainings and 6 hours.
    const CString select = u" AS cString,COUNT(*) AS nCount, SUM(nNumberOfClients) AS nNumberOfClients,"
                           u"SUM(nTimeInHours) AS nTimeInHours,";

    // One row per topic, so joining it to the trainings repeats none of them, and each training of
    // a topic carries the same nUNumber.
    CxSQLTempTable byTopic(pSQL);
    if (failed(byTopic.Create(u"CREATE TEMPORARY TABLE $$$ AS SELECT " + T + u".nTopicID AS ROWID," + U +
                              u" FROM " + withPeople + W + u" GROUP BY " + T + u".nTopicID")))
        return;
    const CString P = byTopic.GetName();
    CxResult topics =
        pSQL->Query(u"SELECT " + topicTitle + select + P + u".nUNumber FROM " + T + u" LEFT JOIN " + P +
                    u" ON " + P + u".ROWID=" + T + u".nTopicID" + W + u" GROUP BY " + T + u".nTopicID");
    if (failed(topics.isValid()))
        return;
    CString rows = trainingsreport::WriteBlock(m_tpl, topics, u"TR.TOTAL", Translate(u"По теме, Всего", kKey),
                                               m_nUniqueTotal, false);

    // The same two steps by audience. The temporary table again names its grouping column ROWID,
    // which the join below relies on.
    CxSQLTempTable byAudience(pSQL);
    if (failed(byAudience.Create(u"CREATE TEMPORARY TABLE $$$ AS SELECT " + T + u".nForType AS ROWID," + U +
                                 u" FROM " + withPeople + W + u" GROUP BY " + T + u".nForType")))
        return;
    const CString Q = byAudience.GetName();
    CxResult audiences = pSQL->Query(u"SELECT " + g_pTrainingFor.Get()->GetSQL(T + u".nForType", u"") +
                                     select + Q + u".nUNumber FROM " + T + u" LEFT JOIN " + Q + u" ON " + Q +
                                     u".ROWID=" + T + u".nForType" + W + u" GROUP BY " + T + u".nForType");
    if (failed(audiences.isValid()))
        return;
    rows += trainingsreport::WriteBlock(m_tpl, audiences, u"TR.SUMMARY", Translate(u"Целевая группа", kKey),
                                        m_nUniqueTotal, false);

    // The heading shows the dates in the local format, while the statements above need them as
    // year, month and day.
    CString period;
    period.Format(Translate(u"в период с %s по %s", kKey),
                  pView->m_dtFrom.Format(VAR_DATEVALUEONLY).GetString(),
                  pView->m_dtTo.Format(VAR_DATEVALUEONLY).GetString());
    // Reached only when both blocks are complete, so a page never shows one without the other.
    acc.Append(trainingsreport::WritePage(m_tpl, GetReportTitle() + u" " + period, u"", rows,
                                          Translate(u"Время в часах", kKey), kKey));
}

// ---- CRepTrainings

IMPLEMENT_DYNCREATE(CRepTrainings, CRepPeriodView)

CRepTrainings::CRepTrainings() : CRepPeriodView(IDD_REPVIEW_TRAININGS) {}
