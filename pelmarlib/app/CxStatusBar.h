#pragma once
// The main frame's status bar with the co-window behaviour; the program creates it with the
// standard status-bar id and its indicator panes. The frame's deferred texts go to its first pane.

#include "pelmarlib/forms/CCoWnd.h"
#include "platform/afx/CStatusBar.h"

// The ids the status bar answers with itself in GetBaseClass.
constexpr UINT idCxStatusBar = 19205;
constexpr UINT idCxStatusBar2 = 19206;

class CxStatusBar : public CStatusBar, public CCoWnd {
    DECLARE_DYNAMIC(CxStatusBar)
public:
    CxStatusBar() { InitCoWnd(this, kCoWndDefault); }

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;
};
