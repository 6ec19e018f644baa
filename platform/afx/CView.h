#pragma once
// Views: the windows that show a document inside a frame. A view joins its document when it is
// created (from the frame's CCreateContext), draws through OnDraw, hears of changes through OnUpdate,
// gets OnInitialUpdate from the framework's WM_INITIALUPDATE and routes commands to its document
// after itself. CScrollView scrolls a logical area (MM_TEXT); CFormView is a view made from a dialog
// template, with the dialog manager's keyboard navigation.

#include "platform/afx/CWnd.h"

class CDocument;
class CFrameWnd;

constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;
constexpr DWORD AFX_WS_DEFAULT_VIEW = WS_CHILD | WS_VISIBLE | WS_BORDER;

// What a frame is given to create its view: the view's class, the document, the template, and the
// frame the new one is based on.
struct CCreateContext {
    CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    class CDocTemplate* m_pNewDocTemplate = nullptr;
    class CView* m_pLastView = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

// The frame window that holds pWnd (its nearest CFrameWnd ancestor), or null.
CFrameWnd* AfxGetParentFrame(const CWnd* pWnd);

class CView : public CWnd {
    DECLARE_DYNAMIC(CView)
public:
    CView();
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const { return AfxGetParentFrame(this); }

    virtual void OnDraw(CDC* pDC) = 0;
    virtual void OnPrepareDC(CDC* pDC);
    virtual void OnInitialUpdate();
    virtual void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint);
    virtual void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView);
    virtual void OnActivateFrame(UINT nState, CFrameWnd* pFrameWnd);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void PostNcDestroy() override;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnPaint();
    int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    LRESULT HandleInitialUpdate(WPARAM, LPARAM);

    CDocument* m_pDocument = nullptr;
    CCreateContext* m_pCreateContext = nullptr; // for views whose WM_CREATE does not carry it

    DECLARE_MESSAGE_MAP()
    friend class CDocument;
};

class CScrollView : public CView {
    DECLARE_DYNAMIC(CScrollView)
public:
    CScrollView();

    static const SIZE sizeDefault;
    // The logical size and the page and line steps (defaults: a tenth and a hundredth of the size).
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CSize GetTotalSize() const { return CSize(m_totalLog.cx, m_totalLog.cy); }
    CPoint GetScrollPosition() const;
    void ScrollToPosition(POINT pt);
    int GetMapMode() const { return m_nMapMode; }

    void OnPrepareDC(CDC* pDC) override;

protected:
    void OnSize(UINT nType, int cx, int cy);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void UpdateBars();
    void ScrollBy(int nBar, UINT nSBCode, UINT nPos);

    int m_nMapMode = 0;
    SIZE m_totalLog{0, 0};
    SIZE m_pageDev{0, 0};
    SIZE m_lineDev{0, 0};

    DECLARE_MESSAGE_MAP()
};

class CFormView : public CScrollView {
    DECLARE_DYNAMIC(CFormView)
public:
    ~CFormView() override;

    // The template's window as a child of the frame: child style, no caption or frame of its own.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;
    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    // The frames' accelerators first, then the dialog manager's keys (Tab, arrows, mnemonics).
    BOOL PreTranslateMessage(MSG* pMsg) override;

    LPCTSTR m_lpszTemplateName = nullptr;

protected:
    explicit CFormView(UINT nIDTemplate);
    explicit CFormView(LPCTSTR lpszTemplateName);

    LRESULT HandleInitDialog(WPARAM, LPARAM);
    void OnSetFocus(CWnd* pOldWnd);
    // Saves and restores the control that had the focus when the view lost it.
    void SaveFocusControl();

    HWND m_hWndFocus = nullptr;
    CString m_strTemplateName;
    DLGTEMPLATE m_template{};

    DECLARE_MESSAGE_MAP()
};
