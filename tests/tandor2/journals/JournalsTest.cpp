// The journal windows in the program's main frame: the client journal and the reporting journal
// with their declared columns, saved-state names, titles, folders, select mode and rebuild on a
// settings change, and the frame they live in.

#include "tandor2/journals/CJClients.h"
#include "tandor2/journals/CJDiaryMain.h"
#include "tandor2/shell/CJFrame.h"

#include "pelmarlib/app/CExtControlBar.h"
#include "platform/afx/CMenu.h"
#include "platform/win/window/WindowSurface.h"
#include "platform/win/test/ModalScript.h"
#include "tandor2/clients/CDClients.h"
#include "tandor2/exchange/CXMLLoad.h"
#include "tandor2/statements/CDDiary.h"
#include "tests/tandor2/journals/JournalsFixture.h"
#include "tests/support/ControlLayout.h"

#include <algorithm>

namespace {

using namespace journalstest;

class RecordingCmdUI : public CCmdUI {
public:
    int enabled = -1;
    int checked = -1;
    void Enable(BOOL bOn) override { enabled = bOn ? 1 : 0; }
    void SetCheck(int nCheck) override { checked = nCheck; }
};

// The text of a row's cell under the declared column.
std::string Cell(CxSQLListCtrl& list, long nRowID, int nDeclared) {
    CxString text;
    list.IMGetItemText(list.IMGetItemPos(nRowID), list.GetColumnData(nDeclared)->nVisibleIndex, text);
    return text.ToUtf8();
}

// The declared index of the column with the caption; -1 when none.
int Declared(CxColumns& columns, const std::string& caption) {
    for (int i = 0; i < columns.GetDeclaredCount(); ++i)
        if (columns.GetColumnData(i)->sCaption.ToUtf8() == caption)
            return i;
    return -1;
}

// The captions of a list's declared columns in declaration order, less the folder mark and parent
// that the folder tree adds.
std::vector<std::string> Captions(CxColumns& columns) {
    std::vector<std::string> out;
    for (int i = 0; i < columns.GetDeclaredCount(); ++i) {
        const CxColumns::SColumnData* pColumn = columns.GetColumnData(i);
        const CString column = pColumn->pField != nullptr ? CString(pColumn->pField->GetColumn()) : CString();
        if (column.Find(u"bIsFolder") < 0 && column.Find(u"nGroupID") < 0)
            out.push_back(pColumn->sCaption.ToUtf8());
    }
    return out;
}

class JournalsTest : public JournalsFixture {
protected:
    CJClients* Clients() { return ViewOf<CJClients>(RUNTIME_CLASS(CJClients)); }
    CJDiaryMain* Diary() { return ViewOf<CJDiaryMain>(RUNTIME_CLASS(CJDiaryMain)); }
    static CJDiary* DiaryPage(CJDiaryMain* view) {
        return view != nullptr && view->GetTabCtrl().GetItemCount() > 0
                   ? dynamic_cast<CJDiary*>(view->GetTabCtrl().GetTab(0))
                   : nullptr;
    }
    // Loaded and counted.
    bool Loaded(CxSQLListCtrl& list, int nRows) {
        return Settle([&] { return list.IsSortTableReady() && list.IMGetItemCount() == nRows; });
    }
};

TEST_F(JournalsTest, TheClientJournalDeclaresItsColumnsFoldersTitleAndState) {
    Command(5180);
    CJClients* view = Clients();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetParentFrame()->IsKindOf(RUNTIME_CLASS(CJFrame)));
    EXPECT_EQ(view->GetDocument()->GetTitle().ToUtf8(), "Клиенты проекта");
    EXPECT_EQ(CString(view->GetStateVariableName()).ToUtf8(), "Clients");
    CJClients::CxSQLListCtrlEditThis& list = view->GetList();
    EXPECT_EQ(CString(static_cast<CBaseClass*>(static_cast<CCoWnd*>(&list))->GetStateVariableName()).ToUtf8(),
              "L_ClientData");
    const std::vector<std::string> expected{
        "Внутренний код",
        "Код клиента",
        "Год рождения",
        "Пол",
        "Последняя уязвимая группа",
        "Дата ввода данных",
        "Дата последнего обновления данных",
        "Дата последнего визита",
        "Название организации",
        "Код организации",
        "Дата начала участия в проекте",
        "Старый код клиента",
        "Комментарий",
        "Национальность",
        "Религия",
        "Дата заполнения рискованного поведения",
        "Метод дезинфекции",
        "Давал использованные шприцы кому-либо?",
        "Последняя инъекция",
        "Последний сексуальный партнер",
        "Использовал нестерильный чужой шприц или иглу?",
        "Использовал(а) презерватив во время последнего полового акта?",
        "На учете в наркодиспансере",
        "На учете в милиции",
        "Трудоустройство",
        "Название работы",
        "Дата заполнения социального статуса",
        "Образование",
        "Проблемы с законом",
        "Место жительства",
        "Дата заполнения информация о употреблении наркотиков",
        "Основной наркотик",
        "Год начала употребления наркотика",
        "Способ употребления основного наркотика",
        "Участие в заместительной терапии",
        "Вторичный наркотик",
        "Частота употребления",
    };
    EXPECT_EQ(Captions(list), expected);
    // The key column is hidden while debugging is off; the client code is tinted blue.
    EXPECT_NE(list.GetColumnData(0)->bHidden, 0);
    EXPECT_EQ(list.GetColumnData(1)->bHidden, 0);
    EXPECT_EQ(list.GetColumnData(1)->crColor, RGB(0, 0, 255));
    EXPECT_EQ(list.GetColumnData(2)->crColor, static_cast<COLORREF>(-1));
    // The search panel is offered; the frame has no bar for it, so nothing else takes it.
    EXPECT_EQ(view->CanProcessCommand(ID_JOURNAL_SEARCH_PANEL), view);
}

// A client with no current dated rows is still listed with those columns empty; a folder lists its
// name in the code column, and a joined current row shows its values.
TEST_F(JournalsTest, TheClientJournalListsClientsWithAndWithoutCurrentDatedRows) {
    const int folderID = Insert(u"INSERT INTO clientdata (cClientCode,bIsFolder) VALUES ('Район 1',1)");
    const int plain =
        Insert(u"INSERT INTO clientdata (cClientCode,bIsFolder,nBirthYear) VALUES ('AAB0190M',0,1990)");
    const int dated = Insert(u"INSERT INTO clientdata (cClientCode,bIsFolder) VALUES ('CCD0285F',0)");
    Run(u"INSERT INTO dir (ROWID,cString,nDirType) VALUES (40,'Героин',4)");
    CString sql;
    sql.Format(
        u"INSERT INTO drugusedata (nClientID,dDate,nLastLinkID,nBasicDrug) VALUES (%d,'2024-01-01',NULL,40),"
        u"(%d,'2024-05-01',%d,40)",
        dated, dated, dated);
    Run(sql);
    Command(5180);
    CJClients* view = Clients();
    ASSERT_NE(view, nullptr);
    auto& list = view->GetList();
    ASSERT_TRUE(Loaded(list, 3)) << list.IMGetItemCount();
    const int drugColumn = Declared(list, "Основной наркотик");
    ASSERT_GE(drugColumn, 0);
    EXPECT_TRUE(list.IsFolderRow(folderID));
    EXPECT_EQ(Cell(list, folderID, 1), "Район 1");
    EXPECT_EQ(Cell(list, plain, drugColumn), "");
    EXPECT_EQ(Cell(list, plain, Declared(list, "Год рождения")), "1990");
    // Only the current of the two dated rows is joined, so the client is listed once.
    EXPECT_EQ(Cell(list, dated, drugColumn), "Героин");
}

TEST_F(JournalsTest, OpeningAJournalTwiceGivesOneWindow) {
    for (UINT command : {5180u, 5180u, 5179u, 5179u})
        Command(command);
    EXPECT_EQ(Documents(RUNTIME_CLASS(CJClients)).size(), 1u);
    EXPECT_EQ(Documents(RUNTIME_CLASS(CJDiaryMain)).size(), 1u);
}

// A form waiting for a client runs the table's link with its query id and the row to select; the
// user's choice goes back to it as "reqAnswer:" with the requester and the row.
TEST_F(JournalsTest, SelectModeAnswersTheRequesterWithTheChosenRow) {
    Insert(u"INSERT INTO clientdata (cClientCode,bIsFolder) VALUES ('AAB0190M',0)");
    const int second = Insert(u"INSERT INTO clientdata (cClientCode,bIsFolder) VALUES ('BBC0291F',0)");
    CString link;
    link.Format(u"opendoc:CJClients:77:%d", second);
    app.AddAppQuery(link, 0);
    CJClients* view = nullptr;
    ASSERT_TRUE(Settle([&] {
        view = Clients();
        return view != nullptr && view->GetList().IMGetSelectedID() == second;
    }));
    recorder->answers.clear();
    view->GetList().ProcessCommand(5619);
    Settle();
    EXPECT_EQ(recorder->answers, std::vector<std::string>{"reqAnswer:77:" + std::to_string(second)});
    // The requester is answered once: the next choice goes the way of change.
    recorder->answers.clear();
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [](platform::test::ModalContext&) { return INT_PTR(IDOK); });
    view->GetList().ProcessCommand(5619);
    Settle();
    EXPECT_TRUE(recorder->answers.empty());
    EXPECT_EQ(Documents(RUNTIME_CLASS(CDClients)).size(), 1u);
}

TEST_F(JournalsTest, TheReportingJournalDeclaresItsTabColumnsAndTitles) {
    Command(5179);
    CJDiaryMain* view = Diary();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetParentFrame()->IsKindOf(RUNTIME_CLASS(CJFrame)));
    EXPECT_TRUE(view->GetDocument()->IsKindOf(RUNTIME_CLASS(CJDiaryMainDocument)));
    EXPECT_EQ(CString(view->GetStateVariableName()).ToUtf8(), "DiaryMain");
    ASSERT_EQ(view->GetTabCtrl().GetItemCount(), 1);
    EXPECT_EQ(CString(view->GetTabCtrl().GetItemText(0)).ToUtf8(), "Визиты клиентов");
    EXPECT_EQ(view->GetTabCtrl().GetItemIcon(0), 5220u);
    EXPECT_EQ(view->GetTitle().ToUtf8(), "Отчетные журналы: Визиты клиентов");
    CJDiary* page = DiaryPage(view);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetSafeHwnd(), nullptr);
    // Through references: the pointer casts trip gcc's maybe-uninitialized warning under the sanitizers.
    CBaseClass& base = static_cast<CCoWnd&>(*page);
    EXPECT_EQ(CString(base.GetStateVariableName()).ToUtf8(), "L_DailyReport");
    const std::vector<std::string> expected{
        "Внутренний код",
        "Место предоставления услуг",
        "Основной социальный работник",
        "Второй социальный работник",
        "Третий социальный работник",
        "Проект(ы)",
        "Дата отчета",
        "Комментарий",
        "Код организации",
        "Название организации",
    };
    EXPECT_EQ(Captions(*page), expected);
}

// The load item stands on every menu of the list, after the list's own items and a separator, at
// the top of the list as inside a folder, and is always available.
TEST_F(JournalsTest, TheStatementListMenuCarriesTheLoadItemEverywhere) {
    const int folder =
        Insert(u"INSERT INTO dailyreport (dDate,bIsFolder,cComment) VALUES ('2024-03-01',1,'F')");
    Command(5179);
    CJDiary* page = DiaryPage(Diary());
    ASSERT_NE(page, nullptr);
    for (long nFolder : {0L, static_cast<long>(folder)}) {
        page->SetFolderID(nFolder);
        for (int before : {0, 1}) {
            CMenu menu;
            ASSERT_TRUE(menu.CreatePopupMenu());
            int nCount = before;
            page->OnCreateContextMenuAfter(&menu, nCount, page);
            const int items = menu.GetMenuItemCount();
            ASSERT_GE(items, 1);
            EXPECT_EQ(menu.GetMenuItemID(items - 1), ID_LOAD_STATEMENTS_TO_FOLDER);
            EXPECT_EQ(menu.GetMenuState(ID_LOAD_STATEMENTS_TO_FOLDER, MF_BYCOMMAND) & MF_GRAYED, 0u);
            CString text;
            menu.GetMenuString(ID_LOAD_STATEMENTS_TO_FOLDER, text, MF_BYCOMMAND);
            EXPECT_EQ(text.ToUtf8(), "Загрузить ведомость в эту папку");
            if (before != 0) {
                ASSERT_GE(items, 2);
                EXPECT_EQ(menu.GetMenuState(items - 2, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
            }
            menu.DestroyMenu();
        }
        EXPECT_EQ(page->CanProcessCommand(ID_LOAD_STATEMENTS_TO_FOLDER), static_cast<CCoWnd*>(page));
    }
}

// The load asks first, naming the folder the statements go into; No starts nothing, Yes runs the
// wizard with that folder. The top, and a folder id that names no row, load into the top under
// the root's name.
TEST_F(JournalsTest, TheLoadAsksForItsFolderAndNoStartsNothing) {
    const int named =
        Insert(u"INSERT INTO dailyreport (dDate,bIsFolder,cComment) VALUES ('2024-03-01',1,'Март <б>')");
    const int unnamed =
        Insert(u"INSERT INTO dailyreport (dDate,bIsFolder,cComment) VALUES ('2024-03-01',1,'')");
    Command(5179);
    CJDiary* page = DiaryPage(Diary());
    ASSERT_NE(page, nullptr);
    struct Case {
        long nFolder;
        const char* question;
        int wizardFolder;
    } const cases[] = {
        {0, "Начать загрузку ведомостей в папку \"КОРНЕВАЯ\"?", 0},
        {named, "Начать загрузку ведомостей в папку \"Март &lt;б&gt;\"?", named},
        {unnamed, "Начать загрузку ведомостей в папку \"\"?", unnamed},
        {unnamed + 100, "Начать загрузку ведомостей в папку \"КОРНЕВАЯ\"?", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nFolder);
        page->SetFolderID(c.nFolder);
        for (INT_PTR answer : {INT_PTR(IDNO), INT_PTR(IDYES)}) {
            std::string asked;
            int wizards = 0, folderGiven = -1;
            platform::test::ScriptModal(platform::test::kModalMessageBox,
                                        [&](platform::test::ModalContext& ctx) {
                                            asked = CString(ctx.text).ToUtf8();
                                            return answer;
                                        });
            if (answer == IDYES)
                platform::test::ScriptModal(
                    platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) {
                        ++wizards;
                        if (auto* wizard = dynamic_cast<CXMLLoad*>(CWnd::FromHandlePermanent(ctx.hwnd)))
                            folderGiven = wizard->GetFolder();
                        ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                        return INT_PTR(0);
                    });
            page->ProcessCommand(ID_LOAD_STATEMENTS_TO_FOLDER);
            Settle();
            EXPECT_EQ(asked, c.question);
            EXPECT_EQ(wizards, answer == IDYES ? 1 : 0);
            if (answer == IDYES) {
                EXPECT_EQ(folderGiven, c.wizardFolder);
            }
            EXPECT_EQ(platform::test::PendingModalScripts(), 0);
        }
    }
}

// Statements loaded from workbooks open as new, unsaved statement forms, one window per draft even
// while the first is still open, with nothing written to the database.
TEST_F(JournalsTest, DraftsOpenAsNewStatementFormsSideBySide) {
    const int place = Insert(u"INSERT INTO dir (cString,nDirType) VALUES ('Пункт',1)");
    const int worker = Insert(u"INSERT INTO dir (cString,nDirType) VALUES ('Иванов',2)");
    const int syringe = Insert(u"INSERT INTO dir (cString,nDirType,nType) VALUES ('Шприц',3,65537)");
    const int client = Insert(u"INSERT INTO clientdata (cClientCode) VALUES ('abc0195m')");
    CStatementDraft draft;
    draft.date = COleDateTime(2024, 3, 5, 0, 0, 0);
    draft.nWorkPlace = place;
    draft.nWorker1 = worker;
    draft.sComment = u"из файла";
    draft.visits.push_back({client, syringe, 3, 1, 0});
    ASSERT_NE(CDDiary::OpenDraft(draft), nullptr) << app.GetErrorMessage(TRUE).ToUtf8();
    draft.sComment = u"второй";
    ASSERT_NE(CDDiary::OpenDraft(draft), nullptr) << app.GetErrorMessage(TRUE).ToUtf8();
    Settle();
    std::vector<CDDiary*> forms;
    for (HWND h = ::GetWindow(main->m_hWndMDIClient, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
        if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(h)))
            if (auto* form = dynamic_cast<CDDiary*>(frame->GetActiveView()))
                forms.push_back(form);
    ASSERT_EQ(forms.size(), 2u);
    std::vector<std::string> comments;
    for (CDDiary* form : forms) {
        EXPECT_NE(form->GetDraft(), nullptr);
        EXPECT_EQ(form->GetStatementID(), u"-1");
        CString text;
        form->GetDlgItemText(IDC_DIARY_COMMENT, text);
        comments.push_back(text.ToUtf8());
    }
    std::sort(comments.begin(), comments.end());
    EXPECT_EQ(comments, (std::vector<std::string>{"второй", "из файла"}));
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport"), "0");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "0");
}

// Message 32773 makes the tab anew (a new page, declared again) and the window title follows it.
TEST_F(JournalsTest, ASettingsChangeRebuildsAndRetitlesTheTabs) {
    const int report =
        Insert(u"INSERT INTO dailyreport (dDate,bIsFolder,cComment) VALUES ('2024-03-01',0,'x')");
    Command(5179);
    CJDiaryMain* view = Diary();
    ASSERT_NE(view, nullptr);
    CJDiary* before = DiaryPage(view);
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(Loaded(*before, 1));
    view->SendMessage(WM_SETTINGSCHANGED, 0, 0);
    Settle();
    ASSERT_EQ(view->GetTabCtrl().GetItemCount(), 1);
    CJDiary* after = DiaryPage(view);
    ASSERT_NE(after, nullptr);
    ASSERT_NE(after->GetSafeHwnd(), nullptr);
    EXPECT_EQ(Captions(*after).size(), 10u);
    EXPECT_TRUE(Loaded(*after, 1));
    EXPECT_EQ(after->IMGetItemPos(report), 0);
    EXPECT_EQ(view->GetTitle().ToUtf8(), "Отчетные журналы: Визиты клиентов");
}

// 5606 goes to a bar of that id when the frame has one, else on through the routing (the reporting
// journal does not offer it).
TEST_F(JournalsTest, TheFrameTogglesTheSearchPanelBarWhenItHasOne) {
    Command(5179);
    CJDiaryMain* view = Diary();
    ASSERT_NE(view, nullptr);
    auto* frame = dynamic_cast<CJFrame*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    RecordingCmdUI ui;
    ui.m_nID = ID_JOURNAL_SEARCH_PANEL;
    EXPECT_FALSE(frame->OnCmdMsg(ID_JOURNAL_SEARCH_PANEL, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.checked, -1);

    CExtControlBar bar;
    ASSERT_TRUE(bar.Create(u"Поиск", frame, ID_JOURNAL_SEARCH_PANEL, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP));
    frame->RecalcLayout();
    EXPECT_TRUE(frame->OnCmdMsg(ID_JOURNAL_SEARCH_PANEL, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.checked, 1);
    EXPECT_TRUE(frame->OnCmdMsg(ID_JOURNAL_SEARCH_PANEL, CN_COMMAND, nullptr, nullptr));
    Settle();
    EXPECT_EQ(bar.GetStyle() & WS_VISIBLE, 0u);
    EXPECT_TRUE(frame->OnCmdMsg(ID_JOURNAL_SEARCH_PANEL, CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_EQ(ui.checked, 0);
    bar.DestroyWindow();
}

TEST_F(JournalsTest, PicturesOfTheClientAndReportingJournals) {
    Run(u"INSERT INTO orginf (ROWID,cOrgID,cOrgName) VALUES (0,'ORG1','Фонд Пример')");
    Insert(u"INSERT INTO clientdata (cClientCode,bIsFolder) VALUES ('Район 1',1)");
    for (const char16_t* code : {u"AAB0190M", u"BBC0291F", u"CCD0385T"}) {
        CString sql;
        sql.Format(u"INSERT INTO clientdata (cClientCode,bIsFolder,nBirthYear,nSex,dEnterDate,nRegionDataID) "
                   u"VALUES ('%s',0,1990,1,'2024-02-01',0)",
                   code);
        Insert(sql);
    }
    Run(u"INSERT INTO dir (ROWID,cString,nDirType) VALUES (1,'Пункт на вокзале',1),(2,'Иванова А.',2)");
    Insert(u"INSERT INTO dailyreport (dDate,bIsFolder,cComment) VALUES (NULL,1,'2024 год')");
    Insert(u"INSERT INTO dailyreport (dDate,bIsFolder,cComment,nWorkPlace,nWorker1,nRegionDataID) VALUES "
           u"('2024-03-01',0,'Выезд',1,2,0)");
    Command(5180);
    CJClients* clients = Clients();
    ASSERT_NE(clients, nullptr);
    FillClient(clients->GetParentFrame());
    ASSERT_TRUE(Loaded(clients->GetList(), 4));
    Settle();
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "tandor2-client-journal.png").string().c_str()));
    Command(5179);
    CJDiaryMain* diary = Diary();
    ASSERT_NE(diary, nullptr);
    FillClient(diary->GetParentFrame());
    ASSERT_TRUE(Loaded(*DiaryPage(diary), 2));
    Settle();
    ExpectDrawnWindowSound(main->m_hWnd);
    EXPECT_TRUE(platform::SaveTopLevelWindowPng(
        main->m_hWnd, (OutputFolder() / "tandor2-reporting-journal.png").string().c_str()));
}

} // namespace
