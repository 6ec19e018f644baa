/*
 * Carries archived data as Base64 text by way of an in-memory file. In mode 0 a storing archive is
 * open from the start: the caller writes through the CArchive conversion, then Pack closes the
 * archive and encodes the bytes. Unpack decodes a text into the same file and opens a loading
 * archive over it. After Pack the conversion throws until an Unpack succeeds.
 */
#include "pelmarlib/core/CxStringArchive.h"

#include "pelmarlib/core/Base64.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"

#include <new>
#include <string_view>

namespace {
constexpr int kArchiveBuffer = 4096;
}

CxStringArchive::CxStringArchive(int nMode) : m_nMode(nMode) {
    if (m_nMode == 0)
        m_pArchive = new CArchive(&m_file, CArchive::store, kArchiveBuffer);
}

CxStringArchive::~CxStringArchive() = default;

CxStringArchive::operator CArchive&() {
    if (m_pArchive.m_pObj == nullptr)
        AfxThrowArchiveException(CArchiveException::genericException);
    return *m_pArchive.m_pObj;
}

void CxStringArchive::DropArchive() {
    if (m_pArchive.m_pObj != nullptr)
        m_pArchive.m_pObj->Abort();
    m_pArchive = nullptr;
}

void CxStringArchive::Pack(CString& text) {
    if (m_pArchive.m_pObj != nullptr) {
        // Close flushes the buffered writes into the file, so it must come before the length is
        // read.
        m_pArchive.m_pObj->Close();
        m_pArchive = nullptr;
    }
    const ULONGLONG nLength = m_file.GetLength();
    text = nLength == 0 ? CString() : Base64Encode(m_file.GetBuffer(), size_t(nLength));
}

CString CxStringArchive::Pack() {
    CString text;
    Pack(text);
    return text;
}

BOOL CxStringArchive::Unpack(LPCWSTR pszText) {
    if (pszText == nullptr || *pszText == 0)
        return FALSE;
    try {
        // Decoded straight from the wide text: a character outside the alphabet is skipped there,
        // whatever the ANSI code page would have made of it.
        const std::u16string_view text(pszText);
        // Decoding precedes DropArchive, so running out of memory here leaves the current archive
        // in place.
        const std::vector<BYTE> bytes = Base64Decode(text.data(), text.size());
        DropArchive();
        m_file.SeekToBegin();
        if (!bytes.empty())
            m_file.Write(bytes.data(), UINT(bytes.size()));
        // Nothing of an earlier, longer content stays behind the decoded bytes.
        m_file.SetLength(bytes.size());
        // Writing 8 bytes leaves the position at 8, but loading must start at 0.
        m_file.SeekToBegin();
        m_pArchive = new CArchive(&m_file, CArchive::load, kArchiveBuffer);
        m_nMode = 1;
    } catch (CException* e) {
        e->Delete();
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}
