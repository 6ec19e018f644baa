// The editing lists over a generated folder table: which edit form or folder dialog each command
// opens, the rights and the references that refuse one, where added rows and folders land, and the
// multi-level editor of the second list with its one-editor-per-row rule.

#include "dbcore/sqlforms/CxSQLListCtrlEdit.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "dbcore/sqlforms/CMultiLevelDocument.h"
#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/forms/CxFormView.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/afx/CMenu.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/test/ModalScript.h"
#include "tests/dbcore/sqlforms/SQLListFixture.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace sqllisttest;

// ---- an edit form that records how it was opened and may apply its record

struct Opened {
    EditActions action;
    std::string index;
    bool operator==(const Opened&) const = default;
};
// GoogleTest finds this overload through the type's namespace, so a failed comparison shows the
// action's number and the index, such as 46 after the colon, instead of raw bytes.
void PrintTo(const Opened& o, std::ostream* os) {
    *os << o.action << ":" << o.index;
}
// One list for the whole program, built on first use. It outlives each test, so SetUp has to empty
// it or a test would count the forms of the one before.
std::vector<Opened>& OpenedForms() {
    static std::vector<Opened> opened;
    return opened;
}
// The name the shown form saves, or none.
CString& SavedName() {
    // While this is empty the recording form and the recording folder dialog store nothing, so a
    // test that only counts openings leaves the table as it was.
    static CString name;
    return name;
}

// Shows no window and finishes inside DoDXForm, so a test can check the recorded opening and the
// stored row as soon as ProcessCommand returns.
class RecordingForm : public CDXForm {
public:
    CCoWndEx* GetDXCoWndEx() override { return nullptr; }
    int DoDXForm() override {
        CDXRecord* pRecord = GetDXRecord();
        // Copying is told by IsCopyMode and not by the edit mode, so it is asked first and
        // recorded as eaCopyRecord. A form without a record is still recorded, with an empty
        // index.
        OpenedForms().push_back({IsCopyMode() ? eaCopyRecord : GetDXEditMode(),
                                 pRecord != nullptr ? pRecord->GetDXIndex().ToUtf8() : ""});
        if (pRecord != nullptr && !SavedName().IsEmpty()) {
            // The field is set before the action is applied, since applying it is what writes the
            // record. No other field is touched here, so a parent or folder flag found in the row
            // later did not come from this form.
            pRecord->SetFieldValue(u"cName", SavedName().GetString());
            ApplyDXFormAction();
        }
        return 1;
    }
    // Empty because Forms() owns the form. Deleting it here would free it a second time when the
    // vector is cleared.
    void ReleaseDXForm() override {}
};
// The vector holds pointers and not forms, so an address given out earlier stays valid when a
// later form makes the vector grow.
std::vector<std::unique_ptr<RecordingForm>>& Forms() {
    static std::vector<std::unique_ptr<RecordingForm>> forms;
    return forms;
}
// Serves both as the editor class of the lists and as the factory of the registered form, so
// either way of opening ends in OpenedForms(). The arguments are ignored.
CDXForm* MakeRecordingForm(CCoWnd*, LPCWSTR, CRuntimeClass*) {
    Forms().push_back(std::make_unique<RecordingForm>());
    return Forms().back().get();
}

// Returned by reference so that a test can guard or unguard the one registered form while it runs.
// SetUp puts it back to 0.
int& ItemsAccessObject() {
    static int object = 0;
    return object;
}

// Ties the table items to the recording form and to an access object. The rights test works by
// changing what GetAccessObject answers between commands.
class ItemsFormReg : public CDXFormSelfReg {
public:
    CString GetFormName() override { return u"ItemsForm"; }
    CString GetFormTable() override { return u"items"; }
    DXEditorFactory GetEditorClass() override { return &MakeRecordingForm; }
    CDXForm* CreateEditorForm(CCoWnd* pCoWnd, LPCWSTR pszKey) override {
        return MakeRecordingForm(pCoWnd, pszKey, nullptr);
    }
    int GetAccessObject() override { return ItemsAccessObject(); }
};
ItemsFormReg s_itemsForm;

// The editing list with its folder dialog recorded: the dialog saves the name when one is set.
class EditList : public CxSQLListCtrlEdit {
public:
    EditList() { SetDXEditorClass(&MakeRecordingForm); }
    std::vector<Opened> folderDialogs;

protected:
    // Takes over the record: it is deleted at the end whether or not a name was saved, so the
    // caller must not use it afterwards. The call is noted first, while the index is still the one
    // the command passed.
    void RunFolderDialog(CDXRecord* pRecord, EditActions action) override {
        folderDialogs.push_back({action, pRecord->GetDXIndex().ToUtf8()});
        if (!SavedName().IsEmpty()) {
            pRecord->SetFieldValue(u"cName", SavedName().GetString());
            pRecord->ApplyDXRecordAction(action, this);
        }
        delete pRecord;
    }
};

} // namespace

namespace editlisttest {

// The dialog's number is used by its registration and by the CItemCard constructor, and the two
// must agree. The other two numbers each name a menu and a string together, because a frame or
// document template loads both by one id.
constexpr UINT kCardDlg = 9597;
constexpr UINT kMainRes = 9598;
constexpr UINT kCardRes = 9599;

const DLGITEMTEMPLATE kCardItems[] = {
    {u"STATIC", u"Карточка", 0, WS_VISIBLE | SS_LEFT, 0, 10, 12, 50, 10},
};
// A form view needs a template with the child style and without a caption, since the view is
// created inside its frame and not as a window of its own.
const DLGTEMPLATE kCard{.style = WS_CHILD,
                        .exStyle = 0,
                        .x = 0,
                        .y = 0,
                        .cx = 180,
                        .cy = 80,
                        .caption = u"",
                        .fontName = u"MS Shell Dlg",
                        .pointSize = 8,
                        .items = kCardItems,
                        .itemCount = std::size(kCardItems)};
const platform::DialogRegistration s_card(u"dbcore_tests", platform::ResourceModuleKind::Program, kCardDlg,
                                          kCard);
// MF_END closes a level: Close ends the File popup, the mark on Window ends the bar itself, and
// Cascade ends the Window popup.
const MENUTABLEITEM kMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_FILE_CLOSE, u"&Close"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
// The card's string follows the MFC order for document templates, with line breaks between the
// parts: an empty window title, then Item as document name and as name for a new file, then empty
// parts for the file type.
const StringResource kStrings[] = {{kMainRes, u"Main"}, {kCardRes, u"\nItem\nItem\n\n\n"}};
platform::MenuRegistration s_mainMenu(u"dbcoreeditlist", platform::ResourceModuleKind::Library, kMainRes,
                                      kMenu);
platform::MenuRegistration s_cardMenu(u"dbcoreeditlist", platform::ResourceModuleKind::Library, kCardRes,
                                      kMenu);
platform::StringTableRegistration s_strings(u"dbcoreeditlist", platform::ResourceModuleKind::Library,
                                            kStrings);

// A multi-level document's view: it keeps the record it was handed out.
class CItemCard : public CxFormView, public CMultiLevelDocumentEditExt {
    DECLARE_DYNCREATE(CItemCard)
public:
    CItemCard() : CxFormView(kCardDlg) {}
    // Each call makes a new record and destroys the one before, so a pointer handed out earlier
    // dies with it. The card keeps ownership, and the row is ignored because the tests look at the
    // action and at what the list puts into the record.
    CDXRecord* MultiLevelDocument_GetRecord(CxResult* pRow, EditActions action) override {
        (void)pRow;
        givenAction = action;
        record = std::make_unique<CDXRecordSQL>(CxSQL::GetAppConnection(), u"items");
        record->CheckInit();
        return record.get();
    }
    // The result is a bare pointer, so the cast to the second base has to happen here. Without it
    // the caller would get the address of the view part and call through the wrong table.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        if (nID == CMultiLevelDocumentEditExt::classID)
            return static_cast<CMultiLevelDocumentEditExt*>(this);
        return CxFormView::GetBaseClass(nID, pszName);
    }
    // Null until a record is asked for, which lets a test tell an opened card from one that was
    // really given its record.
    std::unique_ptr<CDXRecordSQL> record;
    EditActions givenAction = eaNoAction;

protected:
    int IsUseOkToSelect() override { return 0; }
};
IMPLEMENT_DYNCREATE(CItemCard, CxFormView)

} // namespace editlisttest

namespace {

using editlisttest::CItemCard;

constexpr int kItemsObject = 18990;

class EditListTest : public SQLListTest {
protected:
    void SetUp() override {
        // The base fixture comes first because the lines below already use its app.
        SQLListTest::SetUp();
        OpenedForms().clear();
        Forms().clear();
        SavedName().Empty();
        ItemsAccessObject() = 0;
        app.InitStaticObjects(srgAll);
        // Cleared last, so that a message found later was caused by the test and not by the
        // start-up.
        app.ClearErrors();
    }
    void TearDown() override {
        // The access manager is shared by the tests, so the rights are opened again here.
        // Otherwise a test that turned them off would make the following ones fail.
        GetAccessManager()->SetAllowAll(TRUE);
        GetAccessManager()->ClearRights();
        // The window goes before its object, and the list goes before the forms it opened. A test
        // that failed early may have no list, hence the null check.
        if (other != nullptr && other->GetSafeHwnd() != nullptr)
            other->DestroyWindow();
        other.reset();
        Forms().clear();
        app.PreDestroyStaticObjects();
        SQLListTest::TearDown();
    }
    // Uses EXPECT and not ASSERT because a function that returns a reference cannot leave by the
    // bare return inside ASSERT. A list that never gets ready is therefore reported but still
    // returned.
    EditList& MakeEditList(bool bFolders) {
        EditList& l = MakeOther<EditList>(bFolders);
        EXPECT_TRUE(Settle([&] { return Ready(l); }));
        WaitFirstPage(l);
        return l;
    }
    // Reading a row outside drawing waits for its page.
    static void WaitFirstPage(CxSQLListCtrl& l) {
        CxString text;
        // The first row below the path rows is read and its text thrown away. With two path rows
        // this is row 2, a row that has to come from a page.
        l.IMGetItemText(static_cast<int>(l.GetPathRows().size()), 0, text);
    }
    // A failed ASSERT leaves this helper but not the calling test, so later failures in the same
    // test may only follow from a selection that did not happen.
    void Select(CxSQLListCtrl& l, long nID) {
        ASSERT_TRUE(l.IMSelectItem(l.IMGetItemPos(nID)));
        ASSERT_EQ(l.IMGetSelectedID(), nID);
    }
};

// Row 45 has a reference from item_refs and row 46 has none, so the same command must end in a
// dialog for the first and in the edit form for the second.
TEST_F(EditListTest, ADeleteOfARowOthersReferToShowsThemAndOpensNoForm) {
    TestTable* refs = schema.Table(u"item_refs", u"Ссылки");
    refs->RegisterField(30, u"ROWID", u"Код", ftROWID);
    // The join describes the reference: nItem holds the ROWID of a row in items. The column shows
    // that row's name.
    refs->RegisterField(31, u"{I}.cName", u"Строка", ftString)
        ->LeftJoin(items, u"{I}", u"{I}.ROWID={TABLE}.nItem");
    Generate(100);
    Run(u"CREATE TABLE item_refs (ROWID INT PRIMARY KEY, nItem INT)");
    Run(u"INSERT INTO item_refs VALUES (1, 45)");
    EditList& l = MakeEditList(false);
    int shown = 0;
    // The answer is queued before the command because the dialog runs inside ProcessCommand, which
    // does not return until the dialog is closed.
    platform::test::ScriptModal(platform::test::kModalDialog,
                                [&shown](platform::test::ModalContext& ctx) -> INT_PTR {
                                    ++shown;
                                    ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                                    return 0;
                                });
    Select(l, 45);
    l.ProcessCommand(eaRemoveRecord);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(OpenedForms().empty());
    Select(l, 46);
    l.ProcessCommand(eaRemoveRecord);
    EXPECT_EQ(OpenedForms(), (std::vector<Opened>{{eaRemoveRecord, "46"}}));
}

// Right 4 is the single right granted on the object. With it the change opens its form, while
// remove, add and copy are refused with a message.
TEST_F(EditListTest, TheFormsRightsDecideWhatOpens) {
    Generate(100);
    EditList& l = MakeEditList(false);
    CAccessManager* manager = GetAccessManager();
    manager->RegisterObject(kItemsObject, u"items");
    manager->RegisterRight(kItemsObject, 4);
    // From here the registered rights decide. The form must carry the guarded object as well,
    // which the next line sees to.
    manager->SetAllowAll(FALSE);
    ItemsAccessObject() = kItemsObject;
    struct Case {
        UINT command;
        bool opens;
    };
    for (const Case& c : {Case{eaRemoveRecord, false}, Case{eaAddRecord, false}, Case{eaCopyRecord, false},
                          Case{eaChangeRecord, true}}) {
        SCOPED_TRACE(c.command);
        // Both records are emptied on every pass, so the size and the message belong to this
        // command alone.
        OpenedForms().clear();
        app.ClearErrors();
        Select(l, 50);
        l.ProcessCommand(c.command);
        EXPECT_EQ(OpenedForms().size(), c.opens ? 1u : 0u);
        // Checks both directions at once: a refused command must report the missing right, and an
        // opened form must not.
        EXPECT_EQ(Errors().find("Недостаточно прав") != std::string::npos, !c.opens);
    }
    // An unguarded form opens nothing once rights are known; the folder dialog asks the same.
    ItemsAccessObject() = 0;
    OpenedForms().clear();
    // Row 50 is still selected from the loop, and the same command did open the form there, so the
    // changed access object is what makes the difference.
    l.ProcessCommand(eaChangeRecord);
    EXPECT_TRUE(OpenedForms().empty());
}

TEST_F(EditListTest, RowsAddedInAFolderLieInItAndFoldersMadeThereAreFolders) {
    Generate(200);
    EditList& l = MakeEditList(true);
    l.SetFolderID(12);
    // The number of path rows is part of the wait because the list was ready before the folder
    // changed too. Two rows stand for folder 12 and its parent.
    ASSERT_TRUE(Settle([&] { return l.GetPathRows().size() == 2 && Ready(l); }));
    WaitFirstPage(l);
    SavedName() = u"Новая запись";
    l.ProcessCommand(eaAddRecord);
    // The form saved nothing but a name, so 12/0 shows that the list supplied the parent and the
    // folder flag. CONCAT gives NULL when either part is NULL, so a value left unset would fail
    // here as well.
    EXPECT_EQ(Value(u"SELECT CONCAT(nParent, '/', bFolder) FROM items WHERE cName='Новая запись'"), "12/0")
        << Errors();
    // A different name keeps the two new rows apart, since each is looked up by its name.
    SavedName() = u"Новая папка";
    ASSERT_NE(l.CanProcessCommand(ID_CREATE_FOLDER), nullptr);
    l.ProcessCommand(ID_CREATE_FOLDER);
    ASSERT_EQ(l.folderDialogs.size(), 1u);
    EXPECT_EQ(l.folderDialogs[0].action, eaAddRecord);
    EXPECT_EQ(Value(u"SELECT CONCAT(nParent, '/', bFolder) FROM items WHERE cName='Новая папка'"), "12/1");
    EXPECT_EQ(l.IsFolderEditing(), 0);
}

TEST_F(EditListTest, AFolderRowIsChangedInTheFolderDialogAndNotCopied) {
    Generate(200);
    EditList& l = MakeEditList(true);
    Select(l, 1); // folders first at the top
    // A folder can be neither copied by the form nor by the folder dialog, so both records must
    // stay empty.
    l.ProcessCommand(eaCopyRecord);
    EXPECT_TRUE(l.folderDialogs.empty());
    EXPECT_TRUE(OpenedForms().empty());
    l.ProcessCommand(eaChangeRecord);
    EXPECT_EQ(l.folderDialogs, (std::vector<Opened>{{eaChangeRecord, "1"}}));
    EXPECT_TRUE(OpenedForms().empty());
    // An ordinary row of the top level gets the form.
    const auto row = Run(u"SELECT ROWID FROM items WHERE IFNULL(nParent,0)=0 AND bFolder=0 LIMIT 1");
    // Which ordinary rows lie at the top depends on the generated data, so the row is looked up on
    // the server and its absence stops the test.
    ASSERT_FALSE(row.empty());
    const long nRow = std::stol(row[0][0].value_or("0"));
    Select(l, nRow);
    l.ProcessCommand(eaCopyRecord);
    EXPECT_EQ(OpenedForms(), (std::vector<Opened>{{eaCopyRecord, std::to_string(nRow)}}));
}

// The real folder dialog: it shows the folder's name, and OK stores the new one; a folder made in it
// is a folder in the shown folder and the list's subclass is told before it is stored.
class FolderDialogList : public CxSQLListCtrlEdit {
public:
    // RunFolderDialog is not overridden here, unlike in EditList, so the library's own dialog
    // opens and has to be answered by a script.
    FolderDialogList() { SetDXEditorClass(&MakeRecordingForm); }
    void OnPreCreateFolder(CDXX*) override { ++told; }
    int told = 0;
};

TEST_F(EditListTest, TheFolderDialogRenamesAFolderAndMakesOneInTheShownFolder) {
    Generate(100);
    FolderDialogList& l = MakeOther<FolderDialogList>(true);
    ASSERT_TRUE(Settle([&] { return Ready(l); }));
    WaitFirstPage(l);
    struct Answer {
        std::u16string shown;
        std::u16string caption;
    } answer;
    // Queues the answer for one dialog, so it is called again before each command. The script
    // first reads what the dialog shows and only then types the new name and presses OK.
    auto script = [&answer](const char16_t* name) {
        platform::test::ScriptModal(platform::test::kModalDialog,
                                    [&answer, name](platform::test::ModalContext& ctx) -> INT_PTR {
                                        TCHAR buf[128] = {};
                                        ::GetDlgItemText(ctx.hwnd, IDC_EDITFOLDER_NAME, buf, 128);
                                        // Copied into a string at once, because the same buffer
                                        // takes the caption next.
                                        answer.shown = buf;
                                        ::GetWindowText(ctx.hwnd, buf, 128);
                                        answer.caption = buf;
                                        ::SetDlgItemText(ctx.hwnd, IDC_EDITFOLDER_NAME, name);
                                        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                                        return 0;
                                    });
    };
    Select(l, 2);
    script(u"Папка вторая");
    l.ProcessCommand(eaChangeRecord);
    EXPECT_EQ(answer.caption, u"Редактирование папки");
    EXPECT_EQ(answer.shown, u"Папка 2");
    EXPECT_EQ(Value(u"SELECT cName FROM items WHERE ROWID=2"), "Папка вторая");
    EXPECT_TRUE(OpenedForms().empty());
    l.SetFolderID(3);
    // Folder 3 lies at the top, so its path is one row long, against two for folder 12 in the test
    // above.
    ASSERT_TRUE(Settle([&] { return l.GetPathRows().size() == 1 && Ready(l); }));
    script(u"Новая папка");
    l.ProcessCommand(ID_CREATE_FOLDER);
    EXPECT_EQ(answer.shown, u"");
    EXPECT_EQ(Value(u"SELECT CONCAT(nParent, '/', bFolder) FROM items WHERE cName='Новая папка'"), "3/1");
    // One rename and one creation have run by now, and the hook's count stands at 2 for both
    // together.
    EXPECT_EQ(l.told, 2);
}

// The second list opens its editor's document itself; a new row starts in the shown folder, and a
// second add while one is open brings that one forward.
class EditList2Test : public EditListTest {
protected:
    void SetUp() override {
        EditListTest::SetUp();
        // Created with new and never deleted by the test: an MFC frame deletes itself once its
        // window is destroyed.
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->LoadFrame(editlisttest::kMainRes));
        main->MoveWindow(0, 0, 640, 420);
        main->ShowWindow(SW_SHOW);
        // Must be set before a card opens, since an MDI child is created inside the application's
        // main window.
        app.m_pMainWnd = main;
        app.RegisterDocTemplate(editlisttest::kCardRes, RUNTIME_CLASS(CItemCard),
                                RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CxMDIChildWnd));
    }
    void TearDown() override {
        if (main != nullptr && ::IsWindow(main->m_hWnd)) {
            // The documents close while the frame still exists, because the cards are its child
            // windows.
            app.CloseAllDocuments(TRUE);
            main->DestroyWindow();
        }
        // The frame object is gone after DestroyWindow, so the application must not keep the
        // pointer while the remaining messages run.
        app.m_pMainWnd = nullptr;
        platform::test::RunUntilIdle();
        EditListTest::TearDown();
        afx_detail::ResetHandleMaps();
    }
    // Gives one entry per open document, null when its first view is missing or is no CItemCard.
    // The size thus counts documents, and an entry has to be checked before use. Without the
    // template the result is empty.
    std::vector<CItemCard*> Cards() {
        std::vector<CItemCard*> cards;
        if (CxMultiDocTemplate* pTemplate = app.FindTemplate(RUNTIME_CLASS(CItemCard)))
            for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;) {
                // GetNextDoc also moves the position on, so it is called exactly once per pass.
                CDocument* doc = pTemplate->GetNextDoc(pos);
                POSITION view = doc->GetFirstViewPosition();
                cards.push_back(view != nullptr ? dynamic_cast<CItemCard*>(doc->GetNextView(view)) : nullptr);
            }
        return cards;
    }
    CMDIFrameWnd* main = nullptr;
};

TEST_F(EditList2Test, AnAddAtTheTopHasNoParentAndASecondAddBringsTheFirstForward) {
    Generate(100);
    CxSQLListCtrlEdit2& l = MakeOther<CxSQLListCtrlEdit2>(true);
    ASSERT_TRUE(Settle([&] { return Ready(l); }));
    WaitFirstPage(l);
    // Without an editor class the list cannot add. The same question is asked again after
    // SetEditor and must then be answered.
    EXPECT_EQ(l.CanProcessCommand(eaAddRecord), nullptr);
    l.SetEditor(RUNTIME_CLASS(CItemCard));
    // Folders are not made through this list.
    EXPECT_EQ(l.CanProcessCommand(ID_CREATE_FOLDER), nullptr);
    CMenu menu;
    menu.CreatePopupMenu();
    int nCount = 0;
    // The menu is filled by the list itself, to show that the folder command is not offered there
    // either, besides being refused above.
    l.OnCreateContextMenuBefore(&menu, nCount, &l);
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        EXPECT_NE(menu.GetMenuItemID(i), ID_CREATE_FOLDER);

    ASSERT_NE(l.CanProcessCommand(eaAddRecord), nullptr);
    l.ProcessCommand(eaAddRecord);
    platform::test::RunUntilIdle();
    ASSERT_EQ(Cards().size(), 1u);
    CItemCard* first = Cards()[0];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->record, nullptr);
    EXPECT_EQ(first->givenAction, eaAddRecord);
    // At the top the parent is NULL and not 0, which is also why the queries of these tests wrap
    // nParent in IFNULL.
    EXPECT_EQ(first->record->FieldType(u"nParent"), vtNULL);
    app.ClearErrors();
    l.ProcessCommand(eaAddRecord);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Cards().size(), 1u);
    EXPECT_NE(Errors().find("Вы уже добавляете запись в эту таблицу"), std::string::npos);

    // Inside folder 12 the new row starts there.
    app.CloseAllDocuments(TRUE);
    // The closing has to be finished before the next add, or the earlier card would still count as
    // open and be brought forward.
    platform::test::RunUntilIdle();
    l.SetFolderID(12);
    ASSERT_TRUE(Settle([&] { return l.GetPathRows().size() == 2 && Ready(l); }));
    l.ProcessCommand(eaAddRecord);
    platform::test::RunUntilIdle();
    ASSERT_EQ(Cards().size(), 1u);
    EXPECT_EQ(Cards()[0]->record->SFieldValue(u"nParent").ToUtf8(), "12");
}

TEST_F(EditList2Test, AFolderRowOpensNothingAndAnOrdinaryRowItsCard) {
    Generate(100);
    CxSQLListCtrlEdit2& l = MakeOther<CxSQLListCtrlEdit2>(true);
    ASSERT_TRUE(Settle([&] { return Ready(l); }));
    WaitFirstPage(l);
    l.SetEditor(RUNTIME_CLASS(CItemCard));
    Select(l, 1);
    // The vector's type is spelled out because the edit actions and IDOK have different types,
    // from which a braced list could not deduce one.
    for (UINT command : std::vector<UINT>{eaChangeRecord, eaCopyRecord, IDOK})
        l.ProcessCommand(command);
    platform::test::RunUntilIdle();
    EXPECT_TRUE(Cards().empty());
    const auto row = Run(u"SELECT ROWID FROM items WHERE IFNULL(nParent,0)=0 AND bFolder=0 LIMIT 1");
    ASSERT_FALSE(row.empty());
    Select(l, std::stol(row[0][0].value_or("0")));
    // IDOK on an ordinary row acts as a change, as the action handed to the card shows.
    l.ProcessCommand(IDOK);
    platform::test::RunUntilIdle();
    ASSERT_EQ(Cards().size(), 1u);
    EXPECT_EQ(Cards()[0]->givenAction, eaChangeRecord);
    // The same row again: its card comes forward, no second one.
    l.ProcessCommand(eaChangeRecord);
    platform::test::RunUntilIdle();
    EXPECT_EQ(Cards().size(), 1u);
}

} // namespace
