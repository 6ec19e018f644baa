#pragma once
// The library's button: a framework button with the co-window and a set of dependent windows that it
// keeps enabled or disabled with its check state (a check box that switches fields on and off, a radio
// button that enables the fields of its option). Clicking a check box or radio button marks the form
// modified; the check state can be kept with the form's state. CxIcon holds one icon drawn in four looks.

#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/controls/CButton.h"

#include <vector>

enum : UINT {
    idCxButton = 19184,
    idCxButtonWnd = 19185,
};

// The co-window flags of a library button: a control, a button control.
constexpr DWORD kCoWndButtonFlags = 0x10000004;

// Window handle to inverse flag: 0 enabled while checked, 1 enabled while not checked.
using DependentWindowsMap = InsideWindowsMap;

class CxButton : public CButton, public CCoWnd, public IDependentWindowsOwner {
    DECLARE_DYNAMIC(CxButton)
public:
    CxButton();
    ~CxButton() override;

    // ---- virtual operations after the framework button's, in slot order
    // Sets every dependent that is still a window by the button's enabled and check state.
    virtual void UpdateDependetWindows();
    // Copies the dependents into the map (emptied first unless bAppend); with bRecursive the dependents
    // of dependent library buttons join them.
    void ExportDependetWindows(DependentWindowsMap& map, int bAppend, int bRecursive) override;
    // The one place where a dependent is enabled or disabled.
    virtual void EnableDependedWindow(CWnd* pWnd, BOOL bEnable);

    // Replaces an entry of the same handle and sets the window's state at once.
    void AddDependetWindow(HWND hWnd, int bInverse);
    // The window keeps its current state.
    void RemoveDependetWindow(HWND hWnd);
    // The siblings lying inside the container (partly covered ones too) become dependents.
    void AddInsideWindows(HWND hContainer, int bInverse);
    const DependentWindowsMap& GetDependetWindows() const { return m_dependents; }

    void IOGetNowRect(CRect& rect) { rect.SetRectEmpty(); }

    // Excludes the button from the parent's background unless it is a group box (or, with the
    // compatibility bit 0x1, a plain check box or radio button); 0 always.
    int OnParentEraseBG(CDC* pDC, CWnd* pWnd) override;

    // 19184, 19185 and 19230 the button window, 19151 the co-window, 19147 the CBaseClass part.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
    // The check state under the object's own state name: 1 when checked or indeterminate.
    int RestoreState() override;
    int StoreState() override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PreSubclassWindow() override;

    BOOL OnClicked();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);

    DECLARE_MESSAGE_MAP()

private:
    // Enabled when the button is and its check state (indeterminate counting as checked) agrees.
    static BOOL DependentEnabled(BOOL bButtonEnabled, int nCheck, char inverse);
    void ExportInto(DependentWindowsMap& map, bool bRecursive, std::vector<const CxButton*>& visited) const;

    DependentWindowsMap m_dependents{10};
};

// One icon loaded from the resources at a chosen size: 1 raised with a shadow, 2 pressed, 3 grey,
// any other plain.
class CxIcon {
public:
    CxIcon();
    CxIcon(const CxIcon&) = delete;
    CxIcon& operator=(const CxIcon&) = delete;
    ~CxIcon();

    // Destroys a held icon first; FALSE when none loads.
    BOOL LoadFromResource(UINT nID, int cx, int cy);
    void GetSize(CSize& size) const;
    // Stretched to the rectangle; nothing without an icon.
    void DrawIcon(CDC* pDC, CRect rect, int nType);
    void DestroyIcon();
    HICON GetIcon() const { return m_hIcon; }

private:
    HICON m_hIcon = nullptr;
    void* m_pDrawManager = nullptr; // the application's drawing kit, not owned
};
