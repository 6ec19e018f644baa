#pragma once
// The side task bar: a docking bar holding a scrolling stack of small dialogs with painted captions.
// CXPBarInner is the container inside the bar and owns the dialogs; CXPBarDialog is a dialog of the
// stack; CXPBarMenuCommands lists commands taken from a menu, hides itself when none of them is
// enabled and opens and closes with a short height animation; CXPBarCmdUI updates their states.

#include "pelmarlib/app/CExtControlBar.h"
#include "pelmarlib/core/CxMap.h"
#include "pelmarlib/forms/CSubclassWnd.h"
#include "pelmarlib/forms/CxDialog.h"

#include <vector>

class CxImageA;
class CXPBar;
class CXPBarMenuCommands;

enum : UINT {
    idXPBarInner = 19233,
    kXPBarInnerID = 5624,
    WM_XPBAR_RECALC = 32781, // the container lays its dialogs out again
    kXPTimerRecalc = 5621,   // 500 ms after a change of a command list
    kXPTimerAnimate = 5622,  // 20 ms, a step of the height animation
    kXPTimerHover = 5623,    // 100 ms, the pointer left a command list
};

class CXPBarDialog : public CxDialog {
    DECLARE_DYNAMIC(CXPBarDialog)
public:
    explicit CXPBarDialog(UINT nIDTemplate, CWnd* pParent = nullptr);
    ~CXPBarDialog() override;

    // Creates the dialog from its template; with a title, sets it. Null when creation fails.
    static CXPBarDialog* CreateBar(UINT nIDTemplate, CWnd* pParent, CXPBarDialog* pDialog, LPCWSTR pszTitle);

    // ---- virtual operations the bar dialog adds, in slot order
    virtual int GetMaxHeight() { return m_nMaxHeight; }
    // The designed client rectangle.
    virtual CRect GetDefRect();
    virtual void RecalcClientSize() = 0;
    // Whether the dialog is to be shown; bChanged is set when something changed.
    virtual BOOL UpdateUI(CFrameWnd* pTarget, int& bChanged);
    virtual void Enable(BOOL bOn, UINT nID) {
        (void)bOn;
        (void)nID;
    }

    CWnd* GetParentInner() { return GetParent(); }
    void SetImage(CxImageA* pImage, int bOwns);
    void SetBgImage(CxImageA* pImage, int bOwns);
    const CRect& GetCaptionRect() const { return m_rcCaption; }
    int GetBorder() const { return m_nBorder; }

    BOOL OnInitDialog() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int CaptionHeight() const;
    void PaintFrame();

    int m_nBorder = 2;
    CxImageA* m_pImage = nullptr;
    int m_bOwnsImage = 0;
    CxImageA* m_pBgImage = nullptr;
    int m_bOwnsBgImage = 0;
    CRect m_rcCaption;
    int m_nMaxHeight = 0;
};

struct XPMENUITEM {
    CString caption;
    UINT nID = 0; // 0 a separator
    int bEnabled = 0;
    RECT rect{};
    int bHover = 0;
};

class CXPBarMenuCommands : public CXPBarDialog {
    DECLARE_DYNAMIC(CXPBarMenuCommands)
public:
    CXPBarMenuCommands();
    ~CXPBarMenuCommands() override;

    // A plain visible child window (no template), id 0.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd) override;

    // Nothing for id -1; a null text takes the command's string up to its first line break.
    CXPBarMenuCommands* InsertItem(UINT nID, LPCWSTR pszText = nullptr);
    CXPBarMenuCommands* InsertSep();
    CXPBarMenuCommands* LoadFromMenu(UINT nMenuID, int nSubMenu);
    CXPBarMenuCommands* LoadFromMenu(CMenu* pMenu, int nSubMenu);
    BOOL IsNeedUpdate(void* p);

    CRect GetDefRect() override;
    void RecalcClientSize() override;
    void UpdateWindowSize();
    BOOL UpdateUI(CFrameWnd* pTarget, int& bChanged) override;
    void Enable(BOOL bOn, UINT nID) override;

    int GetItemCount() { return m_items.GetCount(); }
    // The item of the insertion number, null when none.
    XPMENUITEM* GetItem(int nKey);
    int GetLineHeight() const { return m_nLineHeight; }
    int IsAnimating() const { return m_bAnimating; }
    UINT GetHotCommand() const { return m_nHot; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void Paint();
    void OnMouseMove(CPoint pt);

private:
    void AddItem(UINT nID, const CString& text);

    CxMap<long, XPMENUITEM> m_items;
    int m_bAnimating = 0;
    int m_nLineHeight = 23;
    int m_nSepHeight = 3;
    void* m_pLastUpdate = nullptr;
    UINT m_nHot = 0;
    XPMENUITEM* m_pCurrent = nullptr;

    friend class CXPBarCmdUI;
};

class CXPBarCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn = TRUE) override;

    int m_bLastEnable = 0;
    CXPBarMenuCommands* m_pOwner = nullptr;
};

class CXPBarInner : public CWnd, public CCoWnd, public CSubclassWnd {
    DECLARE_DYNAMIC(CXPBarInner)
public:
    CXPBarInner();
    ~CXPBarInner() override;

    BOOL Create(CXPBar* pBar);
    int InsertBarDialog(int nIndex, CXPBarDialog* pDialog, UINT nCmd, BOOL bShow);
    // The command id of the dialog's entry, 0xFFFFFFFF when absent.
    UINT FindBar(CXPBarDialog* pDialog) const;
    void RecalcAttached(BOOL bForced);
    void UpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    void SetBackgroundImage(CxImageA* pImage, int bOwns);

    int GetContentHeight() const { return m_nContentHeight; }
    int GetScrollPosition() const { return m_nScrollPos; }
    int GetGap() const { return m_nGap; }
    int GetDialogCount() const { return static_cast<int>(m_stack.size()); }
    CXPBarDialog* GetDialog(int i) const { return m_stack[static_cast<size_t>(i)].pDialog; }

    CCoWnd* GetCoWnd() override { return static_cast<CCoWnd*>(this); }
    // 19230 and 19233 the window, 19151 the co-window, 19229 the subclassing part, 19147 the base.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnVScroll(UINT nSBCode, UINT nPos);
    void EraseBackground(HDC hdc);

private:
    struct Entry {
        CXPBarDialog* pDialog;
        UINT nCmd;
    };
    void DestroyDialogs();

    CxImageA* m_pBgImage = nullptr;
    int m_bOwnsBgImage = 0;
    int m_nGap = 5;
    int m_nLeftMargin = 0;
    int m_nScrollPos = 0;
    int m_nPageHeight = 0;
    int m_nContentHeight = 0;
    std::vector<Entry> m_stack;
};

class CXPBar : public CExtControlBar {
    DECLARE_DYNAMIC(CXPBar)
public:
    CXPBar();

    BOOL Create(LPCTSTR lpszTitle, CWnd* pParentWnd, UINT nID,
                DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT) override;
    int InsertBarDialog(int nIndex, CXPBarDialog* pDialog, UINT nCmd, BOOL bShow);
    void SetBackgroundImage(CxImageA* pImage, int bOwns);
    void EnableDocking(DWORD dwDockStyle) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void StopTracking() override;
    CXPBarInner& GetInner() { return m_inner; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CXPBarInner m_inner;
};
