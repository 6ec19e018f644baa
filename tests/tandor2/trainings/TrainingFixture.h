#pragma once
// The journals' main frame over the register's tables with the training tables added, a
// configuration holding training topics and types (the dictionary made again after it, so the
// list columns read its titles), a funding source, a staff member and three clients, and training
// forms hosted on a pop-up frame as a list opens them.

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/core/CvMessageQuery.h"
#include "platform/afx/CFrameWnd.h"
#include "tandor2/shell/Configuration.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tandor2/trainings/CDTraining.h"
#include "tests/tandor2/journals/JournalsFixture.h"

namespace trainingtest {

class TrainingFixture : public journalstest::JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        for (const char* table : {"traininglist", "trainingssubdata", "strtoid"})
            CreateDeclared(table);
        app.EmptyConfig();
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_NE(config, nullptr);
        ASSERT_TRUE(config->GetParser()->ParseXML(
            u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
            u"<TrainingCat><Item ID='1' Title='Профилактика ВИЧ'/><Item ID='2' "
            u"Title='Передозировки'/></TrainingCat>"
            u"<TrainingType><Item ID='1' Title='Тренинг'/><Item ID='2' Title='Семинар'/></TrainingType>"
            u"</Language></Configuration>",
            nullptr, FALSE))
            << config->GetErrorString().ToUtf8();
        // As the program installs it: other tests of the dictionary put in their own and take it away.
        SetLanguageListSource(&ConfigDictionaryList);
        g_MQ.vSendMessage(mqConfigLoaded, nullptr); // the dictionary's lists follow the configuration
        dictionary.reset();
        dictionary = std::make_unique<DictionarySchema>();
        donor = Insert(u"INSERT INTO dir (cString,nDirType,nGroupID) VALUES ('Фонд помощи',12,0)");
        worker = Insert(u"INSERT INTO dir (cString,nDirType,nGroupID) VALUES ('Петров П.',2,0)");
        for (const char16_t* code : {u"AAB0190M", u"BBC0291F", u"CCD0385T"})
            clients.push_back(Insert(CString(u"INSERT INTO clientdata (cClientCode,bIsFolder) VALUES ('") +
                                     code + u"',0)"));
        folderClient = Insert(u"INSERT INTO clientdata (cClientCode,bIsFolder) VALUES ('Район 1',1)");
        host = new CFrameWnd;
        ASSERT_TRUE(
            host->Create(nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1100, 720), nullptr, nullptr));
        app.ClearErrors();
    }
    void TearDown() override {
        if (host != nullptr && host->GetSafeHwnd() != nullptr)
            host->DestroyWindow();
        platform::test::RunUntilIdle();
        JournalsFixture::TearDown();
    }

    // The form for the action on a training (-1 for a new one).
    CDTraining* Open(EditActions action, int nID = -1) {
        CDXRecordSQL* record = AllocateSQLDXRecord(u"traininglist", static_cast<ULONG>(nID), FALSE);
        EXPECT_NE(record, nullptr);
        auto* form = new CDTraining;
        // The form owns the record, as when a list opens it.
        form->SetDXRecord(record, action, nullptr, FALSE);
        EXPECT_TRUE(form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1080, 700), host,
                                 ++nextID, nullptr));
        form->SendMessage(WM_INITIALUPDATE);
        platform::test::RunUntilIdle();
        return form;
    }
    static CFlatEdit* Edit(CDTraining* form, UINT nID) {
        return dynamic_cast<CFlatEdit*>(form->GetDlgItem(nID));
    }
    static std::string Text(CDTraining* form, UINT nID) {
        CString text;
        if (CWnd* pItem = form->GetDlgItem(nID))
            pItem->GetWindowText(text);
        return text.ToUtf8();
    }
    static void Click(CDTraining* form, UINT nButton) {
        ::SendMessage(form->GetDlgItem(nButton)->m_hWnd, BM_CLICK, 0, 0);
    }
    // The required fields of a valid training, held ten days before the clock's now.
    void Fill(CDTraining* form, const char16_t* days = u"1") {
        Edit(form, IDC_TRAINING_NAME)->SetText(u"Снижение вреда");
        dynamic_cast<CxComboList*>(form->GetDlgItem(IDC_TRAINING_TYPE))->Select(1L);
        dynamic_cast<CxComboList*>(form->GetDlgItem(IDC_TRAINING_TOPIC))->Select(2L);
        dynamic_cast<CxSqlComboList*>(form->GetDlgItem(IDC_TRAINING_DONOR))->Select(static_cast<long>(donor));
        dynamic_cast<CDateTimeEditCtrl*>(form->GetDlgItem(IDC_TRAINING_DATE))
            ->SetDate(CxOleDateTime(COleDateTime::GetCurrentTime() - COleDateTimeSpan(10, 0, 0, 0)));
        Edit(form, IDC_TRAINING_DAYS)->SetText(days);
        if (form->GetDlgItem(IDC_TRAINING_COUNT)->IsWindowEnabled())
            Edit(form, IDC_TRAINING_COUNT)->SetText(u"5");
    }
    // Types the participants and lets the list check them.
    static void Participants(CDTraining* form, const char16_t* text) {
        form->GetParticipants().SetWindowText(text);
        form->GetParticipants().CheckList(1, 0);
    }
    std::string Header(CDTraining* form) {
        CString text;
        form->GetHeader().GetWindowText(text);
        return text.ToUtf8();
    }
    // The participant rows of a training as "column:value" in a stable order.
    std::vector<std::string> Stored(int nTraining) {
        std::vector<std::string> out;
        CString sql;
        sql.Format(
            u"SELECT IFNULL(nClientID,'-'),IFNULL(nStuff,'-'),IFNULL(nOther,'-') FROM trainingssubdata "
            u"WHERE nTrainingID=%d ORDER BY nClientID,nStuff,nOther",
            nTraining);
        for (const auto& row : Run(sql))
            out.push_back(row[0].value_or("?") + "," + row[1].value_or("?") + "," + row[2].value_or("?"));
        return out;
    }
    int LastTraining() { return std::stoi(Value(u"SELECT IFNULL(MAX(ROWID),0) FROM traininglist")); }

    CFrameWnd* host = nullptr;
    int nextID = 10;
    int donor = 0, worker = 0, folderClient = 0;
    std::vector<int> clients;
};

} // namespace trainingtest
