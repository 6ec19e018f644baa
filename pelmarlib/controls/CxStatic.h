#pragma once
// The library's static: a text, picture or icon that paints itself in the library's look and joins
// the co-window tree. It shows, in this order, a picture of the imaging component stretched over the
// control, an icon centred at its own size, or its window text in its own copy of the font, wrapped
// and cut with "..." when it does not fit (the full text then becomes its tip in a form with tips). A
// template static with SS_SUNKEN is a separator: a dotted line through its middle. A static with a
// link shows the hand cursor and hands the link to the application on a click (with SS_NOTIFY).

#include <memory>

#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxObj.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/controls/CStatic.h"
#include "platform/kits/ximage/CxImageA.h"

enum : UINT {
    idCxStatic = 20956,
    idCxStaticWnd = 20957,
};

// The co-window flags of a static: a control, default.
constexpr DWORD kCoWndStaticFlags = 0x10000001;

class CxStatic : public CStatic, public CCoWnd {
    DECLARE_DYNAMIC(CxStatic)
public:
    CxStatic();
    ~CxStatic() override;

    // 20956, 20957 and 19230 the control, 19151 the co-window, 19147 the CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // Picture resources of type 2110; the icon goes first. TRUE when a picture was made.
    BOOL LoadImage(UINT nID, imageTypes nType);
    BOOL LoadImage(LPCWSTR pszName, imageTypes nType);
    // The picture goes first; -1 for a size takes the client width or height. The icon's own answer.
    BOOL LoadIcon(UINT nID, int nWidth, int nHeight);
    // A bitmap resource as the picture; an icon stays (the picture hides it while there is one).
    BOOL LoadBitmap(UINT nID);
    // The icon's size when there is one, else the picture's (0 x 0 without either).
    CSize GetImageSize() const;

    // A word for the control's users; the control never reads it.
    void SetExtendedStyle(DWORD dwStyle) { m_dwExtendedStyle = dwStyle; }
    DWORD GetExtendedStyle() const { return m_dwExtendedStyle; }
    void SetLink(LPCWSTR pszLink) { m_sLink = pszLink != nullptr ? pszLink : u""; }
    const CString& GetLink() const { return m_sLink; }

    // What the last paint fitted into the control; null until a paint after a text, size or font
    // change.
    const CString* GetDisplayText() const { return m_pDisplayText.get(); }
    int IsSeparator() const { return m_bSeparator; }
    HFONT GetFontCopy() const { return m_font; }

    // A picture or an icon lets the parent's background show through (1); a text static fills its
    // own rectangle, which is left out of the parent's clip region (0).
    int OnParentEraseBG(CDC* pDC, CWnd* pWnd) override;
    int CreateInplaceWindow(CCoWnd* pCoWnd, CWnd* pWnd) override;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnStnClicked();

    // Paints the whole control into the DC (picture, icon or text).
    void PaintStatic(HDC hDC);
    // Invalidates with erasing while the control has a window.
    void RepaintIfShown();

    DECLARE_MESSAGE_MAP()

private:
    // Cuts the window text to what fits in the rectangle and sets or removes the tip.
    void FitText(HDC hDC, const RECT& rc);
    void ForgetDisplayText() { m_pDisplayText.reset(); }
    void SetFontCopy(HFONT hFont);

    int m_bSeparator = 0;
    CxObj<CxImageA*> m_pPicture;
    CxObj<CxIcon*> m_pIcon;
    DWORD m_dwExtendedStyle = 0;
    CString m_sLink;
    std::unique_ptr<CString> m_pDisplayText;
    CFont m_font;
};
