#pragma once
// The list that keeps its rows itself: an in-memory array of rows, each with one text and image per
// column that existed when it was inserted, data words grown on demand, and the in-place objects of
// its cells. Ids start at 314 and are never reused; finding a row by id goes through a hash index that
// appends keep valid and other changes drop, to be rebuilt in one pass at the next lookup.

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "pelmarlib/lists/CxListCtrlBase.h"

class CxListCtrl : public CxListCtrlBase {
    DECLARE_DYNCREATE(CxListCtrl)
public:
    struct ELEMENT {
        CString sText;
        int nImage = 0;
    };
    struct ITEM {
        long nID = 0;
        std::vector<ELEMENT> elements;
        std::vector<DWORD> data;
        std::vector<CxInplaceObject*> objects; // owned
        ~ITEM();
    };

    CxListCtrl();
    ~CxListCtrl() override;

    int IMGetItemCount() override;
    long IMGetItemID(int nPos) override;
    int IMGetItemPos(long nID) override;
    int IMInsertItem(int nPos, LPCWSTR pszText, long* pID) override;
    int IMDeleteItem(int nPos) override;
    void IMSetItemText(int nPos, int nColumn, LPCWSTR pszText) override;
    void IMGetItemText(int nPos, int nColumn, CxString& sText) override;
    void IMSetItemData(int nPos, int nColumn, DWORD dwData) override;
    DWORD IMGetItemData(int nPos, int nColumn) override;
    DWORD IMGetItemDrawStyle(int nPos, int nColumn) override;
    void IMSetItemImage(int nPos, int nColumn, int nImage) override;
    int IMGetItemImage(int nPos, int nColumn) override;
    INPLACED* IMGetInplaceObjectRuntime(int nPos, int nIndex) override;
    int IMGetInplaceObjectRuntimeCount(int nPos) override;
    INPLACED* IMAddInplaceObjectRuntime(int nPos, LPCWSTR pszName, CRuntimeClass* pRuntime) override;
    int IMSelectItem(int nPos) override;
    int IMSelectItemID(long nID) override;
    int IMGetSelectedItem() override;
    long IMGetSelectedID() override;

protected:
    // Derived lists may insert rows under ids of their own (the combo's drop-down list).
    ELEMENT* Element(int nPos, int nColumn);

    int32_t m_nLastID = 313;
    int m_nSelected = -1;
    std::unordered_map<long, int> m_index;
    std::map<long, std::vector<std::unique_ptr<INPLACED>>> m_registrations;
    std::vector<std::unique_ptr<ITEM>> m_items;
};
