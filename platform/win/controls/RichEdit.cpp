/*
 * Implements a rich edit window on top of a Qt text document. RichEditWndProc attaches a
 * RichEditControl to the window at WM_NCCREATE, offers input to the parent first where the event
 * mask asks for it, runs Dispatch and then reports a changed selection. Two kinds of position run
 * through the code: document positions count a paragraph break as one character, window positions
 * count it as two, and messages use window positions. Edits go through Edit or ResetDocument,
 * which, like undo and redo, end in AfterChange; that refreshes what depends on the text before
 * the parent is told.
 */
#include "platform/win/controls/RichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/string/CodePage.h"
#include "platform/win/WinApi.h"
#include "platform/win/controls/Caret.h"
#include "platform/win/controls/ControlSupport.h"
#include "platform/win/controls/EditMessages.h"
#include "platform/win/controls/EditSupport.h"
#include "platform/win/controls/RichEditRtf.h"
#include "platform/win/gdi/FontEngine.h"
#include "platform/win/gdi/GdiQt.h"

namespace platform::controls {
namespace {

// Properties the control keeps beside Qt's own, so formats read back exactly as they were set.
constexpr int kFaceProp = QTextFormat::UserProperty + 1;   // the face name as given
// Kept because pixels lose precision: 195 and 200 twips both round to 13 pixels, so the height
// could not be read back from the pixel size.
constexpr int kHeightProp = QTextFormat::UserProperty + 2; // twips
constexpr int kLinkProp = QTextFormat::UserProperty + 3;
// Absence has a meaning: a paragraph without this property takes its alignment from the window
// style, see ParaOf and ParaOfStyle.
constexpr int kAlignProp = QTextFormat::UserProperty + 10; // PFA_*
constexpr int kStartProp = QTextFormat::UserProperty + 11; // twips
constexpr int kRightProp = QTextFormat::UserProperty + 12;
constexpr int kOffsetProp = QTextFormat::UserProperty + 13;

constexpr int kInset = 1;
constexpr int kStreamChunk = 4096;
// 64 MiB, that is 67108864 bytes; StreamIn gives up with an error above it and leaves the document
// as it was.
constexpr size_t kMaxStreamBytes = size_t{64} << 20;
// These option bits have the same values as the matching ES_ window styles, so Options reads them
// straight from the style and SetOptions writes them back there.
constexpr DWORD kStyleOptions =
    ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_NOHIDESEL | ECO_READONLY | ECO_WANTRETURN | ECO_SAVESEL;

// 1440 twips make an inch and an inch is taken as 96 pixels, hence 15 twips to a pixel. The result
// is rounded, not cut: 240 twips give 16 pixels, 22 give 1 and 23 give 2.
int TwipsToPixels(LONG twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / 15.0));
}

QColor ToQColor(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

QString ToQString(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::u16string FromQString(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

// Shared by FindUrls, for where an address may start, and by Find, for whole-word matches, so a
// change here moves both.
bool IsWordChar(char16_t c) {
    return c == u'_' || QChar(c).isLetterOrNumber();
}

// Line breaks of any kind become "\r\n"; characters the document would take as structure go.
std::u16string NormalizeBreaks(std::u16string_view in) {
    std::u16string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        if (c == u'\r') {
            // A pair is one break, while a lone "\r" is a break of its own: "a\r\n\rb" holds two
            // breaks and comes out as "a\r\n\r\nb".
            if (i + 1 < in.size() && in[i + 1] == u'\n') {
                ++i;
            }
            out += u"\r\n";
        } else if (c == u'\n' || c == u'\x2029') {
            out += u"\r\n";
        } else if (c == 0 || c == u'\xFDD0' || c == u'\xFDD1' || c == u'\xFFFC') {
            // Dropped without a substitute, so the result can be shorter than the input. Callers
            // that enforce the limit measure the normalized text for that reason.
            continue;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// "\r\n" (normalized text) as the document's paragraph separator.
QString ToDocumentText(std::u16string_view normalized) {
    QString q;
    q.reserve(static_cast<qsizetype>(normalized.size()));
    for (size_t i = 0; i < normalized.size(); ++i) {
        // The pair shrinks to one character, which is how the document counts it: the six
        // characters of "ab\r\ncd" become five, and QTextCursor::insertText starts a new block at
        // the separator.
        if (normalized[i] == u'\r' && i + 1 < normalized.size() && normalized[i + 1] == u'\n') {
            q.append(QChar::ParagraphSeparator);
            ++i;
        } else {
            q.append(QChar(normalized[i]));
        }
    }
    return q;
}

// Web and mail addresses as EM_AUTOURLDETECT finds them: start and length within text.
std::vector<std::pair<int, int>> FindUrls(const QString& text) {
    static const char* const kPrefixes[] = {"http://", "https://", "ftp://", "mailto:", "file://", "www."};
    std::vector<std::pair<int, int>> out;
    const int n = static_cast<int>(text.size());
    int i = 0;
    while (i < n) {
        // An address may not begin inside a word: a prefix that directly follows a letter, digit
        // or underscore is passed over.
        if (i > 0 && IsWordChar(text[i - 1].unicode())) {
            ++i;
            continue;
        }
        int len = 0;
        for (const char* p : kPrefixes) {
            const QLatin1String prefix(p);
            if (text.mid(i, prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0) {
                len = static_cast<int>(prefix.size());
                break;
            }
        }
        if (len == 0) {
            ++i;
            continue;
        }
        int end = i + len;
        while (end < n && !text[end].isSpace() && text[end] != u'<' && text[end] != u'>' &&
               text[end] != u'"') {
            ++end;
        }
        // Punctuation at the end belongs to the sentence, not to the address. The loop stops at
        // the end of the prefix, so the prefix itself is not eaten.
        while (end > i + len && QStringView(u".,;:!?)'").contains(text[end - 1])) {
            --end;
        }
        // A bare prefix with nothing after it is no address.
        if (end > i + len) {
            out.emplace_back(i, end - i);
        }
        // The scan goes on behind the match, so results do not overlap and come out in rising
        // order.
        i = std::max(end, i + 1);
    }
    return out;
}

// Draws links (explicit CFE_LINK and detected addresses) blue and underlined without touching the
// document's formats, so undo, streams and the modified flag never see it.
class LinkHighlighter : public QSyntaxHighlighter {
public:
    explicit LinkHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {}
    bool autoUrl = false;

protected:
    // Qt calls this for a block whose content changed, and SetAutoUrl forces it for the whole
    // document. setFormat wants offsets within the block, so the block's position is taken off the
    // fragment's.
    void highlightBlock(const QString& text) override {
        QTextCharFormat link;
        link.setForeground(QColor(0, 0, 255));
        link.setFontUnderline(true);
        for (auto it = currentBlock().begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().boolProperty(kLinkProp)) {
                setFormat(f.position() - currentBlock().position(), f.length(), link);
            }
        }
        if (autoUrl) {
            // Detection sees one block at a time, so an address cannot run across a paragraph
            // break.
            for (const auto& [start, len] : FindUrls(text)) {
                setFormat(start, len, link);
            }
        }
    }
};

// A character format with every value filled in (the default's where the text has none).
struct Effective {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool link = false;
    // While this is set, color carries no meaning: Differences ignores it and GetCharFormat
    // reports the system's window text colour instead. autoBack and back work the same way.
    bool autoColor = true;
    COLORREF color = 0;
    bool autoBack = true;
    COLORREF back = 0;
    std::u16string face;
    LONG height = 0; // twips
    bool operator==(const Effective&) const = default;
};

// One displayed line; a wrapped paragraph yields several. The start and length are in window
// positions without the break, top and bottom are pixels from the top of the document, before
// scrolling.
struct LineInfo {
    int winStart = 0;
    int winLength = 0;
    int top = 0;
    int bottom = 0;
};

// How lines are broken. FollowStyle holds until EM_SETTARGETDEVICE picks one of the others: Window
// breaks at the format rectangle, Width at m_wrapTwips, None not at all. Wraps gives the verdict.
enum class Wrap { FollowStyle, Window, None, Width };

// State and behaviour of one window. m_doc holds the real text, m_cur the selection and the
// insertion format. Qt only lays out and draws: scroll offsets are kept here in pixels, so every
// step between client and document coordinates has to apply both FormatRect and the offsets.
class RichEditControl {
public:
    // The document margin is zero because FormatRect already supplies the inset; with a margin,
    // hit testing and caret placement would still agree with Qt but the text would sit further in.
    // DefaultFromFont comes last since it writes to the document.
    explicit RichEditControl(HWND h) : m_h(h), m_doc(std::make_unique<QTextDocument>()) {
        m_doc->setDocumentMargin(0);
        m_doc->setUndoRedoEnabled(true);
        m_cur = QTextCursor(m_doc.get());
        m_links = std::make_unique<LinkHighlighter>(m_doc.get());
        DefaultFromFont();
    }

    // The highlighter is also a child object of the document, which would delete it a second time
    // if it were still there, so it goes first. The cursor lets go of the document as well.
    ~RichEditControl() {
        m_links.reset();
        m_cur = QTextCursor();
    }

    RichEditControl(const RichEditControl&) = delete;
    RichEditControl& operator=(const RichEditControl&) = delete;

    // Read from the window on every call rather than copied into a member, so the methods here act
    // on the current style bits.
    DWORD Style() const { return StyleOf(m_h); }
    bool Multi() const { return (Style() & ES_MULTILINE) != 0; }
    bool ReadOnly() const { return (Style() & ES_READONLY) != 0; }

    // --- positions -----------------------------------------------------------------------------
    int DocLength() const { return m_doc->characterCount() - 1; }
    // The length in window positions: one more for each break than the document counts. For
    // "ab\r\ncd" the document length is 5, there are 2 blocks, and the result is 6.
    int Length() const { return DocLength() + m_doc->blockCount() - 1; }

    // Adds one for each break before the position, which is the block's number. In "ab\r\ncd" the
    // "c" is at document position 3 in block 1, hence at window position 4.
    int DocToWin(int d) const {
        d = std::clamp(d, 0, DocLength());
        const QTextBlock b = m_doc->findBlock(d);
        return d + (b.isValid() ? b.blockNumber() : m_doc->blockCount() - 1);
    }

    // Inverse of DocToWin. A binary search finds the last block whose window start, its position
    // plus its number, is not beyond w. Values outside the text end up at its start or its end.
    int WinToDoc(int w) const {
        if (w <= 0) {
            return 0;
        }
        int lo = 0;
        int hi = m_doc->blockCount() - 1;
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (m_doc->findBlockByNumber(mid).position() + mid <= w) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        const QTextBlock b = m_doc->findBlockByNumber(lo);
        // The clamp settles a position between "\r" and "\n", which the document does not have: in
        // "ab\r\ncd" window position 3 becomes document position 2, before the break.
        return b.position() + std::clamp(w - (b.position() + lo), 0, b.length() - 1);
    }

    int SelMinDoc() const { return m_cur.selectionStart(); }
    int SelMaxDoc() const { return m_cur.selectionEnd(); }
    int SelMin() const { return DocToWin(SelMinDoc()); }
    int SelMax() const { return DocToWin(SelMaxDoc()); }
    int CaretWin() const { return DocToWin(m_cur.position()); }

    // The text of [from, to) in document positions, breaks as "\r\n".
    std::u16string TextOf(int from, int to) const {
        std::u16string out;
        from = std::clamp(from, 0, DocLength());
        to = std::clamp(to, from, DocLength());
        for (QTextBlock b = m_doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
            const int start = std::max(from, b.position());
            // A block's length includes its separator, so the visible text ends one earlier.
            const int end = std::min(to, b.position() + b.length() - 1);
            if (end > start) {
                out += FromQString(b.text().mid(start - b.position(), end - start));
            }
            // The break belongs to the range only when the range reaches past the separator. A
            // range that stops right at the end of a paragraph gets no "\r\n".
            if (to > b.position() + b.length() - 1 && b.next().isValid()) {
                out += u"\r\n";
            }
        }
        return out;
    }
    std::u16string Text() const {
        // One pass over the raw text: this runs after every change, for the window record.
        const QString raw = m_doc->toRawText();
        std::u16string out;
        out.reserve(static_cast<size_t>(raw.size() + m_doc->blockCount()));
        for (const QChar c : raw) {
            if (c == QChar::ParagraphSeparator) {
                out += u"\r\n";
            } else {
                out.push_back(c.unicode());
            }
        }
        return out;
    }
    std::u16string SelText() const { return TextOf(SelMinDoc(), SelMaxDoc()); }

    // --- creation and whole text -------------------------------------------------------------------
    void Create(const CREATESTRUCT* cs) {
        // The password style counts only without ES_MULTILINE; with both bits set the text is
        // shown as it is.
        if ((Style() & (ES_PASSWORD | ES_MULTILINE)) == ES_PASSWORD) {
            SetPasswordChar(u'*');
        }
        Relayout();
        // A window name can be a resource number instead of a pointer, and such a value must not
        // be read as a string.
        if (cs != nullptr && cs->lpszName != nullptr && !IS_INTRESOURCE(cs->lpszName) &&
            cs->lpszName[0] != 0) {
            SetAll(cs->lpszName, false);
        }
        SyncRecord();
        // Records the selection as already told, so creating the window does not cause an
        // EN_SELCHANGE.
        m_lastSel = {SelMin(), SelMax()};
    }

    // WM_SETTEXT: plain text, or RTF when it starts as RTF does.
    void SetAll(std::u16string_view text, bool keepUndo) {
        // Neither branch applies the text limit: the last argument is false, as a whole new text
        // set by the program may exceed it.
        if (LooksLikeRtfText(text)) {
            ReplaceWithDocument(rtf::Read(Narrow(text), static_cast<size_t>(kMaxDocChars)), false, keepUndo,
                                false);
        } else {
            ReplaceWithPlain(std::u16string(text), false, keepUndo, false);
        }
    }

    // --- selection ---------------------------------------------------------------------------------
    // EM_SETSEL / EM_EXSETSEL: -1 as the start deselects, -1 as the end (or past it) means the end.
    void SetSelWin(int start, int end) {
        const int len = Length();
        // Deselecting keeps the caret where it is and drops only the anchor.
        if (start < 0) {
            const int at = m_cur.position();
            Select(at, at);
            return;
        }
        if (start > len) {
            start = len;
        }
        if (end < 0 || end > len) {
            end = len;
        }
        // The order is kept: a start greater than the end puts the caret before the anchor.
        Select(WinToDoc(start), WinToDoc(end));
    }

    // Takes document positions. It ends the current typing run even when nothing moves, so a click
    // on the caret's own place still makes later typing a new undo step.
    void Select(int anchor, int caret) {
        m_typing = false;
        if (anchor == m_cur.anchor() && caret == m_cur.position()) {
            return;
        }
        m_cur.setPosition(anchor);
        m_cur.setPosition(caret, QTextCursor::KeepAnchor);
        Invalidate();
        ScrollCaretIntoView();
    }

    // --- editing -----------------------------------------------------------------------------------
    // Replaces the selection with plain text in the insertion format; the limit cuts user input and
    // programmatic replacements alike (EN_MAXTEXT when it did).
    bool ReplaceSelection(std::u16string_view text, bool canUndo, bool typing) {
        // Order matters: breaks are normalized first, because the limit counts them as two
        // characters, and the selected part is credited since it is about to go.
        std::u16string insert = FitLimit(NormalizeBreaks(text), SelMax() - SelMin());
        // With nothing to insert and nothing to delete no undo step is made and the parent is not
        // told of a change.
        if (insert.empty() && !m_cur.hasSelection()) {
            return false;
        }
        // Typed text joins the undo step before it only when the change before it was typing too.
        // Typing "abc" in one go is one step; m_typing was false for "a" and true for "b" and "c".
        Edit(canUndo, typing && m_typing, [&](QTextCursor& c) {
            if (insert.empty()) {
                c.removeSelectedText();
            } else {
                c.insertText(ToDocumentText(insert));
            }
        });
        m_typing = typing;
        return true;
    }

    // Either replaces the selection as one undoable step or the whole document through
    // ResetDocument. keepUndo matters only for the whole document, since the selection branch is
    // undoable in any case.
    void ReplaceWithPlain(std::u16string text, bool selection, bool keepUndo, bool limited) {
        std::u16string insert = NormalizeBreaks(text);
        if (limited) {
            // When the whole text is replaced its full length counts as freed, which leaves the
            // complete limit as room.
            insert = FitLimit(std::move(insert), selection ? SelMax() - SelMin() : Length());
        }
        if (!selection) {
            ResetDocument(keepUndo, [&](QTextCursor& c) { c.insertText(ToDocumentText(insert)); });
            return;
        }
        Edit(true, false, [&](QTextCursor& c) { c.insertText(ToDocumentText(insert)); });
    }

    void ReplaceWithDocument(const rtf::Document& d, bool selection, bool keepUndo, bool limited) {
        // A private copy, because CutDocument shortens it in place and the caller's document is
        // const.
        rtf::Document doc = d;
        if (limited) {
            // The room is the limit minus what stays. With a limit of 100, a length of 90 and 20
            // characters selected, 70 stay and 30 may come in.
            const int room = std::max(0, m_limit - (Length() - (selection ? SelMax() - SelMin() : Length())));
            if (CutDocument(doc, static_cast<size_t>(room))) {
                NotifyParent(m_h, EN_MAXTEXT);
            }
        }
        if (!selection) {
            ResetDocument(keepUndo, [&](QTextCursor& c) { InsertDocument(c, doc, true); });
            return;
        }
        Edit(true, false, [&](QTextCursor& c) { InsertDocument(c, doc, false); });
    }

    // Refused while read-only. Qt moves the cursor to the place of the change, and AfterChange
    // then brings everything derived from the text up to date, just as after an edit.
    bool Undo() {
        if (ReadOnly() || !m_doc->isUndoAvailable()) {
            return false;
        }
        m_doc->undo(&m_cur);
        AfterChange(true);
        return true;
    }

    bool Redo() {
        if (ReadOnly() || !m_doc->isRedoAvailable()) {
            return false;
        }
        m_doc->redo(&m_cur);
        AfterChange(true);
        return true;
    }

    bool CanUndo() const { return m_doc->isUndoAvailable(); }
    bool CanRedo() const { return m_doc->isRedoAvailable(); }
    void EmptyUndo() {
        m_doc->clearUndoRedoStacks();
        // The step that typing would have joined is gone, so the next character has to open its
        // own.
        m_typing = false;
    }

    // --- clipboard ---------------------------------------------------------------------------------
    void Copy() {
        // Text shown as password characters does not leave through the clipboard; Cut refuses on
        // the same condition instead of deleting uncopied text.
        if (m_cur.hasSelection() && m_password == 0) {
            PutClipboardText(m_h, SelText());
        }
    }

    void Cut() {
        if (!ReadOnly() && m_cur.hasSelection() && m_password == 0) {
            Copy();
            ReplaceSelection(u"", true, false);
        }
    }

    void Paste() {
        if (ReadOnly()) {
            return;
        }
        std::optional<std::u16string> text = ClipboardText(m_h);
        if (!text) {
            return;
        }
        if (!Multi()) {
            // A single-line field takes the text up to the first break and drops the rest, rather
            // than joining the lines.
            const size_t stop = text->find_first_of(u"\r\n");
            if (stop != std::u16string::npos) {
                text->resize(stop);
            }
        }
        // Applied before the insertion, so the limit in ReplaceSelection sees the final text.
        ConvertEditCase(Style(), *text);
        ReplaceSelection(*text, true, false);
    }

    void Clear() {
        if (!ReadOnly() && m_cur.hasSelection()) {
            ReplaceSelection(u"", true, false);
        }
    }

    // --- keyboard ----------------------------------------------------------------------------------
    bool KeyDown(int vk) {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        // Shift keeps the anchor in place, which turns every caret movement below into an
        // extension of the selection.
        const auto mode = shift ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        switch (vk) {
        case VK_LEFT:
        case VK_RIGHT: {
            const bool left = vk == VK_LEFT;
            // A plain arrow key with a selection only collapses it to the edge on that side; the
            // caret does not move a further character.
            if (!shift && !ctrl && m_cur.hasSelection()) {
                const int to = left ? SelMinDoc() : SelMaxDoc();
                Select(to, to);
                return true;
            }
            Move(ctrl ? (left ? QTextCursor::PreviousWord : QTextCursor::NextWord)
                      : (left ? QTextCursor::PreviousCharacter : QTextCursor::NextCharacter),
                 mode);
            return true;
        }
        case VK_UP:
        case VK_DOWN:
            if (!Multi()) {
                // Without lines to move between, up and down act as left and right. The call runs
                // the whole branch again, so Shift and Ctrl keep their effect.
                return KeyDown(vk == VK_UP ? VK_LEFT : VK_RIGHT);
            }
            Move(vk == VK_UP ? QTextCursor::Up : QTextCursor::Down, mode);
            return true;
        case VK_PRIOR:
        case VK_NEXT:
            if (Multi()) {
                PageMove(vk == VK_PRIOR ? -1 : 1, shift);
            }
            // Reported as handled in a single-line field too, though nothing moves there.
            return true;
        case VK_HOME:
            Move(ctrl || !Multi() ? QTextCursor::Start : QTextCursor::StartOfLine, mode);
            return true;
        case VK_END:
            Move(ctrl || !Multi() ? QTextCursor::End : QTextCursor::EndOfLine, mode);
            return true;
        case VK_DELETE:
            if (shift) {
                Cut();
            } else if (!ReadOnly()) {
                if (!m_cur.hasSelection()) {
                    const int at = m_cur.position();
                    // A copy of the cursor tries the movement first. If it cannot move, the caret
                    // is at the end of the text and no empty undo step is made.
                    QTextCursor t = m_cur;
                    t.movePosition(ctrl ? QTextCursor::NextWord : QTextCursor::NextCharacter);
                    if (t.position() == at) {
                        return true;
                    }
                    // The character or word to delete becomes the selection, and ReplaceSelection
                    // then removes it like any other.
                    m_cur.setPosition(t.position(), QTextCursor::KeepAnchor);
                }
                ReplaceSelection(u"", true, false);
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

    // ClassifyEditChar decides from the character and the style what is to happen and fills insert
    // for the Insert case. Checks for read-only sit here or in the method that is called.
    void Char(char16_t c) {
        std::u16string insert;
        const EditChar what = ClassifyEditChar(c, Style(), insert);
        switch (what) {
        case EditChar::SelectAll:
            Select(0, DocLength());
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
        case EditChar::Redo:
            Redo();
            return;
        case EditChar::Backspace:
        case EditChar::WordBackspace:
            if (!ReadOnly()) {
                if (!m_cur.hasSelection()) {
                    const int at = m_cur.position();
                    QTextCursor t = m_cur;
                    t.movePosition(what == EditChar::WordBackspace ? QTextCursor::PreviousWord
                                                                   : QTextCursor::PreviousCharacter);
                    // At the start of the text there is nothing before the caret to delete.
                    if (t.position() == at) {
                        return;
                    }
                    m_cur.setPosition(t.position(), QTextCursor::KeepAnchor);
                }
                ReplaceSelection(u"", true, false);
            }
            return;
        case EditChar::Insert:
            if (!ReadOnly()) {
                // The one call that passes typing as true, which is what lets consecutive
                // characters share an undo step.
                ReplaceSelection(insert, true, true);
            }
            return;
        case EditChar::Ignore:
            return;
        }
    }

    // --- mouse -------------------------------------------------------------------------------------
    void MouseDown(POINT pt, bool shift) {
        if (GetFocus() != m_h) {
            SetFocus(m_h);
        }
        const int at = HitTest(pt, false);
        // Shift extends from the old anchor to the clicked position; otherwise both ends land on
        // it.
        Select(shift ? m_cur.anchor() : at, at);
        m_tracking = true;
        SetCapture(m_h);
    }

    void MouseMove(POINT pt) {
        if (m_tracking && GetCapture() == m_h) {
            // The anchor set by MouseDown stays, the caret follows the pointer. The point may lie
            // outside the text, as HitTest without exact finds the nearest position.
            Select(m_cur.anchor(), HitTest(pt, false));
        }
    }

    void MouseUp() {
        if (m_tracking) {
            // Cleared before the capture is released, because ReleaseCapture sends
            // WM_CAPTURECHANGED before it returns and the drag must be over by then.
            m_tracking = false;
            if (GetCapture() == m_h) {
                ReleaseCapture();
            }
        }
    }

    void CaptureLost() { m_tracking = false; }

    // Uses a cursor of its own to find the word's bounds and hands them to Select, so scrolling,
    // repainting and the end of a typing run are dealt with there.
    void SelectWordAt(POINT pt) {
        QTextCursor t(m_doc.get());
        t.setPosition(HitTest(pt, false));
        t.select(QTextCursor::WordUnderCursor);
        Select(t.anchor(), t.position());
    }

    // The character range of the link under a client point, if any.
    std::optional<CHARRANGE> LinkAt(POINT pt) const {
        // An exact hit is needed: with the fuzzy one, empty space beside the last line would count
        // as part of a link that ends there.
        const int at = HitTest(pt, true);
        if (at < 0) {
            return std::nullopt;
        }
        const QTextBlock b = m_doc->findBlock(at);
        const int rel = at - b.position();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Fragments are runs of equal format, and the end is exclusive. Explicit links are
            // looked up first, detected addresses after them.
            if (f.charFormat().boolProperty(kLinkProp) && at >= f.position() &&
                at < f.position() + f.length()) {
                return CHARRANGE{DocToWin(f.position()), DocToWin(f.position() + f.length())};
            }
        }
        if (m_links->autoUrl) {
            // Addresses are searched again here with the same function the highlighter uses, so
            // what is drawn as a link also reacts as one.
            for (const auto& [start, len] : FindUrls(b.text())) {
                if (rel >= start && rel < start + len) {
                    return CHARRANGE{DocToWin(b.position() + start), DocToWin(b.position() + start + len)};
                }
            }
        }
        return std::nullopt;
    }

    // --- focus -------------------------------------------------------------------------------------
    void FocusGained() {
        m_focused = true;
        // Zero matches no real line height, which makes PlaceCaret create the caret instead of
        // just moving it.
        m_caretHeight = 0;
        PlaceCaret();
        Invalidate();
        NotifyParent(m_h, EN_SETFOCUS);
    }

    void FocusLost() {
        m_focused = false;
        // Ends a drag that is still running, along with its mouse capture.
        MouseUp();
        // The caret is shared between windows, so it is destroyed only if it is still this
        // window's.
        if (CaretOwner() == m_h) {
            DestroyCaret();
        }
        m_caretHeight = 0;
        Invalidate();
        NotifyParent(m_h, EN_KILLFOCUS);
    }

    // --- character formats -------------------------------------------------------------------------
    static bool ValidCharFormat(const void* p) {
        if (p == nullptr) {
            return false;
        }
        // Both structures start with their own size, and that tells them apart. Any other value is
        // refused, because the size later decides how many bytes are copied.
        const UINT size = *static_cast<const UINT*>(p);
        return size == sizeof(CHARFORMATW) || size == sizeof(CHARFORMAT2W);
    }

    // Works on one of three targets: the default format, the insertion format when nothing is
    // selected, or the runs in the range. Only the attributes named in the mask change. The result
    // is false only for a null or wrongly sized structure.
    bool SetCharFormat(WPARAM scope, const void* p) {
        if (!ValidCharFormat(p)) {
            return false;
        }
        CHARFORMAT2W cf{};
        // Copies as many bytes as the caller's structure has; for the shorter one the remaining
        // fields stay zero.
        std::memcpy(&cf, p, *static_cast<const UINT*>(p));
        DWORD mask = cf.dwMask;
        if (cf.cbSize != sizeof(CHARFORMAT2W)) {
            // The shorter structure has no such fields, so these bits must not take effect with
            // the zeros left there.
            mask &= ~(CFM_BACKCOLOR | CFM_WEIGHT);
        }
        if (scope == SCF_DEFAULT) {
            // Runs keep just their own settings, so changing the default also changes the look of
            // text that does not override it. This is not an undo step.
            ModifyEffective(m_default, cf, mask);
            ApplyDefaultFont();
            Invalidate();
            return true;
        }
        int from = SelMinDoc();
        int to = SelMaxDoc();
        if ((scope & SCF_ALL) != 0) {
            from = 0;
            to = DocLength();
        } else if ((scope & SCF_WORD) != 0 && from == to) {
            // The word around the caret stands in for the missing selection. If there is no word,
            // the range stays empty and the insertion format is changed below.
            QTextCursor w = m_cur;
            w.select(QTextCursor::WordUnderCursor);
            from = w.selectionStart();
            to = w.selectionEnd();
        }
        if (from == to && (scope & SCF_ALL) == 0) {
            // The insertion format, until the selection moves.
            QTextCharFormat f = m_cur.charFormat();
            ModifyFormat(f, cf, mask);
            m_cur.setCharFormat(f);
            return true;
        }
        // The pieces are gathered before anything is changed, since setting a format can split or
        // merge fragments and would upset the iteration. Each keeps its own format, so bold words
        // stay bold when only the colour is set.
        std::vector<std::pair<std::pair<int, int>, QTextCharFormat>> pieces;
        for (QTextBlock b = m_doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const int s = std::max(from, f.position());
                const int e = std::min(to, f.position() + f.length());
                if (s < e) {
                    pieces.push_back({{s, e}, f.charFormat()});
                }
            }
        }
        const bool all = (scope & SCF_ALL) != 0;
        Edit(true, false, [&](QTextCursor&) {
            // A separate cursor makes the changes, so the user's selection stays put. They still
            // fall into the edit block that Edit opened, because edit blocks belong to the
            // document.
            QTextCursor c(m_doc.get());
            for (auto& [range, fmt] : pieces) {
                ModifyFormat(fmt, cf, mask);
                c.setPosition(range.first);
                c.setPosition(range.second, QTextCursor::KeepAnchor);
                c.setCharFormat(fmt);
            }
            if (all) {
                // Empty paragraphs take it too, for what is typed into them.
                for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
                    QTextCharFormat f = b.charFormat();
                    ModifyFormat(f, cf, mask);
                    c.setPosition(b.position());
                    c.setBlockCharFormat(f);
                }
            }
        });
        return true;
    }

    // Reports the values of the first run in the selection and clears the mask bit of each
    // attribute on which a later run differs. A bit that remains set therefore means the whole
    // selection agrees on it.
    DWORD GetCharFormat(WPARAM scope, void* p) const {
        if (!ValidCharFormat(p)) {
            return 0;
        }
        const UINT size = *static_cast<const UINT*>(p);
        Effective first;
        DWORD mask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_COLOR | CFM_FACE | CFM_SIZE |
                     CFM_LINK | CFM_OFFSET | CFM_CHARSET | CFM_PROTECTED;
        if (size == sizeof(CHARFORMAT2W)) {
            mask |= CFM_BACKCOLOR | CFM_WEIGHT;
        }
        if (scope == SCF_DEFAULT) {
            first = m_default;
        } else {
            const int from = SelMinDoc();
            const int to = SelMaxDoc();
            if (from == to) {
                // Without a selection this is the insertion format, including one that
                // SetCharFormat has set but no text uses yet.
                first = EffectiveOf(m_cur.charFormat());
            } else {
                bool seen = false;
                for (QTextBlock b = m_doc->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
                    for (auto it = b.begin(); !it.atEnd(); ++it) {
                        const QTextFragment f = it.fragment();
                        // Fragments of the first and last paragraph that lie outside the selection
                        // must not influence the mask.
                        if (std::max(from, f.position()) >= std::min(to, f.position() + f.length())) {
                            continue;
                        }
                        const Effective e = EffectiveOf(f.charFormat());
                        if (!seen) {
                            first = e;
                            seen = true;
                        } else {
                            mask &= ~Differences(first, e);
                        }
                    }
                }
                // The selection covers no text, only paragraph breaks, so the cursor's format is
                // reported.
                if (!seen) {
                    first = EffectiveOf(m_cur.charFormat());
                }
            }
        }
        CHARFORMAT2W out{};
        out.cbSize = size;
        out.dwMask = mask;
        out.dwEffects = (first.bold ? CFE_BOLD : 0) | (first.italic ? CFE_ITALIC : 0) |
                        (first.underline ? CFE_UNDERLINE : 0) | (first.strike ? CFE_STRIKEOUT : 0) |
                        (first.link ? CFE_LINK : 0) | (first.autoColor ? CFE_AUTOCOLOR : 0) |
                        (first.autoBack && size == sizeof(CHARFORMAT2W) ? CFE_AUTOBACKCOLOR : 0);
        out.yHeight = first.height;
        out.crTextColor = first.autoColor ? GetSysColor(COLOR_WINDOWTEXT) : first.color;
        out.bCharSet = 204; // RUSSIAN_CHARSET
        // A longer face name is cut; the last element stays zero from the initialisation and ends
        // the string.
        const size_t n = std::min(first.face.size(), static_cast<size_t>(LF_FACESIZE - 1));
        std::copy_n(first.face.data(), n, out.szFaceName);
        out.wWeight = static_cast<WORD>(first.bold ? 700 : 400);
        out.crBackColor = first.autoBack ? GetSysColor(COLOR_WINDOW) : first.back;
        // Copies no more than the size the caller gave, so the shorter structure is not overrun.
        std::memcpy(p, &out, size);
        return mask;
    }

    // --- paragraph formats -------------------------------------------------------------------------
    static bool ValidParaFormat(const void* p) {
        if (p == nullptr) {
            return false;
        }
        const UINT size = *static_cast<const UINT*>(p);
        return size == sizeof(PARAFORMAT) || size == sizeof(PARAFORMAT2);
    }

    // Applies to every paragraph the selection touches, including the caret's own when nothing is
    // selected. An alignment outside the accepted range refuses the whole request before anything
    // is changed.
    bool SetParaFormat(const void* p) {
        if (!ValidParaFormat(p)) {
            return false;
        }
        PARAFORMAT pf{};
        // The larger structure begins with the fields of the smaller one, and only those are used,
        // so one copy of the smaller size serves both.
        std::memcpy(&pf, p, sizeof pf);
        if ((pf.dwMask & PFM_ALIGNMENT) != 0 && (pf.wAlignment < PFA_LEFT || pf.wAlignment > PFA_JUSTIFY)) {
            return false;
        }
        const int from = SelMinDoc();
        const int to = SelMaxDoc();
        Edit(true, false, [&](QTextCursor&) {
            // A cursor of its own, so the selection is not disturbed while the paragraphs are
            // visited.
            QTextCursor c(m_doc.get());
            const QTextBlock last = m_doc->findBlock(to);
            for (QTextBlock b = m_doc->findBlock(from); b.isValid(); b = b.next()) {
                QTextBlockFormat f = b.blockFormat();
                ModifyBlock(f, pf);
                c.setPosition(b.position());
                c.setBlockFormat(f);
                // The last paragraph is compared after it has been changed, which makes the range
                // inclusive.
                if (b == last) {
                    break;
                }
            }
        });
        return true;
    }

    // Takes the first paragraph's values and clears the mask bits on which any other selected
    // paragraph differs. Tab stops and numbering are reported as present with zeros.
    DWORD GetParaFormat(void* p) const {
        if (!ValidParaFormat(p)) {
            return 0;
        }
        const UINT size = *static_cast<const UINT*>(p);
        const int from = SelMinDoc();
        const int to = SelMaxDoc();
        DWORD mask =
            PFM_ALIGNMENT | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET | PFM_TABSTOPS | PFM_NUMBERING;
        const QTextBlock last = m_doc->findBlock(to);
        rtf::ParaFormat first = ParaOf(m_doc->findBlock(from));
        // Looks ahead at b.next(), so the loop compares the second paragraph up to and including
        // the last one and does nothing when there is just one.
        for (QTextBlock b = m_doc->findBlock(from); b.isValid() && b != last; b = b.next()) {
            const rtf::ParaFormat f = ParaOf(b.next());
            mask &= ~((f.align != first.align ? PFM_ALIGNMENT : 0) |
                      (f.startIndent != first.startIndent ? PFM_STARTINDENT : 0) |
                      (f.rightIndent != first.rightIndent ? PFM_RIGHTINDENT : 0) |
                      (f.offset != first.offset ? PFM_OFFSET : 0));
        }
        PARAFORMAT2 out{};
        out.cbSize = size;
        out.dwMask = mask;
        out.wAlignment = first.align;
        out.dxStartIndent = first.startIndent;
        out.dxRightIndent = first.rightIndent;
        out.dxOffset = first.offset;
        std::memcpy(p, &out, size);
        return mask;
    }

    // --- streams -----------------------------------------------------------------------------------
    LRESULT StreamIn(WPARAM format, EDITSTREAM* es) {
        if (es == nullptr || es->pfnCallback == nullptr) {
            return 0;
        }
        es->dwError = 0;
        std::string bytes;
        // The source is read to its end before the document is touched, so a failure halfway
        // leaves the text unchanged.
        std::vector<BYTE> buffer(kStreamChunk);
        for (;;) {
            LONG got = 0;
            const DWORD err = es->pfnCallback(es->dwCookie, buffer.data(), kStreamChunk, &got);
            if (err != 0) {
                es->dwError = err; // a failed read changes nothing
                return 0;
            }
            if (got <= 0) {
                break;
            }
            // The count from the callback is capped at the buffer size, so a larger claim cannot
            // make the copy read past the buffer.
            bytes.append(reinterpret_cast<const char*>(buffer.data()),
                         static_cast<size_t>(std::min<LONG>(got, kStreamChunk)));
            if (bytes.size() > kMaxStreamBytes) {
                es->dwError = static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY);
                return 0;
            }
        }
        const bool selection = (format & SFF_SELECTION) != 0;
        const WPARAM kind = format & 0x0F;
        // What stays after the replaced part is gone. With 10 characters and 4 selected that is 6;
        // if the length is 13 afterwards, 7 came in, and this is the result.
        const int before = Length() - (selection ? SelMax() - SelMin() : Length());
        // Data announced as RTF that does not start like RTF is inserted as plain text.
        if ((kind == SF_RTF || kind == SF_RTFNOOBJS) && rtf::LooksLikeRtf(bytes)) {
            ReplaceWithDocument(rtf::Read(bytes, static_cast<size_t>(kMaxDocChars)), selection, false, true);
        } else {
            ReplaceWithPlain(DecodeStream(format, bytes), selection, false, true);
        }
        return std::max(0, Length() - before);
    }

    // Builds the complete output first and then passes it on in chunks of up to 4096 bytes. The
    // callback may take less than it is offered; the next chunk starts where it stopped.
    LRESULT StreamOut(WPARAM format, EDITSTREAM* es) const {
        if (es == nullptr || es->pfnCallback == nullptr) {
            return 0;
        }
        es->dwError = 0;
        const bool selection = (format & SFF_SELECTION) != 0;
        const int from = selection ? SelMinDoc() : 0;
        const int to = selection ? SelMaxDoc() : DocLength();
        const WPARAM kind = format & 0x0F;
        std::string bytes;
        int unit = 1;
        if (kind == SF_RTF || kind == SF_RTFNOOBJS) {
            bytes = rtf::Write(ToDocument(from, to), m_default.face);
        } else {
            const std::u16string text = TextOf(from, to);
            const UINT cp = StreamCodePage(format);
            if (cp == CP_UTF16LE) {
                bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
                // For UTF-16 the result counts characters, so the bytes written are halved at the
                // end; in the other formats it counts bytes.
                unit = 2;
            } else {
                bytes = EncodeCodePage(cp, text);
            }
        }
        size_t done = 0;
        while (done < bytes.size()) {
            const LONG chunk = static_cast<LONG>(std::min<size_t>(kStreamChunk, bytes.size() - done));
            LONG wrote = 0;
            const DWORD err =
                es->pfnCallback(es->dwCookie, reinterpret_cast<LPBYTE>(bytes.data() + done), chunk, &wrote);
            if (err != 0) {
                es->dwError = err;
                break;
            }
            // A callback that takes nothing ends the output without an error; going on would offer
            // the same bytes forever.
            if (wrote <= 0) {
                break;
            }
            // Capped at the chunk, so a callback claiming more than it was given cannot push the
            // position past the data.
            done += static_cast<size_t>(std::min(wrote, chunk));
        }
        return static_cast<LRESULT>(done / static_cast<size_t>(unit));
    }

    // --- EM_SETTEXTEX / EM_GETTEXTEX ---------------------------------------------------------------
    LRESULT SetTextEx(const SETTEXTEX* st, LPARAM text) {
        // Without a structure the defaults apply: the whole text is replaced and the bytes are in
        // the ANSI code page.
        const DWORD flags = st != nullptr ? st->flags : ST_DEFAULT;
        const UINT cp = st != nullptr ? st->codepage : CP_ACP;
        const bool selection = (flags & ST_SELECTION) != 0;
        const bool keepUndo = (flags & ST_KEEPUNDO) != 0;
        const int before = Length() - (selection ? SelMax() - SelMin() : Length());
        std::string bytes;
        std::u16string wide;
        bool rtfText = false;
        // Wide text that looks like RTF is turned into bytes for the reader, while byte text that
        // looks like RTF is passed on undecoded, as RTF carries its own character encoding.
        if (text != 0 && (cp == CP_UTF16LE || (flags & ST_UNICODE) != 0)) {
            wide = reinterpret_cast<const char16_t*>(text);
            rtfText = LooksLikeRtfText(wide);
            if (rtfText) {
                bytes = Narrow(wide);
            }
        } else if (text != 0) {
            bytes = reinterpret_cast<const char*>(text);
            rtfText = rtf::LooksLikeRtf(bytes);
            if (!rtfText) {
                wide = DecodeCodePage(ValidCodePage(cp), bytes);
            }
        }
        if (rtfText) {
            ReplaceWithDocument(rtf::Read(bytes, static_cast<size_t>(kMaxDocChars)), selection, keepUndo,
                                selection);
        } else {
            // The text limit holds only when a selection is replaced; a complete new text is not
            // cut. ReplaceWithDocument above is called by the same rule.
            ReplaceWithPlain(wide, selection, keepUndo, selection);
        }
        // The number of characters that came in for a selection, but a plain 1 for the whole text.
        return selection ? std::max(0, Length() - before) : 1;
    }

    // The cb field is the buffer's size in bytes and includes the terminator. Text that does not
    // fit is cut, and the result counts what was copied without the terminator.
    LRESULT GetTextEx(const GETTEXTEX* gt, LPARAM buffer) const {
        if (gt == nullptr || buffer == 0 || gt->cb == 0) {
            return 0;
        }
        const std::u16string text = (gt->flags & GT_SELECTION) != 0 ? SelText() : Text();
        if (gt->codepage == CP_UTF16LE) {
            auto* out = reinterpret_cast<char16_t*>(buffer);
            // With cb 10 there is room for 5 units, so at most 4 characters and the zero. With cb
            // 1 not even the terminator fits and nothing is written.
            const size_t room = gt->cb / sizeof(char16_t);
            if (room == 0) {
                return 0;
            }
            const size_t n = std::min(text.size(), room - 1);
            std::copy_n(text.data(), n, out);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        // Stands in for characters the code page lacks; without a choice by the caller it is a
        // question mark.
        const char def =
            gt->lpDefaultChar != nullptr && gt->lpDefaultChar[0] != 0 ? gt->lpDefaultChar[0] : '?';
        bool used = false;
        const std::string bytes = EncodeCodePage(ValidCodePage(gt->codepage), text, def, &used);
        if (gt->lpUsedDefChar != nullptr) {
            *gt->lpUsedDefChar = used ? TRUE : FALSE;
        }
        auto* out = reinterpret_cast<char*>(buffer);
        // One byte is held back for the terminating zero; cb is at least 1 here, so the
        // subtraction cannot wrap.
        const size_t n = std::min(bytes.size(), static_cast<size_t>(gt->cb) - 1);
        std::memcpy(out, bytes.data(), n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }

    // Counts characters unless GTL_NUMBYTES is set. For code pages other than UTF-16 the bytes are
    // known only after encoding, so the whole text is encoded just to be measured. The terminator
    // is not included.
    LRESULT TextLengthEx(const GETTEXTLENGTHEX* g) const {
        if (g == nullptr || (g->flags & GTL_NUMBYTES) == 0) {
            return Length();
        }
        if (g->codepage == CP_UTF16LE) {
            return static_cast<LRESULT>(Length()) * 2;
        }
        return static_cast<LRESULT>(EncodeCodePage(ValidCodePage(g->codepage), Text()).size());
    }

    // --- finding -----------------------------------------------------------------------------------
    // The first match in the range (backwards without FR_DOWN); -1 when there is none.
    LONG Find(WPARAM flags, CHARRANGE range, const char16_t* what, CHARRANGE* found) const {
        if (what == nullptr || what[0] == 0) {
            return -1;
        }
        // The search runs on the text with "\r\n" breaks, so its indices are window positions and
        // can be returned unchanged.
        const std::u16string text = Text();
        std::u16string needle(what);
        const LONG len = static_cast<LONG>(text.size());
        const LONG n = static_cast<LONG>(needle.size());
        const bool matchCase = (flags & FR_MATCHCASE) != 0;
        const bool whole = (flags & FR_WHOLEWORD) != 0;
        // Folds one UTF-16 unit to one unit, which keeps text and needle in step with each other
        // and with the positions.
        auto fold = [&](char16_t c) {
            return matchCase ? c : static_cast<char16_t>(QChar(c).toCaseFolded().unicode());
        };
        auto matchAt = [&](LONG at) {
            for (LONG k = 0; k < n; ++k) {
                if (fold(text[static_cast<size_t>(at + k)]) != fold(needle[static_cast<size_t>(k)])) {
                    return false;
                }
            }
            // The characters next to the match are looked at even when they lie outside the
            // searched range; only the ends of the text count as word ends by themselves.
            if (whole) {
                if (at > 0 && IsWordChar(text[static_cast<size_t>(at - 1)])) {
                    return false;
                }
                if (at + n < len && IsWordChar(text[static_cast<size_t>(at + n)])) {
                    return false;
                }
            }
            return true;
        };
        LONG result = -1;
        if ((flags & FR_DOWN) != 0) {
            const LONG start = std::clamp<LONG>(range.cpMin, 0, len);
            const LONG end = range.cpMax < 0 || range.cpMax > len ? len : range.cpMax;
            // The whole match has to lie inside the range, not just its start.
            for (LONG at = start; at + n <= end; ++at) {
                if (matchAt(at)) {
                    result = at;
                    break;
                }
            }
        } else {
            // Backwards the range is given the other way round: cpMin is where the search begins
            // and cpMax where it stops. A negative cpMin means the end of the text.
            const LONG start = range.cpMin < 0 || range.cpMin > len ? len : range.cpMin;
            const LONG stop = std::clamp<LONG>(range.cpMax, 0, len);
            // The match must end at or before the start. For "abc" in "abcabc", starting at 6
            // tries index 3 first and finds it; starting at 3 finds index 0.
            for (LONG at = start - n; at >= stop; --at) {
                if (matchAt(at)) {
                    result = at;
                    break;
                }
            }
        }
        if (found != nullptr) {
            *found = result >= 0 ? CHARRANGE{result, result + n} : CHARRANGE{-1, -1};
        }
        return result;
    }

    // --- settings ----------------------------------------------------------------------------------
    void SetFont(HFONT font, bool redraw) {
        m_font = font;
        DefaultFromFont();
        if (redraw) {
            Invalidate();
        }
    }
    HFONT Font() const { return m_font; }

    // Zero does not mean an empty field but a separate built-in maximum. Lowering the limit does
    // not shorten text that is already there; FitLimit only looks at what comes in.
    void SetLimit(int limit) { m_limit = limit <= 0 ? kRichEditLimitForZero : limit; }
    int Limit() const { return m_limit; }
    void SetModified(bool on) { m_modified = on; }
    bool Modified() const { return m_modified; }

    COLORREF SetBackground(bool system, COLORREF color) {
        // The result is the colour shown so far, also when that was the system's and not one set
        // here.
        const COLORREF old = m_backSystem ? GetSysColor(COLOR_WINDOW) : m_back;
        m_backSystem = system;
        m_back = color;
        Invalidate();
        return old;
    }

    void HideSelection(bool hide) {
        m_hideSel = hide;
        Invalidate();
    }

    void SetTargetDevice(HDC dc, LPARAM width) {
        // A null device with width 1 is the agreed way to ask for no wrapping at all; width 0 or
        // less means wrapping at the window.
        if (dc == nullptr && width == 1) {
            m_wrap = Wrap::None;
        } else if (width <= 0) {
            m_wrap = Wrap::Window;
        } else {
            m_wrap = Wrap::Width;
            // Capped before the cast, so a large 64-bit width does not turn negative.
            m_wrapTwips = static_cast<LONG>(std::min<LPARAM>(width, 0x7FFFFFFF));
        }
        Relayout();
        ScrollCaretIntoView();
    }

    DWORD Options() const { return (Style() & kStyleOptions) | m_options; }

    DWORD SetOptions(WPARAM op, DWORD value) {
        DWORD cur = Options();
        switch (op) {
        case ECOOP_SET:
            cur = value;
            break;
        case ECOOP_OR:
            cur |= value;
            break;
        case ECOOP_AND:
            cur &= value;
            break;
        case ECOOP_XOR:
            cur ^= value;
            break;
        default:
            return Options();
        }
        // Clears the style bits that are off in the new value and then sets those that are on, so
        // the style ends up matching it.
        SetStyleBits(m_h, kStyleOptions & ~cur, false);
        SetStyleBits(m_h, kStyleOptions & cur, true);
        // These two cannot live in the window style: ECO_AUTOWORDSELECTION, for one, has the same
        // value as ES_CENTER and would centre the text.
        m_options = cur & (ECO_AUTOWORDSELECTION | ECO_SELECTIONBAR);
        Invalidate();
        return Options();
    }

    void SetAutoUrl(bool on) {
        if (m_links->autoUrl != on) {
            m_links->autoUrl = on;
            // The links are drawn by the highlighter, which runs by itself only on changed blocks,
            // so the existing text has to be gone over once.
            m_links->rehighlight();
            Invalidate();
        }
    }

    void SetMargins(WPARAM which, LPARAM values) {
        if ((which & EC_LEFTMARGIN) != 0) {
            // Each half is read as a signed 16-bit number and negative margins become 0. The
            // margin without its bit in which stays as it was.
            m_marginLeft = std::max<int>(0, static_cast<short>(LOWORD(values)));
        }
        if ((which & EC_RIGHTMARGIN) != 0) {
            m_marginRight = std::max<int>(0, static_cast<short>(HIWORD(values)));
        }
        Relayout();
        Invalidate();
    }
    LRESULT Margins() const { return MAKELONG(m_marginLeft, m_marginRight); }

    // --- notifications -----------------------------------------------------------------------------
    DWORD EventMask() const { return m_eventMask; }
    DWORD SetEventMask(DWORD mask) {
        const DWORD old = m_eventMask;
        m_eventMask = mask;
        return old;
    }

    // EN_SELCHANGE when the selection differs from the one last told.
    void NotifySelChange() {
        const std::pair<int, int> now{SelMin(), SelMax()};
        if (now == m_lastSel) {
            return;
        }
        // Stored before the parent is told, so a message the parent sends from its handler does
        // not report the same change again. It is also stored when the mask is off, so switching
        // the notification on later does not bring up an old change.
        m_lastSel = now;
        if ((m_eventMask & ENM_SELCHANGE) == 0) {
            return;
        }
        SELCHANGE sc{};
        sc.nmhdr = Header(EN_SELCHANGE);
        sc.chrg = CHARRANGE{now.first, now.second};
        const int n = now.second - now.first;
        // A single selected paragraph break counts as two window positions and is therefore
        // reported as several characters.
        sc.seltyp = n == 0 ? SEL_EMPTY : static_cast<WORD>(SEL_TEXT | (n > 1 ? SEL_MULTICHAR : 0));
        SendNotify(&sc.nmhdr);
    }

    NMHDR Header(UINT code) const { return NMHDR{m_h, static_cast<UINT_PTR>(GetDlgCtrlID(m_h)), code}; }

    LRESULT SendNotify(NMHDR* hdr) const {
        HWND parent = GetParent(m_h);
        // The answer matters to callers: for EN_MSGFILTER and EN_LINK a value other than 0 means
        // the parent handled the message. A window without a parent gives 0, so processing goes
        // on.
        return parent != nullptr ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr))
                                 : 0;
    }

    // --- lines -------------------------------------------------------------------------------------
    const std::vector<LineInfo>& Lines() {
        // The table is rebuilt on first use after a change, so several changes in a row cost one
        // rebuild. References into it hold only until something sets m_linesDirty and Lines is
        // called again.
        if (m_linesDirty) {
            BuildLines();
        }
        return m_lines;
    }
    int LineCount() { return static_cast<int>(Lines().size()); }
    int LineOfWin(int w) {
        const auto& lines = Lines();
        auto it = std::upper_bound(lines.begin(), lines.end(), w,
                                   [](int v, const LineInfo& l) { return v < l.winStart; });
        return std::max(0, static_cast<int>(it - lines.begin()) - 1);
    }
    const LineInfo& Line(int i) { return Lines()[static_cast<size_t>(i)]; }

    int FirstVisibleLine() {
        const auto& lines = Lines();
        auto it = std::upper_bound(lines.begin(), lines.end(), m_yOffset,
                                   [](int y, const LineInfo& l) { return y < l.bottom; });
        return std::clamp(static_cast<int>(it - lines.begin()), 0,
                          std::max(0, static_cast<int>(lines.size()) - 1));
    }

    LRESULT LineLengthOf(WPARAM wParam) {
        const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
        // For -1 the result is the number of unselected characters on the lines the selection
        // touches, or the caret line's length when nothing is selected. Any other value is a
        // character index, not a line number.
        if (index == -1) {
            const int selMin = SelMin();
            const int selMax = SelMax();
            if (selMin == selMax) {
                return Line(LineOfWin(selMin)).winLength;
            }
            const LineInfo& first = Line(LineOfWin(selMin));
            const LineInfo& last = Line(LineOfWin(selMax));
            // On a line of 10 characters starting at 0 with 3 to 6 selected, this is 3 before the
            // selection plus 4 after it, so 7. The maximum covers a selection end that lies inside
            // the line's break.
            return (selMin - first.winStart) + std::max(0, last.winStart + last.winLength - selMax);
        }
        if (index < 0 || index > Length()) {
            return 0;
        }
        return Line(LineOfWin(index)).winLength;
    }

    LRESULT GetLine(int line, LPARAM lParam) {
        auto* buf = reinterpret_cast<char16_t*>(lParam);
        if (buf == nullptr || line < 0 || line >= LineCount()) {
            return 0;
        }
        // The caller passes the buffer's size in its first word, so it has to be read before the
        // text overwrites it.
        const int size = *reinterpret_cast<const WORD*>(buf);
        const LineInfo& l = Line(line);
        const std::u16string text = TextOf(WinToDoc(l.winStart), WinToDoc(l.winStart + l.winLength));
        const int n = std::min(size, static_cast<int>(text.size()));
        // No terminator is added; the caller relies on the returned count.
        std::memcpy(buf, text.data(), static_cast<size_t>(n) * sizeof(char16_t));
        return n;
    }

    // --- geometry ----------------------------------------------------------------------------------
    RECT FormatRect() const {
        RECT rc{};
        GetClientRect(m_h, &rc);
        rc.left += kInset + m_marginLeft;
        rc.top += kInset;
        // The margins may exceed a narrow window; the rectangle then becomes empty instead of
        // turning inside out.
        rc.right = std::max(rc.left, rc.right - kInset - m_marginRight);
        rc.bottom = std::max(rc.top, rc.bottom - kInset);
        return rc;
    }

    // Client coordinates of the top of the caret before document position pos, and its height.
    QRect CaretRect(int pos) const {
        pos = std::clamp(pos, 0, DocLength());
        // Goes through View, so in a password field the caret stands between the masked characters
        // that are visible. The position fits because both documents are of equal length.
        QTextBlock b = View().findBlock(pos);
        if (!b.isValid()) {
            b = View().lastBlock();
        }
        const QRectF br = View().documentLayout()->blockBoundingRect(b);
        const QTextLayout* l = b.layout();
        const RECT fmt = FormatRect();
        const int ox = fmt.left - m_xOffset;
        const int oy = fmt.top - m_yOffset;
        // A block that has no lines laid out yet still needs a caret, so the default font's height
        // is used.
        if (l == nullptr || l->lineCount() == 0) {
            return QRect(ox + static_cast<int>(br.x()), oy + static_cast<int>(br.y()), 1,
                         DefaultLineHeight());
        }
        const int rel = pos - b.position();
        // In a wrapped paragraph this picks the displayed line that holds the position; the last
        // line serves when none claims it.
        QTextLine line = l->lineForTextPosition(rel);
        if (!line.isValid()) {
            line = l->lineAt(l->lineCount() - 1);
        }
        const QPointF origin = br.topLeft(); // the layout's position: lines are relative to it
        const qreal x = origin.x() + line.cursorToX(rel);
        const qreal y = origin.y() + line.y();
        return QRect(ox + static_cast<int>(std::floor(x)), oy + static_cast<int>(std::lround(y)), 1,
                     std::max(1, static_cast<int>(std::lround(line.height()))));
    }

    POINT PosOfWin(int w) const {
        const QRect r = CaretRect(WinToDoc(w));
        return POINT{r.x(), r.y()};
    }

    // The document position at a client point; exact asks for a point on a character (-1 if none).
    int HitTest(POINT pt, bool exact) const {
        const RECT fmt = FormatRect();
        const QSizeF size = View().documentLayout()->documentSize();
        // Client to document coordinates: take off the format rectangle's corner and add what is
        // scrolled away, the reverse of CaretRect.
        qreal x = pt.x - fmt.left + m_xOffset;
        qreal y = pt.y - fmt.top + m_yOffset;
        // Points above or below the text are pulled to the first or last line, so the hit keeps
        // the column of the pointer instead of going to the very start or end.
        if (!exact) {
            y = std::clamp<qreal>(y, 0, std::max<qreal>(0, size.height() - 1));
        }
        const int at = View().documentLayout()->hitTest(QPointF(x, y), exact ? Qt::ExactHit : Qt::FuzzyHit);
        if (exact) {
            return at;
        }
        return at < 0 ? (y <= 0 ? 0 : DocLength()) : std::clamp(at, 0, DocLength());
    }

    // --- scrolling ---------------------------------------------------------------------------------
    void ScrollCaretIntoView() {
        const RECT fmt = FormatRect();
        const int width = fmt.right - fmt.left;
        const int height = fmt.bottom - fmt.top;
        const QRect r = CaretRect(m_cur.position());
        // CaretRect gives client coordinates, so the scroll offset is added back to compare with
        // offsets counted from the top of the document.
        const int top = r.y() - fmt.top + m_yOffset;
        const int bottom = top + r.height();
        if (Multi()) {
            // Scrolls just far enough: up until the caret's line is the first thing visible, or
            // down until its bottom touches the lower edge.
            if (top < m_yOffset) {
                m_yOffset = top;
            } else if (bottom > m_yOffset + height) {
                m_yOffset = std::max(0, bottom - height);
            }
        }
        if (!Wraps()) {
            const int x = r.x() - fmt.left + m_xOffset;
            if (x < m_xOffset) {
                // Sideways it jumps a quarter of the width further, so typing does not scroll at
                // every character. With width 200 and offset 100, a caret at 50 gives offset 0,
                // and one at 320 gives 171.
                m_xOffset = std::max(0, x - width / 4);
            } else if (x >= m_xOffset + width) {
                m_xOffset = x - width + 1 + width / 4;
            }
        }
        // Runs even when nothing scrolled, because the caret itself may have moved.
        PlaceCaret();
        UpdateScrollBars();
        Invalidate();
    }

    // Scrolls so that line becomes the first visible one (clamped); returns the lines scrolled.
    int ScrollToLine(int line) {
        const int before = FirstVisibleLine();
        const auto& lines = Lines();
        if (lines.empty()) {
            return 0;
        }
        line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
        SetYOffset(lines[static_cast<size_t>(line)].top);
        // Measured afterwards, since SetYOffset may stop early near the end of the text. The
        // result is negative when scrolling up.
        return FirstVisibleLine() - before;
    }

    void SetYOffset(int y) {
        const RECT fmt = FormatRect();
        const int height = fmt.bottom - fmt.top;
        // Asked from the layout at every call, so the bound fits the text as it is now. A text
        // shorter than the window keeps offset 0.
        const int docHeight = static_cast<int>(std::ceil(View().documentLayout()->documentSize().height()));
        m_yOffset = std::clamp(y, 0, std::max(0, docHeight - height));
        PlaceCaret();
        UpdateScrollBars();
        Invalidate();
    }

    void SetXOffset(int x) {
        // Wrapped text has nothing to the side, so its horizontal offset is left alone.
        if (Wraps()) {
            return;
        }
        const int docWidth = static_cast<int>(std::ceil(View().documentLayout()->documentSize().width()));
        // Bounded by the document's full width, not the width minus the window, so the end of a
        // long line can be scrolled to the left edge.
        m_xOffset = std::clamp(x, 0, std::max(0, docWidth));
        PlaceCaret();
        UpdateScrollBars();
        Invalidate();
    }

    // The vertical part comes first, and either part is skipped when zero, so a purely vertical
    // scroll leaves the horizontal offset untouched.
    void LineScroll(int chars, int lines) {
        if (lines != 0) {
            ScrollToLine(FirstVisibleLine() + lines);
        }
        if (chars != 0) {
            SetXOffset(m_xOffset + chars * AverageCharWidth());
        }
    }

    void VScroll(int code, int thumb) {
        const RECT fmt = FormatRect();
        const int page = std::max(1, static_cast<int>(fmt.bottom - fmt.top));
        switch (code) {
        case SB_LINEUP:
            ScrollToLine(FirstVisibleLine() - 1);
            break;
        case SB_LINEDOWN:
            ScrollToLine(FirstVisibleLine() + 1);
            break;
        case SB_PAGEUP:
            SetYOffset(m_yOffset - page);
            break;
        case SB_PAGEDOWN:
            SetYOffset(m_yOffset + page);
            break;
        case SB_TOP:
            SetYOffset(0);
            break;
        case SB_BOTTOM:
            // Larger than any usual height; SetYOffset brings it down to the last possible offset.
            // HScroll uses the same device for the right end.
            SetYOffset(0x3FFFFFFF);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            // The scroll bar's range is in pixels, see UpdateScrollBars, so the thumb position is
            // an offset as it stands.
            SetYOffset(thumb);
            break;
        default:
            // Unknown codes, such as the end of a scroll, return here and cause no notification.
            return;
        }
        NotifyScroll(EN_VSCROLL);
    }

    void HScroll(int code, int thumb) {
        const RECT fmt = FormatRect();
        const int page = std::max(1, static_cast<int>(fmt.right - fmt.left));
        switch (code) {
        case SB_LINELEFT:
            SetXOffset(m_xOffset - AverageCharWidth());
            break;
        case SB_LINERIGHT:
            SetXOffset(m_xOffset + AverageCharWidth());
            break;
        case SB_PAGELEFT:
            SetXOffset(m_xOffset - page);
            break;
        case SB_PAGERIGHT:
            SetXOffset(m_xOffset + page);
            break;
        case SB_LEFT:
            SetXOffset(0);
            break;
        case SB_RIGHT:
            SetXOffset(0x3FFFFFFF);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            SetXOffset(thumb);
            break;
        default:
            return;
        }
        NotifyScroll(EN_HSCROLL);
    }

    void NotifyScroll(UINT code) {
        if ((m_eventMask & ENM_SCROLL) != 0) {
            NotifyParent(m_h, code);
        }
    }

    void Resized() {
        Relayout();
        ScrollCaretIntoView();
    }

    // --- painting ----------------------------------------------------------------------------------
    void Paint(HDC dc) const {
        RECT rc{};
        GetClientRect(m_h, &rc);
        // A disabled window uses the system's grey colours and ignores any that were set, for the
        // background and for text without a colour of its own.
        const bool enabled = IsWindowEnabled(m_h) != FALSE;
        const COLORREF back = !enabled       ? GetSysColor(COLOR_3DFACE)
                              : m_backSystem ? GetSysColor(COLOR_WINDOW)
                                             : m_back;
        const COLORREF text = !enabled              ? GetSysColor(COLOR_GRAYTEXT)
                              : m_default.autoColor ? GetSysColor(COLOR_WINDOWTEXT)
                                                    : m_default.color;
        // Without the focus the selection is drawn only under ES_NOHIDESEL, and EM_HIDESELECTION
        // overrides both.
        const bool showSel =
            m_cur.hasSelection() && !m_hideSel && (m_focused || (Style() & ES_NOHIDESEL) != 0);
        const RECT fmt = FormatRect();
        gdi::PaintWithQt(dc, [&](QPainter& p) {
            p.fillRect(QRect(0, 0, rc.right - rc.left, rc.bottom - rc.top), ToQColor(back));
            p.setClipRect(QRect(fmt.left, fmt.top, fmt.right - fmt.left, fmt.bottom - fmt.top),
                          Qt::IntersectClip);
            p.translate(fmt.left - m_xOffset, fmt.top - m_yOffset);
            QAbstractTextDocumentLayout::PaintContext ctx;
            // Keeps Qt from drawing a text cursor, as the window uses the system caret.
            ctx.cursorPosition = -1;
            ctx.palette.setColor(QPalette::Text, ToQColor(text));
            // In document coordinates, because the painter has been moved by the scroll offset: it
            // names the part of the document that shows in the window.
            ctx.clip = QRectF(m_xOffset, m_yOffset, fmt.right - fmt.left, fmt.bottom - fmt.top);
            if (showSel) {
                QAbstractTextDocumentLayout::Selection sel;
                // The cursor belongs to the real document even when the password view is drawn;
                // only its positions count, and they are equal in both.
                sel.cursor = m_cur;
                sel.format.setBackground(ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
                sel.format.setForeground(ToQColor(GetSysColor(COLOR_HIGHLIGHTTEXT)));
                ctx.selections.append(sel);
            }
            View().documentLayout()->draw(&p, ctx);
        });
    }

    void PaintWindow() {
        // The caret is hidden while painting, as drawing underneath a visible one would leave
        // traces when it blinks. HideCaret and ShowCaret have to stay balanced, so one flag
        // governs both.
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

    void Invalidate() const { InvalidateRect(m_h, nullptr, FALSE); }

    // Carries the window's style and size over to the document. Call it after a change of style,
    // size, margins or wrap mode; the line table and the password view are renewed with it.
    void Relayout() {
        const DWORD st = Style();
        QTextOption opt = m_doc->defaultTextOption();
        const QTextOption::WrapMode wrap =
            Wraps() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap;
        const Qt::Alignment align = (st & ES_RIGHT) != 0    ? Qt::AlignRight
                                    : (st & ES_CENTER) != 0 ? Qt::AlignHCenter
                                                            : Qt::AlignLeft;
        // The option is set only on a real difference, because setting it makes Qt lay out the
        // whole document again. The width below is treated the same way.
        if (opt.wrapMode() != wrap || opt.alignment() != align) {
            opt.setWrapMode(wrap);
            opt.setAlignment(align);
            opt.setTabStopDistance(48.0); // half an inch, as the rich edit's default tabs
            m_doc->setDefaultTextOption(opt);
        }
        const RECT fmt = FormatRect();
        // At least one pixel: a text width of zero or less would not be a usable line length for a
        // window that has shrunk to nothing.
        const qreal width = m_wrap == Wrap::Width ? std::max(1, TwipsToPixels(m_wrapTwips))
                                                  : std::max<LONG>(1, fmt.right - fmt.left);
        if (m_doc->textWidth() != width) {
            m_doc->setTextWidth(width);
        }
        m_linesDirty = true;
        SyncShown();
    }

    // --- password --------------------------------------------------------------------------------
    // A single-line field shows its characters as the password character: a second document, laid out
    // and drawn in place of the text, with the same positions.
    void SetPasswordChar(char16_t c) {
        if (Multi()) {
            return;
        }
        m_password = c;
        // Keeps the window style in agreement, so code that looks only at ES_PASSWORD sees the
        // same state. A zero character switches the masking off.
        SetStyleBits(m_h, ES_PASSWORD, c != 0);
        // Made on first use and then kept. When masking is off View passes it over, so a leftover
        // one does no harm.
        if (c != 0 && !m_shown) {
            m_shown = std::make_unique<QTextDocument>();
            m_shown->setDocumentMargin(0);
            m_shown->setUndoRedoEnabled(false);
        }
        m_linesDirty = true;
        SyncShown();
        ScrollCaretIntoView();
    }
    char16_t PasswordChar() const { return m_password; }

private:
    static constexpr int kMaxDocChars = 0x7FFFFFFE;

    // The document that is laid out and drawn.
    const QTextDocument& View() const { return m_password != 0 && m_shown ? *m_shown : *m_doc; }

    void SyncShown() {
        if (m_password == 0 || !m_shown) {
            return;
        }
        // Font, options and width are copied so both documents wrap and align alike; the separate
        // layouts would otherwise give different caret places.
        m_shown->setDefaultFont(m_doc->defaultFont());
        m_shown->setDefaultTextOption(m_doc->defaultTextOption());
        m_shown->setTextWidth(m_doc->textWidth());
        QString masked = m_doc->toRawText();
        for (QChar& c : masked) {
            // Each character is replaced by exactly one and the breaks stay, so a position means
            // the same in both documents.
            if (c != QChar::ParagraphSeparator) {
                c = QChar(m_password);
            }
        }
        m_shown->clear();
        QTextCursor(m_shown.get()).insertText(masked);
        // The line table describes the document that is shown, and that has just been refilled.
        m_linesDirty = true;
    }

    static bool LooksLikeRtfText(std::u16string_view text) {
        size_t i = 0;
        // Blanks and breaks ahead of the opening brace do not stop the text from counting as RTF.
        while (i < text.size() &&
               (text[i] == u' ' || text[i] == u'\r' || text[i] == u'\n' || text[i] == u'\t')) {
            ++i;
        }
        return text.substr(i, 5) == u"{\\rtf";
    }

    // RTF given as wide text: ASCII stays, other characters become escapes the reader takes back.
    static std::string Narrow(std::u16string_view text) {
        std::string out;
        out.reserve(text.size());
        for (const char16_t c : text) {
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                continue;
            }
            rtf::AppendNonAscii(out, c);
        }
        return out;
    }

    // Turns the symbolic code pages into the actual ANSI one and falls back to it for numbers the
    // system does not know, so callers get a page that can be used for conversion.
    static UINT ValidCodePage(UINT cp) {
        if (cp == CP_ACP || cp == CP_THREAD_ACP) {
            return GetACP();
        }
        return IsValidCodePage(cp) ? cp : GetACP();
    }

    static UINT StreamCodePage(WPARAM format) {
        if ((format & SF_UNICODE) != 0) {
            return CP_UTF16LE;
        }
        if ((format & SF_USECODEPAGE) != 0) {
            // The page travels in the upper half of the format value: with 1251 there and
            // SF_USECODEPAGE set, the bytes are decoded as 1251. SF_UNICODE goes before it.
            const UINT cp = HIWORD(format);
            return cp == CP_UTF16LE ? CP_UTF16LE : ValidCodePage(cp);
        }
        return GetACP();
    }

    static std::u16string DecodeStream(WPARAM format, const std::string& bytes) {
        const UINT cp = StreamCodePage(format);
        if (cp == CP_UTF16LE) {
            // An odd byte at the end is dropped: 7 bytes give 3 characters. The copy avoids
            // reading the byte buffer through a wider type.
            std::u16string out(bytes.size() / 2, u'\0');
            std::memcpy(out.data(), bytes.data(), out.size() * sizeof(char16_t));
            return out;
        }
        return DecodeCodePage(cp, bytes);
    }

    static rtf::Document PlainDocument(const std::u16string& text) {
        rtf::Document doc;
        doc.paragraphs.clear();
        const std::u16string norm = NormalizeBreaks(text);
        size_t start = 0;
        for (;;) {
            const size_t end = norm.find(u"\r\n", start);
            rtf::Paragraph p;
            const std::u16string part =
                norm.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
            if (!part.empty()) {
                p.runs.push_back(rtf::Run{part, rtf::CharFormat{}});
            }
            doc.paragraphs.push_back(std::move(p));
            if (end == std::u16string::npos) {
                return doc;
            }
            start = end + 2;
        }
    }

    // Cuts the document to room characters (breaks count two); whether it had to.
    static bool CutDocument(rtf::Document& doc, size_t room) {
        // Counts as the window does. For paragraphs "abc" and "def" and room 4 the break no longer
        // fits, so only "abc" stays; with room 5 the break fits and the second paragraph is left
        // empty.
        size_t used = 0;
        for (size_t p = 0; p < doc.paragraphs.size(); ++p) {
            if (p > 0) {
                if (used + 2 > room) {
                    doc.paragraphs.resize(p);
                    return true;
                }
                used += 2;
            }
            auto& runs = doc.paragraphs[p].runs;
            for (size_t r = 0; r < runs.size(); ++r) {
                if (used + runs[r].text.size() > room) {
                    // The run that overflows is shortened to what is left, and everything behind
                    // it goes.
                    runs[r].text.resize(room - used);
                    runs.resize(r + 1);
                    doc.paragraphs.resize(p + 1);
                    return true;
                }
                used += runs[r].text.size();
            }
        }
        return false;
    }

    // Expects normalized text. With a limit of 10, a length of 8 and 3 characters replaced there
    // is room for 5; "abcd\r\n" would be cut after "\r" and so ends as "abcd". The parent gets
    // EN_MAXTEXT only when something was cut.
    std::u16string FitLimit(std::u16string insert, int replaced) {
        const int room = std::max(0, m_limit - (Length() - replaced));
        if (static_cast<int>(insert.size()) <= room) {
            return insert;
        }
        size_t keep = static_cast<size_t>(room);
        if (keep > 0 && (insert[keep - 1] == u'\r' || QChar::isHighSurrogate(insert[keep - 1]))) {
            --keep; // never half a break or half a pair
        }
        insert.resize(keep);
        NotifyParent(m_h, EN_MAXTEXT);
        return insert;
    }

    // One undoable step (joined to the previous one while typing goes on), then the aftermath.
    template <class F> void Edit(bool canUndo, bool join, F&& change) {
        // Turning undo off makes Qt drop the recorded steps, so a change that cannot be undone
        // also ends the history before it.
        if (!canUndo) {
            m_doc->setUndoRedoEnabled(false);
        }
        if (join && canUndo) {
            m_cur.joinPreviousEditBlock();
        } else {
            m_cur.beginEditBlock();
        }
        // The change gets the control's own cursor with its selection and insertion format;
        // inserting through it replaces the selection and leaves the caret behind the new text.
        change(m_cur);
        m_cur.endEditBlock();
        if (!canUndo) {
            m_doc->setUndoRedoEnabled(true);
        }
        // Comes after the edit block is closed and undo is back on, so the parent's handlers meet
        // a finished document.
        AfterChange(true);
    }

    // Replaces everything, either as one step that can be undone or by emptying the document
    // together with its history. In both cases the caret and the scroll offsets return to the
    // start.
    template <class F> void ResetDocument(bool keepUndo, F&& fill) {
        if (keepUndo) {
            m_cur.beginEditBlock();
            m_cur.select(QTextCursor::Document);
            m_cur.removeSelectedText();
            // Removing the text leaves one paragraph with its old formats, which the new text
            // would inherit. They are reset inside the same step.
            m_cur.setBlockFormat(QTextBlockFormat());
            m_cur.setBlockCharFormat(QTextCharFormat());
            m_cur.setCharFormat(QTextCharFormat());
            fill(m_cur);
            m_cur.endEditBlock();
        } else {
            // Clearing may reset the document's settings: they are put back.
            const QFont font = m_doc->defaultFont();
            const QTextOption option = m_doc->defaultTextOption();
            const qreal width = m_doc->textWidth();
            m_doc->setUndoRedoEnabled(false);
            m_doc->clear();
            m_doc->setDefaultFont(font);
            m_doc->setDefaultTextOption(option);
            m_doc->setTextWidth(width);
            // A fresh cursor starts at the beginning and carries no insertion format over from the
            // old text.
            m_cur = QTextCursor(m_doc.get());
            fill(m_cur);
            m_doc->setUndoRedoEnabled(true);
        }
        m_cur.setPosition(0);
        m_typing = false;
        m_xOffset = 0;
        m_yOffset = 0;
        AfterChange(true);
        // Has to be last, because AfterChange sets the flag: a text that has just been loaded
        // counts as unmodified.
        m_modified = false;
    }

    // The shared ending of each change. The record, the password view and the scroll position are
    // brought up to date first, so a parent that asks from inside EN_UPDATE or EN_CHANGE gets
    // current answers.
    void AfterChange(bool changed) {
        m_modified = true;
        m_linesDirty = true;
        SyncRecord();
        SyncShown();
        // After SyncShown on purpose: the caret's place is taken from the view, which would
        // otherwise still show the old length.
        ScrollCaretIntoView();
        if (!changed) {
            return;
        }
        const HWND h = m_h;
        if ((m_eventMask & ENM_UPDATE) != 0) {
            NotifyParent(h, EN_UPDATE);
        }
        // The parent may destroy the window while it handles EN_UPDATE, in which case there is
        // nothing left to report.
        if ((m_eventMask & ENM_CHANGE) != 0 && IsWindow(h)) {
            NotifyParent(h, EN_CHANGE);
        }
    }

    // The window record keeps the text too, for the layer's own look-ups.
    void SyncRecord() {
        const std::u16string text = Text();
        // Goes straight to DefWindowProc; sending WM_SETTEXT to the window would end in SetAll and
        // replace the document again.
        DefWindowProc(m_h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }

    // Caret movement by keyboard. It ends the typing run, so text typed after moving is undone
    // separately.
    void Move(QTextCursor::MoveOperation op, QTextCursor::MoveMode mode) {
        m_typing = false;
        const int anchor = m_cur.anchor();
        const int pos = m_cur.position();
        m_cur.movePosition(op, mode);
        if (anchor != m_cur.anchor() || pos != m_cur.position()) {
            Invalidate();
        }
        ScrollCaretIntoView();
    }

    void PageMove(int direction, bool extend) {
        const RECT fmt = FormatRect();
        const int page = std::max(1, static_cast<int>(fmt.bottom - fmt.top));
        const QRect r = CaretRect(m_cur.position());
        SetYOffset(m_yOffset + direction * page);
        const int at = HitTest(POINT{r.x(), r.y() + r.height() / 2 + direction * page}, false);
        Select(extend ? m_cur.anchor() : at, at);
    }

    void PlaceCaret() {
        // Both checks are needed, since the system caret is shared and must not be taken from
        // another window that has the focus.
        if (!m_focused || GetFocus() != m_h) {
            return;
        }
        const QRect r = CaretRect(m_cur.position());
        // A caret cannot change its height, so a line of another height needs a new one. A new
        // caret starts hidden, hence the ShowCaret in this branch only.
        if (CaretOwner() != m_h || r.height() != m_caretHeight) {
            CreateCaret(m_h, nullptr, 1, r.height());
            m_caretHeight = r.height();
            SetCaretPos(r.x(), r.y());
            ShowCaret(m_h);
            return;
        }
        SetCaretPos(r.x(), r.y());
    }

    // The bars work in pixels. The maximum is the size minus one because the range is inclusive:
    // height 500 with page 200 gives 499, and the thumb then reaches 300 at most, the same bound
    // as in SetYOffset.
    void UpdateScrollBars() {
        const DWORD st = Style();
        const RECT fmt = FormatRect();
        const QSizeF size = View().documentLayout()->documentSize();
        if ((st & WS_VSCROLL) != 0 && Multi()) {
            SCROLLINFO si{sizeof si,
                          SIF_ALL | SIF_DISABLENOSCROLL,
                          0,
                          std::max(0, static_cast<int>(std::ceil(size.height())) - 1),
                          static_cast<UINT>(std::max<LONG>(1, fmt.bottom - fmt.top)),
                          m_yOffset,
                          0};
            SetScrollInfo(m_h, SB_VERT, &si, TRUE);
        }
        if ((st & WS_HSCROLL) != 0) {
            SCROLLINFO si{sizeof si,
                          SIF_ALL | SIF_DISABLENOSCROLL,
                          0,
                          std::max(0, static_cast<int>(std::ceil(size.width())) - 1),
                          static_cast<UINT>(std::max<LONG>(1, fmt.right - fmt.left)),
                          m_xOffset,
                          0};
            SetScrollInfo(m_h, SB_HORZ, &si, TRUE);
        }
    }

    bool Wraps() const {
        if (!Multi()) {
            return false;
        }
        switch (m_wrap) {
        case Wrap::None:
            return false;
        case Wrap::Window:
        case Wrap::Width:
            return true;
        case Wrap::FollowStyle:
            break;
        }
        // Sideways scrolling by style means long lines are not broken, so either bit turns
        // wrapping off.
        return (Style() & (ES_AUTOHSCROLL | WS_HSCROLL)) == 0;
    }

    int DefaultLineHeight() const { return std::max(1, QFontMetrics(m_doc->defaultFont()).height()); }
    int AverageCharWidth() const {
        return std::max(1, QFontMetrics(m_doc->defaultFont()).averageCharWidth());
    }

    // Walks the blocks of the shown document and notes each laid out line. Lines come out in
    // rising order of both position and height, which the binary searches in LineOfWin and
    // FirstVisibleLine depend on.
    void BuildLines() {
        m_lines.clear();
        QAbstractTextDocumentLayout* lay = View().documentLayout();
        // Qt lays out long documents step by step; asking for the size makes it finish, so the
        // lines read below are complete.
        lay->documentSize();
        for (QTextBlock b = View().begin(); b.isValid(); b = b.next()) {
            const QRectF br = lay->blockBoundingRect(b);
            const QTextLayout* l = b.layout();
            // The block's start in window positions, one more for every break before it: in
            // "ab\r\ncd" the second block starts at 3 + 1 = 4.
            const int winBase = b.position() + b.blockNumber();
            if (l == nullptr || l->lineCount() == 0) {
                // A block without laid out lines is entered as a single line, so that no paragraph
                // is missing from the numbering.
                m_lines.push_back(LineInfo{winBase, b.length() - 1, static_cast<int>(br.top()),
                                           static_cast<int>(std::ceil(br.bottom()))});
                continue;
            }
            const qreal oy = br.top();
            for (int i = 0; i < l->lineCount(); ++i) {
                const QTextLine line = l->lineAt(i);
                m_lines.push_back(LineInfo{winBase + line.textStart(), line.textLength(),
                                           static_cast<int>(std::lround(oy + line.y())),
                                           static_cast<int>(std::lround(oy + line.y() + line.height()))});
            }
        }
        // At least one line is guaranteed, so Line(0) and the result of LineOfWin are valid for an
        // empty text too.
        if (m_lines.empty()) {
            m_lines.push_back(LineInfo{0, 0, 0, DefaultLineHeight()});
        }
        m_linesDirty = false;
    }

    // --- formats -----------------------------------------------------------------------------------
    void DefaultFromFont() {
        // Takes the default format over from the window's font, or from what ControlFont supplies
        // for it. Colours are not part of a font, so the text colour set earlier is carried over.
        LOGFONTW lf{};
        GetObject(ControlFont(m_font), sizeof lf, &lf);
        Effective d;
        d.face = lf.lfFaceName;
        // The height in pixels becomes twips; its sign is dropped because it only tells cell
        // height from character height. A value of -13 gives 195 twips.
        d.height = std::abs(lf.lfHeight) * 15;
        d.bold = lf.lfWeight >= FW_SEMIBOLD;
        d.italic = lf.lfItalic != 0;
        d.underline = lf.lfUnderline != 0;
        d.strike = lf.lfStrikeOut != 0;
        d.autoColor = m_default.autoColor;
        d.color = m_default.color;
        m_default = d;
        ApplyDefaultFont();
    }

    void ApplyDefaultFont() {
        QFont f = gdi::QtFont(ControlFont(m_font));
        // The face name goes through the font mapping for drawing, while m_default keeps the name
        // as given, to be reported and written to RTF.
        f.setFamilies(QStringList{gdi::MapFaceName(m_default.face, 0)});
        f.setPixelSize(std::max(1, TwipsToPixels(m_default.height)));
        f.setBold(m_default.bold);
        f.setItalic(m_default.italic);
        f.setUnderline(m_default.underline);
        f.setStrikeOut(m_default.strike);
        m_doc->setDefaultFont(f);
        SyncShown();
        // The line height may have changed, so the caret has to be made anew at the next
        // placement.
        m_caretHeight = 0;
        m_linesDirty = true;
        // Also runs from the constructor, where there is no focus and no caret to place yet.
        if (m_focused) {
            ScrollCaretIntoView();
        }
    }

    // Starts from the default and overrides what the run sets itself. It is the basis for
    // reporting, comparing and writing formats, so a value a run leaves open shows up as the
    // default's.
    Effective EffectiveOf(const QTextCharFormat& f) const {
        Effective e = m_default;
        if (f.hasProperty(QTextFormat::FontWeight)) {
            e.bold = f.fontWeight() >= QFont::DemiBold;
        }
        if (f.hasProperty(QTextFormat::FontItalic)) {
            e.italic = f.fontItalic();
        }
        if (f.hasProperty(QTextFormat::TextUnderlineStyle) || f.hasProperty(QTextFormat::FontUnderline)) {
            e.underline = f.fontUnderline();
        }
        if (f.hasProperty(QTextFormat::FontStrikeOut)) {
            e.strike = f.fontStrikeOut();
        }
        if (f.hasProperty(QTextFormat::ForegroundBrush)) {
            e.autoColor = false;
            e.color = FromQColor(f.foreground().color());
        }
        if (f.hasProperty(QTextFormat::BackgroundBrush)) {
            e.autoBack = false;
            e.back = FromQColor(f.background().color());
        }
        if (f.hasProperty(kFaceProp)) {
            // From the control's own property and not from Qt's font families, which hold the
            // mapped name. The height is likewise taken in twips, not in pixels.
            e.face = FromQString(f.stringProperty(kFaceProp));
        }
        if (f.hasProperty(kHeightProp)) {
            e.height = f.intProperty(kHeightProp);
        }
        // A link is not inherited: a run without the property is no link, whatever the default
        // says.
        e.link = f.boolProperty(kLinkProp);
        return e;
    }

    static DWORD Differences(const Effective& a, const Effective& b) {
        DWORD d = 0;
        // Weight and bold are two views of one value here, so both bits go together.
        d |= a.bold != b.bold ? CFM_BOLD | CFM_WEIGHT : 0;
        d |= a.italic != b.italic ? CFM_ITALIC : 0;
        d |= a.underline != b.underline ? CFM_UNDERLINE : 0;
        d |= a.strike != b.strike ? CFM_STRIKEOUT : 0;
        d |= a.link != b.link ? CFM_LINK : 0;
        // Two automatic colours are equal even if the stored values behind them differ.
        d |= a.autoColor != b.autoColor || (!a.autoColor && a.color != b.color) ? CFM_COLOR : 0;
        d |= a.autoBack != b.autoBack || (!a.autoBack && a.back != b.back) ? CFM_BACKCOLOR : 0;
        d |= a.face != b.face ? CFM_FACE : 0;
        d |= a.height != b.height ? CFM_SIZE : 0;
        return d;
    }

    // Counterpart of ModifyFormat for the default format; the two have to treat the mask alike.
    // Links are left out, since a default has none.
    static void ModifyEffective(Effective& e, const CHARFORMAT2W& cf, DWORD mask) {
        if ((mask & CFM_BOLD) != 0) {
            e.bold = (cf.dwEffects & CFE_BOLD) != 0;
        }
        if ((mask & CFM_WEIGHT) != 0) {
            // Read after the bold flag, so the weight wins when a caller sets both.
            e.bold = cf.wWeight >= FW_SEMIBOLD;
        }
        if ((mask & CFM_ITALIC) != 0) {
            e.italic = (cf.dwEffects & CFE_ITALIC) != 0;
        }
        if ((mask & CFM_UNDERLINE) != 0) {
            e.underline = (cf.dwEffects & CFE_UNDERLINE) != 0;
        }
        if ((mask & CFM_STRIKEOUT) != 0) {
            e.strike = (cf.dwEffects & CFE_STRIKEOUT) != 0;
        }
        if ((mask & CFM_COLOR) != 0) {
            e.autoColor = (cf.dwEffects & CFE_AUTOCOLOR) != 0;
            e.color = cf.crTextColor;
        }
        if ((mask & CFM_BACKCOLOR) != 0) {
            e.autoBack = (cf.dwEffects & CFE_AUTOBACKCOLOR) != 0;
            e.back = cf.crBackColor;
        }
        // An empty name keeps the present face, just as a height of zero or less keeps the present
        // size below.
        if ((mask & CFM_FACE) != 0 && cf.szFaceName[0] != 0) {
            e.face = FaceOf(cf);
        }
        if ((mask & CFM_SIZE) != 0 && cf.yHeight > 0) {
            // At most 32760 twips, that is 1638 points or 2184 pixels.
            e.height = std::min<LONG>(cf.yHeight, 1638 * 20);
        }
    }

    // Stops at the end of the array as well as at a zero, so a name that fills the array without a
    // terminator is read correctly.
    static std::u16string FaceOf(const CHARFORMAT2W& cf) {
        size_t n = 0;
        while (n < static_cast<size_t>(LF_FACESIZE) && cf.szFaceName[n] != 0) {
            ++n;
        }
        return std::u16string(cf.szFaceName, n);
    }

    // Writes both the given name and the mapped one. They belong together: EffectiveOf reads the
    // first, Qt draws with the second.
    static void SetFace(QTextCharFormat& f, const std::u16string& face) {
        f.setProperty(kFaceProp, ToQString(face));
        f.setFontFamilies(QStringList{gdi::MapFaceName(face, 0)});
    }

    static void SetHeight(QTextCharFormat& f, LONG twips) {
        f.setProperty(kHeightProp, static_cast<int>(twips));
        // A point size left from before would compete with the pixel size, so it is removed.
        f.clearProperty(QTextFormat::FontPointSize);
        f.setProperty(QTextFormat::FontPixelSize, std::max(1, TwipsToPixels(twips)));
    }

    // Changes only what the mask names and leaves the run's other settings, so one request can go
    // over runs of different formats. Weight is reduced to bold or normal.
    static void ModifyFormat(QTextCharFormat& f, const CHARFORMAT2W& cf, DWORD mask) {
        if ((mask & CFM_BOLD) != 0) {
            f.setFontWeight((cf.dwEffects & CFE_BOLD) != 0 ? QFont::Bold : QFont::Normal);
        }
        if ((mask & CFM_WEIGHT) != 0) {
            f.setFontWeight(cf.wWeight >= FW_SEMIBOLD ? QFont::Bold : QFont::Normal);
        }
        if ((mask & CFM_ITALIC) != 0) {
            f.setFontItalic((cf.dwEffects & CFE_ITALIC) != 0);
        }
        if ((mask & CFM_UNDERLINE) != 0) {
            f.setFontUnderline((cf.dwEffects & CFE_UNDERLINE) != 0);
        }
        if ((mask & CFM_STRIKEOUT) != 0) {
            f.setFontStrikeOut((cf.dwEffects & CFE_STRIKEOUT) != 0);
        }
        if ((mask & CFM_COLOR) != 0) {
            if ((cf.dwEffects & CFE_AUTOCOLOR) != 0) {
                // Automatic means having no colour of one's own; the run then follows the palette
                // in Paint, including the grey of a disabled window.
                f.clearForeground();
            } else {
                f.setForeground(ToQColor(cf.crTextColor));
            }
        }
        if ((mask & CFM_BACKCOLOR) != 0) {
            if ((cf.dwEffects & CFE_AUTOBACKCOLOR) != 0) {
                f.clearBackground();
            } else {
                f.setBackground(ToQColor(cf.crBackColor));
            }
        }
        if ((mask & CFM_FACE) != 0 && cf.szFaceName[0] != 0) {
            SetFace(f, FaceOf(cf));
        }
        if ((mask & CFM_SIZE) != 0 && cf.yHeight > 0) {
            SetHeight(f, std::min<LONG>(cf.yHeight, 1638 * 20));
        }
        if ((mask & CFM_LINK) != 0) {
            if ((cf.dwEffects & CFE_LINK) != 0) {
                f.setProperty(kLinkProp, true);
            } else {
                f.clearProperty(kLinkProp);
            }
        }
    }

    // A run's format as the document keeps it: only what differs from the default is set.
    QTextCharFormat FormatOf(const rtf::CharFormat& r) const {
        // Values equal to the default stay unset, so such text follows later changes of the
        // default. RunFormatOf is the way back.
        QTextCharFormat f;
        if (r.bold != m_default.bold) {
            f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
        }
        if (r.italic != m_default.italic) {
            f.setFontItalic(r.italic);
        }
        if (r.underline != m_default.underline) {
            f.setFontUnderline(r.underline);
        }
        if (r.strike != m_default.strike) {
            f.setFontStrikeOut(r.strike);
        }
        if (r.hasColor) {
            f.setForeground(ToQColor(r.color));
        }
        if (r.hasBack) {
            f.setBackground(ToQColor(r.back));
        }
        if (!r.face.empty() && r.face != m_default.face) {
            SetFace(f, r.face);
        }
        if (r.halfPoints > 0 && r.halfPoints * 10 != m_default.height) {
            // A half point is 10 twips: 24 half points are 240 twips, or 12 points. Zero means the
            // run names no size.
            SetHeight(f, r.halfPoints * 10);
        }
        return f;
    }

    rtf::CharFormat RunFormatOf(const QTextCharFormat& f) const {
        const Effective e = EffectiveOf(f);
        rtf::CharFormat r;
        r.bold = e.bold;
        r.italic = e.italic;
        r.underline = e.underline;
        r.strike = e.strike;
        r.hasColor = !e.autoColor;
        r.color = e.color;
        r.hasBack = !e.autoBack;
        r.back = e.back;
        // An empty face and a size of zero stand for the default, matching what FormatOf expects
        // when it reads the run back.
        r.face = e.face == m_default.face ? std::u16string() : e.face;
        // Rounded to the nearest half point: 195 twips give 20, that is 10 points.
        r.halfPoints = e.height == m_default.height ? 0 : static_cast<int>((e.height + 5) / 10);
        return r;
    }

    rtf::ParaFormat ParaOf(const QTextBlock& b) const {
        // An invalid block gives the plain default format, so callers need not check first.
        rtf::ParaFormat p;
        if (!b.isValid()) {
            return p;
        }
        const QTextBlockFormat f = b.blockFormat();
        if (f.hasProperty(kAlignProp)) {
            p.align = static_cast<WORD>(f.intProperty(kAlignProp));
        } else {
            const DWORD st = Style();
            p.align = (st & ES_RIGHT) != 0 ? PFA_RIGHT : (st & ES_CENTER) != 0 ? PFA_CENTER : PFA_LEFT;
        }
        // A paragraph without these properties reads as zero, which means no indent.
        p.startIndent = f.intProperty(kStartProp);
        p.rightIndent = f.intProperty(kRightProp);
        p.offset = f.intProperty(kOffsetProp);
        return p;
    }

    // Keeps the exact values in properties and derives Qt's margins from them, so reading back
    // does not depend on pixels.
    static void SetBlock(QTextBlockFormat& f, const rtf::ParaFormat& p) {
        f.setProperty(kAlignProp, static_cast<int>(p.align));
        switch (p.align) {
        case PFA_RIGHT:
            f.setAlignment(Qt::AlignRight);
            break;
        case PFA_CENTER:
            f.setAlignment(Qt::AlignHCenter);
            break;
        case PFA_JUSTIFY:
            f.setAlignment(Qt::AlignJustify);
            break;
        default:
            f.setAlignment(Qt::AlignLeft);
            break;
        }
        f.setProperty(kStartProp, static_cast<int>(p.startIndent));
        f.setProperty(kRightProp, static_cast<int>(p.rightIndent));
        f.setProperty(kOffsetProp, static_cast<int>(p.offset));
        // Start is the first line's indent, and offset is what the other lines add to it. Start 0
        // and offset 360 give a margin of 24 pixels and a text indent of -24: the first line
        // begins at 0, the rest at 24.
        const int left = std::max(0, TwipsToPixels(p.startIndent + p.offset));
        f.setLeftMargin(left);
        f.setTextIndent(std::max(0, TwipsToPixels(p.startIndent)) - left);
        f.setRightMargin(std::max(0, TwipsToPixels(p.rightIndent)));
    }

    // Starts from the paragraph's present values, replaces those the mask names and writes them
    // all back through SetBlock.
    void ModifyBlock(QTextBlockFormat& f, const PARAFORMAT& pf) const {
        rtf::ParaFormat p;
        p.align = f.hasProperty(kAlignProp) ? static_cast<WORD>(f.intProperty(kAlignProp)) : ParaOfStyle();
        p.startIndent = f.intProperty(kStartProp);
        p.rightIndent = f.intProperty(kRightProp);
        p.offset = f.intProperty(kOffsetProp);
        // Bounds each indent to 31680 twips, or 2112 pixels, in either direction. It also keeps
        // the sum below from overflowing.
        constexpr LONG kMax = 31680;
        if ((pf.dwMask & PFM_ALIGNMENT) != 0) {
            p.align = pf.wAlignment;
        }
        if ((pf.dwMask & PFM_STARTINDENT) != 0) {
            p.startIndent = std::clamp<LONG>(pf.dxStartIndent, -kMax, kMax);
        } else if ((pf.dwMask & PFM_OFFSETINDENT) != 0) {
            // Relative to the present indent: 720 with a change of 360 becomes 1080. The change is
            // clamped before it is added and the sum once more. An absolute start indent in the
            // mask goes before this.
            p.startIndent = std::clamp<LONG>(p.startIndent + std::clamp<LONG>(pf.dxStartIndent, -kMax, kMax),
                                             -kMax, kMax);
        }
        if ((pf.dwMask & PFM_RIGHTINDENT) != 0) {
            p.rightIndent = std::clamp<LONG>(pf.dxRightIndent, -kMax, kMax);
        }
        if ((pf.dwMask & PFM_OFFSET) != 0) {
            p.offset = std::clamp<LONG>(pf.dxOffset, -kMax, kMax);
        }
        SetBlock(f, p);
    }

    WORD ParaOfStyle() const {
        const DWORD st = Style();
        return (st & ES_RIGHT) != 0 ? PFA_RIGHT : (st & ES_CENTER) != 0 ? PFA_CENTER : PFA_LEFT;
    }

    // Turns a range into the structure the RTF writer takes, with the real text and each run's
    // effective format. Paragraphs are included whole as to format but cut to the range as to
    // text.
    rtf::Document ToDocument(int from, int to) const {
        rtf::Document doc;
        doc.paragraphs.clear();
        for (QTextBlock b = m_doc->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
            if (!doc.paragraphs.empty() && b.position() > to) {
                break;
            }
            rtf::Paragraph p;
            p.format = ParaOf(b);
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFragment f = it.fragment();
                const int s = std::max(from, f.position());
                const int e = std::min(to, f.position() + f.length());
                if (s >= e) {
                    continue;
                }
                rtf::Run r{FromQString(f.text().mid(s - f.position(), e - s)), RunFormatOf(f.charFormat())};
                // Qt may split fragments over properties that make no difference here, so
                // neighbours with equal results are joined into one run.
                if (!p.runs.empty() && p.runs.back().format == r.format) {
                    p.runs.back().text += r.text;
                } else {
                    p.runs.push_back(std::move(r));
                }
            }
            doc.paragraphs.push_back(std::move(p));
            // The range ends within this paragraph or right at its end, so the next one must not
            // add an empty paragraph to the output.
            if (b.position() + b.length() - 1 >= to) {
                break;
            }
        }
        // The result has at least one paragraph, even for an invalid range.
        if (doc.paragraphs.empty()) {
            doc.paragraphs.emplace_back();
        }
        return doc;
    }

    // Inserts at the cursor, paragraph by paragraph. The caller supplies the edit block, so the
    // whole insertion is one undo step.
    void InsertDocument(QTextCursor& c, const rtf::Document& doc, bool whole) {
        for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
            const rtf::Paragraph& p = doc.paragraphs[i];
            // Based on the format at the cursor, so block settings that SetBlock does not write
            // carry over.
            QTextBlockFormat bf = c.blockFormat();
            SetBlock(bf, p.format);
            if (i > 0) {
                // A plain character format keeps the new paragraph from inheriting the one in use
                // at the cursor.
                c.insertBlock(bf, QTextCharFormat());
            } else if (whole || doc.paragraphs.size() > 1) {
                // A single paragraph pasted into existing text leaves that paragraph's alignment
                // and indents alone; only several paragraphs or a whole new document bring their
                // own.
                c.setBlockFormat(bf);
            }
            for (const rtf::Run& r : p.runs) {
                // A run may still hold break characters; they become real paragraphs here instead
                // of stray control characters.
                const std::u16string text = NormalizeBreaks(r.text);
                if (!text.empty()) {
                    c.insertText(ToDocumentText(text), FormatOf(r.format));
                }
            }
        }
    }

    HWND m_h;
    // Declared before the cursor and the highlighter, so it is destroyed after them.
    std::unique_ptr<QTextDocument> m_doc;
    // Caret, anchor and insertion format in one; all in document positions of m_doc, also while a
    // password view is shown.
    QTextCursor m_cur;
    std::unique_ptr<LinkHighlighter> m_links;
    std::unique_ptr<QTextDocument> m_shown;
    // Zero means the text is shown as it is.
    char16_t m_password = 0;
    Effective m_default;
    DWORD m_eventMask = ENM_NONE;
    // Only the options that have no style bit of their own here; Options joins them with the
    // style.
    DWORD m_options = 0;
    // In window characters, so a break uses up two.
    int m_limit = kDefaultRichEditLimit;
    bool m_modified = false;
    bool m_focused = false;
    bool m_tracking = false;
    // True while the last change was typed and the caret has not been moved since; the next
    // character then joins the same undo step.
    bool m_typing = false;
    bool m_hideSel = false;
    bool m_backSystem = true;
    COLORREF m_back = 0;
    HFONT m_font = nullptr;
    int m_marginLeft = 0;
    int m_marginRight = 0;
    // Pixels of the document scrolled out to the left and, below, to the top.
    int m_xOffset = 0;
    int m_yOffset = 0;
    // Height of the caret as created; zero forces PlaceCaret to create it again.
    int m_caretHeight = 0;
    Wrap m_wrap = Wrap::FollowStyle;
    LONG m_wrapTwips = 0;
    // The selection the parent was last told of, in window positions.
    std::pair<int, int> m_lastSel{0, 0};
    // Must be set by whatever changes text, fonts, width or the document being shown, or line
    // numbers and scrolling work on old lines.
    bool m_linesDirty = true;
    std::vector<LineInfo> m_lines;
};

struct RichSlot {
    std::unique_ptr<RichEditControl> edit;
};

// Never destroyed: controls a reset took away still hold documents at exit, when Qt is gone.
StateTable<RichSlot>& States() {
    static auto* t = new StateTable<RichSlot>;
    return *t;
}

// The caller's buffer has to hold the text and a terminator, because these messages carry no size.
// Copying a range of n characters needs n + 1.
LRESULT CopyOut(const std::u16string& s, LPTSTR out) {
    if (out == nullptr) {
        return 0;
    }
    std::copy(s.begin(), s.end(), out);
    out[s.size()] = u'\0';
    return static_cast<LRESULT>(s.size());
}

// EM_POSFROMCHAR and EM_CHARFROMPOS come in two forms: a user-space address (above any 32-bit value)
// is the rich edit's record pointer; anything else is the edit's packed value or index.
bool LooksLikePointer(WPARAM v) {
    // A packed value with a negative coordinate can arrive sign-extended and is then above the
    // upper bound, so it is still taken as packed.
    return static_cast<uint64_t>(v) > 0xFFFFFFFFULL && static_cast<uint64_t>(v) < 0x0000800000000000ULL;
}

bool IsMouseMessage(UINT msg) {
    return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
}

bool IsKeyMessage(UINT msg) {
    return msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
}

// Turns message parameters into calls on the control and its results back into message results.
// Messages shared with the plain edit control fall through to CommonEditMessage, and whatever is
// left to DefWindowProc.
LRESULT Dispatch(RichEditControl& e, HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        e.Create(reinterpret_cast<const CREATESTRUCT*>(lParam));
        return 0;
    case WM_GETDLGCODE:
        return EditDlgCode(e.Style(), reinterpret_cast<const MSG*>(lParam));
    case WM_SETTEXT:
        e.SetAll(lParam != 0 ? std::u16string_view(reinterpret_cast<const char16_t*>(lParam)) : u"", false);
        return TRUE;
    case WM_SIZE:
    case WM_STYLECHANGED:
        // A changed style can switch wrapping, alignment or scroll bars, so it needs the same new
        // layout as a changed size.
        e.Resized();
        return 0;
    case WM_SETCURSOR:
        // Over a link: the parent hears of it under ENM_LINK, and the pointer is a hand.
        if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == h) {
            POINT pt{};
            GetCursorPos(&pt);
            ScreenToClient(h, &pt);
            if (const auto range = e.LinkAt(pt)) {
                if ((e.EventMask() & ENM_LINK) != 0) {
                    ENLINK link{e.Header(EN_LINK), msg, wParam, lParam, *range};
                    // The parent can claim the message, and then the pointer is left as the parent
                    // set it.
                    if (e.SendNotify(&link.nmhdr) != 0) {
                        return TRUE;
                    }
                }
                SetCursor(LoadCursor(nullptr, IDC_HAND));
                return TRUE;
            }
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case WM_MOUSEWHEEL:
        if (e.Multi()) {
            // Whole notches only: a delta of 120 scrolls 3 lines up, -240 scrolls 6 lines down,
            // and anything under 120 does nothing.
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            if (notches != 0) {
                e.LineScroll(0, -3 * notches);
                e.NotifyScroll(EN_VSCROLL);
            }
            return 0;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    case EM_REDO:
        return e.Redo() ? TRUE : FALSE;
    case EM_CANREDO:
        return e.CanRedo() ? TRUE : FALSE;
    case EM_CANPASTE:
        return !e.ReadOnly() && IsClipboardFormatAvailable(CF_UNICODETEXT) ? TRUE : FALSE;
    case EM_SETSEL:
        // The detour over the signed type keeps -1 as -1, whether the sender passed it with 32 or
        // 64 bits.
        e.SetSelWin(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
        return 0;
    case EM_EXGETSEL:
        if (auto* cr = reinterpret_cast<CHARRANGE*>(lParam)) {
            cr->cpMin = e.SelMin();
            cr->cpMax = e.SelMax();
        }
        return 0;
    case EM_EXSETSEL: {
        const auto* cr = reinterpret_cast<const CHARRANGE*>(lParam);
        if (cr == nullptr) {
            return 0;
        }
        e.SetSelWin(cr->cpMin, cr->cpMax);
        // The end after clamping, which can be less than what was asked for.
        return e.SelMax();
    }
    case EM_SELECTIONTYPE: {
        const int n = e.SelMax() - e.SelMin();
        return n == 0 ? SEL_EMPTY : SEL_TEXT | (n > 1 ? SEL_MULTICHAR : 0);
    }
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        e.ReplaceSelection(text != nullptr ? std::u16string_view(text) : u"", wParam != 0, false);
        return 0;
    }
    case EM_GETSELTEXT:
        return CopyOut(e.SelText(), reinterpret_cast<LPTSTR>(lParam));
    case EM_GETTEXTRANGE: {
        const auto* tr = reinterpret_cast<const TEXTRANGE*>(lParam);
        if (tr == nullptr) {
            return 0;
        }
        const int len = e.Length();
        // A negative or too large end means the end of the text; the start is then held between 0
        // and that end, so the range is not reversed.
        const int to = tr->chrg.cpMax < 0 || tr->chrg.cpMax > len ? len : tr->chrg.cpMax;
        const int from = std::clamp<int>(tr->chrg.cpMin, 0, to);
        return CopyOut(e.TextOf(e.WinToDoc(from), e.WinToDoc(to)), tr->lpstrText);
    }
    case EM_GETTEXTLENGTHEX:
        return e.TextLengthEx(reinterpret_cast<const GETTEXTLENGTHEX*>(wParam));
    case EM_SETTEXTEX:
        return e.SetTextEx(reinterpret_cast<const SETTEXTEX*>(wParam), lParam);
    case EM_GETTEXTEX:
        return e.GetTextEx(reinterpret_cast<const GETTEXTEX*>(wParam), lParam);
    case EM_LIMITTEXT:
        // Reduced before the cast to int, so a huge value means the maximum and not a negative
        // number, which SetLimit would treat like zero.
        e.SetLimit(static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE)));
        return 0;
    case EM_EXLIMITTEXT:
        e.SetLimit(static_cast<int>(std::clamp<LPARAM>(lParam, 0, 0x7FFFFFFE)));
        return 0;
    case EM_GETLINECOUNT:
        return e.LineCount();
    case EM_LINEINDEX: {
        int line = static_cast<int>(static_cast<INT_PTR>(wParam));
        if (line == -1) {
            // -1 asks for the line with the caret, which may be at either end of the selection.
            // EM_LINEFROMCHAR below uses the start of the selection instead.
            line = e.LineOfWin(e.CaretWin());
        }
        // A line that does not exist gives -1, since 0 is a valid index.
        return line >= 0 && line < e.LineCount() ? e.Line(line).winStart : -1;
    }
    case EM_LINELENGTH:
        return e.LineLengthOf(wParam);
    case EM_GETLINE:
        return e.GetLine(static_cast<int>(wParam), lParam);
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
        int index = static_cast<int>(msg == EM_LINEFROMCHAR ? static_cast<INT_PTR>(wParam) : lParam);
        if (index == -1) {
            index = e.SelMin();
        }
        return e.LineOfWin(index);
    }
    case EM_POSFROMCHAR: {
        // The rich edit's form passes a POINT to fill in wParam and the index in lParam; the edit's
        // passes the index in wParam and gets the point packed.
        if (LooksLikePointer(wParam)) {
            *reinterpret_cast<POINT*>(wParam) = e.PosOfWin(static_cast<int>(lParam));
            return 0;
        }
        const POINT pt = e.PosOfWin(static_cast<int>(wParam));
        return MAKELRESULT(static_cast<WORD>(static_cast<short>(pt.x)),
                           static_cast<WORD>(static_cast<short>(pt.y)));
    }
    case EM_CHARFROMPOS: {
        // A POINT pointer (the rich edit's form) gives the index; packed coordinates give index and line.
        if (LooksLikePointer(static_cast<WPARAM>(lParam))) {
            const POINT pt = *reinterpret_cast<const POINT*>(lParam);
            return e.DocToWin(e.HitTest(pt, false));
        }
        const int index = e.DocToWin(e.HitTest(PointOfLParam(lParam), false));
        // Index and line share one value and keep 16 bits each; the pointer form above returns the
        // index in full.
        return MAKELRESULT(static_cast<WORD>(index), static_cast<WORD>(e.LineOfWin(index)));
    }
    case EM_SETCHARFORMAT:
        return e.SetCharFormat(wParam, reinterpret_cast<const void*>(lParam)) ? TRUE : FALSE;
    case EM_GETCHARFORMAT:
        return static_cast<LRESULT>(e.GetCharFormat(wParam, reinterpret_cast<void*>(lParam)));
    case EM_SETPARAFORMAT:
        return e.SetParaFormat(reinterpret_cast<const void*>(lParam)) ? TRUE : FALSE;
    case EM_GETPARAFORMAT:
        return static_cast<LRESULT>(e.GetParaFormat(reinterpret_cast<void*>(lParam)));
    case EM_SETBKGNDCOLOR:
        return static_cast<LRESULT>(e.SetBackground(wParam != 0, static_cast<COLORREF>(lParam)));
    case EM_SETEVENTMASK:
        return static_cast<LRESULT>(e.SetEventMask(static_cast<DWORD>(lParam)));
    case EM_GETEVENTMASK:
        return static_cast<LRESULT>(e.EventMask());
    case EM_STREAMIN:
        return e.StreamIn(wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_STREAMOUT:
        return e.StreamOut(wParam, reinterpret_cast<EDITSTREAM*>(lParam));
    case EM_FINDTEXT:
    case EM_FINDTEXTW: {
        const auto* ft = reinterpret_cast<const FINDTEXTW*>(lParam);
        return ft != nullptr ? e.Find(wParam, ft->chrg, ft->lpstrText, nullptr) : -1;
    }
    case EM_FINDTEXTEX:
    case EM_FINDTEXTEXW: {
        auto* ft = reinterpret_cast<FINDTEXTEXW*>(lParam);
        // The same search as above, with the match also written to chrgText, or -1 and -1 when
        // there is none.
        return ft != nullptr ? e.Find(wParam, ft->chrg, ft->lpstrText, &ft->chrgText) : -1;
    }
    case EM_HIDESELECTION:
        e.HideSelection(wParam != 0);
        return 0;
    case EM_SETOPTIONS:
        return static_cast<LRESULT>(e.SetOptions(wParam, static_cast<DWORD>(lParam)));
    case EM_GETOPTIONS:
        return static_cast<LRESULT>(e.Options());
    case EM_SETTARGETDEVICE:
        e.SetTargetDevice(reinterpret_cast<HDC>(wParam), lParam);
        return TRUE;
    case EM_AUTOURLDETECT:
        e.SetAutoUrl(wParam != 0);
        return 0;
    case EM_SETPASSWORDCHAR:
        e.SetPasswordChar(static_cast<char16_t>(wParam));
        return 0;
    case EM_GETPASSWORDCHAR:
        return e.PasswordChar();
    default:
        // An empty optional means the message is not one of the shared ones; a result of 0 is a
        // valid answer and must not be mistaken for that.
        if (const std::optional<LRESULT> r = CommonEditMessage(e, h, msg, wParam, lParam)) {
            return *r;
        }
        return DefWindowProc(h, msg, wParam, lParam);
    }
}

} // namespace

// Sees each message of the window first. The order is fixed: creation and destruction, the
// parent's filter, link notification, the control's own handling and finally the check for a
// changed selection.
LRESULT CALLBACK RichEditWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto slot = States().Get(h);
    if (!slot) {
        // Messages can arrive before WM_NCCREATE and after the state is gone; they get the default
        // treatment.
        if (msg != WM_NCCREATE) {
            return DefWindowProc(h, msg, wParam, lParam);
        }
        slot = States().Create(h);
        slot->edit = std::make_unique<RichEditControl>(h);
        return DefWindowProc(h, msg, wParam, lParam);
    }
    RichEditControl& e = *slot->edit;
    if (msg == WM_NCDESTROY) {
        // The caret is given back while the window still exists and is its owner.
        if (CaretOwner() == h) {
            DestroyCaret();
        }
        States().Erase(h);
        return DefWindowProc(h, msg, wParam, lParam);
    }
    const DWORD mask = e.EventMask();
    if ((IsKeyMessage(msg) && (mask & ENM_KEYEVENTS) != 0) ||
        (IsMouseMessage(msg) && (mask & ENM_MOUSEEVENTS) != 0)) {
        MSGFILTER mf{e.Header(EN_MSGFILTER), msg, wParam, lParam};
        // Two reasons to stop: the parent handled the message, or it destroyed the window while
        // doing so.
        if (e.SendNotify(&mf.nmhdr) != 0 || !IsWindow(h)) {
            return 0; // the parent took the message
        }
        // The parent may have altered the message, so the values are taken back from the structure
        // and used from here on.
        msg = mf.msg;
        wParam = mf.wParam;
        lParam = mf.lParam;
    }
    // The wheel message carries screen coordinates, which would be hit-tested at the wrong place.
    // The mask is read again because the parent may have changed it during the filter.
    if (IsMouseMessage(msg) && msg != WM_MOUSEWHEEL && (e.EventMask() & ENM_LINK) != 0) {
        if (const auto range = e.LinkAt(PointOfLParam(lParam))) {
            ENLINK link{e.Header(EN_LINK), msg, wParam, lParam, *range};
            if (e.SendNotify(&link.nmhdr) != 0 || !IsWindow(h)) {
                return 0;
            }
        }
    }
    const LRESULT r = Dispatch(e, h, msg, wParam, lParam);
    // One place covers every way the selection can move, by keys, mouse, messages or edits. The
    // window may be gone after the dispatch, and painting does not move the selection.
    if (IsWindow(h) && msg != WM_PAINT && msg != WM_PRINTCLIENT && msg != WM_ERASEBKGND) {
        e.NotifySelChange();
    }
    return r;
}

} // namespace platform::controls
