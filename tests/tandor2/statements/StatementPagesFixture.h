/*
 * Gives each test a connection, an application object with its configuration, a frame and a
 * statement form, built in that order. The connection comes from TestConnection and is handed to
 * CxSQL, so program code and test queries work on the same database. SetStatement gives the form
 * its record, Open makes pages as children of the form, and AddDir, AddClient, Value and Rows
 * write and read the tables through Run. The fixture owns pages and records and releases them in
 * TearDown, around the destruction of the host window.
 */
#pragma once
// The statement's pages hosted in a statement form on a pop-up frame, over the tables the pages read
// and write with only their columns, in a fresh database; the register's dictionary and a
// configuration whose referral type 5 orders its kinds "CNS,REF".

#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/test/TestDriver.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tandor2/statements/CDDiary.h"
#include "tests/support/mysql/TestConnection.h"
#include "tests/tandor2/database/DictionaryFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pagestest {

// Ties the template registered in SetUp to the form built by TestDiary; both must use the same id.
constexpr UINT kDiaryDlg = 9701;
// The template has no controls, so CDDiary's header fields do not exist in this form. That is why
// TestDiary goes past CDDiary's data exchange to that of CxFormView.
inline const DLGTEMPLATE kDiaryTemplate{.style = WS_CHILD,
                                        .exStyle = 0,
                                        .x = 0,
                                        .y = 0,
                                        .cx = 440,
                                        .cy = 240,
                                        .caption = u"",
                                        .fontName = u"MS Shell Dlg",
                                        .pointSize = 8,
                                        .items = nullptr,
                                        .itemCount = 0};

class TestDiary : public CDDiary {
public:
    TestDiary() : CDDiary(kDiaryDlg) {}

protected:
    // The pages' own tests give the form no header: it exchanges nothing of its own.
    void DoDataExchange(CDataExchange* pDX) override { CxFormView::DoDataExchange(pDX); }
};

class ConfigApp : public CPelmarApp {
public:
    // SetUp casts the application's configuration to xConfiguration, so the type made here must
    // derive from it.
    xCfgBase2* OnCreateConfigObject() override { return new xTNConfiguration; }
    // The info bar's picture and fonts, as the program's start gives them.
    void InfoBarLook() {
        SetAppStyleObject(1, static_cast<DWORD>(5217));
        MakeInfoBarFonts();
    }
};

class PagesFixture : public TestConnection {
protected:
    void SetUp() override {
        // Static, so the template is registered once, in the first test to get here, and serves
        // the later ones. It has to precede the form's Create.
        static const platform::DialogRegistration s_diary(
            u"tandor2_tests", platform::ResourceModuleKind::Program, kDiaryDlg, kDiaryTemplate);
        // From here on the window system reports its errors to Fail; EndTest in TearDown closes
        // the pair.
        platform::test::BeginTest(&Fail);
        TestConnection::SetUp();
        // Without a connection nothing below can work. The host pointer then stays null, which
        // TearDown checks.
        if (!IsOpen() || HasFatalFailure())
            return;
        // A pointer shared by the whole program, to a connection this fixture holds; TearDown
        // clears it before that connection closes.
        CxSQL::SetAppConnection(&SQL());
        app.EmptyConfig();
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_NE(config, nullptr);
        ASSERT_TRUE(config->GetParser()->ParseXML(
            u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
            u"<ReferralTypes><Item ID='5' Title='ВИЧ' Order='CNS,REF'/><Item ID='6' Title='Гепатит' "
            u"Order='TST'/></ReferralTypes></Language></Configuration>",
            nullptr, FALSE))
            << config->GetErrorString().ToUtf8();
        dictionary = std::make_unique<DictionarySchema>();
        Run(u"CREATE TABLE dir (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cString VARCHAR(255) NULL, "
            u"nType INT NOT NULL DEFAULT 0, nSpecFlags INT NOT NULL DEFAULT 0, nConfigGroup INT NOT NULL "
            u"DEFAULT 0, bHidden TINYINT NULL DEFAULT 0, bIsFolder TINYINT NOT NULL DEFAULT 0, nSortCode INT "
            u"NOT NULL DEFAULT 0, nDirType INT NOT NULL DEFAULT 3, nGroupID INT NOT NULL DEFAULT 0, "
            u"cOtherInfo TEXT NULL) ENGINE=InnoDB");
        // Neither key is unique, so one client may stand on several lines of a statement.
        Run(u"CREATE TABLE dailyvisits (ROWID BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY, nReportID INT NOT "
            u"NULL DEFAULT 0, nVedID INT NOT NULL DEFAULT 0, NPP INT NOT NULL DEFAULT 0, nItem INT NOT NULL "
            u"DEFAULT 0, nClientID INT NOT NULL DEFAULT 0, nCount INT NOT NULL DEFAULT 0, KEY nClientID "
            u"(nClientID,nReportID), "
            u"KEY nReportID (nReportID,nClientID)) ENGINE=InnoDB");
        Run(u"CREATE TABLE dailyvisitssubhdr (nReportID INT NOT NULL DEFAULT 0, nVedID INT NOT NULL DEFAULT "
            u"0, "
            u"nKeyFirst INT NOT NULL DEFAULT 0, nKeySecond INT NOT NULL DEFAULT 0, nWidth INT NOT NULL "
            u"DEFAULT "
            u"0, nPos INT NOT NULL DEFAULT 0, KEY nReportID (nReportID,nVedID)) ENGINE=InnoDB");
        // The one statement table here with a unique key: a second count for the same statement,
        // sheet, item and consult key is refused by the server.
        Run(u"CREATE TABLE dailyredirects (nReportID INT NOT NULL DEFAULT 0, nVedID INT NOT NULL DEFAULT 0, "
            u"nItem INT NOT NULL DEFAULT 0, nCount INT NOT NULL DEFAULT 0, nConsultKey TINYINT UNSIGNED NOT "
            u"NULL DEFAULT 0, UNIQUE KEY (nReportID, nVedID, nItem, nConsultKey)) ENGINE=InnoDB");
        // StatementFormFixture adds the last visit date to this table later, after this SetUp has
        // finished.
        Run(u"CREATE TABLE clientdata (ROWID INT NOT NULL AUTO_INCREMENT PRIMARY KEY, cClientCode "
            u"VARCHAR(64) "
            u"NULL, bIsFolder TINYINT NOT NULL DEFAULT 0, nGroupID INT NOT NULL DEFAULT 0) ENGINE=InnoDB");
        // Done before the windows are made, so the picture and fonts are there when the form is
        // created.
        app.InfoBarLook();
        // The frame and the form are held by bare pointers: as in MFC, they delete themselves with
        // their windows, so TearDown destroys the host window and calls no delete.
        host = new CFrameWnd;
        ASSERT_TRUE(
            host->Create(nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 900, 600), nullptr, nullptr));
        diary = new TestDiary;
        ASSERT_TRUE(
            diary->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 580), host, 1, nullptr));
        // Statement 10 is just a key here; no row is stored for it. A test that needs another
        // number calls SetStatement again.
        SetStatement(10);
        // Drops errors gathered during the setup, so that Errors reports what the test itself
        // caused.
        app.ClearErrors();
    }
    void TearDown() override {
        // Pages go first, while the form that is their parent still exists. Records follow only
        // after the form's window is gone, because the form was given a pointer to them, and the
        // connection goes after everything that may use it.
        pages.clear();
        if (host != nullptr && host->GetSafeHwnd() != nullptr)
            host->DestroyWindow();
        // The form keeps no record it was given to hold.
        records.clear();
        dictionary.reset();
        CxSQL::SetAppConnection(nullptr);
        TestConnection::TearDown();
        platform::test::EndTest();
        platform::ResetCrtLocale();
    }
    // Marks the test as failed but lets it run on. Static, so that it can be passed as a plain
    // function pointer.
    static void Fail(const char* message) { ADD_FAILURE() << "window system: " << message; }

    void SetStatement(int nID) {
        // Each call adds a record and the earlier ones stay until TearDown, so a pointer taken
        // before a switch of statement remains valid.
        records.push_back(std::make_unique<CDXRecordSQL>(&SQL(), u"dailyreport"));
        CDXRecordSQL* record = records.back().get();
        CString key;
        key.Format(u"%d", nID);
        record->SetDXIndex(key);
        diary->SetDXRecord(record, eaChangeRecord, nullptr, TRUE);
    }

    // A page of the statement with the sheet number, its window made as the statement form makes it.
    template <class Page> Page* Open(int nVedID) {
        // The sheet number is set before Create, so the page already knows its sheet while its
        // window is being made. In StatementFormFixture the form's own Open hides this template.
        auto page = std::make_unique<Page>();
        page->SetVedID(nVedID);
        EXPECT_TRUE(page->Create(page->GetResourceID(), diary));
        page->MoveWindow(CRect(0, 0, 860, 560));
        Page* p = page.get();
        // The deleter destroys the window only if the test has not already done so. The returned
        // pointer belongs to the fixture and is good until TearDown.
        pages.push_back(std::unique_ptr<CWnd, void (*)(CWnd*)>(page.release(), [](CWnd* w) {
            if (w->GetSafeHwnd() != nullptr)
                w->DestroyWindow();
            delete w;
        }));
        return p;
    }

    int AddDir(const char16_t* name, int nType, int nSpecFlags = 0, int nConfigGroup = 0, int bHidden = 0,
               int nDirType = 3, const CString& other = CString()) {
        CString sql;
        // The folder flag, sort code and group are left to the table's defaults, all 0. An omitted
        // other text is stored as an empty string, not as NULL.
        sql.Format(
            u"INSERT INTO dir (cString,nType,nSpecFlags,nConfigGroup,bHidden,nDirType,cOtherInfo) VALUES "
            u"('%s',%d,%d,%d,%d,%d,'%s')",
            name, nType, nSpecFlags, nConfigGroup, bHidden, nDirType, other.GetString());
        Run(sql);
        // LAST_INSERT_ID belongs to the connection, so it is read on the same one, straight after
        // the insert.
        return std::stoi(Value(u"SELECT LAST_INSERT_ID()"));
    }
    int AddClient(const char16_t* code, int bFolder = 0) {
        CString sql;
        sql.Format(u"INSERT INTO clientdata (cClientCode,bIsFolder) VALUES ('%s',%d)", code, bFolder);
        Run(sql);
        return std::stoi(Value(u"SELECT LAST_INSERT_ID()"));
    }
    std::string Value(const CString& statement) {
        const auto rows = Run(statement);
        if (rows.empty() || rows[0].empty())
            return "<none>";
        return rows[0][0].value_or("NULL");
    }
    // The rows of a statement, each as its values joined with ",".
    std::vector<std::string> Rows(const CString& statement) {
        std::vector<std::string> out;
        for (const auto& row : Run(statement)) {
            std::string line;
            // The values 5, NULL and 2 become "5,NULL,2"; the comma is skipped before the first
            // value only.
            for (size_t i = 0; i < row.size(); ++i)
                line += (i ? "," : "") + row[i].value_or("NULL");
            out.push_back(line);
        }
        return out;
    }
    std::string Errors() { return app.GetErrorMessage(TRUE).ToUtf8(); }

    // Declared first of the members, so it is destroyed last, after the dictionary, pages and
    // records.
    ConfigApp app;
    std::unique_ptr<DictionarySchema> dictionary;
    CFrameWnd* host = nullptr;
    TestDiary* diary = nullptr;
    // A function pointer as deleter lets pages of different classes share one list.
    std::vector<std::unique_ptr<CWnd, void (*)(CWnd*)>> pages;
    std::vector<std::unique_ptr<CDXRecordSQL>> records;
};

} // namespace pagestest
