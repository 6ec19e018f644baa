/*
 * Swaps a group of form controls for one HTML block and back. PreSubclassWindow collects the
 * windows the header covers into a map, and Show works on that map: it fills the template with the
 * controls' values and hides them, or restores the visibility it recorded in the map.
 */
#include "pelmarlib/controls/CxDocHeader.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Escaping.h"

IMPLEMENT_DYNAMIC(CxDocHeader, CxStatic)

CxDocHeader::CxDocHeader() = default;

CxDocHeader::~CxDocHeader() = default;

void CxDocHeader::OnPreSetText(CxString&) {}

void CxDocHeader::RecalcItemRect(CRect& rect) {
    // The top stays put and the header grows or shrinks downwards.
    rect.bottom = rect.top + GetMinHeight();
}

// The result is untyped, so each branch first casts to the exact part asked for; a caller must
// cast back to that same type.
void* CxDocHeader::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idDocHeader || nID == idHTMLStatic)
        return this;
    if (void* p = CxStatic::GetBaseClass(nID, pszName))
        return p;
    if (nID == idFloatCtrlEX)
        return static_cast<CFloatCtrlEX*>(this);
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(static_cast<CCoWnd*>(this));
    return nullptr;
}

BOOL CxDocHeader::DX(CDataExchange* pDX, UINT nIDC, UINT nTemplateID) {
    if (pDX == nullptr || pDX->m_bSaveAndValidate)
        return 0;
    m_template.LoadTemplate(nTemplateID);
    return DDX(pDX, nIDC, *this);
}

BOOL CxDocHeader::LoadTemplate(UINT nTemplateID) {
    return m_template.LoadTemplate(nTemplateID) ? TRUE : FALSE;
}

void CxDocHeader::PreSubclassWindow() {
    // A template header is re-created in its own class; the windows it covers are the same.
    m_insideWindows.RemoveAll();
    // Show handles just the windows found at this point; the map is not extended later.
    GetInsideWindows(m_hWnd, m_insideWindows, 0, 1, 0);
    CHTMLStatic::PreSubclassWindow();
}

void CxDocHeader::Show(BOOL bShow) {
    const int nShow = bShow ? SW_SHOW : SW_HIDE;
    if (m_hWnd != nullptr)
        ShowWindow(nShow);
    // The visibility to give back is taken once, when the summary replaces the controls; a second
    // Show(TRUE) would read them all as hidden, a Show(FALSE) before any would hide them all.
    const bool bTakeOver = bShow && !m_bShowing;
    const bool bGiveBack = !bShow && m_bShowing;
    // Read afresh on each call, so the placeholders are there again and a repeated Show(TRUE)
    // picks up the current values.
    CxString sText = bShow ? m_template.GetTemplate(u"BODY", u"") : CxString();
    for (POSITION pos = m_insideWindows.GetStartPosition(); pos != nullptr;) {
        HWND h = nullptr;
        char bWasVisible = 0;
        m_insideWindows.GetNextAssoc(pos, h, bWasVisible);
        // A control destroyed since the map was filled is skipped.
        if (!::IsWindow(h))
            continue;
        if (bShow) {
            if (bTakeOver) {
                char visible = ::IsWindowVisible(h) ? 1 : 0;
                // The key already exists, so this changes its value without disturbing the walk
                // over the map.
                m_insideWindows.SetAt(h, visible);
            }
            CCoWnd* co = g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(CWnd::FromHandle(h)) : nullptr;
            LPCWSTR pszName = co != nullptr ? co->GetCoWndName() : nullptr;
            // A control without a name puts nothing into the text but is still hidden below.
            if (pszName != nullptr && *pszName != 0) {
                CString sValue;
                co->GetCoWndValue(sValue);
                CString sField;
                // The doubled percent signs yield single ones: the name Total gives %Total%.
                sField.Format(u"%%%s%%", pszName);
                // A typed value is text, never markup of the header.
                sText.Replace(sField, SafeHTMLAttribute(sValue));
            }
            ::ShowWindow(h, SW_HIDE);
        } else if (bGiveBack) {
            ::ShowWindow(h, bWasVisible ? SW_SHOW : SW_HIDE);
        }
    }
    m_bShowing = bShow ? 1 : 0;
    if (bShow) {
        // The hook runs after all replacements and even without a window, so it sees the finished
        // text.
        OnPreSetText(sText);
        if (m_hWnd != nullptr)
            SetWindowText(sText);
    }
    if (m_hWnd != nullptr)
        ShowWindow(nShow);
}
