/*
 * Edits one training record together with its list of participants. DoDataExchange binds the
 * fields both ways; on load it also fills the list, on save it rejects a future date. The checked
 * audience button steers the list: OnAudienceChanged derives the group from it, and SetLstACC then
 * swaps the suggestions, the lookup field and the header. OnListChecked carries the state of the
 * list to the count field and the header. OnApply checks the list first, lets the base form apply
 * the record, and only then writes or deletes the participant rows under the record's index.
 */
#include "tandor2/trainings/CDTraining.h"

#include <climits>
#include <cmath>
#include <iterator>
#include <utility>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/core/TextUtils.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/dbmodel/CxExecuter.h"
#include "pelmarlib/dbmodel/CxSQL.h"
#include "pelmarlib/forms/DXRecord.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/controls/DateTimeStyles.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/shell/Configuration.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
// ES_WANTRETURN makes Enter start a new line in these fields instead of pressing the default OK
// button.
constexpr DWORD kMultiEdit =
    kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
// WS_GROUP on the first audience button and again on the funding box encloses the radio buttons
// between them. Windows clears the other automatic radio buttons of a group when one is clicked,
// so a new audience button has to be placed inside that run.
const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"", 5117, kChild, 0, 6, 6, 48, 320},
    {u"STATIC", u"Название тренинга", 0xFFFF, kChild, 0, 60, 6, 200, 8},
    {u"EDIT", u"", IDC_TRAINING_NAME, kEdit, 0, 60, 16, 300, 14},
    {u"STATIC", u"Дата тренинга/занятия", 0xFFFF, kChild, 0, 370, 6, 150, 8},
    {DATETIMEPICK_CLASS, u"", IDC_TRAINING_DATE, kChild | WS_TABSTOP, 0, 370, 16, 90, 14},
    {u"STATIC", u"Тип мероприятия", 0xFFFF, kChild, 0, 60, 36, 145, 8},
    {u"EDIT", u"", IDC_TRAINING_TOPIC, kEdit, 0, 60, 46, 145, 14},
    {u"STATIC", u"  Тип занятия:", 0xFFFF, kChild, 0, 212, 36, 148, 8},
    {u"EDIT", u"", IDC_TRAINING_TYPE, kEdit, 0, 212, 46, 148, 14},
    {u"STATIC", u"Длительность тренинга в днях", 0xFFFF, kChild, 0, 370, 36, 150, 8},
    {u"EDIT", u"", IDC_TRAINING_DAYS, kEdit, 0, 370, 46, 60, 14},
    {u"BUTTON", u"Аудитория тренинга", 0xFFFF, kChild | BS_GROUPBOX, 0, 60, 66, 170, 118},
    {u"BUTTON", u"для клиентов проекта", 5119, kRadio | WS_GROUP | WS_TABSTOP, 0, 68, 78, 156, 10},
    {u"BUTTON", u"для работников", 5120, kRadio, 0, 68, 89, 156, 10},
    {u"BUTTON", u"для милиции", 5132, kRadio, 0, 68, 100, 156, 10},
    {u"BUTTON", u"для докторов", 5133, kRadio, 0, 68, 111, 156, 10},
    {u"BUTTON", u"для журналистов", 5134, kRadio, 0, 68, 122, 156, 10},
    {u"BUTTON", u"для других категорий", 6619, kRadio, 0, 68, 133, 156, 10},
    {u"BUTTON", u"для аутрич-работников", 6621, kRadio, 0, 68, 144, 156, 10},
    {u"BUTTON", u"сотрудники колоний", 6700, kRadio, 0, 68, 155, 156, 10},
    {u"BUTTON", u"для стейкхолдеров", 6701, kRadio, 0, 68, 166, 156, 10},
    {u"BUTTON", u"Финансирование тренинга", 0xFFFF, kChild | BS_GROUPBOX | WS_GROUP, 0, 238, 66, 286, 54},
    {u"STATIC", u"Источник финансирования тренинга:", 0xFFFF, kChild, 0, 246, 78, 200, 8},
    {u"EDIT", u"", IDC_TRAINING_DONOR, kEdit, 0, 246, 88, 270, 14},
    {u"STATIC", u"Примечание:", 0xFFFF, kChild, 0, 246, 106, 50, 8},
    {u"EDIT", u"", IDC_TRAINING_NOTE, kEdit, 0, 298, 104, 218, 13},
    {u"STATIC", u"Количество протренированных людей", 0xFFFF, kChild, 0, 238, 128, 160, 8},
    {u"EDIT", u"", IDC_TRAINING_COUNT, kEdit | ES_NUMBER, 0, 400, 126, 50, 14},
    {u"STATIC", u"Имена тренеров:", 0xFFFF, kChild, 0, 238, 146, 160, 8},
    {u"EDIT", u"", IDC_TRAINING_TRAINERS, kMultiEdit, 0, 238, 156, 286, 28},
    {u"STATIC", u"", IDC_TRAINING_HEADER, kChild, 0, 60, 190, 464, 12},
    {u"EDIT", u"", IDC_TRAINING_PARTICIPANTS, kMultiEdit, 0, 60, 203, 464, 42},
    {u"STATIC", u"Краткое описание и программа:", 0xFFFF, kChild, 0, 60, 250, 200, 8},
    {u"EDIT", u"", IDC_TRAINING_PROGRAM, kMultiEdit, 0, 60, 260, 464, 42},
    {u"STATIC", u"", IDC_TRAINING_SEPARATOR, kChild | SS_ETCHEDHORZ, 0, 60, 308, 464, 2},
    {u"BUTTON", u"OK", IDOK, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 414, 314, 52, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kChild | WS_TABSTOP, 0, 472, 314, 52, 14},
};
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 530,
                            .cy = 332,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
// Constructing this static object registers the template under the id that the form's constructor
// passes to its base. It has to stay below kItems and kTemplate, which it refers to.
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program, IDD_TRAINING,
                                              kTemplate);

// Spaces and commas are not delimiters, so a surname with initials stays one entry. The text added
// after a suggestion, kAutoAdd, begins with one of these delimiters and so closes the entry.
constexpr LPCWSTR kDelimiters = u";\t\n";
constexpr LPCWSTR kAutoAdd = u"; ";

// Without an application object the built-in text is used untranslated, so the form still has its
// captions.
CString Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, pszKey, TRUE))
                                 : CString(pszText);
}

// Null when there is no application or its configuration is of another class. DoDataExchange then
// binds the type and topic fields without a list.
xConfiguration::xLanguage* CurrentLanguage() {
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    return pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
}

// A multi-line or single-line text edit with a dictionary of suggestions, attached when loading.
void BindText(CDXX& dx, UINT nID, const CxField* pField, DWORD dwFlags, LPCWSTR pszDictionary) {
    // The cast gives null when the bound control is not a text edit; the field is then still
    // bound, only without suggestions.
    CDXXExt* pExt = dx.DX(nID, pField, dwFlags);
    if (auto* pEdit = dynamic_cast<CDXXEdit*>(pExt); pEdit != nullptr && dx.IsLoad())
        pEdit->SetACC(pszDictionary);
}

} // namespace

IMPLEMENT_DYNCREATE(CDTraining, CxSQLEditForm)

// ---- duration

LONG CDTraining::CDXX_PreprocessorEx::DaysToHours(const CString& sDays) {
    const double days = ExtStrToD(sDays.GetString());
    const double halfDays = std::floor(days * 2);
    // The limit is tested while the number is still a double, because converting a value that is
    // out of range to LONG is undefined.
    if (!std::isfinite(halfDays) || halfDays < 0 || halfDays * 4 > INT_MAX)
        return -1;
    return static_cast<LONG>(halfDays * 4);
}

// The inverse at 8 hours a day: "12" becomes "1.5". Since saving rounds down to half days, an
// entry of 1.7 comes back as 1.5 when the record is loaded again.
CString CDTraining::CDXX_PreprocessorEx::HoursToDays(const CString& sHours) {
    CString text;
    text.Format(u"%.1f", _wtol(sHours.GetString()) / 8.0);
    return text;
}

// Only the duration is converted, as the field holds hours while the control shows days. FALSE
// reports an entry that DaysToHours refused, and the text is then left as typed.
BOOL CDTraining::CDXX_PreprocessorEx::OnSaveValue(CString& sValue, UINT nControlID) {
    if (nControlID != IDC_TRAINING_DAYS)
        return TRUE;
    CString trimmed = sValue;
    trimmed.Trim();
    if (trimmed.IsEmpty()) {
        sValue = trimmed; // left to the required check
        return TRUE;
    }
    const LONG nHours = DaysToHours(trimmed);
    if (nHours < 0)
        return FALSE;
    sValue.Format(u"%d", static_cast<int>(nHours));
    return TRUE;
}

void CDTraining::CDXX_PreprocessorEx::OnLoadValue(CString& sValue, UINT nControlID) {
    // An empty value stays empty; converting it would show "0.0" as though a duration had been
    // entered.
    if (nControlID == IDC_TRAINING_DAYS && !sValue.IsEmpty())
        sValue = HoursToDays(sValue);
}

// ---- the form

CDTraining::CDTraining() : CxSQLEditForm(IDD_TRAINING) {
    SetStateVariableName(u"Trainings");
}

CDTraining::~CDTraining() {
    // The edit lets go of the suggestions before they go.
    m_participants.ACCSetAutoCompleteManager(nullptr);
}

CString CDTraining::OnGetTitleField() {
    return SqlFieldFromFullName(CString(g_pTableTrainingList->GetTableName()) + u".cName");
}

// Limits the suggestions of the string table to the current audience's group, for instance group
// 999 for an audience without one of its own. An empty condition means no limit. SetLstACC
// installs the form as the filter for that table only, as clients and workers have tables of their
// own.
CString CDTraining::OnApplyFilter(CxExecuter* pExecuter, int) {
    if (m_nGroupID == -1 || pExecuter == nullptr || g_pTableStrToID == nullptr)
        return CString();
    CString condition;
    condition.Format(u"%s=%ld", pExecuter->RegisterField(g_pTableStrToID->m_pnGroupID).GetString(),
                     m_nGroupID);
    return condition;
}

// Answers FALSE while the form has no window or lacks the button, so the audience methods can run
// at that stage too.
BOOL CDTraining::IsChecked(UINT nButton) {
    CWnd* pButton = GetSafeHwnd() != nullptr ? GetDlgItem(static_cast<int>(nButton)) : nullptr;
    return pButton != nullptr && pButton->SendMessage(BM_GETCHECK) == BST_CHECKED ? TRUE : FALSE;
}

// Chooses the column of the participant rows that holds the person: the client for type 1, the
// staff member for type 2, the other person for the rest. It has to match the audience before the
// list is loaded or saved, or the ids would be read from or written to the wrong column.
void CDTraining::InitParticipantList(LONG nForType) {
    CxTable_TrainingsSubData* S = g_pTableTrainingsSubData;
    CxField* pItem = nForType == 1 ? S->m_pnClientID : nForType == 2 ? S->m_pnStuff : S->m_pnOther;
    m_participants.Init(S->m_pnTrainingID, pItem, nullptr);
}

// Clients (5119) and workers (5120) come from their own tables, so they have no group and new
// names are not added automatically. Other audiences start from group 999, which the loop replaces
// when the checked button has a specific group. With no button checked, 999 remains. The group is
// set before UpdateListMode because the suggestions installed there are filtered by it.
void CDTraining::OnAudienceChanged() {
    const BOOL bOwnTable = IsChecked(5119) || IsChecked(5120);
    m_nGroupID = bOwnTable ? -1 : 999;
    m_participants.EnableAutoAdd(bOwnTable ? 0 : 1);
    for (const TrainingAudience& audience : kTrainingAudiences)
        if (audience.nGroupID != -1 && audience.nGroupID != 999 && IsChecked(audience.nButton))
            m_nGroupID = audience.nGroupID;
    m_participants.SetGroupID(m_nGroupID);
    UpdateListMode();
}

// SetLstACC tests for 1 and 2 only; 6 selects its remaining branch, the names in the string table.
void CDTraining::UpdateListMode() {
    SetLstACC(IsChecked(5119) ? 1 : IsChecked(5120) ? 2 : 6);
}

void CDTraining::SetLstACC(int nMode) {
    // The list must let go of the old suggestions first: the make_unique assignments below destroy
    // them, and the list would be left with a dangling pointer.
    m_participants.ACCSetAutoCompleteManager(nullptr);
    CString header;
    CxField* pLookup = nullptr;
    if (nMode == 1) {
        header = Tr(u"Коды клиентов:", u"msgClientsCode");
        m_pSuggestions = std::make_unique<CSQLAutoComplete>(g_pTableClientData);
        pLookup = g_pTableClientData->m_pcClientCode;
        m_participants.EnableAutoAdd(0);
    } else if (nMode == 2) {
        header = Tr(u"Фамилии социальных работников:", u"msgSocWorkersFIO");
        m_pSuggestions = std::make_unique<CSQLAutoComplete>(g_pTableWorkers);
        pLookup = g_pTableWorkers->m_pcString;
        m_participants.EnableAutoAdd(0);
    } else {
        header = Tr(u"Фамилии:", u"msgOtherFIO");
        m_pSuggestions = std::make_unique<CSQLAutoComplete>(g_pTableStrToID);
        m_pSuggestions->SetSQLFilter(this);
        pLookup = g_pTableStrToID->m_pcStr;
        m_participants.EnableAutoAdd(1);
    }
    if (m_participants.GetSafeHwnd() != nullptr)
        m_participants.EnableWindow(TRUE);
    if (m_header.GetSafeHwnd() != nullptr)
        m_header.EnableWindow(TRUE);
    m_participants.SetDirKeyField(pLookup);
    // Kept without marks, so that OnListChecked can append fresh ones each time instead of piling
    // them onto the previous ones.
    m_sHeader = SafeHTML(header);
    m_pSuggestions->SetAutoAddString(kAutoAdd);
    m_participants.ACCSetDelimiter(kDelimiters);
    m_participants.ACCSetAutoCompleteManager(m_pSuggestions.get());
    // The text has not changed, but the field its entries are looked up in may have, so an earlier
    // check no longer holds.
    m_participants.SetEditDirty();
    if (m_header.GetSafeHwnd() != nullptr)
        m_header.SetWindowText(m_sHeader);
    OnListChecked();
}

// An empty list leaves the number of people to be typed by hand. With names present the number
// comes from the list, and the field is locked as long as the list is enabled, so the two cannot
// drift apart.
void CDTraining::OnListChecked() {
    CString text;
    if (m_participants.GetSafeHwnd() != nullptr)
        m_participants.GetWindowText(text);
    text.Trim();
    CWnd* pCount = GetSafeHwnd() != nullptr ? GetDlgItem(IDC_TRAINING_COUNT) : nullptr;
    if (text.IsEmpty()) {
        if (pCount != nullptr)
            pCount->EnableWindow(TRUE);
        if (m_header.GetSafeHwnd() != nullptr)
            m_header.SetWindowText(m_sHeader);
        return;
    }
    CString marks;
    CString count;
    count.Format(u"%d", m_participants.GetCount());
    if (pCount != nullptr) {
        if (auto* pEdit = dynamic_cast<CFlatEdit*>(pCount))
            pEdit->SetText(count);
        else
            pCount->SetWindowText(count);
    }
    if (m_participants.GetSafeHwnd() != nullptr && m_participants.IsWindowEnabled()) {
        if (pCount != nullptr)
            pCount->EnableWindow(FALSE);
        const CString& error = m_participants.GetError();
        // The error text holds the entries not found, then a line break, then the repeated ones.
        // "A1\nB2" marks A1 in red and B2 in blue; "A1" without a break marks only A1 as not
        // found.
        const int nBreak = error.Find(u'\n');
        const CString notFound = nBreak < 0 ? error : error.Left(nBreak);
        const CString repeated = nBreak < 0 ? CString() : error.Mid(nBreak + 1);
        // The header shows HTML, so entries typed by the user are escaped before they are put
        // between the tags.
        if (!notFound.IsEmpty())
            marks += u" <font color=red>" + Tr(u"Не найдены:", u"msgCliNotFound") + u" <b>" +
                     SafeHTML(notFound) + u"</b></font>";
        if (!repeated.IsEmpty()) {
            if (!marks.IsEmpty())
                marks += u", ";
            marks += u" <font color=blue>" + Tr(u"Дублируются:", u"msgCliDuplicating") + u" <b>" +
                     SafeHTML(repeated) + u"</b></font>";
        }
    } else if (pCount != nullptr) {
        pCount->EnableWindow(TRUE);
    }
    if (m_header.GetSafeHwnd() != nullptr)
        m_header.SetWindowText(m_sHeader + marks);
}

void CDTraining::DoDataExchange(CDataExchange* pDX) {
    CxSQLEditForm::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    dx.SetPreProcessor(&m_preprocessor);
    CxTable_TrainingList* T = g_pTableTrainingList;
    xConfiguration::xLanguage* pLanguage = CurrentLanguage();
    // The form's own control objects take their windows before a binding by id gives the other
    // children objects of their classes.
    if (dx.IsLoad()) {
        const std::pair<CWnd*, UINT> owned[] = {
            {&m_participants, IDC_TRAINING_PARTICIPANTS},
            {&m_header, IDC_TRAINING_HEADER},
            {&m_topic, IDC_TRAINING_TOPIC},
            {&m_type, IDC_TRAINING_TYPE},
            {&m_donor, IDC_TRAINING_DONOR},
            {&m_date, IDC_TRAINING_DATE},
        };
        for (const auto& [pControl, nID] : owned)
            dx.DX(*pControl, nID, static_cast<CAutoCompleteManager*>(nullptr));
    }

    BindText(dx, IDC_TRAINING_NAME, T->m_pcName, dxRequired, u"mycompletes");
    BindText(dx, IDC_TRAINING_TRAINERS, T->m_pcTrainers, 0, u"mycompletes");
    BindText(dx, IDC_TRAINING_PROGRAM, T->m_pcComment, 0, u"mycompletes");
    BindText(dx, IDC_TRAINING_NOTE, T->m_pcFCompanyName, dxNullIfDisabled, u"companynames");
    m_type.DX(dx, IDC_TRAINING_TYPE, T->m_pnTrainingType,
              pLanguage != nullptr ? &pLanguage->m_TrainingType : nullptr, dxRequired);
    dx.DX(IDC_TRAINING_COUNT, T->m_pnNumberOfClients, dxRequired);
    dx.DX(IDC_TRAINING_DAYS, T->m_pnTimeInHours, dxRequired);
    dx.DX(m_date, IDC_TRAINING_DATE, T->m_pdDate, dxRequired);
    if (dx.IsSave()) {
        // An invalid date is not judged here; the field is also bound as required. The comparison
        // is with the current moment, not with the end of the day.
        const COleDateTime date = m_date.GetDate();
        if (date.GetStatus() == COleDateTime::valid && date > COleDateTime::GetCurrentTime())
            dx.Fail(&m_date, Tr(u"Ошибка в дате", u"msgInvalidDate"));
    }

    if (dx.DX(m_participants, IDC_TRAINING_PARTICIPANTS) && dx.DX(m_header, IDC_TRAINING_HEADER))
        m_header.DisableScroll(kHTMLScrollVert | kHTMLScrollHorz);
    // A new training is a training of clients.
    CDXX::CDXXRadioGroup* pGroup = dx.DXRadioGroup(T->m_pnForType, dxRequired)->SetDefaultValue(1);
    for (const TrainingAudience& audience : kTrainingAudiences)
        pGroup->DXButton(audience.nButton, audience.nForType);
    pGroup->End();
    if (dx.IsLoad())
        m_topic.SetPopupMode(1);
    m_topic.DX(dx, IDC_TRAINING_TOPIC, T->m_pnTopicID,
               pLanguage != nullptr ? &pLanguage->m_TrainingCat : nullptr, dxRequired);
    m_donor.DX(dx, IDC_TRAINING_DONOR, T->m_pnDonorID, g_pTableDonors, dxRequired);

    if (dx.IsLoad()) {
        SetInfobarStringIcon(Tr(u"Тренинг\nРедактирование отчета по тренингу", u"msgTraningRedOtchet"),
                             IDI_TRAINING);
        CDXRecord* pRecord = GetDXRecord();
        // A record without data counts as type 1, the same default the radio group gets above. The
        // two must agree, or the list would use a different column from the one the checked button
        // stands for.
        const LONG nForType = pRecord != nullptr && pRecord->HasData()
                                  ? _wtol(dx.SFieldValue(T->m_pnForType, u"1").GetString())
                                  : 1;
        InitParticipantList(nForType);
        // Reads the buttons on screen, so it has to follow the binding of the radio group. It also
        // sets the lookup field that Load is conditional on below.
        OnAudienceChanged();
        if (m_participants.GetDirKeyField() != nullptr && pRecord != nullptr)
            m_participants.Load(pRecord->GetDXIndex());
        // Runs again after loading, because the count and the marks set during OnAudienceChanged
        // were those of the list before its names arrived.
        OnListChecked();
        return;
    }
    // On save the audience may differ from the one loaded, so the column is chosen again before
    // OnApply writes the participants.
    InitParticipantList(_wtol(dx.SFieldValue(T->m_pnForType, u"1").GetString()));
}

// The list is checked before the base form applies the record, because OnListChecked puts the
// number of participants into a field that is saved with it. When the base refuses, 0 is returned
// and the participant rows stay untouched.
int CDTraining::OnApply() {
    m_participants.CheckList(0, 0);
    OnListChecked();
    OnAudienceChanged();
    if (!CxSQLEditForm::OnApply())
        return 0;
    CDXRecord* pRecord = GetDXRecord();
    if (pRecord == nullptr)
        return 0;
    // A removed training takes its participants with it; saving them again would leave rows that
    // name no training.
    if (GetDXEditMode() == eaRemoveRecord) {
        CxSQL* pSQL = CxSQL::GetAppConnection();
        if (pSQL == nullptr)
            return 0;
        // The condition on the training id confines the delete to this training's rows; the
        // participants of other trainings stay.
        CxExecuter remove(g_pTableTrainingsSubData);
        remove.AWhereField(g_pTableTrainingsSubData->m_pnTrainingID,
                           static_cast<LONG>(_wtol(pRecord->GetDXIndex().GetString())), u"AND");
        return remove.ExecDelete(pSQL) ? 1 : 0;
    }
    // The rows need the record's index as their key, so they are written only after the base has
    // applied the record. The result of this save becomes the answer of OnApply.
    return m_participants.Save(pRecord->GetDXIndex(), TRUE);
}

void CDTraining::OnFloatingInit(UINT nFlag) {
    // The controls are registered only on the call with flag 0, before the base form handles that
    // call; other calls go straight to the base.
    if (nFlag == 0) {
        RegisterFloatCtrl(new CFloatingCtrl(IDOK, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, 10));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_TRAINING_PROGRAM, 15));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_TRAINING_TRAINERS, 13));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_TRAINING_PARTICIPANTS, 13));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_TRAINING_SEPARATOR, 14));
        RegisterFloatCtrl(new CFloatingCtrl(IDC_TRAINING_HEADER, 13));
    }
    CxSQLEditForm::OnFloatingInit(nFlag);
}

LRESULT CDTraining::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Sent when the list has been checked; it is answered here and does not reach the base form.
    if (message == WM_LISTCHECKED) {
        OnListChecked();
        return 0;
    }
    // BN_CLICKED is 0, the value menu commands carry as well, so the id has to be matched against
    // the audience buttons before the message counts as a change of audience.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const UINT nID = LOWORD(wParam);
        for (const TrainingAudience& audience : kTrainingAudiences)
            if (audience.nButton == nID) {
                // The base form handles the click first, and OnAudienceChanged then reads the
                // checked state. An automatic radio button has already switched its check when it
                // sends this message. The base's result is kept, so the sender gets the same
                // answer as for other buttons.
                const LRESULT result = CxSQLEditForm::WindowProc(message, wParam, lParam);
                OnAudienceChanged();
                return result;
            }
    }
    return CxSQLEditForm::WindowProc(message, wParam, lParam);
}
