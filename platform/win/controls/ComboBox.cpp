/*
 * Runs a combo box as a window built around a list window and, unless the style is
 * CBS_DROPDOWNLIST, a subclassed edit; the combo itself paints the field, frame and button. Items
 * and the current selection live in the list, so many CB_ messages are passed on as their LB_
 * counterparts. Keys from the combo and from the edit meet in one handler, while the list and the
 * edit report back through WM_COMMAND. While the list is open its selection may be just what the
 * mouse points at, so the last real choice is kept apart and put back on cancel. The state is made
 * at WM_NCCREATE and dropped at WM_NCDESTROY.
 */
#include "platform/win/controls/ComboBox.h"

#include <algorithm>
#include <string>

#include "platform/win/WinApi.h"
#include "platform/win/controls/ControlPaint.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/ListBox.h"

namespace platform::controls {
namespace {

constexpr int kFieldPadding = 3; // border and space above and below the field's text

struct ComboState {
    HWND edit = nullptr;
    HWND list = nullptr;
    WNDPROC editProc = nullptr;
    HFONT font = nullptr;
    bool dropped = false;
    bool focused = false;
    bool extendedUI = false;
    bool settingText = false; // the combo itself changes the edit's text
    // Set while FitHeight resizes the combo, so that the WM_SIZE this causes does not enter it
    // again.
    bool sizing = false;
    // Taken from the combo's own WS_VSCROLL at WM_NCCREATE and handed to the list when OnCreate
    // makes it.
    bool listScrollBar = false;
    int dropHeight = 0; // the whole height asked for at creation: field and open list
    // Least width of the open list; 0 leaves it as wide as the combo.
    int droppedWidth = 0;
    int fieldHeight = 16;
    // The last real choice, -1 for none. It differs from the list's own selection while the mouse
    // or typed text moves that in the open list.
    int selAtDrop = -1;
};

StateTable<ComboState>& States() {
    static StateTable<ComboState> t;
    return t;
}

DWORD TypeOf(DWORD style) {
    return style & CBS_TYPEMASK;
}
bool IsOwnerDraw(DWORD style) {
    return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}
// An owner-drawn combo without CBS_HASSTRINGS holds item data instead of text, so its items must
// not be read as strings.
bool HasStrings(DWORD style) {
    return !IsOwnerDraw(style) || (style & CBS_HASSTRINGS) != 0;
}

// Without a list, as before OnCreate or after WM_DESTROY has cleared the handle, the answer is
// CB_ERR. That is -1, the same value as LB_ERR, so callers can test for a negative result in both
// cases.
LRESULT ToList(const ComboState& s, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return s.list != nullptr ? SendMessage(s.list, msg, wParam, lParam) : CB_ERR;
}

int CurSel(const ComboState& s) {
    return static_cast<int>(ToList(s, LB_GETCURSEL));
}

std::u16string ItemText(const ComboState& s, int i) {
    const LRESULT n = ToList(s, LB_GETTEXTLEN, static_cast<WPARAM>(i));
    if (n < 0) {
        return {};
    }
    // LB_GETTEXT also writes a terminating null, hence one more character here and the trim
    // afterwards.
    std::u16string text(static_cast<size_t>(n) + 1, u'\0');
    ToList(s, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(n));
    return text;
}

int ButtonWidth() {
    return GetSystemMetrics(SM_CXVSCROLL);
}

// Height of the closed combo: a field of 16 gives 16 + 2 * 3 = 22.
int ClosedHeight(const ComboState& s) {
    return s.fieldHeight + 2 * kFieldPadding;
}

RECT Client(HWND h) {
    RECT rc{};
    GetClientRect(h, &rc);
    return rc;
}

// The selection field (or the edit's place) and the drop-down button, client coordinates.
RECT FieldRect(HWND h, const ComboState& s) {
    const RECT rc = Client(h);
    const DWORD style = StyleOf(h);
    // A simple combo's window also covers its list, so the bottom of the field comes from the
    // closed height and not from the client area.
    if (TypeOf(style) == CBS_SIMPLE) {
        return RECT{1, 1, rc.right - 1, ClosedHeight(s) - 1};
    }
    return RECT{1, 1, rc.right - 1 - ButtonWidth(), rc.bottom - 1};
}
RECT ButtonRect(HWND h) {
    const RECT rc = Client(h);
    if (TypeOf(StyleOf(h)) == CBS_SIMPLE) {
        return RECT{0, 0, 0, 0};
    }
    // The left edge is the field's right edge, so the two touch without overlapping: with a client
    // width of 120 and a button 17 wide, both are at 120 - 1 - 17 = 102.
    return RECT{rc.right - 1 - ButtonWidth(), 1, rc.right - 1, rc.bottom - 1};
}

void Notify(HWND h, UINT code) {
    NotifyParent(h, code);
}

void SetEditText(ComboState& s, const std::u16string& text) {
    if (s.edit == nullptr) {
        return;
    }
    // Setting the text can make the edit send change notices at once; the flag makes OnEditCommand
    // drop them, so the parent does not take the combo's own change for typing.
    s.settingText = true;
    SetWindowText(s.edit, text.c_str());
    s.settingText = false;
    if (s.focused) {
        SendMessage(s.edit, EM_SETSEL, 0, -1);
    }
}

// Shows the list's selection in the field or the edit.
void ShowSelection(HWND h, ComboState& s) {
    if (s.edit != nullptr) {
        // Items without strings have no text to show, so the edit keeps what it has.
        if (HasStrings(StyleOf(h))) {
            const int i = CurSel(s);
            SetEditText(s, i >= 0 ? ItemText(s, i) : std::u16string());
        }
        return;
    }
    RECT field = FieldRect(h, s);
    InvalidateRect(h, &field, TRUE);
}

// The user moved the selection (keys, a click in a simple combo's list).
void UserSelect(HWND h, ComboState& s, int i) {
    const int count = static_cast<int>(ToList(s, LB_GETCOUNT));
    if (count == 0) {
        return;
    }
    // With 5 items, a page of 10 down from item 3 asks for 13 and gets 4; from item 4 nothing
    // changes and the parent hears nothing. The empty list has returned above, because the upper
    // bound would be -1 and std::clamp needs bounds in order.
    i = std::clamp(i, 0, count - 1);
    if (i == CurSel(s)) {
        return;
    }
    ToList(s, LB_SETCURSEL, static_cast<WPARAM>(i));
    // A move by key counts as a choice at once, even with the list open: a later Escape comes back
    // to this item, and Return sends no second CBN_SELCHANGE.
    s.selAtDrop = i;
    ShowSelection(h, s);
    Notify(h, CBN_SELCHANGE);
}

// Adds up item heights until the room is filled, so a long list is not measured to its end. With
// items of 16 and room for 100, three items give 48 + 2 = 50 and ten give 100 + 2 = 102. An empty
// list opens one item high.
int ListHeightFor(const ComboState& s, int room) {
    const int count = static_cast<int>(ToList(s, LB_GETCOUNT));
    int content = 0;
    for (int i = 0; i < count && content < room; ++i) {
        content += static_cast<int>(ToList(s, LB_GETITEMHEIGHT, static_cast<WPARAM>(i)));
    }
    if (count == 0) {
        content = static_cast<int>(ToList(s, LB_GETITEMHEIGHT, 0));
    }
    return std::min(room, content) + 2; // the list's border
}

void DropDown(HWND h, ComboState& s) {
    if (s.dropped || s.list == nullptr || TypeOf(StyleOf(h)) == CBS_SIMPLE) {
        return;
    }
    Notify(h, CBN_DROPDOWN); // the parent may fill the list now
    // The parent may have destroyed the combo while handling the notification.
    if (!IsWindow(h) || s.list == nullptr) {
        return;
    }
    RECT wr{};
    GetWindowRect(h, &wr);
    const int width = std::max(static_cast<int>(wr.right - wr.left), s.droppedWidth);
    const int firstItem = static_cast<int>(ToList(s, LB_GETITEMHEIGHT, 0));
    // Of the height asked for, what the closed combo and the list's border leave over: 200 - 22 -
    // 2 = 176. At least one item fits, however small the height asked for.
    const int room = std::max(s.dropHeight - static_cast<int>(wr.bottom - wr.top) - 2, firstItem);
    const int height = ListHeightFor(s, room);
    // Read after CBN_DROPDOWN, since the parent may have changed the items or the selection in it.
    s.selAtDrop = CurSel(s);
    s.dropped = true;
    // Placed and given its selection before it shows, so that it paints once, whole, as it appears.
    SetWindowPos(s.list, HWND_TOPMOST, wr.left, wr.bottom, width, height, SWP_NOACTIVATE);
    if (s.selAtDrop >= 0) {
        ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s.selAtDrop));
    }
    // Shown without activation: if the list took the focus from the combo or its edit, FocusOut
    // would close it again straight away.
    SetWindowPos(s.list, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // With the capture the list also gets mouse messages from outside its window. CloseUp gives
    // the capture back.
    SetCapture(s.list);
    InvalidateRect(h, nullptr, TRUE);
}

// Choose takes over the list's current selection. Cancel and Quiet put back the one in selAtDrop,
// and Quiet leaves out CBN_SELENDCANCEL.
enum class Close { Choose, Cancel, Quiet };

void CloseUp(HWND h, ComboState& s, Close how) {
    if (!s.dropped) {
        return;
    }
    // Cleared before the capture is released and the list hidden, because both can send messages;
    // a nested CloseUp then returns at once and the parent is not told twice.
    s.dropped = false;
    if (GetCapture() == s.list) {
        ReleaseCapture();
    }
    ShowWindow(s.list, SW_HIDE);
    InvalidateRect(h, nullptr, TRUE);
    if (how == Close::Choose) {
        const int i = CurSel(s);
        // CBN_SELCHANGE goes out just for a real change: opened on item 2 and closed on item 2,
        // the parent gets CBN_SELENDOK and CBN_CLOSEUP.
        if (i != s.selAtDrop) {
            s.selAtDrop = i;
            ShowSelection(h, s);
            Notify(h, CBN_SELCHANGE);
        }
        Notify(h, CBN_SELENDOK);
    } else {
        // What the mouse only pointed at is not a choice.
        if (CurSel(s) != s.selAtDrop) {
            // The kept selection may be -1, which clears the list's selection.
            ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s.selAtDrop));
        }
        if (how == Close::Cancel) {
            Notify(h, CBN_SELENDCANCEL);
        }
    }
    // A handler of the notifications above may have destroyed the combo.
    if (IsWindow(h)) {
        Notify(h, CBN_CLOSEUP);
    }
}

// Closing this way counts as choosing, so the item the list has selected at that moment is taken.
void Toggle(HWND h, ComboState& s) {
    if (s.dropped) {
        CloseUp(h, s, Close::Choose);
    } else {
        DropDown(h, s);
    }
}

// Called from the combo's WM_SETFOCUS when it has no edit, otherwise from the edit's. The flag
// keeps CBN_SETFOCUS to one per stay, even if the focus passes between the combo and its edit.
void FocusIn(HWND h, ComboState& s) {
    if (s.focused) {
        return;
    }
    s.focused = true;
    InvalidateRect(h, nullptr, TRUE);
    if (s.edit != nullptr) {
        SendMessage(s.edit, EM_SETSEL, 0, -1);
    }
    Notify(h, CBN_SETFOCUS);
}

void FocusOut(HWND h, ComboState& s, HWND next) {
    // Focus that moves between the combo and its own edit has not left the control.
    if (!s.focused || (next != nullptr && (next == h || next == s.edit))) {
        return;
    }
    // Closed before CBN_KILLFOCUS is sent, so the parent sees CBN_SELENDCANCEL and CBN_CLOSEUP
    // first, then the loss of focus.
    CloseUp(h, s, Close::Cancel);
    s.focused = false;
    InvalidateRect(h, nullptr, TRUE);
    if (s.edit != nullptr) {
        // A start of -1 removes the selection. The edit is made with ES_NOHIDESEL and would
        // otherwise go on showing it without the focus.
        SendMessage(s.edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    }
    Notify(h, CBN_KILLFOCUS);
}

// A key for the combo (from the combo itself or its edit); true when it was the combo's.
bool OnKey(HWND h, ComboState& s, int vk, bool alt) {
    const DWORD type = TypeOf(StyleOf(h));
    if (((vk == VK_DOWN || vk == VK_UP) && alt) || vk == VK_F4) {
        // A simple combo has nothing to open, yet the key still counts as handled.
        if (type != CBS_SIMPLE) {
            Toggle(h, s);
        }
        return true;
    }
    if (s.dropped && vk == VK_RETURN) {
        CloseUp(h, s, Close::Choose);
        return true;
    }
    if (s.dropped && vk == VK_ESCAPE) {
        CloseUp(h, s, Close::Cancel);
        return true;
    }
    // With the extended interface, plain Down opens a closed list instead of moving the selection.
    if (vk == VK_DOWN && s.extendedUI && !s.dropped && type != CBS_SIMPLE) {
        DropDown(h, s);
        return true;
    }
    const int cur = CurSel(s);
    const int count = static_cast<int>(ToList(s, LB_GETCOUNT));
    const int itemHeight = std::max(1, static_cast<int>(ToList(s, LB_GETITEMHEIGHT, 0)));
    // A page is one item less than fits, so that one stays in sight as a guide: (200 - 22) / 16 =
    // 11, less 1 is 10. The lower bounds of 1 prevent a division by zero and a page that does not
    // move.
    const int page = std::max(1, (s.dropHeight - ClosedHeight(s)) / itemHeight - 1);
    switch (vk) {
    case VK_UP:
        // With nothing selected (-1), Up picks the first item, and so does Down, by -1 + 1 = 0.
        // Steps past either end are left to UserSelect's clamp.
        UserSelect(h, s, cur < 0 ? 0 : cur - 1);
        return true;
    case VK_DOWN:
        UserSelect(h, s, cur + 1);
        return true;
    case VK_PRIOR:
        UserSelect(h, s, cur - page);
        return true;
    case VK_NEXT:
        UserSelect(h, s, cur + page);
        return true;
    case VK_HOME:
    case VK_END:
        if (s.edit != nullptr) {
            return false; // the edit's own keys
        }
        UserSelect(h, s, vk == VK_HOME ? 0 : count - 1);
        return true;
    default:
        return false;
    }
}

// Sits in front of the edit's own procedure and finds the combo's state through the edit's parent.
// Keys that belong to the combo stop here; the rest goes on to the saved procedure.
LRESULT CALLBACK ComboEditProc(HWND e, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND h = GetParent(e);
    auto sp = States().Get(h);
    // Without the state or the saved procedure there is nothing to forward to, so the default
    // handling has to do.
    if (!sp || sp->editProc == nullptr) {
        return DefWindowProc(e, msg, wParam, lParam);
    }
    const WNDPROC base = sp->editProc;
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const int vk = static_cast<int>(wParam);
        const bool alt = msg == WM_SYSKEYDOWN;
        // Home and End are left out so that they move within the text. Return and Escape count
        // just while the list is open; otherwise they go on to the edit.
        const bool ours = vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_F4 ||
                          (sp->dropped && (vk == VK_RETURN || vk == VK_ESCAPE));
        if (ours && OnKey(h, *sp, vk, alt)) {
            return 0;
        }
        break;
    }
    case WM_CHAR:
        if (sp->dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
            return 0;
        }
        break;
    case WM_GETDLGCODE: {
        LRESULT r = CallWindowProc(base, e, msg, wParam, lParam);
        if (sp->dropped) {
            // In a dialog, Return and Escape would otherwise press the default button or cancel
            // the dialog instead of closing the list.
            r |= DLGC_WANTALLKEYS;
        }
        return r;
    }
    case WM_SETFOCUS: {
        // The edit handles the focus first, so the selection that FocusIn then sets is not undone
        // by it.
        const LRESULT r = CallWindowProc(base, e, msg, wParam, lParam);
        FocusIn(h, *sp);
        return r;
    }
    case WM_KILLFOCUS: {
        const LRESULT r = CallWindowProc(base, e, msg, wParam, lParam);
        FocusOut(h, *sp, reinterpret_cast<HWND>(wParam));
        return r;
    }
    default:
        break;
    }
    return CallWindowProc(base, e, msg, wParam, lParam);
}

void Layout(HWND h, ComboState& s) {
    const DWORD style = StyleOf(h);
    const RECT rc = Client(h);
    if (s.edit != nullptr) {
        const RECT f = FieldRect(h, s);
        // Leaves a margin inside the field: a field from (1, 1) to (102, 21) puts the edit at (3,
        // 2), 98 wide and 18 high.
        SetWindowPos(s.edit, nullptr, f.left + 2, f.top + 1, f.right - f.left - 3, f.bottom - f.top - 2,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A simple combo's list fills what is left below the field, down to nothing when the window is
    // too low. A drop-down list is placed by DropDown each time it opens.
    if (TypeOf(style) == CBS_SIMPLE && s.list != nullptr) {
        const int top = ClosedHeight(s);
        SetWindowPos(s.list, nullptr, 0, top, rc.right, std::max(0, static_cast<int>(rc.bottom) - top),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// A drop-down combo's window is as high as its field; the height it is given is that of the field
// and the open list together.
void FitHeight(HWND h, ComboState& s) {
    if (TypeOf(StyleOf(h)) == CBS_SIMPLE || s.sizing) {
        return;
    }
    RECT wr{};
    GetWindowRect(h, &wr);
    const int height = wr.bottom - wr.top;
    if (height == ClosedHeight(s)) {
        return;
    }
    // A greater height is a new request for field and list together: 200 is kept as the drop
    // height while the window shrinks to 22. A smaller one leaves the drop height as it was.
    if (height > ClosedHeight(s)) {
        s.dropHeight = height;
    }
    s.sizing = true;
    SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, ClosedHeight(s),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    s.sizing = false;
}

// An owner-drawn combo asks its parent through WM_MEASUREITEM, with item -1 standing for the
// field. The text height is filled in beforehand and holds if the parent does not change it.
int MeasureField(HWND h, const ComboState& s) {
    const DWORD style = StyleOf(h);
    const int text = TextLineHeight(h, s.font);
    if (!IsOwnerDraw(style)) {
        return text;
    }
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    mis.itemID = static_cast<UINT>(-1);
    mis.itemHeight = static_cast<UINT>(text);
    if (HWND parent = GetParent(h)) {
        SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    }
    return std::max(1, static_cast<int>(mis.itemHeight));
}

// Makes the list, then the edit if the style has one, and at last fits the height and lays out.
// False makes WM_CREATE return -1, which stops the creation of the combo.
bool OnCreate(HWND h, ComboState& s, const CREATESTRUCT* cs) {
    const DWORD style = StyleOf(h);
    const DWORD type = TypeOf(style);
    s.dropHeight = cs != nullptr ? cs->cy : 0;
    s.fieldHeight = MeasureField(h, s);
    HINSTANCE inst = cs != nullptr ? cs->hInstance : nullptr;
    // The two owner-draw bits have the same values as CBS_ and LBS_ styles and pass over
    // unchanged; the other styles are translated one by one.
    DWORD listStyle = WS_BORDER | (s.listScrollBar ? WS_VSCROLL : 0) | LBS_COMBOBOX | LBS_NOTIFY |
                      LBS_NOINTEGRALHEIGHT | (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE));
    listStyle |= (style & CBS_SORT) != 0 ? LBS_SORT : 0;
    listStyle |= (style & CBS_HASSTRINGS) != 0 ? LBS_HASSTRINGS : 0;
    listStyle |= (style & CBS_DISABLENOSCROLL) != 0 ? LBS_DISABLENOSCROLL : 0;
    if (type == CBS_SIMPLE) {
        s.list = CreateWindowEx(0, u"ComboLBox", u"", WS_CHILD | WS_VISIBLE | listStyle, 0, 0, 0, 0, h,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboListId)), inst, h);
    } else {
        // A popup, so that the list can reach beyond the combo and its parent. For a popup the
        // menu argument is no child id, so it is null here.
        s.list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"ComboLBox", u"",
                                WS_POPUP | listStyle, 0, 0, 0, 0, h, nullptr, inst, h);
    }
    if (s.list == nullptr) {
        return false;
    }
    if (type != CBS_DROPDOWNLIST) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_LEFT | ES_NOHIDESEL;
        editStyle |= (style & CBS_AUTOHSCROLL) != 0 ? ES_AUTOHSCROLL : 0;
        editStyle |= (style & CBS_UPPERCASE) != 0 ? ES_UPPERCASE : 0;
        editStyle |= (style & CBS_LOWERCASE) != 0 ? ES_LOWERCASE : 0;
        editStyle |= (style & WS_DISABLED) != 0 ? WS_DISABLED : 0;
        s.edit = CreateWindowEx(0, u"EDIT", u"", editStyle, 0, 0, 0, 0, h,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kComboEditId)), inst, nullptr);
        if (s.edit == nullptr) {
            return false;
        }
        // From here on the edit's messages go through ComboEditProc, which needs the old procedure
        // to pass them on.
        s.editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(s.edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditProc)));
    }
    // The height must be settled first, because Layout reads the client area.
    FitHeight(h, s);
    Layout(h, s);
    return true;
}

void PaintField(HWND h, const ComboState& s, HDC dc) {
    const DWORD style = StyleOf(h);
    const RECT rc = Client(h);
    const bool enabled = IsWindowEnabled(h) != FALSE;
    // The colours, font and background mode set below are undone by RestoreDC, which matters when
    // WM_PRINTCLIENT brings the caller's own device context.
    const int saved = SaveDC(dc);
    HBRUSH brush = ControlColors(h, s.edit != nullptr ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX, dc);
    FillRect(dc, &rc, brush);
    // In a simple combo the frame goes around the field alone; the list below has its own border.
    RECT frame = TypeOf(style) == CBS_SIMPLE ? RECT{0, 0, rc.right, ClosedHeight(s)} : rc;
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_3DSHADOW));
    // With an edit, the edit draws the text itself.
    if (s.edit == nullptr) {
        RECT field = FieldRect(h, s);
        InflateRect(&field, -1, -1);
        // While the list is open the mouse only points at items; the field keeps the selection.
        const int i = s.dropped ? s.selAtDrop : CurSel(s);
        // While the list is open the highlight belongs to its items, so the field is drawn plain.
        const bool highlight = s.focused && !s.dropped;
        if (IsOwnerDraw(style)) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_COMBOBOX;
            dis.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
            // With no selection, -1 becomes the largest UINT, the usual sign to the owner that
            // there is no item; the item data is then 0.
            dis.itemID = static_cast<UINT>(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState =
                ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
            dis.hwndItem = h;
            dis.hDC = dc;
            dis.rcItem = field;
            dis.itemData =
                i >= 0 ? static_cast<ULONG_PTR>(ToList(s, LB_GETITEMDATA, static_cast<WPARAM>(i))) : 0;
            if (HWND parent = GetParent(h)) {
                SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            }
        } else {
            if (highlight) {
                FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            } else if (!enabled) {
                SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
            }
            if (i >= 0) {
                const std::u16string text = ItemText(s, i);
                SelectObject(dc, ControlFont(s.font));
                SetBkMode(dc, TRANSPARENT);
                RECT tr = field;
                tr.left += 2;
                DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr,
                         DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            }
            if (highlight) {
                DrawFocusRect(dc, &field);
            }
        }
    }
    if (TypeOf(style) != CBS_SIMPLE) {
        RECT button = ButtonRect(h);
        DrawFrameControl(dc, &button, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | DFCS_FLAT | (s.dropped ? DFCS_PUSHED : 0) |
                             (enabled ? 0 : DFCS_INACTIVE));
    }
    RestoreDC(dc, saved);
}

// The room includes the terminating null: "Hello" with room for 4 becomes "Hel" and the result is
// 3. No buffer or no room gives 0 and writes nothing.
LRESULT CopyText(const std::u16string& text, WPARAM room, LPARAM buffer) {
    auto* out = reinterpret_cast<char16_t*>(buffer);
    if (out == nullptr || room == 0) {
        return 0;
    }
    const size_t n = std::min(text.size(), static_cast<size_t>(room) - 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), out);
    out[n] = u'\0';
    return static_cast<LRESULT>(n);
}

std::u16string FieldText(HWND h, const ComboState& s) {
    if (s.edit != nullptr) {
        const int n = GetWindowTextLength(s.edit);
        std::u16string text(static_cast<size_t>(n) + 1, u'\0');
        const int got = GetWindowText(s.edit, text.data(), n + 1);
        // The edit may return less than the length it gave, so the string is cut to what was
        // really copied.
        text.resize(static_cast<size_t>(std::max(got, 0)));
        return text;
    }
    const int i = CurSel(s);
    return i >= 0 && HasStrings(StyleOf(h)) ? ItemText(s, i) : std::u16string();
}

void OnListCommand(HWND h, ComboState& s, UINT code) {
    switch (code) {
    case LBN_SELCHANGE:
        if (s.dropped) {
            CloseUp(h, s, Close::Choose); // a click in the open list
            return;
        }
        // With no open list, as in a simple combo, the click is a choice at once and there is
        // nothing to close.
        s.selAtDrop = CurSel(s);
        ShowSelection(h, s);
        Notify(h, CBN_SELCHANGE);
        return;
    case LBN_SELCANCEL:
        CloseUp(h, s, Close::Cancel);
        return;
    case LBN_DBLCLK:
        Notify(h, CBN_DBLCLK);
        return;
    default:
        return;
    }
}

void OnEditCommand(HWND h, ComboState& s, UINT code) {
    if (s.settingText) {
        return;
    }
    if (code == EN_CHANGE) {
        // The list follows what is typed while it is open.
        if (s.dropped) {
            const std::u16string text = FieldText(h, s);
            const LRESULT i =
                ToList(s, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
            // The search runs from the top for an item that begins with the text; without a match
            // the selection stays. selAtDrop is not touched, so this is no choice yet: after
            // typing "ap", Return puts "apple" in the edit, while Escape brings back the old
            // selection.
            if (i >= 0) {
                ToList(s, LB_SETCURSEL, static_cast<WPARAM>(i));
            }
        }
        Notify(h, CBN_EDITCHANGE);
    } else if (code == EN_UPDATE) {
        Notify(h, CBN_EDITUPDATE);
    }
}

} // namespace

// Handles the combo's messages: window upkeep first, then input and the children's reports, then
// text and the CB_ messages. Messages that find no state, such as those sent ahead of WM_NCCREATE,
// get the default handling.
LRESULT CALLBACK ComboBoxWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto sp = States().Get(h);
    if (!sp) {
        if (msg != WM_NCCREATE) {
            return DefWindowProc(h, msg, wParam, lParam);
        }
        sp = States().Create(h);
        // The scroll bars asked for belong to the list, not to the combo's own window.
        const DWORD asked = StyleOf(h);
        sp->listScrollBar = (asked & WS_VSCROLL) != 0;
        if ((asked & (WS_VSCROLL | WS_HSCROLL)) != 0) {
            SetWindowLong(h, GWL_STYLE, static_cast<LONG>(asked & ~(WS_VSCROLL | WS_HSCROLL)));
        }
    }
    ComboState& s = *sp;
    const DWORD style = StyleOf(h);
    switch (msg) {
    case WM_NCDESTROY:
        // The last message a window gets, so nothing needs the state after it.
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_CREATE:
        return OnCreate(h, s, reinterpret_cast<const CREATESTRUCT*>(lParam)) ? 0 : -1;
    case WM_DESTROY:
        // The drop-down list is a popup and not a child, so it is destroyed here by hand; a simple
        // combo's list goes with its parent. The handle is cleared first, so that messages sent
        // meanwhile find no list.
        if (s.list != nullptr && TypeOf(style) != CBS_SIMPLE) {
            HWND list = s.list;
            s.list = nullptr;
            s.dropped = false;
            DestroyWindow(list);
        }
        return 0;
    case WM_SIZE:
        // FitHeight may change the height once more, so the children are laid out after it.
        FitHeight(h, s);
        Layout(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        // PaintField fills the whole client area, so erasing before it would just flicker.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintMessage(h, msg, wParam, [&](HDC dc) { PaintField(h, s, dc); });
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (s.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT:
        s.font = reinterpret_cast<HFONT>(wParam);
        if (s.edit != nullptr) {
            SendMessage(s.edit, WM_SETFONT, wParam, 0);
        }
        if (s.list != nullptr) {
            SendMessage(s.list, WM_SETFONT, wParam, 0);
        }
        // An owner-drawn field keeps the height its parent gave or CB_SETITEMHEIGHT set, whatever
        // the font.
        if (!IsOwnerDraw(style)) {
            s.fieldHeight = MeasureField(h, s);
            FitHeight(h, s);
        }
        Layout(h, s);
        if (LOWORD(lParam) != 0) {
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_ENABLE:
        if (s.edit != nullptr) {
            EnableWindow(s.edit, static_cast<BOOL>(wParam));
        }
        if (s.list != nullptr && TypeOf(style) == CBS_SIMPLE) {
            EnableWindow(s.list, static_cast<BOOL>(wParam));
        }
        // An open list may not outlive the combo's being enabled, so it is closed as cancelled.
        if (wParam == 0) {
            CloseUp(h, s, Close::Cancel);
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_SETFOCUS:
        if (s.edit != nullptr) {
            // The edit takes the focus, and its procedure then calls FocusIn.
            SetFocus(s.edit);
        } else {
            FocusIn(h, s);
        }
        return 0;
    case WM_KILLFOCUS:
        FocusOut(h, s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    // A double click counts as a second press, so two quick clicks open the list and close it
    // again.
    case WM_LBUTTONDBLCLK: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT button = ButtonRect(h);
        HWND target = s.edit != nullptr ? s.edit : h;
        // The focus comes first, so the parent gets CBN_SETFOCUS before CBN_DROPDOWN.
        if (GetFocus() != target) {
            SetFocus(target);
        }
        // Without an edit a click anywhere on the combo opens or closes the list; with one, just a
        // click on the button does.
        if (TypeOf(style) == CBS_DROPDOWNLIST || PtInRect(&button, pt)) {
            Toggle(h, s);
        }
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (OnKey(h, s, static_cast<int>(wParam), msg == WM_SYSKEYDOWN)) {
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_CHAR: {
        const auto c = static_cast<char16_t>(wParam);
        if (s.edit != nullptr || c < 0x20 || !HasStrings(style)) {
            return 0;
        }
        const char16_t key[2] = {c, u'\0'};
        // The search begins after the current item and wraps around, so pressing the same letter
        // again goes on to the next item that starts with it.
        const LRESULT i =
            ToList(s, LB_FINDSTRING, static_cast<WPARAM>(CurSel(s)), reinterpret_cast<LPARAM>(key));
        if (i >= 0) {
            UserSelect(h, s, static_cast<int>(i));
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (!s.dropped) {
            // One item per message, however large the delta; UserSelect stops at the ends.
            UserSelect(h, s, CurSel(s) + (GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -1 : 1));
        } else if (s.list != nullptr) {
            SendMessage(s.list, msg, wParam, lParam);
        }
        return 0;
    case WM_COMMAND: {
        const HWND from = reinterpret_cast<HWND>(lParam);
        // The sender's handle tells the children apart, and a null one, as menus send, matches
        // neither, even when there is no list or edit.
        if (from != nullptr && from == s.list) {
            OnListCommand(h, s, HIWORD(wParam));
        } else if (from != nullptr && from == s.edit) {
            OnEditCommand(h, s, HIWORD(wParam));
        }
        return 0;
    }
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        if (s.edit != nullptr) {
            SetEditText(s, text != nullptr ? std::u16string(text) : std::u16string());
            return TRUE;
        }
        // Without an edit, setting the text means selecting the item that equals it. If there is
        // none, the -1 clears the selection and the result is CB_ERR.
        const LRESULT i = ToList(s, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
        ToList(s, LB_SETCURSEL, static_cast<WPARAM>(i));
        ShowSelection(h, s);
        return i >= 0 ? TRUE : CB_ERR;
    }
    case WM_GETTEXT:
        return CopyText(FieldText(h, s), wParam, lParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(FieldText(h, s).size());

    case CB_ADDSTRING:
        return ToList(s, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING:
        return ToList(s, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
        const int before = CurSel(s);
        const LRESULT r = ToList(s, LB_DELETESTRING, wParam, lParam);
        // Deleting the selected item empties the field, which needs a repaint; an edit keeps its
        // text.
        if (r >= 0 && before == static_cast<int>(wParam) && s.edit == nullptr) {
            ShowSelection(h, s);
        }
        return r;
    }
    case CB_RESETCONTENT:
        ToList(s, LB_RESETCONTENT);
        s.selAtDrop = -1;
        if (s.edit != nullptr) {
            SetEditText(s, std::u16string());
        }
        ShowSelection(h, s);
        return CB_OKAY;
    case CB_GETCOUNT:
        return ToList(s, LB_GETCOUNT);
    case CB_GETCURSEL:
        return CurSel(s);
    case CB_SETCURSEL: {
        const LRESULT r = ToList(s, LB_SETCURSEL, wParam);
        // Read back from the list instead of taken from wParam, which may be out of range. The
        // program made this change itself, so no CBN_SELCHANGE is sent.
        s.selAtDrop = CurSel(s);
        ShowSelection(h, s);
        return r;
    }
    case CB_SELECTSTRING: {
        const LRESULT r = ToList(s, LB_SELECTSTRING, wParam, lParam);
        if (r >= 0) {
            s.selAtDrop = static_cast<int>(r);
            ShowSelection(h, s);
        }
        return r;
    }
    case CB_GETLBTEXT:
        return ToList(s, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return ToList(s, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING:
        return ToList(s, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
        return ToList(s, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETITEMDATA:
        return ToList(s, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA:
        return ToList(s, LB_SETITEMDATA, wParam, lParam);
    case CB_GETTOPINDEX:
        return ToList(s, LB_GETTOPINDEX);
    case CB_SETTOPINDEX:
        return ToList(s, LB_SETTOPINDEX, wParam);
    case CB_INITSTORAGE:
        return ToList(s, LB_INITSTORAGE, wParam, lParam);
    case CB_GETHORIZONTALEXTENT:
        return ToList(s, LB_GETHORIZONTALEXTENT);
    case CB_SETHORIZONTALEXTENT:
        ToList(s, LB_SETHORIZONTALEXTENT, wParam);
        return 0;
    case CB_SHOWDROPDOWN:
        if (wParam != 0) {
            DropDown(h, s);
        } else {
            // Closing by message puts back the kept selection and sends CBN_CLOSEUP without
            // CBN_SELENDCANCEL.
            CloseUp(h, s, Close::Quiet);
        }
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        auto* out = reinterpret_cast<RECT*>(lParam);
        if (out == nullptr) {
            return CB_ERR;
        }
        RECT wr{};
        GetWindowRect(h, &wr);
        if (TypeOf(style) != CBS_SIMPLE) {
            // Reports the space asked for, not the size of a list shortened to its items: 200
            // asked for gives 200 here even if three items need less.
            wr.right = wr.left + std::max(static_cast<int>(wr.right - wr.left), s.droppedWidth);
            wr.bottom = wr.top + std::max(s.dropHeight, ClosedHeight(s));
        }
        *out = wr;
        return TRUE;
    }
    case CB_SETITEMHEIGHT: {
        const int height = static_cast<int>(lParam);
        if (height <= 0 || height > 255) {
            return CB_ERR;
        }
        // Index -1 means the selection field, which changes the combo's own height; other indexes
        // go to the list.
        if (static_cast<int>(wParam) == -1) {
            s.fieldHeight = height;
            FitHeight(h, s);
            Layout(h, s);
            InvalidateRect(h, nullptr, TRUE);
            return CB_OKAY;
        }
        return ToList(s, LB_SETITEMHEIGHT, wParam, lParam);
    }
    case CB_GETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1) {
            return s.fieldHeight;
        }
        return ToList(s, LB_GETITEMHEIGHT, wParam);
    case CB_SETEXTENDEDUI:
        s.extendedUI = wParam != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return s.extendedUI ? TRUE : FALSE;
    case CB_SETDROPPEDWIDTH:
        s.droppedWidth = std::max(0, static_cast<int>(wParam));
        // The answer is the width now in force: 80 set on a combo 120 wide still gives 120.
        [[fallthrough]];
    case CB_GETDROPPEDWIDTH: {
        RECT wr{};
        GetWindowRect(h, &wr);
        return std::max(static_cast<int>(wr.right - wr.left), s.droppedWidth);
    }
    case CB_LIMITTEXT:
        if (s.edit != nullptr) {
            SendMessage(s.edit, EM_LIMITTEXT, wParam, 0);
        }
        return TRUE;
    case CB_GETEDITSEL:
        if (s.edit == nullptr) {
            return CB_ERR;
        }
        return SendMessage(s.edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
        if (s.edit == nullptr) {
            return CB_ERR;
        }
        // Going through short keeps the sign: a word of 0xFFFF becomes -1, so 0 and -1 select the
        // whole text and a start of -1 removes the selection.
        SendMessage(s.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(lParam))),
                    static_cast<LPARAM>(static_cast<short>(HIWORD(lParam))));
        return TRUE;
    case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
        // The caller must fill in cbSize beforehand; a structure of another size is refused before
        // anything is written to it.
        if (info == nullptr || info->cbSize != sizeof(COMBOBOXINFO)) {
            return FALSE;
        }
        info->rcItem = FieldRect(h, s);
        info->rcButton = ButtonRect(h);
        info->stateButton =
            TypeOf(style) == CBS_SIMPLE ? STATE_SYSTEM_INVISIBLE : (s.dropped ? STATE_SYSTEM_PRESSED : 0);
        info->hwndCombo = h;
        // Without an edit the combo draws the field itself, so it names its own window here.
        info->hwndItem = s.edit != nullptr ? s.edit : h;
        info->hwndList = s.list;
        return TRUE;
    }
    case CB_DIR:
    case CB_GETLOCALE:
    case CB_SETLOCALE:
        return CB_ERR;
    default:
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
