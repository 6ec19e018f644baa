// The error collection of the application object: operations add their failures here and return a
// failure value; the collected text is shown later as one balloon.

#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/NumberFormat.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/html/CPPToolTip.h"
#include "platform/afx/CView.h"
#include "platform/afx/CWinApp.h"

namespace {

// Longer collections take no further messages; the check comes before appending, so the text may
// end somewhat past it.
constexpr int kMaxCollectedLength = 1024;

class AppLock {
public:
    explicit AppLock(CPelmarApp& app) : m_app(app) { m_app.Lock(); }
    ~AppLock() { m_app.Unlock(); }
    AppLock(const AppLock&) = delete;
    AppLock& operator=(const AppLock&) = delete;

private:
    CPelmarApp& m_app;
};

bool IsLiveWindow(const CWnd* pWnd) {
    return pWnd != nullptr && pWnd->m_hWnd != nullptr && ::IsWindow(pWnd->m_hWnd);
}

// The centre of the window's screen rectangle.
CPoint CentreOf(const CWnd* pWnd) {
    CRect r;
    pWnd->GetWindowRect(&r);
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

} // namespace

CString CPelmarApp::AddErrorMessage(LPCWSTR pszText, DWORD dwSysError) {
    AppLock hold(*this);
    CString message(pszText);
    if (dwSysError != 0) {
        CString line;
        line.Format(TranslateString(u"\tКод ошибки: <b>%d</b>\n\t%s", u"CPelmarApp::AddErrorMessage", TRUE),
                    dwSysError, SysErrorToString(dwSysError).GetString());
        message += u'\n';
        message += line;
    }
    if (!m_errorCrcs.insert(CalcCrc(message.GetString(), 0xFFFFFFFFu)).second)
        return message;
    if (m_pErrors->GetLength() <= kMaxCollectedLength)
        m_pErrors->AppendField(message.GetString(), u"\n");
    return message;
}

BOOL CPelmarApp::HasErrors() {
    AppLock hold(*this);
    return m_pErrors->IsEmpty() ? FALSE : TRUE;
}

CString CPelmarApp::GetErrorMessage(BOOL bClear) {
    AppLock hold(*this);
    CString text(m_pErrors->GetString());
    if (bClear)
        ClearErrors();
    return text;
}

void CPelmarApp::ClearErrors() {
    AppLock hold(*this);
    // A fresh buffer of the initial capacity: one long collection does not keep its memory.
    m_pErrors = std::make_unique<CAccStringT>();
    m_errorCrcs.clear();
}

void CPelmarApp::ShowErrorIfHas(CCoWnd* pForm, CWnd* pControl, LPCTSTR pszTitle) {
    if (!HasErrors())
        return;
    CWnd* pWnd = pForm != nullptr ? pForm->GetWnd() : AfxGetMainWnd();
    if (!IsLiveWindow(pWnd))
        return;
    // A dialog or form view points at its OK button: from below its bottom edge, the balloon
    // hanging down, so it covers neither that button nor the buttons and fields beside and above it.
    bool bBelow = false;
    if (pWnd->IsKindOf(RUNTIME_CLASS(CxDialog)) || pWnd->IsKindOf(RUNTIME_CLASS(CFormView))) {
        pControl = pWnd->GetDlgItem(IDOK);
        bBelow = IsLiveWindow(pControl);
    }
    if (pControl == nullptr)
        pControl = CWnd::GetFocus();
    CPoint pt;
    if (bBelow) {
        CRect r;
        pControl->GetWindowRect(&r);
        pt = CPoint((r.left + r.right) / 2, r.bottom);
    } else if (IsLiveWindow(pControl)) {
        pt = CentreOf(pControl);
    } else {
        CRect r;
        pWnd->GetWindowRect(&r);
        pt = CPoint(r.left + 5, r.top);
    }
    // Before the main window exists (the login and what it asks) the form holds the balloon, and
    // the balloon goes with it.
    CPPToolTip* pTip = GetToolTip();
    if (!IsLiveWindow(pTip) && pForm != nullptr)
        pTip->Create(pWnd, TRUE);
    // The text is taken only when there is a balloon to show it in, so nothing collected is lost.
    if (!IsLiveWindow(pTip))
        return;
    if (!bBelow) {
        ShowErrorTip(pWnd, GetErrorMessage(TRUE), &pt, pszTitle);
        return;
    }
    CString tip(pszTitle != nullptr ? pszTitle
                                    : TranslateString(u"Ошибка", u"CPelmarApp::ShowErrorTip", TRUE));
    tip += u'\n';
    tip += GetErrorMessage(TRUE);
    PPTOOLTIP_INFO ti;
    ti.sTooltip = PrepareToolTipText(tip, FALSE);
    ti.nMask = PPTOOLTIP_MASK_DIRECTION;
    ti.nDirection = PPTOOLTIP_TOPEDGE_LEFT;
    POINT at{pt.x, pt.y};
    pTip->ShowHelpTooltip(&at, ti);
}

void CPelmarApp::ShowErrorTip(CWnd* pWnd, LPCTSTR pszText, CPoint* pPoint, LPCTSTR pszTitle) {
    if (pPoint == nullptr && !IsLiveWindow(pWnd))
        return;
    const CPoint pt = pPoint != nullptr ? *pPoint : CentreOf(pWnd);
    CString tip(pszTitle != nullptr ? pszTitle
                                    : TranslateString(u"Ошибка", u"CPelmarApp::ShowErrorTip", TRUE));
    tip += u'\n';
    tip += pszText;
    ShowHelpTip(PrepareToolTipText(tip, FALSE), pt);
}

void CPelmarApp::ShowInfoTip(CWnd* pWnd, LPCTSTR pszText) {
    if (!IsLiveWindow(pWnd))
        return;
    ShowHelpTip(PrepareToolTipText(pszText, FALSE), CentreOf(pWnd));
}

CPPToolTip* CPelmarApp::GetToolTip() {
    if (!m_pToolTip)
        m_pToolTip.reset(new CPPToolTip);
    // The main window may come later than the first request, or be made anew.
    if (!IsLiveWindow(m_pToolTip.get()))
        m_pToolTip->Create(AfxGetMainWnd(), TRUE);
    return m_pToolTip.get();
}

BOOL CPelmarApp::RelayToolTipEvent(MSG* pMsg) {
    return m_pToolTip ? m_pToolTip->RelayEvent(pMsg) : FALSE;
}

BOOL CPelmarApp::ShowHelpTip(const CString& sText, POINT pt) {
    CPPToolTip* pTip = GetToolTip();
    if (!IsLiveWindow(pTip))
        return FALSE;
    pTip->ShowHelpTooltip(&pt, sText.GetString(), nullptr);
    return TRUE;
}

void CPelmarApp::ToolTipDeleter::operator()(CPPToolTip* p) const {
    delete p;
}
