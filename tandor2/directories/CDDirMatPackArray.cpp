/*
 * Turns a pack's ids into archive text and back: Pack writes the count and then each id as a LONG,
 * and Unpack reads them in that same order, so the two must change together.
 */
#include "tandor2/directories/CDDirMatPackArray.h"

#include "pelmarlib/core/CxStringArchive.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"

int CDDirMatPackArray::Pack(CString& text) const {
    CxStringArchive sa(0);
    CArchive& ar = sa;
    ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
    for (INT_PTR i = 0; i < GetSize(); ++i)
        ar << LONG(GetAt(i));
    sa.Pack(text);
    return 1;
}

int CDDirMatPackArray::Unpack(const CString& text) {
    // Emptied before the checks, so an empty text leaves no old ids behind.
    RemoveAll();
    if (text.IsEmpty())
        return 0;
    CxStringArchive sa(1);
    if (!sa.Unpack(text))
        return 0;
    try {
        CArchive& ar = sa;
        const DWORD_PTR nCount = ar.ReadCount();
        for (DWORD_PTR i = 0; i < nCount; ++i) {
            LONG nId = 0;
            ar >> nId;
            Add(static_cast<int>(nId));
        }
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    return 1;
}
