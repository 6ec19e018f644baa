#pragma once
// A resizable docking bar for applications whose gripper is painted as a caption: a gradient in the
// system caption colours, the bar's title in a small font, and the active look while the keyboard
// focus is inside the bar.

#include "pelmarlib/forms/CCoWnd.h"
#include "platform/kits/sizecbar/CSizingControlBarG.h"

class CXControlBar : public CSizingControlBarG, public CCoWnd {
    DECLARE_SERIAL(CXControlBar)
public:
    CXControlBar();

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void NcPaintGripper(CDC* pDC, CRect rcClient) override;

    int IsActive() const { return m_bActive; }
    const CString& GetFontFace() const { return m_sFontFace; }
    // The caption's rectangle for that client area (window coordinates), widened across it by 1.
    CRect CaptionRect(const CRect& rcClient) const;

    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override {
        return CCoWnd::GetBaseClass(nID, pszName);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    int m_bActive = 0;
    CString m_sFontFace;
};
