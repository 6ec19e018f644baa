// The working period and period closing: the date check against a stored, signed period, the
// closing codes against codes folded here with zlib's CRC-32, the code dialog and the wizard.

#include "tandor2/orgs/CClosePeriodDialog.h"
#include "tandor2/orgs/CClosePeriodWizard.h"
#include "tandor2/orgs/WorkPeriod.h"
#include "tandor2/database/StatementChecksum.h"

#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/core/FolderMacros.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "pelmarlib/resources/WizardDialogs.h"
#include "platform/base/fs/ShellFolders.h"
#include "platform/base/profile/ProfileStore.h"
#include "platform/base/sys/Clock.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/support/TempFolder.h"
#include "tests/tandor2/database/StatementTablesFixture.h"
#include "tests/support/ControlLayout.h"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using platform::test::kModalDialog;
using platform::test::kModalMessageBox;
using platform::test::ModalContext;
using platform::test::ScriptModal;

// The machine's and the user's folders inside the test's own.
class TestFolders : public CFolderMacroSource {
public:
    // Base of both folder paths below, so SetUp fills it before this object is installed as the
    // macro source.
    CString root;
    CString GetShellFolder(int nFolder) override {
        // Only CSIDL_COMMON_APPDATA maps to the common folder. Every other folder number lands in
        // the user one, so the two kinds of settings stay apart and both stay under root.
        return nFolder == CSIDL_COMMON_APPDATA ? root + u"\\common" : root + u"\\user";
    }
    CString GetAppString(UINT nIndex) override {
        // Index 0 and index 2 carry text; any other index gives an empty string.
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
};

CxOleDateTime Day(int y, int m, int d) {
    return CxOleDateTime(y, m, d, 0, 0, 0);
}

// The code a head organisation must give: the checksums chained from the seed 0xFFFFFFFF, then
// the day, the owner and the application name.
CString ExpectedCode(const std::vector<int32_t>& checksums, const char* day, const CString& owner,
                     const CString& app) {
    // zlib inverts the register it is given: each step's seed is the complement of the result before.
    uLong crc = 0xFFFFFFFFul;
    // Each checksum is a CRC step of its own, and its finished result seeds the next step. That
    // differs from one CRC over all the bytes joined together, so the steps can't be merged into a
    // single call.
    for (int32_t c : checksums) {
        const auto u = static_cast<uint32_t>(c);
        // The four bytes go lowest first, whatever the machine's byte order: -17 is 0xFFFFFFEF and
        // is folded as EF FF FF FF.
        const unsigned char bytes[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                        static_cast<unsigned char>(u >> 16),
                                        static_cast<unsigned char>(u >> 24)};
        crc = crc32(crc ^ 0xFFFFFFFFul, bytes, 4);
    }
    // For 2024-04-01, Фонд and Tandor2 the text is "2024-04-01|Фонд|Tandor2", 23 characters.
    const CString text = CString::FromUtf8(day) + u"|" + owner + u"|" + app;
    // The text is folded as two-byte characters without the terminator, so those 23 characters
    // give 46 bytes. Folding its UTF-8 form would give another code.
    crc = crc32(crc ^ 0xFFFFFFFFul, reinterpret_cast<const Bytef*>(text.GetString()),
                static_cast<uInt>(text.GetLength() * 2));
    std::string d(day);
    // The day must come as yyyy-mm-dd, since its parts are cut out by position: 2024-04-01 becomes
    // "A-2024-0401-" followed by the CRC as an unsigned decimal without leading zeros.
    return CString::FromUtf8("A-" + d.substr(0, 4) + "-" + d.substr(5, 2) + d.substr(8, 2) + "-" +
                             std::to_string(static_cast<uint32_t>(crc)));
}

// Gives each test an open database with an orginf table, a stopped clock, a temporary settings
// folder and a configuration with known owner, application name and period length. The tests
// change these freely, so whatever reaches beyond the fixture object must be undone in TearDown.
class WorkPeriodTest : public StatementTablesFixture {
protected:
    // The signing key is removed from the environment first, so a key set on the machine that runs
    // the tests can't change the signatures they compare.
    void SetUp() override {
        ::unsetenv("TANDOR2_SIGN_KEY");
        StatementTablesFixture::SetUp();
        // Without a database the rest is left out and config stays null. TearDown still runs after
        // this, so it must cope with a setup that stopped halfway.
        if (!IsOpen() || HasFatalFailure())
            return;
        platform::test::SetTestMode(true);
        // Every period of the cases lies before this day.
        SYSTEMTIME now{};
        // Saturday 15 February 2025, 10:00. Moving it back into 2024 would turn some of the dates
        // expected to be editable into future dates, which are refused.
        now.wYear = 2025;
        now.wMonth = 2;
        now.wDay = 15;
        now.wHour = 10;
        platform::UseManualClock(now);
        ASSERT_TRUE(profile.Make());
        platform::UseProfileStoreFolder(profile.Native());
        // The root has to be set before the source is installed, because every folder path is
        // built from it at the time of asking.
        folders.root = profile.Dir();
        pelmar_detail::SetFolderMacroSource(&folders);
        app.SetRegistryKey(u"Pelmar");
        app.EmptyConfig();
        config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_NE(config, nullptr);
        // The length of a period in months: with 3, a period that starts on 2024-04-01 ends on
        // 2024-06-30. Individual cases overwrite it.
        config->m_Periods.ClosePeriod = 3;
        // Owner and application name are folded into every closing code, so the ExpectedCode calls
        // must pass these same two texts.
        config->m_SCOwner = u"Фонд";
        config->m_AppName = u"Tandor2";
        Run(u"CREATE TABLE orginf (ROWID INT NOT NULL PRIMARY KEY, cOrgID VARCHAR(64) NOT NULL, cOrgName "
            u"VARCHAR(254) NOT NULL, cCloseCode VARCHAR(128) NOT NULL DEFAULT '') ENGINE=InnoDB");
        // Row 0 is the own organisation, the others are subordinates. The recognisable old codes
        // let a test tell a row that was left alone from one that was written.
        Run(u"INSERT INTO orginf (ROWID,cOrgID,cOrgName,cCloseCode) VALUES (0,'HEAD','Головная','old0'),"
            u"(5,'SUB-5','Филиал пять','old5'),(7,'SUB-7','Филиал семь','old7')");
    }
    // Undoes the process-wide settings. The macro source must be detached here, because it points
    // at the folders member, which is destroyed with the fixture soon afterwards.
    void TearDown() override {
        ::unsetenv("TANDOR2_SIGN_KEY");
        platform::test::ClearModalScripts();
        pelmar_detail::SetFolderMacroSource(nullptr);
        platform::ResetProfileStore();
        StatementTablesFixture::TearDown();
    }
    // Stores the period as an accepted code does.
    void StorePeriod(LPCTSTR pszDigits) {
        // The signature comes back through the second argument and depends on the key in the
        // environment at that moment. Callers can therefore sign with a foreign key by setting
        // TANDOR2_SIGN_KEY around this call.
        CString sign;
        GetWorkPeriodStart(pszDigits, &sign);
        app.WriteAllUsersString(u"Key", u"SCPeriodSign", sign);
        app.WriteAllUsersString(u"Key", u"SCPeriod", pszDigits);
    }
    std::string Errors() { return app.GetErrorMessage(TRUE).ToUtf8(); }
    // Pictures go to the folder named by PELMAR_TEST_OUTPUT, or to test-output under the current
    // directory when it is not set. Missing parent folders are created too.
    static std::string PictureDir() {
        const char* dir = std::getenv("PELMAR_TEST_OUTPUT");
        const std::filesystem::path out(dir != nullptr ? dir : "test-output");
        std::filesystem::create_directories(out);
        return out.string();
    }
    // Statements of the own organisation (1, 2, 4) and of organisation 5 (3, 5), one after the day.
    void SeedStatements() {
        // The rows are chosen to expose a wrong selection or order. Statement 3 is dated after
        // statement 5, so ROWID order gives -17, 123456 and date order would give the reverse. Row
        // 6 is a folder with a checksum of its own, which would alter the code if it were folded.
        // Statement 4 lies exactly on 2024-04-01, the first day no longer folded for that date.
        Run(u"INSERT INTO dailyreport (ROWID,dDate,nWorkPlace,nWorker1,nRegionDataID,bIsFolder,nCrc) VALUES "
            u"(1,'2024-03-01',1,2,0,0,NULL),(2,'2024-03-31',1,2,0,0,NULL),(3,'2024-02-10',9,9,5,0,-17),"
            u"(4,'2024-04-01',1,2,0,0,NULL),(5,'2024-01-05',9,8,5,0,123456),(6,'2024-01-01',0,0,5,1,77)");
        // Visits count towards a statement's checksum, so changing one of these later changes the
        // closing code once the checksums are computed again.
        Run(u"INSERT INTO dailyvisits (nReportID,nClientID,nItem,nCount,NPP) VALUES "
            u"(1,10,4,1,1),(2,11,4,2,1)");
    }

    testsupport::TempFolder profile;
    TestFolders folders;
    xConfiguration* config = nullptr;
};

TEST_F(WorkPeriodTest, DatesAreEditableOnlyInsideTheSignedPeriod) {
    // How the stored period came about: none has neither digits nor signature, signedOwn has a
    // matching pair, handEdited has digits changed after signing, and otherKey has a signature
    // made under a different key.
    enum Store { none, signedOwn, handEdited, otherKey };
    struct Case {
        // Here -1 means no limit, 0 refuses every date, and a positive number is the length
        // counted from the stored first day.
        int months;
        Store store;
        CxOleDateTime date;
        bool expected;
        const char* error; // part of the collected message, or "" for none
    };
    // Taken from the current time, so it stays one day in the future wherever the clock is set.
    const CxOleDateTime tomorrow = CxOleDateTime(COleDateTime::GetCurrentTime()).Add(1, 0, 0);
    CxOleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // The stored period starts on 2024-04-01 wherever there is one, so the edges follow from the
    // month count: one month ends on 30 April, three months on 30 June. The day on each side of an
    // edge is tried.
    const Case cases[] = {
        {-1, none, Day(2001, 5, 5), true, ""}, // no limit, even without a period
        {-1, signedOwn, tomorrow, false, ""},  // never a future date
        {-1, none, invalid, false, ""},
        {0, signedOwn, Day(2024, 4, 1), false, "продолжительность рабочего периода"},
        {1, signedOwn, Day(2024, 4, 1), true, ""},
        {1, signedOwn, Day(2024, 4, 30), true, ""},
        {1, signedOwn, Day(2024, 5, 1), false, ""},
        {3, signedOwn, Day(2024, 3, 31), false, ""},
        {3, signedOwn, Day(2024, 4, 1), true, ""},
        {3, signedOwn, Day(2024, 6, 30), true, ""},
        {3, signedOwn, CxOleDateTime(2024, 6, 30, 18, 30, 0), true, ""}, // the last day is a whole day
        {3, signedOwn, Day(2024, 7, 1), false, ""},
        {3, none, Day(2024, 4, 2), false, "Нет данных о рабочем периоде"},
        {3, handEdited, Day(2024, 4, 2), false, "Нет данных о рабочем периоде"},
        {3, otherKey, Day(2024, 4, 2), false, "Нет данных о рабочем периоде"},
    };
    // A refusal for want of a period names the way to one; a stored period that does not verify
    // says so.
    const char* wayOut = "введите очередной код в «Услуги» → «Закрытие периода»";
    const char* unsigned_ = "не подтвержден подписью этого развёртывания";
    // All cases share one settings store. Digits and signature are cleared at the start of each
    // round, or a pair left by the case before would make a "none" case look signed.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.months << " " << int(c.store) << " " << c.date.SQLDate().ToUtf8());
        config->m_Periods.ClosePeriod = c.months;
        app.WriteAllUsersString(u"Key", u"SCPeriod", u"");
        app.WriteAllUsersString(u"Key", u"SCPeriodSign", u"");
        if (c.store == signedOwn)
            StorePeriod(u"20240401");
        if (c.store == handEdited) {
            StorePeriod(u"20240401");
            // Only the digits are replaced. The signature still belongs to 20240401, so the pair
            // no longer verifies.
            app.WriteAllUsersString(u"Key", u"SCPeriod", u"20230101");
        }
        if (c.store == otherKey) {
            ::setenv("TANDOR2_SIGN_KEY", "ключ другого развёртывания", 1);
            // Signed while the foreign key is set. The key is removed again before the check,
            // which then computes a different signature.
            StorePeriod(u"20240401");
            ::unsetenv("TANDOR2_SIGN_KEY");
        }
        // Drops whatever was collected so far, so the messages read below come from the date check
        // alone.
        app.ClearErrors();
        EXPECT_EQ(IsDateInWorkPeriod(c.date) != FALSE, c.expected);
        const std::string errors = Errors();
        if (*c.error == 0)
            EXPECT_EQ(errors, "");
        else
            EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        // Picks out the cases that expect "Нет данных о рабочем периоде". The zero-month refusal
        // says "рабочего периода", does not match, and so must not name the way to a new code.
        const bool bMissing = std::string(c.error).find("рабочем периоде") != std::string::npos;
        EXPECT_EQ(errors.find(wayOut) != std::string::npos, bMissing) << errors;
        // The signature remark is expected only when something was stored but did not verify; with
        // an empty store there is nothing to call unsigned.
        EXPECT_EQ(errors.find(unsigned_) != std::string::npos, bMissing && c.store != none) << errors;
    }
}

TEST_F(WorkPeriodTest, TheDeploymentKeySignsThePeriod) {
    ::setenv("TANDOR2_SIGN_KEY", "ключ развёртывания", 1);
    StorePeriod(u"20240401");
    // 1 May lies inside April to June, so only the signature decides here and in the last check of
    // this test.
    EXPECT_TRUE(IsDateInWorkPeriod(Day(2024, 5, 1)));
    CString withKey, builtIn;
    GetWorkPeriodStart(u"20240401", &withKey);
    ::unsetenv("TANDOR2_SIGN_KEY");
    // The same digits signed again without the key: the environment is read on each call, not once
    // for the process.
    GetWorkPeriodStart(u"20240401", &builtIn);
    EXPECT_NE(withKey, builtIn);
    EXPECT_EQ(withKey.GetLength(), 64);
    // The stored signature was made with the deployment key, so the date accepted above is refused
    // as soon as that key is gone.
    EXPECT_FALSE(IsDateInWorkPeriod(Day(2024, 5, 1)));
}

TEST_F(WorkPeriodTest, CodesCountByTheirDigits) {
    // Letters, dashes and blanks drop out and the digit groups join up: 2024, 0401 and 4294967295.
    EXPECT_EQ(DigitsOnly(u"A-2024-0401-4294967295 x"), CString(u"202404014294967295"));
    EXPECT_EQ(DigitsOnly(u""), CString());
    // The first eight digits are read as year, month and day, and what follows is ignored for the
    // date. Six digits or a month 13 give a date whose status is not valid.
    const struct {
        LPCTSTR code;
        const char* day; // "" for no date
    } cases[] = {
        {u"A-2024-0401-123", "2024-04-01"},
        {u"a 2024/04/01 123", "2024-04-01"}, // other separators
        {u"20241231", "2024-12-31"},
        {u"202404", ""},        // no day
        {u"A-2024-1301-5", ""}, // no such month
        {u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.code).ToUtf8());
        const CxOleDateTime day = GetWorkPeriodStart(c.code);
        if (*c.day == 0)
            EXPECT_NE(day.GetStatus(), COleDateTime::valid);
        else
            EXPECT_EQ(day.SQLDate().ToUtf8(), c.day);
    }
}

TEST_F(WorkPeriodTest, TheDefaultFirstDayBeginsTheQuarterFromItsThirdMonth) {
    // Months 1 and 2 fall back to the start of their own quarter, while the third month of a
    // quarter moves on to the next one. December 2025 shows that this crosses into the new year.
    const struct {
        int month;
        const char* expected;
    } cases[] = {{1, "2025-01-01"}, {2, "2025-01-01"}, {3, "2025-04-01"},
                 {6, "2025-07-01"}, {9, "2025-10-01"}, {12, "2026-01-01"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        EXPECT_EQ(
            CClosePeriod::DefaultFirstDay(CxOleDateTime(2025, c.month, 15, 10, 0, 0)).SQLDate().ToUtf8(),
            c.expected);
    }
}

TEST_F(WorkPeriodTest, TheCodeFoldsTheStatementsBeforeTheDay) {
    SeedStatements();
    const COleDateTime day = Day(2024, 4, 1);
    // Organisation 5: its two statements in ROWID order; the folder and other organisations not.
    EXPECT_EQ(BuildCloseCode(5, day), ExpectedCode({-17, 123456}, "2024-04-01", u"Фонд", u"Tandor2"));
    // With -1 the statements of all organisations are folded, still in ROWID order.
    const CString all = BuildCloseCode(-1, day);
    // Statements 1 and 2 have no checksum yet and count as 0, then come 3 and 5. Statement 4 is on
    // the first day and row 6 is a folder, so neither appears.
    EXPECT_EQ(all, ExpectedCode({0, 0, -17, 123456}, "2024-04-01", u"Фонд", u"Tandor2"));

    struct Change {
        const char16_t* statement;
        bool changes;
    };
    const Change changes[] = {
        {u"UPDATE dailyreport SET nCrc=99 WHERE ROWID=3", true},
        {u"INSERT INTO dailyreport (ROWID,dDate,nRegionDataID,nCrc) VALUES (8,'2024-03-30',0,5)", true},
        {u"DELETE FROM dailyreport WHERE ROWID=5", true},
        {u"UPDATE dailyreport SET nCrc=42 WHERE ROWID=4", false}, // on the first day: not folded
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(CString(c.statement).ToUtf8());
        // Each change is made inside a transaction and rolled back, so every one is compared with
        // the same untouched rows behind the code in all.
        ASSERT_TRUE(SQL().Query(u"START TRANSACTION").isValid());
        Run(c.statement);
        EXPECT_EQ(BuildCloseCode(-1, day) != all, c.changes);
        ASSERT_TRUE(SQL().Query(u"ROLLBACK").isValid());
    }
    config->m_SCOwner = u"Другой";
    EXPECT_NE(BuildCloseCode(-1, day), all);
    config->m_SCOwner = u"Фонд";
    config->m_AppName = u"Tandor3";
    EXPECT_NE(BuildCloseCode(-1, day), all);
    config->m_AppName = u"Tandor2";
    // With both texts restored the first code returns, which shows that the two differences above
    // came from the owner and the application name alone.
    EXPECT_EQ(BuildCloseCode(-1, day), all);
    // This has to stay the last step: MySQL commits a table change at once, so no rollback could
    // bring the column back. The code query now fails, and failure is reported as an empty code.
    Run(u"ALTER TABLE dailyreport DROP COLUMN bIsFolder");
    EXPECT_EQ(BuildCloseCode(-1, day), CString());
}

// Adds a way to type a code into the modal dialog and collect what it showed, so that a test reads
// as one Enter call followed by checks.
class ClosePeriodDialogTest : public WorkPeriodTest {
protected:
    // The two period texts are read before OK is pressed. The tip is filled only when the dialog
    // stays open, and the message only when a message box appears, so an empty message also proves
    // that none was shown.
    struct Outcome {
        bool closed = false;
        CString current, fresh, message, tip;
    };
    Outcome Enter(LPCTSTR pszCode, const char* picture = nullptr) {
        Outcome out;
        // Scripts must be queued before DoModal2, which doesn't return until the dialog has ended.
        // The captured locals stay alive because the dialog runs inside this function.
        ScriptModal(kModalDialog, [&](ModalContext& ctx) -> INT_PTR {
            ::SetDlgItemText(ctx.hwnd, IDC_CLOSEPERIOD_CODE, pszCode);
            TCHAR text[200] = {};
            ::GetDlgItemText(ctx.hwnd, IDC_CLOSEPERIOD_CURRENT, text, 200);
            out.current = text;
            ::GetDlgItemText(ctx.hwnd, IDC_CLOSEPERIOD_NEW, text, 200);
            out.fresh = text;
            if (picture != nullptr) {
                platform::test::RunUntilIdle();
                ExpectDrawnWindowSound(ctx.hwnd);
                EXPECT_TRUE(
                    platform::SaveTopLevelWindowPng(ctx.hwnd, (PictureDir() + "/" + picture).c_str()));
            }
            ::SendMessage(ctx.hwnd, WM_COMMAND, IDOK, 0);
            // A dialog that accepted the code has gone or is hidden by the time SendMessage
            // returns. If it is still visible the code was refused, and it must be cancelled below
            // or DoModal2 would never return.
            out.closed = !::IsWindow(ctx.hwnd) || !::IsWindowVisible(ctx.hwnd);
            if (!out.closed) {
                // The refusal is shown as a tip at the code field, so it has to be read before the
                // cancel closes the window.
                if (CPPToolTip* pTip =
                        FindFormToolTip(CWnd::FromHandle(::GetDlgItem(ctx.hwnd, IDC_CLOSEPERIOD_CODE))))
                    out.tip = pTip->GetShownText();
                ::SendMessage(ctx.hwnd, WM_COMMAND, IDCANCEL, 0);
            }
            return 0;
        });
        // Answers the success message. After a refusal it stays unused.
        ScriptModal(kModalMessageBox, [&](ModalContext& ctx) -> INT_PTR {
            out.message = ctx.text;
            return IDOK;
        });
        CClosePeriodDialog dialog(nullptr);
        dialog.DoModal2();
        // Removes the message box script that a refused code leaves behind; otherwise it would
        // answer a box in the next Enter call.
        platform::test::ClearModalScripts();
        return out;
    }
    // Builds the text in the form the dialog shows, so the comparisons don't depend on how a date
    // is formatted.
    static CString Period(const CxOleDateTime& first, const CxOleDateTime& last) {
        return first.Str() + u" - " + last.Str();
    }
};

TEST_F(ClosePeriodDialogTest, AnAcceptedCodeStoresTheSignedPeriodAndShowsIt) {
    SeedStatements();
    // The head organisation's copy of this database's statements, checksums computed.
    ASSERT_EQ(BuildCRC(nullptr, FALSE), 1);
    // For 1 July statement 4 is folded as well, so this code covers all five statements of the
    // seed.
    const CString code = BuildCloseCode(-1, Day(2024, 7, 1));
    // A save since then clears a checksum; the dialog computes it again before comparing.
    Run(u"UPDATE dailyreport SET nCrc=NULL WHERE ROWID=2");
    // The period still in force: three months from 2024-01-01, which the dialog must show as
    // ending on 2024-03-31.
    StorePeriod(u"20240101");
    CString typed = code;
    // Codes are compared by their digits, so blanks in place of the dashes must be accepted. The
    // setting checked below holds the digits alone.
    typed.Replace(u"-", u" ");
    const Outcome out = Enter(typed, "close-period-dialog.png");
    EXPECT_TRUE(out.closed);
    EXPECT_EQ(out.current, Period(Day(2024, 1, 1), Day(2024, 3, 31)));
    EXPECT_EQ(out.fresh, Period(Day(2024, 7, 1), Day(2024, 9, 30)));
    EXPECT_EQ(app.GetAllUsersString(u"Key", u"SCPeriod", u""), DigitsOnly(code));
    EXPECT_EQ(app.GetAllUsersString(u"Key", u"SCPeriodSign", u"").GetLength(), 64);
    EXPECT_EQ(out.message, u"Период успешно закрыт\nНовый рабочий период с " + Day(2024, 7, 1).Str() +
                               u" по " + Day(2024, 9, 30).Str());
    EXPECT_TRUE(IsDateInWorkPeriod(Day(2024, 7, 1)));
    // 30 June is the day before the new period starts, so closing has locked it.
    EXPECT_FALSE(IsDateInWorkPeriod(Day(2024, 6, 30)));
}

TEST_F(ClosePeriodDialogTest, ACodeOfOtherStatementsIsRefusedAndNothingStored) {
    SeedStatements();
    // The own checksums must be filled before the code is built. Otherwise they would be folded as
    // 0 and the code would fail even without the changed visit.
    ASSERT_EQ(BuildCRC(nullptr, FALSE), 1);
    const CString code = BuildCloseCode(-1, Day(2024, 7, 1));
    // A visit changed here after the head organisation's copy was taken.
    Run(u"UPDATE dailyvisits SET nCount=5 WHERE nReportID=1");
    // The checksums are computed again before anything else is checked, so a code whose day cannot
    // be formed (month 13, no digits) fails the checksum as any other.
    for (const CString& typed : {code, CString(u"A-2024-1301-1"), CString()}) {
        SCOPED_TRACE(typed.ToUtf8());
        // Emptied again in every round, because the round before has filled it; the check after
        // Enter can then show that the dialog computes it even when it refuses the code.
        Run(u"UPDATE dailyreport SET nCrc=NULL WHERE ROWID=1");
        const Outcome out = Enter(typed);
        EXPECT_FALSE(out.closed);
        EXPECT_EQ(out.current, CString(u"Рабочий период не задан"));
        EXPECT_EQ(out.message, CString());
        EXPECT_NE(out.tip.Find(u"Код не прошел проверку контрольной суммы"), -1) << out.tip.ToUtf8();
        EXPECT_EQ(Value(u"SELECT nCrc IS NULL FROM dailyreport WHERE ROWID=1"), "0");
        // The default comes back only if the setting was never written, which tells "not stored"
        // apart from "stored empty".
        EXPECT_EQ(app.GetAllUsersString(u"Key", u"SCPeriod", u"<none>"), CString(u"<none>"));
    }
}

// Drives the closing wizard as a modeless window: the page is adjusted by a callback, the run is
// started with OK, and result and log are kept for the test.
class ClosePeriodWizardTest : public WorkPeriodTest {
protected:
    // Runs the wizard for the organisation; the page's choices adjusted by the callback.
    int RunWizard(CClosePeriodWizard& wizard, const std::function<void(CWnd*)>& onPage,
                  const char* picture = nullptr) {
        EXPECT_TRUE(wizard.Create(IDD_WIZARD, nullptr));
        wizard.ShowWindow(SW_SHOW);
        platform::test::RunUntilIdle();
        CWnd* pPage = wizard.GetCurrentPage();
        // A non-fatal check, because the fatal kind can't be used in a function that returns a
        // value; hence the null test that follows.
        EXPECT_NE(pPage, nullptr);
        if (pPage != nullptr)
            onPage(pPage);
        platform::test::RunUntilIdle();
        if (picture != nullptr) {
            ExpectDrawnWindowSound(wizard.m_hWnd);
            EXPECT_TRUE(
                platform::SaveTopLevelWindowPng(wizard.m_hWnd, (PictureDir() + "/" + picture).c_str()));
        }
        // OK starts the run, and the idle loop after it lets the run finish before the result is
        // read.
        wizard.SendMessage(WM_COMMAND, IDOK, 0);
        platform::test::RunUntilIdle();
        const int result = wizard.GetResult();
        // Copied before the window is destroyed. If the run never made a processor, history keeps
        // the text of the run before.
        if (wizard.GetProcessor() != nullptr)
            history = wizard.GetProcessor()->GetHistory();
        wizard.DestroyWindow();
        return result;
    }
    static void SetDay(CWnd* pPage, const CxOleDateTime& day) {
        auto* pDate = dynamic_cast<CDateTimeEditCtrl*>(pPage->GetDlgItem(IDC_CLOSEPERIOD_DATE));
        // A failure here leaves only SetDay; the wizard then runs on with the day it already had,
        // though the test is marked as failed.
        ASSERT_NE(pDate, nullptr);
        pDate->SetDate(day);
    }
    CString history; // of the last run
    std::string Code(int nOrg) {
        return Value(CString(u"SELECT cCloseCode FROM orginf WHERE ROWID=") +
                     CString::FromUtf8(std::to_string(nOrg)));
    }
};

TEST_F(ClosePeriodWizardTest, OneOrganisationGetsItsCodeFromFreshChecksums) {
    SeedStatements();
    CClosePeriodWizard wizard(5);
    CString radio;
    bool oneChecked = false, oneEnabled = false;
    EXPECT_EQ(RunWizard(
                  wizard,
                  [&](CWnd* pPage) {
                      pPage->GetDlgItemText(IDC_CLOSEPERIOD_ONEORG, radio);
                      oneChecked = pPage->IsDlgButtonChecked(IDC_CLOSEPERIOD_ONEORG) == BST_CHECKED;
                      oneEnabled = pPage->GetDlgItem(IDC_CLOSEPERIOD_ONEORG)->IsWindowEnabled() != FALSE;
                      SetDay(pPage, Day(2024, 4, 1));
                  },
                  "close-period-wizard.png"),
              1);
    // A subordinate is named by its code, cOrgID, while the own organisation in the next test is
    // named by cOrgName.
    EXPECT_EQ(radio, CString(u"Только для SUB-5"));
    EXPECT_TRUE(oneChecked);
    EXPECT_TRUE(oneEnabled);
    EXPECT_EQ(Code(5), ExpectedCode({-17, 123456}, "2024-04-01", u"Фонд", u"Tandor2").ToUtf8());
    // Choosing one organisation must leave the stored codes of the others as they were.
    EXPECT_EQ(Code(7), "old7");
    EXPECT_EQ(Code(0), "old0");
    // The own statements got their checksums on the way.
    EXPECT_EQ(Value(u"SELECT COUNT(*) FROM dailyreport WHERE nRegionDataID=0 AND nCrc IS NULL"), "0");
}

TEST_F(ClosePeriodWizardTest, StartedOnTheOwnOrganisationItRunsForAllButItself) {
    SeedStatements();
    // An imported statement without its checksum is named in the log.
    Run(u"INSERT INTO dailyreport (ROWID,dDate,nRegionDataID,nCrc) VALUES (9,'2024-02-02',7,NULL)");
    CClosePeriodWizard wizard(0);
    CString radio;
    bool allChecked = false, oneEnabled = true;
    EXPECT_EQ(RunWizard(wizard,
                        [&](CWnd* pPage) {
                            pPage->GetDlgItemText(IDC_CLOSEPERIOD_ONEORG, radio);
                            allChecked = pPage->IsDlgButtonChecked(IDC_CLOSEPERIOD_ALLORGS) == BST_CHECKED;
                            oneEnabled =
                                pPage->GetDlgItem(IDC_CLOSEPERIOD_ONEORG)->IsWindowEnabled() != FALSE;
                            SetDay(pPage, Day(2024, 4, 1));
                        }),
              1);
    EXPECT_EQ(radio, CString(u"Только для Головная"));
    EXPECT_TRUE(allChecked);
    // The own organisation can't be closed by itself, so its choice is disabled and the run goes
    // to all the others.
    EXPECT_FALSE(oneEnabled);
    EXPECT_EQ(Code(0), "old0");
    EXPECT_EQ(Code(5), ExpectedCode({-17, 123456}, "2024-04-01", u"Фонд", u"Tandor2").ToUtf8());
    // Organisation 7 has only statement 9, whose missing checksum is folded as 0. It still gets a
    // code, and the log names the statement.
    EXPECT_EQ(Code(7), ExpectedCode({0}, "2024-04-01", u"Фонд", u"Tandor2").ToUtf8());
    EXPECT_NE(history.Find(u"Ведомость 9 от 2024-02-02"), -1) << history.ToUtf8();
    EXPECT_NE(history.Find(u"Закрытие периода для Филиал семь (SUB-7)"), -1) << history.ToUtf8();
}

// The page opens on the first day of the coming quarter, so the run can start without a date typed.
TEST_F(ClosePeriodWizardTest, ThePageOpensOnTheDefaultFirstDayReadyToRun) {
    SeedStatements();
    CClosePeriodWizard wizard(5);
    CString shown;
    bool runEnabled = false;
    // The result is not looked at, because only the state of the page before the run matters here.
    RunWizard(wizard, [&](CWnd* pPage) {
        auto* pDate = dynamic_cast<CDateTimeEditCtrl*>(pPage->GetDlgItem(IDC_CLOSEPERIOD_DATE));
        ASSERT_NE(pDate, nullptr);
        shown = pDate->GetDate().SQLDate();
        CWnd* pRun = wizard.GetDlgItem(IDOK);
        ASSERT_NE(pRun, nullptr);
        runEnabled = pRun->IsWindowEnabled() != FALSE;
    });
    // The expected day comes from the same function the quarter test pins down, so this check
    // follows the clock and needs no date of its own.
    EXPECT_EQ(shown, CClosePeriod::DefaultFirstDay(COleDateTime::GetCurrentTime()).SQLDate());
    EXPECT_TRUE(runEnabled);
}

TEST_F(ClosePeriodWizardTest, FailingStatementsKeepTheStoredCodes) {
    // The two faults break different steps. Without bIsFolder the query behind each code fails,
    // those organisations are skipped and the run still ends with 1. Without dailyvisits the
    // checksums can't be computed, and the run ends with 0 before any code is given.
    const struct {
        const char16_t* fault;
        int result;         // a failed code query skips the organisation; failed checksums end the run
        const char* logged; // part of the run's history
    } cases[] = {
        {u"ALTER TABLE dailyreport DROP COLUMN bIsFolder", 1, "Закрытие периода для Филиал пять (SUB-5)"},
        {u"DROP TABLE dailyvisits", 0, "коды не выданы"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.fault).ToUtf8());
        // Each round rebuilds the tables, since a fault removes a column or a whole table, and
        // dropping and creating tables can't be rolled back.
        Run(u"DROP TABLE IF EXISTS dailyreport");
        Run(u"CREATE TABLE dailyreport (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dDate DATE NULL, "
            u"nWorker1 "
            u"INT NOT NULL DEFAULT -1, nWorker2 INT NOT NULL DEFAULT -1, nWorker3 INT NOT NULL DEFAULT -1, "
            u"nWorkPlace INT NOT NULL DEFAULT -1, bIsFolder TINYINT NOT NULL DEFAULT 0, nRegionDataID INT "
            u"NOT NULL "
            u"DEFAULT 0, nCrc INT NULL) ENGINE=InnoDB");
        Run(u"CREATE TABLE IF NOT EXISTS dailyvisits (nReportID INT NOT NULL DEFAULT 0, nClientID INT NOT "
            u"NULL "
            u"DEFAULT 0, nItem INT NOT NULL DEFAULT 0, nCount INT NOT NULL DEFAULT 0, NPP INT NOT NULL "
            u"DEFAULT 0)");
        // The visits table may have survived the round before, so its rows are cleared to keep the
        // seed from being doubled.
        Run(u"DELETE FROM dailyvisits");
        SeedStatements();
        // Applied after seeding, because the seed needs both the column and the table that the
        // faults remove.
        Run(c.fault);
        CClosePeriodWizard wizard(0);
        EXPECT_EQ(RunWizard(wizard, [&](CWnd* pPage) { SetDay(pPage, Day(2024, 4, 1)); }), c.result);
        EXPECT_NE(history.Find(CString::FromUtf8(c.logged)), -1) << history.ToUtf8();
        // orginf is not rebuilt between rounds, so the old codes seen in the second round also
        // show that the first one wrote nothing.
        EXPECT_EQ(Code(5), "old5");
        EXPECT_EQ(Code(7), "old7");
    }
}

} // namespace
