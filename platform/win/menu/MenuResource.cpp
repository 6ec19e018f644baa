// Menus from menu tables: LoadMenu, LoadMenuIndirect and the static registration of tables.

#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/menu/Menu.h"

namespace {

// Reads one level starting at items[i] into menu; returns false for a malformed table (a pop-up
// without items or a table that ends inside a level). i ends after the level's MF_END item.
bool ReadLevel(HMENU menu, const MENUTABLEITEM* items, size_t count, size_t& i, int depth) {
    if (depth > 32) {
        return false;
    }
    while (i < count) {
        const MENUTABLEITEM& e = items[i++];
        const UINT flags = e.flags & ~MF_END;
        const bool last = (e.flags & MF_END) != 0;
        if (flags & MF_POPUP) {
            HMENU sub = CreatePopupMenu();
            if (i >= count || !ReadLevel(sub, items, count, i, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            AppendMenu(menu, flags, reinterpret_cast<UINT_PTR>(sub), e.text);
        } else if ((flags & MF_SEPARATOR) != 0 || (e.id == 0 && (e.text == nullptr || e.text[0] == 0))) {
            // A table's empty item with no id is a separator, as in the resource form.
            AppendMenu(menu, MF_SEPARATOR | (flags & (MF_MENUBREAK | MF_MENUBARBREAK)), 0, nullptr);
        } else {
            AppendMenu(menu, flags & ~(MF_OWNERDRAW | MF_BITMAP), e.id, e.text != nullptr ? e.text : u"");
        }
        if (last) {
            return true;
        }
    }
    return depth == 0; // the top level may end with the table
}

} // namespace

HMENU LoadMenu(HINSTANCE hInstance, LPCTSTR lpMenuName) {
    platform::ResourceData res{};
    if (lpMenuName == nullptr || !platform::FindResourceData(hInstance, RT_MENU, lpMenuName, res)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (res.size == 0 || res.size % sizeof(MENUTABLEITEM) != 0) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return platform::LoadMenuTable(static_cast<const MENUTABLEITEM*>(res.data),
                                   res.size / sizeof(MENUTABLEITEM));
}

HMENU LoadMenuIndirect(const MENUTEMPLATE* lpMenuTemplate) {
    if (lpMenuTemplate == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The table carries no length: the MF_END of its last top-level item ends it.
    return platform::LoadMenuTable(lpMenuTemplate, static_cast<size_t>(-1) / sizeof(MENUTABLEITEM));
}

namespace platform {

HMENU LoadMenuTable(const MENUTABLEITEM* items, size_t count) {
    if (items == nullptr || count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HMENU menu = CreateMenu();
    size_t i = 0;
    if (!ReadLevel(menu, items, count, i, 0)) {
        DestroyMenu(menu);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menu;
}

MenuRegistration::MenuRegistration(const char16_t* module, ResourceModuleKind kind, WORD id,
                                   const MENUTABLEITEM* items, size_t count) {
    RegisterResource(RegisterResourceModule(module, kind), RT_MENU, MAKEINTRESOURCE(id), items,
                     static_cast<DWORD>(count * sizeof(MENUTABLEITEM)));
}

} // namespace platform
