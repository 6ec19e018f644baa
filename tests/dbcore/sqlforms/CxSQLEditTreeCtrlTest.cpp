// The editing tree without an edit form of its own: add, change and remove through the folder-name
// dialog, where new rows go and what a change keeps, the commands it refuses, and the move command.

#include "dbcore/sqlforms/CxSQLEditTreeCtrl.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "pelmarlib/core/CAccessManager.h"
#include "platform/win/test/ModalScript.h"
#include "tests/dbcore/sqlforms/SQLTreeFixture.h"

namespace edittreetest {

// The edit form registered for the tree's table, guarded by access object 4242; it only counts.
struct Opened {
    int count = 0;
};
Opened& TheOpened() {
    static Opened opened;
    return opened;
}
CDXForm* CountingEditor(CCoWnd*, LPCWSTR, CRuntimeClass*) {
    ++TheOpened().count;
    return nullptr;
}
class CTreeFormReg : public CDXFormSelfReg {
public:
    CString GetFormName() override { return u"CTreeForm"; }
    CString GetFormTable() override { return u"tree"; }
    DXEditorFactory GetEditorClass() override { return &CountingEditor; }
    CDXForm* CreateEditorForm(CCoWnd*, LPCWSTR) override { return nullptr; }
    int GetAccessObject() override { return 4242; }
};
CTreeFormReg s_treeForm;

} // namespace edittreetest

namespace {

using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

class EditTreeTest : public SQLTreeFixture {
protected:
    void TearDown() override {
        GetAccessManager()->SetAllowAll(TRUE);
        SQLTreeFixture::TearDown();
    }
    // Answers the next dialog: types the name (when given) and presses OK; records its caption.
    void Answer(const char16_t* name, std::u16string* caption = nullptr) {
        ScriptModal(kModalDialog, [name, caption](ModalContext& ctx) -> INT_PTR {
            TCHAR buf[128] = {};
            ::GetWindowText(ctx.hwnd, buf, 128);
            if (caption != nullptr)
                *caption = buf;
            if (name != nullptr)
                ::SetDlgItemText(ctx.hwnd, IDC_EDITFOLDER_NAME, name);
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            return 0;
        });
    }
    void Cancel() {
        ScriptModal(kModalDialog, [](ModalContext& ctx) -> INT_PTR {
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
    }
    std::string Row(const char* where) {
        return Value(u"SELECT CONCAT_WS('|', cName, bFolder, IFNULL(nParent,'NULL')) FROM tree WHERE " +
                     CString::FromUtf8(where));
    }
    CxSQLEditTreeCtrl& Loaded() {
        CxSQLEditTreeCtrl& tree = MakeTree<CxSQLEditTreeCtrl>();
        Quiet(tree);
        tree.Expand(tree.FindByROWID(1), TVE_EXPAND);
        Quiet(tree);
        return tree;
    }
};

TEST_F(EditTreeTest, AddMakesAFolderAtTheTopOrInTheSelectedFolder) {
    CxSQLEditTreeCtrl& tree = Loaded();
    ASSERT_EQ(tree.GetSelectedID(), -1);
    ASSERT_NE(tree.CanProcessCommand(eaAddRecord), nullptr);
    std::u16string caption;
    Answer(u"Архив", &caption);
    tree.ProcessCommand(eaAddRecord);
    EXPECT_EQ(caption, u"Редактирование папки");
    // The dialog writes the folder flag: the tree lists folders only, and a row without the flag
    // would never be shown where the user added it.
    EXPECT_EQ(Row("cName='Архив'"), "Архив|1|0");

    tree.SelectItem(tree.FindByROWID(3));
    Answer(u"Внутри");
    tree.ProcessCommand(eaAddRecord);
    EXPECT_EQ(Row("cName='Внутри'"), "Внутри|1|3");
    // The saved row is the one the tree selects once it is in.
    EXPECT_GT(tree.GetPendingSelectID(), 7);
    EXPECT_EQ(Errors(), "");
}

TEST_F(EditTreeTest, ChangeRenamesAndKeepsTheParentRemoveDeletes) {
    CxSQLEditTreeCtrl& tree = Loaded();
    EXPECT_EQ(tree.CanProcessCommand(eaChangeRecord), nullptr); // nothing selected
    tree.SelectItem(tree.FindByROWID(3));
    ASSERT_NE(tree.CanProcessCommand(eaChangeRecord), nullptr);
    Answer(u"Гамма");
    tree.ProcessCommand(eaChangeRecord);
    EXPECT_EQ(Row("ROWID=3"), "Гамма|1|1");

    // An empty name never reaches the table.
    ScriptModal(kModalDialog, [](ModalContext& ctx) -> INT_PTR {
        ::SetDlgItemText(ctx.hwnd, IDC_EDITFOLDER_NAME, u"");
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        // Cancel asks whether to keep the change: no.
        ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDNO; });
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    tree.ProcessCommand(eaChangeRecord);
    EXPECT_EQ(Row("ROWID=3"), "Гамма|1|1");
    app.ClearErrors();

    tree.SelectItem(tree.FindByROWID(2));
    Answer(nullptr);
    tree.ProcessCommand(eaRemoveRecord);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM tree WHERE ROWID=2"), "0");
}

TEST_F(EditTreeTest, WithoutTheRightNoDialogOpens) {
    CxSQLEditTreeCtrl& tree = Loaded();
    tree.SelectItem(tree.FindByROWID(3));
    GetAccessManager()->SetAllowAll(FALSE);
    // An unscripted dialog would fail the test.
    for (const EditActions action : {eaRemoveRecord, eaChangeRecord, eaAddRecord}) {
        SCOPED_TRACE(action);
        EXPECT_EQ(tree.OnFolderEdit(action), 0);
        EXPECT_NE(Errors().find("Недостаточно прав"), std::string::npos);
    }
    EXPECT_EQ(Row("ROWID=3"), "Gamma|1|1");
}

TEST_F(EditTreeTest, MoveOpensTheMoveDialogForTheSelectedRow) {
    CxSQLEditTreeCtrl& tree = Loaded();
    EXPECT_EQ(tree.CanProcessCommand(kMoveCommand), nullptr);
    tree.SelectItem(tree.FindByROWID(3));
    ASSERT_NE(tree.CanProcessCommand(kMoveCommand), nullptr);
    std::u16string caption;
    ScriptModal(kModalDialog, [&caption](ModalContext& ctx) -> INT_PTR {
        TCHAR buf[128] = {};
        ::GetWindowText(ctx.hwnd, buf, 128);
        caption = buf;
        ::GetDlgItemText(ctx.hwnd, IDC_MOVEITEM_CAPTION, buf, 128);
        caption += u"|";
        caption += buf;
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    tree.ProcessCommand(kMoveCommand);
    EXPECT_EQ(caption, u"Переместить запись или папку|Переместить запись или папку \"Gamma\" в:");
    EXPECT_EQ(Row("ROWID=3"), "Gamma|1|1");
}

TEST_F(EditTreeTest, ARemoveThatRowsReferToShowsWhyAndOpensNoDialog) {
    TestTable* refs = schema.Table(u"refs", u"Ссылки");
    refs->RegisterField(30, u"ROWID", u"Код", ftROWID);
    refs->RegisterField(31, u"{T}.cName", u"Папка", ftString)
        ->LeftJoin(table, u"{T}", u"{T}.ROWID={TABLE}.nTree");
    Run(u"CREATE TABLE refs (ROWID INT PRIMARY KEY, nTree INT)");
    Run(u"INSERT INTO refs VALUES (1,3)");
    CxSQLEditTreeCtrl& tree = Loaded();
    tree.SelectItem(tree.FindByROWID(3));
    std::u16string caption;
    Answer(nullptr, &caption); // the cannot-delete dialog; a folder dialog after it would be unscripted
    tree.ProcessCommand(eaRemoveRecord);
    EXPECT_EQ(caption, u"Невозможно удалить запись или папку");
    EXPECT_EQ(Row("ROWID=3"), "Gamma|1|1");
}

TEST_F(EditTreeTest, TheRegisteredFormOpensOnlyForTheActionsItsAccessObjectAllows) {
    app.InitStaticObjects(srgAll);
    CAccessManager* manager = GetAccessManager();
    manager->RegisterObject(4242, u"Дерево");
    manager->RegisterRight(4242, 4); // change only
    manager->SetAllowAll(FALSE);
    CxSQLEditTreeCtrl& tree = Loaded();
    tree.SetDXEditorClass(&edittreetest::CountingEditor);
    tree.SelectItem(tree.FindByROWID(3));
    edittreetest::TheOpened().count = 0;
    struct Case {
        EditActions action;
        int opened;
    };
    const Case cases[] = {{eaChangeRecord, 1}, {eaAddRecord, 0}, {eaRemoveRecord, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        edittreetest::TheOpened().count = 0;
        app.ClearErrors();
        tree.OnFolderEdit(c.action);
        EXPECT_EQ(edittreetest::TheOpened().count, c.opened);
        EXPECT_EQ(Errors().find("Недостаточно прав") != std::string::npos, c.opened == 0);
    }
    manager->ClearRights();
    app.PreDestroyStaticObjects();
}

// Takes the row a selection window returns.
class Requester : public CxSelRequester {
public:
    void OnSelect(LONG nID, LPCWSTR) override { chosen.push_back(nID); }
    std::vector<LONG> chosen;
};

TEST_F(EditTreeTest, InSelectModeTheSelectedRowGoesToTheRequester) {
    CxSQLEditTreeCtrl& tree = Loaded();
    tree.SelectItem(tree.FindByROWID(3));
    EXPECT_EQ(tree.CanProcessCommand(eaSelectRecord), nullptr); // not in select mode
    Requester requester;
    tree.StartSelectMode(&requester, u"Папка", 3);
    ASSERT_NE(tree.CanProcessCommand(eaSelectRecord), nullptr);
    tree.ProcessCommand(eaSelectRecord);
    EXPECT_EQ(requester.chosen, (std::vector<LONG>{3}));
}

} // namespace
