/*
 * Converts narrow text to wide and back by way of UTF-8; both classes that produce UTF-8 store
 * their bytes through Assign, the narrow one after decoding its input to UTF-16.
 */
#include "pelmarlib/core/Utf8Convert.h"

#include "platform/base/crt/WideString.h"
#include "platform/base/string/CodePage.h"

#include <cstring>
#include <string>

CUTF82T::CUTF82T(LPCSTR pszUtf8) : m_str(CString::FromUtf8(pszUtf8 ? pszUtf8 : "")) {}

CW2UTF8::CW2UTF8(LPCTSTR pszText) {
    Assign(pszText, pszText ? static_cast<int>(wcslen(pszText)) : 0);
}

void CW2UTF8::Assign(LPCTSTR pszText, int nLength) {
    std::string bytes =
        Utf16ToUtf8(std::u16string_view(pszText ? pszText : u"", static_cast<size_t>(nLength)));
    m_nCount = static_cast<int>(bytes.size()) + 1;
    m_pBytes = std::make_unique<char[]>(static_cast<size_t>(m_nCount));
    // c_str() has size() + 1 readable bytes, so the copy takes the terminating zero along.
    std::memcpy(m_pBytes.get(), bytes.c_str(), static_cast<size_t>(m_nCount));
}

CA2UTF8::CA2UTF8(LPCSTR pszText) {
    std::u16string wide = DecodeCodePage(CP_THREAD_ACP, pszText ? pszText : "");
    Assign(wide.c_str(), static_cast<int>(wide.size()));
}
