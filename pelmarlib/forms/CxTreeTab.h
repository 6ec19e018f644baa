#pragma once
// A tab control in the shape of a tree: each item stands for a page (a co-window form), and selecting
// an item shows its page on a placeholder control of the same dialog and hides the previous one.
// Pages are given ready or as classes created on their first selection. The parent and the page
// being left are asked before every change and may refuse it; the parent hears after it. Commands go
// to the selected page; the tree tab joins its form's apply protocol.

#include "pelmarlib/forms/CCoForm.h"
#include "pelmarlib/lists/CxTreeCtrl.h"
#include "platform/afx/collections/CMap.h"
#include "platform/afx/controls/CStatic.h"

class CDataExchange;
class CxTreeTab;

constexpr UINT idTreeTab = 19158;

// Notification codes of the tree tab (WM_NOTIFY with an NMTREETAB).
enum : UINT {
    ttnSelChanging = 1, // to the parent, before; non-zero refuses
    ttnSelChanged = 2,  // to the parent, after
    ttnPageShow = 5,    // to the page being shown, after it is placed
    ttnPageLeave = 6,   // to the page being left, before; non-zero refuses
};

struct NMTREETAB {
    NMHDR hdr;
    HTREEITEM hOld;
    HTREEITEM hNew;
};

// The placeholder: it tells its tree tab when it changes size.
class CxTreeTabPlace : public CStatic {
public:
    CxTreeTab* m_pOwner = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CxTreeTab : public CxTreeCtrl, public CCoForm {
    DECLARE_DYNAMIC(CxTreeTab)
public:
    // Flag: a change creates and places the new page but shows, hides and tells no page.
    static constexpr int kNoShow = 0x80;

    struct TAB_WINDOWS {
        CCoWnd* pCoWnd = nullptr;
        CWnd* pWnd = nullptr;
        int bOwns = 0;
        CRuntimeClass* pClass = nullptr;
        CString sTitle;
        DWORD dwData = 0;
    };

    CxTreeTab();
    ~CxTreeTab() override;

    // Binds the tree; loading also joins the form's co-window and, the first time, hides and binds the
    // placeholder. 1 loading, 0 saving.
    int DX(CDataExchange* pDX, UINT nTreeID, UINT nPlaceID);
    void SetPlace(UINT nPlaceID);

    HTREEITEM InsertItem(LPCWSTR pszTitle, CRuntimeClass* pPageClass, UINT nData = 0,
                         HTREEITEM hParent = TVI_ROOT, HTREEITEM hAfter = TVI_LAST);
    HTREEITEM InsertItem(LPCWSTR pszTitle, CCoWnd* pPage, int bOwns, UINT nData = 0,
                         HTREEITEM hParent = TVI_ROOT, HTREEITEM hAfter = TVI_LAST);
    void SelectItem(HTREEITEM hItem);
    void UpdateClientArea();
    // Item null: the selected item.
    CCoWnd* GetTab(HTREEITEM hItem = nullptr);
    HTREEITEM FindTab(CCoWnd* pPage);
    CCoWnd* GetParentItem(CCoWnd* pPage);
    void UpdateTitle(CCoWnd* pPage);
    LRESULT SendNotify(CWnd* pTarget, UINT nCode, HTREEITEM hOld, HTREEITEM hNew);

    TAB_WINDOWS* GetRecord(HTREEITEM hItem);
    HWND GetPlace() const { return m_hPlace; }
    int m_nFlags = 0;

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    void OnDeleteTreeItemData(HTREEITEM hItem) override;
    CCoWnd* CanProcessCommand(UINT nID) override;
    void CoActivateWindow(CCoWnd* pChild) override;
    int CreateInplaceWindow(CCoWnd* pCoWnd, CWnd* pWnd) override;
    int StoreState() override { return 0; }
    int RestoreState() override { return 0; }
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    HTREEITEM InsertRecord(LPCWSTR pszTitle, TAB_WINDOWS* pRecord, HTREEITEM hParent, HTREEITEM hAfter);

    int m_bSelecting = 0;
    CMap<HTREEITEM, HTREEITEM, TAB_WINDOWS*, TAB_WINDOWS*> m_pages{10};
    CxTreeTabPlace m_place;
    HWND m_hPlace = nullptr;
};
