#pragma once
// The dialog every dialog of the system derives from: the framework dialog with the form's co-window
// (tips, close confirmation, anchored layout, the apply protocol) and the subclassing and translation
// of its template's controls. It runs modally, over a disabled owner (the child-control variant) or
// embedded in another form, applies through the co-forms on OK and shows what they collected when one
// refuses, asks the close confirmation on Cancel, can be read-only, scrolls content larger than its
// window, lets controls blink, routes commands to co-windows and shows "*" in its title while the form
// is modified.

#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/forms/CSubclassWnd.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/collections/CMap.h"

// The ids a library dialog answers in GetBaseClass with itself.
constexpr UINT idCxDialog = 19188;
constexpr UINT idCxDialog2 = 19189;
constexpr UINT idWindowObject = 19230;

// The blink timer: every control of the set shows and hides in step.
constexpr UINT_PTR kBlinkTimer = 6497;
constexpr UINT kBlinkPeriod = 500;

// The information bar of control 5117. The bar is a later control; until it installs its maker the
// dialogs leave the static as it is.
class IDlgInfoBar {
public:
    virtual ~IDlgInfoBar() = default;
    // The window object that subclasses the static; the form's co-window owns it.
    virtual CWnd* GetInfoBarWnd() = 0;
    virtual void SetString(LPCWSTR pszText) = 0;
    virtual void SetIcon(UINT nIconID) = 0;
    // 1 when the picture loaded.
    virtual int LoadImageW(UINT nResourceID) = 0;
};
using InfoBarMaker = IDlgInfoBar* (*)();
// Returns the maker it replaces.
InfoBarMaker SetInfoBarMaker(InfoBarMaker maker);

// What dialogs and form views do alike while their template opens and while keys reach them.
namespace formwnd {
// Puts the information bar over the form's control 5117 with the application's background picture;
// the bar joins the form's co-window. Null without the control or a maker.
IDlgInfoBar* CreateInfoBar(CWnd* pForm, CCoWnd* pFormCoWnd);
// The id of the first child in z-order that is an enabled tab stop; 0 when none.
UINT FirstTabStop(HWND hForm);
// Gives the noted control the focus (through its co-window) when it still lies in the form and is
// enabled while the focus is on the form or inside it; returns the control, or null.
HWND FocusTabStop(HWND hForm, UINT nID);
// The window between the message's window and the form that claims Escape, Enter or key 3 through
// WM_WANTKEY; null for any other message or when nobody claims it.
CWnd* KeyClaimer(HWND hForm, MSG* pMsg);
} // namespace formwnd

class CxDialog : public CDialog, public CCoWndEx, public CSubclassWnd {
    DECLARE_DYNAMIC(CxDialog)
public:
    explicit CxDialog(UINT nIDTemplate, CWnd* pParent = nullptr);
    explicit CxDialog(LPCWSTR pszTemplateName, CWnd* pParent = nullptr);
    ~CxDialog() override;

    // ---- virtual operations the dialog adds, in slot order

    // Non-zero lets the bar (SB_VERT or SB_HORZ) scroll the content; none by default.
    virtual int IsAllowedScrollBar(int nBar) {
        (void)nBar;
        return 0;
    }
    virtual const CString& GetTitle() const { return m_sTitle; }
    virtual void SetTitle(LPCWSTR pszTitle);
    virtual UINT GetResourceID() { return m_nResourceID; }

protected:
    virtual void OnPostSubclass() {}
    // Before creation and on every change of the application's settings.
    virtual void OnInitSettings() {}

public:
    // DoModal, then the window is destroyed.
    virtual int DoModal2();
    virtual void OnAfterInitDialog() {}

    // ---- running

    INT_PTR DoModal() override;
    int IsModal() override { return m_nModalType != 0 ? 1 : 0; }
    int GetModalType() const { return m_nModalType; }
    // Makes the window from the template as a control of parent (host's window when null).
    int CreateInplaceWindow(CCoWnd* pHost, CWnd* pParent) override;
    // 1 between the end of the initialisation and destruction.
    int IsInited() const { return m_bInitStarted != 0 && m_bInitFinished != 0 ? 1 : 0; }

    // ---- title, read-only, information bar, background

    // The title, with "*" while the form is modified.
    void UpdateWindowTitle() override;
    // Read-only refuses every apply; the OK button is disabled.
    void SetReadOnly(int bReadOnly);
    int isReadOnly() const { return m_bReadOnly; }
    void SetInfobarString(LPCWSTR pszText);
    void SetInfobarStringIcon(LPCWSTR pszText, UINT nIconID);
    // 0xFFFFFFFF paints with the theme's form colour.
    void SetBgColor(COLORREF color);

    // ---- scrolling

    void GetScrollRect(CRect& rect) const { rect = m_rcContent; }
    // The size of the content; the scroll bars follow.
    void SetClientSize(CSize size);
    // Scrolls half of the way that puts the control into view (a control larger than the view by its
    // top-left corner) and posts the next step; the glide ends when a step moves nothing, and a newer
    // control replaces the one gliding. 0 for no control.
    int EnsureVisible(CWnd* pControl);
    int GetVScrollOffset() const { return m_nVScroll; }
    int GetHScrollOffset() const { return m_nHScroll; }

    // ---- blinking

    void AddBlinkCtrl(UINT nID);
    void AddBlinkCtrl(CWnd* pControl);
    int RemoveBlinkCtrl(UINT nID);
    int RemoveBlinkCtrl(CWnd* pControl);

    // ---- the mix-ins

    CCoWnd* GetCoWnd() override { return static_cast<CCoWnd*>(this); }
    // 19188 the dialog; then the co-window's ids; 19229 the subclassing part; 19189 and 19230 the
    // dialog.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    void OnOK() override;
    void OnCancel() override;
    // The close question was answered "Yes" and the form applied: ends the dialog with IDOK.
    virtual void OnSavedOnClose();
    int OnApply() override;
    // The dialog's title.
    CString GetCloseCaption() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
    void OnSize(UINT nType, int cx, int cy);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    LRESULT OnEnsureVisible(WPARAM wParam, LPARAM lParam);
    void OnSizing(UINT fwSide, LPRECT pRect);
    LRESULT OnSettingsChanged(WPARAM wParam, LPARAM lParam);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

protected:
    // 0 constructed, 1 run by DoModal, 2 shown over a disabled owner by the child-control variant.
    int m_nModalType = 0;
    IDlgInfoBar* m_pInfoBar = nullptr; // owned by the co-window's attached objects
    CRect m_rcContent;
    int m_nVScroll = 0;
    int m_nHScroll = 0;
    int m_bFollowFocus = 1;
    int m_bInitStarted = 0;
    COLORREF m_crBackground = 0xFFFFFFFF;
    int m_bInitFinished = 0;
    int m_bReadOnly = 0;
    UINT m_nResourceID = 0;
    CString m_sTitle;
    CMap<UINT, UINT, BYTE, BYTE> m_blinkSet{10};

private:
    bool HasWindow() const { return m_hWnd != nullptr && ::IsWindow(m_hWnd); }
    // The host form that an embedded dialog hands OK and Cancel to, or null.
    CWnd* EmbeddingHost();
    void CreateInfoBar();
    // One step of a scroll-bar message on the window's own bar; false when the framework is not told.
    bool ScrollByCode(int nBar, UINT nSBCode);
    // Moves the content by the change of the offset of the bar.
    void ScrollContent(int nBar, int nDelta);
    // Moves the content and paints the whole page again.
    void MoveContent(int dx, int dy);
    void FitBar(int nBar, int& nOffset, int nClient, int nContent);
    // Moves the bar by half of the distance (a distance of 1 whole); the pixels it really moved.
    int GlideStep(int nBar, int nDistance);
    // WM_CHILDFOCUS: follows a control that gained the focus and tells the enclosing forms.
    void OnChildFocus(HWND hControl, LPARAM bGained);
    void Blink();

    UINT m_nFirstTabStop = 0;
    // The control gliding into view, and whether its next step waits in the queue.
    HWND m_hGlideTarget = nullptr;
    bool m_bGlideStepPosted = false;
};
