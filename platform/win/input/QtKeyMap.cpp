#include "platform/win/input/QtKeyMap.h"

#include <QKeyEvent>
#include <Qt>
#include <iterator>
#include <string>

#include "platform/win/input/InputInternal.h"
#include "platform/win/input/Keyboard.h"

namespace platform::wnd {

namespace {

struct Pair {
    int qt;
    int vk;
};

const Pair kKeys[] = {
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_End, VK_END},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_RMENU},
    {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
};

// The keys of the typing block by their evdev code (X11 code - 8), named as a Windows keyboard
// names them by position (the US names), whatever the desktop's layout puts on them: "б" is
// VK_OEM_COMMA, "ж" VK_OEM_1. The Windows scan code of these keys equals the evdev code.
int TypingKeyFromScan(unsigned scan) {
    static const int kRows[] = {
        0,   0,        '1',          '2',           '3',      '4',          '5',
        '6', '7',      '8',          '9',           '0',      VK_OEM_MINUS, VK_OEM_PLUS,
        0,   0,        'Q',          'W',           'E',      'R',          'T',
        'Y', 'U',      'I',          'O',           'P',      VK_OEM_4,     VK_OEM_6,
        0,   0,        'A',          'S',           'D',      'F',          'G',
        'H', 'J',      'K',          'L',           VK_OEM_1, VK_OEM_7,     VK_OEM_3,
        0,   VK_OEM_5, 'Z',          'X',           'C',      'V',          'B',
        'N', 'M',      VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2};
    if (scan < std::size(kRows)) {
        return kRows[scan];
    }
    return scan == 86 ? VK_OEM_102 : 0; // the key between left Shift and Z
}

// Shift and Ctrl by their X11 key codes: a layout switch on them (grp:alt_shift_toggle,
// grp:ctrl_shift_toggle) gives the key a keysym Qt has no key for, but the key is still held.
int ModifierAtPlace(unsigned nativeScanCode) {
    switch (nativeScanCode) {
    case 50: // left Shift
    case 62: // right Shift
        return VK_SHIFT;
    case 37:  // left Ctrl
    case 105: // right Ctrl
        return VK_CONTROL;
    default:
        return 0;
    }
}

void KeyInput(HWND topLevel, int vk, bool up, std::u16string text, unsigned desktopCode, UINT scan = 0) {
    RawInput raw;
    raw.kind = RawInput::Kind::Key;
    raw.vk = vk;
    raw.up = up;
    raw.scan = scan != 0 ? scan : ScanCodeOf(vk);
    raw.extended = ExtendedKey(vk);
    raw.topHint = topLevel;
    raw.text = std::move(text);
    raw.desktopCode = desktopCode;
    InjectRaw(std::move(raw));
}

} // namespace

int QtKeyOf(int vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        return vk; // Qt's codes of letters and digits are their ASCII codes too
    }
    if (vk >= VK_F1 && vk <= VK_F24) {
        return Qt::Key_F1 + (vk - VK_F1);
    }
    for (const Pair& p : kKeys) {
        if (p.vk == vk) {
            return p.qt;
        }
    }
    return Qt::Key_unknown;
}

unsigned ScanCodeFromNative(unsigned nativeScanCode) {
    // Past F12 the evdev codes part from the Windows scan codes (the navigation keys, right Ctrl).
    return nativeScanCode > 8 && nativeScanCode <= 8 + 88 ? nativeScanCode - 8 : 0;
}

int VirtualKeyFromQt(int qtKey, unsigned nativeScanCode, bool keypad) {
    if (const unsigned scan = ScanCodeFromNative(nativeScanCode); scan != 0) {
        if (const int vk = TypingKeyFromScan(scan); vk != 0 && !keypad) {
            return vk;
        }
    }
    if (qtKey == 0 || qtKey == Qt::Key_unknown) {
        return ModifierAtPlace(nativeScanCode);
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        return 'A' + (qtKey - Qt::Key_A);
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        return keypad ? VK_NUMPAD0 + (qtKey - Qt::Key_0) : '0' + (qtKey - Qt::Key_0);
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return VK_F1 + (qtKey - Qt::Key_F1);
    }
    if (keypad) {
        switch (qtKey) {
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Plus:
            return VK_ADD;
        case Qt::Key_Minus:
            return VK_SUBTRACT;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return VK_DECIMAL;
        case Qt::Key_Slash:
            return VK_DIVIDE;
        default:
            break;
        }
    }
    for (const Pair& p : kKeys) {
        if (p.qt == qtKey) {
            return p.vk;
        }
    }
    return 0;
}

void KeyFromDesktop(HWND topLevel, const QKeyEvent& e, bool up) {
    if (e.key() == Qt::Key_AltGr) {
        // As Windows makes it: left Ctrl with right Alt, so what it types stays WM_CHAR.
        const int keys[] = {VK_LCONTROL, VK_RMENU};
        for (int i = 0; i < 2; ++i) {
            KeyInput(topLevel, keys[up ? 1 - i : i], up, {}, e.nativeScanCode());
        }
        return;
    }
    const bool keypad = (e.modifiers() & Qt::KeypadModifier) != 0;
    int vk = VirtualKeyFromQt(e.key(), e.nativeScanCode(), keypad);
    std::u16string text;
    if (!up) {
        const QString t = e.text();
        text.assign(reinterpret_cast<const char16_t*>(t.utf16()), static_cast<size_t>(t.size()));
    }
    if (vk == 0 && !text.empty()) {
        InjectText(text, topLevel); // a key with no position nor known code still types
        return;
    }
    if (vk == 0) {
        vk = kNoVirtualKey;
    }
    const Qt::KeyboardModifiers mods = e.modifiers();
    if (!up && (mods & Qt::ControlModifier) != 0 && (mods & Qt::AltModifier) == 0) {
        text = ControlCharOf(vk); // Ctrl+C is Ctrl+C under every layout
    }
    KeyInput(topLevel, vk, up, std::move(text), e.nativeScanCode(), ScanCodeFromNative(e.nativeScanCode()));
}

} // namespace platform::wnd
