#pragma once
// The combo for a set of flags: its drop-down is a list of check boxes, one per item of a bit-mask
// enumeration; the edit part shows the texts of the ticked items separated by "; " and the saved
// value is the bitwise OR of their values in decimal. The value lives only in the edit part's text:
// the drop-down takes its checks from the text each time it opens.

#include "pelmarlib/controls/CxComboBase.h"
#include "pelmarlib/html/CHTMLListCtrl.h"

class CEnum;
class CComboChecksCtrl;

// The drop-down: the HTML list with check boxes, one row per enumeration item.
class CComboChecksCtrlList : public CHTMLListCtrl, public CxComboBase_List {
    DECLARE_DYNAMIC(CComboChecksCtrlList)
public:
    explicit CComboChecksCtrlList(CComboChecksCtrl* pCombo = nullptr) : m_pCombo(pCombo) {}

    CString GetStringByID(long nID, LPCWSTR pszUnused) override;
    // Below the combo, 100 pixels taller; filled with the enumeration's items.
    int CreateControl(CxComboBase* pCombo, CRect rcComboScreen) override;
    void DestroyControl() override;
    CCoWnd* GetCtrlCoWnd() override { return this; }
    void OnExtMouseWheel(short nDelta) override { (void)nDelta; }
    int MoveNext() override { return 0; }
    int MovePrev() override { return 0; }
    // The selected row's position, -1 when none.
    long GetSelectedID() override { return GetSelectedItem(); }
    int Select(long nID) override {
        (void)nID;
        return 0;
    }
    int Select(LPCWSTR pszText, int nFlag) override {
        (void)pszText;
        (void)nFlag;
        return 0;
    }
    void AddFilter(CxSQLFilter* pFilter, UINT nFlags) override {
        (void)pFilter;
        (void)nFlags;
    }
    // A row with a check box; the id becomes its data word. The parent is ignored.
    int AddItem(LPCWSTR pszText, long nID, long nParent) override;
    // Space goes to the list, which toggles the selected row's check.
    int ProcessKey(UINT nKey, int bKeyUp) override;

    void OnCheck(int nPos) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CComboChecksCtrl* m_pCombo; // not owned
};

class CComboChecksCtrl : public CxComboBase {
    DECLARE_DYNCREATE(CComboChecksCtrl)
public:
    CComboChecksCtrl() = default;

    // ---- virtual operations after the base's, in slot order
    virtual int UpdateOrderArray() { return 0; }
    virtual CCoWnd* SISGetCoWnd() { return this; }

    // Not owned; nothing is reloaded (the drop-down is filled each time it opens).
    void SetEnum(CEnum* pEnum) { m_nMode = reinterpret_cast<INT_PTR>(pEnum); }
    CEnum* GetEnum() const { return reinterpret_cast<CEnum*>(m_nMode); }
    // The edit part's text from the ticked rows, in row order.
    void OnCheck();

    void ShowList(int bByTyping) override;
    // Ids mean nothing here: every path that selects by id leaves the text alone.
    int Select(long nID) override {
        (void)nID;
        return -1;
    }
    // While the drop-down is open, selects the first row that begins with the text.
    int Select(LPCWSTR pszText, int nFlag) override;
    // A selection window's id chooses nothing either.
    void OnSelect(LONG nID, LPCWSTR pszText) override {
        (void)nID;
        (void)pszText;
    }
    long GetRowID(int* pNotFound) override {
        (void)pNotFound;
        return -1;
    }
    // 1 a mask, 2 empty (0), 4 a text that names no item (the state text is left alone).
    DX_RESULT SISSaveState(CxString& sValue) override;
    BOOL SISLoadState(LPCWSTR pszText) override;
    // The blank of the Space that ticked a row is not typed into the text.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // 19150 the check-list combo; the rest goes to the base.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    CComboChecksCtrlList* GetCheckList() { return dynamic_cast<CComboChecksCtrlList*>(m_pList); }
};

// An edit part with the check list's own keys: Space ticks the selected row and steps to the next,
// the typed text moves the selection to a row that begins with it.
class CComboChecksCtrlEdit : public CxComboBase_Edit {
    DECLARE_DYNAMIC(CComboChecksCtrlEdit)
public:
    explicit CComboChecksCtrlEdit(CComboChecksCtrl* pCombo) : CxComboBase_Edit(pCombo), m_pChecks(pCombo) {}

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    BOOL OnChecksKey(UINT message, WPARAM wParam, LPARAM lParam);

    CComboChecksCtrl* m_pChecks; // not owned
};
