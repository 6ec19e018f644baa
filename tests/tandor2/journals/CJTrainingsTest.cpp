// The trainings list in the program's main frame: its window, columns and titles of stored values,
// the duration in days, folders that open the folder dialog, and the training form it opens.

#include "tandor2/journals/CJTrainings.h"

#include "dbcore/sqlforms/CxEditFolder.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/shell/CJFrame.h"
#include "tests/tandor2/trainings/TrainingFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using namespace trainingtest;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// Each test starts from an empty list and adds its own rows through Insert, Run or Training before
// command 6693 opens the window. Loaded then waits for the rows, and Cell finds them by row ID, so
// the checks do not depend on sort order.
class CJTrainingsTest : public TrainingFixture {
protected:
    CJTrainings* Journal() { return ViewOf<CJTrainings>(RUNTIME_CLASS(CJTrainings)); }
    // Both conditions matter: the sort table must be ready and the row count must match. Folder
    // rows count too, so one folder and two trainings need nRows 3. A count that is never reached
    // costs Settle's whole time limit before this returns false.
    bool Loaded(CxSQLListCtrl& list, int nRows) {
        return Settle([&] { return list.IsSortTableReady() && list.IMGetItemCount() == nRows; });
    }
    // Gives the position in declaration order, which is not the position on screen. The first
    // matching caption wins, and -1 means none matched.
    static int Declared(CxColumns& columns, const std::string& caption) {
        for (int i = 0; i < columns.GetDeclaredCount(); ++i)
            if (columns.GetColumnData(i)->sCaption.ToUtf8() == caption)
                return i;
        return -1;
    }
    static std::string Cell(CxSQLListCtrl& list, long nRowID, const std::string& caption) {
        CxString text;
        const int nDeclared = Declared(list, caption);
        EXPECT_GE(nDeclared, 0) << caption;
        // EXPECT_GE records the failure but does not leave the function, so this return keeps -1
        // from being used as a column index.
        if (nDeclared < 0)
            return "";
        // The list takes screen positions, so the row ID is turned into a row position and the
        // declared index into the column's visible index.
        list.IMGetItemText(list.IMGetItemPos(nRowID), list.GetColumnData(nDeclared)->nVisibleIndex, text);
        return text.ToUtf8();
    }
    // Returns the new row's ID, which Cell takes as its key. The topic, the type and region 0 are
    // the same in each training; hours, audience and parent folder vary. The name goes into a
    // quoted SQL literal as it is, so it must contain no apostrophe.
    int Training(const char16_t* name, int nHours, int nForType, int nGroup = 0) {
        CString sql;
        sql.Format(u"INSERT INTO traininglist (cName,nTimeInHours,nForType,nTopicID,nTrainingType,nDonorID,"
                   u"nNumberOfClients,dDate,cTrainers,bIsFolder,nGroupID,nRegionDataID) VALUES "
                   u"('%s',%d,%d,2,2,%d,7,'2024-02-03','Иванов',0,%d,0)",
                   name, nHours, nForType, donor, nGroup);
        return Insert(sql);
    }
};

// Opens the journal by two routes, the menu command and an opendoc link, and expects a single
// document from all three requests.
TEST_F(CJTrainingsTest, TheCommandOpensOneWindowWithTheFourteenColumns) {
    Command(6693);
    Command(6693);
    app.AddAppQuery(u"opendoc:CJTrainings:5:7", 0); // further parts are ignored
    // Command settles by itself, but AddAppQuery does not, so the link needs its own wait before
    // the documents are counted.
    Settle();
    ASSERT_EQ(Documents(RUNTIME_CLASS(CJTrainings)).size(), 1u);
    CJTrainings* view = Journal();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetParentFrame()->IsKindOf(RUNTIME_CLASS(CJFrame)));
    EXPECT_TRUE(view->GetDocument()->IsKindOf(RUNTIME_CLASS(CxSQLDocument)));
    EXPECT_EQ(view->GetDocument()->GetTitle().ToUtf8(), "Проведенные тренинги");
    EXPECT_EQ(CString(view->GetStateVariableName()).ToUtf8(), "Trainings");
    auto& list = view->GetList();
    EXPECT_EQ(CString(static_cast<CBaseClass*>(static_cast<CCoWnd*>(&list))->GetStateVariableName()).ToUtf8(),
              "L_TrainingList");
    std::vector<std::string> captions;
    for (int i = 0; i < list.GetDeclaredCount(); ++i) {
        const CxColumns::SColumnData* pColumn = list.GetColumnData(i);
        // A column without a field gets an empty name here. Find then returns -1 for both folder
        // fields, so such a column stays in the comparison.
        const CString column = pColumn->pField != nullptr ? CString(pColumn->pField->GetColumn()) : CString();
        if (column.Find(u"bIsFolder") < 0 && column.Find(u"nGroupID") < 0)
            captions.push_back(pColumn->sCaption.ToUtf8());
    }
    const std::vector<std::string> expected{
        "Внутренний код",
        "Топик",
        "Название",
        "Количество слушателей",
        "Длительность в днях",
        "Дата проведения",
        "Имена тренеров",
        "Комментарий",
        "Целевая аудитория",
        "Источник финансирования",
        "Название компании",
        "Название организации",
        "Код организации",
        "Тип тренинга",
    };
    EXPECT_EQ(captions, expected);
}

TEST_F(CJTrainingsTest, RowsShowDaysAndTheTitlesOfTheirValues) {
    // Run is used because the ROWID is given, not generated. Trainings are stored with
    // nRegionDataID 0, and the organisation cells expected below show this row's name and code.
    Run(u"INSERT INTO orginf (ROWID,cOrgID,cOrgName) VALUES (0,'ORG1','Фонд Пример')");
    const int twelve = Training(u"Двенадцать часов", 12, 4);
    const int ten = Training(u"Десять часов", 10, 9);
    Command(6693);
    CJTrainings* view = Journal();
    ASSERT_NE(view, nullptr);
    auto& list = view->GetList();
    ASSERT_TRUE(Loaded(list, 2)) << list.IMGetItemCount();
    // The durations fit an eight-hour day shown to one decimal: 12 / 8 = 1.5, and 10 / 8 = 1.25
    // appears as 1.3. Audience codes 4 and 9 must appear as titles, not numbers.
    const struct {
        int row;
        const char* caption;
        const char* shown;
    } cells[] = {
        {twelve, "Длительность в днях", "1.5"},
        {ten, "Длительность в днях", "1.3"},
        {twelve, "Целевая аудитория", "для докторов"},
        {ten, "Целевая аудитория", "для стейкхолдеров"},
        {twelve, "Топик", "Передозировки"},
        {twelve, "Тип тренинга", "Семинар"},
        {twelve, "Источник финансирования", "Фонд помощи"},
        {twelve, "Название организации", "Фонд Пример"},
        {twelve, "Код организации", "ORG1"},
        {ten, "Название", "Десять часов"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(Cell(list, c.row, c.caption), c.shown) << c.caption << " of " << c.row;
}

TEST_F(CJTrainingsTest, AFolderOpensTheFolderDialogAndANewRowTheTrainingForm) {
    const int folder = Insert(u"INSERT INTO traininglist (cName,bIsFolder,nGroupID) VALUES ('2024 год',1,0)");
    Command(6693);
    CJTrainings* view = Journal();
    ASSERT_NE(view, nullptr);
    auto& list = view->GetList();
    // The folder is the sole row, which shows that Loaded's count includes folders.
    ASSERT_TRUE(Loaded(list, 1));
    EXPECT_TRUE(list.IsFolderRow(folder));
    EXPECT_EQ(Cell(list, folder, "Топик"), "2024 год"); // a folder's name stands in the leftmost column
    list.IMSelectItemID(folder);
    int folderDialogs = 0;
    // The script has to be in place before command 5615, because a modal dialog holds up
    // ProcessCommand until it closes. The dialog is cancelled whatever its class, so a wrong one
    // leaves the count at 0 and fails the test instead of blocking it.
    ScriptModal(platform::test::kModalDialog, [&folderDialogs](ModalContext& ctx) -> INT_PTR {
        if (dynamic_cast<CxEditFolder*>(CWnd::FromHandlePermanent(ctx.hwnd)) != nullptr)
            ++folderDialogs;
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
        return 0;
    });
    list.ProcessCommand(5615);
    Settle();
    EXPECT_EQ(folderDialogs, 1);
    // Proves that the command on a folder took the dialog's way and opened no training form
    // besides.
    EXPECT_TRUE(Documents(RUNTIME_CLASS(CDTraining)).empty());

    // The folder is still selected, yet 5616 must open a training form. It is an ordinary document
    // window, so no modal script is needed, and it has the same state name as the list's view.
    list.ProcessCommand(5616);
    Settle();
    auto* form = ViewOf<CDTraining>(RUNTIME_CLASS(CDTraining));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->GetDocument()->IsKindOf(RUNTIME_CLASS(CxSQLDocument)));
    EXPECT_TRUE(form->GetParentFrame()->IsKindOf(RUNTIME_CLASS(__CxMDIChildWnd)));
    EXPECT_EQ(CString(form->GetStateVariableName()).ToUtf8(), "Trainings");
    // A modified document makes MFC ask about saving when it closes. The document's flag and the
    // form's own mark are both cleared, so the unsaved form is not left marked as changed at
    // teardown.
    form->GetDocument()->SetModifiedFlag(FALSE);
    form->SetModify(0);
}

// Both trainings keep the default parent 0, so they stand at the top level beside the folder and
// all three rows are in the picture.
TEST_F(CJTrainingsTest, PictureOfTheList) {
    Run(u"INSERT INTO orginf (ROWID,cOrgID,cOrgName) VALUES (0,'ORG1','Фонд Пример')");
    Insert(u"INSERT INTO traininglist (cName,bIsFolder,nGroupID) VALUES ('2024 год',1,0)");
    Training(u"Снижение вреда", 12, 1);
    Training(u"Для врачей", 10, 4);
    Command(6693);
    CJTrainings* view = Journal();
    ASSERT_NE(view, nullptr);
    FillClient(view->GetParentFrame());
    ASSERT_TRUE(Loaded(view->GetList(), 3));
    // The rows are loaded by now; these extra passes let pending messages run before the window is
    // checked and saved.
    Settle();
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (journalstest::OutputFolder() / "tandor2-trainings-list.png").string().c_str()));
}

} // namespace
