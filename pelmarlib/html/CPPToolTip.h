#pragma once
// The library's tooltip window: tips of registered tools, tool bar buttons and menu items, and help
// balloons shown at a screen point (error and information tips). Its text is HTML drawn by its own
// CPPHtmlDrawer into a balloon with an anchor, a background effect, a shadow and fading.

#include <map>
#include <vector>

#include "platform/afx/CWnd.h"
#include "platform/win/controls/CommonStyles.h"
#include "pelmarlib/html/CPPHtmlDrawer.h"

// Given-fields mask of a tool record: a clear bit takes the tooltip's default.
constexpr UINT PPTOOLTIP_MASK_STYLES = 0x01;
constexpr UINT PPTOOLTIP_MASK_EFFECT = 0x02;
constexpr UINT PPTOOLTIP_MASK_COLORS = 0x04;
constexpr UINT PPTOOLTIP_MASK_DIRECTION = 0x08;
constexpr UINT PPTOOLTIP_MASK_BEHAVIOUR = 0x10;
constexpr UINT PPTOOLTIP_MASK_TRANSPARENCY = 0x20;

// Behaviour flags.
constexpr UINT PPTOOLTIP_MULTIPLE_SHOW = 0x01;
constexpr UINT PPTOOLTIP_TRACKING_MOUSE = 0x02;
constexpr UINT PPTOOLTIP_CLOSE_LEAVEWND = 0x04;
constexpr UINT PPTOOLTIP_NOCLOSE_OVER = 0x08;
constexpr UINT PPTOOLTIP_DISABLE_AUTOPOP = 0x10;

// Directions: the high digit the body edge carrying the anchor, the low digit its place on it.
constexpr DWORD PPTOOLTIP_TOPEDGE_LEFT = 0x00;
constexpr DWORD PPTOOLTIP_TOPEDGE_RIGHT = 0x01;
constexpr DWORD PPTOOLTIP_TOPEDGE_CENTER = 0x02;
constexpr DWORD PPTOOLTIP_BOTTOMEDGE_LEFT = 0x10;
constexpr DWORD PPTOOLTIP_BOTTOMEDGE_RIGHT = 0x11;
constexpr DWORD PPTOOLTIP_BOTTOMEDGE_CENTER = 0x12;
constexpr DWORD PPTOOLTIP_LEFTEDGE_TOP = 0x20;
constexpr DWORD PPTOOLTIP_LEFTEDGE_BOTTOM = 0x21;
constexpr DWORD PPTOOLTIP_LEFTEDGE_VCENTER = 0x22;
constexpr DWORD PPTOOLTIP_RIGHTEDGE_TOP = 0x30;
constexpr DWORD PPTOOLTIP_RIGHTEDGE_BOTTOM = 0x31;
constexpr DWORD PPTOOLTIP_RIGHTEDGE_VCENTER = 0x32;

// Delay kinds of SetDelayTime.
constexpr DWORD PPTOOLTIP_TIME_AUTOPOP = 2;
constexpr DWORD PPTOOLTIP_TIME_INITIAL = 3;
constexpr DWORD PPTOOLTIP_TIME_FADEIN = 4;
constexpr DWORD PPTOOLTIP_TIME_FADEOUT = 5;
constexpr DWORD PPTOOLTIP_TIME_ANIMATION = 6;

// The geometry sizes of SetSize/GetSize.
enum : int {
    PPTTSZ_ROUNDED_CX = 0,
    PPTTSZ_ROUNDED_CY = 1,
    PPTTSZ_MARGIN_CX = 2,
    PPTTSZ_MARGIN_CY = 3,
    PPTTSZ_WIDTH_ANCHOR = 4,
    PPTTSZ_HEIGHT_ANCHOR = 5,
    PPTTSZ_MARGIN_ANCHOR = 6,
    PPTTSZ_OFFSET_ANCHOR_CX = 7,
    PPTTSZ_OFFSET_ANCHOR_CY = 8,
    PPTTSZ_MAX_SIZES = 9,
};

// Menu tip position flags.
constexpr DWORD PPTOOLTIP_MENU_LEFT = 0x00;
constexpr DWORD PPTOOLTIP_MENU_RIGHT = 0x01;
constexpr DWORD PPTOOLTIP_MENU_CENTER = 0x02;
constexpr DWORD PPTOOLTIP_MENU_TOP = 0x00;
constexpr DWORD PPTOOLTIP_MENU_BOTTOM = 0x10;
constexpr DWORD PPTOOLTIP_MENU_VCENTER = 0x20;

// Message the drawer sends when the tip needs a repaint; the display notification's code.
constexpr UINT UDM_TOOLTIP_REPAINT = 1125;
constexpr UINT UDM_TOOLTIP_DISPLAY = 1124;

struct tagPPTOOLTIP_INFO {
    UINT nIDTool = 0;
    RECT rectBounds{};
    CString sTooltip;
    UINT nMask = 0;
    UINT nStyles = 0;
    UINT nDirection = 0;
    UINT nEffect = 0;
    UINT nBehaviour = 0;
    BYTE nGranularity = 0;
    BYTE nTransparency = 0;
    COLORREF crBegin = 0;
    COLORREF crMid = 0;
    COLORREF crEnd = 0;
    // Set only by AddToolQ: the text after "~" is an application query.
    bool bQuery = false;
};
typedef tagPPTOOLTIP_INFO PPTOOLTIP_INFO;

// The display notification's record, sent with WM_NOTIFY before a tip is prepared.
struct NM_PPTOOLTIP_DISPLAY {
    NMHDR hdr;
    HWND hwndTool;
    LPPOINT pt;
    PPTOOLTIP_INFO* ti;
};

class CPPToolTip : public CWnd {
public:
    enum TooltipType { PPTOOLTIP_TOOL = 0, PPTOOLTIP_HELP = 1, PPTOOLTIP_MENU = 2 };
    enum TooltipState {
        PPTOOLTIP_STATE_HIDDEN = 0,
        PPTOOLTIP_STATE_APPEARING = 1,
        PPTOOLTIP_STATE_SHOWING = 2,
        PPTOOLTIP_STATE_DISAPPEARING = 3,
    };

    CPPToolTip();
    ~CPPToolTip() override;
    CPPToolTip(const CPPToolTip&) = delete;
    CPPToolTip& operator=(const CPPToolTip&) = delete;

    // The tooltip's pop-up window owned by pParentWnd's window; FALSE for a null parent or when the
    // window cannot be made. bBalloon chooses the balloon or the plain sizes.
    virtual BOOL Create(CWnd* pParentWnd, BOOL bBalloon = TRUE);
    BOOL DestroyWindow() override;
    BOOL IsVisible() const;
    static int GetVersionI() { return 34; }
    static LPCTSTR GetVersionC() { return u"2.2 beta"; }

    // The owner passes its windows' messages; always FALSE.
    BOOL RelayEvent(MSG* pMsg);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSubMenu);
    void OnEnterIdle(UINT nWhy, CWnd* pWho);
    static HWND GetRunningMenuWnd();

    // Tools: a whole window (empty rectangle) or a rectangle of its client area. A tool with the
    // rectangle of an existing one replaces it.
    void AddTool(CWnd* pWnd, PPTOOLTIP_INFO& ti);
    void AddTool(CWnd* pWnd, LPCWSTR pszText, const RECT* pRect = nullptr, DWORD dwID = 0);
    void AddTool(CWnd* pWnd, UINT nIdText, const RECT* pRect = nullptr, DWORD dwID = 0);
    void AddTool(CWnd* pWnd, LPCWSTR pszText, HICON hIcon, const RECT* pRect = nullptr, DWORD dwID = 0);
    void AddTool(CWnd* pWnd, UINT nIdText, HICON hIcon, const RECT* pRect = nullptr, DWORD dwID = 0);
    void AddTool(CWnd* pWnd, LPCWSTR pszText, UINT nIdIcon, CSize szIcon, const RECT* pRect = nullptr,
                 DWORD dwID = 0);
    void AddTool(CWnd* pWnd, UINT nIdText, UINT nIdIcon, CSize szIcon, const RECT* pRect = nullptr,
                 DWORD dwID = 0);
    void AddTool(CWnd* pWnd, LPCWSTR pszText, UINT nIdBitmap, COLORREF crMask, CSize szBitmap,
                 const RECT* pRect = nullptr, DWORD dwID = 0);
    // The only way to a tool whose text is an application query run when the tip is shown.
    void AddToolQ(CWnd* pWnd, LPCWSTR pszQuery, const RECT* pRect = nullptr, DWORD dwID = 0);
    void RemoveTool(CWnd* pWnd, const RECT* pRect = nullptr);
    void RemoveAllTools();
    BOOL GetToolInfo(PPTOOLTIP_INFO& ti, CWnd* pWnd, DWORD dwID = 0);
    BOOL GetToolInfo(PPTOOLTIP_INFO& ti, CWnd* pWnd, const RECT* pRect);
    void UpdateTipText(LPCWSTR pszText, CWnd* pWnd, DWORD dwID = 0);
    // The tool keeps its text and settings and takes the new rectangle.
    void SetToolRect(CWnd* pWnd, DWORD dwID, const RECT* pRect);
    void DelTool(CWnd* pWnd, DWORD dwID = 0);
    // A tool bar window whose buttons get tips from their commands' prompts.
    void AddToolBar(CWnd* pBar);
    // The text of the window's whole-window tool; empty without one.
    CString GetToolText(CWnd* pWnd) const;

    // Help tips: shown at once and kept until a click or a key.
    void ShowHelpTooltip(POINT* pt, PPTOOLTIP_INFO& ti);
    void ShowHelpTooltip(POINT* pt, LPCWSTR pszText, HICON hIcon = nullptr);
    void ShowHelpTooltip(POINT* pt, LPCWSTR pszText, UINT nIdIcon, CSize szIcon);
    void ShowHelpTooltip(POINT* pt, UINT nIdText, HICON hIcon = nullptr);
    void ShowHelpTooltip(POINT* pt, UINT nIdText, UINT nIdIcon, CSize szIcon);
    void ShowHelpTooltip(CWnd* pWnd, LPCWSTR pszText, HICON hIcon = nullptr);
    // The screen rectangle (without the shadow) a help tip with the settings would take at the point.
    RECT GetHelpTooltipRect(POINT pt, PPTOOLTIP_INFO ti);
    void HideTooltip();

    // Delays in milliseconds by kind (PPTOOLTIP_TIME_*); others are ignored and read as 0.
    void SetDelayTime(DWORD dwKind, DWORD dwMs);
    DWORD GetDelayTime(DWORD dwKind) const;
    void SetDirection(DWORD dwDirection) { m_dwDirection = dwDirection; }
    DWORD GetDirection() const { return m_dwDirection; }
    void SetBehaviour(DWORD dwBehaviour) { m_dwBehaviour = dwBehaviour; }
    DWORD GetBehaviour() const { return m_dwBehaviour; }
    void SetTransparency(BYTE nTransparency);
    BYTE GetTransparency() const { return m_nTransparency; }
    void SetColorBk(COLORREF color);
    void SetColorBk(COLORREF clrBegin, COLORREF clrEnd);
    void SetColorBk(COLORREF clrBegin, COLORREF clrMid, COLORREF clrEnd);
    void SetEffectBk(DWORD dwEffect, BYTE nGranularity = 5);
    void SetBorder(COLORREF color, int nWidth = 1, int nHeight = 1);
    void SetBorder(HBRUSH hBrush, int nWidth = 1, int nHeight = 1);
    void HideBorder();
    void SetSize(int nSizeIndex, int nValue);
    int GetSize(int nSizeIndex) const;
    void SetDefaultSizes(BOOL bBalloonSize = TRUE);
    void SetTooltipShadow(int nOffsetX, int nOffsetY, BYTE nDarkenPercent = 50, BOOL bGradient = TRUE,
                          int nDepthX = 7, int nDepthY = 7);
    void MenuToolPosition(DWORD dwPos) { m_dwMenuToolPos = dwPos; }
    DWORD GetMenuToolPosition() const { return m_dwMenuToolPos; }
    void SetMaxTipWidth(int nWidth);
    int GetMaxTipWidth() const { return m_nMaxWidth; }
    void EnableHyperlink(BOOL bEnable = TRUE) { m_bHyperlinks = bEnable; }
    void SetCallbackHyperlink(HWND hWnd, UINT nMessage, LPARAM lParam = 0);
    void SetNotify(BOOL bParentNotify = TRUE);
    void SetNotify(HWND hWnd);
    BOOL IsNotify() const { return m_hNotify != nullptr; }
    void SetDebugMode(BOOL bDebug = TRUE) { m_bDebug = bDebug; }
    void SetImageList(UINT nIdBitmap, int cx, int cy, int nCount, COLORREF crMask = RGB(255, 0, 255));
    void SetImageList(HBITMAP hBitmap, int cx, int cy, int nCount, COLORREF crMask = RGB(255, 0, 255));
    void EnableEscapeSequences(BOOL bEnable) { m_drawer.EnableEscapeSequences(bEnable); }
    void SetCssStyles(LPCTSTR lpszCss = nullptr) { m_drawer.SetCssStyles(lpszCss); }
    void SetCssStyles(DWORD dwIdCss, LPCTSTR lpszPathDll = nullptr) {
        m_drawer.SetCssStyles(dwIdCss, lpszPathDll);
    }
    LPCTSTR GetCssStyles() const { return m_drawer.GetCssStyles(); }
    void SetTextStyle(LPCTSTR lpszName, LPCTSTR lpszStyle) { m_drawer.SetTextStyle(lpszName, lpszStyle); }
    CPPHtmlDrawer* GetHtmlDrawer() { return &m_drawer; }

    // Where a tip for the point would go: the final direction, the window rectangle's size (without
    // the shadow) and the anchor tip relative to it; rBody is the body within that rectangle.
    DWORD GetTooltipDirection(DWORD dwDirection, POINT pt, const RECT& rBody, SIZE& szWindow, POINT& ptAnchor,
                              RECT* pBodyOut = nullptr) const;
    // The balloon's outline for a window of the size: the rounded body and the anchor triangle.
    HRGN GetTooltipRgn(DWORD dwDirection, POINT ptAnchor, int nWidth, int nHeight) const;
    void OutputTooltipOnScreen(LPPOINT lpPoint, HDC hDC = nullptr);

    // What is on the screen, for the owner's checks.
    CString GetShownText() const;
    BOOL IsShown() const;
    int GetState() const { return m_nState; }
    int GetShownType() const { return m_nShownType; }
    BYTE GetCurrentTransparency() const { return m_nCurTransparency; }
    DWORD GetShownDirection() const { return m_dwShownDirection; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void OnDrawBorder(HDC hDC, HRGN hRgn);

private:
    using ToolList = std::vector<PPTOOLTIP_INFO>;

    static HWND Key(CWnd* pWnd) { return pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr; }
    void Pop();
    void KillTimers(bool bAnimationToo = false);
    // The animation timer runs while the tip is shown, and only then.
    void SyncAnimationTimer();
    void SetNewTooltip(HWND hWnd, const PPTOOLTIP_INFO& ti, BOOL bDelayed, int nType);
    void SetAutoPopTimer();
    void OnShowTimer();
    void OnHideTimer();
    void OnFadeInStep();
    void OnFadeOutStep();
    void PrepareDisplayTooltip(POINT pt);
    // The text's size laid out by the drawer at the tip's width, and the body's rectangle around it.
    SIZE PrepareText(LPCWSTR pszText, RECT& rBody);
    void FreeResources();
    void RedrawTooltip(BYTE nTransparency, HDC hDC = nullptr);
    void OnMouseMove(MSG* pMsg);
    HWND GetWndFromPoint(POINT ptParentClient, PPTOOLTIP_INFO& ti, BOOL bNeedTool) const;
    BOOL FindTool(HWND hWnd, POINT ptScreen, PPTOOLTIP_INFO& ti) const;
    BOOL FindToolBarItem(POINT ptScreen, PPTOOLTIP_INFO& ti) const;
    CString GetDebugInfoTool(POINT ptParentClient) const;
    void ApplyDefaults(PPTOOLTIP_INFO& ti) const;
    bool IsCursorOverTooltip() const;
    CString LoadText(UINT nId) const;

    CPPHtmlDrawer m_drawer;
    HWND m_hParent = nullptr;
    HWND m_hNotify = nullptr;
    BOOL m_bHyperlinks = TRUE;
    BOOL m_bDebug = FALSE;
    POINT m_ptLast{-100000, -100000};

    HWND m_hDisplayed = nullptr;
    int m_nShownType = PPTOOLTIP_TOOL;
    PPTOOLTIP_INFO m_tiDisplayed;
    HWND m_hNext = nullptr;
    int m_nNextType = PPTOOLTIP_TOOL;
    PPTOOLTIP_INFO m_tiNext;
    bool m_bNextPending = false;
    bool m_bNextDelayed = false;
    bool m_bHelpWatched = false;
    CString m_sShown;

    int m_nState = PPTOOLTIP_STATE_HIDDEN;
    BYTE m_nCurTransparency = 0;

    COLORREF m_crBegin = 0;
    COLORREF m_crMid = 0;
    COLORREF m_crEnd = 0;
    DWORD m_dwEffect = 0;
    BYTE m_nGranularity = 0;
    DWORD m_dwDirection = PPTOOLTIP_BOTTOMEDGE_LEFT;
    DWORD m_dwBehaviour = 0;
    DWORD m_dwStyles = 0;
    BYTE m_nTransparency = 0;

    DWORD m_dwTimeInitial = 500;
    DWORD m_dwTimeAutoPop = 50000;
    DWORD m_dwTimeFadeIn = 2;
    DWORD m_dwTimeFadeOut = 2;
    DWORD m_dwTimeAnimation = 100;
    bool m_bAnimating = false;

    HBRUSH m_hBorderBrush = nullptr;
    int m_nBorderWidth = 0;
    int m_nBorderHeight = 0;
    int m_nShadowDX = 1;
    int m_nShadowDY = 1;
    BYTE m_nShadowDarkness = 50;
    BOOL m_bShadowGradient = TRUE;
    int m_nShadowDepthX = 7;
    int m_nShadowDepthY = 7;
    int m_nSizes[PPTTSZ_MAX_SIZES]{};
    DWORD m_dwMenuToolPos = 0;
    int m_nMaxWidth = 0;

    std::map<HWND, ToolList> m_tools;
    std::vector<HWND> m_toolBars;

    // The tip on the screen: its final direction, text and body rectangles, window size and region,
    // the background and what was behind the window.
    DWORD m_dwShownDirection = PPTOOLTIP_BOTTOMEDGE_LEFT;
    RECT m_rcText{};
    RECT m_rcBody{};
    SIZE m_szTip{};
    SIZE m_szWindow{};
    HRGN m_hRgn = nullptr;
    HBITMAP m_hBkBitmap = nullptr;
    HBITMAP m_hScreenBitmap = nullptr;
};

// The tooltip's HTML for a text: without a line feed the text itself; else the part before the first
// line feed is the title, then a rule, then the rest (with bHeader inside the translated header of an
// error report). The text is the caller's markup: texts from data are escaped before they go in.
CString PrepareToolTipText(LPCWSTR pszText, BOOL bHeader);
