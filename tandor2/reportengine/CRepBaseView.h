#pragma once
// The report views of the period reports: the period, the service-point tree with its mark, unmark
// and grouping buttons and the main social worker (CRepViewSX); the coverage report's choices and
// its version 2 preset list (CRepBaseView, dialog 6904); the visit reports' version 1 preset list
// with its edit button (CRepVisitsView, dialog 6847). Both share one remembered period under the
// state name "RepVisitsView".

#include "dbcore/sqlforms/CxSqlComboList.h"
#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/controls/CxComboList.h"
#include "pelmarlib/core/CxOleDateTime.h"
#include "pelmarlib/html/CHTMLListCtrl.h"
#include "pelmarlib/html/CRepDoc.h"
#include "tandor2/orgs/CPoshList.h"
#include "tandor2/reportengine/CRepPresetSelList.h"

#include <memory>
#include <vector>

constexpr UINT IDD_REPBASEVIEW = 6904;
constexpr UINT IDD_REPVISITSVIEW = 6847;
constexpr UINT IDC_REPVIEW_HTML = 5417;
constexpr UINT IDC_REPVIEW_BUILD = 5412;
constexpr UINT IDC_REPVIEW_NEWWINDOW = 5413;
constexpr UINT IDC_REPVIEW_EDIT = 5414;
constexpr UINT IDC_REPVIEW_OPEN = 6854;
constexpr UINT IDC_REPVIEW_CLOSED = 6856;
constexpr UINT IDC_REPVIEW_TREE_SMALL = 6851;
constexpr UINT IDC_REPVIEW_TREE_LARGE = 6855;
constexpr UINT IDC_REPVIEW_WORKER = 6853;
constexpr UINT IDC_REPVIEW_WORKER_LABEL = 6861;
constexpr UINT IDC_REPVIEW_PRESETS = 6860;
constexpr UINT IDC_REPVIEW_PRESETS_LABEL = 6873;
constexpr UINT IDC_REPVIEW_CLIENTSET = 6504;
constexpr UINT IDC_REPVIEW_CLIENTSET_LABEL = 6906;
constexpr UINT IDC_REPVIEW_NEWCLIENTS = 6907;
constexpr UINT IDC_REPVIEW_NEWCLIENTS_LABEL = 6908;
constexpr UINT IDC_REPVIEW_PROJECT = 5163;
constexpr UINT IDC_REPVIEW_PROJECT_LABEL = 6910;
constexpr UINT IDC_REPVIEW_EXACT = 6909;

class CRepViewSX : public CRepView {
    DECLARE_DYNAMIC(CRepViewSX)
public:
    explicit CRepViewSX(UINT nIDTemplate);
    ~CRepViewSX() override;

    void DoDataExchange(CDataExchange* pDX) override;
    void OnInitialUpdate() override;
    void OnPreBuild() override;
    CString OnGetExportFileName() override { return u"rep"; }
    void OnFloatingInit(UINT nFlag) override;
    // The view shows several reports: a copy opens the same report.
    CRuntimeClass* GetCloneClass() override;

    // ---- added virtual operations, in slot order
    // The view's preset list, made at the first call.
    virtual CHTMLListCtrl* GetPresetList() = 0;

    void OnCheck();
    void OnUncheck();
    void OnGrouping();

    CxOleDateTime m_dtFrom;
    CxOleDateTime m_dtTo;
    CPoshList m_poshList;
    std::vector<std::unique_ptr<CExtButton>> m_buttons;
    CxSqlComboList m_worker;

protected:
    // The steps of the exchange that only one view has, in their places.
    virtual void ExchangeChoices(CDataExchange* pDX) { (void)pDX; }
    virtual void ExchangePresetList(CDataExchange* pDX) = 0;
    virtual void ExchangeProject(CDataExchange* pDX) { (void)pDX; }
    // The key of the mark menu's text for an unknown type.
    virtual LPCTSTR MarkMenuKey() const = 0;

    DECLARE_MESSAGE_MAP()
};

class CRepBaseView : public CRepViewSX {
    DECLARE_DYNCREATE(CRepBaseView)
public:
    CRepBaseView();
    ~CRepBaseView() override;

    CRepPresetSelList2* GetPresetList() override;

    CxComboList m_clientSet;
    CxComboList m_newClientMode;
    CxComboList m_project;

protected:
    void ExchangeChoices(CDataExchange* pDX) override;
    void ExchangePresetList(CDataExchange* pDX) override;
    void ExchangeProject(CDataExchange* pDX) override;
    LPCTSTR MarkMenuKey() const override { return u"CRepBaseView::OnCheck"; }

    std::unique_ptr<CRepPresetSelList2> m_pPresets;
};

class CRepVisitsView : public CRepViewSX {
    DECLARE_DYNCREATE(CRepVisitsView)
public:
    CRepVisitsView();
    ~CRepVisitsView() override;

    CRepPresetSelList* GetPresetList() override;

protected:
    void ExchangePresetList(CDataExchange* pDX) override;
    LPCTSTR MarkMenuKey() const override { return u"CRepVisitsView::OnCheck"; }

    std::unique_ptr<CRepPresetSelList> m_pPresets;
};
