#pragma once
// The icon settings: a dialog listing, one row per action, the actions whose command icons the icon
// providers (group srgIconProviders) serve, with a tall second column for the icon and a note that
// changes take effect after a restart.

#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/lists/CGridCtrl.h"

enum : UINT {
    IDD_ICON_SETTINGS = 5587,
    IDC_ICON_SETTINGS_GRID = 5004,
    IDC_ICON_SETTINGS_NOTE = 5586,
};

class CIconSettings : public CxDialog {
    DECLARE_DYNCREATE(CIconSettings)
public:
    explicit CIconSettings(CWnd* pParent = nullptr);

    UINT GetResourceID() override { return IDD_ICON_SETTINGS; }
    void OnFloatingInit(UINT nFlag) override;
    CGridCtrl& GetGrid() { return m_grid; }

    static constexpr int kRowHeight = 64;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    CGridCtrl m_grid;
};
