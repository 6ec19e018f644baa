/*
 * Stateless helpers for edit controls: moving UTF-16 text through the clipboard, answering a
 * dialog's question about keys, sorting typed characters into actions, and changing style bits.
 * ClassifyEditChar passes ordinary characters through ConvertEditCase, so the text it hands back
 * is ready to insert.
 */
#include "platform/win/controls/EditSupport.h"

#include <QString>
#include <cstring>

#include "platform/win/WinApi.h"

namespace platform::controls {

bool PutClipboardText(HWND owner, std::u16string_view text) {
    if (!OpenClipboard(owner)) {
        return false;
    }
    EmptyClipboard();
    bool ok = false;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    if (auto* p = static_cast<char16_t*>(GlobalLock(mem))) {
        std::memcpy(p, text.data(), text.size() * sizeof(char16_t));
        p[text.size()] = 0;
        GlobalUnlock(mem);
        // On success the system owns the memory, so it must not be freed here; only a refused
        // handle is still ours.
        ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
        if (!ok) {
            GlobalFree(mem);
        }
    }
    CloseClipboard();
    return ok;
}

// Returns nullopt only if the clipboard cannot be opened; a clipboard without Unicode text gives
// an empty string. The data handle stays the clipboard's and is never freed.
std::optional<std::u16string> ClipboardText(HWND owner) {
    if (!OpenClipboard(owner)) {
        return std::nullopt;
    }
    std::u16string text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const char16_t*>(GlobalLock(data))) {
            const size_t max = GlobalSize(data) / sizeof(char16_t);
            size_t n = 0;
            // The block size bounds the scan, in case the data has no terminator.
            while (n < max && p[n] != 0) {
                ++n;
            }
            text.assign(p, n);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

LRESULT EditDlgCode(DWORD style, const MSG* msg) {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if ((style & ES_MULTILINE) != 0) {
        code |= DLGC_WANTALLKEYS;
        if (msg != nullptr && msg->message == WM_KEYDOWN) {
            // Without ES_WANTRETURN, Enter is left to the dialog, as Escape and Tab are in either
            // case, by dropping DLGC_WANTALLKEYS for that one key.
            const bool enterGoesOn = msg->wParam == VK_RETURN && (style & ES_WANTRETURN) == 0;
            if (enterGoesOn || msg->wParam == VK_ESCAPE || msg->wParam == VK_TAB) {
                code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
            }
        }
    }
    return code;
}

void ConvertEditCase(DWORD style, std::u16string& text) {
    if ((style & (ES_UPPERCASE | ES_LOWERCASE)) == 0) {
        return;
    }
    QString q = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
    // Uppercase wins if both bits are set. The length can change, as "ß" becomes "SS".
    q = (style & ES_UPPERCASE) != 0 ? q.toUpper() : q.toLower();
    text.assign(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<size_t>(q.size()));
}

EditChar ClassifyEditChar(char16_t c, DWORD style, std::u16string& text) {
    text.clear();
    const bool multi = (style & ES_MULTILINE) != 0;
    switch (c) {
    case 0x01: // Ctrl+A
        return EditChar::SelectAll;
    case 0x03: // Ctrl+C
        return EditChar::Copy;
    case 0x16: // Ctrl+V
        return EditChar::Paste;
    case 0x18: // Ctrl+X
        return EditChar::Cut;
    case 0x1A: // Ctrl+Z
        return EditChar::Undo;
    case 0x19: // Ctrl+Y
        return EditChar::Redo;
    case 0x08:
        return EditChar::Backspace;
    case 0x7F: // Ctrl+Backspace
        return EditChar::WordBackspace;
    case u'\r':
    case u'\n':
        text = u"\r\n";
        // Go by the returned action, not the text: a single-line field gets Ignore with the text
        // already filled.
        return multi ? EditChar::Insert : EditChar::Ignore;
    case u'\t':
        text = u"\t";
        return multi ? EditChar::Insert : EditChar::Ignore;
    default:
        break;
    }
    // Editing codes were handled above, so Backspace and Copy still work in a digits-only field.
    if (c < 0x20 || ((style & ES_NUMBER) != 0 && !(c >= u'0' && c <= u'9'))) {
        return EditChar::Ignore;
    }
    text.assign(1, c);
    ConvertEditCase(style, text);
    return EditChar::Insert;
}

void SetStyleBits(HWND h, DWORD bits, bool on) {
    const LONG st = GetWindowLong(h, GWL_STYLE);
    SetWindowLong(h, GWL_STYLE, on ? (st | static_cast<LONG>(bits)) : (st & ~static_cast<LONG>(bits)));
}

} // namespace platform::controls
