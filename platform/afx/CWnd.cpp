/*
 * Ties CWnd objects to native windows and carries messages between the two. CreateEx leaves the
 * object in a thread-local slot, the create hook attaches it and puts AfxWndProc on the window,
 * and from then on a message runs through AfxCallWndProc, WindowProc and OnWndMsg to the message
 * map, or to the former window procedure when no handler takes it. The message being handled is
 * kept per thread, because Default and the reflection of notifications back to child controls both
 * read it. WM_NCDESTROY ends the tie: the object is detached first and told through PostNcDestroy
 * last, where it may delete itself. Much of the rest forwards to the Win32 function of the same
 * name, with dialog-item parsing, centring and the modal loop as the larger pieces of logic.
 */
#include "platform/afx/CWnd.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/afx/AfxHandleMap.h"
#include "platform/afx/CMenu.h"
#include "platform/base/except/Exception.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/controls/ListStyles.h"
#include "platform/win/dialog/Dialog.h"
#include "platform/win/window/WindowHooks.h"
#include "platform/win/window/WndProcBoundary.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace afx_detail {
// The thread object's side of window events (CWinApp.cpp).
void OnMainWindowGone(CWnd* pWnd);
LRESULT ProcessBoundaryException(const MSG& msg, CException* e);
} // namespace afx_detail

// The object the next created window is attached to (Create, CreateEx, CreateDlgIndirect).
thread_local CWnd* t_pAfxWndInit = nullptr;

namespace {

// The map is allocated once and not destroyed at exit, because CWnd objects with static storage,
// such as wndBottom below, still look themselves up in it from their destructors.
afx_detail::HandleMap<HWND, CWnd>& WndMap() {
    static auto* m = new afx_detail::HandleMap<HWND, CWnd>;
    return *m;
}

// Icon kinds of WM_GETICON and WM_SETICON.
constexpr WPARAM kIconSmall = 0;
constexpr WPARAM kIconBig = 1;

// Points at the MSG in the stack frame of the innermost AfxCallWndProc on this thread, and is null
// while no message is being handled.
thread_local const MSG* t_pCurrentMsg = nullptr;
// The handler that was installed before BoundaryHandler took its place. InstallFramework sets it
// first, since BoundaryHandler calls it without a null check.
platform::WndProcExceptionHandler g_layerHandler = nullptr;

// Splits exceptions by kind: a null e means that no CException was caught, so the earlier handler
// answers; otherwise the thread object's side decides the result of the message.
LRESULT BoundaryHandler(const MSG& msg, CException* e, const char* text) {
    if (e == nullptr) {
        return g_layerHandler(msg, e, text); // std::exception: the layer's report
    }
    return afx_detail::ProcessBoundaryException(msg, e);
}

// A command's user interface as OnCommand asks it: is the command still enabled?
class CTestCmdUI : public CCmdUI {
public:
    // Starts as TRUE, so a command without an update handler counts as enabled.
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    // Check marks, radio marks and text are dropped: the object stands for no real menu item, and
    // OnCommand reads only the enabled state.
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}
};

// Registers the default window class on first need and does nothing when it exists. The class
// procedure is the plain default one; a window gets AfxWndProc later, when an object is attached
// to it by the create hook or by SubclassWindow.
void EnsureWndClass() {
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    if (GetClassInfoEx(nullptr, AFX_WND_CLASS, &wc)) {
        return;
    }
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &::DefWindowProc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = AFX_WND_CLASS;
    RegisterClassEx(&wc);
}

// The cleanup of a window object once WM_NCDESTROY has been handled.
void AfterNcDestroy(CWnd* pWnd, HWND hWnd) {
    // Only the pointer value is compared here, so an object that its own handler has already
    // detached is left alone, and one that is already gone is not dereferenced.
    if (CWnd::FromHandlePermanent(hWnd) != pWnd) {
        return;
    }
    // Reported before Detach, while the object still carries its window handle.
    afx_detail::OnMainWindowGone(pWnd);
    WNDPROC* super = pWnd->GetSuperWndProcAddr();
    // The former procedure is put back only while AfxWndProc is still the one in place. If other
    // code has subclassed the window on top of it, overwriting the procedure would cut that code
    // out of the chain.
    if (*super != nullptr &&
        reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hWnd, GWLP_WNDPROC)) == &AfxWndProc) {
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(*super));
    }
    *super = nullptr;
    // Detaching comes before PostNcDestroy: a destructor run from there must not find the object
    // still mapped and try to destroy the window a second time.
    pWnd->Detach();
    pWnd->PostNcDestroy(); // may delete the object
}

} // namespace

// Called by the layer with a newly created window. It attaches the object waiting in
// t_pAfxWndInit, if there is one; windows created without a CWnd pass through unchanged.
void AfxFrameworkCreateHook(HWND hWnd, CREATESTRUCTW* cs) {
    (void)cs;
    CWnd* pWnd = t_pAfxWndInit;
    if (pWnd == nullptr) {
        return;
    }
    // Emptied before anything else runs, for two reasons: windows created from inside this
    // window's own handlers must not be attached to the same object, and CreateEx reads the empty
    // slot as proof that the attachment took place.
    t_pAfxWndInit = nullptr;
    pWnd->Attach(hWnd);
    pWnd->PreSubclassWindow();
    const auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // AfxWndProc must never be stored as the former procedure, or DefWindowProc would call back
    // into the object without end.
    if (old != &AfxWndProc) {
        pWnd->m_pfnSuper = old;
    }
}

namespace afx_detail {

// Installs the exception handler and the create hook once per process. Both CreateEx and Attach
// call it, since either may be the first use of a window object.
void InstallFramework() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_layerHandler = platform::GetWndProcExceptionHandler();
        platform::SetWndProcExceptionHandler(&BoundaryHandler);
        platform::SetCreateWindowHook(&AfxFrameworkCreateHook);
    });
}

void ResetHandleMaps() {
    // The first callback deletes the objects it is given, the second only clears the handle of
    // objects that belong to someone else. The handle is cleared before the delete so that the
    // destructor does not go back into the map while it is being emptied.
    WndMap().Clear(
        [](CWnd* p) {
            p->m_hWnd = nullptr;
            delete p;
        },
        [](CWnd* p) { p->m_hWnd = nullptr; });
    ResetMenuMap();
    PruneGdiMaps();
    t_pAfxWndInit = nullptr;
}

} // namespace afx_detail

// The procedure of windows that have an object. One whose object has been detached while the
// procedure stayed in place gets the system's default handling.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (pWnd == nullptr) {
        return ::DefWindowProc(hWnd, nMsg, wParam, lParam);
    }
    return AfxCallWndProc(pWnd, hWnd, nMsg, wParam, lParam);
}

// Runs one message through the object with t_pCurrentMsg set to it. Besides AfxWndProc,
// SendToDescendants uses it to reach objects directly. The time and cursor position of the MSG are
// left at zero.
LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    MSG msg{hWnd, nMsg, wParam, lParam, 0, {}, 0};
    // The constructor saves the outer message before the assignment below, and the destructor puts
    // it back on return and on a throw. Messages nest: when a WM_SIZE handler sends another
    // message, its own later call of Default must again see WM_SIZE.
    struct Restore {
        const MSG* saved = t_pCurrentMsg;
        ~Restore() { t_pCurrentMsg = saved; }
    } restore;
    t_pCurrentMsg = &msg;
    if (nMsg != WM_NCDESTROY) {
        return pWnd->WindowProc(nMsg, wParam, lParam);
    }
    // The window goes whatever its handler does: the object must let go of it even on a throw.
    LRESULT result = 0;
    try {
        result = pWnd->WindowProc(nMsg, wParam, lParam);
    } catch (...) {
        AfterNcDestroy(pWnd, hWnd);
        throw;
    }
    // Kept outside the try, so that an exception from PostNcDestroy does not run the cleanup
    // twice. The object may be gone after this call, which is why the result sits in a local
    // variable.
    AfterNcDestroy(pWnd, hWnd);
    return result;
}

// The pointer is good only while that message is being handled, because it refers to a local
// variable of AfxCallWndProc.
const MSG* AfxGetCurrentMessage() {
    return t_pCurrentMsg;
}

// Derives the class name from the arguments, so equal arguments give the same class and it is
// registered once: style 3 gives a name beginning "Afx:3:", followed by the cursor, brush and icon
// values in hexadecimal.
LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    static std::mutex lock;
    // The names are kept for as long as the program runs, so callers may hold on to the returned
    // pointer. Each text has its own allocation and therefore stays where it is when the vector
    // grows.
    static std::vector<std::unique_ptr<char16_t[]>> names;
    char name[96];
    std::snprintf(name, sizeof name, "Afx:%x:%x:%x:%x", nClassStyle, HandleValue(hCursor),
                  HandleValue(hbrBackground), HandleValue(hIcon));
    const CString wide(name);
    WNDCLASSEX wc{};
    wc.cbSize = sizeof wc;
    // Held across both the search and the registration; otherwise two threads could each find the
    // class missing and register it.
    std::lock_guard<std::mutex> g(lock);
    char16_t* kept = nullptr;
    for (auto& n : names) {
        if (wide == n.get()) {
            kept = n.get();
        }
    }
    if (kept == nullptr) {
        auto copy = std::make_unique<char16_t[]>(static_cast<size_t>(wide.GetLength()) + 1);
        // Runs one step past the text to write the terminating zero: a name of 12 characters fills
        // indexes 0 to 11 and gets its zero at index 12.
        for (int i = 0; i <= wide.GetLength(); ++i) {
            copy[static_cast<size_t>(i)] = i < wide.GetLength() ? wide[i] : u'\0';
        }
        kept = copy.get();
        names.push_back(std::move(copy));
    }
    if (!GetClassInfoEx(nullptr, kept, &wc)) {
        wc.style = nClassStyle;
        wc.lpfnWndProc = &::DefWindowProc;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.hIcon = hIcon;
        wc.lpszClassName = kept;
        RegisterClassEx(&wc);
    }
    return kept;
}

// The map of CWnd itself: the handlers that reflect notifications back to the child.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_CTLCOLOR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_PARENTNOTIFY()
ON_WM_DRAWITEM()
ON_WM_MEASUREITEM()
END_MESSAGE_MAP()

CWnd::CWnd() = default;

// Only records the handle and does not enter the object in the map, which makes it a plain
// wrapper: its destructor leaves the window alone.
CWnd::CWnd(HWND hWnd) : m_hWnd(hWnd) {}

// Destroys the window only if this object is the one mapped to it. By now the derived parts are
// gone, so virtual calls made during DestroyWindow reach CWnd's versions; a derived class that
// wants its own handlers to see the destruction must destroy the window earlier.
CWnd::~CWnd() {
    if (m_hWnd != nullptr && FromHandlePermanent(m_hWnd) == this) {
        // A window outliving its object would send messages to freed memory.
        DestroyWindow();
    }
    // If the handle is still set after that, the map must not be left with an entry for a dead
    // object.
    if (m_hWnd != nullptr) {
        WndMap().RemovePermanent(m_hWnd, this);
    }
}

// Gives the window's own object, or a plain wrapper made on demand. Wrappers may be deleted by
// DeleteTempMap, so a caller should use the pointer at once and not store it. A null handle gives
// null.
CWnd* CWnd::FromHandle(HWND hWnd) {
    if (hWnd == nullptr) {
        return nullptr;
    }
    return WndMap().FromHandle(hWnd, [](HWND h) { return new CWnd(h); });
}

// Unlike FromHandle, this makes no wrapper: null means that no object is attached to the window.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    return hWnd != nullptr ? WndMap().LookupPermanent(hWnd) : nullptr;
}

// Prunes the window map by whether each window still exists, then the menu and GDI maps.
void CWnd::DeleteTempMap() {
    WndMap().Prune([](HWND h) { return ::IsWindow(h) != FALSE; },
                   [](CWnd* p) {
                       // Without this the destructor would look the handle up and change the map
                       // in the middle of the pruning.
                       p->m_hWnd = nullptr;
                       delete p;
                   });
    CMenu::DeleteTempMap();
    afx_detail::PruneGdiMaps();
}

// Ties the object to the window but leaves the window procedure as it is. On its own it therefore
// routes no messages here; SubclassWindow and the create hook add that step.
BOOL CWnd::Attach(HWND hWndNew) {
    afx_detail::InstallFramework();
    return WndMap().Attach(m_hWnd, hWndNew, this); // one object per window
}

// Does not restore the window procedure. A window still on AfxWndProc gets the system's default
// handling afterwards, not its former procedure; UnsubclassWindow does both steps.
HWND CWnd::Detach() {
    return WndMap().Detach(m_hWnd, this);
}

// The last chance for a derived class to change the creation parameters: CreateEx uses what is
// left in cs, and FALSE cancels the creation. A null class name is replaced with the default
// class, registered on demand.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr) {
        EnsureWndClass();
        cs.lpszClass = AFX_WND_CLASS;
    }
    return TRUE;
}

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

// Forces WS_CHILD and turns the corners of the rectangle into a position and size: left 10 and
// right 110 give x 10 and width 100. The control ID travels in the menu parameter, as Win32
// expects for child windows.
BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, AfxHwndOf(pParentWnd),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, AfxHwndOf(pParentWnd),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

// All the other creation overloads end here. After a failed creation PostNcDestroy has run, so an
// object that deletes itself there must not be used once FALSE is returned. The one exception is
// the first check: an object that already has a window is left untouched.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                    int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    if (m_hWnd != nullptr) {
        return FALSE; // already has a window
    }
    afx_detail::InstallFramework();
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // The slot is saved and restored, so a creation running inside another one leaves the outer
    // one's state as it was.
    CWnd* saved = t_pAfxWndInit;
    t_pAfxWndInit = this;
    HWND hWnd =
        ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                         cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // The hook empties the slot when it attaches the object. If it still holds this object, no
    // WM_NCDESTROY will come and PostNcDestroy must be called here; if it is empty, a later
    // failure has already been cleaned up by AfterNcDestroy, and a second call could hit a deleted
    // object.
    const bool neverAttached = t_pAfxWndInit == this;
    t_pAfxWndInit = saved;
    if (neverAttached) {
        PostNcDestroy(); // failed before the window existed
    }
    // Answers from the local handle, because the object itself may no longer exist at this point.
    return hWnd != nullptr;
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    // Found out beforehand, since a mapped object may delete itself during ::DestroyWindow. After
    // that call only a wrapper's members may be touched.
    const bool permanent = FromHandlePermanent(m_hWnd) == this;
    HWND h = m_hWnd;
    const BOOL result = ::DestroyWindow(h);
    if (!permanent) {
        m_hWnd = nullptr; // a wrapper: nothing else clears it
    }
    return result;
}

// Takes over an existing window. Attaching comes first, so a refusal leaves the window's procedure
// unchanged, and messages arriving right after the switch already find their object.
BOOL CWnd::SubclassWindow(HWND hWnd) {
    if (!Attach(hWnd)) {
        return FALSE;
    }
    PreSubclassWindow();
    const auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // A window already on AfxWndProc keeps the stored procedure as it is; storing AfxWndProc
    // itself would make default handling call itself.
    if (old != &AfxWndProc) {
        m_pfnSuper = old;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND hWndControl = ::GetDlgItem(AfxHwndOf(pParent), static_cast<int>(nID));
    return hWndControl != nullptr && SubclassWindow(hWndControl);
}

// Puts the former procedure back while the handle is still known, then detaches. The window lives
// on, and its handle is returned to the caller.
HWND CWnd::UnsubclassWindow() {
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    if (m_pfnSuper != nullptr) {
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    }
    m_pfnSuper = nullptr;
    return Detach();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult)) {
        lResult = DefWindowProc(message, wParam, lParam);
    }
    return lResult;
}

// Default handling goes to the procedure the window had before it was subclassed, so a standard
// control keeps its built-in behaviour; without one the system's default is used.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper != nullptr) {
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    }
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Repeats the current message with its original parameters. Changes a handler made to its own
// arguments are not passed on; for that, call DefWindowProc directly. Outside a message it returns
// 0.
LRESULT CWnd::Default() {
    const MSG* m = t_pCurrentMsg;
    if (m == nullptr) {
        return 0;
    }
    return DefWindowProc(m->message, m->wParam, m->lParam);
}

namespace {
// Relies on the WM_CTLCOLOR* messages being numbered without gaps from the message box to the
// static control.
bool IsCtlColor(UINT message) {
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}

// Calls the map entry for the message, if any; nCode carries the control type of WM_CTLCOLOR.
BOOL DispatchMapped(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, int nCode, LRESULT* pResult) {
    const AFX_MSGMAP_ENTRY* e = CCmdTarget::FindMessageEntry(pWnd->GetMessageMap(), message, 0, 0);
    if (e == nullptr) {
        return FALSE;
    }
    AFX_MSGCALL call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    call.nCode = nCode;
    // A handler may decline; the message then counts as unhandled and *pResult stays untouched.
    if (!e->pfn(pWnd, call)) {
        return FALSE;
    }
    if (pResult != nullptr) {
        *pResult = call.result;
    }
    return TRUE;
}
} // namespace

// Finds the handler for a message. FALSE sends it on to DefWindowProc. Commands and notifications
// take their own routes and are not looked up as plain messages; the others are searched in the
// message map by number.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT lResult = 0;
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 1;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        const NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        // Notifications without a header or a sending window are left to the default handling,
        // which also lets OnNotify use both without checking.
        if (pNMHDR != nullptr && pNMHDR->hwndFrom != nullptr && OnNotify(wParam, lParam, &lResult)) {
            *pResult = lResult;
            return TRUE;
        }
        return FALSE;
    }
    if (IsCtlColor(message)) {
        // Every WM_CTLCOLOR* goes to the one OnCtlColor with the control type.
        if (DispatchMapped(this, message, wParam, lParam, 0, pResult)) {
            return TRUE;
        }
        // The distance from the first message is the control type: WM_CTLCOLORSTATIC is six above
        // WM_CTLCOLORMSGBOX, which gives 6, the value of CTLCOLOR_STATIC.
        return DispatchMapped(this, WM_CTLCOLOR, wParam, lParam,
                              static_cast<int>(message - WM_CTLCOLORMSGBOX), pResult);
    }
    if (DispatchMapped(this, message, wParam, lParam, 0, pResult)) {
        return TRUE;
    }
    // A sorted owner-drawn list asks its own object for the order, and lets go of its items there.
    if (message == WM_COMPAREITEM) {
        return ReflectLastMsg(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)->hwndItem, pResult);
    }
    if (message == WM_DELETEITEM) {
        return ReflectLastMsg(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)->hwndItem, pResult);
    }
    return FALSE;
}

// TRUE means that the command is finished, which includes being dropped on purpose. A wParam of
// 0x00010064 holds ID 100 in the low word and code 1 in the high word.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    if (hWndCtrl == nullptr) {
        if (nID == 0) {
            return FALSE;
        }
        // A menu item or accelerator whose command has been disabled meanwhile is dropped.
        CTestCmdUI state;
        state.m_nID = nID;
        // Takes the same route as the command itself, so the same targets are asked. The return
        // value is not needed: if nobody answers, the state stays enabled.
        OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
        if (!state.m_bEnabled) {
            return TRUE;
        }
        // Replaces the code from wParam, which is 0 for a menu and 1 for an accelerator, so that
        // one handler serves both.
        nCode = CN_COMMAND;
    } else {
        // Tested before the reflection, so during UpdateData the control's own reflected handler
        // is not called either.
        if (afx_detail::LockoutNotifyWindow() == m_hWnd) {
            return TRUE; // UpdateData is moving values: the controls' echoes are not commands
        }
        if (ReflectLastMsg(hWndCtrl)) {
            return TRUE; // the control handled its own notification
        }
        if (nID == 0) {
            return FALSE;
        }
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

// The control gets the first chance to handle its notification; only then is it routed as a
// command-like message. The ID is taken from the sending window and not from wParam.
BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    (void)wParam;
    NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    HWND hWndCtrl = pNMHDR->hwndFrom;
    const UINT nID = static_cast<UINT>(::GetDlgCtrlID(hWndCtrl));
    const int nCode = static_cast<int>(pNMHDR->code);
    if (ReflectLastMsg(hWndCtrl, pResult)) {
        return TRUE;
    }
    AFX_NOTIFY notify{pResult, pNMHDR};
    // Packs the notification code into the low word and WM_NOTIFY into the high word, which keeps
    // these codes apart from those of WM_COMMAND. NM_CLICK is -2, so its word is 0xFFFE and the
    // packed value 0x004EFFFE.
    return OnCmdMsg(nID, static_cast<int>(MAKELONG(static_cast<WORD>(nCode), WM_NOTIFY)), &notify, nullptr);
}

// Offers the message this window is handling to the child that caused it. Only a child with an
// attached object can take it, and outside a message there is nothing to reflect. pResult may be
// null when the caller does not need the answer.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    CWnd* pWnd = FromHandlePermanent(hWndChild);
    const MSG* m = t_pCurrentMsg;
    if (pWnd == nullptr || m == nullptr) {
        return FALSE;
    }
    return pWnd->OnChildNotify(m->message, m->wParam, m->lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Looks for a reflected handler in this object's own map; TRUE keeps the parent from handling the
// message itself.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
        // The offset keeps reflected messages apart from direct ones: a control's handler for its
        // own WM_HSCROLL is not the one called for the WM_HSCROLL its parent received.
        return DispatchMapped(this, WM_REFLECT_BASE + message, wParam, lParam, 0, pResult);
    case WM_COMMAND: {
        const int nCode = HIWORD(wParam);
        // Named with its class to bypass overrides of OnCmdMsg: the control should answer from its
        // own map, without the command being routed on to other targets. The ID is 0 because the
        // control is talking about itself.
        if (CCmdTarget::OnCmdMsg(
                0, static_cast<int>(MAKELONG(static_cast<WORD>(nCode), WM_REFLECT_BASE + WM_COMMAND)),
                nullptr, nullptr)) {
            if (pResult != nullptr) {
                *pResult = 1;
            }
            return TRUE;
        }
        return FALSE;
    }
    case WM_NOTIFY: {
        NMHDR* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        AFX_NOTIFY notify{pResult, pNMHDR};
        return CCmdTarget::OnCmdMsg(
            0, static_cast<int>(MAKELONG(static_cast<WORD>(pNMHDR->code), WM_REFLECT_BASE + WM_NOTIFY)),
            &notify, nullptr);
    }
    default:
        break;
    }
    if (IsCtlColor(message)) {
        // A zero brush counts as no answer, so the parent still gets to choose the colours.
        LRESULT brush = 0;
        if (DispatchMapped(this, WM_REFLECT_BASE + WM_CTLCOLOR, wParam, lParam,
                           static_cast<int>(message - WM_CTLCOLORMSGBOX), &brush) &&
            brush != 0) {
            if (pResult != nullptr) {
                *pResult = brush;
            }
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG* pMsg) {
    (void)pMsg;
    return FALSE;
}

// Offers the message to the target window and then to each parent that has an object, until one
// takes it. hWndStop is itself asked before the walk ends; with a null hWndStop the walk goes on
// until no parent is left. ::GetParent also leads from a popup to its owner.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    for (HWND hWnd = pMsg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
        if (CWnd* pWnd = FromHandlePermanent(hWnd)) {
            if (pWnd->PreTranslateMessage(pMsg)) {
                return TRUE;
            }
        }
        if (hWnd == hWndStop) {
            break;
        }
    }
    return FALSE;
}

// Runs a nested message loop until EndModalLoop is called, the window is destroyed or WM_QUIT
// arrives, and returns the modal result. The object must outlive the loop, since its flags and
// result are used afterwards.
int CWnd::RunModalLoop(DWORD dwFlags) {
    m_nFlags |= WF_MODALLOOP | WF_CONTINUEMODAL;
    // The callbacks hold the handle by value, so they do not depend on m_hWnd, which is cleared
    // when the window goes.
    HWND hWnd = m_hWnd;
    platform::ModalLoop loop;
    loop.hwnd = hWnd;
    loop.idleNotify = (dwFlags & MLF_NOIDLEMSG) != 0 ? nullptr : ::GetParent(hWnd);
    // A window destroyed under the loop ends it too, or it would never return.
    loop.keepRunning = [this, hWnd] { return ::IsWindow(hWnd) && ContinueModal(); };
    // A nonzero answer to WM_KICKIDLE asks for another round of idle processing; the count tells
    // the window which round it is.
    if ((dwFlags & MLF_NOKICKIDLE) == 0) {
        loop.onIdle = [hWnd](LONG count) {
            return ::SendMessage(hWnd, WM_KICKIDLE, MSGF_DIALOGBOX, static_cast<LPARAM>(count)) != 0;
        };
    }
    // Showing is put off until the queue is idle, so that the window appears after its set-up
    // messages have been handled. A window already visible needs none of this.
    if ((dwFlags & MLF_SHOWONIDLE) != 0 && (GetStyle() & WS_VISIBLE) == 0) {
        loop.showOnIdle = [hWnd] {
            ::ShowWindow(hWnd, SW_SHOWNORMAL);
            ::UpdateWindow(hWnd);
        };
    }
    switch (platform::RunModalLoop(loop)) {
    case platform::ModalLoopEnd::Ended:
        break;
    case platform::ModalLoopEnd::Quit:
        m_nModalResult = -1; // WM_QUIT was posted again for the outer loop
        break;
    case platform::ModalLoopEnd::Unscripted:
    case platform::ModalLoopEnd::Stuck:
        m_nModalResult = IDCANCEL; // reported by the loop; ended as cancelled
        break;
    }
    // Cleared here as well, because a loop ended by WM_QUIT or a destroyed window has not gone
    // through EndModalLoop.
    m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
    return m_nModalResult;
}

BOOL CWnd::ContinueModal() {
    return (m_nFlags & WF_CONTINUEMODAL) != 0;
}

// Stores the result and lets RunModalLoop finish at its next check. A null window posts to the
// calling thread's own queue, so this must be called on the thread that runs the loop. A second
// call changes the result but posts nothing.
void CWnd::EndModalLoop(int nResult) {
    m_nModalResult = nResult;
    if (m_nFlags & WF_CONTINUEMODAL) {
        m_nFlags &= ~WF_CONTINUEMODAL;
        ::PostMessage(nullptr, WM_NULL, 0, 0); // wakes the loop
    }
}

// The tree.

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
    return FromHandle(::SetParent(m_hWnd, AfxHwndOf(pWndNewParent)));
}

// An owner given to SetOwner wins for as long as its window exists; after that the answer falls
// back to the parent of a child window or the real owner of a top-level one.
CWnd* CWnd::GetOwner() const {
    if (m_hWndOwner != nullptr && ::IsWindow(m_hWndOwner)) {
        return FromHandle(m_hWndOwner);
    }
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    if ((::GetWindowLong(m_hWnd, GWL_STYLE) & WS_CHILD) != 0) {
        return FromHandle(::GetParent(m_hWnd));
    }
    return FromHandle(::GetWindow(m_hWnd, GW_OWNER));
}

void CWnd::SetOwner(CWnd* pOwnerWnd) {
    // GWLP_HWNDPARENT would re-parent a child window.
    m_hWndOwner = AfxHwndOf(pOwnerWnd);
}

// Climbs until it meets a window without WS_CHILD. A popup ends the climb even if it has an owner;
// GetTopLevelOwner is the one that follows owners.
CWnd* CWnd::GetTopLevelParent() const {
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    HWND h = m_hWnd;
    while (h != nullptr && (::GetWindowLong(h, GWL_STYLE) & WS_CHILD) != 0) {
        h = ::GetParent(h);
    }
    return FromHandle(h);
}

// Follows the chain of owners to its end, then takes the root of that window. A child window has
// no owner in this sense, so for it the loop does not run and GA_ROOT gives its top-level window.
CWnd* CWnd::GetTopLevelOwner() const {
    if (m_hWnd == nullptr) {
        return nullptr;
    }
    HWND h = m_hWnd;
    for (HWND owner = ::GetWindow(h, GW_OWNER); owner != nullptr; owner = ::GetWindow(h, GW_OWNER)) {
        h = owner;
    }
    return FromHandle(::GetAncestor(h, GA_ROOT));
}

CWnd* CWnd::GetWindow(UINT nCmd) const {
    return FromHandle(::GetWindow(m_hWnd, nCmd));
}

CWnd* CWnd::GetTopWindow() const {
    return FromHandle(::GetTopWindow(m_hWnd));
}

namespace {
// Checks all direct children before going deeper, so an ID present both directly under the window
// and inside a nested pane finds the direct child. With bOnlyPerm a match counts only if an object
// is attached to it.
HWND FindDescendant(HWND hWnd, int nID, BOOL bOnlyPerm) {
    for (HWND c = ::GetTopWindow(hWnd); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (::GetDlgCtrlID(c) == nID && (!bOnlyPerm || CWnd::FromHandlePermanent(c) != nullptr)) {
            return c;
        }
    }
    for (HWND c = ::GetTopWindow(hWnd); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (HWND d = FindDescendant(c, nID, bOnlyPerm)) {
            return d;
        }
    }
    return nullptr;
}

void SendToDescendants(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    for (HWND c = ::GetTopWindow(hWnd); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
        if (bOnlyPerm) {
            // Objects are called directly, past the window procedure. A window without an object
            // is skipped, but with bDeep its children are still visited.
            if (CWnd* p = CWnd::FromHandlePermanent(c)) {
                AfxCallWndProc(p, c, message, wParam, lParam);
            }
        } else {
            ::SendMessage(c, message, wParam, lParam);
        }
        if (bDeep && ::GetTopWindow(c) != nullptr) {
            SendToDescendants(c, message, wParam, lParam, bDeep, bOnlyPerm);
        }
    }
}
} // namespace

CWnd* CWnd::GetDescendantWindow(int nID, BOOL bOnlyPerm) const {
    HWND h = FindDescendant(m_hWnd, nID, bOnlyPerm);
    return bOnlyPerm ? FromHandlePermanent(h) : FromHandle(h);
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
    SendToDescendants(m_hWnd, message, wParam, lParam, bDeep, bOnlyPerm);
}

BOOL CWnd::IsChild(const CWnd* pWnd) const {
    return ::IsChild(m_hWnd, AfxHwndOf(pWnd));
}

CWnd* CWnd::GetDlgItem(int nID) const {
    return FromHandle(::GetDlgItem(m_hWnd, nID));
}

void CWnd::GetDlgItem(int nID, HWND* phWnd) const {
    *phWnd = ::GetDlgItem(m_hWnd, nID);
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

// Returns the ID the window had before.
int CWnd::SetDlgCtrlID(int nID) {
    return static_cast<int>(::SetWindowLong(m_hWnd, GWL_ID, nID));
}

CWnd* CWnd::GetDesktopWindow() {
    return FromHandle(::GetDesktopWindow());
}

// Styles.

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLong(m_hWnd, GWL_EXSTYLE));
}

namespace {
// Bits are removed before others are added, so a bit named in both ends up set: 0x6 with 0x2
// removed and 0x1 added gives 0x5. FALSE means that the style was already as asked, and then
// nothing is redrawn either.
BOOL ModifyLong(HWND hWnd, int nIndex, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    const DWORD dwStyle = static_cast<DWORD>(::GetWindowLong(hWnd, nIndex));
    const DWORD dwNewStyle = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNewStyle) {
        return FALSE;
    }
    ::SetWindowLong(hWnd, nIndex, static_cast<LONG>(dwNewStyle));
    // Flags such as SWP_FRAMECHANGED make the window recompute its frame. The other flags keep
    // this call from moving, resizing, reordering or activating it.
    if (nFlags != 0) {
        ::SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    }
    return TRUE;
}
} // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}

// Text.

void CWnd::SetWindowText(LPCTSTR lpszString) {
    ::SetWindowText(m_hWnd, lpszString);
}

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}

// The reported length may be larger than the real text, so the string is cut to the count actually
// copied. The extra character makes room for the terminating zero.
void CWnd::GetWindowText(CString& rString) const {
    const int n = ::GetWindowTextLength(m_hWnd);
    LPTSTR buf = rString.GetBuffer(n + 1);
    const int got = ::GetWindowText(m_hWnd, buf, n + 1);
    rString.ReleaseBuffer(got);
}

int CWnd::GetWindowTextLength() const {
    return ::GetWindowTextLength(m_hWnd);
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) {
    if (HWND h = ::GetDlgItem(m_hWnd, nID)) {
        ::SetWindowText(h, lpszString);
    }
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    // Emptied first, so a missing control gives an empty string and length 0, not the caller's old
    // text.
    rString.Empty();
    if (HWND h = ::GetDlgItem(m_hWnd, nID)) {
        FromHandle(h)->GetWindowText(rString);
    }
    return rString.GetLength();
}

// bSigned decides how the same bits are written: 0xFFFFFFFF becomes "-1" when signed and
// "4294967295" when not.
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    CString s;
    if (bSigned) {
        s.Format(u"%d", static_cast<int>(nValue));
    } else {
        s.Format(u"%u", nValue);
    }
    SetDlgItemText(nID, s);
}

// Parses the whole trimmed text; one stray character fails it. Failure returns 0, which is also
// the value of "0", so a caller who must tell them apart needs lpTrans.
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    CString s;
    GetDlgItemText(nID, s);
    s.Trim();
    BOOL ok = !s.IsEmpty();
    long long value = 0;
    int i = 0;
    bool negative = false;
    if (ok && (s[0] == u'-' || s[0] == u'+')) {
        negative = s[0] == u'-';
        i = 1;
        // A sign alone is not a number, and a minus is accepted only for signed values; a plus is
        // allowed in both cases.
        ok = s.GetLength() > 1 && (bSigned || !negative);
    }
    for (; ok && i < s.GetLength(); ++i) {
        if (s[i] < u'0' || s[i] > u'9') {
            ok = FALSE;
            break;
        }
        value = value * 10 + (s[i] - u'0');
        // Tested after every digit, so value stays far below the limit of long long however long
        // the text is. Clearing ok also ends the loop.
        if (value > 0xFFFFFFFFLL) {
            ok = FALSE;
        }
    }
    if (ok) {
        value = negative ? -value : value;
        // The signed range is checked after the sign is applied, so "-2147483648" passes while
        // "2147483648" fails. As a result "-5" is returned as 0xFFFFFFFB, to be cast back to int
        // by the caller.
        ok = bSigned ? (value >= -2147483648LL && value <= 2147483647LL) : value <= 0xFFFFFFFFLL;
    }
    if (lpTrans != nullptr) {
        *lpTrans = ok;
    }
    return ok ? static_cast<UINT>(value) : 0;
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
    SendDlgItemMessage(nIDButton, BM_SETCHECK, nCheck, 0);
}

// A missing control counts as unchecked.
UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    HWND h = ::GetDlgItem(m_hWnd, nIDButton);
    return h != nullptr ? static_cast<UINT>(::SendMessage(h, BM_GETCHECK, 0, 0)) : 0;
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

// Returns the first ID in the range whose button is not unchecked, or 0 if there is none. Gaps in
// the range do no harm, since a missing button reads as unchecked.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const {
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id) {
        if (IsDlgButtonChecked(id) != 0) {
            return id;
        }
    }
    return 0;
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND h = ::GetDlgItem(m_hWnd, nID);
    return h != nullptr ? ::SendMessage(h, message, wParam, lParam) : 0;
}

// Geometry and state.

void CWnd::GetWindowRect(LPRECT lpRect) const {
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    ::ClientToScreen(m_hWnd, lpPoint);
}

// Converts the rectangle as two points, relying on left and top, then right and bottom, lying next
// to each other in RECT.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    ::ScreenToClient(m_hWnd, lpPoint);
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                 lpRect->bottom - lpRect->top, bRepaint);
}

// These four are not attached to windows. They carry the special handle values of ::SetWindowPos,
// so that they can be passed as pWndInsertAfter.
const CWnd CWnd::wndTop(HWND_TOP);
const CWnd CWnd::wndBottom(HWND_BOTTOM);
const CWnd CWnd::wndTopMost(HWND_TOPMOST);
const CWnd CWnd::wndNoTopMost(HWND_NOTOPMOST);

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, AfxHwndOf(pWndInsertAfter), x, y, cx, cy, nFlags);
}

int CWnd::SetWindowRgn(HRGN hRgn, BOOL bRedraw) {
    return ::SetWindowRgn(m_hWnd, hRgn, bRedraw);
}

int CWnd::GetWindowRgn(HRGN hRgn) const {
    return ::GetWindowRgn(m_hWnd, hRgn);
}

// A child is centred in its parent's client coordinates, any other window in screen coordinates.
// The window to centre on comes from the argument, else from the parent or owner.
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    RECT rcDlg{};
    ::GetWindowRect(m_hWnd, &rcDlg);
    const bool child = (GetStyle() & WS_CHILD) != 0;
    RECT rcArea{};
    RECT rcCenter{};
    HWND hWndCenter = AfxHwndOf(pAlternateOwner);
    if (child) {
        HWND parent = ::GetParent(m_hWnd);
        ::GetClientRect(parent, &rcArea);
        if (hWndCenter == nullptr) {
            hWndCenter = parent;
        }
        ::GetClientRect(hWndCenter, &rcCenter);
        ::MapWindowPoints(hWndCenter, parent, reinterpret_cast<LPPOINT>(&rcCenter), 2);
    } else {
        if (hWndCenter == nullptr) {
            hWndCenter = ::GetWindow(m_hWnd, GW_OWNER);
        }
        // The monitor is the one this window is on, not the one of the window it is centred over;
        // its work area leaves out the task bar.
        const MONITORINFO mi = [&] {
            MONITORINFO m{};
            m.cbSize = sizeof m;
            ::GetMonitorInfo(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &m);
            return m;
        }();
        rcArea = mi.rcWork;
        // A hidden or minimised owner has no useful position, so the work area is used for
        // centring instead.
        if (hWndCenter != nullptr && ::IsWindowVisible(hWndCenter) && !::IsIconic(hWndCenter)) {
            ::GetWindowRect(hWndCenter, &rcCenter);
        } else {
            rcCenter = rcArea;
        }
    }
    const int w = rcDlg.right - rcDlg.left;
    const int h = rcDlg.bottom - rcDlg.top;
    // With a centre area from 100 to 500 and a width of 200 this is 300 - 100 = 200, which leaves
    // 100 free on both sides.
    int x = (rcCenter.left + rcCenter.right) / 2 - w / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - h / 2;
    // Keep it inside the area.
    if (x + w > rcArea.right) {
        x = rcArea.right - w;
    }
    // Checked after the right edge, so the left edge wins when the window is too wide: in an area
    // from 0 to 800 a width of 1000 first gives x = -200 and then 0. The vertical pair works the
    // same way and keeps the caption reachable.
    if (x < rcArea.left) {
        x = rcArea.left;
    }
    if (y + h > rcArea.bottom) {
        y = rcArea.bottom - h;
    }
    if (y < rcArea.top) {
        y = rcArea.top;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const {
    return ::GetWindowPlacement(m_hWnd, lpwndpl);
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) {
    return ::SetWindowPlacement(m_hWnd, lpwndpl);
}

// The result tells whether the window was visible before, not whether the call worked.
BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::IsWindowEnabled() const {
    return ::IsWindowEnabled(m_hWnd);
}

// The result tells whether the window was disabled before, not whether the call worked.
BOOL CWnd::EnableWindow(BOOL bEnable) {
    return ::EnableWindow(m_hWnd, bEnable);
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

BOOL CWnd::IsZoomed() const {
    return ::IsZoomed(m_hWnd);
}

void CWnd::BringWindowToTop() {
    ::BringWindowToTop(m_hWnd);
}

// Focus, activation, capture.

CWnd* CWnd::SetFocus() {
    // The object returned is that of the window that had the focus before, or null.
    // SetActiveWindow and SetCapture likewise return the previous holder.
    return FromHandle(::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus() {
    return FromHandle(::GetFocus());
}

CWnd* CWnd::SetActiveWindow() {
    return FromHandle(::SetActiveWindow(m_hWnd));
}

CWnd* CWnd::GetActiveWindow() {
    return FromHandle(::GetActiveWindow());
}

BOOL CWnd::SetForegroundWindow() {
    return ::SetForegroundWindow(m_hWnd);
}

CWnd* CWnd::GetForegroundWindow() {
    return FromHandle(::GetForegroundWindow());
}

CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}

CWnd* CWnd::GetCapture() {
    return FromHandle(::GetCapture());
}

// Painting.

void CWnd::Invalidate(BOOL bErase) {
    ::InvalidateRect(m_hWnd, nullptr, bErase);
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) {
    ::InvalidateRect(m_hWnd, lpRect, bErase);
}

void CWnd::ValidateRect(LPCRECT lpRect) {
    ::ValidateRect(m_hWnd, lpRect);
}

void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, HRGN hrgnUpdate, UINT flags) {
    return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgnUpdate, flags);
}

void CWnd::SetRedraw(BOOL bRedraw) {
    ::SendMessage(m_hWnd, WM_SETREDRAW, bRedraw, 0);
}

// The device context must be given back with ReleaseDC on the same window; the CDC is only found
// or made for the handle.
CDC* CWnd::GetDC() {
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC() {
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC) {
    return ::ReleaseDC(m_hWnd, (pDC != nullptr ? pDC->m_hDC : nullptr));
}

void CWnd::ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect, LPCRECT lpClipRect) {
    ::ScrollWindow(m_hWnd, xAmount, yAmount, lpRect, lpClipRect);
}

// Scroll bars.

int CWnd::GetScrollPos(int nBar) const {
    return ::GetScrollPos(m_hWnd, nBar);
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) {
    return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw);
}

void CWnd::GetScrollRange(int nBar, int* lpMinPos, int* lpMaxPos) const {
    ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}

void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
    ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}

// Overwrites the size and mask in the caller's structure, so only nMask decides which fields are
// filled.
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) {
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}

// The caller must set fMask; only the size is filled in here. ::SetScrollInfo returns the thumb
// position, which may well be 0, so it is not passed on as a success value.
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
    lpScrollInfo->cbSize = sizeof(SCROLLINFO);
    ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
    return TRUE;
}

// The highest position the thumb can reach, which is lower than nMax by the page size less one: a
// range of 0 to 99 with a page of 10 gives 90. Without a page it is nMax, and a page larger than
// the range gives nMin. If the bar cannot be read, the result is 0.
int CWnd::GetScrollLimit(int nBar) {
    SCROLLINFO info{};
    if (!GetScrollInfo(nBar, &info, SIF_RANGE | SIF_PAGE)) {
        return 0;
    }
    const int page = static_cast<int>(info.nPage) > 0 ? static_cast<int>(info.nPage) - 1 : 0;
    const int limit = info.nMax - page;
    return limit > info.nMin ? limit : info.nMin;
}

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) {
    ::ShowScrollBar(m_hWnd, static_cast<int>(nBar), bShow);
}

// Messages.

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

// Fonts and icons.

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    ::SendMessage(m_hWnd, WM_SETFONT,
                  reinterpret_cast<WPARAM>((pFont != nullptr ? pFont->m_hObject : nullptr)), bRedraw);
}

CFont* CWnd::GetFont() const {
    return CFont::FromHandle(reinterpret_cast<HFONT>(::SendMessage(m_hWnd, WM_GETFONT, 0, 0)));
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    return reinterpret_cast<HICON>(
        ::SendMessage(m_hWnd, WM_SETICON, bBigIcon ? kIconBig : kIconSmall, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, WM_GETICON, bBigIcon ? kIconBig : kIconSmall, 0));
}

// Timers.

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}

// Default handlers.

int CWnd::OnCreate(LPCREATESTRUCT) {
    // Like the handlers that follow, this ignores its arguments and lets Default repeat the
    // current message. An override calling the base version must therefore do so while that
    // message is still being handled.
    return static_cast<int>(Default());
}
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnNcDestroy() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnSizing(UINT, LPRECT) {
    Default();
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
void CWnd::OnNcPaint() {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnActivate(UINT, CWnd*, BOOL) {
    Default();
}
BOOL CWnd::OnNcActivate(BOOL) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}
void CWnd::OnEndSession(BOOL) {
    Default();
}
void CWnd::OnDropFiles(HDROP) {
    Default();
}
void CWnd::OnInputLangChange(UINT, UINT) {
    Default();
}
void CWnd::DragAcceptFiles(BOOL bAccept) {
    ::DragAcceptFiles(m_hWnd, bAccept);
}
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) {
    Default();
}
void CWnd::OnMenuSelect(UINT, UINT, HMENU) {
    Default();
}
LRESULT CWnd::OnMenuChar(UINT, UINT, CMenu*) {
    return Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
    // A scroll-bar control handles its own scrolling first.
    if (pScrollBar != nullptr && ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd)) {
        return;
    }
    Default();
}
// pScrollBar is null when the window's own scroll bar was moved; there is no control to reflect to
// then, and the default handling follows.
void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
    if (pScrollBar != nullptr && ReflectLastMsg(reinterpret_cast<CWnd*>(pScrollBar)->m_hWnd)) {
        return;
    }
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnContextMenu(CWnd*, CPoint) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT) {
    Default();
}
UINT CWnd::OnGetDlgCode() {
    return static_cast<UINT>(Default());
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) {
    return static_cast<BOOL>(Default());
}
// The control's own brush wins over the default one. ReflectLastMsg succeeds only for a nonzero
// brush, so lResult is valid whenever it is returned here.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
    LRESULT lResult = 0;
    if (pWnd != nullptr && ReflectLastMsg(pWnd->m_hWnd, &lResult)) {
        return reinterpret_cast<HBRUSH>(lResult);
    }
    return reinterpret_cast<HBRUSH>(Default());
}
LRESULT CWnd::OnNcHitTest(CPoint) {
    return Default();
}
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) {
    Default();
}
void CWnd::OnWindowPosChanging(WINDOWPOS*) {
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*) {
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) {
    Default();
}
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) {
    return static_cast<int>(Default());
}
void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}
void CWnd::OnSettingChange(UINT, LPCTSTR) {
    Default();
}
void CWnd::OnCaptureChanged(CWnd*) {
    Default();
}
void CWnd::OnCancelMode() {
    Default();
}
void CWnd::OnEnterIdle(UINT, CWnd*) {
    Default();
}
void CWnd::OnParentNotify(UINT message, LPARAM lParam) {
    // Creation and destruction notices come from the child itself.
    if ((LOWORD(message) == WM_CREATE || LOWORD(message) == WM_DESTROY) &&
        ReflectLastMsg(reinterpret_cast<HWND>(lParam))) {
        // Only these two events carry a child's handle in lParam. For mouse clicks it holds
        // coordinates, which must not be taken for a window.
        return;
    }
    Default();
}
void CWnd::OnStyleChanged(int, LPSTYLESTRUCT) {
    Default();
}
void CWnd::OnStyleChanging(int, LPSTYLESTRUCT) {
    Default();
}
void CWnd::OnMDIActivate(BOOL, CWnd*, CWnd*) {
    Default();
}
