// The preset editors and the prepared-reports dialog, run modally: what an apply stores or refuses,
// read-only mode, the pages (groups above groups, the flat grouping list, the period), the preset
// commands of a version 2 list, the version 1 pages' boxes, and pictures of every page.

#include "tandor2/reportengine/CRepPresetEdit.h"
#include "tandor2/reportengine/CRepPresetSel.h"

#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/CAccStringT.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/mysql/ReportDataFixture.h"
#include "tests/support/ControlLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <vector>

namespace {

using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::RunUntilIdle;
using platform::test::ScriptModal;
using Titles = std::vector<CString>;

// A catalogue field with its usage.
class Field : public CRepField_Parent {
public:
    // The usage is a mask of rfu flags. A field given 0 is offered by no page for itself, but it
    // can still appear as the parent of fields that are.
    Field(int id, int parent, const CString& title, int usage)
        : CRepField_Parent(id, parent, title), m_usage(usage) {}
    int GetUsage() override { return m_usage; }

private:
    int m_usage;
};

constexpr int kClient = rfClientBaseInfo;
constexpr int kMaterials = rfMaterials;
constexpr int kSyringes = 0x4010000; // a group inside a folder
constexpr int kSyringe1 = 0x4010001;
constexpr int kSyringe2 = 0x4010002;
constexpr int kAge = 11;
constexpr int kSex = 12;
// The predefined Охват in SetUp names this field as Item ID='13' in its XML text, so the two have
// to be changed together.
constexpr int kPoint = 13;

// Rows can take Age and Point; columns both syringes; details Age, Sex and the first syringe;
// grouping Sex and Point. Parents are added before their children, and the entry lists expected in
// the tests follow this order, so a field moved or given another usage changes them.
void MakeCatalogue(CRepFieldArray& fields) {
    fields.Add(new Field(kClient, 0, u"Базовая информация о клиенте", 0));
    fields.Add(new Field(kAge, kClient, u"Возраст", rfuSumRows | rfuDetailed));
    fields.Add(new Field(kSex, kClient, u"Пол", rfuDetailed | rfuGroup));
    fields.Add(new Field(kMaterials, 0, u"Розданные материалы", 0));
    fields.Add(new Field(kSyringes, kMaterials, u"Шприцы", 0));
    fields.Add(new Field(kSyringe1, kSyringes, u"Шприц 1мл", rfuSumCols | rfuDetailed));
    fields.Add(new Field(kSyringe2, kSyringes, u"Шприц 2мл *", rfuSumCols));
    fields.Add(new Field(kPoint, 0, u"ПОУ **", rfuSumRows | rfuGroup));
}

// Keeps the list order, which matters here: a preset's fields are stored in the order in which
// they were chosen.
std::vector<int> IDs(const presets::xIDList& list) {
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i)
        ids.push_back(list.GetID(i));
    return ids;
}

// Lists headings and fields alike, in the order the page offers them, so one comparison shows what
// was left out and where the folders stand.
std::vector<int> EntryIDs(const CxListSelOrderArray& items) {
    std::vector<int> ids;
    for (INT_PTR i = 0; i < items.GetSize(); ++i)
        ids.push_back(static_cast<int>(items[i]->m_nID));
    return ids;
}

// Text beyond 255 characters is cut. The zeroed buffer gives an empty string when the control does
// not exist.
CString Text(HWND hwnd, UINT id) {
    TCHAR text[256] = {};
    ::GetDlgItemText(hwnd, static_cast<int>(id), text, 256);
    return text;
}

// Without the environment variable the pictures go to a directory below the current one. An
// existing directory is fine; one that cannot be created throws and fails the test.
std::filesystem::path OutputDir() {
    const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
    std::filesystem::path out = dir != nullptr ? dir : "test-output";
    std::filesystem::create_directories(out);
    return out;
}

// Holds what an editor needs around it: an application with a configuration, a visible owner
// window and a small field catalogue. A test writes the store, runs a dialog through RunModal and
// then reads the store again, either parsed by the preset classes or as raw text.
class PresetEditorTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        app = std::make_unique<ReportTestApp>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // owner window and the configuration.
        ASSERT_TRUE(owner.CreateEx(0, kClass, u"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                   CRect(0, 0, 900, 760), nullptr, 0));
        app->m_pMainWnd = &owner;
        // One predefined preset for each version: Визиты for version 1 and Охват for version 2.
        // The tests use these titles for clashes and count them among the list rows.
        ASSERT_TRUE(app->UseConfiguration(ReportDataFixture::ConfigurationXML(
            ReportDataFixture::DefaultLists() +
            u"<TNReportPresets><TNRepPreset Title='Визиты'/></TNReportPresets>"
            u"<TNReportPresets2><TNRepPreset2 Title='Охват'><SumRows><Item ID='13'/></SumRows></TNRepPreset2>"
            u"</TNReportPresets2>")));
        // The editors get the address of this member, so it outlives each modal run.
        MakeCatalogue(catalogue);
        RunUntilIdle();
    }
    void TearDown() override {
        list2.DestroyWindow();
        // Detached before the window goes: in MFC, destroying the main window posts a quit
        // message, which would end the next modal loop.
        app->m_pMainWnd = nullptr;
        owner.DestroyWindow();
        app.reset();
        // A failed test may leave scripts that no dialog used; they would otherwise run on the
        // first dialog of a later test.
        platform::test::ClearModalScripts();
        AfxTest::TearDown();
    }
    void Store(const CString& text, LPCTSTR key = presets::kKey2) {
        ASSERT_TRUE(app->WriteProfileString(presets::kSection, key, text));
    }
    // Returns the text as stored, not parsed, so a test can show that a refused apply changed
    // nothing at all, not even the form of a damaged text.
    CString Stored(LPCTSTR key = presets::kKey2) {
        return app->GetProfileString(presets::kSection, key, u"");
    }
    // The version 1 tests pass their own tag names, which have to go with kKey1. The entries hold
    // no fields, and the titles go in unescaped, so an apostrophe would end the attribute.
    static CString User(std::initializer_list<const char16_t*> titles,
                        const char16_t* list = u"TNReportPresets2", const char16_t* item = u"TNRepPreset2") {
        CString text = CString(u"<") + list + u">";
        for (const char16_t* t : titles)
            text += CString(u"<") + item + u" Title='" + t + u"' Comment='свой'/>";
        return text + u"</" + list + u">";
    }
    // Gives the titles in stored order, not in the sorted order of the list, so a test sees
    // whether an entry kept its place. A failed load is reported, and the titles read up to then
    // are still returned.
    Titles StoredTitles2() {
        TNReportPresets2Ex user;
        EXPECT_TRUE(user.Load());
        Titles titles;
        for (INT_PTR i = 0; i < user.m_Presets.GetSize(); ++i)
            titles.push_back(user.m_Presets[i].Title);
        return titles;
    }
    // Runs the dialog modally; the action runs on it and its result decides how it ends (IDOK
    // after a successful apply, IDCANCEL otherwise).
    template <class Dialog> INT_PTR RunModal(Dialog& dialog, std::function<bool(Dialog&, HWND)> action) {
        // Queued before DoModal, because that call does not return until the dialog has ended; the
        // script runs inside it, so the locals captured by reference are still alive.
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            // Lets the messages of the opening finish before the action touches the controls.
            RunUntilIdle();
            const bool ok = action(dialog, ctx.hwnd);
            // An action may have closed the dialog by sending IDOK. Then the dialog's own result
            // stands, and a second EndDialog must not replace it.
            if (::IsWindow(ctx.hwnd) && ::IsWindowVisible(ctx.hwnd))
                dialog.EndDialog(ok ? IDOK : IDCANCEL);
            return 0;
        });
        return dialog.DoModal();
    }
    // Selects the tab and lets its messages run before asking for the page, then checks the page
    // type. A missing page or one of another type gives null, which the callers report as a
    // failure.
    template <class Page> Page* PageOf(CxTab& tab, int index) {
        tab.SetCurSel(index);
        RunUntilIdle();
        return dynamic_cast<Page*>(tab.GetTab(index));
    }
    // Painting has to be finished before the window is examined and saved. The result tells only
    // whether the file was written; the drawing check reports its own failures.
    bool SavePicture(HWND hwnd, const char* name) {
        RunUntilIdle();
        ExpectDrawnWindowSound(hwnd);
        return platform::SaveTopLevelWindowPng(hwnd, (OutputDir() / name).string().c_str());
    }

    std::unique_ptr<ReportTestApp> app;
    CWnd owner;
    CRepFieldArray catalogue;
    CRepPresetSelList2 list2;
};

TEST_F(PresetEditorTest, ApplyStoresRefusesAndKeepsPlaces) {
    // With no opening title the editor starts from an untitled, new preset. With one, it edits the
    // stored entry of that title, so saving under Бюджет again is no clash, while Анализ retitled
    // to Сводка is one.
    const struct {
        const char* name;
        const char16_t* opening; // null: a new preset
        const char16_t* typed;
        bool stored;
        const char16_t* message; // part of the collected message, or null
        Titles titles;           // the stored titles afterwards
    } cases[] = {
        {"empty title",
         nullptr,
         u"  ",
         false,
         u"Имя отчета обязательное поле",
         {u"Анализ", u"Бюджет", u"Сводка"}},
        {"another user preset's title",
         nullptr,
         u"Бюджет",
         false,
         u"Запись с именем <b>'Бюджет'</b> уже есть в базе",
         {u"Анализ", u"Бюджет", u"Сводка"}},
        {"a predefined preset's title",
         nullptr,
         u"Охват",
         false,
         u"Запись с именем <b>'Охват'</b> уже есть в базе",
         {u"Анализ", u"Бюджет", u"Сводка"}},
        {"the same with blanks around",
         u"Анализ",
         u" Сводка\t",
         false,
         u"уже есть в базе",
         {u"Анализ", u"Бюджет", u"Сводка"}},
        {"saved under the old title", u"Бюджет", u"Бюджет", true, nullptr, {u"Анализ", u"Бюджет", u"Сводка"}},
        {"the old title with blanks",
         u"Бюджет",
         u" Бюджет ",
         true,
         nullptr,
         {u"Анализ", u"Бюджет", u"Сводка"}},
        {"a new title replaces the old entry",
         u"Бюджет",
         u"Бюджет-2",
         true,
         nullptr,
         {u"Анализ", u"Бюджет-2", u"Сводка"}},
        {"a new preset goes to the end",
         nullptr,
         u"  Новый <отчет> ",
         true,
         nullptr,
         {u"Анализ", u"Бюджет", u"Сводка", u"Новый <отчет>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is written anew for each case, so an entry saved by one case cannot clash in
        // the next.
        Store(User({u"Анализ", u"Бюджет", u"Сводка"}));
        // Drops the messages collected before, so that those read after Apply belong to this case.
        app->GetErrorMessage(TRUE);
        TNRepPresetEx2 preset;
        if (c.opening != nullptr) {
            preset.Title = c.opening;
            preset.Comment = u"свой";
            preset.SumCols.Add(77); // no page: passes through
        }
        // FALSE opens the editor for changes; TRUE is read-only mode.
        CRepPresetEdit2 editor(preset, FALSE, &owner, &catalogue);
        CString message;
        const INT_PTR result = RunModal<CRepPresetEdit2>(editor, [&](CRepPresetEdit2& e, HWND hwnd) {
            ::SetDlgItemText(hwnd, IDC_REPPRESET_TITLE, c.typed);
            ::SetDlgItemText(hwnd, IDC_REPPRESET_COMMENT, u" изменён ");
            // Apply is called directly and not through the OK button, so the collected message can
            // be read while the dialog is still open; RunModal then ends it by the result.
            const bool ok = e.Apply() != 0;
            message = app->GetErrorMessage(TRUE);
            return ok;
        });
        EXPECT_EQ(result == IDOK, c.stored);
        // Compared in stored order: Бюджет-2 has to stand at index 1, where Бюджет was, and a new
        // title at index 3, behind the others.
        EXPECT_EQ(StoredTitles2(), c.titles);
        if (c.message != nullptr) {
            EXPECT_GE(message.Find(c.message), 0) << message.ToUtf8();
        } else {
            EXPECT_TRUE(message.IsEmpty()) << message.ToUtf8();
        }
        if (c.stored) {
            TNReportPresets2Ex user;
            ASSERT_TRUE(user.Load());
            // The title is looked up in its stored form: a typed ' Бюджет ' is found as Бюджет.
            const int n = user.FindTitle(presets::StoredTitle(c.typed));
            ASSERT_GE(n, 0);
            // Typed with blanks at both ends, which are gone in the store.
            EXPECT_EQ(user.m_Presets[n].Comment, CString(u"изменён"));
            if (c.opening != nullptr) {
                // ID 77 is not in the catalogue either, so it survives only if Apply starts from
                // the preset it was given and replaces just what the pages edit. New presets never
                // got it.
                EXPECT_EQ(IDs(user.m_Presets[n].SumCols), (std::vector<int>{77}));
            }
        }
    }
}

TEST_F(PresetEditorTest, AnUnreadableStoreIsNeverWrittenOver) {
    // The bad element stands between two sound entries. A save built on a partial read could drop
    // what follows it, so Apply has to give up when the load fails.
    const CString damaged = u"<TNReportPresets2><TNRepPreset2 Title='Анализ'/><Bad/><TNRepPreset2 "
                            u"Title='Бюджет'/></TNReportPresets2>";
    Store(damaged);
    app->GetErrorMessage(TRUE);
    TNRepPresetEx2 preset;
    CRepPresetEdit2 editor(preset, FALSE, &owner, &catalogue);
    CString message;
    const INT_PTR result = RunModal<CRepPresetEdit2>(editor, [&](CRepPresetEdit2& e, HWND hwnd) {
        ::SetDlgItemText(hwnd, IDC_REPPRESET_TITLE, u"Новый");
        // The title Новый is free and not empty, so the unreadable store is the one reason left to
        // refuse.
        const bool ok = e.Apply() != 0;
        message = app->GetErrorMessage(TRUE);
        return ok;
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_GE(message.Find(u"Не удалось загрузить предыдущие заготовки отчетов."), 0) << message.ToUtf8();
    // Compared as raw text, which shows that the store was not even written back in another form.
    EXPECT_EQ(Stored(), damaged);
}

TEST_F(PresetEditorTest, AnUntitledStoredPresetIsTakenByTheNextNewOne) {
    Store(u"<TNReportPresets2><TNRepPreset2 Title='Анализ'/><TNRepPreset2 Comment='без имени'/>"
          u"<TNRepPreset2 Title='Сводка'/></TNReportPresets2>");
    // A new preset has an empty old title, and the entry without a Title at index 1 matches it.
    // The save therefore replaces that entry in place, where it would otherwise add one at the
    // end.
    TNRepPresetEx2 preset;
    CRepPresetEdit2 editor(preset, FALSE, &owner, &catalogue);
    EXPECT_EQ(RunModal<CRepPresetEdit2>(editor,
                                        [&](CRepPresetEdit2& e, HWND hwnd) {
                                            ::SetDlgItemText(hwnd, IDC_REPPRESET_TITLE, u"Новый");
                                            return e.Apply() != 0;
                                        }),
              IDOK);
    EXPECT_EQ(StoredTitles2(), (Titles{u"Анализ", u"Новый", u"Сводка"}));
}

TEST_F(PresetEditorTest, ThePagesOfferTheirFieldsAndStoreTheChoice) {
    Store(User({u"Анализ"}));
    TNRepPresetEx2 preset;
    preset.Title = u"Анализ";
    // This value and PivotMode differ from 0, so the test can see them being reset.
    preset.PeriodMode = 2;
    preset.PivotMode = 1;
    // Chosen against the catalogue order, Point before Age, to show that the order of choice is
    // kept.
    for (int id : {kPoint, kAge})
        preset.SumRows.Add(id);
    preset.SumCols2.Add(kSyringe2);
    preset.Detailed.Add(kSex);
    preset.SumGroup.Add(kSex);
    CRepPresetEdit2 editor(preset, FALSE, &owner, &catalogue);
    const INT_PTR result = RunModal<CRepPresetEdit2>(editor, [&](CRepPresetEdit2& e, HWND hwnd) {
        EXPECT_EQ(Text(hwnd, IDC_REPPRESET_TITLE), CString(u"Анализ"));
        // PivotMode 1 appears as the ticked box; unticked further down, it is stored as 0.
        EXPECT_EQ(::IsDlgButtonChecked(hwnd, IDC_REPPRESET_PIVOT), static_cast<UINT>(BST_CHECKED));
        CxTab& tab = e.GetTabCtrl();
        // Rows, columns, details, period and grouping, at indexes 0 to 4; the calls below rely on
        // this order.
        EXPECT_EQ(tab.GetItemCount(), 5);
        // Rows: the fields of the usage with the folders above them.
        auto* rows = PageOf<CRepPresetEditList>(tab, 0);
        // The comma expression records the failure and still gives the lambda its bool; false
        // makes RunModal end the dialog with IDCANCEL.
        if (rows == nullptr)
            return ADD_FAILURE(), false;
        // Age brings in its folder although the folder has no usage. Sex lacks rfuSumRows, and the
        // materials folder has nothing below it that could be a row, so neither is listed.
        EXPECT_EQ(EntryIDs(rows->GetEntries()), (std::vector<int>{kClient, kAge, kPoint}));
        EXPECT_EQ(rows->GetTree().GetFlags(), static_cast<UINT>(kSelOrderSeparator | kSelOrderMultiple));
        // Columns: a group above a group, each once; folders are headings, groups are not.
        auto* cols = PageOf<CRepPresetEditList>(tab, 1);
        if (cols == nullptr)
            return ADD_FAILURE(), false;
        EXPECT_EQ(EntryIDs(cols->GetEntries()),
                  (std::vector<int>{kMaterials, kSyringes, kSyringe1, kSyringe2}));
        EXPECT_EQ(cols->GetEntries()[0]->m_bNotChoosable, 1);
        // The group can be chosen although its own usage is 0, like that of the folder above it.
        EXPECT_EQ(cols->GetEntries()[1]->m_bNotChoosable, 0);
        EXPECT_EQ(cols->GetEntries()[2]->m_nParentID, static_cast<UINT>(kSyringes));
        auto* details = PageOf<CRepPresetEditList>(tab, 2);
        if (details == nullptr)
            return ADD_FAILURE(), false;
        // The second syringe is missing because it has just rfuSumCols, while its group stays for
        // the sake of the first.
        EXPECT_EQ(EntryIDs(details->GetEntries()),
                  (std::vector<int>{kClient, kAge, kSex, kMaterials, kSyringes, kSyringe1}));
        // Detailed loses its choice, so the saving is seen.
        details->GetTree().RemoveAll();
        // The period: nothing chosen stores 0.
        auto* more = PageOf<CRepPresetEdit_More>(tab, 3);
        if (more == nullptr)
            return ADD_FAILURE(), false;
        // The combo opens on the row with the preset's PeriodMode, 2; emptying its text leaves no
        // row chosen.
        EXPECT_EQ(more->GetCombo().GetRowID(nullptr), 2);
        more->GetCombo().SetWindowText(u"");
        // Grouping: flat, only the grouping fields.
        auto* grouping = PageOf<CRepPresetEdit_Grouping>(tab, 4);
        if (grouping == nullptr)
            return ADD_FAILURE(), false;
        // The preset's SumGroup held Sex, so the list has to start with a choice for the removal
        // to mean something.
        EXPECT_TRUE(grouping->GetList().HasSelected());
        grouping->GetList().RemoveAll();
        ::CheckDlgButton(hwnd, IDC_REPPRESET_PIVOT, BST_UNCHECKED);
        ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
        // True only when the OK command really closed the dialog. If Apply had refused, the window
        // would still be there and the run would end with IDCANCEL.
        return !::IsWindow(hwnd) || !::IsWindowVisible(hwnd);
    });
    EXPECT_EQ(result, IDOK);
    TNReportPresets2Ex user;
    ASSERT_TRUE(user.Load());
    // Still one entry: the title was not changed, so the old one was replaced.
    ASSERT_EQ(user.m_Presets.GetSize(), 1);
    const auto& saved = user.m_Presets[0];
    // The page was opened but nothing was moved on it, so the original order, Point then Age, has
    // to come back.
    EXPECT_EQ(IDs(saved.SumRows), (std::vector<int>{kPoint, kAge}));
    EXPECT_EQ(IDs(saved.SumCols2), (std::vector<int>{kSyringe2}));
    EXPECT_TRUE(IDs(saved.Detailed).empty());
    EXPECT_TRUE(IDs(saved.SumGroup).empty()) << "nothing ticked: grouped by client code";
    EXPECT_EQ(saved.PeriodMode, 0);
    EXPECT_EQ(saved.PivotMode, 0);
}

TEST_F(PresetEditorTest, ReadOnlyLeavesOnlyOkAndCancelAndWritesThePresetBackUnchanged) {
    Store(User({u"Анализ", u"Бюджет"}));
    TNReportPresets2Ex written; // in the writer's own form
    ASSERT_TRUE(written.Load());
    // The text made by User and the text Save writes may differ in form for the same presets.
    // Saving once first makes the raw comparison at the end depend on the content alone.
    ASSERT_TRUE(written.Save());
    const CString before = Stored();
    TNRepPresetEx2 preset;
    preset.Title = u"Бюджет";
    // OK writes this preset over the stored one, so it has to match what User made, comment
    // included, or the text would change.
    preset.Comment = u"свой";
    CRepPresetEdit2 editor(preset, TRUE, &owner, &catalogue);
    const INT_PTR result = RunModal<CRepPresetEdit2>(editor, [&](CRepPresetEdit2& e, HWND hwnd) {
        // The tab control is disabled as a whole, so the pages cannot be changed from the dialog.
        for (UINT id : {IDC_REPPRESET_TITLE, IDC_REPPRESET_COMMENT, IDC_REPPRESET_PIVOT, IDC_REPPRESET_TABS})
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, static_cast<int>(id)))) << id;
        for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)})
            EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, static_cast<int>(id)))) << id;
        // Takes the first page without selecting a tab. The check accepts a page or tree that does
        // not exist, since nothing could be edited there.
        auto* rows = dynamic_cast<CWnd*>(e.GetTabCtrl().GetTab(0));
        if (rows != nullptr) {
            CWnd* pTree = rows->GetDlgItem(IDC_REPPRESET_FIELDS);
            EXPECT_TRUE(pTree == nullptr || !pTree->IsWindowEnabled());
        }
        EXPECT_TRUE(SavePicture(hwnd, "PresetEdit2ReadOnly.png"));
        ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
        // OK has to close the dialog in read-only mode too; the removal command of the version 2
        // list relies on this result.
        return !::IsWindow(hwnd) || !::IsWindowVisible(hwnd);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(Stored(), before);
}

TEST_F(PresetEditorTest, PicturesOfEveryPage) {
    TNRepPresetEx2 preset;
    preset.Title = u"Охват по точкам";
    preset.Comment = u"Клиенты и шприцы по точкам, по месяцам";
    preset.PeriodMode = 1;
    // Each field page gets a choice, so the pictures show chosen entries next to free ones.
    for (int id : {kPoint, kAge})
        preset.SumRows.Add(id);
    preset.SumCols2.Add(kSyringe1);
    preset.Detailed.Add(kAge);
    preset.SumGroup.Add(kPoint);
    CRepPresetEdit2 editor(preset, FALSE, &owner, &catalogue);
    RunModal<CRepPresetEdit2>(editor, [&](CRepPresetEdit2& e, HWND hwnd) {
        // In tab order: the loop index selects both the tab and the file name.
        const char* names[] = {"PresetEdit2Rows.png", "PresetEdit2Columns.png", "PresetEdit2Details.png",
                               "PresetEdit2More.png", "PresetEdit2Grouping.png"};
        for (int i = 0; i < 5; ++i) {
            e.GetTabCtrl().SetCurSel(i);
            EXPECT_TRUE(SavePicture(hwnd, names[i])) << names[i];
        }
        // Ends the run with IDCANCEL. Nothing is applied, and the result is not looked at.
        return false;
    });
}

TEST_F(PresetEditorTest, TheReportFieldCatalogueFillsThePages) {
    TNRepPresetEx2 preset;
    preset.Title = u"Охват";
    preset.SumRows.Add(rfClientBaseInfo);
    // Without the fourth argument the editor builds its own catalogue instead of taking the small
    // one of the fixture.
    CRepPresetEdit2 editor(preset, FALSE, &owner); // the editor's own catalogue
    RunModal<CRepPresetEdit2>(editor, [&](CRepPresetEdit2& e, HWND hwnd) {
        // The catalogue's material, service and referral fields: summary columns and details.
        const char* names[] = {nullptr, "PresetEdit2CatalogueColumns.png", "PresetEdit2CatalogueDetails.png"};
        // Starts at the columns page, so the null name for tab 0 is never used; the rows page is
        // checked in the test with the registered fields.
        for (int i = 1; i < 3; ++i) {
            auto* page = PageOf<CRepPresetEditList>(e.GetTabCtrl(), i);
            if (page == nullptr)
                return ADD_FAILURE(), false;
            // More than one entry means that a heading has at least something below it.
            EXPECT_GT(page->GetEntries().GetSize(), 1) << i;
            // Every entry's parent is offered before it.
            std::vector<int> seen{0};
            // The list starts with 0, the parent of top-level entries. Each entry's parent has to
            // be in it already: a folder with parent 0 passes and is added, then its child passes;
            // the child placed first would fail. This order lets a tree be filled in one pass.
            for (INT_PTR n = 0; n < page->GetEntries().GetSize(); ++n) {
                const auto* entry = page->GetEntries()[n];
                EXPECT_NE(std::find(seen.begin(), seen.end(), static_cast<int>(entry->m_nParentID)),
                          seen.end())
                    << entry->m_sTitle.ToUtf8();
                seen.push_back(static_cast<int>(entry->m_nID));
            }
            EXPECT_TRUE(SavePicture(hwnd, names[i])) << names[i];
        }
        return false;
    });
}

TEST_F(PresetEditorTest, TheRegisteredFieldsFillTheRowsAndGroupingPages) {
    // Done before the editor is constructed, because its pages are to show what was registered.
    app->InitStaticObjects(srgAll); // the field factories join their group
    TNRepPresetEx2 preset;
    preset.Title = u"Охват по полу";
    preset.SumRows.Add(20439);
    // This choice has to turn up as the single entry on the chosen side of the grouping page
    // below.
    preset.SumGroup.Add(20579);
    CRepPresetEdit2 editor(preset, FALSE, &owner);
    RunModal<CRepPresetEdit2>(editor, [&](CRepPresetEdit2& e, HWND hwnd) {
        auto* rows = PageOf<CRepPresetEditList>(e.GetTabCtrl(), 0);
        if (rows == nullptr)
            return ADD_FAILURE(), false;
        // Checked by searching and not by comparing the whole list, so fields added to the
        // catalogue later do not break the test.
        const std::vector<int> ids = EntryIDs(rows->GetEntries());
        // Sex, age group and service point under their folders; no count or health field.
        for (int id : std::initializer_list<int>{rfClientBaseInfo, 20439, 20573, rfClientDrugAndZT, 20582,
                                                 rfPOIInfo, 20581})
            EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        for (int id : std::initializer_list<int>{20441, rfHealthStatus, 0x20000101})
            EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        // Opens the folders so that the picture shows the fields and not just their headings.
        rows->GetTree().GetFreeTree().ExpandAll(TVE_EXPAND);
        EXPECT_TRUE(SavePicture(hwnd, "PresetEdit2CatalogueRows.png"));
        auto* grouping = PageOf<CRepPresetEdit_Grouping>(e.GetTabCtrl(), 4);
        if (grouping == nullptr)
            return ADD_FAILURE(), false;
        // Client code, town, region, vulnerable group; the town is chosen.
        EXPECT_EQ(
            grouping->GetList().GetFreeList().GetCount() + grouping->GetList().GetChosenList().GetCount(), 4);
        // A chosen field leaves the free list: three free and one chosen make the four above.
        EXPECT_EQ(grouping->GetList().GetChosenList().GetCount(), 1);
        EXPECT_TRUE(SavePicture(hwnd, "PresetEdit2CatalogueGrouping.png"));
        return false;
    });
}

TEST_F(PresetEditorTest, TheCommandsOfTheVersionTwoList) {
    Store(User({u"Анализ", u"Бюджет"}));
    ASSERT_TRUE(list2.Create(&owner, CRect(0, 0, 300, 300), 90));
    list2.SetExtendedStyle(HTMLLIST_STYLE_CHECKBOX | HTMLLIST_STYLE_GRIDLINES);
    list2.LoadList(-1); // Анализ, Бюджет, Охват
    // The row numbers follow from the sorted titles, so a new title in the store or the
    // configuration can shift them.
    const int kUserRow = 1;
    const int kPredefinedRow = 2;
    // A new preset needs no row, while change and remove need a selected user preset: row -1 and
    // the predefined row are refused. 5618 stands for a command that is not the list's own.
    const struct {
        UINT command;
        int row;
        BOOL handled;
    } queries[] = {
        {ID_PRESET_NEW, kPredefinedRow, TRUE},
        {ID_PRESET_NEW, kUserRow, TRUE},
        {ID_PRESET_NEW, -1, TRUE},
        {ID_PRESET_CHANGE, kPredefinedRow, FALSE},
        {ID_PRESET_CHANGE, kUserRow, TRUE},
        {ID_PRESET_CHANGE, -1, FALSE},
        {ID_PRESET_REMOVE, kPredefinedRow, FALSE},
        {ID_PRESET_REMOVE, kUserRow, TRUE},
        {ID_PRESET_REMOVE, -1, FALSE},
        {5618, kUserRow, FALSE},
    };
    for (const auto& q : queries) {
        SCOPED_TRACE(testing::Message() << q.command << " row " << q.row);
        list2.SetSelectedItem(q.row);
        // TRUE asks whether the command applies and carries nothing out, so no script is needed
        // even where the answer is yes.
        EXPECT_EQ(RunPresetCommand2(list2, q.command, TRUE), q.handled);
        // Carried out where it does not apply, nothing opens (an unscripted dialog would fail).
        if (!q.handled) {
            EXPECT_FALSE(RunPresetCommand2(list2, q.command, FALSE));
        }
    }

    // A cancelled editor: handled, the list and the store as they were.
    list2.SetSelectedItem(kUserRow);
    const CString before = Stored();
    // Queued before the command, which does not return until its dialog has closed. The typed
    // title must leave no trace after the cancel.
    ScriptModal(kModalDialog, [](ModalContext& ctx) -> INT_PTR {
        ::SetDlgItemText(ctx.hwnd, IDC_REPPRESET_TITLE, u"Другое");
        // Looks up the dialog object that already belongs to the window and ends it directly, so
        // no OK handling takes place.
        if (auto* pDialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(ctx.hwnd)))
            pDialog->EndDialog(IDCANCEL);
        return 0;
    });
    // Starts as TRUE, so a FALSE afterwards proves that the command set it.
    BOOL changed = TRUE;
    // The return value says that the command was handled, even though it was cancelled; whether
    // anything was altered comes back separately in the last argument.
    EXPECT_TRUE(RunPresetCommand2(list2, ID_PRESET_CHANGE, FALSE, &owner, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(Stored(), before);
    EXPECT_EQ(list2.GetItemCount(), 3);
    EXPECT_EQ(list2.GetSelectedItem(), kUserRow);

    // Change with OK: retitled, the list refilled.
    ScriptModal(kModalDialog, [](ModalContext& ctx) -> INT_PTR {
        ::SetDlgItemText(ctx.hwnd, IDC_REPPRESET_TITLE, u"Бюджет 2011");
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    EXPECT_TRUE(RunPresetCommand2(list2, ID_PRESET_CHANGE, FALSE, &owner, &changed));
    EXPECT_TRUE(changed);
    // Retitled in place, still behind Анализ in the store.
    EXPECT_EQ(StoredTitles2(), (Titles{u"Анализ", u"Бюджет 2011"}));
    ASSERT_EQ(list2.GetItemCount(), 3);
    // The command refilled the list itself, with no LoadList from the test. Бюджет 2011 sorts into
    // the same row as before.
    EXPECT_EQ(list2.GetPreset(1)->Title, CString(u"Бюджет 2011"));

    // Remove: the read-only editor's OK removes the row's preset.
    list2.SetSelectedItem(0);
    ScriptModal(kModalDialog, [](ModalContext& ctx) -> INT_PTR {
        ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
        return 0;
    });
    EXPECT_TRUE(RunPresetCommand2(list2, ID_PRESET_REMOVE, FALSE, &owner, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(StoredTitles2(), (Titles{u"Бюджет 2011"}));
    EXPECT_EQ(list2.GetItemCount(), 2);
    // No script is left over, so each of the three commands carried out really opened its dialog.
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
}

// ---- version 1

class Columns : public CPresetColumnCatalogue {
public:
    // A plain row of test data; the usage is a mask of kDetailed and kSummary.
    struct Column {
        int id;
        const char16_t* title;
        int usage;
    };
    // Column 2 has both usages, so it may stand in either list of a preset; the others have one
    // each.
    std::vector<Column> columns{{1, u"Дата визита", kDetailed},
                                {2, u"Код клиента", kDetailed | kSummary},
                                {3, u"Шприцы", kSummary},
                                {4, u"Консультации", kSummary}};
    int GetColumnCount() override { return static_cast<int>(columns.size()); }
    // The index is a position from 0 to GetColumnCount() - 1 and is not checked; the ID is a
    // separate number that starts at 1 here.
    int GetColumnID(int i) override { return columns[i].id; }
    CString GetColumnTitle(int i) override { return columns[i].title; }
    int GetColumnUsage(int i) override { return columns[i].usage; }
};

TEST_F(PresetEditorTest, VersionOnePagesAndTheirBoxes) {
    Columns columns;
    // The key and both tag names belong to version 1; the defaults of Store and User would write a
    // version 2 text.
    Store(User({u"Визиты по дням"}, u"TNReportPresets", u"TNRepPreset"), presets::kKey1);
    xTNReportPresets::xTNRepPreset preset;
    preset.Title = u"Визиты по дням";
    // Summary gets 3 before 2, against the column order, so the final check also covers the order.
    for (int id : {3, 2})
        preset.Summary.Add(id);
    preset.Detailed.Add(1);
    CRepPresetEdit editor(&columns, &preset, &owner);
    const INT_PTR result = RunModal<CRepPresetEdit>(editor, [&](CRepPresetEdit& e, HWND hwnd) {
        // The pivot box exists in the dialog but is hidden for version 1 presets.
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hwnd, IDC_REPPRESET_PIVOT)));
        auto* tot = PageOf<CRepPresetEditTot>(e.GetTabCtrl(), 0);
        if (tot == nullptr)
            return ADD_FAILURE(), false;
        // The box starts ticked because the preset has summary columns, and the list is enabled
        // along with it.
        EXPECT_EQ(tot->IsDlgButtonChecked(IDC_REPPRESET_GENERATE), static_cast<UINT>(BST_CHECKED));
        EXPECT_TRUE(tot->GetList().IsWindowEnabled());
        EXPECT_TRUE(SavePicture(hwnd, "PresetEdit1Summary.png"));
        // Unticked, the summary keeps its columns; the list is disabled with its box.
        tot->CheckDlgButton(IDC_REPPRESET_GENERATE, BST_UNCHECKED);
        // CheckDlgButton changes the box without a notification, so the click is sent by hand; the
        // page's handler is what disables the list.
        tot->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REPPRESET_GENERATE, BN_CLICKED),
                         reinterpret_cast<LPARAM>(tot->GetDlgItem(IDC_REPPRESET_GENERATE)->m_hWnd));
        EXPECT_FALSE(tot->GetList().IsWindowEnabled());
        auto* det = PageOf<CRepPresetEditDet>(e.GetTabCtrl(), 1);
        if (det == nullptr)
            return ADD_FAILURE(), false;
        EXPECT_EQ(det->IsDlgButtonChecked(IDC_REPPRESET_GENERATE), static_cast<UINT>(BST_CHECKED));
        EXPECT_TRUE(SavePicture(hwnd, "PresetEdit1Details.png"));
        // No click is sent this time: Apply has to read the state of the box itself.
        det->CheckDlgButton(IDC_REPPRESET_GENERATE, BST_UNCHECKED);
        ::SetDlgItemText(hwnd, IDC_REPPRESET_COMMENT, u"без деталей");
        return e.Apply() != 0;
    });
    EXPECT_EQ(result, IDOK);
    TNReportPresetsEx user;
    ASSERT_TRUE(user.Load());
    ASSERT_EQ(user.m_Presets.GetSize(), 1);
    EXPECT_EQ(user.m_Presets[0].Comment, CString(u"без деталей"));
    // The two boxes differ in effect: the unticked summary is stored with its columns, while the
    // unticked details lose theirs and are stored empty.
    EXPECT_EQ(IDs(user.m_Presets[0].Summary), (std::vector<int>{3, 2}));
    EXPECT_TRUE(IDs(user.m_Presets[0].Detailed).empty());
}

TEST_F(PresetEditorTest, VersionOneApplyRefusesClashesAndAnUnreadableStore) {
    Columns columns;
    const struct {
        const char* name;
        // Each case brings its own store, because the unreadable one cannot be made by User.
        CString stored;
        const char16_t* typed;
        const char16_t* message;
    } cases[] = {
        {"predefined title", User({u"Свои"}, u"TNReportPresets", u"TNRepPreset"), u"Визиты",
         u"уже есть в базе"},
        {"user title", User({u"Свои"}, u"TNReportPresets", u"TNRepPreset"), u"Свои ", u"уже есть в базе"},
        {"unreadable store", u"<TNReportPresets><Bad/></TNReportPresets>", u"Новые", u"Ошибка чтения: 20066"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store(c.stored, presets::kKey1);
        app->GetErrorMessage(TRUE);
        // An untitled preset counts as new, so the stored Свои is another preset's title and not
        // its own old one.
        xTNReportPresets::xTNRepPreset preset;
        CRepPresetEdit editor(&columns, &preset, &owner);
        CString message;
        EXPECT_EQ(RunModal<CRepPresetEdit>(editor,
                                           [&](CRepPresetEdit& e, HWND hwnd) {
                                               ::SetDlgItemText(hwnd, IDC_REPPRESET_TITLE, c.typed);
                                               const bool ok = e.Apply() != 0;
                                               message = app->GetErrorMessage(TRUE);
                                               return ok;
                                           }),
                  IDCANCEL);
        EXPECT_GE(message.Find(c.message), 0) << message.ToUtf8();
        // After each refusal the raw text has to be the same, for the sound stores as well as for
        // the unreadable one.
        EXPECT_EQ(Stored(presets::kKey1), c.stored);
    }
}

TEST_F(PresetEditorTest, ThePreparedReportsDialog) {
    Columns columns;
    Store(User({u"Свои", u"<Чужие>"}, u"TNReportPresets", u"TNRepPreset"), presets::kKey1);
    CRepPresetSel dialog(&columns, &owner);
    const INT_PTR result = RunModal<CRepPresetSel>(dialog, [&](CRepPresetSel& d, HWND hwnd) {
        CRepPresetSelList& list = d.GetList();
        // The order is ordinal: '<' comes before the Cyrillic letters, so the title in angle
        // brackets is row 0.
        EXPECT_EQ(list.GetItemCount(), 3); // <Чужие>, Визиты, Свои
        // No checkbox style here: this dialog goes by the selected row, not by a checked one.
        EXPECT_EQ(list.GetExtendedStyle(), static_cast<DWORD>(HTMLLIST_STYLE_GRIDLINES));
        const auto enabled = [hwnd](UINT id) {
            return ::IsWindowEnabled(::GetDlgItem(hwnd, static_cast<int>(id))) != FALSE;
        };
        // With no row selected there is nothing to run, but a new preset can still be made.
        EXPECT_FALSE(enabled(IDOK));
        EXPECT_TRUE(enabled(ID_PRESET_NEW));
        EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(hwnd, ID_PRESET_XML))) << "debugging is off";
        // The test sends the selection notification itself after setting the row, and lets
        // messages run, so the dialog can bring its buttons up to date before they are checked.
        const auto select = [&list](int row) {
            list.SetSelectedItem(row);
            list.SendSelectionChangeNotification(row);
            RunUntilIdle();
        };
        select(1); // predefined
        EXPECT_TRUE(enabled(IDOK));
        EXPECT_FALSE(enabled(ID_PRESET_CHANGE));
        EXPECT_FALSE(enabled(ID_PRESET_REMOVE));
        select(0);
        EXPECT_TRUE(enabled(ID_PRESET_CHANGE));
        EXPECT_TRUE(enabled(ID_PRESET_REMOVE));
        EXPECT_TRUE(SavePicture(hwnd, "PresetSel.png"));
        // Removing asks with the title shown as text; No keeps it, Yes removes it.
        CString asked;
        // Queued before the command is sent, as SendMessage returns only after the message box is
        // closed. The box text is kept so that it can be checked afterwards.
        ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
            asked = ctx.text;
            return IDNO;
        });
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(ID_PRESET_REMOVE, BN_CLICKED), 0);
        // The text of the box is markup, so the title has to be escaped to be seen with its angle
        // brackets.
        EXPECT_GE(asked.Find(u"&lt;Чужие&gt;"), 0) << asked.ToUtf8();
        EXPECT_EQ(list.GetItemCount(), 3);
        ScriptModal(kModalMessageBox, [](ModalContext&) -> INT_PTR { return IDYES; });
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(ID_PRESET_REMOVE, BN_CLICKED), 0);
        // Визиты and Свои are left.
        EXPECT_EQ(list.GetItemCount(), 2);
        // A new preset through the editor.
        ScriptModal(kModalDialog, [](ModalContext& ctx) -> INT_PTR {
            ::SetDlgItemText(ctx.hwnd, IDC_REPPRESET_TITLE, u"Новые");
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            return 0;
        });
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(ID_PRESET_NEW, BN_CLICKED), 0);
        EXPECT_EQ(list.GetItemCount(), 3); // Визиты, Новые, Свои
        // Row 2 is Свои, selected again because the list was refilled by the commands before.
        select(2);
        ::SendMessage(hwnd, WM_COMMAND, IDOK, 0);
        return true;
    });
    EXPECT_EQ(result, IDOK);
    // Read after DoModal, when the list window is gone, so the dialog has to keep the index
    // itself.
    EXPECT_EQ(dialog.GetChosenIndex(), 2);
    TNReportPresetsEx user;
    ASSERT_TRUE(user.Load());
    ASSERT_EQ(user.m_Presets.GetSize(), 2);
    // The store keeps the order of saving, Свои and then the added Новые, while the list sorts
    // Новые first.
    EXPECT_EQ(user.m_Presets[0].Title, CString(u"Свои"));
    EXPECT_EQ(user.m_Presets[1].Title, CString(u"Новые"));
}

TEST_F(PresetEditorTest, TheXmlButtonOpensTheRowsPresetAsUtf16WhileDebugging) {
    Columns columns;
    Store(u"<TNReportPresets><TNRepPreset Title='Свои #11#2' Comment='c'><Summary><Item ID='3'/></Summary>"
          u"</TNRepPreset></TNReportPresets>",
          presets::kKey1);
    // The library's debug options as the start-up pass makes them.
    const bool bOwnGroups = cfgDebug == nullptr;
    // Made only if the debug options do not exist yet; the flag remembers this, so the end of the
    // test takes down just what it created.
    if (bOwnGroups)
        cfgpelmarlibSettings_Debug.Init(1);
    ASSERT_NE(cfgDebug, nullptr);
    // Set before the dialog is built; with debugging off the XML button is hidden, as the test of
    // the prepared-reports dialog shows.
    cfgDebug->Enabled.Set(1);
    std::vector<CString> opened;
    // Takes the place of the shell: the verb and the path are recorded, and true reports success,
    // so no program is started.
    platform::SetShellHandler([&](const CString& verb, const CString& file, const CString&) {
        opened.push_back(verb + u"|" + file);
        return true;
    });
    CString expected;
    CRepPresetSel dialog(&columns, &owner);
    RunModal<CRepPresetSel>(dialog, [&](CRepPresetSel& d, HWND hwnd) {
        EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(hwnd, ID_PRESET_XML)));
        d.GetList().SetSelectedItem(1); // Свои, after the predefined Визиты
        d.GetList().SendSelectionChangeNotification(1);
        CAccStringT acc;
        // The expected text is built while the dialog is open, because the list's presets are
        // needed for it, and from the same row that the button uses.
        d.GetList().GetPreset(1)->BuildXML(acc);
        expected = acc.GetString();
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(ID_PRESET_XML, BN_CLICKED), 0);
        return false;
    });
    // The handler captured a local by reference, so it must be removed before this test returns.
    platform::SetShellHandler(nullptr);
    cfgDebug->Enabled.Set(0);
    if (bOwnGroups)
        cfgpelmarlibSettings_Debug.PreDestroy();
    ASSERT_EQ(opened.size(), 1u);
    // The verb and the separator take five characters; the path begins right after them.
    ASSERT_EQ(opened[0].Left(5), CString(u"open|"));
    const CString path = opened[0].Mid(5);
    EXPECT_EQ(path.Right(4), CString(u".xml"));
    std::string native;
    // The recorded path is in Windows form and has to be translated before the standard streams
    // can open it.
    ASSERT_TRUE(platform::ToNativePath(path.GetString(), native)) << path.ToUtf8();
    // Binary mode keeps the bytes as they are, with no line-end translation to disturb the size.
    std::ifstream in(native, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Closed before the removal, since Windows does not delete a file that is still open this way.
    in.close();
    // The program deletes its temporary files when it ends; this test's application does not end.
    std::filesystem::remove(native);
    // Two bytes for each UTF-16 unit: a text of 100 units gives 200 bytes, and a byte-order mark
    // would make it 202.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(expected.GetLength()) * 2);
    EXPECT_EQ(std::memcmp(bytes.data(), expected.GetString(), bytes.size()), 0)
        << "UTF-16 LE, no byte-order mark";
    // Find has to return 0, so the text starts with the element itself, without an XML
    // declaration. The user preset carries RecordType 2, and the empty Detailed list is written
    // too, ahead of Summary.
    EXPECT_EQ(
        expected.Find(u"<TNRepPreset Title='Свои #11#2' Comment='c' RecordType='2'><Detailed/><Summary>"), 0)
        << expected.ToUtf8();
}

} // namespace
