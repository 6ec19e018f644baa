// The date field's two pop-ups: the month calendar under the field and the menu of whole periods.

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDateTimeEditCtrl.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/win/WinApi.h"

namespace {

constexpr LPCWSTR kMenuKey = u"CDateTimeEditCtrl::OnCommand";

// Without an application object the label is shown untranslated.
CString TranslateLabel(LPCWSTR pszText) {
    return g_pThisAPP != nullptr ? CString(g_pThisAPP->TranslateString(pszText, kMenuKey, TRUE))
                                 : CString(pszText);
}

CxOleDateTime Day(int nYear, int nMonth, int nDay) {
    return CxOleDateTime(nYear, nMonth, nDay, 0, 0, 0);
}

bool IsButtonDown(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
           message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
}

bool IsButtonUp(UINT message) {
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

} // namespace

// ---- opening and closing

BOOL CDateTimeEditCtrl::CreateCalendar() {
    if (m_pCalendar != nullptr)
        return TRUE;
    m_pCalendar = new CDateTimeEditCtrlCalendarWnd(this);
    // A failed creation, also a -1 from OnCreatePopup, leaves m_pCalendar null, so the next call
    // tries again.
    if (!m_pCalendar->Create(this)) {
        delete m_pCalendar;
        m_pCalendar = nullptr;
        return TRUE;
    }
    CDateTimeEditCtrlMonthCalCtrl* pMonthCal = m_pCalendar->GetMonthCal();

    // Under the field, or above it when the work area ends first.
    CRect rcPopup;
    m_pCalendar->GetWindowRect(&rcPopup);
    CRect rcClient;
    GetClientRect(&rcClient);
    ClientToScreen(&rcClient);
    CRect rcEdit;
    m_pEdit->GetWindowRect(&rcEdit);
    CPoint pos(m_bRightAlign ? rcEdit.right - rcPopup.Width() : rcEdit.left, rcClient.bottom);
    const CRect rcWork(GetNearestMonitorRect(rcClient));
    // Take a field from 976 to 1000, a pop-up 180 high and a work area ending at 1040: 1180 is too
    // low, so y becomes 1000 - (24 + 180) = 796 and the pop-up ends at 976, the field's top.
    if (pos.y + rcPopup.Height() > rcWork.bottom) {
        CRect rcWindow;
        GetWindowRect(&rcWindow);
        pos.y -= rcWindow.Height() + rcPopup.Height();
    }
    if (pos.x < rcWork.left)
        pos.x = rcWork.left;
    m_pCalendar->SetWindowPos(nullptr, pos.x, pos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pCalendar->ShowWindow(SW_SHOWNOACTIVATE);

    if (pMonthCal != nullptr) {
        // Set before the selection, which has to lie in this range.
        pMonthCal->SetRange(m_pMin, m_pMax);
        // Kept for DestroyCalendar, which puts this text back when asked to restore.
        m_pEdit->GetWindowText(m_sSavedText);
        CxOleDateTime selection = CxOleDateTime::GetCurrentTime();
        CxOleDateTime typed;
        if (typed.ParseDateTime(m_sSavedText, VAR_DATEVALUEONLY))
            selection = typed;
        // A date outside the limits is moved to the nearest one: with a minimum of 1 March, a
        // typed 15 February selects 1 March.
        if (m_pMin != nullptr && selection < *m_pMin)
            selection = *m_pMin;
        else if (m_pMax != nullptr && selection > *m_pMax)
            selection = *m_pMax;
        if (selection.GetStatus() == COleDateTime::valid)
            pMonthCal->SetCurSel(
                COleDateTime(selection.GetYear(), selection.GetMonth(), selection.GetDay(), 0, 0, 0));
        if (m_hCalendarFont != nullptr && g_pThisAPP != nullptr)
            pMonthCal->SetFont(g_pThisAPP->GetFont(12), TRUE);
        // The index is passed on as the calendar's colour part; -1 marks a colour that was not
        // set.
        for (int i = 0; i < 6; ++i)
            if (m_colors[i] != static_cast<COLORREF>(-1))
                pMonthCal->SetColor(i, m_colors[i]);
    }
    if (CWnd* pParent = GetParent()) {
        NMHDR nm{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), DTN_DROPDOWN};
        pParent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
    }
    return TRUE;
}

BOOL CDateTimeEditCtrl::DestroyCalendar(BOOL bRestore) {
    if (m_pCalendar == nullptr)
        return FALSE;
    CDateTimeEditCtrlCalendarWnd* pCalendar = m_pCalendar;
    // Cleared before the window goes: messages sent while it is destroyed may lead back here, and
    // the second call must find nothing to destroy.
    m_pCalendar = nullptr;
    pCalendar->DestroyWindow();
    delete pCalendar;
    if (m_pEdit != nullptr && m_pEdit->m_hWnd != nullptr)
        m_pEdit->SetFocus();
    // Text first, then the change notice, so a parent that reads the field gets the restored text.
    if (bRestore) {
        if (m_pEdit != nullptr)
            m_pEdit->SetWindowText(m_sSavedText);
        SendDateTimeChange(m_sSavedText, TRUE);
    }
    if (CWnd* pParent = GetParent()) {
        NMHDR nm{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), DTN_CLOSEUP};
        pParent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
    }
    return TRUE;
}

// Reached by a posted message, so the calendar can ask to be closed from its own window procedure
// and be deleted after that has returned. wParam 1 restores the text, 0 keeps it.
LRESULT CDateTimeEditCtrl::OnDestroyCalendar(WPARAM wParam, LPARAM) {
    return DestroyCalendar(static_cast<BOOL>(wParam));
}

// ---- the pop-up

CDateTimeEditCtrl::CDateTimeEditCtrlCalendarWnd::~CDateTimeEditCtrlCalendarWnd() {
    // Destroying the window here also runs the override's release of the capture while m_pMonthCal
    // still exists; the object is deleted after that.
    if (m_hWnd != nullptr)
        DestroyWindow();
    delete m_pMonthCal;
}

BOOL CDateTimeEditCtrl::CDateTimeEditCtrlCalendarWnd::Create(CWnd* pOwner) {
    LPCWSTR cls = PelmarRegisterWndClass(u"CxDateEditCalendar", CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    // WS_EX_NOACTIVATE and the WM_MOUSEACTIVATE answer leave the activation with the form, so
    // typing still goes to the field. The 10 by 10 size is only a start; OnCreatePopup sets the
    // real one.
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, cls, nullptr, WS_POPUP | WS_CLIPSIBLINGS | WS_BORDER,
                    CRect(0, 0, 10, 10), pOwner, 0);
}

int CDateTimeEditCtrl::CDateTimeEditCtrlCalendarWnd::OnCreatePopup() {
    m_pMonthCal = new CDateTimeEditCtrlMonthCalCtrl();
    if (!m_pMonthCal->Create(WS_CHILD | m_dwCalendarStyle, CRect(0, 0, 10, 10), this, kDateEditCalendarID))
        return -1;
    // A handle, not a pointer, so the calendar can test with IsWindow that the field still exists
    // before it posts.
    m_pMonthCal->m_hOwner = m_pOwner->m_hWnd;
    m_pMonthCal->SizeMinReq(FALSE);
    CRect rcCal;
    m_pMonthCal->GetWindowRect(&rcCal);
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    CRect rcClient;
    GetClientRect(&rcClient);
    // Frame thickness is window minus client: 10 - 8 = 2 with a one-pixel border. A calendar 220
    // wide then gets a pop-up 222 wide, and nothing is cut off.
    const int nBorderX = rcWindow.Width() - rcClient.Width();
    const int nBorderY = rcWindow.Height() - rcClient.Height();
    SetWindowPos(&CWnd::wndTopMost, 0, 0, rcCal.Width() + nBorderX, rcCal.Height() + nBorderY,
                 SWP_NOMOVE | SWP_NOACTIVATE);
    m_pMonthCal->ShowWindow(SW_SHOW);
    // With the capture, presses outside the pop-up also reach the month calendar, which closes it.
    m_pMonthCal->SetCapture();
    return 0;
}

BOOL CDateTimeEditCtrl::CDateTimeEditCtrlCalendarWnd::DestroyWindow() {
    if (m_pMonthCal != nullptr && m_pMonthCal->m_hWnd != nullptr) {
        if (::GetCapture() == m_pMonthCal->m_hWnd)
            ::ReleaseCapture();
        m_pMonthCal->DestroyWindow();
    }
    return CWnd::DestroyWindow();
}

BOOL CDateTimeEditCtrl::CDateTimeEditCtrlCalendarWnd::OnNotify(WPARAM wParam, LPARAM lParam,
                                                               LRESULT* pResult) {
    const auto* pNMHDR = reinterpret_cast<const NMHDR*>(lParam);
    if (pNMHDR == nullptr)
        return FALSE;
    if (pNMHDR->code == MCN_GETDAYSTATE && pNMHDR->idFrom == kDateEditCalendarID) {
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    // MCN_SELECT is a date picked by the user, MCN_SELCHANGE a move of the selection, so the flag
    // tells the field which of the two it gets.
    if (pNMHDR->code == MCN_SELECT || pNMHDR->code == MCN_SELCHANGE) {
        const auto* pSel = reinterpret_cast<const NMSELCHANGE*>(lParam);
        m_pOwner->OnCalendarSelection(pSel->stSelStart, pNMHDR->code == MCN_SELECT);
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

LRESULT CDateTimeEditCtrl::CDateTimeEditCtrlCalendarWnd::WindowProc(UINT message, WPARAM wParam,
                                                                    LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        if (CWnd::WindowProc(message, wParam, lParam) == -1)
            return -1;
        return OnCreatePopup();
    case WM_ACTIVATEAPP:
        // Another application comes to the front: close and restore the text. Posted, since
        // closing deletes this object.
        if (!wParam)
            m_pOwner->PostMessage(WM_DATEEDIT_CLOSECALENDAR, 1, 0);
        break;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the month calendar's capture

LRESULT CDateTimeEditCtrl::CDateTimeEditCtrlMonthCalCtrl::WindowProc(UINT message, WPARAM wParam,
                                                                     LPARAM lParam) {
    if (IsButtonDown(message)) {
        // The press that closed a menu of the calendar goes to the control once without the
        // outside test. Adding 2 turns a button-down code into its double-click code, 0x201 into
        // 0x203.
        if (m_nPassButtonDown != 0 && (m_nPassButtonDown == message || m_nPassButtonDown + 2 == message)) {
            m_nPassButtonDown = 0;
            return CMonthCalCtrl::WindowProc(message, wParam, lParam);
        }
        CRect rc;
        GetClientRect(&rc);
        const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // A press outside closes the calendar and leaves the field's text as it now is.
        if (!rc.PtInRect(pt)) {
            ::ReleaseCapture();
            if (::IsWindow(m_hOwner))
                ::PostMessage(m_hOwner, WM_DATEEDIT_CLOSECALENDAR, 0, 0);
            return 0;
        }
        return CMonthCalCtrl::WindowProc(message, wParam, lParam);
    }
    if (IsButtonUp(message)) {
        // The handle is read before the call, because handling the release may end with the
        // calendar closed and this object deleted. If the window is still there, it takes back the
        // capture, which the control may have given up.
        const HWND hWnd = m_hWnd;
        CMonthCalCtrl::WindowProc(message, wParam, lParam);
        if (::IsWindow(hWnd))
            ::SetCapture(hWnd);
        return 0;
    }
    // 0xFFFF with no menu handle means that the menu has closed. The menu took the capture, so it
    // is set again, or outside presses would no longer arrive.
    if (message == WM_MENUSELECT && HIWORD(wParam) == 0xFFFF && lParam == 0) {
        const LRESULT r = CMonthCalCtrl::WindowProc(message, wParam, lParam);
        SetCapture();
        // A button still held down is taken as the press that ended the menu and remembered for
        // the test above.
        if (::GetKeyState(VK_LBUTTON) < 0)
            m_nPassButtonDown = WM_LBUTTONDOWN;
        else if (::GetKeyState(VK_MBUTTON) < 0)
            m_nPassButtonDown = WM_MBUTTONDOWN;
        else if (::GetKeyState(VK_RBUTTON) < 0)
            m_nPassButtonDown = WM_RBUTTONDOWN;
        return r;
    }
    // A child of the calendar, such as its year edit, has gone and may have taken the capture with
    // it.
    if (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_DESTROY) {
        const LRESULT r = CMonthCalCtrl::WindowProc(message, wParam, lParam);
        SetCapture();
        return r;
    }
    return CMonthCalCtrl::WindowProc(message, wParam, lParam);
}

// ---- the period menu

CDateTimeEditCtrl_CMenu::~CDateTimeEditCtrl_CMenu() {
    // DestroyMenu also destroys submenus still attached, so the entries that wrap them are dropped
    // first.
    m_items.RemoveAll();
    DestroyMenu();
}

void CDateTimeEditCtrl_CMenu::AddItem(CMenu& menu, const CString& sLabel, const CxOleDateTime& start,
                                      const CxOleDateTime& end) {
    CString sText;
    sText.Format(u"%s\t(%s- %s)", sLabel.GetString(),
                 start.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT).GetString(),
                 end.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT).GetString());
    const UINT nID = m_nNextID++;
    auto* pItem = m_items.AddElement(nID, 0);
    if (pItem != nullptr) {
        pItem->value.start = start;
        pItem->value.end = end;
    }
    menu.AppendMenu(MF_STRING, nID, sText);
}

// The submenu is kept in m_items, not in a local, since a CMenu destroys its menu when it goes.
// The returned reference is valid only as long as the entry is.
CMenu& CDateTimeEditCtrl_CMenu::AddSubMenu(CMenu& menu, const CString& sLabel) {
    auto* pItem = m_items.AddElement(m_nNextID, 0);
    pItem->value.subMenu.CreatePopupMenu();
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(pItem->value.subMenu.GetSafeHmenu()), sLabel);
    return pItem->value.subMenu;
}

void CDateTimeEditCtrl_CMenu::Build(const COleDateTime& today, BOOL bWithPartner) {
    CreatePopupMenu();
    // Leaves the menu empty, which RunPeriodMenu tests by its item count.
    if (!bWithPartner)
        return;
    const int y = today.GetYear();
    const int q = GetKvartal(CxOleDateTime(today));
    AddItem(*this, TranslateLabel(u"За этот год"), Day(y, 1, 1), Day(y, 12, 31));
    CMenu& years = AddSubMenu(*this, TranslateLabel(u"Больше по годам"));
    // In 2024 this lists 2023, 2022, 2021 and 2020.
    for (int i = 1; i <= 4; ++i) {
        CString sYear;
        sYear.Format(u"%d", y - i);
        AddItem(years, sYear, Day(y - i, 1, 1), Day(y - i, 12, 31));
    }
    AppendMenu(MF_SEPARATOR);
    // Quarter q runs from month 3q - 2 to month 3q: q = 2 gives 1 April to 30 June.
    AddItem(*this, TranslateLabel(u"За этот квартал"), Day(y, 3 * q - 2, 1),
            Day(y, 3 * q, GetLastMonthDay(y, 3 * q)));
    CMenu& quarters = AddSubMenu(*this, TranslateLabel(u"Больше по кварталам"));
    // In the first quarter the previous one is the fourth of last year: from 2024, 1 October to 31
    // December 2023. In the third it is the second of the same year.
    const int p = q == 1 ? 4 : q - 1;
    const int z = q == 1 ? y - 1 : y;
    AddItem(quarters, TranslateLabel(u"Предыдущий квартал"), Day(z, 3 * p - 2, 1),
            Day(z, 3 * p, GetLastMonthDay(z, 3 * p)));
    quarters.AppendMenu(MF_SEPARATOR);
    for (int n = 1; n <= 4; ++n) {
        CString sLabel;
        if (g_pThisAPP != nullptr) {
            sLabel = g_pThisAPP->TranslateStringEx(u"{nomer}-й квартал", kMenuKey);
        } else {
            sLabel = u"{nomer}-й квартал";
        }
        CString sNumber;
        sNumber.Format(u"%d", n);
        // The number goes in after the translation, so a translated text can place {nomer} where
        // it needs.
        sLabel.Replace(u"{nomer}", sNumber);
        AddItem(quarters, sLabel, Day(y, 3 * n - 2, 1), Day(y, 3 * n, GetLastMonthDay(y, 3 * n)));
    }
}

const CDateTimeEditCtrl_CMenu::ODA* CDateTimeEditCtrl_CMenu::Find(UINT nID) {
    auto* pItem = m_items.FindStruct(nID);
    return pItem != nullptr ? &pItem->value : nullptr;
}

void CDateTimeEditCtrl::RunPeriodMenu() {
    const COleDateTime today = COleDateTime::GetCurrentTime();
    // 0 and -1 both mean that there is no partner field.
    const BOOL bPartner = m_nPartnerID != 0 && m_nPartnerID != static_cast<UINT>(-1);
    CDateTimeEditCtrl_CMenu menu;
    menu.Build(today, bPartner);
    CWnd* pAnchor = m_pPeriodButton != nullptr && m_pPeriodButton->m_hWnd != nullptr
                        ? static_cast<CWnd*>(m_pPeriodButton)
                        : static_cast<CWnd*>(this);
    // Without a partner nothing can be chosen, so no empty pop-up is shown.
    if (menu.GetMenuItemCount() <= 0)
        return;
    const UINT nChosen = XTrackPopupMenu(&menu, pAnchor, xtpmReturnOnly | xtpmNoUpdate);
    // Points into menu, which lives until the function ends; a dismissed menu returns 0.
    const CDateTimeEditCtrl_CMenu::ODA* pPeriod = nChosen != 0 ? menu.Find(nChosen) : nullptr;
    if (pPeriod == nullptr)
        return;
    CDateTimeEditCtrl* pPartner = nullptr;
    // The id may belong to another kind of control; the cast then gives null and this field alone
    // takes the start date.
    if (bPartner && GetParent() != nullptr)
        pPartner = dynamic_cast<CDateTimeEditCtrl*>(GetParent()->GetDlgItem(static_cast<int>(m_nPartnerID)));
    if (pPartner != nullptr) {
        // The partner is the start field and this one the end: for the second quarter, 1 April
        // goes there and 30 June here.
        pPartner->SetDate(pPeriod->start, 0);
        SetDate(pPeriod->end, 0);
    } else {
        SetDate(pPeriod->start, 0);
    }
}
