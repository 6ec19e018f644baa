/*
 * Provides the entry points that create and open compound files by name and return their root
 * storage. After checking the arguments both lead to OpenRoot, which validates the mode, resolves
 * the path, checks it against the files this process already has open, opens the file and wraps it
 * in a root object. The share registry ties the steps together: an open is recorded while the
 * registry's lock is held and removed by the callback that runs when the root is released.
 * Failures are returned as storage HRESULTs and also set the last error.
 */
#include "platform/base/storage/StructuredStorage.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/storage/CompoundFile.h"
#include "platform/base/storage/StorageError.h"
#include "platform/base/storage/StorageObjects.h"
#include "platform/base/sys/LastError.h"

const IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IEnumSTATSTG = {0x0000000D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

using platform::storage::CompoundFile;
using platform::storage::StorageFailure;

// Separate bits, unlike the STGM_ access values where reading is 0, so that access wanted and
// access denied can be compared with a simple AND.
constexpr DWORD kAccessRead = 1;
constexpr DWORD kAccessWrite = 2;
constexpr DWORD kShareMask = 0x70;

DWORD AccessOf(DWORD mode) {
    switch (mode & 3) {
    case STGM_READ:
        return kAccessRead;
    case STGM_WRITE:
        return kAccessWrite;
    default:
        return kAccessRead | kAccessWrite;
    }
}

// The access that a share mode refuses to later opens of the same file.
DWORD DeniedBy(DWORD mode) {
    switch (mode & kShareMask) {
    case STGM_SHARE_EXCLUSIVE:
        return kAccessRead | kAccessWrite;
    case STGM_SHARE_DENY_WRITE:
        return kAccessWrite;
    case STGM_SHARE_DENY_READ:
        return kAccessRead;
    default:
        return 0;
    }
}

// Passes the same sharing on to the file itself, since the registry knows only about opens within
// this process.
UINT CFileShareOf(DWORD mode) {
    switch (mode & kShareMask) {
    case STGM_SHARE_EXCLUSIVE:
        return CFile::shareExclusive;
    case STGM_SHARE_DENY_WRITE:
        return CFile::shareDenyWrite;
    case STGM_SHARE_DENY_READ:
        return CFile::shareDenyRead;
    default:
        return CFile::shareDenyNone;
    }
}

// The compound files open in this process, by native path, with the modes they were opened with:
// a new open must agree with every one of them, as opens of one file do on Windows.
struct ShareRegistry {
    struct Open {
        // Tells apart two opens of one path with equal modes, so that closing one removes its own
        // record.
        uint64_t id;
        DWORD mode;
    };
    std::mutex mutex;
    std::map<std::string, std::vector<Open>> files;
    uint64_t nextId = 1;

    // Conflicts and Add expect the caller to hold the mutex, so that nothing changes between the
    // check and the record. Remove takes it itself.
    bool Conflicts(const std::string& key, DWORD mode) const {
        auto it = files.find(key);
        if (it == files.end())
            return false;
        for (const Open& o : it->second) {
            // Sharing must agree both ways. Two STGM_READ opens with STGM_SHARE_DENY_WRITE
            // coexist, as 1 & 2 is 0. An exclusive open denies 3, so it conflicts with any
            // existing one, even a reader that denies nothing.
            if ((AccessOf(o.mode) & DeniedBy(mode)) != 0 || (AccessOf(mode) & DeniedBy(o.mode)) != 0)
                return true;
        }
        return false;
    }
    uint64_t Add(const std::string& key, DWORD mode) {
        const uint64_t id = nextId++;
        files[key].push_back({id, mode});
        return id;
    }
    void Remove(const std::string& key, uint64_t id) {
        // Runs from the root's close callback. The mutex is not recursive, so this must not be
        // called by code that already holds it.
        std::lock_guard<std::mutex> lock(mutex);
        auto it = files.find(key);
        if (it == files.end())
            return;
        auto& v = it->second;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i].id == id) {
                v.erase(v.begin() + long(i));
                break;
            }
        }
        // Drops the path with its last open, so the map does not grow with each file ever used.
        if (v.empty())
            files.erase(it);
    }
};

ShareRegistry& Registry() {
    // Never destroyed: files may still be released while the process ends.
    static ShareRegistry* registry = new ShareRegistry;
    return *registry;
}

// Direct mode only; writers must hold the file exclusively.
HRESULT CheckRootMode(DWORD mode, bool create) {
    if ((mode & 3) == 3)
        return STG_E_INVALIDFLAG;
    const DWORD allowed = 3 | kShareMask | (create ? STGM_CREATE : 0);
    // Sharing values run in steps of 0x10 up to STGM_SHARE_DENY_NONE (0x40), so 0x50 to 0x70 are
    // not modes and are refused along with unknown bits.
    if ((mode & ~allowed) != 0 || (mode & kShareMask) > STGM_SHARE_DENY_NONE)
        return STG_E_INVALIDFLAG;
    const bool writes = (mode & 3) != STGM_READ;
    if (create && !writes)
        return STG_E_INVALIDFLAG;
    // STGM_READWRITE with STGM_SHARE_DENY_WRITE is therefore refused, while STGM_READ with the
    // same sharing is accepted.
    if (writes && (mode & kShareMask) != STGM_SHARE_EXCLUSIVE)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

// An exception without a positive system error counts as ERROR_GEN_FAILURE, so the result is still
// a failure code.
HRESULT OpenFailure(const CFileException& e) {
    return platform::StorageErrorFromWin32(e.m_lOsError > 0 ? DWORD(e.m_lOsError) : ERROR_GEN_FAILURE,
                                           platform::FileOperation::Open);
}

// Returns a failure without touching *result, which the entry points have set to null. The last
// error is set by them, not here.
HRESULT OpenRoot(LPCOLESTR name, DWORD mode, bool create, IStorage** result) {
    HRESULT hr = CheckRootMode(mode, create);
    if (FAILED(hr))
        return hr;
    platform::NativePath native;
    if (!platform::ToNativePath(name, native))
        return platform::StorageErrorFromWin32(GetLastError(), platform::FileOperation::Open);
    if (native.isDirectory)
        return STG_E_ACCESSDENIED;
    if (create && native.exists && !(mode & STGM_CREATE))
        return STG_E_FILEALREADYEXISTS;

    ShareRegistry& registry = Registry();
    // Held until the function returns, so two threads opening the same path cannot both pass the
    // conflict check before either is recorded.
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.Conflicts(native.path, mode))
        return STG_E_SHAREVIOLATION;

    const bool writes = (mode & 3) != STGM_READ;
    auto file = std::make_unique<CFile>();
    // A file being replaced is emptied only once the open has shown that nobody else holds it.
    // A compound file is read at random places: only ever a regular file, and a FIFO or a device in
    // its place neither blocks the open nor is read.
    UINT flags = (writes ? CFile::modeReadWrite : CFile::modeRead) | CFileShareOf(mode) | CFile::typeBinary |
                 CFile::modeRegularOnly;
    if (create)
        flags |= CFile::modeCreate | CFile::modeNoTruncate;
    CFileException error;
    // Nothing is in the registry yet, so this and the failures up to Add can return without
    // undoing anything.
    if (!file->Open(name, flags, &error))
        return OpenFailure(error);

    std::unique_ptr<CompoundFile> cf;
    try {
        if (create) {
            try {
                // Empties the file at this late point because modeNoTruncate kept its contents
                // through the open.
                file->SetLength(0);
            } catch (CException* e) {
                const auto* fe = dynamic_cast<CFileException*>(e);
                // Falls back to a write fault when the exception carries no system error, which
                // the Write operation then maps to STG_E_WRITEFAULT.
                const DWORD code =
                    fe != nullptr && fe->m_lOsError > 0 ? DWORD(fe->m_lOsError) : ERROR_WRITE_FAULT;
                e->Delete();
                return platform::StorageErrorFromWin32(code, platform::FileOperation::Write);
            }
            cf = CompoundFile::Create(std::move(file));
        } else {
            cf = CompoundFile::Load(std::move(file), writes);
        }
    } catch (const StorageFailure& f) {
        return f.hr;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }

    const std::string key = native.path;
    // Recorded only after the compound file was created or loaded. The id and a copy of the path
    // go into the callback that removes the record.
    const uint64_t id = registry.Add(key, mode);
    try {
        *result = platform::storage::MakeRootStorage(std::move(cf), mode,
                                                     [key, id] { Registry().Remove(key, id); });
    } catch (const std::bad_alloc&) {
        // The callback does not run when the root could not be made, so the record is removed by
        // hand. The lock has been held since Add, which makes the last element ours; calling
        // Remove here would lock the mutex twice.
        registry.files[key].pop_back();
        if (registry.files[key].empty())
            registry.files.erase(key);
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

} // namespace

HRESULT StgCreateDocfile(LPCOLESTR pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen) {
    if (ppstgOpen == nullptr)
        return platform::SetLastErrorFromStorageError(STG_E_INVALIDPOINTER);
    *ppstgOpen = nullptr;
    if (reserved != 0)
        return platform::SetLastErrorFromStorageError(STG_E_INVALIDPARAMETER);
    // Windows makes a temporary file for a null name; nothing here asks for one.
    if (pwcsName == nullptr || *pwcsName == 0)
        return platform::SetLastErrorFromStorageError(STG_E_INVALIDNAME);
    // On success the last error is left alone, so clients should judge by the HRESULT.
    return platform::SetLastErrorFromStorageError(OpenRoot(pwcsName, grfMode, true, ppstgOpen));
}

HRESULT StgOpenStorage(LPCOLESTR pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                       DWORD reserved, IStorage** ppstgOpen) {
    if (ppstgOpen == nullptr)
        return platform::SetLastErrorFromStorageError(STG_E_INVALIDPOINTER);
    *ppstgOpen = nullptr;
    // Refused before the name is looked at, so an unsupported argument is reported even when the
    // name is also invalid.
    if (pstgPriority != nullptr || snbExclude != nullptr || reserved != 0)
        return platform::SetLastErrorFromStorageError(STG_E_INVALIDPARAMETER);
    if (pwcsName == nullptr || *pwcsName == 0)
        return platform::SetLastErrorFromStorageError(STG_E_INVALIDNAME);
    return platform::SetLastErrorFromStorageError(OpenRoot(pwcsName, grfMode, false, ppstgOpen));
}
