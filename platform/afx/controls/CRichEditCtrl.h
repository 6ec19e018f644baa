#pragma once
// The framework's rich edit over "RichEdit20W": the edit's members the program uses and the rich
// edit's own selection, limit, event-mask and text-range messages.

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

    void LimitText(long nChars = 0);
    long GetLimitText() const;
    BOOL GetModify() const;
    void SetModify(BOOL bModified = TRUE);
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);
    DWORD GetEventMask() const;
    DWORD SetEventMask(DWORD dwEventMask);

    long GetTextLength() const;
    long GetTextLengthEx(DWORD dwFlags, UINT uCodePage = 1200) const;
    // The characters from nFirst up to nLast; returns their count.
    int GetTextRange(int nFirst, int nLast, CString& refString) const;
    int GetLineCount() const;
    int LineIndex(int nLine = -1) const;
    int LineLength(int nLine = -1) const;
    long LineFromChar(long nIndex) const;
    int GetFirstVisibleLine() const;
    void LineScroll(int nLines, int nChars = 0);
};
