// The wizard: navigation over enabled and valid pages, the summary, the execution page's log and
// progress, cancelling a long run, and a picture of a run in progress.

#include "pelmarlib/forms/CWizardDlg.h"

#include "pelmarlib/controls/CExtButton.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "pelmarlib/resources/WizardDialogs.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/pelmarlib/forms/FormDialogFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ControlLayout.h"

namespace {

// Shared by every CTestPane: the panes differ in their titles and answers, not in their controls.
constexpr UINT kPageDlg = 9575;
constexpr UINT kPageEdit = 9576;

const DLGITEMTEMPLATE kPageItems[] = {
    {u"EDIT", u"", kPageEdit, WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 10, 10, 100, 14},
};
// The values are positional and must follow the order of the DLGTEMPLATE fields: style, extended
// style, position, size, caption, font, point size, items. WS_CHILD with DS_CONTROL makes it a
// page that lives inside the wizard's window.
const DLGTEMPLATE kPage{WS_CHILD | DS_CONTROL | DS_SETFONT,
                        0,
                        0,
                        0,
                        260,
                        230,
                        nullptr,
                        u"MS Shell Dlg",
                        8,
                        kPageItems,
                        std::size(kPageItems)};
const platform::DialogRegistration s_page(u"pelmarlib_tests", platform::ResourceModuleKind::Program, kPageDlg,
                                          kPage);

// A page whose answers the test sets; it can refuse to be left.
class CTestPane : public CWizardPane {
public:
    explicit CTestPane(LPCWSTR title, LPCWSTR summary = u"") : m_title(title), m_summary(summary) {}
    // A title may have two parts split by a line feed: the first is the row in the page list, the
    // second goes into the wizard's caption.
    CString GetPaneTitle() override { return m_title; }
    UINT GetResourceID() override { return kPageDlg; }
    // This and IsValid read the public fields at each call, so a test can change a page's answer
    // while the wizard is open. The wizard notices when it next evaluates its pages, for example
    // through UpdateList.
    int IsEnabled() override { return enabled; }
    int IsValid(CWizardPane*) override { return valid; }
    void OnShow() override { ++shown; }
    CString OnGetSummary(CWizardPane*) override { return m_summary; }
    void DoDataExchange(CDataExchange* pDX) override {
        CWizardPane::DoDataExchange(pDX);
        // Fail throws, which ends the exchange and makes the wizard stay on the page. The test for
        // the saving direction is needed, because failing while the page is being filled would
        // keep it from being shown.
        if (pDX->m_bSaveAndValidate && refuseLeave != 0)
            pDX->Fail();
    }
    int enabled = 1;
    int valid = 1;
    int refuseLeave = 0;
    int shown = 0;

private:
    CString m_title;
    CString m_summary;
};

} // namespace

namespace wizardtest {

// Never registered as a page. It lets FindPage be asked for a class derived from the summary
// page's, which must not find the summary page.
class CDerivedPane : public CWizardPanePreStart {
    DECLARE_DYNCREATE(CDerivedPane)
public:
    CDerivedPane() : CWizardPanePreStart(u"Итог") {}
};
IMPLEMENT_DYNCREATE(CDerivedPane, CWizardPanePreStart)

} // namespace wizardtest

namespace {

using wizardtest::CDerivedPane;

class CTestProcessor : public CWizardPaneProcessor {
public:
    // An empty std::function throws when called, so a test that sets no work gets a successful run
    // instead.
    int Process() override { return work ? work(*this) : 1; }
    // Asked after a run that failed: 0 finishes the wizard with the close button, 1 keeps it open
    // so that the user can go back.
    int OnCancelProcess() override { return stay; }
    std::function<int(CTestProcessor&)> work;
    int stay = 0;
};

class CTestWizard : public CWizardDlg {
public:
    CString GetWizardTitle() override { return title; }
    // The order of registration is the order of the rows, so the summary has to come last. The
    // processor page is set apart and gets no row: three pages and a summary make four rows.
    void OnInitPages() override {
        for (CTestPane* p : pages)
            RegisterPage(p);
        if (summary)
            RegisterPage(new CWizardPanePreStart(u"Итог\nИнформация перед началом выполнения"));
        SetProcessorPage(processor, 0);
    }
    // Runs when the user starts the execution, before any work. It may still replace the processor
    // page, and a result of 0 refuses the run.
    int OnBeforeProcessStart() override {
        if (chosen != nullptr)
            SetProcessorPage(chosen, 0);
        return start;
    }
    std::vector<CTestPane*> pages; // owned by the wizard once registered
    CTestProcessor* processor = nullptr;
    CTestProcessor* chosen = nullptr; // the page the start hook picks
    bool summary = true;
    int start = 1;
    CString title = u"Мастер: %s";
};

class WizardTest : public formtest::FormDialogTest {
protected:
    void SetUp() override {
        FormDialogTest::SetUp();
        platform::test::SetTestMode(true);
    }
    void TearDown() override {
        // The wizard is a child of the owner window and points to the processor, so it goes first,
        // while both still exist.
        wizard.reset();
        FormDialogTest::TearDown();
    }
    // A modeless wizard over the owner with the given pages.
    CTestWizard& Make(std::vector<CTestPane*> pages, bool summary = true) {
        wizard = std::make_unique<CTestWizard>();
        // These fields have to be filled before Create, because OnInitPages reads them while the
        // wizard is being set up. The fields start and chosen are read later, so tests may set
        // them after Make returns.
        wizard->pages = std::move(pages);
        wizard->summary = summary;
        wizard->processor = &processor;
        EXPECT_TRUE(wizard->Create(IDD_WIZARD, &owner));
        wizard->ShowWindow(SW_SHOW);
        return *wizard;
    }
    void Next() {
        // Sends the command straight to the dialog, as Enter would, and so reaches the handler
        // even when the button is disabled. The tests rely on this to show that an invalid page is
        // held by the handler too.
        wizard->SendMessage(WM_COMMAND, IDOK, 0);
        platform::test::RunUntilIdle();
    }
    void Back() {
        wizard->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_WIZARD_BACK, BN_CLICKED), 0);
        platform::test::RunUntilIdle();
    }
    CString ItemText(UINT id) {
        CString s;
        wizard->GetDlgItem(static_cast<int>(id))->GetWindowText(s);
        return s;
    }
    bool Enabled(UINT id) { return wizard->GetDlgItem(static_cast<int>(id))->IsWindowEnabled() != FALSE; }
    bool Visible(UINT id) { return wizard->GetDlgItem(static_cast<int>(id))->IsWindowVisible() != FALSE; }
    // One number per row: 1 for a row that can be chosen, 0 for one that can't.
    std::vector<int> States() {
        std::vector<int> s;
        for (int i = 0; i < wizard->GetPagesList().GetPageCount(); ++i)
            s.push_back(wizard->GetPagesList().GetPageState(i));
        return s;
    }
    int Cur() { return wizard->GetPagesList().GetCurPage(); }
    // The history's lines after the leading empty line.
    std::vector<std::string> Lines() {
        // Splits at each CR LF. For "\r\nA\r\nB", six characters long, the pieces are an empty
        // text at 0, A at 2 and B at 5; start then becomes 8 and the loop ends. The empty first
        // piece is dropped, so an empty history gives no lines at all.
        std::vector<std::string> lines;
        std::string all = processor.GetHistory().ToUtf8();
        size_t start = 0;
        while (start <= all.size()) {
            size_t end = all.find("\r\n", start);
            if (end == std::string::npos)
                end = all.size();
            lines.push_back(all.substr(start, end - start));
            start = end + 2;
        }
        if (!lines.empty() && lines.front().empty())
            lines.erase(lines.begin());
        return lines;
    }

    // Declared before the wizard, so it is destroyed after it: the wizard holds a plain pointer to
    // this page. The page belongs to the fixture, and its text can still be read after the run.
    CTestProcessor processor;
    std::unique_ptr<CTestWizard> wizard;
};

TEST_F(WizardTest, NextAndBackSkipDisabledPagesAndTheListFollows) {
    auto* a = new CTestPane(u"Источник\nВыбор источника");
    auto* b = new CTestPane(u"Отключена");
    auto* c = new CTestPane(u"\n\nПараметры");
    b->enabled = 0;
    CTestWizard& w = Make({a, b, c});
    EXPECT_EQ(Cur(), 0);
    EXPECT_EQ(w.GetCurrentPage(), a);
    CString title;
    w.GetWindowText(title);
    // The caption takes the second part of the page's title, put in place of %s.
    EXPECT_EQ(title, u"Мастер: Выбор источника");
    // Three pages and the summary. The 0 is the disabled page; the later rows stay open, as a
    // disabled page doesn't block the way past it.
    EXPECT_EQ(States(), (std::vector<int>{1, 0, 1, 1}));
    EXPECT_FALSE(Enabled(IDC_WIZARD_BACK));
    EXPECT_EQ(ItemText(IDOK), u"Далее");
    // Next carries its icon except on the last page; Back always has its own.
    auto* ok = dynamic_cast<CExtButton*>(w.GetDlgItem(IDOK));
    auto* back = dynamic_cast<CExtButton*>(w.GetDlgItem(IDC_WIZARD_BACK));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(ok->HasIcon());
    EXPECT_TRUE(back->HasIcon());

    Next(); // skips the disabled page
    EXPECT_EQ(w.GetCurrentPage(), c);
    EXPECT_FALSE(a->IsWindowVisible());
    EXPECT_TRUE(c->IsWindowVisible());
    w.GetWindowText(title);
    EXPECT_EQ(title, u"Мастер: "); // leading line feeds skipped: the only piece is the row text
    EXPECT_TRUE(Enabled(IDC_WIZARD_BACK));

    // A click on the disabled row is not taken.
    EXPECT_EQ(w.GetPagesList().SetCurPage(1), 0);
    EXPECT_EQ(Cur(), 2);

    Next();
    EXPECT_EQ(Cur(), 3);
    EXPECT_EQ(ItemText(IDOK), u"Выполнить");
    EXPECT_FALSE(ok->HasIcon());
    // Two steps lead from the summary to the first page: the first goes to row 2, the second
    // passes over the disabled row 1.
    Back();
    EXPECT_TRUE(ok->HasIcon());
    Back();
    EXPECT_EQ(w.GetCurrentPage(), a);
    // Shown once when the wizard opened and once more on the way back.
    EXPECT_EQ(a->shown, 2);
    EXPECT_FALSE(w.IsStarted());
}

TEST_F(WizardTest, AnInvalidOrRefusingPageHoldsTheWizard) {
    auto* a = new CTestPane(u"Первая");
    auto* b = new CTestPane(u"Вторая");
    auto* c = new CTestPane(u"Третья");
    CTestWizard& w = Make({a, b, c}, false);
    // An invalid current page disables Next and every later row, enabled or not.
    a->valid = 0;
    a->SetModify(1); // the page's modified notice re-evaluates at once
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_EQ(States(), (std::vector<int>{1, 0, 0}));
    a->valid = 1;
    a->SetModify(0);
    EXPECT_TRUE(Enabled(IDOK));
    EXPECT_EQ(States(), (std::vector<int>{1, 1, 1}));

    // A later row is offered only while every page between reports valid.
    b->valid = 0;
    w.UpdateList(-1);
    // The second row is open because the current page is valid, even though that page itself is
    // not. The third would have to be reached through it and is closed.
    EXPECT_EQ(States(), (std::vector<int>{1, 1, 0}));
    b->valid = 1;
    w.UpdateList(-1);

    // A page whose exchange fails is not left.
    a->refuseLeave = 1;
    // The exchange fails, so neither the current page nor the row in the list may move.
    Next();
    EXPECT_EQ(w.GetCurrentPage(), a);
    EXPECT_EQ(Cur(), 0);
    a->refuseLeave = 0;
    Next();
    EXPECT_EQ(w.GetCurrentPage(), b);

    // One page only: last at once, Back disabled.
    wizard.reset();
    CTestWizard& one = Make({new CTestPane(u"Единственная")}, false);
    EXPECT_EQ(ItemText(IDOK), u"Выполнить");
    EXPECT_FALSE(Enabled(IDC_WIZARD_BACK));
    // Enter on an invalid last page runs nothing.
    static_cast<CTestPane*>(one.GetPage(0))->valid = 0;
    // Nothing tells the wizard that the field was changed directly, so it has to be made to look
    // at its pages again.
    one.UpdateList(-1);
    Next();
    EXPECT_FALSE(one.IsStarted());
}

TEST_F(WizardTest, TheSummaryPageShowsTheEnabledPagesBeforeIt) {
    auto* a = new CTestPane(u"A", u"<b>Файл</b>: a.xml");
    auto* b = new CTestPane(u"B", u"скрыто");
    auto* c = new CTestPane(u"C", u"");
    auto* d = new CTestPane(u"D", u"Организация: 7");
    b->enabled = 0;
    CTestWizard& w = Make({a, b, c, d});
    CWizardPane* summaryPage = w.GetPage(4);
    // The disabled page is left out although it has a text, and the page with an empty text adds
    // no blank lines of its own. The remaining texts are joined by one empty line.
    EXPECT_EQ(w.GetSummary(summaryPage), u"<b>Файл</b>: a.xml\r\n\r\nОрганизация: 7");
    // The page passed in marks the end and is not included, so its own text is missing here. With
    // null, as below, the pages are taken to the last one.
    EXPECT_EQ(w.GetSummary(d), u"<b>Файл</b>: a.xml");
    EXPECT_EQ(w.GetSummary(nullptr), u"<b>Файл</b>: a.xml\r\n\r\nОрганизация: 7");
    w.GetPagesList().SetCurPage(4);
    CString shown;
    // Reads the control on the page rather than GetSummary, which shows that choosing the row
    // filled the page with the current text.
    static_cast<CWizardPanePreStart*>(summaryPage)->GetSummaryCtrl().GetWindowText(shown);
    EXPECT_EQ(shown, u"<b>Файл</b>: a.xml\r\n\r\nОрганизация: 7");
    EXPECT_EQ(w.FindPage(RUNTIME_CLASS(CWizardPanePreStart)), summaryPage);
    // The class has to match exactly: neither a class derived from the page's nor one of its bases
    // finds it.
    EXPECT_EQ(w.FindPage(RUNTIME_CLASS(CDerivedPane)), nullptr);
    EXPECT_EQ(w.FindPage(RUNTIME_CLASS(CxDialog)), nullptr); // a base class does not match
}

TEST_F(WizardTest, ARunLogsInOrderCountsAndFinishesWithOneButton) {
    std::vector<std::string> counts;
    // The work runs inside the Next call that starts the execution, so the local variables
    // captured by reference are still alive. It also reads the counter while it is visible, as the
    // finish hides it.
    processor.work = [&](CTestProcessor& p) {
        CWizardDlg& w = *p.GetWizard();
        // These two calls produce one history line: EndProgress trims its text and adds it after a
        // blank, giving lines[1] below.
        w.BeginProgress(u"Копирование", 250);
        w.EndProgress(u"  таблиц  ");
        for (int i = 0; i < 9; ++i) {
            w.Step(nullptr, 1);
            counts.push_back(ItemText(IDC_WIZARD_COUNT).ToUtf8());
        }
        w.AddWarning(u"пропущена строка", 1);
        w.SetRange(1000000, u"Индексы");
        // These positions sit on either side of the multiples of 1439. Whole division gives 0 for
        // 1438, 1 for both 2000 and 2877, and 2 for 2878, so 2877 still shows the text of 2000.
        // The first position of a new range is shown at once.
        for (int pos : {1438, 2000, 2877, 2878}) {
            w.SetPos(pos);
            counts.push_back(ItemText(IDC_WIZARD_COUNT).ToUtf8());
        }
        w.SetInfo(u"Готово", -1);
        // The test's clock is moved by three seconds without waiting, which makes the duration in
        // the last history line exact.
        platform::test::AdvanceClock(3000);
        return 1;
    };
    CTestWizard& w = Make({new CTestPane(u"Первая")});
    // The first Next leads to the summary, the second starts the run. The run is over when that
    // second call returns.
    Next();
    EXPECT_EQ(Cur(), 1);
    EXPECT_EQ(ItemText(IDOK), u"Выполнить");
    Next();
    EXPECT_TRUE(w.IsStarted());
    EXPECT_EQ(w.GetResult(), 1);
    // Every unit under 200, then every second one for 250; 1439 units per change for a million.
    EXPECT_EQ(counts,
              (std::vector<std::string>{"1 из 250", "2 из 250", "2 из 250", "4 из 250", "4 из 250",
                                        "6 из 250", "6 из 250", "8 из 250", "8 из 250", "1438 из 1000000",
                                        "2000 из 1000000", "2000 из 1000000", "2878 из 1000000"}));
    const std::vector<std::string> lines = Lines();
    // Must stop the test if it fails, since the lines are read by index below.
    ASSERT_EQ(lines.size(), 7u);
    // A search allowed to match at position 0 alone is a test for the beginning of the line; the
    // rest holds the time and varies.
    EXPECT_EQ(lines[0].rfind("Начато выполнение: ", 0), 0u);
    EXPECT_EQ(lines[1], "Копирование таблиц");
    EXPECT_EQ(lines[2], "(***) пропущена строка");
    EXPECT_EQ(lines[3], "  - Индексы");
    EXPECT_EQ(lines[4], "Готово");
    EXPECT_EQ(lines[5].rfind("Завершено выполнение: ", 0), 0u);
    EXPECT_EQ(lines[6], "На выполнение затрачено: 3 секунд(а,ы)");
    // The finish: one button on Cancel's place, the progress hidden, the list frozen.
    EXPECT_EQ(ItemText(IDOK), u"Выполнено");
    EXPECT_FALSE(Visible(IDCANCEL));
    EXPECT_FALSE(Visible(IDC_WIZARD_BACK));
    EXPECT_FALSE(Visible(IDC_WIZARD_PROGRESS));
    EXPECT_FALSE(Visible(IDC_WIZARD_COUNT));
    // Only the current row remains open, so the user can't leave the finished run through the
    // list.
    EXPECT_EQ(States(), (std::vector<int>{0, 1}));
    CRect ok, cancel;
    w.GetDlgItem(IDOK)->GetWindowRect(&ok);
    w.GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
    EXPECT_EQ(ok, cancel);

    // The saved log holds the history.
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    ASSERT_TRUE(processor.SaveLog(folder.Path(u"wizard.log")));
    const std::string saved = folder.Read("wizard.log");
    // The file starts with the three bytes of the UTF-8 byte order mark, followed by the history
    // exactly as it stands on the page.
    EXPECT_EQ(saved, "\xEF\xBB\xBF" + processor.GetHistory().ToUtf8());
    EXPECT_NE(saved.find("(***) пропущена строка"), std::string::npos);
}

TEST_F(WizardTest, AFailedOrRefusedRunEndsWithClose) {
    struct Case {
        const char* name;
        int start;
        int result;
        int stay;
        const char16_t* button;
        bool okEnabled;
        bool backShown;
        bool processorShown;
    };
    // A failed run closes the wizard's course unless the page asks to stay; then the button keeps
    // its caption but is disabled, and Back is offered. A refusal by the start hook never brings
    // up the execution page, whatever the result column says.
    const Case cases[] = {
        {"failed", 1, 0, 0, u"Закрыть", true, false, true},
        {"failed, page stays", 1, 0, 1, u"Выполнить", false, true, true},
        {"refused before start", 0, 1, 0, u"Закрыть", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        processor.work = [&](CTestProcessor&) {
            ++runs;
            return c.result;
        };
        processor.stay = c.stay;
        CTestWizard& w = Make({new CTestPane(u"Первая")}, false);
        w.start = c.start;
        Next();
        // The start value is 0 or 1 and so doubles as the expected number of runs.
        EXPECT_EQ(runs, c.start);
        EXPECT_EQ(ItemText(IDOK), c.button);
        EXPECT_EQ(Enabled(IDOK), c.okEnabled);
        EXPECT_EQ(Visible(IDC_WIZARD_BACK), c.backShown);
        // After a refusal the processor page may have no window at all, so its handle is looked at
        // first.
        EXPECT_EQ(processor.m_hWnd != nullptr && processor.IsWindowVisible(), c.processorShown);
        if (c.start != 0) {
            const std::vector<std::string> lines = Lines();
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "(!!!) Выполнено с ошибками");
        } else {
            EXPECT_TRUE(w.GetCurrentPage()->IsWindowVisible());
        }
        if (c.backShown) {
            Back(); // the last page again
            EXPECT_FALSE(processor.IsWindowVisible());
            EXPECT_TRUE(w.GetCurrentPage()->IsWindowVisible());
        }
        wizard.reset();
        // The processor outlives each wizard and may still have a window from this round. It is
        // removed so that the next case starts with a page that has none.
        if (processor.m_hWnd != nullptr)
            processor.DestroyWindow();
    }
}

// The start hook may pick the page that does the work (the restore wizard picks its converter's):
// that page runs and shows, not the one set before.
TEST_F(WizardTest, TheProcessorPageThatTheStartHookPicksDoesTheWork) {
    CTestProcessor other;
    std::vector<std::string> runs;
    processor.work = [&](CTestProcessor&) {
        runs.push_back("first");
        return 1;
    };
    other.work = [&](CTestProcessor&) {
        runs.push_back("picked");
        return 1;
    };
    CTestWizard& w = Make({new CTestPane(u"Первая")}, false);
    // Make has already given the wizard the fixture's processor, so the hook replaces a page that
    // was set and doesn't merely fill a gap.
    w.chosen = &other;
    Next();
    EXPECT_EQ(runs, std::vector<std::string>{"picked"});
    EXPECT_TRUE(other.m_hWnd != nullptr && other.IsWindowVisible());
    EXPECT_FALSE(processor.m_hWnd != nullptr && processor.IsWindowVisible());
    wizard.reset();
    // Neither page belongs to the wizard, so the test removes whichever windows are left. For
    // other this also has to happen before the local object goes out of scope.
    for (CTestProcessor* p : {&processor, &other})
        if (p->m_hWnd != nullptr)
            p->DestroyWindow();
}

TEST_F(WizardTest, ACancelPressDuringALongRunStopsItAtTheNextStep) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        int steps = 0;
        processor.work = [&](CTestProcessor& p) {
            CWizardDlg& w = *p.GetWizard();
            w.SetRange(50, nullptr);
            for (int i = 0; i < 50; ++i) {
                // The work must ask for itself whether to stop; the wizard doesn't break into it.
                // Returning 0 reports the run as not completed.
                if (p.IsCancelled())
                    return 0;
                if (i == 10 && escape) {
                    // A key goes to the window with the focus, so the wizard needs it before
                    // Escape is pressed. The click below needs no focus but uses the button's
                    // place on the screen.
                    w.SetFocus();
                    platform::test::PressKey(VK_ESCAPE);
                } else if (i == 10) {
                    CRect rc;
                    w.GetDlgItem(IDCANCEL)->GetWindowRect(&rc);
                    platform::test::Click(rc.CenterPoint());
                }
                ++steps;
                w.Step(nullptr, 1);
            }
            return 1;
        };
        CTestWizard& w = Make({new CTestPane(u"Первая")}, false);
        Next();
        // Ten steps are counted for i from 0 to 9. At 10 the press comes after the check, so that
        // step is still done, and the check at 11 ends the run.
        EXPECT_EQ(steps, 11);
        EXPECT_TRUE(w.IsCancelled());
        EXPECT_EQ(w.GetResult(), 0);
        // The press was not dispatched: the wizard is still open, finished with Close.
        EXPECT_TRUE(::IsWindow(w.m_hWnd));
        EXPECT_EQ(ItemText(IDOK), u"Закрыть");
        const std::vector<std::string> lines = Lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "(***) Выполнение прервано пользователем"),
                  lines.end());
        // Lets the messages still waiting be handled while the wizard exists, so that nothing of
        // this press reaches the next round.
        platform::test::RunUntilIdle();
        wizard.reset();
        if (processor.m_hWnd != nullptr)
            processor.DestroyWindow();
    }
}

TEST_F(WizardTest, ASimpleWizardRunsModallyAndClosesWithOk) {
    // A simple wizard is dialog and processor in one: it overrides Process itself and needs no
    // page from the test.
    struct CSimple : CSimpleWizardDialog {
        CSimple() : CSimpleWizardDialog(u"Проверка", u"Проверка", u"<h1>Проверка</h1>") {}
        int Process() override {
            AddInfoMessage(u"работа", 1);
            ++runs;
            return 1;
        }
        int runs = 0;
    };
    CSimple dlg;
    int rows = 0;
    CString history;
    // DoModal doesn't return until the dialog closes, so the script has to be set up beforehand
    // and then acts from inside the modal loop. Its first IDOK does the work and its second closes
    // the finished wizard.
    platform::test::ScriptModal(platform::test::kModalDialog,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    rows = dlg.GetPagesList().GetPageCount();
                                    ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                                    platform::test::RunUntilIdle();
                                    // Copied while the dialog is still open, since the check comes
                                    // after it has closed.
                                    history = dlg.GetProcessor()->GetHistory();
                                    ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                                    return 0;
                                });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(dlg.runs, 1);
    // Searching with the line break in front shows that the message starts a line of its own.
    EXPECT_NE(history.Find(u"\r\nработа"), -1);
}

TEST_F(WizardTest, PictureOfTheSummaryPage) {
    auto* a = new CTestPane(u"Файл\nВыбор файла", u"<b>Файл:</b> statement-2024.xml");
    auto* b = new CTestPane(u"Организация", u"<b>Организация:</b> Пункт №3<br><font color=red>Данные будут "
                                            u"заменены!</font>");
    CTestWizard& w = Make({a, b});
    // Rows count from 0, so 2 is the summary after two pages. Its text includes markup from both
    // pages, which the picture should show formatted.
    w.GetPagesList().SetCurPage(2);
    platform::test::RunUntilIdle();
    ExpectDrawnWindowSound(w.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        w.m_hWnd, (statictest::PictureFolder() / "CWizardDlg-summary.png").string().c_str()));
    EXPECT_EQ(ItemText(IDOK), u"Выполнить");
}

TEST_F(WizardTest, PictureOfALongPageTitle) {
    auto* a = new CTestPane(u"Источник\nВыбор источника");
    // The long part is in front of the line feed and so tests the row in the list, while the
    // caption gets the short part.
    auto* b = new CTestPane(u"Сопоставление полей файла обмена с полями карточки клиента и проверка "
                            u"обязательных значений перед загрузкой\nСопоставление полей");
    CTestWizard& w = Make({a, b});
    platform::test::RunUntilIdle();
    ExpectDrawnWindowSound(w.m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        w.m_hWnd, (statictest::PictureFolder() / "CWizardDlg-long-title.png").string().c_str()));
    EXPECT_EQ(w.GetPagesList().GetPageCount(), 3);
}

TEST_F(WizardTest, PictureOfARunInProgress) {
    // Set inside the run and checked after it, so the test also fails if the run never took place.
    bool saved = false;
    processor.work = [&](CTestProcessor& p) {
        CWizardDlg& w = *p.GetWizard();
        w.AddInfoMessage(u"Анализ базы данных", 1);
        w.SetInfo(u"Обработка", 40);
        for (int i = 0; i < 17; ++i) {
            CString s;
            s.Format(u"Оптимизация таблицы clients%d...", i);
            // The history gets four lines while the progress moves on seventeen of forty steps,
            // which gives a picture with a short log and a partly filled bar.
            if (i < 4)
                w.AddInfoMessage(s, 1);
            w.Step(nullptr, 1);
        }
        w.AddWarning(u"таблица visits пропущена", 0);
        // The picture is taken from within the work, so painting has to be caught up first or the
        // last changes might be missing.
        platform::test::RunUntilIdle();
        ExpectDrawnWindowSound(w.m_hWnd);
        saved = platform::SaveTopLevelWindowPng(
            w.m_hWnd, (statictest::PictureFolder() / "CWizardDlg-running.png").string().c_str());
        return 1;
    };
    Make({new CTestPane(u"Параметры")});
    Next();
    Next();
    EXPECT_TRUE(saved);
}

} // namespace

// After a run the focus is on the finish button; the wheel goes where the pointer is: over the
// history it scrolls the history, elsewhere it leaves it.
TEST_F(WizardTest, TheWheelOverTheHistoryScrollsItWhereverTheFocusIs) {
    processor.work = [&](CTestProcessor& p) {
        for (int i = 0; i < 80; ++i) {
            CString line;
            line.Format(u"строка %d", i);
            p.AddInfoMessage(line, 1);
        }
        return 1;
    };
    CTestWizard& w = Make({new CTestPane(u"Первая")}, false);
    Next();
    CWnd* log = processor.GetDlgItem(IDC_WIZARD_HISTORY);
    ASSERT_NE(log, nullptr);
    w.GetDlgItem(IDOK)->SetFocus();
    ASSERT_NE(::GetFocus(), log->m_hWnd);
    // The run leaves the history scrolled down to its last lines. A move of 1000 lines up is more
    // than its 80 and stops at the top, which gives the steps below a known start.
    log->SendMessage(EM_LINESCROLL, 0, -1000);
    ASSERT_EQ(log->SendMessage(EM_GETFIRSTVISIBLELINE), 0);
    CRect pages;
    w.GetDlgItem(IDC_WIZARD_PAGES)->GetWindowRect(&pages);
    // The steps build on one another and their order matters. One notch moves three lines: 0 to 3,
    // then two notches to 9, one back to 6. Over the page list the same notch must leave it at 6.
    const struct {
        const char* where;
        POINT at;
        int delta;
        LRESULT first;
    } steps[] = {
        {"down over the history", platform::test::ClientCenter(log->m_hWnd), -WHEEL_DELTA, 3},
        {"down again", platform::test::ClientCenter(log->m_hWnd), -2 * WHEEL_DELTA, 9},
        {"up", platform::test::ClientCenter(log->m_hWnd), WHEEL_DELTA, 6},
        {"over the page list", pages.CenterPoint(), -WHEEL_DELTA, 6},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.where);
        platform::test::Wheel(step.at, step.delta);
        platform::test::RunUntilIdle();
        EXPECT_EQ(log->SendMessage(EM_GETFIRSTVISIBLELINE), step.first);
    }
}
