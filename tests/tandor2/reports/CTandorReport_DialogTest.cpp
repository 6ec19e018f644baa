// The report option dialog over service points of two known types and one unknown: the mark menu,
// unmarking, the grouping menu and the month period.

#include "tandor2/reports/CTandorReport_Dialog.h"

#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "platform/base/res/ResourceRegistry.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "platform/web/FakeEngine.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/support/ControlLayout.h"
#include "tests/tandor2/journals/JournalsFixture.h"

#include <gtest/gtest.h>

namespace reportdialogtest {

using namespace journalstest;

// Exercises the report option dialog through real window messages, on two small templates
// registered here in place of the program's own. A test seeds the points, calls Open to put the
// dialog into a host window, queues the reply to the next pop-up menu with Answer and then presses
// a button with Click. The order matters, because the menu opens and is answered inside the click.
// Ticks then reads the state back from the tree, and the texts of the last menu stay in the
// fixture. The month calculation is tested at the end on a dialog without window or database.
constexpr UINT kDialog = 9871;
// TVS_CHECKBOXES gives the tree the check states that Ticks reads; the three buttons are the ones
// the dialog is expected to dress with glyphs and tips.
const DLGITEMTEMPLATE kItems[] = {
    {u"BUTTON", u"", IDC_POSH_CHECK, WS_CHILD | WS_VISIBLE, 0, 5, 5, 14, 14},
    {u"BUTTON", u"", IDC_POSH_UNCHECK, WS_CHILD | WS_VISIBLE, 0, 20, 5, 14, 14},
    {u"BUTTON", u"", IDC_POSH_GROUPING, WS_CHILD | WS_VISIBLE, 0, 35, 5, 14, 14},
    {u"SysTreeView32", u"", IDC_POSH_TREE, WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_CHECKBOXES, 0, 5, 22, 150,
     120},
};
// WS_CHILD fits the way Open creates the dialog, inside the host window. The item count follows
// the array, so a control added there needs no change here.
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 160,
                            .cy = 150,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
// The constructor of this namespace-level object registers the template before a test runs, and
// Create then finds it by number.
const platform::DialogRegistration s_template(u"tandor2_tests", platform::ResourceModuleKind::Program,
                                              kDialog, kTemplate);

// The period alone.
constexpr UINT kPeriodDialog = 9872;
// With neither tree nor buttons, this template also shows that the dialog copes with a form that
// lacks the point controls.
const DLGITEMTEMPLATE kPeriodItems[] = {
    {u"SysDateTimePick32", u"", IDC_REPORT_FROMDATE, WS_CHILD | WS_VISIBLE, 0, 5, 5, 80, 14},
    {u"SysDateTimePick32", u"", IDC_REPORT_TODATE, WS_CHILD | WS_VISIBLE, 0, 5, 25, 80, 14},
};
const DLGTEMPLATE kPeriodTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                                  .exStyle = 0,
                                  .x = 0,
                                  .y = 0,
                                  .cx = 100,
                                  .cy = 50,
                                  .caption = u"",
                                  .fontName = u"MS Shell Dlg",
                                  .pointSize = 8,
                                  .items = kPeriodItems,
                                  .itemCount = std::size(kPeriodItems)};
const platform::DialogRegistration s_periodTemplate(u"tandor2_tests", platform::ResourceModuleKind::Program,
                                                    kPeriodDialog, kPeriodTemplate);

// BuildReport writes nothing, so the tests see the behaviour of the dialog and its window without
// any report content.
class TestDialog : public CTandorReport_Dialog {
public:
    explicit TestDialog(UINT nTemplate = kDialog) : CTandorReport_Dialog(nTemplate) {}
    void BuildReport(CAccStringT&, BHTMLPARAM&) override {}
    CString GetReportTitle() override { return u"test"; }
};

// The document template creates this view from its runtime class, hence the dynamic creation
// macros. The dialog is a member, so the pointer from GetReportDialog is valid as long as the view
// and must not be deleted by the caller.
class TestReport : public CReport {
    DECLARE_DYNCREATE(TestReport)
public:
    CReport_Dialog* GetReportDialog() override { return &m_dialog; }
    TestDialog m_dialog;
};
IMPLEMENT_DYNCREATE(TestReport, CReport)

std::vector<std::string> MenuTexts(HMENU hMenu) {
    CMenu* pMenu = CMenu::FromHandle(hMenu);
    std::vector<std::string> out;
    for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
        CString text;
        pMenu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        // Each entry is the command id, a space and the text: "40000 Все" for a command, "0 " for
        // a separator, which has neither id nor text.
        out.push_back(std::to_string(pMenu->GetMenuItemID(i)) + " " + text.ToUtf8());
    }
    return out;
}

// Owns the host window, the current dialog and the last menu's texts; each test starts with no
// dialog and calls Open itself.
class CTandorReport_DialogTest : public JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        CreateDeclared("towns");
        Run(u"INSERT INTO orginf (ROWID,cOrgID) VALUES (0,'OWN')");
        // A known starting value, so the grouping test can tell an untouched setting from a
        // rewritten one.
        app.WriteProfileInt(u"Settings", u"PoshMode", 6888);
    }
    void TearDown() override {
        // Both checks are needed: a skipped test never made a dialog, and others destroy its
        // window themselves. The window goes before its C++ object, and the child before its host.
        if (dialog && dialog->m_hWnd != nullptr)
            dialog->DestroyWindow();
        dialog.reset();
        if (host.m_hWnd != nullptr)
            host.DestroyWindow();
        JournalsFixture::TearDown();
    }
    // The dialog in a window of its own, as large as the dialog, as a report window's pane shows it.
    void Open(UINT nTemplate = kDialog) {
        // The host is made once and reused when a test opens a second dialog. Such a test destroys
        // the first dialog's window beforehand, because the assignment below deletes the old
        // object.
        if (host.m_hWnd == nullptr) {
            ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"report dialog", WS_POPUP | WS_VISIBLE,
                                      CRect(0, 0, 100, 100), nullptr, 0));
        }
        dialog = std::make_unique<TestDialog>(nTemplate);
        ASSERT_TRUE(dialog->Create(nTemplate, &host));
        CRect rc;
        dialog->GetWindowRect(&rc);
        // The template is measured in dialog units, so its size in pixels is known only once the
        // window exists; the host starts at 100 by 100 and is fitted here. SWP_NOMOVE makes the
        // two zeros meaningless.
        host.SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOMOVE);
        dialog->ShowWindow(SW_SHOW);
        dialog->UpdateData(FALSE);
        Settle();
    }
    // The next pop-up's items are written down and the command answered.
    // With a picture name the open menu over the dialog is saved too.
    void Answer(UINT nCommand, const char* pszPicture = nullptr) {
        // The function runs later, while the menu is open, which is the time its handle can be
        // read. The value it returns stands for the user's choice, with 0 for a menu closed
        // without one.
        platform::test::ScriptModal(platform::test::kModalPopupMenu,
                                    [this, nCommand, pszPicture](platform::test::ModalContext& c) -> INT_PTR {
                                        auto* details =
                                            static_cast<platform::test::MenuLoopDetails*>(c.details);
                                        shown = MenuTexts(details->menu);
                                        if (pszPicture != nullptr) {
                                            Settle();
                                            ExpectDrawnWindowSound(host.m_hWnd);
                                            EXPECT_TRUE(platform::SaveTopLevelWindowWithPopupsPng(
                                                host.m_hWnd, (OutputFolder() / pszPicture).string().c_str()));
                                        }
                                        return static_cast<INT_PTR>(nCommand);
                                    });
    }
    void Click(UINT nID) {
        // SendMessage returns after the handler has finished, the scripted menu included, so a
        // test can check the result right after Click. As with a real press, the message carries
        // the button's window handle.
        dialog->SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                            reinterpret_cast<LPARAM>(dialog->GetDlgItem(static_cast<int>(nID))->m_hWnd));
    }
    // Walks the tree in its flat order and writes the leaves alone, as grouping levels are no
    // points. With points 1 and 2 and the first ticked the result is "1* 2 ", with a blank after
    // each entry; an empty tree gives an empty string.
    std::string Ticks() {
        std::string out;
        CPoshList& tree = dialog->m_poshList;
        for (HTREEITEM h = tree.FlatGetNextItem(nullptr); h != nullptr; h = tree.FlatGetNextItem(h))
            if (tree.GetChildItem(h) == nullptr)
                out += std::to_string(static_cast<long>(tree.GetItemData(h))) +
                       (tree.GetCheck(h) == 1 ? "*" : "") + " ";
        return out;
    }

    CWnd host;
    std::unique_ptr<TestDialog> dialog;
    // Keeps the texts of the last menu until another one is answered.
    std::vector<std::string> shown;
};

TEST_F(CTandorReport_DialogTest, WithoutPointsTheMarkMenuOffersAllAlone) {
    if (!IsOpen())
        GTEST_SKIP();
    Open();
    Answer(0);
    Click(IDC_POSH_CHECK);
    // The whole list is compared: without types there is no separator after the first entry
    // either.
    EXPECT_EQ(shown, std::vector<std::string>{"40000 Все"});
}

TEST_F(CTandorReport_DialogTest, TheMarkMenuTicksByTypeAndNamesUnknownTypes) {
    if (!IsOpen())
        GTEST_SKIP();
    // Types 1 and 2 are known; 77 is not. The folder's type never shows.
    Run(u"INSERT INTO dir (ROWID,nGroupID,bIsFolder,cString,nDirType,nType,bHidden,nRegionDataID,nTown) "
        u"VALUES "
        u"(1,0,0,'A',1,1,0,0,0),(2,0,0,'B',1,2,0,0,0),(3,0,0,'C',1,77,0,0,0),(4,0,0,'D',1,1,0,0,0),"
        u"(5,0,1,'F',1,5,0,0,0)");
    Open();
    // Points start unticked, and the folder, row 5, is not among the leaves.
    ASSERT_EQ(Ticks(), "1 2 3 4 ");
    Answer(0, "tandor2-report-mark-menu.png");
    Click(IDC_POSH_CHECK);
    // Ids follow the place in the list, not the type code: types 1, 2 and 77 become 40001, 40002
    // and 40003. Points 1 and 4 share type 1 and give one entry.
    EXPECT_EQ(shown, (std::vector<std::string>{"40000 Все", "0 ", "40001 Мобильный", "40002 Офис",
                                               "40003 Ошибка. Код типа 77"}));
    // A closed menu changes nothing.
    EXPECT_EQ(Ticks(), "1 2 3 4 ");
    Answer(40001); // type 1
    Click(IDC_POSH_CHECK);
    EXPECT_EQ(Ticks(), "1* 2 3 4* ");
    // Marking adds to what is ticked: point 3 joins 1 and 4, which stay as they were.
    Answer(40003);
    Click(IDC_POSH_CHECK);
    EXPECT_EQ(Ticks(), "1* 2 3* 4* ");
    // No answer is queued, because this button clears every tick without opening a menu.
    Click(IDC_POSH_UNCHECK);
    EXPECT_EQ(Ticks(), "1 2 3 4 ");
    Answer(40000);
    Click(IDC_POSH_CHECK);
    EXPECT_EQ(Ticks(), "1* 2* 3* 4* ");
}

TEST_F(CTandorReport_DialogTest, TheGroupingIsWrittenAndKeepsTheTicks) {
    if (!IsOpen())
        GTEST_SKIP();
    Run(u"INSERT INTO dir (ROWID,nGroupID,bIsFolder,cString,nDirType,nType,bHidden,nRegionDataID,nTown) "
        u"VALUES "
        u"(1,0,0,'A',1,1,0,0,0),(2,0,0,'B',1,2,0,0,0)");
    Open();
    // Ticks type 1, that is point 1 alone, so the later check can tell kept ticks from cleared or
    // filled ones.
    Answer(40001);
    Click(IDC_POSH_CHECK);
    // A closed menu writes nothing.
    Answer(0);
    Click(IDC_POSH_GROUPING);
    EXPECT_EQ(shown.size(), 7u);
    // The default passed is 0, so 6888 can only be the value stored in SetUp.
    EXPECT_EQ(app.GetProfileInt(u"Settings", u"PoshMode", 0), 6888u);
    Answer(ID_POSH_TYPE_ORG);
    Click(IDC_POSH_GROUPING);
    EXPECT_EQ(app.GetProfileInt(u"Settings", u"PoshMode", 0), static_cast<UINT>(ID_POSH_TYPE_ORG));
    // The tick belongs to the point and not to its place in the tree, so it outlasts the change of
    // levels.
    EXPECT_EQ(Ticks(), "1* 2 ");
    // The type level now heads the tree.
    EXPECT_NE(
        dialog->m_poshList.GetChildItem(dialog->m_poshList.GetChildItem(dialog->m_poshList.GetRootItem())),
        nullptr);
}

TEST_F(CTandorReport_DialogTest, TheButtonsGetTheirTipsAndADisabledToDateKeepsTheStoredDate) {
    if (!IsOpen())
        GTEST_SKIP();
    Open();
    // An ASSERT, since the lines below index into the list.
    ASSERT_EQ(dialog->m_buttons.size(), 3u);
    EXPECT_EQ(dialog->m_buttons[1]->GetTooltipText(),
              CString(u"Снять отметку со всех пунктов предоставления услуг"));
    CString glyph;
    dialog->m_buttons[0]->GetWindowText(glyph);
    EXPECT_EQ(glyph, CString(u"☑"));
    // A second loading exchange makes no second set of buttons.
    dialog->UpdateData(FALSE);
    EXPECT_EQ(dialog->m_buttons.size(), 3u);
    // The window must be gone before Open replaces the dialog object that belongs to it.
    dialog->DestroyWindow();

    Open(kPeriodDialog);
    EXPECT_TRUE(dialog->m_buttons.empty());
    auto* pFrom = dynamic_cast<CDateTimeCtrl*>(
        CWnd::FromHandlePermanent(dialog->GetDlgItem(IDC_REPORT_FROMDATE)->m_hWnd));
    auto* pTo = dynamic_cast<CDateTimeCtrl*>(
        CWnd::FromHandlePermanent(dialog->GetDlgItem(IDC_REPORT_TODATE)->m_hWnd));
    ASSERT_NE(pFrom, nullptr);
    ASSERT_NE(pTo, nullptr);
    pFrom->SetTime(COleDateTime(2011, 1, 1, 0, 0, 0));
    pTo->SetTime(COleDateTime(2011, 1, 31, 0, 0, 0));
    const COleDateTime stored(2010, 6, 6, 0, 0, 0);
    // The stored date differs from the one in the picker, 2011-01-31, so the result tells which of
    // the two was taken.
    dialog->m_dtTo = stored;
    pTo->EnableWindow(FALSE);
    // The exchange still succeeds and takes the from date; just the disabled picker is passed
    // over.
    ASSERT_TRUE(dialog->UpdateData(TRUE));
    EXPECT_EQ(dialog->m_dtFrom, COleDateTime(2011, 1, 1, 0, 0, 0));
    EXPECT_EQ(dialog->m_dtTo, stored);
    pTo->EnableWindow(TRUE);
    // Enabled but hidden counts the same as disabled: the member keeps its date.
    pTo->ShowWindow(SW_HIDE);
    ASSERT_TRUE(dialog->UpdateData(TRUE));
    EXPECT_EQ(dialog->m_dtTo, stored);
    pTo->ShowWindow(SW_SHOW);
    // Shown and enabled again, the picker is read, and it still holds the date set before it was
    // disabled.
    ASSERT_TRUE(dialog->UpdateData(TRUE));
    EXPECT_EQ(dialog->m_dtTo, COleDateTime(2011, 1, 31, 0, 0, 0));
}

// A new user's first build must not stop on an empty period: with nothing stored the pickers start
// at the current month; a stored period comes back as it was.
TEST_F(CTandorReport_DialogTest, WithNothingStoredThePeriodStartsAtTheCurrentMonth) {
    if (!IsOpen())
        GTEST_SKIP();
    // Hides the fixture's member of the same name. A missing control or an unset picker yields a
    // default date, which equals none of the expected ones.
    auto shown = [this](UINT nID) {
        auto* pCtrl = dynamic_cast<CDateTimeCtrl*>(
            CWnd::FromHandlePermanent(dialog->GetDlgItem(static_cast<int>(nID))->m_hWnd));
        COleDateTime date;
        return pCtrl != nullptr && pCtrl->GetTime(date) ? date : COleDateTime();
    };
    CxOleDateTime first;
    CxOleDateTime last;
    // Fills the first and the last day of today's month, the values expected in the two pickers.
    MonthOf(CxOleDateTime(COleDateTime::GetCurrentTime()), first, last);
    Open(kPeriodDialog);
    EXPECT_EQ(shown(IDC_REPORT_FROMDATE), first);
    EXPECT_EQ(shown(IDC_REPORT_TODATE), last);
    ASSERT_TRUE(dialog->UpdateData(TRUE));
    EXPECT_EQ(dialog->m_dtFrom, first);
    EXPECT_EQ(dialog->m_dtTo, last);

    // The user's own period is stored by the build and is what the next window starts at.
    const COleDateTime from(2011, 3, 10, 0, 0, 0);
    // The period runs over a year and begins and ends inside a month, so a rounding to whole
    // months would show.
    const COleDateTime to(2012, 4, 2, 0, 0, 0);
    dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(dialog->GetDlgItem(IDC_REPORT_FROMDATE)->m_hWnd))
        ->SetTime(from);
    dynamic_cast<CDateTimeCtrl*>(CWnd::FromHandlePermanent(dialog->GetDlgItem(IDC_REPORT_TODATE)->m_hWnd))
        ->SetTime(to);
    ASSERT_TRUE(dialog->UpdateData(TRUE));
    dialog->DestroyWindow();
    // Open makes a new dialog object, so these dates cannot come from the old one's members, only
    // from what was stored outside it.
    Open(kPeriodDialog);
    EXPECT_EQ(shown(IDC_REPORT_FROMDATE), from);
    EXPECT_EQ(shown(IDC_REPORT_TODATE), to);
}

TEST_F(CTandorReport_DialogTest, PrintIsClaimedAndPrintsTheShownReport) {
    if (!IsOpen())
        GTEST_SKIP();
    // Must come before the window is opened: the engine is later cast to FakeEngine without a
    // check.
    platform::web::UseFakeEngines();
    app.RegisterDocTemplate(128, RUNTIME_CLASS(TestReport), RUNTIME_CLASS(CReportDoc),
                            RUNTIME_CLASS(CxMDIChildWnd));
    CDocument* doc = app.OpenDocument(u"test-report", RUNTIME_CLASS(TestReport), nullptr);
    Settle();
    // A document that did not open passes null down to the ASSERT below, where the test ends.
    POSITION pos = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
    auto* report = pos != nullptr ? dynamic_cast<TestReport*>(doc->GetNextView(pos)) : nullptr;
    ASSERT_NE(report, nullptr);
    // The dialog claims a command by returning itself; null would mean that it does not handle it.
    EXPECT_EQ(report->m_dialog.CanProcessCommand(57607), &report->m_dialog);
    report->OnBuild();
    Settle();
    auto* engine = static_cast<platform::web::FakeEngine*>(report->GetHTMLCtrl()->GetEngine());
    ASSERT_NE(engine, nullptr);
    report->m_dialog.ProcessCommand(57607);
    // Comparing the whole list proves that exactly one command arrived and that the build before
    // it sent none.
    EXPECT_EQ(engine->commands, std::vector<platform::web::Command>{platform::web::Command::Print});
    // The window is destroyed and its messages are handled while the fake engines are still in
    // force; engine is not used after this.
    report->GetParentFrame()->DestroyWindow();
    Settle();
    platform::web::StopFakeEngines();
}

TEST(ReportMonthPeriodTest, TheFromDatesMonthWholeWhateverTheToDate) {
    // The cases cover a month of 31 days, February in a common and in a leap year, and December,
    // where the end must not slip into the next year.
    const struct {
        int y, m, d;
        int toY, toM, toD;
    } cases[] = {{2011, 1, 15, 2011, 1, 31},
                 {2011, 2, 28, 2011, 2, 28},
                 {2012, 2, 3, 2012, 2, 29},
                 {2010, 12, 31, 2010, 12, 31}};
    for (const auto& c : cases) {
        TestDialog dialog;
        dialog.m_dtFrom.SetDate(c.y, c.m, c.d);
        // Lies outside all four months, so a result that leaned on the to date would show.
        dialog.m_dtTo.SetDate(2015, 7, 7);
        dialog.SetMonthPeriod();
        EXPECT_EQ(dialog.m_dtFrom, COleDateTime(c.y, c.m, 1, 0, 0, 0));
        // From 2012-02-03 the period becomes 1 to 29 February 2012. On failure the year and month
        // name the case.
        EXPECT_EQ(dialog.m_dtTo, COleDateTime(c.toY, c.toM, c.toD, 0, 0, 0)) << c.y << "-" << c.m;
    }
}

} // namespace reportdialogtest
