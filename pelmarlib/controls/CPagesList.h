#pragma once
// The steps of a wizard down the side of its dialog: one row per page title under a blank header
// row, the current page in bold on a light background, pages that cannot be entered yet in grey.
// Clicks and cursor keys move between the enterable pages; every move is first offered to the
// parent (WM_XCOMMAND code 1, the page in lParam; 0 refuses), which then hears of the change through
// WM_COMMAND with code 1. Page i is row i + 1; the rows keep their records in the item data.
// CParametersContainer beside it keeps named text parameters.

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/afx/controls/CListBox.h"

class CPagesList : public CListBox, public CCoWnd {
    DECLARE_DYNAMIC(CPagesList)
public:
    CPagesList();
    ~CPagesList() override;

    // 19230 the list, 19151 the co-window, 19147 the CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // The new page's index; the first non-empty title brings the header row in front of it.
    int AddPage(LPCWSTR pszTitle);
    void SetPageState(int nPage, int nState);
    // 0 for a page that is not there.
    int GetPageState(int nPage) const;
    int GetPageCount() const { return GetCount() - 1; }
    int GetCurPage() const { return m_nCurPage; }
    // The list box's answer to selecting the page's row; 0 when the parent refused the change.
    int SetCurPage(int nPage);

    int GetTextHeight() const { return m_nTextHeight; }

    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) override;

protected:
    void PreSubclassWindow() override;

    BOOL OnEraseBkgnd(CDC* pDC);
    // The list box paints its empty parts with this brush.
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);

    DECLARE_MESSAGE_MAP()

private:
    struct Page {
        CString sTitle;
        int nState;
    };
    Page* PageAt(int nRow) const;
    // The nearest enterable page from nFrom stepping by nStep; -1 when none.
    int FindEnterable(int nFrom, int nStep) const;

    COLORREF m_crBack;
    COLORREF m_crCurBack;
    COLORREF m_crText;
    COLORREF m_crCurText;
    COLORREF m_crGrayText;
    HBRUSH m_hBackBrush = nullptr;
    int m_nTextHeight = 0;
    int m_nCurPage = -1;
    int m_bRedirecting = 0;
    int m_nChanging = 0;
};

// Named text parameters.
class CParametersContainer {
public:
    CParametersContainer() : m_map(10) {}
    virtual ~CParametersContainer() = default;

    // The text stays the map's own until the parameter changes.
    LPCWSTR GetParameter(LPCWSTR pszName, LPCWSTR pszDefault);
    long GetParameterLong(LPCWSTR pszName, long nDefault);

    CMapStringToString m_map;
};
