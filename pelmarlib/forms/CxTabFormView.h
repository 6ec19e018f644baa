#pragma once
// A form view whose template carries a tab control of co-window pages, with its document. Pages are
// added by run-time class, once each, and found by class name; commands go to the current page; a
// direct query or an open request names the page to show; the window title is the current page's
// caption.

#include "pelmarlib/controls/CxTab.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/forms/CxDocument.h"
#include "pelmarlib/forms/CxFormView.h"
#include "pelmarlib/forms/CxSelWindow.h"

// The id a tabbed view answers in GetBaseClass with itself.
constexpr UINT idCxTabFormView = 19208;
// A page processing this command lends the title the tab control's text.
constexpr UINT kCmdTabTitle = 5581;

class CxTabFormView : public CxFormView, public virtual CxSelWindow {
    DECLARE_DYNAMIC(CxTabFormView)
public:
    ~CxTabFormView() override;

    // The current page's co-window; null when no page is selected.
    CCoWnd* GetCurrentTab();
    CxTab& GetTabCtrl() { return m_tab; }
    CRuntimeClass* GetShowClass() const { return m_pShowClass; }

    // Opens or activates the document of the view class and shows the page of pageClass in it.
    static CxDocument* OpenDocument(LPCWSTR pszDocumentString, CRuntimeClass* pViewClass,
                                    CRuntimeClass* pPageClass);

    CString GetTitle() override;
    void OnNewUse(int bCreated) override;
    AQR ProcessAppQuery(UINT nToken, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED* pExtra) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    // The pages keep their own states.
    int RestoreState() override { return 1; }
    int StoreState() override { return 1; }
    // The view's select mode, then the page of the class named by the text becomes current and
    // starts its own select mode, so the record is picked on that page.
    void StartSelectMode(CBaseClass* pRequester, LPCWSTR pszClassName, LONG nValue) override;
    // 19208 the view, then what the form view answers, then 19201 the selection window.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    explicit CxTabFormView(UINT nIDTemplate);
    explicit CxTabFormView(LPCWSTR pszTemplateName);

    // Attaches the tab control to the view's control once.
    void InitTabCtrl(UINT nControlID);
    // 0 when a page of the class is there already, else 1.
    int AddTab(LPCWSTR pszCaption, CRuntimeClass* pClass, UINT nIconID = 0);
    // The index among the added page classes (exact name), or -1.
    int FindTab(LPCWSTR pszClassName) const;

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    CRuntimeClass* m_pShowClass = nullptr;
    int m_nPreferredTab = -1;
    CxTab m_tab;
    CxArray<CString> m_pageClassNames;

private:
    // The current tab's index when the tab control has a window; -1 otherwise.
    int CurrentIndex();
    CString TabWindowText();
};

// The document of tabbed form views.
class CxTabFormDoc : public CxDocument {
    DECLARE_DYNCREATE(CxTabFormDoc)
public:
    // The current page of the document's tabbed view, or null.
    CCoWnd* GetCurrentTab() const;
};
