/*
 * Builds the parameter forms of the period reports: two dialog templates written in code and
 * registered under their ids, and the views that open on them. CRepViewSX runs the data exchange
 * for both views in one order and calls virtual steps for what differs, namely the choices, the
 * preset list and the project. Saving stops once the fields are exchanged, while loading also
 * makes the buttons, fills the lists and ties the result area to its places. The layout asks the
 * dialog which of the differing fields it has, so one routine serves both templates.
 */
#include "tandor2/reportengine/CRepBaseView.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/DateTimeStyles.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/reportengine/CRepBase.h"
#include "tandor2/reportengine/ReportConfig.h"
#include "tandor2/reportengine/ReportPeriodAndPoints.h"
#include "tandor2/shell/Configuration.h"

namespace {

using reportconfig::Translate;

// Leaving WS_VISIBLE out is what keeps the kPlace entries hidden; every other entry is built on
// this style.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// The choice fields below are 14 units high: they write with the big edit font, whose line a
// field of 12 cuts at the descenders.
constexpr DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
// BS_PUSHBUTTON is 0, so a row can add BS_DEFPUSHBUTTON to get the default button without clearing
// anything first.
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
// The places of the tree and of the result area: invisible rectangles.
constexpr DWORD kPlace = WS_CHILD;
const LPCWSTR kPlaceClass = MAKEINTATOM(0x0082);

// A row gives class, text, id, style, extended style, then x, y, width and height in dialog units;
// row order is also the tab order. Some rectangles must stay equal: the tree and its small place
// are both 5, 36, 217, 52, and the result control and the closed place are both 5, 150, 469, 85.
// The open place starts at 5 and is 230 high, the closed one starts at 150 and is 85 high, so both
// end at 235, above the buttons at 239.
const DLGITEMTEMPLATE kBaseItems[] = {
    {u"STATIC", u"Период:", 0xFFFF, kChild, 0, 5, 7, 32, 8},
    {DATETIMEPICK_CLASS, u"", IDC_REPORT_FROMDATE, kChild | WS_TABSTOP, 0, 38, 5, 80, 13},
    {DATETIMEPICK_CLASS, u"", IDC_REPORT_TODATE, kChild | WS_TABSTOP, 0, 122, 5, 80, 13},
    {u"STATIC", u"Пункты предоставления услуг:", 0xFFFF, kChild, 0, 5, 25, 130, 8},
    {u"BUTTON", u" ", IDC_POSH_CHECK, kButton, 0, 174, 22, 14, 12},
    {u"BUTTON", u" ", IDC_POSH_UNCHECK, kButton, 0, 190, 22, 14, 12},
    {u"BUTTON", u"гр", IDC_POSH_GROUPING, kButton, 0, 206, 22, 16, 12},
    {kPlaceClass, u"", IDC_REPVIEW_TREE_SMALL, kPlace, 0, 5, 36, 217, 52},
    {kPlaceClass, u"", IDC_REPVIEW_TREE_LARGE, kPlace, 0, 5, 36, 217, 190},
    {u"SysTreeView32", u"", IDC_POSH_TREE, kChild | WS_BORDER | WS_TABSTOP | TVS_CHECKBOXES, 0, 5, 36, 217,
     52},
    {u"STATIC", u"Основной социальный работник:", IDC_REPVIEW_WORKER_LABEL, kChild, 0, 5, 92, 217, 8},
    {u"EDIT", u"", IDC_REPVIEW_WORKER, kEdit, 0, 5, 102, 217, 14},
    {u"STATIC", u"Проект:", IDC_REPVIEW_PROJECT_LABEL, kChild, 0, 5, 120, 150, 8},
    {u"EDIT", u"", IDC_REPVIEW_PROJECT, kEdit, 0, 5, 130, 150, 14},
    {u"BUTTON", u"Точное соответствие", IDC_REPVIEW_EXACT, kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 158, 130,
     90, 14},
    {u"STATIC", u"Показывать клиентов:", IDC_REPVIEW_CLIENTSET_LABEL, kChild, 0, 226, 92, 120, 8},
    {u"EDIT", u"", IDC_REPVIEW_CLIENTSET, kEdit, 0, 226, 102, 120, 14},
    {u"STATIC", u"Алгоритм расчета новых клиентов:", IDC_REPVIEW_NEWCLIENTS_LABEL, kChild, 0, 350, 92, 124,
     8},
    {u"EDIT", u"", IDC_REPVIEW_NEWCLIENTS, kEdit, 0, 350, 102, 124, 14},
    {u"STATIC", u"Варианты отчета:", IDC_REPVIEW_PRESETS_LABEL, kChild, 0, 226, 7, 120, 8},
    {u"STATIC", u"", IDC_REPVIEW_PRESETS, kChild | WS_BORDER | WS_TABSTOP, 0, 226, 17, 248, 71},
    {kPlaceClass, u"", IDC_REPVIEW_OPEN, kPlace, 0, 5, 5, 469, 230},
    {kPlaceClass, u"", IDC_REPVIEW_CLOSED, kPlace, 0, 5, 150, 469, 85},
    {u"STATIC", u"", IDC_REPVIEW_HTML, kChild, 0, 5, 150, 469, 85},
    {u"BUTTON", u"Формировать", IDC_REPVIEW_BUILD, kButton | BS_DEFPUSHBUTTON, 0, 340, 239, 64, 14},
    {u"BUTTON", u"Новое окно", IDC_REPVIEW_NEWWINDOW, kButton, 0, 410, 239, 64, 14},
};
// The width leaves the same margin on both sides: 5 + 469 + 5 = 479. The item count is taken from
// the array, so a row added there needs no change here.
const DLGTEMPLATE kBaseTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                                .exStyle = 0,
                                .x = 0,
                                .y = 0,
                                .cx = 479,
                                .cy = 257,
                                .caption = u"",
                                .fontName = u"MS Shell Dlg",
                                .pointSize = 8,
                                .items = kBaseItems,
                                .itemCount = std::size(kBaseItems)};
// Ties the template to the id the CRepBaseView constructor passes on. Objects of one source file
// are initialized in the order they are defined, so the items and the template stay above their
// registration.
const platform::DialogRegistration s_baseTemplate(u"tandor2", platform::ResourceModuleKind::Program,
                                                  IDD_REPBASEVIEW, kBaseTemplate);

// Shares its control ids with the base template, so that CRepViewSX handles both. It has no
// project, client set or new-client fields and adds the edit button. The edit button and the
// preset list end at the same edge: 359 + 64 = 212 + 211 = 423.
const DLGITEMTEMPLATE kVisitsItems[] = {
    {u"STATIC", u"Период:", 0xFFFF, kChild, 0, 5, 7, 32, 8},
    {DATETIMEPICK_CLASS, u"", IDC_REPORT_FROMDATE, kChild | WS_TABSTOP, 0, 38, 5, 80, 13},
    {DATETIMEPICK_CLASS, u"", IDC_REPORT_TODATE, kChild | WS_TABSTOP, 0, 122, 5, 80, 13},
    {u"STATIC", u"Пункты предоставления услуг:", 0xFFFF, kChild, 0, 5, 25, 130, 8},
    {u"BUTTON", u" ", IDC_POSH_CHECK, kButton, 0, 158, 22, 14, 12},
    {u"BUTTON", u" ", IDC_POSH_UNCHECK, kButton, 0, 174, 22, 14, 12},
    {u"BUTTON", u"гр", IDC_POSH_GROUPING, kButton, 0, 190, 22, 16, 12},
    {kPlaceClass, u"", IDC_REPVIEW_TREE_SMALL, kPlace, 0, 5, 36, 201, 66},
    {kPlaceClass, u"", IDC_REPVIEW_TREE_LARGE, kPlace, 0, 5, 36, 201, 190},
    {u"SysTreeView32", u"", IDC_POSH_TREE, kChild | WS_BORDER | WS_TABSTOP | TVS_CHECKBOXES, 0, 5, 36, 201,
     66},
    {u"STATIC", u"Основной социальный работник:", IDC_REPVIEW_WORKER_LABEL, kChild, 0, 5, 106, 201, 8},
    {u"EDIT", u"", IDC_REPVIEW_WORKER, kEdit, 0, 5, 116, 201, 14},
    {u"STATIC", u"Список предопределенных отчетов:", IDC_REPVIEW_PRESETS_LABEL, kChild, 0, 212, 7, 140, 8},
    {u"BUTTON", u"Редактировать", IDC_REPVIEW_EDIT, kButton, 0, 359, 5, 64, 13},
    {u"STATIC", u"", IDC_REPVIEW_PRESETS, kChild | WS_BORDER | WS_TABSTOP, 0, 212, 20, 211, 108},
    {kPlaceClass, u"", IDC_REPVIEW_OPEN, kPlace, 0, 5, 5, 418, 221},
    {kPlaceClass, u"", IDC_REPVIEW_CLOSED, kPlace, 0, 5, 136, 418, 90},
    {u"STATIC", u"", IDC_REPVIEW_HTML, kChild, 0, 5, 136, 418, 90},
    {u"BUTTON", u"Формировать", IDC_REPVIEW_BUILD, kButton | BS_DEFPUSHBUTTON, 0, 289, 230, 64, 14},
    {u"BUTTON", u"Новое окно", IDC_REPVIEW_NEWWINDOW, kButton, 0, 359, 230, 64, 14},
};
// Same margins as the base template, 5 + 418 + 5 = 428.
const DLGTEMPLATE kVisitsTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                                  .exStyle = 0,
                                  .x = 0,
                                  .y = 0,
                                  .cx = 428,
                                  .cy = 248,
                                  .caption = u"",
                                  .fontName = u"MS Shell Dlg",
                                  .pointSize = 8,
                                  .items = kVisitsItems,
                                  .itemCount = std::size(kVisitsItems)};
const platform::DialogRegistration s_visitsTemplate(u"tandor2", platform::ResourceModuleKind::Program,
                                                    IDD_REPVISITSVIEW, kVisitsTemplate);

using CFloatingCtrl = CCoWndEx::CFloatingCtrl;

// A guide line at the right edge of another entry: what starts there moves with that edge.
class CRightEdgeGuide : public CFloatingCtrl {
public:
    // The zeros are placeholders: the overridden GetItmRect takes the position from the other
    // entry.
    explicit CRightEdgeGuide(CFloatingCtrl* pOf) : CFloatingCtrl(0.0, 0.0, 0, 0, 0, 0), m_pOf(pOf) {}
    // Asks the other entry for its rectangle at every call, so the guide follows a resize without
    // storing anything. An entry reaching from x 5 to 222 gives a rectangle with left and right
    // both 222, so a partner gets the same x whichever side it reads.
    CRect GetItmRect(CCoWndEx* pForm, int bAsPartner) override {
        const CRect r = m_pOf->GetItmRect(pForm, bAsPartner);
        return CRect(r.right, r.top, r.right, r.bottom);
    }

private:
    // Not owned. It is read at each layout, so that entry has to live as long as the guide; both
    // are registered with the same form.
    CFloatingCtrl* m_pOf;
};

} // namespace

// ---- CRepViewSX

IMPLEMENT_DYNAMIC(CRepViewSX, CRepView)

BEGIN_MESSAGE_MAP(CRepViewSX, CRepView)
ON_BN_CLICKED(IDC_POSH_CHECK, &CRepViewSX::OnCheck)
ON_BN_CLICKED(IDC_POSH_UNCHECK, &CRepViewSX::OnUncheck)
ON_BN_CLICKED(IDC_POSH_GROUPING, &CRepViewSX::OnGrouping)
ON_BN_CLICKED(IDC_REPVIEW_BUILD, &CRepViewSX::OnBuild)
ON_BN_CLICKED(IDC_REPVIEW_NEWWINDOW, &CRepViewSX::OnCloneReport)
END_MESSAGE_MAP()

CRepViewSX::CRepViewSX(UINT nIDTemplate) : CRepView(nIDTemplate), m_dtFrom(DATE(0)), m_dtTo(DATE(0)) {
    // One remembered period for every view of these reports.
    SetStateVariableName(u"RepVisitsView");
}

CRepViewSX::~CRepViewSX() = default;

// Runs in both directions. The base call names CxFormView, so an exchange added to CRepView itself
// would not be reached from here.
void CRepViewSX::DoDataExchange(CDataExchange* pDX) {
    CxFormView::DoDataExchange(pDX);
    DDX(pDX, IDC_POSH_TREE, m_poshList);
    ExchangeReportPeriod(this, pDX, m_dtFrom, m_dtTo);
    // Loading can happen more than once in a view's life; the empty check keeps a later load from
    // making a second set of buttons.
    if (!pDX->m_bSaveAndValidate && m_buttons.empty())
        CreatePoshButtons(this, m_buttons);
    // The base version does nothing; CRepBaseView exchanges its client set and new-client mode
    // here.
    ExchangeChoices(pDX);
    // Both templates here have the preset list and the worker field. The checks let a view with a
    // template lacking them use this exchange unchanged.
    if (GetDlgItem(IDC_REPVIEW_PRESETS) != nullptr)
        ExchangePresetList(pDX);
    if (GetDlgItem(IDC_REPVIEW_WORKER) != nullptr)
        m_worker.DX(pDX, IDC_REPVIEW_WORKER, g_pTableWorkers, 0, nullptr, nullptr);
    ExchangeProject(pDX);
    if (pDX->m_bSaveAndValidate)
        return;
    // The open and closed places are invisible rectangles of the template: the first reaches up
    // over the choices, the second covers just the area below them.
    InitHTMLCtrl(pDX, IDC_REPVIEW_HTML, IDC_REPVIEW_OPEN, IDC_REPVIEW_OPEN, IDC_REPVIEW_CLOSED,
                 IDC_REPVIEW_BUILD);
    // The tree opens enlarged while the mouse rests on it.
    m_place.RegisterMousePopWindow(&m_poshList, IDC_REPVIEW_TREE_LARGE, IDC_REPVIEW_TREE_SMALL);
}

void CRepViewSX::OnInitialUpdate() {
    CRepView::OnInitialUpdate();
    // The cast gives null both without a document and for one not derived from CRepBase; the view
    // then opens without this call.
    if (auto* pDoc = dynamic_cast<CRepBase*>(GetDocument()))
        pDoc->OnViewInit();
}

CRuntimeClass* CRepViewSX::GetCloneClass() {
    CRepDoc* pDoc = GetDocument();
    // GetRuntimeClass is virtual, so without a document the answer is the class of the actual
    // view, not CRepViewSX.
    return pDoc != nullptr ? pDoc->GetRuntimeClass() : GetRuntimeClass();
}

void CRepViewSX::OnPreBuild() {
    m_poshList.TellLostChoices();
    m_poshList.SaveSelection();
}

void CRepViewSX::OnCheck() {
    // The key comes from the derived view, so each view has its own text in the shared menu.
    TrackPoshMarkMenu(GetDlgItem(IDC_POSH_CHECK), m_poshList, MarkMenuKey());
}

void CRepViewSX::OnUncheck() {
    // Unlike the other two tree buttons, this one opens no menu and acts on the tree at once.
    m_poshList.CheckByType(0, -1);
}

void CRepViewSX::OnGrouping() {
    TrackPoshGroupingMenu(GetDlgItem(IDC_POSH_GROUPING), m_poshList);
}

void CRepViewSX::OnFloatingInit(UINT nFlag) {
    CRepView::OnFloatingInit(nFlag);
    // The entries below are registered for flag 0 alone; any other value gets just the base's
    // work.
    if (nFlag != 0)
        return;
    constexpr DWORD kTop = kFloatLeft | kFloatRight | kFloatTop;
    // Guide lines at half and at the full width of the form. The left column is held by the first
    // and the preset list reaches to the second.
    CFloatingCtrl* half = RegisterFloatCtrl(new CFloatingCtrl(0.5, 0.0, 0, 0, 0, 0));
    CFloatingCtrl* full = RegisterFloatCtrl(new CFloatingCtrl(1.0, 0.0, 0, 0, 0, 0));
    // Entries for controls the dialog lacks are dropped by the layout, so none is made for them
    // and nothing starts at their edges.
    auto stretch = [&](UINT nID, DWORD dwFlags, CFloatingCtrl* pLeft, CFloatingCtrl* pRight, double dWidth,
                       double dHeight) -> CFloatingCtrl* {
        // Null tells the caller that the control is absent; rightEdge passes the null on, so
        // whatever would hang on that edge is skipped as well.
        if (GetDlgItem(static_cast<int>(nID)) == nullptr)
            return nullptr;
        CFloatingCtrl* entry = RegisterFloatCtrl(new CFloatingCtrl(nID, dwFlags, pLeft, nullptr, pRight));
        entry->SetMaxSize(dWidth, dHeight);
        return entry;
    };
    // Makes a new guide at each call, so it is called once per edge and the result shared by the
    // entries that start there.
    auto rightEdge = [&](CFloatingCtrl* pOf) -> CFloatingCtrl* {
        return pOf != nullptr ? RegisterFloatCtrl(new CRightEdgeGuide(pOf)) : nullptr;
    };
    // The small place and the tree get the same arguments, so the tree keeps matching its place at
    // every width. This entry is kept because its right edge is where the preset column begins.
    CFloatingCtrl* small = stretch(IDC_REPVIEW_TREE_SMALL, kTop, nullptr, half, 2, 100);
    stretch(IDC_POSH_TREE, kTop, nullptr, half, 2, 100);
    // The bottom flag is added here alone among the three, so the enlarged tree gains height with
    // the window while the small one does not.
    stretch(IDC_REPVIEW_TREE_LARGE, kTop | kFloatBottom, nullptr, half, 2, 100);
    CFloatingCtrl* worker = stretch(IDC_REPVIEW_WORKER, kTop, nullptr, half, 1.5, 1);
    stretch(IDC_REPVIEW_WORKER_LABEL, kTop, nullptr, half, 1.5, 1);
    CFloatingCtrl* project = stretch(IDC_REPVIEW_PROJECT, kTop, nullptr, half, 1.5, 1);
    stretch(IDC_REPVIEW_PROJECT_LABEL, kTop, nullptr, half, 1.5, 1);
    if (CFloatingCtrl* afterProject = rightEdge(project))
        stretch(IDC_REPVIEW_EXACT, kTop, afterProject, nullptr, 1.5, 1);
    CFloatingCtrl* clientSet = nullptr;
    // Fields of one row are chained: worker, then client set, then new-client mode, each starting
    // at the right edge of the one before. In the visits view the worker exists but the client set
    // does not, so clientSet stays null and the next block is passed over.
    if (CFloatingCtrl* afterWorker = rightEdge(worker); afterWorker != nullptr) {
        clientSet = stretch(IDC_REPVIEW_CLIENTSET, kFloatLeft | kFloatTop, afterWorker, nullptr, 1.5, 1);
        stretch(IDC_REPVIEW_CLIENTSET_LABEL, kFloatLeft | kFloatTop, afterWorker, nullptr, 1.5, 1);
    }
    if (CFloatingCtrl* afterClientSet = rightEdge(clientSet)) {
        stretch(IDC_REPVIEW_NEWCLIENTS, kFloatLeft | kFloatTop, afterClientSet, nullptr, 3.5, 1);
        stretch(IDC_REPVIEW_NEWCLIENTS_LABEL, kFloatLeft | kFloatTop, afterClientSet, nullptr, 3.5, 1);
    }
    if (CFloatingCtrl* afterTree = rightEdge(small)) {
        // Lies between the tree's right edge and the full-width line, so it takes the width the
        // left column leaves.
        stretch(IDC_REPVIEW_PRESETS, kTop, afterTree, full, 4, 0);
        // The edit button exists in the visits template alone, hence the check; these entries do
        // not go through stretch, which would do it.
        for (UINT nID : {IDC_REPVIEW_PRESETS_LABEL, IDC_REPVIEW_EDIT})
            if (GetDlgItem(static_cast<int>(nID)) != nullptr)
                RegisterFloatCtrl(new CFloatingCtrl(nID, kFloatLeft | kFloatTop, afterTree));
    }
    // Registered without a check, as are the result entries below: a template used with this class
    // has to contain them.
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPVIEW_BUILD, kFloatRight | kFloatBottom));
    RegisterFloatCtrl(new CFloatingCtrl(IDC_REPVIEW_NEWWINDOW, kFloatRight | kFloatBottom));
    // The result control and its two places get the same flags, so they resize together and the
    // control still fits whichever place it is given.
    for (UINT nID : {IDC_REPVIEW_OPEN, IDC_REPVIEW_CLOSED, IDC_REPVIEW_HTML})
        RegisterFloatCtrl(new CFloatingCtrl(nID, kFloatLeft | kFloatRight | kFloatTop | kFloatBottom));
}

// ---- CRepBaseView

IMPLEMENT_DYNCREATE(CRepBaseView, CRepViewSX)

CRepBaseView::CRepBaseView() : CRepViewSX(IDD_REPBASEVIEW) {}
CRepBaseView::~CRepBaseView() = default;

// Makes the list on first use, so it may be called before the first exchange has bound the list to
// its control. The view owns it; callers must not delete the pointer.
CRepPresetSelList2* CRepBaseView::GetPresetList() {
    if (!m_pPresets)
        m_pPresets = std::make_unique<CRepPresetSelList2>();
    return m_pPresets.get();
}

void CRepBaseView::ExchangeChoices(CDataExchange* pDX) {
    m_clientSet.DX(pDX, IDC_REPVIEW_CLIENTSET, nullptr, 0, nullptr);
    m_newClientMode.DX(pDX, IDC_REPVIEW_NEWCLIENTS, nullptr, 0, nullptr);
    if (pDX->m_bSaveAndValidate)
        return;
    // Translated texts may be longer than the fields: the drop-downs show them whole.
    m_clientSet.FitDropToElements();
    m_newClientMode.FitDropToElements();
    // The ids, not the translated texts, identify the choices. Each loading exchange ends by
    // selecting 1 again, so a choice made before it is not kept.
    m_clientSet.AddElement(1, Translate(u"Все охваченные клиенты", u"msgAllMClients"));
    m_clientSet.AddElement(2, Translate(u"Новые клиенты", u"msgNewClients"));
    m_clientSet.AddElement(3, Translate(u"Регулярные клиенты", u"msgRegualClients"));
    m_clientSet.Select(1);
    // The ids carry meaning beyond this list: CRepBaseData describes new-client mode 2 as taking
    // the first date of the global client, and 2 is the country-wide choice here. They cannot be
    // renumbered freely.
    m_newClientMode.AddElement(0, Translate(u"Обычный, для каждой организации", u"msgNCMNormal"));
    m_newClientMode.AddElement(1, Translate(u"Для каждого проекта", u"msgNCMProject"));
    m_newClientMode.AddElement(2, Translate(u"Новые клиенты в рамках страны", u"msgNCMDorvia"));
    m_newClientMode.Select(0);
}

void CRepBaseView::ExchangePresetList(CDataExchange* pDX) {
    CRepPresetSelList2* pList = GetPresetList();
    // Binding comes first, since the style and the rows set below go to the list's control.
    DDX(pDX, IDC_REPVIEW_PRESETS, *pList);
    if (pDX->m_bSaveAndValidate)
        return;
    // Check boxes and a line under each row; the check follows the selection.
    pList->SetExtendedStyle(3);
    pList->LoadList(-1);
}

void CRepBaseView::ExchangeProject(CDataExchange* pDX) {
    m_project.DX(pDX, IDC_REPVIEW_PROJECT, nullptr, 0, nullptr);
    if (pDX->m_bSaveAndValidate)
        return;
    // A project's title may be longer than the field: the drop-down shows it whole.
    m_project.FitDropToElements();
    // Without an application, a configuration of this type or a current language, the project list
    // simply gets no elements and the view still opens.
    auto* pConfig = g_pThisAPP != nullptr ? dynamic_cast<xConfiguration*>(g_pThisAPP->GetConfig()) : nullptr;
    xConfiguration::xLanguage* pLanguage = pConfig != nullptr ? pConfig->GetCurrentConfigLanguage() : nullptr;
    if (pLanguage == nullptr)
        return;
    auto& projects = pLanguage->m_PrjList;
    // ScanNext runs before the first Current, so a position is read only after a successful step;
    // an empty list adds nothing. The titles are those of the current language, while the ID
    // identifies the project.
    for (POSITION pos = projects.InitScan(); projects.ScanNext(pos);)
        m_project.AddElement(projects.Current(pos)->ID, projects.Current(pos)->Title);
}

// ---- CRepVisitsView

IMPLEMENT_DYNCREATE(CRepVisitsView, CRepViewSX)

CRepVisitsView::CRepVisitsView() : CRepViewSX(IDD_REPVISITSVIEW) {}
CRepVisitsView::~CRepVisitsView() = default;

// Narrows the return type of the base's pure virtual operation, so code holding this view gets its
// own list class without a cast.
CRepPresetSelList* CRepVisitsView::GetPresetList() {
    if (!m_pPresets)
        m_pPresets = std::make_unique<CRepPresetSelList>();
    return m_pPresets.get();
}

void CRepVisitsView::ExchangePresetList(CDataExchange* pDX) {
    CRepPresetSelList* pList = GetPresetList();
    DDX(pDX, IDC_REPVIEW_PRESETS, *pList);
    if (pDX->m_bSaveAndValidate)
        return;
    pList->SetExtendedStyle(3);
    // Runs on every load but not on saving, so saving the form does not refill the list.
    pList->LoadList(-1);
}
