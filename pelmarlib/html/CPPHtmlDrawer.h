#pragma once
// The renderer of short HTML texts in controls (header captions, a list's wait message): the text is
// laid out once for a DC with PrepareOutput and drawn with DrawPreparedOutput. It reads the markup
// subset of the tips (TipMarkup.h), in the DC's current font and text colour; hyperlinks and
// embedded controls are not read yet.

#include "pelmarlib/html/TipMarkup.h"
#include "platform/base/string/CString.h"
#include "platform/win/WinApi.h"

class CDC;
class CWnd;

class CPPHtmlDrawer {
public:
    CPPHtmlDrawer() = default;

    void SetWindow(CWnd* pWnd) { m_pWnd = pWnd; }
    // 0: lines are never wrapped.
    void SetMaxWidth(int nWidth) { m_nMaxWidth = nWidth; }
    int GetMaxWidth() const { return m_nMaxWidth; }
    // Lays the text out for the DC; the size gets the width and height it needs.
    void PrepareOutput(HDC hDC, LPCWSTR pszHtml, SIZE* pSize);
    // Draws the prepared text at the rectangle's top-left corner, clipped to the rectangle.
    void DrawPreparedOutput(HDC hDC, const RECT* pRect, CDC* pPaintDC = nullptr);
    SIZE GetPreparedSize() const { return m_layout.size; }

private:
    CWnd* m_pWnd = nullptr;
    int m_nMaxWidth = 0;
    LOGFONT m_font{};
    tipmarkup::Layout m_layout;
};
