/*
 * Opens or creates a storage file of named streams and gives access to one stream at a time
 * through an archive. A version stream is written on creation and checked on opening. Each data
 * stream starts with one plain byte that says whether the rest is compressed, so a reader need not
 * know it. The archive works on the stream and the stream belongs to the storage, hence they are
 * taken down in that order. Exceptions from stream work while opening, and from CloseArchive,
 * become failure results.
 */
#include "pelmarlib/core/CxNdxFile.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/COleCompressedStreamFile.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/file/CFile.h"
#include "platform/base/storage/COleStreamFile.h"
#include "platform/base/sys/LastError.h"

namespace {

constexpr DWORD kReadMode = CFile::modeRead | CFile::shareExclusive;
constexpr DWORD kCreateMode = CFile::modeReadWrite | CFile::shareExclusive | CFile::modeCreate;
constexpr LPCTSTR kVersionStream = u"iData";

void Report(LPCWSTR pszText, DWORD dwError) {
    if (g_pThisAPP != nullptr)
        g_pThisAPP->AddErrorMessage(g_pThisAPP->TranslateString(pszText, u"CxNdxFile::Open"), dwError);
}

} // namespace

CxNdxFile::CxNdxFile() = default;

CxNdxFile::~CxNdxFile() {
    Close();
}

BOOL CxNdxFile::Open(LPCTSTR pszPath, BOOL bRead, BOOL bReport) {
    Close();
    const CString path(pszPath);
    if (bRead) {
        bool ok = m_file.OpenSSFile(path, kReadMode);
        if (ok) {
            COleStreamFile version;
            LONG nVersion = 0;
            ok = m_file.OpenStream(kVersionStream, version, kReadMode);
            try {
                // Both version 1 and version 2 are accepted; a short read or another number makes
                // the opening fail.
                ok = ok && version.Read(&nVersion, sizeof nVersion) == sizeof nVersion &&
                     (nVersion == 1 || nVersion == 2);
            } catch (CException* e) {
                e->Delete();
                ok = false;
            }
            version.Abort();
            m_nVersion = nVersion;
        }
        if (!ok) {
            // Taken before the file is closed, since closing may change the last error.
            const DWORD dwError = GetLastError();
            m_file.Close();
            if (bReport)
                Report(u"Ошибка открытия файла", dwError);
            return FALSE;
        }
        return TRUE;
    }
    bool ok = m_file.CreateSSFile(path, kCreateMode);
    if (ok) {
        COleStreamFile version;
        ok = m_file.CreateStream(kVersionStream, version, kCreateMode);
        try {
            if (ok) {
                const LONG nVersion = kVersion;
                version.Write(&nVersion, sizeof nVersion);
                version.Close();
            }
        } catch (CException* e) {
            e->Delete();
            version.Abort();
            ok = false;
        }
    }
    if (!ok) {
        const DWORD dwError = GetLastError();
        m_file.Close();
        if (bReport)
            Report(u"Ошибка создания файла", dwError);
        return FALSE;
    }
    m_nVersion = kVersion;
    return TRUE;
}

// When loading, the stream's own flag byte replaces bCompressed. The returned archive stays owned
// by this object and is valid until the next OpenArchive, CloseArchive, AbortArchive or Close.
CArchive* CxNdxFile::OpenArchive(LPCTSTR pszStream, BOOL bLoad, BOOL bCompressed, int nLevel) {
    // An archive still open is given up, not completed, so stored data needs CloseArchive first.
    AbortArchive();
    if (!m_file.IsOpen())
        return nullptr;
    auto plain = std::make_unique<COleStreamFile>();
    try {
        if (bLoad) {
            if (!m_file.OpenStream(pszStream, *plain, kReadMode))
                return nullptr;
            // Starts at a value that is not a valid flag; an empty stream or a byte other than 0
            // and 1 is refused.
            BYTE flag = 0xFF;
            if (plain->Read(&flag, 1) != 1 || flag > 1) {
                plain->Abort();
                return nullptr;
            }
            bCompressed = flag;
        } else {
            if (!m_file.CreateStream(pszStream, *plain, kCreateMode))
                return nullptr;
            const BYTE flag = bCompressed ? 1 : 0;
            plain->Write(&flag, 1);
        }
        if (bCompressed) {
            auto packed = std::make_unique<COleCompressedStreamFile>();
            // The compressing file takes over the stream behind the flag byte, which therefore
            // stays uncompressed.
            packed->Attach(plain->Detach());
            packed->SetCompressRatio(nLevel);
            m_pStream = std::move(packed);
        } else {
            m_pStream = std::move(plain);
        }
        m_bLoading = bLoad;
        m_pArchive = std::make_unique<CArchive>(m_pStream.get(), bLoad ? CArchive::load : CArchive::store);
    } catch (CException* e) {
        e->Delete();
        plain->Abort();
        AbortArchive();
        return nullptr;
    }
    return m_pArchive.get();
}

// FALSE when no archive is open or when completing it threw. For stored data this is the call that
// tells whether the writing succeeded.
BOOL CxNdxFile::CloseArchive() {
    if (!m_pArchive)
        return FALSE;
    BOOL bOk = TRUE;
    try {
        if (m_bLoading)
            m_pArchive->Abort();
        else
            m_pArchive->Close();
        // The archive holds a bare pointer to the stream and must be gone before the stream is
        // closed. Its own Close has by then passed the buffered data on.
        m_pArchive.reset();
        if (m_bLoading)
            m_pStream->Abort();
        else
            m_pStream->Close();
    } catch (CException* e) {
        e->Delete();
        bOk = FALSE;
    }
    // Releases whatever an exception left behind, and the stream object after a normal close.
    AbortArchive();
    return bOk;
}

void CxNdxFile::AbortArchive() {
    if (m_pArchive) {
        m_pArchive->Abort();
        m_pArchive.reset();
    }
    if (m_pStream) {
        m_pStream->Abort();
        m_pStream.reset();
    }
}

void CxNdxFile::Close() {
    // The open stream lives inside the storage, so it is released before the file.
    AbortArchive();
    m_file.Close();
}
