/*
 * Adds an icon, a tool tip and a drop-down menu to the library's button. A click comes back
 * reflected from the parent to OnExtClicked, which runs the normal click and then the menu, if
 * there is one; a chosen command goes to the parent as an ordinary click message. WindowProc feeds
 * mouse messages to the tool tip and paints the icon after the base class has drawn the button.
 */
#include "pelmarlib/controls/CExtButton.h"

#include "pelmarlib/core/PopupMenus.h"
#include "platform/afx/AfxGdi.h"
#include "platform/win/controls/ControlStyles.h"

IMPLEMENT_DYNAMIC(CExtButton, CxButton)

BEGIN_MESSAGE_MAP(CExtButton, CxButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, &CExtButton::OnExtClicked)
END_MESSAGE_MAP()

namespace {

constexpr UINT kButtonTypeMask = 0x0F;
constexpr int kIconSize = 16;
constexpr int kIconIndent = 4;

bool IsPushLike(UINT type) {
    // The button type is a number in the low four bits, not a set of flags. Values above
    // BS_OWNERDRAW are the split and command-link buttons; an owner-drawn button itself gets no
    // icon.
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON || type > BS_OWNERDRAW;
}

} // namespace

CExtButton::CExtButton() = default;

CExtButton::~CExtButton() = default;

BOOL CExtButton::SetIcon(UINT nIconID) {
    return SetIcon(nIconID, 0);
}

BOOL CExtButton::SetIcon(UINT nIconID, UINT nDisabledIconID) {
    BOOL bLoaded = FALSE;
    // Both old icons go first, so a failed load leaves the button without any. The disabled icon
    // is tried only once the normal one has loaded, and its own failure does not show in the
    // result.
    m_icon.DestroyIcon();
    m_disabledIcon.DestroyIcon();
    if (nIconID != 0)
        bLoaded = m_icon.LoadFromResource(nIconID, kIconSize, kIconSize);
    if (bLoaded && nDisabledIconID != 0)
        m_disabledIcon.LoadFromResource(nDisabledIconID, kIconSize, kIconSize);
    if (m_hWnd != nullptr)
        Invalidate();
    return bLoaded;
}

void CExtButton::SetTooltipText(LPCTSTR pszText) {
    m_sTooltip = pszText != nullptr ? pszText : u"";
    SyncTooltip();
}

void CExtButton::SyncTooltip() {
    if (m_hWnd == nullptr)
        return;
    if (m_sTooltip.IsEmpty()) {
        if (m_tip && m_tip->m_hWnd != nullptr && m_tip->GetToolCount() > 0)
            m_tip->DelTool(this);
        return;
    }
    if (!m_tip) {
        // Handed to m_tip only after Create succeeds. After a failure m_tip stays empty, and the
        // next mouse message tries again.
        auto tip = std::make_unique<CToolTipCtrl>();
        if (!tip->Create(this))
            return;
        m_tip = std::move(tip);
    }
    if (m_tip->GetToolCount() == 0)
        m_tip->AddTool(this, m_sTooltip);
    else
        m_tip->UpdateTipText(m_sTooltip, this);
    m_tip->Activate(TRUE);
}

BOOL CExtButton::SupportsCheck() const {
    if (m_hWnd == nullptr)
        return FALSE;
    switch (GetButtonStyle() & kButtonTypeMask) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return TRUE;
    default:
        return FALSE;
    }
}

void CExtButton::SetButtonMenu(CMenu* pMenu, int bOwns) {
    m_buttonMenu = pMenu;
    m_buttonMenu.m_bOwns = bOwns ? TRUE : FALSE;
}

void CExtButton::_DoClick() {
    if (SupportsCheck())
        SetModify(1, nullptr);
    CxButton::OnClicked();
}

bool CExtButton::_OnTrackPopup(bool bSelectAny) {
    (void)bSelectAny;
    CMenu* pMenu = m_buttonMenu.m_pObj;
    if (pMenu == nullptr || pMenu->m_hMenu == nullptr)
        return false;
    m_bTracking = TRUE;
    const UINT nCmd = XTrackPopupMenu(pMenu, this, xtpmReturnOnly | xtpmNoUpdate);
    if (nCmd != 0) {
        // The result is stored before the parent is told, so it is ready when the parent handles
        // the command. The notification code 0 is BN_CLICKED; m_bTracking lets the reflected
        // message pass on to the parent instead of opening the menu again.
        m_nMenuResult = OnTrackMenuCommand(nCmd);
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
    }
    m_bTracking = FALSE;
    return true;
}

BOOL CExtButton::OnExtClicked() {
    // The command sent for a menu choice comes back reflected: it belongs to the parent alone.
    if (m_bTracking)
        return FALSE;
    _DoClick();
    // A menu button's click is its menu: the parent hears of it only through a chosen command.
    return _OnTrackPopup(false) ? TRUE : FALSE;
}

LRESULT CExtButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && !m_sTooltip.IsEmpty()) {
        // A text given before the window existed gets its tool tip at the first mouse message.
        if (!m_tip)
            SyncTooltip();
        if (m_tip && m_tip->m_hWnd != nullptr) {
            MSG msg{};
            msg.hwnd = m_hWnd;
            msg.message = message;
            msg.wParam = wParam;
            msg.lParam = lParam;
            m_tip->RelayEvent(&msg);
        }
    }
    // The tip goes with its window. The text is kept, so a window created later gets a new tip.
    if (message == WM_DESTROY && m_tip) {
        if (m_tip->m_hWnd != nullptr)
            m_tip->DestroyWindow();
        m_tip.reset();
    }
    const LRESULT result = CxButton::WindowProc(message, wParam, lParam);
    // BM_SETSTATE and WM_ENABLE can make the button redraw itself outside WM_PAINT, which would
    // cover the icon. The handle is checked again because handling the message may have destroyed
    // the window.
    if ((message == WM_PAINT || message == BM_SETSTATE || message == WM_ENABLE) && m_hWnd != nullptr)
        PaintIcon();
    return result;
}

void CExtButton::PaintIcon() {
    if (!HasIcon() || !::IsWindowVisible(m_hWnd) || !IsPushLike(GetButtonStyle() & kButtonTypeMask))
        return;
    CRect rc;
    GetClientRect(&rc);
    CString text;
    GetWindowText(text);
    const int y = rc.top + (rc.Height() - kIconSize) / 2;
    // In a button of 80 x 24 the icon stands at y = 4, and at x = 4 beside a text or x = 32
    // without one.
    const int x = text.IsEmpty() ? rc.left + (rc.Width() - kIconSize) / 2 : rc.left + kIconIndent;
    const bool bDown = (GetState() & BST_PUSHED) != 0;
    const CRect place(x, y, x + kIconSize, y + kIconSize);
    CClientDC dc(this);
    if (!IsWindowEnabled())
        HasDisabledIcon() ? m_disabledIcon.DrawIcon(&dc, place, 0) : m_icon.DrawIcon(&dc, place, 3);
    else
        m_icon.DrawIcon(&dc, place, bDown ? 2 : 0);
}
