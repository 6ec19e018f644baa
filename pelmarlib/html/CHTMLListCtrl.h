#pragma once
// A vertically scrolling list whose items are HTML drawn by the HTML drawer, or plain text, each as
// high as its content, with optional check boxes, images and frames, a selection, keys and
// notifications (WM_NOTIFY with an NM_HTMLLISTCTRL) to the parent. Heights are measured once per
// item and again only when the width, the extended style or a text asked to be measured changes.

#include <memory>
#include <vector>

#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/core/CxPointer.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/html/CPPHtmlDrawer.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/CImageList.h"
#include "platform/afx/CWnd.h"

class CxImageA;

// Extended styles.
constexpr DWORD HTMLLIST_STYLE_CHECKBOX = 0x1;
constexpr DWORD HTMLLIST_STYLE_GRIDLINES = 0x2;
constexpr DWORD HTMLLIST_STYLE_IMAGES = 0x4;

// Item types.
constexpr int HTML_TEXT = 1;        // HTML through the drawer
constexpr int NORMAL_TEXT = 2;      // plain text, word-wrapped
constexpr int SINGLE_LINE_TEXT = 3; // one line, shortened like a path

// Notification codes.
constexpr UINT HTMLLIST_SELECTIONCHANGED = 1;
constexpr UINT HTMLLIST_LBUTTONDOWN = 2;
constexpr UINT HTMLLIST_RBUTTONDOWN = 3;
constexpr UINT HTMLLIST_LBUTTONDBLCLICK = 4;
constexpr UINT HTMLLIST_ITEMCHECKED = 5;

struct HTMLLIST_ITEM {
    HTMLLIST_ITEM() = default;
    ~HTMLLIST_ITEM();
    HTMLLIST_ITEM(const HTMLLIST_ITEM&) = delete;
    HTMLLIST_ITEM& operator=(const HTMLLIST_ITEM&) = delete;

    CObject* pObject = nullptr; // owned
    int nItemNo = -1;
    int nHeight = 0;
    int nType = NORMAL_TEXT;
    CString sItemText;
    LPARAM lItemData = 0;
    CRect rcItem;
    int bChecked = 0;
    int bHeightSpecified = 0;
    UINT uiImage = 0;
    std::unique_ptr<CxImageA> pImage;
    CString sImageFile;
    int bImageLoaded = 0;
    int bDisableCheckBox = 0;
    CxObj<CxPointer*> pPointerData;
};

struct NM_HTMLLISTCTRL {
    NMHDR hdr{};
    int nItemNo = -1;
    CString sItemText;
    LPARAM lItemData = 0;
    int bChecked = 0;
};

class CHTMLListCtrl : public CWnd, public virtual CCoWnd {
    DECLARE_DYNAMIC(CHTMLListCtrl)
public:
    CHTMLListCtrl();
    ~CHTMLListCtrl() override;

    // ---- virtual operations, in slot order
    virtual void DrawItem(CDC* pDC, CRect rcItem, HTMLLIST_ITEM* pItem, BOOL bSelected);
    virtual void SetItemCheck(int nPos, int bChecked = TRUE);
    virtual void OnSelectChanged(NM_HTMLLISTCTRL* pNotify) { (void)pNotify; }
    virtual void OnCheck(int nPos) { (void)nPos; }

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    int CreateInplaceWindow(CCoWnd* pCoWnd, CWnd* pWnd) override;

    BOOL Create(CWnd* pParentWnd, const CRect& rect, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP);
    BOOL CreateEx(DWORD dwExStyle, CWnd* pParentWnd, const CRect& rect, UINT nID,
                  DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | WS_TABSTOP);
    void MakeFlat();

    int AddItem(LPCTSTR sText, UINT uiImage = 0, int nStyle = NORMAL_TEXT, int nHeight = 0);
    int AddItem(LPCTSTR sText, LPCTSTR sImageFile, int nStyle = NORMAL_TEXT, int nHeight = 0);
    int InsertItem(int nPos, LPCTSTR sText, UINT uiImage = 0, int nStyle = NORMAL_TEXT, int nHeight = 0);
    BOOL DeleteItem(int nPos);
    void DeleteAllItems();

    int GetItemCount() const { return m_nListItemCount; }
    CString GetItemText(int nPos) const;
    void SetItemText(int nPos, LPCTSTR sText, BOOL bCalculateHeight = FALSE);
    LPARAM GetItemData(int nPos) const;
    void SetItemData(int nPos, LPARAM lData);
    UINT GetImage(int nPos) const;
    void SetImage(int nPos, UINT uiImage);
    int GetItemCheck(int nPos) const;
    void DisableCheckBox(int nPos);
    CObject* GetItemObject(int nPos) const;
    void SetItemObject(int nPos, CObject* pObject);
    CxPointer* GetItemPointerData(int nPos) const;
    void SetItemPointerData(int nPos, CxPointer* pData);

    int GetSelectedItem() const;
    void SetSelectedItem(int nPos);
    void EnsureVisible(int nPos);

    void SetExtendedStyle(DWORD dwStyle);
    DWORD GetExtendedStyle() const { return m_dwExtendedStyles; }
    void SetImageList(CImageList* pImageList) { m_pImageList = pImageList; }
    CImageList* GetImageList() const { return m_pImageList; }

    void SetRedraw(BOOL bRedraw = TRUE);
    void UpdateList();
    void SetUrlProcessor(CPPHtmlDrawer_UrlProcessor* pProcessor) { m_pUrlProcessor = pProcessor; }

    void ReArrangeItems();
    void ReArrangeWholeLayout();
    void SendSelectionChangeNotification(int nPos);
    void SendCheckStateChangedNotification(int nPos);
    static BOOL IsRectVisible(const CRect& rcClipBox, const CRect& rcItem);
    void SetInternalData(int nPos, HTMLLIST_ITEM* pData);
    int GetTotalHeight() const { return m_nTotalHeight; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;

private:
    HTMLLIST_ITEM* GetInternalData(int nPos) const;
    CRect GetItemRect(int nPos) const;
    int CalculateItemHeight(CPPHtmlDrawer& drawer, HTMLLIST_ITEM* pItem, int nWidth);
    int NewItem(int nPos, std::unique_ptr<HTMLLIST_ITEM> pItem, int nHeight);
    void Notify(UINT nCode, int nPos, NM_HTMLLISTCTRL* pOut = nullptr);
    void OnPaint();
    void OnLButtonDown(CPoint pt);
    void OnKeyDown(UINT nChar);
    void OnVScroll(UINT nCode, int nPos);
    void ScrollTo(int nPos);
    void OnSize();
    void OnContextMenu(CPoint pt);
    void OnRecreateWindow();
    void DrawBorder();
    void DrawCheckBox(CDC* pDC, int x, int y, BOOL bChecked);
    int ScrollPos() const;

    int m_bCreated = 0;
    CPoint m_ptPending{-1, -1};
    CPPHtmlDrawer_UrlProcessor* m_pUrlProcessor = nullptr;
    CFont m_font;
    std::vector<std::unique_ptr<HTMLLIST_ITEM>> m_items; // in list order; an item's index is its position
    int m_nListItemCount = 0;
    UINT m_nControlID = 0;
    int m_nTotalHeight = 0;
    int m_nWndWidth = 0;
    int m_nWndHeight = 0;
    COLORREF m_clrSelection = RGB(127, 201, 254);
    int m_nSelectedItem = -1;
    int m_bHasFocus = 0;
    DWORD m_dwExtendedStyles = 0;
    CImageList* m_pImageList = nullptr;
    int m_nImageFileWidth = 50;
    std::unique_ptr<CPPHtmlDrawer> m_pLinkDrawer;
    std::unique_ptr<CPPHtmlDrawer> m_pMeasureDrawer; // measures added items
    HDC m_hMeasureDC = nullptr;                      // memory DC the items are measured in
    int m_nRedrawLock = 0;
};

// A list with at most one item checked (the report preset lists): checking an item clears the one
// checked before and makes it the checked index; clearing a check only clears the box, the index
// stays. With check boxes, selecting an item checks it.
class CHTMLSingleCheckList : public CHTMLListCtrl {
public:
    void SetItemCheck(int nPos, int bChecked = TRUE) override;
    void OnSelectChanged(NM_HTMLLISTCTRL* pNotify) override;

    // The item checked last, -1 for none.
    int GetCheckedIndex() const { return m_nChecked; }
    void ForgetCheckedIndex() { m_nChecked = -1; }

private:
    int m_nChecked = -1;
};
