/*
 * Turns scalars, strings and object graphs into a byte stream over a CFile and back, through one
 * buffer used for whichever direction the mode selects. Scalars and strings pass through
 * WriteBytes or Read; above them WriteObject and ReadObject number classes and objects as they
 * first appear, so that a later mention is stored as a number only. Both sides must therefore hand
 * out numbers in the same order, MapObject calls included. Buffered output reaches the file in
 * full only after Flush or Close.
 */
#include "platform/base/archive/CArchive.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/string/CodePage.h"

namespace {

// The top bit of a tag tells a class from an object: 0x8003 is class 3, 0x0003 is object 3. 0x7FFF
// announces a DWORD tag, so short indexes end at 0x7FFE, which also keeps a short class tag from
// equalling 0xFFFF.
constexpr WORD wNullTag = 0;
constexpr WORD wNewClassTag = 0xFFFF;
constexpr WORD wClassTag = 0x8000;
constexpr DWORD dwBigClassTag = 0x80000000;
constexpr WORD wBigObjectTag = 0x7FFF;
constexpr DWORD nMaxMapCount = 0x3FFFFFFE;
constexpr UINT nMinBufSize = 128;
constexpr WORD nMaxClassNameLength = 255;

} // namespace

// The size is raised to at least 128 bytes, for zero and negative requests too. It must be
// declared before the buffer, because members are initialised in declaration order. The archive
// borrows the file and never deletes it.
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize)
    : m_pFile(pFile), m_nMode(nMode), m_nBufSize(nBufSize < int(nMinBufSize) ? nMinBufSize : UINT(nBufSize)),
      m_buffer(new BYTE[m_nBufSize]) {
    if (pFile == nullptr)
        AfxThrowInvalidArgException();
    m_strFileName = pFile->GetFilePath();
}

// The file must still be alive here, for a loading archive as well, since Close seeks it back over
// unread bytes. Call Close yourself where a failed write has to be noticed.
CArchive::~CArchive() {
    if (m_pFile != nullptr && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Close();
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
        }
    }
}

void CArchive::Throw(int cause) const {
    AfxThrowArchiveException(cause, m_strFileName);
}

void CArchive::CheckStoring() const {
    if (!IsStoring())
        Throw(CArchiveException::readOnly);
    if (m_pFile == nullptr)
        Throw(CArchiveException::genericException);
}

void CArchive::CheckLoading() const {
    if (!IsLoading())
        Throw(CArchiveException::writeOnly);
    if (m_pFile == nullptr)
        Throw(CArchiveException::genericException);
}

// Serves both directions, because reversing the bytes twice restores them: the WORD 0x1234 is
// stored as 34 12. The two ranges must not overlap.
void CArchive::StoreLittleEndian(const void* from, void* to, size_t size) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(to, from, size);
    } else {
        const auto* src = static_cast<const BYTE*>(from);
        auto* dst = static_cast<BYTE*>(to);
        for (size_t i = 0; i < size; ++i)
            dst[i] = src[size - 1 - i];
    }
}

UINT CArchive::GetObjectSchema() {
    const UINT nResult = m_nObjectSchema;
    m_nObjectSchema = UINT(-1);
    return nResult;
}

// ---- bytes

void CArchive::WriteBytes(const BYTE* p, UINT n) {
    CheckStoring();
    while (n > 0) {
        // Large data skips the buffer, but only when the buffer is empty, or it would overtake
        // bytes written earlier. With a 4096-byte buffer holding 96 bytes, a write of 10000 first
        // copies 4000, flushes the full buffer, then sends the remaining 6000 directly.
        if (m_nCur == 0 && n >= m_nBufSize) {
            m_pFile->Write(p, n);
            return;
        }
        if (m_nCur == m_nBufSize) {
            m_pFile->Write(m_buffer.get(), m_nCur);
            m_nCur = 0;
            continue;
        }
        const UINT count = std::min(n, m_nBufSize - m_nCur);
        std::memcpy(m_buffer.get() + m_nCur, p, count);
        m_nCur += count;
        p += count;
        n -= count;
    }
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (nMax == 0)
        return;
    if (lpBuf == nullptr)
        AfxThrowInvalidArgException();
    WriteBytes(static_cast<const BYTE*>(lpBuf), nMax);
}

// Moves the unread bytes to the front to make room, then asks for all the free space rather than
// just n. That read-ahead leaves the file position beyond what the archive has consumed. A short
// read is not the end of the data; only a read of 0 bytes is.
void CArchive::FillBuffer(UINT n) {
    if (m_nCur > 0) {
        std::memmove(m_buffer.get(), m_buffer.get() + m_nCur, m_nMax - m_nCur);
        m_nMax -= m_nCur;
        m_nCur = 0;
    }
    while (m_nMax < n) {
        const UINT got = m_pFile->Read(m_buffer.get() + m_nMax, m_nBufSize - m_nMax);
        if (got == 0)
            break;
        m_nMax += got;
    }
}

UINT CArchive::Read(void* lpBuf, UINT nMax) {
    CheckLoading();
    if (nMax == 0)
        return 0;
    if (lpBuf == nullptr)
        AfxThrowInvalidArgException();
    auto* p = static_cast<BYTE*>(lpBuf);
    // The buffer is drained first, so it is empty whenever the loop below starts and a direct read
    // cannot skip buffered bytes. With 100 bytes buffered and a 4096-byte buffer, a read of 5000
    // takes those 100 and then requests 4900 straight from the file.
    UINT done = std::min(nMax, m_nMax - m_nCur);
    std::memcpy(p, m_buffer.get() + m_nCur, done);
    m_nCur += done;
    while (done < nMax) {
        const UINT rest = nMax - done;
        if (rest >= m_nBufSize) {
            const UINT got = m_pFile->Read(p + done, rest);
            if (got == 0)
                break;
            done += got;
        } else {
            FillBuffer(rest);
            const UINT count = std::min(rest, m_nMax - m_nCur);
            if (count == 0)
                break;
            std::memcpy(p + done, m_buffer.get() + m_nCur, count);
            m_nCur += count;
            done += count;
        }
    }
    return done;
}

void CArchive::ReadExact(BYTE* p, UINT n) {
    if (Read(p, n) != n)
        Throw(CArchiveException::endOfFile);
}

ULONGLONG CArchive::GetBytesLeft() {
    if (!IsLoading() || m_pFile == nullptr)
        return 0;
    const ULONGLONG length = m_pFile->GetLength();
    const ULONGLONG position = m_pFile->GetPosition();
    // The file position already includes the read-ahead, so buffered bytes are added separately:
    // in a 10000-byte file with 4096 read and 100 used, 3996 + 5904 = 9900 are left. The
    // comparison keeps the unsigned subtraction from wrapping when the position lies past the end.
    return ULONGLONG(m_nMax - m_nCur) + (length > position ? length - position : 0);
}

void CArchive::CheckBytesLeft(ULONGLONG nCount, ULONGLONG nItemSize) {
    // Dividing first keeps the product below from wrapping: 2^63 items of 2 bytes would multiply
    // to 0 and pass the check.
    if (nItemSize != 0 && nCount > ~ULONGLONG(0) / nItemSize)
        Throw(CArchiveException::endOfFile);
    const ULONGLONG needed = nCount * nItemSize;
    if (needed <= ULONGLONG(m_nMax - m_nCur))
        return;
    if (needed > GetBytesLeft())
        Throw(CArchiveException::endOfFile);
}

void CArchive::Flush() {
    if (m_pFile == nullptr)
        return;
    if (IsLoading()) {
        // Give the read-ahead back, so the file stands after the last byte the archive used.
        if (m_nMax != m_nCur)
            m_pFile->Seek(-LONGLONG(m_nMax - m_nCur), CFile::current);
        m_nCur = m_nMax = 0;
    } else if (m_nCur != 0) {
        m_pFile->Write(m_buffer.get(), m_nCur);
        m_nCur = 0;
    }
}

// The CFile itself stays open; the archive only lets go of it, and later reads and writes of data
// raise genericException. If Flush throws, the pointer remains set and the destructor tries again
// unless Abort is called.
void CArchive::Close() {
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort() {
    m_pFile = nullptr;
    m_nCur = m_nMax = 0;
}

// ---- counts

DWORD_PTR CArchive::ReadCount() {
    WORD wCount;
    *this >> wCount;
    if (wCount != 0xFFFF)
        return wCount;
    DWORD dwCount;
    *this >> dwCount;
    if (dwCount != 0xFFFFFFFF)
        return dwCount;
    ULONGLONG qwCount;
    *this >> qwCount;
    return DWORD_PTR(qwCount);
}

void CArchive::WriteCount(DWORD_PTR dwCount) {
    // Strictly below, because 0xFFFF is the marker for the next width: 65534 takes two bytes,
    // 65535 takes six. 70000 is written as FF FF 70 11 01 00.
    if (dwCount < 0xFFFF) {
        *this << WORD(dwCount);
        return;
    }
    *this << WORD(0xFFFF);
    if (dwCount < 0xFFFFFFFF) {
        *this << DWORD(dwCount);
        return;
    }
    *this << DWORD(0xFFFFFFFF);
    *this << ULONGLONG(dwCount);
}

// ---- strings

void AfxWriteStringLength(CArchive& ar, ULONGLONG nLength, BOOL bUnicode) {
    if (bUnicode) {
        ar << BYTE(0xFF);
        ar << WORD(0xFFFE);
    }
    if (nLength < 0xFF) {
        ar << BYTE(nLength);
        return;
    }
    ar << BYTE(0xFF);
    // The limit is one lower than in WriteCount, since a WORD of 0xFFFE here would be read as the
    // Unicode tag; a length of 65534 goes out as a DWORD. A Unicode string of 300 characters
    // starts FF FE FF FF 2C 01.
    if (nLength < 0xFFFE) {
        ar << WORD(nLength);
        return;
    }
    ar << WORD(0xFFFF);
    if (nLength < 0xFFFFFFFF) {
        ar << DWORD(nLength);
        return;
    }
    ar << DWORD(0xFFFFFFFF);
    ar << ULONGLONG(nLength);
}

ULONGLONG AfxReadStringLength(CArchive& ar, int& nCharSize) {
    nCharSize = 1;
    BYTE bLength;
    ar >> bLength;
    if (bLength < 0xFF)
        return bLength;
    WORD wLength;
    ar >> wLength;
    if (wLength == 0xFFFE) {
        // The Unicode tag: the length starts over.
        nCharSize = 2;
        // The tag is recognised once only. After it, a WORD of 0xFFFE is an ordinary length of
        // 65534. FF FE FF 05 gives length 5 and a character size of 2.
        ar >> bLength;
        if (bLength < 0xFF)
            return bLength;
        ar >> wLength;
    }
    if (wLength < 0xFFFF)
        return wLength;
    DWORD dwLength;
    ar >> dwLength;
    if (dwLength < 0xFFFFFFFF)
        return dwLength;
    ULONGLONG qwLength;
    ar >> qwLength;
    return qwLength;
}

namespace {

// Archive calls take a 32-bit byte count, so long bodies move in pieces of at most 1 GiB. The even
// size keeps a UTF-16 unit from being split between two pieces.
constexpr UINT kChunk = 0x40000000;

// Reads a string body of nLength characters of nCharSize bytes, checked against the bytes left.
void ReadStringBody(CArchive& ar, ULONGLONG nLength, int nCharSize, std::string* bytes,
                    std::u16string* units) {
    ar.CheckBytesLeft(nLength, ULONGLONG(nCharSize));
    if (nLength > 0x7FFFFFFF)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    BYTE* p;
    // Only the string that matches nCharSize is filled; the other stays as the caller passed it.
    // The resize must follow the length checks above, so that a damaged length fails before memory
    // is requested.
    if (nCharSize == 1) {
        bytes->resize(size_t(nLength));
        p = reinterpret_cast<BYTE*>(bytes->data());
    } else {
        units->resize(size_t(nLength));
        p = reinterpret_cast<BYTE*>(units->data());
    }
    ULONGLONG left = nLength * ULONGLONG(nCharSize);
    while (left > 0) {
        const UINT n = left > kChunk ? kChunk : UINT(left);
        if (ar.Read(p, n) != n)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        p += n;
        left -= n;
    }
    if constexpr (std::endian::native != std::endian::little) {
        if (units != nullptr) {
            for (char16_t& c : *units)
                c = char16_t((c >> 8) | (c << 8));
        }
    }
}

void WriteUnits(CArchive& ar, const char16_t* p, size_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        const auto* bytes = reinterpret_cast<const BYTE*>(p);
        ULONGLONG left = ULONGLONG(count) * 2;
        while (left > 0) {
            const UINT n = left > kChunk ? kChunk : UINT(left);
            ar.Write(bytes, n);
            bytes += n;
            left -= n;
        }
    } else {
        for (size_t i = 0; i < count; ++i)
            ar << p[i];
    }
}

} // namespace

CArchive& operator<<(CArchive& ar, const CString& str) {
    const std::u16string& units = str.Str();
    // The length counts UTF-16 units, not characters as seen: one outside the basic plane counts
    // as 2. Because the length is stored, embedded zeros survive.
    AfxWriteStringLength(ar, units.size(), TRUE);
    WriteUnits(ar, units.data(), units.size());
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& str) {
    int nCharSize;
    const ULONGLONG nLength = AfxReadStringLength(ar, nCharSize);
    std::string bytes;
    std::u16string units;
    ReadStringBody(ar, nLength, nCharSize, &bytes, &units);
    // The target is assigned only once the whole body has been read, so an exception leaves its
    // old text in place.
    if (nCharSize == 1)
        str = CString::FromAnsi(bytes);
    else
        str = CString(std::u16string_view(units));
    return ar;
}

CArchive& operator<<(CArchive& ar, const CStringA& str) {
    const std::string& bytes = str.Str();
    AfxWriteStringLength(ar, bytes.size(), FALSE);
    ULONGLONG left = bytes.size();
    const char* p = bytes.data();
    while (left > 0) {
        const UINT n = left > kChunk ? kChunk : UINT(left);
        ar.Write(p, n);
        p += n;
        left -= n;
    }
    return ar;
}

CArchive& operator>>(CArchive& ar, CStringA& str) {
    int nCharSize;
    const ULONGLONG nLength = AfxReadStringLength(ar, nCharSize);
    std::string bytes;
    std::u16string units;
    ReadStringBody(ar, nLength, nCharSize, &bytes, &units);
    if (nCharSize == 1)
        str = CStringA(std::string_view(bytes));
    else
        str = CStringA(std::string_view(EncodeCodePage(CP_ACP, units)));
    return ar;
}

// ---- class records

void CRuntimeClass::Store(CArchive& ar) const {
    const size_t length = std::strlen(m_lpszClassName);
    // Clipped to the longest name Load accepts. The schema cast below keeps the low 16 bits, which
    // is why ReadClass masks VERSIONABLE_SCHEMA off before comparing. Schema 1 and the name CNode
    // give 01 00 05 00 and five letters.
    const WORD nLen = WORD(std::min<size_t>(length, nMaxClassNameLength));
    ar << WORD(m_wSchema);
    ar << nLen;
    ar.Write(m_lpszClassName, nLen);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
    WORD wSchema;
    WORD nLen;
    ar >> wSchema;
    ar >> nLen;
    if (pwSchemaNum != nullptr)
        *pwSchemaNum = wSchema;
    if (nLen == 0 || nLen > nMaxClassNameLength)
        return nullptr;
    ar.CheckBytesLeft(nLen, 1);
    char szClassName[nMaxClassNameLength + 1];
    if (ar.Read(szClassName, nLen) != nLen)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    szClassName[nLen] = '\0';
    // The lookup takes a zero-terminated name, so a name with a zero inside would match a shorter
    // class. Null from here becomes badClass in ReadClass, while a name cut off by the end of the
    // data raises endOfFile.
    if (std::strlen(szClassName) != nLen)
        return nullptr;
    CRuntimeClass* pClass = FromName(szClassName);
    // Only classes that can be made and read back may come out of a file.
    if (pClass == nullptr || pClass->m_pfnCreateObject == nullptr || pClass->m_wSchema == 0xFFFF)
        return nullptr;
    return pClass;
}

// ---- the object layer

void CArchive::InitMaps() {
    // Each entry point of the object layer comes through here, and only the first call acts. While
    // loading, the placeholder makes an entry's position equal its number, so the array's size and
    // m_nMapCount must always grow together.
    if (m_nMapCount != 0)
        return;
    if (IsLoading())
        m_loadArray.push_back({nullptr, false});
    m_nMapCount = 1; // index 0 is the null reference
}

void CArchive::CheckMapCount() const {
    if (m_nMapCount >= nMaxMapCount)
        Throw(CArchiveException::badIndex);
}

// Takes a number without writing or reading a byte, so the storing and the loading side must call
// it at the same point in the sequence. Null takes no number.
void CArchive::MapObject(const CObject* pOb) {
    InitMaps();
    if (pOb == nullptr)
        return;
    CheckMapCount();
    if (IsStoring()) {
        m_storeMap[pOb] = m_nMapCount++;
    } else {
        m_loadArray.push_back({const_cast<CObject*>(pOb), false});
        ++m_nMapCount;
    }
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
    if (pClassRef == nullptr)
        AfxThrowInvalidArgException();
    CheckStoring();
    if (pClassRef->m_wSchema == 0xFFFF)
        AfxThrowNotSupportedException();
    InitMaps();
    const auto found = m_storeMap.find(pClassRef);
    if (found != m_storeMap.end()) {
        const DWORD nClassIndex = found->second;
        // Class 3 is written as the WORD 0x8003. Class 40000 is too large for that and becomes
        // 0x7FFF followed by the DWORD 0x80009C40.
        if (nClassIndex < wBigObjectTag) {
            *this << WORD(wClassTag | nClassIndex);
        } else {
            *this << wBigObjectTag;
            *this << DWORD(dwBigClassTag | nClassIndex);
        }
        return;
    }
    *this << wNewClassTag;
    pClassRef->Store(*this);
    CheckMapCount();
    m_storeMap[pClassRef] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* pOb) {
    CheckStoring();
    InitMaps();
    if (pOb == nullptr) {
        *this << wNullTag;
        return;
    }
    // Objects are recognised by address, so they must stay alive until storing ends; a new object
    // at a freed address would be written as a reference to the old one.
    const auto found = m_storeMap.find(pOb);
    if (found != m_storeMap.end()) {
        const DWORD nObIndex = found->second;
        if (nObIndex < wBigObjectTag) {
            *this << WORD(nObIndex);
        } else {
            *this << wBigObjectTag;
            *this << nObIndex;
        }
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    CheckMapCount();
    // The number is taken after the class's and before Serialize, so a cycle leading back to this
    // object becomes a reference instead of endless recursion. The first object of a new class
    // gets 2, with its class at 1; ReadObject numbers in the same order.
    m_storeMap[pOb] = m_nMapCount++;
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
    CheckLoading();
    if (pClassRefRequested != nullptr && pClassRefRequested->m_wSchema == 0xFFFF)
        AfxThrowNotSupportedException();
    InitMaps();

    // Brings both tag sizes to one form by moving the class bit to bit 31: 0x8003 becomes
    // 0x80000003 and 0x0003 stays 3. The new-class tag would become 0x80007FFF, an ordinary index,
    // so it is tested below through wTag instead.
    DWORD obTag;
    WORD wTag;
    *this >> wTag;
    if (wTag == wBigObjectTag)
        *this >> obTag;
    else
        obTag = (DWORD(wTag & wClassTag) << 16) | (wTag & ~wClassTag);

    if (!(obTag & dwBigClassTag)) {
        // An object reference where a class was expected.
        if (pObTag == nullptr)
            Throw(CArchiveException::badIndex);
        *pObTag = obTag;
        return nullptr;
    }

    CRuntimeClass* pClassRef;
    UINT nSchema;
    if (wTag == wNewClassTag) {
        pClassRef = CRuntimeClass::Load(*this, &nSchema);
        if (pClassRef == nullptr)
            Throw(CArchiveException::badClass);
        // A file with schema 1 read by a class at schema 3 is accepted only if the class is
        // versionable. The file's number is then remembered, because later references to the class
        // carry an index and no schema.
        if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != nSchema) {
            if (!(pClassRef->m_wSchema & VERSIONABLE_SCHEMA))
                Throw(CArchiveException::badSchema);
            m_schemaMap[pClassRef] = nSchema;
        }
        CheckMapCount();
        m_loadArray.push_back({pClassRef, true});
        ++m_nMapCount;
    } else {
        const DWORD nClassIndex = obTag & ~dwBigClassTag;
        // Classes and objects share the array as untyped pointers, so the kind must be checked
        // along with the range before the cast.
        if (nClassIndex == 0 || nClassIndex >= m_loadArray.size() || !m_loadArray[nClassIndex].isClass)
            Throw(CArchiveException::badIndex);
        pClassRef = static_cast<CRuntimeClass*>(m_loadArray[nClassIndex].pointer);
        const auto found = m_schemaMap.find(pClassRef);
        nSchema = found != m_schemaMap.end() ? found->second : (pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA);
    }

    if (pClassRefRequested != nullptr && !pClassRef->IsDerivedFrom(pClassRefRequested))
        Throw(CArchiveException::badClass);
    // ReadObject takes the schema through pSchema and sets it later around Serialize. Without
    // pSchema, as in SerializeClass, it is left for the next GetObjectSchema call.
    if (pSchema != nullptr)
        *pSchema = nSchema;
    else
        m_nObjectSchema = nSchema;
    if (pObTag != nullptr)
        *pObTag = obTag;
    return pClassRef;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
    if (IsStoring())
        WriteClass(pClassRef);
    else
        ReadClass(pClassRef);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
    UINT nSchema;
    DWORD obTag;
    CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);

    if (pClassRef == nullptr) {
        // A back reference: to null (0) or to an object read before, never to a class.
        if (obTag >= m_loadArray.size() || m_loadArray[obTag].isClass)
            Throw(CArchiveException::badIndex);
        auto* pOb = static_cast<CObject*>(m_loadArray[obTag].pointer);
        if (pOb != nullptr && pClassRefRequested != nullptr && !pOb->IsKindOf(pClassRefRequested))
            Throw(CArchiveException::badClass);
        return pOb;
    }

    CheckMapCount();
    CObject* pOb = pClassRef->CreateObject();
    if (pOb == nullptr)
        AfxThrowMemoryException();
    const size_t slot = m_loadArray.size();
    try {
        // Entered before its data, so that references inside the data resolve to it.
        m_loadArray.push_back({pOb, false});
    } catch (...) {
        delete pOb;
        throw;
    }
    ++m_nMapCount;
    // Objects read inside this one set their own schema, so the enclosing object's value is put
    // back afterwards, on failure too.
    const UINT nSchemaSave = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    try {
        pOb->Serialize(*this);
    } catch (...) {
        m_nObjectSchema = nSchemaSave;
        // The caller never sees the object: delete it, and forget it and every object read inside
        // it, so no later reference can reach a deleted one.
        for (size_t i = slot; i < m_loadArray.size(); ++i) {
            // Entries are cleared, not removed, so the numbering still holds, and class entries
            // stay usable. Only pOb is deleted below; finished objects read inside it are left to
            // whoever holds them.
            if (!m_loadArray[i].isClass)
                m_loadArray[i].pointer = nullptr;
        }
        delete pOb;
        throw;
    }
    m_nObjectSchema = nSchemaSave;
    return pOb;
}

CObject* platform_detail::ReadObjectOf(CArchive& ar, CRuntimeClass* pClass) {
    // Passing the class makes an object of another kind raise badClass before the caller can cast
    // it; null still comes through.
    return ar.ReadObject(pClass);
}

CArchive& operator<<(CArchive& ar, const CObject* pOb) {
    ar.WriteObject(pOb);
    return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& pOb) {
    // Any class is accepted here, so the caller has to check the kind before casting. Repeated
    // references yield the same pointer, which must be deleted only once.
    pOb = ar.ReadObject(nullptr);
    return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& pOb) {
    pOb = ar.ReadObject(nullptr);
    return ar;
}
