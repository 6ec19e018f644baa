#include "pelmarlib/forms/CCoWndEx.h"

#include <algorithm>

CCoWndEx::~CCoWndEx() {
    if (m_toolTip.m_hWnd != nullptr && ::IsWindow(m_toolTip.m_hWnd))
        m_toolTip.DestroyWindow();
}

CPPToolTip* CCoWndEx::GetToolTip() {
    CWnd* form = GetWnd();
    // Made once per form window, even when making it gave no window.
    if (m_toolTip.m_hWnd == nullptr && form != nullptr && form->m_hWnd != nullptr &&
        m_hToolTipForm != form->m_hWnd) {
        m_hToolTipForm = form->m_hWnd;
        CRect client;
        form->GetClientRect(&client);
        const int width = std::max(client.Width(), 200);
        m_toolTip.Create(form);
        m_toolTip.SetMaxTipWidth(static_cast<int>(width / 1.5));
    }
    return &m_toolTip;
}

void* CCoWndEx::GetBaseClass(UINT nID, LPCWSTR pszName) {
    switch (nID) {
    case idCoWndEx:
        return this;
    case idCoWnd:
        return static_cast<CCoWnd*>(this);
    case idCoForm:
        return static_cast<CCoForm*>(this);
    default:
        return CBaseClass::GetBaseClass(nID, pszName);
    }
}
