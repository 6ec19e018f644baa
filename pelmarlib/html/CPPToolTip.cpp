#include "pelmarlib/html/CPPToolTip.h"

struct CPPToolTip::Impl {
    int nMaxWidth = 0;
    CString sShown;
};

CPPToolTip::CPPToolTip() : m_pImpl(new Impl) {}
CPPToolTip::~CPPToolTip() { delete m_pImpl; }
BOOL CPPToolTip::Create(CWnd* pParentWnd, BOOL) { return pParentWnd != nullptr; }
void CPPToolTip::ShowHelpTooltip(POINT*, LPCWSTR pszText, HICON) { m_pImpl->sShown = pszText; }
void CPPToolTip::ShowHelpTooltip(CWnd*, LPCWSTR pszText, HICON) { m_pImpl->sShown = pszText; }
void CPPToolTip::HideTooltip() { m_pImpl->sShown.Empty(); }
void CPPToolTip::SetMaxTipWidth(int nWidth) { m_pImpl->nMaxWidth = nWidth; }
int CPPToolTip::GetMaxTipWidth() const { return m_pImpl->nMaxWidth; }
void CPPToolTip::AddTool(CWnd*, LPCWSTR, const RECT*, DWORD) {}
void CPPToolTip::RemoveTool(CWnd*) {}
BOOL CPPToolTip::RelayEvent(MSG*) { return FALSE; }
CString CPPToolTip::GetShownText() const { return m_pImpl->sShown; }
BOOL CPPToolTip::IsShown() const { return !m_pImpl->sShown.IsEmpty(); }
CString PrepareToolTipText(LPCWSTR pszText, BOOL) { return pszText; }
