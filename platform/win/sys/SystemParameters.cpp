/*
 * Answers SystemParametersInfo and the double-click and caret timings from one State object
 * guarded by g_lock. Numeric actions live in a map filled from kValues, and the window metrics
 * with their fonts in one record. The work area is asked of the monitor code on each call. The
 * setters in the platform namespace change the same State that the queries read, and Reset refills
 * it from the constants.
 */
#include "platform/win/sys/SystemParameters.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/sys/LastError.h"
#include "platform/win/sys/Monitors.h"

namespace {

// Only the starting values: State copies them into its map, and queries read the map.
constexpr std::pair<UINT, UINT> kValues[] = {
    {SPI_GETBEEP, TRUE},
    {SPI_GETBORDER, 1},
    {SPI_GETKEYBOARDSPEED, 31},
    {SPI_ICONHORIZONTALSPACING, 75},
    {SPI_GETSCREENSAVETIMEOUT, 900},
    {SPI_GETSCREENSAVEACTIVE, FALSE},
    {SPI_GETKEYBOARDDELAY, 1},
    {SPI_ICONVERTICALSPACING, 75},
    {SPI_GETICONTITLEWRAP, TRUE},
    {SPI_GETMENUDROPALIGNMENT, FALSE},
    {SPI_GETDRAGFULLWINDOWS, TRUE},
    {SPI_GETKEYBOARDPREF, FALSE},
    {SPI_GETSCREENREADER, FALSE},
    {SPI_GETFONTSMOOTHING, TRUE},
    {SPI_GETMOUSEHOVERWIDTH, 4},
    {SPI_GETMOUSEHOVERHEIGHT, 4},
    {SPI_GETMOUSEHOVERTIME, 400},
    {SPI_GETWHEELSCROLLLINES, 3},
    {SPI_GETMENUSHOWDELAY, 400},
    {SPI_GETWHEELSCROLLCHARS, 3},
    {SPI_GETACTIVEWINDOWTRACKING, FALSE},
    // The classic look: effects off, shortcut underlines shown only after Alt (Windows 7's default).
    {SPI_GETMENUANIMATION, FALSE},
    {SPI_GETCOMBOBOXANIMATION, FALSE},
    {SPI_GETLISTBOXSMOOTHSCROLLING, FALSE},
    {SPI_GETGRADIENTCAPTIONS, FALSE},
    {SPI_GETKEYBOARDCUES, FALSE},
    {SPI_GETHOTTRACKING, TRUE},
    {SPI_GETMENUFADE, FALSE},
    {SPI_GETSELECTIONFADE, FALSE},
    {SPI_GETTOOLTIPANIMATION, FALSE},
    {SPI_GETTOOLTIPFADE, FALSE},
    {SPI_GETCURSORSHADOW, FALSE},
    {SPI_GETUIEFFECTS, FALSE},
    {SPI_GETFLATMENU, FALSE},
    {SPI_GETDROPSHADOW, FALSE},
    {SPI_GETCLIENTAREAANIMATION, FALSE},
    {SPI_GETFOCUSBORDERWIDTH, 1},
    {SPI_GETFOCUSBORDERHEIGHT, 1},
};

constexpr UINT kDoubleClickTime = 500;
constexpr UINT kCaretBlinkTime = 530;

LOGFONTW UiFont(LONG weight) {
    LOGFONTW lf{};
    // Negative means the character height without internal leading: 9 points * 96 / 72 = 12
    // pixels.
    lf.lfHeight = -12; // 9 points at 96 DPI
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    const char16_t face[] = u"Segoe UI";
    // The size counts the closing zero, 9 units of 2 bytes here, and the rest of the field is
    // already zero.
    std::memcpy(lf.lfFaceName, face, sizeof(face));
    return lf;
}

// Matches GetSystemMetrics: SM_CYCAPTION is the caption height plus one, and so on.
NONCLIENTMETRICS DefaultNonClientMetrics() {
    NONCLIENTMETRICS m{};
    m.cbSize = sizeof(m);
    m.iBorderWidth = 1;
    m.iScrollWidth = 17;
    m.iScrollHeight = 17;
    m.iCaptionWidth = 18;
    // One less than the metric: 18 here goes with SM_CYCAPTION 19, and the small caption's 15 with
    // SM_CYSMCAPTION 16. Change both files together.
    m.iCaptionHeight = 18;
    m.lfCaptionFont = UiFont(FW_BOLD);
    m.iSmCaptionWidth = 15;
    m.iSmCaptionHeight = 15;
    m.lfSmCaptionFont = UiFont(FW_BOLD);
    m.iMenuWidth = 18;
    m.iMenuHeight = 18;
    m.lfMenuFont = UiFont(FW_NORMAL);
    m.lfStatusFont = UiFont(FW_NORMAL);
    m.lfMessageFont = UiFont(FW_NORMAL);
    m.iPaddedBorderWidth = 0;
    return m;
}

struct State {
    std::map<UINT, UINT> values;
    NONCLIENTMETRICS nonClient;
    UINT doubleClick;
    UINT caretBlink;

    State() { Reset(); }
    void Reset() {
        // Clearing first also removes actions a test added that kValues does not have.
        values.clear();
        for (const auto& [action, value] : kValues)
            values[action] = value;
        nonClient = DefaultNonClientMetrics();
        doubleClick = kDoubleClickTime;
        caretBlink = kCaretBlinkTime;
    }
};

std::mutex g_lock;
// Call with g_lock held. The first call builds the defaults, and the object is never freed.
State& TheState() {
    static auto* s = new State;
    return *s;
}

BOOL Invalid() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

} // namespace

// On failure the last error is set and the caller's buffer stays untouched. The type behind
// pvParam depends on the action: a RECT, a metrics record, a LOGFONTW or, for the rest, a UINT.
// fWinIni is not used.
BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni) {
    if (!pvParam)
        return Invalid();
    // Answered before the lock is taken, as it needs nothing from State.
    if (uiAction == SPI_GETWORKAREA) {
        *static_cast<RECT*>(pvParam) = platform::PrimaryWorkArea();
        return TRUE;
    }
    std::lock_guard<std::mutex> g(g_lock);
    State& s = TheState();
    if (uiAction == SPI_GETNONCLIENTMETRICS) {
        auto* m = static_cast<NONCLIENTMETRICS*>(pvParam);
        // The caller must fill in cbSize before the call; it decides how many bytes are written.
        const UINT size = m->cbSize;
        if ((size != NONCLIENTMETRICS_V1_SIZE && size != sizeof(NONCLIENTMETRICS)) ||
            (uiParam && uiParam != size))
            return Invalid();
        std::memcpy(m, &s.nonClient, size);
        // The copy brought the stored cbSize of 504 along, so a caller that passed 500 gets its
        // own size back.
        m->cbSize = size;
        return TRUE;
    }
    // The icon title font is the message font, so SetNonClientMetrics changes both.
    if (uiAction == SPI_GETICONTITLELOGFONT) {
        if (uiParam && uiParam != sizeof(LOGFONTW))
            return Invalid();
        *static_cast<LOGFONTW*>(pvParam) = s.nonClient.lfMessageFont;
        return TRUE;
    }
    // Uses find, not the index operator, which would add the unknown action with value 0 and make
    // it succeed.
    auto it = s.values.find(uiAction);
    if (it == s.values.end())
        return Invalid();
    *static_cast<UINT*>(pvParam) = it->second;
    return TRUE;
}

UINT GetDoubleClickTime() {
    std::lock_guard<std::mutex> g(g_lock);
    return TheState().doubleClick;
}

BOOL SetDoubleClickTime(UINT uInterval) {
    std::lock_guard<std::mutex> g(g_lock);
    // Zero means the default: SetDoubleClickTime(0) leaves 500.
    TheState().doubleClick = uInterval ? uInterval : kDoubleClickTime;
    return TRUE;
}

UINT GetCaretBlinkTime() {
    std::lock_guard<std::mutex> g(g_lock);
    return TheState().caretBlink;
}

BOOL SetCaretBlinkTime(UINT uMSeconds) {
    std::lock_guard<std::mutex> g(g_lock);
    // Stored as given, with no special meaning for 0, unlike the double-click time.
    TheState().caretBlink = uMSeconds;
    return TRUE;
}

namespace platform {

void SetSystemParameter(UINT uiAction, UINT value) {
    std::lock_guard<std::mutex> g(g_lock);
    // An action missing from kValues becomes supported until the reset. Values set for the work
    // area or the font records are never read, since those actions are answered earlier.
    TheState().values[uiAction] = value;
}

void SetNonClientMetrics(const NONCLIENTMETRICS& metrics) {
    std::lock_guard<std::mutex> g(g_lock);
    TheState().nonClient = metrics;
    // The stored record is always the full one, whatever cbSize the caller's had.
    TheState().nonClient.cbSize = sizeof(NONCLIENTMETRICS);
}

void ResetSystemParameters() {
    std::lock_guard<std::mutex> g(g_lock);
    TheState().Reset();
}

} // namespace platform
