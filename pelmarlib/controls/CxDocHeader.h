#pragma once
// The document header: an HTML static lying over a group of a form's controls that can show their
// values as one formatted block in their place. Its HTML is the "BODY" section of an HTML template;
// each "%name%" in it becomes the value of the control whose co-window is called name. Show(TRUE)
// fills the template, hides the controls inside the header's rectangle and shows the header;
// Show(FALSE) hides it and gives the controls back the visibility they had. In a form's floating
// layout the header is as tall as its filled HTML needs at its width.

#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/html/CHTMLTemplate.h"
#include "platform/afx/CDialog.h"

constexpr UINT idDocHeader = 19204;

class CxDocHeader : public CHTMLStatic, public CFloatCtrlEX {
    DECLARE_DYNAMIC(CxDocHeader)
public:
    CxDocHeader();
    ~CxDocHeader() override;

    // Called with the filled text just before it becomes the window text; a hook for derived headers.
    virtual void OnPreSetText(CxString& sText);

    // The layout gives the header the height its HTML needs at its width.
    void RecalcItemRect(CRect& rect) override;

    // 19204 and 20958 the header; then the static's ids; then 19154 the layout part and 19147 the
    // CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // From a form's data exchange: loads the template and binds the dialog item; 0 and nothing done
    // while the exchange saves.
    BOOL DX(CDataExchange* pDX, UINT nIDC, UINT nTemplateID);
    BOOL LoadTemplate(UINT nTemplateID);
    CHTMLTemplate& GetTemplate() { return m_template; }

    void Show(BOOL bShow);
    void Hide() { Show(FALSE); }
    // Whether the summary stands in the controls' place.
    int IsShowingSummary() const { return m_bShowing; }
    const InsideWindowsMap& GetInsideWindowsMap() const { return m_insideWindows; }

protected:
    void PreSubclassWindow() override;

private:
    InsideWindowsMap m_insideWindows{10};
    CHTMLTemplate m_template;
    int m_bShowing = 0;
};
