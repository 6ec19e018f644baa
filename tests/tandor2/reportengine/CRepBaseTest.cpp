// The configurable report's run without a view: the checks in their order, the fatal page of a
// thrown text, the run's data object and the page template.

#include "tandor2/reportengine/CRepBase.h"

#include "pelmarlib/core/CxString.h"
#include "tandor2/reportengine/CRepPresetEdit.h"
#include "tandor2/reportengine/CRepPresetSelList.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/mysql/ReportDataFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Stands in for a configurable report. It records what the base class had ready when it called
// OnGenerateReport, because the run's data object is gone again by the time OnInitHTML returns.
class TestReport : public CRepBase {
public:
    CString GetReportTitle() override { return u"Тест"; }
    // With bNeedsPreset false the preset check passes without asking the base class, so a test
    // needs no preset list. The check for a ticked point is separate and still applies.
    BOOL CheckReportKind() override { return bNeedsPreset ? CRepBase::CheckReportKind() : TRUE; }
    void OnGenerateReport(CAccStringT& html) override {
        ++nGenerated;
        bHadData = m_pData != nullptr;
        // The null test comes first, so a run without data records false instead of dereferencing
        // a null pointer.
        bHadTemplate = m_pData != nullptr && !m_pData->m_template.GetTemplate(u"REPORT").IsEmpty();
        // Written ahead of the hook, so a hook that throws leaves text behind that the fatal page
        // has to replace.
        html.Append(u"<p>before</p>");
        // Calling an empty std::function throws std::bad_function_call, so a test that sets no
        // hook skips this and gets just the paragraph above.
        if (generate)
            generate(html);
    }
    bool bNeedsPreset = true;
    int nGenerated = 0;
    bool bHadData = false;
    bool bHadTemplate = false;
    std::function<void(CAccStringT&)> generate;
};

// Builds the expected fatal page from the same resource template, so a test compares whole pages
// and not fragments. The arguments go in as given, without escaping.
CString FatalPage(LPCTSTR pszMessage, LPCTSTR pszDescription, LPCTSTR pszTitle) {
    CHTMLTemplate tpl(IDR_REPORT_FATAL_TEMPLATE);
    CString page = tpl.GetTemplate(u"FATAL");
    // The description last: a placeholder inside it must stay as it is.
    page.Replace(u"%TITLE%", pszTitle);
    page.Replace(u"%MESSAGE%", pszMessage);
    page.Replace(u"%DESC%", pszDescription);
    return page;
}

// The description shared by both failed checks, no ticked point and no preset; the two pages
// differ in their message.
const CString kNotAll =
    u"Не все данные заданы для формирования отчета, нажмите кнопку «Изменить» и заполните "
    u"необходимые поля";

class CRepBaseTest : public ReportDataFixture {
protected:
    // Runs the report straight into its own m_html, as no view exists here. Emptying it first
    // matters because one report serves several cases: the generated page is compared whole and
    // must hold nothing from an earlier run.
    CString RunReport() {
        report.m_html.Empty();
        report.OnInitHTML(report.m_html);
        return report.m_html.GetString();
    }
    TestReport report;
};

// The first row fails both checks at once, and its message is the one about points. That is what
// fixes the order: points first, then the preset.
TEST_F(CRepBaseTest, ChecksStopTheRunWithTheirPageInOrder) {
    const struct {
        const char* name;
        bool bPoint;
        bool bNeedsPreset;
        const char16_t* message; // null: the report is generated
    } cases[] = {
        {"no point ticked, no preset", false, true, u"Вы должны отметить хотя бы один ПОУ"},
        {"no point ticked, no preset needed", false, false, u"Вы должны отметить хотя бы один ПОУ"},
        {"a point, no preset", true, true, u"Необходимо выбрать один из вариантов формирования отчета"},
        {"a point, no preset needed", true, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The points live in the application object and outlast a case, so each case starts by
        // clearing them.
        app.m_points.RemoveAll();
        if (c.bPoint)
            app.m_points.AddElement(kPoint1)->value = u"ПОУ 1";
        report.bNeedsPreset = c.bNeedsPreset;
        // The counter would otherwise carry over between cases, since the report object is shared.
        report.nGenerated = 0;
        const CString page = RunReport();
        // Holds for a stopped run and a finished one alike: no data object is left behind.
        EXPECT_EQ(report.m_pData, nullptr);
        if (c.message == nullptr) {
            EXPECT_EQ(report.nGenerated, 1);
            EXPECT_TRUE(report.bHadData);
            EXPECT_TRUE(report.bHadTemplate);
            EXPECT_EQ(page, CString(u"<p>before</p>"));
        } else {
            EXPECT_EQ(report.nGenerated, 0);
            EXPECT_EQ(page, FatalPage(c.message, kNotAll, u"Ошибка"));
        }
    }
}

// Both checks are made to pass, so the run reaches OnGenerateReport and the error comes from
// there. The two cases cover the two text types that can be thrown, CxString and CString.
TEST_F(CRepBaseTest, AThrownTextReplacesTheReportWithTheFatalPage) {
    app.m_points.AddElement(kPoint1)->value = u"ПОУ 1";
    report.bNeedsPreset = false;
    const struct {
        const char* name;
        std::function<void(CAccStringT&)> fail;
        const char16_t* description;
    } cases[] = {
        // Escaped where thrown: the page shows the markup as text and has no link.
        {"a CxString", [](CAccStringT&) { throw CxString(u"&lt;a href=&quot;x&quot;&gt;%TITLE%&lt;/a&gt;"); },
         u"&lt;a href=&quot;x&quot;&gt;%TITLE%&lt;/a&gt;"},
        {"a CString after some text",
         [](CAccStringT& html) {
             // Half a report exists when the error is thrown; none of it may reach the page. The
             // description's own markup, in contrast, is kept as it is.
             html.Append(u"<p>half</p>");
             throw CString(u"SELECT 1<br/><b>server error</b>");
         },
         u"SELECT 1<br/><b>server error</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        report.generate = c.fail;
        const CString page = RunReport();
        EXPECT_EQ(page, FatalPage(u"Возникла ошибка при формировании отчета", c.description, u"Ошибка"));
        EXPECT_EQ(page.Find(u"<a "), -1);
        EXPECT_EQ(page.Find(u"before"), -1);
        EXPECT_EQ(report.m_pData, nullptr);
    }
}

TEST_F(CRepBaseTest, FatalTemplateHasItsColoursAndTheTitleGiven) {
    // Earlier content, to show that DieMessage replaces the page and does not append to it.
    report.m_html.Append(u"<p>previous</p>");
    EXPECT_TRUE(report.DieMessage(u"M", u"D", u"Заголовок"));
    const CString page = report.m_html.GetString();
    EXPECT_EQ(page, FatalPage(u"M", u"D", u"Заголовок"));
    for (const char16_t* part : {u"#c00000", u"#f79646", u"#ffff00", u"65px", u">!<", u"70%"})
        EXPECT_GE(page.Find(part), 0) << CString(part).ToUtf8();
    EXPECT_EQ(page.Find(u"previous"), -1);
    // No title, or an empty one, is the translated "Ошибка".
    report.DieMessage(u"M", u"D", u"");
    EXPECT_EQ(CString(report.m_html.GetString()), FatalPage(u"M", u"D", u"Ошибка"));
}

// Looks up each section by name and takes an empty result as a failure, so a section renamed or
// dropped in the resource shows up here under its own name.
TEST_F(CRepBaseTest, PageTemplateHasEverySection) {
    CHTMLTemplate tpl(IDR_REPORT_PAGE_TEMPLATE);
    for (const char16_t* section :
         {u"REPORT",    u"REPORT2",   u"COMMENT.DET",  u"COMMENT",  u"SM.HDR",
          u"SM.HDRSUB", u"SM.HCELL",  u"SM.HCELLSPAN", u"SM.CCELL", u"SM.CELL",
          u"SM.ROW",    u"SM.REPORT", u"DT.HROW",      u"DT.ROW",   u"DT.HCELL",
          u"DT.CELL",   u"DT.REPORT", u"HDRCELL",      u"ROW",      u"ROWB",
          u"ROWE",      u"CELL",      u"CELL.COMMENT", u"CELL.ORG", u"CELL.COMMENT.BOLD",
          u"ROWSPAN"})
        EXPECT_FALSE(tpl.GetTemplate(section).IsEmpty()) << CString(section).ToUtf8();
    const CString report = tpl.GetTemplate(u"REPORT");
    for (const char16_t* part : {u"%TITLE%", u"%FROM%", u"%TO%", u"%DETAIL%", u"%SUMMARY%", u"%COMMENT%",
                                 u"За период с", u"td.a7", u"td.b1", u"td.Hnum"})
        EXPECT_GE(report.Find(part), 0) << CString(part).ToUtf8();
}

// ---- the preset commands on a version 2 list

class PresetReport : public TestReport {
public:
    CRepPresetSelList2* GetPresetList2() override { return pList; }
    CRepPresetSelList2* pList = nullptr;
};

// Sets up a real list window with one preset from the configuration, "Общий", and after Reload one
// from the user's profile, "Мой". The commands treat the two differently.
class CRepBasePresetCommandsTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        // The application comes first and goes last: the list reads its presets through it, so
        // TearDown destroys the windows before resetting it.
        app = std::make_unique<ReportTestApp>();
        ASSERT_TRUE(app->UseConfiguration(ReportDataFixture::ConfigurationXML(
            u"<RiskGroup/><TNReportPresets2><TNRepPreset2 Title='Общий'/></TNReportPresets2>")));
        ASSERT_NE(MakePopup(form, {100, 100, 500, 500}), nullptr);
        ASSERT_TRUE(list.Create(&form, CRect(0, 0, 380, 380), 1));
        list.SetExtendedStyle(3);
        report.pList = &list;
    }
    void TearDown() override {
        list.DestroyWindow();
        form.DestroyWindow();
        app.reset();
        AfxTest::TearDown();
    }
    // Writes the user's preset again before refilling the list, because a removal in an earlier
    // pass has taken it out.
    void Reload() {
        ASSERT_TRUE(app->WriteProfileString(presets::kSection, presets::kKey2,
                                            u"<TNReportPresets2><TNRepPreset2 Title='Мой' RecordType='2'/>"
                                            u"</TNReportPresets2>"));
        list.LoadList(-1);
    }
    // The rows' titles, or the row of the title.
    int RowOf(const char16_t* title) {
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetPreset(i)->Title == title)
                return i;
        return -1;
    }

    // The next editor writes down what it opened on (" read-only" when its title is disabled)
    // and ends with OK or Cancel.
    void Answer(bool bOk) {
        // The script is queued before the command runs, since the command blocks in the modal
        // editor. The lambda runs after Answer has returned, so bOk is captured by value.
        platform::test::ScriptModal(
            platform::test::kModalDialog, [this, bOk](platform::test::ModalContext& c) -> INT_PTR {
                TCHAR title[64] = {};
                ::GetDlgItemText(c.hwnd, IDC_REPPRESET_TITLE, title, 63);
                const bool bReadOnly = !::IsWindowEnabled(::GetDlgItem(c.hwnd, IDC_REPPRESET_TITLE));
                edited.push_back(CString(title).ToUtf8() + (bReadOnly ? " read-only" : ""));
                // OK goes through the dialog's own command handling, so the edit is really carried
                // out. Cancel ends the dialog directly.
                if (bOk)
                    ::SendMessage(c.hwnd, WM_COMMAND, IDOK, 0);
                else if (auto* pDialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(c.hwnd)))
                    pDialog->EndDialog(IDCANCEL);
                return 0;
            });
    }

    std::unique_ptr<ReportTestApp> app;
    CWnd form;
    CRepPresetSelList2 list;
    PresetReport report;
    std::vector<std::string> edited;
};

// New is handled whatever row is selected. Change and Remove need the user's own preset: with no
// row, or with "Общий", they are refused, both as a query and as a run.
TEST_F(CRepBasePresetCommandsTest, CommandsByRowAndQuery) {
    const struct {
        UINT nID;
        const char16_t* row; // null: no row selected
        bool bHandled;
        const char* edited; // what the editor opens on when run
    } cases[] = {
        {ID_PRESET_NEW, nullptr, true, ""},
        {ID_PRESET_NEW, u"Общий", true, ""},
        {ID_PRESET_NEW, u"Мой", true, ""},
        {ID_PRESET_CHANGE, nullptr, false, nullptr},
        {ID_PRESET_CHANGE, u"Общий", false, nullptr},
        {ID_PRESET_CHANGE, u"Мой", true, "Мой"},
        {ID_PRESET_REMOVE, nullptr, false, nullptr},
        {ID_PRESET_REMOVE, u"Общий", false, nullptr},
        {ID_PRESET_REMOVE, u"Мой", true, "Мой read-only"},
    };
    for (const auto& c : cases) {
        // A query and a run must give the same answer, but a query opens no editor, so no answer
        // is queued for it.
        for (int bQuery : {1, 0}) {
            SCOPED_TRACE(std::to_string(c.nID) + " " + (c.row ? CString(c.row).ToUtf8() : "none") +
                         (bQuery ? " query" : " run"));
            Reload();
            list.SetSelectedItem(c.row != nullptr ? RowOf(c.row) : -1);
            edited.clear();
            // A new preset has no title to save: its editor is cancelled.
            const bool bRuns = !bQuery && c.bHandled;
            if (bRuns)
                Answer(c.nID != ID_PRESET_NEW);
            EXPECT_EQ(report.ProcessRepViewCommand(c.nID, bQuery) != 0, c.bHandled);
            // A script still pending would mean the expected editor never opened.
            EXPECT_EQ(platform::test::PendingModalScripts(), 0);
            if (!bRuns) {
                EXPECT_TRUE(edited.empty());
                continue;
            }
            // Exactly one entry: the editor opened once, on the selected preset. For a removal it
            // opens with the title disabled.
            EXPECT_EQ(edited, std::vector<std::string>{c.edited});
            // The list is filled again; a removal took the user's preset away.
            EXPECT_EQ(RowOf(u"Мой") >= 0, c.nID != ID_PRESET_REMOVE);
            EXPECT_GE(RowOf(u"Общий"), 0);
        }
    }
    // Other commands are not the preset list's.
    EXPECT_FALSE(report.ProcessRepViewCommand(5412, 1));
}

// Cancelling still counts as handled. The preset must survive both in the list and in the stored
// profile text.
TEST_F(CRepBasePresetCommandsTest, ACancelledEditorLeavesTheListAndIsHandled) {
    for (UINT nID : {ID_PRESET_NEW, ID_PRESET_CHANGE, ID_PRESET_REMOVE}) {
        SCOPED_TRACE(nID);
        Reload();
        list.SetSelectedItem(RowOf(u"Мой"));
        Answer(false);
        EXPECT_TRUE(report.ProcessRepViewCommand(nID, 0));
        EXPECT_GE(RowOf(u"Мой"), 0);
        EXPECT_GE(app->GetProfileString(presets::kSection, presets::kKey2, u"").Find(u"Мой"), 0);
    }
}

TEST_F(CRepBasePresetCommandsTest, WithoutAVersion2ListNoCommandIsHandled) {
    // SetUp gave the report a list; taking it away makes GetPresetList2 return null. No answer is
    // queued, as no editor may open.
    report.pList = nullptr;
    for (UINT nID : {ID_PRESET_NEW, ID_PRESET_CHANGE, ID_PRESET_REMOVE})
        for (int bQuery : {1, 0})
            EXPECT_FALSE(report.ProcessRepViewCommand(nID, bQuery)) << nID << " " << bQuery;
}

// bNeedsPreset stays true here, so the base class's own preset check runs and has to find the
// ticked row.
TEST_F(CRepBasePresetCommandsTest, TheRunTakesTheCheckedPreset) {
    Reload();
    app->m_points.AddElement(1)->value = u"ПОУ";
    list.SetItemCheck(RowOf(u"Мой"), TRUE);
    CString title;
    // The title is copied during the run, because m_pData is null again afterwards.
    report.generate = [&](CAccStringT&) { title = report.m_pData->m_preset.Title; };
    report.m_html.Empty();
    report.OnInitHTML(report.m_html);
    EXPECT_EQ(title, CString(u"Мой"));
}

} // namespace
