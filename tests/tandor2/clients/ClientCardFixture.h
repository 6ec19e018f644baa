#pragma once
// The client card in the main frame over the register's client tables, on a fixed day (2024-05-15)
// inside a signed working period that opened on 2024-04-01 (three months long), so dates before
// April are closed. Cards open as the client journal opens them.

#include <string>

#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "platform/base/sys/Clock.h"
#include "platform/win/test/ModalScript.h"
#include "tandor2/clients/CDClients.h"
#include "tandor2/orgs/WorkPeriod.h"
#include "tandor2/shell/Configuration.h"
#include "tests/tandor2/journals/JournalsFixture.h"

namespace clientcardtest {

class ClientCardFixture : public journalstest::JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        SYSTEMTIME now{};
        now.wYear = 2024;
        now.wMonth = 5;
        now.wDay = 15;
        now.wHour = 10;
        platform::UseManualClock(now);
        CreateDeclared("relat");
        CreateDeclared("healthstatus");
        app.EmptyConfig();
        config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_NE(config, nullptr);
        config->m_Periods.ClosePeriod = 3;
        CString sign;
        GetWorkPeriodStart(u"20240401", &sign);
        app.WriteAllUsersString(u"Key", u"SCPeriodSign", sign);
        app.WriteAllUsersString(u"Key", u"SCPeriod", u"20240401");
    }
    void TearDown() override {
        if (CDClients* card = Card()) {
            card->GetDocument()->SetModifiedFlag(FALSE);
            card->SetModify(0);
        }
        platform::test::ClearModalScripts();
        JournalsFixture::TearDown();
    }
    // Loads a configuration document: the lists the card shows.
    void LoadConfig(LPCWSTR pszXml) {
        app.EmptyConfig();
        config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_NE(config, nullptr);
        ASSERT_TRUE(config->GetParser()->ParseXML(pszXml, nullptr, FALSE))
            << config->GetErrorString().ToUtf8();
        config->m_Periods.ClosePeriod = 3;
    }

    CDClients* Card() { return ViewOf<CDClients>(RUNTIME_CLASS(CDClients)); }
    // A card as the journal opens it: -1 with add for a new client.
    CDClients* Open(EditActions action, int nID) {
        CDXFormSelfReg* reg = CDXFormSelfReg::Find(u"CDClients");
        EXPECT_NE(reg, nullptr);
        if (reg == nullptr)
            return nullptr;
        reg->Create(action, nID, nullptr);
        Settle();
        return Card();
    }
    int AddClient(LPCWSTR pszCode, int nSex = 1, int nYear = 1990) {
        CString sql;
        sql.Format(u"INSERT INTO clientdata (cClientCode,nSex,nBirthYear,bIsFolder) VALUES ('%s',%d,%d,0)",
                   pszCode, nSex, nYear);
        return Insert(sql);
    }
    // Every row as "a,b,c;" in the statement's order.
    std::string Rows(const CString& statement) {
        std::string out;
        for (const auto& row : Run(statement)) {
            for (size_t i = 0; i < row.size(); ++i)
                out += (i ? "," : "") + row[i].value_or("NULL");
            out += ";";
        }
        return out;
    }
    // The next message box answers with the button and records its text.
    void Answer(int nButton, CString* pText = nullptr) {
        platform::test::ScriptModal(platform::test::kModalMessageBox,
                                    [=](platform::test::ModalContext& ctx) -> INT_PTR {
                                        if (pText != nullptr)
                                            *pText = ctx.text;
                                        return nButton;
                                    });
    }
    std::string Errors() { return app.GetErrorMessage(TRUE).ToUtf8(); }
    template <class T> T* Control(CWnd* pForm, UINT nID) {
        CWnd* pWnd = pForm != nullptr ? pForm->GetDlgItem(nID) : nullptr;
        return pWnd != nullptr ? dynamic_cast<T*>(CWnd::FromHandlePermanent(pWnd->m_hWnd)) : nullptr;
    }

    xConfiguration* config = nullptr;
};

} // namespace clientcardtest
