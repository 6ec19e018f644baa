#pragma once
// Everyday text helpers: the relevance score of search hits, splitting into and joining up to five
// parts, yes/no settings, number tests, first lines, bounded copies, month names, the parts of a
// "table.field" name and bit counts; a text an owning pointer can hold, and a window's text held for
// the length of an expression.

#include "pelmarlib/core/CxPointer.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "platform/win/Handles.h"

// How well a text matches what the user typed: 1000 equal, 999 equal but for case, 998 the text
// starts with the pattern, 987-997 the pattern followed by a blank, 977-987 the pattern anywhere
// (less for later positions), 101-160 words of the pattern starting words of the text, 0-60 words
// found anywhere, 0 nothing.
int SmartCompare(CString text, CString pattern);

// Takes parts up to the next stop character into the given parts (up to five, a null one ends the
// list); a part past the end of the text is empty. Returns the rest not taken.
CString Explode(LPCTSTR pszText, LPCTSTR pszStops, CString* pPart1, CString* pPart2 = nullptr,
                CString* pPart3 = nullptr, CString* pPart4 = nullptr, CString* pPart5 = nullptr);
// a, the separator and b (each written when not null); then the separator and each of c, d, e up to
// the first null one.
void Implode(CString& out, LPCTSTR pszSeparator, LPCTSTR a, LPCTSTR b, LPCTSTR c = nullptr,
             LPCTSTR d = nullptr, LPCTSTR e = nullptr);
// a and b with the separator between them when both are not empty.
CString AddStr(LPCTSTR a, LPCTSTR b, LPCTSTR pszSeparator);

// "yes", "true", "on" (trimmed, any case) or a leading number that is not 0.
BOOL IsTrue(const CString& text);
// "YES" or "TRUE" in any case, nothing else.
BOOL StrinToBool(LPCTSTR pszText);
// The C run-time's reading of a whole number (blanks, a sign, digits) takes the whole text; an empty
// text is true. Not a validation of required input.
BOOL IsDigitOnly(LPCTSTR pszText);
// Every character is "0"-"9"; an empty text is true. Not a validation of required input.
BOOL IsStringNumeric(LPCTSTR pszText);
// The text up to its first control character, with "..." when something was cut.
CString SingleLineText(LPCTSTR pszText);

// Copies at most size - 1 characters and always terminates; size 0 writes nothing and returns a
// constant empty text.
TCHAR* strncopy(TCHAR* pszTarget, LPCTSTR pszSource, LONG size);
unsigned strnlen(LPCTSTR pszText, unsigned max);

// The translated Russian name of the month (key "msgMonth_<n>"), the translated "Ошибка" for any
// other number.
CString GetMonthName(int month);

// "db.table.field": the part after the last "." / the part before it, reduced to its own last part.
CString SqlFieldFromFullName(const CString& name);
CString SqlTableFromFullName(const CString& name);

int GetBitsCount(DWORD value);

// A text that an owning pointer or array can hold and delete.
class CxPointerString : public CxPointer {
public:
    CxPointerString(LPCTSTR pszText = u"") : m_str(pszText) {}
    CxPointerString(const CxPointerString&) = default;
    CxPointerString& operator=(const CxPointerString&) = default;
    ~CxPointerString() override = default;

    operator LPCTSTR() const { return m_str; }

    CString m_str;
};

// A window's text read at construction, for use inside one expression.
class CWindowText {
public:
    // The dialog item's text; empty when the parent has no such item.
    CWindowText(UINT nID, HWND hParent);
    explicit CWindowText(HWND hWnd);

    operator LPCTSTR() const { return m_text; }
    const CString& GetText() const { return m_text; }

private:
    CString m_text;
};
