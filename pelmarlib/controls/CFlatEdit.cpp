/*
 * Runs a flat edit field: it paints its own frame and state colour, offers word completion, plays
 * scroll sounds and turns its text into a checked state value. A change of text reaches OnUpdate,
 * which restarts a timer; when typing pauses, LookUpWord takes the word before the caret and hands
 * it to the completion part, whose choice comes back through ACCOnCompleteWord. Draw flags, the
 * enabled state and the read-only style select one background colour, kept as a cached brush that
 * has to be deleted whenever that colour may change. Saving normalises and checks the text under
 * the DX flags and marks a failed field with the error colour until its next change.
 */
#include "pelmarlib/controls/CFlatEdit.h"

#include "pelmarlib/app/CXMenu.h"
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DXFlags.h"
#include "pelmarlib/core/DrawingScopes.h"
#include "pelmarlib/core/Tips.h"
#include "platform/afx/CMenu.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/base/crt/WideString.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/res/Resource.h"

IMPLEMENT_DYNAMIC(CFlatEdit, COXMaskedEdit)

namespace {

constexpr LPCWSTR kMenuKey = u"CFlatEdit::OnContextMenu";

// Theme colour ids of the field's states and of the frame.
constexpr UINT kColorControlWindow = 0x10000;
constexpr UINT kColorReadonly = kColorControlWindow + 1;
constexpr UINT kColorGrayed = kColorControlWindow + 2;
constexpr UINT kColorError = kColorControlWindow + 3;
constexpr UINT kColorRequired = kColorControlWindow + 4;
constexpr UINT kColorFrame = 0xB0000;

// Without an application object the text is returned unchanged, so the menu and the messages still
// work then.
LPCWSTR Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

// Two-digit years: 0 to 29 are this century's, 30 to 99 the last one's.
LONG ExpandYear(LONG nYear) {
    // Negative years and those of 100 or more stay as they are. For example 29 gives 2029, 30
    // gives 1930 and 100 stays 100.
    if (nYear < 0 || nYear >= 100)
        return nYear;
    return nYear < 30 ? 2000 + nYear : 1900 + nYear;
}

} // namespace

BEGIN_MESSAGE_MAP(CFlatEdit, COXMaskedEdit)
ON_WM_MOUSEMOVE()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
ON_WM_STYLECHANGING()
ON_CONTROL_REFLECT_EX(EN_UPDATE, &CFlatEdit::OnUpdate)
ON_WM_KEYDOWN()
ON_WM_INITMENUPOPUP()
ON_WM_MEASUREITEM()
ON_WM_DRAWITEM()
ON_WM_MENUCHAR()
ON_WM_CONTEXTMENU()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_WM_NCCALCSIZE()
ON_WM_CTLCOLOR_REFLECT()
ON_MESSAGE(WM_SETTINGSCHANGED, &CFlatEdit::OnSettingsChanged)
END_MESSAGE_MAP()

CFlatEdit::CFlatEdit() {
    m_hSoundModule = AfxGetInstanceHandle();
    InitCoWnd(this, kCoWndControl | kCoWndEditControl);
    SetStateVariableName(u"Edit");
    // The cast matters: with several base classes the CBaseClass part may lie at another address
    // than the object itself. The destructor removes the entry again.
    if (g_pThisAPP != nullptr)
        g_pThisAPP->MapObj2Base(this, static_cast<CBaseClass*>(this));
}

CFlatEdit::~CFlatEdit() {
    // Destroyed here, so that the window's last messages still reach this class's handlers.
    if (m_hWnd != nullptr && CWnd::FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
    // The brush goes after the window, because messages during the destruction may still reach
    // CtlColor, which makes a new brush when there is none.
    DeleteBrush();
    if (g_pThisAPP != nullptr)
        g_pThisAPP->UnmapObj2Base(this);
}

// ---- own virtual operations

void CFlatEdit::OnCancelAutoComplete() {}

// A null value clears the field.
BOOL CFlatEdit::ConnectedItem_OnFieldChanged(CConnectedItem*, LPCWSTR pszValue) {
    SetWindowText(pszValue != nullptr ? pszValue : u"");
    return 1;
}

// ---- operations

void CFlatEdit::SetText(LPCWSTR pszText) {
    CString sCurrent;
    GetWindowText(sCurrent);
    const CString sNew(pszText != nullptr ? pszText : u"");
    if (sCurrent != sNew)
        SetWindowText(sNew);
}

CString CFlatEdit::GetText() const {
    CString s;
    GetWindowText(s);
    return s;
}

// Only stores the id; OnSetFocus and OnKeyDown load the keyboard layout that belongs to it.
void CFlatEdit::SetLangID(DWORD dwLangID) {
    m_dwLangID = dwLangID;
}

// While both flags are set, OnUpdate starts no lookup. The next key other than Delete or Backspace
// clears both in OnKeyDown. With bActive FALSE lookups go on, because the armed flag alone blocks
// nothing.
void CFlatEdit::DisableAutoComplete(BOOL bActive) {
    m_bSuppressArmed = 1;
    m_bSuppressActive = bActive ? 1 : 0;
}

// Replaces the whole text and selects everything from the old caret on, so that further typing
// overwrites the proposed part. With "ab", the caret at 2 and "abcd" proposed, the field shows
// "abcd" with "cd" selected.
void CFlatEdit::AutoComplete(LPCWSTR pszText) {
    const CString sNew(pszText != nullptr ? pszText : u"");
    if (GetText() == sNew)
        return;
    // Keeps OnUpdate from starting a lookup for a text the completion itself wrote.
    m_bCompleting = 1;
    // Read before the text is replaced, because SetWindowText resets the selection.
    const DWORD dwSel = static_cast<DWORD>(SendMessage(EM_GETSEL));
    const int nStart = LOWORD(dwSel);
    SetWindowText(sNew);
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStart), -1);
    SendMessage(EM_SCROLLCARET);
    UpdateWindow();
    m_bCompleting = 0;
}

// A null name leaves that sound as it was. The result is TRUE only when the first sound was found
// and neither of the other two was given but missing; sounds that were found stay set even when
// the result is FALSE.
BOOL CFlatEdit::SetSounds(LPCWSTR pszFirst, LPCWSTR pszVertical, LPCWSTR pszHorizontal) {
    // PlaySound reads its resources under this type.
    const CString sType = m_sSoundType.IsEmpty() ? CString(u"WAVE") : m_sSoundType;
    auto found = [&](LPCWSTR pszName) { return ::FindResource(m_hSoundModule, pszName, sType) != nullptr; };
    BOOL bResult = FALSE;
    if (pszFirst != nullptr && found(pszFirst)) {
        m_sFirstSound = pszFirst;
        m_bFirstSound = 1;
        bResult = TRUE;
    }
    if (pszVertical != nullptr) {
        if (found(pszVertical)) {
            m_sVScrollSound = pszVertical;
            m_bVScrollSound = 1;
        } else {
            bResult = FALSE;
        }
    }
    if (pszHorizontal != nullptr) {
        if (!found(pszHorizontal))
            return FALSE;
        m_sHScrollSound = pszHorizontal;
        m_bHScrollSound = 1;
    }
    return bResult;
}

// Belongs before SetSounds, which looks the names up in this module. PlayScrollSound later plays
// them from the module set at that time.
BOOL CFlatEdit::SetResourceHandle(HINSTANCE hInstance) {
    m_hSoundModule = hInstance;
    return TRUE;
}

// ---- colours and the frame

UINT CFlatEdit::GetBackgroundColorID() const {
    // The order is the priority: disabled wins over read-only, read-only over error, error over
    // required. A required field that failed its check therefore shows the error colour.
    if (m_hWnd == nullptr)
        return kColorControlWindow;
    if (!IsWindowEnabled())
        return kColorGrayed;
    if ((GetStyle() & ES_READONLY) != 0)
        return kColorReadonly;
    if ((GetDrawFlagsValue() & kDrawError) != 0)
        return kColorError;
    if ((GetDrawFlagsValue() & kDrawRequired) != 0)
        return kColorRequired;
    return kColorControlWindow;
}

// The background colour is worked out at each call, but the brush is made once and kept. Code that
// changes a state GetBackgroundColorID reads must call DeleteBrush, or the area around the text
// keeps the old colour.
HBRUSH CFlatEdit::CtlColor(CDC* pDC, UINT) {
    const COLORREF crBack = GetColor(GetBackgroundColorID());
    if (m_pBrush == nullptr) {
        // Stored before SetWindowPos, since the frame change can lead back here through
        // PaintFrame; that inner call then finds the brush and does not start another frame
        // change.
        m_pBrush = new CBrush(crBack);
        // The frame is painted in the brush's colour too.
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    if (pDC != nullptr)
        pDC->SetBkColor(crBack);
    return static_cast<HBRUSH>(*m_pBrush);
}

void CFlatEdit::DeleteBrush() {
    delete m_pBrush;
    m_pBrush = nullptr;
}

void CFlatEdit::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
    // One pixel more on the left and at the top, for the flat line inside the edge.
    if (lpncsp != nullptr) {
        // The first rectangle is valid in both forms of the message, also when lParam points to a
        // single RECT. Shrinking it before the base call lets the normal edges be taken off the
        // reduced area.
        lpncsp->rgrc[0].left += 1;
        lpncsp->rgrc[0].top += 1;
    }
    m_bFrameShift = 1;
    COXMaskedEdit::OnNcCalcSize(bCalcValidRects, lpncsp);
}

// Draws the default frame first and then a rectangle over it with the inside clipped out, so that
// only a ring along the border is painted and the text area is left alone.
LRESULT CFlatEdit::PaintFrame(WPARAM wParam, LPARAM lParam) {
    CWindowDC dc(this);
    CRect rcWindow;
    GetWindowRect(rcWindow);
    // A window DC has its origin at the window's corner, so the screen rectangle is moved to 0,0.
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    const HBRUSH hBrush = CtlColor(&dc, 0);
    const HGDIOBJ hOldBrush = dc.SelectObject(reinterpret_cast<HGDIOBJ>(hBrush));
    // With a client edge the outline gets the frame colour; without one it takes the brush's own
    // colour and merges with the background.
    COLORREF crPen = 0;
    if ((GetExStyle() & WS_EX_CLIENTEDGE) != 0) {
        crPen = GetColor(kColorFrame);
    } else {
        LOGBRUSH lb{};
        ::GetObject(hBrush, sizeof lb, &lb);
        crPen = lb.lbColor;
    }
    const LRESULT lResult = COXMaskedEdit::DefWindowProc(WM_NCPAINT, wParam, lParam);
    {
        CPenDC pen(dc, crPen);
        CRect rcInside = rcWindow;
        // With edges of 2 pixels a window of 100 by 20 gives 2,2 to 98,18, and after the shift 3,3
        // to 99,19. The ring is then 3 pixels wide on the left and at the top, and 1 on the right
        // and at the bottom.
        rcInside.DeflateRect(::GetSystemMetrics(SM_CXEDGE), ::GetSystemMetrics(SM_CYEDGE));
        if (m_bFrameShift)
            rcInside.OffsetRect(1, 1);
        dc.ExcludeClipRect(rcInside);
        ::Rectangle(dc, rcWindow.left, rcWindow.top, rcWindow.right, rcWindow.bottom);
    }
    // The brush belongs to m_pBrush and must not stay selected in a DC that is about to be
    // released.
    dc.SelectObject(hOldBrush);
    return lResult;
}

// ---- the framework's window operations

void CFlatEdit::PreSubclassWindow() {
    CXMenu::SetXPLookNFeel(this, TRUE);
    COXMaskedEdit::PreSubclassWindow();
    // The application font once the window runs.
    PostMessage(WM_SETTINGSCHANGED);
    ModifyStyle(0, WS_CLIPSIBLINGS);
}

BOOL CFlatEdit::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    if (lParam != 0) // a child's notification, not the menu's
        return COXMaskedEdit::OnCommand(wParam, lParam);
    // The context menu uses the edit messages themselves as command ids, so a chosen command is
    // simply sent on as a message. WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR are consecutive numbers,
    // which allows the range test.
    if (nID == EM_UNDO || (nID >= WM_CUT && nID <= WM_CLEAR)) {
        SendMessage(nID, 0, 0);
        return TRUE;
    }
    if (nID == ID_FLATEDIT_SELECTALL) {
        SendMessage(EM_SETSEL, 0, -1);
        return TRUE;
    }
    return COXMaskedEdit::OnCommand(wParam, lParam);
}

// The base handles the message first; the cases below then act on its outcome.
LRESULT CFlatEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT lResult = COXMaskedEdit::WindowProc(message, wParam, lParam);
    switch (message) {
    case WM_ENABLE:
        // The enabled state selects the colour, so the next CtlColor has to make a new brush.
        DeleteBrush();
        break;
    case WM_SETFONT:
        // Any font message counts as a font given on purpose, even the one OnSettingsChanged
        // causes, which is why that method clears the flag afterwards.
        m_bExplicitFont = 1;
        break;
    case WM_WINDOWPOSCHANGED:
        if (m_hWnd != nullptr)
            Invalidate(FALSE);
        break;
    case WM_CUT:
        // The kit may leave the cut text in place; the selection goes either way.
        if (m_hWnd != nullptr)
            SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u""));
        return 1;
    default:
        break;
    }
    return lResult;
}

BOOL CFlatEdit::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // The pump makes the character of a key before the key is handled, so the character of a key
    // OnKeyDown dropped is dropped here.
    if (message == WM_KEYDOWN) {
        // Each new key starts clean; otherwise a dropped key that produced no character would
        // swallow the character of a later one.
        m_bDropChar = 0;
    } else if (message == WM_CHAR && m_bDropChar) {
        m_bDropChar = 0;
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    LRESULT lResult = 0;
    // The completion part sees the message before the message map does; what it handles does not
    // reach the handlers of this class.
    if (ACCOnWndMsg(message, wParam, lParam, &lResult)) {
        if (pResult != nullptr)
            *pResult = lResult;
        return TRUE;
    }
    return COXMaskedEdit::OnWndMsg(message, wParam, lParam, pResult);
}

// PaintFrame calls the base's DefWindowProc directly, so the default painting does not come back
// here.
LRESULT CFlatEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCPAINT)
        return PaintFrame(wParam, lParam);
    return COXMaskedEdit::DefWindowProc(message, wParam, lParam);
}

// ---- messages

void CFlatEdit::OnMouseMove(UINT, CPoint) {
    // Default passes the current message straight to the default processing and bypasses a handler
    // of the base class.
    Default();
}

void CFlatEdit::OnStyleChanging(int, LPSTYLESTRUCT) {
    Default();
}

void CFlatEdit::OnDestroy() {
    COXMaskedEdit::OnDestroy();
}

void CFlatEdit::OnSetFocus(CWnd* pOldWnd) {
    COXMaskedEdit::OnSetFocus(pOldWnd);
    Invalidate(TRUE);
    if (m_dwLangID != kFlatEditNoLanguage) {
        ActivateFixedLayout();
        if (!m_bLangTipShown) {
            // Set before the text is fetched, so the tip is tried once per object, even when its
            // text turns out empty.
            m_bLangTipShown = 1;
            const CString sTip =
                g_pThisAPP != nullptr ? g_pThisAPP->GetToolTipText(u"singlelangfield", nullptr) : CString();
            if (!sTip.IsEmpty())
                ShowTip(this, sTip);
        }
    }
    // Tells the parent that the focus came (1); OnKillFocus sends the same message with 0.
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_CHILDFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 1);
}

void CFlatEdit::OnKillFocus(CWnd* pNewWnd) {
    COXMaskedEdit::OnKillFocus(pNewWnd);
    Invalidate(TRUE);
    ConnectedItem_OnItemChanged();
    // Tested because the change notification above may run code that closes the window.
    if (m_hWnd != nullptr) {
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_CHILDFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
    }
}

// The toggle flips at each call that has a sound set, so the sound is heard at every second scroll
// message only.
void CFlatEdit::PlayScrollSound(const CString& sName, int bSet, int& bToggle) {
    if (!bSet)
        return;
    if (bToggle) {
        ::PlaySoundW(sName, m_hSoundModule, SND_RESOURCE | SND_ASYNC);
        bToggle = 0;
    } else {
        bToggle = 1;
    }
}

void CFlatEdit::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    PlayScrollSound(m_sVScrollSound, m_bVScrollSound, m_bVToggle);
    COXMaskedEdit::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CFlatEdit::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    PlayScrollSound(m_sHScrollSound, m_bHScrollSound, m_bHToggle);
    COXMaskedEdit::OnHScroll(nSBCode, nPos, pScrollBar);
}

BOOL CFlatEdit::OnUpdate() {
    // The error colour lasts until the first change of the text; the next save decides anew.
    if (GetDrawFlags(kDrawError)) {
        SetDrawFlags(0, kDrawError);
        Invalidate(FALSE);
    }
    if (!m_bCompleting) {
        // Stopping and restarting the timer at each change delays the lookup until typing pauses.
        // While completion is suppressed the old timer is still stopped, so no earlier lookup
        // fires late.
        KillTimer(kFlatEditLookupTimer);
        if (!m_bSuppressActive) {
            ACCOnHideAutoCompleteList();
            SetTimer(kFlatEditLookupTimer, kFlatEditLookupDelay);
        }
    }
    CCoWnd::SetModify(1, nullptr);
    return FALSE; // the parent sees the notification too
}

void CFlatEdit::ActivateFixedLayout() {
    CString sName;
    // LoadKeyboardLayout wants the id as eight hexadecimal digits: 0x409 becomes "00000409".
    sName.Format(u"%08x", m_dwLangID);
    m_hLayout = ::LoadKeyboardLayoutW(sName, KLF_ACTIVATE | KLF_SETFORPROCESS);
}

void CFlatEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // The user has switched to another layout. The fixed one is activated again and the key is
    // dropped with a beep, because its character was made with the wrong layout.
    if (m_dwLangID != kFlatEditNoLanguage && ::GetKeyboardLayout(0) != m_hLayout) {
        ActivateFixedLayout();
        // A layout that cannot be loaded must not make the field untypeable.
        if (m_hLayout != nullptr) {
            ::MessageBeep(0xFFFFFFFF);
            m_bDropChar = 1;
            return;
        }
    }
    // Ctrl with Alt is AltGr: the layout's own character comes as WM_CHAR.
    if ((::GetKeyState(VK_LCONTROL) < 0 || ::GetKeyState(VK_RCONTROL) < 0) && ::GetKeyState(VK_MENU) >= 0) {
        switch (nChar) {
        case 'A':
            SendMessage(EM_SETSEL, 0, -1);
            return;
        // Ctrl with the minus key inserts a long dash, and Ctrl with VK_OEM_7 a plain apostrophe.
        // TRUE in EM_REPLACESEL lets the user undo the insertion.
        case VK_OEM_MINUS:
            SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"\u2014"));
            return;
        case VK_OEM_7:
            SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"'"));
            return;
        default:
            break;
        }
    }
    if (nChar == VK_DELETE || nChar == VK_BACK) {
        OnCancelAutoComplete();
        // Completion would put back what was just deleted. The flags are set before the base
        // handles the key, because Delete changes the text there and OnUpdate must already see
        // them.
        m_bSuppressArmed = 1;
        m_bSuppressActive = 1;
    } else if (m_bSuppressArmed && m_bSuppressActive) {
        m_bSuppressArmed = 0;
        m_bSuppressActive = 0;
        UpdateWindow();
    }
    COXMaskedEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CFlatEdit::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    COXMaskedEdit::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (pPopupMenu != nullptr)
        CXMenu::SetXPLookNFeel(this, pPopupMenu->m_hMenu, CXMenu::GetXPLookNFeel(this));
}

void CFlatEdit::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // Items CXMenu does not recognise as its own go to the base; OnDrawItem follows the same rule.
    if (!CXMenu::OnMeasureItem(lpMeasureItemStruct))
        COXMaskedEdit::OnMeasureItem(nIDCtl, lpMeasureItemStruct);
}

void CFlatEdit::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (!CXMenu::OnDrawItem(lpDrawItemStruct, m_hWnd))
        COXMaskedEdit::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

LRESULT CFlatEdit::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu) {
    if (pMenu != nullptr && CXMenu::IsOwnerDrawn(pMenu->m_hMenu))
        return CXMenu::OnMenuChar(pMenu->m_hMenu, nChar, nFlags);
    return COXMaskedEdit::OnMenuChar(nChar, nFlags, pMenu);
}

// Items that would change the text are greyed in a read-only field, while copying and selecting
// stay possible. The chosen id returns as WM_COMMAND and is carried out by OnCommand.
void CFlatEdit::OnContextMenu(CWnd* pWnd, CPoint point) {
    SetFocus();
    const BOOL bReadOnly = (GetStyle() & ES_READONLY) != 0;
    int nStart = 0;
    int nEnd = 0;
    GetSel(nStart, nEnd);
    const BOOL bSelection = nStart != nEnd;
    const int nLength = GetWindowTextLength();
    // With 5 characters only the selection 0 to 5 counts as all; an empty field is covered by the
    // length test at the menu item.
    const BOOL bAllSelected = nLength > 0 && nStart == 0 && nEnd == nLength;
    auto state = [](BOOL bDisabled) { return MF_STRING | (bDisabled ? MF_GRAYED : 0u); };

    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(state(!CanUndo() || bReadOnly), EM_UNDO,
                    Translate(u"Отменить~Редактор,контекстное меню", kMenuKey));
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(state(!bSelection || bReadOnly), WM_CUT,
                    Translate(u"Вырезать~Редактор,контекстное меню", kMenuKey));
    menu.AppendMenu(state(!bSelection), WM_COPY,
                    Translate(u"Копировать~Редактор,контекстное меню", kMenuKey));
    // CF_TEXT is enough as a test, since Windows offers it for Unicode text on the clipboard too.
    menu.AppendMenu(state(!::IsClipboardFormatAvailable(CF_TEXT) || bReadOnly), WM_PASTE,
                    Translate(u"Вставить~Редактор,контекстное меню", kMenuKey));
    menu.AppendMenu(state(!bSelection || bReadOnly), WM_CLEAR,
                    Translate(u"Удалить~Редактор,контекстное меню", kMenuKey));
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(state(nLength == 0 || bAllSelected), ID_FLATEDIT_SELECTALL,
                    Translate(u"Выделить все~Редактор,контекстное меню", kMenuKey));
    CXMenu::SetXPLookNFeel(pWnd != nullptr ? pWnd : this, menu.m_hMenu, TRUE, FALSE);
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
    menu.DestroyMenu();
}

void CFlatEdit::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kFlatEditLookupTimer) {
        COXMaskedEdit::OnTimer(nIDEvent);
        return;
    }
    // Window timers repeat, so it is stopped here to get one lookup per pause.
    KillTimer(kFlatEditLookupTimer);
    LookUpWord();
}

LRESULT CFlatEdit::OnSettingsChanged(WPARAM, LPARAM) {
    if (m_bExplicitFont || g_pThisAPP == nullptr)
        return 0;
    // SetFont passes through WindowProc, which raises m_bExplicitFont. Without the reset after it,
    // the next settings change would be ignored.
    SetFont(g_pThisAPP->GetFont(12), TRUE);
    m_bExplicitFont = 0; // the application's font is not one the control was given
    return 0;
}

// ---- words

int CFlatEdit::WordEndBeforeCaret(const CString& sText) {
    POINT ptCaret{};
    ::GetCaretPos(&ptCaret);
    const LRESULT lPos = SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(ptCaret.x, ptCaret.y));
    const int nEnd = static_cast<int>(LOWORD(lPos)) - 1;
    if (nEnd < 0 || nEnd >= sText.GetLength())
        return -1;
    if (nEnd + 1 < sText.GetLength() && !ACCIsCharDelimiter(sText[nEnd + 1]))
        return -2; // the caret stands inside a word
    return nEnd;
}

void CFlatEdit::LookUpWord() {
    if (::GetFocus() != m_hWnd) {
        ACCOnHideAutoCompleteList();
        return;
    }
    const CString sText = GetText();
    const int nEnd = WordEndBeforeCaret(sText);
    // Inside a word the list is left as it is, whereas with no character before the caret it is
    // hidden.
    if (nEnd == -2)
        return;
    if (nEnd < 0) {
        ACCOnHideAutoCompleteList();
        return;
    }
    // Walks back to the delimiter before the word and then one step forward. For "one two" with
    // the caret at the end, nEnd is 6, the walk stops at 3 and the word starts at 4. For "one " it
    // stops at once, the start lies behind the end and the list is hidden.
    int nStart = nEnd;
    while (nStart >= 0 && !ACCIsCharDelimiter(sText[nStart]))
        --nStart;
    ++nStart;
    if (nEnd < nStart) {
        ACCOnHideAutoCompleteList();
        return;
    }
    CString sWord = sText.Mid(nStart, nEnd - nStart + 1);
    sWord.Trim();
    POINT ptCaret{};
    ::GetCaretPos(&ptCaret);
    ACCOnEditBoxChange(sWord, CPoint(ptCaret));
}

// Replaces the typed beginning of a word by the full word. With "see Hel" and "Hello", the start
// is 4 and the count 3; the text becomes "see Hello" with the caret at 9.
void CFlatEdit::ACCOnCompleteWord(LPCWSTR pszWord) {
    if (pszWord == nullptr)
        return;
    const CString sText = GetText();
    const int nEnd = WordEndBeforeCaret(sText);
    if (nEnd < 0)
        return;
    int nStart = 0;
    for (int i = nEnd; i >= 0; --i) {
        // A position accepted here belongs to the part replaced, while a plain delimiter does not,
        // hence i in one case and i + 1 in the other.
        if (ACCIsEndOfAutoADD(sText, i)) {
            nStart = i;
            break;
        }
        if (ACCIsCharDelimiter(sText[i])) {
            nStart = i + 1;
            break;
        }
    }
    const int nCount = nEnd - nStart + 1;
    // Replaces only when the typed part is a beginning of the word, ignoring case, so a text
    // changed in the meantime is not overwritten. The count is 0 when a delimiter stands right
    // before the caret.
    if (nCount <= 0 || _wcsnicmp(pszWord, sText.Mid(nStart, nCount), static_cast<size_t>(nCount)) != 0)
        return;
    m_bCompleting = 1;
    SetSel(nStart, nStart + nCount, FALSE);
    SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(pszWord));
    const int nCaret = nStart + static_cast<int>(CString(pszWord).GetLength());
    SetSel(nCaret, nCaret, FALSE);
    Invalidate(FALSE);
    m_bCompleting = 0;
}

void CFlatEdit::ACCOnUpdateAutoCompleteList() {
    const CString sText = GetText();
    // The same text is not saved twice in a row.
    if (sText == m_sLastOffered)
        return;
    m_sLastOffered = sText;
    ACCSaveAutoCompleteString(sText);
}

CWnd* CFlatEdit::ACCGetWnd() {
    return this;
}

// ---- co-window and edit-control parts

void CFlatEdit::OnModify(int, int bChanged) {
    if (bChanged && m_hWnd != nullptr)
        Invalidate(FALSE);
}

int CFlatEdit::OnParentEraseBG(CDC* pDC, CWnd* pWnd) {
    if (m_hWnd == nullptr || pDC == nullptr || pWnd == nullptr)
        return 0;
    CRect rc;
    GetWindowRect(rc);
    if (rc.Width() > 0 && rc.Height() > 0) {
        // The clip of the parent's DC needs the parent's client coordinates. Leaving the field out
        // of the parent's background painting avoids flicker.
        pWnd->ScreenToClient(rc);
        pDC->ExcludeClipRect(rc);
    }
    return 0;
}

void CFlatEdit::SetDrawFlags(DWORD dwValue, DWORD dwMask) {
    // The read-only state also lives in the edit window's own style, which GetBackgroundColorID
    // reads, so it is changed only when the mask names it.
    if ((dwMask & kDrawReadOnly) != 0 && m_hWnd != nullptr)
        SendMessage(EM_SETREADONLY, (dwValue & kDrawReadOnly) != 0 ? TRUE : FALSE);
    CxEditControl::SetDrawFlags(dwValue, dwMask);
    // Dropped after the new flags are stored, so that the next CtlColor picks the colour from
    // them.
    DeleteBrush();
    if (m_hWnd != nullptr)
        Invalidate(TRUE);
}

// ---- the value as a state text

DX_RESULT CFlatEdit::SaveValue(CxString& sValue) {
    DX_RESULT result = 1;
    GetWindowText(sValue);
    // Kept from before the validator, so that its changes are written back to the field too.
    const CString sKept = sValue;
    if (CxStateInString_Validator* pValidator = SISGetValidator())
        result = pValidator->ValidateStateInString(this, static_cast<UINT>(GetDlgCtrlID()), sValue);
    const DWORD f = GetDXFlags();
    if ((f & (dxInteger | dxYear)) != 0) {
        // An empty number field passes as empty only with dxTrim or dxYear; otherwise it is read
        // as 0 and becomes "0", or fails when required.
        if (sValue.IsEmpty() && (f & (dxTrim | dxYear)) != 0) {
            if ((f & dxRequired) != 0)
                result = SISSetLastErrorRequiredField();
        } else {
            char16_t* pEnd = nullptr;
            const LPCWSTR pszText = sValue;
            LONG n = wcstol(pszText, &pEnd, 10);
            // The number that counts as empty in a required field: normally 0, with
            // dxMinusOneEmpty -1, so that 0 is then a valid entry.
            const LONG nEmpty = (f & dxMinusOneEmpty) != 0 ? -1 : 0;
            // The whole text must have been read: "12a" and "12 " fail, while leading blanks are
            // accepted by wcstol.
            if (pEnd != nullptr && *pEnd != 0) {
                result = SISSetLastError(
                    Translate(u"Это поле может содержать только целое число.", u"msgFieldMustBeInteger"));
            } else if ((f & dxRequired) != 0 && n == nEmpty) {
                result = SISSetLastErrorRequiredField();
            } else if ((f & (dxNotNegative | dxYear)) != 0 && n < 0) {
                result = SISSetLastError(
                    Translate(u"Поле не может быть отрицательным.", u"msgFieldCantBeNegative"));
            } else if ((f & dxYear) != 0) {
                n = ExpandYear(n);
            }
            // Writes the number in its plain form: "007" becomes "7", and "24" in a year field
            // "2024". A failed entry stays as typed so the user can correct it.
            if (result != 4)
                sValue.Format(u"%d", static_cast<int>(n));
            // Compares the expanded year, so "29" is checked as 2029.
            if ((f & dxYear) != 0 && (f & dxYearNotInFuture) != 0 &&
                n > COleDateTime::GetCurrentTime().GetYear())
                result = SISSetLastError(Translate(u"Год не может быть в будущем", u"msgYearCantBeInFuture"));
        }
    } else if (f != 0) {
        if ((f & dxTrim) != 0)
            sValue.Trim();
        // The field's own state: a field on a hidden page still stores what it shows.
        const BOOL bActive = m_hWnd != nullptr && IsWindowEnabled() && (GetStyle() & WS_VISIBLE) != 0;
        if (bActive) {
            // The required check applies only to a field the user can fill in. A disabled or
            // hidden one keeps its text unless dxNullIfDisabled empties it.
            if ((f & dxRequired) != 0 && sValue.IsEmpty())
                result = SISSetLastErrorRequiredField();
        } else if ((f & dxNullIfDisabled) != 0) {
            sValue.Empty();
        }
    }
    // Shows the user the normalised value, and skips the write when nothing changed.
    if (sValue != sKept)
        SetWindowText(sValue);
    if (result == 4)
        return 4;
    return sValue.IsEmpty() ? 2 : 1;
}

DX_RESULT CFlatEdit::SISSaveState(CxString& sValue) {
    const DX_RESULT result = SaveValue(sValue);
    // The mask limits the change to the error bit: a failure sets it, a success clears it, and the
    // other draw states stay.
    SetDrawFlags(result == 4 ? kDrawError : 0, kDrawError);
    return result;
}

BOOL CFlatEdit::SISLoadState(LPCWSTR pszText) {
    // Setting the text raises the same change notification as typing; the pair around it keeps a
    // loaded value from counting as the user's change.
    DisableModify();
    CString sText(pszText != nullptr ? pszText : u"");
    // A year of 0, or a text that does not start with a number, is shown as an empty field.
    if ((GetDXFlags() & dxYear) != 0 && (pszText == nullptr || _wtol(pszText) == 0))
        sText.Empty();
    SetWindowText(sText);
    EnableModify();
    return 1;
}

void CFlatEdit::SetDXFlags(DWORD dwFlags) {
    DWORD dwDraw = 0;
    if ((dwFlags & dxRequired) != 0)
        dwDraw |= kDrawRequired;
    if ((dwFlags & dxDrawStyle) != 0)
        dwDraw |= kDrawReadOnly;
    // Value and mask are the same, so this only adds draw states and leaves those not named here
    // alone.
    SetDrawFlags(dwDraw, dwDraw);
    if ((dwFlags & (dxInteger | dxYear)) != 0 && m_hWnd != nullptr)
        ModifyStyle(ES_CENTER | ES_RIGHT, ES_RIGHT); // numbers are right-aligned
    CxStateInString::SetDXFlags(dwFlags);
}

// Each base part may have its own address, and the void pointer loses the type. The caller must
// cast the result to exactly the class that belongs to the id, which is CWnd for the first four.
// An unknown id gives null.
void* CFlatEdit::GetBaseClass(UINT nID, LPCWSTR) {
    switch (nID) {
    case idFlatEdit:
    case idFlatEdit2:
    case idFlatEdit3:
    case idOwnWindow:
        return static_cast<CWnd*>(this);
    case idCoWnd:
        return static_cast<CCoWnd*>(this);
    case idAutoCompleteControl:
        return static_cast<CAutoCompleteControl*>(this);
    case idCxEditControl:
        return static_cast<CxEditControl*>(this);
    case idCxControl:
        return static_cast<CxControl*>(this);
    case idConnectedItem:
        return static_cast<CConnectedItem*>(this);
    case idStateInString:
        return static_cast<CxStateInString*>(this);
    case idBaseClass:
        return static_cast<CBaseClass*>(this);
    default:
        return nullptr;
    }
}
