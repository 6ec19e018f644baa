/*
 * Shows and edits a date as a masked text field with a calendar button and, on request, a second
 * button for a period, while answering the messages of the system's date picker. The edit part's
 * text is the date's only store: DTM_SETSYSTEMTIME formats a date into it and DTM_GETSYSTEMTIME
 * parses it back, so SetDate, GetDate and the state methods meet there. The parts are made while
 * WM_CREATE is handled, so methods that may run earlier test m_pEdit and the buttons for null. A
 * dialog's item is first destroyed and created again under its own window class. The parts'
 * commands and notifications go up to the parent under the control's own ID, and leaving the edit
 * ends in OnKillfocus, which tidies or judges the text.
 */
#include "pelmarlib/controls/CDateTimeEditCtrl.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/DXFlags.h"
#include "pelmarlib/core/DataExchange.h"
#include "pelmarlib/core/Tips.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "platform/afx/AfxGdi.h"
#include "platform/base/except/Exception.h"
#include "platform/base/locale/LocaleApi.h"
#include "platform/win/WinApi.h"
#include "platform/win/sys/VisualStyles.h"

IMPLEMENT_DYNCREATE(CDateTimeEditCtrl, CDateTimeCtrl)

namespace {

constexpr DWORD kColorDialog = 0x40000;
constexpr DWORD kColorFrame = 0xB0000;
constexpr DWORD kStyleReadOnly = 0x800;  // ES_READONLY, the picker's read-only wish
constexpr DWORD kStyleRightAlign = 0x20; // DTS_RIGHTALIGN
constexpr int kButtonGap = 1;            // the drawer's gap between buttons
constexpr int kThemedButtonWidth = 16;
// The low four bits of a button's style hold one type value, not separate flags, so they are
// compared and replaced together.
constexpr DWORD kButtonTypeMask = 0x0F;
// The buttons' calendar pictures: one page to drop the calendar, two for a period; each with its
// disabled look.
constexpr UINT kCalendarIcon = 5631;
constexpr UINT kCalendarDisabledIcon = 6156;
constexpr UINT kPeriodIcon = 6158;
constexpr UINT kPeriodDisabledIcon = 6160;
constexpr UINT kMsgThemeChanged = 0x031A;

// Without an application object the text comes back as passed, so a message is still shown, only
// untranslated.
LPCWSTR Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey, TRUE) : pszText;
}

CString LocaleText(LCTYPE type, LPCWSTR pszDefault) {
    // GetLocaleInfoW counts the closing null in its answer and gives 0 on failure. Only n > 1
    // therefore means real text; a failed call and an empty setting both fall back to the default.
    char16_t buf[80]{};
    const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 80);
    return n > 1 ? CString(buf) : CString(pszDefault);
}

// A text read as a date of the user's locale, valid by the library's rule (1900 and later).
bool ParseDate(const CString& sText, CxOleDateTime& date) {
    // An empty text is refused before parsing and leaves the date as it was. VAR_DATEVALUEONLY
    // ignores a time in the text, so the result is a bare day.
    return !sText.IsEmpty() && date.ParseDateTime(sText, VAR_DATEVALUEONLY);
}

// The string is taken by value, so the caller's copy stays whole. SISSaveState needs that: it
// tests the trimmed text for emptiness but passes the untrimmed one to IsValidDate.
CString TrimChars(CString s, LPCWSTR pszChars) {
    s.Trim(pszChars);
    return s;
}

// Only the ASCII digits pass, which is what makes the subtraction of u'0' in Spin right for each
// accepted character.
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The pieces of a short date format, split at anything that is not a letter.
void SplitFormat(const CString& sFormat, CString pieces[3], int& nCount) {
    nCount = 0;
    CString current;
    // The loop goes one step past the end and sees a null character there, so the last piece is
    // stored by the same branch as the others. "dd.MM.yyyy" gives dd, MM and yyyy.
    for (int i = 0; i <= sFormat.GetLength(); ++i) {
        const char16_t c = i < sFormat.GetLength() ? sFormat[i] : u'\0';
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (letter) {
            current += c;
        } else if (!current.IsEmpty() || c == u'\0') {
            // Further separators in a row store nothing, since current is already empty, and
            // pieces after the third are dropped. The end of the text does store, so an empty
            // format gives one empty piece.
            if (nCount < 3)
                pieces[nCount++] = current;
            current.Empty();
            if (c == u'\0')
                break;
        }
    }
}

} // namespace

// ---- the format helpers

CString DateEditMaskFromFormat(const CString& sShortDate, int* pYearDigits) {
    // Each run of letters is first shortened to one letter and then widened to two places, so d
    // and dd both give ##. "dd.MM.yyyy" becomes "##\.##\.####" with 4 year digits, and "d/M/yy"
    // becomes "##\/##\/##" with 2.
    CString s = sShortDate;
    s.Replace(u"MMM", u"M");
    s.Replace(u"MM", u"M");
    s.Replace(u"M", u"##");
    s.Replace(u"ddd", u"d");
    s.Replace(u"dd", u"d");
    s.Replace(u"d", u"##");
    int nYearDigits = 2;
    if (s.Find(u"yyyy") >= 0) {
        // Four letters shrink to one before the widening, and the digit count is reported to the
        // caller so that dates are later written with a year that fits the mask.
        s.Replace(u"yyyy", u"y");
        nYearDigits = 4;
        s.Replace(u"y", u"####");
    } else {
        // The longest run must go first: replacing yy ahead of yyy would leave "##y", and the last
        // step would turn that into four places.
        s.Replace(u"yyy", u"##");
        s.Replace(u"yy", u"##");
        s.Replace(u"y", u"##");
    }
    // These four separators get a backslash in front in the mask; others, such as the hyphen, pass
    // unchanged, so "yyyy-MM-dd" gives "####-##-##".
    s.Replace(u".", u"\\.");
    s.Replace(u",", u"\\,");
    s.Replace(u":", u"\\:");
    s.Replace(u"/", u"\\/");
    if (pYearDigits != nullptr)
        *pYearDigits = nYearDigits;
    return s;
}

CString DateEditDisplayFormat(const CString& sShortDate, int nYearDigits) {
    // The same shortening as for the mask, but ending in strftime codes: "d/M/yyyy" with 4 year
    // digits gives "%d/%m/%Y". As %d and %m pad with a zero, 5 March shows as 05/03 and fills the
    // two places the mask has for each. The year's form follows nYearDigits, not the number of
    // letters in the format.
    CString s = sShortDate;
    s.Replace(u"MMM", u"M");
    s.Replace(u"MM", u"M");
    s.Replace(u"M", u"%m");
    s.Replace(u"ddd", u"d");
    s.Replace(u"dd", u"d");
    s.Replace(u"d", u"%d");
    s.Replace(u"yyyy", u"y");
    s.Replace(u"yyy", u"y");
    s.Replace(u"yy", u"y");
    s.Replace(u"y", nYearDigits == 4 ? u"%Y" : u"%y");
    return s;
}

// ---- the control

BEGIN_MESSAGE_MAP(CDateTimeEditCtrl, CDateTimeCtrl)
ON_NOTIFY_REFLECT_EX(NM_KILLFOCUS, &CDateTimeEditCtrl::OnKillfocus)
ON_MESSAGE(WM_DATEEDIT_CLOSECALENDAR, &CDateTimeEditCtrl::OnDestroyCalendar)
END_MESSAGE_MAP()

CDateTimeEditCtrl::CDateTimeEditCtrl() {
    InitCoWnd(this, kCoWndEditControl);
    // The calendar's colours, indexed by the wParam of DTM_SETMCCOLOR, 0 to 5. They are what
    // DTM_GETMCCOLOR answers while no calendar is open.
    m_colors[0] = static_cast<COLORREF>(-1);
    m_colors[1] = ::GetSysColor(COLOR_BTNTEXT);
    m_colors[2] = ::GetSysColor(COLOR_ACTIVECAPTION);
    m_colors[3] = static_cast<COLORREF>(-1);
    m_colors[4] = static_cast<COLORREF>(-1);
    m_colors[5] = ::GetSysColor(COLOR_BTNSHADOW);
    // FormatDate needs a digit count even before the window exists; OnCreateControl later replaces
    // it with the count the mask was built from.
    m_nYearDigits = LocaleText(LOCALE_SSHORTDATE, u"dd.MM.yyyy").Find(u"yyyy") >= 0 ? 4 : 2;
    // The cast goes through CCoWnd, as in GetBaseClass for 19147, so both hand out the same
    // CBaseClass part of the object. The destructor takes the entry out again, as the address is
    // dead after it.
    if (g_pThisAPP != nullptr)
        g_pThisAPP->MapObj2Base(this, static_cast<CBaseClass*>(static_cast<CCoWnd*>(this)));
}

CDateTimeEditCtrl::~CDateTimeEditCtrl() {
    // The capture is released only if a calendar is open, and before that calendar's window goes.
    if (::GetCapture() != nullptr && m_pCalendar != nullptr)
        ::ReleaseCapture();
    if (m_pCalendar != nullptr) {
        m_pCalendar->DestroyWindow();
        delete m_pCalendar;
        m_pCalendar = nullptr;
    }
    // The window is destroyed here only if the permanent handle map still names this object as its
    // owner. It must happen in this destructor: once the base destructor runs, virtual calls no
    // longer reach this class's WindowProc and its WM_DESTROY handling.
    if (m_hWnd != nullptr && CWnd::FromHandlePermanent(m_hWnd) == this)
        DestroyWindow();
    // Both bounds are heap copies made by DTM_SETRANGE and owned here; null means that side has no
    // limit.
    delete m_pMin;
    delete m_pMax;
    if (g_pThisAPP != nullptr)
        g_pThisAPP->UnmapObj2Base(this);
}

BOOL CDateTimeEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Must be set before the window is made: PreSubclassWindow runs during creation and, finding
    // the flag clear, would post a request to create the window a second time.
    m_bCreated = 1;
    // The class has a null brush because the background is painted by EraseBackground, which
    // spares the parts.
    LPCWSTR cls = PelmarRegisterWndClass(kDateEditClassName, CS_DBLCLKS, nullptr,
                                         reinterpret_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)));
    return CWnd::Create(cls, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Null and empty both mean the field's own text, so this method cannot be asked about an empty
// string as such.
BOOL CDateTimeEditCtrl::IsValidDate(LPCWSTR pszText) {
    CString sText = pszText != nullptr ? CString(pszText) : CString();
    if (sText.IsEmpty())
        GetWindowText(sText);
    CxOleDateTime date;
    return ParseDate(sText, date) ? TRUE : FALSE;
}

BOOL CDateTimeEditCtrl::ConnectedItem_OnFieldChanged(LPCWSTR pszValue, CConnectedItem*) {
    // The raw text goes in first, so a value that cannot be read as a date still replaces the old
    // one. If it can be read, SetDate writes it again in the display form, without a notification.
    SetWindowText(pszValue != nullptr ? pszValue : u"");
    CxOleDateTime date;
    if (pszValue != nullptr && ParseDate(pszValue, date)) {
        SetDate(date, 0);
        return 1;
    }
    // An emptied value is shown as such; answering 0 would keep it from the value's other controls.
    return pszValue == nullptr || *pszValue == 0 ? 1 : 0;
}

// A null or invalid date empties the field. The date travels by message and not by a direct write,
// so a dialog's item still waiting for its replacement is replaced first by WindowProc and the
// date lands in the new edit part.
void CDateTimeEditCtrl::SetDate(const CxOleDateTime& date, int bNotify) {
    if (date.GetStatus() != COleDateTime::valid) {
        SendMessage(DTM_SETSYSTEMTIME, GDT_NONE, 0);
    } else {
        SYSTEMTIME st{};
        date.GetAsSystemTime(st);
        SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
    }
    if (bNotify && m_pEdit != nullptr)
        SendChangeNotify(EN_CHANGE);
}

// The base's GetTime sends DTM_GETSYSTEMTIME, which WindowProc answers by parsing the edit's text.
// The date is therefore as fresh as the text and is not valid while the text is empty or
// unreadable.
CxOleDateTime CDateTimeEditCtrl::GetDate() {
    COleDateTime date;
    GetTime(date);
    return CxOleDateTime(date);
}

CFlatEdit* CDateTimeEditCtrl::GetEditControl() const {
    return m_pEdit;
}

// Tells the calendar button whether a mouse click should give the focus back to the window that
// had it. The button exists only from the window's creation on; an earlier call does nothing.
void CDateTimeEditCtrl::RestoreFocus(BOOL bRestore) {
    if (m_pButton != nullptr)
        m_pButton->m_bRestoreFocus = bRestore;
}

// Makes the button object only. Its window is created in OnCreateControl, and only if the object
// is there by then, so this has to be called before the control's window is created.
void CDateTimeEditCtrl::EnablePeriod(UINT nPartnerID) {
    m_nPartnerID = nPartnerID;
    m_pPeriodButton = new CDateTimeEditCtrlButton(this);
}

void CDateTimeEditCtrl::EnableButton(BOOL bEnable) {
    if (m_pButton != nullptr && m_pButton->m_hWnd != nullptr)
        m_pButton->EnableWindow(bEnable);
    if (m_pPeriodButton != nullptr && m_pPeriodButton->m_hWnd != nullptr)
        m_pPeriodButton->EnableWindow(bEnable);
}

// This setting and the next two live in the edit part. Until it exists the setters do nothing and
// the getters answer 0 or an empty string, so set them after the window is created.
void CDateTimeEditCtrl::SetValidCharsOnly(BOOL bOnly) {
    if (m_pEdit != nullptr)
        m_pEdit->m_bValidCharsOnly = bOnly;
}
BOOL CDateTimeEditCtrl::GetValidCharsOnly() const {
    return m_pEdit != nullptr ? m_pEdit->m_bValidCharsOnly : 0;
}
// Null is taken as an empty set, and an empty set makes the edit part accept digits and the first
// character of the locale's date separator.
void CDateTimeEditCtrl::SetValidChars(LPCWSTR pszChars) {
    if (m_pEdit != nullptr)
        m_pEdit->m_sValidChars = pszChars != nullptr ? pszChars : u"";
}
CString CDateTimeEditCtrl::GetValidChars() const {
    return m_pEdit != nullptr ? m_pEdit->m_sValidChars : CString();
}
void CDateTimeEditCtrl::SetAllowUpDownKeys(BOOL bAllow) {
    if (m_pEdit != nullptr)
        m_pEdit->m_bAllowUpDownKeys = bAllow;
}
BOOL CDateTimeEditCtrl::GetAllowUpDownKeys() const {
    return m_pEdit != nullptr ? m_pEdit->m_bAllowUpDownKeys : 0;
}

// The parent receives a command like that of a plain edit box, but with the whole control's ID and
// handle, so it never has to know the inner parts. The result is 0 if there is no parent.
LRESULT CDateTimeEditCtrl::SendChangeNotify(WORD wCode) {
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return 0;
    return pParent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), wCode),
                                reinterpret_cast<LPARAM>(m_hWnd));
}

CString CDateTimeEditCtrl::FormatDate(const COleDateTime& date) const {
    // The locale's format is read on each call, while the year's width comes from the mask, so
    // that the text written fits the mask's places.
    const CString sFormat =
        DateEditDisplayFormat(LocaleText(LOCALE_SSHORTDATE, u"dd.MM.yyyy"), m_nYearDigits);
    return CxOleDateTime(date).Format(sFormat.GetString());
}

// ---- non-editable, read-only, enabled

void CDateTimeEditCtrl::SetNonEditable(BOOL bNonEditable) {
    // With no edit part the call leaves no trace; even the wish in m_bNonEditable is not stored.
    if (m_pEdit == nullptr)
        return;
    // The wish is noted before the test below, so a change made while the field is read-only is
    // not lost: SetReadOnly(FALSE) applies it.
    m_bNonEditable = bNonEditable;
    if (m_bReadOnly || m_bDisabled)
        return;
    // A non-editable field differs from a read-only one: typing is barred, but the buttons stay
    // enabled, so a date can still be picked from the calendar.
    m_pEdit->SetReadOnly(bNonEditable);
    m_pEdit->m_bNonEditable = bNonEditable;
    if (m_pButton != nullptr)
        m_pButton->m_bNonEditable = bNonEditable;
}

void CDateTimeEditCtrl::SetReadOnly(BOOL bReadOnly) {
    // Stored before the early return, because OnCreateControl and OnEnableControl read the flag
    // later and act on it once the parts exist or the field is enabled.
    m_bReadOnly = bReadOnly;
    if (m_bDisabled || m_pEdit == nullptr)
        return;
    if (bReadOnly) {
        // SetNonEditable returns early while m_bReadOnly is set, and it overwrites m_bNonEditable.
        // So the flag is lowered around the call and the user's wish is saved and put back, ready
        // for the day read-only ends.
        const BOOL bNonEditable = m_bNonEditable;
        m_bReadOnly = FALSE;
        SetNonEditable(FALSE);
        m_bReadOnly = TRUE;
        m_bNonEditable = bNonEditable;
        m_pEdit->SetReadOnly(TRUE);
        // Switching the window off and on sends WM_ENABLE twice, and OnEnableControl then sets the
        // parts anew. As m_bReadOnly is already TRUE, the buttons end up disabled and the edit
        // enabled.
        EnableWindow(FALSE);
        EnableWindow(TRUE);
    } else {
        // The same switch with m_bReadOnly now FALSE brings the buttons back.
        EnableWindow(FALSE);
        EnableWindow(TRUE);
        if (!m_bNonEditable)
            m_pEdit->SetReadOnly(FALSE);
        // Applies the non-editable wish that was kept while the field was read-only.
        SetNonEditable(m_bNonEditable);
    }
}

void CDateTimeEditCtrl::OnEnableControl(BOOL bEnable) {
    m_bDisabled = !bEnable;
    // Enabling a read-only field must leave its buttons off, or a date could still be picked. The
    // other three combinations simply follow bEnable.
    if (!(bEnable && m_bReadOnly))
        EnableButton(bEnable);
    else
        EnableButton(FALSE);
    if (m_pEdit != nullptr && m_pEdit->m_hWnd != nullptr) {
        // The edit is enabled even when read-only, so that its text can still be selected and
        // copied.
        m_pEdit->EnableWindow(bEnable);
        if (bEnable && !m_bReadOnly && !m_bNonEditable)
            m_pEdit->SetReadOnly(FALSE);
    }
}

void CDateTimeEditCtrl::OnFocus() {
    // A non-editable field passes the focus to its calendar button, the part that can still change
    // the date; otherwise the edit gets it with its whole text selected, so typing replaces the
    // old date.
    if (m_bNonEditable && m_pButton != nullptr && m_pButton->m_hWnd != nullptr) {
        m_pButton->SetFocus();
        return;
    }
    if (m_pEdit != nullptr && m_pEdit->m_hWnd != nullptr) {
        m_pEdit->SetFocus();
        m_pEdit->SetSel(0, -1);
        m_pEdit->SendMessage(EM_SCROLLCARET);
    }
}

// ---- the mix-ins

DX_RESULT CDateTimeEditCtrl::SISSaveState(CxString& sOut) {
    CString sText;
    GetWindowText(sText);
    sOut = sText;
    DX_RESULT result = DX_RESULT(1);
    if (CxStateInString_Validator* pValidator = SISGetValidator()) {
        // An answer of 4 from the validator is final: the date test below is skipped, and sOut
        // keeps the text as the validator left it.
        if (pValidator->ValidateStateInString(this, static_cast<UINT>(GetDlgCtrlID()), sOut) == 4)
            result = DX_RESULT(4);
    }
    if (result != 4) {
        // Blanks and dots alone count as no input, so an untouched mask such as "  .  .    " is
        // treated as empty and not as a wrong date.
        const CString sTrimmed = TrimChars(sText, u" .\r\n");
        CxOleDateTime date;
        if (sTrimmed.IsEmpty()) {
            sOut.Empty();
            // An empty field is an error only if it is required; otherwise the answer is 2, which
            // StoreState accepts and saves as an empty string.
            result = (GetDXFlags() & dxRequired) != 0 ? SISSetLastErrorRequiredField() : DX_RESULT(2);
        } else if (ParseDate(sTrimmed, date) && IsValidDate(sText)) {
            // Stored as year, month, day whatever the locale shows: 05.03.2024 on screen is saved
            // as 2024-03-05.
            sOut = date.Format(u"%Y-%m-%d");
            result = DX_RESULT(1);
        } else {
            result = SISSetLastError(Translate(u"Ошибка в дате", u"msgInvalidDate"));
        }
    }
    // The mask limits the call to the error bit, which is thereby set on an error and cleared on
    // any other outcome, including a later success.
    SetDrawFlags(result == 4 ? kDrawError : 0, kDrawError);
    return result;
}

BOOL CDateTimeEditCtrl::SISLoadState(LPCWSTR pszText) {
    const CString sText = pszText != nullptr ? CString(pszText) : CString();
    // Both forms of "no date" succeed without touching the text already in the field.
    if (sText.IsEmpty() || sText == u"0000-00-00")
        return 1;
    CxOleDateTime date;
    if (!ParseDate(sText, date))
        return 0;
    // Loading is not a user's change, so modification is switched off in the control and in its
    // edit while the date is written. The failing returns stand above this point, so each
    // switch-off meets its switch-on.
    DisableModify();
    if (m_pEdit != nullptr)
        m_pEdit->DisableModify();
    SetDate(date, 0);
    if (m_pEdit != nullptr)
        m_pEdit->EnableModify();
    EnableModify();
    return 1;
}

void CDateTimeEditCtrl::SetDXFlags(DWORD dwFlags) {
    DWORD d = 0;
    if ((dwFlags & dxRequired) != 0)
        d |= kDrawRequired;
    if ((dwFlags & dxDrawStyle) != 0)
        d |= kDrawReadOnly;
    // Value and mask are the same here, so bits are only added; the call does not clear a mark set
    // earlier.
    if (d != 0)
        SetDrawFlags(d, d);
    CxStateInString::SetDXFlags(dwFlags);
}

int CDateTimeEditCtrl::StoreState() {
    CxString sValue;
    // An invalid date is not stored and the answer is 0, which leaves the value saved before as it
    // was.
    if (SISSaveState(sValue) == 4)
        return 0;
    SaveBaseState(sValue.GetString());
    return 1;
}

int CDateTimeEditCtrl::RestoreState() {
    const CString sValue = LoadBaseState(u"");
    return SISLoadState(sValue);
}

int CDateTimeEditCtrl::CreateInplaceWindow(CCoWnd*, CWnd*) {
    return 0;
}

CWnd* CDateTimeEditCtrl::ConnectedItem_GetWnd(ConnectedItem_GETWND nKind) {
    // The edit part stands for the control here because it holds the text; the result is null
    // until the part is created.
    if (nKind == ConnectedItem_GetWnd_Main)
        return m_pEdit;
    return CxEditControl::ConnectedItem_GetWnd(nKind);
}

void CDateTimeEditCtrl::SetDrawFlags(DWORD dwValue, DWORD dwMask) {
    CxEditControl::SetDrawFlags(dwValue, dwMask);
    // Flags set before the edit part exists reach only the base.
    if (m_pEdit != nullptr)
        m_pEdit->SetDrawFlags(dwValue, dwMask);
}

void* CDateTimeEditCtrl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // The caller gets a void pointer and casts it straight to the type its ID stands for. With
    // several base classes these addresses can differ, so each case must cast to exactly that base
    // first; a bare "this" is right only for the control's own IDs.
    switch (nID) {
    case 19147:
        return static_cast<CBaseClass*>(static_cast<CCoWnd*>(this));
    case idDateTimeEditCtrl:
    case idDateTimeEditCtrl2:
        return this;
    case 19166:
        return static_cast<CxStateInString*>(this);
    case idInplaceObject:
        return static_cast<CxInplaceObject*>(this);
    case 19151:
        return static_cast<CCoWnd*>(this);
    case 19230:
        return static_cast<CWnd*>(this);
    case idCxEditControl:
        return static_cast<CxEditControl*>(this);
    default:
        return CxControl::GetBaseClass(nID, pszName);
    }
}

// ---- in a cell

int CDateTimeEditCtrl::IOCreate(CWnd* pOwner) {
    if (pOwner == nullptr)
        return 0;
    // The tiny rectangle is only a start; IOSetObjectRect gives the real place, and the size
    // change that follows lays out the parts.
    if (!Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 2, 2), pOwner, static_cast<UINT>(-1)))
        return 0;
    if (CCoWnd* co = CoWndOf(pOwner))
        SetCoParent(co);
    // Containers take 0 for a failed creation and drop the object.
    return 1;
}

int CDateTimeEditCtrl::IOGetObjectHeight(int, int, CDC*) {
    return 0;
}

int CDateTimeEditCtrl::IOCreate(CxInplaceObject* pContainer) {
    // The container's window comes back as a void pointer and the other IOCreate does the work. A
    // null container counts as a failure.
    return pContainer != nullptr ? IOCreate(static_cast<CWnd*>(pContainer->GetBaseClass(idOwnWindow))) : 0;
}

void CDateTimeEditCtrl::IOSetObjectRect(CRect& rect) {
    MoveWindow(rect, TRUE);
    Invalidate();
}

// Gives the place in the parent's client coordinates, the same ones IOSetObjectRect takes. Without
// a parent the rectangle stays in screen coordinates.
void CDateTimeEditCtrl::IOGetNowRect(CRect& rect) {
    GetWindowRect(&rect);
    if (CWnd* pParent = GetParent())
        pParent->ScreenToClient(&rect);
}

void CDateTimeEditCtrl::IODestroy() {
    DestroyWindow();
}

void CDateTimeEditCtrl::IOGetText(CString& sText) {
    GetWindowText(sText);
    CxOleDateTime date;
    // A readable date is returned in the locale's own form; anything else goes back just as it was
    // typed.
    if (ParseDate(sText, date))
        sText = date.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT);
}

void CDateTimeEditCtrl::IOSetFocus() {
    // Unlike OnFocus, this goes to the edit part in every case and leaves its selection alone.
    if (m_pEdit != nullptr && m_pEdit->m_hWnd != nullptr)
        m_pEdit->SetFocus();
}

// ---- changes

void CDateTimeEditCtrl::SendDateTimeChange(const CString& sText, BOOL bNoneWhenInvalid) {
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return;
    NMDATETIMECHANGE nm{};
    nm.nmhdr.hwndFrom = m_hWnd;
    nm.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.nmhdr.code = DTN_DATETIMECHANGE;
    CxOleDateTime date;
    // Three outcomes: a readable text fills nm.st, an unreadable one sets GDT_NONE if the caller
    // asked for that, and otherwise the message leaves with nm.st all zero, as ReportChange sends
    // it for a half-typed date.
    if (ParseDate(sText, date))
        date.GetAsSystemTime(nm.st);
    else if (bNoneWhenInvalid)
        nm.dwFlags = GDT_NONE;
    pParent->SendMessage(WM_NOTIFY, nm.nmhdr.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Called by the edit part after it has handled a key, so the text read here already holds the
// change.
void CDateTimeEditCtrl::ReportChange() {
    CString sText;
    GetWindowText(sText);
    SendDateTimeChange(sText, FALSE);
    SetModify(1);
}

void CDateTimeEditCtrl::OnCalendarSelection(const SYSTEMTIME& st, BOOL bFinal) {
    // The time of day is dropped, so that the field and the parent both get a bare day.
    SYSTEMTIME day = st;
    day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
    const COleDateTime date(day);
    if (m_pEdit != nullptr)
        m_pEdit->SetWindowText(FormatDate(date));
    CWnd* pParent = GetParent();
    if (pParent != nullptr) {
        // The message carries the picked day itself and not one read back from the text: with a
        // two-digit year the text 05.03.24 could not tell 1924 from 2024.
        NMDATETIMECHANGE nm{};
        nm.nmhdr.hwndFrom = m_hWnd;
        nm.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
        nm.nmhdr.code = DTN_DATETIMECHANGE;
        nm.st = day;
        pParent->SendMessage(WM_NOTIFY, nm.nmhdr.idFrom, reinterpret_cast<LPARAM>(&nm));
    }
    // The parent hears of each selection, but the calendar closes only on the final one, and only
    // after the parent has been told.
    if (bFinal)
        DestroyCalendar(FALSE);
    SetModify(1);
}

// Reached when the parent reflects the NM_KILLFOCUS that the edit part sends it in the control's
// name. A valid text is rewritten, an unreadable one is repaired if possible, and otherwise a tip
// is shown and the text stays for the user to correct.
BOOL CDateTimeEditCtrl::OnKillfocus(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    if (IsValidDate(nullptr)) {
        // Reading and writing back brings the text into the display form, so 5.3.2024 becomes
        // 05.03.2024.
        SetDate(GetDate(), 0);
    } else if (m_pEdit != nullptr) {
        CString sInput = m_pEdit->GetInputData();
        sInput.Trim();
        // A field left without input is no mistake here; whether it may be empty is decided in
        // SISSaveState.
        if (!sInput.IsEmpty()) {
            CString sText;
            GetWindowText(sText);
            // One pass is not enough, since blanks can hide separators and the reverse: "5. -"
            // becomes "5. " in the first round and "5" in the second. The loop ends when a round
            // changes nothing, and an empty text never enters it.
            for (CString sBefore; sBefore != sText;) {
                sBefore = sText;
                sText.Trim();
                sText.Trim(u".\\/-");
            }
            // With no separator left inside, the text is taken as a day alone and gets the current
            // month: "5" typed in March is parsed as "5.3".
            if (sText.FindOneOf(u".\\/-") < 0) {
                SYSTEMTIME now{};
                ::GetLocalTime(&now);
                sText += u".";
                sText += CString(std::to_string(now.wMonth).c_str());
            }
            CxOleDateTime date;
            if (ParseDate(sText, date)) {
                SetDate(date, 0);
                ConnectedItem_OnItemChanged();
            } else {
                ShowTip(this, Translate(u"Это поле содержит ошибку", u"CDateTimeEditCtrl::OnKillfocus"));
            }
        }
    }
    ConnectedItem_OnItemChanged();
    // TRUE keeps the notification from the parent's own handlers. It is given if the focus is back
    // in the edit by now, as the field has then not really been left.
    return m_pEdit != nullptr && ::GetFocus() == m_pEdit->m_hWnd ? TRUE : FALSE;
}

// ---- messages

void CDateTimeEditCtrl::PreSubclassWindow() {
    CDateTimeCtrl::PreSubclassWindow();
    // A clear m_bCreated means an existing window, such as a dialog's item, is being taken over.
    // The replacement is posted and not done here, because it destroys the very window that is
    // being attached at this moment.
    if (!m_bCreated)
        PostMessage(WM_DATEEDIT_RECREATE, 0, 0);
}

LRESULT CDateTimeEditCtrl::Recreate() {
    // The replacement can be asked for by the posted message or, earlier, by WindowProc; this test
    // lets it happen only once.
    if (m_bRecreated || m_pEdit != nullptr)
        return 0;
    m_bRecreated = 1;
    CWnd* pParent = GetParent();
    // The old window's style, place, ID, neighbour and focus must all be read before it is
    // destroyed, as they can be had from nowhere else afterwards.
    const DWORD dwStyle = GetStyle() & ~WS_BORDER;
    const DWORD dwExStyle = GetExStyle() & ~WS_EX_CLIENTEDGE;
    CRect rect;
    GetWindowRect(&rect);
    if (pParent != nullptr)
        pParent->ScreenToClient(&rect);
    const UINT nID = static_cast<UINT>(GetDlgCtrlID());
    const HWND hBefore = ::GetWindow(m_hWnd, GW_HWNDPREV);
    const BOOL bFocus = ::GetFocus() == m_hWnd;
    CString sText;
    ::DestroyWindow(UnsubclassWindow());
    // Set ahead of the creation for the same reason as in Create: PreSubclassWindow must not post
    // another request.
    m_bCreated = 1;
    LPCWSTR cls = PelmarRegisterWndClass(kDateEditClassName, CS_DBLCLKS, nullptr,
                                         reinterpret_cast<HBRUSH>(::GetStockObject(NULL_BRUSH)));
    if (!CWnd::CreateEx(dwExStyle, cls, nullptr, dwStyle, rect, pParent, nID))
        return -1;
    if (g_pThisAPP != nullptr)
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(g_pThisAPP->GetFont(12)->GetSafeHandle()), 0);
    if (bFocus)
        OnFocus();
    // The item's place in the z-order is its place in the tab order: a first item stays first.
    ::SetWindowPos(m_hWnd, hBefore != nullptr ? hBefore : HWND_TOP, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetDate(GetDate(), 0);
    return 0;
}

int CDateTimeEditCtrl::OnCreateControl(LPCREATESTRUCT lpcs) {
    m_bCreated = 1;
    // The style asked for: the window takes WS_VISIBLE only after its creation.
    const DWORD dwStyle = lpcs != nullptr ? static_cast<DWORD>(lpcs->style) : GetStyle();
    // The low byte means different things for a picker, an edit and a button. So the picker's bits
    // are read here and stripped, both from this window and from the style the parts are given.
    const DWORD dwLow = dwStyle & 0xFF;
    const BOOL bReadOnlyWish = (dwStyle & kStyleReadOnly) != 0;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG>(GetStyle() & ~0xFFu & ~kStyleReadOnly));
    m_bRightAlign = (dwLow & kStyleRightAlign) != 0;

    // The edit's constructor reads the locale's formats that the mask below is built from, so it
    // has to come before SetMask. A part whose window cannot be made returns -1 below, which makes
    // the creation of the whole control fail.
    m_pEdit = new CDateTimeEditCtrlEditCtrl(this);
    m_pButton = new CDateTimeEditCtrlButton(this);
    m_pEdit->SetCoParent(this);
    m_pButton->SetCoParent(this);

    const DWORD dwBase = dwStyle & ~0xFFu & ~kStyleReadOnly;
    // Scrolling text: a narrow field must still take the whole date.
    if (!m_pEdit->Create((dwBase & 0x18003DFF) | 0x44000000 | ES_AUTOHSCROLL, CRect(0, 0, 0, 0), this,
                         kDateEditPartID))
        return -1;
    // SWP_FRAMECHANGED makes the system recompute the frame; without it the edge's removal would
    // not take effect at once.
    m_pEdit->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    int nYearDigits = 4;
    m_pEdit->SetMask(DateEditMaskFromFormat(CDateTimeEditCtrlEditCtrl::s_sShortDate, &nYearDigits));
    // FormatDate takes its year width from here, so mask and written text agree.
    m_nYearDigits = nYearDigits;

    const DWORD dwButton = (dwBase & 0x18000000) | 0x44000000;
    if (!m_pButton->Create(u"", dwButton, CRect(0, 0, 0, 0), this, kDateEditDropButtonID))
        return -1;
    m_pButton->SetIcon(kCalendarIcon, kCalendarDisabledIcon);
    // Present only if EnablePeriod was called before the window was created.
    if (m_pPeriodButton != nullptr) {
        m_pPeriodButton->SetCoParent(this);
        if (!m_pPeriodButton->Create(u"", dwButton, CRect(0, 0, 0, 0), this, kDateEditPeriodButtonID))
            return -1;
        m_pPeriodButton->SetIcon(kPeriodIcon, kPeriodDisabledIcon);
    }
    UpdateButtonStyles();
    // Read-only can come from the creation style or from a SetReadOnly call made while there was
    // no edit part to act on.
    if (bReadOnlyWish || m_bReadOnly)
        SetReadOnly(TRUE);
    if (GetParent() != nullptr && g_pThisAPP != nullptr)
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(g_pThisAPP->GetFont(12)->GetSafeHandle()), 0);
    Layout();
    return 0;
}

BOOL CDateTimeEditCtrl::VisualStyles() {
    // -1 means not asked yet. The answer is kept until the theme message resets it, so painting
    // and layout do not ask the system each time.
    if (m_nThemed < 0)
        m_nThemed = ::IsAppThemed() ? 1 : 0;
    return m_nThemed;
}

void CDateTimeEditCtrl::UpdateButtonStyles() {
    for (CDateTimeEditCtrlButton* pButton : {static_cast<CDateTimeEditCtrlButton*>(m_pButton),
                                             static_cast<CDateTimeEditCtrlButton*>(m_pPeriodButton)}) {
        if (pButton == nullptr || pButton->m_hWnd == nullptr)
            continue;
        // Themed buttons draw themselves. Going back to plain ones touches only owner-drawn
        // buttons, so that another type, such as the default button's, is not lost.
        if (VisualStyles())
            pButton->ModifyStyle(kButtonTypeMask, BS_OWNERDRAW);
        else if ((pButton->GetStyle() & kButtonTypeMask) == BS_OWNERDRAW)
            pButton->ModifyStyle(kButtonTypeMask, 0);
    }
}

void CDateTimeEditCtrl::Layout() {
    if (m_pEdit == nullptr || m_pEdit->m_hWnd == nullptr)
        return;
    CRect rc;
    GetWindowRect(&rc);
    const int W = rc.Width();
    const int H = rc.Height();
    if (W == 0 || H == 0)
        return;
    const bool bPeriod = m_pPeriodButton != nullptr && m_pPeriodButton->m_hWnd != nullptr;
    const int n = bPeriod ? 2 : 1;
    // Without themes each button is a square of the control's height. For W 200 and H 20, one
    // button gives an edit of 179 and a button at 180; two give an edit of 158 and buttons at 159
    // and 180, one pixel apart.
    int nEditWidth = W - (H + kButtonGap) * n;
    int nDropX = bPeriod ? W - H - (H + kButtonGap) : W - H;
    int nDropWidth = H;
    if (VisualStyles()) {
        // The themed button is narrower, so its left edge moves right by the difference and its
        // right edge stays put: with H 20 and W 200 a single button moves from 180 to 184.
        nDropX += H - kThemedButtonWidth;
        nDropWidth = kThemedButtonWidth;
        nEditWidth = W - kThemedButtonWidth;
    }
    // A control narrower than its buttons would give a negative width, so zero is the floor.
    m_pEdit->MoveWindow(0, 0, std::max(nEditWidth, 0), H, TRUE);
    if (m_pButton != nullptr && m_pButton->m_hWnd != nullptr)
        m_pButton->MoveWindow(nDropX, 0, nDropWidth, H, TRUE);
    if (bPeriod)
        m_pPeriodButton->MoveWindow(W - H, 0, H, H, TRUE);
}

// Separates three cases for the caller: no text is GDT_NONE, unreadable text is GDT_ERROR, a date
// is GDT_VALID. The structure is filled only in the last case and may be null.
LRESULT CDateTimeEditCtrl::GetSystemTime(SYSTEMTIME* pst) {
    CString sText;
    GetWindowText(sText);
    if (sText.IsEmpty())
        return GDT_NONE;
    CxOleDateTime date;
    if (!ParseDate(sText, date))
        return GDT_ERROR;
    if (pst != nullptr)
        date.GetAsSystemTime(*pst);
    return GDT_VALID;
}

LRESULT CDateTimeEditCtrl::SetSystemTime(WPARAM wParam, const SYSTEMTIME* pst) {
    if (wParam == static_cast<WPARAM>(GDT_NONE)) {
        if (m_pEdit != nullptr)
            m_pEdit->SetWindowText(u"");
        return 1;
    }
    if (wParam != static_cast<WPARAM>(GDT_VALID) || pst == nullptr)
        return 0;
    const CxOleDateTime date(*pst);
    // A structure that makes no real date is refused with 0 and the text stays unchanged.
    if (date.GetStatus() != COleDateTime::valid)
        return 0;
    if (m_pEdit != nullptr) {
        // The same text written again would still report a change: leaving the box or loading the
        // stored date must not mark the form changed.
        const CString text = FormatDate(date);
        CString shown;
        m_pEdit->GetWindowText(shown);
        if (shown != text)
            m_pEdit->SetWindowText(text);
    }
    return 1;
}

BOOL CDateTimeEditCtrl::EraseBackground(HDC hDC) {
    // Visible parts are cut out of the clip region before the fill, so they are not painted over
    // and do not flicker. A hidden part's area is filled with the rest.
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild != nullptr;
         hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(hChild))
            continue;
        CRect rc;
        ::GetWindowRect(hChild, &rc);
        ScreenToClient(&rc);
        ::ExcludeClipRect(hDC, rc.left, rc.top, rc.right, rc.bottom);
    }
    CRect rc;
    GetClientRect(&rc);
    HBRUSH hBrush = ::CreateSolidBrush(GetColor(kColorDialog));
    ::FillRect(hDC, &rc, hBrush);
    ::DeleteObject(hBrush);
    return TRUE;
}

void CDateTimeEditCtrl::PaintBorder() {
    HDC hDC = ::GetWindowDC(m_hWnd);
    if (hDC == nullptr)
        return;
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    CRect rcClient;
    GetClientRect(&rcClient);
    ClientToScreen(&rcClient);
    // The window's device context counts from the window's corner, so both rectangles are moved
    // there. The client one has to go first, because the next line sets the window's own corner to
    // zero.
    rcClient.OffsetRect(-rcWindow.left, -rcWindow.top);
    rcWindow.OffsetRect(-rcWindow.left, -rcWindow.top);
    ::ExcludeClipRect(hDC, rcClient.left, rcClient.top, rcClient.right, rcClient.bottom);
    // The client area is excluded by now, so the rectangle drawn below shows only in the border
    // strip.
    HBRUSH hBrush = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    HPEN hPen = ::CreatePen(PS_SOLID, 1, GetColor(kColorFrame));
    // The former brush and pen are kept to be selected back, since a GDI object must not be
    // deleted while it is selected.
    HBRUSH hOldBrush = ::SelectObject(hDC, hBrush);
    HPEN hOldPen = ::SelectObject(hDC, hPen);
    ::Rectangle(hDC, rcWindow.left, rcWindow.top, rcWindow.right, rcWindow.bottom);
    ::SelectObject(hDC, hOldBrush);
    ::SelectObject(hDC, hOldPen);
    ::DeleteObject(hBrush);
    ::DeleteObject(hPen);
    ::ReleaseDC(m_hWnd, hDC);
}

LRESULT CDateTimeEditCtrl::OnStyleChanging(WPARAM wParam, LPARAM lParam) {
    const auto* pStyle = reinterpret_cast<const STYLESTRUCT*>(lParam);
    if (wParam != static_cast<WPARAM>(GWL_STYLE) || pStyle == nullptr)
        return 0;
    // Only bits that really change are acted upon. The tests for m_pEdit also keep out the style
    // cleaning in OnCreateControl, which drops these bits before the edit exists and is not a
    // request to alter the field.
    const DWORD dwChanged = pStyle->styleOld ^ pStyle->styleNew;
    if ((dwChanged & kStyleReadOnly) != 0 && m_pEdit != nullptr)
        SetReadOnly((pStyle->styleNew & kStyleReadOnly) != 0);
    if ((dwChanged & kStyleRightAlign) != 0 && m_pEdit != nullptr && m_pEdit->m_hWnd != nullptr)
        m_pEdit->ModifyStyle((pStyle->styleNew & kStyleRightAlign) != 0 ? 0 : ES_RIGHT,
                             (pStyle->styleNew & kStyleRightAlign) != 0 ? ES_RIGHT : 0);
    return 0;
}

BOOL CDateTimeEditCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT nID = LOWORD(wParam);
    const bool bOwnPart =
        nID == kDateEditPartID || nID == kDateEditDropButtonID || nID == kDateEditPeriodButtonID;
    // The part's own reflected handling first (the edit clears its error colour on a change).
    if (lParam != 0 && bOwnPart)
        CDateTimeCtrl::OnCommand(wParam, lParam);
    if (lParam != 0 && nID == kDateEditPartID) {
        // The edit's code is passed on under the control's own ID, so the parent sees one control
        // that behaves like an edit box.
        SendChangeNotify(HIWORD(wParam));
        return TRUE;
    }
    if (nID == kDateEditDropButtonID && HIWORD(wParam) == BN_CLICKED) {
        // The button is a switch: a click while the calendar is open closes it. F4 in the edit
        // part sends the same command and so takes this path too.
        if (m_pCalendar != nullptr)
            DestroyCalendar(FALSE);
        else
            CreateCalendar();
        return TRUE;
    }
    if (nID == kDateEditPeriodButtonID && HIWORD(wParam) == BN_CLICKED) {
        RunPeriodMenu();
        return TRUE;
    }
    return CDateTimeCtrl::OnCommand(wParam, lParam);
}

BOOL CDateTimeEditCtrl::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    CWnd* pParent = GetParent();
    if (pNMHDR == nullptr || pParent == nullptr)
        return FALSE;
    // The header belongs to the part that sent it, so it is rewritten only while the parent looks
    // at it and is then restored, as the sender may read it again.
    const NMHDR saved = *pNMHDR;
    pNMHDR->hwndFrom = m_hWnd;
    pNMHDR->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    const LRESULT result = pParent->SendMessage(WM_NOTIFY, pNMHDR->idFrom, lParam);
    *pNMHDR = saved;
    if (pResult != nullptr)
        *pResult = result;
    return TRUE;
}

LRESULT CDateTimeEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pEdit == nullptr && !m_bRecreated && !m_bCreated && m_hWnd != nullptr) {
        // A dialog's item that is still waiting for its replacement: the replacement comes first.
        const bool bEarly = (message >= DTM_FIRST && message <= DTM_SETFORMATW) || message == WM_SETTEXT ||
                            message == WM_GETTEXT || message == WM_GETTEXTLENGTH;
        if (bEarly) {
            // After a successful replacement the same object has a new handle, and the message
            // goes on below to the new edit part. An unchanged or null handle means there is
            // nothing to answer it with.
            const HWND hOld = m_hWnd;
            Recreate();
            if (m_hWnd == hOld || m_hWnd == nullptr)
                return 0;
        }
    }
    switch (message) {
    case WM_CREATE: {
        if (CDateTimeCtrl::WindowProc(message, wParam, lParam) == -1)
            return -1;
        return OnCreateControl(reinterpret_cast<LPCREATESTRUCT>(lParam));
    }
    case WM_DATEEDIT_RECREATE:
        return Recreate();
    case WM_DESTROY:
        // A field that goes takes its open calendar along, without the closing's notifications.
        if (m_pCalendar != nullptr) {
            // The member is cleared before the window is destroyed, so code that runs during the
            // destruction finds no calendar to close a second time.
            CDateTimeEditCtrlCalendarWnd* pCalendar = m_pCalendar;
            m_pCalendar = nullptr;
            pCalendar->DestroyWindow();
            delete pCalendar;
        }
        break;
    case DTM_GETSYSTEMTIME:
        return GetSystemTime(reinterpret_cast<SYSTEMTIME*>(lParam));
    case DTM_SETSYSTEMTIME:
        return SetSystemTime(wParam, reinterpret_cast<const SYSTEMTIME*>(lParam));
    case DTM_GETRANGE: {
        auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
        LRESULT flags = 0;
        if (range != nullptr) {
            // Both entries are zeroed first, so a side without a limit holds no stale data; the
            // returned flags say which sides count.
            range[0] = SYSTEMTIME{};
            range[1] = SYSTEMTIME{};
        }
        if (m_pMin != nullptr) {
            flags |= GDTR_MIN;
            if (range != nullptr)
                m_pMin->GetAsSystemTime(range[0]);
        }
        if (m_pMax != nullptr) {
            flags |= GDTR_MAX;
            if (range != nullptr)
                m_pMax->GetAsSystemTime(range[1]);
        }
        return flags;
    }
    case DTM_SETRANGE: {
        // Each call replaces both limits: a side whose flag is missing becomes unlimited. The
        // copies serve Spin and DTM_GETRANGE, and an open calendar is told at once.
        delete m_pMin;
        delete m_pMax;
        m_pMin = nullptr;
        m_pMax = nullptr;
        const auto* range = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if (range != nullptr && (wParam & GDTR_MIN) != 0)
            m_pMin = new CxOleDateTime(range[0]);
        if (range != nullptr && (wParam & GDTR_MAX) != 0)
            m_pMax = new CxOleDateTime(range[1]);
        if (m_pCalendar != nullptr && m_pCalendar->GetMonthCal() != nullptr)
            m_pCalendar->GetMonthCal()->SendMessage(MCM_SETRANGE, wParam, lParam);
        return 0;
    }
    case DTM_SETMCCOLOR: {
        if (wParam > 5)
            return static_cast<LRESULT>(static_cast<COLORREF>(-1));
        const COLORREF previous = m_colors[wParam];
        // Kept even when a calendar is open, as it has to outlast that window. In that case the
        // old colour returned is the one the calendar itself reports.
        m_colors[wParam] = static_cast<COLORREF>(lParam);
        if (m_pCalendar != nullptr && m_pCalendar->GetMonthCal() != nullptr)
            return m_pCalendar->GetMonthCal()->SendMessage(MCM_SETCOLOR, wParam, lParam);
        return static_cast<LRESULT>(previous);
    }
    case DTM_GETMCCOLOR:
        if (m_pCalendar != nullptr && m_pCalendar->GetMonthCal() != nullptr)
            return m_pCalendar->GetMonthCal()->SendMessage(MCM_GETCOLOR, wParam, 0);
        return wParam > 5 ? static_cast<LRESULT>(static_cast<COLORREF>(-1))
                          : static_cast<LRESULT>(m_colors[wParam]);
    case DTM_GETMONTHCAL:
        return m_pCalendar != nullptr && m_pCalendar->GetMonthCal() != nullptr
                   ? reinterpret_cast<LRESULT>(m_pCalendar->GetMonthCal()->m_hWnd)
                   : 0;
    case DTM_SETMCFONT:
        m_hCalendarFont = reinterpret_cast<HFONT>(wParam);
        if (m_pCalendar != nullptr && m_pCalendar->GetMonthCal() != nullptr)
            m_pCalendar->GetMonthCal()->SendMessage(WM_SETFONT, wParam, lParam);
        return 0;
    case DTM_GETMCFONT:
        if (m_pCalendar != nullptr && m_pCalendar->GetMonthCal() != nullptr)
            return m_pCalendar->GetMonthCal()->SendMessage(WM_GETFONT);
        return reinterpret_cast<LRESULT>(m_hCalendarFont);
    case DTM_SETFORMATW:
        // The text's format always comes from the user's locale and the mask is built from it, so
        // a format of the caller's own is refused by an exception.
        AfxThrowNotSupportedException();
        return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_CHAR:
        // This forwarding makes GetWindowText and SetWindowText on the control work on the edit's
        // text, which the parsing methods above count on. Without an edit part the base handles
        // the message.
        if (m_pEdit != nullptr && m_pEdit->m_hWnd != nullptr)
            return m_pEdit->SendMessage(message, wParam, lParam);
        break;
    case WM_SETFONT:
        if (m_pEdit != nullptr && m_pEdit->m_hWnd != nullptr) {
            m_pEdit->SendMessage(WM_SETFONT, wParam, lParam);
            if (g_pThisAPP != nullptr && m_pButton != nullptr && m_pButton->m_hWnd != nullptr) {
                // The buttons' font (they show icons) is the application's shared one: nothing to free.
                CFont* pGlyphs = g_pThisAPP->GetFont(5);
                m_pButton->SetFont(pGlyphs, TRUE);
                if (m_pPeriodButton != nullptr && m_pPeriodButton->m_hWnd != nullptr)
                    m_pPeriodButton->SetFont(pGlyphs, TRUE);
            }
            return 0;
        }
        break;
    case kMsgThemeChanged:
        // The cached answer must be dropped first, because both calls below ask VisualStyles for
        // the new state.
        m_nThemed = -1;
        UpdateButtonStyles();
        Layout();
        return 0;
    case WM_SIZE: {
        const LRESULT r = CDateTimeCtrl::WindowProc(message, wParam, lParam);
        // A size with no width or no height, as for a minimised window, leaves the parts where
        // they are.
        if (LOWORD(lParam) != 0 && HIWORD(lParam) != 0)
            Layout();
        return r;
    }
    case WM_ENABLE: {
        const BOOL bEnable = static_cast<BOOL>(wParam);
        const LRESULT r = CDateTimeCtrl::WindowProc(message, wParam, lParam);
        OnEnableControl(bEnable);
        return r;
    }
    case WM_SETFOCUS:
        CDateTimeCtrl::WindowProc(message, wParam, lParam);
        OnFocus();
        return 0;
    case WM_CHILDFOCUS:
        // The edit part took the focus: the form brings the whole control into view.
        if (lParam == 1) {
            if (HWND hParent = ::GetParent(m_hWnd))
                ::SendMessage(hParent, WM_CHILDFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 1);
        }
        return 0;
    case WM_STYLECHANGING:
        CDateTimeCtrl::WindowProc(message, wParam, lParam);
        return OnStyleChanging(wParam, lParam);
    case WM_ERASEBKGND:
        return EraseBackground(reinterpret_cast<HDC>(wParam));
    case WM_CANCELMODE:
        CDateTimeCtrl::WindowProc(message, wParam, lParam);
        DestroyCalendar(FALSE);
        return 0;
    default:
        break;
    }
    return CDateTimeCtrl::WindowProc(message, wParam, lParam);
}

LRESULT CDateTimeEditCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Caught at the last stage, after the message maps have had their turn, so that this border
    // takes the place of the system's.
    if (message == WM_NCPAINT) {
        PaintBorder();
        return 1;
    }
    return CDateTimeCtrl::DefWindowProc(message, wParam, lParam);
}

// ---- the edit part

CString CDateTimeEditCtrl::CDateTimeEditCtrlEditCtrl::s_sDateSeparator;
CString CDateTimeEditCtrl::CDateTimeEditCtrlEditCtrl::s_sShortDate;

CDateTimeEditCtrl::CDateTimeEditCtrlEditCtrl::CDateTimeEditCtrlEditCtrl(CDateTimeEditCtrl* pOwner)
    : m_pOwner(pOwner) {
    // The two texts are shared by all edit parts and read again by each new one, so a changed
    // locale setting reaches them when the next field is made.
    s_sDateSeparator = LocaleText(LOCALE_SDATE, u".");
    s_sShortDate = LocaleText(LOCALE_SSHORTDATE, u"dd.MM.yyyy");
}

BOOL CDateTimeEditCtrl::CDateTimeEditCtrlEditCtrl::EditReadOnly() const {
    // Non-editable fields carry this style as well, so callers that mean truly read-only test
    // m_bNonEditable beside it.
    return (GetStyle() & ES_READONLY) != 0;
}

// Steps the day, month or year at the caret. The part is found by the separators around it, its
// kind and range come from the piece of the locale's format at the same position, and the new
// number is written back and left selected so that the next key press turns the same part.
void CDateTimeEditCtrl::CDateTimeEditCtrlEditCtrl::Spin(int nDelta) {
    CString sText;
    GetWindowText(sText);
    int nSelStart = 0;
    int nSelEnd = 0;
    GetSel(nSelStart, nSelEnd);

    CString sSeparators;
    // In a custom set the characters that are not digits serve as separators; otherwise it is the
    // first character of the locale's separator.
    if (!m_sValidChars.IsEmpty()) {
        for (int i = 0; i < m_sValidChars.GetLength(); ++i)
            if (!IsDigit(m_sValidChars[i]))
                sSeparators += m_sValidChars[i];
    } else if (!s_sDateSeparator.IsEmpty()) {
        sSeparators = s_sDateSeparator.Left(1);
    }
    auto isSeparator = [&](char16_t c) { return sSeparators.Find(c) >= 0; };

    // The part ends at the first separator at or after the selection's end, or at the end of the
    // text, and starts after the separator before it. In "05.03.2024" with the caret at 4 the end
    // is 5 and the start 3, which is "03".
    int nEnd = sText.GetLength();
    for (int i = std::min(nSelEnd, sText.GetLength()); i < sText.GetLength(); ++i) {
        if (isSeparator(sText[i])) {
            nEnd = i;
            break;
        }
    }
    int nStart = 0;
    for (int i = nEnd - 1; i >= 0; --i) {
        if (isSeparator(sText[i])) {
            nStart = i + 1;
            break;
        }
    }
    const bool bFollows = nEnd < sText.GetLength();
    const bool bPrecedes = nStart > 0;
    // 0 is the first part, 1 a middle one, 2 the last. A text with no separator at all also counts
    // as the last.
    const int nPart = bFollows && !bPrecedes ? 0 : (bFollows && bPrecedes ? 1 : 2);

    CString pieces[3];
    int nPieces = 0;
    SplitFormat(s_sShortDate, pieces, nPieces);
    CString sPiece;
    if (nPart == 0 && nPieces > 0)
        sPiece = pieces[0];
    else if (nPart == 1 && nPieces > 1)
        sPiece = pieces[1];
    else if (nPart == 2 && nPieces > 0)
        sPiece = pieces[nPieces - 1];

    // Characters that are not digits are skipped, so a part not yet filled in counts as 0.
    int nValue = 0;
    for (int i = nStart; i < nEnd; ++i)
        if (IsDigit(sText[i]))
            nValue = nValue * 10 + (sText[i] - u'0');
    int nLow = 1;
    int nHigh = 12;
    int nWidth = 2;
    if (!sPiece.IsEmpty()) {
        // A two-letter piece is padded to two digits, a year of three or more letters to four, and
        // the rest is written without padding.
        nWidth = sPiece.GetLength() == 2 ? 2 : 0;
        const char16_t c = sPiece[0];
        if (c == u'd' || c == u'D') {
            nLow = 1;
            nHigh = 31;
        } else if (c == u'M' || c == u'm') {
            nLow = 1;
            nHigh = 12;
        } else if (c == u'y' || c == u'Y') {
            nLow = 0;
            if (sPiece.GetLength() == 1) {
                nHigh = 9;
            } else if (sPiece.GetLength() == 2) {
                nHigh = 99;
            } else {
                nHigh = 9999;
                nWidth = 4;
            }
        }
    }
    // The number wraps inside its own part and carries nothing over: in December one step up gives
    // month 1 with the same year, and day 1 goes down to 31 even in a shorter month.
    nValue += nDelta;
    if (nValue < nLow)
        nValue = nHigh;
    else if (nValue > nHigh)
        nValue = nLow;
    CString sNumber;
    sNumber.Format(u"%0*d", nWidth, nValue);
    const CString sNew = sText.Left(nStart) + sNumber + sText.Mid(nEnd);
    SetWindowText(sNew);

    CxOleDateTime date;
    const CxOleDateTime* pMin = m_pOwner->GetMinDate();
    const CxOleDateTime* pMax = m_pOwner->GetMaxDate();
    // Only a text that parses is held to the limits; a passing state such as 31.02.2024 stays
    // until the user steps on or leaves the field.
    if (ParseDate(sNew, date) && ((pMin != nullptr && date < *pMin) || (pMax != nullptr && date > *pMax))) {
        // A date below the minimum takes the minimum; otherwise the condition above can only have
        // held for the maximum, which is then not null.
        const CxOleDateTime bound = pMin != nullptr && date < *pMin ? *pMin : *pMax;
        SetWindowText(bound.Format(VAR_DATEVALUEONLY, LANG_USER_DEFAULT));
        SetSel(nSelStart, nSelEnd);
    } else {
        SetSel(nStart, nStart + sNumber.GetLength());
    }
    m_pOwner->ReportChange();
}

LRESULT CDateTimeEditCtrl::CDateTimeEditCtrlEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR: {
        const auto c = static_cast<char16_t>(wParam);
        // Characters below the blank are let through, so Backspace and the Ctrl combinations keep
        // working.
        if (m_bValidCharsOnly && c >= 0x20) {
            const bool bAccepted = !m_sValidChars.IsEmpty() ? m_sValidChars.Find(c) >= 0
                                                            : IsDigit(c) || (!s_sDateSeparator.IsEmpty() &&
                                                                             c == s_sDateSeparator[0]);
            if (!bAccepted) {
                ::MessageBeep(MB_ICONEXCLAMATION);
                return 0;
            }
        }
        // The base must put the character in first, since ReportChange reads the text back.
        const LRESULT r = CFlatEdit::WindowProc(message, wParam, lParam);
        // Enter and Escape make characters too; they change nothing.
        if (c != u'\r' && c != 0x1B)
            m_pOwner->ReportChange();
        return r;
    }
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_DELETE: {
            const LRESULT r = CFlatEdit::WindowProc(message, wParam, lParam);
            m_pOwner->ReportChange();
            return r;
        }
        case VK_F4:
            // F4 opens the calendar in a non-editable field too, but not in a read-only one. It is
            // sent as a click of the button, so the owner needs only one path.
            if (!EditReadOnly() || m_bNonEditable) {
                m_pOwner->SendMessage(WM_COMMAND, MAKEWPARAM(kDateEditDropButtonID, BN_CLICKED),
                                      reinterpret_cast<LPARAM>(::GetWindow(m_hWnd, GW_HWNDNEXT)));
            }
            return 0;
        case VK_UP:
        case VK_DOWN:
            if (m_bAllowUpDownKeys && (!EditReadOnly() || m_bNonEditable)) {
                Spin(wParam == VK_UP ? 1 : -1);
                return 0;
            }
            break;
        case VK_RETURN:
        case VK_ESCAPE:
            // An open calendar gets Enter and Escape first, with 1 marking Escape. A nonzero
            // answer means the key was used; otherwise it goes on to the base.
            if (m_pOwner->SendMessage(WM_DATEEDIT_CLOSECALENDAR, wParam == VK_ESCAPE ? 1 : 0) != 0)
                return 0;
            break;
        default:
            break;
        }
        break;
    case WM_GETDLGCODE:
        if (m_bNonEditable)
            return DLGC_STATIC;
        // While the calendar is open the dialog must not take Enter or Escape for its default or
        // cancel button, so all keys are claimed here and can close the calendar instead.
        if (m_pOwner->IsCalendarOpen())
            return CFlatEdit::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS;
        break;
    case WM_SETCURSOR:
        if (m_bNonEditable) {
            ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_KILLFOCUS: {
        const LRESULT r = CFlatEdit::WindowProc(message, wParam, lParam);
        // Focus given to the field itself comes straight back here: the field is not left, so its
        // text is not judged (a failed exchange focuses the field after showing its own message).
        if (reinterpret_cast<HWND>(wParam) == m_pOwner->m_hWnd)
            return r;
        if (CWnd* pParent = m_pOwner->GetParent()) {
            // Sent in the field's name, so the parent sees the whole control lose the focus and
            // MFC can reflect the message to OnKillfocus.
            NMHDR nm{};
            nm.hwndFrom = m_pOwner->m_hWnd;
            nm.idFrom = static_cast<UINT_PTR>(m_pOwner->GetDlgCtrlID());
            nm.code = NM_KILLFOCUS;
            pParent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
        }
        return r;
    }
    default:
        break;
    }
    return CFlatEdit::WindowProc(message, wParam, lParam);
}

// ---- the buttons

LRESULT CDateTimeEditCtrl::CDateTimeEditCtrlButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        // Read before the base handles the press, because that moves the focus to the button.
        if (m_bRestoreFocus && !m_bNonEditable)
            m_hFocusBefore = ::GetFocus();
        break;
    case WM_LBUTTONUP: {
        // The click's command runs inside this call and its handlers may destroy the button's
        // window, hence the test of the handle afterwards.
        const LRESULT r = CExtButton::WindowProc(message, wParam, lParam);
        if (m_hWnd == nullptr)
            return r;
        // Puts the type back to a plain push button in case the click changed it, for instance to
        // the default type; owner-drawn buttons are left alone.
        if ((GetStyle() & kButtonTypeMask) != BS_OWNERDRAW)
            ModifyStyle(kButtonTypeMask, 0);
        // The earlier window gets the focus if it still exists; otherwise the field takes it,
        // except a non-editable one, where the button keeps it. The handle is cleared afterwards
        // so that a later click cannot use an old one.
        if (m_hFocusBefore != nullptr && ::IsWindow(m_hFocusBefore))
            ::SetFocus(m_hFocusBefore);
        else if (m_pOwner->m_hWnd != nullptr && !m_pOwner->GetNonEditable())
            m_pOwner->SetFocus();
        m_hFocusBefore = nullptr;
        return r;
    }
    case WM_KEYDOWN:
        if ((wParam == VK_RETURN || wParam == VK_ESCAPE) &&
            m_pOwner->SendMessage(WM_DATEEDIT_CLOSECALENDAR, wParam == VK_ESCAPE ? 1 : 0) != 0)
            return 0;
        break;
    case WM_ERASEBKGND:
        // Under themes the button paints its whole face itself, so erasing is reported as done to
        // avoid flicker.
        if (::IsAppThemed())
            return 1;
        break;
    default:
        break;
    }
    return CExtButton::WindowProc(message, wParam, lParam);
}

// ---- the form's date exchange binds this control

namespace {

CWnd* MakeDateEditForExchange(UINT nPartnerID) {
    auto* pControl = new CDateTimeEditCtrl();
    // EnablePeriod has to come before the window is created, and here there is only the object
    // yet. A partner ID of 0 asks for a single date.
    if (nPartnerID != 0)
        pControl->EnablePeriod(nPartnerID);
    return pControl;
}

// The variable exists only so that the call runs while the program's static objects are set up.
// That order is not fixed between source files, so SetDateEditFactory must not rely on another
// file's dynamically initialised objects.
const bool g_factoryInstalled = [] {
    SetDateEditFactory(&MakeDateEditForExchange);
    return true;
}();

} // namespace
