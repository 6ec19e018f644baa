/*
 * Shows a modal message box whose size follows its texts, with optional header, check box, custom
 * buttons, countdown and a fold-out details part. The two functions at the end fill a parameter
 * block, and Display creates the dialog and runs its loop until EndBox stores a result. While the
 * dialog is being created, OnInitDialog loads the texts, has CreateControls measure them and
 * create the child windows, sizes the window and then calls PlaceControls. The area heights found
 * by CreateControls are shared state: placing, painting and unfolding all rely on them.
 */
#include "pelmarlib/html/PPMessageBox.h"

#include <algorithm>
#include <cstdint>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/InternalErrorLog.h"
#include "platform/base/crt/WideString.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/res/Resource.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/dialog/Dialog.h"
#include "platform/win/shell/Shell.h"
#include "platform/win/sys/Sound.h"
#include "platform/win/test/ModalScript.h"

namespace {

// Lies in the range from WM_APP upward that is left to applications, so it cannot clash with a
// system message.
constexpr UINT kRepaintMessage = 32868; // a drawer asks for a repaint
constexpr UINT_PTR kTimerID = 1;
// OnCommand ignores this id and the label's, so ticking the box does not end the dialog.
constexpr int kCheckBoxID = 0x3000;
constexpr int kCheckLabelID = 0x3001;

// Layout constants, pixels.
constexpr int kIconPadding = 5; // icon table's cell padding and the separators' inset
constexpr int kTextMargin = 14;
constexpr int kCheckInset = 10;
constexpr int kCheckSize = 13;
constexpr int kSpacing = 11;
constexpr int kMinButtonWidth = 80;
constexpr int kMinButtonHeight = 23;
constexpr int kMinTextWrapWidth = 400;

// Half the screen, but at least 400 pixels: a screen 1920 wide gives 960, one 640 wide gives 400.
int MaxTextWidth() {
    return std::max(kMinTextWrapWidth, ::GetSystemMetrics(SM_CXSCREEN) / 2);
}

// One standard caption: a translated text passes through the application's translation, and
// resource is the string id tried first in the strings module.
struct BuiltInLabel {
    DWORD id;
    const char16_t* text;
    bool translated;
    UINT resource;
};
constexpr BuiltInLabel kLabels[] = {
    {IDOK, u"OK", false, 9001},
    {IDCANCEL, u"Отменить", true, 9002},
    {IDABORT, u"Прервать", true, 9005},
    {IDRETRY, u"Повторить", true, 9004},
    {IDIGNORE, u"Игнорировать", true, 9003},
    {IDYES, u"Да", true, 9007},
    {IDNO, u"Нет", true, 9008},
    {IDHELP, u"Помощь", true, 9006},
    {10, u"Нет для всех", false, 9015},
    {IDCONTINUE, u"Продолжить", true, 9009},
    {IDSKIP, u"Skip", false, 9018},
    {IDSKIPALL, u"Skip all", false, 9019},
    {IDIGNOREALL, u"Ignore all", false, 9017},
    {IDYESTOALL, u"Да для всех", true, 9013},
    // "No to all" stands beside "Yes to all" in Russian.
    {IDNOTOALL, u"Нет для всех", true, 9014},
    {IDREPORT, u"Report", true, 9016},
    {IDLESSINFO, u"<< More", false, 9011},
    {IDMOREINFO, u"More >>", false, 9010},
    {IDCHECKBOX_LABEL, u"Do not show again", false, 9012},
    {IDCOUNTDOWN_CAPTION, u"%s (%d seconds remaining)", false, 9020},
};

// Null for an id without a standard caption; the caller then has no string resource to try either.
const BuiltInLabel* FindLabel(DWORD id) {
    for (const BuiltInLabel& l : kLabels) {
        if (l.id == id) {
            return &l;
        }
    }
    return nullptr;
}

// Follows the Windows convention that a pointer value up to 0xFFFF is a resource number. Null is
// no id but a missing text.
bool IsResourceId(LPCTSTR p) {
    return p != nullptr && reinterpret_cast<uintptr_t>(p) <= 0xFFFF;
}

// The buttons of a set, and whether Escape and the close box may end it.
std::vector<int> ButtonSet(DWORD style, bool& escape) {
    const bool yesAll = (style & MB_YESTOALL) != 0;
    const bool noAll = (style & MB_NOTOALL) != 0;
    // Puts each "to all" button right behind its single one. With both flags and cancel the order
    // is Yes, Yes to all, No, No to all, Cancel.
    auto yesNo = [&](bool cancel) {
        std::vector<int> v{IDYES};
        if (yesAll) {
            v.push_back(IDYESTOALL);
        }
        v.push_back(IDNO);
        if (noAll) {
            v.push_back(IDNOTOALL);
        }
        if (cancel) {
            v.push_back(IDCANCEL);
        }
        return v;
    };
    // Sets that demand an explicit choice turn this off below. It stays on for a lone OK, where
    // Escape ends the box with IDCANCEL, an id that no button there has.
    escape = true;
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        escape = false;
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return yesNo(true);
    case MB_YESNO:
        escape = false;
        return yesNo(false);
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE:
        return {IDCANCEL, IDRETRY, IDCONTINUE};
    case MB_CONTINUEABORT:
        escape = false;
        return {IDCONTINUE, IDABORT};
    case MB_SKIPSKIPALLCANCEL:
        return {IDSKIP, IDSKIPALL, IDCANCEL};
    case MB_IGNOREIGNOREALLCANCEL:
        return {IDIGNORE, IDIGNOREALL, IDCANCEL};
    default:
        return {IDOK};
    }
}

LPCTSTR SystemIcon(DWORD style) {
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return IDI_HAND;
    case MB_ICONQUESTION:
        return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
        return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
        return IDI_ASTERISK;
    // Covers MB_USERICON too, for which the constructor then tries the caller's own icon.
    default:
        return nullptr;
    }
}

// A background effect or a separator gives the controls strip an extra spacing in CreateControls.
bool HasArea(const PPMSGBOXAREA_BK& bk) {
    return bk.nEffectBk >= 0 || bk.nSepType != PPMSGBOX_SEP_NONE;
}

} // namespace

// Copies the parameter block but not the strings it points to, so those must live until Display
// returns. The module defaults are set before the first LoadText, which needs them.
CPPMessageBoxTemplate::CPPMessageBoxTemplate(const PPMSGBOXPARAMS& params) : m_params(params) {
    if (m_params.hInstanceStrings == nullptr) {
        m_params.hInstanceStrings = AfxGetInstanceHandle();
    }
    if (m_params.hInstanceIcon == nullptr) {
        m_params.hInstanceIcon = AfxGetInstanceHandle();
    }
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = NONCLIENTMETRICS_V1_SIZE;
    // If the metrics cannot be read, m_hFont stays null, and the drawing and measuring code then
    // keeps the device context's own font.
    if (::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, NONCLIENTMETRICS_V1_SIZE, &ncm, 0)) {
        m_hFont = ::CreateFontIndirect(&ncm.lfMessageFont);
    }
    m_sCaption = LoadText(m_params.lpszCaption);
    m_sCountDownFormat = GetLocalizedButtonText(IDCOUNTDOWN_CAPTION);
    if (LPCTSTR name = SystemIcon(m_params.dwStyle)) {
        // LoadIcon hands out shared icons, which is why the destructor frees the font and the
        // background bitmap but no icon.
        m_hIcon = ::LoadIcon(nullptr, name);
    } else if ((m_params.dwStyle & MB_ICONMASK) == MB_USERICON && m_params.lpszIcon != nullptr) {
        m_hIcon = ::LoadIcon(m_params.hInstanceIcon, m_params.lpszIcon);
    }
}

CPPMessageBoxTemplate::~CPPMessageBoxTemplate() {
    if (m_hBackground != nullptr) {
        ::DeleteObject(m_hBackground);
    }
    if (m_hFont != nullptr) {
        ::DeleteObject(m_hFont);
    }
}

// Turns a parameter into text: null gives an empty string, a real pointer is copied, and a
// resource number is loaded unless MB_NORESOURCE forbids it.
CString CPPMessageBoxTemplate::LoadText(LPCTSTR lpszText) const {
    if (lpszText == nullptr) {
        return CString();
    }
    if (!IsResourceId(lpszText)) {
        return CString(lpszText);
    }
    if ((m_params.dwStyle & MB_NORESOURCE) != 0) {
        return CString();
    }
    // Zeroed, so a string that cannot be loaded comes back empty. A resource text longer than 259
    // characters is cut.
    TCHAR buf[260] = {};
    ::LoadString(m_params.hInstanceStrings, static_cast<UINT>(reinterpret_cast<uintptr_t>(lpszText)), buf,
                 260);
    return CString(buf);
}

// Picks a caption in this order: the caller's table of texts, the string resource of a standard
// label, the text passed in, the built-in text.
CString CPPMessageBoxTemplate::GetLocalizedButtonText(DWORD dwID, LPCTSTR lpszText) const {
    CString sBuiltIn;
    const BuiltInLabel* label = FindLabel(dwID);
    if (label != nullptr) {
        sBuiltIn = label->translated && g_pThisAPP != nullptr
                       ? CString(g_pThisAPP->TranslateString(
                             label->text, u"CPPMessageBoxTemplate::GetLocalizedButtonText", TRUE))
                       : CString(label->text);
    }
    // Worked out first as the fallback; an empty text counts as none.
    CString sText = lpszText != nullptr && *lpszText != 0 ? CString(lpszText) : sBuiltIn;
    if (m_params.pLocalBtnText != nullptr) {
        const auto it = m_params.pLocalBtnText->find(dwID);
        if (it != m_params.pLocalBtnText->end()) {
            return LoadText(it->second);
        }
    }
    if (m_params.hInstanceStrings != nullptr && (m_params.dwStyle & MB_NORESOURCE) == 0 && label != nullptr) {
        TCHAR buf[260] = {};
        // A missing or empty resource falls through to the fallback text.
        if (::LoadString(m_params.hInstanceStrings, label->resource, buf, 260) > 0) {
            return CString(buf);
        }
    }
    return sText;
}

// Measures a single line in the box's font. The old font goes back before the device context is
// released.
SIZE CPPMessageBoxTemplate::MeasureText(const CString& s) const {
    SIZE sz{0, 0};
    HDC dc = ::GetDC(m_hWnd);
    auto old = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
    ::GetTextExtentPoint32(dc, s.GetString(), s.GetLength(), &sz);
    if (old != nullptr) {
        ::SelectObject(dc, old);
    }
    ::ReleaseDC(m_hWnd, dc);
    return sz;
}

// Returns the id of the button that ended the box, with MB_CHECKBOXCHECKED added if the check box
// was ticked. The result is 0 if the window could not be created or the loop ended without a
// choice.
int CPPMessageBoxTemplate::Display() {
    // A pop-up is owned by a top-level window: a child's box disables the child's top-level window.
    HWND owner = m_params.hParentWnd != nullptr && ::IsWindow(m_params.hParentWnd)
                     ? ::GetAncestor(m_params.hParentWnd, GA_ROOT)
                     : nullptr;
    const DWORD ex = (m_params.dwStyle & MB_TOPMOST) != 0 ? WS_EX_TOPMOST : 0;
    // The size is just a start; OnInitDialog computes the real one from the texts.
    const DLGTEMPLATE tmpl{.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME,
                           .exStyle = ex,
                           .x = 0,
                           .y = 0,
                           .cx = 100,
                           .cy = 100,
                           .caption = u""};
    // Read before the box exists, while the focus is still where the user left it.
    HWND focusBefore = ::GetFocus();
    // The object travels as the creation parameter and reaches DialogProc with WM_INITDIALOG.
    HWND box = ::CreateDialogIndirectParam(AfxGetInstanceHandle(), &tmpl, owner, &DialogProc,
                                           reinterpret_cast<LPARAM>(this));
    if (box == nullptr) {
        if (g_pThisAPP != nullptr) {
            g_pThisAPP->AddErrorMessage(
                g_pThisAPP->TranslateString(u"Не удалось показать сообщение", u"msgMessageBoxFailed"));
        }
        return 0;
    }
    platform::ModalLoop loop;
    loop.kind = platform::test::kModalMessageBox;
    // The second test ends the loop if the window is destroyed without a choice.
    loop.keepRunning = [&] { return !m_bEnded && ::IsWindow(box); };
    // OnInitDialog has run inside the create call, so message and caption are final here. The
    // pointers lead into members that outlive the loop.
    loop.scriptText = m_sPlainMessage.GetString();
    loop.scriptCaption = m_sCaption.GetString();
    loop.scriptFlags = m_params.dwStyle;
    // A scripted answer takes the same path as a button press; 0 leaves the box open.
    loop.onScripted = [&](INT_PTR answer) {
        if (!m_bEnded && answer != 0) {
            EndBox(static_cast<int>(answer));
        }
    };
    const platform::ModalLoopEnd end =
        platform::RunOwnedDialog(box, owner, focusBefore, DefaultButton(), loop);
    m_hWnd = nullptr;
    return end == platform::ModalLoopEnd::Ended && m_bEnded ? m_nResult : 0;
}

// Null as long as there are no buttons, and again after WM_DESTROY has cleared their handles.
HWND CPPMessageBoxTemplate::DefaultButton() const {
    if (m_nDefaultButton >= 0 && m_nDefaultButton < static_cast<int>(m_buttons.size())) {
        return m_buttons[static_cast<size_t>(m_nDefaultButton)].hWnd;
    }
    return nullptr;
}

// Ends the box once: the first choice stands, and later calls return at the top.
void CPPMessageBoxTemplate::EndBox(int nID) {
    if (m_bEnded) {
        return;
    }
    if (m_hWnd != nullptr) {
        ::KillTimer(m_hWnd, kTimerID);
    }
    m_bEnded = true;
    m_nResult = nID;
    // Read while the check box still exists. The flag is merged into the id, so a caller that
    // compares ids has to mask it out first.
    if (m_hCheckBox != nullptr && ::SendMessage(m_hCheckBox, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        m_nResult |= static_cast<int>(MB_CHECKBOXCHECKED);
    }
    if (m_hWnd != nullptr) {
        ::EndDialog(m_hWnd, m_nResult);
    }
}

// The window keeps the object pointer in its DWLP_USER slot, from WM_INITDIALOG on.
INT_PTR CALLBACK CPPMessageBoxTemplate::DialogProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CPPMessageBoxTemplate*>(::GetWindowLongPtr(hDlg, DWLP_USER));
    if (uMsg == WM_INITDIALOG) {
        self = reinterpret_cast<CPPMessageBoxTemplate*>(lParam);
        ::SetWindowLongPtr(hDlg, DWLP_USER, lParam);
        self->m_hWnd = hDlg;
        self->OnInitDialog();
        // FALSE tells the dialog manager not to move the focus itself; Display passes the default
        // button to the modal loop.
        return FALSE;
    }
    // A dialog receives messages before WM_INITDIALOG, when no object is attached yet.
    if (self == nullptr) {
        return FALSE;
    }
    switch (uMsg) {
    case WM_COMMAND:
        self->OnCommand(LOWORD(wParam));
        return TRUE;
    case WM_TIMER:
        if (wParam == kTimerID) {
            self->OnTimer();
        }
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
        HDC dc = ::BeginPaint(hDlg, &ps);
        self->OnPaint(dc, true);
        ::EndPaint(hDlg, &ps);
        return TRUE;
    }
    // Drawn straight away and without the controls strip, so that it does not paint over the
    // buttons.
    case kRepaintMessage: {
        HDC dc = ::GetDC(hDlg);
        self->OnPaint(dc, false);
        ::ReleaseDC(hDlg, dc);
        return TRUE;
    }
    // Reports the background as erased because OnPaint covers it in one copy, which avoids
    // flicker. In a dialog procedure the message's real result goes through DWLP_MSGRESULT, and
    // TRUE merely says it was handled.
    case WM_ERASEBKGND:
        ::SetWindowLongPtr(hDlg, DWLP_MSGRESULT, 1);
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_SETCURSOR: {
        POINT pt{};
        ::GetCursorPos(&pt);
        ::ScreenToClient(hDlg, &pt);
        if (uMsg == WM_LBUTTONDOWN) {
            // A click carries its own position, which may differ from where the cursor is by now,
            // while WM_SETCURSOR has none. The casts to short keep negative coordinates negative.
            pt = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        }
        BOOL handled = FALSE;
        for (CPPHtmlDrawer* d : {&self->m_drawHeader, &self->m_drawMessage, &self->m_drawMoreInfo}) {
            if (uMsg == WM_LBUTTONDOWN) {
                d->OnLButtonDown(&pt);
            } else {
                // Once one drawer has set the cursor, the remaining ones are not asked.
                handled = handled || d->OnSetCursor(&pt);
            }
        }
        // A TRUE result stops the default handling, which would put the normal arrow back.
        if (uMsg == WM_SETCURSOR && handled) {
            ::SetWindowLongPtr(hDlg, DWLP_MSGRESULT, TRUE);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CTLCOLORSTATIC:
        // An empty brush and transparent text leave the painted background visible behind the
        // label.
        if (reinterpret_cast<HWND>(lParam) == self->m_hCheckLabel) {
            ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<INT_PTR>(::GetStockObject(NULL_BRUSH));
        }
        return FALSE;
    case WM_DESTROY:
        ::KillTimer(hDlg, kTimerID);
        // The child windows go with the dialog, so their handles are dropped. The entries
        // themselves stay, with ids and labels.
        for (Button& b : self->m_buttons) {
            b.hWnd = nullptr;
        }
        self->m_hCheckBox = self->m_hCheckLabel = nullptr;
        return FALSE;
    default:
        return FALSE;
    }
}

// The order matters: the texts are complete before CreateControls measures them, the buttons exist
// before the close box is judged, and the window has its final size before PlaceControls reads the
// client area.
void CPPMessageBoxTemplate::OnInitDialog() {
    const DWORD style = m_params.dwStyle;
    // If both periods are given, the timeout sets the length of the countdown.
    if (m_params.nTimeoutSeconds > 0) {
        m_nCountDown = m_params.nTimeoutSeconds;
    } else if (m_params.nDisabledSeconds > 0) {
        m_nCountDown = m_params.nDisabledSeconds;
    }
    for (CPPHtmlDrawer* d : {&m_drawHeader, &m_drawMessage, &m_drawMoreInfo}) {
        d->SetCallbackRepaint(m_hWnd, kRepaintMessage);
    }
    // Kept without markup, as the text handed to the modal loop.
    m_sPlainMessage = LoadText(m_params.lpszText);
    m_sMessage = m_sPlainMessage;
    if ((style & MB_RIGHT) != 0) {
        m_sMessage.Format(u"<right>%s</right>", m_sMessage.GetString());
    }
    if (m_hIcon != nullptr) {
        // A table cell wraps only at a width of its own: a text wider than the wrapping width gets
        // a text cell of the width left beside the icon.
        SIZE natural{0, 0};
        if (HDC dc = ::GetDC(m_hWnd)) {
            auto oldFont = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
            // Measured without a limit to learn how wide the text would be on unbroken lines.
            m_drawMessage.SetMaxWidth(0);
            m_drawMessage.PrepareOutput(dc, m_sMessage.GetString(), &natural);
            if (oldFont != nullptr)
                ::SelectObject(dc, oldFont);
            ::ReleaseDC(m_hWnd, dc);
        }
        const int nIcon = ::GetSystemMetrics(SM_CXICON);
        // Two cells with padding on both sides take four paddings. With a limit of 960 and a
        // 32-pixel icon, 960 - 32 - 20 = 908 remain for the text.
        const int nTextCell = MaxTextWidth() - nIcon - 4 * kIconPadding;
        CString cell = u"<td>";
        // A shorter text gets a cell without a width, so the box can stay narrow.
        if (natural.cx > nTextCell)
            cell.Format(u"<td width=%d>", nTextCell);
        CString s;
        s.Format(u"<table cellpadding=%d><tr><td width=%d><icon handle=0x%X></td>%s%s</td></tr></table>",
                 kIconPadding, nIcon, static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_hIcon)),
                 cell.GetString(), m_sMessage.GetString());
        m_sMessage = s;
    }
    m_sHeader = LoadText(m_params.lpszHeaderText);
    m_sMoreInfo = LoadText(m_params.lpszMoreInfo);

    if (m_hFont != nullptr) {
        ::SendMessage(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    }
    SIZE box{0, 0};
    // Fills in the client size without the folded details, and also sets m_buttons and
    // m_bEscapeAllowed, which the lines below use.
    CreateControls(box);

    // An empty caption falls back to the parent's title and then to a fixed word. This must
    // precede the countdown, which builds the caption text from it.
    if (m_sCaption.IsEmpty() && m_params.hParentWnd != nullptr) {
        TCHAR buf[260] = {};
        ::GetWindowText(m_params.hParentWnd, buf, 260);
        m_sCaption = buf;
    }
    if (m_sCaption.IsEmpty()) {
        m_sCaption = u"Error";
    }
    HMENU sys = ::GetSystemMenu(m_hWnd, FALSE);
    bool closeOff = !m_bEscapeAllowed;
    if (m_params.nDisabledSeconds > 0 && m_params.bDisableAllCtrls) {
        ShowCountDown();
        closeOff = true;
    } else {
        ::SetWindowText(m_hWnd, m_sCaption.GetString());
    }
    const HWND def = DefaultButton();
    // Closing the window means Cancel, so the close box has to wait as long as the disabled Cancel
    // button does.
    if (m_params.nDisabledSeconds > 0 && def != nullptr && ::GetDlgCtrlID(def) == IDCANCEL) {
        closeOff = true;
    }
    if (closeOff && sys != nullptr) {
        ::EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    }

    // The box was measured as a client area; the frame and title are added here.
    RECT wr{0, 0, box.cx, box.cy};
    ::AdjustWindowRectEx(&wr, static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE)));
    const int w = wr.right - wr.left;
    const int h = wr.bottom - wr.top;
    // The box is centred over its owner, or on the screen if it has none: an area from 0 to 1000
    // and a width of 400 give a left edge of 300.
    RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (HWND parent = ::GetWindow(m_hWnd, GW_OWNER)) {
        ::GetWindowRect(parent, &area);
    }
    ::SetWindowPos(m_hWnd, nullptr, (area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2, w, h,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceControls();

    if ((style & MB_TOPMOST) != 0) {
        ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if ((style & MB_SETFOREGROUND) != 0) {
        ::SetForegroundWindow(m_hWnd);
    }
    // One tick per second. Without a timeout or a disable period no timer runs.
    if (m_nCountDown > 0) {
        ::SetTimer(m_hWnd, kTimerID, 1000, nullptr);
    }
}

// Measures the texts, creates the child windows at a provisional size and returns the client size
// the box needs. W grows to the widest demand met on the way.
void CPPMessageBoxTemplate::CreateControls(SIZE& szBox) {
    const DWORD style = m_params.dwStyle;
    int W = 0;
    HDC dc = ::GetDC(m_hWnd);
    auto oldFont = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
    // Long texts wrap: a line is at most half the screen wide, as a reader's eye follows it, but
    // never narrower than the box a short text makes.
    const int nMaxTextWidth = MaxTextWidth();
    // The drawer keeps the layout prepared here, and OnPaint draws it later, so the width limit
    // and the font must already be the final ones.
    auto measureHtml = [&](CPPHtmlDrawer& d, const CString& s) {
        d.SetMaxWidth(nMaxTextWidth);
        SIZE sz{0, 0};
        d.PrepareOutput(dc, s.GetString(), &sz);
        return sz;
    };
    if (m_params.nHeaderHeight != 0) {
        const SIZE sz = measureHtml(m_drawHeader, m_sHeader);
        // The requested height is a minimum: a text 20 high needs 20 + 2 * 14 = 48, which wins
        // over a request of 40.
        m_nHeaderHeight = std::max<int>(m_params.nHeaderHeight, sz.cy + 2 * kTextMargin);
        W = std::max<int>(W, sz.cx + 2 * kTextMargin);
        if (m_params.pHeaderBk.nSepType != PPMSGBOX_SEP_NONE) {
            W = std::max<int>(W, MeasureText(LoadText(m_params.pHeaderBk.lpszSepText)).cx + 2 * kIconPadding);
        }
    }
    if (!m_sMessage.IsEmpty()) {
        const SIZE sz = measureHtml(m_drawMessage, m_sMessage);
        m_nMessageHeight = sz.cy + 2 * kTextMargin;
        W = std::max<int>(W, sz.cx + 2 * kTextMargin);
    }
    if (!m_sMoreInfo.IsEmpty()) {
        const SIZE sz = measureHtml(m_drawMoreInfo, m_sMoreInfo);
        // Counts towards the width but not towards the height returned, so unfolding the details
        // makes the box taller and not wider.
        m_nMoreInfoHeight = sz.cy + 2 * kTextMargin;
        W = std::max<int>(W, sz.cx + 2 * kTextMargin);
    }
    if (oldFont != nullptr) {
        ::SelectObject(dc, oldFont);
    }
    ::ReleaseDC(m_hWnd, dc);

    const bool checkBox = (style & MB_CHECKBOX) != 0;
    // Sums up the strip from its bottom spacing: with buttons 23 high it is 11 + 23 = 34, and a
    // check box adds 11 + 13 to make 58. PlaceControls undoes the same sums, so change both
    // together.
    m_nControlsHeight = kSpacing;
    if (HasArea(m_params.pControlBk)) {
        m_nControlsHeight += kSpacing;
        W = std::max<int>(W, MeasureText(LoadText(m_params.pControlBk.lpszSepText)).cx + 2 * kIconPadding);
    }
    if (checkBox) {
        m_nControlsHeight += kSpacing + kCheckSize;
    }
    auto makeChild = [&](LPCTSTR cls, const CString& text, DWORD ws, int id) {
        // Created one pixel large; PlaceControls gives the real position once the window has its
        // size.
        HWND h = ::CreateWindowEx(0, cls, text.GetString(), WS_CHILD | WS_VISIBLE | ws, 0, 0, 1, 1, m_hWnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        if (h != nullptr && m_hFont != nullptr) {
            ::SendMessage(h, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
        }
        return h;
    };
    if (checkBox) {
        const CString label =
            GetLocalizedButtonText(IDCHECKBOX_LABEL, LoadText(m_params.lpszCheckBoxText).GetString());
        // Besides the insets, 20 pixels leave room for the check box and the gap before its label.
        W = std::max<int>(W, MeasureText(label).cx + 2 * kCheckInset + 20);
        // The box has no text of its own. The label is a separate static control, so it can be
        // drawn transparently.
        m_hCheckBox = makeChild(u"BUTTON", CString(), BS_AUTOCHECKBOX | WS_TABSTOP, kCheckBoxID);
        if ((style & MB_CHECKBOXCHECKED) != 0) {
            ::SendMessage(m_hCheckBox, BM_SETCHECK, BST_CHECKED, 0);
        }
        m_hCheckLabel = makeChild(u"STATIC", label, SS_LEFT | SS_NOPREFIX, kCheckLabelID);
        // Its text lies on the box's own background, which shows around the letters.
        if (m_hCheckLabel != nullptr)
            ::SetWindowLong(m_hCheckLabel, GWL_EXSTYLE,
                            ::GetWindowLong(m_hCheckLabel, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
    }

    // Buttons: custom lines, else the set; then Help, Report and More.
    std::vector<std::pair<int, CString>> buttons;
    CString custom = LoadText(m_params.lpszCustomButtons);
    if (!custom.IsEmpty()) {
        custom.Remove(u'\r');
        // Closes the last line too, so the loop can add a button at every line feed. It also keeps
        // the string from being empty, which is tested again below.
        custom += u'\n';
        int id = IDCUSTOM1;
        int start = 0;
        for (int i = 0; i < custom.GetLength() && id <= IDCUSTOM4; ++i) {
            if (custom[i] == u'\n') {
                const CString line = custom.Mid(start, i - start);
                start = i + 1;
                // Blank lines make no button and use up no id, and lines after the fourth button
                // are ignored.
                if (!line.IsEmpty()) {
                    buttons.emplace_back(id,
                                         GetLocalizedButtonText(static_cast<DWORD>(id), line.GetString()));
                    ++id;
                }
            }
        }
        // The caller's buttons need not include a Cancel, so Escape and the close box are barred.
        m_bEscapeAllowed = false;
    }
    if (buttons.empty()) {
        bool escape = true;
        for (int id : ButtonSet(style, escape)) {
            buttons.emplace_back(id, GetLocalizedButtonText(static_cast<DWORD>(id)));
        }
        // Reached with custom text as well if it held just blank lines: the style's set is then
        // shown, but Escape stays barred.
        m_bEscapeAllowed = custom.IsEmpty() && escape;
    }
    if ((style & MB_HELP) != 0) {
        buttons.emplace_back(IDHELP, GetLocalizedButtonText(IDHELP));
    }
    // Without both a message number and a parent there would be nobody to send the report to.
    if (m_params.dwReportMsgID != 0 && m_params.hParentWnd != nullptr) {
        buttons.emplace_back(IDREPORT, GetLocalizedButtonText(IDREPORT));
    }
    if (!m_sMoreInfo.IsEmpty()) {
        buttons.emplace_back(IDMOREINFO, GetLocalizedButtonText(IDMOREINFO));
    }

    int bw = 0;
    int bh = 0;
    // All buttons share one size, taken from the largest label.
    for (const auto& [id, label] : buttons) {
        SIZE sz = MeasureText(label);
        if (id == IDMOREINFO) {
            // This button changes its caption when pressed, so it must fit both texts.
            const SIZE less = MeasureText(GetLocalizedButtonText(IDLESSINFO));
            sz.cx = std::max(sz.cx, less.cx);
            sz.cy = std::max(sz.cy, less.cy);
        }
        // Scales the text by 80/45 in width and 23/13 in height, with about half the divisor added
        // to round: a text 90 wide gives (7200 + 22) / 45 = 160, one 13 high gives 305 / 13 = 23.
        bw = std::max(bw, static_cast<int>((sz.cx * 80 + 22) / 45));
        bh = std::max(bh, static_cast<int>((sz.cy * 23 + 6) / 13));
    }
    m_nButtonWidth = std::max(bw, kMinButtonWidth);
    m_nButtonHeight = std::max(bh, kMinButtonHeight);
    m_nControlsHeight += m_nButtonHeight;
    const int count = static_cast<int>(buttons.size());
    // One spacing follows each button and one stands before the first: three buttons 80 wide need
    // 3 * 91 + 11 = 284.
    W = std::max(W, count * (m_nButtonWidth + kSpacing) + kSpacing);

    // The style holds the number from bit 8 on, so MB_DEFBUTTON2 (0x100) gives index 1. A number
    // beyond the last button falls back to the first.
    m_nDefaultButton = static_cast<int>((style & MB_DEFMASK) >> 8);
    if (m_nDefaultButton >= count) {
        m_nDefaultButton = 0;
    }
    const bool disabling = m_params.nDisabledSeconds > 0;
    for (int i = 0; i < count; ++i) {
        const auto& [id, label] = buttons[static_cast<size_t>(i)];
        const bool isDefault = i == m_nDefaultButton;
        DWORD ws = WS_TABSTOP | (i == 0 ? WS_GROUP : 0);
        // During a disable period the default look is withheld, and OnTimer restores it at the
        // end.
        ws |= isDefault && !disabling ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        Button b;
        b.nID = id;
        b.sLabel = label;
        b.hWnd = makeChild(u"BUTTON", label, ws, id);
        // Help stays usable in either mode; otherwise the period locks every button or just the
        // default one.
        if (disabling && id != IDHELP && (m_params.bDisableAllCtrls || isDefault)) {
            ::EnableWindow(b.hWnd, FALSE);
        }
        m_buttons.push_back(b);
    }
    if (HWND def = DefaultButton()) {
        if (!disabling) {
            ::SendMessage(m_hWnd, DM_SETDEFID, static_cast<WPARAM>(::GetDlgCtrlID(def)), 0);
        }
        // With all controls disabled the count belongs in the caption, which OnInitDialog shows
        // later because the caption is not settled yet.
        if (m_nCountDown > 0 && !m_params.bDisableAllCtrls) {
            ShowCountDown();
        }
    }
    szBox.cx = W;
    szBox.cy = m_nHeaderHeight + m_nMessageHeight + m_nControlsHeight;
}

// Lays out the strip upward from its lower edge, in the order in which CreateControls added up its
// height.
void CPPMessageBoxTemplate::PlaceControls() {
    const int controlsBottom = m_nHeaderHeight + m_nMessageHeight + m_nControlsHeight;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const bool below = (m_params.dwStyle & MB_CHECKBOXUNDERBUTTONS) != 0 && m_hCheckBox != nullptr;
    // With the check box below, the buttons move up by its height and one more spacing: 11 + 11 +
    // 13 = 35 above the edge instead of 11.
    const int rowBottom = controlsBottom - (below ? kSpacing + kSpacing + kCheckSize : kSpacing);
    const int count = static_cast<int>(m_buttons.size());
    // There is one gap fewer than there are buttons: three of 80 take 240 + 22 = 262.
    const int rowWidth = count * m_nButtonWidth + (count - 1) * kSpacing;
    int x = 0;
    if (m_params.dwAlignButtons == 0) {
        x = client.left + kSpacing;
    } else if (m_params.dwAlignButtons == 1) {
        x = client.right - kSpacing - rowWidth;
    } else {
        x = (client.left + client.right - rowWidth) / 2;
    }
    for (const Button& b : m_buttons) {
        ::MoveWindow(b.hWnd, x, rowBottom - m_nButtonHeight, m_nButtonWidth, m_nButtonHeight, FALSE);
        x += m_nButtonWidth + kSpacing;
    }
    if (m_hCheckBox != nullptr) {
        const int bottom = below ? controlsBottom - kSpacing : rowBottom - m_nButtonHeight - kSpacing;
        ::MoveWindow(m_hCheckBox, client.left + kCheckInset, bottom - kCheckSize, kCheckSize, kCheckSize,
                     FALSE);
        TCHAR label[260] = {};
        ::GetWindowText(m_hCheckLabel, label, 260);
        // Measured from the control's own text, so the label window is just as large as its words
        // and is centred on the check box's height.
        const SIZE sz = MeasureText(CString(label));
        const int labelLeft = client.left + kCheckInset + 6 + kCheckSize;
        ::MoveWindow(m_hCheckLabel, labelLeft, bottom - kCheckSize + (kCheckSize - sz.cy) / 2, sz.cx + 2,
                     sz.cy, FALSE);
    }
}

// Puts the remaining seconds into the caption when everything is disabled, else behind the default
// button's label, as in "OK = 5".
void CPPMessageBoxTemplate::ShowCountDown() {
    if (m_params.nDisabledSeconds > 0 && m_params.bDisableAllCtrls) {
        CString s;
        // The format takes the caption first and the number second, so a replacement text must
        // keep %s before %d.
        s.Format(m_sCountDownFormat.GetString(), m_sCaption.GetString(), m_nCountDown);
        ::SetWindowText(m_hWnd, s.GetString());
        return;
    }
    if (m_nDefaultButton < static_cast<int>(m_buttons.size())) {
        const Button& b = m_buttons[static_cast<size_t>(m_nDefaultButton)];
        CString s;
        s.Format(u"%s = %d", b.sLabel.GetString(), m_nCountDown);
        ::SetWindowText(b.hWnd, s.GetString());
    }
}

// The button's look and the dialog's default id are separate settings: the first draws the frame,
// the second decides what Enter presses.
void CPPMessageBoxTemplate::SetDefaultButtonLook(bool bDefault) {
    if (HWND def = DefaultButton()) {
        ::SendMessage(def, BM_SETSTYLE, bDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        if (bDefault) {
            ::SendMessage(m_hWnd, DM_SETDEFID, static_cast<WPARAM>(::GetDlgCtrlID(def)), 0);
        }
    }
}

// One counter serves both a timeout and a disable period; which of them has run out is decided
// when it reaches zero.
void CPPMessageBoxTemplate::OnTimer() {
    --m_nCountDown;
    if (m_nCountDown > 0) {
        ShowCountDown();
        return;
    }
    ::KillTimer(m_hWnd, kTimerID);
    HWND def = DefaultButton();
    const Button* defButton = m_nDefaultButton < static_cast<int>(m_buttons.size())
                                  ? &m_buttons[static_cast<size_t>(m_nDefaultButton)]
                                  : nullptr;
    // No disable period, so this is the timeout. The default button gets its plain label back and
    // is pressed through WM_COMMAND, the path a real click takes.
    if (m_params.nDisabledSeconds <= 0) {
        if (defButton != nullptr) {
            ::SetWindowText(def, defButton->sLabel.GetString());
            ::SendMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(defButton->nID, BN_CLICKED),
                          reinterpret_cast<LPARAM>(def));
        }
        return;
    }
    // The disable period is over.
    if (m_bEscapeAllowed) {
        // A set that bars Escape keeps its close box grey after the period as well.
        if (HMENU sys = ::GetSystemMenu(m_hWnd, FALSE)) {
            ::EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
        }
    }
    // Either every button was locked and the count stood in the caption, or just the default
    // button was locked and carried the count in its label.
    if (m_params.bDisableAllCtrls) {
        ::SetWindowText(m_hWnd, m_sCaption.GetString());
        for (const Button& b : m_buttons) {
            ::EnableWindow(b.hWnd, TRUE);
        }
    } else if (defButton != nullptr) {
        ::SetWindowText(def, defButton->sLabel.GetString());
    }
    if (def != nullptr) {
        ::EnableWindow(def, TRUE);
        SetDefaultButtonLook(true);
    }
}

// Receives the button ids as well as the IDCANCEL that Escape and the close box produce. Help,
// Report and More leave the box open, and other ids end it.
void CPPMessageBoxTemplate::OnCommand(int nID) {
    if (nID == 0 || nID == kCheckBoxID || nID == kCheckLabelID || m_bEnded) {
        return;
    }
    // IDCANCEL can arrive although the box has no such button, so the right to escape is checked
    // here and not left to the controls.
    if (nID == IDCANCEL && !m_bEscapeAllowed) {
        return;
    }
    if (nID == IDCANCEL) {
        // Escape while Cancel waits out a disable period does nothing either.
        for (const Button& b : m_buttons) {
            if (b.nID == IDCANCEL && !::IsWindowEnabled(b.hWnd)) {
                return;
            }
        }
    }
    switch (nID) {
    case IDHELP: {
        TCHAR path[MAX_PATH] = {};
        ::GetModuleFileName(nullptr, path, MAX_PATH);
        CString help(path);
        const int dot = help.ReverseFind(u'.');
        const int slash = std::max(help.ReverseFind(u'\\'), help.ReverseFind(u'/'));
        // Cuts an extension off the file name only: in C:\a.b\prog the last dot stands before the
        // last slash and belongs to a folder.
        if (dot > slash) {
            help = help.Left(dot);
        }
        help += u".hlp";
        // The help engine here is the desktop's handler for the file; it cannot take a topic.
        ::ShellExecute(m_hWnd, u"open", help.GetString(), nullptr, nullptr, SW_SHOWNORMAL);
        return;
    }
    case IDREPORT:
        // Sent and not posted, so the parent has dealt with the report before the box continues.
        if (m_params.dwReportMsgID != 0 && m_params.hParentWnd != nullptr) {
            ::SendMessage(m_params.hParentWnd, m_params.dwReportMsgID, 0, 0);
        }
        return;
    case IDMOREINFO:
    case IDLESSINFO: {
        m_bExpanded = !m_bExpanded;
        RECT wr{};
        ::GetWindowRect(m_hWnd, &wr);
        // Opening adds the details' height at the bottom and closing takes the same amount off, so
        // the controls above need not move.
        const int delta = m_bExpanded ? m_nMoreInfoHeight : -m_nMoreInfoHeight;
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top + delta,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (const Button& b : m_buttons) {
            // The button keeps this id in both states; just its caption switches.
            if (b.nID == IDMOREINFO) {
                ::SetWindowText(b.hWnd,
                                GetLocalizedButtonText(m_bExpanded ? IDLESSINFO : IDMOREINFO).GetString());
            }
        }
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    default:
        EndBox(nID);
    }
}

// Fills the rectangle if the area has an effect, then draws the separator along its top or bottom
// edge, broken where the caption stands.
void CPPMessageBoxTemplate::DrawArea(HDC hDC, const RECT& rc, const PPMSGBOXAREA_BK& bk, bool bSepAtBottom) {
    if (bk.nEffectBk >= 0) {
        CPPDrawManager dm;
        dm.FillEffect(hDC, bk.nEffectBk, &rc, bk.crStartBk, bk.crMidBk, bk.crEndBk);
    }
    if (bk.nSepType == PPMSGBOX_SEP_NONE) {
        return;
    }
    // The bottom edge is exclusive, so the last row inside the area is one above it.
    const int y = bSepAtBottom ? rc.bottom - 1 : rc.top;
    int left = rc.left + kIconPadding;
    int right = rc.right - kIconPadding;
    const CString text = LoadText(bk.lpszSepText);
    // The stretches of line beside the caption. In an area 300 wide with a centred text of 60, the
    // text starts at 120 and the line runs from 5 to 115 and from 185 to 295.
    std::vector<std::pair<int, int>> pieces;
    if (!text.IsEmpty()) {
        auto old = m_hFont != nullptr ? ::SelectObject(hDC, m_hFont) : nullptr;
        SIZE sz{};
        ::GetTextExtentPoint32(hDC, text.GetString(), text.GetLength(), &sz);
        int tx = left;
        if (bk.nSepAlign == PPMSGBOX_ALIGN_RIGHT) {
            tx = right - sz.cx;
        } else if (bk.nSepAlign == PPMSGBOX_ALIGN_CENTER) {
            tx = (left + right - sz.cx) / 2;
        }
        // Centres the caption on the separator's height.
        RECT tr{tx, y - sz.cy / 2, tx + sz.cx, y - sz.cy / 2 + sz.cy};
        ::SetBkMode(hDC, TRANSPARENT);
        ::SetTextColor(hDC, ::GetSysColor(COLOR_GRAYTEXT));
        ::DrawText(hDC, text.GetString(), text.GetLength(), &tr, DT_SINGLELINE | DT_NOPREFIX);
        if (old != nullptr) {
            ::SelectObject(hDC, old);
        }
        // A stretch of no length is left out when the text reaches that end of the line.
        if (tx - kIconPadding > left) {
            pieces.emplace_back(left, tx - kIconPadding);
        }
        if (tx + sz.cx + kIconPadding < right) {
            pieces.emplace_back(tx + sz.cx + kIconPadding, right);
        }
    } else {
        pieces.emplace_back(left, right);
    }
    CPPDrawManager dm;
    for (const auto& [x1, x2] : pieces) {
        if (bk.nSepType == PPMSGBOX_SEP_ETCHED) {
            // An etched edge is a dark and a light line, so it needs two pixels of height.
            RECT line{x1, y, x2, y + 2};
            ::DrawEdge(hDC, &line, EDGE_ETCHED, BF_TOP);
        } else {
            dm.DrawLine(hDC, x1, y, x2, y,
                        bk.nSepType == PPMSGBOX_SEP_BLACK ? RGB(0, 0, 0) : RGB(255, 255, 255));
        }
    }
}

// Keeps the background as a bitmap and redraws it when the size changes. It includes the details
// part even while that is folded, so pressing More does not make it stale.
void CPPMessageBoxTemplate::PrepareBackground(HDC hDC) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right;
    const int hMain = m_nHeaderHeight + m_nMessageHeight + m_nControlsHeight;
    const int h = hMain + m_nMoreInfoHeight;
    if (m_hBackground != nullptr && m_szBackground.cx == w && m_szBackground.cy == h) {
        return;
    }
    if (m_hBackground != nullptr) {
        ::DeleteObject(m_hBackground);
    }
    // At least one pixel each way, since a bitmap of no size would not serve as a drawing surface.
    m_hBackground = ::CreateCompatibleBitmap(hDC, std::max(w, 1), std::max(h, 1));
    m_szBackground = SIZE{w, h};
    HDC mem = ::CreateCompatibleDC(hDC);
    // The previous bitmap is selected back at the end, because a bitmap can be in just one device
    // context at a time and OnPaint selects this one.
    auto old = ::SelectObject(mem, m_hBackground);
    const RECT all{0, 0, w, h};
    // The whole box is painted first, so the areas' own effects and separators lie on top of it.
    if (m_params.pMsgBoxBk.nEffectBk >= 0) {
        DrawArea(mem, all, m_params.pMsgBoxBk, false);
    } else {
        HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
        ::FillRect(mem, &all, face);
    }
    if (m_nHeaderHeight > 0) {
        // The header's separator runs along its bottom, towards the message, while the strips
        // below have theirs at the top.
        DrawArea(mem, RECT{0, 0, w, m_nHeaderHeight}, m_params.pHeaderBk, true);
    }
    const int controlsTop = m_nHeaderHeight + m_nMessageHeight;
    DrawArea(mem, RECT{0, controlsTop, w, hMain}, m_params.pControlBk, false);
    if (m_nMoreInfoHeight > 0) {
        DrawArea(mem, RECT{0, hMain, w, h}, m_params.pMoreInfoBk, false);
    }
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
}

// Composes the picture in memory and copies it to the window in one go. The texts go onto a second
// bitmap, so the kept background stays without them and can serve the next paint.
void CPPMessageBoxTemplate::OnPaint(HDC hDC, bool bWholeClient) {
    PrepareBackground(hDC);
    const int w = m_szBackground.cx;
    const int h = m_szBackground.cy;
    const int hMain = m_nHeaderHeight + m_nMessageHeight + m_nControlsHeight;
    HDC bg = ::CreateCompatibleDC(hDC);
    auto oldBg = ::SelectObject(bg, m_hBackground);
    HDC mem = ::CreateCompatibleDC(hDC);
    HBITMAP copy = ::CreateCompatibleBitmap(hDC, std::max(w, 1), std::max(h, 1));
    auto oldMem = ::SelectObject(mem, copy);
    ::BitBlt(mem, 0, 0, w, h, bg, 0, 0, SRCCOPY);
    auto oldFont = m_hFont != nullptr ? ::SelectObject(mem, m_hFont) : nullptr;
    auto draw = [&](CPPHtmlDrawer& d, int top, int height) {
        // An area without text or height is absent from the box.
        if (height <= 0) {
            return;
        }
        // Takes off the margins that CreateControls added around the measured text, so the drawer
        // gets the height it asked for.
        const RECT r{kTextMargin, top + kTextMargin, w - kTextMargin, top + height - kTextMargin};
        d.DrawPreparedOutput(mem, &r);
    };
    draw(m_drawHeader, 0, m_nHeaderHeight);
    draw(m_drawMessage, m_nHeaderHeight, m_nMessageHeight);
    if (m_bExpanded) {
        draw(m_drawMoreInfo, hMain, m_nMoreInfoHeight);
    }
    // A repaint requested by a drawer stops above the controls strip, which holds no drawer
    // output.
    const int shown = bWholeClient ? (m_bExpanded ? h : hMain) : m_nHeaderHeight + m_nMessageHeight;
    ::BitBlt(hDC, 0, 0, w, shown, mem, 0, 0, SRCCOPY);
    // The details lie below that strip and are copied separately.
    if (!bWholeClient && m_bExpanded) {
        ::BitBlt(hDC, 0, hMain, w, m_nMoreInfoHeight, mem, 0, hMain, SRCCOPY);
    }
    if (oldFont != nullptr) {
        ::SelectObject(mem, oldFont);
    }
    ::SelectObject(mem, oldMem);
    ::DeleteObject(copy);
    ::DeleteDC(mem);
    ::SelectObject(bg, oldBg);
    ::DeleteDC(bg);
}

// Works on a copy, so the caller's block stays as it was; null means default parameters
// throughout.
int PPMessageBoxIndirect(const PPMSGBOXPARAMS* pMsgBox) {
    PPMSGBOXPARAMS params = pMsgBox != nullptr ? *pMsgBox : PPMSGBOXPARAMS{};
    if (params.hParentWnd == nullptr) {
        if (HWND active = ::GetActiveWindow()) {
            // Takes the window's last active pop-up, so that a box raised while a dialog is open
            // belongs to that dialog.
            params.hParentWnd = ::GetLastActivePopup(active);
        }
    }
    // The icon bits of the style also choose the system sound.
    if ((params.dwStyle & MB_NOSOUND) == 0) {
        ::MessageBeep(params.dwStyle & MB_ICONMASK);
    }
    CPPMessageBoxTemplate box(params);
    return box.Display();
}

int PPMessageBox(HWND hwnd, LPCTSTR lpszMessage, LPCTSTR lpszCaption, DWORD dwStyle,
                 const PPMSGBOXPARAMS* pMsgBox) {
    // The arguments overwrite their fields in the copy, and the block supplies the rest, such as
    // custom buttons or a timeout. The style is replaced as a whole, so flags set just in the
    // block's dwStyle have no effect.
    PPMSGBOXPARAMS params = pMsgBox != nullptr ? *pMsgBox : PPMSGBOXPARAMS{};
    params.lpszCaption = lpszCaption;
    params.lpszText = lpszMessage;
    params.dwStyle = dwStyle;
    params.hParentWnd = hwnd;
    return PPMessageBoxIndirect(&params);
}
