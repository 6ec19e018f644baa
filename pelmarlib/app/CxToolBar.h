#pragma once
// The main frame's tool bar: named groups of command buttons that adapt to the frame's width. Each
// button has up to three sizes (large: 32 x 32 icon with the caption below, medium: 16 x 16 icon with
// the caption beside it, small: the icon alone); each group precomputes its layouts from all buttons
// at their largest to all at their smallest, and the bar picks per group the widest one that lets
// all groups fit. Buttons follow the frame's command updates, show their second text line as a tip
// and post their command to the frame when clicked.

#include "pelmarlib/app/CExtControlBar.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/CFrameWnd.h"
#include "platform/afx/CWnd.h"

class CDrawer;
class CxToolBar;
class CxToolBarGroup;

// Size types of a button; 0 and -1 mean none.
constexpr int tbsSmall = 1;
constexpr int tbsMedium = 2;
constexpr int tbsLarge = 3;

// Button style flags: the sizes the button can take.
constexpr DWORD tbiLarge = 1;
constexpr DWORD tbiMedium = 2;
constexpr DWORD tbiSmall = 4;

// Group style flags.
constexpr DWORD tbgHideDisabled = 1;      // hidden while none of its buttons is enabled
constexpr DWORD tbgSkipDisabled = 2;      // disabled buttons take no place
constexpr UINT kToolBarHoverTimer = 5482; // tracks the mouse over the bar, 100 ms

// A button's state, geometry and mouse handling.
class CxToolBarItemBase {
public:
    CxToolBarItemBase() = default;
    explicit CxToolBarItemBase(UINT nID) : m_nID(nID) {}
    CxToolBarItemBase(const CxToolBarItemBase&) = default;
    CxToolBarItemBase& operator=(const CxToolBarItemBase&) = default;
    virtual ~CxToolBarItemBase() = default;

    virtual void DrawItem(CDC* pDC) = 0;
    virtual void GetItemRect(CRect& rect) const { rect = m_rect; }
    // Size type -1 stands for the largest the button has.
    virtual void SetItemRect(const CRect& rect, int nSizeType);
    // The next smaller size type with a width, or -1.
    virtual int GetPrevSizeType(int nSizeType) = 0;
    virtual CSize GetItemSize(int nSizeType) = 0;
    virtual void InitBaseSizes(CDC* pDC) = 0;
    virtual int GetMaxSizeType() = 0;
    virtual int GetSizeType() const { return m_nSizeType; }
    virtual void EnableItem(BOOL bOn);
    // 1 when the state changed.
    virtual int SetCheck(BOOL bOn);
    virtual void OnMouseMove(CPoint pt);
    virtual void OnMouseDown(CPoint pt);
    virtual void OnMouseUp(CPoint pt);
    virtual void OnMouseClick();

    void SetToolBar(CxToolBar* pBar) { m_pToolBar = pBar; }
    CxToolBar* GetToolBar() const { return m_pToolBar; }
    BOOL IsItemEnabled() const { return m_bEnabled; }
    // The command id when the button is enabled or bAlways is set, else 0.
    UINT GetID(BOOL bAlways = TRUE) const { return (m_bEnabled || bAlways) ? m_nID : 0; }
    int IsChecked() const { return m_bChecked; }
    int IsHover() const { return m_bHover; }
    int IsPressed() const { return m_bPressed; }
    int IsVisible() const { return m_bVisible; }
    void SetVisible(int bVisible) { m_bVisible = bVisible; }
    const CString& GetToolTipText() const { return m_sToolTip; }

protected:
    void Repaint() const;

    int m_nSizeType = 0;
    CRect m_rect{0, 0, 0, 0};
    // Buttons start enabled until the first command update says otherwise.
    int m_bEnabled = 1;
    UINT m_nID = 0;
    CxToolBar* m_pToolBar = nullptr;
    int m_bPressed = 0;
    int m_bHover = 0;
    int m_bChecked = 0;
    int m_bVisible = 1;
    CString m_sToolTip;
};

// The standard button: an icon and a caption, "caption\ntooltip".
class CxToolBarItem : public CxToolBarItemBase {
public:
    CxToolBarItem(UINT nID, LPCWSTR pszText, UINT nImageID, DWORD_PTR dwData, DWORD dwStyle);

    void DrawItem(CDC* pDC) override;
    int GetPrevSizeType(int nSizeType) override;
    CSize GetItemSize(int nSizeType) override;
    void InitBaseSizes(CDC* pDC) override;
    int GetMaxSizeType() override;

    const CString& GetCaption() const { return m_sCaption; }
    UINT GetImageID() const { return m_nImageID; }
    DWORD GetStyle() const { return m_dwStyle; }

protected:
    DWORD_PTR m_dwData = 0;
    CString m_sCaption;
    UINT m_nImageID = 0;
    CSize m_szSmall{0, 0};
    CSize m_szMedium{0, 0};
    CSize m_szLarge{0, 0};
    DWORD m_dwStyle = 0;
};

// A named group of buttons with its precomputed layouts.
class CxToolBarGroup {
public:
    struct RCDATA {
        RECT rect{0, 0, 0, 0}; // relative to the group's top-left corner; empty: left out
        int nSizeType = 0;
    };
    struct SZDATA {
        CArray<RCDATA, const RCDATA&> items;
        int nWidth = 0;
    };

    explicit CxToolBarGroup(LPCWSTR pszCaption);
    CxToolBarGroup& operator=(const CxToolBarGroup&) = delete;
    CxToolBarGroup(const CxToolBarGroup&) = delete;
    virtual ~CxToolBarGroup() = default;

    // The width for the available width; nSizeType in and out (see the bar's layout).
    virtual int GetSize(int nWidth, int& nSizeType);
    virtual void InitBaseSizes(CDC* pDC, CDrawer* pDrawer);
    virtual int GetPrevSizeType(int nSizeType) { return nSizeType; }
    virtual void SetGroupRect(const CRect& rect);
    virtual void DrawGroup(CDC* pDC);
    virtual void OnMouseMove(CPoint pt);
    virtual void OnMouseDown(CPoint pt);
    virtual void OnMouseUp(CPoint pt);

    void SetStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    DWORD GetStyle() const { return m_dwStyle; }
    const CRect& GetGroupRect() const { return m_rect; }
    int GetItemCount() const { return static_cast<int>(m_items.GetSize()); }
    UINT GetItemID(int nIndex) const { return m_items[nIndex]->GetID(); }
    CxToolBarItemBase* GetItem(int nIndex) const { return m_items[nIndex]; }
    void AddItem(CxToolBarItemBase* pItem);
    void SetToolBar(CxToolBar* pBar);
    int EnableItem(int nIndex, BOOL bOn);
    int SetCheck(int nIndex, BOOL bOn) { return m_items[nIndex]->SetCheck(bOn); }
    CRect GetItemRect(int nIndex) const;
    bool IsVisible() const;
    const CString& GetCaption() const { return m_sCaption; }
    int GetWidth() const { return m_nWidth; }
    int GetSizeType() const { return m_nSizeType; }
    int GetVariantCount() const { return static_cast<int>(m_variants.GetSize()); }
    int GetVariantWidth(int nIndex) const { return m_variants[nIndex]->nWidth; }
    int GetHotIndex() const { return m_nHot; }
    int IsHover() const { return m_bHover; }

protected:
    void UpdateItemsRects();

    int m_nWidth = 0;
    int m_nCaptionWidth = 0; // the band under the items shows the whole caption
    int m_nSizeType = 0;
    CRect m_rect{0, 0, 0, 0};
    CString m_sCaption;
    int m_nHot = -1;
    CxToolBar* m_pToolBar = nullptr;
    int m_bHover = 0;
    DWORD m_dwStyle = 0;
    CxObjArray<CxToolBarItemBase*> m_items;
    CxObjArray<SZDATA*> m_variants; // from the narrowest to the widest
};

// The bar window, a fixed-size control bar. Docked at the top of its frame (or, in a frame without
// dock bars, a child of the frame that takes its top) it spans the frame's whole width.
class CxToolBar : public CExtControlBar {
    DECLARE_DYNAMIC(CxToolBar)
public:
    CxToolBar();
    ~CxToolBar() override;

    using CExtControlBar::Create;
    virtual BOOL Create(CWnd* pParentWnd, UINT nID, DWORD dwStyle);

    void AddToolGroup(CxToolBarGroup* pGroup);
    void RemoveAllToolGroups();
    int GetGroupCount() const { return static_cast<int>(m_groups.GetSize()); }
    CxToolBarGroup* GetGroup(int nIndex) const { return m_groups[nIndex]; }
    void SetUpdateItemsRect() { m_bLayout = 1; }
    void SetMeasure() { m_bMeasure = 1; }
    int NeedsLayout() const { return m_bLayout; }
    CDrawer* GetDrawer() const { return CCoWnd::GetDrawer(); }
    CPPToolTip& GetToolTip() { return m_tooltip; }
    CFont* GetBarFont() { return m_font.GetSafeHandle() != nullptr ? &m_font : nullptr; }
    DWORD GetBarStyle() const { return m_dwBarStyle; }
    int GetHotGroup() const { return m_nHotGroup; }

    // (the width of the frame's client area, the bar's fixed height)
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void UpdateItemsRects();

    BOOL PreTranslateMessage(MSG* pMsg) override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        return CCoWnd::GetBaseClass(nID, pszName);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnPaint();
    void OnMouseMove(UINT nFlags, CPoint pt);
    void OnLButtonDown(UINT nFlags, CPoint pt);
    void OnLButtonUp(UINT nFlags, CPoint pt);
    void OnTimer(UINT_PTR nIDEvent);
    // The group under the point (and its first button there), -1 for none.
    int GetOverGroup(CPoint pt, int* pItem = nullptr) const;
    // Makes the group under the point the hot one, telling the groups that gain and lose it.
    void SetHotGroupAt(CPoint pt);

    int m_bMeasure = 1;
    int m_bLayout = 1;
    CFont m_font;
    CxObjArray<CxToolBarGroup*> m_groups;
    int m_nHotGroup = -1;
    CPPToolTip m_tooltip;
    DWORD m_dwBarStyle = 0;
};

// The command update of one button of a group.
class CxToolBarCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
    void SetText(LPCTSTR) override {}

    int m_nItem = 0;
    int m_nChanged = 0;
    CxToolBarGroup* m_pGroup = nullptr;
};
