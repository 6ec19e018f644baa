#pragma once
// The documents panel of the main frame: one tab per MDI child, above or below the MDI client.
// A click brings the tab's window to the top, a right click lists the other documents, a double
// click may close the document; the strip hides itself below its minimum number of tabs and is
// rebuilt when the settings change.

#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CImageList.h"
#include "platform/afx/controls/CTabCtrl.h"

class CFrameWnd;

// The strip's control id.
constexpr UINT kMDITabsId = 42;
// Commands of the context menu's documents.
constexpr UINT kMDITabsFirstCommand = 40000;

class CMDITabs : public CTabCtrl, public CCoWnd {
public:
    CMDITabs();
    ~CMDITabs() override;

    // Bit 1 (2) turns the icons on; the placement comes from the on-top member.
    BOOL Create(CFrameWnd* pFrame, DWORD dwStyle);
    using CTabCtrl::Create;
    void Update();
    void ReCreateMDITabs();
    // Holds only until the next update or layout pass recomputes it from "AutoHide".
    void SetMinViews(int nCount) { m_nMinViews = nCount; }

    HWND GetMDIClient() const { return m_hMDIClient; }
    int GetMinViews() const { return m_nMinViews; }
    int IsOnTop() const { return m_bTop; }
    int ShowsImages() const { return m_bImages; }
    CImageList& GetImages() { return m_images; }

    // The caption of a window text under the limit "MaxWidth".
    static CString ShortCaption(const CString& sText, UINT nMaxWidth);

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        return CCoWnd::GetBaseClass(nID, pszName);
    }

protected:
    void OnSelChange(NMHDR* pNMHDR, LRESULT* pResult);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    LRESULT OnSettingsChanged(WPARAM wParam, LPARAM lParam);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);

    // Brings the child to the top of the MDI client with the client's redrawing off.
    void BringToTop(HWND hChild);
    int FindTab(HWND hChild) const;
    HWND TabWindow(int nTab) const;

    HWND m_hMDIClient = nullptr;
    int m_nHeight = 0;
    int m_nWidth = 0;
    CImageList m_images;
    int m_nMinViews = 0;
    int m_bImages = 0;
    int m_bTop = 0;

    DECLARE_MESSAGE_MAP()
};
