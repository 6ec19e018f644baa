/*
 * Prepares a journal window's frame for docked bars and answers the search panel's command.
 * Docking is enabled before saved bars are restored, since they need it, and the command is
 * handled here only while the frame has that bar.
 */
#include "tandor2/shell/CJFrame.h"

#include "pelmarlib/app/CExtControlBar.h"

IMPLEMENT_DYNCREATE(CJFrame, CxMDIChildWnd)

BEGIN_MESSAGE_MAP(CJFrame, CxMDIChildWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {
// CBRS_ALIGN_ANY: every side.
constexpr DWORD kDockAnySide = 0xF000;
} // namespace

int CJFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CxMDIChildWnd::OnCreate(lpcs) == -1)
        return -1;
    if (!CExtControlBar::FrameEnableDocking(this, kDockAnySide, true))
        return -1;
    // Without restored bars the layout still has to be computed once.
    if (!RestoreSizingBars())
        RecalcLayout();
    return 0;
}

BOOL CJFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nID == ID_JOURNAL_SEARCH_PANEL && GetControlBar(ID_JOURNAL_SEARCH_PANEL) != nullptr) {
        if (nCode == CN_UPDATE_COMMAND_UI) {
            if (CExtControlBar::DoFrameBarCheckUpdate(this, static_cast<CCmdUI*>(pExtra), true))
                return TRUE;
        } else if (nCode == CN_COMMAND) {
            // With handler info given, the framework only asks who would handle the command, so
            // the target is named and nothing is toggled.
            if (pHandlerInfo != nullptr) {
                pHandlerInfo->pTarget = this;
                return TRUE;
            }
            if (CExtControlBar::DoFrameBarCheckCmd(this, ID_JOURNAL_SEARCH_PANEL, true))
                return TRUE;
        }
    }
    return CxMDIChildWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
