#pragma once
// The masked edit kit: the framework's edit that, given a mask, takes only the characters its
// input positions allow and keeps the mask's literals in place. With an empty mask it is the plain
// CEdit: every message goes to the edit control unchanged.
//
// Mask characters (each one input position):
//   #  a digit 0-9
//   9  a digit or blank
//   A  a letter or digit
//   a  a letter or digit, or blank
//   L  a letter
//   l  a letter or blank
//   ?  a letter
//   &  any printable character
//   \  makes the next mask character a literal ("\#" shows "#")
// Every other character is a literal: shown as it is, never typed over.
//
// An empty position shows the prompt symbol (a blank unless set). Typing skips literals and refuses
// characters that do not fit; typing the literal that comes next moves past it (the one just
// skipped is taken as typed). In insert mode (the Insert key switches it) a character pushes the
// ones after it on when each fits its new place, else it types over. Backspace and Delete put the
// prompt back; cut, paste and replacing the selection go through the mask too. Keys and the mouse
// never leave the caret on a literal; a click or End past the last filled place puts it on the
// first empty place.
//
// The window text is the shown text, literals and prompts included, except that a field with no
// position filled reads as an empty text. Setting the text fills the positions from the start:
// characters matching the literal at their place are taken as that literal, blanks and prompt
// symbols leave a position empty, a literal met early ("5.3.2024" for "##.##.####") leaves the rest
// of its group empty, other characters that do not fit are dropped.

#include <string>
#include <string_view>
#include <vector>

#include "platform/afx/controls/CEdit.h"

class COXMaskedEdit : public CEdit {
    DECLARE_DYNAMIC(COXMaskedEdit)
public:
    explicit COXMaskedEdit(LPCTSTR lpszMask = u"");
    ~COXMaskedEdit() override;
    COXMaskedEdit(const COXMaskedEdit&) = delete;
    COXMaskedEdit& operator=(const COXMaskedEdit&) = delete;

    // Makes an "EDIT" window (with the mask's text when a mask is set).
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;

    // A new mask keeps what the field reads as its text, refitted; an empty mask makes a plain edit.
    void SetMask(LPCTSTR lpszMask);
    CString GetMask() const;

    // The symbol shown in empty positions; a control character is refused (FALSE).
    BOOL SetPromptSymbol(TCHAR chNewPromptSymbol);
    TCHAR GetPromptSymbol() const;

    // The input positions' characters without the literals, an empty position as a blank. With an
    // empty mask, the window text.
    CString GetInputData() const;
    // One character for each input position from the first; a blank, the prompt symbol or a
    // character that does not fit leaves its position empty, characters beyond the last position
    // are dropped. With an empty mask, the window text. FALSE when a character was not taken.
    BOOL SetInputData(LPCTSTR lpszInputData);
    // Every input position empty.
    void EmptyData();

    // Insert mode (the default) pushes the following characters on; overwrite types over them.
    void SetInsertMode(BOOL bInsertMode);
    BOOL GetInsertMode() const;

    // No input position is filled.
    BOOL IsInputEmpty() const;
    // Every position that does not allow a blank is filled.
    BOOL IsInputComplete() const;
    // The number of input positions (0 for an empty mask).
    int GetInputLength() const;

    // Asked when a masked field loses the focus; FALSE calls ValidationError. Accepts any input.
    virtual BOOL OnValidate();
    // What a refused input does (nothing here: the layer has no sound for it).
    virtual void ValidationError();

protected:
    // A window attached after creation (a dialog's item) gets the mask's text.
    void PreSubclassWindow() override;

    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // The key handlers do the edit's own work for the key given when there is no mask, so a
    // derived class may call them for a key of its own choosing.
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnLButtonDown(UINT nFlags, CPoint point);
    LRESULT OnImeChar(WPARAM wParam, LPARAM lParam);
    void OnKillFocus(CWnd* pNewWnd);
    LRESULT OnCut(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
    LRESULT OnClear(WPARAM wParam, LPARAM lParam);
    LRESULT OnReplaceSel(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // One shown character: a literal, or an input position of the given mask character.
    struct Position {
        char16_t kind = 0; // the mask character, 0 for a literal
        char16_t literal = 0;
    };
    enum class Way { Back, On };

    bool Masked() const { return !m_positions.empty(); }
    bool ReadOnly() const;
    // The edit control's own procedure, also while the framework's is not yet installed.
    LRESULT EditProc(UINT message, WPARAM wParam, LPARAM lParam) const;
    std::u16string Shown() const;
    // What the field reads as its text.
    std::u16string ReadText() const;
    // Position characters (one per input position, 0 for empty) and their shown text.
    std::u16string Current() const;
    std::u16string Render(const std::u16string& chars) const;
    void Selection(int& start, int& end) const;
    // Writes the characters into the control as one change and puts the caret there.
    void Commit(const std::u16string& chars, int caret);
    // Replaces the whole text (as setting the window text does).
    void ShowAll(const std::u16string& chars);
    std::u16string FillText(const std::u16string& text) const;

    bool Fits(size_t pos, char16_t& c) const;
    bool Optional(size_t pos) const;
    bool IsInput(int index) const;
    int NextInput(int index) const; // the first input index >= index, or -1
    int PrevInput(int index) const; // the last input index < index, or -1
    int PositionOf(int index) const;
    int Settle(int caret, Way way) const;
    // Settle, except that a caret past the last filled place goes to the first empty one.
    int SettlePastText(int caret) const;
    void PlaceCaret(int caret);
    void ClearRange(std::u16string& chars, int start, int end) const;
    // Fills positions from the text index on, matching literals; returns the index after the last
    // character taken, or -1 when none was.
    int FillFrom(std::u16string& chars, int index, std::u16string_view text, bool& dropped) const;
    void TypeChar(char16_t c);
    // Backspace (false) or Delete (true): the selection, or the input place before or after the caret.
    void Erase(bool bForward);
    void CutSel();
    void PasteClipboard();
    void PasteText(std::u16string_view text);

    CString m_mask;
    std::vector<Position> m_positions; // one per shown character; empty for no mask
    std::vector<int> m_inputs;         // the text indexes of the input positions
    TCHAR m_prompt = u' ';
    BOOL m_insert = TRUE;
};
