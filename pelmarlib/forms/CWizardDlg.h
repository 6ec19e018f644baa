#pragma once
// The wizard: a list of named pages on the left, the current page on the right, Back and Next below,
// and after the last page an execution page that runs the work and shows its history, the current
// operation and a progress bar with a counter. Pages are made lazily and shown one at a time; a page
// is left only after its exchange validated; Next is offered while the current page and every page
// up to the next enabled one report valid. The work runs on the user-interface thread; the window is
// pumped whenever the visible progress changes, and a press of Cancel (or Escape) met by that pump
// asks the work to stop: it sees IsCancelled at its next step.

#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/controls/CPagesList.h"
#include "pelmarlib/controls/CExtButton.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/CvLog.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/forms/CxDialog.h"

class CWizardDlg;
class CWizardPaneProcessor;

// The ids the wizard's progress part answers.
constexpr UINT vidWizardDlg = 20128;

class CWizardPane : public CxDialog {
    DECLARE_DYNAMIC(CWizardPane)
public:
    CWizardPane();
    ~CWizardPane() override;

    // ---- virtual operations, in slot order

    // Asked of the execution page after a run that failed: non-zero keeps the wizard open with Back.
    virtual int OnCancelProcess() { return 0; }
    // A disabled page cannot be entered and adds nothing to the summary.
    virtual int IsEnabled() { return 1; }
    // Whether the data allow moving past this page; pCurrent is the wizard's current page.
    virtual int IsValid(CWizardPane* pCurrent) {
        (void)pCurrent;
        return 1;
    }
    // "row text\ncaption part"; empty pieces are skipped.
    virtual CString GetPaneTitle() = 0;
    // The page is placed and about to be shown.
    virtual void OnShow() {}
    // This page's part (HTML) of the summary that pAsking shows.
    virtual CString OnGetSummary(CWizardPane* pAsking) {
        (void)pAsking;
        return CString();
    }

    void SetParent(CWizardDlg* pWizard) { m_pWizard = pWizard; }
    CWizardDlg* GetWizard() const { return m_pWizard; }
    // Makes the page's window as a child of the wizard.
    BOOL Create(CWizardDlg* pWizard);
    CString GetVar(LPCWSTR pszName, LPCWSTR pszDefault) const;
    void SetVar(LPCWSTR pszName, LPCWSTR pszValue);

    void OnModify(int bModified, int bChanged) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CWizardDlg* m_pWizard = nullptr;
};

// The summary page: the summaries of the enabled pages before it, as HTML.
class CWizardPanePreStart : public CWizardPane {
    DECLARE_DYNAMIC(CWizardPanePreStart)
public:
    explicit CWizardPanePreStart(LPCWSTR pszTitle);

    CString GetPaneTitle() override { return m_sPaneTitle; }
    UINT GetResourceID() override;
    int IsAllowedScrollBar(int nBar) override { return nBar == SB_VERT ? 1 : 0; }
    void OnShow() override;
    CHTMLStatic& GetSummaryCtrl() { return m_summary; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_sPaneTitle;
    CHTMLStatic m_summary;
};

// The execution page: the current operation on one line above the history of the run.
class CWizardPaneProcessor : public CWizardPane {
    DECLARE_DYNAMIC(CWizardPaneProcessor)
public:
    CWizardPaneProcessor() = default;

    // The work; non-zero is success.
    virtual int Process() = 0;

    CString GetPaneTitle() override { return CString(); }
    UINT GetResourceID() override;

    // A new line of the history (bNewLine), or the text continuing the last line after a blank.
    void AddInfoMessage(LPCWSTR pszText, int bNewLine);
    // "(***) text" with bMark, "(!!!) text" without, on a new line.
    void AddWarning(LPCWSTR pszText, int bMark);
    void SetInfo(LPCWSTR pszText, long nTotal);
    void Step(LPCWSTR pszText, int nCount);
    void SetPos(int nPos);
    // The user asked the run to stop.
    int IsCancelled() const;

    CString GetHistory() const;
    CString GetCurrentOperation() const;
    // Writes the history to a file (UTF-8 with a byte-order mark); FALSE when it cannot be written.
    BOOL SaveLog(LPCWSTR pszPath) const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    CFlatEdit m_history;
    CFlatEdit m_current;
};

class CWizardDlg : public CxDialog, public CvProgress {
    DECLARE_DYNAMIC(CWizardDlg)
public:
    explicit CWizardDlg(CWnd* pParent = nullptr);
    ~CWizardDlg() override;

    // ---- virtual operations, in slot order

    // The summary (HTML) shown by the page: the parts of the enabled pages before it.
    virtual CString GetSummary(CWizardPane* pPane);
    // The window title; one "%s" takes the caption part of the current page's title.
    virtual CString GetWizardTitle() = 0;
    // Registers the pages and sets the execution page.
    virtual void OnInitPages() = 0;
    // Asked once before the work starts; 0 skips it.
    virtual int OnBeforeProcessStart() { return 1; }

    // ---- pages

    void RegisterPage(CWizardPane* pPage);
    void RegisterPage(CRuntimeClass* pClass);
    // The first page of exactly that class.
    CWizardPane* FindPage(CRuntimeClass* pClass) const;
    int GetPageCount() const { return static_cast<int>(m_pages.GetSize()); }
    CWizardPane* GetPage(int nIndex) const;
    CWizardPane* GetCurrentPage() const { return m_pCurrentPage; }
    CPagesList& GetPagesList() { return m_pagesList; }
    CString GetVar(LPCWSTR pszName, LPCWSTR pszDefault) const;
    void SetVar(LPCWSTR pszName, LPCWSTR pszValue);
    // Re-evaluates the rows' states and the buttons with nIndex as the current page (-1 the list's).
    void UpdateList(int nIndex);

    // ---- execution

    void SetProcessorPage(CWizardPaneProcessor* pPage, int bOwns);
    CWizardPaneProcessor* GetProcessor() const { return m_pProcessor; }
    int IsStarted() const { return m_bStarted; }
    int IsRunning() const { return m_bRunning; }
    // The result of the last run (0 before any).
    int GetResult() const { return m_nResult; }
    int IsCancelled() const { return m_bCancelled; }
    // Asks the running work to stop at its next step; logged once.
    void RequestCancel();

    void AddInfoMessage(LPCWSTR pszText, int bNewLine);
    void AddWarning(LPCWSTR pszText, int bMark);
    void SetInfo(LPCWSTR pszText, long nTotal);
    void SetCountText(LPCWSTR pszText);
    void SetPos(int nPos);
    int GetProgressTotal() const { return m_nTotal; }
    int GetProgressPos() const { return m_nPos; }

    // ---- the progress interface
    void* GetvBaseClass(UINT nID) override;
    void BeginProgress(LPCWSTR pszText, int nTotal) override;
    void Step(LPCWSTR pszText, int nCount) override;
    void SetRange(int nTotal, LPCWSTR pszText) override;
    void EndProgress(LPCWSTR pszText) override;

    // The page first, then the wizard's own routing.
    CCoWnd* CanProcessCommand(UINT nID) override;
    BOOL OnInitDialog() override;

    // Dispatches pending messages while the work runs (at most 100); the first input message ends
    // the pump and is dropped, and a press of Cancel or Escape among them asks the work to stop.
    void PumpWhileRunning();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LRESULT OnXCommand(WPARAM wParam, LPARAM lParam);
    void OnChangeSelection();
    void OnBack();

private:
    // Shows the page on the place, creating its window when needed.
    bool PlacePage(CWizardPane* pPage);
    // Next on the last page: runs the work, then sets the finish buttons.
    void Execute();
    void ShowItem(UINT nID, int nCmdShow);
    // The caption part of a page title: the second piece, or the whole title when the first is empty.
    static CString CaptionPart(const CString& sTitle);

    int m_bStarted = 0;
    CxObjArray<CWizardPane*> m_pages;
    CPagesList m_pagesList;
    CWizardPane* m_pCurrentPage = nullptr;
    HWND m_hProgress = nullptr;
    int m_nTotal = 0;
    int m_nLastStep = -1;
    int m_nPos = 0;
    CStringVars m_vars;
    CWizardPaneProcessor* m_pProcessor = nullptr;
    int m_bOwnsProcessor = 1;
    CExtButton m_btnOK;
    CExtButton m_btnBack;
    int m_bRunning = 0;
    int m_nResult = 0;
    int m_bCancelled = 0;
    int m_bPagesInited = 0;
};

// A wizard with one summary page and an execution page running the dialog's Process.
class CSimpleWizardDialog : public CWizardDlg {
    DECLARE_DYNAMIC(CSimpleWizardDialog)
public:
    CSimpleWizardDialog(LPCWSTR pszTitle, LPCWSTR pszSummaryPageTitle, LPCWSTR pszSummary);

    virtual int Process() = 0;

    CString GetSummary(CWizardPane* pPane) override;
    CString GetWizardTitle() override { return m_sTitle; }
    void OnInitPages() override;

    class CPreStart : public CWizardPanePreStart {
    public:
        explicit CPreStart(LPCWSTR pszTitle) : CWizardPanePreStart(pszTitle) {}
    };
    class CProcessor : public CWizardPaneProcessor {
    public:
        int Process() override;
    };

protected:
    CString m_sTitle;
    CString m_sSummaryPageTitle;
    CString m_sSummary;
};
