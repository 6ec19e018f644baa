/*
 * Carries a test from a template to recorded results. Tmpl supplies the template, Open creates the
 * dialog and hooks IsDialogMessage into the pump, and the key helpers feed input and run the pump
 * until it is idle. The static window procedures reach the running fixture through s_self, writing
 * control messages to recs and dialog messages to dlgRecs. SetUp has to register the window
 * classes before a template naming them is used.
 */
#pragma once
// Small stand-ins for the standard controls (a push/radio/check button, an edit, a label) that answer
// WM_GETDLGCODE and the button messages as the real ones do, a recording dialog procedure, and a
// fixture that routes the pump through IsDialogMessage.

#include <functional>
#include <optional>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace dlgtest {

constexpr UINT BM_GETCHECK_ = 0x00F0;
constexpr UINT BM_SETCHECK_ = 0x00F1;
constexpr UINT BM_SETSTYLE_ = 0x00F4;
constexpr UINT BM_CLICK_ = 0x00F5;
constexpr UINT EM_SETSEL_ = 0x00B1;
constexpr DWORD BS_PUSH = 0x0;
constexpr DWORD BS_DEFPUSH = 0x1;
constexpr DWORD BS_CHECK = 0x3;
constexpr DWORD BS_RADIO = 0x9; // auto radio
constexpr DWORD ES_WANTRET = 0x1000;
constexpr DWORD SS_NOPFX = 0x0080;

inline constexpr const char16_t* kButton = u"TestDlgButton";
inline constexpr const char16_t* kEdit = u"TestDlgEdit";
inline constexpr const char16_t* kLabel = u"TestDlgLabel";

// Raw copies of the message arguments. An lParam that pointed to data may be stale once the test
// reads it, so compare it and do not follow it.
struct Rec {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// A dialog template with its items kept together.
struct Tmpl {
    std::vector<DLGITEMTEMPLATE> items;
    DLGTEMPLATE dlg{};

    // The default font has base units of 7 x 13, so the 200 x 120 units come to a client area of
    // 350 x 195 pixels.
    explicit Tmpl(DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, DWORD exStyle = 0) {
        dlg.style = style;
        dlg.exStyle = exStyle;
        dlg.x = 10;
        dlg.y = 10;
        dlg.cx = 200;
        dlg.cy = 120;
        dlg.caption = u"Test";
        dlg.fontName = u"MS Shell Dlg";
        dlg.pointSize = 8;
    }
    // Each item is visible and, unless y is given, lies on the same spot. That does no harm to
    // keyboard tests, as navigation follows item order and not position. Returning the object
    // allows chained calls.
    Tmpl& Add(const char16_t* cls, const char16_t* text, WORD id, DWORD style, short y = 0) {
        items.push_back(DLGITEMTEMPLATE{cls, text, id, style | WS_VISIBLE, 0, 7, y, 50, 12});
        return *this;
    }
    // Pointer and count are refreshed at each call because a push_back may move the vector's
    // storage. The result points into this object, so use it before adding items and while the
    // Tmpl lives.
    const DLGTEMPLATE* Get() {
        dlg.items = items.data();
        dlg.itemCount = items.size();
        return &dlg;
    }
};

class DialogTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        // Set before the classes exist, so the procedures can record from their first message on.
        s_self = this;
        RegisterCtl(kButton, &ButtonProc);
        RegisterCtl(kEdit, &EditProc);
        RegisterCtl(kLabel, &LabelProc);
    }

    void TearDown() override {
        // Cleared before the base class tears down, so messages sent during that step are no
        // longer recorded.
        s_self = nullptr;
        s_pumpDialog = nullptr;
        WinTest::TearDown();
    }

    static void RegisterCtl(const char16_t* name, WNDPROC proc) {
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        // A fatal failure leaves only this helper, so SetUp goes on to the next class.
        ASSERT_NE(RegisterClassEx(&wc), 0);
    }

    static void Record(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (s_self != nullptr) {
            s_self->recs.push_back({h, m, w, l});
        }
    }

    static LRESULT ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        Record(h, m, w, l);
        // The kind of button sits in the low four bits. It is read afresh for each message because
        // BM_SETSTYLE_ can change it.
        const DWORD type = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & 0xF;
        switch (m) {
        case WM_GETDLGCODE:
            if (type == BS_DEFPUSH) {
                return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
            }
            if (type == BS_PUSH) {
                return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
            }
            return type == BS_RADIO ? DLGC_BUTTON | DLGC_RADIOBUTTON : DLGC_BUTTON;
        case BM_SETSTYLE_: {
            const DWORD s = static_cast<DWORD>(GetWindowLong(h, GWL_STYLE));
            // Replaces the low four bits and keeps the rest: 0x50010001 with w = 0 becomes
            // 0x50010000, a plain push button that is still a visible tab stop.
            SetWindowLong(h, GWL_STYLE, static_cast<LONG>((s & ~0xFu) | (static_cast<DWORD>(w) & 0xF)));
            return 0;
        }
        case BM_SETCHECK_:
            // User data starts at zero, so a new button reads as unchecked.
            SetWindowLongPtr(h, GWLP_USERDATA, static_cast<LONG_PTR>(w));
            return 0;
        case BM_GETCHECK_:
            return GetWindowLongPtr(h, GWLP_USERDATA);
        case BM_CLICK_:
            // The mark is set before the command goes out, so a dialog procedure that asks during
            // WM_COMMAND already sees it. Check boxes send the command without changing their
            // mark.
            if (type == BS_RADIO) {
                SetWindowLongPtr(h, GWLP_USERDATA, 1);
            }
            SendMessage(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), 0),
                        reinterpret_cast<LPARAM>(h));
            return 0;
        default:
            return DefWindowProc(h, m, w, l);
        }
    }

    // The WM_GETDLGCODE answer steers the dialog: characters and arrows stay with the edit, and
    // DLGC_HASSETSEL asks for the text to be selected when Tab arrives. ES_WANTRET adds all keys,
    // Enter included.
    static LRESULT EditProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        Record(h, m, w, l);
        if (m == WM_GETDLGCODE) {
            UINT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
            if (static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & ES_WANTRET) {
                code |= DLGC_WANTALLKEYS;
            }
            return code;
        }
        return DefWindowProc(h, m, w, l);
    }

    // DLGC_STATIC marks a control whose mnemonic passes to the one after it.
    static LRESULT LabelProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        Record(h, m, w, l);
        return m == WM_GETDLGCODE ? DLGC_STATIC : DefWindowProc(h, m, w, l);
    }

    // Records every message; a handler may answer (TRUE/FALSE as a dialog procedure does).
    static INT_PTR CALLBACK DlgProc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (s_self == nullptr) {
            return FALSE;
        }
        // Logged before the handler runs, so messages it answers are in the log too. An empty
        // optional means no answer and falls through to FALSE.
        s_self->dlgRecs.push_back({h, m, w, l});
        if (s_self->dlgHandler) {
            if (auto r = s_self->dlgHandler(h, m, w, l)) {
                return *r;
            }
        }
        return FALSE;
    }

    // The pump goes through IsDialogMessage of this dialog, as a modeless dialog's program does.
    static void PumpThrough(HWND dlg) {
        s_pumpDialog = dlg;
        platform::SetPumpFilter([](MSG* msg) { return IsDialogMessage(s_pumpDialog, msg) != FALSE; });
    }

    // A visible modeless dialog, active, with the pump going through IsDialogMessage.
    HWND Open(Tmpl& t) {
        t.dlg.style |= WS_VISIBLE;
        HWND dlg = CreateDialogIndirectParam(nullptr, t.Get(), nullptr, &DlgProc, 0);
        EXPECT_NE(dlg, nullptr);
        PumpThrough(dlg);
        platform::test::RunUntilIdle();
        return dlg;
    }

    // The text is what the key types; leave it null for keys such as Tab. The pump has run dry on
    // return, so results can be read right away.
    void Press(int vk, const char16_t* text = nullptr) {
        platform::test::PressKey(vk, text);
        platform::test::RunUntilIdle();
    }

    // Shift goes down before Tab and is released afterwards; left down, it would turn later Tabs
    // backward as well.
    void ShiftTab() {
        platform::test::KeyDown(VK_SHIFT);
        platform::test::PressKey(VK_TAB);
        platform::test::KeyUp(VK_SHIFT);
        platform::test::RunUntilIdle();
    }

    // Expects a capital A to Z, which doubles as the virtual-key code. The typed text is its
    // lower-case form: 'N' gives "n".
    void AltKey(char16_t letter) {
        platform::test::KeyDown(VK_MENU);
        const char16_t text[2] = {static_cast<char16_t>(letter - u'A' + u'a'), 0};
        platform::test::PressKey(letter, text);
        platform::test::KeyUp(VK_MENU);
        platform::test::RunUntilIdle();
    }

    // The WM_COMMAND ids the dialog procedure got.
    std::vector<int> Commands() const {
        std::vector<int> out;
        for (const Rec& r : dlgRecs) {
            if (r.msg == WM_COMMAND) {
                out.push_back(LOWORD(r.wParam));
            }
        }
        return out;
    }

    std::vector<Rec> recs;    // messages of the stand-in controls
    std::vector<Rec> dlgRecs; // messages of the dialog procedure
    std::function<std::optional<INT_PTR>(HWND, UINT, WPARAM, LPARAM)> dlgHandler;

    // Static because window procedures are plain functions without an object; it points to the one
    // fixture that is running.
    static inline DialogTest* s_self = nullptr;
    static inline HWND s_pumpDialog = nullptr;
};

} // namespace dlgtest
