#pragma once
// The library's tree: the framework tree painted by itself through a memory DC with the theme
// drawer's colours and PNG item pictures, a flat frame, native check boxes with a derived partial
// state or its own check boxes and radio buttons kept in item data, a deferred reload and the
// co-window's context menu.

#include <map>
#include <memory>
#include <unordered_map>

#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/core/CxPointer.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CImageList.h"
#include "platform/afx/controls/CTreeCtrl.h"

class CxImageA;

constexpr UINT WM_TREE_RELOAD = 32770;      // reload now; wParam: reload flags
constexpr UINT WM_TREE_CHECKCHANGE = 32776; // wParam the item, lParam the tree's control id
constexpr UINT_PTR kTreeReloadTimer = 5546;

class CxTreeCtrl : public CTreeCtrl, public virtual CCoWnd {
    DECLARE_DYNAMIC(CxTreeCtrl)
public:
    class CTreeCtrlData : public CxPointer {
    public:
        unsigned int m_nCheck : 2 = 0;
        // Bits 0 to 2: band level 1 to 7 of the row, 0 none.
        DWORD m_dwStyle = 0;
        // 0 no check box, negative a check box, positive a radio button of that group.
        int m_nKind = 0;
        CxObj<CxPointer*> m_pData;
    };

    CxTreeCtrl();
    ~CxTreeCtrl() override;

    // ---- virtual operations, in slot order
    virtual void OnReloadData();
    virtual void DeleteAllItems();
    // Depth-first pre-order over the whole tree, collapsed branches too; null starts at the first root.
    virtual HTREEITEM FlatGetNextItem(HTREEITEM hItem);
    virtual void OnCheckBox(HTREEITEM hItem, int nState);
    virtual void OnCheckUncheckItem(HTREEITEM hItem, int& nState);
    virtual void OnDeleteTreeItemData(HTREEITEM hItem);
    virtual CTreeCtrlData* OnCreateTreeItemData();

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    int CreateInplaceWindow(CCoWnd* pCoWnd, CWnd* pWnd) override;

    void EnableCheckBoxes(int bOwn, int bUnused = 0);
    void EnableTriState();
    void EnableImages() {}
    int GetCheck(HTREEITEM hItem);
    int SetCheck(HTREEITEM hItem, int nState);
    int GetCheckEx(HTREEITEM hItem);
    int SetCheckEx(HTREEITEM hItem, int nState);
    void ScanChild(HTREEITEM hItem);
    int HasChecked();
    HTREEITEM InsertItemEx(LPCWSTR pszText, int nKind, HTREEITEM hParent = TVI_ROOT,
                           HTREEITEM hAfter = TVI_LAST, DWORD dwStyle = 0);
    BOOL SelectItem(HTREEITEM hItem);
    int SelectItem(LPCWSTR pszText);
    void ExpandAll(UINT nCode);
    int SetItemPointerData(HTREEITEM hItem, CxPointer* pData);
    CxPointer* GetItemPointerData(HTREEITEM hItem);
    CTreeCtrlData* GetTreeItemData(HTREEITEM hItem, int bCreate);
    void InvalidateItem(HTREEITEM hItem);
    void PostReloadData(DWORD dwFlags, int nDelay);

    int m_bPopupFlag = 1;
    int m_bReloadLock = 0;
    DWORD m_dwReloadFlags = 0;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnPaintTree();
    void OnNcPaintFrame();
    void OnDoubleClick();
    CxImageA* Picture(int nID);

    int m_bScanGuard = 1;
    std::unique_ptr<CImageList> m_pStateImages;
    std::map<int, std::unique_ptr<CxImageA>> m_pictures;
    int m_bCheckChanged = 0;
    int m_bOwnCheckBoxes = 0;
    std::unordered_map<int, HTREEITEM> m_radioGroups;
    std::unordered_map<HTREEITEM, std::unique_ptr<CTreeCtrlData>> m_itemData;
};
