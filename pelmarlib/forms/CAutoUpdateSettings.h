#pragma once
// A small library dialog listing the modules registered for the About box, one HTML list row per
// module in registration order. Created by its run-time class, without a parent.

#include "pelmarlib/forms/CxDialog.h"
#include "pelmarlib/html/CHTMLListCtrl.h"

class CAutoUpdateSettings : public CxDialog {
    DECLARE_DYNCREATE(CAutoUpdateSettings)
public:
    enum : UINT {
        kTemplateID = 5490,
        kModulesID = 5004,
    };

    CAutoUpdateSettings();

    CHTMLListCtrl& GetModulesList() { return m_modules; }

protected:
    void OnFloatingInit(UINT nFlag) override;
    void DoDataExchange(CDataExchange* pDX) override;

    CHTMLListCtrl m_modules;
};
