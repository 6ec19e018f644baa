/*
 * Walks the direct children of one window and carries state to the control with the same id in
 * another: the check state for buttons, item checks for trees through an installed callback, then
 * the window text for these and other controls. Children without a counterpart in the target are
 * passed over. The callback is a plain global that cloning reads at each tree, so it has to be
 * installed beforehand; the running window number is atomic and starts at 1.
 */
#include "pelmarlib/html/ReportClone.h"

#include "platform/win/WinApi.h"

#include <atomic>

namespace {

TreeCheckCopier g_treeCopier = nullptr;
std::atomic<int> g_nNextWindow{1};

// The standard button class reports itself as "Button", so case is ignored to match "BUTTON".
bool IsClass(HWND hWnd, const char16_t* name) {
    TCHAR buffer[64] = {};
    ::GetClassName(hWnd, buffer, 64);
    return CString(buffer).CompareNoCase(name) == 0;
}

} // namespace

void SetReportTreeCheckCopier(TreeCheckCopier copier) {
    g_treeCopier = copier;
}

void CloneReportWindow(CWnd* pSource, CWnd* pTarget) {
    if (pSource == nullptr || pTarget == nullptr || pSource->m_hWnd == nullptr || pTarget->m_hWnd == nullptr)
        return;
    for (HWND h = ::GetWindow(pSource->m_hWnd, GW_CHILD); h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT)) {
        const int nID = ::GetDlgCtrlID(h);
        // Labels share one id and hold no parameter: each copy keeps its own text.
        if (nID == 0 || nID == 0xFFFF || nID == -1)
            continue;
        HWND hTarget = ::GetDlgItem(pTarget->m_hWnd, nID);
        if (hTarget == nullptr)
            continue;
        if (IsClass(h, u"BUTTON"))
            ::SendMessage(hTarget, BM_SETCHECK, ::SendMessage(h, BM_GETCHECK, 0, 0), 0);
        else if (IsClass(h, u"SysTreeView32") && g_treeCopier != nullptr)
            g_treeCopier(CWnd::FromHandle(h), CWnd::FromHandle(hTarget));
        // The extra character is for the terminator, which GetWindowText counts in the buffer
        // size.
        const int nLength = ::GetWindowTextLength(h);
        std::u16string text(static_cast<size_t>(nLength) + 1, u'\0');
        ::GetWindowText(h, text.data(), nLength + 1);
        ::SetWindowText(hTarget, text.c_str());
    }
}

CString NextReportWindowString() {
    CString s;
    s.Format(u"%d", g_nNextWindow.fetch_add(1));
    return s;
}
