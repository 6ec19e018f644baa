#pragma once

#include "platform/base/Types.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/string/CString.h"

#include <type_traits>

// How the collections store their elements: bit by bit by default, as the framework does; a type
// that needs its own form specialises SerializeElements (CString is written as the archive's text).
// A type that cannot be copied bit by bit and has no form of its own is refused when serialised.
template <class TYPE> void SerializeElements(CArchive& ar, TYPE* pElements, INT_PTR nCount) {
    if constexpr (!std::is_trivially_copyable_v<TYPE>) {
        if (nCount > 0)
            AfxThrowNotSupportedException();
        return;
    }
    BYTE* p = reinterpret_cast<BYTE*>(pElements);
    ULONGLONG nLeft = static_cast<ULONGLONG>(nCount) * sizeof(TYPE);
    while (nLeft > 0) {
        UINT nChunk = nLeft > 0x40000000 ? 0x40000000 : static_cast<UINT>(nLeft);
        if (ar.IsStoring()) {
            ar.Write(p, nChunk);
        } else if (ar.Read(p, nChunk) != nChunk) {
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        }
        p += nChunk;
        nLeft -= nChunk;
    }
}

template <> inline void SerializeElements<CString>(CArchive& ar, CString* pElements, INT_PTR nCount) {
    for (INT_PTR i = 0; i < nCount; ++i) {
        if (ar.IsStoring())
            ar << pElements[i];
        else
            ar >> pElements[i];
    }
}

// The fewest bytes one stored element takes, to check a count read from a file before allocating.
template <class TYPE> constexpr ULONGLONG SerializedElementMinSize() {
    if constexpr (std::is_trivially_copyable_v<TYPE>)
        return sizeof(TYPE);
    else
        return 1;
}
