#pragma once
// The main-menu extension of the register: the reports placeholder of the main menu is replaced
// by the items of menu 6650, and then the directories pop-up (the one holding placeholder 6722, else
// position 2) is filled with the items of menu 6721. Once the placeholder is gone a later pass changes
// nothing.

#include "pelmarlib/core/CSelfRegisterObject.h"

constexpr UINT IDR_DIRECTORIES_MENU = 6721;
constexpr UINT IDR_REPORTS_MENU = 6650;
constexpr UINT ID_REPORT_ITEMS = 6712;
constexpr UINT ID_DIRECTORIES_ITEMS = 6722;
constexpr UINT ID_ORGANISATIONS = 6711;

class CMenu;

// Appends the source's items to the target. At top level a pop-up whose text (without "&") equals
// a target pop-up's is merged into it; other pop-ups are copied and inserted before "Window", "?"
// or "Help" (or at the end). Below top level a separator parts the new items from existing ones.
// FALSE at the first failing append or insert; the items merged before it stay.
BOOL MergeMenu(CMenu* pTarget, CMenu* pSource, BOOL bTopLevel);

class CTandorRepMenu : public CMainMenuExt {
public:
    int ExtendMainMenu(CMenu* pMenu) override;
};
