#pragma once
// The strip that forms and dialogs carry along one edge: a background picture, a title in the big
// font and a line of explanation in the small font, both written upward, and an icon near the
// bottom. A bar taken over from a dialog template re-creates itself once in its own window class.
// The fonts and colours are the application's style objects 2 to 5.

#include "pelmarlib/controls/CxStatic.h"
#include "pelmarlib/forms/CxDialog.h"
#include "platform/afx/CImage.h"

// Posted by a template bar to itself to be re-created in its own class; the same number as the set-up
// message a form's data exchange sends its controls, so a bar bound that way is re-created at once.
constexpr UINT WM_INFOBAR_RECREATE = WM_APP + 1;

// Library dialogs make one for their static 5117 (installed as the dialogs' info-bar maker).
class CDlgInfoBar : public CxStatic, public IDlgInfoBar {
    DECLARE_DYNCREATE(CDlgInfoBar)
public:
    CDlgInfoBar();
    ~CDlgInfoBar() override;

    // A visible child in the bar's own window class, with the application's font 0.
    BOOL Create(CWnd* pParent, LPCWSTR pszText, CRect rect, UINT nID);
    // The bitmap resource of the current resource module as the background; 0 when it does not load.
    BOOL LoadImageW(UINT nID) override;
    // "Title\nDetails"; a text without a line feed is both.
    void SetString(LPCWSTR pszText) override;
    void SetIcon(UINT nID) override;
    CWnd* GetInfoBarWnd() override { return this; }

    const CString& GetTitle() const { return m_sTitle; }
    const CString& GetDetails() const { return m_sDetails; }
    UINT GetIconID() const { return m_nIconID; }
    int IsCreated() const { return m_bCreated; }

protected:
    void PreSubclassWindow() override;

    LRESULT OnRecreateWindow(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);

    // From the session at construction: a remote session shows no picture.
    int m_bRemoteSession = 0;

    DECLARE_MESSAGE_MAP()

private:
    // Draws one of the two texts upward at the right edge; the edge then moves left of it.
    void DrawUpwardText(HDC hDC, const CString& sText, int nFontIndex, int nColorIndex, const CRect& rc,
                        int& nRight);

    int m_bCreated = 0;
    CImage m_picture;
    CString m_sTitle;
    CString m_sDetails;
    UINT m_nIconID = 128;
};
