/*
 * Registers the dialog templates of four directory editors while the program starts and binds
 * their controls to the columns of one record. A form's constructor names its template by id;
 * after that, one DoDataExchange serves both directions, load and save, through a CDXX built for
 * the call. The helpers of CDDirForm carry the rules common to the forms: control members attached
 * first, the directory code bound with the row, suffix handling on names. Anchors are registered
 * in the pass of OnFloatingInit with flag 0.
 */
#include "tandor2/directories/CDDirForms.h"

#include <iterator>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/directories/DirDialogStyles.h"
#include "tandor2/shell/TNConfiguration.h"

using namespace dirdialog;

// CDDirForm gets only run-time type information because its constructor needs arguments; the four
// editors have default constructors, so the framework can create them from their class object.
IMPLEMENT_DYNAMIC(CDDirForm, CxSQLEditForm)
IMPLEMENT_DYNCREATE(CDDirDrugs, CDDirForm)
IMPLEMENT_DYNCREATE(CDDirDonors, CDDirForm)
IMPLEMENT_DYNCREATE(CDDirWorkers, CDDirForm)
IMPLEMENT_DYNCREATE(CDDirWorkPlace, CDDirForm)

namespace {

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

// Each id appears twice below, in the registration of the template and in the constructor of its
// form; the two must stay equal or the form would ask for another template.
constexpr UINT IDD_DIR_DRUGS = 6745, IDD_DIR_DONORS = 6784, IDD_DIR_WORKERS = 7034, IDD_DIR_WORKPLACE = 6615;

// ---- drugs
const DLGITEMTEMPLATE kDrugItems[] = {
    {u"STATIC", u"", IDC_DIR_INFOBAR, kChild, 0, 6, 6, 48, 228},
    {u"STATIC", u"Название наркотика:", 6800, kChild, 0, 60, 6, 200, 8},
    {u"EDIT", u"", 6777, kEdit, 0, 60, 16, 250, 14},
    {u"STATIC", u"Описание:", 6801, kChild, 0, 60, 34, 200, 8},
    {u"EDIT", u"", 6778, kMultiEdit, 0, 60, 44, 250, 40},
    {u"STATIC", u"Тип наркотика:", 6802, kChild, 0, 60, 90, 200, 8},
    {u"EDIT", u"", 6797, kEdit, 0, 60, 100, 250, 14},
    {u"BUTTON", u"Способ употребления", 6803, kGroupBox, 0, 60, 120, 250, 44},
    {u"BUTTON", u"Инъекции", 6779, kCheck, 0, 68, 132, 110, 10},
    {u"BUTTON", u"Перорально", 6780, kCheck, 0, 190, 132, 110, 10},
    {u"BUTTON", u"Интерназально", 6781, kCheck, 0, 68, 148, 110, 10},
    {u"BUTTON", u"Курение/вдыхание", 6782, kCheck, 0, 190, 148, 110, 10},
    {u"BUTTON", u"Способ производства", 6804, kGroupBox, 0, 60, 168, 250, 28},
    {u"BUTTON", u"Кустарный", 6747, kRadio, 0, 68, 180, 110, 10},
    {u"BUTTON", u"Фармацевтический", 6748, kRadio, 0, 190, 180, 110, 10},
    {u"BUTTON", u"Скрытый", IDC_DIR_HIDDEN, kCheck, 0, 60, 202, 100, 10},
    {u"STATIC", u"", IDC_DIR_SEPARATOR, kSeparator, 0, 60, 216, 250, 2},
    {u"BUTTON", u"OK", IDOK, kDefButton, 0, 206, 220, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kButton, 0, 260, 220, 50, 14},
};
// The item table, the template and its registration must stay in this order: objects in one source
// file are initialised from top to bottom. std::size supplies the item count, so adding a row
// needs no number changed, only room within 318 by 240 units.
const DLGTEMPLATE kDrugTemplate = FormTemplate(kDrugItems, std::size(kDrugItems), 318, 240);
const platform::DialogRegistration s_drugs(u"tandor2", platform::ResourceModuleKind::Program, IDD_DIR_DRUGS,
                                           kDrugTemplate);

// ---- funding sources
const DLGITEMTEMPLATE kDonorItems[] = {
    {u"STATIC", u"", IDC_DIR_INFOBAR, kChild, 0, 6, 6, 48, 168},
    {u"STATIC", u"Источник финансирования:", 6805, kChild, 0, 60, 6, 200, 8},
    {u"EDIT", u"", IDC_DIR_NAME, kEdit, 0, 60, 16, 250, 14},
    {u"STATIC", u"Проект:", 6806, kChild, 0, 60, 34, 200, 8},
    {u"EDIT", u"", 6626, kEdit, 0, 60, 44, 250, 14},
    {u"STATIC", u"Контактная информация:", 6807, kChild, 0, 60, 62, 200, 8},
    {u"EDIT", u"", IDC_DIR_DESCRIPTION, kMultiEdit, 0, 60, 72, 250, 62},
    {u"BUTTON", u"Скрытый", IDC_DIR_HIDDEN, kCheck, 0, 60, 140, 100, 10},
    {u"STATIC", u"", IDC_DIR_SEPARATOR, kSeparator, 0, 60, 154, 250, 2},
    {u"BUTTON", u"OK", IDOK, kDefButton, 0, 206, 160, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kButton, 0, 260, 160, 50, 14},
};
const DLGTEMPLATE kDonorTemplate = FormTemplate(kDonorItems, std::size(kDonorItems), 318, 180);
const platform::DialogRegistration s_donors(u"tandor2", platform::ResourceModuleKind::Program, IDD_DIR_DONORS,
                                            kDonorTemplate);

// ---- project staff
const DLGITEMTEMPLATE kWorkerItems[] = {
    {u"STATIC", u"", IDC_DIR_INFOBAR, kChild, 0, 6, 6, 48, 168},
    {u"STATIC", u"Фамилия, имя и отчество:", 6812, kChild, 0, 60, 6, 200, 8},
    {u"EDIT", u"", IDC_DIR_NAME, kEdit, 0, 60, 16, 250, 14},
    {u"STATIC", u"Специализация:", 6813, kChild, 0, 60, 34, 200, 8},
    {u"EDIT", u"", 6556, kEdit, 0, 60, 44, 250, 14},
    {u"STATIC", u"Образование, контакты", 6814, kChild, 0, 60, 62, 200, 8},
    {u"EDIT", u"", IDC_DIR_DESCRIPTION, kMultiEdit, 0, 60, 72, 250, 62},
    {u"BUTTON", u"Скрытый", IDC_DIR_HIDDEN, kCheck, 0, 60, 140, 100, 10},
    {u"STATIC", u"", IDC_DIR_SEPARATOR, kSeparator, 0, 60, 154, 250, 2},
    {u"BUTTON", u"OK", IDOK, kDefButton, 0, 206, 160, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kButton, 0, 260, 160, 50, 14},
};
const DLGTEMPLATE kWorkerTemplate = FormTemplate(kWorkerItems, std::size(kWorkerItems), 318, 180);
const platform::DialogRegistration s_workers(u"tandor2", platform::ResourceModuleKind::Program,
                                             IDD_DIR_WORKERS, kWorkerTemplate);

// ---- service points
const DLGITEMTEMPLATE kPlaceItems[] = {
    {u"STATIC", u"", IDC_DIR_INFOBAR, kChild, 0, 6, 6, 48, 258},
    {u"STATIC", u"Пункт предоставления услуг", 6815, kChild, 0, 60, 6, 200, 8},
    {u"EDIT", u"", IDC_DIR_NAME, kEdit, 0, 60, 16, 270, 14},
    {u"STATIC", u"Описание и адрес", 6818, kChild, 0, 60, 34, 200, 8},
    {u"EDIT", u"", IDC_DIR_DESCRIPTION, kMultiEdit, 0, 60, 44, 270, 34},
    {u"STATIC", u"Географическое расположение ПОУ:", 6819, kChild, 0, 60, 84, 200, 8},
    {u"EDIT", u"", 5206, kEdit, 0, 60, 94, 180, 14},
    {u"BUTTON", u"Тип пункта предоставления услуг", 5491, kGroupBox, 0, 60, 112, 270, 118},
    {u"BUTTON", u"Уличный", 6631, kRadio, 0, 68, 124, 80, 10},
    {u"BUTTON", u"Мобильный", 6632, kRadio, 0, 152, 124, 80, 10},
    {u"BUTTON", u"Вторичного обмена", 6630, kRadio, 0, 236, 124, 90, 10},
    {u"BUTTON", u"Стационарные", 5492, kGroupBox, 0, 66, 138, 258, 88},
    {u"BUTTON", u"Офис", 6633, kRadio, 0, 72, 150, 120, 10},
    {u"BUTTON", u"Аптечный пункт", 6652, kRadio, 0, 72, 162, 120, 10},
    {u"BUTTON", u"Клиника", 6724, kRadio, 0, 72, 174, 120, 10},
    {u"BUTTON", u"Комьюнити-центр", 6725, kRadio, 0, 72, 186, 120, 10},
    {u"BUTTON", u"Филиал комьюнити-центра", 6816, kRadio, 0, 72, 198, 120, 10},
    {u"BUTTON", u"Колония", 6726, kRadio, 0, 72, 210, 120, 10},
    {u"BUTTON", u"Гостиница", 6730, kRadio, 0, 198, 150, 120, 10},
    {u"BUTTON", u"Публичный дом", 7941, kRadio, 0, 198, 162, 120, 10},
    {u"BUTTON", u"Массажный салон", 6732, kRadio, 0, 198, 174, 120, 10},
    {u"BUTTON", u"Дом", 6733, kRadio, 0, 198, 186, 120, 10},
    {u"BUTTON", u"Другие", 6620, kRadio, 0, 198, 198, 120, 10},
    {u"BUTTON", u"Скрытый", IDC_DIR_HIDDEN, kCheck, 0, 60, 234, 100, 10},
    {u"STATIC", u"", IDC_DIR_SEPARATOR, kSeparator, 0, 60, 248, 270, 2},
    {u"BUTTON", u"OK", IDOK, kDefButton, 0, 226, 252, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kButton, 0, 280, 252, 50, 14},
};
// The radio buttons stand in two nested frames, 5491 and 5492, which do not divide the choice:
// DoDataExchange joins the buttons of both into one group for nType.
const DLGTEMPLATE kPlaceTemplate = FormTemplate(kPlaceItems, std::size(kPlaceItems), 338, 272);
const platform::DialogRegistration s_places(u"tandor2", platform::ResourceModuleKind::Program,
                                            IDD_DIR_WORKPLACE, kPlaceTemplate);

CString ToolTip(LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->GetToolTipText(pszKey, nullptr) : CString();
}

} // namespace

// ---- the shared frame

CDDirForm::CDDirForm(UINT nIDTemplate, LPCWSTR pszStateName) : CxSQLEditForm(nIDTemplate) {
    if (pszStateName != nullptr)
        SetStateVariableName(pszStateName);
}

CString CDDirForm::OnGetTitleField() {
    return u"cString";
}

// The column name is compared as text, not by address, so a caller passing cString gets the suffix
// flag whatever dwFlags it gave: dxRequired becomes dxRequired | dxCodeSuffix. With bComplete
// false the method ends after the binding.
void CDDirForm::DXText(CDXX& dx, UINT nID, LPCWSTR pszField, DWORD dwFlags, bool bComplete) {
    // A name received from another organisation carries a suffix that the user never sees.
    if (CString(pszField) == u"cString")
        dwFlags |= dxCodeSuffix;
    CDXXExt* pExt = dx.DX(nID, pszField, dwFlags);
    if (!bComplete || pExt == nullptr)
        return;
    if (auto* pEdit = static_cast<CDXXEdit*>(pExt->GetBaseClass(idDXXEdit)))
        pEdit->SetACC(u"mycompletes");
}

// The forms pass 4 for drugs, 12 for funding sources, 2 for staff, 1 for service points and 3 for
// materials. The directories share one table, so a wrong code would file a row under another
// directory. Without the table description nothing is bound.
void CDDirForm::DXDirType(CDXX& dx, LONG nDirType) {
    if (g_pTableDir != nullptr)
        dx.DirType(g_pTableDir->m_pnDirType, nDirType);
}

// Attaching happens on a load while the control has no window yet; later loads and saves pass by.
// The call has to come ahead of the field bindings in each DoDataExchange.
void CDDirForm::BindMember(CDXX& dx, CWnd& control, UINT nID) {
    if (dx.IsLoad() && control.GetSafeHwnd() == nullptr)
        dx.DX(control, nID);
}

void CDDirForm::ShowInfo(LPCWSTR pszText, LPCWSTR pszKey, UINT nIcon) {
    SetInfobarStringIcon(Tr(pszText, pszKey), nIcon);
}

void CDDirForm::RegisterAnchors(std::initializer_list<std::pair<UINT, DWORD>> anchors) {
    RegisterFloatCtrl(new CFloatingCtrl(IDOK, kFloatBottom | kFloatRight));
    RegisterFloatCtrl(new CFloatingCtrl(IDCANCEL, kFloatBottom | kFloatRight));
    for (const auto& [nID, dwFlags] : anchors)
        RegisterFloatCtrl(new CFloatingCtrl(nID, dwFlags));
}

// Callers pass the result straight to a combo's DX without a null test, so both ways must yield a
// list.
CEnum2* DirConfigList(LPCWSTR pszTag) {
    // The current language's own list, as the statement form reads it; the dictionary's copy
    // while no configuration is loaded.
    if (CEnum2* pList = CurrentConfigList(pszTag))
        return pList;
    return LanguageList(pszTag);
}

namespace {
constexpr DWORD kTLR = kFloatTop | kFloatLeft | kFloatRight;
// Tied to all four sides, so the control takes up added height as well as width. Suited to one
// control in a column, since two of them would grow into each other.
constexpr DWORD kAll = kTLR | kFloatBottom;
constexpr DWORD kBLR = kFloatBottom | kFloatLeft | kFloatRight;
constexpr DWORD kBL = kFloatBottom | kFloatLeft;
} // namespace

// ---- drugs

CDDirDrugs::CDDirDrugs() : CDDirForm(IDD_DIR_DRUGS, nullptr) {}

void CDDirDrugs::DoDataExchange(CDataExchange* pDX) {
    CxSQLEditForm::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    BindMember(dx, m_type, 6797);
    DXText(dx, 6777, u"cString", dxRequired, true);
    DXText(dx, 6778, u"cDescription", 0, true);
    DXDirType(dx, 4);
    m_type.DX(dx, 6797, u"nType", DirConfigList(u"DRUGTYPES"), dxRequired);
    // The strings are named locals because the buttons receive raw pointers into their buffers;
    // they must live until both groups have ended.
    const CString injection = ToolTip(u"Injection"), oral = ToolTip(u"Oral"), sniff = ToolTip(u"Sniff"),
                  smoke = ToolTip(u"Smoke"), homeMade = ToolTip(u"HomeMade"),
                  pharma = ToolTip(u"Pharmaceutical");
    auto tip = [](const CString& text) -> LPCWSTR { return text.IsEmpty() ? nullptr : text.GetString(); };
    // The values are separate powers of two, so one column can hold several ways of use together:
    // injection and smoking give 1 + 8 = 9. A further box would need 16.
    dx.DXCheckGroup(u"nUseType", dxRequired, u"Способ употребления")
        ->DXButton(6779, 1, tip(injection))
        ->DXButton(6780, 2, tip(oral))
        ->DXButton(6781, 4, tip(sniff))
        ->DXButton(6782, 8, tip(smoke))
        ->End();
    dx.DXRadioGroup(u"nProdType", dxRequired, u"Способ производства")
        ->DXButton(6747, 1, tip(homeMade))
        ->DXButton(6748, 2, tip(pharma))
        ->End();
    // Bound as on every other directory form, so the tick is kept.
    dx.DXCheck(IDC_DIR_HIDDEN, u"bHidden");
    ShowInfo(u"Наркотические вещества\nРедактирование справочника наркотических веществ",
             u"CDDirDrugs::DoDataExchange", 7022);
}

// The anchors are added in the pass with flag 0, before the base class handles that pass; other
// passes go straight to the base. The description only widens here, so it cannot grow over the
// controls below it.
void CDDirDrugs::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterAnchors({{6778, kTLR}, {IDC_DIR_SEPARATOR, kBLR}, {IDC_DIR_HIDDEN, kBL}});
    CxSQLEditForm::OnFloatingInit(nFlag);
}

// ---- funding sources

CDDirDonors::CDDirDonors() : CDDirForm(IDD_DIR_DONORS, u"Donors") {}

// The project combo is attached before the remaining items are bound. Unlike on the drugs form,
// the info bar is filled on load only, as its text does not depend on what is saved.
void CDDirDonors::DoDataExchange(CDataExchange* pDX) {
    CxSQLEditForm::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    BindMember(dx, m_project, 6626);
    DXDirType(dx, 12);
    DXText(dx, IDC_DIR_NAME, u"cString", dxRequired, false);
    if (CDXXExt* pExt = m_project.DX(dx, 6626, u"nConfigGroup", DirConfigList(u"PRJLIST"), dxRequired))
        pExt->SetHelpID(u"DirDonoryDonorIzKonfiguracii");
    if (CCoWnd* pHidden = dx.DXCheck(IDC_DIR_HIDDEN, u"bHidden"))
        pHidden->SetHelpID(u"DirDeleted");
    DXText(dx, IDC_DIR_DESCRIPTION, u"cDescription", 0, false);
    if (dx.IsLoad())
        ShowInfo(u"Источники финансирования\nСписок организаций-доноров", u"CDDirDonors::DoDataExchange",
                 5523);
}

void CDDirDonors::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterAnchors({{IDC_DIR_NAME, kTLR},
                         {IDC_DIR_DESCRIPTION, kAll},
                         {IDC_DIR_SEPARATOR, kBLR},
                         {IDC_DIR_HIDDEN, kBL}});
    CxSQLEditForm::OnFloatingInit(nFlag);
}

// ---- project staff

CDDirWorkers::CDDirWorkers() : CDDirForm(IDD_DIR_WORKERS, u"Workers") {}

// The speciality is stored in nConfigGroup, the column the funding source form uses for its
// project. The rows are told apart by the directory code, 2 here and 12 there, so the number must
// be read together with nDirType.
void CDDirWorkers::DoDataExchange(CDataExchange* pDX) {
    CxSQLEditForm::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    BindMember(dx, m_speciality, 6556);
    DXDirType(dx, 2);
    DXText(dx, IDC_DIR_NAME, u"cString", dxRequired, true);
    m_speciality.DX(dx, 6556, u"nConfigGroup", DirConfigList(u"WORKERTYPE"), dxRequired);
    DXText(dx, IDC_DIR_DESCRIPTION, u"cDescription", 0, true);
    dx.DXCheck(IDC_DIR_HIDDEN, u"bHidden");
    ShowInfo(u"Персонал проекта\nРедактирование справочника \"Персонал проекта\"",
             u"CDDirWorkers::DoDataExchange", 7024);
}

// No anchor is registered for the name field, unlike on the funding source form; the description
// is the control that takes the extra space.
void CDDirWorkers::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterAnchors({{IDC_DIR_DESCRIPTION, kAll}, {IDC_DIR_SEPARATOR, kBLR}, {IDC_DIR_HIDDEN, kBL}});
    CxSQLEditForm::OnFloatingInit(nFlag);
}

// ---- service points

CDDirWorkPlace::CDDirWorkPlace() : CDDirForm(IDD_DIR_WORKPLACE, nullptr) {}

// The town is chosen from a database table, whereas the combos of the three forms above take their
// entries from a configuration list.
void CDDirWorkPlace::DoDataExchange(CDataExchange* pDX) {
    CxSQLEditForm::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    BindMember(dx, m_town, 5206);
    DXText(dx, IDC_DIR_NAME, u"cString", dxRequired, true);
    DXText(dx, IDC_DIR_DESCRIPTION, u"cDescription", 0, true);
    DXDirType(dx, 1);
    // The town column is reached through the table description, so without that object the town is
    // left out of the exchange instead of dereferencing null.
    if (g_pTableWorkPlace != nullptr)
        m_town.DX(dx, 5206, g_pTableWorkPlace->m_pnTown, g_pTableTowns, dxRequired);
    // Button id and stored code are paired here, and the codes do not follow the order on screen:
    // button 6631, first in the template, stores 8, the next one, 6632, stores 1, and 6620 stores
    // 999. Moving a button is harmless, while changing its number would make rows already saved
    // select another button or none.
    dx.DXRadioGroup(u"nType", dxRequired, u"Тип пункта предоставления услуг")
        ->DXButton(6631, 8)
        ->DXButton(6632, 1)
        ->DXButton(6630, 4)
        ->DXButton(6633, 2)
        ->DXButton(6652, 3)
        ->DXButton(6724, 204)
        ->DXButton(6725, 6)
        ->DXButton(6816, 107)
        ->DXButton(6726, 7)
        ->DXButton(6730, 200)
        ->DXButton(7941, 201)
        ->DXButton(6732, 202)
        ->DXButton(6733, 203)
        ->DXButton(6620, 999)
        ->End();
    dx.DXCheck(IDC_DIR_HIDDEN, u"bHidden");
    ShowInfo(u"Пункты предоставления услуг\nРедактирование справочника пунктов предоставления услуг",
             u"CDDirWorkPlace::DoDataExchange", 7020);
}

void CDDirWorkPlace::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterAnchors({{IDC_DIR_NAME, kTLR},
                         {IDC_DIR_DESCRIPTION, kTLR},
                         {IDC_DIR_SEPARATOR, kBLR},
                         {IDC_DIR_HIDDEN, kBL}});
        // The town field uses the longer constructor of CFloatingCtrl, which the id and flag pairs
        // of RegisterAnchors cannot express, so it is registered on its own.
        RegisterFloatCtrl(new CFloatingCtrl(5206, kTLR, 2.0, 0.0, 0));
    }
    CxSQLEditForm::OnFloatingInit(nFlag);
}
