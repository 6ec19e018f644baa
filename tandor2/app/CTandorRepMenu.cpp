/*
 * Holds the tables of the reports and directories menus and moves their items into the main menu.
 * The tables are registered as menu resources during static initialisation, and ExtendMainMenu
 * loads them back by id. It locates each target pop-up by the command id of its placeholder,
 * merges the reports through MergeMenu and rebuilds the directories pop-up item by item.
 */
#include "tandor2/app/CTandorRepMenu.h"

#include "platform/afx/CMenu.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/menu/Menu.h"

#include <utility>

namespace {

// The outer row is the only one at its level, hence MF_POPUP with MF_END; the items below are
// therefore reached with GetSubMenu(0) after loading.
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

const MENUTABLEITEM kReportsMenu[] = {
    {MF_POPUP | MF_END, 0, u"Отчеты"},
    {MF_STRING, 6714, u"Отчет за период по материалам"},
    {MF_STRING, 6715, u"Отчет за период по консультациям и перенаправлениям"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 6648, u"Отчет по проведенным тренингам"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 6691, u"Охват за период"},
    {MF_STRING, 6896, u"Расширенный отчет по консультациям"},
    {MF_STRING, 6878, u"Сводный отчет по годам"},
    {MF_STRING, 6938, u"Итоги по визитам за период"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING, 6709, u"Распределение визитов"},
    {MF_END, 7956, u"Отчет для QOLT"},
};
const platform::MenuRegistration s_reportsMenu(u"tandor2", platform::ResourceModuleKind::Program,
                                               IDR_REPORTS_MENU, kReportsMenu);

CTandorRepMenu s_repMenu;

constexpr int kMaxItemText = 1024;

CString ItemText(CMenu* pMenu, int nPos) {
    // The buffer is zeroed and one element longer than the length passed, so an item without text
    // gives an empty string.
    TCHAR buffer[kMaxItemText + 1] = {};
    pMenu->GetMenuString(static_cast<UINT>(nPos), buffer, kMaxItemText, MF_BYPOSITION);
    return CString(buffer);
}

// Used for comparing only: "&File" and "File" count as the same pop-up. The text is taken by
// value, so the caller's copy keeps its mnemonic.
CString WithoutAmpersands(CString text) {
    text.Remove(u'&');
    return text;
}

// The top-level pop-up holding the item and the item's position in it.
std::pair<CMenu*, int> FindPlaceholder(CMenu* pMenu, UINT nID) {
    // Looks exactly one level below the bar. The position returned holds only until that pop-up is
    // changed.
    for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
        CMenu* pPopup = pMenu->GetSubMenu(i);
        if (pPopup == nullptr)
            continue;
        for (int j = 0; j < pPopup->GetMenuItemCount(); ++j)
            if (pPopup->GetMenuItemID(j) == nID)
                return {pPopup, j};
    }
    return {nullptr, -1};
}

} // namespace

// Walks the source once and calls itself for pop-ups. The nested calls pass FALSE, so below top
// level a pop-up is copied whole and not matched by name.
BOOL MergeMenu(CMenu* pTarget, CMenu* pSource, BOOL bTopLevel) {
    const int nCount = pSource->GetMenuItemCount();
    if (nCount <= 0)
        return TRUE;
    if (!bTopLevel && pTarget->GetMenuItemCount() > 0)
        pTarget->AppendMenu(MF_SEPARATOR);
    for (int i = 0; i < nCount; ++i) {
        const CString text = ItemText(pSource, i);
        CMenu* pSourcePopup = pSource->GetSubMenu(i);
        if (pSourcePopup == nullptr) {
            // The separator bit lies above the state byte: without it a separator comes over as an
            // empty text item.
            const UINT nState =
                pSource->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & (0xFF | MF_SEPARATOR);
            if (!pTarget->AppendMenu(nState, pSource->GetMenuItemID(i), text.GetString()))
                return FALSE;
            continue;
        }
        int nInsertAt = -1;
        if (bTopLevel) {
            const CString wanted = WithoutAmpersands(text);
            bool bMerged = false;
            // One pass does two jobs: it notes the first "Window", "?" or "Help" as the insert
            // position and looks for a pop-up of the same name. It goes on after noting the
            // position, so a match further right still wins.
            for (int j = 0; j < pTarget->GetMenuItemCount(); ++j) {
                const CString targetText = WithoutAmpersands(ItemText(pTarget, j));
                if (nInsertAt < 0 && (targetText == u"Window" || targetText == u"?" || targetText == u"Help"))
                    nInsertAt = j;
                CMenu* pTargetPopup = pTarget->GetSubMenu(j);
                if (targetText == wanted && pTargetPopup != nullptr) {
                    if (!MergeMenu(pTargetPopup, pSourcePopup, FALSE))
                        return FALSE;
                    bMerged = true;
                    break;
                }
            }
            if (bMerged)
                continue;
        }
        CMenu popup;
        if (!popup.CreatePopupMenu())
            return FALSE;
        // Position -1 makes InsertMenu append at the end.
        const UINT nPosition = nInsertAt < 0 ? static_cast<UINT>(-1) : static_cast<UINT>(nInsertAt);
        if (!MergeMenu(&popup, pSourcePopup, FALSE) ||
            !pTarget->InsertMenu(nPosition, MF_BYPOSITION | MF_POPUP,
                                 reinterpret_cast<UINT_PTR>(popup.GetSafeHmenu()), text.GetString())) {
            // The handle was not taken over by the target, so it is destroyed here along with the
            // pop-ups already copied into it.
            popup.DestroyMenu();
            return FALSE;
        }
        // The target menu owns the handle now. Without Detach the destructor of the local CMenu
        // would destroy a pop-up that is in use.
        popup.Detach();
    }
    return TRUE;
}

// Returns 1 once the directories pop-up has been refilled and 0 on each earlier exit, even when
// the reports were already merged by then.
int CTandorRepMenu::ExtendMainMenu(CMenu* pMenu) {
    if (pMenu == nullptr)
        return 0;
    auto [pReports, nPlaceholder] = FindPlaceholder(pMenu, ID_REPORT_ITEMS);
    if (pReports == nullptr)
        return 0;
    CMenu reports;
    if (reports.LoadMenu(IDR_REPORTS_MENU)) {
        // Done before the merge, while the position found above still fits, and only after the
        // replacement menu has loaded.
        pReports->RemoveMenu(static_cast<UINT>(nPlaceholder), MF_BYPOSITION);
        // TRUE here although the target is a pop-up: it keeps MergeMenu from putting a separator
        // before the first report.
        if (CMenu* pSource = reports.GetSubMenu(0))
            MergeMenu(pReports, pSource, TRUE);
        reports.DestroyMenu();
    }
    CMenu loaded;
    if (!loaded.LoadMenu(IDR_DIRECTORIES_MENU))
        return 0;
    // Belongs to the loaded menu, so that menu must not be destroyed before the copying below is
    // finished.
    CMenu* pSource = loaded.GetSubMenu(0);
    // The pop-up of the placeholder: a maximised document window puts its system menu first on the
    // bar, and then position 2 is "Вид".
    CMenu* pTarget = FindPlaceholder(pMenu, ID_DIRECTORIES_ITEMS).first;
    if (pTarget == nullptr)
        pTarget = pMenu->GetSubMenu(2);
    if (pSource == nullptr || pTarget == nullptr) {
        loaded.DestroyMenu();
        return 0;
    }
    // Taking position 0 until the call fails empties the pop-up, the placeholder included.
    while (pTarget->RemoveMenu(0, MF_BYPOSITION)) {
    }
    for (int i = 0; i < pSource->GetMenuItemCount(); ++i) {
        const UINT nID = pSource->GetMenuItemID(i);
        // Separator rows have id 0 in the table. Every source position leads to one insert, so i
        // is also the right position in the emptied target.
        if (nID == 0) {
            pTarget->InsertMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_SEPARATOR, 0,
                                static_cast<LPCWSTR>(nullptr));
            continue;
        }
        CString text;
        pSource->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
        pTarget->InsertMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, nID, text.GetString());
    }
    loaded.DestroyMenu();
    return 1;
}
