#pragma once
// The rich edit's documents as plain records, and the subset of RTF it writes and reads: \b \i \ul
// \strike, \cf and \highlight with a colour table, \fs, \f with a font table, \pard \ql \qc \qr \qj
// \li \ri \fi, \par, \tab, \uN, \'hh in code page 1251. Text read from outside is input: the reader
// bounds nesting and every count, skips unknown words and destinations, and never fails.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Types.h"

namespace platform::controls::rtf {

struct CharFormat {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hasColor = false; // else the automatic colour
    COLORREF color = 0;
    bool hasBack = false;
    COLORREF back = 0;
    std::u16string face; // empty: the control's default face
    int halfPoints = 0;  // 0: the default size
    bool operator==(const CharFormat&) const = default;
};

struct ParaFormat {
    WORD align = 1;       // PFA_LEFT
    LONG startIndent = 0; // twips, the first line
    LONG rightIndent = 0;
    LONG offset = 0; // the later lines, relative to the first
    bool operator==(const ParaFormat&) const = default;
};

struct Run {
    std::u16string text; // no line breaks
    CharFormat format;
};

struct Paragraph {
    ParaFormat format;
    std::vector<Run> runs;
};

// Paragraphs are separated by breaks; the last one has none. Never empty.
struct Document {
    std::vector<Paragraph> paragraphs{Paragraph{}};
    std::u16string PlainText() const; // breaks as "\r\n"
};

// The face the writer names as font 0 for runs without a face of their own.
std::string Write(const Document& doc, std::u16string_view defaultFace);
// Whether bytes start as an RTF document does ("{\rtf" after blanks).
bool LooksLikeRtf(std::string_view bytes);
// maxChars bounds the characters kept (breaks count two).
Document Read(std::string_view bytes, size_t maxChars);

// A character outside ASCII as the writer puts it: \'hh in code page 1251, else \uN with "?".
void AppendNonAscii(std::string& out, char16_t c);

// Limits the reader keeps to.
constexpr int kMaxDepth = 64;
constexpr int kMaxFonts = 256;
constexpr int kMaxColors = 1024;

} // namespace platform::controls::rtf
