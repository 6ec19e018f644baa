/*
 * Edits the client's base data on the card's own record, together with the dated entries and the
 * links to relatives. The first load exchange replaces placeholder controls, sets up the page set
 * and reads stored entries and relatives; later ones only refresh the bound fields. Saving checks
 * the client code, birth year and entry dates during the exchange. OnApply then deletes the old
 * dated and link rows, and OnPreCommit writes the links anew and moves the newest-entry marker.
 * Relatives are changed in m_relatives only, through links and a query answered by another window,
 * and reach the database with the save.
 */
#include "tandor2/clients/CDClientsBase.h"

#include <iterator>

#include "platform/base/crt/WideNumber.h"

#include "dbcore/sqlaccess/SQLHelpers.h"
#include "dbcore/sqlforms/CDXRecordSQL.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/dbmodel/SafeSQL.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/DateTimeStyles.h"
#include "tandor2/clients/CDClientBaseChangesSub.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/shell/Configuration.h"
#include "tandor2/shell/ProgramOptions.h"

// The card's tab table names this page by its runtime class, so the page must be creatable without
// arguments.
IMPLEMENT_DYNCREATE(CDClientsBase, CxEditDialog)

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kRadio = kChild | WS_TABSTOP | BS_AUTORADIOBUTTON;
// Item order matters. The three sex buttons form one group, which starts at the WS_GROUP of the
// first and ends at the WS_GROUP of the ethnicity box; a control moved between them would change
// which buttons exclude each other. The selector and date boxes are plain edits that the first
// load turns into their real controls.
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"Код клиента: ", IDC_BASE_CODE_LABEL, kChild, 0, 5, 4, 88, 10},
    {u"EDIT", u"", IDC_BASE_CODE, kEdit, 0, 95, 2, 135, 14},
    // The warning ends with the relatives list, inside the page, and has two lines for its words.
    {u"STATIC", u"", IDC_BASE_WARNING, kChild, 0, 332, 9, 88, 20},
    {u"STATIC", u"Старый код:", 0xFFFF, kChild, 0, 5, 22, 88, 8},
    {u"EDIT", u"", IDC_BASE_OLD_CODE, kEdit, 0, 96, 20, 135, 14},
    {u"STATIC", u"Год рождения:", 5130, kChild, 0, 5, 39, 88, 8},
    {u"EDIT", u"", IDC_BASE_BIRTH_YEAR, kEdit, 0, 95, 37, 236, 14},
    {u"STATIC", u"Дата начала участия в программе:", 5156, kChild, 0, 5, 54, 88, 18},
    {u"EDIT", u"", IDC_BASE_START_DATE, kEdit, 0, 95, 54, 90, 14},
    {u"STATIC", u"Пол клиента:", 0xFFFF, kChild, 0, 5, 81, 88, 8},
    {u"BUTTON", u"Мужской", IDC_BASE_MALE, kRadio | WS_GROUP, 0, 95, 81, 55, 10},
    {u"BUTTON", u"Женский", IDC_BASE_FEMALE, kRadio, 0, 156, 81, 55, 10},
    {u"BUTTON", u"Трансгендер", IDC_BASE_TRANS, kRadio, 0, 216, 81, 55, 10},
    {u"STATIC", u"", 0xFFFF, kChild | SS_SUNKEN, 0, 95, 95, 230, 1},
    {u"STATIC", u"Национальность:", 0xFFFF, kChild, 0, 5, 102, 88, 8},
    {u"EDIT", u"", IDC_BASE_ETHNICITY, kEdit | WS_GROUP, 0, 96, 100, 205, 14},
    {u"STATIC", u"Религия:", 0xFFFF, kChild, 0, 5, 116, 88, 8},
    {u"EDIT", u"", IDC_BASE_RELIGION, kEdit, 0, 96, 114, 205, 14},
    {u"STATIC", u"СПИД-центр с:", 0xFFFF, kChild, 0, 5, 131, 88, 8},
    {u"EDIT", u"", IDC_BASE_AIDS_DATE, kEdit, 0, 96, 128, 100, 15},
    {u"STATIC", u"Клиника", 0xFFFF, kChild, 0, 5, 146, 88, 8},
    {u"EDIT", u"", IDC_BASE_CLINIC, kEdit, 0, 96, 144, 234, 14},
    {u"STATIC", u"Семья и партнеры", IDC_DATED_LINE, kChild, 0, 336, 32, 84, 8},
    {u"STATIC", u"", IDC_BASE_RELATIVES, WS_CHILD | WS_BORDER, 0, 336, 42, 84, 128},
    {u"EDIT", u"", IDC_DATED_SELECTOR, kEdit, 0, 6, 163, 250, 14},
    {u"EDIT", u"", IDC_DATED_DATE, kEdit, 0, 258, 163, 70, 14},
    {u"STATIC", u"Динамические параметры", IDC_BASE_CAPTION, kChild, 0, 6, 179, 417, 8},
    {u"STATIC", u"", IDC_BASE_PLACE, WS_CHILD, 0, 6, 189, 418, 144},
    {u"STATIC", u"Комментарий:", 5416, kChild, 0, 5, 334, 419, 8},
    {u"EDIT", u"", IDC_BASE_COMMENT,
     kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 5, 345, 421, 30},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 429,
                            .cy = 378,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_CLIENT_BASE, kTemplate);

constexpr UINT idClientsBase = 19143;
constexpr int kClinicHashSize = 10663;

// Without an application object the source text itself comes back, so it must outlive the result.
// The callers here pass literals.
LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

void AddError(LPCWSTR pszText) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(pszText);
}

// Shown below a code error and as the tip of the code label. Its forceapply link is handled by
// CDClients::OnProcessURL and must keep that exact spelling.
LPCWSTR CodeFormatText() {
    return Tr(
        u"Сlient ID should be constructed as follows: <b>CSMmmyys</b>\nClient ID should not contain spaces.\n"
        u"<b>C</b> - First letter of client’s first name\n<b>S</b> – First letter of client’s last name\n"
        u"<b>M</b> – First letter of client’s mother’s / guardian’s first name\n<b>mm</b> – 2 digits – two "
        u"digits of client’s month of birth\n<b>yy</b> – 2 digit – two last figures of client’s year of "
        u"birth\n<b>s</b> – 1 letter – gender (M/F/T)\n\nIf you are sure that the code is correct, you may "
        u"<a href='command:forceapply'> save the client profile as it is.</a>.\n<font color='red'>Important! "
        u"You should recode this client using the new unique code in the future.</font>",
        u"msgNewCodeMSGZembra");
}

LPCWSTR ClientExistsText() {
    return Tr(u"Клиент уже есть в базе данных", u"msgClientAlreadyExists");
}

// Null without an application or when its configuration is of another type; the dictionary fields
// are then bound without a list.
xConfiguration::xLanguage* CurrentLanguage() {
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    return pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
}

CString Number(LONG n) {
    CString s;
    s.Format(u"%d", static_cast<int>(n));
    return s;
}

// Today's local date with padded parts, so month 3 is written as 03.
CString TodaySQL() {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    CString s;
    s.Format(u"%04d-%02d-%02d", now.GetYear(), now.GetMonth(), now.GetDay());
    return s;
}

CString ClientTable() {
    return g_pTableClientData != nullptr ? CString(g_pTableClientData->GetTableName())
                                         : CString(u"clientdata");
}

CString RelatTable() {
    return g_pTableRelat != nullptr ? CString(g_pTableRelat->GetTableName()) : CString(u"relat");
}

// A stored handle can outlast its window, so the system is asked as well. Saving and notifications
// may come when the page or a control has no window.
bool IsLive(const CWnd* pWnd) {
    return pWnd != nullptr && pWnd->m_hWnd != nullptr && ::IsWindow(pWnd->m_hWnd);
}

} // namespace

CDClientsBase::CDClientsBase() : CxEditDialog(IDD_CLIENT_BASE), CxAppQuery(tokenReqAnswer, 10) {
    SetStateVariableName(u"ClientBase");
}

CDClientsBase::~CDClientsBase() {
    // The pages go before the controls they lie over.
    Reset();
}

void* CDClientsBase::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idClientsBase)
        return this;
    // The result is a void pointer, so it must already point at the right base part of this
    // object: with several bases their addresses differ. The page-set part therefore answers for
    // its own id.
    if (nID == idMultiPageCoClass)
        return CxMultiPageCoClass::GetBaseClass(nID, pszName);
    return CxEditDialog::GetBaseClass(nID, pszName);
}

CDClients* CDClientsBase::GetClientCard() {
    return dynamic_cast<CDClients*>(GetParentWindow(this, RUNTIME_CLASS(CDClients)));
}

// Asks the card, which reads the key from this tab's record once the page exists; -1 outside a
// card or for a client not inserted yet.
int CDClientsBase::GetClientID() {
    CDClients* pCard = GetClientCard();
    return pCard != nullptr ? pCard->GetClientID() : -1;
}

// ---- the code rules

LPCWSTR CDClientsBase::CheckCode(const CString& sCode, int nSex, int nBirthYear) {
    // Returns the first broken rule as a message, or null for a good code. Positions 0-2 are the
    // name letters, 3-4 the month, 5-6 the year and 7 the sex. "ABC0385M" passes for sex 1 and
    // birth year 1985: M fits 1, 03 is month 3, and 85 equals 1985 % 100. The length test comes
    // first because the later steps index up to position 7.
    if (sCode.GetLength() != 8)
        return Tr(u"Длина кода клиента должна быть равна 8 символам.", u"msgInvalidCodeLength");
    // A small letter is accepted here, since only its upper-case form is compared.
    const char16_t sexLetter = static_cast<char16_t>(towupper(sCode[7]));
    if (!((sexLetter == u'M' && nSex == 1) || (sexLetter == u'F' && nSex == 2) ||
          (sexLetter == u'T' && nSex == 3)))
        return Tr(u"Ошибка в коде пола", u"msgInvalidSexCode");
    if (!IsValidString(sCode.Left(3).GetString(), 1))
        return Tr(u"Ошибка в буквах имени", u"msgInvalidNAMELettersCode");
    // A pair reads as the number its leading digits make: "1a" is 1, "a1" is 0.
    auto TwoDigits = [&](int nAt) {
        int nValue = 0;
        for (int i = nAt; i < nAt + 2 && sCode[i] >= u'0' && sCode[i] <= u'9'; ++i)
            nValue = nValue * 10 + (sCode[i] - u'0');
        return nValue;
    };
    // "00" and letters both read as 0, so the lower bound refuses them along with "13" and above.
    const int nMonth = TwoDigits(3);
    if (nMonth < 1 || nMonth > 12)
        return Tr(u"Ошибка в месяце рождения", u"msgInvalidMonthOfBirth");
    // Without a birth year the expected number is 0, which "00" meets, and so does a pair that
    // starts with a letter.
    if (TwoDigits(5) != (nBirthYear > 0 ? nBirthYear % 100 : 0))
        return Tr(u"Ошибка в годе рождения", u"msgInvalidYearOfBirth");
    return nullptr;
}

// Needs the sex and the birth year already taken from their controls, because the code is checked
// against both. DoDataExchange therefore calls it after the year field and the radio group.
void CDClientsBase::SaveCode(CDXX& dx, int nSex) {
    CWnd* pCode = GetDlgItem(IDC_BASE_CODE);
    if (pCode == nullptr)
        return;
    CString sCode;
    pCode->GetWindowText(sCode);
    sCode.Trim();
    // The trimmed text goes back into the box, so what is checked here is also what the code
    // binding reads later in the exchange.
    pCode->SetWindowText(sCode);
    if (LPCWSTR pszError = CheckCode(sCode, nSex, m_year.GetYear())) {
        CDClients* pCard = GetClientCard();
        // In a forced save the user may keep a code that breaks the format, and any answer but Yes
        // fails the exchange. In an ordinary save the error text offers the link that starts a
        // forced one.
        if (pCard != nullptr && pCard->IsForceApply()) {
            if (Yes_NO_(Tr(u"Код клиента не соответствует установленной кодировке, Вы действительно желаете "
                           u"сохранить карточку?",
                           u"msgInvalidClientCodeShure")) != IDYES)
                dx.Fail();
        } else {
            SetCtrlFocus(pCode);
            AddError(CString(u"<h3>") + pszError + u"</h3>\r\n\r\n" + CodeFormatText());
            dx.Fail();
        }
    }
    // The key on cClientCode refuses a second client with the code: say so at the code box. A
    // received code shown without its suffix keeps it while it is not changed.
    sCode = CodeToStore(sCode, dx.LoadedCode(u"cClientCode"));
    CString sql =
        u"SELECT ROWID FROM " + QuoteSQLName(ClientTable()) + u" WHERE cClientCode=" + SafeSQL(sCode);
    // A stored client would find its own row and clash with itself. A new one has no row to leave
    // out.
    if (GetDXEditMode() != eaAddRecord)
        sql += u" AND ROWID<>" + Number(GetClientID());
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    // One row is enough to prove a clash. Without a connection the result stays empty and no clash
    // is reported at this point.
    CxResult found = pSQL != nullptr ? pSQL->Query(sql + u" LIMIT 1") : CxResult();
    if (found.isValid() && found.FetchRow())
        dx.Fail(pCode, ClientExistsText());
}

void CDClientsBase::SaveBirthYear(CDXX& dx) {
    const int nYear = m_year.GetYear();
    // No year is allowed: the column becomes NULL and the age limits are not applied.
    if (nYear == 0) {
        dx.SetFieldNull(u"dBirthDate");
        return;
    }
    // The age is the difference of calendar years, without regard to the month. The limits are
    // inclusive, and 10 and 100 serve while the configuration is not loaded.
    const int nAge = COleDateTime::GetCurrentTime().GetYear() - nYear;
    const int nMin = cfgClientData != nullptr ? cfgClientData->MinAge.Get() : 10;
    const int nMax = cfgClientData != nullptr ? cfgClientData->MaxAge.Get() : 100;
    if (nAge < nMin || nAge > nMax)
        dx.Fail(&m_year, Tr(u"Ошибка в дате рождения.", u"msgInvalidBirthYear"));
    CString sDate;
    // Only the year is known, so the date is its first of January: 1985 is stored as 1985-01-01.
    sDate.Format(u"%04d-01-01", nYear);
    dx.SetField(u"dBirthDate", sDate.GetString());
}

// The early warning beside the code box; it refuses nothing, as the refusal belongs to SaveCode.
// Both must build the same query, or the warning and the save would disagree.
void CDClientsBase::CheckCodeUnique() {
    if (!IsLive(&m_warning))
        return;
    // Blinking stops before the new check, so a corrected code does not leave the old warning
    // blinking.
    RemoveBlinkCtrl(&m_warning);
    CWnd* pCode = GetDlgItem(IDC_BASE_CODE);
    CString sCode;
    if (pCode != nullptr)
        pCode->GetWindowText(sCode);
    // The save stores the trimmed code, a received one with its suffix while unchanged: compare that.
    sCode.Trim();
    sCode = CodeToStore(sCode, GetLoadedCode(u"cClientCode"));
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    // An empty code is no duplicate, and without a connection nothing can be compared: the old
    // text is cleared in both cases.
    if (sCode.IsEmpty() || pSQL == nullptr) {
        m_warning.SetWindowText(u"");
        return;
    }
    CString sql =
        u"SELECT ROWID FROM " + QuoteSQLName(ClientTable()) + u" WHERE cClientCode=" + SafeSQL(sCode);
    if (GetDXEditMode() != eaAddRecord)
        sql += u" AND ROWID<>" + Number(GetClientID());
    CxResult found = pSQL->Query(sql + u" LIMIT 1");
    if (found.isValid() && found.FetchRow()) {
        CString sText;
        sText.Format(u"<font color=red><b>%s</b></font>", ClientExistsText());
        m_warning.SetWindowText(sText);
        AddBlinkCtrl(&m_warning);
    } else {
        m_warning.SetWindowText(u"");
    }
}

// ---- the exchange

void CDClientsBase::MakeHtmlControls() {
    // The template holds placeholders; the HTML controls take their places and ids.
    auto Replace = [this](UINT nID, auto make) {
        CWnd* pPlace = GetDlgItem(nID);
        if (pPlace == nullptr)
            return;
        // The place and the text are read before the placeholder is destroyed, and the place is
        // turned from screen into client coordinates because the new control is a child of this
        // page. Destroying it first also keeps two children from having the same id, which
        // GetDlgItem could not tell apart.
        CRect rc;
        pPlace->GetWindowRect(&rc);
        ScreenToClient(&rc);
        CString sText;
        pPlace->GetWindowText(sText);
        pPlace->DestroyWindow();
        make(rc, sText);
    };
    Replace(IDC_BASE_RELATIVES, [this](const CRect& rc, const CString&) {
        m_relList.Create(this, rc, IDC_BASE_RELATIVES);
        m_relList.SetExtendedStyle(HTMLLIST_STYLE_GRIDLINES);
        m_relList.SetUrlProcessor(&m_links);
    });
    Replace(IDC_BASE_WARNING, [this](const CRect& rc, const CString&) {
        m_warning.Create(this, u"", rc, IDC_BASE_WARNING);
        m_warning.SetTransparent(TRUE, 0x40000);
        m_warning.ShowWindow(SW_SHOW);
    });
    Replace(IDC_BASE_CODE_LABEL, [this](const CRect& rc, const CString& sText) {
        // The caption is escaped because it becomes markup inside the link. OnProcessURL answers
        // this command with the format tip.
        m_codeLabel.Create(this, u"<a href='command:clientcodeinfo'>" + SafeXML(sText) + u"</a>", rc,
                           IDC_BASE_CODE_LABEL);
        m_codeLabel.SetTransparent(TRUE, 0x40000);
        m_codeLabel.SetUrlProcessor(&m_links);
        m_codeLabel.ShowWindow(SW_SHOW);
    });
}

// Runs for loading and for saving. The order of the bindings is part of the logic: year and sex
// come before the code check, the code check before the code binding, and the dated entries are
// checked at the end.
void CDClientsBase::DoDataExchange(CDataExchange* pDX) {
    CxEditDialog::DoDataExchange(pDX);
    CDClients* pCard = GetClientCard();
    // The tab edits the card's own record: the card's write runs this exchange first.
    CDXX dx(pDX, this, TRUE, pCard);
    const BOOL bLoad = dx.IsLoad();
    xConfiguration::xLanguage* pLanguage = CurrentLanguage();
    // Once per page: a second pass would replace live controls and add the stored entries again.
    if (bLoad && !m_bBuilt) {
        m_bBuilt = 1;
        MakeHtmlControls();
        dx.DX(m_date, IDC_DATED_DATE);
        m_date.SendMessage(WM_DATEEDIT_RECREATE, 0, 0);
        dx.DX(m_selector, IDC_DATED_SELECTOR);
        m_selector.SendMessage(WM_RECREATEWINDOW, 0, 0);
        m_selector.DisableSort();
        // Moving between entries is no change of the card: adding, removing and editing are.
        m_selector.DisableModify();
        m_selector.SetEdit(0, 0);
        // The page set must know its selector, place and page class before LoadStoredRows can add
        // entries to it.
        InitMultiPageCoClass(&m_selector, IDC_BASE_PLACE, RUNTIME_CLASS(CDClientBaseChangesSub), 0);
        const int nClient = GetClientID();
        // A client that is not inserted yet has no rows to read; OnAfterInitDialog gives a new one
        // its first entry instead.
        if (nClient != -1 && g_pTableClientDataChanges != nullptr) {
            const CString table = g_pTableClientDataChanges->GetTableName();
            LoadStoredRows(u"SELECT * FROM " + QuoteSQLName(table) + u" WHERE " + table + u".nClientID=" +
                           Number(nClient) + u" ORDER BY dDate");
        }
        // Kept apart from the bound field because the end of each load writes it into the old-code
        // box.
        if (GetDXEditMode() != eaAddRecord)
            m_sOldCode = dx.SFieldValue(u"cOClientCode", u"");
        LoadRelatives();
    }

    // Controls with objects of their own first: a binding by id subclasses the others.
    if (bLoad)
        m_clinic.Reset(kClinicHashSize);
    m_clinic.DX(dx, IDC_BASE_CLINIC, u"nClinic", pLanguage != nullptr ? &pLanguage->m_Clinics : nullptr, 0);
    m_year.DDX(&dx, IDC_BASE_BIRTH_YEAR, u"BirthYear", u"nBirthYear", 0);
    m_ethnicity.DX(dx, IDC_BASE_ETHNICITY, u"nEthnicity",
                   pLanguage != nullptr ? &pLanguage->m_Ethnicity : nullptr, 0);
    m_religion.DX(dx, IDC_BASE_RELIGION, u"nReligion",
                  pLanguage != nullptr ? &pLanguage->m_Religion : nullptr, 0);
    dx.DX(m_aidsDate, IDC_BASE_AIDS_DATE, u"dAIDSCenterDate", 0);
    dx.DX(m_startDate, IDC_BASE_START_DATE, u"dStartInPrjDate", 0);
    if (bLoad)
        SelectNewestPage();

    // Filled by GetResult below and used on saving as the sex the last letter of the code must
    // match: 1 for M, 2 for F, 3 for T.
    LONG nSex = 0;
    dx.DXRadioGroup(u"nSex", dxRequired | dxRequiredAlways,
                    Tr(u"Пол клиента", u"CDClientsBase::DoDataExchange"))
        ->DXButton(IDC_BASE_MALE, 1)
        ->DXButton(IDC_BASE_FEMALE, 2)
        ->DXButton(IDC_BASE_TRANS, 3)
        ->GetResult(nSex)
        ->End();
    if (!bLoad) {
        SaveCode(dx, static_cast<int>(nSex));
        SaveBirthYear(dx);
    }
    dx.DX(IDC_BASE_OLD_CODE, u"cOClientCode", dxTrim);
    dx.DX(IDC_BASE_CODE, u"cClientCode", dxRequired | dxTrim | dxCodeSuffix);
    if (auto* pEdit = dynamic_cast<CDXXEdit*>(dx.DX(IDC_BASE_COMMENT, u"cComment", dxTrim));
        pEdit != nullptr && bLoad)
        pEdit->SetACC(u"mycompletes");

    if (bLoad) {
        // Comes after the code binding, because it reads the text in the code box and compares it
        // with the loaded code.
        CheckCodeUnique();
        OnSomethingHappened(nullptr);
        // Overrides what the binding above put in the box: empty for a new client, the code read
        // at the first load otherwise.
        SetDlgItemText(IDC_BASE_OLD_CODE, GetDXEditMode() == eaAddRecord ? CString() : m_sOldCode);
        return;
    }
    // clientdata has no defaults for these columns.
    for (LPCWSTR pszName : {u"nEthnicity", u"nReligion"})
        if (dx.SFieldValue(pszName, u"").IsEmpty())
            dx.SetField(pszName, static_cast<LONG>(0));
    // The loaded record holds NULL as empty text; an empty global code would collide in the key
    // on (nRegionDataID, cGlobalCode) with the next client saved so.
    if (dx.SFieldValue(u"cGlobalCode", u"").IsEmpty())
        dx.SetFieldNull(u"cGlobalCode");
    // A missing date is stored as the zero date here, unlike the global code, which becomes NULL.
    if (dx.SFieldValue(u"dAIDSCenterDate", u"").IsEmpty())
        dx.SetField(u"dAIDSCenterDate", u"0000-00-00");
    // A change stamps dUpdateDate and leaves dEnterDate alone; in the other modes dEnterDate is
    // stamped.
    dx.SetField(GetDXEditMode() == eaChangeRecord ? u"dUpdateDate" : u"dEnterDate", TodaySQL().GetString());
    CheckDates(dx);
}

void CDClientsBase::OnAfterInitDialog() {
    CxEditDialog::OnAfterInitDialog();
    if (GetDXEditMode() != eaAddRecord)
        return;
    // A new client starts with one dated entry.
    DisableModify();
    SelectPage(AddPage());
    EnableModify();
}

void CDClientsBase::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        for (UINT nID : {IDC_BASE_CAPTION, IDC_BASE_WARNING, IDC_BASE_RELATIVES, IDC_BASE_PLACE})
            RegisterFloatCtrl(new CFloatingCtrl(nID, 13));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_BASE_COMMENT, 15));
    }
    CxEditDialog::OnFloatingInit(nFlag);
}

// Adds the read-only hint to the caption above the entry. While the page set itself is moving the
// date edit the caption is left as it is.
void CDClientsBase::MultiPageCoClass_OnUpdate() {
    CxMultiPageCoClass2::MultiPageCoClass_OnUpdate();
    CDClientTabDynDyn* pPage = GetCurrentDatedPage();
    if (IsBusy() || pPage == nullptr || !IsLive(this))
        return;
    // A page with a window tells by its enabled state. One without a window yet is judged by its
    // origin: stored entries open read-only, new ones open for editing.
    const BOOL bEditable = IsLive(pPage) ? pPage->IsWindowEnabled() : !pPage->IsLoaded();
    const LPCWSTR pszKey = u"CDClientsBase::OnUpdateControls";
    CString sCaption = Tr(u"Динамические параметры", pszKey);
    if (!bEditable)
        sCaption += CString(u": ") + Tr(u"только просмотр. Нажмите 'Редактировать' для изменения", pszKey);
    SetDlgItemText(IDC_BASE_CAPTION, sCaption);
}

// ---- saving

int CDClientsBase::OnApply() {
    // A page without a window has nothing to write, and 1 lets the card's save go on.
    if (!IsLive(this))
        return 1;
    const int nClient = GetClientID();
    // Old rows of opened and removed entries go first, because opened entries are inserted again;
    // a failure here returns 0 and stops the save.
    if (!DeleteStoredRows(g_pTableClientDataChanges, nClient))
        return 0;
    if (nClient == -1)
        return 1;
    // Links are replaced as a whole: the stored ones are deleted whichever side the client stands
    // on, and OnPreCommit inserts those in m_relatives. No connection or a failed query counts as
    // failure, since going on would leave old links beside the new ones.
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    const CString id = Number(nClient);
    return pSQL != nullptr && pSQL->Query(u"DELETE FROM " + QuoteSQLName(RelatTable()) + u" WHERE nMainID=" +
                                          id + u" OR nSubID=" + id)
                                  .isValid()
               ? 1
               : 0;
}

int CDClientsBase::OnPreCommit() {
    if (!CxEditDialog::OnPreCommit())
        return 0;
    if (!IsLive(this))
        return 1;
    // The key is asked for again and not carried over from OnApply, where a new client still had
    // -1.
    const int nClient = GetClientID();
    CDXRecordSQL links(CxSQL::Resolve(nullptr), RelatTable().GetString(), 0);
    for (const auto& [nOther, nRegion] : m_relatives) {
        links.Push();
        // The smaller id is always the main one, so a pair is written the same way from either
        // card: client 12 with relative 7 gives nMainID 7 and nSubID 12.
        links.SetFieldValue(u"nMainID", static_cast<LONG>(std::min(nClient, nOther)));
        links.SetFieldValue(u"nSubID", static_cast<LONG>(std::max(nClient, nOther)));
        // A received link keeps the organisation it came from.
        links.SetFieldValue(u"nRegionDataID", nRegion);
    }
    // Without relatives there is nothing to insert, and the step counts as done.
    if (links.HasData() && !links.ApplyDXRecordAction(eaAddRecord, nullptr))
        return 0;
    // The marker depends on which entry is the newest, so it is moved after the entries have been
    // written.
    return UpdateLastLinkID(g_pTableClientDataChanges, nClient);
}

// ---- relatives

void CDClientsBase::LoadRelatives() {
    // Fills m_relatives with the other client's id and the link's region id. A client not inserted
    // yet gets an empty list.
    m_relatives.clear();
    const int nClient = GetClientID();
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    if (nClient != -1 && pSQL != nullptr) {
        const CString id = Number(nClient);
        CxResult rows = pSQL->Query(u"SELECT * FROM " + QuoteSQLName(RelatTable()) + u" WHERE nMainID=" + id +
                                    u" OR nSubID=" + id);
        while (rows.isValid() && rows.FetchRow()) {
            const LONG nMain = rows.LFieldValue(u"nMainID");
            // The client may stand on either side of a link, so the other side is taken: for
            // client 12 the row (7, 12) gives 7 and (12, 30) gives 30.
            const int nOther = static_cast<int>(nMain == nClient ? rows.LFieldValue(u"nSubID") : nMain);
            m_relatives.emplace(nOther, rows.LFieldValue(u"nRegionDataID"));
        }
    }
    RefreshRelList();
}

// Rebuilds the visible list from m_relatives, so call it after each change there. A relative whose
// client row is not found gets no line but stays in m_relatives and is saved again.
void CDClientsBase::RefreshRelList() {
    if (!IsLive(&m_relList))
        return;
    m_relList.SetRedraw(FALSE);
    m_relList.DeleteAllItems();
    CxSQL* pSQL = CxSQL::Resolve(nullptr);
    // The emptiness test also keeps "IN ()", which is not valid SQL, out of the query.
    if (!m_relatives.empty() && pSQL != nullptr) {
        CAccStringT ids;
        for (const auto& entry : m_relatives)
            ids.Append(Number(entry.first), u",");
        CxResult rows =
            pSQL->Query(u"SELECT ROWID,cClientCode FROM " + QuoteSQLName(ClientTable()) +
                        u" WHERE ROWID IN (" + CString(ids.GetString()) + u") ORDER BY cClientCode");
        const CString sRemove = Tr(u"Удалить", u"msgRemove");
        while (rows.isValid() && rows.FetchRow()) {
            const CString item = u"<b>" + SafeXML(rows.SFieldValue(u"cClientCode")) +
                                 u"</b>\n<a href='command:removerel:" + rows.SFieldValue(u"ROWID") + u"'>" +
                                 sRemove + u"</a>";
            m_relList.AddItem(item, 0u, HTML_TEXT);
        }
    }
    // Added outside the query, so the link for adding is there even when the list is empty.
    m_relList.AddItem(CString(u"<a href='command:addrel'>") +
                          Tr(u"Добавить члена семьи или партнера", u"msgAddNewRel") + u"</a>",
                      0u, HTML_TEXT);
    m_relList.SetRedraw(TRUE);
}

void CDClientsBase::AddRel() {
    if (g_pThisAPP == nullptr)
        return;
    CString link;
    // The address is a format that takes two integers: this object's query handle, by which the
    // answer finds its way back to ProcessAppQuery, and -1.
    link.Format(g_pTableClientData != nullptr && g_pTableClientData->GetOpenURL() != nullptr
                    ? g_pTableClientData->GetOpenURL()
                    : u"opendoc:CJClients:%d:%d",
                static_cast<int>(GetAppQueryHandle()), -1);
    g_pThisAPP->AddAppQuery(link, 0);
}

CxAppQuery::AQR CDClientsBase::ProcessAppQuery(UINT nToken, LPCWSTR, LPCWSTR& pszArguments, AQED*) {
    if (nToken != tokenDirect || pszArguments == nullptr)
        return aqrNotHandled;
    CString sRow;
    // Takes the first argument, the chosen client's row id, and moves the caller's pointer past
    // it.
    pszArguments = GetCommand(pszArguments, sRow);
    const int nChosen = _wtoi(sRow.GetString());
    CoActivateWindow(nullptr);
    // A client cannot be its own relative, nor be listed twice.
    if (nChosen > 0 && m_relatives.count(nChosen) == 0 && nChosen != GetClientID()) {
        // A link made here gets region 0, while loaded links keep the region they were read with.
        m_relatives.emplace(nChosen, 0);
        RefreshRelList();
        SetModify(1);
    } else {
        AddError(Tr(u"Этот клиент уже есть в списке", u"msgThisClientAlreadyExists"));
    }
    return aqrStop;
}

// Removes the relative from memory after a confirmation. The stored link goes when the card is
// saved, so cancelling the card keeps it.
void CDClientsBase::RemoveRel(int nClientID) {
    const CString sCode = GetRecordFieldValue(ClientTable() + u".cClientCode", nClientID, nullptr,
                                              Tr(u"Ошибка", u"CDClientsBase::RemoveRel"));
    CxString sQuestion(Tr(u"Удалить связ с клиентом {Client}?", u"msgRemoveClientLink"));
    sQuestion.ReplaceEx(u"{Client}", SafeHTML(sCode));
    if (YesNo(sQuestion) != IDYES)
        return;
    m_relatives.erase(nClientID);
    RefreshRelList();
    SetModify(1);
}

int CDClientsBase::OnProcessURL(LPCWSTR pszURL) {
    const CString url(pszURL != nullptr ? pszURL : u"");
    if (url == u"command:clientcodeinfo") {
        if (g_pThisAPP != nullptr)
            g_pThisAPP->ShowInfoTip(GetDlgItem(IDC_BASE_CODE),
                                    g_pThisAPP->GetToolTipText(u"ClientCodeFormat", CodeFormatText()));
        return 1;
    }
    if (url == u"command:addrel") {
        AddRel();
        return 1;
    }
    const CString sRemove = u"command:removerel:";
    if (url.Left(sRemove.GetLength()) == sRemove) {
        // The number follows the prefix: "command:removerel:12" removes client 12.
        RemoveRel(_wtoi(url.Mid(sRemove.GetLength()).GetString()));
        return 1;
    }
    return CxEditDialog::OnProcessURL(pszURL);
}

// The date edit's change is handled before the base class sees the message. The page set is
// resized after it, when the base class has already dealt with the new size.
LRESULT CDClientsBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHILDFOCUS && lParam == 0)
        CheckCodeUnique();
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_DATED_DATE && HIWORD(wParam) == EN_CHANGE)
        OnDateEditChange();
    const LRESULT result = CxEditDialog::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE)
        MultiPageCoClass_OnSize();
    return result;
}
