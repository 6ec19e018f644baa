/*
 * Turns a caption or a command id into the answer a test gives to an idle menu loop. A responder
 * either returns the id to choose, or gives input or nothing and returns 0. The caption search
 * takes a snapshot of each menu level and goes depth first into the sub-menus.
 */
#include "platform/win/menu/MenuScript.h"

#include <cstring>
#include <vector>

#include "platform/win/menu/MenuInternal.h"
#include "platform/win/test/TestDriver.h"

namespace platform::test {

namespace {

// "&Save && Exit" becomes "Save & Exit"; a single "&" at the very end stays, since no character
// follows it.
std::u16string Plain(const std::u16string& text) {
    std::u16string out;
    const std::u16string caption = menu::Caption(text);
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            ++i; // "&x" shows x underlined, "&&" one ampersand
        }
        out.push_back(caption[i]);
    }
    return out;
}

// 0 means no match, so a sub-menu that returns 0 lets the search go on with the next item. The
// caption of an item that opens a sub-menu is itself not compared.
UINT Find(HMENU m, const std::u16string& caption, int depth) {
    std::vector<menu::Item> items;
    if (depth > 32 || !menu::Snapshot(m, items)) {
        return 0;
    }
    for (const menu::Item& i : items) {
        if (i.sub != nullptr) {
            if (UINT id = Find(i.sub, caption, depth + 1)) {
                return id;
            }
        } else if (!i.Separator() && Plain(i.text) == caption) {
            return i.id;
        }
    }
    return 0;
}

} // namespace

const MenuLoopDetails* MenuDetails(const ModalContext& context) {
    // The details pointer is untyped; only the kind tells that the cast below is valid.
    if (context.kind == nullptr || std::strcmp(context.kind, kModalPopupMenu) != 0) {
        return nullptr;
    }
    return static_cast<const MenuLoopDetails*>(context.details);
}

UINT FindMenuCommand(HMENU menu, const std::u16string& caption) {
    return Find(menu, caption, 0);
}

ModalResponder ChooseMenuCommand(UINT id) {
    return [id](ModalContext&) -> INT_PTR { return static_cast<INT_PTR>(id); };
}

ModalResponder ChooseMenuItemByText(std::u16string caption) {
    return [caption](ModalContext& context) -> INT_PTR {
        const MenuLoopDetails* d = MenuDetails(context);
        const UINT id = d != nullptr ? FindMenuCommand(d->menu, caption) : 0;
        if (id == 0) {
            ReportFailure("the scripted menu item is not in the menu");
        }
        return static_cast<INT_PTR>(id);
    };
}

ModalResponder PressMenuKeys(std::initializer_list<int> keys) {
    // The responder runs after this call has returned, when the array behind the initializer list
    // may be gone, so it keeps its own copy.
    std::vector<int> list(keys);
    return [list](ModalContext&) -> INT_PTR {
        for (int vk : list) {
            PressKey(vk);
        }
        return 0;
    };
}

ModalResponder DismissMenu() {
    return [](ModalContext&) -> INT_PTR { return 0; };
}

} // namespace platform::test
