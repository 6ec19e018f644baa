#pragma once
// The library's text escapers: HTML, XML, the one-line item encoding of value lists, backslash
// escapes and safe file names. Stored settings, exchange lists and files depend on these forms, so
// they are exact to the character.

#include "platform/base/Types.h"
#include "pelmarlib/core/CxString.h"
#include "platform/base/string/CString.h"

// Option bits of SafeHTML.
enum : DWORD {
    SAFEHTML_BREAKWORDS = 0x2, // a soft hyphen after every eighth letter of a run of letters
    SAFEHTML_KEEPSPACE = 0x4,  // no trimming
    SAFEHTML_BREAKALL = 0x8,   // a soft hyphen after every character but spaces; wins over BREAKWORDS
};

// For an HTML text node: "&", ">" and "<" become entities, quotes stay; an empty result is "&nbsp;".
CString SafeHTML(const CString& text, DWORD dwOptions = 0);
// For an attribute value in either kind of quotes: quotes and apostrophes are escaped too, nothing
// is trimmed and an empty text stays empty.
CString SafeHTMLAttribute(const CString& text);
// An outside translation (translation file, configuration) goes into HTML as text: only the tags that
// TranslateStringEx makes (<b>, <u>, <font color=red>, <font color=blue> and their ends) stay tags,
// and quotes are escaped too, so it may also land inside an attribute value.
CString SafeTranslationHTML(const CString& text);
CString UnSafeHTML(const CString& text);
// A link as the library's HTML drawer reads it back: the target stands raw in the href (the drawer
// decodes no entity there), between the kind of quote it does not hold. A target that cannot stand
// there whole (it holds ">", a line break or both kinds of quote) gives the text alone, no link.
// html is markup already: the caller escapes what it shows.
CString HTMLLink(const CString& target, const CString& html);
// The decimal number, "&nbsp;" for 0.
CString SafeHTMLLong(LONG nValue);

// "&apos;" for the apostrophe; UnsafeXML also reads the library's older "&ap;" and "&nbsp;".
CString SafeXML(const CString& text);
CString UnsafeXML(const CString& text);

// One item "{...}": letters and digits stay, any other character is a sign giving the number of hex
// digits ("!" 1, "@" 2, "#" 3, "$" 4) and its code in lower-case hex, so 'a b' is '{a@20b}'.
CString SafeString(LPCTSTR pszText);
// Decodes the item at rpszPos and moves past its "}". A text that does not start with "{" gives an
// empty text and does not move; a damaged item is reported to the application's error messages and
// decoded as far as it goes.
CString UnSafeString(LPCTSTR& rpszPos);

// Resolves "\\", "\n", "\r", "\t" and octal codes ("\101" is "A"); any other backslash stays as written,
// as does an escape that would give NUL ("\0", "\8", "\9").
CString UnEscapeString(const CString& text);

// A Latin file name from a Russian title: separators and punctuation become "_", Cyrillic letters
// are transliterated in lower case, everything else (dots, digits, Latin letters) stays.
CxString SafeFileName(const CString& text);

namespace pelmar_detail {
// Seam to the application's error collection until the application object exists: receives the
// source text and the dictionary key of a message to translate and collect. Returns the old sink.
using AppErrorSink = void (*)(LPCTSTR pszText, LPCTSTR pszKey);
AppErrorSink SetAppErrorSink(AppErrorSink pfnSink);
} // namespace pelmar_detail
