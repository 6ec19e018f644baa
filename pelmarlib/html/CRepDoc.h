#pragma once
// The report base: the document builds the report into a text accumulator, the view shows a prompt,
// progress pages and the report in its HTML view, runs a build and exports to the spreadsheet
// program. CProgressStateClass lets code that knows only the class id report progress and errors.

#include "pelmarlib/controls/CxPlace.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/forms/CxFormView.h"
#include "pelmarlib/html/CHTMLCtrl.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "pelmarlib/html/ReportExport.h"

#include <map>

constexpr UINT idCProgressStateClass = 19228;
constexpr UINT idCRepView = 19180;
// The command that exports a report to the spreadsheet program (as in lists).
constexpr UINT ID_EXPORT_TO_EXCEL = 5620;

enum BUILD_STATE { bsIdle = 0, bsBuilding = 1, bsBuilt = 2 };
// Report-block kinds: the page frame and its style.
enum RB { rbFrame = 1, rbStyle = 2 };

class CProgressStateClass : public virtual CBaseClass {
public:
    virtual void SetProgessMessage(LPCTSTR pszText, int nFlag) = 0;
    virtual void RegisterError(LPCTSTR pszText);
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
};

class CRepView;

class CRepDoc : public CxFormDocument {
    DECLARE_DYNCREATE(CRepDoc)
public:
    CRepDoc();

    // ---- added virtual operations, in slot order
    virtual void OnInitHTML(CAccStringT& acc) { (void)acc; }
    virtual int OnInitXML(CAccStringT& acc) {
        (void)acc;
        return 0;
    }
    virtual CString GetReportTitle() { return CString(); }
    // Builds when the accumulator is empty, shows the loading page and answers the report.
    virtual CString GetHTML();
    virtual int ProcessRepViewCommand(UINT nID, int bQuery) {
        (void)nID;
        (void)bQuery;
        return 0;
    }

    void Clear() { m_html.Empty(); }
    void Step() {}
    CRepView* GetView() const;
    // The progress page: five cells, one highlighted, moving with every call.
    void SetProgessMessage(LPCTSTR pszText, int bEscape);
    // 0 after appending an error box (text and error escaped) when the condition is 0.
    int RepCheckTrue(int bCondition, LPCTSTR pszText, LPCTSTR pszError);

    CAccStringT m_html;
    int m_nStep = 0;

protected:
    // The progress page that SetProgessMessage shows; moves the highlighted cell on.
    CString MakeProgressPage(LPCTSTR pszText, int bEscape);
};

class CRepView : public CxFormView, public CProgressStateClass {
    DECLARE_DYNAMIC(CRepView)
public:
    explicit CRepView(UINT nIDTemplate);
    explicit CRepView(LPCWSTR pszTemplateName);
    ~CRepView() override;

    // ---- added virtual operations, in slot order
    virtual CString GenerateHTML();
    virtual void SetHTML(LPCTSTR pszText);
    virtual void OnInitTemplate();
    virtual void OnBuild();
    virtual void OnCloneReport();
    virtual void OnPreBuild() {}
    virtual void OnSetInitHTML(CAccStringT& acc);
    virtual void OnCloned(CRepView* pFrom);
    virtual int OnInitXML(CAccStringT& acc);
    virtual CString OnGetExportFileName() { return u"rep"; }
    virtual CString GetReportTitle();
    virtual void OnInitHTML(CAccStringT& acc);

    CRepDoc* GetDocument() const;
    // The class whose document template a copy of the report opens: the view's; a view that shows
    // several reports answers its document's.
    virtual CRuntimeClass* GetCloneClass() { return GetRuntimeClass(); }
    BUILD_STATE GetBuildState() const { return m_buildState; }
    void Clear();
    // Called from the derived view's data exchange; answers the HTML view.
    CHTMLCtrl* InitHTMLCtrl(CDataExchange* pDX, UINT nHtmlID, UINT nPlaceID, UINT nOpenID, UINT nClosedID,
                            UINT nBuildButtonID);
    void SetBuildState(int nState);
    void SetReportBlock(RB kind, LPCTSTR pszText) { m_blocks[kind] = pszText != nullptr ? pszText : u""; }
    // "<hr>" between lines.
    static void OnAddInfoMessageLine(CAccStringT& acc, LPCTSTR pszText);
    // The plain progress text: status bar, page and caption.
    void SetProgessMessage(LPCTSTR pszText, int bWithTitle) override;
    CHTMLCtrl& GetHTMLCtrl() { return m_htmlCtrl; }
    CHTMLTemplate& GetTemplate() { return m_template; }

    // ---- overrides
    void OnInitialUpdate() override;
    void OnInitialSetTitle(CDocument* pDoc) override;
    int IsUseOkToSelect() override { return 1; }
    // A report keeps no window state of its own.
    int StoreState() override { return 1; }
    int RestoreState() override { return 1; }
    void OnModify(int bModified, int bChanged) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    void OnExportToExcel();

protected:
    CString GetReportBlock(RB kind) const;
    // The page of resource 5558 around a notice.
    CString NoticePage(const CString& sBody);

    CHTMLCtrl m_htmlCtrl;
    CxPlace m_place;
    CHTMLTemplate m_template;
    std::map<RB, CString> m_blocks;
    UINT m_nBuildButtonID = 0;
    BUILD_STATE m_buildState = bsIdle;
    CReportHandOff m_handOff;

    DECLARE_MESSAGE_MAP()
};

// A report whose HTML is known before the view opens.
class CRepDocPreInited : public CRepDoc {
    DECLARE_DYNCREATE(CRepDocPreInited)
public:
    void SetReportData(LPCTSTR pszTitle, LPCTSTR pszHTML);
    CString GetReportTitle() override;
    void OnInitHTML(CAccStringT& acc) override;

    CString m_sTitle;
    CString m_sHTML;
};

class CRepViewPreInited : public CRepView {
    DECLARE_DYNCREATE(CRepViewPreInited)
public:
    CRepViewPreInited();
    void DoDataExchange(CDataExchange* pDX) override;
    void OnFloatingInit(UINT nFlag) override;
};

// The library's template 6492, with its "ERROR" section taken from the library's own resource when
// a program's replacement lacks one, so an error never shows as an empty box.
void LoadReportPagesTemplate(CHTMLTemplate& tpl);
