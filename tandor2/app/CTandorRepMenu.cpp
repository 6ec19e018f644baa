#include "tandor2/app/CTandorRepMenu.h"

#include "platform/afx/CMenu.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/menu/Menu.h"

namespace {

const MENUTABLEITEM kDirectoriesMenu[] = {
    {MF_POPUP | MF_END, 0, u"Справочники"},
    {MF_STRING, 6740, u"Раздаточные материалы и услуги"},
    {MF_STRING, 6717, u"Пункты предоставления услуг"},
    {MF_STRING, 6718, u"Наркотические вещества"},
    {MF_STRING, 6719, u"Пакет услуг"},
    {MF_STRING, 6720, u"Персонал проекта"},
    {MF_STRING, 6723, u"Источники финансирования"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_END, ID_ORGANISATIONS, u"Организации"},
};
const platform::MenuRegistration s_directoriesMenu(u"tandor2", platform::ResourceModuleKind::Program,
                                                   IDR_DIRECTORIES_MENU, kDirectoriesMenu);

CTandorRepMenu s_repMenu;

// The pop-up holding the reports placeholder; null when the menu has none (filled already).
CMenu* FindReportsPlaceholder(CMenu* pMenu) {
    for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
        CMenu* pPopup = pMenu->GetSubMenu(i);
        if (pPopup == nullptr)
            continue;
        for (int j = 0; j < pPopup->GetMenuItemCount(); ++j)
            if (pPopup->GetMenuItemID(j) == ID_REPORT_ITEMS)
                return pPopup;
    }
    return nullptr;
}

} // namespace

int CTandorRepMenu::ExtendMainMenu(CMenu* pMenu) {
    if (pMenu == nullptr || FindReportsPlaceholder(pMenu) == nullptr)
        return 0;
    CMenu loaded;
    if (!loaded.LoadMenu(IDR_DIRECTORIES_MENU))
        return 0;
    CMenu* pSource = loaded.GetSubMenu(0);
    CMenu* pTarget = pMenu->GetSubMenu(2);
    if (pSource == nullptr || pTarget == nullptr) {
        loaded.DestroyMenu();
        return 0;
    }
    while (pTarget->RemoveMenu(0, MF_BYPOSITION)) {
    }
    for (int i = 0; i < pSource->GetMenuItemCount(); ++i) {
        const UINT nID = pSource->GetMenuItemID(i);
        if (nID == 0) {
            pTarget->InsertMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_SEPARATOR, 0, static_cast<LPCWSTR>(nullptr));
            continue;
        }
        CString text;
        pSource->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        pTarget->InsertMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, nID, text.GetString());
    }
    loaded.DestroyMenu();
    return 1;
}
