#pragma once
// The library's tab control: its own strip of tabs along one side (top, left, right or bottom) and a
// framed page area. Each tab shows a page, a co-window form that is a sibling of the control (a child
// of the control's parent), created in place on the first selection of its tab and moved over the
// page area; the control shows the current page and hides the others. The control is a co-window
// itself and the co-parent of every page, so commands, accelerators, links and the apply protocol of
// the form around it reach the pages. It keeps its placement and current tab in its state.
//
// The control's region leaves the page area out, so that the page window lying below the control in
// the Z order shows through; controls listed with ExcludeClipControl stay visible over the page.

#include <map>
#include <memory>

#include "pelmarlib/core/CDynMenuItem.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/controls/CTabCtrl.h"

class CxIcon;
class CxMemDC;

// Own style bits (the low 12 bits of a style given to the control).
enum : DWORD {
    tcsPlaceMask = 0x3,    // 0 top, 1 left, 2 right, 3 bottom
    tcsCloseCommand = 0x4, // the context menu offers to close the current tab
    tcsHorzText = 0x8,     // left and right strips: captions across, the strip as wide as the widest tab
    tcsLargeIcons = 0x10,  // 32 x 32 icons, tabs at least 38 pixels thick
    tcsNoCurrent = 0x20,   // no tab is drawn as current; no placement submenu
    tcsNoFrame = 0x40,     // no frame around the page area
    tcsNoPages = 0x80,     // selection changes only notify; pages are never shown or hidden
    tcsKeepWidest = 0x100, // with tcsHorzText: the strip never becomes narrower than before
    tcsOwnStyleMask = 0xFFF,
};

// Notification codes of the control (WM_NOTIFY with a TABNMHDR).
enum : UINT {
    tcnSelChanging = 1, // to the parent, before a change; non-zero cancels
    tcnSelChanged = 2,  // to the parent, after a change
    tcnPageShowing = 5, // to the new page before it is shown
    tcnPageLeaving = 6, // to the old page before a change; non-zero cancels
    tcnReloaded = 7,    // to the parent when the control lays itself out again
    tcnTabClicked = 8,  // to the parent, left button down on a tab
    tcnHover = 9,       // to the parent on every tick of the hover timer
    tcnPageShown = 10,  // to the new page after it is shown and painted
};

// Commands of the context menu.
enum : UINT {
    idTabPlaceLeft = 5663,
    idTabPlaceRight = 5664,
    idTabPlaceTop = 5665,
    idTabPlaceBottom = 5667,
    idTabCloseCurrent = 5668,
    idTabPlaceTopIcon = 5531,
};

// Hit codes of the control.
enum : UINT {
    tabHitMenu = 1,
    tabHitBack = 2,
    tabHitForward = 3,
    tabHitButtons = 0x20000004,
    tabHitTab = 0x20000005,
    tabHitPage = 0x20000006,
    tabHitNothing = 0x80000000,
};

// Window timers and messages of the control.
constexpr UINT_PTR kTabHoverTimer = 5482;
constexpr UINT_PTR kTabStateTimer = 5484;
constexpr UINT WM_TABRELOAD = WM_APP + 2;

struct TABNMHDR {
    NMHDR hdr;
    int nFirst;
    int nSecond;
};

// One tab.
struct TAB_WINDOWS {
    TAB_WINDOWS() = default;
    TAB_WINDOWS(const TAB_WINDOWS&) = delete;
    TAB_WINDOWS& operator=(const TAB_WINDOWS&) = delete;
    // An owned page is destroyed and deleted with its tab.
    ~TAB_WINDOWS();

    CCoWnd* m_pCoWnd = nullptr;
    CWnd* m_pWnd = nullptr;
    int m_bOwnsPage = 0;
    CRuntimeClass* m_pClass = nullptr;
    CString m_sCaption;
    int m_bModified = 0;
    UINT m_nIcon = 0;
    COLORREF m_crBackground = CLR_INVALID;
    int m_bEnabled = 1;
};

// A control of the parent cut out of the page's and the control's regions.
struct EXCLDATA {
    UINT nID = 0;
    int nValue = 0;
};

// The add pseudo tab's class: never created.
class CxTab_AddTab : public CWnd {
    DECLARE_DYNAMIC(CxTab_AddTab)
};

class CxTab : public CTabCtrl, public CCoWndEx {
    DECLARE_DYNAMIC(CxTab)
public:
    // The layout of one pass; rebuilt whenever it was marked invalid.
    class DATA {
    public:
        struct ITEMDATA {
            CString sText;
            CRect rect;
        };
        DATA() = default;
        DATA(const DATA&) = delete;
        DATA& operator=(const DATA&) = delete;
        virtual ~DATA();
        // Stores the code, the hot rectangle and, for a tab, its index.
        virtual UINT HitTest(POINT pt);

        std::map<UINT, CRect> m_buttons; // by key: menu, back, forward, the button strip
        CxArray<ITEMDATA> m_items;
        CRect m_rcStrip;
        CRect m_rcPage;
        CRect m_rcFrame;
        CFont m_fontNormal;
        CFont m_fontBold;
        int m_nStrip = 0;
        int m_nTab = 0;
        int m_nOffset = 0;
        // The scroll offset the item rectangles were laid out for.
        int m_nItemsOffset = 0;
        int m_nPlace = 0;
        int m_bValid = 0;
        UINT m_nLastHit = tabHitNothing;
        CRect m_rcHot;
        int m_nHitTab = -1;
        // Icons loaded for this layout by resource id (null for one that does not load).
        std::map<UINT, std::unique_ptr<CxIcon>> m_icons;
    };

    CxTab();
    ~CxTab() override;

    // ---- added virtual operations
    virtual BOOL Create(CWnd* pParent, CRect rect, UINT nID, DWORD dwStyle);
    virtual void OnClientAreaChanged();

    // ---- window
    // Own style for a template control; ignored once the window exists.
    void PreSetStyle(DWORD dwStyle);
    DWORD GetOwnStyle() const { return m_dwStyle; }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd);
    void SetPlace(DWORD dwPlace);
    int GetPlace() const { return static_cast<int>(m_dwStyle & tcsPlaceMask); }

    // ---- tabs
    int AddTab(LPCWSTR pszCaption, CRuntimeClass* pClass, UINT nIcon = 0);
    int AddTab(LPCWSTR pszCaption, CCoWnd* pPage, int bOwnsPage = 0, UINT nIcon = 0, int bEnabled = 1);
    int InsertTab(int nIndex, LPCWSTR pszCaption, CRuntimeClass* pClass, UINT nIcon = 0);
    int InsertTab(int nIndex, LPCWSTR pszCaption, CCoWnd* pPage, int bOwnsPage = 0, UINT nIcon = 0);
    int InsertItem(int nIndex, LPCWSTR pszCaption, UINT nIcon = 0);
    int RemoveTab(int nIndex);
    void EnableTab(int nIndex, BOOL bEnabled);
    int GetItemCount() const { return static_cast<int>(m_tabs.GetSize()); }
    int GetCount() const { return GetItemCount(); }
    // Selects the first tab when none is current.
    int GetCurSel();
    void SetCurSel(int nIndex);
    // The current tab, -1 when none (nothing is selected by asking).
    int GetCurrentIndex() const { return m_nCurrent; }
    // No tab is current any more (the page is hidden); nothing is notified.
    void ClearCurSel();
    int FindTab(CCoWnd* pPage) const;
    int FindTab(CRuntimeClass* pClass, int nStart = 0) const;
    CCoWnd* GetTab(int nIndex) const;
    TAB_WINDOWS* GetTabData(int nIndex) const;
    LPCWSTR GetItemText(int nIndex) const;
    UINT GetItemIcon(int nIndex) const;
    void SetItemText(int nIndex, LPCWSTR pszCaption);
    void SetItemText(CCoWnd* pPage, LPCWSTR pszCaption);
    int SetTabBgColor(int nIndex, COLORREF crColor);
    BOOL GetTabPlaceRect(CRect& rect) const;
    void ExcludeClipControl(UINT nID, int nValue);
    void UpdateTab();
    CCoWnd* CreateTabObject(int nIndex);
    CWnd* CreateTabWindow(int nIndex);
    void EnableAddButton(CRuntimeClass* pClass, LPCWSTR pszCaption, BOOL bAddNow);

    LRESULT SendNotify(CWnd* pTo, UINT nCode, int nFirst, int nSecond);
    void PostReloadData();
    void RestoreSelect();

    // ---- layout, painting and scrolling
    BOOL OnBufferedPaint(CxMemDC* pDC);
    UINT HitTest(POINT pt);
    void GetClientArea(CRect& rect) const;
    static int CalcOffset(int a, int b, int c, int d);
    void OnScrollTab(int n);
    void CheckUpdateWindowRgn();
    void RecalcRegions();
    // Null until the first layout pass.
    const DATA* GetLayout() const { return m_pData.m_pObj; }

    // ---- co-window
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    DWORD GetCoCommandState(UINT nID) override;
    int OnProcessURL(CStringArrayX& parts) override;
    using CCoWnd::OnProcessURL;
    void CoActivateWindow(CCoWnd* pChild) override;
    int CoTranslateAccelerator(HWND hWnd, MSG* pMsg) override;
    int OnParentEraseBG(CDC* pDC, CWnd* pWnd) override;
    int CreateInplaceWindow(CCoWnd*, CWnd*) override { return 0; }
    int RestoreState() override;
    int StoreState() override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        return CCoWndEx::GetBaseClass(nID, pszName);
    }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LRESULT OnRecreateWindow(WPARAM, LPARAM);
    LRESULT OnReloadData(WPARAM, LPARAM);
    void OnDestroy();
    void OnShowWindow(BOOL bShow, UINT nStatus);
    BOOL OnEraseBkgnd(CDC* pDC);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    UINT OnGetDlgCode();
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnPaint();
    void OnTimer(UINT_PTR nIDEvent);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);

    DECLARE_MESSAGE_MAP()

private:
    bool HasWindow() const;
    bool IsHorizontal() const { return GetPlace() == 0 || GetPlace() == 3; }
    void CheckIndex(int nIndex) const;
    // The page window of the tab when its object exists (a handle is not required).
    CWnd* PageWnd(int nIndex) const;
    static bool HasHandle(CWnd* pWnd);
    void ResetPageArea();
    int InsertRecord(int nIndex, TAB_WINDOWS* pTab);
    // The icon of the layout at the control's icon size; null when it does not load.
    CxIcon* LayoutIcon(UINT nIcon);
    COLORREF TabColor(const TAB_WINDOWS* pTab);
    void BuildLayout(HDC hDC, const CRect& rcClient, int nCurrent, const CRect& rcOldPage);
    void ApplyRegions();
    void DrawStrip(HDC hDC, int nCurrent);
    void OnHoverTick();
    void OnStateTick();
    void OnAnyModifiedChanged() override;
    void CloseCurrentTab();
    void UpdateMenuStates(CMenu* pMenu);

    int m_bRegionsReset = 0;
    int m_nCreating = 0;
    CDynMenuItem m_dynMenu;
    int m_nWidestStrip = 0;
    int m_bCreated = 0;
    int m_bReloadPosted = 0;
    // The modified marks' timer is armed (after a change of any co-window's flag).
    int m_bStateTimer = 0;
    DWORD m_dwStyle = 0;
    int m_bRegionsDirty = 1;
    CRect m_rcLastHot;
    int m_bUserScrolled = 0;
    DWORD m_dwTemplateStyle = 0;
    CxObjArray<TAB_WINDOWS*> m_tabs;
    CxObj<DATA*> m_pData;
    int m_nCurrent = -1;
    int m_bPressed = 0;
    UINT m_nPressedPart = tabHitNothing;
    CArray<EXCLDATA, const EXCLDATA&> m_excluded;
    CRuntimeClass* m_pAddTabClass = nullptr;
    CString m_sAddTabCaption;
};
