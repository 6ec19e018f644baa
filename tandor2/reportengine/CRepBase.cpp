/*
 * Runs a configurable report from data object to finished HTML or fatal page. OnInitHTML creates
 * the data object, makes the checks, loads the template and calls the report's OnGenerateReport,
 * sharing the object through m_pData. A failed check writes its own fatal page and ends the run.
 */
#include "tandor2/reportengine/CRepBase.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxObj.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reportengine/CRepBaseView.h"
#include "tandor2/reportengine/CRepPresetEdit.h"
#include "tandor2/reportengine/ReportConfig.h"

namespace {

CString T(LPCTSTR pszText, LPCTSTR pszKey) {
    return reportconfig::Translate(pszText, pszKey);
}

CString NotAllData() {
    return T(u"Не все данные заданы для формирования отчета, нажмите кнопку «Изменить» и заполните "
             u"необходимые поля",
             u"msgNotAllReportData");
}

} // namespace

IMPLEMENT_DYNAMIC(CRepBase, CRepDoc)

CRepBase::CRepBase() = default;
CRepBase::~CRepBase() = default;

void CRepBase::OnInitHTML(CAccStringT& acc) {
    CxObj<CRepBaseData*> data;
    data = CreateReportData();
    // Must be set before the checks: CheckReportKind stores the chosen preset through this member,
    // and LoadReportTemplate uses it too. The local CxObj keeps hold of the object.
    m_pData = data.m_pObj;
    try {
        // The checks stop at the first failure, since a second DieMessage would replace the first
        // page.
        if (CheckServicePoints() && CheckReportKind()) {
            LoadReportTemplate();
            OnGenerateReport(acc);
        }
    } catch (const CString& text) {
        DieMessage(T(u"Возникла ошибка при формировании отчета", u"msgReportGenError"), text);
    }
    // The object goes with the run: nothing may reach it through the member afterwards.
    m_pData = nullptr;
}

// A null message or description becomes empty text, and a null or empty title becomes the default.
BOOL CRepBase::DieMessage(LPCTSTR pszMessage, LPCTSTR pszDescription, LPCTSTR pszTitle) {
    CHTMLTemplate tpl(IDR_REPORT_FATAL_TEMPLATE);
    const CString title =
        pszTitle != nullptr && *pszTitle != 0 ? CString(pszTitle) : T(u"Ошибка", u"CRepBase::DieMessage");
    CxString page = tpl.GetTemplate(u"FATAL");
    // One pass, so a placeholder inside the message is not replaced again.
    page.StrTr(u"%MESSAGE%", pszMessage != nullptr ? pszMessage : u"", u"%DESC%",
               pszDescription != nullptr ? pszDescription : u"", u"%TITLE%", title.GetString(), nullptr);
    m_html.Reset();
    m_html.Append(page);
    return TRUE;
}

// A missing choice map and an empty one fail alike.
BOOL CRepBase::CheckServicePoints() {
    CxMap<LONG, CString>* pChosen = GetSelectedPOSH();
    if (pChosen != nullptr && pChosen->GetCount() > 0)
        return TRUE;
    DieMessage(T(u"Вы должны отметить хотя бы один ПОУ", u"msgNoPOUReportData"), NotAllData());
    return FALSE;
}

// Not only a test: GetSelectedPreset receives the data object's m_preset to fill, so an override
// that skips this call leaves the preset as the constructor made it.
BOOL CRepBase::CheckReportKind() {
    CRepPresetSelList2* pList = GetPresetList2();
    if (pList != nullptr && m_pData != nullptr && pList->GetSelectedPreset(m_pData->m_preset))
        return TRUE;
    DieMessage(T(u"Необходимо выбрать один из вариантов формирования отчета", u"msgNoRepType"), NotAllData());
    return FALSE;
}

void CRepBase::LoadReportTemplate() {
    if (m_pData != nullptr)
        m_pData->m_template.LoadTemplate(IDR_REPORT_PAGE_TEMPLATE);
}

// A view that is not a CRepViewSX has no period to give, so both dates are the date value 0.
CRepBaseData* CRepBase::CreateReportData() {
    CRepView* pView = GetView();
    auto* pSX = dynamic_cast<CRepViewSX*>(pView);
    const CxOleDateTime from = pSX != nullptr ? pSX->m_dtFrom : CxOleDateTime(DATE(0));
    const CxOleDateTime to = pSX != nullptr ? pSX->m_dtTo : CxOleDateTime(DATE(0));
    return new CRepBaseData(pView, from, to);
}

// A nonzero result from RunPresetCommand2 ends the handling; anything else goes on to CRepDoc.
int CRepBase::ProcessRepViewCommand(UINT nID, int bQuery) {
    // Only a version 2 list takes the preset commands; the visit reports' view has a version 1 list.
    CRepPresetSelList2* pList = GetPresetList2();
    if (pList != nullptr && RunPresetCommand2(*pList, nID, bQuery, GetView()))
        return TRUE;
    return CRepDoc::ProcessRepViewCommand(nID, bQuery);
}

// dynamic_cast of a null pointer gives null, so having no view or no list needs no test of its
// own.
CRepPresetSelList2* CRepBase::GetPresetList2() {
    auto* pView = dynamic_cast<CRepViewSX*>(GetView());
    return pView != nullptr ? dynamic_cast<CRepPresetSelList2*>(pView->GetPresetList()) : nullptr;
}
