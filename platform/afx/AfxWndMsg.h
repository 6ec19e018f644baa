/*
 * Builds message-map rows for window messages as static table data, with one small function per
 * row. When a lookup such as CCmdTarget::FindMessageEntry picks a row, its function receives the
 * target and an AFX_MSGCALL, casts the target to the class that declares the map, unpacks wParam
 * and lParam and calls the handler. What the handler returns goes back through c_.result in one of
 * four ways, chosen per message. The rows must stand between BEGIN_MESSAGE_MAP and
 * END_MESSAGE_MAP, which supply ThisClass and the terminating row.
 */
#pragma once
// The ON_WM_* entries of message maps: each cracks its message and calls the handler of the fixed
// name (OnCreate, OnSize, ...) with MFC's signature; the _REFLECT ones are the child's handlers of a
// notification its parent reflected back (CtlColor, DrawItem, MeasureItem, HScroll, VScroll).
// Included by CWnd.h.

namespace afx_detail {
// Declared here so that the menu entries can turn an HMENU into a CMenu* while CMenu itself is
// still an incomplete type.
CMenu* MenuFromHandle(HMENU hMenu);
} // namespace afx_detail

// The captureless lambda is written inside ThisClass's own GetThisMessageMap, so it may call
// private and protected handlers; the unary plus turns it into the plain pointer AFX_PTHUNK needs.
// Code and id range are 0, so the row matches a search made with code 0 and id 0. The call is
// pasted after p_-> and may itself use p_ and c_; its commas do not split the macro arguments
// because they sit inside parentheses. TRUE is returned whatever the handler did, so a handler
// that wants base-class behaviour has to call it itself.
#define AFX_WM_ENTRY(message, call, result)                                                                  \
    {(message), 0, 0, 0, nullptr, +[](CCmdTarget* t_, AFX_MSGCALL& c_) -> BOOL {                             \
         ThisClass* p_ = afx_detail::Down<ThisClass>(t_);                                                    \
         (void)p_;                                                                                           \
         result(call);                                                                                       \
         return TRUE;                                                                                        \
     }},
// Leaves c_.result as the caller set it, which is 0 in a fresh AFX_MSGCALL; this suits handlers
// that return void.
#define AFX_RESULT_NONE(x) (p_->x)
// For handlers returning a number or BOOL. The cast keeps the sign, so an int of -1 arrives as an
// LRESULT of -1; a void or pointer return does not compile here.
#define AFX_RESULT_VALUE(x) (c_.result = static_cast<LRESULT>(p_->x))
// For handlers returning a handle such as HBRUSH: static_cast cannot turn a pointer into an
// integer, so the bits are reinterpreted.
#define AFX_RESULT_POINTER(x) (c_.result = reinterpret_cast<LRESULT>(p_->x))
// For void handlers of messages whose sender expects TRUE once they are processed. The comma
// operator runs the handler first, then sets the result.
#define AFX_RESULT_TRUE(x) ((p_->x), c_.result = TRUE)

// The result decides whether the window survives: 0 lets creation go on, -1 makes the system
// destroy the window and CreateWindowEx return null.
#define ON_WM_CREATE()                                                                                       \
    AFX_WM_ENTRY(WM_CREATE, OnCreate(reinterpret_cast<LPCREATESTRUCT>(c_.lParam)), AFX_RESULT_VALUE)
// Here success is the opposite of OnCreate's: TRUE goes on, and FALSE makes CreateWindowEx return
// null.
#define ON_WM_NCCREATE()                                                                                     \
    AFX_WM_ENTRY(WM_NCCREATE, OnNcCreate(reinterpret_cast<LPCREATESTRUCT>(c_.lParam)), AFX_RESULT_VALUE)
#define ON_WM_DESTROY() AFX_WM_ENTRY(WM_DESTROY, OnDestroy(), AFX_RESULT_NONE)
// The last message a window normally gets, after its children are gone; the handle must not be
// kept in use beyond it.
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(WM_NCDESTROY, OnNcDestroy(), AFX_RESULT_NONE)
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, OnClose(), AFX_RESULT_NONE)
// The new client width is in the low word and the height in the high word: lParam 0x01E00280 gives
// OnSize 640 and 480. wParam says why, such as SIZE_MINIMIZED.
#define ON_WM_SIZE()                                                                                         \
    AFX_WM_ENTRY(WM_SIZE,                                                                                    \
                 OnSize(static_cast<UINT>(c_.wParam), static_cast<short>(LOWORD(c_.lParam)),                 \
                        static_cast<short>(HIWORD(c_.lParam))),                                              \
                 AFX_RESULT_NONE)
// The casts to short bring back negative positions, as on a monitor left of the primary one: x =
// -8 travels as 0xFFF8, which LOWORD alone would read as 65528.
#define ON_WM_MOVE()                                                                                         \
    AFX_WM_ENTRY(WM_MOVE,                                                                                    \
                 OnMove(static_cast<short>(LOWORD(c_.lParam)), static_cast<short>(HIWORD(c_.lParam))),       \
                 AFX_RESULT_NONE)
// The handler changes the drag rectangle in place through the pointer, and TRUE tells the system
// that the message was processed.
#define ON_WM_SIZING()                                                                                       \
    AFX_WM_ENTRY(WM_SIZING, OnSizing(static_cast<UINT>(c_.wParam), reinterpret_cast<LPRECT>(c_.lParam)),     \
                 AFX_RESULT_TRUE)
// The id keeps its full pointer width, since UINT_PTR is wider than UINT in a 64-bit process.
#define ON_WM_TIMER() AFX_WM_ENTRY(WM_TIMER, OnTimer(static_cast<UINT_PTR>(c_.wParam)), AFX_RESULT_NONE)
#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, OnPaint(), AFX_RESULT_NONE)
#define ON_WM_NCPAINT() AFX_WM_ENTRY(WM_NCPAINT, OnNcPaint(), AFX_RESULT_NONE)
// The result matters: nonzero says the background is erased, while zero leaves it marked, so that
// BeginPaint reports fErase as set.
#define ON_WM_ERASEBKGND()                                                                                   \
    AFX_WM_ENTRY(WM_ERASEBKGND, OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam))),             \
                 AFX_RESULT_VALUE)
// The second argument is 0 when ShowWindow caused the message; otherwise it is a reason code such
// as SW_PARENTCLOSING.
#define ON_WM_SHOWWINDOW()                                                                                   \
    AFX_WM_ENTRY(WM_SHOWWINDOW, OnShowWindow(static_cast<BOOL>(c_.wParam), static_cast<UINT>(c_.lParam)),    \
                 AFX_RESULT_NONE)
// wParam carries two values, the activation state low and the minimized flag high, and the handler
// takes the other window between them. That window is the one losing activation when this one
// gains it, and the reverse otherwise.
#define ON_WM_ACTIVATE()                                                                                     \
    AFX_WM_ENTRY(WM_ACTIVATE,                                                                                \
                 OnActivate(LOWORD(c_.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)),          \
                            HIWORD(c_.wParam)),                                                              \
                 AFX_RESULT_NONE)
// When wParam is FALSE the result is a vote: FALSE refuses to let the title bar turn inactive.
// When it is TRUE the system ignores the result.
#define ON_WM_NCACTIVATE()                                                                                   \
    AFX_WM_ENTRY(WM_NCACTIVATE, OnNcActivate(static_cast<BOOL>(c_.wParam)), AFX_RESULT_VALUE)
// wParam names the window that lost the focus, and its handle can be null.
#define ON_WM_SETFOCUS()                                                                                     \
    AFX_WM_ENTRY(WM_SETFOCUS, OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam))),               \
                 AFX_RESULT_NONE)
// The mirror of WM_SETFOCUS: wParam names the window that is receiving the focus, or is null.
#define ON_WM_KILLFOCUS()                                                                                    \
    AFX_WM_ENTRY(WM_KILLFOCUS, OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam))),             \
                 AFX_RESULT_NONE)
// The argument is FALSE when the shutdown was called off after WM_QUERYENDSESSION, so final
// cleanup belongs under TRUE.
#define ON_WM_ENDSESSION()                                                                                   \
    AFX_WM_ENTRY(WM_ENDSESSION, OnEndSession(static_cast<BOOL>(c_.wParam)), AFX_RESULT_NONE)
#define ON_WM_ENABLE() AFX_WM_ENTRY(WM_ENABLE, OnEnable(static_cast<BOOL>(c_.wParam)), AFX_RESULT_NONE)
// The entry does not release the drop handle, so the handler has to call DragFinish once it has
// read the file names.
#define ON_WM_DROPFILES()                                                                                    \
    AFX_WM_ENTRY(WM_DROPFILES, OnDropFiles(reinterpret_cast<HDROP>(c_.wParam)), AFX_RESULT_NONE)
// lParam holds the keyboard layout handle; the handler sees its low 32 bits.
#define ON_WM_INPUTLANGCHANGE()                                                                              \
    AFX_WM_ENTRY(WM_INPUTLANGCHANGE,                                                                         \
                 OnInputLangChange(static_cast<UINT>(c_.wParam), static_cast<UINT>(c_.lParam)),              \
                 AFX_RESULT_NONE)
// The low word is the position of the item that opens the menu and the high word is nonzero for
// the window menu. It comes before the menu is shown, which leaves time to update its items.
#define ON_WM_INITMENUPOPUP()                                                                                \
    AFX_WM_ENTRY(WM_INITMENUPOPUP,                                                                           \
                 OnInitMenuPopup(afx_detail::MenuFromHandle(reinterpret_cast<HMENU>(c_.wParam)),             \
                                 LOWORD(c_.lParam), HIWORD(c_.lParam)),                                      \
                 AFX_RESULT_NONE)
// The menu is passed as a raw HMENU, unlike in the two neighbouring menu entries. The first
// argument is a command id, or a position when the flags contain MF_POPUP; flags of 0xFFFF with a
// null menu mean that the menu was closed.
#define ON_WM_MENUSELECT()                                                                                   \
    AFX_WM_ENTRY(WM_MENUSELECT,                                                                              \
                 OnMenuSelect(LOWORD(c_.wParam), HIWORD(c_.wParam), reinterpret_cast<HMENU>(c_.lParam)),     \
                 AFX_RESULT_NONE)
// The result packs two answers: an MNC_ action in the high word and, for MNC_EXECUTE or
// MNC_SELECT, the item's position in the low word.
#define ON_WM_MENUCHAR()                                                                                     \
    AFX_WM_ENTRY(WM_MENUCHAR,                                                                                \
                 OnMenuChar(LOWORD(c_.wParam), HIWORD(c_.wParam),                                            \
                            afx_detail::MenuFromHandle(reinterpret_cast<HMENU>(c_.lParam))),                 \
                 AFX_RESULT_VALUE)
// The handler answers by writing itemWidth and itemHeight into the structure. The id is 0 when the
// item belongs to a menu rather than a control.
#define ON_WM_MEASUREITEM()                                                                                  \
    AFX_WM_ENTRY(                                                                                            \
        WM_MEASUREITEM,                                                                                      \
        OnMeasureItem(static_cast<int>(c_.wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(c_.lParam)),        \
        AFX_RESULT_TRUE)
// As with WM_MEASUREITEM, an id of 0 means a menu item. The structure supplies the device context,
// the rectangle and the item's state.
#define ON_WM_DRAWITEM()                                                                                     \
    AFX_WM_ENTRY(WM_DRAWITEM,                                                                                \
                 OnDrawItem(static_cast<int>(c_.wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(c_.lParam)),     \
                 AFX_RESULT_TRUE)
// The position is meaningful for SB_THUMBPOSITION and SB_THUMBTRACK and has 16 bits: 70000 arrives
// as 4464, so long ranges need GetScrollInfo. lParam is null when the window's own scroll bar sent
// the message.
#define ON_WM_VSCROLL()                                                                                      \
    AFX_WM_ENTRY(                                                                                            \
        WM_VSCROLL,                                                                                          \
        OnVScroll(LOWORD(c_.wParam), HIWORD(c_.wParam),                                                      \
                  reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)))),       \
        AFX_RESULT_NONE)
// Cracked just like WM_VSCROLL, with the same 16-bit limit on the position.
#define ON_WM_HSCROLL()                                                                                      \
    AFX_WM_ENTRY(                                                                                            \
        WM_HSCROLL,                                                                                          \
        OnHScroll(LOWORD(c_.wParam), HIWORD(c_.wParam),                                                      \
                  reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)))),       \
        AFX_RESULT_NONE)
// The wheel delta is signed and counts in steps of 120: one notch towards the user is -120, sent
// as 0xFF88, and the cast to short restores it from 65416. The point is in screen coordinates,
// unlike that of the button messages.
#define ON_WM_MOUSEWHEEL()                                                                                   \
    AFX_WM_ENTRY(WM_MOUSEWHEEL,                                                                              \
                 OnMouseWheel(LOWORD(c_.wParam), static_cast<short>(HIWORD(c_.wParam)), CPoint(c_.lParam)),  \
                 AFX_RESULT_VALUE)
// wParam can name a child of the receiving window. The point is in screen coordinates and is (-1,
// -1) when the menu was asked for from the keyboard.
#define ON_WM_CONTEXTMENU()                                                                                  \
    AFX_WM_ENTRY(WM_CONTEXTMENU,                                                                             \
                 OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam)), CPoint(c_.lParam)),      \
                 AFX_RESULT_NONE)
// The first argument holds MK_ bits for the buttons and modifier keys held down; the point is in
// client coordinates.
#define ON_WM_MOUSEMOVE()                                                                                    \
    AFX_WM_ENTRY(WM_MOUSEMOVE, OnMouseMove(static_cast<UINT>(c_.wParam), CPoint(c_.lParam)), AFX_RESULT_NONE)
// Code that captures the mouse here also has to cope with losing the capture before the button
// comes up; see ON_WM_CAPTURECHANGED.
#define ON_WM_LBUTTONDOWN()                                                                                  \
    AFX_WM_ENTRY(WM_LBUTTONDOWN, OnLButtonDown(static_cast<UINT>(c_.wParam), CPoint(c_.lParam)),             \
                 AFX_RESULT_NONE)
#define ON_WM_LBUTTONUP()                                                                                    \
    AFX_WM_ENTRY(WM_LBUTTONUP, OnLButtonUp(static_cast<UINT>(c_.wParam), CPoint(c_.lParam)), AFX_RESULT_NONE)
// Sent if the window class has CS_DBLCLKS. It replaces the second button-down, so the order is
// down, up, double-click, up, and OnLButtonDown has already run once.
#define ON_WM_LBUTTONDBLCLK()                                                                                \
    AFX_WM_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk(static_cast<UINT>(c_.wParam), CPoint(c_.lParam)),         \
                 AFX_RESULT_NONE)
#define ON_WM_RBUTTONDOWN()                                                                                  \
    AFX_WM_ENTRY(WM_RBUTTONDOWN, OnRButtonDown(static_cast<UINT>(c_.wParam), CPoint(c_.lParam)),             \
                 AFX_RESULT_NONE)
// Default processing turns this message into WM_CONTEXTMENU, so a handler that does not pass it on
// suppresses the context menu.
#define ON_WM_RBUTTONUP()                                                                                    \
    AFX_WM_ENTRY(WM_RBUTTONUP, OnRButtonUp(static_cast<UINT>(c_.wParam), CPoint(c_.lParam)), AFX_RESULT_NONE)
#define ON_WM_RBUTTONDBLCLK()                                                                                \
    AFX_WM_ENTRY(WM_RBUTTONDBLCLK, OnRButtonDblClk(static_cast<UINT>(c_.wParam), CPoint(c_.lParam)),         \
                 AFX_RESULT_NONE)
#define ON_WM_MBUTTONDOWN()                                                                                  \
    AFX_WM_ENTRY(WM_MBUTTONDOWN, OnMButtonDown(static_cast<UINT>(c_.wParam), CPoint(c_.lParam)),             \
                 AFX_RESULT_NONE)
#define ON_WM_MBUTTONUP()                                                                                    \
    AFX_WM_ENTRY(WM_MBUTTONUP, OnMButtonUp(static_cast<UINT>(c_.wParam), CPoint(c_.lParam)), AFX_RESULT_NONE)
// The low word is the repeat count; the high word holds the scan code and flag bits. lParam
// 0x401E0001 gives count 1 and flags 0x401E: scan code 0x1E, with 0x4000 showing that the key was
// already down, as in auto-repeat.
#define ON_WM_KEYDOWN()                                                                                      \
    AFX_WM_ENTRY(WM_KEYDOWN, OnKeyDown(static_cast<UINT>(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)),  \
                 AFX_RESULT_NONE)
// The layout is that of WM_KEYDOWN, with a count of 1 and both top bits of the flags (0xC000) set.
#define ON_WM_KEYUP()                                                                                        \
    AFX_WM_ENTRY(WM_KEYUP, OnKeyUp(static_cast<UINT>(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)),      \
                 AFX_RESULT_NONE)
// Comes for keys pressed with Alt, and for F10. Default processing makes Alt+F4 close the window,
// so a handler that swallows the message disables that.
#define ON_WM_SYSKEYDOWN()                                                                                   \
    AFX_WM_ENTRY(WM_SYSKEYDOWN,                                                                              \
                 OnSysKeyDown(static_cast<UINT>(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)),           \
                 AFX_RESULT_NONE)
// Default processing opens the menu bar when Alt is released alone, which is lost if the handler
// does not pass the message on.
#define ON_WM_SYSKEYUP()                                                                                     \
    AFX_WM_ENTRY(WM_SYSKEYUP,                                                                                \
                 OnSysKeyUp(static_cast<UINT>(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)),             \
                 AFX_RESULT_NONE)
// wParam is the translated character, not a virtual key; the other two arguments are those of the
// key press behind it.
#define ON_WM_CHAR()                                                                                         \
    AFX_WM_ENTRY(WM_CHAR, OnChar(static_cast<UINT>(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)),        \
                 AFX_RESULT_NONE)
// Default processing looks for menu mnemonics here, so characters the handler does not use should
// go on to it.
#define ON_WM_SYSCHAR()                                                                                      \
    AFX_WM_ENTRY(WM_SYSCHAR, OnSysChar(static_cast<UINT>(c_.wParam), LOWORD(c_.lParam), HIWORD(c_.lParam)),  \
                 AFX_RESULT_NONE)
// The result is a set of DLGC_ bits telling the dialog manager which keys the control wants for
// itself, such as DLGC_WANTARROWS.
#define ON_WM_GETDLGCODE() AFX_WM_ENTRY(WM_GETDLGCODE, OnGetDlgCode(), AFX_RESULT_VALUE)
// The low word is the hit-test code and the high word the mouse message that caused this. TRUE
// ends the processing, so the cursor the handler set stays.
#define ON_WM_SETCURSOR()                                                                                    \
    AFX_WM_ENTRY(WM_SETCURSOR,                                                                               \
                 OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam)), LOWORD(c_.lParam),         \
                             HIWORD(c_.lParam)),                                                             \
                 AFX_RESULT_VALUE)
// The control type is read from c_.nCode, not from the message parameters, so whoever makes the
// call has to fill that field; wParam is the device context and lParam the control. The returned
// brush paints the control's background and stays the handler's to manage.
#define ON_WM_CTLCOLOR()                                                                                     \
    AFX_WM_ENTRY(WM_CTLCOLOR,                                                                                \
                 OnCtlColor(CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam)),                               \
                            CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)),                             \
                            static_cast<UINT>(c_.nCode)),                                                    \
                 AFX_RESULT_POINTER)
// The point is in screen coordinates. The result is an HT code and can be negative: HTTRANSPARENT
// is -1 and sends the search on to windows beneath in the same thread.
#define ON_WM_NCHITTEST() AFX_WM_ENTRY(WM_NCHITTEST, OnNcHitTest(CPoint(c_.lParam)), AFX_RESULT_VALUE)
// When the first argument is FALSE, lParam really points to a single RECT, so the handler may
// touch just rgrc[0]. The result is left alone, so no WVR_ flags can be returned through this
// entry.
#define ON_WM_NCCALCSIZE()                                                                                   \
    AFX_WM_ENTRY(                                                                                            \
        WM_NCCALCSIZE,                                                                                       \
        OnNcCalcSize(static_cast<BOOL>(c_.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(c_.lParam)),         \
        AFX_RESULT_NONE)
// Sent before the change takes effect; the handler can alter position, size or flags in the
// structure.
#define ON_WM_WINDOWPOSCHANGING()                                                                            \
    AFX_WM_ENTRY(WM_WINDOWPOSCHANGING, OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(c_.lParam)),         \
                 AFX_RESULT_NONE)
// Default processing sends WM_SIZE and WM_MOVE from here, so OnSize and OnMove stay silent if the
// handler does not pass it on.
#define ON_WM_WINDOWPOSCHANGED()                                                                             \
    AFX_WM_ENTRY(WM_WINDOWPOSCHANGED, OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(c_.lParam)),           \
                 AFX_RESULT_NONE)
// The system fills in its defaults beforehand, so the handler writes just the limits it wants to
// change. It can arrive before WM_CREATE.
#define ON_WM_GETMINMAXINFO()                                                                                \
    AFX_WM_ENTRY(WM_GETMINMAXINFO, OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c_.lParam)), AFX_RESULT_NONE)
// wParam names the top-level parent of the window clicked. The result is an MA_ code that decides
// both whether to activate and whether the click is discarded.
#define ON_WM_MOUSEACTIVATE()                                                                                \
    AFX_WM_ENTRY(WM_MOUSEACTIVATE,                                                                           \
                 OnMouseActivate(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam)), LOWORD(c_.lParam),     \
                                 HIWORD(c_.lParam)),                                                         \
                 AFX_RESULT_VALUE)
// The system uses the low four bits of the command itself and they are not masked here: 0xF012 has
// to be compared as 0xF012 & 0xFFF0, which is SC_MOVE (0xF010).
#define ON_WM_SYSCOMMAND()                                                                                   \
    AFX_WM_ENTRY(WM_SYSCOMMAND, OnSysCommand(static_cast<UINT>(c_.wParam), c_.lParam), AFX_RESULT_NONE)
// The string names the area that changed and can be null, so the handler has to test it before
// comparing.
#define ON_WM_SETTINGCHANGE()                                                                                \
    AFX_WM_ENTRY(WM_SETTINGCHANGE,                                                                           \
                 OnSettingChange(static_cast<UINT>(c_.wParam), reinterpret_cast<LPCTSTR>(c_.lParam)),        \
                 AFX_RESULT_NONE)
// Here lParam, not wParam, names the window gaining the capture. It is null when the capture was
// simply released.
#define ON_WM_CAPTURECHANGED()                                                                               \
    AFX_WM_ENTRY(WM_CAPTURECHANGED, OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam))),   \
                 AFX_RESULT_NONE)
#define ON_WM_CANCELMODE() AFX_WM_ENTRY(WM_CANCELMODE, OnCancelMode(), AFX_RESULT_NONE)
// wParam tells whether a dialog or a menu is idle, and lParam names the dialog or the window that
// owns the menu.
#define ON_WM_ENTERIDLE()                                                                                    \
    AFX_WM_ENTRY(                                                                                            \
        WM_ENTERIDLE,                                                                                        \
        OnEnterIdle(static_cast<UINT>(c_.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam))),      \
        AFX_RESULT_NONE)
// lParam is passed on raw because its meaning depends on the event: a child's handle for WM_CREATE
// and WM_DESTROY, a packed point for button presses. The child id in the high word of wParam is
// not handed over.
#define ON_WM_PARENTNOTIFY()                                                                                 \
    AFX_WM_ENTRY(WM_PARENTNOTIFY, OnParentNotify(LOWORD(c_.wParam), c_.lParam), AFX_RESULT_NONE)
// The first argument is GWL_STYLE (-16) or GWL_EXSTYLE (-20), hence the cast to a signed int.
#define ON_WM_STYLECHANGED()                                                                                 \
    AFX_WM_ENTRY(WM_STYLECHANGED,                                                                            \
                 OnStyleChanged(static_cast<int>(c_.wParam), reinterpret_cast<LPSTYLESTRUCT>(c_.lParam)),    \
                 AFX_RESULT_NONE)
// Sent before the change, so the handler can still alter styleNew in the structure.
#define ON_WM_STYLECHANGING()                                                                                \
    AFX_WM_ENTRY(WM_STYLECHANGING,                                                                           \
                 OnStyleChanging(static_cast<int>(c_.wParam), reinterpret_cast<LPSTYLESTRUCT>(c_.lParam)),   \
                 AFX_RESULT_NONE)
// An MDI child: activated when lParam names it; lParam the child activated, wParam the one left.
#define ON_WM_MDIACTIVATE()                                                                                  \
    AFX_WM_ENTRY(WM_MDIACTIVATE,                                                                             \
                 OnMDIActivate(p_->m_hWnd == reinterpret_cast<HWND>(c_.lParam),                              \
                               CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)),                          \
                               CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam))),                         \
                 AFX_RESULT_NONE)
// Adding WM_REFLECT_BASE keeps a control's own colour apart from a request it gets as a parent.
// The control is the target itself, so no window is passed.
#define ON_WM_CTLCOLOR_REFLECT()                                                                             \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR,                                                              \
                 CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam)), static_cast<UINT>(c_.nCode)),   \
                 AFX_RESULT_POINTER)
// The id in wParam is dropped, since the control is drawing its own item.
#define ON_WM_DRAWITEM_REFLECT()                                                                             \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_DRAWITEM, DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(c_.lParam)),     \
                 AFX_RESULT_TRUE)
#define ON_WM_MEASUREITEM_REFLECT()                                                                          \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_MEASUREITEM,                                                           \
                 MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(c_.lParam)), AFX_RESULT_TRUE)
// No scroll bar argument is needed, because the target is the scroll bar. The row's message is
// 0xBC00 + 0x0114 = 0xBD14.
#define ON_WM_HSCROLL_REFLECT()                                                                              \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_HSCROLL, HScroll(LOWORD(c_.wParam), HIWORD(c_.wParam)), AFX_RESULT_NONE)
#define ON_WM_VSCROLL_REFLECT()                                                                              \
    AFX_WM_ENTRY(WM_REFLECT_BASE + WM_VSCROLL, VScroll(LOWORD(c_.wParam), HIWORD(c_.wParam)), AFX_RESULT_NONE)
