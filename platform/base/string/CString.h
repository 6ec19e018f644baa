#pragma once
// The platform's text: UTF-16 code units, as Windows' wide strings. Lengths, indexes, order and
// hashes are those of the code units; case mapping is Unicode's.

#include "platform/base/Types.h"
#include "platform/base/string/Format.h"

#include <compare>
#include <concepts>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

class CStringA;

namespace platform {
// wchar_t is 32-bit here and long 64-bit: overloads that would take them silently are deleted
// templates, so that char, int and TCHAR arguments still resolve as before.
template <typename T>
concept WrongWidthChar = std::same_as<T, wchar_t>;
template <typename T>
concept WrongWidthInteger = std::same_as<T, long> || std::same_as<T, unsigned long>;
} // namespace platform

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCTSTR psz);
    CString(LPCTSTR pch, int nLength);
    explicit CString(TCHAR ch, int nRepeat = 1);
    explicit CString(std::u16string_view text);
    explicit CString(std::u16string&& text) noexcept : m_s(std::move(text)) {}
    // Narrow text is read in the ANSI code page (CP_ACP), as MFC does.
    explicit CString(const CStringA& text);
    explicit CString(LPCSTR psz);
    ~CString() = default;

    CString(const wchar_t*) = delete;
    template <platform::WrongWidthChar W> CString(W, int = 1) = delete;
    template <platform::WrongWidthInteger L> CString(L, int = 1) = delete;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCTSTR psz);
    CString& operator=(TCHAR ch);
    CString& operator=(const wchar_t*) = delete;
    template <platform::WrongWidthChar W> CString& operator=(W) = delete;

    CString& operator+=(const CString& s);
    CString& operator+=(LPCTSTR psz);
    CString& operator+=(TCHAR ch);
    CString& operator+=(const wchar_t*) = delete;
    template <platform::WrongWidthChar W> CString& operator+=(W) = delete;

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }

    // Out-of-range positions read as 0 and are not written. Inline, with one unsigned compare for
    // both ends: markup readers call it for every unit they look at.
    TCHAR GetAt(int nIndex) const {
        return static_cast<size_t>(static_cast<unsigned>(nIndex)) < m_s.size()
                   ? m_s[static_cast<size_t>(nIndex)]
                   : TCHAR(0);
    }
    void SetAt(int nIndex, TCHAR ch);
    template <platform::WrongWidthChar W> void SetAt(int, W) = delete;
    TCHAR operator[](int nIndex) const { return GetAt(nIndex); }

    operator LPCTSTR() const { return m_s.c_str(); }
    LPCTSTR GetString() const { return m_s.c_str(); }

    void Append(LPCTSTR psz);
    void Append(LPCTSTR pch, int nLength);
    void Append(const CString& s) { m_s += s.m_s; }
    void AppendChar(TCHAR ch) { m_s += ch; }
    template <platform::WrongWidthChar W> void AppendChar(W) = delete;

    // Ordinal over code units; CompareNoCase compares after Unicode case folding.
    int Compare(LPCTSTR psz) const;
    int CompareNoCase(LPCTSTR psz) const;

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;

    int Find(TCHAR ch, int nStart = 0) const;
    int Find(LPCTSTR pszSub, int nStart = 0) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR pszCharSet) const;
    template <platform::WrongWidthChar W> int Find(W, int = 0) const = delete;
    template <platform::WrongWidthChar W> int ReverseFind(W) const = delete;

    // Changing. The counts returned are of replaced or removed characters; Insert and Delete return
    // the new length. Positions outside the text are clamped to it.
    int Replace(TCHAR chOld, TCHAR chNew);
    int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
    int Remove(TCHAR ch);
    int Insert(int nIndex, TCHAR ch);
    int Insert(int nIndex, LPCTSTR psz);
    int Delete(int nIndex, int nCount = 1);
    template <platform::WrongWidthChar W> int Replace(W, W) = delete;
    template <platform::WrongWidthChar W> int Remove(W) = delete;
    template <platform::WrongWidthChar W> int Insert(int, W) = delete;

    // White space is Unicode's (iswspace); the other forms trim one character or any of a set.
    CString& Trim();
    CString& Trim(TCHAR chTarget);
    CString& Trim(LPCTSTR pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(TCHAR chTarget);
    CString& TrimLeft(LPCTSTR pszTargets);
    CString& TrimRight();
    CString& TrimRight(TCHAR chTarget);
    CString& TrimRight(LPCTSTR pszTargets);

    // Unicode case mapping, so Cyrillic changes case whatever the locale.
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // printf-style with MSVC's wide rules, checked against the arguments (platform/base/string/Format.h);
    // the decimal point is always '.'.
    template <typename... Args> void Format(LPCTSTR pszFormat, const Args&... args) {
        FormatV(pszFormat, platform::MakeFormatArgs(args...));
    }
    template <typename... Args> void AppendFormat(LPCTSTR pszFormat, const Args&... args) {
        AppendFormatV(pszFormat, platform::MakeFormatArgs(args...));
    }
    // For callers that forward their own argument lists.
    void FormatV(LPCTSTR pszFormat, platform::FormatArgs args);

    // The string-table text of nID from the resource search order; FALSE (and empty) when none.
    BOOL LoadString(UINT nID);
    void AppendFormatV(LPCTSTR pszFormat, platform::FormatArgs args);

    // The buffer holds at least nMinBufLength units plus the terminator. ReleaseBuffer(-1) keeps the
    // text up to the first NUL.
    LPTSTR GetBuffer();
    LPTSTR GetBuffer(int nMinBufLength);
    LPTSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);

    // Conversions. UTF-8 is exact; the ANSI code page is the layer's CP_ACP (Windows-1251 by default).
    static CString FromUtf8(std::string_view utf8);
    // The same in place, keeping the string's room: no allocation where the text fits.
    void AssignUtf8(std::string_view utf8);
    std::string ToUtf8() const;
    static CString FromAnsi(std::string_view bytes);
    CStringA ToAnsi() const;

    const std::u16string& Str() const { return m_s; }

    friend bool operator==(const CString& a, const CString& b) noexcept {
        return a.m_s.size() == b.m_s.size() &&
               std::memcmp(a.m_s.data(), b.m_s.data(), a.m_s.size() * sizeof(char16_t)) == 0;
    }
    friend bool operator==(const CString& a, LPCTSTR b) noexcept;
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) noexcept;
    friend std::strong_ordering operator<=>(const CString& a, LPCTSTR b) noexcept;

private:
    std::u16string m_s;
};

// Writes UTF-8; test failure messages and logs read it.
std::ostream& operator<<(std::ostream& os, const CString& s);

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);
CString operator+(const CString&, const wchar_t*) = delete;
CString operator+(const wchar_t*, const CString&) = delete;
template <platform::WrongWidthChar W> CString operator+(const CString&, W) = delete;
template <platform::WrongWidthChar W> CString operator+(W, const CString&) = delete;

// The first place at or after `from` that holds `unit`, or npos: eight units at a time.
size_t FindUnit(std::u16string_view text, char16_t unit, size_t from = 0) noexcept;
// The first place at or after `from` that holds any of `units` (a handful), or npos.
size_t FindAnyUnit(std::u16string_view text, std::u16string_view units, size_t from = 0) noexcept;

// MFC's string hash (h = h * 33 + c over the code units), which fixes the order in which the hash
// maps give back their text keys.
UINT HashStringKey(LPCTSTR key);

template <> struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return HashStringKey(s.GetString()); }
};

// Byte text (8-bit code page or UTF-8 bytes, as the caller knows).
class CStringA {
public:
    CStringA() = default;
    CStringA(const CStringA&) = default;
    CStringA(CStringA&&) noexcept = default;
    CStringA(LPCSTR psz);
    CStringA(LPCSTR pch, int nLength);
    explicit CStringA(char ch, int nRepeat = 1);
    explicit CStringA(std::string_view bytes);
    explicit CStringA(std::string&& bytes) noexcept : m_s(std::move(bytes)) {}
    // Wide text is written in the ANSI code page (CP_ACP), as MFC does; unmappable characters become '?'.
    explicit CStringA(const CString& text);
    ~CStringA() = default;

    CStringA& operator=(const CStringA&) = default;
    CStringA& operator=(CStringA&&) noexcept = default;
    CStringA& operator=(LPCSTR psz);
    CStringA& operator=(char ch);

    CStringA& operator+=(const CStringA& s);
    CStringA& operator+=(LPCSTR psz);
    CStringA& operator+=(char ch);

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int nIndex) const;
    void SetAt(int nIndex, char ch);
    char operator[](int nIndex) const { return GetAt(nIndex); }

    operator LPCSTR() const { return m_s.c_str(); }
    LPCSTR GetString() const { return m_s.c_str(); }

    int Compare(LPCSTR psz) const;
    // ASCII letters only: the bytes' code page is not known here.
    int CompareNoCase(LPCSTR psz) const;

    CStringA Mid(int nFirst) const;
    CStringA Mid(int nFirst, int nCount) const;
    CStringA Left(int nCount) const;
    CStringA Right(int nCount) const;
    int Find(char ch, int nStart = 0) const;
    int Find(LPCSTR pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;

    LPSTR GetBuffer();
    LPSTR GetBuffer(int nMinBufLength);
    LPSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);

    const std::string& Str() const { return m_s; }

    friend bool operator==(const CStringA& a, const CStringA& b) noexcept { return a.m_s == b.m_s; }
    friend bool operator==(const CStringA& a, LPCSTR b) noexcept;
    friend std::strong_ordering operator<=>(const CStringA& a, const CStringA& b) noexcept;
    friend std::strong_ordering operator<=>(const CStringA& a, LPCSTR b) noexcept;

private:
    std::string m_s;
};

std::ostream& operator<<(std::ostream& os, const CStringA& s);

CStringA operator+(const CStringA& a, const CStringA& b);
CStringA operator+(const CStringA& a, LPCSTR b);
CStringA operator+(LPCSTR a, const CStringA& b);
CStringA operator+(const CStringA& a, char b);
