/*
 * Builds the dialog pages of three client sections in code and binds their controls to table
 * columns. The item arrays become templates that are registered during static initialisation under
 * the ids the sub-forms return from GetResourceID. In each sub-form DoDataExchange serves loading
 * and saving alike: the base exchange comes first, then SubDoDataExchange, the change date and the
 * bindings of the section's own columns. A history tab and its sub-form return the same table. A
 * control's id is the only link between its template line and its binding, so the two must be
 * changed together.
 */
#include "tandor2/clients/CDClientsSections.h"

#include <initializer_list>
#include <iterator>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/database/DataDictionary.h"

// GetSubFormClass hands out the sub-forms as runtime classes, so each one needs this macro and a
// constructor without arguments.
IMPLEMENT_DYNCREATE(CDClientsDrugsSub, CDClientTabDynDyn)
IMPLEMENT_DYNCREATE(CDClientsDrugs, CDClientTabDyn)
IMPLEMENT_DYNCREATE(CDClientsRiscSub, CDClientTabDynDyn)
IMPLEMENT_DYNCREATE(CDClientsRisc, CDClientTabDyn)
IMPLEMENT_DYNCREATE(CDClientsSocialSub, CDClientTabDynDyn)
IMPLEMENT_DYNCREATE(CDClientsSocial, CDClientTabDyn)

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kCheck = kChild | WS_TABSTOP | BS_AUTOCHECKBOX;
// Has neither WS_GROUP nor WS_TABSTOP. An automatic radio button clears the others of its group,
// and the group runs on until the next control with WS_GROUP.
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
// The first button of a group starts it.
constexpr DWORD kRadio1 = kRadio | WS_GROUP | WS_TABSTOP;
constexpr DWORD kLabel = kChild | SS_LEFT;
constexpr DWORD kBox = kChild | BS_GROUPBOX;
// The usual id of a static control, -1 in 16 bits. Labels that carry it cannot be told apart by
// GetDlgItem.
constexpr UINT kNoID = 0xFFFF;

// Keeps the pointer to the items and does not copy them, so the array must live as long as the
// template; the callers pass arrays of static storage. Sizes are in dialog units, and only the
// height differs between the pages.
constexpr DLGTEMPLATE Template(const DLGITEMTEMPLATE* pItems, size_t nCount, short cy) {
    return DLGTEMPLATE{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                       .exStyle = 0,
                       .x = 0,
                       .y = 0,
                       .cx = 322,
                       .cy = cy,
                       .caption = u"",
                       .fontName = u"MS Shell Dlg",
                       .pointSize = 8,
                       .items = pItems,
                       .itemCount = nCount};
}

// The order of the lines is also the tab order and decides where radio groups end. The label after
// the frequencies carries WS_GROUP to close their group, and the reintegration check box does the
// same for the treatment buttons. Moving or inserting a line can therefore join two groups, and a
// click in one would then clear the other.
const DLGITEMTEMPLATE kDrugItems[] = {
    {u"STATIC", u"Основной наркотик", 5167, kLabel, 0, 6, 3, 88, 8},
    {u"EDIT", u"", IDC_DRUGS_BASIC, kEdit, 0, 96, 1, 220, 14},
    {u"STATIC", u"Вторичный наркотик:", 5492, kLabel, 0, 6, 18, 88, 8},
    {u"EDIT", u"", IDC_DRUGS_SECONDARY, kEdit, 0, 96, 16, 220, 14},
    {u"STATIC", u"Способ употребления основного наркотика:", 7511, kLabel, 0, 6, 31, 220, 8},
    {u"BUTTON", u"Инъекции", IDC_DRUGS_INJECTION, kCheck | WS_GROUP, 0, 6, 40, 70, 10},
    {u"BUTTON", u"Перорально", IDC_DRUGS_ORAL, kCheck, 0, 80, 40, 70, 10},
    {u"BUTTON", u"Интерназально", IDC_DRUGS_NASAL, kCheck, 0, 154, 40, 70, 10},
    {u"BUTTON", u"Курение/вдыхание", IDC_DRUGS_SMOKING, kCheck, 0, 228, 40, 90, 10},
    {u"STATIC", u"Частота употребления основного наркотика:", 7510, kLabel | WS_GROUP, 0, 6, 52, 220, 8},
    {u"BUTTON", u"Время от времени", IDC_DRUGS_FREQ_FIRST, kRadio1, 0, 6, 61, 90, 10},
    {u"BUTTON", u"Раз в неделю", IDC_DRUGS_FREQ_FIRST + 1, kRadio, 0, 100, 61, 70, 10},
    {u"BUTTON", u"Несколько раз в неделю", IDC_DRUGS_FREQ_FIRST + 2, kRadio, 0, 174, 61, 110, 10},
    {u"BUTTON", u"Раз в день", IDC_DRUGS_FREQ_FIRST + 3, kRadio, 0, 6, 71, 90, 10},
    {u"BUTTON", u"Несколько раз в день", IDC_DRUGS_FREQ_FIRST + 4, kRadio, 0, 100, 71, 100, 10},
    {u"STATIC", u"Участие в заместительной терапии:", kNoID, kLabel | WS_GROUP, 0, 6, 86, 140, 8},
    {u"EDIT", u"", IDC_DRUGS_PARTICIPATION, kEdit, 0, 150, 84, 166, 14},
    {u"STATIC", u"Лечение наркотической зависимости:", kNoID, kLabel, 0, 6, 99, 200, 8},
    {u"BUTTON", u"Стационарная помощь", IDC_DRUGS_TR_INPATIENT, kRadio1, 0, 6, 108, 90, 10},
    {u"BUTTON", u"Амбулаторное лечение", IDC_DRUGS_TR_OUTPATIENT, kRadio, 0, 100, 108, 90, 10},
    {u"BUTTON", u"Неизвестно", IDC_DRUGS_TR_UNKNOWN, kRadio, 0, 194, 108, 60, 10},
    {u"BUTTON", u"Реинтеграция", IDC_DRUGS_REINTEGRATION, kCheck | WS_GROUP, 0, 256, 108, 62, 10},
    {u"STATIC", u"Стаж употребления наркотиков:", kNoID, kLabel, 0, 6, 124, 140, 8},
    {u"EDIT", u"", IDC_DRUGS_START_YEAR, kEdit, 0, 150, 122, 166, 14},
};
// The height must cover the lowest control: the start year begins at 122 and is 14 high, so it
// ends at 136 of 138.
const DLGTEMPLATE kDrugs = Template(kDrugItems, std::size(kDrugItems), 138);
// Stands after the template it refers to, because objects of one file are initialised in the order
// of their definitions.
const platform::DialogRegistration s_drugs(u"tandor2", platform::ResourceModuleKind::Program,
                                           IDD_CLIENT_DRUGS, kDrugs);

// Six questions, each a label followed by its radio buttons. From the second question on, the
// label has WS_GROUP and so ends the group above it. The ids within a question do not run in
// sequence, for example 6768, 6769, 6746, so code that takes a range of ids, such as
// CheckRadioButton, cannot be used on them.
const DLGITEMTEMPLATE kRiscItems[] = {
    {u"STATIC", u"Использовал(а) нестерильный чужой шприц и или иглу?", kNoID, kLabel, 0, 6, 0, 310, 8},
    {u"BUTTON", u"Да", 6765, kRadio1, 0, 6, 8, 40, 10},
    {u"BUTTON", u"Нет", 6766, kRadio, 0, 50, 8, 40, 10},
    {u"BUTTON", u"Нет данных", 6767, kRadio, 0, 94, 8, 60, 10},
    {u"STATIC", u"Давал(а) использованные шприцы кому-нибудь?", kNoID, kLabel | WS_GROUP, 0, 6, 20, 310, 8},
    {u"BUTTON", u"Да", 6768, kRadio1, 0, 6, 28, 40, 10},
    {u"BUTTON", u"Нет", 6769, kRadio, 0, 50, 28, 40, 10},
    {u"BUTTON", u"Нет данных", 6746, kRadio, 0, 94, 28, 60, 10},
    {u"STATIC", u"Метод дезинфекции", kNoID, kLabel | WS_GROUP, 0, 6, 40, 310, 8},
    {u"BUTTON", u"Промывание водой", 6770, kRadio1, 0, 6, 48, 80, 10},
    {u"BUTTON", u"Кипячение", 6749, kRadio, 0, 90, 48, 55, 10},
    {u"BUTTON", u"Хлоргексидин, спирт", 6771, kRadio, 0, 148, 48, 85, 10},
    {u"BUTTON", u"Ничем", 6772, kRadio, 0, 236, 48, 50, 10},
    {u"BUTTON", u"Не принимаю ИН", 6773, kRadio, 0, 6, 58, 80, 10},
    {u"BUTTON", u"Всегда новым шприцем", 6751, kRadio, 0, 90, 58, 95, 10},
    {u"BUTTON", u"Нет данных", 6789, kRadio, 0, 190, 58, 60, 10},
    {u"STATIC", u"Последняя инъекция была:", kNoID, kLabel | WS_GROUP, 0, 6, 70, 310, 8},
    {u"BUTTON", u"Новым шприцем", 6753, kRadio1, 0, 6, 78, 70, 10},
    {u"BUTTON", u"Использованным своим", 6756, kRadio, 0, 80, 78, 95, 10},
    {u"BUTTON", u"Использованным чужим", 6757, kRadio, 0, 178, 78, 95, 10},
    {u"BUTTON", u"Купленным с наркотиком", 6774, kRadio, 0, 6, 88, 100, 10},
    {u"BUTTON", u"Не принимаю ИН", 6775, kRadio, 0, 110, 88, 75, 10},
    {u"BUTTON", u"Нет данных", 6790, kRadio, 0, 190, 88, 60, 10},
    {u"STATIC", u"Использовал(а) презерватив во время последнего полового акта?", kNoID, kLabel | WS_GROUP, 0,
     6, 100, 310, 8},
    {u"BUTTON", u"Да", 6776, kRadio1, 0, 6, 108, 40, 10},
    {u"BUTTON", u"Нет", 6758, kRadio, 0, 50, 108, 40, 10},
    {u"BUTTON", u"Не живу половой жизнью", 6763, kRadio, 0, 94, 108, 100, 10},
    {u"BUTTON", u"Нет данных", 6759, kRadio, 0, 198, 108, 60, 10},
    {u"STATIC", u"Последний половой партнер:", kNoID, kLabel | WS_GROUP, 0, 6, 120, 310, 8},
    {u"BUTTON", u"Постоянный", 6760, kRadio1, 0, 6, 128, 60, 10},
    {u"BUTTON", u"Непостоянный", 6761, kRadio, 0, 70, 128, 65, 10},
    {u"BUTTON", u"РКС", 6819, kRadio, 0, 138, 128, 35, 10},
    {u"BUTTON", u"Не живу пол. ж.", 6764, kRadio, 0, 176, 128, 70, 10},
    {u"BUTTON", u"Нет данных", 6762, kRadio, 0, 250, 128, 60, 10},
};
// The last row of buttons ends at 128 + 10 = 138, two units above the bottom edge.
const DLGTEMPLATE kRisc = Template(kRiscItems, std::size(kRiscItems), 140);
const platform::DialogRegistration s_risc(u"tandor2", platform::ResourceModuleKind::Program, IDD_CLIENT_RISC,
                                          kRisc);

// The text field for other work stands after the last employment button and has WS_GROUP, which
// closes that group. On the page it sits beside its button, which is only 44 wide for that reason:
// 10 + 44 = 54, and the field starts at 56.
const DLGITEMTEMPLATE kSocialItems[] = {
    {u"BUTTON", u"Трудоустройство/Занятость", 5408, kBox, 0, 4, 0, 154, 75},
    {u"BUTTON", u"Постоянная работа", 6668, kRadio1, 0, 10, 9, 120, 9},
    {u"BUTTON", u"Временная работа", 6669, kRadio, 0, 10, 18, 120, 9},
    {u"BUTTON", u"Студент", 6670, kRadio, 0, 10, 27, 120, 9},
    {u"BUTTON", u"Безработный", 6671, kRadio, 0, 10, 36, 120, 9},
    {u"BUTTON", u"Коммерческий секс", 6672, kRadio, 0, 10, 45, 120, 9},
    {u"BUTTON", u"Другое", IDC_SOCIAL_OTHER, kRadio, 0, 10, 54, 44, 9},
    {u"BUTTON", u"Нет данных", 6673, kRadio, 0, 10, 63, 120, 9},
    {u"EDIT", u"", IDC_SOCIAL_OTHER_TEXT, kEdit | WS_GROUP, 0, 56, 52, 96, 13},
    {u"BUTTON", u"Образование", 5409, kBox, 0, 164, 0, 154, 66},
    {u"BUTTON", u"Начальное образование", 6736, kRadio1, 0, 170, 9, 140, 9},
    {u"BUTTON", u"Незаконченное", 6655, kRadio, 0, 170, 18, 140, 9},
    {u"BUTTON", u"Среднее", 6656, kRadio, 0, 170, 27, 140, 9},
    {u"BUTTON", u"Незаконченное высшее", 6657, kRadio, 0, 170, 36, 140, 9},
    {u"BUTTON", u"Высшее", 6658, kRadio, 0, 170, 45, 140, 9},
    {u"BUTTON", u"Нет данных", 6659, kRadio, 0, 170, 54, 140, 9},
    {u"BUTTON", u"Место жительства", 6678, kBox | WS_GROUP, 0, 4, 77, 154, 46},
    {u"BUTTON", u"Город", 6660, kRadio1, 0, 10, 85, 140, 9},
    {u"BUTTON", u"ПГТ, село", 6727, kRadio, 0, 10, 94, 140, 9},
    {u"BUTTON", u"Нет места жительства", 6662, kRadio, 0, 10, 103, 140, 9},
    {u"BUTTON", u"Нет данных", 6674, kRadio, 0, 10, 112, 140, 9},
    {u"BUTTON", u"Проблемы с законом", 6679, kBox | WS_GROUP, 0, 164, 68, 154, 46},
    {u"BUTTON", u"Несудимый", 6663, kRadio1, 0, 170, 76, 140, 9},
    {u"BUTTON", u"Условно осужденный", 6664, kRadio, 0, 170, 85, 140, 9},
    {u"BUTTON", u"Пребывал в заключении", 6665, kRadio, 0, 170, 94, 140, 9},
    {u"BUTTON", u"Нет данных", 6666, kRadio, 0, 170, 103, 140, 9},
    {u"BUTTON", u"Состоит на учете в милиции", IDC_SOCIAL_POLICE, kCheck | WS_GROUP, 0, 164, 116, 154, 9},
    {u"BUTTON", u"Состоит на учете в наркодиспансере", IDC_SOCIAL_NARCO, kCheck, 0, 164, 126, 154, 9},
};
// The last check box ends at 126 + 9 = 135, within the height of 136.
const DLGTEMPLATE kSocial = Template(kSocialItems, std::size(kSocialItems), 136);
const platform::DialogRegistration s_social(u"tandor2", platform::ResourceModuleKind::Program,
                                            IDD_CLIENT_SOCIAL, kSocial);

// Today by the computer's local clock, padded with zeros so that the text has a fixed width: 7
// March 2024 gives 2024-03-07.
CString TodaySQL() {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    CString s;
    s.Format(u"%04d-%02d-%02d", now.GetYear(), now.GetMonth(), now.GetDay());
    return s;
}

// Returns null when there is no application object, when its configuration is not an
// xConfiguration or when no language is current. Callers must test the result.
xConfiguration::xLanguage* CurrentLanguage() {
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    return pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
}

// Pairs a control id with the number stored in the column. The number is independent of the
// button's position in the group.
struct Button {
    UINT nID;
    LONG nValue;
};

// A required radio group; a new entry starts with the default when there is one (-1: none).
void RadioGroup(CDXX& dx, CDClientTabDynDyn* pPage, const CxField* pField,
                std::initializer_list<Button> buttons, LONG nDefault = -1) {
    // The field is always bound as required, whether or not a default is given.
    CDXX::CDXXRadioGroup* pGroup = dx.DXRadioGroup(pField, dxRequired);
    // Row key -1 marks an entry that is not stored yet. A stored entry gets no default, so opening
    // an old one does not put an answer in place of a missing value. As -1 also means "no
    // default", it cannot itself be used as one.
    if (nDefault != -1 && pPage->GetRowKey() == -1)
        pGroup->SetDefaultValue(nDefault);
    for (const Button& b : buttons)
        pGroup->DXButton(b.nID, b.nValue);
    pGroup->End();
}

} // namespace

// Acts only on the saving pass and only for a modified page, so saving an untouched entry leaves
// its earlier date alone. The column is addressed by name, so the table of every page that calls
// this must have dUpdateDate.
void StampUpdateDate(CDXX& dx, CDClientTabDynDyn* pPage) {
    if (dx.IsSave() && pPage->IsModified())
        dx.SetField(u"dUpdateDate", TodaySQL().GetString());
}

// ---- drug use

CDClientsDrugsSub::CDClientsDrugsSub() : CDClientTabDynDyn(IDD_CLIENT_DRUGS) {
    SetStateVariableName(u"ClientsDrugsSub");
}

CxTable* CDClientsDrugsSub::GetTable() {
    return g_pTableDrugUseData;
}

CxTable* CDClientsDrugs::GetTable() {
    return g_pTableDrugUseData;
}

// The change date is set before the section's own bindings run, so it depends on what IsModified
// reports at that point and not on anything these bindings do.
void CDClientsDrugsSub::DoDataExchange(CDataExchange* pDX) {
    CDClientTabDynDyn::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    SubDoDataExchange(dx);
    StampUpdateDate(dx, this);
    CxTable_DrugUseData* T = g_pTableDrugUseData;
    // Controls with objects of their own first: a binding by id subclasses the others. None of them
    // is required, so the required fields still fail in their order.
    m_basic.DX(dx, IDC_DRUGS_BASIC, T->m_pnBasicDrug, g_pTableDrugList, dxRequired);
    // Both drug fields choose from the same list table, and each stores into its own column.
    m_secondary.DX(dx, IDC_DRUGS_SECONDARY, T->m_pnSecondaryDrug, g_pTableDrugList, 0);
    xConfiguration::xLanguage* pLanguage = CurrentLanguage();
    // The choices come from the configuration of the current language and not from a database
    // table. Without a language the control is bound with a null list.
    m_participation.DX(dx, IDC_DRUGS_PARTICIPATION, T->m_pnParticipation,
                       pLanguage != nullptr ? &pLanguage->m_ParticipantProgram : nullptr, dxNullIfDisabled);
    // Bound by the column's name and not by a CxField, so the compiler will not notice if the
    // column is renamed.
    m_year.DDX(&dx, IDC_DRUGS_START_YEAR, u"drugyear", u"nDrugStartDate", 0);

    // Several boxes share one column. Each value is a separate bit, so every combination has its
    // own sum: injection and smoking give 1 + 8 = 9. A further route would need the next free bit,
    // 16. Smoking is 8 and nasal use 4, although the nasal box comes first on the page.
    dx.DXCheckGroup(T->m_pnMainRoute, 0)
        ->DXButton(IDC_DRUGS_INJECTION, 1)
        ->DXButton(IDC_DRUGS_ORAL, 2)
        ->DXButton(IDC_DRUGS_SMOKING, 8)
        ->DXButton(IDC_DRUGS_NASAL, 4)
        ->End();
    // No default is passed, so a new entry proposes no frequency and the user has to choose one.
    RadioGroup(dx, this, T->m_pnUseFrequency,
               {{IDC_DRUGS_FREQ_FIRST, 1},
                {IDC_DRUGS_FREQ_FIRST + 1, 2},
                {IDC_DRUGS_FREQ_FIRST + 2, 3},
                {IDC_DRUGS_FREQ_FIRST + 3, 4},
                {IDC_DRUGS_FREQ_FIRST + 4, 5}});
    // A new entry starts at 999999, the "unknown" button, so this required group is already
    // answered when the form opens.
    RadioGroup(dx, this, T->m_pnDrugDepTr,
               {{IDC_DRUGS_TR_INPATIENT, 1}, {IDC_DRUGS_TR_OUTPATIENT, 2}, {IDC_DRUGS_TR_UNKNOWN, 999999}},
               999999);
    // Has a column of its own and is independent of the treatment buttons, so it can be combined
    // with any of them.
    dx.DXCheck(IDC_DRUGS_REINTEGRATION, T->m_pbReintegration);
}

// ---- risk behaviour

CDClientsRiscSub::CDClientsRiscSub() : CDClientTabDynDyn(IDD_CLIENT_RISC) {
    SetStateVariableName(u"ClientsRiscSub");
}

CxTable* CDClientsRiscSub::GetTable() {
    return g_pTableRiskBehavior;
}

CxTable* CDClientsRisc::GetTable() {
    return g_pTableRiskBehavior;
}

// Follows the same order as the drug page, but has only radio groups to bind. Each group below
// must list exactly the ids its question has in kRiscItems.
void CDClientsRiscSub::DoDataExchange(CDataExchange* pDX) {
    CDClientTabDynDyn::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    SubDoDataExchange(dx);
    StampUpdateDate(dx, this);
    CxTable_RiskBehavior* T = g_pTableRiskBehavior;
    // Yes is 1, no is 0 and "no data" is 99. Since 0 is a real answer, it must not be treated as a
    // missing value.
    RadioGroup(dx, this, T->m_pnUseDirtySyr, {{6765, 1}, {6766, 0}, {6767, 99}}, 99);
    RadioGroup(dx, this, T->m_pnGivingUsed, {{6768, 1}, {6769, 0}, {6746, 99}}, 99);
    // This group and the next have no default, so a new entry needs a deliberate choice in both.
    // Not injecting (100) is kept apart from having no data (99). Button 6751 is the sixth on the
    // page but stores 5.
    RadioGroup(dx, this, T->m_pnDesinfectionWay,
               {{6770, 1}, {6749, 2}, {6771, 3}, {6772, 4}, {6773, 100}, {6751, 5}, {6789, 99}});
    RadioGroup(dx, this, T->m_pnLastInjectWith,
               {{6753, 1}, {6756, 2}, {6757, 3}, {6774, 4}, {6775, 100}, {6790, 99}});
    // Here and in the next group 2 stands for having no sexual life. The two answers are stored
    // separately, and choosing one does not set the other.
    RadioGroup(dx, this, T->m_pnUsingCondom, {{6776, 1}, {6758, 0}, {6763, 2}, {6759, 99}}, 99);
    RadioGroup(dx, this, T->m_pnLastSexualPart, {{6760, 1}, {6761, 0}, {6819, 3}, {6764, 2}, {6762, 99}}, 99);
}

// ---- social status

CDClientsSocialSub::CDClientsSocialSub() : CDClientTabDynDyn(IDD_CLIENT_SOCIAL) {
    SetStateVariableName(u"ClientsSocialSub");
}

CxTable* CDClientsSocialSub::GetTable() {
    return g_pTableSocialStatus;
}

// Of the three history tabs this is the only one that sets a state name itself, and it differs
// from the name its sub-form uses.
CDClientsSocial::CDClientsSocial() {
    SetStateVariableName(u"ClientsSocial");
}

CxTable* CDClientsSocial::GetTable() {
    return g_pTableSocialStatus;
}

void CDClientsSocialSub::DoDataExchange(CDataExchange* pDX) {
    CDClientTabDynDyn::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    SubDoDataExchange(dx);
    StampUpdateDate(dx, this);
    CxTable_SocialStatus* T = g_pTableSocialStatus;
    // RadioGroup has no place for the Attach call, so its steps are written out here: the required
    // field, a default of 99 for a new entry only, the buttons and the closing End. A change to
    // RadioGroup may have to be repeated here.
    CDXX::CDXXRadioGroup* pGroup = dx.DXRadioGroup(T->m_pnEploymentStatus, dxRequired);
    if (GetRowKey() == -1)
        pGroup->SetDefaultValue(99);
    pGroup->DXButton(6668, 1)->DXButton(6669, 2)->DXButton(6670, 3)->DXButton(6671, 4)->DXButton(6672, 5);
    pGroup->DXButton(IDC_SOCIAL_OTHER, 6);
    // The job name is typed only for "other" work.
    if (dx.IsLoad())
        pGroup->Attach(IDC_SOCIAL_OTHER_TEXT);
    pGroup->DXButton(6673, 99)->End();
    // A disabled name is not exchanged: the entry keeps the name it had.
    CWnd* pOther = GetDlgItem(IDC_SOCIAL_OTHER_TEXT);
    // Loading always fills the name. Saving reads it only while the field can be used, so changing
    // the work from 6 to 1 leaves the column alone once the field is disabled. IsWindowVisible
    // also looks at the parent windows, so a field on a hidden page is skipped too.
    if (dx.IsLoad() || (pOther != nullptr && pOther->IsWindowEnabled() && pOther->IsWindowVisible()))
        dx.DX(IDC_SOCIAL_OTHER_TEXT, T->m_pcOtherEployment, dxTrim);
    // The first button stores 6, and the next ones 1, 2, 4 and 5. No button stands for 3, so a row
    // that holds 3 matches none of them.
    RadioGroup(dx, this, T->m_pnEducationLevel,
               {{6736, 6}, {6655, 1}, {6656, 2}, {6657, 4}, {6658, 5}, {6659, 99}}, 99);
    // The city button comes first but stores 2; having no home stores 1. Do not renumber these by
    // their position.
    RadioGroup(dx, this, T->m_pnPlaceOfLiving, {{6660, 2}, {6727, 3}, {6662, 1}, {6674, 99}}, 99);
    RadioGroup(dx, this, T->m_pnLegalProblem, {{6663, 1}, {6664, 2}, {6665, 3}, {6666, 99}}, 99);
    // Two separate flags, each with its own column. They are not a check group, so their values
    // are not added together.
    dx.DXCheck(IDC_SOCIAL_POLICE, T->m_pbRegPolice);
    dx.DXCheck(IDC_SOCIAL_NARCO, T->m_pbNarcoDisp);
}
