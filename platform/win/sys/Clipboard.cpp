/*
 * Keeps a process-wide clipboard in the form of the Win32 clipboard calls and mirrors its text to
 * and from Qt. OpenClipboard takes in newer Qt text, the set, get and enumerate calls work on one
 * shared entry list, and CloseClipboard hands changed text back to Qt. One text format set by the
 * caller is enough to offer all three, since the others are converted on demand. The state sits
 * behind one non-recursive mutex, which the public functions take and the helpers expect to be
 * held already, so neither helpers nor bridge calls may re-enter the public functions on that
 * thread.
 */
#include "platform/win/sys/Clipboard.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/string/CodePage.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/sys/ClipboardBridge.h"
#include "platform/win/sys/GlobalMemory.h"

namespace {

// A stored memory block belongs to the clipboard until its entry is freed. Converted entries are a
// cache: they never serve as the source of another conversion and are dropped when new text is
// set.
struct Entry {
    UINT format;
    HANDLE handle;
    bool converted; // made from another text format
};

struct State {
    std::mutex lock;
    bool open = false;
    // Together with open this acts as the ownership test: data calls from another thread fail even
    // while the clipboard is open.
    std::thread::id openThread;
    HWND openWindow = nullptr;
    // Outlives CloseClipboard, unlike openWindow; EmptyClipboard, an import from Qt or a reset
    // replaces it.
    HWND owner = nullptr;
    bool changed = false; // emptied or set since it was opened
    std::vector<Entry> entries;
    bool mirroring = true;
};

// Allocated once and never deleted, so the state remains usable while other static objects are
// destroyed at exit.
State& TheState() {
    static auto* s = new State;
    return *s;
}

bool IsText(UINT format) {
    return format == CF_UNICODETEXT || format == CF_TEXT || format == CF_OEMTEXT;
}

bool OpenedHere(const State& s) {
    return s.open && s.openThread == std::this_thread::get_id();
}

Entry* Find(State& s, UINT format) {
    for (Entry& e : s.entries)
        if (e.format == format)
            return &e;
    return nullptr;
}

void FreeEntry(const Entry& e) {
    // Non-memory formats (a bitmap handle) belong to their own tables.
    if (platform::IsGlobalBlock(e.handle))
        GlobalFree(e.handle);
}

void FreeAll(State& s) {
    for (const Entry& e : s.entries)
        FreeEntry(e);
    s.entries.clear();
}

// The text of a block, up to its first terminator and never past its size.
std::u16string WideTextOf(HGLOBAL h) {
    const SIZE_T size = GlobalSize(h);
    const auto* p = static_cast<const char16_t*>(GlobalLock(h));
    std::u16string text;
    if (p) {
        // Rounds down to whole characters: a 7-byte block yields at most 3. Without a terminator
        // the find stops at p + n and the whole range is taken.
        const size_t n = size / sizeof(char16_t);
        text.assign(p, std::find(p, p + n, u'\0'));
        GlobalUnlock(h);
    }
    return text;
}

std::string NarrowTextOf(HGLOBAL h) {
    const SIZE_T size = GlobalSize(h);
    const auto* p = static_cast<const char*>(GlobalLock(h));
    std::string text;
    if (p) {
        text.assign(p, std::find(p, p + size, '\0'));
        GlobalUnlock(h);
    }
    return text;
}

UINT CodePageOf(UINT format) {
    return format == CF_OEMTEXT ? GetOEMCP() : GetACP();
}

std::u16string TextOf(const Entry& e) {
    return e.format == CF_UNICODETEXT ? WideTextOf(e.handle)
                                      : DecodeCodePage(CodePageOf(e.format), NarrowTextOf(e.handle));
}

// The size counts the terminator: "ab" takes 6 bytes as CF_UNICODETEXT and 3 in a single-byte code
// page. The caller takes ownership of the block and must handle a null result.
HGLOBAL BlockOf(UINT format, const std::u16string& text) {
    if (format == CF_UNICODETEXT)
        return platform::GlobalAllocCopy(text.c_str(), (text.size() + 1) * sizeof(char16_t));
    const std::string bytes = EncodeCodePage(CodePageOf(format), text);
    return platform::GlobalAllocCopy(bytes.c_str(), bytes.size() + 1);
}

// The text formats set by the caller, Unicode first.
const Entry* TextSource(State& s) {
    for (UINT f : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT})
        if (Entry* e = Find(s, f); e && !e->converted)
            return e;
    return nullptr;
}

// Replaces all entries, non-text ones included, even when Qt has no text. It leaves changed alone,
// so imported text is not written straight back at the close.
void ImportFromQt(State& s) {
    std::u16string text;
    const bool hasText = platform::clipboard::ReadQtText(text);
    FreeAll(s);
    s.owner = nullptr;
    if (hasText)
        if (HGLOBAL h = BlockOf(CF_UNICODETEXT, text))
            s.entries.push_back(Entry{CF_UNICODETEXT, h, false});
}

BOOL NotOpen() {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
}

} // namespace

BOOL OpenClipboard(HWND hWndNewOwner) {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.open && !OpenedHere(s)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Opening again on the same thread only replaces the window; there is no nesting count, so a
    // single CloseClipboard ends it.
    if (!s.open) {
        s.open = true;
        s.openThread = std::this_thread::get_id();
        s.changed = false;
        using platform::clipboard::QtChange;
        const QtChange change = s.mirroring ? platform::clipboard::TakeQtChanged() : QtChange::None;
        // Data set before Qt was there is the newer: it goes to Qt at the close.
        if (change == QtChange::Changed || (change == QtChange::FirstLook && s.entries.empty()))
            ImportFromQt(s);
        else if (change == QtChange::FirstLook)
            s.changed = true;
    }
    s.openWindow = hWndNewOwner;
    return TRUE;
}

BOOL CloseClipboard() {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    if (!OpenedHere(s))
        return NotOpen();
    if (s.changed && s.mirroring && platform::clipboard::QtAvailable()) {
        // With no text source, Qt is told that there is no text, so emptying the clipboard reaches
        // it too.
        const Entry* source = TextSource(s);
        platform::clipboard::WriteQtText(source ? TextOf(*source) : std::u16string(), source != nullptr);
        // Consumes the change that our own write caused. Otherwise the next open would import that
        // text again and so discard the non-text entries and the owner.
        platform::clipboard::TakeQtChanged(); // what Qt holds now is ours
    }
    s.open = false;
    s.openWindow = nullptr;
    return TRUE;
}

BOOL EmptyClipboard() {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    if (!OpenedHere(s))
        return NotOpen();
    FreeAll(s);
    // The owner is the window passed to OpenClipboard, hence null when it was opened with null.
    s.owner = s.openWindow;
    s.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    if (!OpenedHere(s)) {
        NotOpen();
        return nullptr;
    }
    // Text must be a global block because conversion locks and measures it; other formats may
    // carry any non-null handle.
    if (!hMem || uFormat == 0 || (IsText(uFormat) && !platform::IsGlobalBlock(hMem))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Text made from the earlier text is out of date now.
    if (IsText(uFormat)) {
        for (auto it = s.entries.begin(); it != s.entries.end();) {
            if (IsText(it->format) && it->converted) {
                FreeEntry(*it);
                it = s.entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (Entry* e = Find(s, uFormat)) {
        // Setting the same handle again must not free it, as it is the block being kept.
        if (e->handle != hMem)
            FreeEntry(*e);
        e->handle = hMem;
    } else {
        s.entries.push_back(Entry{uFormat, hMem, false});
    }
    s.changed = true;
    return hMem;
}

// The returned handle stays owned by the clipboard. A missing text format is converted once and
// cached, so later calls get the same handle; other formats are never converted.
HANDLE GetClipboardData(UINT uFormat) {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    if (!OpenedHere(s)) {
        NotOpen();
        return nullptr;
    }
    if (Entry* e = Find(s, uFormat))
        return e->handle;
    const Entry* source = IsText(uFormat) ? TextSource(s) : nullptr;
    if (!source)
        return nullptr;
    HGLOBAL h = BlockOf(uFormat, TextOf(*source));
    if (!h)
        return nullptr;
    // The source pointer refers into entries, and push_back may move them, so it must not be used
    // after this.
    s.entries.push_back(Entry{uFormat, h, true});
    return h;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    // The conditional applies to the whole "or" expression. No open clipboard is needed, and
    // nothing is converted just to answer.
    return Find(s, format) || (IsText(format) && TextSource(s)) ? TRUE : FALSE;
}

// Counts convertible text formats whether or not they have been made yet. With only CF_TEXT set,
// the first loop gives 1 and the second adds 2, for a result of 3 before and after a conversion.
int CountClipboardFormats() {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    int n = 0;
    for (const Entry& e : s.entries)
        n += e.converted ? 0 : 1;
    if (TextSource(s))
        for (UINT f : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT}) {
            const Entry* e = Find(s, f);
            n += !e || e->converted ? 1 : 0;
        }
    return n;
}

// Pass 0 to start, then the previous result. With only CF_TEXT set the sequence is CF_TEXT,
// CF_UNICODETEXT, CF_OEMTEXT, 0.
UINT EnumClipboardFormats(UINT format) {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    if (!OpenedHere(s)) {
        NotOpen();
        return 0;
    }
    std::vector<UINT> order;
    for (const Entry& e : s.entries)
        if (!e.converted)
            order.push_back(e.format);
    if (TextSource(s))
        for (UINT f : {CF_UNICODETEXT, CF_TEXT, CF_OEMTEXT})
            if (std::find(order.begin(), order.end(), f) == order.end())
                order.push_back(f);
    // Clears the error so that a 0 at the end of the list can be told from the 0 of a clipboard
    // that is not open.
    SetLastError(NO_ERROR);
    if (format == 0)
        return order.empty() ? 0 : order.front();
    auto it = std::find(order.begin(), order.end(), format);
    return it == order.end() || it + 1 == order.end() ? 0 : *(it + 1);
}

HWND GetClipboardOwner() {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    return s.owner;
}

HWND GetOpenClipboardWindow() {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    return s.open ? s.openWindow : nullptr;
}

namespace platform {

void SetClipboardMirroring(bool on) {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    s.mirroring = on;
}

// Works whichever thread has the clipboard open, and invalidates block handles handed out earlier.
void ResetClipboard() {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    FreeAll(s);
    s.open = false;
    s.openWindow = nullptr;
    s.owner = nullptr;
    s.changed = false;
    s.mirroring = true;
}

} // namespace platform
