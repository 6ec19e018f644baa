#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/ListViewStyles.h"
#include "platform/win/gdi/ControlDrawing.h"
#include "platform/win/gdi/ImageList.h"

namespace platform::controls {
namespace {

struct Item {
    std::u16string text;
    std::vector<std::u16string> subItems; // columns 1 and on
    int image = -1;
    UINT state = 0;
    LPARAM param = 0;
};

struct Column {
    std::u16string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
};

struct ListViewState {
    int count = 0; // the count of LVM_SETITEMCOUNT, for a list without items of its own
    std::vector<Item> items;
    std::vector<Column> columns;
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    COLORREF back = CLR_DEFAULT; // CLR_DEFAULT: the window colour
    COLORREF text = CLR_DEFAULT;
    COLORREF textBack = CLR_DEFAULT;
    DWORD exStyle = 0;
    HFONT font = nullptr;
    int anchor = -1; // the item a key moves from
};

StateTable<ListViewState>& States() {
    static StateTable<ListViewState> t;
    return t;
}

COLORREF Answer(COLORREF c, int sysColor) {
    return c == CLR_DEFAULT ? GetSysColor(sysColor) : c;
}

LRESULT Notify(HWND h, NMHDR& hdr, UINT code) {
    hdr.hwndFrom = h;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
    hdr.code = code;
    HWND parent = GetParent(h);
    return parent != nullptr ? SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
}

void NotifyFocus(HWND h, UINT code) {
    NMHDR hdr{};
    Notify(h, hdr, code);
}

int ItemCount(const ListViewState& s) {
    return s.items.empty() ? s.count : static_cast<int>(s.items.size());
}

bool Valid(const ListViewState& s, int i) {
    return i >= 0 && i < static_cast<int>(s.items.size());
}

SIZE IconSize(HIMAGELIST list) {
    int cx = 0;
    int cy = 0;
    if (list != nullptr)
        ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{cx, cy};
}

bool HasCheckBoxes(const ListViewState& s) {
    return (s.exStyle & LVS_EX_CHECKBOXES) != 0;
}

// The width of the state image column: the state list's, else the drawn check box's.
int StateWidth(const ListViewState& s) {
    if (s.images[LVSIL_STATE] != nullptr)
        return IconSize(s.images[LVSIL_STATE]).cx;
    return HasCheckBoxes(s) ? 16 : 0;
}

int LineHeight(HWND h, const ListViewState& s) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    int height = std::max<int>(tm.tmHeight + 2, 16);
    height = std::max<int>(height, IconSize(s.images[LVSIL_SMALL]).cy);
    height = std::max<int>(height, IconSize(s.images[LVSIL_STATE]).cy);
    return height;
}

int TextWidth(HWND h, const ListViewState& s, const std::u16string& text) {
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return size.cx;
}

bool IsReport(HWND h) {
    return (StyleOf(h) & LVS_TYPEMASK) == LVS_REPORT;
}

bool IsList(HWND h) {
    return (StyleOf(h) & LVS_TYPEMASK) == LVS_LIST;
}

// The header strip a report list shows its column titles in.
int HeaderHeight(HWND h, const ListViewState& s) {
    if (!IsReport(h) || (StyleOf(h) & LVS_NOCOLUMNHEADER) != 0 || s.columns.empty())
        return 0;
    return LineHeight(h, s) + 4;
}

// The width of one column of a list-mode list: its widest item.
int ListColumnWidth(HWND h, const ListViewState& s) {
    int widest = 0;
    for (const Item& item : s.items)
        widest = std::max(widest, TextWidth(h, s, item.text));
    return StateWidth(s) + IconSize(s.images[LVSIL_SMALL]).cx + widest + 12;
}

int RowsPerColumn(HWND h, const ListViewState& s) {
    RECT client{};
    GetClientRect(h, &client);
    return std::max<int>((client.bottom - HeaderHeight(h, s)) / LineHeight(h, s), 1);
}

// The parts of one item's line, left to right.
struct ItemParts {
    RECT bounds{};
    RECT stateIcon{};
    RECT icon{};
    RECT label{};
};

ItemParts PartsOf(HWND h, const ListViewState& s, int i) {
    ItemParts p;
    RECT client{};
    GetClientRect(h, &client);
    const int height = LineHeight(h, s);
    int x = 0;
    int y = HeaderHeight(h, s) + i * height;
    int width = client.right;
    if (IsList(h)) {
        const int rows = RowsPerColumn(h, s);
        width = ListColumnWidth(h, s);
        x = (i / rows) * width;
        y = HeaderHeight(h, s) + (i % rows) * height;
    } else if (IsReport(h) && !s.columns.empty()) {
        width = 0;
        for (const Column& c : s.columns)
            width += c.width;
    }
    p.bounds = RECT{x, y, x + width, y + height};
    p.stateIcon = RECT{x, y, x + StateWidth(s), y + height};
    p.icon = RECT{p.stateIcon.right, y, p.stateIcon.right + IconSize(s.images[LVSIL_SMALL]).cx, y + height};
    int labelRight = p.icon.right + TextWidth(h, s, s.items[static_cast<size_t>(i)].text) + 6;
    if (IsReport(h) && !s.columns.empty())
        labelRight = x + s.columns[0].width;
    p.label = RECT{p.icon.right, y, labelRight, y + height};
    return p;
}

int HitTest(HWND h, const ListViewState& s, POINT pt, UINT* flags) {
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
        const ItemParts p = PartsOf(h, s, i);
        if (pt.y < p.bounds.top || pt.y >= p.bounds.bottom || pt.x < p.bounds.left)
            continue;
        if (pt.x < p.stateIcon.right) {
            *flags = LVHT_ONITEMSTATEICON;
            return i;
        }
        if (pt.x < p.icon.right) {
            *flags = LVHT_ONITEMICON;
            return i;
        }
        if (pt.x < p.label.right || ((s.exStyle & LVS_EX_FULLROWSELECT) != 0 && pt.x < p.bounds.right)) {
            *flags = LVHT_ONITEMLABEL;
            return i;
        }
    }
    *flags = LVHT_NOWHERE;
    return -1;
}

// Changes the item's state bits in the mask, asking and telling the parent; false when refused.
bool ChangeState(HWND h, ListViewState& s, int i, UINT state, UINT mask) {
    if (!Valid(s, i))
        return false;
    const UINT old = s.items[static_cast<size_t>(i)].state;
    const UINT now = (old & ~mask) | (state & mask);
    if (now == old)
        return true;
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uNewState = now;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = s.items[static_cast<size_t>(i)].param;
    if (Notify(h, nm.hdr, LVN_ITEMCHANGING) != 0 || !IsLiveWindow(h) || !Valid(s, i))
        return false;
    s.items[static_cast<size_t>(i)].state = now;
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, nm.hdr, LVN_ITEMCHANGED);
    return true;
}

// Selects and focuses the one item (-1: none); with several selection allowed, bExtend keeps the rest.
void SelectOnly(HWND h, ListViewState& s, int i, bool bExtend = false) {
    for (int j = 0; j < static_cast<int>(s.items.size()) && IsLiveWindow(h); ++j) {
        if (j == i)
            continue;
        const UINT mask = bExtend ? LVIS_FOCUSED : LVIS_SELECTED | LVIS_FOCUSED;
        if ((s.items[static_cast<size_t>(j)].state & mask) != 0)
            ChangeState(h, s, j, 0, mask);
    }
    if (Valid(s, i))
        ChangeState(h, s, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    s.anchor = i;
}

void ToggleCheck(HWND h, ListViewState& s, int i) {
    if (!Valid(s, i))
        return;
    const UINT index = (s.items[static_cast<size_t>(i)].state & LVIS_STATEIMAGEMASK) >> 12;
    ChangeState(h, s, i, INDEXTOSTATEIMAGEMASK(index == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

int NextItem(const ListViewState& s, int start, UINT flags) {
    for (int i = start + 1; i < static_cast<int>(s.items.size()); ++i) {
        const UINT st = s.items[static_cast<size_t>(i)].state;
        if ((flags & LVNI_SELECTED) != 0 && (st & LVIS_SELECTED) == 0)
            continue;
        if ((flags & LVNI_FOCUSED) != 0 && (st & LVIS_FOCUSED) == 0)
            continue;
        return i;
    }
    return -1;
}

void CopyText(const std::u16string& text, LPWSTR buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
}

const std::u16string* TextOf(const Item& item, int sub) {
    if (sub == 0)
        return &item.text;
    if (sub > 0 && sub <= static_cast<int>(item.subItems.size()))
        return &item.subItems[static_cast<size_t>(sub - 1)];
    return nullptr;
}

void SetText(Item& item, int sub, LPCWSTR text) {
    const std::u16string value = text != nullptr ? std::u16string(text) : std::u16string();
    if (sub == 0) {
        item.text = value;
        return;
    }
    if (item.subItems.size() < static_cast<size_t>(sub))
        item.subItems.resize(static_cast<size_t>(sub));
    item.subItems[static_cast<size_t>(sub - 1)] = value;
}

void ApplyItem(HWND h, ListViewState& s, const LVITEMW& in, bool bNew) {
    Item& item = s.items[static_cast<size_t>(in.iItem)];
    if ((in.mask & LVIF_TEXT) != 0)
        SetText(item, in.iSubItem, in.pszText);
    if (in.iSubItem != 0)
        return;
    if ((in.mask & LVIF_IMAGE) != 0)
        item.image = in.iImage;
    if ((in.mask & LVIF_PARAM) != 0)
        item.param = in.lParam;
    if ((in.mask & LVIF_STATE) != 0) {
        if (bNew)
            item.state = (item.state & ~in.stateMask) | (in.state & in.stateMask);
        else
            ChangeState(h, s, in.iItem, in.state, in.stateMask);
    }
}

void PaintBackground(HWND h, const ListViewState& s, HDC dc) {
    if (s.back == CLR_NONE)
        return;
    RECT rc{};
    GetClientRect(h, &rc);
    HBRUSH brush = CreateSolidBrush(Answer(s.back, COLOR_WINDOW));
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

void PaintHeader(HWND h, const ListViewState& s, HDC dc) {
    const int height = HeaderHeight(h, s);
    if (height == 0)
        return;
    int x = 0;
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (const Column& c : s.columns) {
        RECT cell{x, 0, x + c.width, height};
        FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &cell, EDGE_RAISED, BF_RECT);
        RECT label{cell.left + 4, cell.top, cell.right - 4, cell.bottom};
        DrawTextW(dc, c.text.c_str(), static_cast<int>(c.text.size()), &label,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        x += c.width;
    }
}

void PaintItem(HWND h, const ListViewState& s, HDC dc, int i, bool focused) {
    const Item& item = s.items[static_cast<size_t>(i)];
    const ItemParts p = PartsOf(h, s, i);
    const int mid = (p.bounds.top + p.bounds.bottom) / 2;
    const UINT stateIndex = (item.state & LVIS_STATEIMAGEMASK) >> 12;
    if (p.stateIcon.right > p.stateIcon.left && stateIndex > 0) {
        if (s.images[LVSIL_STATE] != nullptr) {
            const SIZE sz = IconSize(s.images[LVSIL_STATE]);
            ImageList_Draw(s.images[LVSIL_STATE], static_cast<int>(stateIndex), dc, p.stateIcon.left,
                           mid - sz.cy / 2, ILD_TRANSPARENT);
        } else {
            RECT box{p.stateIcon.left + 1, mid - 6, p.stateIcon.left + 14, mid + 7};
            DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (stateIndex >= 2 ? DFCS_CHECKED : 0));
        }
    }
    if (s.images[LVSIL_SMALL] != nullptr && item.image >= 0) {
        const SIZE sz = IconSize(s.images[LVSIL_SMALL]);
        ImageList_Draw(s.images[LVSIL_SMALL], item.image, dc, p.icon.left, mid - sz.cy / 2, ILD_TRANSPARENT);
    }
    const bool selected = (item.state & LVIS_SELECTED) != 0;
    const bool marked = selected && (focused || (StyleOf(h) & LVS_SHOWSELALWAYS) != 0);
    RECT label = p.label;
    if ((s.exStyle & LVS_EX_FULLROWSELECT) != 0)
        label.right = p.bounds.right;
    COLORREF text = Answer(s.text, COLOR_WINDOWTEXT);
    if (marked) {
        FillRect(dc, &label, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_3DFACE));
        if (focused)
            text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (s.textBack != CLR_NONE && s.textBack != CLR_DEFAULT) {
        HBRUSH brush = CreateSolidBrush(s.textBack);
        FillRect(dc, &label, brush);
        DeleteObject(brush);
    }
    SetTextColor(dc, text);
    RECT first = p.label;
    first.left += 2;
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &first,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (IsReport(h)) {
        int x = s.columns.empty() ? 0 : s.columns[0].width;
        for (size_t c = 1; c < s.columns.size(); ++c) {
            const std::u16string* sub = TextOf(item, static_cast<int>(c));
            RECT cell{x + 4, p.bounds.top, x + s.columns[c].width - 4, p.bounds.bottom};
            if (sub != nullptr) {
                const UINT align = s.columns[c].fmt == LVCFMT_RIGHT    ? DT_RIGHT
                                   : s.columns[c].fmt == LVCFMT_CENTER ? DT_CENTER
                                                                       : DT_LEFT;
                if (!marked || (s.exStyle & LVS_EX_FULLROWSELECT) == 0)
                    SetTextColor(dc, Answer(s.text, COLOR_WINDOWTEXT));
                DrawTextW(dc, sub->c_str(), static_cast<int>(sub->size()), &cell,
                          align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            }
            x += s.columns[c].width;
        }
    }
    if ((item.state & LVIS_FOCUSED) != 0 && focused)
        DrawFocusRect(dc, &label);
}

void Paint(HWND h, const ListViewState& s, HDC dc) {
    PaintBackground(h, s, dc);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    SetBkMode(dc, TRANSPARENT);
    PaintHeader(h, s, dc);
    const bool focused = GetFocus() == h;
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i)
        PaintItem(h, s, dc, i, focused);
    SelectObject(dc, oldFont);
}

LRESULT NotifyClick(HWND h, UINT code, int item, POINT pt) {
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.ptAction = pt;
    return Notify(h, nm.hdr, code);
}

bool OnKey(HWND h, ListViewState& s, WPARAM key) {
    NMLVKEYDOWN nm{};
    nm.wVKey = static_cast<WORD>(key);
    Notify(h, nm.hdr, LVN_KEYDOWN);
    if (!IsLiveWindow(h))
        return true;
    const int count = static_cast<int>(s.items.size());
    if (count == 0)
        return false;
    const int focus = NextItem(s, -1, LVNI_FOCUSED);
    const int from = focus >= 0 ? focus : s.anchor;
    int to = from;
    const int step = IsList(h) ? RowsPerColumn(h, s) : 1;
    switch (key) {
    case VK_UP:
        to = from - 1;
        break;
    case VK_DOWN:
        to = from + 1;
        break;
    case VK_LEFT:
        to = IsList(h) ? from - step : from;
        break;
    case VK_RIGHT:
        to = IsList(h) ? from + step : from;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    default:
        return false;
    }
    to = std::clamp(to, 0, count - 1);
    SelectOnly(h, s, to);
    return true;
}

} // namespace

LRESULT CALLBACK ListViewWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ListViewState> state = States().Get(h);
    if (state == nullptr) {
        if (msg != WM_NCCREATE)
            return DefWindowProc(h, msg, wParam, lParam);
        state = States().Create(h);
    }
    ListViewState& s = *state;
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
        PaintBackground(h, s, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        PaintMessage(h, msg, wParam, [&](HDC dc) { Paint(h, s, dc); });
        return 0;
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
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
        NotifyFocus(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != h)
            SetFocus(h);
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        const int i = HitTest(h, s, pt, &flags);
        if (!IsLiveWindow(h))
            return 0;
        if (msg == WM_LBUTTONDBLCLK) {
            NotifyClick(h, NM_DBLCLK, i, pt);
            return 0;
        }
        if (i >= 0) {
            const bool extend = (StyleOf(h) & LVS_SINGLESEL) == 0 && (wParam & MK_CONTROL) != 0;
            if (extend && (s.items[static_cast<size_t>(i)].state & LVIS_SELECTED) != 0)
                ChangeState(h, s, i, 0, LVIS_SELECTED);
            else
                SelectOnly(h, s, i, extend);
            if (msg == WM_LBUTTONDOWN && flags == LVHT_ONITEMSTATEICON && HasCheckBoxes(s))
                ToggleCheck(h, s, i);
        }
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        const int i = HitTest(h, s, pt, &flags);
        if (msg == WM_LBUTTONUP) {
            NotifyClick(h, NM_CLICK, i, pt);
            return 0;
        }
        // Unless the parent takes the right click, it becomes a context menu.
        if (NotifyClick(h, NM_RCLICK, i, pt) == 0 && IsLiveWindow(h)) {
            POINT screen = pt;
            ClientToScreen(h, &screen);
            SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(screen.x, screen.y));
        }
        return 0;
    }
    case WM_KEYDOWN:
        return OnKey(h, s, wParam) ? 0 : DefWindowProc(h, msg, wParam, lParam);
    case WM_CHAR:
        if (wParam == u' ' && HasCheckBoxes(s)) {
            for (int i = NextItem(s, -1, LVNI_SELECTED); i >= 0 && IsLiveWindow(h);
                 i = NextItem(s, i, LVNI_SELECTED))
                ToggleCheck(h, s, i);
        }
        return 0;
    case LVM_GETITEMCOUNT:
        return ItemCount(s);
    case LVM_SETITEMCOUNT:
        s.count = std::max(0, static_cast<int>(wParam));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_DELETEALLITEMS: {
        // Told item by item, as the parent may keep data for each.
        while (!s.items.empty() && IsLiveWindow(h)) {
            NMLISTVIEW nm{};
            nm.iItem = 0;
            nm.lParam = s.items.front().param;
            s.items.erase(s.items.begin());
            Notify(h, nm.hdr, LVN_DELETEITEM);
        }
        s.count = 0;
        s.anchor = -1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (in == nullptr || in->iSubItem != 0 || in->iItem < 0)
            return -1;
        const int at = std::min(in->iItem, static_cast<int>(s.items.size()));
        s.items.insert(s.items.begin() + at, Item{});
        LVITEMW copy = *in;
        copy.iItem = at;
        ApplyItem(h, s, copy, true);
        Item& added = s.items[static_cast<size_t>(at)];
        if (HasCheckBoxes(s) && (added.state & LVIS_STATEIMAGEMASK) == 0)
            added.state |= INDEXTOSTATEIMAGEMASK(1);
        if (s.anchor >= at)
            ++s.anchor;
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case LVM_DELETEITEM: {
        const int i = static_cast<int>(wParam);
        if (!Valid(s, i))
            return FALSE;
        NMLISTVIEW nm{};
        nm.iItem = i;
        nm.lParam = s.items[static_cast<size_t>(i)].param;
        s.items.erase(s.items.begin() + i);
        if (s.anchor == i)
            s.anchor = -1;
        else if (s.anchor > i)
            --s.anchor;
        InvalidateRect(h, nullptr, TRUE);
        Notify(h, nm.hdr, LVN_DELETEITEM);
        return TRUE;
    }
    case LVM_SETITEMW: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (in == nullptr || !Valid(s, in->iItem) || in->iSubItem < 0)
            return FALSE;
        ApplyItem(h, s, *in, false);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMW: {
        auto* out = reinterpret_cast<LVITEMW*>(lParam);
        if (out == nullptr || !Valid(s, out->iItem) || out->iSubItem < 0)
            return FALSE;
        const Item& item = s.items[static_cast<size_t>(out->iItem)];
        if ((out->mask & LVIF_TEXT) != 0) {
            const std::u16string* text = TextOf(item, out->iSubItem);
            CopyText(text != nullptr ? *text : std::u16string(), out->pszText, out->cchTextMax);
        }
        if ((out->mask & LVIF_IMAGE) != 0)
            out->iImage = item.image;
        if ((out->mask & LVIF_PARAM) != 0)
            out->lParam = item.param;
        if ((out->mask & LVIF_STATE) != 0)
            out->state = item.state & out->stateMask;
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        auto* out = reinterpret_cast<LVITEMW*>(lParam);
        const int i = static_cast<int>(wParam);
        if (out == nullptr || !Valid(s, i) || out->pszText == nullptr || out->cchTextMax <= 0)
            return 0;
        const std::u16string* text = TextOf(s.items[static_cast<size_t>(i)], out->iSubItem);
        const std::u16string value = text != nullptr ? *text : std::u16string();
        CopyText(value, out->pszText, out->cchTextMax);
        return static_cast<LRESULT>(std::min(value.size(), static_cast<size_t>(out->cchTextMax - 1)));
    }
    case LVM_SETITEMTEXTW: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        const int i = static_cast<int>(wParam);
        if (in == nullptr || !Valid(s, i) || in->iSubItem < 0)
            return FALSE;
        SetText(s.items[static_cast<size_t>(i)], in->iSubItem, in->pszText);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (in == nullptr)
            return FALSE;
        const int i = static_cast<int>(wParam);
        if (i == -1) {
            for (int j = 0; j < static_cast<int>(s.items.size()) && IsLiveWindow(h); ++j)
                ChangeState(h, s, j, in->state, in->stateMask);
            return TRUE;
        }
        return ChangeState(h, s, i, in->state, in->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE: {
        const int i = static_cast<int>(wParam);
        return Valid(s, i) ? static_cast<LRESULT>(s.items[static_cast<size_t>(i)].state & lParam) : 0;
    }
    case LVM_GETNEXTITEM:
        return NextItem(s, static_cast<int>(wParam), static_cast<UINT>(LOWORD(lParam)));
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(s.items.begin(), s.items.end(),
                             [](const Item& item) { return (item.state & LVIS_SELECTED) != 0; });
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (info == nullptr)
            return -1;
        info->iItem = HitTest(h, s, info->pt, &info->flags);
        info->iSubItem = 0;
        return info->iItem;
    }
    case LVM_GETITEMRECT: {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        const int i = static_cast<int>(wParam);
        if (rc == nullptr || !Valid(s, i))
            return FALSE;
        const ItemParts p = PartsOf(h, s, i);
        switch (rc->left) {
        case LVIR_ICON:
            *rc = p.icon;
            break;
        case LVIR_LABEL:
            *rc = p.label;
            break;
        default:
            *rc = p.bounds;
            break;
        }
        return TRUE;
    }
    case LVM_SETIMAGELIST: {
        const int which = static_cast<int>(wParam);
        if (which < 0 || which > 2)
            return 0;
        HIMAGELIST old = s.images[which];
        s.images[which] = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: {
        const int which = static_cast<int>(wParam);
        return which >= 0 && which <= 2 ? reinterpret_cast<LRESULT>(s.images[which]) : 0;
    }
    case LVM_INSERTCOLUMNW: {
        const auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (in == nullptr || static_cast<int>(wParam) < 0)
            return -1;
        Column c;
        if ((in->mask & LVCF_TEXT) != 0 && in->pszText != nullptr)
            c.text = in->pszText;
        if ((in->mask & LVCF_WIDTH) != 0)
            c.width = std::max(in->cx, 0);
        if ((in->mask & LVCF_FMT) != 0)
            c.fmt = in->fmt;
        const int at = std::min(static_cast<int>(wParam), static_cast<int>(s.columns.size()));
        s.columns.insert(s.columns.begin() + at, c);
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case LVM_GETCOLUMNWIDTH: {
        const int c = static_cast<int>(wParam);
        if (IsList(h))
            return ListColumnWidth(h, s);
        return c >= 0 && c < static_cast<int>(s.columns.size()) ? s.columns[static_cast<size_t>(c)].width : 0;
    }
    case LVM_SETCOLUMNWIDTH: {
        const int c = static_cast<int>(wParam);
        if (c < 0 || c >= static_cast<int>(s.columns.size()))
            return FALSE;
        s.columns[static_cast<size_t>(c)].width =
            std::max(static_cast<int>(static_cast<short>(LOWORD(lParam))), 0);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETBKCOLOR:
        return s.back == CLR_NONE ? CLR_NONE : Answer(s.back, COLOR_WINDOW);
    case LVM_SETBKCOLOR:
        s.back = static_cast<COLORREF>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return Answer(s.text, COLOR_WINDOWTEXT);
    case LVM_SETTEXTCOLOR:
        s.text = static_cast<COLORREF>(lParam);
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return s.textBack == CLR_NONE ? CLR_NONE : Answer(s.textBack, COLOR_WINDOW);
    case LVM_SETTEXTBKCOLOR:
        s.textBack = static_cast<COLORREF>(lParam);
        return TRUE;
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(s.exStyle);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // wParam is the mask of the bits to change; 0 changes them all.
        const DWORD old = s.exStyle;
        const DWORD mask = wParam != 0 ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
        s.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        // Check boxes start every item with the empty box.
        if ((s.exStyle & LVS_EX_CHECKBOXES) != 0 && (old & LVS_EX_CHECKBOXES) == 0)
            for (Item& item : s.items)
                if ((item.state & LVIS_STATEIMAGEMASK) == 0)
                    item.state |= INDEXTOSTATEIMAGEMASK(1);
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
