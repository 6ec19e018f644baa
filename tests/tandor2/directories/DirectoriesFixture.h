/*
 * Drives the directories window for the tests, from a row in the database to a saved form. A test
 * usually adds rows with AddDir, reaches a page with Tab, which opens the window when needed,
 * opens a form with Open, ends it with Save or Close and reads the result with Row. The helpers
 * share the application, its main window and the one open directories window, so a call to Tab
 * changes what later commands act on.
 */
#pragma once
// The directories window in the program's main frame over the register's tables, with a small
// configuration holding the lists the directory forms choose from.

#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "pelmarlib/app/PelmarApp.h"
#include "tandor2/directories/CJDirectories.h"
#include "tandor2/shell/Configuration.h"
#include "tests/tandor2/journals/JournalsFixture.h"

namespace directoriestest {

class DirectoriesFixture : public journalstest::JournalsFixture {
protected:
    void SetUp() override {
        JournalsFixture::SetUp();
        // A fatal failure in the base set-up only leaves that function, so it has to be asked for
        // here before the tables are used.
        if (!IsOpen() || HasFatalFailure())
            return;
        CreateDeclared("towns");
        app.EmptyConfig();
        auto* config = dynamic_cast<xConfiguration*>(app.GetConfig());
        ASSERT_NE(config, nullptr);
        // The tests choose these entries by id: project 7, drug type 2, worker type 3, service 5
        // and referral type 1.
        ASSERT_TRUE(config->GetParser()->ParseXML(
            u"<Configuration AppName='Tandor2' Version='100'><Language Name='ru' Codepage='1049'>"
            u"<PrjList><Item ID='7' Title='Основной'/></PrjList>"
            u"<DrugTypes><Item ID='1' Title='Опиаты'/><Item ID='2' Title='Стимуляторы'/></DrugTypes>"
            u"<WorkerType><Item ID='3' Title='Аутрич-работник'/></WorkerType>"
            u"<Services><Item ID='5' Title='Юридическая помощь'/></Services>"
            u"<ReferralTypes><Item ID='1' Title='Направление к врачу' Referrals='1'/>"
            u"<Item ID='2' Title='Тест на ВИЧ' Counselling='2' Testing='2' Result='1'/></ReferralTypes>"
            u"</Language></Configuration>",
            nullptr, FALSE))
            << config->GetErrorString().ToUtf8();
        // Town 1 is the one the service points of the tests name in nTown.
        Run(u"INSERT INTO towns (ROWID,nGroupID,cShortName,cFullName) VALUES (1,0,'Город','Город, Область')");
        app.ClearErrors();
    }
    void TearDown() override {
        // The main window is null when the set-up stopped early. Clearing the modified flags keeps
        // the closing from asking whether to save.
        if (main != nullptr)
            for (CDocument* doc : AllDocuments())
                doc->SetModifiedFlag(FALSE);
        JournalsFixture::TearDown();
    }

    int m_nFlat = 0;
    std::string Errors() { return app.GetErrorMessage(TRUE).ToUtf8(); }

    CJDirectories* Window() { return ViewOf<CJDirectories>(RUNTIME_CLASS(CJDirectories)); }
    // The tab of the class, made current and loaded.
    CJDirectoriesTab* Tab(CRuntimeClass* pClass) {
        if (Window() == nullptr)
            Command(5093);
        CJDirectories* view = Window();
        if (view == nullptr)
            return nullptr;
        CxTab& tabs = view->GetTabCtrl();
        for (int i = 0; i < tabs.GetItemCount(); ++i) {
            // Tabs are selected one after another until the page fits, so those before it are
            // visited too, and the page found stays current.
            tabs.SetCurSel(i);
            Settle();
            auto* page = dynamic_cast<CJDirectoriesTab*>(tabs.GetTab(i));
            if (page != nullptr && page->IsKindOf(pClass))
                return page;
        }
        return nullptr;
    }
    // The values are raw SQL in the order of the columns below, with texts already quoted. Returns
    // the new row's id.
    int AddDir(const CString& values) {
        return Insert(u"INSERT INTO dir (nDirType,cString,nType,nGroupID,bIsFolder,nRegionDataID,cFlatCode,"
                      u"nConfigGroup,nUseType,nProdType,nTown,nUsluga,cOtherInfo,bHidden) VALUES (" +
                      values + u")");
    }
    // A flat code of its own for every row, as the folder tree keeps them unique.
    CString Flat() {
        // The quotes are part of the result, so it fits straight into a value list: the first code
        // is '00001' with its quotes.
        CString code;
        code.Format(u"'%05d'", ++m_nFlat);
        return code;
    }
    // The form the tab opens for the action on the row.
    template <class Form> Form* Open(CRuntimeClass* pTab, EditActions action, int nRowID) {
        CJDirectoriesTab* tab = Tab(pTab);
        if (tab == nullptr)
            return nullptr;
        // Gives no form when the row's form is already open, so Open then returns null, as it does
        // for a form of another class.
        CDXForm* pForm = tab->OpenDXEditForm(action, u"dir", nRowID);
        Settle();
        return dynamic_cast<Form*>(pForm);
    }
    template <class T> static T* Control(CWnd* form, UINT nID) {
        return dynamic_cast<T*>(form->GetDlgItem(nID));
    }
    static void SetText(CWnd* form, UINT nID, const char16_t* text) { form->SetDlgItemText(nID, text); }
    static void Click(CWnd* form, UINT nID) {
        // The message alone would not set the button, and setting it sends no message, so both are
        // needed. Other buttons keep their ticks.
        form->CheckDlgButton(nID, BST_CHECKED);
        form->SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                          reinterpret_cast<LPARAM>(form->GetDlgItem(nID)->m_hWnd));
        platform::test::RunUntilIdle();
    }
    // Applies the form and closes it; the result of the apply.
    int Save(CxSQLEditForm* form) {
        // A refused form stays open, so that the test can complete it and try again.
        const int result = form->Apply();
        if (result)
            Close(form);
        return result;
    }
    void Close(CxSQLEditForm* form) {
        // Clears the flag before the frame goes, so no question to save comes up. The form must
        // not be used afterwards.
        if (CDocument* doc = form->GetDocument())
            doc->SetModifiedFlag(FALSE);
        form->GetParentFrame()->DestroyWindow();
        Settle();
    }
    // The columns of the row joined by "|", NULL as "NULL".
    std::string Row(int nRowID, const std::string& columns) {
        // "nType,nTown" becomes "IFNULL(nType,'NULL'),IFNULL(nTown,'NULL')". CONCAT_WS leaves NULL
        // values out, so without this a NULL column would vanish and move the later ones forward.
        std::string list;
        size_t start = 0;
        while (start <= columns.size()) {
            size_t end = columns.find(',', start);
            if (end == std::string::npos)
                end = columns.size();
            list += (list.empty() ? "" : ",") + ("IFNULL(" + columns.substr(start, end - start) + ",'NULL')");
            start = end + 1;
        }
        CString sql;
        sql.Format(u"SELECT CONCAT_WS('|',%s) FROM dir WHERE ROWID=%d", CString::FromUtf8(list).GetString(),
                   nRowID);
        return Value(sql);
    }
};

} // namespace directoriestest
