#pragma once
// Archive round trips for tests: the bytes an object's Serialize stores, and loading bytes into an
// object. Works for anything with Serialize(CArchive&), CObject or not.

#include "platform/base/Types.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/file/CMemFile.h"

#include <cstdlib>
#include <vector>

template <class T> std::vector<BYTE> StoreArchiveBytes(T& object) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        ar.Close();
    }
    const size_t n = static_cast<size_t>(file.GetLength());
    BYTE* p = file.Detach();
    std::vector<BYTE> bytes(p, p + n);
    std::free(p);
    return bytes;
}

template <class T> void LoadArchiveBytes(T& object, const std::vector<BYTE>& bytes) {
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
    ar.Close();
}
