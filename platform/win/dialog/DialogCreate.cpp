/*
 * Builds dialog windows from templates and runs modal message loops. The create and dialog-box
 * entry points all end in CreateFromTemplate, which makes the frame, its controls and the initial
 * focus around one shared DialogState; RunDialogBox then disables the owner and pumps messages
 * through RunModalLoop. EndDialog only marks that record as ended and hides the window; the loop
 * sees the mark on its next turn, and RunDialogBox destroys the window afterwards. RunOwnedDialog
 * uses the same loop for windows the caller has already created, without touching a DialogState.
 */
#include <algorithm>
#include <cstdint>

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/dialog/DialogInternal.h"
#include "platform/win/test/ModalScript.h"
#include "platform/win/test/TestDriver.h"

using namespace platform::dlg;

namespace {

// The predefined classes a template may name by atom.
LPCTSTR ItemClassName(LPCTSTR cls) {
    // Real strings and null pass through untouched; only integer atoms are looked up, and an atom
    // outside the table is returned as it came, for CreateWindowEx to resolve.
    if (cls == nullptr || !IS_INTRESOURCE(cls)) {
        return cls;
    }
    switch (reinterpret_cast<ULONG_PTR>(cls)) {
    case 0x0080:
        return u"BUTTON";
    case 0x0081:
        return u"EDIT";
    case 0x0082:
        return u"STATIC";
    case 0x0083:
        return u"LISTBOX";
    case 0x0084:
        return u"SCROLLBAR";
    case 0x0085:
        return u"COMBOBOX";
    default:
        return cls;
    }
}

// Tells the caller through owned whether the font must be deleted: true only for a font created
// here, false for the stock font, which serves both a template without a font name and a failed
// CreateFont.
HFONT TemplateFont(const DLGTEMPLATE& t, bool& owned) {
    owned = false;
    if (t.fontName == nullptr || t.fontName[0] == 0) {
        return reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    }
    // A negative height asks for the character height without internal leading, which is how point
    // sizes are meant. At 96 dpi, 9 points give -(9 * 96 / 72) = -12, and 8 points give 10.67,
    // rounded to -11.
    const int height = -MulDivRound(t.pointSize, 96, 72);
    HFONT f = CreateFont(height, 0, 0, 0, t.fontWeight != 0 ? t.fontWeight : FW_NORMAL, t.fontItalic, FALSE,
                         FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, t.fontName);
    if (f == nullptr) {
        return reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    }
    owned = true;
    return f;
}

// Horizontal units are quarters of the base width and vertical units eighths of the base height.
// Position and size are rounded separately, so equal template sizes give equal pixel sizes
// wherever they stand: with a base width of 7, x = 10 and cx = 50 give left 18 and width 88, so
// right is 106, while converting the edge 60 in one go would give 105.
RECT DluToPixels(SIZE base, short x, short y, short cx, short cy) {
    RECT r{MulDivRound(x, base.cx, 4), MulDivRound(y, base.cy, 8), 0, 0};
    r.right = r.left + MulDivRound(cx, base.cx, 4);
    r.bottom = r.top + MulDivRound(cy, base.cy, 8);
    return r;
}

// Returns null on failure, and also when a handler destroyed the dialog while it was being built.
// For that reason the window is tested again after each step that can run foreign code, and
// stateOut is filled before the controls and WM_INITDIALOG, so RunDialogBox can still read a
// result from a dialog that is already gone.
HWND CreateFromTemplate(HINSTANCE hInstance, const DLGTEMPLATE* t, HWND hWndParent, DLGPROC proc,
                        LPARAM param, bool modal, std::shared_ptr<DialogState>* stateOut) {
    if (t == nullptr || (t->itemCount != 0 && t->items == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto st = std::make_shared<DialogState>();
    st->proc = proc;
    st->font = TemplateFont(*t, st->ownsFont);
    // The base units come from the font actually obtained, so a fallback to the stock font scales
    // the whole layout with it.
    st->baseUnits = platform::DialogBaseUnitsOfFont(st->font);

    DWORD style = t->style;
    DWORD exStyle = t->exStyle;
    // The style is settled before anything is measured: the child flag and the frame size below
    // both depend on the bits changed here.
    if (style & DS_CONTROL) {
        // A dialog that acts as a control: no frame of its own, its controls join the parent's tab order.
        style &= ~(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
        style |= WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    }
    if (style & DS_MODALFRAME) {
        exStyle |= WS_EX_DLGMODALFRAME;
    }
    // The window is created hidden and stays so until its controls exist and WM_INITDIALOG has
    // run. A modeless dialog is then shown at the end of this function, a modal one by
    // RunDialogBox.
    const bool wantVisible = (style & WS_VISIBLE) != 0;
    style &= ~WS_VISIBLE;
    const bool child = (style & WS_CHILD) != 0;

    RECT rc = DluToPixels(st->baseUnits, t->x, t->y, t->cx, t->cy);
    if (!child) {
        // The template gives the client area of a top-level dialog.
        RECT frame{0, 0, rc.right - rc.left, rc.bottom - rc.top};
        // Grows the client size by the borders and caption that these styles bring; only the
        // resulting width and height are used, since the position is worked out separately.
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);
        const int w = frame.right - frame.left;
        const int h = frame.bottom - frame.top;
        POINT at{rc.left, rc.top};
        // A template placed at (0, 0) gives no position: it is centred like DS_CENTER, so a
        // dialog never lands in the screen's corner.
        const bool unplaced = t->x == 0 && t->y == 0 && (style & DS_ABSALIGN) == 0;
        // DS_CENTER wins even when the template also gives a position.
        if ((style & DS_CENTER) || unplaced) {
            RECT area = platform::PrimaryWorkArea();
            // Over the owner only while it is on screen: a hidden owner (the main frame during
            // start-up) may stand anywhere, or nowhere.
            if (hWndParent != nullptr && IsWindow(hWndParent)) {
                HWND root = GetAncestor(hWndParent, GA_ROOT);
                if (IsWindowVisible(root) && !IsIconic(root))
                    GetWindowRect(root, &area);
            }
            // Half of the space left over goes on each side: a 400 by 300 window in an area of
            // 1920 by 1040 from (0, 0) lands at (760, 370). A window larger than the area gets a
            // negative offset and overhangs evenly.
            at = POINT{area.left + (area.right - area.left - w) / 2,
                       area.top + (area.bottom - area.top - h) / 2};
        } else if (hWndParent != nullptr && (style & DS_ABSALIGN) == 0) {
            POINT origin{0, 0};
            ClientToScreen(GetAncestor(hWndParent, GA_ROOT), &origin);
            at.x += origin.x;
            at.y += origin.y;
        }
        rc = RECT{at.x, at.y, at.x + w, at.y + h};
    }

    // This reference keeps the record alive for the rest of the function, even if the window is
    // destroyed in the meantime and the other references are dropped.
    std::shared_ptr<DialogState> keep = st;
    // There is a single pending slot, and this call may itself run inside the creation of another
    // dialog. The outer record is set aside here and put back after CreateWindowEx, so neither
    // window picks up the other's state.
    auto outerPending = TakePendingState();
    SetPendingState(st);
    HWND hDlg =
        CreateWindowEx(exStyle, t->className != nullptr ? t->className : WC_DIALOG,
                       t->caption != nullptr ? t->caption : u"", style, rc.left, rc.top, rc.right - rc.left,
                       rc.bottom - rc.top, hWndParent, nullptr, hInstance, reinterpret_cast<LPVOID>(param));
    // The slot is emptied in either case. A record still in it was not claimed during creation; if
    // creation failed, it must not stay behind for the next dialog.
    if (auto unbound = TakePendingState()) {
        if (hDlg != nullptr) {
            BindState(hDlg, unbound); // a class of its own that never called DefDlgProc during creation
        }
    }
    SetPendingState(std::move(outerPending));
    if (hDlg == nullptr) {
        // No window came into being to take the font over, so it is deleted here, and the flag is
        // cleared so that nobody deletes it again.
        if (keep->ownsFont) {
            DeleteObject(keep->font);
            keep->ownsFont = false;
        }
        return nullptr;
    }
    if (stateOut != nullptr) {
        *stateOut = keep;
    }
    if (t->fontName != nullptr && t->fontName[0] != 0) {
        HFONT f = keep->font;
        // The WM_SETFONT handler may put another font into the record. Ownership is noted
        // beforehand and kept only if the font is still the one made here, so a font supplied by a
        // handler is never marked as owned.
        const bool owned = keep->ownsFont;
        SendMessage(hDlg, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
        keep->ownsFont = owned && keep->font == f;
    }

    // Controls are created in template order, which the navigation code later relies on for tab
    // and group order.
    for (size_t i = 0; i < t->itemCount; ++i) {
        const DLGITEMTEMPLATE& item = t->items[i];
        const RECT r = DluToPixels(keep->baseUnits, item.x, item.y, item.cx, item.cy);
        // A text given as a resource ordinal is no pointer to characters and is replaced by an
        // empty caption.
        LPCTSTR text = item.text != nullptr && !IS_INTRESOURCE(item.text) ? item.text : u"";
        HWND ctl = CreateWindowEx(item.exStyle | WS_EX_NOPARENTNOTIFY, ItemClassName(item.className), text,
                                  item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                  hDlg, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), hInstance,
                                  const_cast<void*>(item.createParams));
        // Creating a control runs window procedures, which may destroy the dialog; going on would
        // create children of a dead window.
        if (!IsWindow(hDlg)) {
            return nullptr;
        }
        if (ctl == nullptr) {
            // With DS_NOFAILCREATE a control that cannot be created is left out and the others
            // still appear; otherwise one failure gives up the whole dialog.
            if (t->style & DS_NOFAILCREATE) {
                continue;
            }
            DestroyWindow(hDlg);
            // Set after DestroyWindow, whose handlers could otherwise overwrite the error code.
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        SendMessage(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(keep->font), FALSE);
    }

    // The template's default button stays the default while the focus visits other push buttons.
    if (keep->defId == 0) {
        for (HWND c : FlatControls(hDlg)) {
            if (DlgCode(c) & DLGC_DEFPUSHBUTTON) {
                keep->defId = GetDlgCtrlID(c);
                break;
            }
        }
    }
    HWND first = GetNextDlgTabItem(hDlg, nullptr, FALSE);
    // The first tab stop goes along as wParam. A nonzero answer leaves the focus to this function;
    // zero means the dialog procedure has set it itself.
    const LRESULT wantFocus = SendMessage(hDlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(hDlg)) {
        return nullptr;
    }
    if (wantFocus != 0 && !keep->ended) {
        // WM_INITDIALOG may have moved the focus or changed the controls: take the first again.
        first = GetNextDlgTabItem(hDlg, nullptr, FALSE);
        // Recorded even if the focus cannot move yet. SetFocus would pull activation to this
        // dialog, so it is called only when the dialog's top-level window is already the active
        // one.
        keep->savedFocus = first;
        if (first != nullptr && GetActiveWindow() != nullptr &&
            GetActiveWindow() == GetAncestor(hDlg, GA_ROOT)) {
            DlgSetFocus(hDlg, first, true);
        }
    }
    if (wantVisible && !modal && !keep->ended) {
        ShowWindow(hDlg, SW_SHOWNORMAL);
    }
    // Showing the window runs handlers too, so a dialog destroyed there is reported as null rather
    // than as a stale handle.
    return IsWindow(hDlg) ? hDlg : nullptr;
}

INT_PTR RunDialogBox(HINSTANCE hInstance, const DLGTEMPLATE* t, HWND hWndParent, DLGPROC proc, LPARAM param) {
    std::shared_ptr<DialogState> st;
    HWND hDlg = CreateFromTemplate(hInstance, t, hWndParent, proc, param, true, &st);
    if (hDlg == nullptr) {
        // Ended in WM_INITDIALOG and destroyed there: its result stands; any other failure is -1.
        return st != nullptr && st->ended ? st->result : -1;
    }
    // The window that the dialog keeps disabled: the parent of a child dialog, else the owner.
    HWND disable = nullptr;
    // Checked only now because the handlers run during creation may have destroyed the parent.
    if (hWndParent != nullptr && IsWindow(hWndParent)) {
        disable = (GetWindowLong(hDlg, GWL_STYLE) & WS_CHILD) ? hWndParent : GetAncestor(hWndParent, GA_ROOT);
    }
    // A dialog ended in WM_INITDIALOG is never shown and never disables its owner; it goes
    // straight to the cleanup with its result.
    if (!st->ended) {
        // An owner that is already disabled, say by an outer modal dialog, is not recorded, so
        // closing this dialog does not enable it too early.
        if (disable != nullptr && IsWindowEnabled(disable)) {
            EnableWindow(disable, FALSE);
            st->disabledOwner = disable;
        }
        ShowWindow(hDlg, SW_SHOWNORMAL);
        platform::ModalLoop loop;
        loop.hwnd = hDlg;
        loop.idleNotify = (t->style & DS_NOIDLEMSG) ? nullptr : disable;
        // The lambdas hold the record by shared pointer, so the ended flag stays readable after
        // the window is destroyed.
        loop.keepRunning = [hDlg, st] { return !st->ended && IsWindow(hDlg); };
        loop.dispatch = [hDlg](MSG& msg) {
            // The filter is fetched anew for each message and comes first: a message it takes
            // reaches neither the dialog keys nor the window procedure.
            platform::PumpFilter filter = platform::GetPumpFilter();
            if (filter != nullptr && filter(&msg)) {
                return;
            }
            if (!IsDialogMessage(hDlg, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        };
        const platform::ModalLoopEnd end = platform::RunModalLoop(loop);
        // The loop stopped for a reason other than the dialog ending, such as WM_QUIT. The dialog
        // is closed as cancelled, so the caller gets IDCANCEL and the owner is enabled again.
        if (end != platform::ModalLoopEnd::Ended && IsWindow(hDlg)) {
            EndDialog(hDlg, IDCANCEL);
        }
    }
    // Still set only if EndDialog did not run, for instance when the window was destroyed directly
    // during the loop.
    if (st->disabledOwner != nullptr) {
        EnableWindow(st->disabledOwner, TRUE);
        st->disabledOwner = nullptr;
    }
    const INT_PTR result = st->result;
    if (IsWindow(hDlg)) {
        DestroyWindow(hDlg);
    }
    return result;
}

} // namespace

HWND CreateDialogParam(HINSTANCE hInstance, LPCTSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam) {
    const DLGTEMPLATE* t = platform::FindDialogTemplate(hInstance, lpTemplateName);
    if (t == nullptr) {
        return nullptr;
    }
    // The lookup has already set the last error when it finds no template; false and nullptr mark
    // a modeless dialog whose caller does not need the record.
    return CreateFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, false, nullptr);
}

HWND CreateDialogIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    return CreateFromTemplate(hInstance, lpTemplate, hWndParent, lpDialogFunc, dwInitParam, false, nullptr);
}

INT_PTR DialogBoxParam(HINSTANCE hInstance, LPCTSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                       LPARAM dwInitParam) {
    const DLGTEMPLATE* t = platform::FindDialogTemplate(hInstance, lpTemplateName);
    if (t == nullptr) {
        // -1 is the failure value here, because 0 can be a proper result given to EndDialog.
        return -1;
    }
    return RunDialogBox(hInstance, t, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    return RunDialogBox(hInstance, hDialogTemplate, hWndParent, lpDialogFunc, dwInitParam);
}

// Does not destroy the window. For a modal dialog that is left to RunDialogBox once the loop has
// noticed the flag; a modeless one is merely hidden and stays alive. Calling it again replaces the
// result.
BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
    std::shared_ptr<DialogState> st = StateOf(hDlg);
    if (st == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    st->ended = true;
    st->result = nResult;
    // The owner comes back before the dialog hides, so the activation returns to it.
    if (st->disabledOwner != nullptr) {
        EnableWindow(st->disabledOwner, TRUE);
        st->disabledOwner = nullptr;
    }
    if (IsWindowVisible(hDlg)) {
        ShowWindow(hDlg, SW_HIDE);
    }
    return TRUE;
}

namespace platform {

// Each turn handles one message or, with the queue empty, one step of idle work in fixed order:
// show, WM_ENTERIDLE, onIdle, test script, wait. Almost every step goes back to the top, so the
// end condition and new messages are looked at before the next one.
ModalLoopEnd RunModalLoop(const ModalLoop& loop) {
    LONG idleCount = 0;
    bool idleStarted = false;
    bool shown = false;
    bool scripted = false;
    // Without a keepRunning callback the loop ends only through WM_QUIT or the test script.
    auto running = [&] { return !loop.keepRunning || loop.keepRunning(); };
    for (;;) {
        if (!running()) {
            return ModalLoopEnd::Ended;
        }
        MSG msg{};
        // Peeking without removal tells whether the queue is empty, so GetMessage below does not
        // block and the idle steps get their turn.
        if (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessage(&msg, nullptr, 0, 0)) {
                // Posted again so that the enclosing message loop also sees the quit request; this
                // loop has just consumed it.
                PostQuitMessage(static_cast<int>(msg.wParam));
                return ModalLoopEnd::Quit;
            }
            if (loop.dispatch) {
                loop.dispatch(msg);
            } else {
                TranslateAndDispatch(msg);
            }
            // Any message starts a new idle period: the owner is notified again and onIdle counts
            // from 0.
            idleCount = 0;
            idleStarted = false;
            continue;
        }
        // Idle.
        if (!shown) {
            shown = true;
            if (loop.showOnIdle) {
                loop.showOnIdle();
                // Showing the window may have queued messages; they are handled before further
                // idle work.
                continue;
            }
        }
        if (!idleStarted) {
            idleStarted = true;
            if (loop.idleNotify != nullptr && IsWindow(loop.idleNotify)) {
                SendMessage(loop.idleNotify, WM_ENTERIDLE, MSGF_DIALOGBOX,
                            reinterpret_cast<LPARAM>(loop.hwnd));
                continue;
            }
        }
        if (loop.onIdle && idleCount >= 0) {
            // True asks for another call with the next count, as long as no message arrives: 0, 1,
            // 2 and so on. False ends idle work for this period.
            if (loop.onIdle(idleCount++)) {
                continue;
            }
            idleCount = -1; // no more idle work until the next message
            continue;
        }
        // The script runs at most once per loop, and only after the messages and idle work have
        // run dry, so it meets a dialog that has settled.
        if (!scripted) {
            scripted = true;
            test::ModalContext ctx;
            ctx.kind = loop.kind != nullptr ? loop.kind : test::kModalDialog;
            ctx.hwnd = loop.hwnd;
            ctx.text = loop.scriptText;
            ctx.caption = loop.scriptCaption;
            ctx.flags = loop.scriptFlags;
            ctx.details = loop.scriptDetails;
            INT_PTR answer = 0;
            switch (test::RunModalScript(ctx, answer)) {
            case test::ModalOutcome::Unscripted:
                return ModalLoopEnd::Unscripted;
            case test::ModalOutcome::Scripted:
                if (loop.onScripted) {
                    loop.onScripted(answer);
                }
                // The callback is expected to end the dialog; keepRunning decides at the top of
                // the loop whether it did.
                continue;
            case test::ModalOutcome::RunForReal:
                break;
            }
        } else if (test::IsTestMode()) {
            test::ReportFailure("a modal loop is still running after its script and has nothing more to do");
            return ModalLoopEnd::Stuck;
        }
        WaitMessage();
    }
}

// The caller's loop object is taken by value: its callbacks for idle work, scripts and ending stay
// in force, while window, idle target and dispatch are replaced here.
ModalLoopEnd RunOwnedDialog(HWND hDlg, HWND hOwner, HWND hFocusBefore, HWND hFirstFocus, ModalLoop loop) {
    // Remembered so that an owner that was disabled before the call is still disabled after it.
    const bool disableOwner = hOwner != nullptr && IsWindowEnabled(hOwner);
    if (disableOwner) {
        EnableWindow(hOwner, FALSE);
    }
    ShowWindow(hDlg, SW_SHOW);
    SetFocus(hFirstFocus);

    loop.hwnd = hDlg;
    loop.idleNotify = hOwner;
    loop.dispatch = [hDlg](MSG& m) {
        if (!IsDialogMessage(hDlg, &m)) {
            TranslateAndDispatch(m);
        }
    };
    const ModalLoopEnd end = RunModalLoop(loop);

    // The owner is enabled before the dialog is destroyed, because a disabled window cannot take
    // the activation and Windows would pass it to some other window.
    if (disableOwner) {
        EnableWindow(hOwner, TRUE);
    }
    if (IsWindow(hDlg)) {
        DestroyWindow(hDlg);
    }
    if (hOwner != nullptr && IsWindow(hOwner)) {
        SetActiveWindow(hOwner);
    }
    // Comes after the activation, which may itself move the focus; the former focus window may
    // have vanished in the meantime.
    if (hFocusBefore != nullptr && IsWindow(hFocusBefore)) {
        SetFocus(hFocusBefore);
    }
    return end;
}

} // namespace platform
