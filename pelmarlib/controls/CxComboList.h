#pragma once
// The data-bound combo: its value is one element of a list of (id, text) elements that it keeps
// itself, filled by code or from an enumeration. It shows them in a list or tree drop-down, maps the
// edit part's text to the element id, exchanges the id with a record field or a dialog variable and
// steps through the elements with the wheel and the first/previous/next/last commands. The value
// lives in the edit part's text; its id is found by the text each time.

#include <vector>

#include "pelmarlib/controls/CxComboBase.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/core/CxPointer.h"
#include "platform/afx/collections/CMap.h"

class CDataExchange;
class CDXX;
class CDXXExt;
class CEnum2;
class CxField;

// The combo's hash map with the block size chosen at construction.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMMap : public CMap<KEY, ARG_KEY, VALUE, ARG_VALUE> {
public:
    explicit CMMap(INT_PTR nBlockSize = 10) : CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>(nBlockSize) {}
};

// Commands of the page selector's record buttons.
constexpr UINT ID_COMBO_FIRST = 5627;
constexpr UINT ID_COMBO_PREV = 5625;
constexpr UINT ID_COMBO_NEXT = 5626;
constexpr UINT ID_COMBO_LAST = 5628;

class CxComboList : public CxComboBase {
    DECLARE_DYNCREATE(CxComboList)
public:
    using Names = CxMap<CString, int>;

    CxComboList();
    ~CxComboList() override;

    // ---- virtual operations after the base's, in slot order
    virtual void DX(CDataExchange* pDX, UINT nID, CEnum2* pEnum, DWORD dwFlags, LPCWSTR pszUnused);
    virtual void SetEnum(CEnum2* pEnum);
    // A drop-down that finished loading its rows marks the typed text.
    virtual void OnPopListReady();
    virtual CCoWnd* SISGetCoWnd() { return this; }
    // Fills the open drop-down.
    virtual void OnFillList();
    virtual LPCWSTR ID2String(int nID);
    // The id of the element with exactly the text, -1 when none has it.
    virtual int String2ID(LPCWSTR pszText);

    // ---- base operations
    int Select(long nID) override;
    int Select(LPCWSTR pszText, int nFlag) override;
    long GetRowID(int* pNotFound) override;
    void ShowList(int bByTyping) override;
    int SelectList(LPCWSTR pszText) override;
    void Reload() override;
    int OnEditMouseWheel(UINT nFlags, short nDelta, CPoint point) override;
    void OnSelect(LONG nID, LPCWSTR pszText) override;
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // ---- elements
    void AddElement(long nID, LPCWSTR pszText);
    // 0 when the id is present already; else the text made unique with the format ("%s (%d)").
    int AddElement(long nID, LPCWSTR pszText, LPCWSTR pszFormat);
    CString _SafeName(LPCWSTR pszText, LPCWSTR pszFormat);
    int RemoveElement(long nID, int bKeepLast);
    CString SetItemText(long nID, LPCWSTR pszText, LPCWSTR pszFormat, int bNoSelect);
    void Reset(int nHashSize);
    int GetItemCount() const { return static_cast<int>(m_order.size()); }
    long GetFirst();
    long GetLast();
    void SetItemPointerData(long nID, CxPointer* pData);
    CxPointer* GetItemPointerData(long nID);
    void SetCondition(LPCWSTR pszCondition) { (void)pszCondition; }

    // From now on the drop-down opens wide enough for its widest element (never narrower than set).
    void FitDropToElements() { m_bFitDrop = 1; }

    // ---- modes
    // 0 the list drop-down, 1 the tree drop-down.
    void SetPopupMode(int nMode) { m_nMode = nMode; }
    int GetPopupMode() const { return static_cast<int>(m_nMode); }
    void DisablePopup() { m_edit.DisablePopup(); }
    void EnablePopup() { m_edit.EnablePopup(); }
    // Insertion order from now on, for good.
    void DisableSort() { m_bSortDisabled = 1; }
    CEnum2* GetEnum() const { return m_pEnum; }

    // ---- value
    int _Select(long nID, int bQuiet);
    void OnFirst();
    void OnLast();
    void OnNext();
    void OnPrev();

    // ---- binding to a record
    CDXXExt* DX(CDXX& dx, UINT nID, const CxField* pField, CEnum2* pEnum, DWORD dwFlags);
    CDXXExt* DX(CDXX& dx, UINT nID, LPCWSTR pszField, CEnum2* pEnum, DWORD dwFlags);
    CDXXExt* DX(CDXX& dx, const CxField* pField, DWORD dwFlags);
    CDXXExt* DX(CDXX& dx, LPCWSTR pszField, DWORD dwFlags);

    // The ids in the combo's order: text order, or insertion order with sorting disabled.
    std::vector<long> GetOrderedIDs();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Message 32776: the id the user clicked in the drop-down.
    LRESULT OnSelectMessage(long nID);
    int WidestElementWidth();
    void OnSetTooltip(long nID);

    CEnum2* m_pEnum = nullptr; // not owned
    Names m_names;
    CMap<int, int, CString, LPCWSTR> m_ids{10};
    std::vector<Names::ELSTR*> m_order;
    CxObj<CMMap<int, int, int, int>*> m_pParents;
    int m_bSortDisabled = 0;
    int m_bFitDrop = 0;
    CxObjMap<long, CxPointer*> m_pointers;
    CString m_sLookup;
};
