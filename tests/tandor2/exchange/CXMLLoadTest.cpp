// Loading filled-in statement workbooks: the draft a workbook gives (header, visit rows, consultation
// outcomes gathered per client, the warnings of what found no match), folder runs, the start page's
// files, and the draft opened in the real statement form. Nothing reaches the database until the
// form is saved.

#include "tandor2/exchange/CXMLLoad.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tandor2/exchange/CExcelXML.h"
#include "tandor2/statements/CDDiaryVisits.h"
#include "tests/support/TempFolder.h"
#include "tests/tandor2/exchange/LibreOfficeSupport.h"
#include "tests/tandor2/exchange/WorkbookTestSupport.h"
#include "tests/tandor2/statements/StatementPagesFixture.h"
#include "tests/support/ControlLayout.h"

namespace {

using namespace pagestest;
using namespace workbooktest;

// Collects what the builder reports in two forms: the running text, printed when a check fails,
// and the warnings alone, so that a search for a warning cannot be satisfied by an ordinary line.
class RecordingLog : public CWorkbookStatementBuilder::ILog {
public:
    // The separator goes before the text and not after it. A call without a new line therefore
    // joins the line before it, which is how the answer "Ок" ends up behind the step it belongs
    // to.
    void Info(LPCTSTR pszText, int bNewLine) override {
        text += (bNewLine ? "\n" : " ") + CString(pszText).ToUtf8();
    }
    void Warning(LPCTSTR pszText) override {
        warnings.push_back(CString(pszText).ToUtf8());
        text += "\n(!!!) " + CString(pszText).ToUtf8();
    }
    std::string text;
    std::vector<std::string> warnings;
};

// Puts a visit row into one comparable string in the order client, material, count, row number,
// nVedID. A failed comparison of two lists then shows readable values.
std::string VisitText(const CStatementDraft::Visit& v) {
    return std::to_string(v.nClientID) + "," + std::to_string(v.nItem) + "," + std::to_string(v.nCount) +
           "," + std::to_string(v.nNPP) + "," + std::to_string(v.nVedID);
}

// Builds the tables, directories and clients that a workbook is matched against, and offers the
// steps from a described workbook to its draft. The ids made in SetUp are what the tests expect to
// find in the draft.
class CXMLLoadTest : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        // ASSERT in the base SetUp only leaves that function, so its failure has to be looked for
        // here before the database is used.
        if (HasFatalFailure() || !IsOpen())
            return;
        app.EmptyConfig();
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        // Projects come from the configuration and not from a table. The first title has the id 7,
        // which is the nProject expected of the typical workbook.
        ASSERT_TRUE(config->GetParser()->ParseXML(
            u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
            u"<PrjList><Item ID='7' Title='Основной'/><Item ID='8' Title='Второй'/></PrjList>"
            u"</Language></Configuration>",
            nullptr, FALSE))
            << config->GetErrorString().ToUtf8();
        // Folders and statements share this table: bIsFolder tells them apart, and nGroupID of a
        // statement holds the ROWID of its folder. Counts of stored statements therefore have to
        // ask for bIsFolder=0 once a test has added a folder.
        Run(u"CREATE TABLE dailyreport (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dDate DATE NULL, "
            u"nWorkPlace INT NULL, nWorker1 INT NULL, nWorker2 INT NULL, nWorker3 INT NULL, nProject INT "
            u"NULL, "
            u"cComment VARCHAR(255) NULL, nCrc INT NULL, bIsFolder TINYINT NOT NULL DEFAULT 0, nGroupID INT "
            u"NOT "
            u"NULL DEFAULT 0, nRegionDataID INT NOT NULL DEFAULT 0) ENGINE=InnoDB");
        // cOClientCode holds the code a client had before. The matching of codes falls back on it.
        Run(u"ALTER TABLE clientdata ADD COLUMN cOClientCode VARCHAR(64) NULL, ADD COLUMN dLastVisitDate "
            u"DATE NULL");
        // A table apart from the statements, used to see whether rows written during a folder run
        // survive it. It has to be transactional, or a rollback would leave the rows in place and
        // the check would prove nothing.
        Run(u"CREATE TABLE probe (n INT) ENGINE=InnoDB");
        place = AddDir(u"Пункт & Ко", 0, 0, 0, 0, 1);
        worker = AddDir(u"Иванов", 0, 0, 0, 0, 2);
        worker2 = AddDir(u"Сидорова", 0, 0, 0, 1, 2); // hidden: still found
        syringe = AddDir(u"Шприц <2мл>", 0x10001);
        napkin = AddDir(u"Салфетка", 0x10002);
        // Counted per client, "Проконсультирован" and "Результат +" (with its "-" and "не сказал").
        consult = AddDir(u"ВИЧ", 0x70001, 0x45);
        plainConsult = AddDir(u"Гепатит", 0x70002, 0x0);
        anna = AddClient(u"abc0195m");
        boris = AddClient(u"xyz0280f");
        // Two clients get the same old code on purpose, so that old1 cannot be settled.
        Run(u"UPDATE clientdata SET cOClientCode='old1' WHERE ROWID IN (" + Num(anna) + u"," + Num(boris) +
            u")");
        // The current code of this client and the old code of the next one differ just by case,
        // which makes old2 fit both of them.
        carl = AddClient(u"Old2");
        dora = AddClient(u"new3");
        Run(u"UPDATE clientdata SET cOClientCode='old2' WHERE ROWID=" + Num(dora));
        // Errors left by the preparation would otherwise turn up in the messages of the test
        // itself.
        app.ClearErrors();
    }

    static CString Num(int n) { return CString::FromUtf8(std::to_string(n)); }

    // Takes a described workbook through writing, reading and building, as the result of which the
    // draft is filled and the log holds the messages. The XML is read from memory, so no file has
    // to exist at pszPath; that path is handed on for texts such as the automatic comment. nFolder
    // becomes the group of the draft.
    BOOL Build(const FilledBook& book, CStatementDraft& draft, RecordingLog& log, int nFolder = 0,
               LPCTSTR pszPath = u"Z:\\in\\Report2.xml") {
        const std::string xml = Write(book);
        CExcelXML reader;
        // A fatal ASSERT cannot be used in a function that returns a value, so a reading error is
        // noted here and the building is still tried.
        EXPECT_TRUE(reader.LoadBytes(xml.data(), xml.size())) << Errors();
        CWorkbookStatementBuilder builder(log);
        builder.ReadConsultationNames();
        return builder.Build(reader, pszPath, nFolder, draft);
    }
    // Keeps the order of the draft, so comparing two results also checks the sequence of the rows.
    std::vector<std::string> Visits(const CStatementDraft& draft) {
        std::vector<std::string> out;
        for (const auto& v : draft.visits)
            out.push_back(VisitText(v));
        return out;
    }
    // Looks for a part of a warning, since the builder puts further words around the name it could
    // not match.
    bool Warned(const RecordingLog& log, const std::string& text) {
        return std::any_of(log.warnings.begin(), log.warnings.end(),
                           [&](const std::string& w) { return w.find(text) != std::string::npos; });
    }
    std::string S(int n) { return std::to_string(n); }

    // The workbook most tests start from and then change in one or two places. It mixes good and
    // bad input: blanks around a worker's name, a hidden worker and an unknown one, a material in
    // two columns, an unknown material, and a consultation without an outcome. The numbers in
    // front of the materials are column numbers, and the cells of the rows refer to them.
    FilledBook Typical() {
        FilledBook b;
        b.place = "Пункт & Ко";
        b.worker1 = " Иванов ";
        b.worker2 = "Сидорова";
        b.worker3 = "Петров";
        b.project = "Основной";
        b.comment = "  ";
        b.materials = {{2, "Шприц <2мл>"},     {3, "Шприц <2мл>"}, {4, "ВИЧ:Проконсультирован"},
                       {5, "ВИЧ:Результат +"}, {6, "Неизвестное"}, {7, "ВИЧ:Направлен"},
                       {8, "Гепатит"},         {255, "Салфетка"}};
        // The second row is empty and still takes a number, so the third row is number 3. The
        // first and fourth rows are one client in different case. The last two have a code nobody
        // has and a code two clients had.
        b.rows = {
            {"abc0195m", {{2, "2"}, {3, "3"}, {4, "1"}, {255, "5"}}},
            {"", {}},
            {"xyz0280f", {{2, "2.7"}, {3, "-1"}, {5, "abc"}, {7, "1"}, {8, "3"}}},
            {"ABC0195M", {{5, "1"}}},
            {"zzz", {{2, "1"}}},
            {"old1", {{2, "4"}}},
        };
        return b;
    }

    // Row ids of the directory entries and clients. They are filled by SetUp and stay 0 if it had
    // to stop early.
    int place = 0, worker = 0, worker2 = 0, syringe = 0, napkin = 0, consult = 0, plainConsult = 0;
    int anna = 0, boris = 0, carl = 0, dora = 0;
};

TEST_F(CXMLLoadTest, AWorkbookGivesItsHeaderAndVisitRowsWithWarningsForWhatFoundNoMatch) {
    CStatementDraft draft;
    RecordingLog log;
    // No folder 42 exists in the table, so the builder must pass the number on without looking it
    // up.
    ASSERT_TRUE(Build(Typical(), draft, log, 42));
    EXPECT_EQ(CString(draft.date.Format(u"%Y-%m-%d")).ToUtf8(), "2024-03-05");
    EXPECT_EQ(draft.nWorkPlace, place);
    EXPECT_EQ(draft.nWorker1, worker);
    EXPECT_EQ(draft.nWorker2, worker2);
    // A name that finds no match gives -1 and a warning, and the draft is still built.
    EXPECT_EQ(draft.nWorker3, -1);
    EXPECT_EQ(draft.nProject, 7);
    EXPECT_EQ(draft.sComment.ToUtf8(), "  "); // blanks are a comment
    EXPECT_EQ(draft.nGroupID, 42);
    // Plain columns each give a row (the same material twice); a consultation's outcome columns
    // gather into one row per client with the first row's number; the last column is read.
    const std::vector<std::string> expected = {
        S(anna) + "," + S(syringe) + ",2,1,0",  S(anna) + "," + S(syringe) + ",3,1,0",
        S(anna) + "," + S(consult) + ",68,1,0", S(anna) + "," + S(napkin) + ",5,1,0",
        S(boris) + "," + S(syringe) + ",2,3,0", S(boris) + "," + S(syringe) + ",-1,3,0",
        S(boris) + "," + S(consult) + ",2,3,0", "-1," + S(syringe) + ",1,5,0",
        "-1," + S(syringe) + ",4,6,0",
    };
    EXPECT_EQ(Visits(draft), expected);
    EXPECT_TRUE(Warned(log, "Петров не найден в базе социальных работников")) << log.text;
    EXPECT_TRUE(Warned(log, "Неизвестное не найден в базе материалов")) << log.text;
    EXPECT_TRUE(Warned(log, "Гепатит")) << log.text; // a consultation without an outcome
    EXPECT_TRUE(Warned(log, "zzz не найден в базе клиентов")) << log.text;
    EXPECT_TRUE(Warned(log, "old1")) << log.text; // two clients had it: none is guessed
    // The place was found, so its name may appear in the running text but not among the warnings.
    EXPECT_FALSE(Warned(log, "Пункт")) << log.text;
    EXPECT_NE(log.text.find("--> место работы Пункт & Ко... Ок"), std::string::npos) << log.text;
    EXPECT_NE(log.text.find("--> первый социальный работник Иванов... Ок"), std::string::npos) << log.text;
    // The builder may read the database but has to leave both statement tables empty.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport"), "0");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "0");
}

TEST_F(CXMLLoadTest, ClientCodesAreMatchedCurrentFirstAndOldOnlyWhenOneClientHadIt) {
    // The clients are given as pointers to the fixture's ids, so that null can stand for a code
    // that must stay without a client.
    const struct {
        const char* code;
        int* client; // null: -1
        bool bWarned;
    } cases[] = {
        {"ABC0195M", &anna, false}, // the current code, ignoring case
        {"old2", &carl, false},     // carl's current code beats dora's old one
        {"OLD1", nullptr, true},    // the old code of two clients
        {"none", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        FilledBook b = Typical();
        // One known material in one row gives exactly one visit, so the client of that visit is
        // the whole answer.
        b.rows = {{c.code, {{2, "1"}}}};
        CStatementDraft draft;
        RecordingLog log;
        ASSERT_TRUE(Build(b, draft, log));
        ASSERT_EQ(draft.visits.size(), 1u);
        EXPECT_EQ(draft.visits[0].nClientID, c.client != nullptr ? *c.client : -1);
        // The typical header brings warnings of its own, for instance about the unknown worker, so
        // the search is for the code and not for an empty list.
        EXPECT_EQ(Warned(log, c.code), c.bWarned) << log.text;
    }
    // A code only one client had as its old code takes that client.
    FilledBook b = Typical();
    // These two updates take old2 away from the client that had it as current code. It then
    // remains as the old code of a single client, which is enough for a match.
    Run(u"UPDATE clientdata SET cOClientCode=NULL WHERE ROWID=" + Num(carl));
    Run(u"UPDATE clientdata SET cClientCode='other' WHERE ROWID=" + Num(carl));
    b.rows = {{"old2", {{2, "1"}}}};
    CStatementDraft draft;
    RecordingLog log;
    ASSERT_TRUE(Build(b, draft, log));
    ASSERT_EQ(draft.visits.size(), 1u);
    EXPECT_EQ(draft.visits[0].nClientID, dora);
}

TEST_F(CXMLLoadTest, HeaderGapsGiveWarningsAndAnAutomaticCommentAndNoMarkerNoDraft) {
    FilledBook b = Typical();
    b.date = "";
    b.worker1 = "";
    b.place = "Нигде";
    // Without the comment field the builder writes a comment of its own that names the file. This
    // differs from a field that holds blanks, which is taken over as the comment.
    b.bComment = false;
    CStatementDraft draft;
    RecordingLog log;
    ASSERT_TRUE(Build(b, draft, log, 0, u"Z:\\in\\Report2(t1).xml"));
    EXPECT_NE(draft.date.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(draft.nWorkPlace, -1);
    EXPECT_EQ(draft.nWorker1, -1);
    EXPECT_TRUE(Warned(log, "Поле дата не заполнено")) << log.text;
    EXPECT_TRUE(Warned(log, "Первый социальный работник должен быть заполнен")) << log.text;
    EXPECT_TRUE(Warned(log, "Пункт предоставления не найден в базе")) << log.text;
    // Position 0 means that the comment begins with this text. What follows the date label is not
    // compared.
    EXPECT_EQ(draft.sComment.Find(u"Загружено из файла Z:\\in\\Report2(t1).xml. Дата: "), 0)
        << draft.sComment.ToUtf8();

    // Without its start marker the sheet is not recognised, and Build returns false instead of an
    // empty draft. A new log keeps the warnings of the first build out of this check.
    b.bMarker = false;
    RecordingLog none;
    EXPECT_FALSE(Build(b, draft, none));
    EXPECT_TRUE(Warned(none, "Не найдена сигнатура {HdrStart}")) << none.text;
}

// A folder run through the wizard: one draft per readable file, the broken file told in the run's
// history with the other files' lines, the finished page with its one button, and nothing written.
TEST_F(CXMLLoadTest, AFolderRunOpensOneDraftPerReadableFileAndWritesNothing) {
    Run(u"INSERT INTO dailyreport (bIsFolder,cComment) VALUES (1,'Март')");
    // The id has to be read before the next insert on this connection, which would replace it.
    const int nFolder = std::stoi(Value(u"SELECT LAST_INSERT_ID()"));
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    FilledBook one = Typical();
    FilledBook two = Typical();
    // A single visit with a count of 9 makes the second draft easy to tell from the first, which
    // has nine visits.
    two.rows = {{"xyz0280f", {{2, "9"}}}};
    folder.Write("Report2(a).xml", Write(one));
    // Well begun but never closed, so this file is listed with the others and fails when it is
    // read.
    folder.Write("Report2(b).xml", "<Workbook><Worksheet><Table><Row>");
    folder.Write("Report2(c).xml", Write(two));
    folder.Write("notes.txt", "x");
    std::vector<CString> files = CXMLLoadStartPage::FilesOf(folder.Dir(), TRUE);
    // The listing order is not relied on. After sorting, the files are (a), (b) and (c), which the
    // checks of the history below use by index.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(CXMLLoadStartPage::FilesOf(folder.Path(u"Report2(a).xml"), FALSE).size(), 1u);
    EXPECT_TRUE(CXMLLoadStartPage::FilesOf(folder.Path(u"none.xml"), FALSE).empty());

    std::vector<CStatementDraft> opened;
    // Replaces the step that would open a form for each draft and returns the opener that was set
    // before. The replacement is shared by the whole process and refers to local variables here,
    // so it has to be put back before the test ends.
    auto previous = CXMLLoadProcess::SetDraftOpener([&](const CStatementDraft& d) {
        opened.push_back(d);
        // Whatever else runs on the connection meanwhile stays.
        SQL().Query(u"INSERT INTO probe VALUES (1)");
    });
    CString history, finish;
    // The value -1 means that the script never got as far as reading the state, which would
    // otherwise look like a hidden button or a failed run.
    int bFinishShown = -1, bCancelShown = -1, bBackShown = -1, nResult = -1;
    {
        CXMLLoad wizard(nFolder);
        // The script is queued first and runs inside DoModal. It works the wizard twice with IDOK:
        // the first starts the run from the start page, the second closes the finished page.
        // Everything the checks need is copied out in between, while the windows exist.
        platform::test::ScriptModal(
            platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
                platform::test::RunUntilIdle();
                auto* page = dynamic_cast<CXMLLoadStartPage*>(wizard.GetCurrentPage());
                EXPECT_NE(page, nullptr);
                if (page == nullptr)
                    return 0;
                // The folder mode is set before the path, so that the path is taken as a folder
                // and not as a single file.
                page->SetBatch(TRUE);
                page->GetPathEdit().SetWindowText(folder.Dir());
                platform::test::RunUntilIdle();
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                // The run is carried on by messages, so the queue has to be emptied before its
                // result and history are read.
                platform::test::RunUntilIdle();
                EXPECT_NE(wizard.GetProcessor(), nullptr);
                if (wizard.GetProcessor() != nullptr)
                    history = wizard.GetProcessor()->GetHistory();
                nResult = wizard.GetResult();
                ::GetWindowText(::GetDlgItem(ctx.hwnd, IDOK), finish.GetBuffer(64), 64);
                // GetBuffer hands out raw memory, and the string learns its new length only
                // through this call.
                finish.ReleaseBuffer();
                bFinishShown = ::IsWindowVisible(::GetDlgItem(ctx.hwnd, IDOK)) ? 1 : 0;
                bCancelShown = ::IsWindowVisible(::GetDlgItem(ctx.hwnd, IDCANCEL)) ? 1 : 0;
                bBackShown = ::IsWindowVisible(::GetDlgItem(ctx.hwnd, 5467)) ? 1 : 0;
                ExpectDrawnWindowSound(ctx.hwnd);
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                    ctx.hwnd, (statictest::PictureFolder() / "CXMLLoadFinished.png").string().c_str()));
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                return 0;
            });
        EXPECT_EQ(wizard.DoModal(), IDOK);
    }
    CXMLLoadProcess::SetDraftOpener(previous);
    ASSERT_EQ(opened.size(), 2u) << history.ToUtf8();
    EXPECT_EQ(opened[0].visits.size(), 9u);
    EXPECT_EQ(opened[1].nGroupID, nFolder);
    ASSERT_EQ(opened[1].visits.size(), 1u);
    EXPECT_EQ(opened[1].visits[0].nCount, 9);
    // One unreadable file does not make the whole run a failure: the result is still 1, and the
    // history must not contain the line about errors at the end.
    EXPECT_EQ(nResult, 1);
    EXPECT_EQ(finish.ToUtf8(), "Выполнено");
    EXPECT_EQ(bFinishShown, 1);
    EXPECT_EQ(bCancelShown, 0);
    EXPECT_EQ(bBackShown, 0);
    // The run's lines in order, each file's after its own heading; "Ок" ends the line it answers.
    std::vector<std::string> lines;
    std::string text = history.ToUtf8();
    // Cuts the history at its line ends and drops empty lines. At the last piece the end is held
    // to the text size, so that the step of two moves past it and the loop stops.
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find("\r\n", at), text.size());
        if (end > at)
            lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    // Gives the index of the first line from the given one on that contains the piece, or the
    // number of lines if there is none. Each search below starts where the one before it ended. A
    // missing line therefore makes all the following ones miss too, and a right line in the wrong
    // place is not accepted.
    const auto find = [&](const std::string& piece, size_t from) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(piece) != std::string::npos)
                return i;
        return lines.size();
    };
    // Each file is named in the log as the desktop names it.
    const auto shown = [&](const CString& path) {
        return folder.Native() + "/" + path.Mid(path.ReverseFind(u'\\') + 1).ToUtf8();
    };
    const std::string a = shown(files[0]), b = shown(files[1]), c = shown(files[2]);
    const size_t started = find("Начато выполнение:", 0);
    const size_t first = find("- Анализ файла " + a + "...", started);
    const size_t place = find("--> место работы Пункт & Ко... Ок", first);
    const size_t made = find("Создан документ", place);
    const size_t broken = find("- Анализ файла " + b + "...", made);
    const size_t error = find("(!!!) Ошибка загрузки файла:", broken);
    const size_t third = find("- Анализ файла " + c + "...", error);
    const size_t made2 = find("Создан документ", third);
    const size_t ended = find("Завершено выполнение:", made2);
    EXPECT_LT(started, lines.size()) << text;
    for (size_t at : {first, place, made, broken, error, third, made2, ended})
        EXPECT_LT(at, lines.size()) << text;
    EXPECT_LT(find("На выполнение затрачено:", ended), lines.size()) << text;
    EXPECT_EQ(find("Выполнено с ошибками", 0), lines.size()) << text;
    // Two drafts were opened and each added a row. Both rows are still there, so the run did not
    // roll back work done on the same connection in the meantime.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM probe"), "2");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport WHERE bIsFolder=0"), "0");
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyvisits"), "0");

    testsupport::TempFolder empty;
    ASSERT_TRUE(empty.Make());
    empty.Write("notes.txt", "x");
    EXPECT_TRUE(CXMLLoadStartPage::FilesOf(empty.Dir(), TRUE).empty());
}

// A filled workbook opened and saved again by LibreOffice as an XML spreadsheet (its own writing of
// dates, numbers, gaps and entities) loads into the same statement as the workbook itself.
TEST_F(CXMLLoadTest, AWorkbookSavedAgainByLibreOfficeLoadsIntoTheSameStatement) {
    // Conversion needs the installed program, so on a machine without it the test counts as
    // skipped and not as failed.
    if (!HasLibreOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    FilledBook b = Typical();
    // A visible comment with an ampersand and letters outside ASCII replaces the blanks of the
    // typical workbook, so that the other program has to write both in its own way.
    b.comment = "строка & ещё";
    const std::string xml = Write(b);
    folder.Write("filled.xml", xml);
    ASSERT_TRUE(ConvertWithLibreOffice(folder.Native(), "filled.xml", "xml:MS Excel 2003 XML"));
    const std::string saved = folder.Read("out/filled.xml");
    ASSERT_FALSE(saved.empty());
    // Does the work of Build for text that already exists. Both texts get the same path, so a
    // difference between the drafts can come only from their content.
    const auto build = [&](const std::string& text, CStatementDraft& draft) {
        CExcelXML reader;
        EXPECT_TRUE(reader.LoadBytes(text.data(), text.size())) << Errors();
        RecordingLog log;
        CWorkbookStatementBuilder builder(log);
        builder.ReadConsultationNames();
        return builder.Build(reader, u"Z:\\in\\filled.xml", 0, draft);
    };
    CStatementDraft original, again;
    ASSERT_TRUE(build(xml, original));
    ASSERT_TRUE(build(saved, again)) << saved.substr(saved.find("<Table"), 4000);
    // The date and the comment are compared with fixed values as well, since two drafts that are
    // wrong in the same way would pass a comparison with each other.
    EXPECT_EQ(CString(again.date.Format(u"%Y-%m-%d")).ToUtf8(), "2024-03-05");
    EXPECT_EQ(again.nWorkPlace, original.nWorkPlace);
    EXPECT_EQ(again.nWorker1, original.nWorker1);
    EXPECT_EQ(again.nWorker2, original.nWorker2);
    EXPECT_EQ(again.nProject, original.nProject);
    EXPECT_EQ(again.sComment.ToUtf8(), "строка & ещё");
    // The row numbers are part of this comparison, so the empty second row must still be counted
    // after the other program has written the gap in its own form.
    EXPECT_EQ(Visits(again), Visits(original));
}

// The wizard as the journal's folder command runs it: the start page names the folder, a folder
// without an XML file keeps Next unavailable, one with files lets the run open a draft per file.
TEST_F(CXMLLoadTest, TheStartPageNamesTheFolderAndAcceptsOnlyFilesItCanRead) {
    Run(u"INSERT INTO dailyreport (bIsFolder,cComment) VALUES (1,'Март & апрель')");
    const int nFolder = std::stoi(Value(u"SELECT LAST_INSERT_ID()"));
    testsupport::TempFolder empty, filled;
    ASSERT_TRUE(empty.Make());
    ASSERT_TRUE(filled.Make());
    empty.Write("notes.txt", "x");
    filled.Write("Report2(a).xml", Write(Typical()));
    std::vector<CStatementDraft> opened;
    auto previous = CXMLLoadProcess::SetDraftOpener([&](const CStatementDraft& d) { opened.push_back(d); });
    CString folderText, log;
    int bEmptyValid = -1, bFilledValid = -1, bFileValid = -1;
    {
        CXMLLoad wizard(nFolder);
        platform::test::ScriptModal(
            platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
                platform::test::RunUntilIdle();
                auto* page = dynamic_cast<CXMLLoadStartPage*>(wizard.GetCurrentPage());
                EXPECT_NE(page, nullptr);
                if (page == nullptr)
                    return 0;
                page->GetDlgItemText(IDC_XMLLOAD_FOLDER, folderText);
                // Batch mode has not been set yet, so this path is checked as a single file.
                page->GetPathEdit().SetWindowText(filled.Path(u"Report2(a).xml"));
                bFileValid = page->IsValid(page);
                page->SetBatch(TRUE);
                // The folder exists but holds only a text file, so it is the missing XML file that
                // must make the page invalid.
                page->GetPathEdit().SetWindowText(empty.Dir());
                bEmptyValid = page->IsValid(page);
                // This path also stays in the field for the run that the IDOK below starts, so the
                // valid folder has to come last.
                page->GetPathEdit().SetWindowText(filled.Dir());
                platform::test::RunUntilIdle();
                bFilledValid = page->IsValid(page);
                ExpectDrawnWindowSound(ctx.hwnd);
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                    ctx.hwnd, (statictest::PictureFolder() / "CXMLLoadStartPage.png").string().c_str()));
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                platform::test::RunUntilIdle();
                if (wizard.GetProcessor() != nullptr)
                    log = wizard.GetProcessor()->GetHistory();
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                return 0;
            });
        wizard.DoModal();
    }
    // The opener refers to the local list of drafts and must not outlive it.
    CXMLLoadProcess::SetDraftOpener(previous);
    EXPECT_EQ(folderText.ToUtf8(), "Март & апрель");
    EXPECT_EQ(bFileValid, 1);
    EXPECT_EQ(bEmptyValid, 0);
    EXPECT_EQ(bFilledValid, 1);
    ASSERT_EQ(opened.size(), 1u) << log.ToUtf8();
    EXPECT_EQ(opened[0].nGroupID, nFolder);
    EXPECT_NE(log.Find(u"Создан документ"), -1) << log.ToUtf8();
}

// The draft in the real statement form: the header in its controls, the rows on its visits page,
// nothing stored until OK, then the statement written into the folder with the form's checks.
TEST_F(CXMLLoadTest, TheStatementFormShowsTheDraftAndSavesIt) {
    Run(u"INSERT INTO dailyreport (bIsFolder,cComment) VALUES (1,'Папка')");
    const int folder = std::stoi(Value(u"SELECT LAST_INSERT_ID()"));
    FilledBook b = Typical();
    // The third worker of the typical workbook is not in the directory. Left blank, the header has
    // no name without a match.
    b.worker3 = "";
    b.comment = "из файла";
    b.rows.resize(4); // known clients only: the form refuses a row without one
    CStatementDraft draft;
    RecordingLog log;
    ASSERT_TRUE(Build(b, draft, log, folder));
    // The id -1 stands for a record that does not exist yet, which fits the add mode the form is
    // given below.
    CDXRecordSQL* record = AllocateSQLDXRecord(u"dailyreport", static_cast<ULONG>(-1), FALSE);
    ASSERT_NE(record, nullptr);
    auto* form = new CDDiary;
    // The draft is handed over before the form gets its record and its window, so that it is there
    // when the controls are filled.
    form->SetDraft(draft);
    form->SetDXRecord(record, eaAddRecord, nullptr, FALSE);
    ASSERT_TRUE(
        form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 600), host, 2, nullptr));
    // The form is created directly as a child window, without a frame that would send this
    // message, so the test sends it itself.
    form->SendMessage(WM_INITIALUPDATE);
    platform::test::RunUntilIdle();
    auto* date = dynamic_cast<CDateTimeEditCtrl*>(form->GetDlgItem(IDC_DIARY_DATE));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(CString(date->GetDate().Format(u"%Y-%m-%d")).ToUtf8(), "2024-03-05");
    EXPECT_EQ(dynamic_cast<CxSqlComboList*>(form->GetDlgItem(IDC_DIARY_PLACE))->GetRowID(nullptr), place);
    EXPECT_EQ(dynamic_cast<CxSqlComboList*>(form->GetDlgItem(IDC_DIARY_WORKER1))->GetRowID(nullptr), worker);
    CString comment;
    form->GetDlgItemText(IDC_DIARY_COMMENT, comment);
    EXPECT_EQ(comment.ToUtf8(), "из файла");
    ASSERT_EQ(form->GetTabs().GetItemCount(), 1);
    auto* page = dynamic_cast<CDDiaryVisits*>(form->GetTabs().GetTab(0));
    ASSERT_NE(page, nullptr);
    // anna and boris: one grid row each.
    EXPECT_EQ(page->GetGrid().GetItemCount(), 2);
    // The outcome with the value 4 has a column of its own on the page, although the draft holds
    // it as part of the sum 68.
    EXPECT_GE(page->FindColumn({consult, 4}), 0);
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport WHERE bIsFolder=0"), "0");

    // The first moment at which something may be stored; the count above was still 0. Any value
    // but 1 ends the test here, since there would be no statement id to ask for.
    ASSERT_EQ(form->Apply(), 1) << Errors();
    const CString id = form->GetStatementID();
    EXPECT_EQ(Value(u"SELECT nGroupID FROM dailyreport WHERE ROWID=" + id), std::to_string(folder));
    EXPECT_EQ(Value(u"SELECT cComment FROM dailyreport WHERE ROWID=" + id), "из файла");
    // The outcomes shown in separate columns are put together again on saving: 64 + 4 goes into
    // one row as 68, the same number the draft had.
    EXPECT_EQ(Value(u"SELECT nCount FROM dailyvisits WHERE nReportID=" + id + u" AND nItem=" + Num(consult) +
                    u" AND nClientID=" + Num(anna)),
              "68");
}

} // namespace
