/*
 * Classifies and changes the case of characters through Qt's Unicode tables, with plain range
 * tests where ASCII is enough. The char16_t overloads do the work on a single code unit; the int
 * overloads check the range and forward to them. The char32_t functions in the platform namespace
 * take whole code points, which a single unit cannot express beyond 0xFFFF.
 */
#include "platform/base/crt/WideCType.h"

#include <QChar>

namespace {

bool inRange(int c) {
    return c >= 0 && c <= 0xFFFF;
}

// Classification of an int argument: values outside UTF-16 code units (EOF among them) are no class.
template <typename F> int classify(int c, F f) {
    return inRange(c) ? f(static_cast<char16_t>(c)) : 0;
}

} // namespace

namespace platform {

// ASCII, most of what names and keywords hold, without the table lookup of Qt.
char32_t ToUpperCodePoint(char32_t c) {
    // The two ASCII cases lie 0x20 apart: 'a' is 0x61 and becomes 0x41, 'A'.
    if (c < 0x80)
        return c >= U'a' && c <= U'z' ? c - 0x20 : c;
    return QChar::toUpper(c);
}

char32_t ToLowerCodePoint(char32_t c) {
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + 0x20 : c;
    return QChar::toLower(c);
}

// Meant for comparing rather than display: folding differs from lower case for some letters, as
// final sigma U+03C2 folds to U+03C3 but is already lower case.
char32_t FoldCaseCodePoint(char32_t c) {
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + 0x20 : c;
    return QChar::toCaseFolded(c);
}

} // namespace platform

char16_t towupper(char16_t c) {
    // A lone surrogate maps to itself; a BMP letter's simple upper case is in the BMP.
    const char32_t u = QChar::toUpper(static_cast<char32_t>(c));
    return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

char16_t towlower(char16_t c) {
    const char32_t u = QChar::toLower(static_cast<char32_t>(c));
    return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

// Values outside the range come back unchanged, so EOF stays EOF.
int towupper(int c) {
    return inRange(c) ? towupper(static_cast<char16_t>(c)) : c;
}

int towlower(int c) {
    return inRange(c) ? towlower(static_cast<char16_t>(c)) : c;
}

int iswalpha(char16_t c) {
    return QChar(c).isLetter() ? 1 : 0;
}

int iswdigit(char16_t c) {
    return c >= u'0' && c <= u'9' ? 1 : 0;
}

int iswxdigit(char16_t c) {
    return (iswdigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')) ? 1 : 0;
}

// Decimal digits of other scripts are neither letters nor '0'..'9', so they do not count.
int iswalnum(char16_t c) {
    return (iswalpha(c) || iswdigit(c)) ? 1 : 0;
}

// Includes the no-break space U+00A0, which the number readers therefore skip as a leading blank.
int iswspace(char16_t c) {
    return QChar(c).isSpace() ? 1 : 0;
}

int iswupper(char16_t c) {
    return QChar(c).isUpper() ? 1 : 0;
}

int iswlower(char16_t c) {
    return QChar(c).isLower() ? 1 : 0;
}

// Unicode files '+' and '$' under symbols, while C counts them as punctuation, so both groups are
// accepted.
int iswpunct(char16_t c) {
    const QChar q(c);
    return (q.isPunct() || q.isSymbol()) ? 1 : 0;
}

int iswcntrl(char16_t c) {
    return QChar(c).category() == QChar::Other_Control ? 1 : 0;
}

int iswprint(char16_t c) {
    const QChar q(c);
    return q.isPrint() ? 1 : 0;
}

int iswgraph(char16_t c) {
    return (iswprint(c) && !iswspace(c)) ? 1 : 0;
}

// The lambda's char16_t parameter selects the working overload; passing the int on would call this
// function again. The int forms below follow the same pattern.
int iswalpha(int c) {
    return classify(c, [](char16_t x) { return iswalpha(x); });
}
int iswdigit(int c) {
    return classify(c, [](char16_t x) { return iswdigit(x); });
}
int iswxdigit(int c) {
    return classify(c, [](char16_t x) { return iswxdigit(x); });
}
int iswalnum(int c) {
    return classify(c, [](char16_t x) { return iswalnum(x); });
}
int iswspace(int c) {
    return classify(c, [](char16_t x) { return iswspace(x); });
}
int iswupper(int c) {
    return classify(c, [](char16_t x) { return iswupper(x); });
}
int iswlower(int c) {
    return classify(c, [](char16_t x) { return iswlower(x); });
}
int iswpunct(int c) {
    return classify(c, [](char16_t x) { return iswpunct(x); });
}
int iswcntrl(int c) {
    return classify(c, [](char16_t x) { return iswcntrl(x); });
}
int iswprint(int c) {
    return classify(c, [](char16_t x) { return iswprint(x); });
}
int iswgraph(int c) {
    return classify(c, [](char16_t x) { return iswgraph(x); });
}
