#include <algorithm>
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

struct Node {
    std::u16string text;
    int image = 0;
    int selImage = 0;
    int children = 0; // the cChildren the caller gave: a button before the children exist
    LPARAM param = 0;
    UINT state = 0;
    Node* parent = nullptr;
    std::vector<Node*> kids;
};

struct TreeState {
    Node root;
    // Handles are node addresses, but every handle is checked here first: a stale one is refused.
    std::unordered_map<HTREEITEM, std::unique_ptr<Node>> nodes;
    Node* caret = nullptr;
    Node* drop = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    HFONT font = nullptr;
    int indent = 19;
    int itemHeight = 0; // 0: from the font and images
    int top = 0;        // first visible line
    bool focused = false;
    bool deleting = false;
};

StateTable<TreeState>& States() {
    static StateTable<TreeState> t;
    return t;
}

HTREEITEM HandleOf(const Node* n) {
    return reinterpret_cast<HTREEITEM>(const_cast<Node*>(n));
}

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

int LevelOf(const Node* n) {
    int level = 0;
    for (const Node* p = n->parent; p != nullptr && p->parent != nullptr; p = p->parent)
        ++level;
    return level;
}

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

int IndexIn(const std::vector<Node*>& v, const Node* n) {
    auto it = std::find(v.begin(), v.end(), n);
    return it != v.end() ? static_cast<int>(it - v.begin()) : -1;
}

SIZE IconSize(HIMAGELIST list) {
    int cx = 0;
    int cy = 0;
    if (list != nullptr)
        ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{cx, cy};
}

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

int StateIndex(const Node* n) {
    return static_cast<int>((n->state & TVIS_STATEIMAGEMASK) >> 12);
}

int StateCount(HWND h, const TreeState& s) {
    if (s.stateImages != nullptr)
        return std::max(ImageList_GetImageCount(s.stateImages) - 1, 1);
    return (StyleOf(h) & TVS_CHECKBOXES) != 0 ? 2 : 0;
}

// The parts of one line, left to right.
struct LineParts {
    int level = 0;
    RECT line{};
    RECT button{}; // the indent column of the item, where its button goes
    RECT stateIcon{};
    RECT icon{};
    RECT label{};
};

LineParts PartsOf(HWND h, TreeState& s, const Node* n, int row) {
    LineParts p;
    RECT client{};
    GetClientRect(h, &client);
    const int height = LineHeight(h, s);
    const DWORD style = StyleOf(h);
    p.level = LevelOf(n);
    const int y = (row - s.top) * height;
    p.line = RECT{0, y, std::max<LONG>(client.right, 0), y + height};
    int x = p.level * s.indent;
    if ((style & TVS_LINESATROOT) != 0 && (style & (TVS_HASLINES | TVS_HASBUTTONS)) != 0)
        x += s.indent;
    p.button = RECT{x - s.indent, y, x, y + height};
    const bool stateShown = StateIndex(n) > 0 && (s.stateImages != nullptr || (style & TVS_CHECKBOXES) != 0);
    const int stateWidth = s.stateImages != nullptr ? IconSize(s.stateImages).cx : 16;
    p.stateIcon = RECT{x, y, x + (stateShown ? stateWidth : 0), y + height};
    x = p.stateIcon.right;
    const int iconWidth = IconSize(s.images).cx;
    p.icon = RECT{x, y, x + iconWidth, y + height};
    x = p.icon.right;
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    SIZE size{};
    GetTextExtentPoint32W(dc, n->text.c_str(), static_cast<int>(n->text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    p.label = RECT{x, y, x + size.cx + 4, y + height};
    return p;
}

int VisibleCount(HWND h, TreeState& s) {
    RECT client{};
    GetClientRect(h, &client);
    return std::max<int>(client.bottom / LineHeight(h, s), 1);
}

void UpdateScroll(HWND h, TreeState& s) {
    const int rows = static_cast<int>(Visible(s).size());
    const int page = VisibleCount(h, s);
    s.top = std::clamp(s.top, 0, std::max(rows - page, 0));
    if ((StyleOf(h) & WS_VSCROLL) == 0)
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

void Changed(HWND h, TreeState& s) {
    UpdateScroll(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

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

void Describe(const Node* n, TVITEMW& item) {
    item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    item.hItem = n != nullptr ? HandleOf(n) : nullptr;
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

bool IsBelow(const Node* n, const Node* ancestor) {
    for (const Node* p = n != nullptr ? n->parent : nullptr; p != nullptr; p = p->parent) {
        if (p == ancestor)
            return true;
    }
    return false;
}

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
    const UINT action = code & 0x3;
    const bool open = action == TVE_TOGGLE ? !Expanded(n) : action == TVE_EXPAND;
    if (action == 0 || open == Expanded(n))
        return action != 0 ? TRUE : FALSE;
    if (n->kids.empty() && !open) {
        n->state &= ~TVIS_EXPANDED;
        return TRUE;
    }
    const UINT sent = open ? TVE_EXPAND : TVE_COLLAPSE;
    if (NotifyTree(h, TVN_ITEMEXPANDINGW, sent, nullptr, n) != 0 || !IsLiveWindow(h))
        return FALSE;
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

void DeleteNode(HWND h, TreeState& s, Node* n) {
    while (!n->kids.empty())
        DeleteNode(h, s, n->kids.back());
    if (n->parent == nullptr)
        return; // the root stays
    NotifyTree(h, TVN_DELETEITEMW, 0, n, nullptr);
    if (s.caret == n)
        s.caret = nullptr;
    if (s.drop == n)
        s.drop = nullptr;
    auto& sib = n->parent->kids;
    sib.erase(std::remove(sib.begin(), sib.end(), n), sib.end());
    s.nodes.erase(HandleOf(n));
}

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
    if ((it.mask & TVIF_STATE) != 0)
        n->state = it.state & it.stateMask & ~TVIS_SELECTED;
    // A check-box tree starts each item unchecked.
    if ((StyleOf(h) & TVS_CHECKBOXES) != 0 && (n->state & TVIS_STATEIMAGEMASK) == 0)
        n->state |= INDEXTOSTATEIMAGEMASK(1);
    n->parent = parent;
    auto& sib = parent->kids;
    auto at = sib.end();
    if (in.hInsertAfter == TVI_FIRST) {
        at = sib.begin();
    } else if (in.hInsertAfter == TVI_SORT) {
        at = std::find_if(sib.begin(), sib.end(), [&](const Node* k) {
            return CString(k->text.c_str()).CompareNoCase(n->text.c_str()) > 0;
        });
    } else if (in.hInsertAfter != TVI_LAST && in.hInsertAfter != nullptr) {
        auto after = std::find(sib.begin(), sib.end(), Find(s, in.hInsertAfter));
        at = after != sib.end() ? after + 1 : sib.end();
    }
    sib.insert(at, n);
    s.nodes.emplace(HandleOf(n), std::move(owned));
    Changed(h, s);
    return HandleOf(n);
}

void CopyOut(const Node* n, TVITEMW& out) {
    if ((out.mask & TVIF_TEXT) != 0 && out.pszText != nullptr && out.cchTextMax > 0) {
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

void CopyIn(const TVITEMW& in, Node* n) {
    if ((in.mask & TVIF_TEXT) != 0)
        n->text = in.pszText != nullptr ? std::u16string(in.pszText) : std::u16string();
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
        n->state = (n->state & ~mask) | (in.state & mask);
    }
}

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
    return out != nullptr ? HandleOf(out) : nullptr;
}

Node* HitTest(HWND h, TreeState& s, POINT pt, UINT* flags) {
    RECT client{};
    GetClientRect(h, &client);
    UINT f = TVHT_NOWHERE;
    Node* hit = nullptr;
    if (pt.y < 0) {
        f = TVHT_ABOVE;
    } else if (pt.y >= client.bottom) {
        f = TVHT_BELOW;
    } else {
        const std::vector<Node*> v = Visible(s);
        const int row = s.top + pt.y / LineHeight(h, s);
        if (row < static_cast<int>(v.size())) {
            hit = v[static_cast<size_t>(row)];
            const LineParts p = PartsOf(h, s, hit, row);
            if (pt.x >= p.label.right)
                f = TVHT_ONITEMRIGHT;
            else if (pt.x >= p.label.left)
                f = TVHT_ONITEMLABEL;
            else if (pt.x >= p.icon.left && p.icon.right > p.icon.left)
                f = TVHT_ONITEMICON;
            else if (pt.x >= p.stateIcon.left && p.stateIcon.right > p.stateIcon.left)
                f = TVHT_ONITEMSTATEICON;
            else if (pt.x >= p.button.left && HasChildren(hit) && (StyleOf(h) & TVS_HASBUTTONS) != 0 &&
                     p.button.left >= 0)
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
    int next = StateIndex(n) + 1;
    if (next > count)
        next = 1;
    n->state = (n->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(static_cast<UINT>(next));
    InvalidateRect(h, nullptr, TRUE);
}

void DrawDottedLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
    // Every other pixel, as the control's lines look.
    for (int x = x1, y = y1; x <= x2 && y <= y2; x += (x1 == x2 ? 0 : 2), y += (y1 == y2 ? 0 : 2)) {
        SetPixel(dc, x, y, colour);
        if (x1 == x2 && y1 == y2)
            break;
    }
}

void PaintLine(HWND h, TreeState& s, HDC dc, Node* n, int row, const NMTVCUSTOMDRAW& cd, bool focused) {
    const DWORD style = StyleOf(h);
    const LineParts p = PartsOf(h, s, n, row);
    const COLORREF lineColour = GetSysColor(COLOR_GRAYTEXT);
    const int mid = (p.line.top + p.line.bottom) / 2;
    const int col = (p.button.left + p.button.right) / 2;
    if ((style & TVS_HASLINES) != 0 && p.button.left >= 0) {
        DrawDottedLine(dc, col, mid, p.button.right - 1, mid, lineColour);
        const bool first = n->parent == &s.root && Sibling(n, -1) == nullptr;
        DrawDottedLine(dc, col, first ? mid : p.line.top, col, Sibling(n, 1) != nullptr ? p.line.bottom : mid,
                       lineColour);
        // The lines of the ancestors that go on below this line.
        int x = col - s.indent;
        for (const Node* a = n->parent; a != nullptr && a->parent != nullptr; a = a->parent, x -= s.indent) {
            if (Sibling(a, 1) != nullptr && x >= 0)
                DrawDottedLine(dc, x, p.line.top, x, p.line.bottom, lineColour);
        }
    }
    if ((style & TVS_HASBUTTONS) != 0 && HasChildren(n) && p.button.left >= 0) {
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
            DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (index >= 2 ? DFCS_CHECKED : 0));
        }
    }
    const bool selected = (n->state & TVIS_SELECTED) != 0;
    if (s.images != nullptr) {
        const SIZE sz = IconSize(s.images);
        ImageList_Draw(s.images, selected ? n->selImage : n->image, dc, p.icon.left,
                       p.line.top + (p.line.bottom - p.line.top - sz.cy) / 2, ILD_TRANSPARENT);
    }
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
            item.clrText = GetSysColor(COLOR_WINDOWTEXT);
            item.clrTextBk = GetSysColor(COLOR_WINDOW);
            item.iLevel = p.level;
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
    SelectObject(dc, oldFont);
}

void Scroll(HWND h, TreeState& s, int top) {
    const int old = s.top;
    s.top = top;
    UpdateScroll(h, s);
    if (s.top != old)
        InvalidateRect(h, nullptr, TRUE);
}

bool OnKey(HWND h, TreeState& s, WPARAM key) {
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(key);
    Notify(h, kd.hdr, TVN_KEYDOWN);
    if (!IsLiveWindow(h))
        return true;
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
        const int step = VisibleCount(h, s) - 1;
        const int i =
            std::clamp(IndexIn(v, n) + (key == VK_NEXT ? step : -step), 0, static_cast<int>(v.size()) - 1);
        to = v[static_cast<size_t>(i)];
        break;
    }
    case VK_LEFT:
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
        if (!s.deleting) {
            s.deleting = true;
            DeleteNode(h, s, &s.root);
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_NCDESTROY:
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
        UpdateScroll(h, s);
        if (LOWORD(lParam) != 0)
            InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        NotifySimple(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        if (GetFocus() != h)
            SetFocus(h);
        UINT flags = 0;
        Node* n = HitTest(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
        if (n == nullptr || !IsLiveWindow(h))
            return 0;
        if (msg == WM_RBUTTONDOWN)
            return 0;
        if ((flags & TVHT_ONITEMBUTTON) != 0) {
            Expand(h, s, n, TVE_TOGGLE);
        } else if ((flags & TVHT_ONITEMSTATEICON) != 0 && (StyleOf(h) & TVS_CHECKBOXES) != 0) {
            CycleCheck(h, s, n);
        } else if ((flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON)) != 0 ||
                   ((StyleOf(h) & TVS_FULLROWSELECT) != 0 && (flags & TVHT_ONITEMRIGHT) != 0)) {
            Select(h, s, n, TVC_BYMOUSE);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        NotifySimple(h, NM_CLICK);
        return 0;
    case WM_RBUTTONUP:
        // Unless the parent takes the right click, it becomes a context menu.
        if (NotifySimple(h, NM_RCLICK) == 0 && IsLiveWindow(h)) {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(h, &pt);
            SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(pt.x, pt.y));
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        if (NotifySimple(h, NM_DBLCLK) != 0 || !IsLiveWindow(h))
            return 0;
        UINT flags = 0;
        Node* n = HitTest(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &flags);
        if (n != nullptr && (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON | TVHT_ONITEMBUTTON)) != 0)
            Expand(h, s, n, TVE_TOGGLE);
        return 0;
    }
    case WM_KEYDOWN:
        return OnKey(h, s, wParam) ? 0 : DefWindowProc(h, msg, wParam, lParam);
    case WM_VSCROLL: {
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
            top = static_cast<int>(Visible(s).size());
            break;
        default:
            break;
        }
        Scroll(h, s, top);
        return 0;
    }
    case WM_MOUSEWHEEL:
        Scroll(h, s, s.top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / 120);
        return 0;
    case TVM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        return in != nullptr ? reinterpret_cast<LRESULT>(Insert(h, s, *in)) : 0;
    }
    case TVM_DELETEITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        Node* n = item == TVI_ROOT || item == nullptr ? &s.root : Find(s, item);
        if (n == nullptr)
            return FALSE;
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
        return static_cast<LRESULT>(s.nodes.size());
    case TVM_GETINDENT:
        return s.indent;
    case TVM_SETINDENT:
        s.indent = std::max(static_cast<int>(wParam), 4);
        Changed(h, s);
        return 0;
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? s.stateImages : s.images);
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wParam == TVSIL_STATE ? s.stateImages : s.images;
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
        if (item != nullptr && n == nullptr)
            return FALSE;
        if (wParam == TVGN_CARET)
            return Select(h, s, n, TVC_UNKNOWN);
        if (wParam == TVGN_DROPHILITE) {
            if (s.drop != nullptr)
                s.drop->state &= ~TVIS_DROPHILITED;
            s.drop = n;
            if (n != nullptr)
                n->state |= TVIS_DROPHILITED;
            InvalidateRect(h, nullptr, TRUE);
            return TRUE;
        }
        if (wParam == TVGN_FIRSTVISIBLE && n != nullptr) {
            EnsureVisible(h, s, n);
            Scroll(h, s, IndexIn(Visible(s), n));
            return TRUE;
        }
        return FALSE;
    }
    case TVM_GETVISIBLECOUNT:
        return VisibleCount(h, s);
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (info == nullptr)
            return 0;
        info->hItem = nullptr;
        Node* n = HitTest(h, s, info->pt, &info->flags);
        info->hItem = n != nullptr ? HandleOf(n) : nullptr;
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
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
