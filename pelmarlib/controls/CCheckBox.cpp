/*
 * Runs a group box together with an inner check box that stands in for its caption.
 * PreSubclassWindow creates the inner button, and from then on WindowProc passes check, font,
 * focus and enable messages to it. A click comes back as BN_CLICKED and ends in the virtual
 * OnCheckChange, the hook for derived classes.
 */
#include "pelmarlib/controls/CCheckBox.h"

#include "platform/afx/AfxGdi.h"

IMPLEMENT_DYNAMIC(CCheckBox, CxButton)

BEGIN_MESSAGE_MAP(CCheckBox, CxButton)
ON_BN_CLICKED(kCheckBoxCaptionID, &CCheckBox::OnCaptionClicked)
END_MESSAGE_MAP()

CCheckBox::CCheckBox() : m_ptCaption(9, 1) {}

CCheckBox::~CCheckBox() = default;

void CCheckBox::UpdateDependetWindows() {
    m_check.UpdateDependetWindows();
}

void CCheckBox::ExportDependetWindows(DependentWindowsMap& map, int bAppend, int bRecursive) {
    m_check.ExportDependetWindows(map, bAppend, bRecursive);
}

void CCheckBox::OnCheckChange() {}

void CCheckBox::PreSubclassWindow() {
    CxButton::PreSubclassWindow();
    CString sText;
    GetWindowText(sText);
    // The 5 by 5 size is only a start, (9,1) to (14,6) by default; FitCaption sets the real one at
    // the first paint.
    const CRect rc(m_ptCaption.x, m_ptCaption.y, m_ptCaption.x + 5, m_ptCaption.y + 5);
    if (m_check.m_hWnd == nullptr)
        m_check.Create(sText, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, rc, this, kCheckBoxCaptionID);
    if (m_check.m_hWnd != nullptr) {
        const LRESULT font = CxButton::WindowProc(WM_GETFONT, 0, 0);
        m_check.SendMessage(WM_SETFONT, static_cast<WPARAM>(font), TRUE);
        m_check.AddInsideWindows(m_hWnd, 0);
    }
    ModifyStyle(0, WS_TABSTOP);
    // This is a virtual call, so an override may run before the derived class has created its own
    // child windows.
    OnCheckChange();
}

LRESULT CCheckBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages also arrive before the inner button exists and while windows are being destroyed;
    // they then take the base path.
    const bool hasCheck = m_check.m_hWnd != nullptr && ::IsWindow(m_check.m_hWnd);
    switch (message) {
    case BM_GETCHECK:
    case BM_SETCHECK:
    case WM_SETFONT:
        if (hasCheck)
            return m_check.SendMessage(message, wParam, lParam);
        break;
    case WM_SETFOCUS:
        // The group box never keeps the focus.
        if (hasCheck) {
            m_check.SetFocus();
            return 1;
        }
        break;
    case WM_ENABLE:
        if (hasCheck)
            m_check.EnableWindow(wParam != 0 ? TRUE : FALSE);
        Invalidate(TRUE);
        break;
    case WM_PAINT: {
        const LRESULT result = CxButton::WindowProc(message, wParam, lParam);
        if (hasCheck)
            FitCaption();
        return result;
    }
    default:
        break;
    }
    return CxButton::WindowProc(message, wParam, lParam);
}

void CCheckBox::FitCaption() {
    CString sText;
    m_check.GetWindowText(sText);
    CWindowDC dc(this);
    const auto hFont = reinterpret_cast<HFONT>(CxButton::WindowProc(WM_GETFONT, 0, 0));
    HGDIOBJ hOld = hFont != nullptr ? ::SelectObject(dc.m_hDC, reinterpret_cast<HGDIOBJ>(hFont)) : nullptr;
    SIZE size{};
    ::GetTextExtentPoint32(dc.m_hDC, sText, sText.GetLength(), &size);
    if (hOld != nullptr)
        ::SelectObject(dc.m_hDC, hOld);
    CRect rc;
    m_check.GetWindowRect(&rc);
    // The extra two text heights leave room for the box mark: a text of 80 by 16 gives a button of
    // 112 by 16.
    const int cx = size.cx + 2 * size.cy;
    const int cy = size.cy;
    // Resizing repaints the group box; only a real change may do so.
    if (rc.Width() != cx || rc.Height() != cy)
        m_check.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CCheckBox::OnCaptionClicked() {
    // The automatic check box has already toggled when BN_CLICKED arrives, so OnCheckChange sees
    // the new state.
    SetModify(1, nullptr);
    OnCheckChange();
}
