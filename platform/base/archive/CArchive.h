#pragma once
// The framework's archive: MFC's byte format, little-endian, over any CFile. Every count and length
// read from the file is checked against the bytes left before anything is allocated, and damaged
// input raises CArchiveException (endOfFile, badIndex, badClass, badSchema), never a crash.

#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/base/Types.h"
#include "platform/base/object/CObject.h"
#include "platform/base/string/CString.h"

class CFile;
class CDocument;

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096);
    // Flushes a storing archive that was not closed (unless bNoFlushOnDelete); failures are dropped.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    BOOL IsBufferEmpty() const { return m_nCur == m_nMax; }
    CFile* GetFile() const { return m_pFile; }

    // The schema of the object being read, once; then (UINT)-1.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // Raw bytes. Read returns the bytes read, fewer at the end of the data.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);

    // Storing: writes the buffer to the file. Loading: gives unread buffered bytes back to the file.
    void Flush();
    void Close();
    // Detaches from the file without writing the buffer and without throwing.
    void Abort();

    // Counts: a WORD below 0xFFFF, else 0xFFFF and a DWORD below 0xFFFFFFFF, else that and a QWORD.
    DWORD_PTR ReadCount();
    void WriteCount(DWORD_PTR dwCount);

    // Bytes that can still be read: the buffered ones and what the file holds past its position.
    ULONGLONG GetBytesLeft();
    // Throws CArchiveException::endOfFile unless nCount items of nItemSize bytes can still be read.
    void CheckBytesLeft(ULONGLONG nCount, ULONGLONG nItemSize);

    // The object layer: class records, back references and schemas.
    CObject* ReadObject(const CRuntimeClass* pClass);
    void WriteObject(const CObject* pOb);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void WriteClass(const CRuntimeClass* pClassRef);
    void SerializeClass(const CRuntimeClass* pClassRef);
    // Enters an object that is not written through WriteObject into the maps, so later references
    // to it are written and read as back references.
    void MapObject(const CObject* pOb);

    CArchive& operator<<(BYTE by) { return WriteValue(by); }
    CArchive& operator<<(WORD w) { return WriteValue(w); }
    CArchive& operator<<(LONG l) { return WriteValue(l); }
    CArchive& operator<<(DWORD dw) { return WriteValue(dw); }
    CArchive& operator<<(LONGLONG ll) { return WriteValue(ll); }
    CArchive& operator<<(ULONGLONG ull) { return WriteValue(ull); }
    CArchive& operator<<(float f) { return WriteValue(f); }
    CArchive& operator<<(double d) { return WriteValue(d); }
    CArchive& operator<<(char ch) { return WriteValue(BYTE(ch)); }
    CArchive& operator<<(short s) { return WriteValue(s); }
    CArchive& operator<<(char16_t ch) { return WriteValue(WORD(ch)); }
    // Exactly bool: a pointer must not turn into one.
    template <class T>
    requires std::is_same_v<T, bool> CArchive& operator<<(T b) { return WriteValue(BYTE(b ? 1 : 0)); }
    // A Windows long is 32-bit and wchar_t 16-bit; here both are wider, so they must not compile.
    CArchive& operator<<(wchar_t) = delete;
    CArchive& operator<<(long) = delete;
    CArchive& operator<<(unsigned long) = delete;

    CArchive& operator>>(BYTE& by) { return ReadValue(by); }
    CArchive& operator>>(WORD& w) { return ReadValue(w); }
    CArchive& operator>>(LONG& l) { return ReadValue(l); }
    CArchive& operator>>(DWORD& dw) { return ReadValue(dw); }
    CArchive& operator>>(LONGLONG& ll) { return ReadValue(ll); }
    CArchive& operator>>(ULONGLONG& ull) { return ReadValue(ull); }
    CArchive& operator>>(float& f) { return ReadValue(f); }
    CArchive& operator>>(double& d) { return ReadValue(d); }
    CArchive& operator>>(char& ch) { return ReadValue(ch); }
    CArchive& operator>>(short& s) { return ReadValue(s); }
    CArchive& operator>>(char16_t& ch) { return ReadValue(ch); }
    CArchive& operator>>(bool& b) {
        BYTE by;
        ReadValue(by);
        b = by != 0;
        return *this;
    }
    CArchive& operator>>(wchar_t&) = delete;
    CArchive& operator>>(long&) = delete;
    CArchive& operator>>(unsigned long&) = delete;

    CDocument* m_pDocument = nullptr;
    CString m_strFileName;

private:
    struct LoadEntry {
        void* pointer;
        bool isClass;
    };

    template <class T> CArchive& WriteValue(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        BYTE bytes[sizeof(T)];
        StoreLittleEndian(&value, bytes, sizeof(T));
        WriteBytes(bytes, sizeof(T));
        return *this;
    }
    template <class T> CArchive& ReadValue(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        BYTE bytes[sizeof(T)];
        ReadExact(bytes, sizeof(T));
        StoreLittleEndian(bytes, &value, sizeof(T));
        return *this;
    }
    static void StoreLittleEndian(const void* from, void* to, size_t size);

    void CheckStoring() const;
    void CheckLoading() const;
    void WriteBytes(const BYTE* p, UINT n);
    // Reads exactly n bytes or throws endOfFile.
    void ReadExact(BYTE* p, UINT n);
    // Makes at least n bytes available in the buffer (n <= buffer size); fewer only at the end.
    void FillBuffer(UINT n);
    [[noreturn]] void Throw(int cause) const;
    void CheckMapCount() const;
    void InitMaps();

    CFile* m_pFile;
    UINT m_nMode;
    UINT m_nBufSize;
    std::unique_ptr<BYTE[]> m_buffer;
    UINT m_nCur = 0; // next byte to read or write
    UINT m_nMax = 0; // loading: end of the valid bytes
    UINT m_nObjectSchema = UINT(-1);

    DWORD m_nMapCount = 0; // 0 until the first object or class
    std::unordered_map<const void*, DWORD> m_storeMap;
    std::vector<LoadEntry> m_loadArray;
    std::unordered_map<const CRuntimeClass*, UINT> m_schemaMap;
};

// Objects: class record or back reference, then the object's own data.
CArchive& operator<<(CArchive& ar, const CObject* pOb);
CArchive& operator>>(CArchive& ar, CObject*& pOb);
CArchive& operator>>(CArchive& ar, const CObject*& pOb);

// CString: the Unicode tag (FF FE FF), the length in characters, then UTF-16LE. Reading also takes the
// untagged form with 8-bit characters in the ANSI code page.
CArchive& operator<<(CArchive& ar, const CString& str);
CArchive& operator>>(CArchive& ar, CString& str);
// CStringA: the length without the tag, then the bytes; a tagged string read into one is converted
// to the ANSI code page.
CArchive& operator<<(CArchive& ar, const CStringA& str);
CArchive& operator>>(CArchive& ar, CStringA& str);

// The length prefix of a string; the Unicode form starts with the tag.
void AfxWriteStringLength(CArchive& ar, ULONGLONG nLength, BOOL bUnicode);
// Returns the length; nCharSize becomes 1 or 2.
ULONGLONG AfxReadStringLength(CArchive& ar, int& nCharSize);
