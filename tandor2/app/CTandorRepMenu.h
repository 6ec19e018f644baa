#pragma once
// The main-menu extension of the register: once the reports placeholder is found in the main
// menu, the directories pop-up (position 2) is filled with the items of menu 6721.

#include "pelmarlib/core/CSelfRegisterObject.h"

constexpr UINT IDR_DIRECTORIES_MENU = 6721;
constexpr UINT ID_REPORT_ITEMS = 6712;
constexpr UINT ID_ORGANISATIONS = 6711;

class CTandorRepMenu : public CMainMenuExt {
public:
    int ExtendMainMenu(CMenu* pMenu) override;
};
