#pragma once
// Growable wide-text accumulator for long texts built piece by piece (SQL lists, HTML pages, XML,
// CSV lines). The growth step doubles at every growth, so appends cost amortised constant time.

#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class CAccStringT {
public:
    enum { INITIAL_SIZE = 128 };

    CAccStringT();
    ~CAccStringT();
    CAccStringT(const CAccStringT&) = delete;
    CAccStringT& operator=(const CAccStringT&) = delete;

    // The separator goes in front only when one is given and both the accumulated text and the new
    // text are non-empty. Returns the buffer, or null when it could not grow (the piece is lost).
    LPCTSTR Append(LPCTSTR pszText, LPCTSTR pszSeparator = nullptr);
    LPCTSTR Add(LPCTSTR pszText, LPCTSTR pszSeparator = nullptr) { return Append(pszText, pszSeparator); }
    // As Append, but the separator goes in whenever the accumulated text is non-empty, so an empty
    // field after a filled one keeps its place (CSV).
    LPCTSTR AppendField(LPCTSTR pszText, LPCTSTR pszSeparator);
    LPCTSTR AppendChar(TCHAR ch);
    // The first nLength characters of a longer text (readers copy runs out of a document).
    LPCTSTR AppendN(LPCTSTR pszText, int nLength) { return AppendRaw(pszText, nLength); }
    LPCTSTR Add(TCHAR ch) { return AppendChar(ch); }
    // wchar_t is 32-bit here: it must not be cut to a UTF-16 unit silently.
    template <platform::WrongWidthChar W> LPCTSTR AppendChar(W) = delete;
    template <platform::WrongWidthChar W> LPCTSTR Add(W) = delete;

    // Room for at least nNeed characters: the next multiple of the growth step above it; the step
    // then doubles. 0 when memory runs out (the text stays as it was).
    int Grow(int nNeed);
    // A fresh buffer of the current growth step, length 0.
    void Empty();
    // Length 0 with the buffer kept, for reuse line after line.
    void Reset();

    LPCTSTR GetString() const { return m_pBuffer ? m_pBuffer : u""; }
    operator LPCTSTR() const { return GetString(); }
    int GetLength() const { return m_nLength; }
    bool IsEmpty() const { return m_nLength == 0; }
    int GetCapacity() const { return m_nCapacity; }
    int GetGrowStep() const { return m_nGrowStep; }

private:
    LPCTSTR AppendRaw(LPCTSTR pszText, int nLength);

    TCHAR* m_pBuffer = nullptr;
    int m_nLength = 0;
    int m_nCapacity = 0;
    int m_nGrowStep = INITIAL_SIZE;
};
