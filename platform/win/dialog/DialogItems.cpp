// Templates as resources, dialog units and the item helpers (text, numbers, check marks).

#include <cstdint>
#include <limits>
#include <vector>

#include "platform/base/crt/WideCType.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/dialog/DialogInternal.h"

using namespace platform::dlg;

namespace {

constexpr DWORD kErrorControlIdNotFound = 1421; // ERROR_CONTROL_ID_NOT_FOUND

// Shared lookup of the item functions: a missing control sets the last error, and the caller turns
// the null into its own failure value.
HWND ItemOrFail(HWND hDlg, int id) {
    HWND h = GetDlgItem(hDlg, id);
    if (h == nullptr) {
        SetLastError(kErrorControlIdNotFound);
    }
    return h;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// The digits of a number with its sign; false for anything else, or when the value overflows.
bool ParseInteger(const std::u16string& s, bool allowSign, bool& negative, uint64_t& value) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && IsBlank(s[i])) {
        ++i;
    }
    negative = false;
    if (allowSign && i < n && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    const size_t digitsAt = i;
    value = 0;
    for (; i < n && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(s[i] - u'0');
        // Tested after each digit, so value is at most 0xFFFFFFFF before the next multiplication
        // and the 64-bit number itself cannot wrap.
        if (value > 0xFFFFFFFFull) {
            return false;
        }
    }
    // Catches empty text, blanks alone and a sign without digits.
    if (i == digitsAt) {
        return false;
    }
    while (i < n && IsBlank(s[i])) {
        ++i;
    }
    // Only blanks may follow the number: " 42 " is accepted, "42px" and "4 2" are not.
    return i == n;
}

} // namespace

namespace platform {

// Measures the average letter width and the height of a font on a temporary memory DC; null means
// the system font. Falls back to 8 by 16 if no DC is to be had or the measurement is not positive,
// so dialog units never collapse to zero.
SIZE DialogBaseUnitsOfFont(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) {
        return SIZE{8, 16};
    }
    HGDIOBJ old =
        SelectObject(dc, font != nullptr ? reinterpret_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE ext{};
    TEXTMETRIC tm{};
    GetTextExtentPoint32(dc, kLetters, 52, &ext);
    GetTextMetrics(dc, &tm);
    // The old font goes back in before the DC is deleted, so the caller's font is no longer
    // selected anywhere and can be deleted later.
    SelectObject(dc, old);
    DeleteDC(dc);
    // Win32's rounding of the average: (total / 26 + 1) / 2.
    SIZE base{(ext.cx / 26 + 1) / 2, tm.tmHeight};
    if (base.cx <= 0 || base.cy <= 0) {
        base = SIZE{8, 16};
    }
    return base;
}

namespace {

// The size registered here is also the mark by which FindDialogTemplate recognises the table form,
// so the two must change together.
void RegisterTemplate(const char16_t* module, ResourceModuleKind kind, LPCTSTR name,
                      const DLGTEMPLATE& dialog) {
    RegisterResource(RegisterResourceModule(module, kind), RT_DIALOG, name, &dialog,
                     static_cast<DWORD>(sizeof(DLGTEMPLATE)));
}

} // namespace

DialogRegistration::DialogRegistration(const char16_t* module, ResourceModuleKind kind, WORD id,
                                       const DLGTEMPLATE& dialog) {
    RegisterTemplate(module, kind, MAKEINTRESOURCE(id), dialog);
}

DialogRegistration::DialogRegistration(const char16_t* module, ResourceModuleKind kind, const char16_t* name,
                                       const DLGTEMPLATE& dialog) {
    RegisterTemplate(module, kind, name, dialog);
}

// Sets different errors for a name that is not found and for a resource that has the wrong form,
// and returns null for both.
const DLGTEMPLATE* FindDialogTemplate(HINSTANCE hInstance, LPCTSTR lpTemplateName) {
    ResourceData res{};
    if (lpTemplateName == nullptr || !FindResourceData(hInstance, RT_DIALOG, lpTemplateName, res)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // Only the layer's table form is a template; bytes registered under RT_DIALOG are not.
    if (res.size != sizeof(DLGTEMPLATE) || res.data == nullptr) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return static_cast<const DLGTEMPLATE*>(res.data);
}

} // namespace platform

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
    std::shared_ptr<DialogState> st = StateOf(hDlg);
    if (st == nullptr || lpRect == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const SIZE b = st->baseUnits;
    // Each edge is converted by itself, unlike the template layout, which converts sizes. A width
    // computed as right minus left can therefore differ by a pixel from the same width in a
    // template.
    lpRect->left = MulDivRound(lpRect->left, b.cx, 4);
    lpRect->right = MulDivRound(lpRect->right, b.cx, 4);
    lpRect->top = MulDivRound(lpRect->top, b.cy, 8);
    lpRect->bottom = MulDivRound(lpRect->bottom, b.cy, 8);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    // Always describes the system font; a dialog with a font of its own needs MapDialogRect, which
    // uses that dialog's units.
    const SIZE b = platform::DialogBaseUnitsOfFont(nullptr);
    return MAKELONG(b.cx, b.cy);
}

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCTSTR lpString) {
    HWND h = ItemOrFail(hDlg, nIDDlgItem);
    return h != nullptr ? SetWindowText(h, lpString) : FALSE;
}

UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPTSTR lpString, int cchMax) {
    HWND h = ItemOrFail(hDlg, nIDDlgItem);
    if (h == nullptr) {
        if (lpString != nullptr && cchMax > 0) {
            // The buffer is emptied for a missing control too, so a caller that ignores the return
            // value does not read old contents.
            lpString[0] = 0;
        }
        return 0;
    }
    const int n = GetWindowText(h, lpString, cchMax);
    return n > 0 ? static_cast<UINT>(n) : 0;
}

BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
    char16_t buf[16];
    int len = 0;
    // Widened to 64 bits so that the sign can be removed from every value: 0x80000000 read as
    // signed is -2147483648, whose positive counterpart does not fit in 32 bits.
    int64_t v = bSigned ? static_cast<int64_t>(static_cast<int32_t>(uValue)) : static_cast<int64_t>(uValue);
    const bool negative = v < 0;
    uint64_t mag = negative ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
    char16_t rev[16];
    // Digits come out lowest first and are reversed below. The do loop runs at least once, so 0
    // gives "0"; the longest text, "-2147483648", has 11 characters and fits the 16 of the buffer.
    do {
        rev[len++] = static_cast<char16_t>(u'0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    int k = 0;
    if (negative) {
        buf[k++] = u'-';
    }
    while (len > 0) {
        buf[k++] = rev[--len];
    }
    buf[k] = 0;
    return SetDlgItemText(hDlg, nIDDlgItem, buf);
}

// Returns 0 both for a real zero and for a failure; only lpTranslated tells them apart, and it
// stays FALSE until every check has passed.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned) {
    if (lpTranslated != nullptr) {
        *lpTranslated = FALSE;
    }
    HWND h = ItemOrFail(hDlg, nIDDlgItem);
    if (h == nullptr) {
        return 0;
    }
    const int len = GetWindowTextLength(h);
    // One more element than the text length leaves room for the terminator, and an empty text
    // still gives a valid buffer.
    std::vector<char16_t> buf(static_cast<size_t>(std::max(len, 0)) + 1, 0);
    GetWindowText(h, buf.data(), static_cast<int>(buf.size()));
    bool negative = false;
    uint64_t value = 0;
    // The sign is accepted only for signed reading; an unsigned "-5" fails rather than wrapping
    // round.
    if (!ParseInteger(std::u16string(buf.data()), bSigned != FALSE, negative, value)) {
        return 0;
    }
    if (bSigned) {
        // The negative range reaches one further than the positive: -2147483648 is accepted,
        // 2147483648 is not.
        if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) {
            return 0;
        }
    }
    if (lpTranslated != nullptr) {
        *lpTranslated = TRUE;
    }
    // A negative number is returned as its 32-bit two's complement, so "-5" gives 0xFFFFFFFB and
    // the caller casts it back to int.
    const int64_t s = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    return static_cast<UINT>(static_cast<uint32_t>(s));
}

LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND h = ItemOrFail(hDlg, nIDDlgItem);
    // A missing control gives 0, which a message may also return; the last error is then set to
    // the missing-control code.
    return h != nullptr ? SendMessage(h, Msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    HWND h = ItemOrFail(hDlg, nIDButton);
    if (h == nullptr) {
        return FALSE;
    }
    SendMessage(h, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    HWND h = ItemOrFail(hDlg, nIDButton);
    return h != nullptr ? static_cast<UINT>(SendMessage(h, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    if (!IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Clears the whole id range and checks the one button in a single pass. Ids without a control
    // are skipped, and if nIDCheckButton lies outside the range, all buttons end up unchecked.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
        if (HWND h = GetDlgItem(hDlg, id)) {
            SendMessage(h, BM_SETCHECK, id == nIDCheckButton ? 1 : 0, 0);
        }
    }
    return TRUE;
}
