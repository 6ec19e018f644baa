/*
 * Keeps one process-wide list of keyboard layouts and a current layout, guarded by a single mutex.
 * The API functions lock the mutex and reach the state through Locked(), which seeds the list on
 * first use. Loading with activation, activating and following the desktop's language settle on a
 * layout value under the lock, release it, and then pass the value to MakeCurrent. That function
 * locks again for the switch and notifies the focus window once the lock is gone.
 */
#include "platform/win/input/KeyboardLayout.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/locale/LocaleApi.h"
#include "platform/base/locale/LocaleData.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/gdi/Font.h"
#include "platform/win/input/Focus.h"
#include "platform/win/msg/MessageIds.h"
#include "platform/win/msg/Messages.h"

namespace {

struct Layouts {
    std::vector<ULONG_PTR> list; // loaded, in load order
    ULONG_PTR current = 0;
};

std::mutex g_mutex;
Layouts g_layouts; // empty until first used

// The language id goes into both words, the form of a standard layout. Widening before the shift
// keeps ids of 0x8000 and above out of signed int arithmetic.
ULONG_PTR DefaultLayout() {
    const WORD lang = GetUserDefaultLangID();
    return (static_cast<ULONG_PTR>(lang) << 16) | lang;
}

// The caller must hold g_mutex, and go on holding it while it uses the reference. The list is
// never empty on return, so the modulo arithmetic in ActivateKeyboardLayout has a nonzero divisor.
Layouts& Locked() {
    if (g_layouts.list.empty()) {
        g_layouts.current = DefaultLayout();
        g_layouts.list.push_back(g_layouts.current);
    }
    return g_layouts;
}

HKL ToHkl(ULONG_PTR v) {
    return reinterpret_cast<HKL>(v);
}
// The mask makes a handle whose upper half was filled by sign extension on a 64-bit build compare
// equal to the stored 32-bit value: 0xFFFFFFFFF0010409 becomes 0xF0010409.
ULONG_PTR FromHkl(HKL h) {
    return reinterpret_cast<ULONG_PTR>(h) & 0xFFFFFFFFu;
}

BYTE CharsetOf(WORD lang) {
    DWORD codePage = 0;
    // LOCALE_RETURN_NUMBER makes the call write a DWORD instead of text, yet the size is still
    // counted in WCHARs, here 2. A code page without a case below, 1252 or the initial 0 for
    // example, ends as ANSI_CHARSET.
    GetLocaleInfoW(lang, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                   reinterpret_cast<LPWSTR>(&codePage), sizeof(codePage) / sizeof(WCHAR));
    switch (codePage) {
    case 1250:
        return EASTEUROPE_CHARSET;
    case 1251:
        return RUSSIAN_CHARSET;
    case 1253:
        return 161; // GREEK_CHARSET
    case 1254:
        return 162; // TURKISH_CHARSET
    case 1255:
        return 177; // HEBREW_CHARSET
    case 1256:
        return 178; // ARABIC_CHARSET
    case 1257:
        return 186; // BALTIC_CHARSET
    case 1258:
        return 163; // VIETNAMESE_CHARSET
    case 874:
        return 222; // THAI_CHARSET
    case 932:
        return 128; // SHIFTJIS_CHARSET
    case 936:
        return 134; // GB2312_CHARSET
    case 949:
        return 129; // HANGUL_CHARSET
    case 950:
        return 136; // CHINESEBIG5_CHARSET
    default:
        return ANSI_CHARSET;
    }
}

// Makes v current; tells the focus window when it changed. Returns the previous layout.
ULONG_PTR MakeCurrent(ULONG_PTR v) {
    ULONG_PTR previous;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Layouts& l = Locked();
        previous = l.current;
        l.current = v;
    }
    // Sent with the mutex released: a window procedure that asks for the current layout while
    // handling the message would otherwise block on a mutex its own thread holds. Choosing the
    // layout already current sends nothing.
    if (previous != v) {
        if (HWND focus = GetFocus()) {
            SendMessage(focus, WM_INPUTLANGCHANGE, CharsetOf(static_cast<WORD>(v & 0xFFFF)),
                        static_cast<LPARAM>(v));
        }
    }
    return previous;
}

} // namespace

HKL GetKeyboardLayout(DWORD /*idThread*/) {
    std::lock_guard<std::mutex> lock(g_mutex);
    return ToHkl(Locked().current);
}

HKL LoadKeyboardLayoutW(LPCWSTR pwszKLID, UINT Flags) {
    unsigned long klid = 0;
    bool ok = pwszKLID != nullptr;
    // Stops at the first character that is no hexadecimal digit, the terminator included, so a
    // short name is not read past its end. Element 8 is looked at only after eight good digits.
    for (int i = 0; ok && i < 8; ++i) {
        const char16_t c = pwszKLID[i];
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        }
        ok = digit >= 0;
        klid = (klid << 4) | static_cast<unsigned long>(ok ? digit : 0);
    }
    ok = ok && pwszKLID[8] == u'\0';
    const WORD lang = static_cast<WORD>(klid & 0xFFFF);
    if (!ok || lang == 0 || platform::FindLocaleDataExact(lang) == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A language's standard layout has the language as its device; variants get a device of their own.
    const WORD device = (klid >> 16) == 0 ? lang : static_cast<WORD>(0xF000 | ((klid >> 16) & 0x0FFF));
    // "00000419" gives 0x04190419, while the variant "00010409" gets device 0xF001 and so
    // 0xF0010409.
    const ULONG_PTR v = (static_cast<ULONG_PTR>(device) << 16) | lang;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Layouts& l = Locked();
        // Loading a layout twice keeps its first place, so the order that HKL_NEXT and HKL_PREV
        // walk does not change.
        if (std::find(l.list.begin(), l.list.end(), v) == l.list.end()) {
            l.list.push_back(v);
        }
    }
    if ((Flags & KLF_ACTIVATE) != 0) {
        MakeCurrent(v);
    }
    return ToHkl(v);
}

HKL ActivateKeyboardLayout(HKL hkl, UINT /*Flags*/) {
    ULONG_PTR target = 0;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Layouts& l = Locked();
        const auto at = std::find(l.list.begin(), l.list.end(), l.current);
        const size_t index = static_cast<size_t>(at - l.list.begin());
        // HKL_NEXT and HKL_PREV are the small values 1 and 0, so they are tested before the handle
        // is looked up as a layout.
        if (hkl == HKL_NEXT) {
            target = l.list[(index + 1) % l.list.size()];
        } else if (hkl == HKL_PREV) {
            // Adding the size first keeps the unsigned index from wrapping below zero: with three
            // layouts, index 0 goes to (0 + 3 - 1) % 3 = 2.
            target = l.list[(index + l.list.size() - 1) % l.list.size()];
        } else if (std::find(l.list.begin(), l.list.end(), FromHkl(hkl)) != l.list.end()) {
            target = FromHkl(hkl);
        } else {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    return ToHkl(MakeCurrent(target));
}

int GetKeyboardLayoutList(int nBuff, HKL* lpList) {
    std::lock_guard<std::mutex> lock(g_mutex);
    const Layouts& l = Locked();
    if (nBuff <= 0 || lpList == nullptr) {
        return static_cast<int>(l.list.size());
    }
    const int n = std::min(nBuff, static_cast<int>(l.list.size()));
    for (int i = 0; i < n; ++i) {
        lpList[i] = ToHkl(l.list[static_cast<size_t>(i)]);
    }
    return n;
}

BOOL GetKeyboardLayoutNameW(LPWSTR pwszKLID) {
    if (pwszKLID == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONG_PTR v;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        v = Locked().current;
    }
    const WORD lang = static_cast<WORD>(v & 0xFFFF);
    const WORD device = static_cast<WORD>(v >> 16);
    // Reverses the packing done on loading: 0xF0010409 has device 0xF001, which differs from the
    // language, so the name is "00010409".
    const unsigned klid = device == lang ? lang : (static_cast<unsigned>(device & 0x0FFF) << 16) | lang;
    char buf[KL_NAMELENGTH];
    std::snprintf(buf, sizeof buf, "%08X", klid);
    // The count includes the terminating zero, so the caller's buffer needs KL_NAMELENGTH
    // elements.
    for (int i = 0; i < KL_NAMELENGTH; ++i) {
        pwszKLID[i] = static_cast<char16_t>(buf[i]);
    }
    return TRUE;
}

BOOL UnloadKeyboardLayout(HKL hkl) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Layouts& l = Locked();
    const ULONG_PTR v = FromHkl(hkl);
    const auto it = std::find(l.list.begin(), l.list.end(), v);
    // Removing the last entry would make Locked() seed the default layout again.
    if (it == l.list.end() || v == l.current || l.list.size() == 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    l.list.erase(it);
    return TRUE;
}

namespace platform {

bool FollowDesktopLayout(std::u16string_view tag) {
    std::u16string wanted(tag);
    std::replace(wanted.begin(), wanted.end(), u'_', u'-');
    // Without a hyphen find returns npos and substr takes the whole tag, so "ru" is its own
    // language.
    const std::u16string language = wanted.substr(0, wanted.find(u'-'));
    const LocaleData* found = nullptr;
    for (const LocaleData& d : AllLocaleData()) {
        const std::u16string_view t(d.tag);
        if (t == wanted) {
            found = &d;
            break;
        }
        // Remembers only the first entry of the same language and goes on, since an exact match
        // further down still wins.
        if (found == nullptr && !language.empty() && t.substr(0, t.find(u'-')) == language) {
            found = &d;
        }
    }
    if (found == nullptr) {
        return false;
    }
    const WORD lang = found->dates.language;
    const ULONG_PTR v = (static_cast<ULONG_PTR>(lang) << 16) | lang;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        Layouts& l = Locked();
        if (std::find(l.list.begin(), l.list.end(), v) == l.list.end()) {
            l.list.push_back(v);
        }
    }
    MakeCurrent(v);
    return true;
}

void ResetKeyboardLayouts() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The emptied list makes the next Locked() call seed it from the user default language again.
    g_layouts = Layouts();
}

} // namespace platform
