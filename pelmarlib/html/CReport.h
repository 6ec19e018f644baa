#pragma once
// The older family of report windows: a form with a parameters tab (the report's own dialog, which
// also builds the HTML) and a result tab showing it, a progress text and the buttons "Формировать"
// and "Новое окно".

#include "pelmarlib/controls/CxTab.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/forms/CxFormView.h"
#include "pelmarlib/html/CHTMLCtrl.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "pelmarlib/html/ReportExport.h"

// In: 0 a report to show, 1 one to export. Out: 2 when SpreadsheetML was written instead of HTML.
enum BHTMLPARAM { bhpShow = 0, bhpExport = 1, bhpSpreadsheet = 2 };

class CReportDoc : public CxDocument {
    DECLARE_DYNCREATE(CReportDoc)
};

class CReport;

class CReport_Dialog : public CxDialog {
    DECLARE_DYNAMIC(CReport_Dialog)
public:
    explicit CReport_Dialog(UINT nIDTemplate);

    // ---- added virtual operations, in slot order
    virtual void BuildReport(CAccStringT& acc, BHTMLPARAM& param) = 0;
    virtual CString GetReportTitle() = 0;

    void OnFloatingInit(UINT nFlag) override { CxDialog::OnFloatingInit(nFlag); }
    void OnModify(int bModified, int bChanged) override;
    int OnProcessURL(LPCWSTR) override { return 0; }
    using CCoWnd::OnProcessURL;

    void SetProgessMessage(LPCTSTR pszText);
    // The text becomes the report and is shown.
    void SetHTML(LPCTSTR pszText);
    // Shows an error page and ends the running command silently.
    [[noreturn]] void RepFatalMessage(LPCTSTR pszBody, LPCTSTR pszError);
    // The error box of that page (the body as HTML, the error as text), for a build to throw.
    static CString ErrorBox(LPCTSTR pszBody, LPCTSTR pszError);
    // The form that holds the dialog.
    CReport* GetReport();

    CHTMLTemplate m_template;
};

class CReport_GenDlg : public CxDialog {
    DECLARE_DYNAMIC(CReport_GenDlg)
public:
    CReport_GenDlg();
    UINT GetResourceID() override { return 6500; }
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;
    // A short message centred in the page; the text is escaped, line feeds become breaks.
    void SetMessage(LPCTSTR pszText);

    CHTMLCtrl m_htmlCtrl;
};

class CReport : public CxFormView {
    DECLARE_DYNAMIC(CReport)
public:
    CReport();

    // ---- added virtual operations, in slot order
    virtual CReport_Dialog* GetReportDialog() = 0;
    virtual void OnCloned(CReport* pFrom);

    void OnFloatingInit(UINT nFlag) override;
    void DoDataExchange(CDataExchange* pDX) override;
    int IsUseOkToSelect() override { return 1; }
    int OnProcessURL(LPCWSTR pszURL) override;
    using CCoWnd::OnProcessURL;

    void SetProgessMessage(LPCTSTR pszText);
    void SetBuildState(int nState);
    int GetBuildState() const { return m_nBuildState; }
    void UpdateHTML();
    CHTMLCtrl* GetHTMLCtrl() { return &m_genDlg.m_htmlCtrl; }
    void BuildHTML();
    // Builds again without applying the dialog; the tabs stay.
    void ReloadHTML();
    static void CloneWindow(CWnd* pSource, CWnd* pTarget);

    void OnBuild();
    void OnBnClickedBuildNew();
    void OnExportToExcel();

    CAccStringT m_html;
    CxTab m_tabs;
    CReport_GenDlg m_genDlg;

protected:
    void _OnBuild(BHTMLPARAM& param);

    int m_nBuildState = 0;
    CReportHandOff m_handOff;

    DECLARE_MESSAGE_MAP()
};
