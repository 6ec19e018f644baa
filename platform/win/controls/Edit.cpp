/*
 * Implements a text field for one or many lines, laid out by Qt and driven by Win32 messages.
 * EditWndProc finds the window's EditControl and calls it; typing, pasting and deleting meet in
 * ReplaceSelection, which applies the limits, records undo, changes the text, lays it out, scrolls
 * and tells the parent. SetText and Undo replace the whole text by their own route. Positions are
 * UTF-16 indexes into m_text. m_paras and m_lines are derived from it, so a change of text must be
 * followed by a layout before anything asks for a line or a point.
 */
#include "platform/win/controls/Edit.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/WinApi.h"
#include "platform/win/controls/Caret.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/EditMessages.h"
#include "platform/win/controls/EditSupport.h"
#include "platform/win/gdi/GdiQt.h"

namespace platform::controls {
namespace {

// Stands for no limit. EM_LIMITTEXT caps its argument to this before narrowing it to int, so a
// huge value cannot turn negative.
constexpr int kUnlimited = 0x7FFFFFFE;

// The only word separator is a blank, so punctuation belongs to the word beside it: "a,b c" has
// the two words "a,b" and "c".
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A stretch of text between line breaks with its Qt layout. "ab\r\ncd" gives start 0, length 2,
// breakLen 2 and then start 4, length 2, breakLen 0. The layout and the spans count from the
// paragraph's start, so a paragraph can be shifted by changing start alone.
struct Paragraph {
    int start = 0;
    int length = 0;   // without the line break
    int breakLen = 0; // 2 for "\r\n", 1 for "\n", 0 for the last one
    // Index of its first entry in m_lines, set by RebuildLines.
    int firstLine = 0;
    int width = 0;                          // of its widest line
    std::vector<std::pair<int, int>> spans; // each visual line: start in the paragraph, length
    std::unique_ptr<QTextLayout> layout;
};

// One row on the screen. Unlike a paragraph's spans, start counts from the beginning of the whole
// text.
struct VisualLine {
    int para = 0;
    int indexInPara = 0;
    int start = 0;
    int length = 0; // without the line break
};

// State and behaviour of one edit window. The parent is notified synchronously and may destroy the
// window meanwhile, so the notifying methods do it as late as they can; the record itself is kept
// alive by the slot that EditWndProc holds.
class EditControl {
public:
    explicit EditControl(HWND h) : m_h(h) {}

    // --- text and selection ------------------------------------------------------------------
    const std::u16string& Text() const { return m_text; }
    int Length() const { return static_cast<int>(m_text.size()); }
    int SelMin() const { return std::min(m_anchor, m_caret); }
    int SelMax() const { return std::max(m_anchor, m_caret); }
    int Caret() const { return m_caret; }
    bool Multi() const { return (Style() & ES_MULTILINE) != 0; }
    bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }
    DWORD Style() const { return StyleOf(m_h); }

    void Create(const CREATESTRUCT* cs) {
        // lpszName may carry a resource ordinal instead of a pointer, and that must not be read as
        // a string.
        if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName)) {
            m_text = cs->lpszName;
        }
        // When cs is null the first test gives 0 and stops the expression, so the second test may
        // dereference it.
        if ((static_cast<DWORD>(cs != nullptr ? cs->style : 0) & ES_PASSWORD) != 0 &&
            (static_cast<DWORD>(cs->style) & ES_MULTILINE) == 0) {
            m_password = u'*';
        }
        Relayout();
    }

    // Replaces everything as the program's own act: null counts as empty, the limit is not
    // applied, nothing can be undone, and the text counts as unmodified. A field of many lines
    // sends EN_UPDATE but no EN_CHANGE here.
    void SetText(const char16_t* text) {
        m_text = text != nullptr ? text : u"";
        m_anchor = m_caret = 0;
        m_undo.valid = false;
        m_typing = false;
        m_modified = false;
        m_xOffset = 0;
        m_firstLine = 0;
        SyncRecord();
        Relayout();
        ScrollCaretIntoView();
        Changed(!Multi());
    }

    // Out-of-range values mean the end of the text: in a text of 5 characters, 0 and -1 select 0
    // to 5, and 9 becomes 5. A start of -1 drops the selection at the caret. start becomes the
    // anchor and end the caret, even when end is the smaller.
    void SetSel(int start, int end) {
        const int len = Length();
        if (start == -1) {
            start = end = m_caret; // deselect
        }
        if (start < 0 || start > len) {
            start = len;
        }
        if (end < 0 || end > len) {
            end = len;
        }
        Select(start, end);
    }

    void Select(int anchor, int caret) {
        // Done before the early return, so even a selection that changes nothing ends the typing
        // run and the next character starts a new undo step.
        m_typing = false;
        if (anchor == m_anchor && caret == m_caret) {
            return;
        }
        m_anchor = anchor;
        m_caret = caret;
        Invalidate();
        PlaceCaret();
    }

    // Replaces the selection. User input honours the limit and the width of a field that does not
    // scroll (sending EN_MAXTEXT when text had to be cut); returns whether anything changed.
    bool ReplaceSelection(std::u16string insert, bool canUndo, bool typing) {
        const int selMin = SelMin();
        const int selMax = SelMax();
        // The selected text is about to go, so its length counts as free: limit 10, length 10 and
        // 3 selected leave room for 3. Text set by the program may exceed the limit, and then the
        // room is 0, not negative.
        const int room = std::max(0, m_limit - (Length() - (selMax - selMin)));
        bool cut = false;
        if (static_cast<int>(insert.size()) > room) {
            insert.resize(static_cast<size_t>(room));
            cut = true;
        }
        if (!insert.empty() && !Fits(selMin, selMax, insert)) {
            // The longest start of the text that still fits (more text never fits better).
            size_t lo = 0;
            // The full text is known not to fit, so the search starts one below it. mid is rounded
            // up, otherwise lo 0 and hi 1 would repeat for ever. With 5 characters of which 3 fit,
            // mid runs 2, 3, 4 and lo ends at 3.
            size_t hi = insert.size() - 1;
            while (lo < hi) {
                const size_t mid = (lo + hi + 1) / 2;
                if (Fits(selMin, selMax, insert.substr(0, mid))) {
                    lo = mid;
                } else {
                    hi = mid - 1;
                }
            }
            insert.resize(lo);
            cut = true;
        }
        if (cut) {
            // The beep of Win32's edit, then the notification.
            MessageBeep(0);
            NotifyParent(m_h, EN_MAXTEXT);
        }
        // Nothing to insert and nothing to remove: undo, the modified flag and the parent stay
        // untouched. With a selection the call goes on and deletes it, even if the insertion was
        // cut to nothing.
        if (insert.empty() && selMin == selMax) {
            return false;
        }
        if (canUndo) {
            // Characters typed in a row share the snapshot taken before the first one, so one Undo
            // removes the whole run.
            if (!(typing && m_typing && m_undo.valid)) {
                m_undo = UndoRecord{true, m_text, m_anchor, m_caret};
            }
        } else {
            // The older snapshot would also take back this change, which the caller declared not
            // undoable, so it is dropped.
            m_undo.valid = false;
        }
        m_text.replace(static_cast<size_t>(selMin), static_cast<size_t>(selMax - selMin), insert);
        m_anchor = m_caret = selMin + static_cast<int>(insert.size());
        m_typing = typing;
        m_modified = true;
        SyncRecord();
        // Needs the new m_text but the old m_paras, so it runs after the replacement and before
        // anything that asks for lines. Scrolling then relies on the fresh lines.
        RelayoutChange(selMin, selMax - selMin, static_cast<int>(insert.size()));
        ScrollCaretIntoView();
        Changed(true);
        return true;
    }

    bool Undo() {
        if (!m_undo.valid || ReadOnly()) {
            return false;
        }
        // Undo has one level and swaps: the present state becomes the new record, so a second Undo
        // brings back what the first took away.
        UndoRecord redo{true, m_text, m_anchor, m_caret};
        m_text = m_undo.text;
        m_anchor = m_undo.anchor;
        m_caret = m_undo.caret;
        m_undo = std::move(redo);
        m_typing = false;
        m_modified = true;
        SyncRecord();
        Relayout();
        ScrollCaretIntoView();
        Changed(true);
        return true;
    }

    bool CanUndo() const { return m_undo.valid; }
    void EmptyUndo() {
        m_undo.valid = false;
        m_typing = false;
    }

    // --- clipboard ---------------------------------------------------------------------------
    void Copy() {
        // A password field gives nothing to the clipboard. With an empty selection the clipboard
        // keeps what it has.
        if (m_password != 0 || SelMin() == SelMax()) {
            return;
        }
        const std::u16string part =
            m_text.substr(static_cast<size_t>(SelMin()), static_cast<size_t>(SelMax() - SelMin()));
        PutClipboardText(m_h, part);
    }

    void Cut() {
        // The password test is repeated here because Copy returns without a sign; relying on it
        // alone would delete text that was never copied.
        if (ReadOnly() || m_password != 0 || SelMin() == SelMax()) {
            return;
        }
        Copy();
        ReplaceSelection(std::u16string(), true, false);
    }

    void Paste() {
        if (ReadOnly()) {
            return;
        }
        std::optional<std::u16string> pasted = ClipboardText(m_h);
        if (!pasted) {
            return;
        }
        std::u16string text = std::move(*pasted);
        if (!Multi()) {
            // A single line takes the first line of what was copied.
            const size_t stop = text.find_first_of(u"\r\n");
            // "ab\r\ncd" is pasted as "ab". Text that begins with a break becomes empty, and the
            // paste then only deletes the selection.
            if (stop != std::u16string::npos) {
                text.resize(stop);
            }
        }
        ConvertEditCase(Style(), text);
        ReplaceSelection(std::move(text), true, false);
    }

    void Clear() {
        if (!ReadOnly() && SelMin() != SelMax()) {
            ReplaceSelection(std::u16string(), true, false);
        }
    }

    // --- keyboard ----------------------------------------------------------------------------
    bool KeyDown(int vk) {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        switch (vk) {
        case VK_LEFT:
        case VK_RIGHT: {
            const bool left = vk == VK_LEFT;
            int to = 0;
            // A plain arrow with a selection does not step; it drops the selection and puts the
            // caret at the edge on that side.
            if (!shift && !ctrl && SelMin() != SelMax()) {
                to = left ? SelMin() : SelMax();
            } else if (ctrl) {
                to = left ? WordLeft(m_caret) : WordRight(m_caret);
            } else {
                to = left ? PrevChar(m_caret) : NextChar(m_caret);
            }
            MoveTo(to, shift);
            return true;
        }
        case VK_UP:
        case VK_DOWN:
            if (!Multi()) {
                // With a single line Up and Down act as Left and Right, Shift and Ctrl included,
                // since the nested call reads those keys again.
                return KeyDown(vk == VK_UP ? VK_LEFT : VK_RIGHT);
            }
            MoveTo(LineMove(m_caret, vk == VK_UP ? -1 : 1), shift);
            return true;
        case VK_PRIOR:
        case VK_NEXT:
            if (Multi()) {
                // One line less than the view, so a line of the old page stays in sight: 10
                // visible lines move the caret by 9.
                const int page = std::max(1, VisibleLines() - 1);
                MoveTo(LineMove(m_caret, vk == VK_PRIOR ? -page : page), shift);
            }
            return true;
        case VK_HOME:
            MoveTo(ctrl || !Multi() ? 0 : m_lines[static_cast<size_t>(LineOf(m_caret))].start, shift);
            return true;
        case VK_END:
            if (ctrl || !Multi()) {
                MoveTo(Length(), shift);
            } else {
                const VisualLine& l = m_lines[static_cast<size_t>(LineOf(m_caret))];
                MoveTo(l.start + l.length, shift);
            }
            return true;
        case VK_DELETE:
            if (shift) {
                Cut();
            } else if (!ReadOnly()) {
                // Without a selection the next character, or with Ctrl the rest of the word and
                // the blanks after it, is selected first. At the end of the text the selection
                // stays empty and ReplaceSelection does nothing.
                if (SelMin() == SelMax()) {
                    const int to = ctrl ? WordRight(m_caret) : NextChar(m_caret);
                    m_anchor = m_caret;
                    m_caret = to;
                }
                ReplaceSelection(std::u16string(), true, false);
            }
            return true;
        case VK_INSERT:
            if (ctrl) {
                Copy();
            } else if (shift) {
                Paste();
            }
            return true;
        default:
            return false;
        }
    }

    // ClassifyEditChar decides what a character means and fills insert for the ones to be entered.
    // Only that case is passed on as typing, so backspaces and pastes each get their own undo
    // step.
    void Char(char16_t c) {
        std::u16string insert;
        switch (ClassifyEditChar(c, Style(), insert)) {
        case EditChar::SelectAll:
            Select(0, Length());
            return;
        case EditChar::Copy:
            Copy();
            return;
        case EditChar::Paste:
            Paste();
            return;
        case EditChar::Cut:
            Cut();
            return;
        case EditChar::Undo:
            Undo();
            return;
        case EditChar::Backspace:
            if (!ReadOnly()) {
                if (SelMin() == SelMax()) {
                    if (m_caret == 0) {
                        return;
                    }
                    // Moving the anchor back to the previous boundary makes a surrogate pair or
                    // "\r\n" disappear with one key press.
                    m_anchor = PrevChar(m_caret);
                }
                ReplaceSelection(std::u16string(), true, false);
            }
            return;
        case EditChar::Insert:
            if (!ReadOnly()) {
                ReplaceSelection(std::move(insert), true, true);
            }
            return;
        default:
            return;
        }
    }

    // --- mouse -------------------------------------------------------------------------------
    void MouseDown(POINT pt, bool shift) {
        // The focus is taken first because PlaceCaret, reached through MoveTo, does nothing in a
        // field without it.
        if (GetFocus() != m_h) {
            SetFocus(m_h);
        }
        const int at = IndexAt(pt);
        MoveTo(at, shift);
        m_tracking = true;
        SetCapture(m_h);
    }

    void MouseMove(POINT pt) {
        // Both are tested, so a move does not extend the selection after another window has taken
        // the capture.
        if (m_tracking && GetCapture() == m_h) {
            MoveTo(IndexAt(pt), true);
        }
    }

    void MouseUp() {
        if (m_tracking) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED while it runs; by then
            // the drag is already over.
            m_tracking = false;
            if (GetCapture() == m_h) {
                ReleaseCapture();
            }
        }
    }

    void CaptureLost() { m_tracking = false; }

    void SelectWordAt(POINT pt) {
        const int at = IndexAt(pt);
        const int len = Length();
        if (len == 0) {
            return;
        }
        // A click behind the last character counts as one on it. The selection then grows both
        // ways over characters of the same kind, blank or not: in "ab  cd" index 2 selects the
        // blanks 2 to 4.
        const int probe = std::min(at, len - 1);
        const bool blank = IsBlank(m_text[static_cast<size_t>(probe)]);
        int start = probe;
        int end = probe;
        while (start > 0 && IsBlank(m_text[static_cast<size_t>(start - 1)]) == blank) {
            --start;
        }
        while (end < len && IsBlank(m_text[static_cast<size_t>(end)]) == blank) {
            ++end;
        }
        Select(start, end);
        ScrollCaretIntoView();
    }

    // --- focus -------------------------------------------------------------------------------
    void FocusGained() {
        // Set before PlaceCaret, which checks it. CreateCaret makes a hidden caret, so ShowCaret
        // has to follow.
        m_focused = true;
        CreateCaret(m_h, nullptr, 1, m_lineHeight);
        PlaceCaret();
        ShowCaret(m_h);
        Invalidate();
        NotifyParent(m_h, EN_SETFOCUS);
    }

    void FocusLost() {
        m_focused = false;
        MouseUp();
        // The system has one caret, and the window that gained the focus may have made its own
        // already, so only a caret of this field is destroyed.
        if (CaretOwner() == m_h) {
            DestroyCaret();
        }
        Invalidate();
        NotifyParent(m_h, EN_KILLFOCUS);
    }

    // --- settings ----------------------------------------------------------------------------
    void SetFont(HFONT font, bool redraw) {
        m_font = font;
        Relayout();
        // The caret's height is fixed when it is created, so a new font needs a new caret.
        // Relayout has to come first, as it computes m_lineHeight.
        if (m_focused && CaretOwner() == m_h) {
            CreateCaret(m_h, nullptr, 1, m_lineHeight);
            PlaceCaret();
            ShowCaret(m_h);
        }
        if (redraw) {
            Invalidate();
        }
    }
    HFONT Font() const { return m_font; }

    // Zero or less lifts the limit. Text already longer is not cut; the limit only holds back
    // later insertions.
    void SetLimit(int limit) { m_limit = limit <= 0 ? kUnlimited : limit; }
    int Limit() const { return m_limit; }
    void SetModified(bool on) { m_modified = on; }
    bool Modified() const { return m_modified; }
    void SetPasswordChar(char16_t c) {
        if (Multi()) {
            return;
        }
        // Zero shows the text plainly again. The ES_PASSWORD bit follows the character, and the
        // layout is rebuilt because it contains the masked text.
        m_password = c;
        SetStyleBits(m_h, ES_PASSWORD, c != 0);
        Relayout();
        Invalidate();
    }
    char16_t PasswordChar() const { return m_password; }

    void SetMargins(WPARAM which, LPARAM values) {
        // Tested first because this value has both margin bits set and would otherwise be taken
        // for two explicit widths. Half an average character is used: a width of 7 gives margins
        // of 3.
        if (which == EC_USEFONTINFO) {
            m_marginLeft = m_marginRight = std::max(1, m_avgCharWidth / 2);
        } else {
            if ((which & EC_LEFTMARGIN) != 0) {
                // The left margin comes in the low word and the right one in the high word, each
                // read as signed.
                m_marginLeft = static_cast<short>(LOWORD(values));
            }
            if ((which & EC_RIGHTMARGIN) != 0) {
                m_marginRight = static_cast<short>(HIWORD(values));
            }
        }
        Relayout();
        Invalidate();
    }
    LRESULT Margins() const { return MAKELONG(m_marginLeft, m_marginRight); }

    // --- lines -------------------------------------------------------------------------------
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    // Finds the paragraph, then asks its layout for the row. An index inside a line break lies
    // beyond the laid-out text, for which Qt has no line, so the paragraph's last row is taken.
    int LineOf(int index) const {
        index = std::clamp(index, 0, Length());
        const int p = ParaOf(index);
        const Paragraph& para = m_paras[static_cast<size_t>(p)];
        int local = 0;
        if (para.layout && para.layout->lineCount() > 0) {
            const QTextLine tl = para.layout->lineForTextPosition(index - para.start);
            local = tl.isValid() ? tl.lineNumber() : para.layout->lineCount() - 1;
        }
        return para.firstLine + local;
    }
    const VisualLine& Line(int i) const { return m_lines[static_cast<size_t>(i)]; }
    // A field with one line answers with the index of the first visible character instead of a
    // line number.
    int FirstVisibleLine() const { return Multi() ? m_firstLine : IndexAt(POINT{m_marginLeft, 0}); }

    // Client coordinates of the top of the caret before character index; nullopt-like {-1,-1}
    // never happens for indexes within the text.
    POINT PosOf(int index) const {
        index = std::clamp(index, 0, Length());
        const int line = LineOf(index);
        const VisualLine& vl = m_lines[static_cast<size_t>(line)];
        const Paragraph& para = m_paras[static_cast<size_t>(vl.para)];
        qreal x = 0;
        if (para.layout && para.layout->lineCount() > 0) {
            x = para.layout->lineAt(vl.indexInPara).cursorToX(index - para.start);
        }
        return POINT{static_cast<LONG>(OriginX() + x), (line - m_firstLine) * m_lineHeight + kTop};
    }

    int IndexAt(POINT pt) const {
        int line = m_firstLine + (pt.y - kTop) / std::max(1, m_lineHeight);
        // Integer division rounds towards zero, so y = 0 would still give the first visible line.
        // Points above the text mean the line before it, which lets a drag over the upper edge
        // scroll upwards.
        if (pt.y < kTop) {
            line = m_firstLine - 1;
        }
        line = std::clamp(line, 0, LineCount() - 1);
        const VisualLine& vl = m_lines[static_cast<size_t>(line)];
        const Paragraph& para = m_paras[static_cast<size_t>(vl.para)];
        if (!para.layout || para.layout->lineCount() == 0) {
            return vl.start;
        }
        const QTextLine tl = para.layout->lineAt(vl.indexInPara);
        int local = tl.xToCursor(pt.x - OriginX());
        // Keeps the result on this row, whichever way Qt resolves an x far left or right of it.
        local = std::clamp(local, vl.start - para.start, vl.start - para.start + vl.length);
        // A wrapped line ends before its last blank: the caret stays on this line.
        if (local == vl.start - para.start + vl.length && vl.indexInPara + 1 < para.layout->lineCount() &&
            local > vl.start - para.start) {
            --local;
        }
        return para.start + local;
    }

    // --- scrolling ---------------------------------------------------------------------------
    void ScrollCaretIntoView() {
        const RECT fmt = FormatRect();
        const int width = fmt.right - fmt.left;
        if (Multi()) {
            const int line = LineOf(m_caret);
            const int visible = VisibleLines();
            if (line < m_firstLine) {
                m_firstLine = line;
            } else if (line >= m_firstLine + visible) {
                m_firstLine = line - visible + 1;
            }
        }
        if (!Wraps()) {
            const int x = static_cast<int>(CaretX(m_caret));
            // x is measured in the unscrolled layout, as m_xOffset is. The view jumps by an extra
            // quarter of its width so that typing at the edge does not scroll with every
            // character: width 100, offset 0 and x 100 give offset 26.
            if (x < m_xOffset) {
                m_xOffset = std::max(0, x - width / 4);
            } else if (x >= m_xOffset + width) {
                m_xOffset = x - width + 1 + width / 4;
            }
        }
        PlaceCaret();
        UpdateScrollBars();
        Invalidate();
    }

    // Scrolls by lines (and pixels horizontally); returns the lines scrolled.
    int ScrollLines(int lines, int pixels) {
        const int before = m_firstLine;
        if (Multi()) {
            // The last line may scroll up to the top of the view, but not beyond, so the result
            // can be smaller than the lines asked for.
            m_firstLine = std::clamp(m_firstLine + lines, 0, std::max(0, LineCount() - 1));
        }
        if (pixels != 0 && !Wraps()) {
            m_xOffset = std::clamp(m_xOffset + pixels, 0, std::max(0, m_maxWidth));
        }
        PlaceCaret();
        UpdateScrollBars();
        Invalidate();
        return m_firstLine - before;
    }

    void LineScroll(int chars, int lines) { ScrollLines(lines, chars * m_avgCharWidth); }

    // Turns a scroll bar code into a distance in lines; ScrollLines does the clamping, so the
    // cases here may overshoot. Codes without a movement of their own return before the parent is
    // told.
    void VScroll(int code, int thumb) {
        const int page = std::max(1, VisibleLines());
        int delta = 0;
        switch (code) {
        case SB_LINEUP:
            delta = -1;
            break;
        case SB_LINEDOWN:
            delta = 1;
            break;
        case SB_PAGEUP:
            delta = -page;
            break;
        case SB_PAGEDOWN:
            delta = page;
            break;
        case SB_TOP:
            delta = -m_firstLine;
            break;
        case SB_BOTTOM:
            delta = LineCount() - page - m_firstLine;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            delta = thumb - m_firstLine;
            break;
        default:
            return;
        }
        NotifyParent(m_h, EN_VSCROLL);
        ScrollLines(delta, 0);
    }

    // The horizontal counterpart of VScroll, counted in pixels: a line step is one average
    // character and a page is the width between the margins.
    void HScroll(int code, int thumb) {
        const RECT fmt = FormatRect();
        const int page = std::max(1, static_cast<int>(fmt.right - fmt.left));
        int delta = 0;
        switch (code) {
        case SB_LINELEFT:
            delta = -m_avgCharWidth;
            break;
        case SB_LINERIGHT:
            delta = m_avgCharWidth;
            break;
        case SB_PAGELEFT:
            delta = -page;
            break;
        case SB_PAGERIGHT:
            delta = page;
            break;
        case SB_LEFT:
            delta = -m_xOffset;
            break;
        case SB_RIGHT:
            delta = m_maxWidth - m_xOffset;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            delta = thumb - m_xOffset;
            break;
        default:
            return;
        }
        NotifyParent(m_h, EN_HSCROLL);
        ScrollLines(0, delta);
    }

    RECT FormatRect() const {
        RECT rc{};
        GetClientRect(m_h, &rc);
        rc.left += m_marginLeft;
        // Margins wider than the window give an empty area, never one with a negative width.
        rc.right = std::max(rc.left, rc.right - m_marginRight);
        return rc;
    }

    void Resized() {
        // A new width can wrap the text differently, so the line numbers must be rebuilt before
        // the caret's line is looked up.
        Relayout();
        ScrollCaretIntoView();
    }

    void StyleChanged() {
        Relayout();
        ScrollCaretIntoView();
    }

    // --- painting ----------------------------------------------------------------------------
    void Paint(HDC dc) const {
        RECT rc{};
        GetClientRect(m_h, &rc);
        const bool enabled = IsWindowEnabled(m_h) != FALSE;
        // A read-only or disabled field asks the parent for the colours of a static text, as
        // Windows does.
        const UINT colorMsg = ReadOnly() || !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
        // The parent may change colours and more in this DC while it is asked, and RestoreDC takes
        // that back at the end.
        const int saved = SaveDC(dc);
        HBRUSH brush = ControlColors(m_h, colorMsg, dc);
        FillRect(dc, &rc, brush);
        // A disabled field is grey whatever text colour the parent has set.
        const COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
        const bool showSel = SelMin() != SelMax() && (m_focused || (Style() & ES_NOHIDESEL) != 0);
        const RECT fmt = FormatRect();
        gdi::PaintWithQt(dc, [&](QPainter& p) {
            // Text scrolled sideways would otherwise run over the margins.
            p.setClipRect(QRect(fmt.left, rc.top, fmt.right - fmt.left, rc.bottom - rc.top),
                          Qt::IntersectClip);
            p.setPen(QColor(GetRValue(textColor), GetGValue(textColor), GetBValue(textColor)));
            const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
            const COLORREF hlText = GetSysColor(COLOR_HIGHLIGHTTEXT);
            QTextCharFormat selFormat;
            selFormat.setBackground(QColor(GetRValue(hl), GetGValue(hl), GetBValue(hl)));
            selFormat.setForeground(QColor(GetRValue(hlText), GetGValue(hlText), GetBValue(hlText)));
            const int lastVisible = m_firstLine + VisibleLines();
            for (const Paragraph& para : m_paras) {
                if (!para.layout || para.layout->lineCount() == 0) {
                    continue;
                }
                const int lines = para.layout->lineCount();
                // VisibleLines counts whole rows only, so a paragraph that starts just after them
                // is still drawn: part of it may show at the lower edge.
                if (para.firstLine + lines <= m_firstLine || para.firstLine > lastVisible) {
                    continue;
                }
                QList<QTextLayout::FormatRange> sel;
                if (showSel) {
                    // Cuts the selection to this paragraph and counts it from the paragraph's
                    // start. For 1 to 5 in "ab\r\ncd" the first gets start 1, length 1 and the
                    // second start 0, length 1; the break itself shows no highlight.
                    const int from = std::max(SelMin(), para.start);
                    const int to = std::min(SelMax(), para.start + para.length);
                    if (to > from) {
                        QTextLayout::FormatRange fr;
                        fr.start = from - para.start;
                        fr.length = to - from;
                        fr.format = selFormat;
                        sel.append(fr);
                    }
                }
                // The layout is drawn as a whole from its first row, which may lie above the
                // window when the paragraph is scrolled half out.
                const QPointF at(OriginX(), kTop + (para.firstLine - m_firstLine) * m_lineHeight);
                para.layout->draw(&p, at, sel);
            }
        });
        RestoreDC(dc, saved);
    }

    void PaintWindow() {
        // Decided once, because HideCaret calls add up and each needs its ShowCaret.
        const bool hide = CaretOwner() == m_h;
        if (hide) {
            HideCaret(m_h);
        }
        PAINTSTRUCT ps{};
        if (HDC dc = BeginPaint(m_h, &ps)) {
            Paint(dc);
        }
        EndPaint(m_h, &ps);
        if (hide) {
            ShowCaret(m_h);
        }
    }

    LRESULT DlgCode(const MSG* msg) const { return EditDlgCode(Style(), msg); }

private:
    // Snapshot of the whole text with the selection that belonged to it.
    struct UndoRecord {
        bool valid = false;
        std::u16string text;
        int anchor = 0;
        int caret = 0;
    };

    // Blank pixels above the first row. Drawing, hit testing, caret placement and the count of
    // visible rows all use it and have to agree.
    static constexpr int kTop = 1;

    // Lines wrap only in a field of many lines with neither horizontal scroll style, so a wrapping
    // field never needs m_xOffset.
    bool Wraps() const {
        const DWORD st = Style();
        return (st & ES_MULTILINE) != 0 && (st & (ES_AUTOHSCROLL | WS_HSCROLL)) == 0;
    }

    int VisibleLines() const {
        RECT rc{};
        GetClientRect(m_h, &rc);
        // Whole rows only: a height of 131 and rows of 13 give 130 / 13 = 10. At least 1 is
        // answered, so paging works in a window that is too low.
        return std::max(1, static_cast<int>(rc.bottom - rc.top - kTop) / std::max(1, m_lineHeight));
    }

    // Client x at which the layout's x = 0 lies: margin 1 and offset 26 give -25.
    int OriginX() const { return m_marginLeft - m_xOffset; }

    // Distance from the start of the layout, without margin and scrolling; add OriginX for a
    // client coordinate.
    qreal CaretX(int index) const {
        const int line = LineOf(index);
        const VisualLine& vl = m_lines[static_cast<size_t>(line)];
        const Paragraph& para = m_paras[static_cast<size_t>(vl.para)];
        if (!para.layout || para.layout->lineCount() == 0) {
            return 0;
        }
        return para.layout->lineAt(vl.indexInPara).cursorToX(index - para.start);
    }

    // Finds the first paragraph that starts after index and takes the one before, which needs
    // m_paras sorted by start. In "ab\r\ncd" index 3, inside the break, gives paragraph 0 and
    // index 4 gives 1.
    int ParaOf(int index) const {
        auto it = std::upper_bound(m_paras.begin(), m_paras.end(), index,
                                   [](int i, const Paragraph& p) { return i < p.start; });
        return std::max(0, static_cast<int>(it - m_paras.begin()) - 1);
    }

    // The character boundaries (a surrogate pair is one character).
    int PrevChar(int i) const {
        if (i <= 0) {
            return 0;
        }
        --i;
        if (i > 0 && QChar::isLowSurrogate(m_text[static_cast<size_t>(i)]) &&
            QChar::isHighSurrogate(m_text[static_cast<size_t>(i - 1)])) {
            --i;
        }
        // A "\r\n" is passed in one step, so the caret never stops inside it: in "a\r\nb" index 3
        // leads to 1.
        if (i > 0 && m_text[static_cast<size_t>(i)] == u'\n' && m_text[static_cast<size_t>(i - 1)] == u'\r') {
            --i;
        }
        return i;
    }

    // Mirror of PrevChar: it passes a surrogate pair or "\r\n" as one, so in "a\r\nb" index 1
    // leads to 3.
    int NextChar(int i) const {
        const int len = Length();
        if (i >= len) {
            return len;
        }
        if (i + 1 < len &&
            ((QChar::isHighSurrogate(m_text[static_cast<size_t>(i)]) &&
              QChar::isLowSurrogate(m_text[static_cast<size_t>(i + 1)])) ||
             (m_text[static_cast<size_t>(i)] == u'\r' && m_text[static_cast<size_t>(i + 1)] == u'\n'))) {
            return i + 2;
        }
        return i + 1;
    }

    // Ctrl+Left: the start of this word or the one before; Ctrl+Right: the start of the next word.
    int WordLeft(int i) const {
        // Blanks are skipped before the word: in "ab cd" index 4 leads to 3, and 3 leads to 0.
        while (i > 0 && IsBlank(m_text[static_cast<size_t>(i - 1)])) {
            --i;
        }
        while (i > 0 && !IsBlank(m_text[static_cast<size_t>(i - 1)])) {
            --i;
        }
        return i;
    }

    int WordRight(int i) const {
        const int len = Length();
        // The rest of the word goes first, then the blanks: in "ab cd" index 0 leads to 3.
        while (i < len && !IsBlank(m_text[static_cast<size_t>(i)])) {
            ++i;
        }
        while (i < len && IsBlank(m_text[static_cast<size_t>(i)])) {
            ++i;
        }
        return i;
    }

    // Keeps the caret's x and hits the middle of the target row. x is taken from the present index
    // each time, so passing through a short line leaves the caret at that line's narrower
    // position.
    int LineMove(int index, int lines) {
        const int line = std::clamp(LineOf(index) + lines, 0, LineCount() - 1);
        const int x = static_cast<int>(CaretX(index)) + OriginX();
        POINT pt{x, (line - m_firstLine) * m_lineHeight + kTop + m_lineHeight / 2};
        // IndexAt clamps to the lines that exist, so a target above the first visible line works.
        if (line < m_firstLine) {
            const int saved = m_firstLine;
            // For a point above the text IndexAt answers the row just before the first visible
            // one, which is wrong for a longer jump. The target is made the first row for the
            // lookup only; the caller does the real scrolling.
            m_firstLine = line;
            pt.y = kTop + m_lineHeight / 2;
            const int r = IndexAt(pt);
            m_firstLine = saved;
            return r;
        }
        return IndexAt(pt);
    }

    void MoveTo(int to, bool extend) {
        Select(extend ? m_anchor : to, to);
        ScrollCaretIntoView();
    }

    // A field that does not scroll takes only the text that it can show.
    bool Fits(int selMin, int selMax, const std::u16string& insert) const {
        const DWORD st = Style();
        const bool multi = (st & ES_MULTILINE) != 0;
        if (!multi && (st & ES_AUTOHSCROLL) != 0) {
            return true;
        }
        if (multi && (st & (ES_AUTOVSCROLL | WS_VSCROLL)) != 0) {
            return true;
        }
        std::u16string next = m_text;
        next.replace(static_cast<size_t>(selMin), static_cast<size_t>(selMax - selMin), insert);
        const RECT fmt = FormatRect();
        if (!multi) {
            const QFont font = gdi::QtFont(ControlFont(m_font));
            // A password field is measured by the characters it shows, since those take up the
            // width.
            const std::u16string shown = m_password != 0 ? std::u16string(next.size(), m_password) : next;
            QFontMetrics fm(font);
            return fm.horizontalAdvance(QString::fromUtf16(
                       shown.data(), static_cast<qsizetype>(shown.size()))) <= fmt.right - fmt.left;
        }
        // A throwaway control on the same window lays out the candidate text with the same font
        // and margins. Relayout neither notifies nor draws, so the window does not notice. It
        // costs a full layout per call, and ReplaceSelection may call it several times while
        // searching.
        EditControl probe(m_h);
        probe.m_text = std::move(next);
        probe.m_font = m_font;
        probe.m_marginLeft = m_marginLeft;
        probe.m_marginRight = m_marginRight;
        probe.Relayout();
        return probe.LineCount() <= VisibleLines();
    }

    // The font, line height and text options every paragraph is laid out with.
    void PrepareLayout() {
        // Run by Relayout only. RelayoutChange reuses these values, so a change of font, margins,
        // size or style has to go through Relayout.
        m_qfont = gdi::QtFont(ControlFont(m_font));
        const QFontMetrics fm(m_qfont);
        m_lineHeight = std::max(1, fm.height());
        m_avgCharWidth = std::max(1, fm.averageCharWidth());
        const RECT fmt = FormatRect();
        m_layoutWidth = std::max<LONG>(1, fmt.right - fmt.left);
        const DWORD st = Style();
        m_option = QTextOption();
        m_option.setWrapMode(Wraps() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        // A tab stop every 8 average characters: a width of 6 gives 48 pixels.
        m_option.setTabStopDistance(8.0 * m_avgCharWidth);
        m_option.setAlignment((st & ES_RIGHT) != 0    ? Qt::AlignRight
                              : (st & ES_CENTER) != 0 ? Qt::AlignHCenter
                                                      : Qt::AlignLeft);
    }

    // The mask has one character per UTF-16 unit, so indexes into it and into m_text are
    // interchangeable.
    std::u16string Shown() const {
        return m_password != 0 ? std::u16string(m_text.size(), m_password) : m_text;
    }

    // The paragraphs of shown[from, to); the last one ends with lastBreak line-break characters.
    std::vector<Paragraph> Split(const std::u16string& shown, size_t from, size_t to, int lastBreak) const {
        std::vector<Paragraph> out;
        const bool multi = Multi();
        // The loop yields at least one paragraph, also for empty text, so m_lines is never empty
        // after a layout and LineOf can rely on it. Text ending in a break gets an empty last
        // paragraph: "ab\n" gives lengths 2 and 0. A single-line field is not split at all.
        size_t start = from;
        for (;;) {
            size_t end = multi ? shown.find(u'\n', start) : std::u16string::npos;
            // A break at or after to belongs to text outside the requested part.
            if (end != std::u16string::npos && end >= to) {
                end = std::u16string::npos;
            }
            Paragraph para;
            para.start = static_cast<int>(start);
            if (end == std::u16string::npos) {
                para.length = static_cast<int>(to - start);
                para.breakLen = lastBreak;
            } else {
                const bool crlf = end > start && shown[end - 1] == u'\r';
                para.length = static_cast<int>(end - start) - (crlf ? 1 : 0);
                para.breakLen = crlf ? 2 : 1;
            }
            LayOut(para, shown);
            out.push_back(std::move(para));
            if (end == std::u16string::npos) {
                return out;
            }
            start = end + 1;
        }
    }

    void LayOut(Paragraph& para, const std::u16string& shown) const {
        para.layout = std::make_unique<QTextLayout>(
            QString::fromUtf16(shown.data() + para.start, static_cast<qsizetype>(para.length)), m_qfont);
        para.layout->setTextOption(m_option);
        para.layout->setCacheEnabled(true);
        para.layout->beginLayout();
        para.spans.clear();
        para.width = 0;
        for (int index = 0;; ++index) {
            QTextLine line = para.layout->createLine();
            if (!line.isValid()) {
                break;
            }
            line.setLineWidth(m_layoutWidth);
            // Rows are spaced by m_lineHeight and not by Qt's own line heights, because PosOf and
            // IndexAt compute with that fixed height.
            line.setPosition(QPointF(0, static_cast<qreal>(index) * m_lineHeight));
            para.spans.emplace_back(line.textStart(), line.textLength());
            para.width = std::max(para.width, static_cast<int>(line.naturalTextWidth() + 0.5));
        }
        para.layout->endLayout();
        // An empty paragraph still takes up a row.
        if (para.spans.empty()) {
            para.spans.emplace_back(0, 0);
        }
    }

    // Numbers the visual lines of all paragraphs again (no layout work).
    void RebuildLines() {
        // Has to run after any change to m_paras, because inserted rows move the numbers of all
        // that follow. The scroll position is clamped too, since the text may now have fewer lines
        // than were scrolled past.
        m_lines.clear();
        m_maxWidth = 0;
        for (size_t p = 0; p < m_paras.size(); ++p) {
            Paragraph& para = m_paras[p];
            para.firstLine = static_cast<int>(m_lines.size());
            for (size_t i = 0; i < para.spans.size(); ++i) {
                m_lines.push_back(VisualLine{static_cast<int>(p), static_cast<int>(i),
                                             para.start + para.spans[i].first, para.spans[i].second});
            }
            m_maxWidth = std::max(m_maxWidth, para.width);
        }
        m_firstLine = std::clamp(m_firstLine, 0, std::max(0, LineCount() - 1));
    }

    // Full layout: reads font, width and style afresh and splits the whole text. m_firstLine
    // survives as far as the new line count allows.
    void Relayout() {
        PrepareLayout();
        const std::u16string shown = Shown();
        m_paras = Split(shown, 0, shown.size(), 0);
        RebuildLines();
    }

    // After m_text[at, at + removed) was replaced by inserted characters: lays out again only the
    // paragraphs the change touched, with one more on each side for line breaks cut or joined.
    void RelayoutChange(int at, int removed, int inserted) {
        // Split below is given m_text itself, which would show a password, so masked fields take
        // the full route.
        if (m_paras.empty() || m_password != 0) {
            Relayout();
            return;
        }
        // m_paras still describes the old text here, so both lookups use old indexes. The extra
        // neighbour catches a "\r" and "\n" that the change joined or parted.
        const int first = std::max(0, ParaOf(at) - 1);
        const int last = std::min(static_cast<int>(m_paras.size()) - 1, ParaOf(at + removed) + 1);
        const int delta = inserted - removed;
        const Paragraph& lastPara = m_paras[static_cast<size_t>(last)];
        const size_t from = static_cast<size_t>(m_paras[static_cast<size_t>(first)].start);
        // The end of the touched part in the new text. With "aa\nbb\ncc\ndd\nee" and one character
        // inserted at 7, paragraphs 1 to 3 are redone: from is 3 and to is 9 + 2 + 1 = 12.
        const size_t to = static_cast<size_t>(lastPara.start + lastPara.length + delta);
        // lastPara refers into m_paras, so it must be used up before the erase below.
        std::vector<Paragraph> fresh = Split(m_text, from, to, lastPara.breakLen);
        for (size_t p = static_cast<size_t>(last) + 1; p < m_paras.size(); ++p) {
            // Later paragraphs keep their layouts, which count from their own start; in the
            // example above the last one moves from 12 to 13.
            m_paras[p].start += delta;
        }
        m_paras.erase(m_paras.begin() + first, m_paras.begin() + last + 1);
        m_paras.insert(m_paras.begin() + first, std::make_move_iterator(fresh.begin()),
                       std::make_move_iterator(fresh.end()));
        RebuildLines();
    }

    void PlaceCaret() {
        // The caret belongs to whichever window created it last, so its position is set only while
        // it is this field's own.
        if (m_focused && CaretOwner() == m_h) {
            const POINT pt = PosOf(m_caret);
            SetCaretPos(pt.x, pt.y);
        }
    }

    void UpdateScrollBars() {
        const DWORD st = Style();
        if ((st & WS_VSCROLL) != 0 && Multi()) {
            SCROLLINFO si{sizeof si,
                          SIF_ALL | SIF_DISABLENOSCROLL,
                          0,
                          LineCount() - 1,
                          static_cast<UINT>(VisibleLines()),
                          m_firstLine,
                          0};
            SetScrollInfo(m_h, SB_VERT, &si, TRUE);
        }
        if ((st & WS_HSCROLL) != 0) {
            const RECT fmt = FormatRect();
            SCROLLINFO si{sizeof si,
                          SIF_ALL | SIF_DISABLENOSCROLL,
                          0,
                          m_maxWidth,
                          static_cast<UINT>(std::max<LONG>(1, fmt.right - fmt.left)),
                          m_xOffset,
                          0};
            SetScrollInfo(m_h, SB_HORZ, &si, TRUE);
        }
    }

    // Asks for no erasing, since Paint fills the background itself.
    void Invalidate() const { InvalidateRect(m_h, nullptr, FALSE); }

    // The window record keeps the text too, for the layer's own look-ups.
    void SyncRecord() { DefWindowProc(m_h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m_text.c_str())); }

    void Changed(bool sendChange) {
        Invalidate();
        // A handler of EN_UPDATE may destroy the window, so the handle is kept apart and checked
        // before EN_CHANGE goes out.
        const HWND h = m_h;
        NotifyParent(h, EN_UPDATE);
        if (sendChange && IsWindow(h)) {
            NotifyParent(h, EN_CHANGE);
        }
    }

    HWND m_h;
    std::u16string m_text;
    // The end of the selection that stays put; m_caret is the one that moves and may lie on either
    // side. Both stay within 0 and Length().
    int m_anchor = 0;
    int m_caret = 0;
    int m_limit = kDefaultEditLimit;
    bool m_modified = false;
    bool m_focused = false;
    bool m_tracking = false;
    // True while the last change was a typed character, which lets the next one join its undo
    // step.
    bool m_typing = false;
    char16_t m_password = 0;
    // Borrowed from whoever set it and never deleted here. Null means the layer's dialog font.
    HFONT m_font = nullptr;
    int m_marginLeft = 1;
    int m_marginRight = 1;
    // Pixels scrolled off at the left.
    int m_xOffset = 0;
    // Index into m_lines of the row at the top.
    int m_firstLine = 0;
    int m_lineHeight = 13;
    int m_avgCharWidth = 6;
    int m_maxWidth = 0;
    QFont m_qfont;
    QTextOption m_option;
    qreal m_layoutWidth = 1;
    UndoRecord m_undo;
    // Sorted by start and covering the whole text; m_lines is the flat list of their rows.
    std::vector<Paragraph> m_paras;
    std::vector<VisualLine> m_lines;
};

// StateTable creates its records without arguments while EditControl needs its window, so the slot
// is created empty and filled right after.
struct EditSlot {
    std::unique_ptr<EditControl> edit;
};

StateTable<EditSlot>& States() {
    static StateTable<EditSlot> t;
    return t;
}

LRESULT GetLine(const EditControl& e, int line, LPARAM lParam) {
    auto* buf = reinterpret_cast<char16_t*>(lParam);
    if (buf == nullptr) {
        return 0;
    }
    // The caller puts the buffer's capacity in characters into its first WORD. It has to be read
    // before the copy overwrites it.
    const int size = *reinterpret_cast<const WORD*>(buf);
    if (!e.Multi()) {
        line = 0;
    }
    if (line < 0 || line >= e.LineCount()) {
        return 0;
    }
    const auto& l = e.Line(line);
    const int n = std::min(size, l.length);
    // Neither the line break nor a terminating null is written; the caller gets the length as the
    // result.
    std::memcpy(buf, e.Text().data() + l.start, static_cast<size_t>(n) * sizeof(char16_t));
    return n;
}

LRESULT LineLength(const EditControl& e, WPARAM wParam) {
    const int index = static_cast<int>(wParam);
    if (index == -1) {
        // The characters outside the selection on the lines it touches.
        if (e.SelMin() == e.SelMax()) {
            return e.Line(e.LineOf(e.Caret())).length;
        }
        const auto& first = e.Line(e.LineOf(e.SelMin()));
        const auto& last = e.Line(e.LineOf(e.SelMax()));
        // On a line of 10 characters with 3 to 6 selected this is 3 + 4 = 7. SelMax may lie inside
        // a line break and so beyond the line's end, which the max turns into 0.
        return (e.SelMin() - first.start) + std::max(0, last.start + last.length - e.SelMax());
    }
    if (index < 0 || index > e.Length()) {
        return 0;
    }
    return e.Line(e.LineOf(index)).length;
}

} // namespace

LRESULT CALLBACK EditWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // This copy keeps the control alive to the end of the call, even if a notification destroys
    // the window and erases its table entry.
    auto slot = States().Get(h);
    if (!slot) {
        if (msg != WM_NCCREATE) {
            return DefWindowProc(h, msg, wParam, lParam);
        }
        slot = States().Create(h);
        // Only the empty control is made here. Text and password style are taken over at
        // WM_CREATE.
        slot->edit = std::make_unique<EditControl>(h);
        return DefWindowProc(h, msg, wParam, lParam);
    }
    EditControl& e = *slot->edit;
    switch (msg) {
    case WM_CREATE:
        e.Create(reinterpret_cast<const CREATESTRUCT*>(lParam));
        return 0;
    case WM_NCDESTROY:
        // The caret is destroyed before the record goes, as it would otherwise outlive its window.
        if (CaretOwner() == h) {
            DestroyCaret();
        }
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_GETDLGCODE:
        return e.DlgCode(reinterpret_cast<const MSG*>(lParam));
    case WM_SETTEXT:
        e.SetText(reinterpret_cast<const char16_t*>(lParam));
        return TRUE;
    case WM_SIZE:
        e.Resized();
        return 0;
    case WM_STYLECHANGED:
        e.StyleChanged();
        return 0;
    case WM_MOUSEWHEEL:
        if (e.Multi()) {
            // Counts whole notches, so a smaller turn gives 0 and is swallowed. Turning away from
            // the user is positive and scrolls up: a delta of 240 makes 2 notches and -6 lines.
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            if (notches != 0) {
                NotifyParent(h, EN_VSCROLL);
                e.ScrollLines(-3 * notches, 0);
            }
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case EM_SETSEL:
        e.SetSel(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
        return 0;
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        // Has no read-only test, unlike the keyboard and clipboard routes, so a program can change
        // a field the user cannot. wParam says whether the change can be undone.
        e.ReplaceSelection(text != nullptr ? std::u16string(text) : std::u16string(), wParam != 0, false);
        return 0;
    }
    case EM_LIMITTEXT:
        e.SetLimit(static_cast<int>(std::min<WPARAM>(wParam, static_cast<WPARAM>(kUnlimited))));
        return 0;
    case EM_SETPASSWORDCHAR:
        e.SetPasswordChar(static_cast<char16_t>(wParam));
        return 0;
    case EM_GETPASSWORDCHAR:
        return e.PasswordChar();
    case EM_GETLINECOUNT:
        return e.Multi() ? e.LineCount() : 1;
    case EM_LINEINDEX: {
        int line = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (line == -1) {
            line = e.LineOf(e.Caret());
        }
        if (!e.Multi()) {
            return line == 0 ? 0 : -1;
        }
        return line >= 0 && line < e.LineCount() ? e.Line(line).start : -1;
    }
    case EM_LINELENGTH:
        return LineLength(e, wParam);
    case EM_GETLINE:
        return GetLine(e, static_cast<int>(wParam), lParam);
    case EM_LINEFROMCHAR: {
        int index = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (index == -1) {
            index = e.SelMin() != e.SelMax() ? e.SelMin() : e.Caret();
        }
        return e.Multi() ? e.LineOf(index) : 0;
    }
    case EM_POSFROMCHAR: {
        const int index = static_cast<int>(wParam);
        // The position behind the last character counts as out of range here, although PosOf could
        // answer it for the caret.
        if (index < 0 || index >= e.Length()) {
            return -1;
        }
        const POINT pt = e.PosOf(index);
        // Passed through short so that negative coordinates of characters scrolled out of view
        // survive in the 16-bit halves.
        return MAKELRESULT(static_cast<WORD>(static_cast<short>(pt.x)),
                           static_cast<WORD>(static_cast<short>(pt.y)));
    }
    case EM_CHARFROMPOS: {
        const POINT pt = PointOfLParam(lParam);
        const int index = e.IndexAt(pt);
        // The index goes in the low word and the line in the high word, each cut to 16 bits.
        return MAKELRESULT(static_cast<WORD>(index), static_cast<WORD>(e.Multi() ? e.LineOf(index) : 0));
    }
    default:
        // An empty result means the shared handler did not take the message, which then gets the
        // default treatment.
        if (const std::optional<LRESULT> r = CommonEditMessage(e, h, msg, wParam, lParam)) {
            return *r;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace platform::controls
