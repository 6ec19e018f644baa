/*
 * Shows a modal message box and gives back the id of the button that ended it. MessageBoxEx turns
 * the flags into a button list, a default button, a text and a caption, most of it held in a
 * BoxData on its stack, and creates the dialog with a pointer to that. WM_INITDIALOG stores the
 * pointer and has Layout create the controls and size the window around them. The modal loop then
 * runs until BoxProc or a scripted answer sets ended and result in the same BoxData. The button
 * list must be filled before the dialog is created, since Layout and the check of answers read it.
 */
#include "platform/win/controls/MessageBox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"

namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
constexpr int kMaxTextWidth = 420;
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;

struct Label {
    int id;
    const char16_t* russian;
    const char16_t* english;
};
constexpr Label kLabels[] = {
    {IDOK, u"ОК", u"OK"},
    {IDCANCEL, u"Отмена", u"Cancel"},
    {IDABORT, u"&Прервать", u"&Abort"},
    {IDRETRY, u"П&овторить", u"&Retry"},
    {IDIGNORE, u"Пр&опустить", u"&Ignore"},
    {IDYES, u"&Да", u"&Yes"},
    {IDNO, u"&Нет", u"&No"},
    {IDTRYAGAIN, u"&Повторить попытку", u"&Try Again"},
    {IDCONTINUE, u"П&родолжить", u"&Continue"},
    {IDHELP, u"Справка", u"Help"},
};

const char16_t* LabelOf(int id, bool russian) {
    for (const Label& l : kLabels) {
        if (l.id == id) {
            return russian ? l.russian : l.english;
        }
    }
    // Not reached for ids that come from ButtonsOf, as each of them has a row in kLabels.
    return u"";
}

// Fills out in display order, left to right, which is also the order MB_DEFBUTTON1 to
// MB_DEFBUTTON4 count in. An unknown type value such as 7 returns false and leaves out untouched.
bool ButtonsOf(UINT type, std::vector<int>& out) {
    switch (type & MB_TYPEMASK) {
    case MB_OK:
        out = {IDOK};
        break;
    case MB_OKCANCEL:
        out = {IDOK, IDCANCEL};
        break;
    case MB_ABORTRETRYIGNORE:
        out = {IDABORT, IDRETRY, IDIGNORE};
        break;
    case MB_YESNOCANCEL:
        out = {IDYES, IDNO, IDCANCEL};
        break;
    case MB_YESNO:
        out = {IDYES, IDNO};
        break;
    case MB_RETRYCANCEL:
        out = {IDRETRY, IDCANCEL};
        break;
    case MB_CANCELTRYCONTINUE:
        out = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
        break;
    default:
        return false;
    }
    // Help goes last so that the indexes of the other buttons, and with them the default button
    // choice, stay the same.
    if ((type & MB_HELP) != 0) {
        out.push_back(IDHELP);
    }
    return true;
}

// A null result, which MB_USERICON also gives, makes Layout drop the icon and the column reserved
// for it.
LPCTSTR IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    default:
        return nullptr;
    }
}

struct BoxData {
    std::u16string text;
    UINT type = 0;
    bool russian = true;
    std::vector<int> buttons;
    int defaultButton = 0;
    bool ended = false;
    int result = 0;

    // Takes INT_PTR so that a scripted answer is compared at full width, before MessageBoxEx
    // narrows it to int.
    bool Has(INT_PTR id) const { return std::find(buttons.begin(), buttons.end(), id) != buttons.end(); }
    // The button a command ends the box with; 0 for none (Help, Escape without Cancel or OK alone).
    int Ending(int id) const {
        if (id == IDCANCEL && !Has(IDCANCEL)) {
            return (type & MB_TYPEMASK) == MB_OK ? IDOK : 0;
        }
        return Has(id) && id != IDHELP ? id : 0;
    }
};

void Layout(HWND box, BoxData& d) {
    HFONT font = reinterpret_cast<HFONT>(SendMessage(box, WM_GETFONT, 0, 0));
    auto create = [&](const char16_t* cls, const char16_t* text, DWORD style, int id, int x, int y, int w,
                      int hgt) {
        HWND c = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, hgt, box,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        return c;
    };
    LPCTSTR iconName = IconOf(d.type);
    // The text starts at 12 + 32 + 12 = 56 beside an icon and at 12 without one.
    const int textLeft = kMargin + (iconName != nullptr ? kIconSize + kMargin : 0);

    RECT measure{0, 0, kMaxTextWidth, 0};
    HDC dc = GetDC(box);
    // Measured with the same font the controls get, otherwise the text control would not fit its
    // text.
    HFONT old = SelectObject(dc, font);
    // DT_CALCRECT draws nothing and only sets measure to the size of the wrapped text. DT_NOPREFIX
    // pairs with SS_NOPREFIX on the control, so an ampersand counts as a plain character in both.
    DrawText(dc, d.text.c_str(), static_cast<int>(d.text.size()), &measure,
             DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    const int textWidth = std::max<int>(measure.right - measure.left, 1);
    const int textHeight = std::max<int>(measure.bottom - measure.top, 1);
    // Text lower than the icon is centred beside it: a height of 13 gives 12 + (32 - 13) / 2 = 21.
    const int textTop =
        kMargin + (iconName != nullptr && textHeight < kIconSize ? (kIconSize - textHeight) / 2 : 0);

    const int count = static_cast<int>(d.buttons.size());
    // Three buttons take 3 * 75 + 2 * 6 = 237, so the client area is at least 261 wide even for a
    // short text.
    const int rowWidth = count * kButtonWidth + (count - 1) * kButtonGap;
    const int clientWidth = std::max(textLeft + textWidth + kMargin, rowWidth + 2 * kMargin);
    const int contentBottom = std::max(textTop + textHeight, iconName != nullptr ? kMargin + kIconSize : 0);
    const int rowTop = contentBottom + kMargin;
    const int clientHeight = rowTop + kButtonHeight + kMargin;

    if (iconName != nullptr) {
        HWND icon = create(u"STATIC", u"", SS_ICON, kIconId, kMargin, kMargin, kIconSize, kIconSize);
        SendMessage(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIcon(nullptr, iconName)), 0);
    }
    const DWORD align = (d.type & MB_RIGHT) != 0 ? SS_RIGHT : SS_LEFT;
    create(u"STATIC", d.text.c_str(), align | SS_NOPREFIX, kTextId, textLeft, textTop, textWidth, textHeight);
    int x = (clientWidth - rowWidth) / 2;
    // Only the first button starts a group, which makes the row a single group for the arrow keys.
    for (int i = 0; i < count; ++i) {
        const int id = d.buttons[static_cast<size_t>(i)];
        const bool isDefault = id == d.defaultButton;
        create(u"BUTTON", LabelOf(id, d.russian),
               (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP | (i == 0 ? WS_GROUP : 0), id, x,
               rowTop, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kButtonGap;
    }
    SendMessage(box, DM_SETDEFID, static_cast<WPARAM>(d.defaultButton), 0);

    // The sizes so far are for the client area; the frame and caption are added here.
    RECT wr{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&wr, static_cast<DWORD>(GetWindowLong(box, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLong(box, GWL_EXSTYLE)));
    const int width = wr.right - wr.left;
    const int height = wr.bottom - wr.top;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (HWND owner = GetWindow(box, GW_OWNER)) {
        GetWindowRect(owner, &area);
    }
    // Centres on the owner or the screen: an owner from 100 to 500 and a box 200 wide give (600 -
    // 200) / 2 = 200. The lower limit of 0 keeps the left and top edges from going negative.
    const int left = std::max(0, static_cast<int>(area.left + area.right - width) / 2);
    const int top = std::max(0, static_cast<int>(area.top + area.bottom - height) / 2);
    SetWindowPos(box, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK BoxProc(HWND box, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* d = reinterpret_cast<BoxData*>(GetWindowLongPtr(box, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        d = reinterpret_cast<BoxData*>(lParam);
        SetWindowLongPtr(box, DWLP_USER, lParam);
        Layout(box, *d);
        return FALSE; // the focus goes to the default button when the box is shown
    case WM_COMMAND: {
        // The pointer is null until WM_INITDIALOG has stored it, and once ended is set later
        // commands are ignored, so the first answer stands.
        if (d == nullptr || d->ended) {
            return FALSE;
        }
        const int result = d->Ending(LOWORD(wParam));
        if (result != 0) {
            // Set before EndDialog, so a command that arrives while the dialog closes cannot
            // replace the result.
            d->ended = true;
            d->result = result;
            EndDialog(box, result);
        }
        return TRUE;
    }
    default:
        return FALSE;
    }
}

} // namespace

int MessageBoxEx(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType, WORD wLanguageId) {
    BoxData d;
    if (!ButtonsOf(uType, d.buttons)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WORD lang = wLanguageId != 0 ? wLanguageId : platform::GetDefaultMessageLanguage();
    // Any language other than English gets the Russian labels; 0x0409 has the primary language
    // 0x09 and is English.
    d.russian = PRIMARYLANGID(lang) != LANG_ENGLISH;
    d.text = lpText != nullptr ? lpText : u"";
    d.type = uType;
    // MB_DEFBUTTON2 (0x100) gives index 1. An index past the end, such as MB_DEFBUTTON3 with two
    // buttons, falls back to the first.
    const size_t def = (uType & MB_DEFMASK) >> 8;
    d.defaultButton = d.buttons[def < d.buttons.size() ? def : 0];
    const std::u16string caption = lpCaption != nullptr ? lpCaption : (d.russian ? u"Ошибка" : u"Error");

    // A child control passed as owner is replaced by its top-level window; a dead handle means no
    // owner.
    HWND owner = hWnd != nullptr && IsWindow(hWnd) ? GetAncestor(hWnd, GA_ROOT) : nullptr;
    const DWORD topmost = (uType & (MB_TOPMOST | MB_SYSTEMMODAL)) != 0 ? WS_EX_TOPMOST : 0;
    // The size here is provisional, as Layout sets the final one during WM_INITDIALOG.
    const DLGTEMPLATE tmpl{.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
                           .exStyle = WS_EX_DLGMODALFRAME | topmost,
                           .x = 0,
                           .y = 0,
                           .cx = 100,
                           .cy = 40,
                           .caption = caption.c_str(),
                           .fontName = u"MS Shell Dlg",
                           .pointSize = 8};
    // Read before the dialog exists, since creating it may move the focus.
    HWND focusBefore = GetFocus();
    HWND box = CreateDialogIndirectParam(nullptr, &tmpl, owner, &BoxProc, reinterpret_cast<LPARAM>(&d));
    if (box == nullptr) {
        return 0;
    }
    platform::ModalLoop loop;
    loop.kind = platform::test::kModalMessageBox;
    loop.keepRunning = [&] { return !d.ended && IsWindow(box); };
    loop.scriptText = d.text.c_str();
    loop.scriptCaption = caption.c_str();
    loop.scriptFlags = uType;
    // A scripted answer must be one of the box's buttons; it does not go through Ending, so
    // IDCANCEL is not turned into IDOK here.
    loop.onScripted = [&](INT_PTR answer) {
        if (!d.ended && d.Has(answer)) {
            d.ended = true;
            d.result = static_cast<int>(answer);
        }
    };
    const platform::ModalLoopEnd end =
        platform::RunOwnedDialog(box, owner, focusBefore, GetDlgItem(box, d.defaultButton), loop);
    const int result = end == platform::ModalLoopEnd::Ended ? d.result : 0;
    return result;
}

int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType) {
    return MessageBoxEx(hWnd, lpText, lpCaption, uType, 0);
}
