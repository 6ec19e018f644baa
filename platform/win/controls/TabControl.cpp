/*
 * Implements the tab control as a list of items, a selected index, and a font and an image list
 * that it only borrows. Tab rectangles are not stored: Layout measures them anew for painting, hit
 * testing and rectangle queries, so they follow each change of text, font or images. A click asks
 * the parent first, then moves the selection and reports it, whereas selection by message is
 * silent. Inserting and deleting items shift the selected index so that it stays with the same
 * tab.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/TabStyles.h"
#include "platform/win/gdi/ImageList.h"

namespace platform::controls {
namespace {

struct TabItem {
    std::u16string text;
    // Index into the image list; a negative value means no icon, and no width is reserved for one.
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

struct TabState {
    std::vector<TabItem> items;
    // Is -1 while no tab is selected: at the start, and after the selected tab or all tabs are
    // deleted.
    int current = -1;
    HIMAGELIST images = nullptr;
    HFONT font = nullptr;
};

StateTable<TabState>& States() {
    static StateTable<TabState> t;
    return t;
}

constexpr int kPadding = 6;
constexpr int kIconGap = 4;

// Each tab's rectangle, left to right over the client height.
std::vector<RECT> Layout(HWND h, const TabState& s) {
    std::vector<RECT> rects;
    RECT client{};
    GetClientRect(h, &client);
    HDC dc = GetDC(h);
    // Text must be measured with the same font Paint selects, or the labels would not fit their
    // tabs.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    int cxIcon = 0;
    int cyIcon = 0;
    if (s.images != nullptr)
        ImageList_GetIconSize(s.images, &cxIcon, &cyIcon);
    int x = client.left;
    for (const TabItem& item : s.items) {
        SIZE size{};
        GetTextExtentPoint32W(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
        // Padding counts on both sides. A label 40 pixels wide with a 16 pixel icon gives 40 + 12
        // + 16 + 4 = 72, and the next tab starts 72 further right.
        int width = size.cx + 2 * kPadding;
        if (s.images != nullptr && item.image >= 0)
            width += cxIcon + kIconGap;
        // One rectangle is added per item in item order, so callers may use an item index on the
        // result. Tabs are not clipped to the client and can run past its right side.
        rects.push_back(RECT{x, client.top, x + width, client.bottom});
        x += width;
    }
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    return rects;
}

void Paint(HWND h, const TabState& s, HDC dc) {
    RECT client{};
    GetClientRect(h, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DFACE));
    const std::vector<RECT> rects = Layout(h, s);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(ControlFont(s.font)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int cxIcon = 0;
    int cyIcon = 0;
    if (s.images != nullptr)
        ImageList_GetIconSize(s.images, &cxIcon, &cyIcon);
    for (size_t i = 0; i < s.items.size(); ++i) {
        RECT r = rects[i];
        if (static_cast<int>(i) == s.current) {
            FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
            DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
        }
        RECT text = r;
        // These steps repeat the widths used in Layout; change the padding or the icon gap in both
        // places together.
        text.left += kPadding;
        if (s.images != nullptr && s.items[i].image >= 0) {
            // Centres the icon vertically: a tab from 0 to 24 with an icon 16 high puts it at 4.
            ImageList_Draw(s.images, s.items[i].image, dc, text.left, (r.top + r.bottom - cyIcon) / 2,
                           ILD_TRANSPARENT);
            text.left += cxIcon + kIconGap;
        }
        DrawTextW(dc, s.items[i].text.c_str(), static_cast<int>(s.items[i].text.size()), &text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
}

// Sends WM_NOTIFY to the parent and waits, so the header may live on the stack. Without a parent
// the result is 0, which the click handler reads as consent.
void SendNotify(HWND h, UINT code, LRESULT* result = nullptr) {
    NMHDR hdr{h, static_cast<UINT_PTR>(GetDlgCtrlID(h)), code};
    HWND parent = GetParent(h);
    LRESULT r =
        parent != nullptr ? SendMessage(parent, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr)) : 0;
    if (result != nullptr)
        *result = r;
}

int HitTest(HWND h, const TabState& s, POINT pt, UINT* flags) {
    const std::vector<RECT> rects = Layout(h, s);
    for (size_t i = 0; i < rects.size(); ++i) {
        // PtInRect leaves out the right and bottom edges, so with tabs 0..50 and 50..90 a point at
        // x = 50 belongs to the second alone.
        if (PtInRect(&rects[i], pt)) {
            if (flags != nullptr)
                *flags = TCHT_ONITEMLABEL;
            return static_cast<int>(i);
        }
    }
    if (flags != nullptr)
        *flags = TCHT_NOWHERE;
    return -1;
}

// Fills just the fields named in the mask and leaves the others as the caller set them.
void CopyOut(const TabItem& item, TCITEMW* out) {
    if ((out->mask & TCIF_TEXT) != 0 && out->pszText != nullptr && out->cchTextMax > 0) {
        // The buffer size includes the terminator: "General" with cchTextMax 4 comes out as "Gen".
        const size_t n = std::min(item.text.size(), static_cast<size_t>(out->cchTextMax - 1));
        std::copy_n(item.text.begin(), n, out->pszText);
        out->pszText[n] = u'\0';
    }
    if ((out->mask & TCIF_IMAGE) != 0)
        out->iImage = item.image;
    if ((out->mask & TCIF_PARAM) != 0)
        out->lParam = item.param;
    if ((out->mask & TCIF_STATE) != 0)
        out->dwState = item.state & out->dwStateMask;
}

// Counterpart of CopyOut: fields outside the mask keep their values, which are the TabItem
// defaults for a new tab. The text is copied, so the caller's buffer need not outlive the call.
void CopyIn(const TCITEMW& in, TabItem& item) {
    if ((in.mask & TCIF_TEXT) != 0)
        item.text = in.pszText != nullptr ? std::u16string(in.pszText) : std::u16string();
    if ((in.mask & TCIF_IMAGE) != 0)
        item.image = in.iImage;
    if ((in.mask & TCIF_PARAM) != 0)
        item.param = in.lParam;
    // Only bits in the state mask change: state 5 with mask 3 and new bits 2 gives 4 | 2 = 6.
    if ((in.mask & TCIF_STATE) != 0)
        item.state = (item.state & ~in.dwStateMask) | (in.dwState & in.dwStateMask);
}

bool ValidIndex(const TabState& s, WPARAM i) {
    // A negative index arrives as a huge unsigned number and fails the same test as one past the
    // end.
    return static_cast<size_t>(i) < s.items.size();
}

} // namespace

LRESULT CALLBACK TabWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    if (!sp) {
        if (msg != WM_NCCREATE)
            return DefWindowProc(h, msg, wParam, lParam);
        sp = States().Create(h);
    }
    TabState& s = *sp;
    switch (msg) {
    case WM_NCDESTROY:
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_ERASEBKGND:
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
    case WM_LBUTTONDOWN: {
        const int hit = HitTest(h, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, nullptr);
        // Clicking the selected tab again, or beside the tabs, sends no notification.
        if (hit >= 0 && hit != s.current) {
            LRESULT refused = 0;
            SendNotify(h, TCN_SELCHANGING, &refused);
            // A non-zero answer refuses the change. The parent may also have destroyed the control
            // while handling the message, hence the check that the window still lives.
            if (refused == 0 && IsLiveWindow(h)) {
                // Set before TCN_SELCHANGE, so a parent that asks for TCM_GETCURSEL in its handler
                // gets the new tab.
                s.current = hit;
                InvalidateRect(h, nullptr, TRUE);
                SendNotify(h, TCN_SELCHANGE);
            }
        }
        return 0;
    }
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(s.images);
    case TCM_SETIMAGELIST: {
        // The previous list is returned, not destroyed; it remains the caller's to dispose of.
        HIMAGELIST old = s.images;
        s.images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_REMOVEIMAGE: {
        const int removed = static_cast<int>(wParam);
        if (s.images == nullptr || !ImageList_Remove(s.images, removed))
            return 0;
        // Removing an image moves later ones down by one. After removing image 2, an item with 2
        // loses its icon, 3 becomes 2, and 1 stays.
        for (TabItem& item : s.items) {
            if (item.image == removed)
                item.image = -1;
            else if (item.image > removed)
                --item.image;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case TCM_GETITEMCOUNT:
        return static_cast<LRESULT>(s.items.size());
    case TCM_INSERTITEMW: {
        const auto* in = reinterpret_cast<const TCITEMW*>(lParam);
        if (in == nullptr)
            return -1;
        TabItem item;
        CopyIn(*in, item);
        // A position past the end appends: 99 with three tabs inserts at 3, and 3 is returned.
        const size_t at = std::min(static_cast<size_t>(wParam), s.items.size());
        s.items.insert(s.items.begin() + static_cast<std::ptrdiff_t>(at), item);
        // With tab 1 selected, inserting at 0 or 1 moves the selection to 2, the same tab as
        // before; a selection of -1 is unaffected.
        if (s.current >= static_cast<int>(at))
            ++s.current;
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case TCM_DELETEITEM:
        if (!ValidIndex(s, wParam))
            return FALSE;
        s.items.erase(s.items.begin() + static_cast<std::ptrdiff_t>(wParam));
        // Deleting the selected tab leaves none selected, without telling the parent. Deleting one
        // before it lowers the index: selection 2 becomes 1 after tab 0 goes.
        if (s.current == static_cast<int>(wParam))
            s.current = -1;
        else if (s.current > static_cast<int>(wParam))
            --s.current;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_DELETEALLITEMS:
        s.items.clear();
        s.current = -1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEMW: {
        auto* out = reinterpret_cast<TCITEMW*>(lParam);
        if (out == nullptr || !ValidIndex(s, wParam))
            return FALSE;
        CopyOut(s.items[wParam], out);
        return TRUE;
    }
    case TCM_SETITEMW: {
        const auto* in = reinterpret_cast<const TCITEMW*>(lParam);
        if (in == nullptr || !ValidIndex(s, wParam))
            return FALSE;
        CopyIn(*in, s.items[wParam]);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_GETITEMRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (out == nullptr || !ValidIndex(s, wParam))
            return FALSE;
        *out = Layout(h, s)[wParam];
        return TRUE;
    }
    case TCM_GETCURSEL:
        return s.current;
    case TCM_SETCURSEL: {
        // No notifications: only a click tells the parent.
        const int old = s.current;
        // An index out of range returns -1 and keeps the present selection, so passing -1 does not
        // clear it.
        if (!ValidIndex(s, wParam))
            return -1;
        s.current = static_cast<int>(wParam);
        if (old != s.current)
            InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        return info != nullptr ? HitTest(h, s, info->pt, &info->flags) : -1;
    }
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
