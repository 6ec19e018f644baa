/*
 * Edits one row of the materials directory, whose type code decides which of nine child pages is
 * shown. The form holds the fields common to the kinds; SwitchPage turns the ticked kind button
 * into a page, which is created on first use, works on the form's record and stays alive when
 * hidden. Saving has a fixed order: clear the columns of the kinds, write the common fields, then
 * let the page shown write its part. On opening a row for change, MaterialKindButton turns the
 * stored type back into a button. The type tables feed the page templates, the bindings and
 * MaterialEditorTypes.
 */
#include "tandor2/directories/CDDirMat.h"

#include <iterator>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/forms/CDXX.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/directories/DirDialogStyles.h"
#include "tandor2/shell/Configuration.h"

using namespace dirdialog;

IMPLEMENT_DYNAMIC(CDDirMatBase, CxEditDialog)
IMPLEMENT_DYNAMIC(CDDirMatRadioPage, CDDirMatBase)
IMPLEMENT_DYNCREATE(CDDirMatSyr, CDDirMatRadioPage)
IMPLEMENT_DYNCREATE(CDDirMatNeedle, CDDirMatRadioPage)
IMPLEMENT_DYNCREATE(CDDirMatPrez, CDDirMatRadioPage)
IMPLEMENT_DYNCREATE(CDDirMatMed, CDDirMatRadioPage)
IMPLEMENT_DYNCREATE(CDDirMatOther, CDDirMatRadioPage)
IMPLEMENT_DYNCREATE(CDDirMatBack, CDDirMatRadioPage)
IMPLEMENT_DYNCREATE(CDDirMatBook, CDDirMatBase)
IMPLEMENT_DYNCREATE(CDDirMatServ, CDDirMatBase)
IMPLEMENT_DYNCREATE(CDDirMatConsult, CDDirMatBase)
IMPLEMENT_DYNCREATE(CDDirMat, CDDirForm)

namespace {

LPCWSTR Tr(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

constexpr UINT IDD_PAGE_SYR = 7043, IDD_PAGE_NEEDLE = 7040, IDD_PAGE_PREZ = 6900, IDD_PAGE_MED = 6899,
               IDD_PAGE_BOOK = 6617, IDD_PAGE_SERV = 7045, IDD_PAGE_CONSULT = 6783, IDD_PAGE_OTHER = 6616,
               IDD_PAGE_BACK = 7051;
constexpr UINT IDC_PAGE_FRAME = 6859;
// The codes the pages without a type choice store.
constexpr LONG kBookletsType = 0x50005, kServicesType = 0x40FFF, kConsultationsType = 0x70FFF;
// Used by the services page and the consultations page; each is a separate window and both bind it
// to nConfigGroup, with different lists.
constexpr UINT IDC_PAGE_COMBO = 6556;
// The pages and the placeholder in the form's template share this size. The placeholder starts at
// 152 and so ends at 274, just above the check box at 278; a taller page needs the rows below it
// moved.
constexpr short kPageCx = 262, kPageCy = 122;

// The columns of the kinds: a save clears them all before the page shown writes its own. The
// configuration group takes no NULL, so it is cleared to 0.
constexpr LPCWSTR kKindColumns[] = {u"nType", u"nPubType", u"nAuditory", u"nCircul", u"nSpecFlags"};

using Choice = CDDirMatRadioPage::Choice;
// The upper 16 bits mark these codes as syringes: 0x10FFF masked with 0xFFFF0000 gives 0x10000. A
// new code must keep to this, because MaterialKindButton has only the code to find the page by
// when the row is opened again.
const Choice kSyringes[] = {
    {5119, u"Шприц 1мл", 0x10001},         {5120, u"Шприц 2мл", 0x10002},    {7073, u"Шприц 3мл", 0x10030},
    {5132, u"Шприц 5мл", 0x10003},         {5133, u"Шприц 10мл", 0x10004},   {5134, u"Шприц 20мл", 0x10005},
    {6621, u"Шприц инсулиновый", 0x10006}, {6619, u"Шприц другой", 0x10FFF},
};
// The ids repeat some of the syringe page. That works because each page is its own window and
// looks ids up there; within one table an id must be unique.
const Choice kNeedles[] = {
    {5119, u"Иголка 0.4мм", 0x20001}, {5120, u"Иголка 0.45мм", 0x20002}, {5132, u"Иголка 0.5мм", 0x20003},
    {5133, u"Иголка 0.6мм", 0x20004}, {5134, u"Иголки другие", 0x20FFF},
};
const Choice kCondoms[] = {
    {5407, u"Мужские презервативы", 0x80001},
    {6844, u"Женские презервативы", 0x80002},
};
// These codes share their upper half with the table of other materials, so the mask alone cannot
// tell the two apart. A medicament with a code outside 0x30003 to 0x3000B must also be named in
// MaterialKindButton, as 0x30010 is, or its row would open on the page of other materials.
const Choice kMedicaments[] = {
    {6829, u"Хлоргексидин", 0x30003},
    {6830, u"Йод, зеленка", 0x30004},
    {6831, u"Вата", 0x30005},
    {6832, u"Бинт", 0x30006},
    {6833, u"Перекись водорода", 0x30007},
    {6823, u"Лейкопластырь", 0x30008},
    {6623, u"Другие медикаменты", 0x3000A},
    {6824, u"Вода для инъекций", 0x3000B},
    {6898, u"Налоксон", 0x30010},
};
// 0x30009 lies inside the range of the medicaments yet belongs here, so MaterialKindButton
// excludes it explicitly. A new code from 0x30012 to 0x3FFFF would reach this page without further
// change there.
const Choice kOther[] = {
    {6639, u"Спиртовые салфетки", 0x30002},
    {5135, u"Салфетки", 0x30009},
    {6504, u"Фильтры", 0x3000C},
    {6624, u"Контейнеры", 0x3000D},
    {6622, u"Лубриканты", 0x3000E},
    {6738, u"Набор материалов", 0x30011},
    {6625, u"Другой материал", 0x30FFF},
};
const Choice kBack[] = {
    {6681, u"Шприц", 0x60001},
    {6682, u"Игла", 0x60002},
};
// One bit per audience, so nAuditory can hold several: boxes 5002 and 5200 together give 1 + 256 =
// 257. No box uses 128.
const Choice kAudience[] = {
    {5002, u"ПИН", 1},
    {6642, u"РКС", 2},
    {6644, u"ЛЖВС", 4},
    {6645, u"МСМ", 8},
    {6646, u"Общее население", 16},
    {6647, u"ВИЧ-сервисные организации", 32},
    {6651, u"Заключенные", 64},
    {5200, u"Дети улиц", 256},
    {6716, u"ТБ", 512},
    {6735, u"Трансгендеры", 1024},
};
const Choice kPublication[] = {
    {6634, u"Периодическое издание", 1},
    {6636, u"Тематическое издание", 2},
    {6637, u"Справочники", 3},
};
// The consultation boxes with the category attribute each follows.
struct Outcome {
    UINT nID;
    LPCWSTR pszCaption;
    LONG nBit;
    // A pointer to a member, so that the loop in UpdateBoxes can read a different attribute of the
    // same category for each box without a switch.
    int xConfiguration::xLanguage::sReferralTypes::*pAttribute;
};
using sReferral = xConfiguration::xLanguage::sReferralTypes;
const Outcome kOutcomes[] = {
    {6752, u"Направлен", 2, &sReferral::Referrals},
    {6750, u"Проконсультирован", 4, &sReferral::Counselling},
    {6808, u"Протестирован", 8, &sReferral::Testing},
    {6811, u"Получил услугу", 16, &sReferral::Service},
    {6810, u"Получил лечение", 32, &sReferral::Treatment},
    {6809, u"Получил результат", 64, &sReferral::Result},
};

// A page template built from its controls: a frame with the caption around the page.
class PageTemplate {
public:
    PageTemplate(WORD nID, LPCWSTR pszFrame, std::vector<DLGITEMTEMPLATE> items) : m_items(std::move(items)) {
        // The frame must be inserted before m_items.data() is taken: insertion can move the
        // vector's storage, and the pointer in the template would then refer to freed memory.
        m_items.insert(m_items.begin(), DLGITEMTEMPLATE{u"BUTTON", pszFrame, IDC_PAGE_FRAME, kGroupBox, 0, 0,
                                                        0, kPageCx, kPageCy});
        m_template = DLGTEMPLATE{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                                 .exStyle = 0,
                                 .x = 0,
                                 .y = 0,
                                 .cx = kPageCx,
                                 .cy = kPageCy,
                                 .caption = u"",
                                 .fontName = u"MS Shell Dlg",
                                 .pointSize = 8,
                                 .items = m_items.data(),
                                 .itemCount = m_items.size()};
        platform::DialogRegistration(u"tandor2", platform::ResourceModuleKind::Program, nID, m_template);
    }

private:
    // Storage behind m_template.items. A copied PageTemplate would have a vector of its own while
    // its template still pointed at the original's, so the objects below are named constants that
    // last for the whole run.
    std::vector<DLGITEMTEMPLATE> m_items;
    DLGTEMPLATE m_template{};
};

// Buttons of a choice table in two columns from the top of the area.
template <size_t N>
std::vector<DLGITEMTEMPLATE> Buttons(const Choice (&choices)[N], DWORD style, short x, short y, short cx,
                                     short nRows) {
    // Columns are filled downwards. With nRows 4, cx 120 and origin 8, 14, item 5 gets column 5 /
    // 4 = 1 and row 5 % 4 = 1, so x = 8 + 126 = 134 and y = 14 + 12 = 26. Two such columns end at
    // 254, inside the page width of 262; a third would not fit, so nRows must be at least half the
    // item count.
    std::vector<DLGITEMTEMPLATE> out;
    for (size_t i = 0; i < N; ++i) {
        const short column = static_cast<short>(i / static_cast<size_t>(nRows));
        const short row = static_cast<short>(i % static_cast<size_t>(nRows));
        // WS_GROUP on the first button alone makes the table one group, so that arrow keys and the
        // automatic clearing of the other radio buttons stay within it.
        out.push_back({u"BUTTON", choices[i].pszCaption, static_cast<WORD>(choices[i].nID),
                       style | (i == 0 ? WS_GROUP : 0), 0, static_cast<short>(x + column * (cx + 6)),
                       static_cast<short>(y + row * 12), cx, 10});
    }
    return out;
}

// The audience over the page's width in two columns, the second wide enough for its longest caption;
// below it the publication type in two rows, and the print run beside it.
std::vector<DLGITEMTEMPLATE> BookItems() {
    std::vector<DLGITEMTEMPLATE> items{
        {u"BUTTON", u"Целевая аудитория", 6641, kGroupBox, 0, 6, 10, 250, 72},
        {u"BUTTON", u"Тип публикации", 6643, kGroupBox, 0, 6, 84, 214, 36},
        {u"STATIC", u"Тираж", 6648, kChild, 0, 226, 88, 30, 8},
        {u"EDIT", u"", 6638, kEdit, 0, 226, 98, 30, 14},
    };
    // Item 7 falls in the second column, at x = 100 and y = 21 + 2 * 12 = 45. The ten entries fill
    // both columns of five; an eleventh would land on top of item 5, since 10 % 5 is 0.
    for (size_t i = 0; i < std::size(kAudience); ++i) {
        const bool bSecond = i >= 5;
        items.push_back({u"BUTTON", kAudience[i].pszCaption, static_cast<WORD>(kAudience[i].nID),
                         kCheck | (i == 0 ? WS_GROUP : 0), 0, static_cast<short>(bSecond ? 100 : 12),
                         static_cast<short>(21 + (i % 5) * 12), static_cast<short>(bSecond ? 150 : 84), 10});
    }
    // Entries 0 and 1 share the row at 95 and entry 2 goes below the first at 107. WS_GROUP on
    // entry 0 also ends the audience group before it.
    for (size_t i = 0; i < std::size(kPublication); ++i)
        items.push_back({u"BUTTON", kPublication[i].pszCaption, static_cast<WORD>(kPublication[i].nID),
                         kRadio | (i == 0 ? WS_GROUP : 0), 0, static_cast<short>(i == 1 ? 114 : 12),
                         static_cast<short>(i == 2 ? 107 : 95), static_cast<short>(i == 1 ? 104 : 100), 10});
    return items;
}

std::vector<DLGITEMTEMPLATE> ConsultItems() {
    std::vector<DLGITEMTEMPLATE> items{
        {u"STATIC", u"Категория консультации или тестирования:", 6857, kChild, 0, 8, 12, 240, 8},
        {u"EDIT", u"", IDC_PAGE_COMBO, kEdit, 0, 8, 22, 240, 14},
    };
    for (size_t i = 0; i < std::size(kOutcomes); ++i)
        items.push_back({u"BUTTON", kOutcomes[i].pszCaption, static_cast<WORD>(kOutcomes[i].nID), kCheck, 0,
                         static_cast<short>(8 + (i / 3) * 124), static_cast<short>(44 + (i % 3) * 14), 118,
                         10});
    return items;
}

const PageTemplate s_syr(IDD_PAGE_SYR, u"Шприцы", Buttons(kSyringes, kRadio, 8, 14, 120, 4));
const PageTemplate s_needle(IDD_PAGE_NEEDLE, u"Иглы", Buttons(kNeedles, kRadio, 8, 14, 120, 3));
const PageTemplate s_prez(IDD_PAGE_PREZ, u"Презервативы", Buttons(kCondoms, kRadio, 8, 14, 120, 2));
const PageTemplate s_med(IDD_PAGE_MED, u"Медикаменты", Buttons(kMedicaments, kRadio, 8, 14, 120, 5));
const PageTemplate s_other(IDD_PAGE_OTHER, u"Другое", Buttons(kOther, kRadio, 8, 14, 120, 4));
const PageTemplate s_back(IDD_PAGE_BACK, u"Выберите тип материала", Buttons(kBack, kRadio, 8, 14, 120, 2));
const PageTemplate s_book(IDD_PAGE_BOOK, u"Информационные материалы", BookItems());
const PageTemplate s_serv(IDD_PAGE_SERV, u"Услуги",
                          {{u"STATIC", u"Тип услуги", 6858, kChild, 0, 8, 12, 200, 8},
                           {u"EDIT", u"", IDC_PAGE_COMBO, kEdit, 0, 8, 22, 160, 14}});
const PageTemplate s_consult(IDD_PAGE_CONSULT, u"Параметры, предоставляемые вашей организацией",
                             ConsultItems());

// ---- the form's template
const DLGITEMTEMPLATE kFormItems[] = {
    {u"STATIC", u"", IDC_DIR_INFOBAR, kChild, 0, 6, 6, 48, 268},
    {u"STATIC", u"Название материала или услуги:", 6860, kChild, 0, 60, 6, 200, 8},
    {u"EDIT", u"", IDC_DIR_NAME, kEdit, 0, 60, 16, 262, 14},
    {u"STATIC", u"Источник:", 6861, kChild, 0, 60, 34, 200, 8},
    {u"EDIT", u"", IDC_DIRMAT_DONOR, kEdit, 0, 60, 44, 262, 14},
    {u"STATIC", u"Описание:", 6862, kChild, 0, 60, 62, 200, 8},
    {u"EDIT", u"", IDC_DIR_DESCRIPTION, kMultiEdit, 0, 60, 72, 262, 28},
    {u"STATIC", u"Тип материала или услуги", 5416, kChild, 0, 60, 104, 200, 8},
    {u"BUTTON", u"Шприцы", IDC_KIND_SYRINGES, kRadio | WS_GROUP, 0, 60, 114, 64, 10},
    {u"BUTTON", u"Иголки", IDC_KIND_NEEDLES, kRadio, 0, 126, 114, 64, 10},
    {u"BUTTON", u"Презервативы", IDC_KIND_CONDOMS, kRadio, 0, 192, 114, 64, 10},
    {u"BUTTON", u"Медикаменты", IDC_KIND_MEDICAMENTS, kRadio, 0, 258, 114, 64, 10},
    {u"BUTTON", u"Буклеты", IDC_KIND_BOOKLETS, kRadio, 0, 60, 126, 64, 10},
    {u"BUTTON", u"Услуги", IDC_KIND_SERVICES, kRadio, 0, 126, 126, 64, 10},
    {u"BUTTON", u"Консультации", IDC_KIND_CONSULTATIONS, kRadio, 0, 192, 126, 64, 10},
    {u"BUTTON", u"Другое", IDC_KIND_OTHER, kRadio, 0, 258, 126, 64, 10},
    {u"BUTTON", u"Возвратные мат-лы", IDC_KIND_BACK, kRadio, 0, 60, 138, 90, 10},
    {u"STATIC", u"", IDC_DIRMAT_PAGEAREA, WS_CHILD, 0, 60, 152, kPageCx, kPageCy},
    {u"BUTTON", u"Скрытый", IDC_DIR_HIDDEN, kCheck, 0, 60, 278, 100, 10},
    {u"STATIC", u"", IDC_DIR_SEPARATOR, kSeparator, 0, 60, 292, 262, 2},
    {u"BUTTON", u"OK", IDOK, kDefButton, 0, 218, 298, 50, 14},
    {u"BUTTON", u"Отмена", IDCANCEL, kButton, 0, 272, 298, 50, 14},
};
// The page area item is a child without WS_VISIBLE: it only marks the rectangle that PlacePage
// copies to the page shown.
const DLGTEMPLATE kFormTemplate = FormTemplate(kFormItems, std::size(kFormItems), 330, 318);
const platform::DialogRegistration s_form(u"tandor2", platform::ResourceModuleKind::Program, IDD_DIR_MATERIAL,
                                          kFormTemplate);

// The page order of the switch and its buttons.
const UINT kKindOrder[] = {IDC_KIND_SYRINGES,      IDC_KIND_NEEDLES,     IDC_KIND_BOOKLETS,
                           IDC_KIND_OTHER,         IDC_KIND_SERVICES,    IDC_KIND_BACK,
                           IDC_KIND_CONSULTATIONS, IDC_KIND_MEDICAMENTS, IDC_KIND_CONDOMS};

xConfiguration::xLanguage* CurrentLanguage() {
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    return pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
}

} // namespace

// Gathers what the pages can store in nType: 33 codes from the six type tables and 3 fixed ones,
// 36 in all. The audience and publication tables are left out because they belong to other
// columns. Entries added to one of these tables are picked up here, but a new type table has to be
// added by hand. The result follows the order of the tables and is not sorted.
std::vector<LONG> MaterialEditorTypes() {
    std::vector<LONG> types;
    const auto add = [&types](const Choice* pBegin, const Choice* pEnd) {
        for (const Choice* p = pBegin; p != pEnd; ++p)
            types.push_back(p->nType);
    };
    add(std::begin(kSyringes), std::end(kSyringes));
    add(std::begin(kNeedles), std::end(kNeedles));
    add(std::begin(kCondoms), std::end(kCondoms));
    add(std::begin(kMedicaments), std::end(kMedicaments));
    add(std::begin(kOther), std::end(kOther));
    add(std::begin(kBack), std::end(kBack));
    types.insert(types.end(), {kBookletsType, kServicesType, kConsultationsType});
    return types;
}

// Tests the exceptions first and the mask second. 0x3000A is a medicament by the range test;
// 0x30009 is excluded there and falls to the mask as other material. Condoms are matched by their
// two codes alone, as the switch has no case for 0x80000. A code of no known kind, 0 included,
// gives 0, which is no button's id, so the form then opens without a page.
UINT MaterialKindButton(LONG nType) {
    if (nType == 0x80001 || nType == 0x80002)
        return IDC_KIND_CONDOMS;
    if (nType == 0x30010 || (nType >= 0x30003 && nType <= 0x3000B && nType != 0x30009))
        return IDC_KIND_MEDICAMENTS;
    switch (static_cast<ULONG>(nType) & 0xFFFF0000u) {
    case 0x10000:
        return IDC_KIND_SYRINGES;
    case 0x20000:
        return IDC_KIND_NEEDLES;
    case 0x30000:
        return IDC_KIND_OTHER;
    case 0x40000:
        return IDC_KIND_SERVICES;
    case 0x50000:
        return IDC_KIND_BOOKLETS;
    case 0x60000:
        return IDC_KIND_BACK;
    case 0x70000:
        return IDC_KIND_CONSULTATIONS;
    default:
        return 0;
    }
}

// ---- pages

CDDirMatBase::CDDirMatBase(UINT nIDTemplate) : CxEditDialog(nIDTemplate) {}

void* CDDirMatBase::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // The pointer travels as void*, so a caller asking for classID must cast the answer to
    // CDDirMatBase and to no other type.
    if (nID == classID)
        return this;
    return CxEditDialog::GetBaseClass(nID, pszName);
}

// Pages implement only DoDataExchangeDX and may rely on this method having checked that there is
// an owner form and, on a save, that the page is the one shown.
void CDDirMatBase::DoDataExchange(CDataExchange* pDX) {
    CxEditDialog::DoDataExchange(pDX);
    if (m_pForm == nullptr)
        return;
    // A hidden page keeps its controls but writes nothing: only the kind shown is stored.
    if (pDX->m_bSaveAndValidate && m_pForm->GetShownPage() != this)
        return;
    CDXX dx(pDX, this, TRUE, m_pForm);
    DoDataExchangeDX(dx);
}

// The binding shared by the six radio pages: one group over nType, built from the table given to
// the constructor. The table is read through m_pChoices on each exchange, so it must outlive the
// page, as the constant tables above do.
void CDDirMatRadioPage::DoDataExchangeDX(CDXX& dx) {
    CDXX::CDXXRadioGroup* pGroup = dx.DXRadioGroup(u"nType", dxRequired, u"Тип материала или услуги");
    for (size_t i = 0; i < m_nCount; ++i)
        pGroup->DXButton(m_pChoices[i].nID, m_pChoices[i].nType);
    pGroup->End();
}

CDDirMatSyr::CDDirMatSyr() : CDDirMatRadioPage(IDD_PAGE_SYR, kSyringes, std::size(kSyringes)) {}
CDDirMatNeedle::CDDirMatNeedle() : CDDirMatRadioPage(IDD_PAGE_NEEDLE, kNeedles, std::size(kNeedles)) {}
CDDirMatPrez::CDDirMatPrez() : CDDirMatRadioPage(IDD_PAGE_PREZ, kCondoms, std::size(kCondoms)) {}
CDDirMatMed::CDDirMatMed() : CDDirMatRadioPage(IDD_PAGE_MED, kMedicaments, std::size(kMedicaments)) {}
CDDirMatOther::CDDirMatOther() : CDDirMatRadioPage(IDD_PAGE_OTHER, kOther, std::size(kOther)) {}
CDDirMatBack::CDDirMatBack() : CDDirMatRadioPage(IDD_PAGE_BACK, kBack, std::size(kBack)) {}

CDDirMatBook::CDDirMatBook() : CDDirMatBase(IDD_PAGE_BOOK) {}

void CDDirMatBook::DoDataExchangeDX(CDXX& dx) {
    dx.SetField(u"nType", kBookletsType);
    CDXX::CDXXRadioGroup* pAudience = dx.DXCheckGroup(u"nAuditory", dxRequired, u"Целевая аудитория");
    for (const Choice& c : kAudience)
        pAudience->DXButton(c.nID, c.nType);
    pAudience->End();
    CDXX::CDXXRadioGroup* pType = dx.DXRadioGroup(u"nPubType", dxRequired, u"Тип публикации");
    for (const Choice& c : kPublication)
        pType->DXButton(c.nID, c.nType);
    pType->End();
    dx.DX(6638, u"nCircul", 0, u"Тираж");
    // An empty circulation stays unknown rather than 0.
    CString circulation;
    // This runs after the binding of 6638 because the null has to replace whatever the binding
    // wrote. Trimming makes a field of spaces count as empty too.
    GetDlgItemText(6638, circulation);
    if (dx.IsSave() && circulation.Trim().IsEmpty())
        dx.SetFieldNull(u"nCircul");
}

CDDirMatServ::CDDirMatServ() : CDDirMatBase(IDD_PAGE_SERV) {
    m_service.DisableSort();
}

void CDDirMatServ::DoDataExchangeDX(CDXX& dx) {
    if (dx.IsSave())
        dx.SetField(u"nType", kServicesType);
    // The form has set nConfigGroup to 0 earlier in the same save, so the service chosen here must
    // be written after that.
    m_service.DX(dx, IDC_PAGE_COMBO, u"nConfigGroup", DirConfigList(u"SERVICES"), dxRequired);
}

void CDDirMatServ::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0) {
        RegisterFloatCtrl(
            new CFloatingCtrl(IDC_PAGE_FRAME, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight));
        RegisterFloatCtrl(
            new CFloatingCtrl(IDC_PAGE_COMBO, kFloatTop | kFloatLeft | kFloatRight, 1.5, 0.0, 0));
    }
    CDDirMatBase::OnFloatingInit(nFlag);
}

BEGIN_MESSAGE_MAP(CDDirMatConsult, CDDirMatBase)
ON_CONTROL(1, IDC_PAGE_COMBO, &CDDirMatConsult::OnCategoryChanged)
END_MESSAGE_MAP()

CDDirMatConsult::CDDirMatConsult() : CDDirMatBase(IDD_PAGE_CONSULT) {}

// Order matters on loading: the category and the saved flags must be in the controls before
// UpdateBoxes runs, because it reads the category and overrides the flags where the category
// decides them.
void CDDirMatConsult::DoDataExchangeDX(CDXX& dx) {
    if (dx.IsSave())
        dx.SetField(u"nType", kConsultationsType);
    m_category.DX(dx, IDC_PAGE_COMBO, u"nConfigGroup", DirConfigList(u"REFERRALTYPES"), dxRequired);
    CDXX::CDXXRadioGroup* pFlags = dx.DXCheckGroup(u"nSpecFlags", dxRequired, u"Параметры");
    for (const Outcome& o : kOutcomes)
        pFlags->DXButton(o.nID, o.nBit);
    // Every consultation row is counted by code.
    pFlags->End(1);
    if (dx.IsLoad())
        UpdateBoxes();
}

// Applies the attributes of the chosen category to the boxes. An attribute above 1 enables the box
// and leaves its tick alone; 1 shows it ticked but locked; 0 or less shows it cleared and locked.
// With Testing at 1 and Result at 2, box 6808 is ticked and disabled while 6809 can be changed. No
// category, or one not found, counts as 0 for each box.
void CDDirMatConsult::UpdateBoxes() {
    if (m_hWnd == nullptr)
        return;
    const sReferral* pItem = nullptr;
    if (m_category.GetSafeHwnd() != nullptr) {
        int bNotFound = 0;
        const long nID = m_category.GetRowID(&bNotFound);
        if (!bNotFound && nID >= 0)
            if (xConfiguration::xLanguage* pLanguage = CurrentLanguage())
                pItem = pLanguage->m_ReferralTypes.Lookup(nID);
    }
    for (const Outcome& o : kOutcomes) {
        CWnd* pBox = GetDlgItem(o.nID);
        if (pBox == nullptr)
            continue;
        const int a = pItem != nullptr ? pItem->*o.pAttribute : 0;
        pBox->EnableWindow(a > 1 ? TRUE : FALSE);
        if (a == 1)
            CheckDlgButton(o.nID, BST_CHECKED);
        else if (a <= 0)
            CheckDlgButton(o.nID, BST_UNCHECKED);
    }
}

// ---- the form

BEGIN_MESSAGE_MAP(CDDirMat, CDDirForm)
ON_BN_CLICKED(IDC_KIND_SYRINGES, &CDDirMat::OnKindClicked)
ON_BN_CLICKED(IDC_KIND_NEEDLES, &CDDirMat::OnKindClicked)
ON_BN_CLICKED(IDC_KIND_CONDOMS, &CDDirMat::OnKindClicked)
ON_BN_CLICKED(IDC_KIND_MEDICAMENTS, &CDDirMat::OnKindClicked)
ON_BN_CLICKED(IDC_KIND_BOOKLETS, &CDDirMat::OnKindClicked)
ON_BN_CLICKED(IDC_KIND_SERVICES, &CDDirMat::OnKindClicked)
ON_BN_CLICKED(IDC_KIND_CONSULTATIONS, &CDDirMat::OnKindClicked)
ON_BN_CLICKED(IDC_KIND_OTHER, &CDDirMat::OnKindClicked)
ON_BN_CLICKED(IDC_KIND_BACK, &CDDirMat::OnKindClicked)
ON_WM_SIZE()
END_MESSAGE_MAP()

CDDirMat::CDDirMat() : CDDirForm(IDD_DIR_MATERIAL, u"Material") {
    // Index for index with kKindOrder: the button at place 7 there, medicaments, owns m_pages[7].
    // Changing one order without the other shows a wrong page. Only the objects are made here; a
    // window follows in SwitchPage when its kind is first chosen.
    m_pages[0] = std::make_unique<CDDirMatSyr>();
    m_pages[1] = std::make_unique<CDDirMatNeedle>();
    m_pages[2] = std::make_unique<CDDirMatBook>();
    m_pages[3] = std::make_unique<CDDirMatOther>();
    m_pages[4] = std::make_unique<CDDirMatServ>();
    m_pages[5] = std::make_unique<CDDirMatBack>();
    m_pages[6] = std::make_unique<CDDirMatConsult>();
    m_pages[7] = std::make_unique<CDDirMatMed>();
    m_pages[8] = std::make_unique<CDDirMatPrez>();
    for (auto& page : m_pages)
        page->SetOwnerForm(this);
}

CDDirMat::~CDDirMat() {
    // The windows are destroyed while the page objects still exist; the objects go afterwards with
    // m_pages. A page that was not shown has no window and is passed over.
    for (auto& page : m_pages)
        if (page->GetSafeHwnd() != nullptr)
            page->DestroyWindow();
}

CDDirMatBase* CDDirMat::PageOf(UINT nButton) {
    for (size_t i = 0; i < std::size(kKindOrder); ++i)
        if (kKindOrder[i] == nButton)
            return m_pages[i].get();
    return nullptr;
}

// Takes the ticked kind button, hides the old page and shows the matching one. A hidden page keeps
// its window and what was typed into it, so returning to a kind brings the entries back. With no
// button ticked the old page is hidden and m_pShown becomes null.
void CDDirMat::SwitchPage() {
    CDDirMatBase* pPage = nullptr;
    for (UINT nButton : kKindOrder)
        if (IsDlgButtonChecked(nButton) == BST_CHECKED) {
            pPage = PageOf(nButton);
            break;
        }
    if (pPage == m_pShown)
        return;
    if (m_pShown != nullptr && m_pShown->GetSafeHwnd() != nullptr)
        m_pShown->ShowWindow(SW_HIDE);
    m_pShown = pPage;
    if (pPage == nullptr)
        return;
    if (pPage->GetSafeHwnd() == nullptr) {
        // The record is handed over before Create, so that an exchange made during creation
        // already works on the form's record.
        pPage->SetDXRecord(GetDXRecord(), GetDXStoredMode(), nullptr, TRUE);
        if (!pPage->Create(pPage->GetResourceID(), this)) {
            // After a failed creation no page counts as shown, so the next switch to this kind
            // tries again instead of stopping at the comparison above.
            m_pShown = nullptr;
            return;
        }
    }
    PlacePage();
    pPage->ShowWindow(SW_SHOW);
}

// GetWindowRect gives screen coordinates, while MoveWindow on a child expects those of the
// parent's client area, hence the conversion by the form, which is the page's parent. A size
// message can come before the area or a page exists; there is nothing to place then.
void CDDirMat::PlacePage() {
    CWnd* pArea = GetDlgItem(IDC_DIRMAT_PAGEAREA);
    if (pArea == nullptr || m_pShown == nullptr || m_pShown->GetSafeHwnd() == nullptr)
        return;
    CRect rect;
    pArea->GetWindowRect(&rect);
    ScreenToClient(&rect);
    m_pShown->MoveWindow(rect);
}

void CDDirMat::OnInitialUpdate() {
    CDDirForm::OnInitialUpdate();
    PlacePage();
}

void CDDirMat::OnSize(UINT nType, int cx, int cy) {
    // The base handles the new size first, so the area is measured afterwards and the page follows
    // it.
    CxFormView::OnSize(nType, cx, cy);
    PlacePage();
}

void CDDirMat::DoDataExchange(CDataExchange* pDX) {
    CxSQLEditForm::DoDataExchange(pDX);
    CDXX dx(pDX, this);
    BindMember(dx, m_donor, IDC_DIRMAT_DONOR);
    const EditActions action = GetDXEditMode();
    // Clearing comes first because the page shown writes only its own columns: a row changed from
    // booklet to syringe would otherwise keep its audience and print run. A removal stores no
    // kind, so it skips this step.
    if (dx.IsSave() && action != eaRemoveRecord) {
        for (LPCWSTR pszColumn : kKindColumns)
            dx.SetFieldNull(pszColumn);
        dx.SetField(u"nConfigGroup", static_cast<LONG>(0));
    }
    DXText(dx, IDC_DIR_NAME, u"cString", dxRequired, true);
    DXText(dx, IDC_DIR_DESCRIPTION, u"cDescription", 0, true);
    if (g_pTableMaterials != nullptr)
        m_donor.DX(dx, IDC_DIRMAT_DONOR, g_pTableMaterials->m_pnDonorID, g_pTableDonors, 0);
    DXDirType(dx, 3);
    if (dx.IsSave() && action != eaRemoveRecord) {
        if (m_pShown == nullptr) {
            if (g_pThisAPP != nullptr)
                g_pThisAPP->AddErrorMessage(
                    Tr(u"Необходимо указать тип материала или услуги", u"CDDirMat::DoDataExchange"));
            dx.Fail();
        }
        // The page received the record when its window was made; it is given again so that the
        // page writes into the form's present record and mode.
        m_pShown->SetDXRecord(GetDXRecord(), GetDXStoredMode(), nullptr, TRUE);
        // A page that does not validate makes the form's save fail as well.
        if (!m_pShown->UpdateData(TRUE))
            dx.Fail();
    }
    // A row opened for change has a stored type to show. When MaterialKindButton returns 0, the
    // loop unticks each button and SwitchPage shows no page.
    if (dx.IsLoad() && action == eaChangeRecord) {
        const UINT nKind = MaterialKindButton(dx.GetDXRecord()->LFieldValue(u"nType"));
        for (UINT nButton : kKindOrder)
            CheckDlgButton(nButton, nButton == nKind ? BST_CHECKED : BST_UNCHECKED);
        SwitchPage();
    }
    dx.DXCheck(IDC_DIR_HIDDEN, u"bHidden");
    ShowInfo(u"Материалы и услуги\nРедактирование справочника материалов и услуг", u"msgMatAndConsDLG", 6993);
}

// The page area is tied to all four sides and the page follows it through OnSize and PlacePage, so
// extra height goes to the page rather than to the description.
void CDDirMat::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterAnchors({{IDC_DIR_DESCRIPTION, kFloatTop | kFloatLeft | kFloatRight},
                         {IDC_DIRMAT_PAGEAREA, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight},
                         {IDC_DIR_SEPARATOR, kFloatBottom | kFloatLeft | kFloatRight},
                         {IDC_DIR_HIDDEN, kFloatBottom | kFloatLeft}});
    CxSQLEditForm::OnFloatingInit(nFlag);
}
