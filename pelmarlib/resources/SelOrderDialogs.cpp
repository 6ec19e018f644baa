// The selection-order dialogs as templates: the list variant with two list boxes and the tree variant
// with two trees, the same ten buttons between them.

#include "pelmarlib/resources/SelOrderDialogs.h"

#include <iterator>

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/TreeStyles.h"

namespace {

// Both dialogs are child pages for a host window: DS_CONTROL lets the Tab key move from the host's
// controls into theirs, and DS_SETFONT makes the font fields of the template count. WS_VISIBLE is
// absent, so the page stays hidden until it is shown.
constexpr DWORD kChildStyle = WS_CHILD | DS_CONTROL | DS_SETFONT | WS_CLIPSIBLINGS;
// LBS_EXTENDEDSEL lets several rows be picked with Shift and Ctrl. LBS_NOINTEGRALHEIGHT keeps the
// exact height given below instead of shrinking the box to whole rows, so both lists stay level
// with the button column.
constexpr DWORD kListStyle =
    WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_NOINTEGRALHEIGHT;
// TVS_SHOWSELALWAYS keeps the selection visible after focus moves to a button, which is when the
// user needs to see what will be moved.
constexpr DWORD kTreeStyle = WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | TVS_HASBUTTONS |
                             TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_CHECKBOXES;
constexpr DWORD kButtonStyle = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// The buttons carry short marks; once created they show their icons instead (a button whose icon does
// not load keeps its mark).
#define SELORDER_BUTTONS                                                                                     \
    {MAKEINTATOM(0x0080), u">", IDC_SELORDER_ADD, kButtonStyle, 0, 85, 10, 20, 17},                          \
        {MAKEINTATOM(0x0080), u">>", IDC_SELORDER_ADDALL, kButtonStyle, 0, 85, 30, 20, 17},                  \
        {MAKEINTATOM(0x0080), u"<", IDC_SELORDER_REMOVE, kButtonStyle, 0, 85, 55, 20, 17},                   \
        {MAKEINTATOM(0x0080), u"<<", IDC_SELORDER_REMOVEALL, kButtonStyle, 0, 85, 75, 20, 17},               \
        {MAKEINTATOM(0x0080), u"^^", IDC_SELORDER_TOP, kButtonStyle, 0, 85, 105, 20, 17},                    \
        {MAKEINTATOM(0x0080), u"^", IDC_SELORDER_UP, kButtonStyle, 0, 85, 125, 20, 17},                      \
        {MAKEINTATOM(0x0080), u"v", IDC_SELORDER_DOWN, kButtonStyle, 0, 85, 145, 20, 17},                    \
        {MAKEINTATOM(0x0080), u"vv", IDC_SELORDER_BOTTOM, kButtonStyle, 0, 85, 165, 20, 17},                 \
        {MAKEINTATOM(0x0080), u"--", IDC_SELORDER_SEPARATOR, kButtonStyle, 0, 85, 192, 20, 17}, {            \
        MAKEINTATOM(0x0080), u"+", IDC_SELORDER_DUPLICATE, kButtonStyle, 0, 85, 212, 20, 17                  \
    }

// Three columns: the free items at x 0 to 80, the buttons at 85 to 105, the chosen items at 110 to
// 190. The last button ends at 212 + 17 = 229, level with the lists (10 + 219). Array order is
// also Tab order: free list, chosen list, then the buttons; the labels have no tab stop.
const DLGITEMTEMPLATE kListItems[] = {
    {MAKEINTATOM(0x0082), u"Не выбрано:", IDC_SELORDER_LABEL_FREE, WS_VISIBLE, 0, 0, 0, 80, 8},
    {MAKEINTATOM(0x0082), u"Выбрано:", IDC_SELORDER_LABEL_CHOSEN, WS_VISIBLE, 0, 110, 0, 80, 8},
    {MAKEINTATOM(0x0083), u"", IDC_SELORDER_FREE, kListStyle, 0, 0, 10, 80, 219},
    {MAKEINTATOM(0x0083), u"", IDC_SELORDER_CHOSEN, kListStyle, 0, 110, 10, 80, 219},
    SELORDER_BUTTONS,
};
// Sizes are dialog units, so the font and its size of 8 set the real pixel size. std::size keeps
// the control count in step with the array.
const DLGTEMPLATE kList{kChildStyle,          0, 0, 0, 191, 230, nullptr, u"MS Shell Dlg", 8, kListItems,
                        std::size(kListItems)};

// Uses the same control ids and positions as the list variant, but the two boxes are tree views
// and take tree messages, not list box ones.
const DLGITEMTEMPLATE kTreeItems[] = {
    {MAKEINTATOM(0x0082), u"Не выбрано:", IDC_SELORDER_LABEL_FREE, WS_VISIBLE, 0, 0, 0, 80, 8},
    {MAKEINTATOM(0x0082), u"Выбрано:", IDC_SELORDER_LABEL_CHOSEN, WS_VISIBLE, 0, 110, 0, 80, 8},
    {u"SysTreeView32", u"", IDC_SELORDER_FREE, kTreeStyle, 0, 0, 10, 80, 219},
    {u"SysTreeView32", u"", IDC_SELORDER_CHOSEN, kTreeStyle, 0, 110, 10, 80, 219},
    SELORDER_BUTTONS,
};
const DLGTEMPLATE kTree{kChildStyle,          0, 0, 0, 191, 230, nullptr, u"MS Shell Dlg", 8, kTreeItems,
                        std::size(kTreeItems)};

#undef SELORDER_BUTTONS

// These objects are constructed during static initialisation, in the order they are written, so
// they have to stay below the templates they refer to.
const platform::DialogRegistration s_list(u"pelmarlib", platform::ResourceModuleKind::Library,
                                          IDD_LISTSELORDER, kList);
const platform::DialogRegistration s_tree(u"pelmarlib", platform::ResourceModuleKind::Library,
                                          IDD_LISTSELORDERTREE, kTree);

} // namespace
