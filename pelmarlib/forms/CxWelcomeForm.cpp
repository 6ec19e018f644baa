/*
 * Shows a start page with a list of links over a background picture, or over a plain colour when
 * there is none. The list is gathered as HTML in m_sLinks, so entries may be added before the
 * control exists; UpdateRecentControl passes the whole text on once it does. The background is
 * painted relative to the visible client area, which is why sizing and scrolling repaint
 * everything.
 */
#include "pelmarlib/forms/CxWelcomeForm.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/AfxWndMsg.h"
#include "platform/afx/CDocument.h"
#include "platform/kits/ximage/CxImageA.h"

IMPLEMENT_DYNAMIC(CxWelcomeForm, CxFormView)

namespace {
constexpr UINT kSeparatorPicture = 5550;
}

BEGIN_MESSAGE_MAP(CxWelcomeForm, CxFormView)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CxWelcomeForm::CxWelcomeForm(UINT nIDTemplate, UINT nBackgroundID, UINT nCornerID) : CxFormView(nIDTemplate) {
    LoadPictures(nBackgroundID, nCornerID);
}

CxWelcomeForm::CxWelcomeForm(LPCWSTR pszTemplateName, UINT nBackgroundID, UINT nCornerID)
    : CxFormView(pszTemplateName) {
    LoadPictures(nBackgroundID, nCornerID);
}

CxWelcomeForm::~CxWelcomeForm() = default;

void CxWelcomeForm::LoadPictures(UINT nBackgroundID, UINT nCornerID) {
    // A remote session draws the plain colour only; the corner picture needs the background. The
    // separator is a line, not a picture to spare, so it is there in either case.
    if (!IsTerminalServerSession()) {
        m_pBackground = CreateImageFromResource(nBackgroundID, CXIMAGE_FORMAT_JPG);
        if (m_pBackground != nullptr)
            m_pCorner = CreateImageFromResource(nCornerID, CXIMAGE_FORMAT_PNG);
    }
    m_wndSeparator.LoadImage(kSeparatorPicture, CXIMAGE_FORMAT_PNG);
}

void CxWelcomeForm::AddTitle(LPCWSTR pszText) {
    CString line;
    // The text is escaped before it enters the markup, so characters such as < show as text and do
    // not act as tags.
    line.Format(u"<br><b><u>%s</u></b><br>", SafeHTML(CString(pszText), 0).GetString());
    m_sLinks += line;
    UpdateRecentControl();
}

void CxWelcomeForm::AddRecentLink(LPCWSTR pszText, LPCWSTR pszLink) {
    m_sLinks += u"<br>" + HTMLLink(pszLink != nullptr ? pszLink : u"", u"- " + SafeHTML(CString(pszText), 0));
    UpdateRecentControl();
}

void CxWelcomeForm::AddRecentBR() {
    // Does not refresh the control: the break becomes visible with the next title or link, or in
    // OnInitialUpdate.
    m_sLinks += u"<br>";
}

void CxWelcomeForm::UpdateRecentControl() {
    if (m_wndLinks.m_hWnd == nullptr)
        return;
    m_wndLinks.SetWindowText(m_sLinks);
    // The separator is one pixel wide and 20 pixels taller than the measured links: a height of
    // 180 gives 200. SWP_NOMOVE keeps it where the template put it.
    if (m_wndSeparator.m_hWnd != nullptr)
        m_wndSeparator.SetWindowPos(nullptr, 0, 0, 1, m_wndLinks.GetItemHeight(-1) + 20,
                                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CxWelcomeForm::OnInitialUpdate() {
    CxFormView::OnInitialUpdate();
    m_wndLinks.SetTransparent(1, 0x40000);
    if (m_wndLinks.m_hWnd != nullptr)
        m_wndLinks.Invalidate();
    // Brings in the entries that were added while the link control had no window.
    UpdateRecentControl();
    if (CDocument* pDoc = GetDocument(); pDoc != nullptr && g_pThisAPP != nullptr) {
        CString title;
        // A translation has to keep the %s, which receives the application string.
        title.Format(g_pThisAPP->TranslateString(u"Добро пожаловать в %s", u"CxWelcomeForm::OnInitialUpdate"),
                     g_pThisAPP->GetAppString(4).GetString());
        pDoc->SetTitle(title);
    }
}

void CxWelcomeForm::OnSize(UINT nType, int cx, int cy) {
    CxFormView::OnSize(nType, cx, cy);
    // The background is drawn to the full client rectangle and the corner picture hangs on its
    // lower right edge, so a new size changes more than the uncovered strip.
    Invalidate(TRUE);
}

BOOL CxWelcomeForm::OnEraseBkgnd(CDC* pDC) {
    CRect rc;
    GetClientRect(&rc);
    if (m_pBackground == nullptr) {
        pDC->FillSolidRect(&rc, GetColor(0x40000));
        return TRUE;
    }
    m_pBackground->Draw(pDC->GetSafeHdc(), rc);
    if (m_pCorner != nullptr) {
        const int cx = static_cast<int>(m_pCorner->GetWidth());
        const int cy = static_cast<int>(m_pCorner->GetHeight());
        // Leaves a margin of 5 pixels: in a client area of 800 by 600, a picture of 120 by 90 lies
        // at (675,505)-(795,595).
        const CRect corner(rc.right - 5 - cx, rc.bottom - 5 - cy, rc.right - 5, rc.bottom - 5);
        m_pCorner->Draw(pDC->GetSafeHdc(), corner);
    }
    // TRUE tells Windows that the background is done, so it is not erased again.
    return TRUE;
}

void CxWelcomeForm::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CxFormView::OnVScroll(nSBCode, nPos, pScrollBar);
    // Scrolling shifts the pixels already drawn, but the background stays fixed to the client
    // area, so all of it is drawn anew.
    Invalidate(TRUE);
}

void CxWelcomeForm::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    CxFormView::OnHScroll(nSBCode, nPos, pScrollBar);
    Invalidate(TRUE);
}
