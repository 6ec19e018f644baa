/*
 * Implements the COM storage, stream and enumerator objects that clients hold over one compound
 * file. Calls that touch the file go through Call, which takes the file's lock, refuses reverted
 * objects and turns exceptions into HRESULTs, while the shared CompoundFile does the actual work.
 * A storage keeps raw pointers to the elements opened through it and reverts them on its last
 * release, so a client may hold a child longer than its parent but can no longer use it. Releasing
 * the root also closes the file and runs the callback. Enumerators work on a copied list and do
 * not touch the file.
 */
#include "platform/base/storage/StorageObjects.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/base/except/Exception.h"
#include "platform/base/storage/CompoundFile.h"
#include "platform/base/storage/StorageError.h"

namespace platform::storage {

namespace {

class StorageObject;

// The low two bits hold the access as a number, not as flags: STGM_READ is 0, STGM_WRITE 1 and
// STGM_READWRITE 2. Comparing against the one opposite value therefore covers both remaining
// modes.
bool CanRead(DWORD mode) {
    return (mode & 3) != STGM_WRITE;
}
bool CanWrite(DWORD mode) {
    return (mode & 3) != STGM_READ;
}

struct StreamNode;

// What the objects of one open file share.
struct OpenFile {
    // Guards the fields below and the state of the objects that share them. It is recursive, so
    // onClosed, which runs while it is held, may release another object of the same file on the
    // same thread.
    std::recursive_mutex mutex;
    // Null once the root is released. Calls do not reach it after that, because the root's release
    // first reverts whatever is still open and Call tests for that.
    std::unique_ptr<CompoundFile> cf;
    std::function<void()> onClosed;
    // The elements open now, by directory entry.
    std::unordered_map<uint32_t, StorageObject*> storages;
    // Neither map owns what it points to. An entry has to be erased before its object or node is
    // deleted, which the release and revert paths below do.
    std::unordered_map<uint32_t, StreamNode*> streams;

    bool IsOpen(uint32_t id) const { return storages.count(id) != 0 || streams.count(id) != 0; }
};

// One open stream element; its clones share it.
struct StreamNode {
    // Not owned. It is cleared when the stream is reverted, since the storage may be deleted while
    // clients still hold the stream.
    StorageObject* parent = nullptr;
    StreamChain chain;
    DWORD mode = 0;
    bool reverted = false;
    // Counts the StreamObjects on this node, not their COM references: one stream with three
    // references and one clone make 2.
    int handles = 0;
};

// Runs one interface call: failures thrown inside become its HRESULT, which also sets the last error.
template <class F> HRESULT Guard(F&& body) {
    HRESULT hr;
    try {
        hr = body();
    } catch (const StorageFailure& f) {
        hr = f.hr;
    } catch (const std::bad_alloc&) {
        hr = STG_E_INSUFFICIENTMEMORY;
    } catch (CException* e) {
        // These exceptions are thrown by pointer, so the handler has to free the object itself;
        // its cause is not carried into the HRESULT.
        e->Delete();
        hr = STG_E_UNKNOWN;
    }
    return SetLastErrorFromStorageError(hr);
}

// Accepts names of 1 to kMaxNameLength characters without the four reserved ones. The create, open
// and destroy paths call it before they look the name up.
HRESULT CheckName(LPCOLESTR name) {
    if (name == nullptr)
        return STG_E_INVALIDPOINTER;
    size_t n = 0;
    for (; name[n] != 0; ++n) {
        // This is reached only when name[n] is not the terminator, so a name of exactly
        // kMaxNameLength characters passes and one more fails. It also bounds how far an overlong
        // string is read.
        if (n >= kMaxNameLength)
            return STG_E_INVALIDNAME;
        const char16_t c = name[n];
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return STG_E_INVALIDNAME;
    }
    return n == 0 ? STG_E_INVALIDNAME : S_OK;
}

// Sub-elements are opened in direct mode with exclusive sharing, as compound files require.
HRESULT CheckElementMode(DWORD mode, bool create, bool stream) {
    if ((mode & 3) == 3)
        return STG_E_INVALIDFLAG;
    if (mode & STGM_TRANSACTED)
        return stream ? STG_E_INVALIDFUNCTION : STG_E_INVALIDFLAG;
    // Any bit outside access, sharing and, for creation, STGM_CREATE is refused. STGM_READWRITE
    // with STGM_SHARE_EXCLUSIVE (0x12) passes, and 0x1012 with STGM_CREATE added passes only when
    // creating. A mode of plain STGM_READWRITE (0x2) fails for lack of exclusive sharing.
    const DWORD allowed = 3 | 0x70 | (create ? STGM_CREATE : 0);
    if ((mode & ~allowed) != 0 || (mode & 0x70) != STGM_SHARE_EXCLUSIVE)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

// Splits the 64-bit time into halves, low one first: 0x0000000100000002 gives low 2 and high 1.
FILETIME ToFileTime(uint64_t v) {
    return FILETIME{DWORD(v), DWORD(v >> 32)};
}

// The string comes from the COM task allocator because it is handed to the client, who frees it
// with CoTaskMemFree. Failure is thrown, so callers must run under Guard or catch bad_alloc
// themselves.
LPOLESTR CopyName(std::u16string_view name) {
    auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
    if (p == nullptr)
        throw std::bad_alloc();
    std::copy(name.begin(), name.end(), p);
    p[name.size()] = 0;
    return p;
}

// The description of an element, without its name.
void FillStat(const Entry& e, STATSTG& st) {
    // Zeroing leaves pwcsName null, which is what a client asking for STATFLAG_NONAME receives.
    std::memset(&st, 0, sizeof(st));
    // Whatever is not a stream, the root entry included, is reported as a storage of size 0.
    st.type = e.type == TypeStream ? STGTY_STREAM : STGTY_STORAGE;
    st.cbSize.QuadPart = e.type == TypeStream ? e.size : 0;
    st.mtime = ToFileTime(e.mtime);
    st.ctime = ToFileTime(e.ctime);
    st.clsid = e.clsid;
    st.grfStateBits = e.stateBits;
}

// One client handle on an open stream. Data, mode and the reverted flag live in the shared node,
// while the position belongs to the handle.
class StreamObject final : public IStream {
public:
    StreamObject(std::shared_ptr<OpenFile> file, std::shared_ptr<StreamNode> node, uint64_t pos)
        : m_file(std::move(file)), m_node(std::move(node)), m_pos(pos) {
        // Counted here and given back in Release, so the storage can tell when the last clone is
        // gone.
        ++m_node->handles;
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_ISequentialStream || riid == IID_IStream) {
            *ppv = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    // Defined after StorageObject, whose ForgetStream it calls.
    ULONG Release() override;

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        // Cleared before any check, so a failed call reports zero bytes.
        if (pcbRead != nullptr)
            *pcbRead = 0;
        return Call([&] {
            if (pv == nullptr && cb != 0)
                return STG_E_INVALIDPOINTER;
            if (!CanRead(m_node->mode))
                return STG_E_ACCESSDENIED;
            const ULONG n = m_file->cf->Read(m_node->chain, m_pos, pv, cb);
            // The position moves by the count actually read, and a count smaller than cb is still
            // S_OK; clients detect the end from pcbRead.
            m_pos += n;
            if (pcbRead != nullptr)
                *pcbRead = n;
            return S_OK;
        });
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten != nullptr)
            *pcbWritten = 0;
        return Call([&] {
            if (pv == nullptr && cb != 0)
                return STG_E_INVALIDPOINTER;
            if (!CanWrite(m_node->mode))
                return STG_E_ACCESSDENIED;
            // A failure is thrown from here, which leaves the position and the reported count as
            // they were.
            m_file->cf->Write(m_node->chain, m_pos, pv, cb);
            m_pos += cb;
            if (pcbWritten != nullptr)
                *pcbWritten = cb;
            return S_OK;
        });
    }

    // Computes the new position first and stores it only when valid, so a refused seek leaves the
    // stream where it was. The position is not limited to the stream's size.
    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override {
        return Call([&] {
            uint64_t pos;
            const LONGLONG move = dlibMove.QuadPart;
            switch (dwOrigin) {
            case STREAM_SEEK_SET:
                // An offset from the start is unsigned.
                pos = uint64_t(move);
                break;
            case STREAM_SEEK_CUR:
            case STREAM_SEEK_END: {
                const uint64_t base = dwOrigin == STREAM_SEEK_CUR ? m_pos : Size();
                // Tests whether a backward move would pass the start. Adding 1 before negating
                // avoids overflow for the smallest LONGLONG. With move -5 the distance is 4 + 1 =
                // 5, so base 5 is allowed and gives 0, while base 3 is refused.
                if (move < 0 && uint64_t(-(move + 1)) + 1 > base)
                    return STG_E_INVALIDFUNCTION;
                // A negative move works through unsigned wraparound: base 10 and move -4 give 6.
                pos = base + uint64_t(move);
                break;
            }
            default:
                return STG_E_INVALIDFUNCTION;
            }
            m_pos = pos;
            if (plibNewPosition != nullptr)
                plibNewPosition->QuadPart = pos;
            return S_OK;
        });
    }

    HRESULT SetSize(ULARGE_INTEGER libNewSize) override {
        return Call([&] {
            if (!CanWrite(m_node->mode))
                return STG_E_ACCESSDENIED;
            m_file->cf->SetSize(m_node->chain, libNewSize.QuadPart);
            return S_OK;
        });
    }

    HRESULT Commit(DWORD grfCommitFlags) override {
        return Call([&] {
            // A read-only handle has nothing to write out and simply succeeds.
            if (CanWrite(m_node->mode))
                m_file->cf->Flush();
            return S_OK;
        });
    }

    HRESULT Revert() override {
        // Changes are made directly, so there is nothing to undo. Going through Call still reports
        // STG_E_REVERTED for a stream that has lost its storage.
        return Call([] { return S_OK; });
    }

    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        // Region locks are not supported whatever the stream's state, so this answers without the
        // lock or the reverted test.
        return SetLastErrorFromStorageError(STG_E_INVALIDFUNCTION);
    }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
        return SetLastErrorFromStorageError(STG_E_INVALIDFUNCTION);
    }

    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
        return Call([&] {
            if (pstatstg == nullptr)
                return STG_E_INVALIDPOINTER;
            if (grfStatFlag != STATFLAG_DEFAULT && grfStatFlag != STATFLAG_NONAME)
                return STG_E_INVALIDFLAG;
            const Entry& e = m_file->cf->GetEntry(m_node->chain.entry);
            // Filled locally and copied out last, so a failed name allocation leaves the caller's
            // structure untouched.
            STATSTG st;
            FillStat(e, st);
            st.grfMode = m_node->mode;
            if (grfStatFlag == STATFLAG_DEFAULT)
                st.pwcsName = CopyName(e.name);
            *pstatstg = st;
            return S_OK;
        });
    }

    HRESULT Clone(IStream** ppstm) override {
        if (ppstm == nullptr)
            return SetLastErrorFromStorageError(STG_E_INVALIDPOINTER);
        *ppstm = nullptr;
        // The clone shares the node, and with it the mode and chain, and starts at the current
        // position. From then on the two positions move independently.
        return Call([&] {
            *ppstm = new StreamObject(m_file, m_node, m_pos);
            return S_OK;
        });
    }

private:
    // Private so that objects are destroyed through Release and not on the stack or by an outside
    // delete.
    ~StreamObject() = default;

    uint64_t Size() const { return m_file->cf->GetEntry(m_node->chain.entry).size; }

    template <class F> HRESULT Call(F&& body) {
        std::lock_guard<std::recursive_mutex> lock(m_file->mutex);
        return Guard([&]() -> HRESULT {
            // Tested under the lock because another thread may revert the stream at any moment
            // before it. Past this point the node's file and entry are still there for the body to
            // use.
            if (m_node->reverted)
                return STG_E_REVERTED;
            return body();
        });
    }

    std::atomic<ULONG> m_refs{1};
    std::shared_ptr<OpenFile> m_file;
    std::shared_ptr<StreamNode> m_node;
    uint64_t m_pos;
};

// A snapshot of a storage's elements taken when the enumerator was made.
class StatEnum final : public IEnumSTATSTG {
public:
    // The name is kept apart from stat, whose pwcsName stays null, because each Next must give the
    // client a string of its own.
    struct Item {
        std::u16string name;
        STATSTG stat;
    };
    explicit StatEnum(std::shared_ptr<const std::vector<Item>> items, size_t pos = 0)
        : m_items(std::move(items)), m_pos(pos) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IEnumSTATSTG) {
            *ppv = static_cast<IEnumSTATSTG*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG r = --m_refs;
        if (r == 0)
            delete this;
        return r;
    }

    HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) override {
        if (pceltFetched != nullptr)
            *pceltFetched = 0;
        // Without a count the caller could not tell how many of several elements were filled, so
        // pceltFetched may be null only for requests of at most one.
        if (rgelt == nullptr || (celt > 1 && pceltFetched == nullptr))
            return SetLastErrorFromStorageError(STG_E_INVALIDPOINTER);
        ULONG n = 0;
        try {
            for (; n < celt && m_pos < m_items->size(); ++n, ++m_pos) {
                const Item& item = (*m_items)[m_pos];
                rgelt[n] = item.stat;
                rgelt[n].pwcsName = CopyName(item.name);
            }
        } catch (const std::bad_alloc&) {
            // The element that failed has no string yet, so the n before it are freed and the
            // caller is left with nothing to release.
            for (ULONG i = 0; i < n; ++i)
                CoTaskMemFree(rgelt[i].pwcsName);
            return SetLastErrorFromStorageError(STG_E_INSUFFICIENTMEMORY);
        }
        if (pceltFetched != nullptr)
            *pceltFetched = n;
        // S_FALSE means the list ended early: asking for 5 with 3 left fills 3. A request for 0
        // gives S_OK.
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        // Cannot wrap, because m_pos never exceeds the item count. Skipping 5 with 3 left moves by
        // 3 and returns S_FALSE.
        const size_t left = m_items->size() - m_pos;
        m_pos += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_pos = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumSTATSTG** ppenum) override {
        if (ppenum == nullptr)
            return SetLastErrorFromStorageError(STG_E_INVALIDPOINTER);
        *ppenum = new (std::nothrow) StatEnum(m_items, m_pos);
        // This call does not run under Guard, so allocation uses nothrow and the null result is
        // reported here instead of an exception crossing the COM boundary.
        return *ppenum != nullptr ? S_OK : SetLastErrorFromStorageError(STG_E_INSUFFICIENTMEMORY);
    }

private:
    ~StatEnum() = default;

    std::atomic<ULONG> m_refs{1};
    // Shared with clones and never changed. It holds copies and no reference to the open file, so
    // enumeration goes on even after the storage is released.
    std::shared_ptr<const std::vector<Item>> m_items;
    size_t m_pos;
};

// One open storage. The objects form a tree that follows the open elements: a child points to its
// parent and the parent lists its children, both without owning them. The file's maps allow one
// object per directory entry.
class StorageObject final : public IStorage {
public:
    StorageObject(std::shared_ptr<OpenFile> file, StorageObject* parent, uint32_t entry, DWORD mode)
        : m_file(std::move(file)), m_parent(parent), m_entry(entry), m_mode(mode) {
        m_file->storages[entry] = this;
        if (parent != nullptr)
            parent->m_storages.push_back(this);
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IStorage) {
            *ppv = static_cast<IStorage*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }

    ULONG Release() override {
        const ULONG r = --m_refs;
        if (r != 0)
            return r;
        std::shared_ptr<OpenFile> file = m_file;
        {
            std::lock_guard<std::recursive_mutex> lock(file->mutex);
            // A reverted storage is already unlinked and its parent pointer is null. Without this
            // test it would be taken for the root and close the file under its other users.
            if (!m_reverted) {
                // Children are reverted before the file is closed, so that none of them can reach
                // the CompoundFile afterwards.
                RevertChildren();
                Detach();
                if (m_parent == nullptr)
                    CloseFile();
            }
        }
        // Done after the lock is given up, since the object has already left the lists through
        // which others could find it.
        delete this;
        return 0;
    }

    HRESULT CreateStream(LPCOLESTR pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                         IStream** ppstm) override {
        if (ppstm == nullptr)
            return SetLastErrorFromStorageError(STG_E_INVALIDPOINTER);
        *ppstm = nullptr;
        return Call([&] {
            // This has to come first: it makes the checks and removes an element being replaced,
            // so that Add finds the name free.
            HRESULT hr = PrepareCreate(pwcsName, grfMode, reserved1 != 0 || reserved2 != 0, true);
            if (FAILED(hr))
                return hr;
            const uint32_t id = m_file->cf->Add(m_entry, pwcsName, TypeStream);
            *ppstm = OpenStreamObject(id, grfMode);
            return S_OK;
        });
    }

    HRESULT OpenStream(LPCOLESTR pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                       IStream** ppstm) override {
        if (ppstm == nullptr)
            return SetLastErrorFromStorageError(STG_E_INVALIDPOINTER);
        *ppstm = nullptr;
        return Call([&] {
            uint32_t id;
            HRESULT hr = PrepareOpen(pwcsName, grfMode, reserved1 != nullptr || reserved2 != 0, true, id);
            if (FAILED(hr))
                return hr;
            *ppstm = OpenStreamObject(id, grfMode);
            return S_OK;
        });
    }

    HRESULT CreateStorage(LPCOLESTR pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                          IStorage** ppstg) override {
        if (ppstg == nullptr)
            return SetLastErrorFromStorageError(STG_E_INVALIDPOINTER);
        *ppstg = nullptr;
        return Call([&] {
            // Follows the same steps as CreateStream, except that the StorageObject constructor
            // does the registering with the file and with this parent.
            HRESULT hr = PrepareCreate(pwcsName, grfMode, reserved1 != 0 || reserved2 != 0, false);
            if (FAILED(hr))
                return hr;
            const uint32_t id = m_file->cf->Add(m_entry, pwcsName, TypeStorage);
            *ppstg = new StorageObject(m_file, this, id, grfMode);
            return S_OK;
        });
    }

    HRESULT OpenStorage(LPCOLESTR pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                        DWORD reserved, IStorage** ppstg) override {
        if (ppstg == nullptr)
            return SetLastErrorFromStorageError(STG_E_INVALIDPOINTER);
        *ppstg = nullptr;
        return Call([&] {
            uint32_t id;
            // Priority storages, exclusion lists and reserved values are not supported, and using
            // any of them gives STG_E_INVALIDPARAMETER.
            const bool unsupported = pstgPriority != nullptr || snbExclude != nullptr || reserved != 0;
            HRESULT hr = PrepareOpen(pwcsName, grfMode, unsupported, false, id);
            if (FAILED(hr))
                return hr;
            *ppstg = new StorageObject(m_file, this, id, grfMode);
            return S_OK;
        });
    }

    HRESULT Commit(DWORD grfCommitFlags) override {
        return Call([&] {
            if (CanWrite(m_mode)) {
                // Only a commit on the root asks for Sync, and not when the client's flag says the
                // disk cache is enough. Sub-storages use Flush whatever the flags.
                if (m_parent == nullptr && !(grfCommitFlags & STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE))
                    m_file->cf->Sync();
                else
                    m_file->cf->Flush();
            }
            return S_OK;
        });
    }

    HRESULT Revert() override {
        return Call([] { return S_OK; });
    }

    HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** ppenum) override {
        if (ppenum == nullptr)
            return SetLastErrorFromStorageError(STG_E_INVALIDPOINTER);
        *ppenum = nullptr;
        return Call([&] {
            if (reserved1 != 0 || reserved2 != nullptr || reserved3 != 0)
                return STG_E_INVALIDPARAMETER;
            // Names and descriptions are copied while the lock is held, so later additions or
            // removals do not disturb an enumeration in progress.
            auto items = std::make_shared<std::vector<StatEnum::Item>>();
            const CompoundFile& cf = *m_file->cf;
            for (uint32_t id : cf.GetEntry(m_entry).children) {
                const Entry& e = cf.GetEntry(id);
                StatEnum::Item item{e.name, {}};
                FillStat(e, item.stat);
                items->push_back(std::move(item));
            }
            *ppenum = new StatEnum(std::move(items));
            return S_OK;
        });
    }

    HRESULT DestroyElement(LPCOLESTR pwcsName) override {
        return Call([&] {
            HRESULT hr = CheckName(pwcsName);
            if (FAILED(hr))
                return hr;
            if (!CanWrite(m_mode))
                return STG_E_ACCESSDENIED;
            const uint32_t id = m_file->cf->Find(m_entry, pwcsName);
            if (id == NOSTREAM)
                return STG_E_FILENOTFOUND;
            // Open objects on the element, and on anything beneath it, must be cut off before the
            // entry goes, or they would keep using a directory entry that no longer exists. Unlike
            // replacement through STGM_CREATE, being open does not prevent removal.
            RevertElement(id);
            m_file->cf->Destroy(id);
            return S_OK;
        });
    }

    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override {
        return Call([&] {
            if (pstatstg == nullptr)
                return STG_E_INVALIDPOINTER;
            if (grfStatFlag != STATFLAG_DEFAULT && grfStatFlag != STATFLAG_NONAME)
                return STG_E_INVALIDFLAG;
            const Entry& e = m_file->cf->GetEntry(m_entry);
            STATSTG st;
            FillStat(e, st);
            // The mode comes from this open object, not from the directory entry.
            st.grfMode = m_mode;
            if (grfStatFlag == STATFLAG_DEFAULT) {
                // The root is known by its file's path.
                if (m_parent == nullptr) {
                    const CString path = m_file->cf->GetFilePath();
                    st.pwcsName = CopyName(std::u16string_view(path.GetString(), size_t(path.GetLength())));
                } else {
                    st.pwcsName = CopyName(e.name);
                }
            }
            *pstatstg = st;
            return S_OK;
        });
    }

private:
    ~StorageObject() = default;

    // Works as in StreamObject: the lock is taken first, then the reverted flag is tested, and
    // exceptions from the body end in Guard.
    template <class F> HRESULT Call(F&& body) {
        std::lock_guard<std::recursive_mutex> lock(m_file->mutex);
        return Guard([&]() -> HRESULT {
            if (m_reverted)
                return STG_E_REVERTED;
            return body();
        });
    }

    // The checks common to the create calls; an element the new one replaces is destroyed.
    HRESULT PrepareCreate(LPCOLESTR name, DWORD mode, bool badReserved, bool stream) {
        HRESULT hr = CheckName(name);
        if (FAILED(hr))
            return hr;
        hr = CheckElementMode(mode, true, stream);
        if (FAILED(hr))
            return hr;
        if (badReserved)
            return STG_E_INVALIDPARAMETER;
        // Creating changes this storage, so it must be writable even when the new element itself
        // is opened for reading only.
        if (!CanWrite(m_mode) || !Within(mode))
            return STG_E_ACCESSDENIED;
        const uint32_t existing = m_file->cf->Find(m_entry, name);
        if (existing != NOSTREAM) {
            if (!(mode & STGM_CREATE))
                return STG_E_FILEALREADYEXISTS;
            // Looking at this one element is enough for a storage too: releasing a storage reverts
            // what was open inside it, so nothing below a closed one is still open.
            if (m_file->IsOpen(existing))
                return STG_E_ACCESSDENIED;
            // Comes after all the checks, so a refused create does not cost the client the
            // existing element.
            m_file->cf->Destroy(existing);
        }
        return S_OK;
    }

    // Validates an open and delivers the directory entry in id, which callers use only on success.
    HRESULT PrepareOpen(LPCOLESTR name, DWORD mode, bool badReserved, bool stream, uint32_t& id) {
        HRESULT hr = CheckName(name);
        if (FAILED(hr))
            return hr;
        hr = CheckElementMode(mode, false, stream);
        if (FAILED(hr))
            return hr;
        if (badReserved)
            return STG_E_INVALIDPARAMETER;
        if (!Within(mode))
            return STG_E_ACCESSDENIED;
        id = m_file->cf->Find(m_entry, name);
        // An element of the other kind counts as missing: opening a storage's name as a stream
        // gives STG_E_FILENOTFOUND.
        if (id == NOSTREAM || m_file->cf->GetEntry(id).type != (stream ? TypeStream : TypeStorage))
            return STG_E_FILENOTFOUND;
        // Elements are opened exclusively, so a second open is refused while the first lasts. A
        // second handle on a stream comes from Clone.
        if (m_file->IsOpen(id))
            return STG_E_ACCESSDENIED;
        return S_OK;
    }

    // An element may have no access its storage lacks.
    bool Within(DWORD mode) const {
        // Read and write are compared separately. In a STGM_READ storage, STGM_READWRITE fails on
        // the write half; in a STGM_WRITE storage, STGM_READ fails on the read half.
        return !(CanWrite(mode) && !CanWrite(m_mode)) && !(CanRead(mode) && !CanRead(m_mode));
    }

    // Makes the shared node, its first handle and the entries that let this storage find it. The
    // handles own the node, while the list and the map keep raw pointers, so ForgetStream or a
    // revert must remove those before the last handle goes.
    IStream* OpenStreamObject(uint32_t id, DWORD mode) {
        auto node = std::make_shared<StreamNode>();
        m_file->cf->OpenChain(id, node->chain);
        node->parent = this;
        node->mode = mode;
        auto* stream = new StreamObject(m_file, node, 0);
        m_streams.push_back(node.get());
        m_file->streams[id] = node.get();
        return stream;
    }

    // Cuts off whatever is open on one direct child of this storage. The objects stay allocated
    // until their clients release them, but answer STG_E_REVERTED.
    void RevertElement(uint32_t id) {
        if (auto it = m_file->storages.find(id); it != m_file->storages.end()) {
            StorageObject* s = it->second;
            s->RevertChildren();
            // Has to precede clearing m_parent, which Detach needs to take the storage off its
            // parent's list.
            s->Detach();
            s->m_reverted = true;
            s->m_parent = nullptr;
        }
        if (auto it = m_file->streams.find(id); it != m_file->streams.end()) {
            StreamNode* n = it->second;
            m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), n), m_streams.end());
            m_file->streams.erase(it);
            n->reverted = true;
            n->parent = nullptr;
        }
    }

    void RevertChildren() {
        // Does by hand what Detach does, because Detach would erase from the very list being
        // walked. The list is cleared as a whole after the loop.
        for (StorageObject* s : m_storages) {
            s->RevertChildren();
            m_file->storages.erase(s->m_entry);
            s->m_reverted = true;
            s->m_parent = nullptr;
        }
        m_storages.clear();
        for (StreamNode* n : m_streams) {
            m_file->streams.erase(n->chain.entry);
            n->reverted = true;
            n->parent = nullptr;
        }
        m_streams.clear();
    }

    void Detach() {
        m_file->storages.erase(m_entry);
        if (m_parent != nullptr) {
            auto& list = m_parent->m_storages;
            list.erase(std::remove(list.begin(), list.end(), this), list.end());
        }
    }

    // Called for the root only, with the file's lock held and its children already reverted. The
    // file is closed before the callback runs, so the callback may treat it as free.
    void CloseFile() {
        if (m_file->cf) {
            m_file->cf->Close();
            m_file->cf.reset();
        }
        if (m_file->onClosed) {
            // Moved out and cleared before the call, so the callback runs at most once even if it
            // leads back here.
            auto done = std::move(m_file->onClosed);
            m_file->onClosed = nullptr;
            done();
        }
    }

public:
    // A stream's last handle is gone: its storage forgets it.
    void ForgetStream(StreamNode* node) {
        // The caller must hold the file's lock. The node itself is not freed here; it goes with
        // the handle being released.
        m_streams.erase(std::remove(m_streams.begin(), m_streams.end(), node), m_streams.end());
        m_file->streams.erase(node->chain.entry);
    }

private:
    std::atomic<ULONG> m_refs{1};
    std::shared_ptr<OpenFile> m_file;
    // Null for the root, and also for a reverted storage, so test m_reverted before taking null to
    // mean root.
    StorageObject* m_parent;
    uint32_t m_entry;
    DWORD m_mode;
    bool m_reverted = false;
    std::vector<StorageObject*> m_storages;
    std::vector<StreamNode*> m_streams;
};

ULONG StreamObject::Release() {
    const ULONG r = --m_refs;
    if (r != 0)
        return r;
    {
        std::lock_guard<std::recursive_mutex> lock(m_file->mutex);
        // A reverted node was already removed from its storage, which may since have been deleted,
        // so only a node still attached is forgotten.
        if (--m_node->handles == 0 && !m_node->reverted && m_node->parent != nullptr)
            m_node->parent->ForgetStream(m_node.get());
    }
    // Must stay outside the lock's scope: this may drop the last reference to the OpenFile and so
    // destroy the mutex.
    delete this;
    return 0;
}

} // namespace

IStorage* MakeRootStorage(std::unique_ptr<CompoundFile> file, DWORD mode, std::function<void()> onClosed) {
    auto open = std::make_shared<OpenFile>();
    open->cf = std::move(file);
    open->onClosed = std::move(onClosed);
    // Directory entry 0 is the root, and a null parent marks the object as such. If an allocation
    // here throws, onClosed is not run and the caller has to undo its own bookkeeping.
    return new StorageObject(open, nullptr, 0, mode);
}

} // namespace platform::storage
