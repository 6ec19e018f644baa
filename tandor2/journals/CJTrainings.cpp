/*
 * Shows the trainings held as a folder tree, in a form view made up of one list. The view is built
 * on the template registered here, and the loading exchange ties m_list to the placeholder and
 * then hands it to DeclareList. DeclareList takes the columns, the folders and the editor from
 * g_pTableTrainingList, so that a row opens in a form built on CDTraining.
 */
#include "tandor2/journals/CJTrainings.h"

#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "tandor2/database/DataDictionary.h"
#include "tandor2/journals/CJClients.h"
#include "tandor2/trainings/CDTraining.h"

#include <iterator>

IMPLEMENT_DYNCREATE(CJTrainings, CxFormView)

namespace {

const DLGITEMTEMPLATE kItems[] = {
    {u"STATIC", u"", IDC_JOURNAL_LIST, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 7, 7, 172, 81},
};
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
const platform::DialogRegistration s_template(u"tandor2", platform::ResourceModuleKind::Program,
                                              IDD_TRAININGS_JOURNAL, kTemplate);

// The class argument is ignored: the form is built on CDTraining whatever the caller passes. The
// parameter stays because SetDXEditorClass is given a function of this shape.
CDXForm* CreateTrainingForm(CCoWnd* pCoWnd, LPCWSTR pszKey, CRuntimeClass*) {
    return CxSQLEditForm::CreateDXForm_CxSQLEditForm(pCoWnd, pszKey, RUNTIME_CLASS(CDTraining));
}

} // namespace

CJTrainings::CJTrainings() : CxFormView(IDD_TRAININGS_JOURNAL) {
    SetStateVariableName(u"Trainings");
}

CJTrainings::~CJTrainings() = default;

// Static and working on the base list type, so another list can be declared the same way without
// this view. While the table object is null the list is left undeclared.
void CJTrainings::DeclareList(CxSQLListCtrlEdit& list) {
    CxTable_TrainingList* T = g_pTableTrainingList;
    if (T == nullptr)
        return;
    list.Begin(T, u"CJTrainings");
    for (CxField* pField :
         {T->m_pROWID, T->m_pnTopicIDText, T->m_pcName, T->m_pnNumberOfClients, T->m_pDurationInDays,
          T->m_pdDate, T->m_pcTrainers, T->m_pcComment, T->m_pnForTypeText, T->m_pDonorsName,
          T->m_pcFCompanyName, T->m_pcOrgName, T->m_pcOrgID, T->m_pnTrainingTypeText})
        list.RegisterField(pField);
    list.EnableFolders(T->m_pcName, T->m_pbIsFolder, T->m_pnGroupID);
    list.End(nullptr, 0);
    list.SetDXEditorClass(&CreateTrainingForm);
}

void CJTrainings::DoDataExchange(CDataExchange* pDX) {
    CxFormView::DoDataExchange(pDX);
    DDX(pDX, IDC_JOURNAL_LIST, m_list);
    if (pDX->m_bSaveAndValidate)
        return;
    // Runs only when loading and after DDX has tied m_list to its placeholder.
    DeclareList(m_list);
}

void CJTrainings::OnInitialSetTitle(CDocument* pDoc) {
    if (pDoc == nullptr)
        return;
    pDoc->SetTitle(g_pThisAPP != nullptr
                       ? CString(g_pThisAPP->TranslateString(u"Проведенные тренинги", u"msgTraningsProv"))
                       : CString(u"Проведенные тренинги"));
}

void CJTrainings::OnFloatingInit(UINT nFlag) {
    // Only the call with flag 0 registers the list, so calls with other flags add no second
    // CFloatingCtrl for it.
    if (nFlag == 0)
        RegisterFloatCtrl(new CFloatingCtrl(IDC_JOURNAL_LIST, 15));
    CxFormView::OnFloatingInit(nFlag);
}
