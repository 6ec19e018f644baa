/*
 * Scores, splits, joins, tests and shortens text with functions that work independently of each
 * other. Several pass their pointers through OrEmpty, so that null reads as an empty text. Month
 * names go through Translated, which returns the built-in text when there is no application
 * object. CWindowText copies a window's text through WindowTextOf when it is constructed, so later
 * changes in the window do not reach it.
 */
#include "pelmarlib/core/TextUtils.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/core/CxString.h"
#include "platform/base/crt/WideCType.h"
#include "platform/base/crt/WideNumber.h"
#include "platform/win/window/Window.h"

#include <algorithm>
#include <bit>

namespace {

CString Translated(LPCTSTR text, LPCTSTR key) {
    return g_pThisAPP ? CString(g_pThisAPP->TranslateString(text, key)) : CString(text);
}

LPCTSTR OrEmpty(LPCTSTR text) {
    return text ? text : u"";
}

CString WindowTextOf(HWND hWnd) {
    CString text;
    const int length = hWnd ? GetWindowTextLength(hWnd) : 0;
    if (length > 0) {
        const int copied = GetWindowText(hWnd, text.GetBuffer(length + 1), length + 1);
        // The text can change between the two calls, so the length is set from what was really
        // copied, kept within the buffer.
        text.ReleaseBuffer(std::clamp(copied, 0, length));
    }
    return text;
}

} // namespace

// The tests run from the strictest to the loosest and the first that holds decides the score. Both
// texts are taken by value, so lowering their case does not touch the caller's.
int SmartCompare(CString text, CString pattern) {
    if (text == pattern)
        return 1000;
    text.MakeLower();
    pattern.MakeLower();
    if (text == pattern)
        return 999;
    if (text.Find(pattern.GetString()) == 0)
        return 998;
    int pos = text.Find((pattern + u' ').GetString());
    // "red" in "my red car" is found at 3 and scores 994; from position 10 on the score stays 987.
    if (pos >= 0)
        return 997 - std::min(pos, 10);
    pos = text.Find(pattern.GetString());
    // "ar" in "my red car" is found at 8 without a blank after it and scores 979.
    if (pos >= 0)
        return 987 - std::min(pos, 10);

    CStringArrayX words;
    words.Explode(u": ,.\"'", pattern);
    // The loops stop once the bonus reaches 51. It is at most 50 before the last word, which adds
    // up to 10, so 60 is the ceiling and word hits stay below the scores above.
    int bonus = 0;
    for (INT_PTR i = 0; i < words.GetSize() && bonus < 51; ++i) {
        const CString& word = words.GetAt(i);
        if (word.IsEmpty())
            continue;
        const int at = text.Find(word.GetString());
        // A word counts at the start of the text or after a character that is no letter or digit.
        // For "red bus" in "big-red car" only "red" counts, with 3, and the score is 103.
        if (at == 0 || (at > 0 && !iswalnum(text[at - 1])))
            bonus += std::min(10, word.GetLength());
    }
    if (bonus > 0)
        return 100 + bonus;
    // The bonus is still 0 here. This pass also takes hits inside a word: for "ed xy" in "big-red"
    // it gives 2.
    for (INT_PTR i = 0; i < words.GetSize() && bonus < 51; ++i) {
        const CString& word = words.GetAt(i);
        if (!word.IsEmpty() && text.Find(word.GetString()) >= 0)
            bonus += std::min(10, word.GetLength());
    }
    return bonus;
}

CString Explode(LPCTSTR pszText, LPCTSTR pszStops, CString* pPart1, CString* pPart2, CString* pPart3,
                CString* pPart4, CString* pPart5) {
    LPCTSTR rest = OrEmpty(pszText);
    CxString part;
    for (CString* target : {pPart1, pPart2, pPart3, pPart4, pPart5}) {
        if (!target)
            break;
        // Once the text is used up, the remaining targets are cleared, so they do not keep what
        // they held before the call.
        if (!*rest) {
            target->Empty();
            continue;
        }
        // rest is both the source and the place for the new position, so the next part starts
        // where this one ended.
        part.SmartCopy(rest, OrEmpty(pszStops), &rest);
        *target = part;
    }
    return CString(rest);
}

void Implode(CString& out, LPCTSTR pszSeparator, LPCTSTR a, LPCTSTR b, LPCTSTR c, LPCTSTR d, LPCTSTR e) {
    // Built apart from out, so that the arguments may point into the text out holds.
    CString result;
    if (a)
        result += a;
    // This separator does not depend on b: "x", "," and a null b give "x,".
    if (pszSeparator)
        result += pszSeparator;
    if (b)
        result += b;
    for (LPCTSTR more : {c, d, e}) {
        if (!more)
            break;
        if (pszSeparator)
            result += pszSeparator;
        result += more;
    }
    out = result;
}

CString AddStr(LPCTSTR a, LPCTSTR b, LPCTSTR pszSeparator) {
    a = OrEmpty(a);
    b = OrEmpty(b);
    if (!*a)
        return CString(b);
    if (!*b)
        return CString(a);
    return CString(a) + OrEmpty(pszSeparator) + b;
}

BOOL IsTrue(const CString& text) {
    CString t = text;
    t.Trim();
    t.MakeLower();
    if (t == u"yes" || t == u"true" || t == u"on")
        return TRUE;
    // Only the leading number is read: "12 pts" and "-1" are true, while "0x1" stops after the 0
    // and is false.
    return _wtol(t) != 0;
}

BOOL StrinToBool(LPCTSTR pszText) {
    const CString t(OrEmpty(pszText));
    return t.CompareNoCase(u"YES") == 0 || t.CompareNoCase(u"TRUE") == 0;
}

BOOL IsDigitOnly(LPCTSTR pszText) {
    LPCTSTR text = OrEmpty(pszText);
    char16_t* end = nullptr;
    wcstol(text, &end, 10);
    // The end pointer shows how far the reading got: "12a" stops at the "a". Digits too many for a
    // long are still all consumed, so the range is not tested.
    return end && *end == 0;
}

BOOL IsStringNumeric(LPCTSTR pszText) {
    for (LPCTSTR p = OrEmpty(pszText); *p; ++p)
        if (*p < u'0' || *p > u'9')
            return FALSE;
    return TRUE;
}

CString SingleLineText(LPCTSTR pszText) {
    LPCTSTR text = OrEmpty(pszText);
    for (LPCTSTR p = text; *p; ++p)
        if (*p < 32)
            return CString(text, static_cast<int>(p - text)) + u"...";
    // "one", a line break and "two" would have ended above as "one..."; a text without control
    // characters comes back whole.
    return CString(text);
}

TCHAR* strncopy(TCHAR* pszTarget, LPCTSTR pszSource, LONG size) {
    static TCHAR empty[1] = {0};
    if (size <= 0 || !pszTarget) {
        // The static buffer is shared and writable, so its zero is set again before each return of
        // it.
        empty[0] = 0;
        return empty;
    }
    LPCTSTR source = OrEmpty(pszSource);
    LONG i = 0;
    // One place is kept for the zero: with size 4, "abcdef" becomes "abc".
    for (; i < size - 1 && source[i]; ++i)
        pszTarget[i] = source[i];
    pszTarget[i] = 0;
    return pszTarget;
}

unsigned strnlen(LPCTSTR pszText, unsigned max) {
    unsigned n = 0;
    if (pszText)
        while (n < max && pszText[n])
            ++n;
    return n;
}

CString GetMonthName(int month) {
    static const char16_t* const kNames[12] = {u"Январь",   u"Февраль", u"Март",   u"Апрель",
                                               u"Май",      u"Июнь",    u"Июль",   u"Август",
                                               u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
    if (month < 1 || month > 12)
        return Translated(u"Ошибка", u"GetMonthName");
    CString key;
    key.Format(u"msgMonth_%d", month);
    return Translated(kNames[month - 1], key);
}

CString SqlFieldFromFullName(const CString& name) {
    const int dot = name.ReverseFind(u'.');
    return dot < 0 ? name : name.Mid(dot + 1);
}

CString SqlTableFromFullName(const CString& name) {
    const int dot = name.ReverseFind(u'.');
    // "db.orders.id" is cut to "db.orders", whose last part is "orders". Without a dot there is no
    // table, so the result is empty.
    return dot < 0 ? CString() : SqlFieldFromFullName(name.Left(dot));
}

int GetBitsCount(DWORD value) {
    return std::popcount(value);
}

CWindowText::CWindowText(UINT nID, HWND hParent)
    : m_text(hParent ? WindowTextOf(GetDlgItem(hParent, static_cast<int>(nID))) : CString()) {}

CWindowText::CWindowText(HWND hWnd) : m_text(WindowTextOf(hWnd)) {}
