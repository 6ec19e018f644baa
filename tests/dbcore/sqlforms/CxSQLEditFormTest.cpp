// The SQL edit form in the application's MDI frame: the transacted apply of the form and its
// co-forms, titles and locked controls by action, and the registered forms that "sqledit:" links,
// link arguments and the "sqledit" query open, guarded by the access manager.

#include "dbcore/sqlforms/CxSQLEditForm.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "dbcore/sqlforms/CDXListSQL.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/forms/CDXX.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/CxMultiDocTemplate.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "platform/afx/CMDIFrameWnd.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/menu/Menu.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

// kMainRes and kEditRes each name both a menu and a string below, because a frame and a document
// template load all their resources by one id.
constexpr UINT kMainRes = 9580;
constexpr UINT kEditDlg = 9581;
constexpr UINT kEditRes = 9582;
constexpr int kName = 102;
constexpr int kNote = 103;

// The caption of the OK button is written in Cyrillic letters that look like the Latin "OK". The
// titles test compares with the Latin text, so it notices if the form did not replace the caption.
const DLGITEMTEMPLATE kEditItems[] = {
    {u"STATIC", u"Фамилия", 0, WS_VISIBLE | SS_LEFT, 0, 10, 12, 48, 10},
    {u"EDIT", u"", kName, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 10, 110, 12},
    {u"EDIT", u"", kNote, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 28, 110, 12},
    {u"BUTTON", u"ОК", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 60, 60, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 120, 60, 50, 14},
};
// A form view's template is a child without WS_VISIBLE; the frame shows it once it is in place.
const DLGTEMPLATE kEdit{.style = WS_CHILD,
                        .exStyle = 0,
                        .x = 0,
                        .y = 0,
                        .cx = 180,
                        .cy = 80,
                        .caption = u"",
                        .fontName = u"MS Shell Dlg",
                        .pointSize = 8,
                        .items = kEditItems,
                        .itemCount = std::size(kEditItems)};
// Registered by a static object, so the dialog can be found by its id before the first test runs.
// Statics of one source are built from top to bottom, so kEdit has to stand above it.
const platform::DialogRegistration s_edit(u"dbcore_tests", platform::ResourceModuleKind::Program, kEditDlg,
                                          kEdit);
constexpr UINT kSubDlg = 9583;
constexpr int kSubNote = 201;
const DLGITEMTEMPLATE kSubItems[] = {
    {u"EDIT", u"", kSubNote, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 4, 4, 100, 12},
};
// Unlike the card, this dialog is visible from the start, and DS_CONTROL lets its edit join the
// tab order of the window it is placed in.
const DLGTEMPLATE kSub{.style = WS_CHILD | WS_VISIBLE | DS_CONTROL,
                       .exStyle = 0,
                       .x = 0,
                       .y = 0,
                       .cx = 110,
                       .cy = 20,
                       .caption = u"",
                       .fontName = u"MS Shell Dlg",
                       .pointSize = 8,
                       .items = kSubItems,
                       .itemCount = std::size(kSubItems)};
const platform::DialogRegistration s_sub(u"dbcore_tests", platform::ResourceModuleKind::Program, kSubDlg,
                                         kSub);
// MF_END closes a level: Close and Cascade each end their popup, and the Window popup ends the
// bar.
const MENUTABLEITEM kMenu[] = {
    {MF_POPUP, 0, u"&File"},
    {MF_END, ID_FILE_CLOSE, u"&Close"},
    {MF_POPUP | MF_END, 0, u"&Window"},
    {MF_END, ID_WINDOW_CASCADE, u"&Cascade"},
};
// The second text is a document template string with its parts separated by newlines. The first
// part, the window title, is empty, and the next two are both Card.
const StringResource kStrings[] = {{kMainRes, u"Main"}, {kEditRes, u"\nCard\nCard\n\n\n"}};
platform::MenuRegistration s_mainMenu(u"dbcoreeditform", platform::ResourceModuleKind::Library, kMainRes,
                                      kMenu);
platform::MenuRegistration s_editMenu(u"dbcoreeditform", platform::ResourceModuleKind::Library, kEditRes,
                                      kMenu);
platform::StringTableRegistration s_strings(u"dbcoreeditform", platform::ResourceModuleKind::Library,
                                            kStrings);

// The folder comes from PELMAR_TEST_OUTPUT, or is test-output under the working directory. It is
// created when missing, and one that exists already is no error.
std::filesystem::path OutputFolder() {
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    const std::filesystem::path out(dir != nullptr ? dir : "test-output");
    std::filesystem::create_directories(out);
    return out;
}

// How the test form answers.
struct Answers {
    // FALSE makes the form refuse the commit when everything has already been written, so Apply
    // has to roll back.
    BOOL commit = TRUE;
    // Zero means that no access object guards the form.
    int accessObject = 0;
};
// Forms are created deep inside the framework, where a test cannot hand them anything, so they
// read their answers from this one shared object. SetUp puts the defaults back, so no test
// inherits the answers of another.
Answers& TheAnswers() {
    static Answers answers;
    return answers;
}

} // namespace

namespace sqledittest {

// A card of the people table titled by the surname.
class CPeopleForm : public CxSQLEditForm {
    // Gives the class the runtime information that RUNTIME_CLASS needs, both for the document
    // template and for the factory below.
    DECLARE_DYNCREATE(CPeopleForm)
public:
    CPeopleForm() : CxSQLEditForm(kEditDlg) {}
    // The parameters follow DXEditorFactory, so the function can be given to a list or returned by
    // the registration. The class passed in is ignored: this factory makes CPeopleForm only.
    static CDXForm* CreateDXForm_CPeopleForm(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass*) {
        return CreateDXForm_CxSQLEditForm(pCoWnd, pszKey, RUNTIME_CLASS(CPeopleForm));
    }
    // The record is read before DDX_Text and written after it. On loading, the name must be in the
    // member before it goes to the control; on saving, the control must be read before the record
    // takes the name. Without a record the exchange is between the member and the control only.
    void DoDataExchange(CDataExchange* pDX) override {
        CDXRecord* pRecord = GetDXRecord();
        if (!pDX->m_bSaveAndValidate && pRecord != nullptr)
            name = pRecord->SFieldValue(u"cName");
        DDX_Text(pDX, kName, name);
        if (pDX->m_bSaveAndValidate && pRecord != nullptr)
            pRecord->SetFieldValue(u"cName", name.GetString());
    }
    // Asked inside the transaction of Apply, once the form and its pages have saved.
    BOOL OnBeforeCommitTransact() override { return TheAnswers().commit; }
    using CxFormView::SetReadOnly;
    using CxSQLEditForm::GetTitleFormatString;
    CString name;

protected:
    // The titles take their text from this field, which is why row 1 appears as "Иванов".
    CString OnGetTitleField() override { return u"cName"; }
};
IMPLEMENT_DYNCREATE(CPeopleForm, CxSQLEditForm)

class CPeopleFormReg : public CDXFormSelfReg {
public:
    // Links and queries name the form by this text, as in "sqledit:CPeopleForm:5615:2".
    CString GetFormName() override { return u"CPeopleForm"; }
    CString GetFormTable() override { return u"people"; }
    DXEditorFactory GetEditorClass() override { return &CPeopleForm::CreateDXForm_CPeopleForm; }
    CDXForm* CreateEditorForm(CCoWnd* pCoWnd, LPCWSTR pszKey) override {
        return CPeopleForm::CreateDXForm_CPeopleForm(pCoWnd, pszKey, nullptr);
    }
    // Read from the answers on each call, so a test can change the guard between two links without
    // registering the form again.
    int GetAccessObject() override { return TheAnswers().accessObject; }
};
// The one registered instance; links find the form through it, and Open calls its Create directly.
CPeopleFormReg s_peopleForm;

} // namespace sqledittest

namespace {

using sqledittest::CPeopleForm;

// A part of the card in a dialog of its own: the note of the person.
class CNoteSubDialog : public CxSQLEditSubDialog {
public:
    CNoteSubDialog() : CxSQLEditSubDialog(kSubDlg) {}
    // This one line serves both directions: it shows cNote when the dialog loads and puts the text
    // back into the form's record when the form saves.
    void DoDataExchangeDX(CDXX* pDXX) override { pDXX->DX(kSubNote, u"cNote"); }
};

// A list with a window of its own, told when it is activated.
class CActivatedList : public CDXListSQLSimple {
public:
    class CListWnd : public CWnd, public CCoWnd {
    public:
        // Only the co-window half matters here; no real window is created.
        CListWnd() { InitCoWnd(this, kCoWndDialog); }
        void CoActivateWindow(CCoWnd*) override { ++activations; }
        int activations = 0;
    } window;
    // Tells a form opened from this list which co-window to activate when it closes.
    CCoWnd* GetDXCoWnd() override { return &window; }
};

// The main frame counts a posted message, to see whether a link pumped the queue.
class CCountingMain : public CMDIFrameWnd {
public:
    // Taken from the WM_APP range, so it cannot meet a system message.
    static constexpr UINT kPing = WM_APP + 17;
    int pings = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // Counted when it is dispatched, not when it is posted, so a ping stays uncounted until
        // somebody pumps the queue.
        if (message == kPing) {
            ++pings;
            return 0;
        }
        return CMDIFrameWnd::WindowProc(message, wParam, lParam);
    }
};

// A page of the form that saves a note row, or refuses.
class CNotesPage : public CWnd, public CCoWndEx {
public:
    CNotesPage() { InitCoWnd(this, kCoWndDialog); }
    // A nonzero value makes OnApply report an error and return 0, which fails the Apply of the
    // whole form.
    int refuse = 0;
    // The page saves through a record that keeps a transaction of its own.
    int ownTransaction = 0;
    // Goes up when a page that has already applied is told that the form's save did not go
    // through.
    int cancels = 0;
    // Runs at the start of OnApply, which lets a test look at the connection while the form's
    // transaction is open.
    std::function<void()> onApply;

protected:
    // The hook comes before the refusal, so a refusing page runs it too. A page that saves adds
    // one note through the application's connection, the one that carries the form's transaction;
    // only because of this can a rollback take the note away.
    int OnApply() override {
        if (onApply)
            onApply();
        if (refuse != 0) {
            g_pThisAPP->AddErrorMessage(u"Поле «Код» не заполнено", 0);
            return 0;
        }
        // With 1 as the third argument the record opens a transaction level of its own inside the
        // form's.
        CDXRecordSQL note(CxSQL::GetAppConnection(), u"notes", ownTransaction != 0 ? 1 : 0);
        note.SetFieldValue(u"n", LONG(7));
        return note.ApplyDXRecordAction(eaAddRecord, nullptr) ? 1 : 0;
    }
    void OnApplyCancel() override { ++cancels; }
};

class EditFormTest : public SQLFixture {
protected:
    // The static objects are initialized before the main frame is made, and the frame is the
    // application's main window before the document template is registered, since cards open as
    // children of that frame.
    void SetUp() override {
        SQLFixture::SetUp();
        TheAnswers() = Answers{};
        Run(u"CREATE TABLE people (ROWID INT AUTO_INCREMENT PRIMARY KEY, cName VARCHAR(40), cNote "
            u"VARCHAR(40)) "
            u"ENGINE=InnoDB");
        Run(u"CREATE TABLE notes (ROWID INT AUTO_INCREMENT PRIMARY KEY, n INT) ENGINE=InnoDB");
        // The percent sign in the second name shows whether a title treats the name as plain text:
        // "50% скидка" has to come out whole and not be taken for a format.
        Run(u"INSERT INTO people (cName) VALUES ('Иванов'), ('50% скидка')");
        app.InitStaticObjects(srgAll);
        // A frame deletes itself when its window is destroyed, so it is made with new and TearDown
        // destroys only the window.
        main = new CCountingMain;
        ASSERT_TRUE(main->LoadFrame(kMainRes));
        main->MoveWindow(0, 0, 640, 420);
        main->ShowWindow(SW_SHOW);
        app.m_pMainWnd = main;
        app.RegisterDocTemplate(kEditRes, RUNTIME_CLASS(CPeopleForm), RUNTIME_CLASS(CxSQLDocument),
                                RUNTIME_CLASS(CxMDIChildWnd));
        // Drops whatever the preparation reported, because tests compare the collected errors with
        // an exact text.
        app.ClearErrors();
    }
    // The access manager is shared by the tests, so its rights are reset first. Windows go next,
    // then messages still queued for them, the static objects and the handle maps; the database
    // goes last.
    void TearDown() override {
        GetAccessManager()->SetAllowAll(TRUE);
        GetAccessManager()->ClearRights();
        // An ASSERT that failed in SetUp may have left no frame, or one without a window.
        if (main != nullptr && ::IsWindow(main->m_hWnd)) {
            // An unmodified document closes without a question about saving, which nobody would be
            // there to answer.
            for (CDocument* doc : Documents())
                doc->SetModifiedFlag(FALSE);
            app.CloseAllDocuments(TRUE);
            main->DestroyWindow();
        }
        app.m_pMainWnd = nullptr;
        platform::test::RunUntilIdle();
        app.PreDestroyStaticObjects();
        afx_detail::ResetHandleMaps();
        SQLFixture::TearDown();
    }

    // Returns a copy of the list, so callers may destroy frames, and with them documents, while
    // they walk it. Without a template the list is empty.
    std::vector<CDocument*> Documents() {
        std::vector<CDocument*> docs;
        if (CxMultiDocTemplate* pTemplate = app.FindTemplate(RUNTIME_CLASS(CPeopleForm)))
            for (POSITION pos = pTemplate->GetFirstDocPosition(); pos != nullptr;)
                docs.push_back(pTemplate->GetNextDoc(pos));
        return docs;
    }
    // Null when there is no document, when it has no view, or when its first view is of another
    // class.
    static CPeopleForm* FormOf(CDocument* doc) {
        POSITION pos = doc != nullptr ? doc->GetFirstViewPosition() : nullptr;
        return pos != nullptr ? dynamic_cast<CPeopleForm*>(doc->GetNextView(pos)) : nullptr;
    }
    // Opens a form through its registration and empties the queue, so the window is complete on
    // return. The result is null when the row cannot be loaded, as with row 99.
    CPeopleForm* Open(EditActions action, LONG nRowID) {
        CDXForm* pForm = sqledittest::s_peopleForm.Create(action, nRowID, nullptr);
        platform::test::RunUntilIdle();
        return dynamic_cast<CPeopleForm*>(pForm);
    }
    // Does by hand what Open leaves to the registration: makes a form for the row's key, gives it
    // a record with the view action, shows it and releases it. The release ends only the caller's
    // hold; the form lives on in its frame, so the pointer may still be returned.
    CPeopleForm* OpenToView(LONG nRowID) {
        CDXListSQLSimple list;
        CDXForm* pForm =
            CPeopleForm::CreateDXForm_CPeopleForm(nullptr, list.FormKey(u"people", nRowID), nullptr);
        if (pForm == nullptr)
            return nullptr;
        pForm->SetDXRecord(list.AllocateDXRecord(u"people", nRowID), eaViewRecord);
        pForm->DoDXForm();
        pForm->ReleaseDXForm();
        platform::test::RunUntilIdle();
        return dynamic_cast<CPeopleForm*>(pForm);
    }
    // A session counter of the server ("Com_commit", "Questions", ...).
    long Status(const char16_t* name) {
        // A row holds the name and then the value, so the number is in column 1; -1 means that no
        // row came back. SESSION limits the counter to this connection, so the queries of
        // SeenFromOther do not disturb it.
        const auto rows = Run(CString(u"SHOW SESSION STATUS LIKE '") + name + u"'");
        return rows.empty() ? -1 : std::stol(rows[0][1].value_or("-1"));
    }
    // What another workstation sees.
    std::string SeenFromOther(const CString& statement) {
        auto other = Connect();
        const auto rows = Run(*other, statement);
        return rows.empty() || rows[0].empty() ? "<none>" : rows[0][0].value_or("NULL");
    }

    CCountingMain* main = nullptr;
};

TEST_F(EditFormTest, TheFormAndItsCoFormsApplyInOneTransaction) {
    struct Case {
        const char* name;
        int secondRefuses;
        BOOL commit;
        int expected;
    } cases[] = {
        {"both pages save", 0, TRUE, 1},
        {"the second page refuses", 1, TRUE, 0},
        {"the commit is refused", 0, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rounds share the tables, so rows saved by an earlier one are removed; people 1 and 2
        // come from SetUp.
        Run(u"DELETE FROM notes");
        Run(u"DELETE FROM people WHERE ROWID > 2");
        TheAnswers().commit = c.commit;
        CPeopleForm* form = Open(eaAddRecord, -1);
        ASSERT_NE(form, nullptr);
        // Co-forms apply in the order of their addresses; an array puts the first one first.
        CNotesPage pages[2];
        CNotesPage& first = pages[0];
        CNotesPage& second = pages[1];
        // Being co-children of the form is all that makes the pages take part in its Apply.
        first.SetCoParent(form);
        second.SetCoParent(form);
        second.refuse = c.secondRefuses;
        form->SetDlgItemText(kName, u"Петров");
        const long commits = Status(u"Com_commit");
        const long rollbacks = Status(u"Com_rollback");

        EXPECT_EQ(form->Apply(), c.expected);
        // Success costs the server exactly one COMMIT for the card and both pages, and failure
        // exactly one ROLLBACK, hence 1 - expected.
        EXPECT_EQ(Status(u"Com_commit") - commits, c.expected);
        EXPECT_EQ(Status(u"Com_rollback") - rollbacks, 1 - c.expected);
        // The first page had already applied when the second refused, so it is told to cancel
        // once. When only the commit is refused, it gets no such call.
        EXPECT_EQ(first.cancels, c.secondRefuses);
        // Two notes, one from each page, or none at all: a partial save would show here as 1.
        EXPECT_EQ(SeenFromOther(u"SELECT COUNT(*) FROM notes"), c.expected != 0 ? "2" : "0");
        EXPECT_EQ(SeenFromOther(u"SELECT COUNT(*) FROM people WHERE cName = 'Петров'"),
                  c.expected != 0 ? "1" : "0");
        EXPECT_EQ(SQL().TransactionLevels(), 0);
        // The pages are locals of this round, so they are unlinked while the form they point to
        // still exists.
        first.SetCoParent(nullptr);
        second.SetCoParent(nullptr);
        form->GetParentFrame()->DestroyWindow();
        platform::test::RunUntilIdle();
        app.ClearErrors();
    }
}

TEST_F(EditFormTest, ASaveWithItsOwnTransactionIsUndoneWithTheFormAndAnnouncedNever) {
    CPeopleForm* form = Open(eaChangeRecord, 1);
    ASSERT_NE(form, nullptr);
    // Co-forms apply in the order of their addresses; an array puts the saving one first.
    CNotesPage pages[2];
    CNotesPage& saving = pages[0];
    CNotesPage& refusing = pages[1];
    saving.SetCoParent(form);
    refusing.SetCoParent(form);
    saving.ownTransaction = 1;
    refusing.refuse = 1;
    // By the time the second page runs, the first one's record has committed its own level.
    std::vector<std::u16string> pendingMidway;
    // Neither value of the flag, so an untouched -1 would show that the hook never ran.
    int enabledMidway = -1;
    // Runs between the save of the first page and the refusal of the second, the only moment when
    // the inner level is committed and the outer one is still open.
    refusing.onApply = [&] {
        pendingMidway = SQL().PendingTables();
        enabledMidway = SQL().IsUpdateEnabled();
    };
    form->SetDlgItemText(kName, u"Сидоров");
    const long commits = Status(u"Com_commit");

    EXPECT_EQ(form->Apply(), 0);
    // Committing the inner level sends the server no COMMIT, so the counter does not move although
    // the first page's record was applied with success.
    EXPECT_EQ(Status(u"Com_commit") - commits, 0);
    EXPECT_EQ(SeenFromOther(u"SELECT COUNT(*) FROM notes"), "0");
    EXPECT_EQ(SeenFromOther(u"SELECT cName FROM people WHERE ROWID = 1"), "Иванов");
    // While the outer transaction is open, updates are held back and changed tables are only
    // marked. PEOPLE is among them already, so the form's own row is written before its pages have
    // all applied.
    EXPECT_EQ(enabledMidway, 0);
    EXPECT_EQ(pendingMidway, (std::vector<std::u16string>{u"NOTES", u"PEOPLE"}));
    // The rollback dropped the marks: nothing reaches the watch.
    EXPECT_TRUE(SQL().PendingTables().empty());
    EXPECT_TRUE(SQL().IsUpdateEnabled());
    saving.SetCoParent(nullptr);
    refusing.SetCoParent(nullptr);
}

TEST_F(EditFormTest, AReadOnlyFormSendsNothing) {
    CPeopleForm* form = Open(eaChangeRecord, 1);
    ASSERT_NE(form, nullptr);
    form->SetReadOnly(1);
    // Read after the form has opened, so the statements that loaded it are not counted.
    const long before = Status(u"Questions");
    EXPECT_EQ(form->Apply(), 0);
    // Only the second look at the counter reached the server.
    EXPECT_EQ(Status(u"Questions") - before, 1);
    form->SetReadOnly(0);
}

TEST_F(EditFormTest, TitlesAndEnabledControlsFollowTheAction) {
    // The document is titled by the row that will result, the window by the action and the row it
    // starts from: copying row 2 gives "Новая запись" for the one and the source name for the
    // other. Removing and viewing lock the edits, but only viewing locks OK, since a removal still
    // has to be confirmed. Cancel works in all five cases.
    struct Case {
        EditActions action;
        LONG row;
        const char* document;
        const char* window;
        bool nameEnabled, okEnabled;
    } cases[] = {
        {eaAddRecord, -1, "Новая запись", "Добавить запись: Новая запись", true, true},
        {eaChangeRecord, 1, "Иванов", "Изменить запись: Иванов", true, true},
        {eaCopyRecord, 2, "Новая запись", "Копировать запись: 50% скидка", true, true},
        {eaRemoveRecord, 1, "Иванов", "Удалить запись: Иванов", false, true},
        {eaViewRecord, 2, "50% скидка", "Просмотреть запись: 50% скидка", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        // Lists open no view forms; a form is given a row to view directly.
        CPeopleForm* form = c.action == eaViewRecord ? OpenToView(c.row) : Open(c.action, c.row);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->GetDocument()->GetTitle().ToUtf8(), c.document);
        EXPECT_EQ(form->GetTitle().ToUtf8(), c.window);
        EXPECT_EQ(::IsWindowEnabled(form->GetDlgItem(kName)->m_hWnd) != FALSE, c.nameEnabled);
        // This form does not bind the note to its record, yet the edit is locked together with the
        // name.
        EXPECT_EQ(::IsWindowEnabled(form->GetDlgItem(kNote)->m_hWnd) != FALSE, c.nameEnabled);
        EXPECT_EQ(::IsWindowEnabled(form->GetDlgItem(IDOK)->m_hWnd) != FALSE, c.okEnabled);
        EXPECT_TRUE(::IsWindowEnabled(form->GetDlgItem(IDCANCEL)->m_hWnd));
        // The template's caption gave way to the action's key.
        CString ok;
        form->GetDlgItem(IDOK)->GetWindowText(ok);
        EXPECT_EQ(ok.ToUtf8(), "OK");
        if (c.action == eaAddRecord) {
            // The card is made smaller than the 640 by 420 main frame, so that it fits into the
            // picture.
            form->GetParentFrame()->MoveWindow(0, 0, 420, 220);
            platform::test::RunUntilIdle();
            ExpectDrawnWindowSound(main->m_hWnd);
            EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                main->m_hWnd, (OutputFolder() / "dbcore-sql-edit-form-add.png").string().c_str()));
        }
        // Rows 1 and 2 each come up twice, and a form left open for a row might be shown again in
        // place of a new one.
        form->GetParentFrame()->DestroyWindow();
        platform::test::RunUntilIdle();
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(EditFormTest, OkSavesTheRowAndClosesAMissingRowLeavesNoWindow) {
    CPeopleForm* form = Open(eaAddRecord, -1);
    ASSERT_NE(form, nullptr);
    // The handle is taken beforehand because OK destroys the form and its frame, after which
    // neither pointer may be used.
    const HWND hFrame = form->GetParentFrame()->m_hWnd;
    form->SetDlgItemText(kName, u"Кузнецов");
    form->SendMessage(WM_COMMAND, IDOK, 0);
    platform::test::RunUntilIdle();
    EXPECT_FALSE(::IsWindow(hFrame));
    EXPECT_EQ(SeenFromOther(u"SELECT COUNT(*) FROM people WHERE cName = 'Кузнецов'"), "1");

    // Row 99 does not exist. The failed load must give a null form, one error and no document left
    // behind.
    EXPECT_EQ(Open(eaChangeRecord, 99), nullptr);
    EXPECT_EQ(Errors(), "Ошибка загрузки записи");
    EXPECT_TRUE(Documents().empty());
}

// What one link or query opened.
struct Opened {
    size_t documents;
    EditActions action;
    CString key;
};

TEST_F(EditFormTest, SqleditLinksAndQueriesOpenRegisteredForms) {
    CSelfRegSQLEditURL* parser = nullptr;
    POSITION pos = app.StaticObjects_InitScan();
    // The parser is found by its type among the registered URL parsers, so the test also fails if
    // it was never registered.
    while (parser == nullptr && app.StaticObjects_ScanNext(pos, srgURLParsers))
        parser = dynamic_cast<CSelfRegSQLEditURL*>(app.StaticObjects_GetObject(pos));
    ASSERT_NE(parser, nullptr);

    // The three ways in: the parser called directly, a link given to the application, and a query
    // given to the application.
    enum Via { link, appLink, query };
    // After the form name come an action number and a row: 5615 with 2 opens row 2 for change,
    // 5616 with -1 adds, and 5617 with 1 removes. One part that is no number, such as x, opens a
    // new record with the key -1, while the name alone is not handled.
    struct Case {
        const char* name;
        Via via;
        const char16_t* text;
        BOOL handled;
        int documents;
        EditActions action;
        const char16_t* key;
    } cases[] = {
        {"the form name alone", link, u"sqledit:CPeopleForm", FALSE, 0, eaNoAction, u""},
        {"name and one part", link, u"sqledit:CPeopleForm:x", TRUE, 1, eaAddRecord, u"-1"},
        {"name, action and row", link, u"sqledit:CPeopleForm:5615:2", TRUE, 1, eaChangeRecord, u"2"},
        {"waiting", link, u"sqledit:CPeopleForm:5617:1:wait", TRUE, 1, eaRemoveRecord, u"1"},
        {"an unknown form", link, u"sqledit:CNobody:5615:2", FALSE, 0, eaNoAction, u""},
        {"another scheme", link, u"opendoc:CPeopleForm:5615:2", FALSE, 0, eaNoAction, u""},
        {"through the application", appLink, u"sqledit:CPeopleForm:5615:1", TRUE, 1, eaChangeRecord, u"1"},
        {"the query", query, u"sqledit:CPeopleForm:5616:-1", TRUE, 1, eaAddRecord, u"-1"},
        {"the query for an unknown form", query, u"sqledit:CNobody:5616:-1", FALSE, 0, eaNoAction, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BOOL handled = FALSE;
        if (c.via == link) {
            CString text(c.text);
            handled = parser->ParseURL(text);
        } else if (c.via == appLink) {
            handled = app.ProcessURL(c.text);
        } else {
            handled = app.OnAppQuery(c.text) != 0 ? TRUE : FALSE;
        }
        platform::test::RunUntilIdle();
        EXPECT_EQ(handled, c.handled);
        const std::vector<CDocument*> docs = Documents();
        ASSERT_EQ(docs.size(), static_cast<size_t>(c.documents));
        if (!docs.empty()) {
            CPeopleForm* form = FormOf(docs[0]);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->GetDXStoredMode(), c.action);
            EXPECT_EQ(form->GetDXRecord()->GetDXIndex(), CString(c.key));
            // Closed within the round, or its document would be counted in the next one.
            form->GetParentFrame()->DestroyWindow();
            platform::test::RunUntilIdle();
        }
        app.ClearErrors();
    }
}

TEST_F(EditFormTest, LinkArgumentsOpenAFormAndHandItTheRest) {
    CSelfRegSQLEditURL* parser = nullptr;
    POSITION pos = app.StaticObjects_InitScan();
    while (parser == nullptr && app.StaticObjects_ScanNext(pos, srgURLParsers))
        parser = dynamic_cast<CSelfRegSQLEditURL*>(app.StaticObjects_GetObject(pos));
    ASSERT_NE(parser, nullptr);
    // The parser's query part is asked for every query and answers its own verb only.
    EXPECT_TRUE(parser->IsAppQueryRegistered());
    // Its own verb with the new-record request id -1 opens an empty record; another verb nothing.
    for (const bool bOwnVerb : {false, true}) {
        SCOPED_TRACE(bOwnVerb);
        // Both verbs get the same arguments, so only the verb can make the difference. The foreign
        // one goes first and must leave no document.
        LPCWSTR pszArguments = u"CPeopleForm:5616:-1";
        EXPECT_EQ(bOwnVerb ? parser->ProcessAppQuery(app.RegisterToken(u"sqledit"), u"sqledit", pszArguments,
                                                     nullptr)
                           : parser->ProcessAppQuery(tokenOpendoc, u"opendoc", pszArguments, nullptr),
                  bOwnVerb ? CxAppQuery::aqrStop : CxAppQuery::aqrNotHandled);
        platform::test::RunUntilIdle();
        const std::vector<CDocument*> docs = Documents();
        ASSERT_EQ(docs.size(), bOwnVerb ? 1u : 0u);
        for (CDocument* doc : docs) {
            CPeopleForm* form = FormOf(doc);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->GetDXStoredMode(), eaAddRecord);
            EXPECT_EQ(form->GetDXRecord()->GetDXIndex(), CString(u"-1"));
            form->GetParentFrame()->DestroyWindow();
            platform::test::RunUntilIdle();
        }
    }
    // The field left is the number of entries still in the array. A handled call takes out the
    // first entry and leaves the others for the caller; a refused one changes nothing. The first
    // entry needs exactly three values and at least one entry after it, which is why the form
    // alone is refused.
    struct Case {
        const char* name;
        std::vector<const char16_t*> entries;
        BOOL handled;
        int left;
        int documents;
        EditActions action = eaNoAction;
        const char16_t* key = u"";
    } cases[] = {
        {"the form with one more entry",
         {u"SQLEdit=CPeopleForm,5615,1", u"tab=2"},
         TRUE,
         1,
         1,
         eaChangeRecord,
         u"1"},
        {"a new record", {u"SQLEdit=CPeopleForm,5616,-1", u"tab=2"}, TRUE, 1, 1, eaAddRecord, u"-1"},
        {"the form alone", {u"SQLEdit=CPeopleForm,5616,-1"}, FALSE, 1, 0},
        {"nothing", {}, FALSE, 0, 0},
        {"another first entry", {u"opendoc=CPeopleForm", u"x=1"}, FALSE, 2, 0},
        {"an unknown form", {u"SQLEdit=CNobody,5615,1", u"x=1"}, FALSE, 2, 0},
        {"two values", {u"SQLEdit=CPeopleForm,5615", u"x=1"}, FALSE, 2, 0},
        {"no value", {u"SQLEdit=", u"x=1"}, FALSE, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStringArrayX parts;
        for (const char16_t* entry : c.entries)
            parts.Add(entry);
        EXPECT_EQ(parser->ParseURLEx(parts), c.handled);
        platform::test::RunUntilIdle();
        EXPECT_EQ(parts.GetSize(), c.left);
        const std::vector<CDocument*> docs = Documents();
        EXPECT_EQ(docs.size(), static_cast<size_t>(c.documents));
        for (CDocument* doc : docs) {
            CPeopleForm* form = FormOf(doc);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->GetDXStoredMode(), c.action);
            EXPECT_EQ(form->GetDXRecord()->GetDXIndex(), CString(c.key));
            // The arguments were the caller's: the form keeps no pointer to them.
            EXPECT_EQ(form->GetURLArray(), nullptr);
            // The document may hold no pointer either, since parts is destroyed at the end of the
            // round.
            EXPECT_EQ(static_cast<CxDocument*>(doc)->GetURLArray(), nullptr);
            form->GetParentFrame()->DestroyWindow();
            platform::test::RunUntilIdle();
        }
        app.ClearErrors();
    }
}

TEST_F(EditFormTest, TheAccessManagerDecidesWhatALinkMayOpen) {
    CAccessManager* manager = GetAccessManager();
    constexpr int kPeople = 18950;
    manager->RegisterObject(kPeople, u"people");
    // The only right given: as the cases show, it lets a link change a person but not add, copy or
    // remove one.
    manager->RegisterRight(kPeople, 4);
    // A form with the object 0 opens while all is allowed and is refused as soon as rights are in
    // force. With kPeople the action decides.
    struct Case {
        const char* name;
        BOOL allowAll;
        int object;
        const char16_t* link;
        bool opens;
    } cases[] = {
        {"unguarded while all is allowed", TRUE, 0, u"sqledit:CPeopleForm:5617:1", true},
        {"unguarded once rights are set", FALSE, 0, u"sqledit:CPeopleForm:5615:1", false},
        {"change with its right", FALSE, kPeople, u"sqledit:CPeopleForm:5615:1", true},
        {"add without its right", FALSE, kPeople, u"sqledit:CPeopleForm:x", false},
        {"copy without the add right", FALSE, kPeople, u"sqledit:CPeopleForm:5970:1", false},
        {"remove without its right", FALSE, kPeople, u"sqledit:CPeopleForm:5617:1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager and the answers both outlive a round, so each case sets the two of them.
        manager->SetAllowAll(c.allowAll);
        TheAnswers().accessObject = c.object;
        // A refused link still counts as handled. The refusal shows only in the missing document
        // and in the error text.
        EXPECT_TRUE(app.ProcessURL(c.link));
        platform::test::RunUntilIdle();
        const std::vector<CDocument*> docs = Documents();
        EXPECT_EQ(docs.size(), c.opens ? 1u : 0u);
        // A case that opens its form may follow a refused one and expects an empty text, so
        // reading the errors must also clear them.
        EXPECT_EQ(Errors(), c.opens ? "" : "Недостаточно прав для этого действия с записью");
        for (CDocument* doc : docs) {
            FormOf(doc)->GetParentFrame()->DestroyWindow();
            platform::test::RunUntilIdle();
        }
    }
}

TEST_F(EditFormTest, ASubDialogWritesIntoTheFormsRecordAndAppliesNothingItself) {
    Run(u"UPDATE people SET cNote = 'звонить' WHERE ROWID = 1");
    CPeopleForm* form = Open(eaChangeRecord, 1);
    ASSERT_NE(form, nullptr);
    CNoteSubDialog sub;
    // The form is passed as the parent, and the sub-dialog takes its record from there.
    ASSERT_TRUE(sub.Create(kSubDlg, form));
    EXPECT_EQ(sub.GetParentSQLEditDialog(), form);
    // Loaded from the form's record.
    CString note;
    sub.GetDlgItemText(kSubNote, note);
    EXPECT_EQ(note.ToUtf8(), "звонить");
    EXPECT_EQ(sub.GetDXRecord(), form->GetDXRecord());
    // On its own the sub-dialog applies nothing and returns 0; its text is stored by the form's
    // Apply further down.
    EXPECT_EQ(sub.Apply(), 0);

    // One change in each window. Both must arrive in the same row through a single Apply.
    sub.SetDlgItemText(kSubNote, u"писать");
    form->SetDlgItemText(kName, u"Иванова");
    EXPECT_EQ(form->Apply(), 1);
    EXPECT_EQ(SeenFromOther(u"SELECT CONCAT(cName, ' ', cNote) FROM people WHERE ROWID = 1"),
              "Иванова писать");
    // The dialog is a local object, so its window is destroyed before the object goes out of
    // scope, while the parent form is still open.
    sub.DestroyWindow();
}

// An edit bound to a text column takes no more characters than the column holds, typed or pasted,
// so nothing is cut on save; what it took is stored whole.
TEST_F(EditFormTest, AnEditBoundToATextColumnTakesNoMoreThanTheColumnHolds) {
    CPeopleForm* form = Open(eaChangeRecord, 1);
    ASSERT_NE(form, nullptr);
    CNoteSubDialog sub;
    ASSERT_TRUE(sub.Create(kSubDlg, form));
    CWnd* edit = sub.GetDlgItem(kSubNote);
    ASSERT_NE(edit, nullptr);
    // The limit comes from the column, cNote VARCHAR(40). Both count characters and not bytes, so
    // 40 Cyrillic letters fit.
    EXPECT_EQ(edit->SendMessage(EM_GETLIMITTEXT, 0, 0), 40);
    // Typed text goes to the window that has the focus.
    edit->SetFocus();
    platform::test::RunUntilIdle();
    const CString typed(u"Позвонить в понедельник после обеда и напомнить"); // 47 letters
    // Guards the test itself: a sample of 40 letters or fewer would pass without any limit.
    ASSERT_GT(typed.GetLength(), 40);
    platform::test::TypeText(typed.GetString());
    platform::test::RunUntilIdle();
    CString shown;
    sub.GetDlgItemText(kSubNote, shown);
    // The last 7 of the 47 keystrokes are dropped and the first 40 letters stay.
    EXPECT_EQ(shown, typed.Left(40));
    // A paste over the whole text takes what fits.
    edit->SendMessage(EM_SETSEL, 0, -1);
    // 94 letters replace the selected 40, and again only 40 of them fit.
    edit->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>((typed + typed).GetString()));
    sub.GetDlgItemText(kSubNote, shown);
    EXPECT_EQ(shown.GetLength(), 40);
    EXPECT_EQ(form->Apply(), 1);
    // The doubled text begins with the same 40 letters, so the stored note equals the start of the
    // typed sample after the paste as well.
    EXPECT_EQ(SeenFromOther(u"SELECT cNote FROM people WHERE ROWID = 1"), typed.Left(40).ToUtf8());
    // The schema was read once for the table: a second form asks the server nothing about it.
    sub.DestroyWindow();
    // Com_select counts SELECT statements only. The SHOW STATUS that reads it adds nothing, so the
    // two values can be compared for equality.
    const long selects = Status(u"Com_select");
    CNoteSubDialog again;
    ASSERT_TRUE(again.Create(kSubDlg, form));
    EXPECT_EQ(again.GetDlgItem(kSubNote)->SendMessage(EM_GETLIMITTEXT, 0, 0), 40);
    EXPECT_EQ(Status(u"Com_select"), selects);
    again.DestroyWindow();
}

TEST_F(EditFormTest, AClosedFormGivesTheFocusBackToItsList) {
    CActivatedList list;
    // The list opens whatever its editor factory makes, so this decides that the form is a
    // CPeopleForm.
    list.SetDXEditorClass(&CPeopleForm::CreateDXForm_CPeopleForm);
    CDXForm* pForm = list.OpenDXEditForm(eaChangeRecord, u"people", 1);
    platform::test::RunUntilIdle();
    auto* form = dynamic_cast<CPeopleForm*>(pForm);
    ASSERT_NE(form, nullptr);
    // Opening the form activates nothing; the single activation must come from closing it.
    EXPECT_EQ(list.window.activations, 0);
    form->GetParentFrame()->DestroyWindow();
    platform::test::RunUntilIdle();
    EXPECT_EQ(list.window.activations, 1);
}

TEST_F(EditFormTest, AWaitingLinkPumpsThePendingMessages) {
    CSelfRegSQLEditURL* parser = nullptr;
    POSITION pos = app.StaticObjects_InitScan();
    while (parser == nullptr && app.StaticObjects_ScanNext(pos, srgURLParsers))
        parser = dynamic_cast<CSelfRegSQLEditURL*>(app.StaticObjects_GetObject(pos));
    ASSERT_NE(parser, nullptr);
    // The form is open already: showing it again pumps nothing of its own.
    ASSERT_NE(Open(eaChangeRecord, 1), nullptr);
    // A plain link and one with an unknown fourth part return without pumping; only ":wait" does
    // so before ParseURL returns.
    for (const char16_t* tail : {u"", u":later", u":wait"}) {
        SCOPED_TRACE(CString(tail).ToUtf8());
        main->pings = 0;
        // Posted and not sent, so it waits in the queue and is counted only if the link pumps.
        main->PostMessage(CCountingMain::kPing, 0, 0);
        CString link = CString(u"sqledit:CPeopleForm:5615:1") + tail;
        EXPECT_TRUE(parser->ParseURL(link));
        EXPECT_EQ(main->pings, CString(tail) == u":wait" ? 1 : 0);
        // Takes out the ping that a link without waiting left behind, so the next round starts
        // with an empty queue.
        platform::test::RunUntilIdle();
    }
    // All three links named the row that was already open, so they showed its form again and made
    // no second document.
    EXPECT_EQ(Documents().size(), 1u);
}

} // namespace
