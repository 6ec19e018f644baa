#pragma once
// The library's working string: the framework's wide string plus the stop character of the last
// SmartCopy, with the parsing and building helpers the rest of the system leans on. Every operation
// that changes the string returns the string, so calls chain.
//
// SmartCopy option bits (also passed on by CStringArrayX::Explode and SplitToMap):
//   0x01 "..." quoted parts, 0x02 '...' quoted parts, 0x04 ( ) nest, 0x08 [ ] nest, 0x10 < > nest,
//   0x20 { } nest, 0x40 a backslash escapes the next character, 0x80 stops is one stop string.
//
// Character classes of IsValidChar / IsValidString / MakeValidString:
//   0x0001 a-z A-Z, 0x0002 0-9, 0x0004 (string) no leading digit, 0x0008 every letter,
//   0x0010 (string) empty is valid, 0x0020 with 0x0002|0x0008 also "-", ":", "_",
//   0x0040 tab, LF, CR, blank, 0x0080 "_", 0x0100 ".", 0x0400 ",",
//   0x0100|0x0200|0x0400|0x0800 (string) at most one "," and one ".",
//   0x1000 (make) drop invalid characters, 0x2000 (make) a run of invalid characters becomes one "_".

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <cstddef>
#include <initializer_list>
#include <type_traits>

class CAccStringT;
class CxStringTrHelper;
class decimal;
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE> class CMap;

class CxString : public CString {
public:
    CxString() = default;
    CxString(const CxString&) = default;
    CxString(CxString&&) noexcept = default;
    CxString(const CString& s) : CString(s) {}
    CxString(CString&& s) noexcept : CString(std::move(s)) {}
    CxString(LPCTSTR psz) : CString(psz) {}
    CxString(const CAccStringT& acc);
    ~CxString() = default;

    // Assigning a CxString copies the found character too; the other forms replace the text only.
    CxString& operator=(const CxString&) = default;
    CxString& operator=(CxString&&) noexcept = default;
    CxString& operator=(const CString& s);
    CxString& operator=(CString&& s) noexcept;
    CxString& operator=(LPCTSTR psz);
    CxString& operator=(const CAccStringT& acc);

    CxString& operator<<(const CString& s);
    CxString& operator<<(LPCTSTR psz);
    CxString& operator<<(TCHAR ch);

    // Conversion and formatting. ok (when given) is 1 when the whole text was consumed.
    LONG ToLong(int* ok = nullptr) const;
    double ToDouble(int* ok = nullptr) const;
    int IsNumber(int real = 0) const;

    template <typename... Args> CxString& Format(LPCTSTR pszFormat, const Args&... args) {
        CString::Format(pszFormat, args...);
        return *this;
    }
    // The string resource is the format.
    template <typename... Args> CxString& Format(UINT nFormatID, const Args&... args) {
        const CString format = LoadResourceString(nFormatID);
        CString::Format(format.GetString(), args...);
        return *this;
    }
    CxString& Fmt(LONG value, LPCTSTR pszFormat) { return Format(pszFormat, value); }
    CxString& Fmt(double value, LPCTSTR pszFormat) { return Format(pszFormat, value); }
    CxString& LoadStringEx(UINT nID);

    CxString& AnyToString(LONG value);
    CxString& AnyToString(double value);
    CxString& AnyToString(LPCTSTR psz);
    CxString& AnyToString(const RECT& rc);
    CxString& AnyToString(const POINT& pt);

    // Copying. A null text reads as empty.
    CxString& NCopy(LPCTSTR pszText, LONG n);
    CxString& NCopy(LPCTSTR pszText, LONG nStart, LONG n);
    CxString& CopyWhileAlpha(LPCTSTR pszText, LPCTSTR* ppEnd = nullptr);
    CxString& CopyWhileValidName(LPCTSTR pszText, LPCTSTR* ppEnd = nullptr, LPCTSTR pszExtra = nullptr);
    // The tokeniser: copies pszSource up to a stop outside quotes and brackets. ppEnd receives the
    // position after the consumed stop, or the terminator's position.
    CxString& SmartCopy(LPCTSTR pszSource, LPCTSTR pszStops, LPCTSTR* ppEnd = nullptr, DWORD dwOptions = 0);
    TCHAR SmartCopyFoundChar() const { return m_cFoundChar; }

    // Searching: 0-based positions, -1 when not found.
    int FindOneOf(LPCTSTR pszSet, int nStart = 0) const;
    int FindOtherChar(LPCTSTR pszSet, int nStart = 0) const;
    // The texts end at the first empty (or null) one.
    template <typename... Texts> int FindOneOfString(int nStart, const Texts&... texts) const {
        static_assert((std::is_convertible_v<const Texts&, LPCTSTR> && ...), "FindOneOfString takes texts");
        return FindOneOfStringList(nStart, {static_cast<LPCTSTR>(texts)...});
    }
    int FindOneOfStringList(int nStart, std::initializer_list<LPCTSTR> texts) const;
    // nStart -1 means the last character.
    int ReverseFind(TCHAR ch, int nStart = -1) const;
    // Passes backslash escapes and quoted parts from nPosition on; see the .cpp.
    LPCTSTR SkipEsc(int& nPosition) const;
    LPCTSTR SkipEsc(LPCTSTR p) const;

    // Changing.
    CxString& ReplaceEx(LPCTSTR pszToken, LPCTSTR pszValue, int bEscapes = 0);
    CxString& ReplaceEx(LPCTSTR pszToken, LONG nValue, int bEscapes = 0);
    CxString& ReplacePart(LONG nStart, LONG nCount, LPCTSTR pszText);
    CxString& ReplaceSubToken(TCHAR chSeparator, LONG nIndex, LPCTSTR pszText);
    CxString& ReplaceOneOf(LPCTSTR pszSet, TCHAR ch);
    CxString& RemoveOneOf(LPCTSTR pszSet);
    CxString& ConvertString(LPCTSTR pszFrom, LPCTSTR pszTo);

    // Several replacements in one left-to-right pass; the first matching pair in table order wins.
    CxString& StrTr(const CxStringTrHelper* pMap);
    // Search and replacement texts in turn, ended by a null or empty search text.
    template <typename... Texts> CxString& StrTr(LPCTSTR pszSearch, const Texts&... rest) {
        static_assert((std::is_convertible_v<const Texts&, LPCTSTR> && ...), "StrTr takes texts");
        return StrTrList({pszSearch, static_cast<LPCTSTR>(rest)...});
    }
    CxString& StrTrList(std::initializer_list<LPCTSTR> pairs);

    CxString& Escape();
    CxString& UnEscape();
    // Mode 1: every word (blank-separated) capitalised; otherwise only the first character.
    CxString& UCFirst(DWORD dwMode = 0);
    CxString& CyrToEng(int* pChanged = nullptr);
    CxString& Add(LPCTSTR pszText, LPCTSTR pszSeparator);

    BOOL IsValidString(DWORD dwClasses, LPCTSTR pszExtra = nullptr) const;

    // Exchange lists: SafeString items joined by ",". A null ppCursor appends the value as one more
    // item; otherwise the next item is read into the value and *ppCursor moves past it (a null
    // *ppCursor starts at the beginning). 0 when no item is left. Numbers are kept in hexadecimal.
    int Exch(CxString& value, LPCTSTR* ppCursor);
    int Exch(int& value, LPCTSTR* ppCursor);

    // Resources and translation.
    // Encoding 0: UTF-16 after a byte-order mark, else ANSI; 1 UTF-8; 2 ANSI; 3 UTF-16 (mark skipped).
    CxString& LoadHTML(UINT nID, int nEncoding = 0);
    // Each backquoted part of the source (null: the string itself) becomes its translation.
    CxString& TranslateHTML(LPCTSTR pszSource = nullptr);
    int SplitToMap(LPCTSTR pszStops, CMap<CString, LPCTSTR, int, int>& map, DWORD dwOptions = 0) const;

    // Evaluates the string as an arithmetic expression over decimals ("+", "-", "*", "/", brackets,
    // unary minus, "," or "." in numbers) and replaces it with the result text. On an error the
    // translated message is collected as a user message, the string is emptied and -1 comes back.
    // A bracket is one operand ("5(1-3)" misses an operator) and an operator at the end is an error.
    decimal Eval();

protected:
    // The result text of an expression; raises the error text (also stored in this string).
    CString _Eval(LPCTSTR pszExpression);
    // Digits with at most one "." or ","; moves the position past them.
    decimal _GetNum(LPCTSTR& pszPosition);

private:
    static CString LoadResourceString(UINT nID);
    decimal EvalValue(LPCTSTR pszExpression);
    [[noreturn]] void EvalFail(LPCTSTR pszKey, LPCTSTR pszText);

    TCHAR m_cFoundChar = 0;
};

BOOL IsValidChar(TCHAR ch, DWORD dwClasses, LPCTSTR pszExtra = nullptr);
BOOL IsValidString(LPCTSTR pszText, DWORD dwClasses, LPCTSTR pszExtra = nullptr);
CxString MakeValidString(LPCTSTR pszText, DWORD dwClasses, LPCTSTR pszExtra = nullptr);

namespace cxstring {
// How the string reaches the application's dictionary and error collection until the application
// object is there to call. Null hooks: a text stands for itself and errors go nowhere.
using TranslateHook = CString (*)(LPCTSTR pszText, LPCTSTR pszKey, BOOL bAdd);
using ErrorHook = void (*)(LPCTSTR pszText);
void SetAppHooks(TranslateHook translate, ErrorHook error);
} // namespace cxstring
