// The access groups in the application's MDI frame: the list's columns, the form's required name,
// its save seen from another workstation, the user manager's rights that guard the form, the form's
// layout when enlarged, and the user-account page's password button and key.

#include "dbcore/sqlforms/AccessGroups.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlaccess/CxSQLBg.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "dbcore/sqlforms/CxSqlComboListPopups.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using namespace std::chrono_literals;

// The one number ties the menu and the title string below to LoadFrame(kMainRes) in SetUp; all
// three must change together.
constexpr UINT kMainRes = 9640;
// A flat list forms the tree: a popup's items follow it until one marked MF_END. Close ends the
// File popup, Cascade ends the Window popup, and the MF_END on Window itself ends the menu bar.
const MENUTABLEITEM kMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_FILE_CLOSE, u"&Close"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
const StringResource kStrings[] = {{kMainRes, u"Main"}};
// Both registrations are static objects, so their constructors put the resources in place before a
// test runs. SetUp can then load the frame without a registering call.
platform::MenuRegistration s_mainMenu(u"dbcoreaccessgroups", platform::ResourceModuleKind::Library, kMainRes,
                                      kMenu);
platform::StringTableRegistration s_strings(u"dbcoreaccessgroups", platform::ResourceModuleKind::Library,
                                            kStrings);

// Takes the folder from PELMAR_TEST_OUTPUT, or "test-output" under the working directory when the
// variable is unset. An existing folder is fine; one that cannot be created throws
// std::filesystem::filesystem_error, which fails the test.
std::filesystem::path OutputFolder() {
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    return out;
}

// Rectangles are compared as text so that a failed check prints readable edges: CRect(1, 2, 3, 4)
// gives "1,2 3,4".
std::string Text(const CRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Fixture that puts three known groups in the database and builds two places for windows: the MDI
// frame, where forms open as documents, and a plain host popup for the list and the account page.
// Without a database SetUp stops early, so each test first checks IsOpen() and skips itself.
class AccessGroupsTest : public SQLFixture {
protected:
    // The order matters: tables and rows first, then the table objects and the static
    // registrations, then the frame and the host that rely on them. TearDown takes this apart
    // roughly backwards.
    void SetUp() override {
        SQLFixture::SetUp();
        if (!IsOpen())
            return;
        // nPrimaryGroup may be NULL, which lets the tests tell a group that never had a base from
        // one saved with an empty base, stored as 0.
        Run(u"CREATE TABLE accessgroups (ROWID INT NOT NULL PRIMARY KEY AUTO_INCREMENT, cGroupName "
            u"varchar(64), bDisabled TINYINT, nPrimaryGroup INT) ENGINE=InnoDB");
        // The rows get keys 1, 2 and 3 in this order, and the tests use those numbers directly.
        // The groups form a chain: 3 is based on 2, 2 on 1, and 1 on nothing. Only group 2 is
        // disabled.
        Run(u"INSERT INTO accessgroups (cGroupName, bDisabled, nPrimaryGroup) VALUES ('Администраторы', 0, "
            u"NULL), ('Операторы', 1, 1), ('Гости', 0, 2)");
        g_SelfTablesdbcore.CreateTables();
        g_SelfTablesdbcore.LinkTables();
        // A second connection serves the background work. The fixture owns it and hands out a raw
        // pointer, so TearDown has to withdraw that pointer before freeing the connection.
        background = Connect();
        SetBackgroundSQL(background.get());
        app.InitStaticObjects(srgAll);
        app.InitStaticObjects(srgAccessClasses);
        app.InitStaticObjects(srgDocTypes);
        // Held as a raw pointer and never deleted here: an MFC frame window deletes itself once
        // DestroyWindow has finished with it.
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->LoadFrame(kMainRes));
        main->MoveWindow(0, 0, 760, 480);
        main->ShowWindow(SW_SHOW);
        app.m_pMainWnd = main;
        const LPCWSTR cls = PelmarRegisterWndClass(u"AccessGroupsTestHost", 0, nullptr,
                                                   reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        ASSERT_TRUE(host.CreateEx(0, cls, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 560, 360), nullptr, 0));
        // Drops whatever was reported during setup, so that a later Errors() check speaks only of
        // the test's own steps.
        app.ClearErrors();
    }
    // Mirrors the early return in SetUp: with no database nothing below was built, so only the
    // base class has work to do.
    void TearDown() override {
        if (!IsOpen()) {
            SQLFixture::TearDown();
            return;
        }
        // The access manager outlives the test. Rights taken away by one test would otherwise
        // still be missing in the next.
        GetAccessManager()->SetAllowAll(TRUE);
        GetAccessManager()->ClearRights();
        // The list is a child of the host, so its window goes first and its C++ object straight
        // after, before the host's window is destroyed.
        if (list != nullptr && list->GetSafeHwnd() != nullptr)
            list->DestroyWindow();
        list.reset();
        if (host.GetSafeHwnd() != nullptr)
            host.DestroyWindow();
        if (main != nullptr && ::IsWindow(main->m_hWnd)) {
            // A test that failed halfway can leave an edited form open. Clearing the flags means
            // that no document counts as having unsaved changes when all are closed.
            for (CDocument* doc : Documents())
                doc->SetModifiedFlag(FALSE);
            app.CloseAllDocuments(TRUE);
            main->DestroyWindow();
        }
        // The frame object is gone by now, so the application must not keep pointing at it while
        // the remaining messages and the static objects are dealt with.
        app.m_pMainWnd = nullptr;
        // Lets messages still queued by the closing windows run while the handle maps and static
        // objects they may need exist.
        platform::test::RunUntilIdle();
        app.PreDestroyStaticObjects();
        afx_detail::ResetHandleMaps();
        // Withdrawn before the reset, or the global would point at a freed connection.
        SetBackgroundSQL(nullptr);
        background.reset();
        SQLFixture::TearDown();
    }

    // Collects the open access-group documents through their template; the result is empty when no
    // template is found or nothing is open. It is a copy of the pointers, so a caller may close
    // documents while looping over it.
    std::vector<CDocument*> Documents() {
        std::vector<CDocument*> docs;
        if (CxMultiDocTemplate* pTemplate = app.FindTemplate(RUNTIME_CLASS(CAccessGroupEdit)))
            for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;)
                docs.push_back(pTemplate->GetNextDoc(pos));
        return docs;
    }
    // Looks at the document's first view only. The result is null for a null document, for one
    // without views and for a view of another class.
    static CAccessGroupEdit* FormOf(CDocument* doc) {
        POSITION pos = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        return pos != nullptr ? dynamic_cast<CAccessGroupEdit*>(doc->GetNextView(pos)) : nullptr;
    }
    // Opens the form through its registration by class name instead of constructing it, then runs
    // the queued messages so that the form is ready for use. Returns null when the class is not
    // registered or no form of this class came back. A new record has no key yet, so tests pass
    // -1.
    CAccessGroupEdit* Open(EditActions action, LONG nRowID) {
        CDXFormSelfReg* pReg = CDXFormSelfReg::Find(u"CAccessGroupEdit");
        if (pReg == nullptr)
            return nullptr;
        CDXForm* pForm = pReg->Create(action, nRowID, nullptr);
        platform::test::RunUntilIdle();
        return dynamic_cast<CAccessGroupEdit*>(pForm);
    }
    // Destroys the frame directly instead of sending a close request, so edits in the form are
    // dropped. The form pointer is dead after this call.
    void Close(CAccessGroupEdit* form) {
        form->GetParentFrame()->DestroyWindow();
        platform::test::RunUntilIdle();
    }

    // The list of the groups in the host, loaded.
    CJDirectories_AccessGroups& MakeList() {
        // The list is created through its runtime class, and the fixture keeps it, so the returned
        // reference holds until TearDown or the next call.
        list.reset(dynamic_cast<CJDirectories_AccessGroups*>(
            RUNTIME_CLASS(CJDirectories_AccessGroups)->CreateObject()));
        EXPECT_NE(list, nullptr);
        EXPECT_TRUE(list->CreateInplaceWindow(nullptr, &host));
        list->MoveWindow(5, 5, 540, 340);
        // Rows arrive through the background connection, so the loop turns three things: the test
        // clock for timers, the message queue, and a short real sleep that gives other threads
        // time. The 20 seconds are real time. On timeout the list is returned as it is and the
        // caller's own checks fail.
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until &&
               !(list->IsSortTableReady() && list->IMGetItemCount() > 0)) {
            platform::test::AdvanceClock(60);
            platform::test::RunUntilIdle();
            std::this_thread::sleep_for(2ms);
        }
        return *list;
    }

    // What another workstation sees, as "name|disabled|base" per row in key order.
    std::string SeenFromOther() {
        // A fresh connection per call sees only committed data, so a save left in an open
        // transaction would not show. Each row ends with a space, which expected strings must
        // include: group 2 starts as "Операторы|1|1 ". A database NULL is written as "NULL",
        // distinct from 0.
        auto other = Connect();
        std::string out;
        for (const auto& row :
             Run(*other, u"SELECT cGroupName, bDisabled, nPrimaryGroup FROM accessgroups ORDER "
                         u"BY ROWID"))
            out +=
                row[0].value_or("NULL") + "|" + row[1].value_or("NULL") + "|" + row[2].value_or("NULL") + " ";
        return out;
    }

    // Must outlive the use of the raw pointer given to SetBackgroundSQL.
    std::unique_ptr<CxSQL> background;
    CMDIFrameWnd* main = nullptr;
    CWnd host;
    // Filled by MakeList only; stays null in tests that work with forms alone.
    std::unique_ptr<CJDirectories_AccessGroups> list;
};

// Compares the declared columns with a table of field names and captions, in order, and then
// checks the loaded rows.
TEST_F(AccessGroupsTest, TheListShowsKeyNameDisabledFlagAndBaseGroupOfEveryGroup) {
    if (!IsOpen())
        GTEST_SKIP();
    CJDirectories_AccessGroups& l = MakeList();
    EXPECT_EQ(l.GetListName(), CString(u"CJDirectories_AccessGroups"));
    EXPECT_EQ(l.GetMainTable(), static_cast<CxTable*>(g__pAccessGroupsTable.m_pObj));
    const struct {
        const char* column;
        const char* caption;
    } expected[] = {
        {"ROWID", "Код"},
        {"cGroupName", "Название группы"},
        {"bDisabled", "Отключена"},
        {"nPrimaryGroup", "Базируется на"},
    };
    // An assertion, not an expectation: the loop below runs to the list's own count and would read
    // past expected[] if the list had a fifth column.
    ASSERT_EQ(l.GetDeclaredCount(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < l.GetDeclaredCount(); ++i) {
        SCOPED_TRACE(expected[i].column);
        SColumnData* pColumn = l.GetColumnData(i);
        ASSERT_NE(pColumn->pField, nullptr);
        EXPECT_EQ(pColumn->pField, g__pAccessGroupsTable->FindField(CString::FromUtf8(expected[i].column)));
        // The integer flag, not the yes/no enumeration of the same column.
        EXPECT_EQ(pColumn->pField->GetDirData(), nullptr);
        EXPECT_EQ(pColumn->sCaption.ToUtf8(), expected[i].caption);
    }
    // All three rows count, including the disabled group 2: the list does not filter on the flag.
    EXPECT_EQ(l.IMGetItemCount(), 3);
    EXPECT_TRUE(l.isAllowDXEdit());
}

// Follows a record through a refused save, a good one and a later edit. Apply returns 0 when
// refused and 1 when saved, and after each step the table is read over a separate connection.
TEST_F(AccessGroupsTest, AGroupNeedsANameAndItsSaveIsSeenByAnotherWorkstation) {
    if (!IsOpen())
        GTEST_SKIP();
    const std::string before = SeenFromOther();
    CAccessGroupEdit* form = Open(eaAddRecord, -1);
    ASSERT_NE(form, nullptr);
    // An empty name is refused by the binder before anything reaches the server, naming the field.
    EXPECT_EQ(form->Apply(), 0);
    EXPECT_EQ(SeenFromOther(), before);
    ASSERT_TRUE(form->GetToolTip()->IsShown());
    EXPECT_NE(form->GetToolTip()->GetShownText().Find(u"'Название группы'"), -1)
        << form->GetToolTip()->GetShownText().ToUtf8();
    // The refusal was expected, so it is cleared here; the Errors() check at the end covers only
    // what comes after.
    app.ClearErrors();

    form->SetDlgItemText(IDC_ACCESSGROUP_NAME, u"Бухгалтерия");
    form->CheckDlgButton(IDC_ACCESSGROUP_DISABLED, BST_CHECKED);
    EXPECT_EQ(form->Apply(), 1);
    // An empty base group is stored as 0, the top level.
    EXPECT_EQ(SeenFromOther(), before + "Бухгалтерия|1|0 ");
    Close(form);

    // Group 2 was inserted as disabled, so its form must open with the box checked. The edit then
    // clears the box and changes the name, leaving base group 1 alone.
    form = Open(eaChangeRecord, 2);
    ASSERT_NE(form, nullptr);
    // Titled by the group's name.
    EXPECT_EQ(form->GetDocument()->GetTitle().ToUtf8(), "Операторы");
    EXPECT_TRUE(form->IsDlgButtonChecked(IDC_ACCESSGROUP_DISABLED));
    form->SetDlgItemText(IDC_ACCESSGROUP_NAME, u"Операторы пунктов");
    form->CheckDlgButton(IDC_ACCESSGROUP_DISABLED, BST_UNCHECKED);
    // Goes the way of the OK button, which saves and also closes the form. That is why no Close
    // follows and the document list must be empty.
    form->SendMessage(WM_COMMAND, IDOK, 0);
    platform::test::RunUntilIdle();
    EXPECT_EQ(SeenFromOther(), "Администраторы|0|NULL Операторы пунктов|0|1 Гости|0|2 Бухгалтерия|1|0 ");
    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(Errors(), "");
}

// Opens group 3, checks that its base is shown by name while the key is kept, then picks another
// base with the mouse and saves it.
TEST_F(AccessGroupsTest, TheBaseGroupComboOffersEveryGroupAndSavesTheChosenOne) {
    if (!IsOpen())
        GTEST_SKIP();
    CAccessGroupEdit* form = Open(eaChangeRecord, 3);
    ASSERT_NE(form, nullptr);
    // GetDlgItem may hand back a temporary wrapper of plain CWnd type. Looking the handle up in
    // the permanent map gives the real control object, which the cast needs.
    auto* combo = dynamic_cast<CxSqlComboList*>(
        CWnd::FromHandlePermanent(form->GetDlgItem(IDC_ACCESSGROUP_BASE)->m_hWnd));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetTitleField(), g__pAccessGroupsTable->FindField(u"cGroupName"));
    CString text;
    combo->GetWindowText(text);
    EXPECT_EQ(text.ToUtf8(), "Операторы");
    EXPECT_EQ(combo->GetRowID(nullptr), 2);

    // The drop-down list loads its rows in the background like the main list, so it needs the same
    // kind of wait before its items can be read.
    combo->ShowList(0);
    auto* pList = dynamic_cast<CxSqlComboListList*>(combo->GetList());
    ASSERT_NE(pList, nullptr);
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until &&
           !(pList->IsSortTableReady() && pList->IMGetItemCount() > 0)) {
        platform::test::AdvanceClock(60);
        platform::test::RunUntilIdle();
        std::this_thread::sleep_for(2ms);
    }
    // The keys come out in name order, not key order: Администраторы (1), Гости (3), Операторы
    // (2).
    std::vector<long> ids;
    for (int i = 0; i < pList->IMGetItemCount(); ++i)
        ids.push_back(pList->IMGetItemID(i));
    EXPECT_EQ(ids, (std::vector<long>{1, 3, 2})) << "every group by name, the form's own among them";
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "dbcore-access-group-base-combo.png").string().c_str()));

    // A group may be based on itself.
    const int nPos = pList->IMGetItemPos(3);
    ASSERT_GE(nPos, 0);
    const CRect r = pList->GetItemRect(nPos, 0, gorItem);
    // A full click on the middle of the row, 20 pixels in from its left edge. The choice must
    // close the drop-down, so GetList is null afterwards and pList may no longer be used.
    pList->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 20, r.CenterPoint().y));
    pList->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.left + 20, r.CenterPoint().y));
    platform::test::RunUntilIdle();
    EXPECT_EQ(combo->GetList(), nullptr);
    combo->GetWindowText(text);
    EXPECT_EQ(text.ToUtf8(), "Гости");
    EXPECT_EQ(form->Apply(), 1);
    EXPECT_EQ(SeenFromOther(), "Администраторы|0|NULL Операторы|1|1 Гости|0|3 ");
    Close(form);
}

// Runs the list's add, change and remove commands under different sets of rights. A permitted
// command opens one form in the matching mode; a refused one opens none and reports the missing
// right.
TEST_F(AccessGroupsTest, TheUserManagersRightsDecideWhichFormsTheListOpens) {
    if (!IsOpen())
        GTEST_SKIP();
    CAccessManager* manager = GetAccessManager();
    // The access pass registered the user manager with its six rights.
    EXPECT_TRUE(manager->IsObjectRegistered(accUserManager));
    // With the blanket permission on, every right would pass. Turning it off shows which rights
    // are really registered, so the unregistered 6 must be denied.
    manager->DisableAllowAll();
    for (int nRight : {1, 2, 3, 4, 5, 1002})
        EXPECT_TRUE(g_UserManagerAccess.IsAllowed(nRight)) << nRight;
    EXPECT_FALSE(g_UserManagerAccess.IsAllowed(6));

    CJDirectories_AccessGroups& l = MakeList();
    // Adding needs right 3, changing right 4 and removing right 5. A refused case grants other
    // rights but not the needed one, and its partner grants the needed one alone, so no other
    // right can be what decides.
    struct Case {
        const char* name;
        BOOL allowAll;
        std::set<int> rights;
        EditActions action;
        bool opens;
    } cases[] = {
        {"everything allowed", TRUE, {}, eaChangeRecord, true},
        {"change without right 4", FALSE, {1, 2, 3, 5, 1002}, eaChangeRecord, false},
        {"change with right 4", FALSE, {4}, eaChangeRecord, true},
        {"add without right 3", FALSE, {4, 5}, eaAddRecord, false},
        {"add with right 3", FALSE, {3}, eaAddRecord, true},
        {"remove without right 5", FALSE, {3, 4}, eaRemoveRecord, false},
        {"remove with right 5", FALSE, {5}, eaRemoveRecord, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rights add up, so each case starts from none; otherwise a right from an earlier case
        // would let a later one through.
        manager->ClearRights();
        for (int nRight : c.rights)
            manager->RegisterRight(accUserManager, nRight);
        manager->SetAllowAll(c.allowAll);
        // The last group: no other group is based on it.
        ASSERT_TRUE(l.SelectItemByID(3));
        // The command only opens the form. Nothing is applied, not even for removal, so group 3 is
        // still there for the next case.
        l.ProcessCommand(c.action);
        platform::test::RunUntilIdle();
        const std::vector<CDocument*> docs = Documents();
        EXPECT_EQ(docs.size(), c.opens ? 1u : 0u);
        EXPECT_EQ(Errors(), c.opens ? "" : "Недостаточно прав для этого действия с записью");
        for (CDocument* doc : docs) {
            EXPECT_EQ(FormOf(doc)->GetDXEditMode(), c.action);
            // Closed within the case, so that the next one counts its documents from zero.
            Close(FormOf(doc));
        }
    }
}

// Records where the controls stand at the template's size, enlarges the form by dx and dy, and
// checks each control's edges against the expected shift.
TEST_F(AccessGroupsTest, TheEnlargedFormGrowsTheTreeWidensTheBaseGroupToTwiceAndMovesTheButtons) {
    if (!IsOpen())
        GTEST_SKIP();
    // Makes the main window larger than SetUp does, to give the enlarged form more room in the
    // pictures.
    main->MoveWindow(0, 0, 1000, 600);
    CAccessGroupEdit* form = Open(eaChangeRecord, 1);
    ASSERT_NE(form, nullptr);
    CFrameWnd* frame = form->GetParentFrame();
    // Converts a position and size in dialog units to pixels with the form's own font, so the test
    // holds no pixel sizes that depend on the font.
    auto dialogRect = [&](int x, int y, int cx, int cy) {
        CRect r(x, y, x + cx, y + cy);
        form->MapDialogRect(&r);
        return r;
    };
    // Relative to the form's client area, so the result does not change when the frame itself
    // moves.
    auto rectOf = [&](UINT nID) {
        CRect r;
        form->GetDlgItem(static_cast<int>(nID))->GetWindowRect(&r);
        form->ScreenToClient(&r);
        return r;
    };
    // The frame around the form at the template's size.
    auto sizeForm = [&](int cx, int cy) {
        CRect client, frameRect;
        form->GetClientRect(&client);
        frame->GetWindowRect(&frameRect);
        main->ScreenToClient(&frameRect);
        frame->MoveWindow(frameRect.left, frameRect.top, frameRect.Width() + cx - client.Width(),
                          frameRect.Height() + cy - client.Height());
        platform::test::RunUntilIdle();
        form->GetClientRect(&client);
        return client.Size();
    };
    const CRect resource = dialogRect(0, 0, 311, 151);
    ASSERT_EQ(sizeForm(resource.Width(), resource.Height()), resource.Size());
    std::map<UINT, CRect> at;
    // The list needs elements of one type, hence the casts on IDOK and IDCANCEL.
    for (UINT nID : {IDC_ACCESSGROUP_NAME, IDC_ACCESSGROUP_BASE, IDC_ACCESSGROUP_RIGHTS,
                     IDC_ACCESSGROUP_DISABLED, IDC_ACCESSGROUP_EFFECTIVE, static_cast<UINT>(IDOK),
                     static_cast<UINT>(IDCANCEL), IDC_ACCESSGROUP_LINE})
        at[nID] = rectOf(nID);
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "dbcore-access-group-form.png").string().c_str()));

    const int dx = 300, dy = 120;
    ASSERT_EQ(sizeForm(resource.Width() + dx, resource.Height() + dy),
              CSize(resource.Width() + dx, resource.Height() + dy));
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "dbcore-access-group-form-enlarged.png").string().c_str()));

    // Moves of each edge from the form at the template's size.
    const struct {
        // The four numbers are added to left, top, right and bottom. Equal shifts on opposite
        // edges move a control, and a shift on the right or bottom alone stretches it. The line
        // with {0, dy, dx, dy} goes from "10,20 50,22" to "10,140 350,142".
        UINT id;
        CRect moved;
    } cases[] = {
        {IDC_ACCESSGROUP_NAME, {0, 0, 0, 0}},
        {IDC_ACCESSGROUP_RIGHTS, {0, 0, dx, dy}},
        {IDC_ACCESSGROUP_DISABLED, {0, dy, 0, dy}},
        {IDC_ACCESSGROUP_EFFECTIVE, {dx, dy, dx, dy}},
        {IDOK, {dx, dy, dx, dy}},
        {IDCANCEL, {dx, dy, dx, dy}},
        {IDC_ACCESSGROUP_LINE, {0, dy, dx, dy}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const CRect& r = at[c.id];
        EXPECT_EQ(Text(rectOf(c.id)), Text(CRect(r.left + c.moved.left, r.top + c.moved.top,
                                                 r.right + c.moved.right, r.bottom + c.moved.bottom)));
    }
    // The base group widens with the window up to twice its width in the template.
    const CRect base = at[IDC_ACCESSGROUP_BASE];
    const int resourceWidth = dialogRect(195, 15, 110, 15).Width();
    // Makes sure that the limit is what is tested: had the control simply grown by dx, it would be
    // wider than twice its template width. With a smaller dx the next check could not tell the two
    // apart.
    ASSERT_LT(2 * resourceWidth, base.Width() + dx);
    EXPECT_EQ(Text(rectOf(IDC_ACCESSGROUP_BASE)),
              Text(CRect(base.left, base.top, base.left + 2 * resourceWidth, base.bottom)));
    Close(form);
}

// Creates the account page directly in the host, once per case, with or without a record, and
// checks the password button and the key field.
TEST_F(AccessGroupsTest, TheAccountPageEnablesThePasswordButtonByRightAndShowsTheKey) {
    if (!IsOpen())
        GTEST_SKIP();
    CAccessManager* manager = GetAccessManager();
    // The button follows the right alone, so it is enabled even with no record. The key appears
    // only for an existing account: adding, copying and having no record all leave it empty.
    struct Case {
        const char* name;
        BOOL allowAll;
        bool withPasswordRight;
        EditActions action;
        bool record;
        bool enabled;
        const char* key;
    } cases[] = {
        {"everything allowed, a new account", TRUE, false, eaAddRecord, true, true, ""},
        {"without right 1002, an account", FALSE, false, eaChangeRecord, true, false, "7"},
        {"with right 1002, an account", FALSE, true, eaChangeRecord, true, true, "7"},
        {"a copy has no key of its own", FALSE, true, eaCopyRecord, true, true, ""},
        {"no record", TRUE, false, eaChangeRecord, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        manager->ClearRights();
        manager->SetAllowAll(c.allowAll);
        if (c.withPasswordRight)
            manager->RegisterRight(accUserManager, accRightSetPassword);
        // Only the record object's key matters. The table holds keys 1 to 3, so no row 7 stands
        // behind it. Declared before the page, the record also outlives it.
        CDXRecordSQL record(&SQL(), u"accessgroups", 0);
        record.SetDXIndex(u"7");
        std::unique_ptr<CSQLSecurityUserLoginDlg> page(
            dynamic_cast<CSQLSecurityUserLoginDlg*>(RUNTIME_CLASS(CSQLSecurityUserLoginDlg)->CreateObject()));
        ASSERT_NE(page, nullptr);
        // Must come before the window is created, so that the page already has its record when its
        // controls are first filled.
        if (c.record)
            page->SetDXRecord(&record, c.action, nullptr, TRUE);
        ASSERT_TRUE(page->CreateInplaceWindow(nullptr, &host));
        platform::test::RunUntilIdle();
        EXPECT_EQ(::IsWindowEnabled(page->GetDlgItem(IDC_USERLOGIN_PASSWORD)->m_hWnd) != FALSE, c.enabled);
        CString key;
        page->GetDlgItemText(IDC_USERLOGIN_KEY, key);
        EXPECT_EQ(key.ToUtf8(), c.key);
        // True for one case only, the account with right 1002, so the picture is written once.
        if (c.action == eaChangeRecord && c.enabled && c.record) {
            page->ShowWindow(SW_SHOW);
            platform::test::RunUntilIdle();
            ExpectDrawnWindowSound(host.m_hWnd);
            EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                host.m_hWnd, (OutputFolder() / "dbcore-user-account-page.png").string().c_str()));
        }
        // Nothing is written back.
        EXPECT_TRUE(page->UpdateData(TRUE));
        EXPECT_EQ(record.HasData(), FALSE);
        // The window goes before the unique_ptr frees the page object at the end of the case.
        page->DestroyWindow();
    }
}

} // namespace
