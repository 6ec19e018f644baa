// The import wizard: its start page in single and batch mode (what it accepts, what its summary
// says) and a batch run over good, broken, unsigned and own packages.

#include "dbcore/backup/CSQLImportWizard.h"
#include "dbcore/backup/PackageSignature.h"
#include "platform/win/window/WindowSurface.h"
#include "tandor2/exchange/TandorSQLImportWizardHelper.h"
#include "tests/pelmarlib/controls/StaticTestSupport.h"
#include "tests/tandor2/exchange/ImportPackageTestSupport.h"
#include "tests/support/ControlLayout.h"

#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace importtest;

// Drives the SQL import wizard in two ways over the same packages: through its start page inside a
// scripted modal dialog, and through the worker's Process, whose run log is then read. SetUp makes
// the receiving organisation BBB, the sender AAA and a folder "in" with packages of different
// outcomes. A page test registers its script before DoModal, copies what the page says into
// locals, ends the dialog with IDCANCEL and checks the locals afterwards. A worker test sets
// filename and gencompare before Process, then looks at the log and at the merged rows of region
// 1.
class ImportWizardTest : public ImportFixture {
protected:
    void SetUp() override {
        ImportFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here; without this the inserts would go on over a fixture that is not ready.
        if (!IsOpen() || HasFatalFailure())
            return;
        // ROWID 0 in orginf is the owner of each database: BBB here, AAA on the sender's side. AAA
        // has no row in the live database, which is why the summaries call it a new organisation.
        Live("INSERT INTO orginf (ROWID, cOrgID, cOrgName) VALUES (0, 'BBB', 'Своя')");
        Sender("INSERT INTO orginf (ROWID, cOrgID, cOrgName) VALUES (0, 'AAA', 'Отправитель')");
        // The one client whose arrival shows that a merge took place. Its ROWID 10 reappears in
        // the live code AB12`1.10, beside the region number 1 by which the rows are selected.
        Sender("INSERT INTO clientdata (ROWID, cClientCode, nRegionDataID) VALUES (10, 'AB12', 0)");
        std::filesystem::create_directories(m_native + "/in");
        CString error;
        ASSERT_TRUE(m_key.Load(m_native + "/mine.key", TRUE, error)) << error.ToUtf8();
        // A: signed by the key B trusts for it. Broken: cut. Unsigned. Own: B's own code.
        m_good = Package("in\\good.upz2", "AAA");
        ASSERT_TRUE(SignPackageFile(m_good, m_key));
        // Ties the public key, in hex, to the code AAA. With this row present AAA's signed
        // packages merge without a question and its unsigned ones are refused; the first-package
        // test deletes it to get the question back.
        Live("INSERT INTO dbsettings (cVariable, cValue) VALUES ('" +
             CSQLImportWizardProcessor::TrustedKeyVariable(u"AAA").ToUtf8() + "', '" +
             ToHex(m_key.GetPublicKey()) + "')");
        // Not signed, and cut to the first half of its bytes; the reason expected for it is the
        // damage, not the absent signature.
        const CString broken = Package("in\\broken.upz2", "AAA");
        std::string bytes;
        ASSERT_TRUE(ReadNative(broken, bytes));
        ASSERT_TRUE(WriteNative(broken, bytes.substr(0, bytes.size() / 2)));
        Package("in\\unsigned.upz2", "AAA");
        // Signed like the good package, so the ground for refusing it is the sender code, which
        // equals the live database's own BBB.
        const CString own = Package("in\\own.upz2", "BBB");
        ASSERT_TRUE(SignPackageFile(own, m_key));
        // The text form is never taken in batch mode.
        Package("in\\other.upz2.xml", "AAA", true);
    }
    // Writes a package of three sender tables as they stand at the moment of the call, so a change
    // to the sender's rows must come first to be carried. It does not sign. The returned path is
    // in the wizard's form; Native turns it into one for system calls.
    CString Package(const char* name, const std::string& code, bool bXML = false) {
        return WritePackage(name, PackageHeader(code), SenderTables({"orginf", "clientdata", "dbsettings"}),
                            bXML);
    }

    CExchangeKey m_key;
    CString m_good;
};

// Process runs here without the dialog being shown. One package of the four merges, yet the result
// is 0, because a skipped file makes the whole run count as failed.
TEST_F(ImportWizardTest, ABatchMergesTheGoodPackagesAndReportsTheOthers) {
    CTandorSQLImportWizard_Helper hooks;
    CSQLImportWizard wizard(&hooks);
    wizard.OnInitPages();
    CSQLImportWizardProcessor* pWorker = wizard.GetWorker();
    ASSERT_NE(pWorker, nullptr);
    wizard.SetVar(u"filename", Path(u"in") + u"\\*.upz2");
    wizard.SetVar(u"gencompare", u"0");
    // Nothing is asked in batch mode.
    int nAsked = 0;
    // A box would be answered and counted instead of blocking the run, so the test can end and
    // fail on the count.
    platform::test::ScriptModal(platform::test::kModalMessageBox, [&](platform::test::ModalContext&) {
        ++nAsked;
        return INT_PTR(IDYES);
    });
    EXPECT_EQ(pWorker->Process(), 0);
    platform::test::ClearModalScripts();
    EXPECT_EQ(nAsked, 0);
    const std::string log = pWorker->GetRunLog().ToUtf8();
    const size_t summary = log.rfind("===============================");
    ASSERT_NE(summary, std::string::npos) << log;
    // Compared up to the end of the log, so an extra or missing line fails too. The files come in
    // name order: broken, good, own, unsigned.
    EXPECT_EQ(log.substr(summary), "===============================\r\n"
                                   "(!) Файл пропущен: broken.upz2\r\n"
                                   "Загружен файл good.upz2\r\n"
                                   "(!) Файл пропущен: own.upz2\r\n"
                                   "(!) Файл пропущен: unsigned.upz2\r\n")
        << log;
    // AAA's key is trusted: its unsigned package is refused for that, not merely skipped.
    EXPECT_NE(log.find("Пакеты организации AAA подписываются ее ключом, а этот пакет не подписан"),
              std::string::npos)
        << log;
    // The row itself does not tell which package brought it, since unsigned.upz2 holds the same
    // client; the log above settles that.
    EXPECT_EQ(Rows("SELECT cClientCode FROM clientdata WHERE nRegionDataID=1"),
              std::vector<std::string>{"AB12`1.10"});
    EXPECT_EQ(wizard.GetVar(u"filename", u""), Path(u"in") + u"\\*.upz2");
}

// The run's result is what the merges gave, whatever the translation makes of the summary's lines.
TEST_F(ImportWizardTest, ABatchsResultDoesNotDependOnTheTranslatedLines) {
    // The markers change places: the loaded line now starts with the (!) of a skipped one, and the
    // skipped line has none. A result worked out by searching the summary for (!) would give 0 for
    // good.upz2 and 1 for broken.upz2.
    app.MapString(u"(!) Файл пропущен: {name}", u"Skipped: {name}");
    app.MapString(u"Загружен файл {name}", u"(!) loaded {name}");
    const struct {
        const char* keep; // the only package left in the folder
        int result;
        const char* line;
    } cases[] = {{"good.upz2", 1, "(!) loaded good.upz2"}, {"broken.upz2", 0, "Skipped: broken.upz2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        const std::string folder = m_native + "/" + c.keep + ".only";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(m_native + "/in/" + c.keep, folder + "/" + c.keep);
        CTandorSQLImportWizard_Helper hooks;
        CSQLImportWizard wizard(&hooks);
        wizard.OnInitPages();
        CSQLImportWizardProcessor* pWorker = wizard.GetWorker();
        ASSERT_NE(pWorker, nullptr);
        wizard.SetVar(u"filename", Path(CString::FromUtf8(std::string(c.keep) + ".only")) + u"\\*.upz2");
        wizard.SetVar(u"gencompare", u"0");
        EXPECT_EQ(pWorker->Process(), c.result);
        const std::string log = pWorker->GetRunLog().ToUtf8();
        EXPECT_NE(log.find(std::string("===============================\r\n") + c.line + "\r\n"),
                  std::string::npos)
            << log;
    }
}

TEST_F(ImportWizardTest, TheStartPageAcceptsPackagesAndListsABatch) {
    CTandorSQLImportWizard_Helper hooks;
    CSQLImportWizard wizard(&hooks);
    CString single, own, batch, compare;
    // The start value -1 is neither answer of IsValid, so a script that never reached the page
    // fails the checks below instead of passing as 0.
    int bSingle = -1, bOwn = -1, bBatch = -1, bEmpty = -1;
    bool bScrolls = false;
    CString title;
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            // Lets the messages waiting in the queue run, so that the page exists and has taken in
            // a new path before it is asked. The same call follows each change of the path.
            platform::test::RunUntilIdle();
            auto* pPage = dynamic_cast<CSQLImportStartPage*>(wizard.GetCurrentPage());
            EXPECT_NE(pPage, nullptr);
            if (pPage != nullptr) {
                pPage->GetPathEdit().SetWindowText(m_good);
                platform::test::RunUntilIdle();
                bSingle = pPage->IsValid(pPage);
                single = pPage->OnGetSummary(pPage);
                // With the comparison line the summary is longer than its place: it scrolls, so the
                // organisation's line at its end stays in reach.
                pPage->CheckDlgButton(IDC_IMPORT_COMPARE, BST_CHECKED);
                // Going to another file and back makes the page take up m_good anew, now with the
                // comparison box checked.
                pPage->GetPathEdit().SetWindowText(Path(u"in\\own.upz2"));
                platform::test::RunUntilIdle();
                pPage->GetPathEdit().SetWindowText(m_good);
                platform::test::RunUntilIdle();
                auto* pSummary = dynamic_cast<CHTMLStatic*>(pPage->GetDlgItem(IDC_RESTORE_SUMMARY));
                bScrolls = pSummary != nullptr && (pSummary->GetShownScrollBars() & kHTMLScrollVert) != 0;
                pPage->CheckDlgButton(IDC_IMPORT_COMPARE, BST_UNCHECKED);
                pPage->GetPathEdit().SetWindowText(Path(u"in\\own.upz2"));
                platform::test::RunUntilIdle();
                bOwn = pPage->IsValid(pPage);
                own = pPage->OnGetSummary(pPage);
                pPage->CheckDlgButton(IDC_IMPORT_COMPARE, BST_CHECKED);
                pPage->SetBatch(TRUE);
                pPage->GetPathEdit().SetWindowText(Path(u"in") + u"\\");
                platform::test::RunUntilIdle();
                bBatch = pPage->IsValid(pPage);
                batch = pPage->OnGetSummary(pPage);
                compare = wizard.GetVar(u"gencompare", u"");
                ExpectDrawnWindowSound(ctx.hwnd);
                EXPECT_TRUE(platform::SaveTopLevelWindowPng(
                    ctx.hwnd, (statictest::PictureFolder() / "CSQLImportStartPage.png").string().c_str()));
                pPage->GetPathEdit().SetWindowText(Path(u"nothing"));
                platform::test::RunUntilIdle();
                bEmpty = pPage->IsValid(pPage);
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
    wizard.DoModal();
    title = wizard.GetWizardTitle();
    EXPECT_EQ(title, CString(u"Загрузка обновления"));
    EXPECT_EQ(bSingle, 1);
    EXPECT_NE(single.Find(u"Организация: <b>"), -1) << single.ToUtf8();
    EXPECT_NE(single.Find(u"Новая организация: AAA"), -1) << single.ToUtf8();
    EXPECT_TRUE(bScrolls);
    EXPECT_EQ(bOwn, 0);
    EXPECT_NE(own.Find(u"Файл не поддерживается"), -1) << own.ToUtf8();
    // One acceptable file makes the batch valid, though three of the four are skipped; with none
    // acceptable the answer is 0, as the test of the refused files shows.
    EXPECT_EQ(bBatch, 1);
    // Refusals of two kinds are told apart: broken and own get one line and nothing more, while
    // unsigned was read far enough to give its sender and date lines too. The files stand in name
    // order, and other.upz2.xml is absent.
    EXPECT_EQ(
        batch,
        CString(
            u"<font color=red>Пропущен broken.upz2: Файл испорчен или это не пакет обмена данными</font>\r\n"
            u"Файла <b>good.upz2</b> будет загружен\r\n"
            u" - Организация: <b><font color=red>Новая организация: AAA</font></b>\r\n"
            u" - Дата создания: <b>Архив не содержит дату создания</b>\r\n"
            u" - Пакет подписан ключом организации AAA\r\n"
            u"<font color=red>Пропущен own.upz2: Это пакет вашей организации (BBB): он не "
            u"загружается</font>\r\n"
            u"<font color=red>Пропущен unsigned.upz2: отправитель не подтвержден</font>\r\n"
            u" - Организация: <b><font color=red>Новая организация: AAA</font></b>\r\n"
            u" - Дата создания: <b>Архив не содержит дату создания</b>\r\n"
            u" - Пакет <font color=red>не подписан, а пакеты организации AAA подписываются ее ключом: он "
            u"будет "
            u"отклонен</font>"))
        << batch.ToUtf8();
    EXPECT_EQ(compare, CString(u"1"));
    EXPECT_EQ(bEmpty, 0);
}

// A batch's summary says of each file whom it is from, when it was made and what the checks will do,
// counting what the batch merges before it: a package of a sender older than one merged before is
// skipped, by the run too, and the later package's rows stay.
TEST_F(ImportWizardTest, TheBatchSummaryNamesEachPackagesSenderDateAndChecksAsTheRunDoes) {
    std::filesystem::create_directories(m_native + "/dated");
    // The client code is changed before the package is written, as the tables are taken from the
    // sender's current rows. The packages thus carry ROWID 10 under three different codes, and the
    // surviving code tells which merge came last.
    auto dated = [&](const char* name, const char* date, const char* client) {
        Sender(std::string("UPDATE clientdata SET cClientCode='") + client + "' WHERE ROWID=10");
        Header header = PackageHeader("AAA");
        header.push_back({"Date", date});
        const CString path = WritePackage(name, header, SenderTables({"orginf", "clientdata", "dbsettings"}));
        EXPECT_TRUE(SignPackageFile(path, m_key));
    };
    // The one made at 21:29 sorts first; the one made at 21:12 after it.
    dated("dated\\a-late.upz2", "2026-12-25 21:29:00", "LATE");
    dated("dated\\b-early.upz2", "2026-12-25 21:12:00", "EARLY");
    // 21:40 is later than the 21:29 merged first, so this package goes in although the one before
    // it was skipped.
    dated("dated\\c-later.upz2", "2026-12-25 21:40:00", "LATER");
    CTandorSQLImportWizard_Helper hooks;
    CSQLImportWizard wizard(&hooks);
    CString batch;
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::RunUntilIdle();
            if (auto* pPage = dynamic_cast<CSQLImportStartPage*>(wizard.GetCurrentPage())) {
                pPage->SetBatch(TRUE);
                pPage->GetPathEdit().SetWindowText(Path(u"dated"));
                platform::test::RunUntilIdle();
                batch = pPage->OnGetSummary(pPage);
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
    wizard.DoModal();
    platform::test::ClearModalScripts();
    // AAA is called new for all three files, c-later included: the preview counts the dates of
    // earlier files in the batch but merges nothing, so the live database still lacks AAA.
    const CString sender = u" - Организация: <b><font color=red>Новая организация: AAA</font></b>\r\n";
    const CString key = u" - Пакет подписан ключом организации AAA";
    // b-early has both a skip line and its full details, the last of which names the date it lost
    // to, 21:29:00.
    EXPECT_EQ(batch,
              CString(u"Файла <b>a-late.upz2</b> будет загружен\r\n") + sender +
                  u" - Дата создания: <b>2026-12-25 21:29:00</b>\r\n" + key +
                  u"\r\n<font color=red>Пропущен b-early.upz2: создан раньше уже загруженного "
                  u"пакета</font>\r\n" +
                  sender + u" - Дата создания: <b>2026-12-25 21:12:00</b>\r\n" + key +
                  u"\r\n - <font color=red>Пакет создан раньше уже загруженного пакета этой организации "
                  u"(созданного 2026-12-25 21:29:00): при пакетной загрузке он пропускается</font>\r\n"
                  u"Файла <b>c-later.upz2</b> будет загружен\r\n" +
                  sender + u" - Дата создания: <b>2026-12-25 21:40:00</b>\r\n" + key)
        << batch.ToUtf8();

    // The run skips the same file, with the line that names both dates.
    CSQLImportWizard runner(&hooks);
    // A second wizard does the run. That a-late loads also shows that the preview stored nothing:
    // with 21:40 on record as merged, its 21:29 would count as older.
    runner.OnInitPages();
    CSQLImportWizardProcessor* pWorker = runner.GetWorker();
    ASSERT_NE(pWorker, nullptr);
    runner.SetVar(u"filename", Path(u"dated") + u"\\*.upz2");
    runner.SetVar(u"gencompare", u"0");
    EXPECT_EQ(pWorker->Process(), 0);
    const std::string log = pWorker->GetRunLog().ToUtf8();
    EXPECT_NE(log.find("Загружен файл a-late.upz2\r\n(!) Файл пропущен: b-early.upz2\r\nЗагружен файл "
                       "c-later.upz2"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("Пакет создан раньше уже загруженного пакета организации AAA: этот пакет создан "
                 "2026-12-25 21:12:00, загруженный создан 2026-12-25 21:29:00: при пакетной загрузке он "
                 "пропускается"),
        std::string::npos)
        << log;
    // The three packages bring the same sender row, so one row remains and it holds the code of
    // the last merge.
    EXPECT_EQ(Rows("SELECT cClientCode FROM clientdata WHERE nRegionDataID=1"),
              std::vector<std::string>{"LATER`1.10"});
}

// Each file the start page refuses says why, in the words the run logs for it: alone (after "Файл
// не поддерживается") and as its line of a batch.
TEST_F(ImportWizardTest, EachRefusedFileSaysWhyOnTheStartPageAsTheRunDoes) {
    const std::string folder = m_native + "/refused";
    std::filesystem::create_directories(folder);
    // Opening a FIFO for reading waits until something opens it for writing, which nothing here
    // does; a check that opened the file first would hang the test.
    ASSERT_EQ(::mkfifo((folder + "/fifo.upz2").c_str(), 0600), 0);
    // Read through the link, /dev/zero never ends; the refusal has to come from the type of the
    // link's target, before its content is read.
    std::filesystem::create_symlink("/dev/zero", folder + "/zero.upz2");
    const CString hole = Package("refused\\hole.upz2", "AAA");
    ASSERT_TRUE(SignPackageFile(hole, m_key));
    // Lengthens the signed package to one byte over the limit. Where the file system keeps sparse
    // files, the full size is reported without the zeros being written out, so the test needs
    // little disk space.
    ASSERT_EQ(::truncate(Native(hole).c_str(), off_t(CPackageCopy::kMaxPackageBytes + 1)), 0);
    std::filesystem::copy_file(m_native + "/in/broken.upz2", folder + "/broken.upz2");
    std::filesystem::copy_file(m_native + "/in/own.upz2", folder + "/own.upz2");
    Header backup = PackageHeader("AAA");
    // Overwrites the first header entry, so this relies on PackageHeader putting DataType there.
    backup[0] = {"DataType", "Backup"};
    WritePackage("refused\\backup.upz2", backup, SenderTables({"orginf"}));
    WritePackage("refused\\nocode.upz2", PackageHeader(""), SenderTables({"orginf"}));
    const std::string special = "Файл испорчен или это не пакет обмена данными: это не обычный файл";
    // The order is by file name, as the batch summary lists them; the expected text further down
    // is joined in this order, so a new case must go into its sorted place.
    const struct {
        const char* name;
        std::string reason;
    } cases[] = {
        {"backup.upz2", "Файл не является пакетом обмена данными"},
        {"broken.upz2", "Файл испорчен или это не пакет обмена данными"},
        {"fifo.upz2", special},
        {"hole.upz2",
         "Файл испорчен или это не пакет обмена данными: он больше, чем может быть пакет, или чем "
         "есть места во временной папке"},
        {"nocode.upz2", "В пакете не указан код организации"},
        {"own.upz2", "Это пакет вашей организации (BBB): он не загружается"},
        {"zero.upz2", special},
    };
    CTandorSQLImportWizard_Helper hooks;
    CSQLImportWizard wizard(&hooks);
    std::vector<CString> singles;
    CString batch;
    platform::test::ScriptModal(platform::test::kModalDialog,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    platform::test::RunUntilIdle();
                                    auto* pPage = dynamic_cast<CSQLImportStartPage*>(wizard.GetCurrentPage());
                                    EXPECT_NE(pPage, nullptr);
                                    if (pPage != nullptr) {
                                        for (const auto& c : cases) {
                                            pPage->GetPathEdit().SetWindowText(
                                                Path(CString(u"refused\\") + CString::FromUtf8(c.name)));
                                            platform::test::RunUntilIdle();
                                            EXPECT_EQ(pPage->IsValid(pPage), 0) << c.name;
                                            singles.push_back(pPage->OnGetSummary(pPage));
                                        }
                                        pPage->SetBatch(TRUE);
                                        pPage->GetPathEdit().SetWindowText(Path(u"refused"));
                                        platform::test::RunUntilIdle();
                                        EXPECT_EQ(pPage->IsValid(pPage), 0);
                                        batch = pPage->OnGetSummary(pPage);
                                    }
                                    ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
                                    return 0;
                                });
    wizard.DoModal();
    // The loop below indexes singles by case, so a script that did not reach the page has to stop
    // the test here.
    ASSERT_EQ(singles.size(), std::size(cases));
    std::string lines;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The closing tag is part of the search because one reason can begin another: broken's
        // text is the start of the text for fifo, hole and zero. The newline in the log search
        // below does the same.
        EXPECT_NE(singles[i].ToUtf8().find("Файл не поддерживается<br><font color=red>" + cases[i].reason +
                                           "</font>"),
                  std::string::npos)
            << singles[i].ToUtf8();
        lines += std::string(i != 0 ? "\r\n" : "") + "<font color=red>Пропущен " + cases[i].name + ": " +
                 cases[i].reason + "</font>";
    }
    EXPECT_EQ(batch.ToUtf8(), lines);
    // The run of the batch logs the same reasons, each with its file, and waits for none of the
    // special files.
    CSQLImportWizardProcessor* pWorker = wizard.GetWorker();
    ASSERT_NE(pWorker, nullptr);
    wizard.SetVar(u"filename", Path(u"refused") + u"\\*.upz2");
    wizard.SetVar(u"gencompare", u"0");
    EXPECT_EQ(pWorker->Process(), 0);
    const std::string log = pWorker->GetRunLog().ToUtf8();
    for (const auto& c : cases)
        EXPECT_NE(log.find(std::string("(!!!) ") + c.name + ": " + c.reason + "\n"), std::string::npos)
            << c.name << "\n"
            << log;
}

// A first package through the wizard's own run ("Далее", "Выполнить"): the original is cut while
// its fingerprint question is open (a shared exchange folder) and the focus comes back to the start
// page; after "Да" the private copy that was asked about is read again and merged.
TEST_F(ImportWizardTest, AFirstPackageMergesTheCopyAskedAboutWhenTheOriginalIsCutDuringTheQuestion) {
    // Without this the stored key would match and no question would come up.
    Live("DELETE FROM dbsettings WHERE cVariable='" +
         CSQLImportWizardProcessor::TrustedKeyVariable(u"AAA").ToUtf8() + "'");
    std::filesystem::create_directories(m_native + "/first");
    const CString first = Package("first\\aaa.upz2", "AAA");
    ASSERT_TRUE(SignPackageFile(first, m_key));
    std::string bytes;
    ASSERT_TRUE(ReadNative(first, bytes));
    CTandorSQLImportWizard_Helper hooks;
    CSQLImportWizard wizard(&hooks);
    int nResult = -1, nAsked = 0;
    platform::test::ScriptModal(
        platform::test::kModalDialog, [&](platform::test::ModalContext& ctx) -> INT_PTR {
            platform::test::RunUntilIdle();
            auto* pPage = dynamic_cast<CSQLImportStartPage*>(wizard.GetCurrentPage());
            EXPECT_NE(pPage, nullptr);
            if (pPage != nullptr) {
                pPage->GetPathEdit().SetWindowText(first);
                platform::test::RunUntilIdle();
                EXPECT_EQ(pPage->IsValid(pPage), 1);
                wizard.SetVar(u"gencompare", u"0");
                // Registered from inside the dialog's script, before the buttons are pressed. It
                // uses pPage and bytes by reference, which holds because the box opens while the
                // outer script is still running.
                platform::test::ScriptModal(
                    platform::test::kModalMessageBox, [&](platform::test::ModalContext& box) -> INT_PTR {
                        ++nAsked;
                        EXPECT_NE(CString(box.text).Find(u"Это первый пакет"), -1);
                        // From here the path the user picked leads to a damaged package; a run
                        // that read it again would log the damage and not merge.
                        EXPECT_TRUE(WriteNative(first, bytes.substr(0, bytes.size() / 2)));
                        pPage->SetFocus();
                        platform::test::RunUntilIdle();
                        return INT_PTR(IDYES);
                    });
                // "Далее" to the summary, then "Выполнить".
                for (int i = 0; i < 2 && !wizard.IsRunning() && nAsked == 0; ++i) {
                    ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
                    platform::test::RunUntilIdle();
                }
                nResult = wizard.GetResult();
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            return 0;
        });
    wizard.DoModal();
    platform::test::ClearModalScripts();
    EXPECT_EQ(nAsked, 1);
    const std::string log = wizard.GetWorker()->GetRunLog().ToUtf8();
    EXPECT_EQ(nResult, 1) << log;
    // Together with the merged row this shows that the cut original was not what the run read.
    EXPECT_EQ(log.find("Файл испорчен"), std::string::npos) << log;
    EXPECT_EQ(Rows("SELECT cClientCode FROM clientdata WHERE nRegionDataID=1"),
              std::vector<std::string>{"AB12`1.10"});
}

} // namespace
