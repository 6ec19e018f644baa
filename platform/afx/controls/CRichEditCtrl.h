/*
 * Declares a rich edit wrapper that adds no data members to CWnd, so what the getters return is
 * read from the control. Editing and formatting work on the current selection, so callers usually
 * set it with SetSel first. Positions are zero-based character indexes, and a range leaves out the
 * character at its end.
 */
#pragma once
// The framework's rich edit over "RichEdit20W": the edit's members and the rich edit's own selection,
// format, stream, find, option and event-mask messages.

#include "platform/afx/AfxGdi.h"
#include "platform/afx/AfxTypes.h"
#include "platform/afx/CWnd.h"
#include "platform/win/controls/ControlStyles.h"
#include "platform/win/controls/RichEdit.h"

class CRichEditCtrl : public CWnd {
    DECLARE_DYNAMIC(CRichEditCtrl)
public:
    CRichEditCtrl() = default;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    BOOL CanUndo() const;
    BOOL Undo();
    BOOL CanRedo() const;
    BOOL Redo();
    // A format of 0 asks whether any format now on the clipboard can be pasted.
    BOOL CanPaste(UINT nFormat = 0) const;
    // Forgets the undo history, so CanUndo is false until the next change.
    void EmptyUndoBuffer();
    void Clear();
    void Copy();
    void Cut();
    void Paste();

    void GetSel(CHARRANGE& cr) const;
    void GetSel(long& nStartChar, long& nEndChar) const;
    void SetSel(CHARRANGE& cr);
    void SetSel(long nStartChar, long nEndChar);
    CString GetSelText() const;
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
    void HideSelection(BOOL bHide, BOOL bPerm);
    WORD GetSelectionType() const;

    // Character formats; the getters set cbSize and return the mask of what is uniform.
    BOOL SetSelectionCharFormat(CHARFORMAT& cf);
    BOOL SetSelectionCharFormat(CHARFORMAT2& cf);
    BOOL SetWordCharFormat(CHARFORMAT& cf);
    BOOL SetWordCharFormat(CHARFORMAT2& cf);
    // The default format is the one for new text with no other formatting.
    BOOL SetDefaultCharFormat(CHARFORMAT& cf);
    BOOL SetDefaultCharFormat(CHARFORMAT2& cf);
    DWORD GetSelectionCharFormat(CHARFORMAT& cf) const;
    DWORD GetSelectionCharFormat(CHARFORMAT2& cf) const;
    DWORD GetDefaultCharFormat(CHARFORMAT& cf) const;
    DWORD GetDefaultCharFormat(CHARFORMAT2& cf) const;
    BOOL SetParaFormat(PARAFORMAT& pf);
    BOOL SetParaFormat(PARAFORMAT2& pf);
    DWORD GetParaFormat(PARAFORMAT& pf) const;
    DWORD GetParaFormat(PARAFORMAT2& pf) const;
    COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr);

    long StreamIn(int nFormat, EDITSTREAM& es);
    long StreamOut(int nFormat, EDITSTREAM& es);
    long FindText(DWORD dwFlags, FINDTEXTEX* pFindText) const;

    BOOL SetTargetDevice(HDC hDC, long lLineWidth);
    BOOL SetTargetDevice(CDC& dc, long lLineWidth);
    void SetOptions(WORD wOp, DWORD dwFlags);
    UINT GetOptions() const;
    BOOL SetAutoURLDetect(BOOL bEnable = TRUE);

    // Zero sets the control's default limit, not an unlimited length. The limit holds for typing
    // and pasting.
    void LimitText(long nChars = 0);
    long GetLimitText() const;
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    DWORD GetEventMask() const;
    // A new rich edit sends no event notifications, so the parent must be given the ENM_* bits it
    // relies on, such as ENM_CHANGE.
    DWORD SetEventMask(DWORD dwEventMask);

    long GetTextLength() const;
    long GetTextLengthEx(DWORD dwFlags, UINT uCodePage = 1200) const;
    // The characters from nFirst up to nLast; returns their count.
    int GetTextRange(int nFirst, int nLast, CString& refString) const;
    int GetLineCount() const;
    // The index of the line's first character; -1 means the line with the caret.
    int LineIndex(int nLine = -1) const;
    int LineLength(int nLine = -1) const;
    // Passing -1 asks for the line where the selection begins.
    long LineFromChar(long nIndex) const;
    int GetFirstVisibleLine() const;
    // Amounts are relative to the current position; a negative line count scrolls up.
    void LineScroll(int nLines, int nChars = 0);
    // The line's characters (no terminating null); returns their count.
    int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
    CPoint GetCharPos(long lChar) const;
    int CharFromPos(CPoint pt) const;
    void GetRect(LPRECT lpRect) const;
};
