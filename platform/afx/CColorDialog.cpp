/*
 * Fills the picker's record from the constructor arguments, runs the picker modally and leaves the
 * choice in the members. PreModal finds the owner and may disable the top-level window above it,
 * so PostModal has to follow each run, also after a cancel.
 */
#include "platform/afx/CColorDialog.h"

IMPLEMENT_DYNAMIC(CColorDialog, CDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CDialog)

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) {
    m_pParentWnd = pParentWnd;
    for (COLORREF& c : m_custom)
        c = RGB(255, 255, 255);
    m_cc.lStructSize = sizeof(m_cc);
    m_cc.lpCustColors = m_custom;
    m_cc.Flags = dwFlags;
    // Zero is both the default argument and black; rgbResult is zero already, so the flag stays as
    // the caller gave it.
    if (clrInit != 0) {
        m_cc.rgbResult = clrInit;
        m_cc.Flags |= CC_RGBINIT;
    }
}

INT_PTR CColorDialog::DoModal() {
    m_cc.hwndOwner = PreModal();
    const BOOL ok = ::ChooseColorW(&m_cc);
    PostModal();
    return ok ? IDOK : IDCANCEL;
}

CFontDialog::CFontDialog(const LOGFONTW* lplfInitial, DWORD dwFlags, CDC* /*pdcPrinter*/, CWnd* pParentWnd) {
    m_pParentWnd = pParentWnd;
    m_cf.lStructSize = sizeof(m_cf);
    m_cf.lpLogFont = &m_lf;
    m_cf.Flags = dwFlags;
    if (lplfInitial != nullptr) {
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

INT_PTR CFontDialog::DoModal() {
    m_cf.hwndOwner = PreModal();
    // Set again before each run, so the choice lands in m_lf even if the public record was changed
    // in between.
    m_cf.lpLogFont = &m_lf;
    const BOOL ok = ::ChooseFontW(&m_cf);
    PostModal();
    return ok ? IDOK : IDCANCEL;
}

void CFontDialog::GetCurrentFont(LPLOGFONTW lplf) const {
    if (lplf != nullptr)
        *lplf = m_lf;
}
