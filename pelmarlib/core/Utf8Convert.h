#pragma once
// UTF-8 conversions of the library, in the shape of the platform's conversion classes.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

#include <memory>

// Wide text from zero-terminated UTF-8; invalid sequences become U+FFFD, a BOM stays as U+FEFF.
class CUTF82T {
public:
    explicit CUTF82T(LPCSTR pszUtf8);
    CUTF82T(const CUTF82T&) = delete;
    CUTF82T& operator=(const CUTF82T&) = delete;

    operator LPCTSTR() const { return m_str.GetString(); }
    const CString& GetString() const { return m_str; }

private:
    CString m_str;
};

// The UTF-8 bytes of a text followed by one zero byte; the count includes that byte, so an empty
// text gives 1 and 'abc' gives 4.
class CW2UTF8 {
public:
    explicit CW2UTF8(LPCTSTR pszText);
    CW2UTF8(const CW2UTF8&) = delete;
    CW2UTF8& operator=(const CW2UTF8&) = delete;

    operator LPCSTR() const { return m_pBytes.get(); }
    LPCSTR GetBytes() const { return m_pBytes.get(); }
    int GetCount() const { return m_nCount; }

protected:
    CW2UTF8() = default;
    void Assign(LPCTSTR pszText, int nLength);

    std::unique_ptr<char[]> m_pBytes;
    int m_nCount = 0;
};

// The same from narrow text in the calling thread's ANSI code page.
class CA2UTF8 : public CW2UTF8 {
public:
    explicit CA2UTF8(LPCSTR pszText);
};
