/*
 * Holds an edit control's text in the shape of a mask: literals stay fixed and only input places
 * change. Typing, erasing and pasting share one path: Current reads the shown text into a string
 * with one character per input place (0 for empty), the operation changes that string, and Commit
 * renders it through the mask and writes the difference. The typed characters are read from the
 * control each time. EditProc reaches the edit's own procedure past the handlers here, which keeps
 * them from calling themselves. Without a mask, messages go to the edit unchanged.
 */
#include "platform/kits/maskededit/COXMaskedEdit.h"

#include <QChar>

#include <algorithm>

#include "platform/win/controls/EditSupport.h"

namespace {

// ASCII digits only; QChar's own digit test would also take those of other scripts.
bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The mask characters that open an input place. A new kind also needs a case in Fits, or no
// character would go in, and one in Optional if it may stay empty.
bool IsInputKind(char16_t c) {
    switch (c) {
    case u'#':
    case u'9':
    case u'A':
    case u'a':
    case u'L':
    case u'l':
    case u'?':
    case u'&':
        return true;
    default:
        return false;
    }
}

} // namespace

IMPLEMENT_DYNAMIC(COXMaskedEdit, CEdit)

BEGIN_MESSAGE_MAP(COXMaskedEdit, CEdit)
ON_WM_CREATE()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_IME_CHAR, &COXMaskedEdit::OnImeChar)
ON_WM_KILLFOCUS()
ON_MESSAGE(WM_CUT, &COXMaskedEdit::OnCut)
ON_MESSAGE(WM_PASTE, &COXMaskedEdit::OnPaste)
ON_MESSAGE(WM_CLEAR, &COXMaskedEdit::OnClear)
ON_MESSAGE(EM_REPLACESEL, &COXMaskedEdit::OnReplaceSel)
ON_MESSAGE(WM_SETTEXT, &COXMaskedEdit::OnSetText)
ON_MESSAGE(WM_GETTEXT, &COXMaskedEdit::OnGetText)
ON_MESSAGE(WM_GETTEXTLENGTH, &COXMaskedEdit::OnGetTextLength)
END_MESSAGE_MAP()

COXMaskedEdit::COXMaskedEdit(LPCTSTR lpszMask) {
    SetMask(lpszMask);
}

COXMaskedEdit::~COXMaskedEdit() = default;

BOOL COXMaskedEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CEdit::Create(dwStyle, rect, pParentWnd, nID);
}

// --- the mask ----------------------------------------------------------------------------------

void COXMaskedEdit::SetMask(LPCTSTR lpszMask) {
    // The constructor gets here before there is a window; then only the mask is parsed.
    const bool live = m_hWnd != nullptr && ::IsWindow(m_hWnd);
    const bool wasMasked = Masked();
    // Read before the mask changes, because ReadText judges the text by the old positions.
    const std::u16string text = live ? ReadText() : std::u16string();

    m_mask = lpszMask != nullptr ? lpszMask : u"";
    m_positions.clear();
    m_inputs.clear();
    const std::u16string& mask = m_mask.Str();
    for (size_t i = 0; i < mask.size(); ++i) {
        Position p;
        // A backslash turns the next character into a literal; one at the very end stands for
        // itself. The mask \#9 gives the literal # at index 0 and an input place at 1.
        if (mask[i] == u'\\' && i + 1 < mask.size()) {
            p.literal = mask[++i];
        } else if (IsInputKind(mask[i])) {
            p.kind = mask[i];
            // Indexes are added in rising order, which the binary searches in NextInput, PrevInput
            // and PositionOf depend on.
            m_inputs.push_back(static_cast<int>(m_positions.size()));
        } else {
            p.literal = mask[i];
        }
        m_positions.push_back(p);
    }

    if (!live) {
        return;
    }
    // The old text is poured into the new mask, dropping what does not fit. When the mask is taken
    // away, the text stays as plain text, and a field without input becomes empty instead of
    // keeping its prompts.
    if (Masked()) {
        ShowAll(FillText(text));
    } else if (wasMasked) {
        EditProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

CString COXMaskedEdit::GetMask() const {
    return m_mask;
}

BOOL COXMaskedEdit::SetPromptSymbol(TCHAR chNewPromptSymbol) {
    if (chNewPromptSymbol < 0x20 || chNewPromptSymbol == 0x7F) {
        return FALSE;
    }
    if (!Masked() || m_hWnd == nullptr) {
        m_prompt = chNewPromptSymbol;
        return TRUE;
    }
    // The characters must be read while the old prompt is still set. Afterwards the old symbols on
    // screen could pass for input, for instance in an & place.
    const std::u16string chars = Current();
    int start = 0;
    int end = 0;
    Selection(start, end);
    // Only the look changes: the field is not modified by it.
    const LRESULT modified = EditProc(EM_GETMODIFY, 0, 0);
    m_prompt = chNewPromptSymbol;
    Commit(chars, start);
    // Commit leaves a bare caret, so both ends of the selection are set again.
    EditProc(EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    EditProc(EM_SETMODIFY, static_cast<WPARAM>(modified), 0);
    return TRUE;
}

TCHAR COXMaskedEdit::GetPromptSymbol() const {
    return m_prompt;
}

CString COXMaskedEdit::GetInputData() const {
    if (m_hWnd == nullptr) {
        return CString();
    }
    if (!Masked()) {
        return CString(Shown());
    }
    std::u16string chars = Current();
    // Empty places come back as blanks, so every character keeps its place: 12 typed into ##.##
    // returns 12 and two blanks.
    std::replace(chars.begin(), chars.end(), u'\0', u' ');
    return CString(std::move(chars));
}

BOOL COXMaskedEdit::SetInputData(LPCTSTR lpszInputData) {
    if (m_hWnd == nullptr) {
        return FALSE;
    }
    const std::u16string_view data = lpszInputData != nullptr ? lpszInputData : u"";
    if (!Masked()) {
        EditProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(std::u16string(data).c_str()));
        return TRUE;
    }
    // Data is matched to input places by number, without literals: 0503 in ##.## shows 05.03. A
    // blank or prompt leaves its place empty without counting as an error. A misfit or too much
    // data makes the result FALSE, yet whatever fits is still shown.
    std::u16string chars(m_inputs.size(), u'\0');
    bool ok = data.size() <= chars.size();
    for (size_t i = 0; i < std::min(data.size(), chars.size()); ++i) {
        char16_t c = data[i];
        if (c == u' ' || c == m_prompt) {
            continue;
        }
        if (Fits(i, c)) {
            chars[i] = c;
        } else {
            ok = false;
        }
    }
    ShowAll(chars);
    return ok ? TRUE : FALSE;
}

void COXMaskedEdit::EmptyData() {
    SetInputData(u"");
}

void COXMaskedEdit::SetInsertMode(BOOL bInsertMode) {
    m_insert = bInsertMode ? TRUE : FALSE;
}

BOOL COXMaskedEdit::GetInsertMode() const {
    return m_insert;
}

BOOL COXMaskedEdit::IsInputEmpty() const {
    if (m_hWnd == nullptr) {
        return TRUE;
    }
    if (!Masked()) {
        return Shown().empty() ? TRUE : FALSE;
    }
    const std::u16string chars = Current();
    return std::all_of(chars.begin(), chars.end(), [](char16_t c) { return c == 0; }) ? TRUE : FALSE;
}

BOOL COXMaskedEdit::IsInputComplete() const {
    if (!Masked()) {
        return TRUE;
    }
    // Without a window the places count as empty, so only a mask whose places are all optional is
    // complete.
    const std::u16string chars = m_hWnd != nullptr ? Current() : std::u16string(m_inputs.size(), u'\0');
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] == 0 && !Optional(i)) {
            return FALSE;
        }
    }
    return TRUE;
}

int COXMaskedEdit::GetInputLength() const {
    return static_cast<int>(m_inputs.size());
}

// Asked by OnKillFocus while a mask is set; an answer of FALSE makes it call ValidationError.
BOOL COXMaskedEdit::OnValidate() {
    return TRUE;
}

// Reached when a typed character is refused, when a paste drops something and when OnValidate
// answers FALSE.
void COXMaskedEdit::ValidationError() {}

// --- window life ---------------------------------------------------------------------------------

void COXMaskedEdit::PreSubclassWindow() {
    CEdit::PreSubclassWindow();
    // During creation the edit has no text yet; OnCreate applies the mask then.
    if (Masked() && EditProc(EM_GETLIMITTEXT, 0, 0) != 0) {
        ShowAll(FillText(Shown()));
    }
}

int COXMaskedEdit::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    (void)lpCreateStruct;
    // The edit has to handle its creation first, before it can hold the mask's text; -1 means that
    // creation failed.
    const int result = static_cast<int>(Default());
    if (result != -1 && Masked()) {
        ShowAll(FillText(Shown()));
    }
    return result;
}

// --- messages ------------------------------------------------------------------------------------

void COXMaskedEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    const LPARAM lParam = MAKELPARAM(nRepCnt, nFlags);
    if (!Masked()) {
        DefWindowProc(WM_KEYDOWN, nChar, lParam);
        return;
    }
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // These keys are not passed to the edit, whose own deletion would close the gap and shift the
    // literals.
    switch (nChar) {
    case VK_DELETE:
        if (shift) {
            CutSel();
        } else {
            Erase(true);
        }
        return;
    case VK_INSERT:
        if (ctrl) {
            EditProc(WM_COPY, 0, 0);
        } else if (shift) {
            PasteClipboard();
        } else {
            m_insert = m_insert ? FALSE : TRUE;
        }
        return;
    default:
        break;
    }
    // The edit moves the caret first, then it is corrected if it stands on a literal.
    DefWindowProc(WM_KEYDOWN, nChar, lParam);
    Way way = Way::On;
    switch (nChar) {
    case VK_LEFT:
    case VK_UP:
    case VK_HOME:
    case VK_PRIOR:
        // Leftward keys look back for an input place; looking forward would return the caret to
        // where it came from. In ##.## Left from 3 lands on the dot at 2 and goes on to 1.
        way = Way::Back;
        break;
    case VK_RIGHT:
    case VK_DOWN:
    case VK_END:
    case VK_NEXT:
        break;
    default:
        return;
    }
    int start = 0;
    int end = 0;
    Selection(start, end);
    // With Shift held or a selection present the caret is left alone, because placing it would
    // drop the selection.
    if (!shift && start == end) {
        const int to = nChar == VK_END ? SettlePastText(start) : Settle(start, way);
        if (to != start) {
            PlaceCaret(to);
        }
    }
}

void COXMaskedEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    const LPARAM lParam = MAKELPARAM(nRepCnt, nFlags);
    if (!Masked()) {
        DefWindowProc(WM_CHAR, nChar, lParam);
        return;
    }
    // Only keys that leave the mask's shape intact go to the edit; those that change text are
    // carried out on the input places.
    switch (nChar) {
    case 0x08: // Backspace
    case 0x7F: // Ctrl+Backspace
        Erase(false);
        return;
    case 0x16: // Ctrl+V
        PasteClipboard();
        return;
    case 0x18: // Ctrl+X
        CutSel();
        return;
    case 0x01: // Ctrl+A
    case 0x03: // Ctrl+C
    case 0x1A: // Ctrl+Z: the edit's undo brings back a whole earlier text of the mask
        DefWindowProc(WM_CHAR, nChar, lParam);
        return;
    default:
        break;
    }
    // Line breaks, tabs and other control characters have no place in a mask.
    if (nChar < 0x20 || nChar > 0xFFFF) {
        return;
    }
    TypeChar(static_cast<char16_t>(nChar));
}

LRESULT COXMaskedEdit::OnImeChar(WPARAM wParam, LPARAM lParam) {
    if (!Masked()) {
        return Default();
    }
    // The edit takes input-method characters as typed ones; so does the mask.
    if (wParam >= 0x20 && wParam <= 0xFFFF && wParam != 0x7F) {
        TypeChar(static_cast<char16_t>(wParam));
    }
    (void)lParam;
    return 0;
}

void COXMaskedEdit::OnLButtonDown(UINT nFlags, CPoint point) {
    DefWindowProc(WM_LBUTTONDOWN, nFlags, MAKELPARAM(point.x, point.y));
    // The window may be gone by the time the edit has handled the click.
    if (!Masked() || m_hWnd == nullptr || !::IsWindow(m_hWnd)) {
        return;
    }
    int start = 0;
    int end = 0;
    Selection(start, end);
    if (start != end) {
        return;
    }
    const int to = SettlePastText(start);
    if (to != start) {
        PlaceCaret(to);
    }
}

int COXMaskedEdit::SettlePastText(int caret) const {
    // The prompts are blanks, so a click right of a short text, or End, lands after the mask's
    // end: from past the typed text the caret goes to the first empty place, else typing there
    // would be lost.
    const std::u16string chars = Current();
    int lastFilled = -1;
    int firstEmpty = -1;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (chars[i] != 0) {
            lastFilled = m_inputs[i];
        } else if (firstEmpty < 0) {
            firstEmpty = m_inputs[i];
        }
    }
    // With only place 0 of ##.## filled, a caret at 5 goes to place 1. A caret at or before the
    // last filled place is merely moved off a literal, so a click inside the text stays there. In
    // an empty mask lastFilled is -1 and any caret goes to the first place.
    return caret > lastFilled && firstEmpty >= 0 ? firstEmpty : Settle(caret, Way::On);
}

void COXMaskedEdit::OnKillFocus(CWnd* pNewWnd) {
    (void)pNewWnd;
    Default();
    if (Masked() && !OnValidate()) {
        ValidationError();
    }
}

LRESULT COXMaskedEdit::OnCut(WPARAM, LPARAM) {
    if (!Masked()) {
        return Default();
    }
    CutSel();
    return 0;
}

LRESULT COXMaskedEdit::OnPaste(WPARAM, LPARAM) {
    if (!Masked()) {
        return Default();
    }
    PasteClipboard();
    return 0;
}

LRESULT COXMaskedEdit::OnClear(WPARAM, LPARAM) {
    if (!Masked()) {
        return Default();
    }
    int start = 0;
    int end = 0;
    Selection(start, end);
    // Literals inside the selection stay and only its input places are emptied. A read-only field
    // or an empty selection changes nothing, but the message still counts as handled.
    if (!ReadOnly() && start != end) {
        std::u16string chars = Current();
        ClearRange(chars, start, end);
        Commit(chars, Settle(start, Way::On));
    }
    return 0;
}

LRESULT COXMaskedEdit::OnReplaceSel(WPARAM, LPARAM lParam) {
    if (!Masked()) {
        return Default();
    }
    const auto* text = reinterpret_cast<LPCTSTR>(lParam);
    // Commit sends EM_REPLACESEL as well, but through EditProc, so it does not come back to this
    // handler.
    PasteText(text != nullptr ? std::u16string_view(text) : std::u16string_view());
    return 0;
}

LRESULT COXMaskedEdit::OnSetText(WPARAM, LPARAM lParam) {
    if (!Masked()) {
        return Default();
    }
    const auto* text = reinterpret_cast<LPCTSTR>(lParam);
    // Text set from outside may carry the literals or leave them out: both 05.03 and 0503 fill
    // ##.## alike.
    ShowAll(FillText(text != nullptr ? std::u16string(text) : std::u16string()));
    return TRUE;
}

LRESULT COXMaskedEdit::OnGetText(WPARAM wParam, LPARAM lParam) {
    // A mask without input reads as empty text although literals and prompts are on screen.
    // OnGetTextLength applies the same test, so a buffer sized by it agrees with what is returned
    // here.
    if (Masked() && IsInputEmpty()) {
        auto* buffer = reinterpret_cast<LPTSTR>(lParam);
        if (buffer != nullptr && wParam > 0) {
            buffer[0] = 0;
        }
        return 0;
    }
    return Default();
}

LRESULT COXMaskedEdit::OnGetTextLength(WPARAM, LPARAM) {
    if (Masked() && IsInputEmpty()) {
        return 0;
    }
    return Default();
}

// --- helpers -------------------------------------------------------------------------------------

bool COXMaskedEdit::ReadOnly() const {
    return (GetStyle() & ES_READONLY) != 0;
}

// Shown and the editing helpers depend on this detour: a plain SendMessage for the text would
// enter OnGetText, which calls IsInputEmpty, which asks for the text again.
LRESULT COXMaskedEdit::EditProc(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (m_pfnSuper != nullptr) {
        return const_cast<COXMaskedEdit*>(this)->DefWindowProc(message, wParam, lParam);
    }
    // Before the framework's procedure is installed (PreSubclassWindow), the class's is current.
    const auto proc = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(m_hWnd, GWLP_WNDPROC));
    // The framework's procedure would lead back to this object's handlers, so the system default
    // is used in its place.
    if (proc == nullptr || proc == &AfxWndProc) {
        return ::DefWindowProc(m_hWnd, message, wParam, lParam);
    }
    return ::CallWindowProc(proc, m_hWnd, message, wParam, lParam);
}

std::u16string COXMaskedEdit::Shown() const {
    const auto n = static_cast<int>(EditProc(WM_GETTEXTLENGTH, 0, 0));
    // One more than the length, for the terminating zero that WM_GETTEXT counts in the buffer
    // size; the resize below takes it off again.
    std::u16string text(static_cast<size_t>(std::max(n, 0)) + 1, u'\0');
    const auto got = static_cast<int>(
        EditProc(WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data())));
    text.resize(static_cast<size_t>(std::clamp(got, 0, n)));
    return text;
}

std::u16string COXMaskedEdit::ReadText() const {
    if (Masked() && IsInputEmpty()) {
        return std::u16string();
    }
    return Shown();
}

std::u16string COXMaskedEdit::Current() const {
    const std::u16string shown = Shown();
    // The text is read by index only if it has the mask's length and each literal is in its place.
    // Anything else, such as text that reached the edit by another way, goes through FillText and
    // may lose characters.
    bool shaped = shown.size() == m_positions.size();
    for (size_t i = 0; shaped && i < shown.size(); ++i) {
        shaped = m_positions[i].kind != 0 || shown[i] == m_positions[i].literal;
    }
    if (!shaped) {
        return FillText(shown);
    }
    std::u16string chars(m_inputs.size(), u'\0');
    for (size_t i = 0; i < m_inputs.size(); ++i) {
        char16_t c = shown[static_cast<size_t>(m_inputs[i])];
        // A blank or prompt means empty even in an & place, which would otherwise accept it.
        if (c != m_prompt && c != u' ' && Fits(i, c)) {
            chars[i] = c;
        }
    }
    return chars;
}

std::u16string COXMaskedEdit::Render(const std::u16string& chars) const {
    std::u16string text;
    text.reserve(m_positions.size());
    size_t next = 0;
    for (const Position& p : m_positions) {
        if (p.kind == 0) {
            text.push_back(p.literal);
        } else {
            const char16_t c = next < chars.size() ? chars[next] : u'\0';
            text.push_back(c != 0 ? c : m_prompt);
            ++next;
        }
    }
    return text;
}

void COXMaskedEdit::Selection(int& start, int& end) const {
    DWORD s = 0;
    DWORD e = 0;
    EditProc(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(std::min(s, e));
    end = static_cast<int>(std::max(s, e));
}

void COXMaskedEdit::Commit(const std::u16string& chars, int caret) {
    const std::u16string before = Shown();
    const std::u16string after = Render(chars);
    size_t first = 0;
    // Only the stretch that differs is replaced: from 12.__ to 12.3_ the common start is 3 long
    // and the common end 1, so just index 3 is selected and overwritten. Equal texts send no
    // replacement, and only the caret moves.
    while (first < before.size() && first < after.size() && before[first] == after[first]) {
        ++first;
    }
    if (first < before.size() || first < after.size()) {
        size_t tailOld = before.size();
        size_t tailNew = after.size();
        // Both bounds keep the common end from running back over the common start, which repeated
        // characters could cause when the lengths differ.
        while (tailOld > first && tailNew > first && before[tailOld - 1] == after[tailNew - 1]) {
            --tailOld;
            --tailNew;
        }
        const std::u16string piece = after.substr(first, tailNew - first);
        EditProc(EM_SETSEL, first, static_cast<LPARAM>(tailOld));
        EditProc(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(piece.c_str()));
    }
    PlaceCaret(caret);
}

void COXMaskedEdit::ShowAll(const std::u16string& chars) {
    const std::u16string text = Render(chars);
    EditProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The first input place is where typing starts: in the mask (###) the caret goes to 1, past
    // the bracket.
    const int caret = Settle(0, Way::On);
    if (caret != 0) {
        EditProc(EM_SETSEL, static_cast<WPARAM>(caret), caret);
    }
}

std::u16string COXMaskedEdit::FillText(const std::u16string& text) const {
    // Starts from empty places, so nothing of the earlier input remains. What does not fit is
    // dropped without a report to the caller.
    std::u16string chars(m_inputs.size(), u'\0');
    bool dropped = false;
    FillFrom(chars, 0, text, dropped);
    return chars;
}

bool COXMaskedEdit::Fits(size_t pos, char16_t& c) const {
    const QChar q(c);
    switch (m_positions[static_cast<size_t>(m_inputs[pos])].kind) {
    case u'#':
    case u'9':
        return IsDigit(c);
    case u'A':
    case u'a':
        return q.isLetterOrNumber();
    case u'L':
    case u'l':
    case u'?':
        return q.isLetter();
    case u'&':
        // A place holds one UTF-16 unit, so half of a surrogate pair is refused.
        return c >= 0x20 && c != 0x7F && !q.isSurrogate();
    default:
        return false;
    }
}

// This is all that sets 9 apart from #, a from A and l from L, which accept the same characters.
// IsInputComplete lets these places stay empty, and TypeChar lets a typed blank clear them.
bool COXMaskedEdit::Optional(size_t pos) const {
    switch (m_positions[static_cast<size_t>(m_inputs[pos])].kind) {
    case u'9':
    case u'a':
    case u'l':
    case u'&':
        return true;
    default:
        return false;
    }
}

bool COXMaskedEdit::IsInput(int index) const {
    return index >= 0 && index < static_cast<int>(m_positions.size()) &&
           m_positions[static_cast<size_t>(index)].kind != 0;
}

// Looks at or after index, while PrevInput looks strictly before it; both give -1 when there is
// none. In ##.## the places are 0, 1, 3 and 4, so from 2 they give 3 and 1.
int COXMaskedEdit::NextInput(int index) const {
    const auto it = std::lower_bound(m_inputs.begin(), m_inputs.end(), index);
    return it != m_inputs.end() ? *it : -1;
}

int COXMaskedEdit::PrevInput(int index) const {
    const auto it = std::lower_bound(m_inputs.begin(), m_inputs.end(), index);
    return it != m_inputs.begin() ? *(it - 1) : -1;
}

// Turns a text index into a subscript of the character string: in ##.## index 3 is character 2. A
// literal gives -1, so callers check IsInput first or take the index from NextInput or PrevInput.
int COXMaskedEdit::PositionOf(int index) const {
    const auto it = std::lower_bound(m_inputs.begin(), m_inputs.end(), index);
    return it != m_inputs.end() && *it == index ? static_cast<int>(it - m_inputs.begin()) : -1;
}

// Moves a caret off a literal and never past the text's end. Going back falls through to the
// forward search when no place lies before: in (##) a caret at 0 goes to 1 either way. From the
// closing bracket, going on ends at the length, 4.
int COXMaskedEdit::Settle(int caret, Way way) const {
    const int length = static_cast<int>(m_positions.size());
    if (caret >= length || IsInput(caret)) {
        return std::min(caret, length);
    }
    if (way == Way::Back) {
        const int back = PrevInput(caret);
        if (back >= 0) {
            return back;
        }
    }
    const int on = NextInput(caret);
    return on >= 0 ? on : length;
}

void COXMaskedEdit::PlaceCaret(int caret) {
    EditProc(EM_SETSEL, static_cast<WPARAM>(caret), caret);
    EditProc(EM_SCROLLCARET, 0, 0);
}

void COXMaskedEdit::ClearRange(std::u16string& chars, int start, int end) const {
    // The end is exclusive, so an empty selection clears nothing and callers need not test for it.
    for (int index = NextInput(start); index >= 0 && index < end; index = NextInput(index + 1)) {
        chars[static_cast<size_t>(PositionOf(index))] = 0;
    }
}

// Pours text into the mask from index on and returns the index after the last character it took,
// or -1 if it took none. A character that fits nowhere is skipped and sets dropped, while the rest
// is still tried; running out of places ends the loop.
int COXMaskedEdit::FillFrom(std::u16string& chars, int index, std::u16string_view text, bool& dropped) const {
    const int length = static_cast<int>(m_positions.size());
    int at = index;
    int last = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (at >= length) {
            dropped = true;
            break;
        }
        if (!IsInput(at)) {
            // A matching literal in the text is consumed. Otherwise the walk jumps to the next
            // input place and tries the same character there, so literals may be missing from the
            // text.
            if (c == m_positions[static_cast<size_t>(at)].literal) {
                last = ++at;
                continue;
            }
            at = NextInput(at);
            if (at < 0) {
                dropped = true;
                break;
            }
        }
        const auto pos = static_cast<size_t>(PositionOf(at));
        char16_t fit = c;
        // A blank or prompt clears its place, so text copied out of a mask brings its gaps along.
        if (c == u' ' || c == m_prompt) {
            chars[pos] = 0;
            last = ++at;
        } else if (Fits(pos, fit)) {
            chars[pos] = fit;
            last = ++at;
        } else {
            // A literal typed early ("5.3.2024" in a "##.##.####") leaves the rest of its group empty.
            int lit = at;
            // In that example 5 takes index 0, the dot empties 1 and moves to 3, then 3 takes
            // index 3 and the second dot empties 4 and moves to 6, where 2024 follows.
            while (IsInput(lit)) {
                ++lit;
            }
            if (lit < length && m_positions[static_cast<size_t>(lit)].literal == c) {
                for (int k = at; k < lit; ++k) {
                    chars[static_cast<size_t>(PositionOf(k))] = 0;
                }
                last = at = lit + 1;
            } else {
                dropped = true;
            }
        }
    }
    return last;
}

void COXMaskedEdit::TypeChar(char16_t c) {
    if (ReadOnly()) {
        ValidationError();
        return;
    }
    std::u16string typed(1, c);
    platform::controls::ConvertEditCase(GetStyle(), typed);
    // If the conversion gives anything but one character, the typed one is kept, as a place holds
    // just one.
    c = typed.size() == 1 ? typed[0] : c;

    std::u16string chars = Current();
    int start = 0;
    int end = 0;
    Selection(start, end);
    // Cleared in the string only: if the character is refused below, nothing is committed and the
    // selected text stays on screen.
    ClearRange(chars, start, end);

    const int at = NextInput(start);
    if (at >= 0) {
        const auto pos = static_cast<size_t>(PositionOf(at));
        char16_t fit = c;
        // A blank empties an optional place and moves on. In a required place it is not accepted
        // here and goes to the literal tests below.
        if ((c == u' ' || c == m_prompt) && Optional(pos)) {
            chars[pos] = 0;
            Commit(chars, Settle(at + 1, Way::On));
            return;
        }
        if (c != u' ' && c != m_prompt && Fits(pos, fit)) {
            if (m_insert && chars[pos] != 0) {
                // Push the characters up to the first empty position on, when each fits there.
                size_t hole = pos;
                while (hole < chars.size() && chars[hole] != 0) {
                    ++hole;
                }
                // Without an empty place further on, or when one character would not fit its new
                // place, nothing is pushed and the new character overwrites the old one. Pushing
                // crosses literals: 0 typed at the start of 12.3_ gives 01.23.
                bool movable = hole < chars.size();
                for (size_t k = pos; movable && k < hole; ++k) {
                    char16_t moved = chars[k];
                    movable = Fits(k + 1, moved);
                }
                if (movable) {
                    // Runs from the hole downwards, so each character is copied before its place
                    // is overwritten.
                    for (size_t k = hole; k > pos; --k) {
                        chars[k] = chars[k - 1];
                    }
                }
            }
            chars[pos] = fit;
            Commit(chars, Settle(at + 1, Way::On));
            return;
        }
    }
    // The literal just skipped after the previous place: typing it as well keeps the caret
    // (so "15." in a date lands in the month, not past it).
    if (start > 0 && !IsInput(start - 1) && m_positions[static_cast<size_t>(start - 1)].literal == c &&
        IsInput(start) && chars[static_cast<size_t>(PositionOf(start))] == 0) {
        Commit(chars, start);
        return;
    }
    // Typing the literal that comes next moves past it.
    int lit = start;
    // In ##.##.#### a dot typed at index 1 finds the literal at 2 and puts the caret on 3. The
    // places passed over keep their characters, unlike in FillFrom, which empties them.
    while (IsInput(lit)) {
        ++lit;
    }
    if (lit < static_cast<int>(m_positions.size()) && m_positions[static_cast<size_t>(lit)].literal == c) {
        Commit(chars, Settle(lit + 1, Way::On));
        return;
    }
    ValidationError();
}

void COXMaskedEdit::Erase(bool bForward) {
    if (ReadOnly()) {
        return;
    }
    std::u16string chars = Current();
    int start = 0;
    int end = 0;
    Selection(start, end);
    // A selection is erased the same way for both directions.
    if (start != end) {
        ClearRange(chars, start, end);
        Commit(chars, Settle(start, Way::On));
        return;
    }
    // Literals are skipped: Backspace at 3 in ##.## empties place 1. The characters behind it do
    // not move up, so the gap stays. At the edge of the mask there is no such place and nothing
    // happens.
    const int at = bForward ? NextInput(start) : PrevInput(start);
    if (at < 0) {
        return;
    }
    chars[static_cast<size_t>(PositionOf(at))] = 0;
    // Backspace leaves the caret where the erased place was; Delete moves past it.
    Commit(chars, bForward ? Settle(at + 1, Way::On) : at);
}

void COXMaskedEdit::CutSel() {
    int start = 0;
    int end = 0;
    Selection(start, end);
    if (start == end) {
        return;
    }
    // Copying comes first, while the selection still exists, and before the read-only test, so
    // that cutting in a read-only field still copies. The copy is the text as shown, with its
    // literals and prompts.
    EditProc(WM_COPY, 0, 0);
    if (ReadOnly()) {
        return;
    }
    std::u16string chars = Current();
    ClearRange(chars, start, end);
    Commit(chars, Settle(start, Way::On));
}

void COXMaskedEdit::PasteClipboard() {
    if (ReadOnly()) {
        return;
    }
    std::optional<std::u16string> text = platform::controls::ClipboardText(m_hWnd);
    if (!text) {
        return;
    }
    // Only the first line is pasted. A text that begins with a line break becomes empty, and
    // PasteText then just clears the selection.
    const size_t stop = text->find_first_of(u"\r\n");
    if (stop != std::u16string::npos) {
        text->resize(stop);
    }
    PasteText(*text);
}

// The read-only test sits in PasteClipboard, so text sent with EM_REPLACESEL is written to a
// read-only field as well.
void COXMaskedEdit::PasteText(std::u16string_view text) {
    std::u16string chars = Current();
    int start = 0;
    int end = 0;
    Selection(start, end);
    ClearRange(chars, start, end);
    bool dropped = false;
    const int after = FillFrom(chars, start, text, dropped);
    // Unlike in TypeChar, the cleared selection is committed even if nothing fits; the caret then
    // stays at its start. What did fit is shown before ValidationError is called for the rest.
    Commit(chars, Settle(after >= 0 ? after : start, Way::On));
    if (dropped || (after < 0 && !text.empty())) {
        ValidationError();
    }
}
