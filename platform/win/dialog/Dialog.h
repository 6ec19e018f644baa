#pragma once
// The dialog manager: dialog templates (C++ tables registered as RT_DIALOG resources, or built in
// memory), the dialog class "#32770" with DefDlgProc, modeless and modal creation, the modal loop
// with idle callbacks (reused by the framework's RunModalLoop), IsDialogMessage with WM_GETDLGCODE,
// tab and group navigation, default and cancel buttons, mnemonics, embedded dialogs (DS_CONTROL,
// WS_EX_CONTROLPARENT) and dialog units.

#include <cstddef>
#include <functional>

#include "platform/base/res/Resource.h"
#include "platform/win/Handles.h"
#include "platform/win/window/Window.h"

struct MSG;
typedef MSG* LPMSG;

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles
constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SYSMODAL = 0x0002;
constexpr DWORD DS_LOCALEDIT = 0x0020;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_SETFOREGROUND = 0x0200;
constexpr DWORD DS_3DLOOK = 0x0004;
constexpr DWORD DS_FIXEDSYS = 0x0008;
constexpr DWORD DS_NOFAILCREATE = 0x0010;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD DS_CENTERMOUSE = 0x1000;
constexpr DWORD DS_CONTEXTHELP = 0x2000;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// Dialog command ids
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDCLOSE = 8;
constexpr int IDHELP = 9;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Dialog messages
constexpr UINT DM_GETDEFID = 0x0400; // WM_USER
constexpr UINT DM_SETDEFID = 0x0401;
constexpr UINT DM_REPOSITION = 0x0402;
constexpr WORD DC_HASDEFID = 0x534B; // HIWORD of DM_GETDEFID's answer when there is a default id

// WM_GETDLGCODE answers
constexpr UINT DLGC_WANTARROWS = 0x0001;
constexpr UINT DLGC_WANTTAB = 0x0002;
constexpr UINT DLGC_WANTALLKEYS = 0x0004;
constexpr UINT DLGC_WANTMESSAGE = 0x0004;
constexpr UINT DLGC_HASSETSEL = 0x0008;
constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr UINT DLGC_RADIOBUTTON = 0x0040;
constexpr UINT DLGC_WANTCHARS = 0x0080;
constexpr UINT DLGC_STATIC = 0x0100;
constexpr UINT DLGC_BUTTON = 0x2000;

// The dialog's window longs (the dialog class's extra bytes).
constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = DWLP_MSGRESULT + static_cast<int>(sizeof(LRESULT));
constexpr int DWLP_USER = DWLP_DLGPROC + static_cast<int>(sizeof(DLGPROC));
constexpr int DWL_MSGRESULT = DWLP_MSGRESULT;
constexpr int DWL_DLGPROC = DWLP_DLGPROC;
constexpr int DWL_USER = DWLP_USER;
// Extra bytes a class of dialog windows of its own (one that calls DefDlgProc) must reserve.
constexpr int DLGWINDOWEXTRA = 30;

// WM_ENTERIDLE's wParam from a dialog's modal loop; the window is in lParam.
constexpr WPARAM MSGF_DIALOGBOX = 0;

// The name of the dialog class.
#define WC_DIALOG (u"#32770")

// A control of a dialog template. Its rectangle is in dialog units; WS_CHILD is implied. The class is
// any registered class name or one of the predefined atoms 0x0080 "BUTTON", 0x0081 "EDIT",
// 0x0082 "STATIC", 0x0083 "LISTBOX", 0x0084 "SCROLLBAR", 0x0085 "COMBOBOX" (MAKEINTATOM).
struct DLGITEMTEMPLATE {
    LPCTSTR className;
    LPCTSTR text; // null (or an id, which the layer does not load) for none
    WORD id;
    DWORD style;
    DWORD exStyle;
    short x;
    short y;
    short cx;
    short cy;
    const void* createParams = nullptr; // lpParam of the control's CreateWindowEx
};
typedef DLGITEMTEMPLATE* LPDLGITEMTEMPLATE;

// A dialog template: the table form that resources hold and that CreateDialogIndirectParam takes.
// Position and size are in dialog units of the dialog's font (the font named here, else the system
// font). A null class means the dialog class; a null caption an empty one.
struct DLGTEMPLATE {
    DWORD style;
    DWORD exStyle;
    short x;
    short y;
    short cx;
    short cy;
    LPCTSTR caption = nullptr;
    LPCTSTR fontName = nullptr; // with DS_SETFONT or alone: the dialog's font
    WORD pointSize = 8;
    const DLGITEMTEMPLATE* items = nullptr;
    size_t itemCount = 0;
    LPCTSTR className = nullptr;
    WORD fontWeight = 0; // FW_NORMAL when 0
    BOOL fontItalic = FALSE;
};
typedef DLGTEMPLATE* LPDLGTEMPLATE;
typedef const DLGTEMPLATE* LPCDLGTEMPLATE;

// Creation. The dialog is made from the template (hidden), then each control in template order
// (each one at the bottom of the z-order, so the tab order is the template's) gets WM_SETFONT with
// the dialog's font, then the dialog gets WM_INITDIALOG (wParam the first tab stop, lParam the init
// parameter) after its first WM_SIZE. Unless WM_INITDIALOG answered FALSE the focus goes to the
// first tab stop (at once when the dialog's window is active, else on its activation). A template
// with WS_VISIBLE is then shown. A null procedure is allowed (DefDlgProc alone answers).
HWND CreateDialogParam(HINSTANCE hInstance, LPCTSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam);
HWND CreateDialogIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
inline HWND CreateDialog(HINSTANCE hInstance, LPCTSTR lpName, HWND hWndParent, DLGPROC lpDialogFunc) {
    return CreateDialogParam(hInstance, lpName, hWndParent, lpDialogFunc, 0);
}
inline HWND CreateDialogIndirect(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                                 DLGPROC lpDialogFunc) {
    return CreateDialogIndirectParam(hInstance, lpTemplate, hWndParent, lpDialogFunc, 0);
}

// Modal: the owner (the top-level window of hWndParent) is disabled while the dialog runs and enabled
// again before the dialog goes; the loop sends WM_ENTERIDLE (MSGF_DIALOGBOX) to the owner when idle
// unless DS_NOIDLEMSG. EndDialog from WM_INITDIALOG ends it before it is shown. Returns EndDialog's
// result, -1 when the dialog could not be created. In test mode the loop runs the next kModalDialog
// script when it first becomes idle (platform/win/test/ModalScript.h).
INT_PTR DialogBoxParam(HINSTANCE hInstance, LPCTSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam);
INT_PTR DialogBoxIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
inline INT_PTR DialogBox(HINSTANCE hInstance, LPCTSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc) {
    return DialogBoxParam(hInstance, lpTemplate, hWndParent, lpDialogFunc, 0);
}
inline INT_PTR DialogBoxIndirect(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                                 DLGPROC lpDialogFunc) {
    return DialogBoxIndirectParam(hInstance, lpTemplate, hWndParent, lpDialogFunc, 0);
}
// Marks the dialog ended with the result and hides it; a modal loop of it returns. A modeless dialog
// stays (its owner destroys it).
BOOL EndDialog(HWND hDlg, INT_PTR nResult);

// The dialog class's procedure: calls the DWLP_DLGPROC procedure first and does the default work for
// what it leaves (FALSE): focus saved on deactivation and restored on activation, DM_GETDEFID,
// DM_SETDEFID (BM_SETSTYLE on the old and new buttons), WM_NEXTDLGCTL, WM_CLOSE as IDCANCEL,
// WM_SETFONT/WM_GETFONT. For a handled message the answer is DWLP_MSGRESULT, except for the messages
// whose answer is the procedure's own (WM_INITDIALOG, WM_CTLCOLOR*, WM_COMPAREITEM, WM_VKEYTOITEM,
// WM_CHARTOITEM, WM_QUERYDRAGICON).
LRESULT DefDlgProc(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

// Handles the keyboard interface of the dialog (and of the embedded dialogs in it) for a message of
// the dialog or one of its descendants: Tab, arrows, Enter, Escape, mnemonics, each unless the focus
// control's WM_GETDLGCODE wants the key. Every other message of the dialog's windows is translated
// and dispatched here. FALSE for a message of another window.
BOOL IsDialogMessage(HWND hDlg, LPMSG lpMsg);

// Tab stops and groups in the order of the z-order, through embedded dialogs, skipping hidden and
// disabled controls; both wrap around. A null control starts from the first (or the last).
HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

BOOL SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCTSTR lpString);
UINT GetDlgItemText(HWND hDlg, int nIDDlgItem, LPTSTR lpString, int cchMax);
BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// Leading and trailing blanks are allowed; anything else not a number, or a value out of range,
// gives 0 with *lpTranslated FALSE.
UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
LRESULT SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
// BM_SETCHECK / BM_GETCHECK to the control.
BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Checks nIDCheckButton and unchecks the other ids of the range.
BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

// Dialog units to pixels with the dialog's font: x * base width / 4, y * base height / 8, where the
// base width is the average width of the 52 letters A-Z a-z and the base height the font's height.
BOOL MapDialogRect(HWND hDlg, LPRECT lpRect);
// The base units of the system font: MAKELONG(width, height).
LONG GetDialogBaseUnits();

namespace platform {

// Base units of a font by the same formula (the system font for a null font).
SIZE DialogBaseUnitsOfFont(HFONT font);

// One modal loop for a window, as DialogBox runs it and as the framework's RunModalLoop reuses it.
// While the queue is empty it sends WM_ENTERIDLE to the idle window (unless null) and calls onIdle
// with a count that starts at 0 and restarts after each message, until onIdle answers false; then,
// once per loop, it runs the test script of `kind` (in test mode), else waits. The loop ends when
// keepRunning answers false.
struct ModalLoop {
    HWND hwnd = nullptr;
    HWND idleNotify = nullptr;  // WM_ENTERIDLE (MSGF_DIALOGBOX, hwnd) goes here; null for none
    const char* kind = nullptr; // the script kind; kModalDialog when null
    std::function<bool()> keepRunning;
    std::function<bool(LONG idleCount)> onIdle; // more idle work wanted; may be empty
    std::function<void()> showOnIdle;           // called once, the first time the loop is idle
    std::function<void(MSG&)> dispatch;         // how a message is handled; TranslateAndDispatch when empty
    // What the script is told (a message box's text, caption and MB_* flags), and what its responder
    // returned once it has run.
    LPCTSTR scriptText = nullptr;
    LPCTSTR scriptCaption = nullptr;
    UINT scriptFlags = 0;
    void* scriptDetails = nullptr; // ModalContext::details
    std::function<void(INT_PTR)> onScripted;
};
enum class ModalLoopEnd {
    Ended,      // keepRunning answered false
    Quit,       // WM_QUIT arrived; it was posted again for the outer loop
    Unscripted, // test mode without a script (reported): the caller ends the loop as cancelled
    Stuck,      // test mode: still running after its script and idle (reported)
};
ModalLoopEnd RunModalLoop(const ModalLoop& loop);
// Runs a dialog the layer made for itself (message boxes, pickers) modally over its owner: the owner
// is disabled while it runs, the dialog's keys go through IsDialogMessage, and afterwards the dialog
// is destroyed and the owner and the window that had the focus get them back. The caller sets the
// loop's kind, keepRunning and script fields; hwnd, idleNotify and dispatch are set here.
ModalLoopEnd RunOwnedDialog(HWND hDlg, HWND hOwner, HWND hFocusBefore, HWND hFirstFocus, ModalLoop loop);

// Registers a static dialog template as RT_DIALOG resource id (or name) when constructed:
//   static const DLGITEMTEMPLATE kItems[] = {{u"BUTTON", u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0,
//                                             7, 7, 50, 14}};
//   static const DLGTEMPLATE kAbout{.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION, .exStyle = 0, .x = 0,
//                                   .y = 0, .cx = 200, .cy = 100, .caption = u"About",
//                                   .fontName = u"MS Shell Dlg", .items = kItems, .itemCount = 1};
//   static platform::DialogRegistration s_about(u"tandor2", platform::ResourceModuleKind::Program, 100,
//                                               kAbout);
enum class ResourceModuleKind;
class DialogRegistration {
public:
    DialogRegistration(const char16_t* module, ResourceModuleKind kind, WORD id, const DLGTEMPLATE& dialog);
    DialogRegistration(const char16_t* module, ResourceModuleKind kind, const char16_t* name,
                       const DLGTEMPLATE& dialog);
};

// The template of an RT_DIALOG resource (null when there is none or its data is not a template).
const DLGTEMPLATE* FindDialogTemplate(HINSTANCE hInstance, LPCTSTR lpTemplateName);

} // namespace platform
