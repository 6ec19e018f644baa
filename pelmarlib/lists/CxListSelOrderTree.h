#pragma once
// The tree variant of the selection-order list: the offered items form a tree (items name their
// parent, group headings cannot be chosen), the user ticks them and moves them into the chosen
// items, a flat ordered list that is itself a tree with check boxes. The offered tree always keeps
// every offered item. The choice leaves only as XML id items or the cfgCxListSelOrder element: the
// form's saving leaves the item array as it was.

#include "pelmarlib/lists/CxListSelOrder.h"
#include "pelmarlib/lists/CxTreeCtrl.h"

#include <vector>

class CxListSelOrderTree : public CxDialogControl {
    DECLARE_DYNAMIC(CxListSelOrderTree)
public:
    explicit CxListSelOrderTree(CWnd* pParent = nullptr);
    ~CxListSelOrderTree() override;

    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;
    UINT GetResourceID() override { return IDD_LISTSELORDERTREE; }

    // Remembers the array and binds the control to the placeholder; saving writes nothing back.
    BOOL DX(CDataExchange* pDX, UINT nIDC, CxListSelOrderArray* pItems);
    void SetListArray(CxListSelOrderArray* pItems);
    // The chosen items in order (separators included), each with chosen 1.
    void GetSelectedArray(CxListSelOrderArray& out);
    BOOL HasSelected();
    void SetFlags(UINT nFlags);
    UINT GetFlags() const { return m_nFlags; }

    int SaveToXMLIDArray(CxXMLIDArray& ids);
    int LoadFromXMLIDArray(const CxXMLIDArray& ids);
    int SaveToObject(cfgCxListSelOrder& cfg);
    // Refills the trees and chooses the saved ids in their order.
    int LoadFromObject(cfgCxListSelOrder& cfg);
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName = nullptr);
    int ParseXML(LPCTSTR pszText);

    CxTreeCtrl& GetFreeTree() { return m_free; }
    CxTreeCtrl& GetChosenTree() { return m_chosen; }

    void AddSelected();
    void RemoveSelected();
    void AddAll();
    void RemoveAll();
    void MoveTop();
    void MoveUpOne();
    void MoveDownOne();
    void MoveBottom();
    void AddSeparator();
    void Duplicate();

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFloatingInit(UINT nFlag) override;

    void FillTrees();
    // One item from a tree to the other by the choosing rules.
    void MoveItem(CxTreeCtrl& source, CxTreeCtrl& target, HTREEITEM hItem);
    // The ticked chosen items, as one block in their order, after the place.
    void MoveTo(HTREEITEM hAfter);
    void UpdateButtons();
    void ChooseSaved(const CArray<int, int>& ids);

private:
    bool HasWindow() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }
    bool TreesExist() const { return m_free.m_hWnd != nullptr && m_chosen.m_hWnd != nullptr; }
    HTREEITEM Append(CxTreeCtrl& tree, LPCWSTR pszText, UINT nID, HTREEITEM hParent = TVI_ROOT,
                     HTREEITEM hAfter = TVI_LAST);
    std::vector<HTREEITEM> Ticked(CxTreeCtrl& tree);
    HTREEITEM FirstTicked(CxTreeCtrl& tree);
    UINT IDOf(CxTreeCtrl& tree, HTREEITEM h) const;
    void SetTreesRedraw(BOOL bRedraw);
    void AfterChange();
    static bool In(const CMap<int, int, int, int>& set, UINT nID);

    CxTreeCtrl m_free;
    CxTreeCtrl m_chosen;
    CMap<int, int, int, int> m_chosenIDs;
    CMap<int, int, HTREEITEM, HTREEITEM> m_placed;
    CMap<int, int, int, int> m_notChoosable;
    CxListSelOrderArray* m_pItems = nullptr; // the form's
    UINT m_nFlags = 0;
};
