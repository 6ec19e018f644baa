// Every edit form the program registers, opened for a new row and saved with its required fields
// left empty one after another: each refusal names the field by what the user sees at it (its label,
// its group box, the dictionary's caption), never by a column of the database.

#include "dbcore/sqlforms/CDXFormSelfReg.h"
#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/core/CvMessageQuery.h"
#include "pelmarlib/core/TextFile.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/controls/ControlStyles.h"
#include "tandor2/clients/CDClientsBase.h"
#include "tandor2/directories/CDDirMat.h"
#include "tandor2/directories/CJDirectories.h"
#include "tandor2/journals/CJTrainings.h"
#include "tandor2/shell/TNConfiguration.h"
#include "tests/pelmarlib/html/ToolTipTestSupport.h"
#include "tests/support/TestPaths.h"
#include "tests/tandor2/clients/ClientCardFixture.h"

#include <regex>
#include <string>

namespace {

class RequiredFieldsTest : public clientcardtest::ClientCardFixture {
protected:
    void SetUp() override {
        ClientCardFixture::SetUp();
        if (!IsOpen() || HasFatalFailure())
            return;
        for (const char* table :
             {"towns", "traininglist", "trainingssubdata", "strtoid", "dailyvisitssubhdr"})
            CreateDeclared(table);
        // The sample deployment's lists, so every combo has something to offer.
        CString text;
        ASSERT_TRUE(LoadXML(
            CString(
                platform::FromNativePath(testsupport::SourceDir() + "/../deploy/sample-config.xml").c_str()),
            text));
        LoadConfig(text);
        SetLanguageListSource(&ConfigDictionaryList);
        g_MQ.vSendMessage(mqConfigLoaded, nullptr);
        dictionary.reset();
        dictionary = std::make_unique<DictionarySchema>();
        // One row of every directory a form chooses from.
        Run(u"INSERT INTO towns (ROWID,nGroupID,cShortName,cFullName) VALUES (1,0,'Область','Область'),"
            u"(2,1,'Город','Город, Область')");
        Run(u"INSERT INTO dir (ROWID,nDirType,cString,nType,nTown,bIsFolder,nGroupID,cFlatCode) VALUES "
            u"(901,1,'Пункт',1,1,0,0,'00901'),(902,2,'Иванова',0,0,0,0,'00902'),(903,4,'Героин',1,0,0,0,'"
            u"00903'),"
            u"(904,12,'Фонд',0,0,0,0,'00904'),(905,3,'Шприц',65537,0,0,0,'00905')");
        app.ClearErrors();
    }
    void TearDown() override {
        for (CDocument* doc : AllDocuments())
            doc->SetModifiedFlag(FALSE);
        SetLanguageListSource(nullptr);
        ClientCardFixture::TearDown();
    }
    // The edit form that is active in the main frame.
    CxSQLEditForm* ActiveForm() {
        CMDIChildWnd* pChild = main->MDIGetActive();
        return pChild != nullptr ? dynamic_cast<CxSQLEditForm*>(pChild->GetActiveView()) : nullptr;
    }
    void Close(CxSQLEditForm* form) {
        if (CDocument* doc = form->GetDocument())
            doc->SetModifiedFlag(FALSE);
        form->SetModify(0);
        form->GetParentFrame()->DestroyWindow();
        Settle();
    }

    static HWND Descendant(HWND hParent, UINT nID) {
        for (HWND h = ::GetWindow(hParent, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
            if (static_cast<UINT>(::GetDlgCtrlID(h)) == nID)
                return h;
            if (HWND hFound = Descendant(h, nID))
                return hFound;
        }
        return nullptr;
    }
    // The message shown at the control that has the focus after a refused save.
    static CString ShownTip(CWnd* pFocus) {
        CPPToolTip* pTip = pFocus != nullptr ? FindFormToolTip(pFocus) : nullptr;
        tooltiptest::FinishFades();
        return pTip != nullptr && pTip->IsShown() ? pTip->GetShownText() : CString();
    }
    static void HideTip(CWnd* pFocus) {
        if (CPPToolTip* pTip = pFocus != nullptr ? FindFormToolTip(pFocus) : nullptr)
            pTip->HideTooltip();
    }
    // Gives the refused control a value, as a user would: the first item of a list, a date, a
    // click on the first button of a group, a digit typed into an edit.
    bool Fill(CWnd* pFocus) {
        // A list or date control around the focused edit part takes the value.
        for (CWnd* p = pFocus; p != nullptr; p = p->GetParent()) {
            CWnd* pWnd = CWnd::FromHandlePermanent(p->m_hWnd);
            if (auto* pSql = dynamic_cast<CxSqlComboList*>(pWnd)) {
                for (long nID : {901L, 902L, 903L, 904L, 905L, 2L, 1L})
                    if (pSql->Select(nID) && pSql->GetRowID(nullptr) >= 0)
                        return true;
                return false;
            }
            if (auto* pList = dynamic_cast<CxComboList*>(pWnd)) {
                // The first item that can be chosen (a group of a nested list cannot); a list
                // filled only when it drops down offers its enumeration's items.
                std::vector<long> ids = pList->GetOrderedIDs();
                if (CEnum2* pEnum = ids.empty() ? pList->GetEnum() : nullptr)
                    for (POSITION pos = pEnum->InitScan_sEnum2(); pEnum->ScanNext_sEnum2(pos);)
                        ids.push_back(pEnum->Current_sEnum2(pos)->ID);
                for (long nID : ids)
                    if (pList->Select(nID) && pList->GetRowID(nullptr) >= 0)
                        return true;
                return false;
            }
            if (auto* pDate = dynamic_cast<CDateTimeEditCtrl*>(pWnd)) {
                pDate->SetDate(CxOleDateTime(2024, 5, 15, 0, 0, 0), 1);
                return true;
            }
        }
        CWnd* pWnd = CWnd::FromHandlePermanent(pFocus->m_hWnd);
        if (dynamic_cast<CxButton*>(pWnd) != nullptr && (pWnd->GetStyle() & BS_TYPEMASK) != BS_GROUPBOX) {
            CWnd* pParent = pWnd->GetParent();
            pParent->CheckDlgButton(pWnd->GetDlgCtrlID(), BST_CHECKED);
            pParent->SendMessage(WM_COMMAND, MAKEWPARAM(pWnd->GetDlgCtrlID(), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(pWnd->m_hWnd));
            platform::test::RunUntilIdle();
            return true;
        }
        if (dynamic_cast<CFlatEdit*>(pWnd) != nullptr) {
            pWnd->SetWindowText(u"1");
            return true;
        }
        return false;
    }
    // Saves until the form is stored or refuses for another reason than an empty required field;
    // the number of required fields met.
    int Walk(CxSQLEditForm* form, const std::string& name) {
        SCOPED_TRACE(name);
        static const std::wregex column(L"\\b(ROWID|[nbcdf][A-Z][A-Za-z0-9_]*)\\b");
        int nRequired = 0;
        HWND hLast = nullptr;
        bool bCoded = false;
        for (int step = 0; step < 40 && form != nullptr; ++step) {
            if (form->Apply())
                break;
            CWnd* pFocus = CWnd::GetFocus();
            const CString tip = ShownTip(pFocus);
            HideTip(pFocus);
            if (tip.Find(u"Обязательное поле") < 0) {
                // A text the field's own check refuses (a client code has a form): a code then.
                if (hLast != nullptr && !bCoded && ::IsWindow(hLast) &&
                    dynamic_cast<CFlatEdit*>(CWnd::FromHandlePermanent(hLast)) != nullptr) {
                    ::SetWindowText(hLast, u"AAB0190M");
                    bCoded = true;
                    app.ClearErrors();
                    continue;
                }
                break;
            }
            ++nRequired;
            const int nID = pFocus != nullptr ? pFocus->GetDlgCtrlID() : 0;
            const std::wstring text(tip.GetString(), tip.GetString() + tip.GetLength());
            EXPECT_FALSE(std::regex_search(text, column)) << nID << ": " << tip.ToUtf8();
            EXPECT_EQ(tip.Find(u"''"), -1) << nID << " has no caption";
            // A field the walk cannot give a value ends it; its caption was checked.
            if (pFocus == nullptr || pFocus->m_hWnd == hLast || !Fill(pFocus))
                break;
            hLast = pFocus->m_hWnd;
        }
        return nRequired;
    }
};

TEST_F(RequiredFieldsTest, EveryRegisteredFormNamesItsRequiredFieldsAsTheUserSeesThem) {
    // The directories' forms, each material kind on its own.
    Command(5093);
    auto* directories = ViewOf<CJDirectories>(RUNTIME_CLASS(CJDirectories));
    ASSERT_NE(directories, nullptr);
    CxTab& tabs = directories->GetTabCtrl();
    for (int i = 0; i < tabs.GetItemCount(); ++i) {
        tabs.SetCurSel(i);
        Settle();
        auto* tab = dynamic_cast<CJDirectoriesTab*>(tabs.GetTab(i));
        ASSERT_NE(tab, nullptr);
        const std::string name = CString(tabs.GetItemText(i)).ToUtf8();
        const bool bMaterials = tab->IsKindOf(RUNTIME_CLASS(CJDirectoriesTab_Mat));
        for (UINT kind : bMaterials
                             ? std::vector<UINT>{IDC_KIND_SYRINGES, IDC_KIND_NEEDLES, IDC_KIND_CONDOMS,
                                                 IDC_KIND_MEDICAMENTS, IDC_KIND_BOOKLETS, IDC_KIND_SERVICES,
                                                 IDC_KIND_CONSULTATIONS, IDC_KIND_OTHER, IDC_KIND_BACK}
                             : std::vector<UINT>{0}) {
            tab->OpenDXEditForm(eaAddRecord, u"dir", -1);
            Settle();
            CxSQLEditForm* form = ActiveForm();
            ASSERT_NE(form, nullptr) << name << ": " << Errors();
            if (kind != 0) {
                form->CheckDlgButton(kind, BST_CHECKED);
                form->SendMessage(WM_COMMAND, MAKEWPARAM(kind, BN_CLICKED),
                                  reinterpret_cast<LPARAM>(form->GetDlgItem(kind)->m_hWnd));
                Settle();
            }
            Walk(form, name + (kind != 0 ? " " + std::to_string(kind) : std::string()));
            Close(form);
        }
    }

    // The trainings journal's form.
    Command(6693);
    auto* trainings = ViewOf<CJTrainings>(RUNTIME_CLASS(CJTrainings));
    ASSERT_NE(trainings, nullptr);
    trainings->GetList().OpenDXEditForm(eaAddRecord, u"traininglist", -1);
    Settle();
    CxSQLEditForm* form = ActiveForm();
    ASSERT_NE(form, nullptr) << Errors();
    EXPECT_GT(Walk(form, "training"), 0);
    Close(form);
    // The forms the program registers for links and lists.
    int nForms = 0;
    for (POSITION pos = app.StaticObjects_InitScan(); app.StaticObjects_ScanNext(pos, srgSQLEditForms);) {
        auto* reg = dynamic_cast<CDXFormSelfReg*>(app.StaticObjects_GetObject(pos));
        if (reg == nullptr)
            continue;
        const std::string name = reg->GetFormName().ToUtf8();
        reg->Create(eaAddRecord, -1, nullptr);
        Settle();
        CxSQLEditForm* form = ActiveForm();
        if (form == nullptr) {
            ADD_FAILURE() << name << " did not open: " << Errors();
            continue;
        }
        ++nForms;
        // A card's code has a form the card checks before any field, with the birth year in it.
        if (HWND hCode = Descendant(form->m_hWnd, IDC_BASE_CODE)) {
            ::SetWindowText(hCode, u"AAB0190M");
            if (HWND hYear = Descendant(form->m_hWnd, IDC_BASE_BIRTH_YEAR))
                ::SetWindowText(
                    ::GetWindow(hYear, GW_CHILD) != nullptr ? ::GetWindow(hYear, GW_CHILD) : hYear, u"1990");
        }
        EXPECT_GT(Walk(form, name), 0) << name;
        Close(form);
    }
    EXPECT_GE(nForms, 2);
}

TEST_F(RequiredFieldsTest, TheMissingSubTypeTipStandsAtItsPageOffTheKindButtons) {
    Command(5093);
    auto* directories = ViewOf<CJDirectories>(RUNTIME_CLASS(CJDirectories));
    ASSERT_NE(directories, nullptr);
    CxTab& tabs = directories->GetTabCtrl();
    CJDirectoriesTab* materials = nullptr;
    for (int i = 0; i < tabs.GetItemCount() && materials == nullptr; ++i) {
        tabs.SetCurSel(i);
        Settle();
        auto* tab = dynamic_cast<CJDirectoriesTab*>(tabs.GetTab(i));
        if (tab != nullptr && tab->IsKindOf(RUNTIME_CLASS(CJDirectoriesTab_Mat)))
            materials = tab;
    }
    ASSERT_NE(materials, nullptr);
    materials->OpenDXEditForm(eaAddRecord, u"dir", -1);
    Settle();
    CxSQLEditForm* form = ActiveForm();
    ASSERT_NE(form, nullptr) << Errors();
    form->SetDlgItemText(IDC_DIR_NAME, u"Шприц 2 мл");
    form->CheckDlgButton(IDC_KIND_SYRINGES, BST_CHECKED);
    form->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_KIND_SYRINGES, BN_CLICKED),
                      reinterpret_cast<LPARAM>(form->GetDlgItem(IDC_KIND_SYRINGES)->m_hWnd));
    Settle();
    EXPECT_FALSE(form->Apply());
    CWnd* pFocus = CWnd::GetFocus();
    ASSERT_NE(pFocus, nullptr);
    EXPECT_NE(ShownTip(pFocus).Find(u"Тип материала или услуги"), -1) << ShownTip(pFocus).ToUtf8();
    // The tip is at the first button of the sub-type group, on its page.
    ASSERT_NE(pFocus->GetParent(), form);
    RECT tip{}, button{};
    ::GetWindowRect(FindFormToolTip(pFocus)->m_hWnd, &tip);
    pFocus->GetWindowRect(&button);
    const bool bTouches = tip.top == button.bottom || tip.bottom == button.top || tip.left == button.right;
    EXPECT_TRUE(bTouches) << tip.left << "," << tip.top << "," << tip.right << "," << tip.bottom;
    for (UINT kind :
         {IDC_KIND_SYRINGES, IDC_KIND_NEEDLES, IDC_KIND_CONDOMS, IDC_KIND_MEDICAMENTS, IDC_KIND_BOOKLETS,
          IDC_KIND_SERVICES, IDC_KIND_CONSULTATIONS, IDC_KIND_OTHER, IDC_KIND_BACK}) {
        RECT r{}, both{};
        form->GetDlgItem(static_cast<int>(kind))->GetWindowRect(&r);
        EXPECT_FALSE(::IntersectRect(&both, &tip, &r)) << kind;
    }
    HideTip(pFocus);
    Close(form);
}

} // namespace
