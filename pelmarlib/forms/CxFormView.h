#pragma once
// The form view every form, journal and report view derives from: a dialog template shown in an MDI
// child frame, with the form's co-window (tips, close confirmation, anchored layout, the apply
// protocol), the subclassing and translation of its controls and a query processor. It takes over
// what its document kept for it (a direct query, a link's parts) each time it is used, applies and
// closes its frame on OK, routes commands to the co-windows inside it, scrolls content larger than
// its frame and gives the frame its title.

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/forms/CSubclassWnd.h"
#include "pelmarlib/forms/CxDialog.h"
#include "platform/afx/CView.h"

class CDataExchange;
class CxDocument;

// The ids a form view answers in GetBaseClass with itself.
constexpr UINT idCxFormView = 19192;
constexpr UINT idCxFormView2 = 19193;
constexpr UINT idCxFormView3 = 19232;

// One second after the initial update the document's first tips are shown.
constexpr UINT_PTR kInitTipsTimer = 5608;
constexpr UINT kInitTipsDelay = 1000;

class CxFormView : public CFormView,
                   public CxAppQuery,
                   public CCoWndEx,
                   public CSubclassWnd,
                   public CRemovebleParent {
    DECLARE_DYNAMIC(CxFormView)
public:
    ~CxFormView() override;

    // ---- virtual operations the view adds, in slot order

    // Read-only suspends the modified flag and disables the OK button; calls come in pairs.
    virtual void SetReadOnly(int bReadOnly);

protected:
    virtual CString GetTitleFormatString() { return u"%s"; }
    virtual void OnInitialSetTitle(CDocument* pDoc) { (void)pDoc; }
    // Whether OK means "select" (list forms): Enter selects, Ctrl+Enter changes.
    virtual int IsUseOkToSelect() = 0;

public:
    // Hands Cancel to a co-window inside that takes it, else closes the frame.
    virtual void OnCancel();
    // Hands OK to a co-window inside that takes it, else applies and closes the frame.
    virtual void OnOK();
    // The document's title ("Noname" without one) in the title format.
    virtual CString GetTitle();
    // Takes over the document's stored query or link parts; created is 1 for a new document.
    virtual void OnNewUse(int bCreated);

protected:
    // Before creation and on every change of the application's settings.
    virtual void OnInitSettings() {}
    virtual void OnPostSubclass() {}

public:
    int isReadOnly() const { return m_bReadOnly; }
    int IsInited() const { return m_bInited; }
    void SetInfobarString(LPCWSTR pszText);
    void SetInfobarStringIcon(LPCWSTR pszText, UINT nIconID);
    CCoWnd* GetCoWnd() override { return static_cast<CCoWnd*>(this); }
    // The content's size as the template made it.
    CRect GetContentRect() const { return m_rcContent; }

    // ---- framework overrides

    void OnInitialUpdate() override;
    void DoDataExchange(CDataExchange*) override {}
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // ---- co-window overrides

    void OnModify(int bModified, int bChanged) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    void CoActivateWindow(CCoWnd* pChild) override;
    CloseDocumentActions OnCoBeforeClose() override;
    int OnGetApplyPosition() override { return -100; }

    // Views that take queries override it.
    AQR ProcessAppQuery(UINT, LPCWSTR, LPCWSTR&, AQED*) override { return aqrNotHandled; }

    // 19192, 19193, 19230 and 19232 the view, 19155 its query part, then the co-window's ids, 19229
    // the subclassing part and 19147 the CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    explicit CxFormView(UINT nIDTemplate);
    explicit CxFormView(LPCWSTR pszTemplateName);

    int OnApply() override;
    // Shows the text as an error balloon at the control and fails the exchange.
    [[noreturn]] void Fail(CDataExchange* pDX, UINT nControlID, LPCWSTR pszText);
    // The view's document when it is a library document.
    CxDocument* GetXDocument() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL OnEraseBkgnd(CDC* pDC);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
    void OnSize(UINT nType, int cx, int cy);
    void OnSizing(UINT fwSide, LPRECT pRect);
    void OnOKCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
    LRESULT OnSettingsChanged(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

protected:
    IDlgInfoBar* m_pInfoBar = nullptr; // owned by the co-window's attached objects
    int m_bFirstSize = 1;
    CRect m_rcContent;
    int m_bReadOnly = 0;
    int m_bInited = 0;

private:
    bool HasWindow() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }
    // The co-window inside that takes the command instead of the view, or null.
    CCoWnd* OtherProcessor(UINT nID);
    // The layout area: the content, or the client area when that is larger.
    CRect LayoutArea();
};
