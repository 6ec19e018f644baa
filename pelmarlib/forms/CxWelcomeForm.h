#pragma once
// The start page an application shows when it opens: a form view over a background picture with
// a small picture in its lower right corner, a greeting as the document's title and a list of
// headings and links rendered as HTML. It binds no controls itself: a derived form binds the link
// list (and the separator beside it, which shows the library's picture 5550) to controls of its
// own template.

#include "pelmarlib/controls/CHTMLStatic.h"
#include "pelmarlib/controls/CxStatic.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/forms/CxFormView.h"
#include "platform/base/string/CString.h"

class CxImageA;

class CxWelcomeForm : public CxFormView {
    DECLARE_DYNAMIC(CxWelcomeForm)
public:
    CxWelcomeForm(UINT nIDTemplate, UINT nBackgroundID, UINT nCornerID);
    CxWelcomeForm(LPCWSTR pszTemplateName, UINT nBackgroundID, UINT nCornerID);
    ~CxWelcomeForm() override;

    int IsUseOkToSelect() override { return 0; }

    // A bold underlined heading, escaped for HTML.
    void AddTitle(LPCWSTR pszText);
    // A link; the text is escaped, the link is kept as given.
    void AddRecentLink(LPCWSTR pszText, LPCWSTR pszLink);
    // A line break, shown with the next addition.
    void AddRecentBR();
    // Shows the links text in the link list once it has a window, the separator as tall as it.
    void UpdateRecentControl();

    const CString& GetLinksText() const { return m_sLinks; }
    bool HasBackground() const { return m_pBackground != nullptr; }
    CHTMLStatic& GetLinksCtrl() { return m_wndLinks; }
    CxStatic& GetSeparatorCtrl() { return m_wndSeparator; }

    void OnInitialUpdate() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override { CxFormView::DoDataExchange(pDX); }

    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

    CString m_sLinks;
    CxObj<CxImageA*> m_pBackground;
    CxObj<CxImageA*> m_pCorner;
    CHTMLStatic m_wndLinks;
    CxStatic m_wndSeparator;

    DECLARE_MESSAGE_MAP()

private:
    void LoadPictures(UINT nBackgroundID, UINT nCornerID);
};
