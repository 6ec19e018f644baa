/*
 * Implements a tree-view control as one window procedure over a per-window state found by window
 * handle. The items are nodes owned by a map from handle to node, while parent and child links and
 * the state's own pointers are plain pointers into that map. Layout, hit testing, scrolling and
 * painting start from the same flat list of shown items, built afresh when needed, in which an
 * item's index is its row. Changes to items go through a helper that updates the scroll bars,
 * repaints and moves the label editor. Notifications to the parent are sent synchronously and may
 * delete items or the window, so much of the code checks the window and finds the item again by
 * handle before going on.
 */
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/string/CString.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/TreeStyles.h"
#include "platform/win/gdi/ControlDrawing.h"
#include "platform/win/gdi/ImageList.h"

namespace platform::controls {
namespace {

// One item, or the hidden root that stands above the top-level items. The map in TreeState owns
// the items; parent and kids only point at them, so a node has to be unlinked from its parent's
// kids before the map frees it.
struct Node {
    std::u16string text;
    int image = 0;
    int selImage = 0;
    int children = 0; // the cChildren the caller gave: a button before the children exist
    LPARAM param = 0;
    UINT state = 0;
    mutable int width = -1;     // the label text's width in its font, measured when first needed
    HTREEITEM handle = nullptr; // none for the root
    Node* parent = nullptr;
    std::vector<Node*> kids;
};

// Far from the small ids subclassing code gives its own timers.
constexpr UINT_PTR kEditTimer = 0x7E01;
constexpr int kEditId = 1;

// Everything one tree window remembers between messages. The Node pointers here own nothing, and
// DeleteNode clears caret, drop, press and editPending when their item goes. The font and the two
// image lists belong to whoever set them; only the bold font is made and deleted by the tree.
struct TreeState {
    Node root;
    // Handles are numbers never given twice, so a stale handle is refused even when a new item
    // took the freed item's memory.
    std::unordered_map<HTREEITEM, std::unique_ptr<Node>> nodes;
    // Null when nothing is selected. Select keeps it in step with TVIS_SELECTED, which is why
    // Insert and CopyIn strip that bit from what a caller passes.
    Node* caret = nullptr;
    Node* drop = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    HFONT font = nullptr;
    HFONT bold = nullptr; // made from boldFrom, the font bold items are drawn in
    HFONT boldFrom = nullptr;
    // The label editor: an "EDIT" child over the edited item's label.
    HWND edit = nullptr;
    // Not cleared by DeleteNode: whoever deletes items has to end the edit first, as
    // TVM_DELETEITEM and WM_DESTROY do.
    Node* editNode = nullptr;
    WNDPROC editProc = nullptr;  // the edit class's procedure, kept for the edit's last messages
    bool ending = false;         // inside the end of an edit: focus changes do not end it again
    Node* editPending = nullptr; // a click on the caret's label: its edit starts when the timer fires
    // A button pressed on an item, until it is released or the mouse moves beyond the drag distance.
    Node* press = nullptr;
    // In client coordinates. It is both the point the drag distance is measured from and the point
    // reported to the parent when a drag begins.
    POINT pressAt{};
    int pressButton = 0;  // 1 left, 2 right
    bool dragged = false; // the press became a drag: its release is no click
    int indent = 19;
    int itemHeight = 0; // 0: from the font and images
    // An index into the list Visible gives. SetScrollBars clamps it, so callers may store a value
    // out of range as long as UpdateScroll follows.
    int top = 0;        // first visible line
    int left = 0;       // pixels scrolled to the left
    bool focused = false;
    // Set once WM_DESTROY has begun to delete the items, so that they are not deleted a second
    // time.
    bool deleting = false;
    bool scrolling = false; // inside UpdateScroll: a scroll bar coming or going resizes the client
};

StateTable<TreeState>& States() {
    static StateTable<TreeState> t;
    return t;
}

HTREEITEM HandleOf(const Node* n) {
    return n != nullptr ? n->handle : nullptr;
}

// Shared by every tree of the process, as the layer's other handles are.
HTREEITEM NewHandle() {
    // Counting starts at 1, which leaves 0 as the null handle that is in no tree's map.
    static std::atomic<UINT_PTR> next{1};
    return reinterpret_cast<HTREEITEM>(next.fetch_add(1));
}

// Null for a null, stale or foreign handle, and for TVI_ROOT too, since the root is not in the
// map. Callers that accept the root test for it themselves.
Node* Find(TreeState& s, HTREEITEM h) {
    auto it = s.nodes.find(h);
    return it != s.nodes.end() ? it->second.get() : nullptr;
}

bool HasChildren(const Node* n) {
    return !n->kids.empty() || n->children != 0;
}

bool Expanded(const Node* n) {
    return (n->state & TVIS_EXPANDED) != 0;
}

// Counts the ancestors below the hidden root: a top-level item gives 0, its child 1, its
// grandchild 2.
int LevelOf(const Node* n) {
    int level = 0;
    for (const Node* p = n->parent; p != nullptr && p->parent != nullptr; p = p->parent)
        ++level;
    return level;
}

// Walks depth first, each item before its children, which is the order of the lines on screen. The
// children of a collapsed item are left out, even those marked expanded themselves.
void CollectVisible(const Node* n, std::vector<Node*>& out) {
    for (Node* k : n->kids) {
        out.push_back(k);
        if (Expanded(k))
            CollectVisible(k, out);
    }
}

std::vector<Node*> Visible(const TreeState& s) {
    std::vector<Node*> out;
    CollectVisible(&s.root, out);
    return out;
}

// Returns -1 when the node is not in the list, which for the list from Visible means that an
// ancestor is collapsed.
int IndexIn(const std::vector<Node*>& v, const Node* n) {
    auto it = std::find(v.begin(), v.end(), n);
    return it != v.end() ? static_cast<int>(it - v.begin()) : -1;
}

// A null list gives 0 by 0, so an absent image list takes no room in the layout.
SIZE IconSize(HIMAGELIST list) {
    int cx = 0;
    int cy = 0;
    if (list != nullptr)
        ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{cx, cy};
}

// Keeps one bold copy of the current font and makes it again when the base font is no longer the
// one it was made from. That is why WM_SETFONT need not touch it. If the font cannot be created,
// bold items are drawn in the base font.
HFONT BoldFont(TreeState& s) {
    const HFONT base = ControlFont(s.font);
    if (s.bold == nullptr || s.boldFrom != base) {
        if (s.bold != nullptr)
            DeleteObject(reinterpret_cast<HGDIOBJ>(s.bold));
        LOGFONTW lf{};
        GetObjectW(reinterpret_cast<HGDIOBJ>(base), sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        s.bold = CreateFontIndirectW(&lf);
        s.boldFrom = base;
    }
    return s.bold != nullptr ? s.bold : base;
}

HFONT FontOf(TreeState& s, const Node* n) {
    return (n->state & TVIS_BOLD) != 0 ? BoldFont(s) : ControlFont(s.font);
}

// A height set by TVM_SETITEMHEIGHT wins. Otherwise it is the largest of the font height plus 3,
// 16, and the heights of both image lists: a 13 pixel font gives 16, a 20 pixel font 23, and 32
// pixel icons raise either to 32. The result is above zero in both cases, which VisibleCount and
// HitTest need because they divide by it.
int LineHeight(HWND h, const TreeState& s) {
    if (s.itemHeight > 0)
        return s.itemHeight;
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    int height = std::max<int>(tm.tmHeight + 3, 16);
    height = std::max<int>(height, IconSize(s.images).cy);
    height = std::max<int>(height, IconSize(s.stateImages).cy);
    return height;
}

// The state image number sits in bits 12 to 15, so a state of 0x2020 gives 2. Zero means the item
// has no state image.
int StateIndex(const Node* n) {
    return static_cast<int>((n->state & TVIS_STATEIMAGEMASK) >> 12);
}

// How many states CycleCheck steps through. Image 0 of a state list is not counted because index 0
// means no image, so a list of four images gives the states 1 to 3. Without a list, check boxes
// have two states, and a tree with neither has none.
int StateCount(HWND h, const TreeState& s) {
    if (s.stateImages != nullptr)
        return std::max(ImageList_GetImageCount(s.stateImages) - 1, 1);
    return (StyleOf(h) & TVS_CHECKBOXES) != 0 ? 2 : 0;
}

// The parts of one line, left to right.
struct LineParts {
    // Filled by PartsOf in client coordinates. A part the item does not have is an empty rectangle
    // whose left equals its right, so the parts still join edge to edge.
    int level = 0;
    bool column = false; // the item has an indent column of its own (lines and button)
    RECT line{};
    RECT button{}; // the indent column of the item, where its button goes
    RECT stateIcon{};
    RECT icon{};
    RECT label{};
};

// Measures on first use and keeps the result in the node, -1 meaning not measured. Whatever
// changes the text, the bold bit or the font has to set it back to -1, as EndEdit, CopyIn and
// ForgetWidths do; otherwise labels, hit tests and the horizontal range keep the old width.
int TextWidth(HWND h, TreeState& s, const Node* n) {
    if (n->width < 0) {
        HDC dc = GetDC(h);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(FontOf(s, n)));
        SIZE size{};
        GetTextExtentPoint32W(dc, n->text.c_str(), static_cast<int>(n->text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(h, dc);
        n->width = size.cx;
    }
    return n->width;
}

void ForgetWidths(TreeState& s) {
    for (auto& [handle, node] : s.nodes)
        node->width = -1;
}

// Having a state index is not enough: there must also be something to draw it with, a state image
// list or the check-box style.
bool StateShown(HWND h, const TreeState& s, const Node* n) {
    return StateIndex(n) > 0 && (s.stateImages != nullptr || (StyleOf(h) & TVS_CHECKBOXES) != 0);
}

int StateWidth(const TreeState& s) {
    return s.stateImages != nullptr ? IconSize(s.stateImages).cx : 16;
}

// Where the item's indent column ends, not scrolled.
int IndentOf(HWND h, const TreeState& s, int level) {
    const DWORD style = StyleOf(h);
    // With an indent of 19, an item at level 2 ends its column at 38, or at 57 when
    // TVS_LINESATROOT gives the top level a column too. That style counts only together with lines
    // or buttons.
    int x = level * s.indent;
    if ((style & TVS_LINESATROOT) != 0 && (style & (TVS_HASLINES | TVS_HASBUTTONS)) != 0)
        x += s.indent;
    return x;
}

// Lays out one line from left to right, each part starting where the last one ended. Painting, hit
// testing, the label editor and TVM_GETITEMRECT all take their positions from here, so they agree.
// The row is the item's index in the Visible list; rows above the first shown one get negative y
// values.
LineParts PartsOf(HWND h, TreeState& s, const Node* n, int row) {
    LineParts p;
    RECT client{};
    GetClientRect(h, &client);
    const int height = LineHeight(h, s);
    p.level = LevelOf(n);
    const int y = (row - s.top) * height;
    p.line = RECT{0, y, std::max<LONG>(client.right, 0), y + height};
    int x = IndentOf(h, s, p.level);
    // Decided before the horizontal scroll is subtracted, so scrolling sideways does not make a
    // column disappear. It is false only for level 0 when the top level has no column.
    p.column = x - s.indent >= 0;
    x -= s.left;
    p.button = RECT{x - s.indent, y, x, y + height};
    p.stateIcon = RECT{x, y, x + (StateShown(h, s, n) ? StateWidth(s) : 0), y + height};
    x = p.stateIcon.right;
    const int iconWidth = IconSize(s.images).cx;
    p.icon = RECT{x, y, x + iconWidth, y + height};
    x = p.icon.right;
    // The extra 4 pixels leave a margin of 2 on each side of the text; PaintLine moves the text in
    // by 2 to match.
    p.label = RECT{x, y, x + TextWidth(h, s, n) + 4, y + height};
    return p;
}

// How wide the shown items are, not scrolled: the right end of the widest label.
int ContentWidth(HWND h, TreeState& s, const std::vector<Node*>& shown) {
    const int iconWidth = IconSize(s.images).cx;
    int width = 0;
    for (const Node* n : shown) {
        // Has to add up the same parts as PartsOf, or the horizontal range would stop short of the
        // widest label or run past it.
        const int right = IndentOf(h, s, LevelOf(n)) + (StateShown(h, s, n) ? StateWidth(s) : 0) + iconWidth +
                          TextWidth(h, s, n) + 4;
        width = std::max(width, right);
    }
    return width;
}

int VisibleCount(HWND h, TreeState& s) {
    RECT client{};
    GetClientRect(h, &client);
    // Counts whole lines only, and at least one, so that paging and clamping still work in a
    // window lower than a line.
    return std::max<int>(client.bottom / LineHeight(h, s), 1);
}

// The scroll bars come and go as the items need them (none with TVS_NOSCROLL, no horizontal one
// with TVS_NOHSCROLL), whatever the window's scroll styles were at its creation.
void SetScrollBars(HWND h, TreeState& s, const std::vector<Node*>& shown) {
    const DWORD style = StyleOf(h);
    const int rows = static_cast<int>(shown.size());
    const int page = VisibleCount(h, s);
    // With 30 rows and a page of 10 the first line can be at most 20, which leaves the last page
    // full. When everything fits, the upper bound is 0.
    s.top = std::clamp(s.top, 0, std::max(rows - page, 0));
    if ((style & (TVS_NOSCROLL | TVS_NOHSCROLL)) == 0) {
        RECT client{};
        GetClientRect(h, &client);
        const int width = ContentWidth(h, s, shown);
        s.left = std::clamp(s.left, 0, std::max<int>(width - client.right, 0));
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // The range is given as the last pixel, not the width. For content 300 wide in a client of
        // 200, Windows then allows positions up to 299 - 200 + 1 = 100, the same limit the clamp
        // above uses.
        si.nMax = std::max(width - 1, 0);
        si.nPage = static_cast<UINT>(std::max<LONG>(client.right, 0));
        si.nPos = s.left;
        SetScrollInfo(h, SB_HORZ, &si, TRUE);
    } else {
        // Without a horizontal bar there is no way to scroll back, so an old offset must not stay.
        s.left = 0;
    }
    if ((style & TVS_NOSCROLL) != 0)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(rows - 1, 0);
    si.nPage = static_cast<UINT>(page);
    si.nPos = s.top;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

// Clamps top and left and sets both bars. Setting a bar can resize the client, and the WM_SIZE
// this sends comes back here while the first call is still running; the scrolling flag makes that
// inner call return at once.
void UpdateScroll(HWND h, TreeState& s) {
    if (s.scrolling)
        return;
    s.scrolling = true;
    const std::vector<Node*> shown = Visible(s);
    // A bar that appears narrows the client, which may call for the other bar: settle in a few rounds.
    for (int round = 0; round < 3; ++round) {
        RECT before{};
        GetClientRect(h, &before);
        SetScrollBars(h, s, shown);
        RECT after{};
        GetClientRect(h, &after);
        if (EqualRect(&before, &after))
            break;
    }
    s.scrolling = false;
}

// The editor covers the label, as wide as its text needs, within the client area.
void PlaceEdit(HWND h, TreeState& s) {
    if (s.edit == nullptr || s.editNode == nullptr)
        return;
    const int row = IndexIn(Visible(s), s.editNode);
    // An item under a collapsed parent has no row to place the editor on, so it stays where it is.
    if (row < 0)
        return;
    const LineParts p = PartsOf(h, s, s.editNode, row);
    const std::u16string text = WindowTextOf(s.edit);
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    RECT client{};
    GetClientRect(h, &client);
    // Room for the caret and one more character, so typing does not scroll the text at once.
    int width = std::max<int>(size.cx + tm.tmAveCharWidth * 2 + 6, p.label.right - p.label.left);
    // Example: text 60 wide with average characters of 6 asks for 60 + 12 + 6 = 78. If the label
    // starts at 150 in a client of 200, that is cut to 50, and however little room is left the
    // editor keeps at least 20.
    width = std::max<int>(std::min<int>(width, client.right - p.label.left), 20);
    const int height = std::max<int>(p.line.bottom - p.line.top, tm.tmHeight + 4);
    // An editor higher than the line is centred on it, so it reaches a little above and below.
    SetWindowPos(s.edit, nullptr, p.label.left, p.line.top + (p.line.bottom - p.line.top - height) / 2, width,
                 height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// To be called after a change to the items, their sizes or the indent. The scroll bars come first
// because they may correct top and left, from which PlaceEdit works out the editor's position.
void Changed(HWND h, TreeState& s) {
    UpdateScroll(h, s);
    InvalidateRect(h, nullptr, TRUE);
    PlaceEdit(h, s);
}

// Fills in the header and sends WM_NOTIFY, returning the parent's answer. The parent runs its
// handler before this returns and may delete items or destroy the tree, so node pointers held
// across the call need checking again. Without a parent the answer is 0, which lets the action go
// ahead.
LRESULT Notify(HWND h, NMHDR& hdr, UINT code) {
    hdr.hwndFrom = h;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    hdr.code = code;
    HWND parent = GetParent(h);
    return parent != nullptr ? SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

LRESULT NotifySimple(HWND h, UINT code) {
    NMHDR hdr{};
    return Notify(h, hdr, code);
}

// Copies an item into a notification record; a null node gives a null handle and zeros. The text
// is not included, and the mask says so.
void Describe(const Node* n, TVITEMW& item) {
    item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = HandleOf(n);
    item.lParam = n != nullptr ? n->param : 0;
    item.state = n != nullptr ? n->state : 0;
    item.stateMask = 0xFFFF;
    item.iImage = n != nullptr ? n->image : 0;
    item.iSelectedImage = n != nullptr ? n->selImage : 0;
}

LRESULT NotifyTree(HWND h, UINT code, UINT action, const Node* oldNode, const Node* newNode, POINT pt = {}) {
    NMTREEVIEWW nm{};
    nm.action = action;
    Describe(oldNode, nm.itemOld);
    Describe(newNode, nm.itemNew);
    nm.ptDrag = pt;
    return Notify(h, nm.hdr, code);
}

// A null text tells the parent that the edit was cancelled. Otherwise the pointer leads to the
// caller's own buffer, which the parent may change in place up to size characters.
void FillDispInfo(NMTVDISPINFOW& nm, const Node* n, char16_t* text, int size) {
    nm.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT;
    nm.item.hItem = HandleOf(n);
    nm.item.state = n->state;
    nm.item.stateMask = 0xFFFF;
    nm.item.lParam = n->param;
    nm.item.pszText = text;
    nm.item.cchTextMax = text != nullptr ? size : 0;
}

// The number is handed out at run time and so cannot be a case label; the window procedure
// compares it in its default branch.
UINT DropEditorMessage() {
    static const UINT id = RegisterWindowMessage(u"SysTreeView32.DropEditor");
    return id;
}

// Ends the label edit: the parent is told (with no text when cancelled) and takes the text with a
// non-zero answer. restoreFocus gives the focus back to the tree (Enter, Escape, the message);
// when the edit ends because the focus left it, the focus stays where it went.
BOOL EndEdit(HWND h, TreeState& s, bool cancel, bool restoreFocus) {
    if (s.edit == nullptr || s.ending)
        return FALSE;
    // Moving the focus and notifying the parent can both lead back here, through EN_KILLFOCUS or
    // TVM_ENDEDITLABELNOW. The flag turns those inner calls away until the editor's fields are
    // cleared.
    s.ending = true;
    HWND e = s.edit;
    Node* n = s.editNode;
    const HTREEITEM item = HandleOf(n);
    const std::u16string typed = WindowTextOf(e);
    if (restoreFocus && GetFocus() == e)
        SetFocus(h);
    // Hidden while the parent decides, unless it still has the focus: the focus is on its way
    // elsewhere, and hiding would send it to the tree.
    if (GetFocus() != e)
        ShowWindow(e, SW_HIDE);
    std::vector<char16_t> buffer(typed.begin(), typed.end());
    buffer.push_back(u'\0');
    NMTVDISPINFOW nm{};
    FillDispInfo(nm, n, cancel ? nullptr : buffer.data(), static_cast<int>(buffer.size()));
    const LRESULT taken = Notify(h, nm.hdr, TVN_ENDLABELEDITW);
    const bool live = IsLiveWindow(h);
    // The text is taken only if the item still exists under its handle, since the parent may have
    // deleted it while answering.
    if (live && !cancel && taken != 0 && Find(s, item) == n) {
        buffer.back() = u'\0'; // the parent may have changed the text, not its end
        n->text = std::u16string(buffer.data());
        n->width = -1;
    }
    // Cleared before the window is destroyed: an EN_KILLFOCUS sent during the destruction then no
    // longer matches the current editor in WM_COMMAND and is not taken for another end of the
    // edit.
    s.edit = nullptr;
    s.editNode = nullptr;
    s.ending = false;
    if (IsWindow(e)) {
        if (GetFocus() == e && live) {
            // Losing the focus: a focused child that dies hands the focus to its parent, which would
            // take it from where it was going. The editor goes once the focus has moved on.
            SetWindowPos(e, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
            // The window procedure destroys the editor when this message arrives, after the focus
            // change in progress has finished. Until then the editor is a child of no size.
            PostMessage(h, DropEditorMessage(), reinterpret_cast<WPARAM>(e), 0);
        } else {
            DestroyWindow(e);
        }
    }
    if (live)
        Changed(h, s);
    return TRUE;
}

// Replaces the procedure of the "EDIT" child so that Enter keeps the text and Escape drops it.
// Other messages go on to the edit class's own procedure. When the tree's state is already gone,
// only the default handling is left.
LRESULT CALLBACK LabelEditProc(HWND e, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND h = GetParent(e);
    auto sp = States().Get(h);
    if (!sp || sp->editProc == nullptr)
        return DefWindowProc(e, msg, wParam, lParam);
    const WNDPROC base = sp->editProc;
    // An editor whose edit has ended can still receive messages until it is destroyed; its keys
    // must not end a newer edit.
    const bool current = sp->edit == e;
    switch (msg) {
    case WM_GETDLGCODE:
        // Enter and Escape end the edit instead of pressing the dialog's buttons.
        return CallWindowProc(base, e, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (current && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
            EndEdit(h, *sp, wParam == VK_ESCAPE, true);
            // Returns without calling the base procedure, because EndEdit may have destroyed this
            // window.
            return 0;
        }
        break;
    case WM_CHAR:
        // The key press has already been dealt with in WM_KEYDOWN, so the character that follows
        // it is swallowed instead of reaching the edit control.
        if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == u'\n')
            return 0;
        break;
    default:
        break;
    }
    return CallWindowProc(base, e, msg, wParam, lParam);
}

// Opens all ancestors without asking or telling the parent through the expand notifications, then
// scrolls as little as possible. With a page of 10 and top at 5, row 3 moves top to 3 and row 20
// moves it to 20 - 10 + 1 = 11. Changed then clamps and repaints.
void EnsureVisible(HWND h, TreeState& s, Node* n) {
    for (Node* p = n->parent; p != nullptr && p->parent != nullptr; p = p->parent)
        p->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    const int row = IndexIn(Visible(s), n);
    const int page = VisibleCount(h, s);
    if (row < s.top)
        s.top = row;
    else if (row >= s.top + page)
        s.top = row - page + 1;
    Changed(h, s);
}

// Strict: an item is not below itself, and a null item is below nothing.
bool IsBelow(const Node* n, const Node* ancestor) {
    for (const Node* p = n != nullptr ? n->parent : nullptr; p != nullptr; p = p->parent) {
        if (p == ancestor)
            return true;
    }
    return false;
}

// Moves the caret, or clears it when n is null. The parent is asked first and may refuse; the
// caret and the state bits are changed before TVN_SELCHANGED, so a parent that queries the tree in
// its handler sees the new selection. Choosing the present caret again only scrolls it into view
// and sends nothing.
BOOL Select(HWND h, TreeState& s, Node* n, UINT cause) {
    if (n == s.caret) {
        if (n != nullptr)
            EnsureVisible(h, s, n);
        return TRUE;
    }
    if (NotifyTree(h, TVN_SELCHANGINGW, cause, s.caret, n) != 0 || !IsLiveWindow(h))
        return FALSE;
    Node* old = s.caret;
    if (old != nullptr)
        old->state &= ~TVIS_SELECTED;
    s.caret = n;
    if (n != nullptr) {
        n->state |= TVIS_SELECTED;
        EnsureVisible(h, s, n);
    }
    InvalidateRect(h, nullptr, TRUE);
    NotifyTree(h, TVN_SELCHANGEDW, cause, old, n);
    return TRUE;
}

BOOL Expand(HWND h, TreeState& s, Node* n, UINT code) {
    // The low two bits hold the action: 1 collapses, 2 expands, 3 toggles. Zero is refused with
    // FALSE, while asking for the state the item already has succeeds without a notification.
    const UINT action = code & 0x3;
    const bool open = action == TVE_TOGGLE ? !Expanded(n) : action == TVE_EXPAND;
    if (action == 0 || open == Expanded(n))
        return action != 0 ? TRUE : FALSE;
    // An expanded item whose children have all been deleted is closed quietly, as no line
    // disappears. Expanding an item without children does go through the notifications, which lets
    // the parent insert them in TVN_ITEMEXPANDING.
    if (n->kids.empty() && !open) {
        n->state &= ~TVIS_EXPANDED;
        return TRUE;
    }
    // The parent is told the real direction; a toggle is sent as an expand or a collapse.
    const UINT sent = open ? TVE_EXPAND : TVE_COLLAPSE;
    const HTREEITEM item = HandleOf(n);
    if (NotifyTree(h, TVN_ITEMEXPANDINGW, sent, nullptr, n) != 0 || !IsLiveWindow(h) || Find(s, item) != n)
        return FALSE;
    // A collapse that hides the edited label ends the edit first, keeping what was typed.
    if (!open && IsBelow(s.editNode, n)) {
        EndEdit(h, s, false, false);
        if (!IsLiveWindow(h) || Find(s, item) != n)
            return FALSE;
    }
    if (open)
        n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else
        n->state &= ~TVIS_EXPANDED;
    // A caret hidden by a collapse moves to the collapsed item, as the user would expect.
    if (!open && IsBelow(s.caret, n))
        Select(h, s, n, TVC_UNKNOWN);
    Changed(h, s);
    NotifyTree(h, TVN_ITEMEXPANDEDW, sent, nullptr, n);
    return TRUE;
}

// Deletes the children first, then the item. The loop ends because each inner call removes its
// node from kids. Called on the root, it empties the tree and leaves the root in place.
void DeleteNode(HWND h, TreeState& s, Node* n) {
    while (!n->kids.empty())
        DeleteNode(h, s, n->kids.back());
    if (n->parent == nullptr)
        return; // the root stays
    // Sent while the item is still linked and in the map, so the parent can use its handle and
    // free what lParam refers to.
    NotifyTree(h, TVN_DELETEITEMW, 0, n, nullptr);
    if (s.caret == n)
        s.caret = nullptr;
    if (s.drop == n)
        s.drop = nullptr;
    if (s.editPending == n)
        s.editPending = nullptr;
    if (s.press == n)
        s.press = nullptr;
    auto& sib = n->parent->kids;
    sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
    // This frees the node, so it has to come last: n is not valid afterwards.
    s.nodes.erase(HandleOf(n));
}

// Adds one item and returns its handle, or null when the parent handle is unknown. A null parent
// means the top level, like TVI_ROOT.
HTREEITEM Insert(HWND h, TreeState& s, const TVINSERTSTRUCTW& in) {
    Node* parent = &s.root;
    if (in.hParent != nullptr && in.hParent != TVI_ROOT) {
        parent = Find(s, in.hParent);
        if (parent == nullptr)
            return nullptr;
    }
    auto owned = std::make_unique<Node>();
    Node* n = owned.get();
    const TVITEMW& it = in.item;
    if ((it.mask & TVIF_TEXT) != 0 && it.pszText != nullptr)
        n->text = it.pszText;
    if ((it.mask & TVIF_IMAGE) != 0)
        n->image = it.iImage;
    if ((it.mask & TVIF_SELECTEDIMAGE) != 0)
        n->selImage = it.iSelectedImage;
    if ((it.mask & TVIF_PARAM) != 0)
        n->param = it.lParam;
    if ((it.mask & TVIF_CHILDREN) != 0)
        n->children = it.cChildren;
    // Only the bits named in stateMask are taken over. Selection is dropped because setting the
    // bit alone would leave caret pointing elsewhere.
    if ((it.mask & TVIF_STATE) != 0)
        n->state = it.state & it.stateMask & ~TVIS_SELECTED;
    // A check-box tree starts each item unchecked.
    if ((StyleOf(h) & TVS_CHECKBOXES) != 0 && (n->state & TVIS_STATEIMAGEMASK) == 0)
        n->state |= INDEXTOSTATEIMAGEMASK(1);
    n->handle = NewHandle();
    n->parent = parent;
    auto& sib = parent->kids;
    auto at = sib.end();
    if (in.hInsertAfter == TVI_FIRST) {
        at = sib.begin();
    } else if (in.hInsertAfter == TVI_SORT) {
        // Finds the first sibling that compares greater, ignoring case, so the siblings need to be
        // in order already. Between "apple" and "cherry", "Banana" goes before "cherry", and a
        // second "apple" goes after the first.
        at = std::find_if(sib.begin(), sib.end(), [&](const Node* k) {
            return CString(k->text.c_str()).CompareNoCase(n->text.c_str()) > 0;
        });
    } else if (in.hInsertAfter != TVI_LAST && in.hInsertAfter != nullptr) {
        // A handle that is unknown or belongs to another parent is not found among the siblings,
        // and the item goes to the end.
        auto after = std::find(sib.begin(), sib.end(), Find(s, in.hInsertAfter));
        at = after != sib.end() ? after + 1 : sib.end();
    }
    sib.insert(at, n);
    // From here the map owns the node. The pointer in the sibling list stays valid when the map
    // grows, because only the unique_ptr moves and not the node.
    s.nodes.emplace(HandleOf(n), std::move(owned));
    Changed(h, s);
    return HandleOf(n);
}

void CopyOut(const Node* n, TVITEMW& out) {
    if ((out.mask & TVIF_TEXT) != 0 && out.pszText != nullptr && out.cchTextMax > 0) {
        // One place is kept for the terminator: with cchTextMax 4, "Folder" comes out as "Fol".
        const size_t len = std::min(n->text.size(), static_cast<size_t>(out.cchTextMax - 1));
        std::copy_n(n->text.begin(), len, out.pszText);
        out.pszText[len] = u'\0';
    }
    if ((out.mask & TVIF_IMAGE) != 0)
        out.iImage = n->image;
    if ((out.mask & TVIF_SELECTEDIMAGE) != 0)
        out.iSelectedImage = n->selImage;
    if ((out.mask & TVIF_PARAM) != 0)
        out.lParam = n->param;
    if ((out.mask & TVIF_STATE) != 0)
        out.state = n->state & out.stateMask;
    if ((out.mask & TVIF_CHILDREN) != 0)
        out.cChildren = HasChildren(n) ? 1 : 0;
}

// Changes only the fields named in the mask. It neither repaints nor updates the scroll bars;
// TVM_SETITEMW calls Changed afterwards.
void CopyIn(const TVITEMW& in, Node* n) {
    if ((in.mask & TVIF_TEXT) != 0) {
        n->text = in.pszText != nullptr ? std::u16string(in.pszText) : std::u16string();
        n->width = -1;
    }
    // Bold text has another width, so the measured one is dropped whenever the bold bit is
    // written.
    if ((in.mask & TVIF_STATE) != 0 && (in.stateMask & TVIS_BOLD) != 0)
        n->width = -1;
    if ((in.mask & TVIF_IMAGE) != 0)
        n->image = in.iImage;
    if ((in.mask & TVIF_SELECTEDIMAGE) != 0)
        n->selImage = in.iSelectedImage;
    if ((in.mask & TVIF_PARAM) != 0)
        n->param = in.lParam;
    if ((in.mask & TVIF_CHILDREN) != 0)
        n->children = in.cChildren;
    if ((in.mask & TVIF_STATE) != 0) {
        // The selection belongs to TVM_SELECTITEM.
        const UINT mask = in.stateMask & ~TVIS_SELECTED;
        // Bits outside the mask are kept: a state of 0x1020 written with 0x2000 under the mask
        // 0xF000 becomes 0x2020, a new check state on a still expanded item.
        n->state = (n->state & ~mask) | (in.state & mask);
    }
}

// Steps delta rows among the shown items. Null past either end, or when n itself is hidden under a
// collapsed ancestor.
Node* NextVisible(const TreeState& s, const Node* n, int delta) {
    const std::vector<Node*> v = Visible(s);
    const int i = IndexIn(v, n);
    if (i < 0)
        return nullptr;
    const int j = i + delta;
    return j >= 0 && j < static_cast<int>(v.size()) ? v[static_cast<size_t>(j)] : nullptr;
}

Node* Sibling(const Node* n, int delta) {
    if (n->parent == nullptr)
        return nullptr;
    const auto& sib = n->parent->kids;
    const int i = IndexIn(sib, n) + delta;
    return i >= 0 && i < static_cast<int>(sib.size()) ? sib[static_cast<size_t>(i)] : nullptr;
}

// Answers TVM_GETNEXTITEM. The caret, drop target, root, first and last visible queries ignore the
// item given; the others return null when its handle is unknown.
HTREEITEM GetNext(HWND h, TreeState& s, UINT code, HTREEITEM item) {
    Node* n = Find(s, item);
    Node* out = nullptr;
    switch (code) {
    case TVGN_ROOT:
        out = s.root.kids.empty() ? nullptr : s.root.kids.front();
        break;
    case TVGN_CARET:
        out = s.caret;
        break;
    case TVGN_DROPHILITE:
        out = s.drop;
        break;
    case TVGN_FIRSTVISIBLE: {
        const std::vector<Node*> v = Visible(s);
        out = s.top < static_cast<int>(v.size()) ? v[static_cast<size_t>(s.top)] : nullptr;
        break;
    }
    case TVGN_LASTVISIBLE: {
        const std::vector<Node*> v = Visible(s);
        // The last line of the whole expanded tree, not the last one that fits in the window.
        out = v.empty() ? nullptr : v.back();
        break;
    }
    case TVGN_CHILD:
        if (item == nullptr || item == TVI_ROOT)
            n = &s.root;
        out = n != nullptr && !n->kids.empty() ? n->kids.front() : nullptr;
        break;
    case TVGN_NEXT:
    case TVGN_PREVIOUS:
        out = n != nullptr ? Sibling(n, code == TVGN_NEXT ? 1 : -1) : nullptr;
        break;
    case TVGN_PARENT:
        // The hidden root is not an item, so a top-level item has no parent to report.
        out = n != nullptr && n->parent != &s.root ? n->parent : nullptr;
        break;
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
        out = n != nullptr ? NextVisible(s, n, code == TVGN_NEXTVISIBLE ? 1 : -1) : nullptr;
        break;
    default:
        break;
    }
    (void)h;
    return HandleOf(out);
}

// Finds the item at a client point and says which part was hit. The item is returned for a hit
// beside the label or in the indent as well, so callers have to look at the flags before treating
// it as a click on the item. Below the last line the result is null with TVHT_NOWHERE.
Node* HitTest(HWND h, TreeState& s, POINT pt, UINT* flags) {
    RECT client{};
    GetClientRect(h, &client);
    UINT f = TVHT_NOWHERE;
    Node* hit = nullptr;
    const UINT outside = (pt.y < 0 ? TVHT_ABOVE : 0) | (pt.y >= client.bottom ? TVHT_BELOW : 0) |
                         (pt.x < 0 ? TVHT_TOLEFT : 0) | (pt.x >= client.right ? TVHT_TORIGHT : 0);
    if (outside != 0) {
        f = outside;
    } else {
        const std::vector<Node*> v = Visible(s);
        const int row = s.top + pt.y / LineHeight(h, s);
        if (row < static_cast<int>(v.size())) {
            hit = v[static_cast<size_t>(row)];
            const LineParts p = PartsOf(h, s, hit, row);
            // The parts are tested from right to left, so comparing with each left edge is enough.
            // An empty icon or state icon shares its left edge with the part that follows, and the
            // width tests keep it from being reported.
            if (pt.x >= p.label.right)
                f = TVHT_ONITEMRIGHT;
            else if (pt.x >= p.label.left)
                f = TVHT_ONITEMLABEL;
            else if (pt.x >= p.icon.left && p.icon.right > p.icon.left)
                f = TVHT_ONITEMICON;
            else if (pt.x >= p.stateIcon.left && p.stateIcon.right > p.stateIcon.left)
                f = TVHT_ONITEMSTATEICON;
            else if (pt.x >= p.button.left && HasChildren(hit) && (StyleOf(h) & TVS_HASBUTTONS) != 0 &&
                     p.column)
                f = TVHT_ONITEMBUTTON;
            else
                f = TVHT_ONITEMINDENT;
        }
    }
    if (flags != nullptr)
        *flags = f;
    return hit;
}

// The next check state of a click or the space bar: through the state images, back to the first.
void CycleCheck(HWND h, TreeState& s, Node* n) {
    const int count = StateCount(h, s);
    if (count == 0)
        return;
    // With two states 1 goes to 2 and 2 back to 1; an item without a state starts at 1.
    int next = StateIndex(n) + 1;
    if (next > count)
        next = 1;
    n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(static_cast<UINT>(next));
    InvalidateRect(h, nullptr, TRUE);
}

// For horizontal and vertical lines only, both ends included: from 10 to 16 it sets 10, 12, 14 and
// 16. Nothing is drawn when an end lies before its start.
void DrawDottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
    // Every other pixel, as the control's lines look.
    for (int x = x1, y = y1; x <= x2 && y <= y2; x += (x1 == x2 ? 0 : 2), y += (y1 == y2 ? 0 : 2)) {
        SetPixel(dc, x, y, colour);
        // A single point has a step of zero in both directions and would keep the loop going
        // without this.
        if (x1 == x2 && y1 == y2)
            break;
    }
}

// Draws one line in layers: dotted lines, button, state image, icon, then label. The button comes
// after the lines because its filled box has to cover the place where they cross.
void PaintLine(HWND h, TreeState& s, HDC dc, Node* n, int row, const NMTVCUSTOMDRAW& cd, bool focused) {
    const DWORD style = StyleOf(h);
    const LineParts p = PartsOf(h, s, n, row);
    const COLORREF lineColour = GetSysColor(COLOR_GRAYTEXT);
    const int mid = (p.line.top + p.line.bottom) / 2;
    const int col = (p.button.left + p.button.right) / 2;
    if ((style & TVS_HASLINES) != 0 && p.column) {
        DrawDottedLine(dc, col, mid, p.button.right - 1, mid, lineColour);
        // Only the first top-level item has nothing above it to join, so its vertical line starts
        // at the middle. An item without a next sibling ends its line there.
        const bool first = n->parent == &s.root && Sibling(n, -1) == nullptr;
        DrawDottedLine(dc, col, first ? mid : p.line.top, col, Sibling(n, 1) != nullptr ? p.line.bottom : mid,
                       lineColour);
        // The lines of the ancestors that go on below this line.
        int x = col - s.indent;
        // Goes up one ancestor and one indent to the left at a time. A column is drawn only where
        // that ancestor has a later sibling, as its line has to pass through here to reach it.
        for (const Node* a = n->parent; a != nullptr && a->parent != nullptr; a = a->parent, x -= s.indent) {
            if (Sibling(a, 1) != nullptr && x >= 0)
                DrawDottedLine(dc, x, p.line.top, x, p.line.bottom, lineColour);
        }
    }
    if ((style & TVS_HASBUTTONS) != 0 && HasChildren(n) && p.column) {
        // A box of 9 by 9 pixels centred on the column. The dash inside gives a minus, and the
        // upright bar added for a collapsed item makes it a plus.
        RECT box{col - 4, mid - 4, col + 5, mid + 5};
        FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
        FrameRect(dc, &box, GetSysColorBrush(COLOR_GRAYTEXT));
        RECT dash{col - 2, mid, col + 3, mid + 1};
        FillRect(dc, &dash, GetSysColorBrush(COLOR_WINDOWTEXT));
        if (!Expanded(n)) {
            RECT bar{col, mid - 2, col + 1, mid + 3};
            FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
    }
    const int index = StateIndex(n);
    if (p.stateIcon.right > p.stateIcon.left) {
        if (s.stateImages != nullptr) {
            const SIZE sz = IconSize(s.stateImages);
            ImageList_Draw(s.stateImages, index, dc, p.stateIcon.left,
                           p.line.top + (p.line.bottom - p.line.top - sz.cy) / 2, ILD_TRANSPARENT);
        } else {
            RECT box{p.stateIcon.left + 1, mid - 6, p.stateIcon.left + 14, mid + 7};
            // Without a state image list the system's check box is drawn, 13 by 13 pixels within
            // the 16 StateWidth reserves. State 2 and above show as checked.
            DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (index >= 2 ? DFCS_CHECKED : 0));
        }
    }
    const bool selected = (n->state & TVIS_SELECTED) != 0;
    if (s.images != nullptr) {
        const SIZE sz = IconSize(s.images);
        ImageList_Draw(s.images, selected ? n->selImage : n->image, dc, p.icon.left,
                       p.line.top + (p.line.bottom - p.line.top - sz.cy) / 2, ILD_TRANSPARENT);
    }
    // A selection is marked while the tree has the focus or TVS_SHOWSELALWAYS is set; a drop
    // target is marked regardless. Without the focus a selection gets the grey face colour and
    // keeps its normal text colour. The marking wins over a background colour from the parent.
    const bool marked =
        (selected && (focused || (style & TVS_SHOWSELALWAYS) != 0)) || (n->state & TVIS_DROPHILITED) != 0;
    COLORREF text = cd.clrText;
    RECT label = p.label;
    if (marked) {
        HBRUSH brush =
            CreateSolidBrush(focused || (n->state & TVIS_DROPHILITED) != 0 ? GetSysColor(COLOR_HIGHLIGHT)
                                                                           : GetSysColor(COLOR_3DFACE));
        FillRect(dc, &label, brush);
        DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
        if (focused || (n->state & TVIS_DROPHILITED) != 0)
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (cd.clrTextBk != GetSysColor(COLOR_WINDOW)) {
        HBRUSH brush = CreateSolidBrush(cd.clrTextBk);
        FillRect(dc, &label, brush);
        DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    }
    SetTextColor(dc, text);
    label.left += 2;
    DrawTextW(dc, n->text.c_str(), static_cast<int>(n->text.size()), &label,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (selected && focused) {
        RECT focus = p.label;
        DrawFocusRect(dc, &focus);
    }
}

// Fills the whole client area, which is why WM_ERASEBKGND has nothing to do, and then draws the
// lines in view. The parent's answer to the first custom-draw notification decides whether
// anything is drawn, whether it is asked for each item, and whether it is told at the end.
void Paint(HWND h, TreeState& s, HDC dc) {
    RECT client{};
    GetClientRect(h, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    SetBkMode(dc, TRANSPARENT);
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    const LRESULT wants = Notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
    if ((wants & CDRF_SKIPDEFAULT) == 0 && IsLiveWindow(h)) {
        const std::vector<Node*> v = Visible(s);
        // One more than the whole lines that fit, so that a line cut off at the bottom is drawn
        // too.
        const int page = VisibleCount(h, s) + 1;
        const bool focused = GetFocus() == h;
        for (int row = s.top; row < static_cast<int>(v.size()) && row < s.top + page; ++row) {
            Node* n = v[static_cast<size_t>(row)];
            const LineParts p = PartsOf(h, s, n, row);
            NMTVCUSTOMDRAW item{};
            item.nmcd.hdc = dc;
            item.nmcd.rc = p.line;
            item.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(HandleOf(n));
            item.nmcd.uItemState = ((n->state & TVIS_SELECTED) != 0 ? CDIS_SELECTED : 0) |
                                   ((n->state & TVIS_SELECTED) != 0 && focused ? CDIS_FOCUS : 0);
            item.nmcd.lItemlParam = n->param;
            // These are the defaults the parent may overwrite in the record during the item
            // notification; PaintLine then reads the text and background colours from the same
            // record.
            item.clrText = GetSysColor(COLOR_WINDOWTEXT);
            item.clrTextBk = GetSysColor(COLOR_WINDOW);
            item.iLevel = p.level;
            // Selected before the parent's turn, so a font it selects (CDRF_NEWFONT) stands.
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(FontOf(s, n)));
            LRESULT itemWants = CDRF_DODEFAULT;
            if ((wants & CDRF_NOTIFYITEMDRAW) != 0) {
                item.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
                itemWants = Notify(h, item.nmcd.hdr, NM_CUSTOMDRAW);
            }
            if ((itemWants & CDRF_SKIPDEFAULT) == 0)
                PaintLine(h, s, dc, n, row, item, focused);
            if ((itemWants & CDRF_NOTIFYPOSTPAINT) != 0) {
                item.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
                Notify(h, item.nmcd.hdr, NM_CUSTOMDRAW);
            }
        }
        if ((wants & CDRF_NOTIFYPOSTPAINT) != 0) {
            cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
            Notify(h, cd.nmcd.hdr, NM_CUSTOMDRAW);
        }
    }
    // The caller's font goes back in, so the device context does not keep one that belongs to the
    // tree.
    SelectObject(dc, oldFont);
}

// The line asked for may be out of range, as UpdateScroll clamps it. Comparing after that avoids a
// repaint when the tree was already at its end.
void Scroll(HWND h, TreeState& s, int top) {
    const int old = s.top;
    s.top = top;
    UpdateScroll(h, s);
    if (s.top != old) {
        InvalidateRect(h, nullptr, TRUE);
        PlaceEdit(h, s);
    }
}

// Starts the edit of an item's label and returns the editor, or null without TVS_EDITLABELS, when
// the parent refuses, or when the item or window goes away meanwhile. An edit already running ends
// first and offers its text to the parent.
HWND BeginEdit(HWND h, TreeState& s, Node* n) {
    if (n == nullptr || (StyleOf(h) & TVS_EDITLABELS) == 0)
        return nullptr;
    const HTREEITEM item = HandleOf(n);
    KillTimer(h, kEditTimer);
    s.editPending = nullptr;
    EndEdit(h, s, false, false);
    if (GetFocus() != h && IsLiveWindow(h))
        SetFocus(h);
    if (IsLiveWindow(h) && Find(s, item) == n)
        Select(h, s, n, TVC_UNKNOWN);
    // Ending the old edit, taking the focus and selecting can all run the parent's code, so window
    // and item are checked again. An edit begun from inside one of those calls is left alone.
    if (!IsLiveWindow(h) || Find(s, item) != n || s.edit != nullptr)
        return nullptr;
    EnsureVisible(h, s, n);
    // Created hidden and without a size; it is shown only after the parent has had its chance to
    // refuse.
    HWND e =
        CreateWindowEx(0, u"EDIT", n->text.c_str(), WS_CHILD | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL, 0, 0, 0,
                       0, h, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), nullptr, nullptr);
    if (e == nullptr)
        return nullptr;
    SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(s.font)), FALSE);
    const auto proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProc)));
    // Keeps the class's own procedure. If the window already ran LabelEditProc, storing it would
    // make that procedure call itself without end.
    if (proc != &LabelEditProc)
        s.editProc = proc;
    // Set before the notification, so TVM_GETEDITCONTROL already gives the editor to a parent that
    // asks for it in its handler.
    s.edit = e;
    s.editNode = n;
    PlaceEdit(h, s);
    SendMessage(e, EM_SETSEL, 0, -1);
    // The parent sees the editor already made, so it may limit or change its text, or refuse.
    std::vector<char16_t> text(n->text.begin(), n->text.end());
    text.push_back(u'\0');
    NMTVDISPINFOW nm{};
    FillDispInfo(nm, n, text.data(), static_cast<int>(text.size()));
    const LRESULT refused = Notify(h, nm.hdr, TVN_BEGINLABELEDITW);
    if (!IsLiveWindow(h))
        return nullptr;
    if (refused != 0 || s.edit != e || Find(s, item) != n) {
        if (s.edit == e) {
            s.edit = nullptr;
            s.editNode = nullptr;
        }
        if (IsWindow(e))
            DestroyWindow(e);
        return nullptr;
    }
    // Placed a second time because the parent may have changed the text during the notification.
    PlaceEdit(h, s);
    ShowWindow(e, SW_SHOW);
    SetFocus(e);
    // Taking the focus can itself end the edit, and then there is no editor to return.
    return s.edit == e ? e : nullptr;
}

// The item's icon and label, for dragging.
HIMAGELIST CreateDragImage(HWND h, TreeState& s, Node* n) {
    const std::vector<Node*> v = Visible(s);
    // A hidden item has index -1 and is given the first shown row. That does no harm, as only
    // widths and heights are used below and they do not depend on the row.
    const int row = std::max(IndexIn(v, n), s.top);
    const LineParts p = PartsOf(h, s, n, row);
    const int iconWidth = p.icon.right - p.icon.left;
    const int width = std::max<int>(iconWidth + (p.label.right - p.label.left), 1);
    const int height = std::max<int>(p.line.bottom - p.line.top, 1);
    HDC screen = GetDC(h);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(h, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap));
    RECT all{0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    if (s.images != nullptr) {
        const SIZE sz = IconSize(s.images);
        ImageList_Draw(s.images, n->image, dc, 0, (height - sz.cy) / 2, ILD_TRANSPARENT);
    }
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(FontOf(s, n)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT label{iconWidth + 2, 0, width, height};
    DrawTextW(dc, n->text.c_str(), static_cast<int>(n->text.size()), &label,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    // A bitmap still selected into a device context cannot be added to an image list, so it is
    // taken out first. The list keeps its own copy, and the bitmap is deleted at the end.
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    // The window colour is the mask: only icon and text are dragged over the items.
    HIMAGELIST list = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 1, 0);
    if (list != nullptr && ImageList_AddMasked(list, bitmap, GetSysColor(COLOR_WINDOW)) < 0) {
        ImageList_Destroy(list);
        list = nullptr;
    }
    DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
    return list;
}

// Remembers the press and captures the mouse, so that moves and the release arrive even when the
// pointer leaves the window.
void StartPress(HWND h, TreeState& s, Node* n, POINT pt, int button) {
    s.press = n;
    s.pressAt = pt;
    s.pressButton = button;
    s.dragged = false;
    SetCapture(h);
}

void EndPress(HWND h, TreeState& s) {
    const bool held = s.pressButton != 0;
    s.press = nullptr;
    // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED at
    // once and that handler resets the same fields.
    s.pressButton = 0;
    if (held && GetCapture() == h)
        ReleaseCapture();
}

// A press that moves beyond the system's drag distance becomes a drag: the parent is told and
// takes the mouse (the tree lets go of it first).
void PressMoved(HWND h, TreeState& s, POINT pt, WPARAM keys) {
    if (s.pressButton == 0)
        return;
    const bool left = s.pressButton == 1;
    // The button is no longer down, so its release went elsewhere; the press is dropped instead of
    // becoming a drag.
    if ((keys & (left ? MK_LBUTTON : MK_RBUTTON)) == 0) {
        EndPress(h, s);
        return;
    }
    if ((StyleOf(h) & TVS_DISABLEDRAGDROP) != 0)
        return;
    // The system value spans both sides of the press point, so half of it counts in each
    // direction. With a value of 4, a move of 2 pixels is still a click and 3 begins a drag.
    if (std::abs(pt.x - s.pressAt.x) <= GetSystemMetrics(SM_CXDRAG) / 2 &&
        std::abs(pt.y - s.pressAt.y) <= GetSystemMetrics(SM_CYDRAG) / 2)
        return;
    Node* n = s.press;
    const HTREEITEM item = HandleOf(n);
    const POINT at = s.pressAt;
    EndPress(h, s);
    // Set after the press has ended, so that a button release reaching the tree later is not
    // reported as a click.
    s.dragged = true;
    KillTimer(h, kEditTimer);
    s.editPending = nullptr;
    if (Find(s, item) == n)
        NotifyTree(h, left ? TVN_BEGINDRAGW : TVN_BEGINRDRAGW, 0, nullptr, n, at);
}

// Returns false for keys the tree does not use, which then get the default handling. Movement keys
// only choose a target; the selection happens once, after the switch.
bool OnKey(HWND h, TreeState& s, WPARAM key) {
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(key);
    Notify(h, kd.hdr, TVN_KEYDOWN);
    if (!IsLiveWindow(h))
        return true;
    // Taken after the notification, since the parent may have changed the items in its handler.
    const std::vector<Node*> v = Visible(s);
    if (v.empty())
        return true;
    Node* n = s.caret;
    Node* to = nullptr;
    switch (key) {
    case VK_UP:
        to = n != nullptr ? NextVisible(s, n, -1) : v.front();
        break;
    case VK_DOWN:
        to = n != nullptr ? NextVisible(s, n, 1) : v.front();
        break;
    case VK_HOME:
        to = v.front();
        break;
    case VK_END:
        to = v.back();
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        // Moves one line less than a page, so one line stays as context. With a page of 10 the
        // caret goes from row 3 to 12; the clamp stops it at the first or last row.
        const int step = VisibleCount(h, s) - 1;
        const int i =
            std::clamp(IndexIn(v, n) + (key == VK_NEXT ? step : -step), 0, static_cast<int>(v.size()) - 1);
        to = v[static_cast<size_t>(i)];
        break;
    }
    case VK_LEFT:
        // An open item closes first; pressing again moves to its parent. The right arrow works the
        // other way round: it opens the item, then goes to its first child.
        if (n != nullptr && Expanded(n) && !n->kids.empty())
            Expand(h, s, n, TVE_COLLAPSE);
        else if (n != nullptr && n->parent != &s.root)
            to = n->parent;
        break;
    case VK_RIGHT:
        if (n != nullptr && HasChildren(n) && !Expanded(n))
            Expand(h, s, n, TVE_EXPAND);
        else if (n != nullptr && !n->kids.empty())
            to = n->kids.front();
        break;
    case VK_ADD:
    case VK_SUBTRACT:
        if (n != nullptr)
            Expand(h, s, n, key == VK_ADD ? TVE_EXPAND : TVE_COLLAPSE);
        break;
    case VK_SPACE:
        if (n != nullptr && (StyleOf(h) & TVS_CHECKBOXES) != 0)
            CycleCheck(h, s, n);
        break;
    case VK_RETURN:
        NotifySimple(h, NM_RETURN);
        break;
    default:
        return false;
    }
    if (to != nullptr && IsLiveWindow(h))
        Select(h, s, to, TVC_BYKEYBOARD);
    return true;
}

} // namespace

// The tree's window procedure. The state is created with WM_NCCREATE and removed with
// WM_NCDESTROY; messages outside that span get the default handling.
LRESULT CALLBACK TreeViewWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    if (!sp) {
        if (msg != WM_NCCREATE)
            return DefWindowProc(h, msg, wParam, lParam);
        sp = States().Create(h);
    }
    TreeState& s = *sp;
    switch (msg) {
    case WM_DESTROY:
        KillTimer(h, kEditTimer);
        // The edit is cancelled before the items go, because its editor refers to one of them and
        // DeleteNode does not clear that.
        EndEdit(h, s, true, false);
        if (!s.deleting) {
            s.deleting = true;
            // Done here rather than in WM_NCDESTROY, so the parent receives TVN_DELETEITEM for
            // each item and can free its data.
            DeleteNode(h, s, &s.root);
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_NCDESTROY:
        if (s.bold != nullptr)
            DeleteObject(reinterpret_cast<HGDIOBJ>(s.bold));
        s.bold = nullptr;
        // Comes after the last use of the state, which must not be touched beyond this point.
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, s, dc); });
        return 0;
    case WM_SIZE:
        UpdateScroll(h, s);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        // The label widths were measured in the old font and would give a wrong horizontal range.
        ForgetWidths(s);
        UpdateScroll(h, s);
        if (LOWORD(lParam) != 0)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
        // In a dialog the arrow keys then move inside the tree instead of going to the next
        // control.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        NotifySimple(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        // Read before the focus is taken: a click that only brings the focus to the tree must not
        // start a label edit.
        const bool hadFocus = GetFocus() == h;
        KillTimer(h, kEditTimer);
        s.editPending = nullptr;
        s.dragged = false;
        if (!hadFocus)
            SetFocus(h); // ends a label edit, keeping its text
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        Node* n = IsLiveWindow(h) ? HitTest(h, s, pt, &flags) : nullptr;
        if (n == nullptr || !IsLiveWindow(h))
            return 0;
        // The space to the right of the label counts as the item only with TVS_FULLROWSELECT.
        const bool onItem = (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) != 0 ||
                            ((StyleOf(h) & TVS_FULLROWSELECT) != 0 && (flags & TVHT_ONITEMRIGHT) != 0);
        if (msg == WM_RBUTTONDOWN) {
            // The right button only begins a possible drag; it does not move the selection.
            if (onItem || (flags & TVHT_ONITEMSTATEICON) != 0)
                StartPress(h, s, n, pt, 2);
            return 0;
        }
        // The button and the check box act without selecting the item or starting a press.
        if ((flags & TVHT_ONITEMBUTTON) != 0) {
            Expand(h, s, n, TVE_TOGGLE);
        } else if ((flags & TVHT_ONITEMSTATEICON) != 0 && (StyleOf(h) & TVS_CHECKBOXES) != 0) {
            CycleCheck(h, s, n);
        } else if (onItem) {
            // A click on the label of the item that was already the caret edits it, once the
            // time of a double click has passed.
            const bool wasCaret = n == s.caret;
            const HTREEITEM item = HandleOf(n);
            Select(h, s, n, TVC_BYMOUSE);
            if (!IsLiveWindow(h) || Find(s, item) != n)
                return 0;
            if (wasCaret && hadFocus && (flags & TVHT_ONITEMLABEL) != 0 && s.caret == n)
                s.editPending = n;
            StartPress(h, s, n, pt, 1);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        PressMoved(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the press is forgotten. EndPress is not used, as the
        // capture is no longer the tree's to release.
        if (reinterpret_cast<HWND>(lParam) != h) {
            s.press = nullptr;
            s.pressButton = 0;
        }
        return 0;
    case WM_LBUTTONUP: {
        const bool dragged = s.dragged;
        s.dragged = false;
        if (s.pressButton == 1)
            EndPress(h, s);
        if (dragged)
            return 0;
        // The wait starts with the release. A double click, another press or a key within that
        // time stops the timer, and the label is not edited.
        if (s.editPending != nullptr && (StyleOf(h) & TVS_EDITLABELS) != 0)
            SetTimer(h, kEditTimer, GetDoubleClickTime(), nullptr);
        NotifySimple(h, NM_CLICK);
        return 0;
    }
    case WM_TIMER:
        if (wParam != kEditTimer)
            return DefWindowProc(h, msg, wParam, lParam);
        // A window timer repeats until it is stopped, and this one should fire once.
        KillTimer(h, kEditTimer);
        if (Node* n = s.editPending; n != nullptr) {
            s.editPending = nullptr;
            // The edit starts only if the item is still the caret, the tree has the focus and no
            // button is held down.
            if (n == s.caret && GetFocus() == h && s.pressButton == 0)
                BeginEdit(h, s, n);
        }
        return 0;
    case WM_COMMAND:
        // Only the present editor counts; an editor whose edit has ended is ignored here.
        if (s.edit != nullptr && reinterpret_cast<HWND>(lParam) == s.edit) {
            if (HIWORD(wParam) == EN_KILLFOCUS)
                EndEdit(h, s, false, false);
            else if (HIWORD(wParam) == EN_CHANGE)
                PlaceEdit(h, s);
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_RBUTTONUP: {
        const bool dragged = s.dragged;
        s.dragged = false;
        if (s.pressButton == 2)
            EndPress(h, s);
        if (dragged)
            return 0;
        // Unless the parent takes the right click, it becomes a context menu.
        if (NotifySimple(h, NM_RCLICK) == 0 && IsLiveWindow(h)) {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // WM_CONTEXTMENU carries screen coordinates, while the mouse message gave client ones.
            ClientToScreen(h, &pt);
            SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(pt.x, pt.y));
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        KillTimer(h, kEditTimer);
        s.editPending = nullptr;
        // A non-zero answer from the parent keeps the item from being expanded or collapsed.
        if (NotifySimple(h, NM_DBLCLK) != 0 || !IsLiveWindow(h))
            return 0;
        UINT flags = 0;
        Node* n = HitTest(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
        // The button is included because the second of two quick clicks arrives as a double click;
        // without it, that click on the button would be lost.
        if (n != nullptr && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON | TVHT_ONITEMBUTTON)) != 0)
            Expand(h, s, n, TVE_TOGGLE);
        return 0;
    }
    case WM_KEYDOWN:
        KillTimer(h, kEditTimer);
        s.editPending = nullptr;
        return OnKey(h, s, wParam) ? 0 : DefWindowProc(h, msg, wParam, lParam);
    case WM_VSCROLL: {
        // Scrolling ends the edit as if the focus had left it: the typed text is offered to the
        // parent.
        EndEdit(h, s, false, false);
        if (!IsLiveWindow(h))
            return 0;
        const int page = VisibleCount(h, s);
        int top = s.top;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            --top;
            break;
        case SB_LINEDOWN:
            ++top;
            break;
        case SB_PAGEUP:
            top -= page;
            break;
        case SB_PAGEDOWN:
            top += page;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            top = static_cast<short>(HIWORD(wParam));
            break;
        case SB_TOP:
            top = 0;
            break;
        case SB_BOTTOM:
            // Beyond the last possible first line on purpose; Scroll clamps it. With 30 rows and a
            // page of 10 it becomes 20.
            top = static_cast<int>(Visible(s).size());
            break;
        default:
            break;
        }
        Scroll(h, s, top);
        return 0;
    }
    case WM_HSCROLL: {
        EndEdit(h, s, false, false);
        if (!IsLiveWindow(h))
            return 0;
        RECT client{};
        GetClientRect(h, &client);
        int left = s.left;
        switch (LOWORD(wParam)) {
        case SB_LINELEFT:
            left -= 8;
            break;
        case SB_LINERIGHT:
            left += 8;
            break;
        case SB_PAGELEFT:
            left -= client.right;
            break;
        case SB_PAGERIGHT:
            left += client.right;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            left = static_cast<short>(HIWORD(wParam));
            break;
        case SB_LEFT:
            left = 0;
            break;
        case SB_RIGHT:
            // Simply a large value, brought back to the real right end by UpdateScroll.
            left = 0x7FFF;
            break;
        default:
            break;
        }
        const int old = s.left;
        s.left = left;
        UpdateScroll(h, s);
        if (s.left != old) {
            InvalidateRect(h, nullptr, TRUE);
            PlaceEdit(h, s);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        EndEdit(h, s, false, false);
        if (!IsLiveWindow(h))
            return 0;
        {
            const int top = s.top;
            // Three lines for each full notch of 120, and turning the wheel forward scrolls up.
            // Multiplying before dividing lets a finer wheel work: a delta of 40 still moves one
            // line, while 30 moves none.
            Scroll(h, s, s.top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / 120);
            // A tree with nowhere to scroll hands the wheel on to the form it lies in.
            if (s.top == top)
                return DefWindowProc(h, msg, wParam, lParam);
        }
        return 0;
    case TVM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        return in != nullptr ? reinterpret_cast<LRESULT>(Insert(h, s, *in)) : 0;
    }
    case TVM_DELETEITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        // Null and TVI_ROOT both mean the whole tree, whose items go while the hidden root stays.
        Node* n = item == TVI_ROOT || item == nullptr ? &s.root : Find(s, item);
        if (n == nullptr)
            return FALSE;
        // The edit of a label that goes away is cancelled.
        if (s.editNode != nullptr && (s.editNode == n || IsBelow(s.editNode, n))) {
            EndEdit(h, s, true, true);
            // Looked up again because the parent was told of the cancelled edit and may have
            // deleted the item.
            n = !IsLiveWindow(h) ? nullptr : item == TVI_ROOT || item == nullptr ? &s.root : Find(s, item);
            if (n == nullptr)
                return FALSE;
        }
        DeleteNode(h, s, n);
        if (IsLiveWindow(h))
            Changed(h, s);
        return TRUE;
    }
    case TVM_EXPAND: {
        Node* n = Find(s, reinterpret_cast<HTREEITEM>(lParam));
        return n != nullptr ? Expand(h, s, n, static_cast<UINT>(wParam)) : FALSE;
    }
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r == nullptr)
            return FALSE;
        HTREEITEM item = nullptr;
        // The caller passes the item's handle in the first bytes of the rectangle that will
        // receive the answer. It is copied byte by byte because a RECT need not be aligned for a
        // pointer, and it must be read before the rectangle is written.
        std::copy_n(reinterpret_cast<const unsigned char*>(r), sizeof item,
                    reinterpret_cast<unsigned char*>(&item));
        Node* n = Find(s, item);
        const int row = n != nullptr ? IndexIn(Visible(s), n) : -1;
        if (row < 0)
            return FALSE;
        const LineParts p = PartsOf(h, s, n, row);
        *r = wParam != 0 ? p.label : p.line;
        return TRUE;
    }
    case TVM_GETCOUNT:
        // Counts the items under collapsed parents as well, but not the root, which is not in the
        // map.
        return static_cast<LRESULT>(s.nodes.size());
    case TVM_GETINDENT:
        return s.indent;
    case TVM_SETINDENT:
        // Never less than 4 pixels, whatever the caller asks for.
        s.indent = std::max(static_cast<int>(wParam), 4);
        Changed(h, s);
        return 0;
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? s.stateImages : s.images);
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wParam == TVSIL_STATE ? s.stateImages : s.images;
        // The old list goes back to the caller, who still owns it; the tree destroys neither.
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        Changed(h, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(
            GetNext(h, s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        Node* n = Find(s, item);
        // A null handle is allowed and clears the caret or the drop mark; a handle that is not in
        // the tree is refused.
        if (item != nullptr && n == nullptr)
            return FALSE;
        if (wParam == TVGN_CARET)
            return Select(h, s, n, TVC_UNKNOWN);
        if (wParam == TVGN_DROPHILITE) {
            // At most one item carries the drop mark through this message, so the old one loses it
            // first. The parent is not notified.
            if (s.drop != nullptr)
                s.drop->state &= ~TVIS_DROPHILITED;
            s.drop = n;
            if (n != nullptr)
                n->state |= TVIS_DROPHILITED;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        if (wParam == TVGN_FIRSTVISIBLE && n != nullptr) {
            // Opens the ancestors first, as a hidden item has no row to scroll to. An item near
            // the end may not reach the top line, because Scroll keeps the last page full.
            EnsureVisible(h, s, n);
            Scroll(h, s, IndexIn(Visible(s), n));
            return TRUE;
        }
        return FALSE;
    }
    case TVM_GETVISIBLECOUNT:
        return VisibleCount(h, s);
    case TVM_EDITLABELW:
        return reinterpret_cast<LRESULT>(BeginEdit(h, s, Find(s, reinterpret_cast<HTREEITEM>(lParam))));
    case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(s.edit);
    case TVM_ENDEDITLABELNOW:
        return EndEdit(h, s, wParam != 0, true);
    case TVM_CREATEDRAGIMAGE: {
        Node* n = Find(s, reinterpret_cast<HTREEITEM>(lParam));
        return n != nullptr ? reinterpret_cast<LRESULT>(CreateDragImage(h, s, n)) : 0;
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (info == nullptr)
            return 0;
        info->hItem = nullptr;
        Node* n = HitTest(h, s, info->pt, &info->flags);
        info->hItem = HandleOf(n);
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_ENSUREVISIBLE: {
        Node* n = Find(s, reinterpret_cast<HTREEITEM>(lParam));
        if (n == nullptr)
            return FALSE;
        EnsureVisible(h, s, n);
        return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
        const int old = LineHeight(h, s);
        // The height is read as a signed 16-bit value; zero or less, such as -1, returns to the
        // height worked out from the font and images.
        s.itemHeight =
            static_cast<int>(static_cast<short>(LOWORD(wParam))) > 0 ? static_cast<short>(LOWORD(wParam)) : 0;
        Changed(h, s);
        return old;
    }
    case TVM_GETITEMHEIGHT:
        return LineHeight(h, s);
    case TVM_GETITEMSTATE: {
        Node* n = Find(s, reinterpret_cast<HTREEITEM>(wParam));
        return n != nullptr ? static_cast<LRESULT>(n->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETITEMW: {
        auto* item = reinterpret_cast<TVITEMW*>(lParam);
        Node* n = item != nullptr ? Find(s, item->hItem) : nullptr;
        if (n == nullptr)
            return FALSE;
        CopyOut(n, *item);
        return TRUE;
    }
    case TVM_SETITEMW: {
        const auto* item = reinterpret_cast<const TVITEMW*>(lParam);
        Node* n = item != nullptr ? Find(s, item->hItem) : nullptr;
        if (n == nullptr)
            return FALSE;
        CopyIn(*item, n);
        Changed(h, s);
        return TRUE;
    }
    default:
        if (msg == DropEditorMessage()) {
            HWND e = reinterpret_cast<HWND>(wParam);
            // The message was posted, so much may have happened since: the window must still
            // exist, be a child of this tree and not be the editor now in use.
            if (e != s.edit && IsWindow(e) && GetParent(e) == h)
                DestroyWindow(e);
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
