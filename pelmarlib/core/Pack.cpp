/*
 * Converts an object to Base64 text and back by way of a memory file. Packing stores the object
 * through a CArchive and encodes the bytes; unpacking decodes the text and loads it through
 * ReadObjectFrom, which both text widths share. PackUUE and UnpackUUE leave the archive out and
 * convert plain bytes. A failed load ends as null, while Archive lets its exceptions through to
 * the caller.
 */
#include "pelmarlib/core/Pack.h"

#include "pelmarlib/core/Base64.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/crt/WideString.h"
#include "platform/base/except/Exception.h"
#include "platform/base/object/CObject.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

const int kArchiveBuffer = 4096;

// The archive bytes of the object.
std::vector<BYTE> Archive(const CObject* pObject) {
    CMemoryStringFile file;
    {
        CArchive ar(&file, CArchive::store, kArchiveBuffer);
        ar << pObject;
        // Close flushes the archive's buffer into the file, so the length and the bytes must be
        // read after it.
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

CObject* ReadObjectFrom(const std::vector<BYTE>& bytes, const CRuntimeClass* pClass) {
    // Without an expected class the data would choose what gets created.
    if (pClass == nullptr || bytes.empty() || bytes.size() > UINT_MAX)
        return nullptr;
    try {
        CMemoryStringFile file;
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        // Writing left the position at the end; loading has to start at byte 0.
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load, kArchiveBuffer);
        std::unique_ptr<CObject> pObject;
        try {
            pObject.reset(ar.ReadObject(pClass));
            ar.Close();
        } catch (...) {
            // Abort closes the archive without throwing, so the first exception is the one that
            // travels on.
            ar.Abort();
            throw;
        }
        // On this early return the unique_ptr deletes the object; ownership passes to the caller
        // only through release().
        if (pObject && !pObject->IsKindOf(pClass))
            return nullptr;
        return pObject.release();
    } catch (CException* e) {
        e->Delete();
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

} // namespace

CString Pack(const CObject* pObject) {
    std::vector<BYTE> bytes = Archive(pObject);
    return Base64Encode(bytes.data(), bytes.size());
}

CStringA PackA(const CObject* pObject) {
    std::vector<BYTE> bytes = Archive(pObject);
    return CStringA(Base64EncodeA(bytes.data(), bytes.size()));
}

CObject* Unpack(LPCTSTR pszText, const CRuntimeClass* pClass) {
    // Base64 is ASCII: whatever the ANSI code page makes of other characters, the decoder skips it.
    if (pszText == nullptr || *pszText == 0)
        return nullptr;
    return ReadObjectFrom(Base64Decode(pszText, wcslen(pszText)), pClass);
}

CObject* UnpackA(LPCSTR pszText, const CRuntimeClass* pClass) {
    if (pszText == nullptr || *pszText == 0)
        return nullptr;
    return ReadObjectFrom(Base64Decode(pszText, std::strlen(pszText)), pClass);
}

CString PackUUE(const BYTE* pBytes, int nCount) {
    // The sign is tested before the cast below, where -1 would become a huge size_t.
    if (pBytes == nullptr || nCount <= 0)
        return CString();
    return Base64Encode(pBytes, static_cast<size_t>(nCount));
}

BYTE* UnpackUUE(LPCTSTR pszText, int& nCount) {
    nCount = 0;
    if (pszText == nullptr || *pszText == 0)
        return nullptr;
    size_t nLength = wcslen(pszText);
    std::vector<BYTE> bytes = Base64Decode(pszText, nLength);
    // As many bytes as the text has characters, plus one: room to spare, zero after the data.
    BYTE* pResult = new BYTE[nLength + 1]();
    if (!bytes.empty())
        std::memcpy(pResult, bytes.data(), bytes.size());
    // The count is not the size of the array: "TWFu" gives 3 in an array of 5 bytes.
    nCount = static_cast<int>(bytes.size());
    return pResult;
}
