// The templates directory on the test server: the loader's refusals and questions, the right that
// guards loading and removal, a file in the thread's code page, the picker of a group's templates and
// the removal with its lock and its check for referring rows.

#include "dbcore/sqlforms/CDDirTemplate.h"

#include "dbcore/sqlaccess/CxSQLBg.h"

#include "dbcore/resources/DbcoreDialogs.h"
#include "dbcore/sqlaccess/SystemTables.h"
#include "pelmarlib/core/CAccessManager.h"
#include "pelmarlib/core/CEnum.h"
#include "pelmarlib/core/NumberFormat.h"
#include "platform/base/string/CodePage.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/dialogs/FileDialogs.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/dbcore/SQLFixture.h"
#include "tests/pelmarlib/dbmodel/SchemaFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ControlLayout.h"

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// A template file: the description in its "XML" section and one page section.
std::string File(const std::string& xml, const std::string& page = "<p>page</p>") {
    // Each section is a bracketed name, a blank line, the body, a blank line and "[]" as its end.
    // The body's bytes pass through unchanged, so a caller may use any code page. File("  ") still
    // has an [XML] section, but one that holds blanks alone.
    return "[XML]\r\n\r\n" + xml + "\r\n\r\n[]\r\n[PAGE]\r\n\r\n" + page + "\r\n\r\n[]\r\n";
}

// Gives each test an empty dirtemplates table, its registered table object, two template groups
// and full rights. Modal boxes are answered by scripts that are queued before the call that opens
// them.
class DirTemplateTest : public SQLFixture {
protected:
    void SetUp() override {
        SQLFixture::SetUp();
        ASSERT_TRUE(folder.Make());
        auto* table = new CxTable_DirTemplates;
        table->Init();
        g__pDirTemplatesTable = table;
        // The unique key on cTitle lets no two templates share a title, so a file that brings a
        // known title under a new code collides with the stored row. Insert() gives its values by
        // position and depends on this column order.
        Run(u"CREATE TABLE dirtemplates (ROWID INT AUTO_INCREMENT PRIMARY KEY, cTitle VARCHAR(254), "
            u"cTemplate "
            u"MEDIUMTEXT, cDescription MEDIUMTEXT, nTemplateGroup INT, cXML TEXT, UNIQUE KEY (cTitle)) "
            u"ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
        groups.Add(1, u"Справки");
        groups.Add(2, u"Письма");
        // The enum is handed over by address and dies with the fixture, so TearDown sets the
        // pointer back to null.
        SetDirTemplateEnum(&groups);
        GetAccessManager()->SetAllowAll(TRUE);
    }
    void TearDown() override {
        GetAccessManager()->SetAllowAll(TRUE);
        SetDirTemplateEnum(nullptr);
        g__pDirTemplatesTable = nullptr;
        // A queued script that no box took up means that an expected question was not asked. So
        // queuing an answer also checks that its box appears.
        EXPECT_EQ(platform::test::PendingModalScripts(), 0);
        SQLFixture::TearDown();
    }
    int Load(const std::string& bytes) {
        folder.Write("t.html", bytes);
        return dialog.LoadTemplateFile(folder.Path(u"t.html"));
    }
    // Gives "ROWID:title:group" for each template, joined by spaces, as in "1:Used:1 2:Free:1"; an
    // empty table gives "". The three columns must not be NULL, since each value is dereferenced.
    std::string Rows() {
        std::string out;
        for (const auto& r : Run(u"SELECT ROWID, cTitle, nTemplateGroup FROM dirtemplates ORDER BY ROWID"))
            out += (out.empty() ? "" : " ") + *r[0] + ":" + *r[1] + ":" + *r[2];
        return out;
    }
    // Fills cTemplate with "tpl" and cXML with "xml" plus the id, so a result such as "xml1" tells
    // its column and row. Title and description go into the SQL literal as they are: a quote in
    // them has to be doubled by the caller.
    void Insert(int id, const char16_t* title, int group, const char16_t* description = u"") {
        Run(u"INSERT INTO dirtemplates VALUES (" + LongToString(static_cast<LONG>(id)) + u",'" + title +
            u"','tpl" + LongToString(static_cast<LONG>(id)) + u"','" + description + u"'," +
            LongToString(static_cast<LONG>(group)) + u",'xml" + LongToString(static_cast<LONG>(id)) + u"')");
    }
    // Queues the answer for one message box. The text is copied out while the box is up, so pText
    // has to live until the call that opens the box returns.
    static void Answer(INT_PTR answer, CString* pText = nullptr) {
        ScriptModal(kModalMessageBox, [answer, pText](ModalContext& ctx) -> INT_PTR {
            if (pText != nullptr)
                *pText = ctx.text;
            return answer;
        });
    }
    static std::filesystem::path Out() {
        const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
        const std::filesystem::path out = std::filesystem::path(dir != nullptr ? dir : "test-output");
        std::filesystem::create_directories(out);
        return out;
    }

    SchemaFixture schema;
    testsupport::TempFolder folder;
    CEnum groups;
    CDDirTemplate dialog;
};

// "Загрузить файл" opens the chooser at the last loaded file's folder, listing what its filter lets
// through.
TEST_F(DirTemplateTest, TheFileButtonOpensAtTheLastLoadedFilesFolderWithItsFilter) {
    struct Opener : CDDirTemplate {
        using CDDirTemplate::OnBnClickedLoad2;
    } opener;
    std::filesystem::create_directories(folder.Native("Трафареты"));
    folder.Write("Трафареты/t.html", File("<TemplateCfg ID='3' GroupID='1' Name='Справка'/>"));
    folder.Write("Трафареты/old.htm", "x");
    folder.Write("Трафареты/notes.txt", "x");
    // This load sets the last file, and with it the folder in which the chooser has to open.
    ASSERT_EQ(opener.LoadTemplateFile(folder.Path(u"Трафареты\\t.html")), 1) << Errors();
    std::u16string opened;
    platform::PickerRequest asked;
    std::vector<std::u16string> listed;
    ScriptModal(platform::test::kModalFilePicker, [&](ModalContext& ctx) -> INT_PTR {
        opened = ctx.caption;
        asked = *static_cast<platform::PickerRequest*>(ctx.details);
        HWND list = ::GetDlgItem(ctx.hwnd, lst2);
        for (int i = 0; i < static_cast<int>(::SendMessage(list, LVM_GETITEMCOUNT, 0, 0)); ++i) {
            char16_t text[256] = u"";
            LVITEMW it{};
            it.pszText = text;
            it.cchTextMax = 256;
            ::SendMessage(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
            listed.emplace_back(text);
        }
        return IDCANCEL;
    });
    opener.OnBnClickedLoad2();
    EXPECT_EQ(CString(opened.c_str()), folder.Path(u"Трафареты"));
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[0].first, u"Трафареты (*.html;*.htm)");
    EXPECT_EQ(asked.filters[1].second, u"*.*");
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"old.htm", u"t.html"}));
}

TEST_F(DirTemplateTest, TheLoaderRefusesABrokenFileWithItsReason) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Blanks alone in the XML section count as no section, and a missing ID reads as code 0, so
    // each of these pairs shares a reason. Group 9 is unknown because SetUp registers 1 and 2.
    const Case cases[] = {
        {"empty file", "", "Файл пустой"},
        {"no XML section", "[PAGE]\r\n\r\n<p/>\r\n\r\n[]\r\n", "Файл не содержи служебного раздела XML"},
        {"empty XML section", File("  "), "Файл не содержи служебного раздела XML"},
        {"bad XML", File("<TemplateCfg ID='3'"), "Ошибка анализа служебного раздела XML"},
        {"code 0", File("<TemplateCfg ID='0' GroupID='1' Name='a'/>"), "Код записи = 0"},
        {"no code", File("<TemplateCfg GroupID='1' Name='a'/>"), "Код записи = 0"},
        {"unknown group", File("<TemplateCfg ID='4' GroupID='9' Name='a'/>"),
         "Группа трафаретов 9 не найдена в списке возможных групп"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app.ClearErrors();
        EXPECT_EQ(Load(c.bytes), 0);
        const std::string errors = Errors();
        EXPECT_NE(errors.find(std::string("Трафарет испорчен\n") + c.reason), std::string::npos) << errors;
        EXPECT_EQ(Rows(), "");
    }
    app.ClearErrors();
    EXPECT_EQ(dialog.LoadTemplateFile(folder.Path(u"missing.html")), 0);
    EXPECT_NE(Errors().find("Ошибка открытия файла трафарета"), std::string::npos);
}

TEST_F(DirTemplateTest, AGoodFileIsWrittenAndAKnownCodeIsReplacedOnlyOnYes) {
    // The loader reads #9 as an apostrophe, so It#9s becomes It's in cTitle, while &lt; is kept as
    // these four characters.
    ASSERT_EQ(Load(File("<TemplateCfg ID='7' GroupID='1' Name='It#9s &lt;' Description='d'/>")), 1)
        << Errors();
    EXPECT_EQ(Rows(), "7:It's &lt;:1");
    // cXML is written anew from the parsed values rather than copied: the apostrophe goes back to
    // #9, the ampersand becomes #A, and Numbers, Numbers2 and Monthes appear empty although the
    // file lacks them.
    EXPECT_EQ(Value(u"SELECT cXML FROM dirtemplates"),
              "<TemplateCfg  Name='It#9s #Alt;' Description='d' ID='7' GroupID='1' Numbers='' Numbers2='' "
              "Monthes=''></TemplateCfg>");
    const std::string tpl = Value(u"SELECT cTemplate FROM dirtemplates");
    EXPECT_NE(tpl.find("<p>page</p>"), std::string::npos) << tpl;
    EXPECT_EQ(tpl.find("[XML]"), std::string::npos) << tpl;
    EXPECT_EQ(dialog.GetLastFile(), folder.Path(u"t.html"));

    CString asked;
    Answer(IDNO, &asked);
    EXPECT_EQ(Load(File("<TemplateCfg ID='7' GroupID='2' Name='New'/>")), 0);
    // The question escapes the title for display: the ampersand of the stored It's &lt; becomes
    // &amp;, which gives It's &amp;lt;.
    EXPECT_NE(asked.Find(u"`It's &amp;lt;`"), -1) << asked.ToUtf8();
    EXPECT_EQ(Rows(), "7:It's &lt;:1");
    Answer(IDYES);
    EXPECT_EQ(Load(File("<TemplateCfg ID='7' GroupID='2' Name='New'/>")), 1);
    EXPECT_EQ(Rows(), "7:New:2");
}

TEST_F(DirTemplateTest, ATitleOfAnotherTemplateIsAskedAboutAndNoKeepsBoth) {
    // Code 5 owns the title that the file brings under code 6. The question names the title and
    // the owner's code; after No, row 5 stands as it was and row 6 is not written.
    Insert(5, u"Same", 1);
    CString asked;
    Answer(IDNO, &asked);
    EXPECT_EQ(Load(File("<TemplateCfg ID='6' GroupID='1' Name='Same'/>")), 0);
    EXPECT_NE(asked.Find(u"`Same`"), -1) << asked.ToUtf8();
    EXPECT_NE(asked.Find(u"`5`"), -1) << asked.ToUtf8();
    EXPECT_EQ(Rows(), "5:Same:1");
}

TEST_F(DirTemplateTest, AFileInTheThreadsCodePageLoadsRight) {
    const CString xml = u"<TemplateCfg ID='3' GroupID='1' Name='Справка о визите'/>";
    char bytes[256] = {};
    // Code page 1251 takes one byte per character, so 256 bytes are ample. The length is passed
    // explicitly, so no terminator is counted in n. File() adds ASCII alone, which keeps the whole
    // file in one code page.
    const int n = WideCharToMultiByte(1251, 0, xml, xml.GetLength(), bytes, sizeof(bytes), nullptr, nullptr);
    ASSERT_GT(n, 0);
    ASSERT_EQ(Load(File(std::string(bytes, static_cast<size_t>(n)))), 1) << Errors();
    EXPECT_EQ(Rows(), "3:Справка о визите:1");
}

TEST_F(DirTemplateTest, WithoutTheRightLoadingRemovalAndPublishingChangeNothing) {
    Insert(5, u"Kept", 1);
    // No answer is queued in this test: the refusals are expected before any question or folder
    // picker comes up.
    GetAccessManager()->DisableAllowAll();
    EXPECT_EQ(Load(File("<TemplateCfg ID='7' GroupID='1' Name='x'/>")), 0);
    EXPECT_EQ(dialog.RemoveTemplate(5), 0);
    EXPECT_EQ(PublicateTemplates(), 0);
    EXPECT_EQ(Rows(), "5:Kept:1");
}

TEST_F(DirTemplateTest, PublishingAsksForAFolderAndWritesNothing) {
    for (const INT_PTR answer : {IDOK, IDCANCEL}) {
        ScriptModal(platform::test::kModalFolderPicker, [this, answer](ModalContext& ctx) -> INT_PTR {
            if (answer == IDOK)
                static_cast<platform::PickerRequest*>(ctx.details)
                    ->chosen.push_back(folder.Dir().GetString());
            return answer;
        });
        EXPECT_EQ(PublicateTemplates(), answer == IDOK ? 1 : 0);
    }
}

TEST_F(DirTemplateTest, OneTemplateIsTakenWithoutThePickerAndNoneIsReported) {
    // With one template in the group no picker is due, so no script is queued. The row's comment
    // is "d", yet the third argument receives cXML, here "xml1".
    Insert(1, u"Only", 1, u"d");
    CString description;
    EXPECT_EQ(GetTemplate(1, &groups, description), CString(u"tpl1"));
    EXPECT_EQ(description, CString(u"xml1"));
    app.ClearErrors();
    EXPECT_EQ(GetTemplate(2, &groups, description), CString());
    EXPECT_NE(Errors().find("Не найден трафарет: Письма (2)"), std::string::npos);
}

TEST_F(DirTemplateTest, ThePickerListsTitlesInCodePointOrderAndCancelGivesNothing) {
    // The doubled quote is SQL's escape; the stored title is apple's. In code-point order B (66)
    // comes before a (97), so Banana is item 0 and apple's is item 1, though apple's was inserted
    // first.
    Insert(1, u"apple''s", 1, u"small <i>");
    Insert(2, u"Banana", 1, u"capital");
    std::vector<CString> items;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        auto* dlg = dynamic_cast<CTPLSelectDialog*>(CWnd::FromHandlePermanent(ctx.hwnd));
        // EXPECT_NE and a return stand in for ASSERT_NE, whose plain return does not compile in a
        // lambda that returns INT_PTR.
        EXPECT_NE(dlg, nullptr);
        if (dlg == nullptr)
            return 0;
        for (int i = 0; i < dlg->m_List.GetItemCount(); ++i)
            items.push_back(dlg->m_List.GetItemText(i));
        dlg->m_List.SetSelectedItem(1);
        platform::test::RunUntilIdle();
        ExpectDrawnWindowSound(ctx.hwnd);
        EXPECT_TRUE(
            platform::SaveTopLevelWindowPng(ctx.hwnd, (Out() / "TemplatePicker.png").string().c_str()));
        ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    });
    CString description = u"before";
    EXPECT_EQ(GetTemplate(1, &groups, description), CString(u"tpl1"));
    EXPECT_EQ(description, CString(u"xml1"));
    // Each item is HTML with the title in bold and the comment in italics. Those tags are the
    // picker's own; the <i> inside the comment is escaped to &lt;i&gt;.
    EXPECT_EQ(items, (std::vector<CString>{u"<b>Banana</b><br><i>capital</i>",
                                           u"<b>apple's</b><br><i>small &lt;i&gt;</i>"}));

    ScriptModal(kModalDialog, [](ModalContext& ctx) -> INT_PTR {
        ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    });
    description = u"before";
    EXPECT_EQ(GetTemplate(1, &groups, description), CString());
    EXPECT_EQ(description, CString(u"before"));
}

// Titles and comments come from loaded files: the picker shows their markup as text, so a script
// element is no element and a "command:" link is no link. The template itself is handed back as stored.
TEST_F(DirTemplateTest, ThePickerShowsAScriptAndACommandLinkAsText) {
    const CString page = u"<script>document.title=1</script><a href=\"command:32771\">run</a>";
    // Two rows, because a single one would be taken without the picker. The SQL is written out
    // since Insert() would store tpl1 as the template. The page holds double quotes alone, which
    // need no escaping inside the single-quoted literal.
    Run(u"INSERT INTO dirtemplates VALUES (1,'<script>alert(1)</script>','" + page +
        u"','<a href=\"command:32771\">run</a>',1,'xml1'), (2,'Plain','tpl2','',1,'xml2')");
    std::vector<CString> items;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        auto* dlg = dynamic_cast<CTPLSelectDialog*>(CWnd::FromHandlePermanent(ctx.hwnd));
        EXPECT_NE(dlg, nullptr);
        if (dlg == nullptr)
            return 0;
        for (int i = 0; i < dlg->m_List.GetItemCount(); ++i)
            items.push_back(dlg->m_List.GetItemText(i));
        // Item 0 is the script's row: < (60) sorts before P (80).
        dlg->m_List.SetSelectedItem(0);
        platform::test::RunUntilIdle();
        ExpectDrawnWindowSound(ctx.hwnd);
        EXPECT_TRUE(
            platform::SaveTopLevelWindowPng(ctx.hwnd, (Out() / "TemplatePickerScript.png").string().c_str()));
        ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    });
    CString description;
    EXPECT_EQ(GetTemplate(1, &groups, description), page);
    ASSERT_EQ(items.size(), 2u);
    const CString& shown = items[0];
    EXPECT_EQ(shown.Find(u"<script"), -1) << shown.ToUtf8();
    EXPECT_EQ(shown.Find(u"<a "), -1) << shown.ToUtf8();
    EXPECT_NE(shown.Find(u"&lt;script&gt;alert(1)&lt;/script&gt;"), -1) << shown.ToUtf8();
    EXPECT_NE(shown.Find(u"&lt;a href="), -1) << shown.ToUtf8();
}

// Adds a docs table whose rows refer to templates. Template 1 is used by a document and template 2
// is free.
class DirTemplateRemoveTest : public DirTemplateTest {
protected:
    void SetUp() override {
        DirTemplateTest::SetUp();
        docs->RegisterField(10, u"ROWID", u"Код", ftROWID);
        // This join tells the schema that docs.nTemplate holds a template's ROWID. The SQL table
        // has no foreign key, so a refusal has to come from a check over the registered fields.
        // The join needs the global table object, which is why the base SetUp runs first.
        docs->RegisterField(11, u"{TPL}.cTitle", u"Трафарет", ftString)
            ->LeftJoin(g__pDirTemplatesTable.m_pObj, u"{TPL}", u"{TPL}.ROWID={TABLE}.nTemplate");
        Run(u"CREATE TABLE docs (ROWID INT PRIMARY KEY, nTemplate INT)");
        Insert(1, u"Used", 1);
        Insert(2, u"Free", 1);
        Run(u"INSERT INTO docs VALUES (1,1)");
    }
    TestTable* docs = schema.Table(u"docs", u"Документы");
};

TEST_F(DirTemplateRemoveTest, ARefusedRemovalShowsTheReferringRowsAndReleasesTheLock) {
    // No count can be -1, so the 0 below also proves that the script ran.
    int locks = -1;
    Answer(IDYES);
    // After the confirmation a second dialog shows the rows in the way. The lock is counted while
    // it is open: 0 means that the removal has let go of the lock before the user reads the list,
    // so no other session waits for that dialog.
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        locks = SQL().NamedLockCount(u"dblock");
        ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    });
    EXPECT_EQ(dialog.RemoveTemplate(1), 0);
    EXPECT_EQ(locks, 0);
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);
    EXPECT_EQ(Rows(), "1:Used:1 2:Free:1");

    Answer(IDNO);
    EXPECT_EQ(dialog.RemoveTemplate(2), 0);
    Answer(IDYES);
    EXPECT_EQ(dialog.RemoveTemplate(2), 1);
    EXPECT_EQ(SQL().NamedLockCount(u"dblock"), 0);
    EXPECT_EQ(Rows(), "1:Used:1");
    EXPECT_EQ(dialog.RemoveTemplate(2), 0) << "a missing row asks nothing";
}

} // namespace

namespace {

TEST_F(DirTemplateTest, TheDialogBindsItsListAndItsFolderButtonDoesNothing) {
    Insert(1, u"Справка", 1);
    Insert(2, u"Письмо", 2);
    // Declared before view, so that it is destroyed after it.
    auto background = Connect();
    SetBackgroundSQL(background.get());
    // The list's worker takes the background connection when the list is made.
    CDDirTemplate view;
    int shown = -1;
    int rows = -1;
    std::string before;
    ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
        shown = view.m_List.GetSafeHwnd() != nullptr ? 1 : 0;
        // Rows come from a worker, so the loop moves the test clock and also sleeps for real to
        // give the worker time. After 20 seconds it gives up without failing; the row count
        // checked at the end then reports it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until &&
               !(view.m_List.IsSortTableReady() && view.m_List.IMGetItemCount() == 2)) {
            platform::test::AdvanceClock(60);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        rows = view.m_List.IMGetItemCount();
        EXPECT_EQ(view.CanProcessCommand(eaRemoveRecord), nullptr) << "nothing selected";
        // Taken before the folder button is pressed and compared after the dialog has closed: the
        // button must change no row.
        before = Rows();
        ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDC_DIRTEMPLATE_LOADFOLDER, BN_CLICKED), 0);
        ExpectDrawnWindowSound(ctx.hwnd);
        EXPECT_TRUE(
            platform::SaveTopLevelWindowPng(ctx.hwnd, (Out() / "TemplatesDialog.png").string().c_str()));
        ::SendMessage(ctx.hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    });
    view.DoModal();
    EXPECT_EQ(shown, 1) << "the list is bound";
    EXPECT_EQ(rows, 2) << "the rows arrived";
    EXPECT_EQ(Rows(), before);
    SetBackgroundSQL(nullptr);
}

} // namespace
