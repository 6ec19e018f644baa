#pragma once
// The editable grid: a list whose cells hold text with their own colours, font, alignment and
// read-only flag, may be merged into rectangular groups and may host an in-place editor object.
// Cells, row definitions and fixed row heights live in sparse maps keyed by row, so a large grid
// costs memory only for the cells used; row positions come from an offset cache filled lazily in
// blocks of 500 rows. CGridCtrl.cpp holds the data model, CGridCtrlView.cpp drawing, geometry and
// the mouse, CGridCtrlEdit.cpp editing and focus, CGridCtrlCommands.cpp selection, clipboard,
// search and the commands.
// Cells are addressed (row, column), row first, column = the declaration index of the column model;
// -1 in a row or column argument stands for the column or row definition.

#include <memory>
#include <unordered_map>
#include <vector>

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CStringReformater.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/CxPointer.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/lists/CxListCtrlBase.h"

class CFlatEdit;
class CNumberReformater;
class CPPHtmlDrawer;
class CGridCtrl;

constexpr UINT idGridCtrl = 19176;
constexpr UINT kGridEditorID = 5561;
constexpr UINT kGridAutoScrollTimer = 5570;

// Grid notification codes.
enum : UINT {
    gnEndEdit = 1024,
    gnValueRefused = 1280,
};

// Grid commands.
enum : UINT {
    ID_GRID_CLEAR = 57632,
    ID_GRID_COPY = 57634,
    ID_GRID_CUT = 57635,
    ID_GRID_PASTE = 57637,
    ID_GRID_EDIT_DIALOG = 6180,
    ID_GRID_INSERT_EMPTY_ROW = 5616,
    ID_GRID_DELETE_EMPTY_ROW = 5617,
    ID_GRID_BORDERS = 5573,
    ID_GRID_FONT = 5574,
    ID_GRID_TEXT_COLOR = 5576,
    ID_GRID_MERGE = 5579,
    ID_GRID_BACK_COLOR = 5578,
};

// Extended styles.
enum : DWORD {
    gsRowSizing = 0x1,
    gsColumnMarking = 0x2,
    gsFormatting = 0x4,
};

// A use counter: the last use given back deletes the object.
class CSimpleUsableObject {
public:
    virtual ~CSimpleUsableObject() = default;
    virtual void AddUse() { ++m_nUses; }
    virtual void ReleaseUse();
    int GetUses() const { return m_nUses; }

protected:
    int m_nUses = 0;
};

// The owner window's DC, taken on first need and given back with the last use.
class CTempDC : public CSimpleUsableObject {
public:
    explicit CTempDC(CWnd* pOwner) : m_pOwner(pOwner) {}
    ~CTempDC() override;
    void ReleaseUse() override;
    CDC* GetDC();

private:
    CDC* m_pDC = nullptr; // owned
    CWnd* m_pOwner;
};

// Holds one use of a CTempDC for a scope.
class CTempDCUse {
public:
    explicit CTempDCUse(CTempDC& dc) : m_dc(dc) { m_dc.AddUse(); }
    ~CTempDCUse() { m_dc.ReleaseUse(); }
    CTempDCUse(const CTempDCUse&) = delete;
    CTempDCUse& operator=(const CTempDCUse&) = delete;

private:
    CTempDC& m_dc;
};

// What the grid sends its owner.
struct GRIDNMHDR : NMHDREX {
    int nItem = -1;
    int nRow = -1;
    int nColumn = -1;
    void* pCell = nullptr; // CGridCtrl::CItemData*
    int bRetry = 0;
    GRIDNMHDR(CCoWnd* pSender, UINT nCode) : NMHDREX(pSender, nCode) {}
};

class CGridCtrl : public CxListCtrlBase, public CxStateInString {
    DECLARE_DYNCREATE(CGridCtrl)
public:
    enum ENTER_MOVE : int { emByOption = 0, emNextRow = 1, emNextCell = 2 };
    enum MESSAGE_TEXT : int { mtNotFound = 0, mtWrongValue = 1, mtConflict = 2 };

    // Settings shared by a column, a row or a cell.
    class CItemDataBase {
    public:
        enum : DWORD { fRequired = 0x1, fReadOnly = 0x2, fRemoveInactive = 0x4, fCalc = 0x8 };
        explicit CItemDataBase(CGridCtrl* pOwner);
        virtual ~CItemDataBase();
        CItemDataBase(const CItemDataBase&) = delete;
        CItemDataBase& operator=(const CItemDataBase&) = delete;
        // Takes a use of the new application font and gives back the old one's.
        virtual CItemDataBase* SetFont(UINT nFontID);

        UINT GetFont() const { return m_nFont; }
        CItemDataBase* SetColor(COLORREF crBack, COLORREF crText) {
            m_crBack = crBack;
            m_crText = crText;
            return this;
        }
        COLORREF GetBkColor() const { return m_crBack; }
        COLORREF GetTextColor() const { return m_crText; }
        CItemDataBase* SetAlign(DWORD dwAlign) {
            m_dwAlign = dwAlign;
            return this;
        }
        DWORD GetAlign() const { return m_dwAlign; }
        CItemDataBase* SetGroupID(DWORD dwID) {
            m_dwGroupID = dwID;
            return this;
        }
        DWORD GetGroupID() const { return m_dwGroupID; }
        CItemDataBase* SetFlag(DWORD dwFlag, int bOn) {
            m_dwFlags = bOn ? (m_dwFlags | dwFlag) : (m_dwFlags & ~dwFlag);
            return this;
        }
        CItemDataBase* SetRequired(int bOn = 1) { return SetFlag(fRequired, bOn); }
        int IsRequired() const { return (m_dwFlags & fRequired) != 0; }
        CItemDataBase* SetReadOnly(int bOn = 1) { return SetFlag(fReadOnly, bOn); }
        int IsReadOnly() const { return (m_dwFlags & fReadOnly) != 0; }
        CItemDataBase* SetRemoveInactive(int bOn = 1) { return SetFlag(fRemoveInactive, bOn); }
        int IsRemoveInactive() const { return (m_dwFlags & fRemoveInactive) != 0; }
        CItemDataBase* EnableCalc(int bOn = 1) { return SetFlag(fCalc, bOn); }
        int IsCalcEnabled() const { return (m_dwFlags & fCalc) != 0; }
        CItemDataBase* SetTransparency(BYTE nPercent) {
            m_nTransparency = nPercent > 100 ? 100 : nPercent;
            return this;
        }
        BYTE GetTransparency() const { return m_nTransparency; }
        CItemDataBase* SetRuntimeClass(CRuntimeClass* pClass) {
            m_pRuntime = pClass;
            return this;
        }
        CRuntimeClass* GetRuntimeClass() const { return m_pRuntime; }
        CItemDataBase* SetReformatClass(CStringReformater* pReformater) {
            m_pReformater = pReformater;
            return this;
        }
        CStringReformater* GetReformatClass() const { return m_pReformater; }
        CItemDataBase* SetItemData(DWORD dwData) {
            m_dwData = dwData;
            return this;
        }
        DWORD GetItemData() const { return m_dwData; }
        // Text of the cells is drawn as HTML from now on.
        CItemDataBase* HTMLMode();
        CPPHtmlDrawer* GetHtmlDrawer() const { return m_pHtml.get(); }
        // Right-aligned, calculated, with the grid's shared number reformatter.
        CItemDataBase* SetIntegerField(int bInteger);
        CGridCtrl* GetOwner() const { return m_pOwner; }

    protected:
        friend class CGridCtrl;
        DWORD m_dwData = 0;
        DWORD m_dwGroupID = static_cast<DWORD>(-1);
        COLORREF m_crBack = static_cast<COLORREF>(-1);
        COLORREF m_crText = static_cast<COLORREF>(-1);
        DWORD m_dwAlign = static_cast<DWORD>(-1);
        DWORD m_dwFlags = fRemoveInactive;
        BYTE m_nTransparency = 0;
        std::unique_ptr<CPPHtmlDrawer> m_pHtml;
        CRuntimeClass* m_pRuntime = nullptr;
        UINT m_nFont = static_cast<UINT>(-1);
        CGridCtrl* m_pOwner;
        CStringReformater* m_pReformater = nullptr; // not owned
    };

    // One cell.
    class CItemData : public CItemDataBase {
    public:
        enum : DWORD {
            fAutoGenerated = 0x1,
            fTextFit = 0x2,
            fSizeChanged = 0x4,
            fStateValid = 0x8,
            fPrepareOnShow = 0x10,
            fCreateOnSave = 0x20,
        };
        explicit CItemData(CGridCtrl* pOwner) : CItemDataBase(pOwner) {}
        ~CItemData() override;

        // Takes the settings of a row definition (may be null) and a column definition.
        void CopyFrom(CItemDataBase* pRow, CItemDataBase* pColumn);

        const CString& GetText() const { return m_sText; }
        void SetText(LPCWSTR pszText) { m_sText = pszText != nullptr ? pszText : u""; }
        const CString& GetState() const { return m_sState; }
        void SetState(LPCWSTR pszState) { m_sState = pszState != nullptr ? pszState : u""; }
        // Through the reformatter into the shown form; 0 (text unchanged) when it refuses.
        int SafeSetText(CxString sText, int bStateValid);

        CxInplaceObject* GetInplacedObject() const { return m_pObject; }
        // Destroys and deletes the previous object.
        void SetInplacedObject(CxInplaceObject* pObject);
        CxPointer* GetItemPointerData() const { return m_pPointer.get(); }
        void SetItemPointerData(CxPointer* pData) { m_pPointer.reset(pData); }

        int IsCellFlag(DWORD f) const { return (m_dwCellFlags & f) != 0; }
        void SetCellFlag(DWORD f, int bOn) {
            m_dwCellFlags = bOn ? (m_dwCellFlags | f) : (m_dwCellFlags & ~f);
        }
        int IsAutoGenerated() const { return IsCellFlag(fAutoGenerated); }
        void SetAutoGenerated(int bOn) { SetCellFlag(fAutoGenerated, bOn); }
        int IsTextFit() const { return IsCellFlag(fTextFit); }
        void SetTextFit(int bOn) { SetCellFlag(fTextFit, bOn); }
        int IsStateValid() const { return IsCellFlag(fStateValid); }
        void SetStateValid(int bOn) { SetCellFlag(fStateValid, bOn); }
        void SetOnShowPrepareText(int bOn) { SetCellFlag(fPrepareOnShow, bOn); }
        // Clears the flag.
        int GetOnShowPrepareText() {
            const int b = IsCellFlag(fPrepareOnShow);
            SetCellFlag(fPrepareOnShow, 0);
            return b;
        }
        void SetCreateOnSaveFlag(int bOn) { SetCellFlag(fCreateOnSave, bOn); }

        // The text height in the grid's temporary DC, measured once until forgotten.
        int GetItemHeight(CGridCtrl* pGrid, int nColumn);
        int GetBestWidth(CGridCtrl* pGrid, int nColumn);
        void SetItemHeight(int nHeight) { m_nFixedHeight = nHeight; }
        void ForgetHeight() { m_nHeight = -1; }
        int IsHeightMeasured() const { return m_nHeight != -1; }
        int IsSizeChanged() const { return m_nHeight != m_nPrevHeight; }
        void SetSizeChanged(int nValue) {
            if (nValue != -2)
                m_nPrevHeight = nValue;
            m_nHeight = -1;
        }

        // Groups: empty = not grouped; (owner column, owner row, -1, -1) = member; else the owner's
        // cell rectangle.
        void Ungroup() { m_rcGroup = RECT{0, 0, 0, 0}; }
        void SetGroupOwner(int nRow, int nColumn) { m_rcGroup = RECT{nColumn, nRow, -1, -1}; }
        void SetGroupRect(const RECT& rc) { m_rcGroup = rc; }
        const RECT& GetGroupRect() const { return m_rcGroup; }
        // The owner's key (row high, column low) of a member, else -1.
        LONGLONG IsGrouped() const;
        int IsGroupOwner(CSize& span) const;

    protected:
        friend class CGridCtrl;
        CString m_sText;
        CString m_sState;
        CxInplaceObject* m_pObject = nullptr; // owned
        std::unique_ptr<CxPointer> m_pPointer;
        int m_nHeight = -1;
        int m_nPrevHeight = -1;
        int m_nFixedHeight = -1;
        int m_nBestWidth = -1;
        DWORD m_dwCellFlags = fTextFit;
        RECT m_rcGroup{0, 0, 0, 0};
    };

    struct IODATA {
        int nRow = -1;
        int nColumn = -1;
    };

    using ForSelectedCallback = int (*)(CGridCtrl* pGrid, int nRow, int nColumn, void* pParam);

    CGridCtrl();
    ~CGridCtrl() override;

    // 19176 the grid, then the list base, 19166 the state part, 19147 the CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    int StoreState() override { return CxListCtrlBase::StoreState(); }
    int RestoreState() override { return CxListCtrlBase::RestoreState(); }

    // ---- virtual operations the grid adds, in slot order
    virtual int OnCloseEdit(int bCancel);
    virtual int OnBeginEdit(int bKeyboard);
    virtual void OnNewEmptyRecord(int nRow);
    virtual void OnBeforeEditFormat(int nRow, int nColumn, CItemData* pCell, CString& sText);
    virtual int OnAfterEditFormat(int nRow, int nColumn, CItemData* pCell, CxString& sText);
    virtual void OnExcludeClipRect(CDC* pDC, CRect& rcClient, CRect& rcWindow);
    virtual DX_RESULT CheckValue(int nRow, int nColumn, CItemData* pCell);
    virtual DX_RESULT SaveCell(int nRow, int nColumn, CxString& sValue, CItemData* pCell);
    virtual int LoadCell(int nRow, int nColumn, LPCWSTR pszValue, CItemData* pCell);
    virtual int SafeLoadCell(int nRow, int nColumn, LPCWSTR pszValue, LPCWSTR pszShown, CString* pMessage);
    virtual int OnCellKillFocus(int nRow, int nColumn, CItemData* pCell);
    virtual void OnCellFocus(int nRow, int nColumn, CItemData* pCell);
    virtual void OnCellChangeFocus(CPoint ptOld, CPoint ptNew) { (void)ptOld, (void)ptNew; }
    virtual void OnInitEditControl(CFlatEdit* pEdit, int nRow, int nColumn, CItemData* pCell) {
        (void)pEdit, (void)nRow, (void)nColumn, (void)pCell;
    }
    virtual void OnPreCreateInplaceObjectWindow(int nRow, int nColumn, CxInplaceObject* pObject) {
        (void)nRow, (void)nColumn, (void)pObject;
    }
    virtual CxInplaceObject* CreateInplaceObject(int nRow, int nColumn, CItemData* pCell);
    virtual int IsCellReadonly(int nRow, int nColumn, CItemData* pCell, int bNavigation);
    virtual CCoWnd* SISGetCoWnd() { return this; }
    virtual void OnItemChanged(int nRow, int nColumn) { (void)nRow, (void)nColumn; }
    virtual CString OnGetMessageText(int nRow, int nColumn, MESSAGE_TEXT nText);
    virtual CFlatEdit* OnAllocateEditor(int nRow, int nColumn);
    virtual int OnInplaceCommand(CxInplaceObject* pObject, int nRow, int nColumn, UINT wParam,
                                 LPARAM lParam) {
        (void)pObject, (void)nRow, (void)nColumn, (void)wParam, (void)lParam;
        return 0;
    }

    // ---- declaration
    int RegisterColumn(LPCWSTR pszCaption, int nWidth, UINT nFormat = 0, int bVisible = 1,
                       UINT nFlags = static_cast<UINT>(-1));
    CItemDataBase* RegisterField(CxField* pField, int bRequired, LPCWSTR pszCaption = nullptr,
                                 int* pIndex = nullptr, UINT nFlags = static_cast<UINT>(-1));
    void End() override;
    int OnCreateHeader() override;
    void Reset();

    // ---- the data model
    CItemDataBase* GetColumnDef(int nColumn);
    CItemDataBase* GetItemDef(int nRow, int bCreate);
    CItemData* ItemsMapGetItemData(int nRow, int nColumn, int bCreate);
    CItemDataBase* ItemsMapGetItemDataBase(int nRow, int nColumn);
    void SetItemCount(int nCount);
    int GetFixedItemCount() const { return m_nFixedCount; }
    void ItemsMapInsertRow(int nRow);
    void ItemsMapRemoveRow(int nRow);
    void ItemsMapInsertColumn(int nColumn);
    void ItemsMapRemoveColumn(int nColumn);
    void ItemsMapRemoveAll();
    void SetItemText(int nRow, int nColumn, LPCWSTR pszText, int bAutoGenerated = 0);
    void SetItemText(int nRow, LPCWSTR pszText, int bAutoGenerated = 0) {
        SetItemText(nRow, 0, pszText, bAutoGenerated);
    }
    CItemData* SetItemTextAndGetData(int nRow, int nColumn, LPCWSTR pszText);
    void CopyText(int nFromRow, int nFromColumn, int nToRow, int nToColumn, int bAutoGenerated);
    using CxListCtrlBase::GetItemText;
    void SetItemColor(int nRow, int nColumn, COLORREF crBack, COLORREF crText, BYTE nTransparency = 0);
    void SetHeight(int nRow, int nHeight);
    int GetHeight(int nRow) { return GetItemOffsetHeight(nRow).nHeight; }
    DWORD GetExtendedStyle() const { return m_dwExStyle; }
    void SetExtendedStyle(DWORD dwStyle);
    int SetBatchMode(int bBatch);
    int IsBatchMode() const { return m_bBatch; }
    // A read-only grid shows and navigates its cells but takes no edit, clearing or paste.
    void SetGridReadOnly(int bReadOnly) { m_bGridReadOnly = bReadOnly; }
    int IsGridReadOnly() const { return m_bGridReadOnly; }
    int ItemsIsRowEmpty(int nRow, int nFirstColumn = 0, int nEndColumn = -1);
    int IsGridEmpty();
    void GetRows(CxMap<int, int>& rows);
    int GetCurSel(int& nRow, int& nColumn) const;
    void GetLastEditCell(int& nRow, int& nColumn) const {
        nRow = m_nLastEditRow;
        nColumn = m_nLastEditColumn;
    }
    int isEditActive() const { return m_pEditor != nullptr; }
    CFlatEdit* GetEditor() const { return m_pEditor; }
    int FindCellByObject(CxInplaceObject* pObject, int& nRow, int& nColumn);
    void ClearOffsetCache(int nRow);
    int GetHighestRow() const { return m_nHighestRow; }
    CDC* GetTempDC() { return m_tempDC.GetDC(); }
    CTempDC& GetTempDCObject() { return m_tempDC; }

    // ---- item manager
    int IMGetItemCount() override;
    long IMGetItemID(int nPos) override { return nPos; }
    int IMGetItemPos(long nID) override { return static_cast<int>(nID); }
    int IMInsertItem(int nPos, LPCWSTR pszText, long* pID) override;
    int IMDeleteItem(int nPos) override;
    void IMSetItemText(int nPos, int nColumn, LPCWSTR pszText) override;
    void IMGetItemText(int nPos, int nColumn, CxString& sText) override;
    void IMSetItemData(int nPos, int nColumn, DWORD dwData) override;
    DWORD IMGetItemData(int nPos, int nColumn) override;
    DWORD IMGetItemDrawStyle(int nPos, int nColumn) override;
    void IMSetItemImage(int nPos, int nColumn, int nImage) override {
        (void)nPos, (void)nColumn, (void)nImage;
    }
    int IMGetItemImage(int nPos, int nColumn) override {
        (void)nPos, (void)nColumn;
        return -1;
    }
    INPLACED* IMGetInplaceObjectRuntime(int nPos, int nIndex) override {
        (void)nPos, (void)nIndex;
        return nullptr;
    }
    int IMGetInplaceObjectRuntimeCount(int nPos) override {
        (void)nPos;
        return 0;
    }
    INPLACED* IMAddInplaceObjectRuntime(int nPos, LPCWSTR pszName, CRuntimeClass* pRuntime) override {
        (void)nPos, (void)pszName, (void)pRuntime;
        return nullptr;
    }
    int IMSelectItem(int nPos) override { return SelectItem(m_nCurColumn, nPos); }
    int IMSelectItemID(long nID) override { return IMSelectItem(static_cast<int>(nID)); }
    int IMGetSelectedItem() override { return m_nCurRow; }
    long IMGetSelectedID() override { return m_nCurRow; }
    void OnInplacedChidSetFocus(CxInplaceObject* pChild) override;
    void OnSelectionChanged(int nNewPos, int nOldPos) override;
    CWnd* IOGetWnd() override { return this; }

    // ---- state string: counts and texts archived and packed as text
    DX_RESULT SISSaveState(CxString& sOut) override;
    BOOL SISLoadState(LPCWSTR pszText) override;

    // ---- drawing and geometry
    void OnDrawCtrl(CxMemDC* pDC, CPaintDC* pPaintDC) override;
    void OnDrawNC(CxMemDC* pDC, CDC* pWindowDC) override;
    int OnCalcLeftAreaWidth() override;
    CRect GetItemRect(int nItem, int nColumn, GOR nPart) override;
    OFFSET_SIZE GetItemOffsetHeight(int nItem) override;
    int GetFirstVisibleItem() override;
    int CalcListScrollHeight() override;
    void UpdateRegions() override;
    int SetScrollPos(int nBar, int nPos, int bRedraw = TRUE) override;
    void OnReloadData() override;
    int GetTipText(CPoint point, CString& sText, CRect& rect) override;
    int GetBestColumnWidth(int nColumn) override;
    int GetMouseOver(CPoint point, int& nRow, int& nColumn);
    int EnsureVisible(int nRow, int nColumn);
    int EnsureVisible(CPoint pt) { return EnsureVisible(pt.y, pt.x); }
    int EnsureVisibleCol(int nColumn);
    COLORREF GetColor(DWORD nID) const;
    void SetFont(CDC* pDC, UINT nFontID);
    // The cell rectangle of a declared column.
    CRect GetCellRect(int nRow, int nColumn) { return GetItemRect(nRow, nColumn, gorItem); }
    // The column next to the current one on screen, to the left or the right; -1 when none.
    int GetNextCol(int nColumn, int bLeft);

    // ---- editing
    int EndEdit(int bCancel) { return OnCloseEdit(bCancel); }
    int SelectItem(int nColumn, int nRow);
    int SelectItem(CPoint pt) { return SelectItem(static_cast<int>(pt.x), static_cast<int>(pt.y)); }
    int SelectCell(int nRow, int nColumn) { return SelectItem(nColumn, nRow); }
    int MoveNext() override;
    int MoveNextCell();
    int NewRecord(int nColumn);
    void SetEnterMoveMode(ENTER_MOVE nMode) { m_nEnterMove = nMode; }
    ENTER_MOVE GetEnterMoveMode() const { return m_nEnterMove; }
    void ShowErrorTip(int nRow, int nColumn, LPCWSTR pszText, int bFocus);
    void ShowCellTip(int nRow, int nColumn, LPCWSTR pszText);
    int ShowRequiredAndFalse(int nRow, int nColumn);
    CxString SaveCellThrow(int nRow, int nColumn, LPCWSTR pszMessage = nullptr);
    DX_RESULT ExchangeCell(int nRow, int nColumn, CxString& sValue, int bSave);
    void CheckOnShowCreate(int nRow, int nColumn, CItemData* pCell);
    // Clears the current cell and starts editing (Backspace, Delete on one cell).
    void DelAndEdit();

    // ---- selection, clipboard, search and commands
    void ForSelected(ForSelectedCallback pCallback, void* pParam);
    static int OnClearItem(CGridCtrl* pGrid, int nRow, int nColumn, void* pParam);
    static int OnSetItemFont(CGridCtrl* pGrid, int nRow, int nColumn, void* pParam);
    static int OnSetItemBkColor(CGridCtrl* pGrid, int nRow, int nColumn, void* pParam);
    static int OnSetItemColor(CGridCtrl* pGrid, int nRow, int nColumn, void* pParam);
    static int OnPaste(CGridCtrl* pGrid, int nRow, int nColumn, void* pParam);
    static int OnCheckMultiSel(CGridCtrl* pGrid, int nRow, int nColumn, void* pParam);
    void RemoveSelection();
    int GetSelectedRectsCount() const { return static_cast<int>(m_selection.size()); }
    void GetSelectedRect(int nIndex, CRect& rect) const;
    // Adds a rectangle (left and top inclusive, right and bottom exclusive) and shows it.
    void AddSelectedRect(const CRect& rect);
    int IsItemSelected(int nRow, int nColumn) const;
    void Copy();
    void Paste();
    void PasteText(LPCWSTR pszText);
    void Cut();
    int SetClipboard(LPCWSTR pszText);
    void ClearItem(int nRow, int nColumn);
    void MergeSelection();
    // Commands 5578/5576 and 5574: a colour or a font chosen in the pickers, set on the selection.
    void ChangeSelectionColor(bool bBackground);
    void ChangeSelectionFont();
    void OpenSearchDialog();
    // The multi-line editor of the current cell.
    void OpenEditDialog();
    int ContinueSearch(LPCWSTR pszText, int nRow, int nColumn);
    LPCWSTR GetSearchString() const { return m_sSearch.GetString(); }
    void CancelClick();
    int GetTrackingMode() const { return m_nTracking; }

    void OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource) override;
    void OnCreateContextMenuAfter(CMenu* pMenu, int& bHasItems, CWnd* pSource) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void ProcessCommand(UINT nID) override;
    DWORD GetCoCommandState(UINT nID) override;
    // Whether the grid offers the command now.
    int IsCommandAvailable(UINT nID);

protected:
    friend class CItemData;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Tab moves between cells (the user's option) instead of leaving the grid.
    static int HookTab();
    void OnGridKeyDown(UINT nChar);
    void OnGridChar(UINT nChar);
    void OnEnterMove();
    // Escape from a window inside a combo cell whose drop-down is closed: the cell's editing ends
    // as Escape ends the default editor's; 0 when it is no such window.
    int CancelComboCellEdit(HWND hFrom);
    void OnGridLButtonDown(CPoint point);
    void OnGridLButtonUp(CPoint point);
    void OnGridMouseMove(CPoint point, UINT nFlags);
    void OnGridRButtonDown(CPoint point);
    void OnGridDblClk(CPoint point);
    void OnAutoScrollTimer();
    LRESULT OnHeaderNotify(NMHDR* pNMHDR);
    void BeginMark(int nMode, int nRow, int nColumn);
    void MarkTo(int nRow, int nColumn);
    void OnMouseMoveSelect(int nRow, int nColumn);
    void EndTracking();
    CRect GetMarkRect() const;
    void OnEndColSize(int nColumn);

    // The cell's stored value shown in its in-place object again.
    void ShowCellInObject(int nRow, int nColumn, CItemData* pCell, CxInplaceObject* pObject);
    // Leaving a cell: the pre step decides, the post step finishes.
    int OnPreCellKillFocus(int nRow, int nColumn, CItemData* pCell);
    void OnPostCellKillFocus(int nRow, int nColumn, CItemData* pCell);
    void OnSendEndEditNotify();
    LRESULT SendGridNotify(UINT nCode, int nRow, int nColumn, CItemData* pCell, int* pRetry = nullptr);
    void DestroyEditor();
    void DropLeftEditor();
    static UINT DropEditorMessage();
    void ForgetLookup() { m_nLookupRow = -1; }
    int DeclaredToVisible(int nColumn);
    int VisibleToDeclared(int nVisible);
    void RemoveObjectFromMap(CxInplaceObject* pObject) { m_objects.erase(pObject); }
    void EraseRowsFrom(int nCount);
    // Repaints the row and the column of a cell, with the frame around it.
    void InvalidateCross(int nRow, int nColumn);
    // Whether a move from the old cell needs no more than its two crosses repainted: the selection
    // is unchanged, or holds only the old or the current cell before and after.
    bool SameSelection(const std::vector<CRect>& previous, int nOldRow, int nOldColumn) const;

    using CellRow = std::vector<std::unique_ptr<CItemData>>;
    int m_bSelChanging = 0;
    int m_nCurColumn = 0;
    int m_nCurRow = -1;
    int m_nHighestRow = 0;
    int m_nFixedCount = -1;
    int m_bLoading = 0;
    HCURSOR m_hCursor = nullptr;
    ENTER_MOVE m_nEnterMove = emByOption;
    int m_nTracking = 0;
    int m_nAnchorRow = -1;
    int m_nAnchorColumn = -1;
    LONGLONG m_nMouseCell = -1;
    std::unique_ptr<CNumberReformater> m_pNumberReformater;
    std::unordered_map<int, CellRow> m_items;
    UINT m_nFontInDC = static_cast<UINT>(-1);
    CTempDC m_tempDC{this};
    std::unordered_map<int, std::unique_ptr<CItemDataBase>> m_lines;
    std::vector<std::unique_ptr<CItemDataBase>> m_columns;
    int m_nLookupRow = -1;
    int m_nLookupColumn = -1;
    CItemData* m_pLookup = nullptr;
    std::vector<OFFSET_SIZE> m_offsets;
    int m_nOffsetsValid = -1;
    CFlatEdit* m_pEditor = nullptr; // owned
    int m_bEditMode = 0;
    int m_nHeaderRepaint = 0;
    std::unordered_map<int, int> m_heights;
    int m_nTipRow = -1;
    int m_nTipColumn = -1;
    int m_nLastEditRow = -1;
    int m_nLastEditColumn = -1;
    DWORD m_dwExStyle = 0;
    std::vector<CRect> m_selection;
    int m_bCancelClick = 0;
    CString m_sSearch;
    std::unordered_map<CxInplaceObject*, IODATA> m_objects;
    int m_bBatch = 0;
    int m_bGridReadOnly = 0;
    int m_nSizingRow = -1;
    int m_nSizingColumn = -1;
    int m_bClosing = 0;
    // An editor closed while the focus was leaving it for another window: destroying it then would
    // leave the focus nowhere, so it goes once the focus has arrived.
    CFlatEdit* m_pLeftEditor = nullptr; // owned
    int m_bFocusLeaving = 0;
};

using CItemData = CGridCtrl::CItemData;
using CItemDataBase = CGridCtrl::CItemDataBase;
