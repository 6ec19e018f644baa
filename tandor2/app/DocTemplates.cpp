// The program's document types, registered when the main window exists, in the order their
// windows were added to the register: a later template takes over a class name an earlier one
// shares, so the order decides what a name finds.

#include "dbcore/sqlforms/CxSQLEditForm.h"
#include "pelmarlib/app/CxMDIChildWnd.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CTrForm.h"
#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/forms/CxDocument.h"
#include "tandor2/app/Configurator.h"
#include "tandor2/app/WelcomeView.h"
#include "tandor2/clients/CDClients.h"
#include "tandor2/directories/CDDirForms.h"
#include "tandor2/directories/CDDirMat.h"
#include "tandor2/directories/CDDirMatGroup.h"
#include "tandor2/directories/CJDirectories.h"
#include "tandor2/journals/CJClients.h"
#include "tandor2/journals/CJDiaryMain.h"
#include "tandor2/journals/CJTrainings.h"
#include "tandor2/orgs/CJOrgListView.h"
#include "tandor2/reportengine/CRepBaseView.h"
#include "tandor2/reports/CRepClientInfo.h"
#include "tandor2/reports/CRepCompareChanges.h"
#include "tandor2/reports/CRepNewConsult.h"
#include "tandor2/reports/CRepPeriodTandorDoc.h"
#include "tandor2/reports/CRepTrainings.h"
#include "tandor2/reports/CRepVisitsDoc.h"
#include "tandor2/reports/CRep_OhvatZaPeriod.h"
#include "tandor2/reports/CRep_SvodnyiPoGodam.h"
#include "tandor2/shell/CJFrame.h"
#include "tandor2/statements/CDDiary.h"
#include "tandor2/trainings/CDTraining.h"

namespace {

// One row of the table below: an icon number and the three runtime classes from which the
// framework creates a window. For example {5218, CJClients, CxFormDocument, CJFrame} describes a
// CJClients view on a CxFormDocument inside a CJFrame.
struct DocType {
    // Not handed on as it stands: GetVarIcon turns it into the icon that is registered.
    UINT nVarIcon;
    // The view comes first here, while MFC's own template constructors take document, frame, view.
    // All three have the same type, so a swapped pair compiles and shows up only when a window is
    // created.
    CRuntimeClass* pView;
    CRuntimeClass* pDoc;
    CRuntimeClass* pFrame;
};

// Works in two steps through Init: the first pass only joins the srgDocTypes group, and a call
// with bFirstPass zero does the registering. The split matters because registering needs the
// application object, which the first step does not touch.
class CRegisterDocTemplatesCTandor2App : public CSelfRegisterObject {
public:
    void Init(int bFirstPass) override {
        if (bFirstPass) {
            // Nothing else may happen in this pass; the return below keeps the table from being
            // registered twice.
            JoinGroup(srgDocTypes);
            return;
        }
        CPelmarApp* pApp = g_pThisAPP;
        // Without an application there is nothing to register with, so the pass ends without any
        // template.
        if (pApp == nullptr)
            return;
        // Filled when the second pass runs. The CJ views all use CJFrame and the report views
        // CxMDIChildWnd, while the entry forms are split between CxMDIChildWnd and
        // __CxMDIChildWnd; these are two names, so the underscores must be kept. Many report rows
        // share CRepVisitsView and differ only in their document class. A new report of that kind
        // needs just a row with its own document, but its place counts, as the shared name falls
        // under the order rule above.
        const DocType types[] = {
            {5523, RUNTIME_CLASS(CTandor2View), RUNTIME_CLASS(CTandor2Doc), RUNTIME_CLASS(CChildFrame)},
            {7019, RUNTIME_CLASS(CTrForm), RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(__CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CConfiguratorFormAPP), RUNTIME_CLASS(CxDocument),
             RUNTIME_CLASS(__CxMDIChildWnd)},
            {5218, RUNTIME_CLASS(CJClients), RUNTIME_CLASS(CxFormDocument), RUNTIME_CLASS(CJFrame)},
            {5220, RUNTIME_CLASS(CJDiaryMain), RUNTIME_CLASS(CJDiaryMainDocument), RUNTIME_CLASS(CJFrame)},
            {7023, RUNTIME_CLASS(CJTrainings), RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CJFrame)},
            {IDI_TRAINING, RUNTIME_CLASS(CDTraining), RUNTIME_CLASS(CxSQLDocument),
             RUNTIME_CLASS(__CxMDIChildWnd)},
            {5218, RUNTIME_CLASS(CDClients), RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CxMDIChildWnd)},
            {IDI_DIARY, RUNTIME_CLASS(CDDiary), RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(__CxMDIChildWnd)},
            {5218, RUNTIME_CLASS(CJOrgListView), RUNTIME_CLASS(CxFormDocument), RUNTIME_CLASS(CJFrame)},
            {5543, RUNTIME_CLASS(CJDirectories), RUNTIME_CLASS(CJDirectoriesDocument),
             RUNTIME_CLASS(CJFrame)},
            {5523, RUNTIME_CLASS(CDDirDonors), RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CxMDIChildWnd)},
            {7022, RUNTIME_CLASS(CDDirDrugs), RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CxMDIChildWnd)},
            {6993, RUNTIME_CLASS(CDDirMat), RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CxMDIChildWnd)},
            {7019, RUNTIME_CLASS(CDDirMatGroup), RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CxMDIChildWnd)},
            {7019, RUNTIME_CLASS(CDDirMatPack), RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CxMDIChildWnd)},
            {7024, RUNTIME_CLASS(CDDirWorkers), RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CxMDIChildWnd)},
            {7020, RUNTIME_CLASS(CDDirWorkPlace), RUNTIME_CLASS(CxSQLDocument), RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepTrainings), RUNTIME_CLASS(CRepTrainingsDoc),
             RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepClientInfo), RUNTIME_CLASS(CRepClientInfoDoc),
             RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepBaseView), RUNTIME_CLASS(CRep_OhvatZaPeriod),
             RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepVisitsView), RUNTIME_CLASS(CRepNewConsult),
             RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepVisitsView), RUNTIME_CLASS(CRep_SvodnyiPoGodam),
             RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepVisitsView), RUNTIME_CLASS(CRep_Tandor_VisSummary),
             RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepVisitsView), RUNTIME_CLASS(CRep_SvodnyiOtchetPoGodam),
             RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepVisitsView), RUNTIME_CLASS(CRepVisitsDoc), RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepVisitsView), RUNTIME_CLASS(CRepVisitsNewDoc),
             RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepVisitsView), RUNTIME_CLASS(CRepVisitsRegDoc),
             RUNTIME_CLASS(CxMDIChildWnd)},
            {6499, RUNTIME_CLASS(CRepCompareChanges), RUNTIME_CLASS(CRepCompareChangesDoc),
             RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepVisitsView), RUNTIME_CLASS(CRepPeriodTandorDoc),
             RUNTIME_CLASS(CxMDIChildWnd)},
            {5523, RUNTIME_CLASS(CRepVisitsView), RUNTIME_CLASS(CRepPeriodTandorConsDoc),
             RUNTIME_CLASS(CxMDIChildWnd)},
        };
        // Walks the array from first to last, so the order of the rows is the order of
        // registration.
        for (const DocType& type : types)
            pApp->RegisterDocTemplate(pApp->GetVarIcon(type.nVarIcon), type.pView, type.pDoc, type.pFrame);
    }
};
// The one instance that brings the table into play; nothing else in this file refers to it, yet
// without it no row would be registered.
CRegisterDocTemplatesCTandor2App s_docTemplates;

} // namespace
