#include "pelmarlib/core/Tips.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/html/CPPToolTip.h"

#include <algorithm>
#include <vector>

namespace {

// The width at which tip texts wrap.
constexpr int kTipTextWidth = 300;

LPCWSTR Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

bool Exists(CWnd* pWnd) {
    return pWnd != nullptr && pWnd->m_hWnd != nullptr && ::IsWindow(pWnd->m_hWnd);
}

CPoint TipPoint(CWnd* pControl, CPoint* pPoint) {
    if (pPoint != nullptr)
        return *pPoint;
    CRect r;
    pControl->GetWindowRect(&r);
    return r.TopLeft();
}

bool IsVisibleChild(HWND hWnd) {
    return (::GetWindowLong(hWnd, GWL_STYLE) & (WS_CHILD | WS_VISIBLE)) == (WS_CHILD | WS_VISIBLE);
}

// A page: a dialog placed as a child inside a form or another dialog.
bool IsPage(HWND hWnd) {
    if (!IsVisibleChild(hWnd))
        return false;
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    return pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CDialog));
}

// The controls beside the pages the control sits in: the visible siblings of each page, but for the
// frames (a tab control) holding it.
std::vector<CRect> ControlsBesideGroup(HWND hControl) {
    std::vector<CRect> rects;
    for (HWND hGroup = ::GetParent(hControl); hGroup != nullptr && IsPage(hGroup);
         hGroup = ::GetParent(hGroup)) {
        CRect group;
        ::GetWindowRect(hGroup, &group);
        for (HWND h = ::GetWindow(hGroup, GW_HWNDFIRST); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
            CRect r;
            ::GetWindowRect(h, &r);
            CRect both;
            if (h == hGroup || !IsVisibleChild(h) || r.IsRectEmpty() ||
                (both.UnionRect(&r, &group) && both == r))
                continue;
            rects.push_back(r);
        }
    }
    return rects;
}

// A tip at a control on a page opens above it, else below it, else beside it, whichever first covers
// none of the controls beside the page (so it stays off the buttons that switch the page); a control
// directly on its form keeps the tip above its corner.
PPTOOLTIP_INFO PlaceAtControl(CPPToolTip* pToolTip, CWnd* pControl, PPTOOLTIP_INFO ti, POINT& at) {
    const std::vector<CRect> beside = ControlsBesideGroup(pControl->m_hWnd);
    if (beside.empty())
        return ti;
    CRect r;
    pControl->GetWindowRect(&r);
    const struct {
        POINT pt;
        DWORD dwDirection;
    } places[] = {{{r.left, r.top}, PPTOOLTIP_BOTTOMEDGE_LEFT},
                  {{r.left, r.bottom}, PPTOOLTIP_TOPEDGE_LEFT},
                  {{r.right, r.top}, PPTOOLTIP_LEFTEDGE_TOP}};
    for (const auto& place : places) {
        PPTOOLTIP_INFO candidate = ti;
        candidate.nMask |= PPTOOLTIP_MASK_DIRECTION;
        candidate.nDirection = place.dwDirection;
        const CRect tip(pToolTip->GetHelpTooltipRect(place.pt, candidate));
        CRect both;
        if (std::none_of(beside.begin(), beside.end(),
                         [&](const CRect& c) { return both.IntersectRect(&tip, &c); })) {
            at = place.pt;
            return candidate;
        }
    }
    return ti;
}

void ShowAt(CPPToolTip* pToolTip, CWnd* pControl, LPCWSTR pszText, CPoint* pPoint) {
    CPoint pt = TipPoint(pControl, pPoint);
    pToolTip->SetMaxTipWidth(kTipTextWidth);
    PPTOOLTIP_INFO ti;
    ti.sTooltip = PrepareToolTipText(pszText, FALSE);
    POINT at{pt.x, pt.y};
    if (pPoint == nullptr)
        ti = PlaceAtControl(pToolTip, pControl, ti, at);
    pToolTip->ShowHelpTooltip(&at, ti);
}

} // namespace

CPPToolTip* FindFormToolTip(CWnd* pControl) {
    if (!Exists(pControl))
        return nullptr;
    HWND hParent = ::GetParent(pControl->m_hWnd);
    if (hParent == nullptr)
        return nullptr;
    for (CCoWnd* co = CoWndOf(CWnd::FromHandle(hParent)); co != nullptr; co = co->GetCoParent()) {
        if (co->IsCoWndStyle(kCoWndStyleTips)) {
            auto* ex = static_cast<CCoWndEx*>(co->GetBaseClass(idCoWndEx, nullptr));
            return ex != nullptr ? ex->GetToolTip() : nullptr;
        }
    }
    return nullptr;
}

void SetCtrlFocus(CWnd* pControl) {
    if (!Exists(pControl))
        return;
    if (CCoWnd* co = CoWndOf(pControl))
        co->CoActivateWindow(nullptr);
    else
        pControl->SetFocus();
}

void ShowErrorTip(CPPToolTip* pToolTip, CWnd* pControl, LPCWSTR pszFormat, LPCWSTR pszText, CPoint* pPoint) {
    if (pToolTip == nullptr || !Exists(pControl))
        return;
    SetCtrlFocus(pControl);
    CString name(pszText);
    name.Trim();
    if (!name.IsEmpty() && name[name.GetLength() - 1] == u':')
        name.Delete(name.GetLength() - 1);
    // The format comes from the caller; a specifier that does not fit the text is printed as text.
    // A name filling the caller's format is text; a bare "%s" passes the caller's own message.
    const bool bBare = pszFormat == nullptr || CString(pszFormat) == u"%s";
    if (!bBare && !name.IsEmpty())
        name = SafeHTML(name, SAFEHTML_KEEPSPACE);
    CString message;
    message.Format(pszFormat != nullptr ? pszFormat : u"%s", name.GetString());
    CString tip(Translate(u"Ошибка", u"ShowErrorTip"));
    tip += u'\n';
    tip += message;
    ShowAt(pToolTip, pControl, tip, pPoint);
}

void ShowErrorTip(CWnd* pControl, LPCWSTR pszFormat, LPCWSTR pszText, CPoint* pPoint) {
    if (CPPToolTip* tip = FindFormToolTip(pControl))
        ShowErrorTip(tip, pControl, pszFormat, pszText, pPoint);
}

void ShowTip(CWnd* pControl, LPCWSTR pszText, CPoint* pPoint) {
    if (CPPToolTip* tip = FindFormToolTip(pControl))
        ShowAt(tip, pControl, pszText, pPoint);
}

void ShowRequiredTip(CWnd* pControl, LPCWSTR pszFieldTitle) {
    SetCtrlFocus(pControl);
    CxString text(Translate(u"Обязательное поле <b>'{field}'</b> не заполнено или содержит ошибочное "
                            u"значение.\nПроверьте его значение и попробуйте сохранить данные еще раз.",
                            u"msgGen_obyazatel_n_577060158"));
    // The title is the form's text, not markup.
    const CString title(pszFieldTitle != nullptr ? pszFieldTitle : u"");
    text.ReplaceEx(u"{field}", title.IsEmpty() ? title : SafeHTML(title, SAFEHTML_KEEPSPACE));
    // The message goes in as the text, so a '%' in the title stays as it is.
    ShowErrorTip(pControl, u"%s", text.GetString(), nullptr);
}

void DXFail(CDataExchange* pDX, CWnd* pControl, LPCWSTR pszMessage) {
    SetCtrlFocus(pControl);
    ShowErrorTip(pControl, u"%s", pszMessage, nullptr);
    pDX->Fail();
}
