/*
 * Shows the project's clients as a list with folders inside a form view. The view is built from a
 * dialog template registered here, and its data exchange first binds the list control and then has
 * DeclareList describe the columns, folders and editor. DeclareList is static and works on the
 * list it is given, so the same description can be put on a list outside this view. It relies on
 * the global dictionary tables being set by then.
 */
#include "tandor2/journals/CJClients.h"

#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/forms/CxSelWindow.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/clients/CDClients.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/shell/CJFrame.h"

#include <iterator>

IMPLEMENT_DYNCREATE(CJClients, CxFormViewList)

namespace {

const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"", IDC_JOURNAL_LIST, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 7, 7, 172, 81},
};
// The sizes leave an even margin around the list: 7 + 172 + 7 gives the width of 186, and 7 + 81 +
// 7 the height of 95. Change the item and the template together.
const DLGTEMPLATE kTemplate{.style = WS_CHILD | DS_CONTROL | DS_SETFONT,
                            .exStyle = 0,
                            .x = 0,
                            .y = 0,
                            .cx = 186,
                            .cy = 95,
                            .caption = u"",
                            .fontName = u"MS Shell Dlg",
                            .pointSize = 8,
                            .items = kItems,
                            .itemCount = std::size(kItems)};
// Registered during static initialisation, before a view can be constructed and ask for
// IDD_JOURNAL_LIST.
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_JOURNAL_LIST, kTemplate);

// The client code stands out in blue.
constexpr COLORREF kClientCodeColour = RGB(0, 0, 255);

} // namespace

CJClients::CJClients() : CxFormViewList(IDD_JOURNAL_LIST) {
    SetStateVariableName(u"Clients");
}

CJClients::~CJClients() = default;

CBaseClass* CJClients::GetListSelWindow() {
    return static_cast<CxSelWindow*>(&m_list);
}

// Only claims the command; the class has no ProcessCommand of its own, so the inherited one
// receives it.
CCoWnd* CJClients::CanProcessCommand(UINT nID) {
    if (nID == ID_JOURNAL_SEARCH_PANEL)
        return this;
    return CxFormViewList::CanProcessCommand(nID);
}

// If one of the four tables is missing, the list is left as it was, since the column list below
// reads from all of them.
void CJClients::DeclareList(CxSQLListCtrlEdit& list) {
    CxTable_ClientData* c = g_pTableClientData;
    CxTable_RiskBehavior* r = g_pTableRiskBehavior;
    CxTable_SocialStatus* s = g_pTableSocialStatus;
    CxTable_DrugUseData* d = g_pTableDrugUseData;
    if (c == nullptr || r == nullptr || s == nullptr || d == nullptr)
        return;
    list.Begin(c, u"CJClients");
    list.RegisterField(c->m_pROWID);
    list.RegisterField(c->m_pcClientCode);
    // The column can be found only once its field is registered, so the colour has to be set after
    // that call.
    if (CxColumns::SColumnData* pColumn = list.FindSColumnData(c->m_pcClientCode))
        pColumn->crColor = kClientCodeColour;
    list.EnableFolders(c->m_pcClientCode, c->m_pbIsFolder, c->m_pnGroupID);
    // Fields are registered in this order. The four m_pdUpdateDate entries are different fields,
    // one from each table.
    for (CxField* pField : {
             c->m_pnBirthYear,
             c->m_pnSexText,
             c->m_pCliextClientTypeText,
             c->m_pdEnterDate,
             c->m_pdUpdateDate,
             c->m_pdLastVisitDate,
             c->m_pcOrgName,
             c->m_pcOrgID,
             c->m_pdStartInPrjDate,
             c->m_pcOClientCode,
             c->m_pcComment,
             c->m_pnEthnicityText,
             c->m_pnReligionText,
             r->m_pdUpdateDate,
             r->m_pnDesinfectionWayText,
             r->m_pnGivingUsedText,
             r->m_pnLastInjectWithText,
             r->m_pnLastSexualPartText,
             r->m_pnUseDirtySyrText,
             r->m_pnUsingCondomText,
             s->m_pbNarcoDispText,
             s->m_pbRegPoliceText,
             s->m_pnEploymentStatusText,
             s->m_pcOtherEployment,
             s->m_pdUpdateDate,
             s->m_pnEducationLevelText,
             s->m_pnLegalProblemText,
             s->m_pnPlaceOfLivingText,
             d->m_pdUpdateDate,
             d->m_pBasicdrugName,
             d->m_pnDrugStartDate,
             d->m_pnMainRouteText,
             d->m_pnParticipationText,
             d->m_pSecondarydrugName,
             d->m_pnUseFrequencyText,
         })
        list.RegisterField(pField);
    list.End(nullptr, 0);
    list.SetDXEditorClass(&CDClients::CreateDXForm_CDClients);
}

// Acts only when data goes to the controls. DDX must come first, because DeclareList works on the
// list bound by it.
void CJClients::DoDataExchange(CDataExchange* pDX) {
    CxFormViewList::DoDataExchange(pDX);
    if (pDX->m_bSaveAndValidate)
        return;
    DDX(pDX, IDC_JOURNAL_LIST, m_list);
    DeclareList(m_list);
}

// Without the application object the title is set untranslated; without a document nothing
// happens.
void CJClients::OnInitialSetTitle(CDocument* pDoc) {
    if (pDoc != nullptr && g_pThisAPP != nullptr)
        pDoc->SetTitle(g_pThisAPP->TranslateString(u"Клиенты проекта", u"CJClients::OnInitialSetTitle"));
    else if (pDoc != nullptr)
        pDoc->SetTitle(u"Клиенты проекта");
}

void CJClients::OnFloatingInit(UINT nFlag) {
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_JOURNAL_LIST, 15));
    CxFormViewList::OnFloatingInit(nFlag);
}
