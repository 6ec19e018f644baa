#pragma once
// The owner-drawn list window under every list and grid. It keeps no items: everything about items
// is asked through the item manager (the IM... operations its derived class implements), so a list
// over a million-row source draws only the rows it shows and asks nothing for the others. It owns
// the window, the header (id 5470), the column model, the row geometry and scrolling, keyboard and
// mouse, notifications, the context menu and its commands, an optional tool panel above the header,
// the deferred reload cycle (timer 5546, message 32770), the saved column state and the export to a
// spreadsheet. Items with in-place objects expand into a block with one titled area per object.

#include <map>
#include <unordered_map>
#include <vector>

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CDynMenuItem.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/html/CPPHtmlDrawer.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "pelmarlib/lists/CxColumns.h"
#include "pelmarlib/lists/CxHeaderCtrl.h"
#include "pelmarlib/lists/CxInplaceObject.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/CWnd.h"

class CxMemDC;
class CxImageA;
class CxListCtrlBase;
class CMenu;

// Messages, timers, ids and commands of the list.
constexpr UINT WM_HEADERORDERCHANGED = 32774;
constexpr UINT WM_LISTCREATED = 32789;
constexpr UINT kListReloadTimer = 5546;
constexpr UINT kListHoverTimer = 5482;
constexpr UINT kListTipTimer = 5568;
constexpr UINT kListHeaderID = 5470;
constexpr UINT ID_LIST_SELECT = 5619;
constexpr UINT ID_LIST_EXPORT = 5620;
constexpr UINT ID_LIST_MINIMIZE_COLUMNS = 5634;
constexpr UINT ID_LIST_NEXT_EXPANDED = 5669;
constexpr UINT ID_LIST_PREV_EXPANDED = 5670;
constexpr UINT kListExportTemplate = 5583;

// Reload flags.
enum : DWORD {
    rlfInplace = 0x01,
    rlfItems = 0x02,
    rlfSizes = 0x04,
    rlfLayout = 0x08,
    rlfHScroll = 0x10,
    rlfDerived = 0x20,
    rlfColumns = 0x40,
    rlfSort = 0x80,
    rlfAll = 0xFFFFFFFF,
};

// Notification codes the list sends.
enum : UINT {
    lnSelChanged = 1,
    lnClick = 2,
    lnSetFocus = static_cast<UINT>(-7),
};

// GetItemRect parts.
enum GOR : int {
    gorItem = 0,
    gorObject = 1,
    gorObjectSign = 2,
    gorObjectTitle = 3,
    gorLeftCell = 4,
};

// What a list sends: the extended header and the item (-1 none).
struct LISTNMHDR : NMHDREX {
    int nItem = -1;
    LISTNMHDR(CCoWnd* pSender, UINT nCode) : NMHDREX(pSender, nCode) {}
};

// A CRC and a text, exported with the list's declarations.
struct XCRCSTR {
    UINT nCrc = 0;
    CString sText;
};

// The tool panel above the header. The database library's quick-search panel derives from it.
class CxListCtrlBaseTopDialog : public CxDialog {
    DECLARE_DYNAMIC(CxListCtrlBaseTopDialog)
public:
    explicit CxListCtrlBaseTopDialog(UINT nIDTemplate);
    ~CxListCtrlBaseTopDialog() override;

    virtual void Hide();
    // Non-zero ends the message's processing by the list.
    virtual int OnPreProcessMessage(MSG* pMsg) {
        (void)pMsg;
        return 0;
    }
    virtual void OnBeginList() {}
    virtual void OnEndList() {}

    // Creates the child dialog in the window (or the co-parent's window); 0 on failure.
    int CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pWnd) override;
    void UpdateListSizes();

protected:
    void OnOK() override;
    void OnCancel() override;
    // Every repaint of the panel erases it and its controls.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CxListCtrlBase : public CWnd, public CCoWnd, public CxListItemManagerBase, public CxColumns {
    DECLARE_DYNAMIC(CxListCtrlBase)
public:
    // One expanded item.
    struct ELDATA {
        int nOffset = 0;
        int nHeight = 0;
        long nID = -1;
        std::vector<CxInplaceObject*> objects; // owned; null while not created
    };
    enum OwnerDrawPart : int { odpCell = 0 };

    CxListCtrlBase();
    ~CxListCtrlBase() override;

    // 19198 the list, 19151 the co-window, 19147 the CBaseClass part, 19230 the window, 19196 and
    // 19197 the in-place and item-manager parts.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // ---- virtual operations the list adds, in slot order
    virtual void OnUpdateStatusBarText();
    virtual CBaseClass* IOGetBaseClass() { return static_cast<CCoWnd*>(this); }
    virtual int CreateEx(DWORD dwExStyle, CWnd* pParent, CRect rect, UINT nID, DWORD dwStyle);
    virtual int Create(CWnd* pParent, CRect rect, UINT nID, DWORD dwStyle);
    virtual OFFSET_SIZE GetItemOffsetHeight(int nItem);
    virtual void UpdateRegions();
    virtual void GetListRect(CRect& rect);
    virtual int SelectItemByPos(int nPos);
    virtual int SelectItemByID(long nID);
    virtual CRect GetItemRect(int nItem, int nColumn, GOR nPart);
    virtual int GetFirstVisibleItem();
    virtual void ReloadHeader();
    virtual int OnCreateHeader();
    virtual int OnCalcLeftAreaWidth();
    virtual void OnCreateToolbar() {}
    virtual void OnReloadData();
    virtual int OnSortChanged() { return 0; }
    virtual int MoveNext();
    virtual int MovePrev();
    virtual void OnDrawNC(CxMemDC* pDC, CDC* pWindowDC);
    virtual void OnDrawCtrl(CxMemDC* pDC, CPaintDC* pPaintDC);
    virtual void OnOwnerDrawItem(CDC* pDC, CRect& rect, int nItem, int nColumn, OwnerDrawPart nPart) {
        (void)pDC, (void)rect, (void)nItem, (void)nColumn, (void)nPart;
    }
    virtual void OnHdrContextMenu(CMenu* pMenu, int& nCount);
    virtual int OnProcessHdrContextMenu(UINT nID);
    virtual CRuntimeClass* GetInplaceObjectRuntime(int nItem, int nIndex);
    virtual CxInplaceObject* GetInplaceObject(int nItem, int nIndex);
    virtual int GetInplaceObjectCount(int nItem);
    virtual LPCWSTR GetInplaceObjectName(int nItem, int nIndex);
    virtual void DeleteInplaceObject(int nItem, int nIndex);
    virtual void SetInplaceObject(int nItem, int nIndex, CxInplaceObject* pObject);
    virtual void AddInplaceObject(int nItem, LPCWSTR pszName, CRuntimeClass* pRuntime);
    virtual int SetScrollPos(int nBar, int nPos, int bRedraw = TRUE);
    virtual int GetBestColumnWidth(int nColumn) {
        (void)nColumn;
        return -1;
    }
    virtual int IMGetHeight(int nItem, int nWidth, int bCompact, CDC* pDC);
    virtual CCoWnd* IOGetCoWnd() { return this; }
    virtual void SendNotify(UINT nCode, int nItem);
    virtual void OnSelectionChanged(int nNewPos, int nOldPos) { (void)nNewPos, (void)nOldPos; }
    virtual int GetTipText(CPoint point, CString& sText, CRect& rect) {
        (void)point, (void)sText, (void)rect;
        return 0;
    }
    virtual int IsTrackMode() { return m_bTrackMode; }
    virtual void OnCalcDefaultItemHeight();
    virtual int CalcListScrollHeight();
    virtual void OnExportToExcel();
    virtual FieldType GetCellType(int nItem, int nColumn, CxString& sText);

    // ---- co-window, in-place object, state and column-model operations
    int CreateInplaceWindow(CCoWnd* pCoParent, CWnd* pWnd) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    DWORD GetCoCommandState(UINT nID) override;
    int IOGetObjectHeight(int nWidth, int bCompact, CDC* pDC) override;
    void IOSetObjectRect(CRect& rect) override;
    int IOCreate(CxInplaceObject* pContainer) override;
    void IODestroy() override;
    void IOGetNowRect(CRect& rect) override;
    CWnd* IOGetWnd() override { return this; }
    void IOGetText(CString& sText) override;
    void IOSetFocus() override;
    int StoreState() override;
    int RestoreState() override;
    void End() override;

    // ---- items, through the item manager
    int GetItemCount() { return IMGetItemCount(); }
    int GetSelectedItem() { return IMGetSelectedItem(); }
    long GetSelectedID() { return IMGetSelectedID(); }
    void GetItemText(CxString& sText, int nItem, int nColumn) { IMGetItemText(nItem, nColumn, sText); }
    CString GetItemText(int nItem, int nColumn);
    int SetItemText(int nItem, int nColumn, LPCWSTR pszText);
    void SetItemText(int nItem, LPCWSTR pszText) { IMSetItemText(nItem, 0, pszText); }
    DWORD GetItemData(int nItem, int nColumn) { return IMGetItemData(nItem, nColumn); }
    void SetItemData(int nItem, int nColumn, DWORD dwData) { IMSetItemData(nItem, nColumn, dwData); }
    void SetItemData(int nItem, DWORD dwData) { IMSetItemData(nItem, 0, dwData); }
    int GetItemImage(int nItem, int nColumn) { return IMGetItemImage(nItem, nColumn); }
    void SetItemImage(int nItem, int nImage) { IMSetItemImage(nItem, 0, nImage); }
    void SetItemImage(int nItem, int nColumn, int nImage) { IMSetItemImage(nItem, nColumn, nImage); }
    int InsertItem(int nPos, LPCWSTR pszText, long* pID = nullptr);
    int DeleteItem(int nPos);

    // ---- header and columns
    CxHeaderCtrl* GetHeaderCtrl() { return &m_header; }
    void HideHeader();
    int GetColumnsCount() { return GetVisibleCount(); }
    int GetAllColumnsCount() { return GetDeclaredCount(); }
    int IsColumnVisible(int nDeclIndex) { return GetColumnData(nDeclIndex)->bVisible; }
    void ShowColumn(int nDeclIndex, int bShow);
    int VisibleToScreenPos(int nVisible);
    void SaveOrderArray();
    // The width a column needs for its header, or for a cell laid out as HTML, to break the text
    // between words only (words inside <b> measured bold).
    int CaptionWordsWidth(const CString& sCaption);
    int CellWordsWidth(const CString& sText);

    // ---- geometry, scrolling, drawing
    int EnsureVisible(int nPos);
    // Scrolls by a wheel delta without the focus: three rows a notch, away from the user scrolling up.
    void ScrollOffset(short nWheelDelta);
    int EnsureVisibleOffsetSize(OFFSET_SIZE os);
    void UpdateSizes();
    void RecalcColumnsSizes();
    void SetWaitMessage(LPCWSTR pszText);
    const CString& GetWaitMessage() const { return m_sWaitMessage; }
    int SetToolbar(CxListCtrlBaseTopDialog* pToolbar);
    CxListCtrlBaseTopDialog* GetToolbar() { return m_pToolbar; }
    int GetItemHeight() const { return m_nItemHeight; }
    int GetLeftAreaWidth() const { return m_nLeftArea; }
    int GetHeaderBottom() const { return m_nHeaderBottom; }
    int AddImage(CxImageA* pImage);
    void RemoveImages();
    void SetDrawMode(int nMode) { m_nDrawMode = nMode; }
    void SetTrackMode(int bTrack) { m_bTrackMode = bTrack; }
    int GetMouseOver(CPoint point, int& nItem, int& nIndex);
    int HasFocus() const { return m_bFocus; }

    // ---- in-place objects of expanded items
    long GetInplaceObjectOwnerID(CxInplaceObject* pObject);
    int IsItemExpanded(int nItem);
    int ExpandItem(int nItem, int bExpand);
    // Creates the object in its place of an expanded item (or deletes it when it exists).
    void ToggleInplaceObject(int nItem, int nIndex);

    // ---- declaration and reload cycle
    void Begin();
    void Reset();
    void PostReloadData(DWORD dwFlags, int nDelay = 50);
    void SetReload(int bAllow);
    int DisableUpdateHeader() { return m_nNesting++ == 0; }
    int EnableUpdateHeader() { return m_nNesting-- == 1; }
    int IsUpdateHeaderEnabled() const { return m_nNesting == 0; }
    DWORD GetPendingReloadFlags() const { return m_dwPendingFlags; }
    int PrepareSort();

    // The export's workbook text, as OnExportToExcel writes it.
    CString BuildExportWorkbook();

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The list's own menu commands: their states for menus and their processing.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnPaint();
    void OnKeyDown(UINT nChar);
    void OnLButtonDown(CPoint point);
    void OnLButtonUp();
    void OnLButtonDblClk();
    void OnRButtonDown(CPoint point);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnVScroll(UINT nSBCode);
    void OnHScroll(UINT nSBCode);
    void OnMouseWheel(short zDelta);
    // The focus came to the list from hPrevious: a form around it scrolls the list into view unless
    // the focus only moved between the list and its own in-place editor.
    void TellFocusGained(HWND hPrevious);
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnNotifyFromHeader(NMHDR* pNMHDR);
    void OnRecreateWindow();

    void UpdateHeaderSize();
    void FitColumnWidths();
    void RecalcScrollSizes(int bForce);
    void RemapExpandedItems();
    void SelectExpanded(int bNext);
    int FindExpanded(int nFrom, int bNext);
    void ScrollVertTo(int nPos);
    int GetScrollLimit(int nBar);
    void SetListFont(HFONT hFont);
    void DropExpanded(ELDATA& data);
    ELDATA* FindEntry(int nItem);

    CxHeaderCtrl m_header;
    int m_bCreatedHere = 0;
    int m_nNesting = 0;
    CFont m_font;
    CFont m_fontBold;
    CFont m_fontUnderline;
    int m_nItemHeight = 0;
    int m_nSignW = 0;
    int m_nSignH = 0;
    int m_nLeftArea = 0;
    int m_nHeaderBottom = -1;
    int m_nFirstVisible = -1;
    int m_nCachedItem = -1;
    OFFSET_SIZE m_cachedOS;
    int m_bFocus = 0;
    int m_bMouseDown = 0;
    int m_bOverMenuButton = 0;
    int m_nHoverItem = -1;
    CRect m_rcHover;
    CPoint m_ptLastCursor{-1, -1};
    CRect m_rcMenuButton;
    int m_nBorderX = 1;
    int m_nBorderY = 1;
    CxInplaceObject* m_pHost = nullptr;
    std::vector<CxImageA*> m_images; // owned
    CxListCtrlBaseTopDialog* m_pToolbar = nullptr;
    int m_nDrawMode = 0;
    int m_bTrackMode = 0;
    CPPToolTip m_tooltip;
    CPPHtmlDrawer m_htmlDrawer;
    CString m_sWaitMessage;
    DWORD m_dwPendingFlags = 0;
    int m_nReloadLock = 0;
    DWORD m_dwLockedFlags = 0;
    int m_bIgnoreHeaderChanges = 0;
    int m_bDrawGrid = 1;
    int m_bPainting = 0;
    CDynMenuItem m_dynMenu;
    std::vector<CxInplaceObject::INPLACED*> m_declarations; // owned
    std::map<int, ELDATA> m_expanded;                       // by item position
    std::unordered_map<CxInplaceObject*, long> m_ownerIds;
};
