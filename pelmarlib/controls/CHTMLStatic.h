#pragma once
// A library static whose window text is HTML of the system's dialect, drawn by the HTML drawer over
// the control's width. A text taller than the control scrolls with a vertical bar (unless scrolling
// is disabled); it never scrolls sideways. It paints on erasing, as the plain static does.

#include <memory>

#include "pelmarlib/controls/CxStatic.h"

class CPPHtmlDrawer;

constexpr UINT idHTMLStatic = 20958;

class CHTMLStatic : public CxStatic {
    DECLARE_DYNAMIC(CHTMLStatic)
public:
    CHTMLStatic();
    ~CHTMLStatic() override;

    // 20958 the HTML static; other ids as the plain static.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // Bit 1 keeps the vertical, bit 2 the horizontal scroll bar away.
    void DisableScroll(int nFlags);
    int GetDisabledScroll() const { return m_nNoScroll; }
    // A transparent static leaves the parent's background under its text; otherwise it fills with
    // the colour id (a CDrawer id, 0x40000 the form colour).
    void SetTransparent(int bTransparent, DWORD nColorID);
    // The height the text takes at the control's width (nItem -1: the whole text).
    int GetItemHeight(int nItem);
    int GetScrollOffset() const { return m_nScrollY; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PaintHtml(HDC hDC);
    // Prepares the drawer for the current text, width and font; the size goes to *pSize.
    void Prepare(HDC hDC, SIZE* pSize);
    // Shows the vertical bar while the text is taller than the control, and keeps the offset in range.
    void UpdateScroll();
    void ScrollTo(int nOffset);

    std::unique_ptr<CPPHtmlDrawer> m_drawer;
    int m_nNoScroll = 0;
    int m_nScrollY = 0;
    int m_bUpdatingScroll = 0;
    int m_bTransparent = 0;
    DWORD m_nColorID = 0x40000;
};
