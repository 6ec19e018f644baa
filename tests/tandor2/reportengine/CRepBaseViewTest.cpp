// The report views in the program's main frame: the coverage view's starting choices, the period
// both views share, the layout of their controls, the mark and unmark buttons, the copy of a
// report, and pictures of both views.

#include "tandor2/reportengine/CRepBaseView.h"

#include "platform/afx/controls/CDateTimeCtrl.h"
#include "platform/web/EnginePicture.h"
#include "platform/web/FakeEngine.h"
#include "platform/win/menu/MenuScript.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/reportengine/CRepBase.h"
#include "tandor2/reportengine/CRepPresetEdit.h"
#include "tandor2/reportengine/ReportPeriodAndPoints.h"
#include "tandor2/reports/CRepNewConsult.h"
#include "tandor2/reports/CRep_SvodnyiPoGodam.h"
#include "tests/support/ControlLayout.h"
#include "tests/tandor2/journals/JournalsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace repbaseviewtest {

using namespace journalstest;

// A configurable report on the coverage view.
class CoverageTestDoc : public CRepBase {
    // The template that SetUp registers creates the document from its runtime class, so this class
    // needs dynamic creation and a constructor without arguments.
    DECLARE_DYNCREATE(CoverageTestDoc)
public:
    CString GetReportTitle() override { return u"Охват"; }
    // The page is constant, so what the tests see on the coverage view comes from the window and
    // its controls and not from a report query.
    void OnGenerateReport(CAccStringT& html) override { html.Append(u"<p>report</p>"); }
};
IMPLEMENT_DYNCREATE(CoverageTestDoc, CRepBase)

class CRepBaseViewTest : public JournalsFixture {
protected:
    // Lays the rows that the views list and registers the coverage document, all before a test
    // opens a window.
    void SetUp() override {
        JournalsFixture::SetUp();
        // A plain return does not stop the test body from running, so each test asks IsOpen()
        // again and skips by itself.
        if (!IsOpen() || HasFatalFailure())
            return;
        // This must come before the first view opens. The real engine fixture takes it back at the
        // end of its own SetUp.
        platform::web::UseFakeEngines();
        CreateDeclared("towns");
        Run(u"INSERT INTO orginf (ROWID,cOrgID,cOrgName) VALUES (0,'OWN','Своя организация')");
        // Town 11 names row 1 as its group, and the points inserted below carry nTown 11, so they
        // hang under a region and a town.
        Run(u"INSERT INTO towns (ROWID,nGroupID,cShortName,cFullName) VALUES (1,0,'Север','Северная "
            u"область'),"
            u"(11,1,'Северск','Северск')");
        // Rows with nDirType 1 are the points of the tick list, and 201 with nDirType 2 is the
        // worker that the tests select. The two points differ in nType, so marking by type can
        // tell them apart. The list shows 102 before 101, which is the order of their names and
        // not of their ids.
        Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nTown) VALUES "
            u"(101,1,0,'Пункт у вокзала',1,11),(102,1,0,'Мобильный пункт',2,11),"
            u"(201,2,0,'Богданов Андрей Дмитриевич',0,0)");
        // The grouping mode is in the profile before a view opens. The menu test picks another
        // grouping and reads the same key back.
        app.WriteProfileInt(u"Settings", u"PoshMode", 6889);
        // Open() passes only the document class, so the test document needs a template of its own
        // that ties it to CRepBaseView.
        app.RegisterDocTemplate(128, RUNTIME_CLASS(CRepBaseView), RUNTIME_CLASS(CoverageTestDoc),
                                RUNTIME_CLASS(CxMDIChildWnd));
    }
    void TearDown() override {
        // This can run without a matching start: SetUp may have returned early on a fatal failure,
        // and the real engine fixture has already stopped the fakes. The call must therefore bear
        // being repeated.
        if (IsOpen())
            platform::web::StopFakeEngines();
        JournalsFixture::TearDown();
    }
    // Opens a document by its class and returns its first view. The result is null when no
    // document opened, when it has no view, or when the view is of another class than asked for,
    // so callers assert on it before use.
    template <class View> View* Open(CRuntimeClass* pDoc, LPCWSTR pszString) {
        CDocument* doc = app.OpenDocument(pszString, pDoc, nullptr);
        Settle();
        POSITION pos = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        return pos != nullptr ? dynamic_cast<View*>(doc->GetNextView(pos)) : nullptr;
    }
    // One view of each kind, the visit view first.
    std::vector<CRepViewSX*> BothViews() {
        // A braced list is evaluated from left to right, so the order of opening is fixed. Both
        // windows stay open together, and a view that failed to open is a null entry that the
        // loops assert on.
        return {Open<CRepVisitsView>(RUNTIME_CLASS(CRepNewConsult), u"consult"),
                Open<CRepBaseView>(RUNTIME_CLASS(CoverageTestDoc), u"coverage")};
    }
    // FromHandlePermanent returns the object attached to the window and makes no temporary one, so
    // the cast sees the control's real class. The id must exist in the view, because the result of
    // GetDlgItem is dereferenced at once.
    static CDateTimeCtrl* Picker(CWnd* view, UINT nID) {
        return dynamic_cast<CDateTimeCtrl*>(
            CWnd::FromHandlePermanent(view->GetDlgItem(static_cast<int>(nID))->m_hWnd));
    }
    // The leaves in tree order, ticked ones starred; sorted by id when asked.
    static std::string Ticks(CPoshList& tree, bool bSorted = false) {
        std::vector<std::string> leaves;
        // Starting from null gives the first item, and the walk goes on through all levels as one
        // flat sequence. An item without children counts as a leaf, so group headings with points
        // under them are left out.
        for (HTREEITEM h = tree.FlatGetNextItem(nullptr); h != nullptr; h = tree.FlatGetNextItem(h))
            if (tree.GetChildItem(h) == nullptr)
                leaves.push_back(std::to_string(static_cast<long>(tree.GetItemData(h))) +
                                 (tree.GetCheck(h) == 1 ? "*" : ""));
        // The entries are compared as text. With three-digit ids this is also the order of the
        // numbers, and a star does not disturb it: "101*" still comes before "102".
        if (bSorted)
            std::sort(leaves.begin(), leaves.end());
        // A space follows every leaf, the last one too, so the expected strings in the tests end
        // with a space.
        std::string out;
        for (const std::string& leaf : leaves)
            out += leaf + " ";
        return out;
    }
    static CString Text(CWnd* pWnd) {
        CString text;
        pWnd->GetWindowText(text);
        return text;
    }
    // Stretches the view's frame over the client area and lets the layout settle before looking.
    // The check and the picture take the whole main window, so the frame around the view is in
    // them as well.
    void Picture(CRepViewSX* view, const char* name) {
        FillClient(view->GetParentFrame());
        Settle();
        ExpectDrawnWindowSound(main->m_hWnd);
        EXPECT_TRUE(platform::SaveTopLevelWindowPng(main->m_hWnd, (OutputFolder() / name).string().c_str()));
    }
};

TEST_F(CRepBaseViewTest, CoverageViewStartsAtItsDefaults) {
    if (!IsOpen())
        GTEST_SKIP();
    auto* view = Open<CRepBaseView>(RUNTIME_CLASS(CoverageTestDoc), u"coverage");
    ASSERT_NE(view, nullptr);
    // The out parameter may be null when the caller does not want to know whether a row was found.
    EXPECT_EQ(view->m_clientSet.GetRowID(nullptr), 1);
    EXPECT_EQ(Text(&view->m_clientSet), CString(u"Все охваченные клиенты"));
    // Row 0 is a real choice here with a text of its own, so 0 must not be read as "nothing
    // chosen". The project field below reports that as -1.
    EXPECT_EQ(view->m_newClientMode.GetRowID(nullptr), 0);
    EXPECT_EQ(Text(&view->m_newClientMode), CString(u"Обычный, для каждой организации"));
    int bNotFound = 0;
    EXPECT_EQ(view->m_project.GetRowID(&bNotFound), -1);
    // No star appears, so no point is ticked in a new view.
    EXPECT_EQ(Ticks(view->m_poshList), "102 101 ");
    EXPECT_EQ(view->GetPresetList()->GetCheckedIndex(), -1);
    EXPECT_EQ(view->OnGetExportFileName(), CString(u"rep"));
    // The coverage view answers with the visit view's name. This fits the next test, where a
    // period set in one view turns up in the other.
    EXPECT_EQ(CString(view->GetStateVariableName()), CString(u"RepVisitsView"));
}

TEST_F(CRepBaseViewTest, BothViewsShareThePeriodAndAHiddenEndKeepsItsValue) {
    if (!IsOpen())
        GTEST_SKIP();
    auto* visits = Open<CRepVisitsView>(RUNTIME_CLASS(CRep_SvodnyiPoGodam), u"years");
    ASSERT_NE(visits, nullptr);
    Picker(visits, IDC_REPORT_FROMDATE)->SetTime(COleDateTime(2010, 2, 1, 0, 0, 0));
    Picker(visits, IDC_REPORT_TODATE)->SetTime(COleDateTime(2010, 11, 30, 0, 0, 0));
    // UpdateData(TRUE) carries the pickers' dates into the view's members; setting a picker alone
    // does not change them.
    ASSERT_TRUE(visits->UpdateData(TRUE));
    // The first window is gone before the second opens, so the period cannot come from a view that
    // is still alive.
    visits->GetParentFrame()->DestroyWindow();
    Settle();
    auto* coverage = Open<CRepBaseView>(RUNTIME_CLASS(CoverageTestDoc), u"coverage");
    ASSERT_NE(coverage, nullptr);
    ASSERT_TRUE(coverage->UpdateData(TRUE));
    EXPECT_EQ(coverage->m_dtFrom, COleDateTime(2010, 2, 1, 0, 0, 0));
    EXPECT_EQ(coverage->m_dtTo, COleDateTime(2010, 11, 30, 0, 0, 0));
    // A hidden or disabled end date is neither read nor stored.
    CDateTimeCtrl* to = Picker(coverage, IDC_REPORT_TODATE);
    // The picker holds 2012 from here to the end, while m_dtTo must stay at 30 November 2010
    // through both rounds.
    to->SetTime(COleDateTime(2012, 1, 1, 0, 0, 0));
    for (bool bHide : {true, false}) {
        // The first round hides the picker and leaves it enabled, the second disables it and
        // leaves it visible, so each condition is tested alone.
        bHide ? to->ShowWindow(SW_HIDE) : to->EnableWindow(FALSE);
        ASSERT_TRUE(coverage->UpdateData(TRUE));
        EXPECT_EQ(coverage->m_dtTo, COleDateTime(2010, 11, 30, 0, 0, 0));
        // Both states are restored after each round, whichever was changed. No UpdateData runs in
        // between, so the 2012 date is not read while the picker is usable.
        to->ShowWindow(SW_SHOW);
        to->EnableWindow(TRUE);
    }
}

// The result area opens over the parameters: a control it covers only in part would leave a strip
// of itself standing over the page.
TEST_F(CRepBaseViewTest, TheOpenResultAreaCoversEachParameterWholeOrNotAtAll) {
    if (!IsOpen())
        GTEST_SKIP();
    for (CRepViewSX* view : BothViews()) {
        ASSERT_NE(view, nullptr);
        FillClient(view->GetParentFrame());
        CRect open;
        // The rectangle of this control is the place the result area takes when open. It is in
        // screen coordinates, as are the rectangles of the children compared with it.
        view->GetDlgItem(IDC_REPVIEW_OPEN)->GetWindowRect(&open);
        for (HWND h = ::GetWindow(view->m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
            CRect control, covered;
            ::GetWindowRect(h, &control);
            // Hidden controls, the page's own control and controls that do not touch the area are
            // passed over. IntersectRect returns zero for an empty overlap and otherwise leaves
            // the common part in covered.
            if (!::IsWindowVisible(h) || h == view->GetHTMLCtrl().m_hWnd ||
                !covered.IntersectRect(&control, &open))
                continue;
            // The overlap equals the control when the area covers it whole. A control from 90 to
            // 110 under an area that starts at 100 gives an overlap from 100 to 110, which
            // differs, and the test fails with both tops in the message.
            EXPECT_TRUE(covered == control)
                << ::GetDlgCtrlID(h) << " in " << view->GetRuntimeClass()->m_lpszClassName << ": top "
                << control.top << ", the area's " << open.top;
        }
    }
}

// The choice fields write with the big edit font: a field lower than its font's line cuts the
// descenders of the text it shows. Made higher, they must still leave every control clear of the
// others.
TEST_F(CRepBaseViewTest, TheChoiceFieldsHoldTheirFontsLineAndNoControlLiesOverAnother) {
    if (!IsOpen())
        GTEST_SKIP();
    for (CRepViewSX* view : BothViews()) {
        ASSERT_NE(view, nullptr);
        FillClient(view->GetParentFrame());
        const char* name = view->GetRuntimeClass()->m_lpszClassName;
        int nFields = 0;
        for (UINT nID :
             {IDC_REPVIEW_WORKER, IDC_REPVIEW_PROJECT, IDC_REPVIEW_CLIENTSET, IDC_REPVIEW_NEWCLIENTS}) {
            CWnd* pItem = view->GetDlgItem(static_cast<int>(nID));
            // A view may lack some of the fields. The count below keeps a field that has gone
            // missing from passing unseen.
            if (pItem == nullptr)
                continue;
            // The text is drawn in the combo's inner edit control, so the height is measured there
            // and not on the outer frame.
            auto* combo = dynamic_cast<CxComboBase*>(CWnd::FromHandlePermanent(pItem->m_hWnd));
            ASSERT_NE(combo, nullptr) << nID << " in " << name;
            ++nFields;
            EXPECT_TRUE(testsupport::HoldsItsFontsLine(combo->GetEditCtrl())) << nID << " in " << name;
        }
        // The coverage view has all four fields, the visit view one.
        EXPECT_EQ(nFields, view->IsKindOf(RUNTIME_CLASS(CRepBaseView)) ? 4 : 1) << name;
        // The helper returns pairs of controls that overlap. Comparing with an empty list makes a
        // failure print the pairs it found.
        EXPECT_EQ(testsupport::OverlappingControls(view), (std::vector<std::pair<int, int>>{})) << name;
    }
}

TEST_F(CRepBaseViewTest, MarkByTypeUnmarkAndTheirMenu) {
    if (!IsOpen())
        GTEST_SKIP();
    // This point must be in the table before the view opens and fills its list. Its type 77 has no
    // name in the enumeration.
    Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nTown) VALUES (103,1,0,'Странный',77,11)");
    auto* view = Open<CRepVisitsView>(RUNTIME_CLASS(CRepNewConsult), u"consult");
    ASSERT_NE(view, nullptr);
    // Holds the entries of the menu opened last, since the script clears it each time.
    std::vector<std::string> shown;
    // Prepares the answer to the next popup menu, so it has to be called before the click that
    // opens the menu.
    auto answer = [&](UINT nCommand) {
        // The lambda runs later, inside the menu's loop. It therefore copies nCommand, a parameter
        // that is gone by then, and refers to shown, which lives as long as the test.
        platform::test::ScriptModal(
            platform::test::kModalPopupMenu, [&shown, nCommand](platform::test::ModalContext& c) {
                auto* details = static_cast<platform::test::MenuLoopDetails*>(c.details);
                CMenu* pMenu = CMenu::FromHandle(details->menu);
                shown.clear();
                for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
                    CString text;
                    pMenu->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
                    shown.push_back(text.ToUtf8());
                }
                // The returned command counts as the user's choice in the menu.
                return static_cast<INT_PTR>(nCommand);
            });
    };
    auto click = [&](UINT nID) {
        // Sends what a clicked button sends to its parent. SendMessage returns after the handler
        // has finished, menu included, and Settle then runs what the handler left posted.
        view->SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                          reinterpret_cast<LPARAM>(view->GetDlgItem(static_cast<int>(nID))->m_hWnd));
        Settle();
    };
    // The third type is unknown to the enumeration; choosing the first type ticks its point only.
    answer(ID_POSH_MARK_ALL + 1);
    click(IDC_POSH_CHECK);
    // The size is asserted because the entries are read by index below. The unknown type is listed
    // last with its code instead of being dropped, so its points stay within reach.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], "Все");
    EXPECT_EQ(shown[4], "Ошибка. Код типа 77");
    EXPECT_EQ(Ticks(view->m_poshList), "102 101* 103 ");
    answer(ID_POSH_MARK_ALL + 2);
    click(IDC_POSH_CHECK);
    // Marking by type adds to the ticks: 101 keeps its star from the first choice while 102 gains
    // one.
    EXPECT_EQ(Ticks(view->m_poshList), "102* 101* 103 ");
    // A grouping keeps the ticks; "Все" ticks everything; unmark clears it all.
    answer(ID_POSH_TYPE_ORG);
    click(IDC_POSH_GROUPING);
    // The default of 0 differs from the expected command, so a key that was not written fails the
    // test.
    EXPECT_EQ(app.GetProfileInt(u"Settings", u"PoshMode", 0), static_cast<UINT>(ID_POSH_TYPE_ORG));
    // Another grouping may put the points in another order, so from here the ticks are compared
    // sorted by id.
    EXPECT_EQ(Ticks(view->m_poshList, true), "101* 102* 103 ");
    answer(ID_POSH_MARK_ALL);
    click(IDC_POSH_CHECK);
    EXPECT_EQ(Ticks(view->m_poshList, true), "101* 102* 103* ");
    // No answer is prepared here, because unmarking takes effect without a menu.
    click(IDC_POSH_UNCHECK);
    EXPECT_EQ(Ticks(view->m_poshList).find('*'), std::string::npos);
    // The visit view's list is a version 1 list: the preset commands are not the document's.
    for (UINT nID : {ID_PRESET_NEW, ID_PRESET_CHANGE, ID_PRESET_REMOVE})
        EXPECT_FALSE(view->GetDocument()->ProcessRepViewCommand(nID, 1)) << nID;
}

TEST_F(CRepBaseViewTest, ACopyOpensTheSameReportAndThePicturesOfBothViews) {
    if (!IsOpen())
        GTEST_SKIP();
    auto* view = Open<CRepVisitsView>(RUNTIME_CLASS(CRepNewConsult), u"consult");
    ASSERT_NE(view, nullptr);
    Picker(view, IDC_REPORT_FROMDATE)->SetTime(COleDateTime(2010, 1, 1, 0, 0, 0));
    Picker(view, IDC_REPORT_TODATE)->SetTime(COleDateTime(2010, 12, 31, 0, 0, 0));
    // A worker's name with descenders shows whether the field is high enough.
    view->m_worker.Select(201);
    // The field shows the name stored in the row with id 201.
    EXPECT_EQ(Text(&view->m_worker), CString(u"Богданов Андрей Дмитриевич"));
    Picture(view, "report-visits-view.png");
    // No point ticked: the first check's page.
    view->OnBuild();
    Settle();
    // A refused report is a finished build too: the state is bsBuilt and the page carries the
    // reason.
    EXPECT_EQ(view->GetBuildState(), bsBuilt);
    EXPECT_GE(CString(view->GetDocument()->m_html.GetString()).Find(u"Вы должны отметить хотя бы один ПОУ"),
              0);
    Picture(view, "report-visits-view-fatal.png");
    // In the built state OnBuild does not build again but returns to the parameters, which can
    // then be changed.
    view->OnBuild();
    // The first argument is the tick to set and the second the type. A type of -1 means points of
    // every type.
    view->m_poshList.CheckByType(1, -1);
    view->OnCloneReport();
    Settle();
    const std::vector<CDocument*> docs = Documents(RUNTIME_CLASS(CRepNewConsult));
    // The original and its copy are both open, and the loop below puts the same checks to each.
    ASSERT_EQ(docs.size(), 2u);
    for (CDocument* doc : docs) {
        EXPECT_NE(dynamic_cast<CRepNewConsult*>(doc), nullptr);
        // The labels (one shared id) keep their own texts in the copy.
        POSITION pos = doc->GetFirstViewPosition();
        CWnd* pView = pos != nullptr ? dynamic_cast<CWnd*>(doc->GetNextView(pos)) : nullptr;
        ASSERT_NE(pView, nullptr);
        std::vector<std::string> labels;
        // The labels share an id, so GetDlgItem could not tell them apart. The walk over the
        // children collects every one of them.
        for (HWND h = ::GetWindow(pView->m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
            if (::GetDlgCtrlID(h) == 0xFFFF)
                labels.push_back(Text(CWnd::FromHandle(h)).ToUtf8());
        // Comparing whole vectors checks the number and the order of the labels besides their
        // texts.
        EXPECT_EQ(labels, (std::vector<std::string>{"Период:", "Пункты предоставления услуг:"}));
    }
    // The visit view also serves this other report, so the test makes sure that the copy did not
    // open under the wrong document class.
    EXPECT_TRUE(Documents(RUNTIME_CLASS(CRep_SvodnyiPoGodam)).empty());

    auto* coverage = Open<CRepBaseView>(RUNTIME_CLASS(CoverageTestDoc), u"coverage");
    ASSERT_NE(coverage, nullptr);
    // Ticks and a worker are set so that the picture shows the controls filled.
    coverage->m_poshList.CheckByType(1, -1);
    coverage->m_worker.Select(201);
    Picture(coverage, "report-coverage-view.png");
}

// The visit view on the real engine: what the screen shows after a build is the page the build
// ended on, not the progress page shown on the way.
class CRepVisitsViewRealEngineTest : public CRepBaseViewTest {
protected:
    void SetUp() override {
        CRepBaseViewTest::SetUp();
        // The base class has just switched the fakes on. They are stopped before a view opens, so
        // the views of these tests get the real engine.
        platform::web::StopFakeEngines();
    }
    // Real time passes: the engine works in its own processes.
    static bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
        // The deadline is measured on the steady clock and not on the test clock, which the loop
        // itself moves.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // The condition is tested before the first wait and again after each round, so a state
        // already reached costs no time. False means that the time ran out.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            platform::wnd::QtWaitForEvents(20);
            // The test clock moves on by the same 20 as the wait above, so the program's timers
            // keep pace with the engine. RunUntilIdle then does the work that has come due.
            platform::test::AdvanceClock(20);
            platform::test::RunUntilIdle();
        }
        return true;
    }
};

TEST_F(CRepVisitsViewRealEngineTest, TheBuiltPageIsTheOneShown) {
    if (!IsOpen())
        GTEST_SKIP();
    main->ShowWindow(SW_SHOW);
    auto* view = Open<CRepVisitsView>(RUNTIME_CLASS(CRepNewConsult), u"consult");
    ASSERT_NE(view, nullptr);
    FillClient(view->GetParentFrame());
    CHTMLCtrl& html = view->GetHTMLCtrl();
    // The engine loads in the background, so the test waits for its first document before it
    // builds.
    ASSERT_TRUE(PumpUntil([&] { return html.HasDocument() != FALSE; }));
    // These two colours tell the pages apart in the pixel counts: the first must be gone after a
    // build, the second must show on the refusal page and nowhere else.
    constexpr COLORREF kProgress = RGB(0x7f, 0xca, 0xfe);
    constexpr COLORREF kFatal = RGB(0xf7, 0x96, 0x46);
    const struct {
        bool bTick;
        const char16_t* shown; // a text of the page the build ends on
        bool bFatal;
        const char* picture;
    } cases[] = {
        {false, u"Вы должны отметить хотя бы один ПОУ", true, "tandor2-consult-no-point.png"},
        {true, u"<table", false, "tandor2-consult-built.png"},
        // A second build after "Изменить" ends on its page as well.
        {false, u"Вы должны отметить хотя бы один ПОУ", true, "tandor2-consult-no-point-again.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        // Sets or clears all points at once, so a case does not depend on the ticks the one before
        // it left.
        view->m_poshList.CheckByType(c.bTick ? 1 : 0, -1);
        // From the second case on the view still shows the last page. This call goes back to the
        // parameters and the next one builds.
        if (view->GetBuildState() == bsBuilt)
            view->OnBuild();
        view->OnBuild();
        // The state is reached inside OnBuild, before the engine has the page, which is why the
        // text is waited for separately.
        ASSERT_EQ(view->GetBuildState(), bsBuilt);
        EXPECT_TRUE(PumpUntil([&] {
            CString body;
            html.GetBrowserHTML(body);
            return body.Find(c.shown) >= 0;
        }));
        // The pop window has reached the whole result area.
        PumpUntil([] { return false; }, 1);
        int pixels = 0;
        EXPECT_TRUE(platform::web::IsEngineShown(*html.GetEngine(), &pixels));
        // An engine without pixels would count 0 of every colour and pass the progress check, so
        // its size is checked first.
        EXPECT_GT(pixels, 0);
        EXPECT_EQ(platform::web::CountEnginePixels(*html.GetEngine(), kProgress), 0);
        const int fatal = platform::web::CountEnginePixels(*html.GetEngine(), kFatal);
        // The comparison goes both ways: the refusal page must show the colour, and the built
        // table must not.
        EXPECT_EQ(fatal > 0, c.bFatal) << fatal;
        ExpectDrawnWindowSound(main->m_hWnd);
        EXPECT_TRUE(platform::web::SaveEnginePicture(*html.GetEngine(),
                                                     (OutputFolder() / c.picture).string().c_str()));
    }
}

// Both year reports in their window over one point ticked of four: the rows of the other three are
// there as well. The pictures show the built pages.
TEST_F(CRepVisitsViewRealEngineTest, TheYearReportsCountEveryPointWithOneTicked) {
    if (!IsOpen())
        GTEST_SKIP();
    // The tables the report's cache tables lock beside their sources.
    Run(u"CREATE TABLE watchdog (cTable varchar(64) DEFAULT NULL, nChangeID int(11) DEFAULT '0', UNIQUE KEY "
        u"cTable "
        u"(cTable)) ENGINE=InnoDB");
    Run(u"CREATE TABLE IF NOT EXISTS profiles (ROWID int)");
    // A second region with its own town, so the points fall into two towns.
    Run(u"INSERT INTO towns (ROWID,nGroupID,cShortName,cFullName) VALUES (2,0,'Юг','Южная область'),"
        u"(21,2,'Южанск','Южанск')");
    // Points 103 and 104 get types 3 and 4, so each of the four points has its own type and
    // marking type 1 ticks just one. Row 20 is the consultation that the visits below name in
    // nItem.
    Run(u"INSERT INTO dir (ROWID,nDirType,bIsFolder,cString,nType,nTown,nConfigGroup) VALUES "
        u"(103,1,0,'Пункт у рынка',3,21,0),(104,1,0,'Пункт в порту',4,21,0),(20,3,0,'Консультация: "
        u"тест',462847,0,1)");
    Run(u"INSERT INTO clientdata (ROWID,cClientCode,cOClientCode,nSex,nBirthYear,bIsFolder) VALUES "
        u"(1,'AA1','AA1',1,1980,0),"
        u"(2,'BB2','BB2',2,1990,0)");
    // The client types date from 2009, before the period reported on.
    Run(u"INSERT INTO clientdatachanges (nClientID,dDate,nClientType) VALUES "
        u"(1,'2009-01-01',1),(2,'2009-01-01',1)");
    auto Num = [](long long n) { return CString::FromUtf8(std::to_string(n)); };
    const int points[] = {101, 102, 103, 104};
    for (int i = 0; i < 4; ++i) {
        // Makes one statement per point on the first of March to June 2010. The month is put
        // together as "0" and one digit, so i + 3 must stay below 10.
        const int report =
            Insert(u"INSERT INTO dailyreport (dDate,nWorkPlace,nWorker1,nProject) VALUES ('2010-0" +
                   Num(i + 3) + u"-01'," + Num(points[i]) + u",201,1)");
        // Client 1 is seen at points 101 and 102, client 2 at 103 and 104. The counts are 2, 4, 8
        // and 16, so a sum shows which points went into it.
        Run(u"INSERT INTO dailyvisits (nReportID,nClientID,nItem,nCount) VALUES (" + Num(report) + u"," +
            Num(i < 2 ? 1 : 2) + u",20," + Num(2 << i) + u")");
    }
    main->ShowWindow(SW_SHOW);
    const struct {
        CRuntimeClass* pDoc;
        const char16_t* name;
        // The town names belong to the two pairs of points. In the second report the pattern 1, 1,
        // 0, 0 fits client 1 at the first two points, and 0, 0, 1, 1 fits client 2 at the last
        // two.
        std::vector<const char16_t*> rows; // a text of each row, the other points' included
        const char* picture;
    } cases[] = {
        {RUNTIME_CLASS(CRep_SvodnyiPoGodam),
         u"years",
         {u"<td>Северск</td>", u"<td>Южанск</td>"},
         "tandor2-years-one-point-ticked.png"},
        {RUNTIME_CLASS(CRepNewConsult),
         u"consult",
         {u"<td>1</td><td>1</td><td>0</td><td>0</td>", u"<td>0</td><td>0</td><td>1</td><td>1</td>"},
         "tandor2-consult-one-point-ticked.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        auto* view = Open<CRepVisitsView>(c.pDoc, c.name);
        ASSERT_NE(view, nullptr);
        FillClient(view->GetParentFrame());
        CHTMLCtrl& html = view->GetHTMLCtrl();
        ASSERT_TRUE(PumpUntil([&] { return html.HasDocument() != FALSE; }));
        Picker(view, IDC_REPORT_FROMDATE)->SetTime(COleDateTime(2010, 1, 1, 0, 0, 0));
        Picker(view, IDC_REPORT_TODATE)->SetTime(COleDateTime(2010, 12, 31, 0, 0, 0));
        view->m_poshList.CheckByType(0, -1);
        // Everything was cleared first, so ticking type 1 leaves point 101 as the one ticked.
        view->m_poshList.CheckByType(1, 1);
        EXPECT_EQ(Ticks(view->m_poshList, true), "101* 102 103 104 ");
        view->OnBuild();
        ASSERT_EQ(view->GetBuildState(), bsBuilt);
        EXPECT_TRUE(PumpUntil([&] {
            CString body;
            html.GetBrowserHTML(body);
            return body.Find(u"<table") >= 0;
        }));
        // The rows are looked up in the document's own html, because an engine may write markup
        // back in another form.
        const CString page = view->GetDocument()->m_html.GetString();
        for (const char16_t* row : c.rows)
            EXPECT_GE(page.Find(row), 0) << CString(row).ToUtf8() << "\n" << page.ToUtf8();
        // The condition never holds, so this simply lets one second pass for the screen to catch
        // up before the picture.
        PumpUntil([] { return false; }, 1);
        EXPECT_TRUE(platform::web::SaveEnginePicture(*html.GetEngine(),
                                                     (OutputFolder() / c.picture).string().c_str()));
        // The window is closed before the next report opens, so each picture shows one report.
        view->GetParentFrame()->DestroyWindow();
        Settle();
    }
}

// New windows on the real engine come up with their prompt, never with the engine's start page (the
// library's page frame with its "%BODY%"); a few in a row, as a person opens one after another.
TEST_F(CRepVisitsViewRealEngineTest, ANewWindowShowsItsPromptNotTheStartPage) {
    if (!IsOpen())
        GTEST_SKIP();
    main->ShowWindow(SW_SHOW);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Every pass opens under a name of its own, consult0 to consult3, and none of the windows
        // is closed in between.
        auto* view = Open<CRepVisitsView>(RUNTIME_CLASS(CRepNewConsult),
                                          CString(u"consult") + CString(std::to_string(i).c_str()));
        ASSERT_NE(view, nullptr);
        CHTMLCtrl& html = view->GetHTMLCtrl();
        // Kept outside the lambda so that the last text read is printed on failure and is the one
        // searched for the placeholder below.
        CString body;
        EXPECT_TRUE(PumpUntil([&] {
            html.GetBrowserHTML(body);
            return body.Find(u"Задайте параметры отчета") >= 0;
        })) << body.ToUtf8();
        EXPECT_EQ(body.Find(u"%BODY%"), -1);
    }
}

} // namespace repbaseviewtest
