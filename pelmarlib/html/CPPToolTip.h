#pragma once
// The library's tooltip window: help balloons shown at a screen point (error and information tips)
// and tips of registered tools. A simple window whose text the library's HTML drawer draws.

#include "platform/afx/CWnd.h"

class CPPToolTip : public CWnd {
public:
    CPPToolTip();
    ~CPPToolTip() override;

    // The tooltip's pop-up window owned by pParentWnd's window; FALSE for a null parent or when the
    // window cannot be made.
    virtual BOOL Create(CWnd* pParentWnd, BOOL bBalloon = TRUE);

    // Shows the HTML text at once at the screen point and keeps it until the user clicks or types.
    void ShowHelpTooltip(POINT* pt, LPCWSTR pszText, HICON hIcon = nullptr);
    // At the centre of the window's screen rectangle.
    void ShowHelpTooltip(CWnd* pWnd, LPCWSTR pszText, HICON hIcon = nullptr);
    void HideTooltip();

    // The width at which the text wraps (0: no limit).
    void SetMaxTipWidth(int nWidth);
    int GetMaxTipWidth() const;

    // Tools: a whole window (null rectangle) or a rectangle in its client area, with a text.
    void AddTool(CWnd* pWnd, LPCWSTR pszText, const RECT* pRect = nullptr, DWORD dwID = 0);
    void RemoveTool(CWnd* pWnd);
    // With a rectangle only the tool of the window with that rectangle goes.
    void RemoveTool(CWnd* pWnd, const RECT* pRect);
    // The tool of the window with the id.
    void DelTool(CWnd* pWnd, DWORD dwID = 0);
    // The text of the window's whole-window tool; empty without one.
    CString GetToolText(CWnd* pWnd) const;
    // The owner passes its windows' messages; always FALSE.
    BOOL RelayEvent(MSG* pMsg);
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Delays by the system tooltip's kinds: 2 auto-pop, 3 initial (milliseconds); others are ignored
    // and read as 0.
    void SetDelayTime(DWORD dwKind, DWORD dwMs);
    DWORD GetDelayTime(DWORD dwKind) const;

    // The text of the tip being shown (empty when hidden).
    CString GetShownText() const;
    BOOL IsShown() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Impl;
    Impl* m_pImpl;
};

// The tooltip's HTML for a text: without a line feed the text itself; else the part before the first
// line feed is the title, then a rule, then the rest (with bHeader inside the translated header of an
// error report).
CString PrepareToolTipText(LPCWSTR pszText, BOOL bHeader);
