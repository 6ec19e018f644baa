/*
 * Forwards rich edit calls as messages through CWnd::SendMessage and casts the results; text,
 * selection, formats and undo history stay in the control. The overloads taking plain numbers
 * build the structure and call the structure overload. The character format calls share two
 * templates that fill in the structure size before sending. The functions that return text size
 * the CString buffer first, then trim it to the count the control reports.
 */
#include "platform/afx/controls/CRichEditCtrl.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(RICHEDIT_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CRichEditCtrl::CanUndo() const {
    return static_cast<BOOL>(SendMessage(EM_CANUNDO));
}
BOOL CRichEditCtrl::Undo() {
    return static_cast<BOOL>(SendMessage(EM_UNDO));
}
BOOL CRichEditCtrl::CanRedo() const {
    return static_cast<BOOL>(SendMessage(EM_CANREDO));
}
BOOL CRichEditCtrl::Redo() {
    return static_cast<BOOL>(SendMessage(EM_REDO));
}
BOOL CRichEditCtrl::CanPaste(UINT nFormat) const {
    return static_cast<BOOL>(SendMessage(EM_CANPASTE, static_cast<WPARAM>(nFormat)));
}
void CRichEditCtrl::EmptyUndoBuffer() {
    SendMessage(EM_EMPTYUNDOBUFFER);
}
void CRichEditCtrl::Clear() {
    SendMessage(WM_CLEAR);
}
void CRichEditCtrl::Copy() {
    SendMessage(WM_COPY);
}
void CRichEditCtrl::Cut() {
    SendMessage(WM_CUT);
}
void CRichEditCtrl::Paste() {
    SendMessage(WM_PASTE);
}

void CRichEditCtrl::GetSel(CHARRANGE& cr) const {
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&cr));
}
void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
    CHARRANGE cr{};
    GetSel(cr);
    nStartChar = cr.cpMin;
    nEndChar = cr.cpMax;
}
void CRichEditCtrl::SetSel(CHARRANGE& cr) {
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&cr));
}
// An end of -1 reaches the end of the text, so (0, -1) selects everything. Equal values just place
// the caret.
void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
    CHARRANGE cr{static_cast<LONG>(nStartChar), static_cast<LONG>(nEndChar)};
    SetSel(cr);
}
// The selection's length decides the buffer size, so the range is asked for before the text. A
// selection from 3 to 8 gives n = 5 and a buffer of 6, the extra place being for the terminating
// null.
CString CRichEditCtrl::GetSelText() const {
    CHARRANGE cr{};
    GetSel(cr);
    CString text;
    const int n = std::max(0, static_cast<int>(cr.cpMax - cr.cpMin));
    LPTSTR buf = text.GetBuffer(n + 1);
    const int got = static_cast<int>(SendMessage(EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(buf)));
    // The reported count is held between 0 and n, so the string's length can't go past what was
    // allocated.
    text.ReleaseBuffer(std::clamp(got, 0, n));
    return text;
}
// With an empty selection the text is inserted at the caret. Unless bCanUndo is set, the
// replacement can't be undone.
void CRichEditCtrl::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
}
void CRichEditCtrl::HideSelection(BOOL bHide, BOOL bPerm) {
    SendMessage(EM_HIDESELECTION, static_cast<WPARAM>(bHide), static_cast<LPARAM>(bPerm));
}

// The result is a set of SEL_* bits, and SEL_EMPTY, which is zero, means that nothing is selected.
WORD CRichEditCtrl::GetSelectionType() const {
    return static_cast<WORD>(SendMessage(EM_SELECTIONTYPE));
}

namespace {

// The control tells CHARFORMAT from CHARFORMAT2 by cbSize alone, so it is taken from the deduced
// type and callers needn't set it. They must still set dwMask, as only the attributes named there
// are applied.
template <class F> BOOL SetFormat(const CRichEditCtrl& c, WPARAM scope, F& cf) {
    cf.cbSize = sizeof(F);
    return static_cast<BOOL>(c.SendMessage(EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&cf)));
}
// The same size rule holds for reading. The returned mask names the attributes that are the same
// throughout the scope; the other fields should not be relied on.
template <class F> DWORD GetFormat(const CRichEditCtrl& c, WPARAM scope, F& cf) {
    cf.cbSize = sizeof(F);
    return static_cast<DWORD>(c.SendMessage(EM_GETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&cf)));
}

} // namespace

BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT& cf) {
    return SetFormat(*this, SCF_SELECTION, cf);
}
BOOL CRichEditCtrl::SetSelectionCharFormat(CHARFORMAT2& cf) {
    return SetFormat(*this, SCF_SELECTION, cf);
}
// SCF_WORD has to go together with SCF_SELECTION. With an empty selection inside a word, the
// format goes to the whole word.
BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT& cf) {
    return SetFormat(*this, SCF_SELECTION | SCF_WORD, cf);
}
BOOL CRichEditCtrl::SetWordCharFormat(CHARFORMAT2& cf) {
    return SetFormat(*this, SCF_SELECTION | SCF_WORD, cf);
}
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT& cf) {
    return SetFormat(*this, SCF_DEFAULT, cf);
}
BOOL CRichEditCtrl::SetDefaultCharFormat(CHARFORMAT2& cf) {
    return SetFormat(*this, SCF_DEFAULT, cf);
}
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT& cf) const {
    return GetFormat(*this, SCF_SELECTION, cf);
}
DWORD CRichEditCtrl::GetSelectionCharFormat(CHARFORMAT2& cf) const {
    return GetFormat(*this, SCF_SELECTION, cf);
}
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT& cf) const {
    return GetFormat(*this, SCF_DEFAULT, cf);
}
DWORD CRichEditCtrl::GetDefaultCharFormat(CHARFORMAT2& cf) const {
    return GetFormat(*this, SCF_DEFAULT, cf);
}
// Applies to the paragraphs the selection touches, and only the fields named in dwMask are
// changed. The size again tells the control which of the two structures it has been given.
BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT& pf) {
    pf.cbSize = sizeof pf;
    return static_cast<BOOL>(SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
}
BOOL CRichEditCtrl::SetParaFormat(PARAFORMAT2& pf) {
    pf.cbSize = sizeof pf;
    return static_cast<BOOL>(SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
}
DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT& pf) const {
    pf.cbSize = sizeof pf;
    return static_cast<DWORD>(SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
}
DWORD CRichEditCtrl::GetParaFormat(PARAFORMAT2& pf) const {
    pf.cbSize = sizeof pf;
    return static_cast<DWORD>(SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
}
// When bSysColor is nonzero the window background colour is used and cr is ignored. Returns the
// previous colour.
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL bSysColor, COLORREF cr) {
    return static_cast<COLORREF>(
        SendMessage(EM_SETBKGNDCOLOR, static_cast<WPARAM>(bSysColor), static_cast<LPARAM>(cr)));
}

// The control calls the callback in es repeatedly before this returns, so es and whatever its
// cookie points to need to live only for the call. Check es.dwError afterwards for a callback
// failure. Without SFF_SELECTION in the format, the whole content is replaced.
long CRichEditCtrl::StreamIn(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(
        SendMessage(EM_STREAMIN, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
}
long CRichEditCtrl::StreamOut(int nFormat, EDITSTREAM& es) {
    return static_cast<long>(
        SendMessage(EM_STREAMOUT, static_cast<WPARAM>(nFormat), reinterpret_cast<LPARAM>(&es)));
}
// Searches the range in chrg and returns the start of the match, or -1 when there is none; a
// match's range is put in chrgText.
long CRichEditCtrl::FindText(DWORD dwFlags, FINDTEXTEX* pFindText) const {
    return static_cast<long>(
        SendMessage(EM_FINDTEXTEX, static_cast<WPARAM>(dwFlags), reinterpret_cast<LPARAM>(pFindText)));
}

BOOL CRichEditCtrl::SetTargetDevice(HDC hDC, long lLineWidth) {
    return static_cast<BOOL>(
        SendMessage(EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(hDC), static_cast<LPARAM>(lLineWidth)));
}
BOOL CRichEditCtrl::SetTargetDevice(CDC& dc, long lLineWidth) {
    return SetTargetDevice(dc.GetSafeHdc(), lLineWidth);
}
// wOp is an ECOOP_* operation that says whether dwFlags replaces, adds to, masks or toggles the
// current options.
void CRichEditCtrl::SetOptions(WORD wOp, DWORD dwFlags) {
    SendMessage(EM_SETOPTIONS, static_cast<WPARAM>(wOp), static_cast<LPARAM>(dwFlags));
}
UINT CRichEditCtrl::GetOptions() const {
    return static_cast<UINT>(SendMessage(EM_GETOPTIONS));
}
// The message answers zero for success, so the comparison turns that into TRUE.
BOOL CRichEditCtrl::SetAutoURLDetect(BOOL bEnable) {
    return SendMessage(EM_AUTOURLDETECT, static_cast<WPARAM>(bEnable)) == 0;
}

void CRichEditCtrl::LimitText(long nChars) {
    SendMessage(EM_EXLIMITTEXT, 0, static_cast<LPARAM>(nChars));
}
long CRichEditCtrl::GetLimitText() const {
    return static_cast<long>(SendMessage(EM_GETLIMITTEXT));
}
BOOL CRichEditCtrl::GetModify() const {
    return static_cast<BOOL>(SendMessage(EM_GETMODIFY));
}
void CRichEditCtrl::SetModify(BOOL bModified) {
    SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified));
}
BOOL CRichEditCtrl::SetReadOnly(BOOL bReadOnly) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly)));
}
DWORD CRichEditCtrl::GetEventMask() const {
    return static_cast<DWORD>(SendMessage(EM_GETEVENTMASK));
}
// Returns the previous mask, so a caller can silence notifications for a while and then put the
// old mask back.
DWORD CRichEditCtrl::SetEventMask(DWORD dwEventMask) {
    return static_cast<DWORD>(SendMessage(EM_SETEVENTMASK, 0, static_cast<LPARAM>(dwEventMask)));
}

long CRichEditCtrl::GetTextLength() const {
    return static_cast<long>(GetWindowTextLength());
}
long CRichEditCtrl::GetTextLengthEx(DWORD dwFlags, UINT uCodePage) const {
    // The structure goes in wParam here, not in lParam as with most structure messages of the
    // control.
    GETTEXTLENGTHEX g{dwFlags, uCodePage};
    return static_cast<long>(SendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&g)));
}
int CRichEditCtrl::GetTextRange(int nFirst, int nLast, CString& refString) const {
    // Emptied first so that the early return leaves no old text behind.
    refString.Empty();
    if (nLast < 0) {
        nLast = static_cast<int>(GetTextLength()); // -1: to the end
    }
    // Positions 2 to 5 give n = 3, the characters at 2, 3 and 4. A negative start or an empty or
    // reversed range returns 0 without asking the control.
    const int n = nLast - nFirst;
    if (nFirst < 0 || n <= 0) {
        return 0;
    }
    TEXTRANGE tr{};
    tr.chrg.cpMin = nFirst;
    tr.chrg.cpMax = nLast;
    tr.lpstrText = refString.GetBuffer(n + 1);
    const int got = static_cast<int>(SendMessage(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&tr)));
    // Clamping keeps the length within the n characters that were allocated, and the length set
    // here is what is returned.
    refString.ReleaseBuffer(std::clamp(got, 0, n));
    return refString.GetLength();
}
int CRichEditCtrl::GetLineCount() const {
    return static_cast<int>(SendMessage(EM_GETLINECOUNT));
}
int CRichEditCtrl::LineIndex(int nLine) const {
    return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(nLine)));
}
// EM_LINELENGTH takes a character index, not a line number: LineLength(LineIndex(3)) measures the
// line with index 3.
int CRichEditCtrl::LineLength(int nLine) const {
    return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(nLine)));
}
long CRichEditCtrl::LineFromChar(long nIndex) const {
    return static_cast<long>(SendMessage(EM_EXLINEFROMCHAR, 0, static_cast<LPARAM>(nIndex)));
}
int CRichEditCtrl::GetFirstVisibleLine() const {
    return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE));
}
// The message wants the characters in wParam and the lines in lParam, the reverse of the parameter
// order here.
void CRichEditCtrl::LineScroll(int nLines, int nChars) {
    SendMessage(EM_LINESCROLL, static_cast<WPARAM>(nChars), static_cast<LPARAM>(nLines));
}
// The size is capped before it is narrowed to a WORD; without that, 70000 would wrap to 4464. A
// null buffer or a size below one returns 0 before anything is written.
int CRichEditCtrl::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const {
    if (lpszBuffer == nullptr || nMaxLength <= 0) {
        return 0;
    }
    // The first word of the buffer tells its size; one character always fits.
    *reinterpret_cast<WORD*>(lpszBuffer) = static_cast<WORD>(std::min(nMaxLength, 0xFFFF));
    return static_cast<int>(
        SendMessage(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
}
CPoint CRichEditCtrl::GetCharPos(long lChar) const {
    CPoint pt;
    // The rich edit form of this message writes the point through wParam and takes the character
    // index in lParam. Casting to POINT* first passes the address of the POINT part of the CPoint.
    SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(static_cast<POINT*>(&pt)),
                static_cast<LPARAM>(lChar));
    return pt;
}
// The message takes a pointer to a POINT in client coordinates, not packed coordinates as a plain
// edit does.
int CRichEditCtrl::CharFromPos(CPoint pt) const {
    POINT p{pt.x, pt.y};
    return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&p)));
}
// Fills in the formatting rectangle, the area text is laid out in, which can be smaller than the
// client area.
void CRichEditCtrl::GetRect(LPRECT lpRect) const {
    SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(lpRect));
}
