#pragma once
// The frame of every journal window, the journals' own and the list windows of the directories and
// the organisations: docking on all four sides with the bars it had, and the search panel's
// show/hide command for the bar of that id.

#include "pelmarlib/app/CxMDIChildWnd.h"

// The search panel of a journal: the command and the id of its docked bar.
constexpr UINT ID_JOURNAL_SEARCH_PANEL = 5606;

class CJFrame : public CxMDIChildWnd {
    DECLARE_DYNCREATE(CJFrame)
public:
    // 5606 shows or hides the bar 5606 and ticks its item; without that bar the command goes on.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);

    DECLARE_MESSAGE_MAP()
};
