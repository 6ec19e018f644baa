#pragma once
// Structured storage (OLE compound files): the IStorage and IStream interfaces, their mode flags and
// error codes, and the functions that create and open compound files. The files are the Compound File
// Binary Format: version 3 (512-byte sectors) is written; versions 3 and 4 are read.
//
// Every failing call also sets the thread's last error to the Win32 code of its HRESULT
// (platform::Win32ErrorFromStorageError), as the callers read it after a failed open.

#include "platform/base/Types.h"
#include "platform/base/storage/ComBase.h"

#ifndef PLATFORM_ULARGE_INTEGER_DEFINED
#define PLATFORM_ULARGE_INTEGER_DEFINED
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
#endif

// Mode flags (grfMode). Their values match CFile's open flags where both have one.
constexpr DWORD STGM_DIRECT = 0x00000000;
constexpr DWORD STGM_TRANSACTED = 0x00010000;
constexpr DWORD STGM_SIMPLE = 0x08000000;
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;
constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
constexpr DWORD STGM_PRIORITY = 0x00040000;
constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;
constexpr DWORD STGM_NOSCRATCH = 0x00100000;
constexpr DWORD STGM_CREATE = 0x00001000;
constexpr DWORD STGM_CONVERT = 0x00020000;
constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
constexpr DWORD STGM_NOSNAPSHOT = 0x00200000;
constexpr DWORD STGM_DIRECT_SWMR = 0x00400000;

// Error codes (facility 3). The first group carries the Win32 code in its low word.
constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = HRESULT(0x80030002);
constexpr HRESULT STG_E_PATHNOTFOUND = HRESULT(0x80030003);
constexpr HRESULT STG_E_TOOMANYOPENFILES = HRESULT(0x80030004);
constexpr HRESULT STG_E_ACCESSDENIED = HRESULT(0x80030005);
constexpr HRESULT STG_E_INVALIDHANDLE = HRESULT(0x80030006);
constexpr HRESULT STG_E_INSUFFICIENTMEMORY = HRESULT(0x80030008);
constexpr HRESULT STG_E_INVALIDPOINTER = HRESULT(0x80030009);
constexpr HRESULT STG_E_NOMOREFILES = HRESULT(0x80030012);
constexpr HRESULT STG_E_DISKISWRITEPROTECTED = HRESULT(0x80030013);
constexpr HRESULT STG_E_SEEKERROR = HRESULT(0x80030019);
constexpr HRESULT STG_E_WRITEFAULT = HRESULT(0x8003001D);
constexpr HRESULT STG_E_READFAULT = HRESULT(0x8003001E);
constexpr HRESULT STG_E_SHAREVIOLATION = HRESULT(0x80030020);
constexpr HRESULT STG_E_LOCKVIOLATION = HRESULT(0x80030021);
constexpr HRESULT STG_E_FILEALREADYEXISTS = HRESULT(0x80030050);
constexpr HRESULT STG_E_INVALIDPARAMETER = HRESULT(0x80030057);
constexpr HRESULT STG_E_MEDIUMFULL = HRESULT(0x80030070);
constexpr HRESULT STG_E_ABNORMALAPIEXIT = HRESULT(0x800300FA);
constexpr HRESULT STG_E_INVALIDHEADER = HRESULT(0x800300FB);
constexpr HRESULT STG_E_INVALIDNAME = HRESULT(0x800300FC);
constexpr HRESULT STG_E_UNKNOWN = HRESULT(0x800300FD);
constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = HRESULT(0x800300FE);
constexpr HRESULT STG_E_INVALIDFLAG = HRESULT(0x800300FF);
constexpr HRESULT STG_E_INUSE = HRESULT(0x80030100);
constexpr HRESULT STG_E_NOTCURRENT = HRESULT(0x80030101);
constexpr HRESULT STG_E_REVERTED = HRESULT(0x80030102);
constexpr HRESULT STG_E_CANTSAVE = HRESULT(0x80030103);
constexpr HRESULT STG_E_OLDFORMAT = HRESULT(0x80030104);
constexpr HRESULT STG_E_OLDDLL = HRESULT(0x80030105);
constexpr HRESULT STG_E_SHAREREQUIRED = HRESULT(0x80030106);
constexpr HRESULT STG_E_NOTFILEBASEDSTORAGE = HRESULT(0x80030107);
constexpr HRESULT STG_E_EXTANTMARSHALLINGS = HRESULT(0x80030108);
constexpr HRESULT STG_E_DOCFILECORRUPT = HRESULT(0x80030109);
constexpr HRESULT STG_E_DOCFILETOOLARGE = HRESULT(0x80030111);

// Element types of STATSTG.
constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD STGTY_LOCKBYTES = 3;
constexpr DWORD STGTY_PROPERTY = 4;

constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

constexpr DWORD STGC_DEFAULT = 0;
constexpr DWORD STGC_OVERWRITE = 1;
constexpr DWORD STGC_ONLYIFCURRENT = 2;
constexpr DWORD STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE = 4;

// An element's description. pwcsName comes from CoTaskMemAlloc; the caller frees it with
// CoTaskMemFree (it is null with STATFLAG_NONAME). The root storage's name is its file's path.
struct STATSTG {
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

typedef LPOLESTR* SNB;

struct ISequentialStream : public IUnknown {
    // Reading at or past the end gives 0 bytes and S_OK.
    virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
    // Writing past the end grows the stream; a gap between the end and the position reads as zeros.
    virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;

protected:
    ~ISequentialStream() = default;
};

// A stream element. Clones share the element and have seek pointers of their own.
struct IStream : public ISequentialStream {
    virtual HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER libNewSize) = 0;
    // In direct mode Commit writes the file's bookkeeping out; Revert has nothing to undo.
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    // Compound-file streams support no region locks (STG_E_INVALIDFUNCTION), as on Windows.
    virtual HRESULT LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb, DWORD dwLockType) = 0;
    virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
    virtual HRESULT Clone(IStream** ppstm) = 0;

protected:
    ~IStream() = default;
};
typedef IStream* LPSTREAM;

// Enumerates the elements of a storage, in the order of the file's directory (by name length, then
// by upper-cased name).
struct IEnumSTATSTG : public IUnknown {
    // S_OK when celt records were returned, S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATSTG** ppenum) = 0;

protected:
    ~IEnumSTATSTG() = default;
};

// A storage element: the root of a compound file or one of its sub-storages. Element names are
// compared without regard to case and hold 1 to 31 characters, none of them '/', '\', ':' or '!'.
//
// Sub-elements are opened with STGM_SHARE_EXCLUSIVE (other share modes are STG_E_INVALIDFLAG) and
// with no more access than their storage has (STG_E_ACCESSDENIED); an element that is open already
// cannot be opened again (STG_E_ACCESSDENIED). Releasing a storage's last reference reverts the
// elements still open inside it (their calls then fail with STG_E_REVERTED); releasing the root's
// closes the file. Destroying an open element reverts it.
struct IStorage : public IUnknown {
    // STGM_CREATE replaces an element of the name that is not open; without it an existing name is
    // STG_E_FILEALREADYEXISTS.
    virtual HRESULT CreateStream(LPCOLESTR pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                 IStream** ppstm) = 0;
    virtual HRESULT OpenStream(LPCOLESTR pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2,
                               IStream** ppstm) = 0;
    virtual HRESULT CreateStorage(LPCOLESTR pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                  IStorage** ppstg) = 0;
    virtual HRESULT OpenStorage(LPCOLESTR pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                                DWORD reserved, IStorage** ppstg) = 0;
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3,
                                 IEnumSTATSTG** ppenum) = 0;
    // Frees the element's sectors (a storage's whole subtree) for reuse.
    virtual HRESULT DestroyElement(LPCOLESTR pwcsName) = 0;
    virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;

protected:
    ~IStorage() = default;
};
typedef IStorage* LPSTORAGE;

extern const IID IID_ISequentialStream;
extern const IID IID_IStream;
extern const IID IID_IStorage;
extern const IID IID_IEnumSTATSTG;

// Creates a compound file. Direct mode only (STGM_TRANSACTED and the other special modes are
// STG_E_INVALIDFLAG); write access is required, and with it STGM_SHARE_EXCLUSIVE. Without STGM_CREATE
// an existing file is STG_E_FILEALREADYEXISTS; with it the file is replaced.
HRESULT StgCreateDocfile(LPCOLESTR pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);
// Opens a compound file (no priority storage, no exclusions). Write access needs STGM_SHARE_EXCLUSIVE.
// A file that is no compound file is STG_E_FILEALREADYEXISTS, as Windows answers; a damaged header
// STG_E_INVALIDHEADER, a damaged file STG_E_DOCFILECORRUPT. Opens of one file conflict by their share
// modes as file opens do (STG_E_SHAREVIOLATION).
HRESULT StgOpenStorage(LPCOLESTR pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                       DWORD reserved, IStorage** ppstgOpen);
