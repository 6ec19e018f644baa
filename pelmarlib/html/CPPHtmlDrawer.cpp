#include "pelmarlib/html/CPPHtmlDrawer.h"

namespace {

LOGFONT CurrentFont(HDC hDC) {
    LOGFONT lf{};
    HGDIOBJ hFont = ::GetCurrentObject(hDC, OBJ_FONT);
    if (hFont == nullptr || ::GetObject(hFont, sizeof(lf), &lf) == 0)
        ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    return lf;
}

} // namespace

void CPPHtmlDrawer::PrepareOutput(HDC hDC, LPCWSTR pszHtml, SIZE* pSize) {
    m_font = CurrentFont(hDC);
    const tipmarkup::Fonts fonts(m_font);
    const std::u16string_view text =
        pszHtml != nullptr ? std::u16string_view(pszHtml) : std::u16string_view();
    m_layout = tipmarkup::Measure(hDC, tipmarkup::Parse(text, ::GetTextColor(hDC)), m_nMaxWidth, fonts);
    if (pSize != nullptr)
        *pSize = m_layout.size;
}

void CPPHtmlDrawer::DrawPreparedOutput(HDC hDC, const RECT* pRect, CDC* pPaintDC) {
    (void)pPaintDC;
    if (pRect == nullptr)
        return;
    const tipmarkup::Fonts fonts(m_font);
    const int nSaved = ::SaveDC(hDC);
    ::IntersectClipRect(hDC, pRect->left, pRect->top, pRect->right, pRect->bottom);
    ::SetBkMode(hDC, TRANSPARENT);
    tipmarkup::Draw(hDC, m_layout, POINT{pRect->left, pRect->top}, fonts);
    ::RestoreDC(hDC, nSaved);
}
