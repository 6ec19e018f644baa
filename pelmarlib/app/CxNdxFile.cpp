/*
 * Reads and writes a compound file whose named blocks are streams, optionally compressed and
 * optionally wrapped in a CArchive. Open settles the format version, OpenBlock or OpenArchive then
 * gives access to one block at a time, and closing must go from the inside out: archive, block,
 * file. In version 2 each block starts with a byte that tells whether the rest is compressed.
 * Failures come back as FALSE or null, with a message to the application if reporting is on.
 */
#include "pelmarlib/app/CxNdxFile.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/COleCompressedStreamFile.h"
#include "platform/base/archive/CArchive.h"
#include "platform/base/except/Exception.h"
#include "platform/base/storage/COleStreamFile.h"
#include "platform/base/sys/LastError.h"

#include <memory>

namespace {

constexpr LPCWSTR kFormatBlock = u"iData";
constexpr WORD kVersion = 2;

} // namespace

CxNdxFile::~CxNdxFile() {
    // Close does nothing while an archive or block is open, so the order matters.
    CloseArchive();
    CloseBlock();
    Close();
}

void CxNdxFile::Report(LPCWSTR pszText, LPCWSTR pszKey, DWORD dwError) const {
    if (!m_bReportErrors)
        return;
    if (CPelmarApp* pApp = g_pThisAPP)
        pApp->AddErrorMessage(pApp->TranslateString(pszText, pszKey, TRUE), dwError);
}

BOOL CxNdxFile::Open(LPCTSTR pszPath, BOOL bRead, BOOL bReportErrors) {
    if (m_bBlockOpen || m_bFileOpen)
        return FALSE;
    m_bRead = bRead ? 1 : 0;
    m_bReportErrors = bReportErrors ? 1 : 0;
    const CString path(pszPath ? pszPath : u"");
    if (m_bRead) {
        if (!m_file.OpenSSFile(path, STGM_READ | STGM_SHARE_EXCLUSIVE)) {
            Report(u"Ошибка открытия файла", u"CxNdxFile::Open", GetLastError());
            return FALSE;
        }
        m_bFileOpen = 1;
        // Probing for the format block is no failure: containers of version 1 have none.
        m_nVersion = kVersion;
        // The version is already set to 2, so OpenBlock strips the flag byte; otherwise that byte
        // would be read as part of the version. OpenBlock reports by itself, hence the flag
        // lowered for the probe.
        const int bReport = m_bReportErrors;
        m_bReportErrors = 0;
        CFile* pBlock = OpenBlock(kFormatBlock, FALSE, 0);
        m_bReportErrors = bReport;
        if (pBlock == nullptr) {
            m_nVersion = 1;
            return TRUE;
        }
        // Low byte first: 02 00 gives 2. After a short read or an exception the version stays 2.
        BYTE version[2] = {};
        try {
            if (pBlock->Read(version, 2) == 2)
                m_nVersion = static_cast<WORD>(version[0] | (version[1] << 8));
        } catch (CException* e) {
            e->Delete();
        }
        CloseBlock();
        return TRUE;
    }

    m_nVersion = kVersion;
    // An existing file is not overwritten; creation fails instead.
    if (!m_file.CreateSSFile(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_FAILIFTHERE)) {
        Report(u"Ошибка создания файла", u"CxNdxFile::Open", GetLastError());
        return FALSE;
    }
    m_bFileOpen = 1;
    bool bWritten = false;
    if (CFile* pBlock = OpenBlock(kFormatBlock, FALSE, 0)) {
        // With the flag from OpenBlock the stream holds 00 02 00.
        const BYTE version[2] = {static_cast<BYTE>(kVersion & 0xFF), static_cast<BYTE>(kVersion >> 8)};
        try {
            pBlock->Write(version, 2);
            bWritten = true;
        } catch (CException* e) {
            e->Delete();
        }
        // CloseBlock stands first so that it runs even after a failed write; the other way round
        // the block would stay open.
        bWritten = CloseBlock() && bWritten;
    }
    if (!bWritten) {
        // Fetched before closing the file, which may change the last error.
        const DWORD dwError = GetLastError();
        m_file.Close();
        m_bFileOpen = 0;
        Report(u"Ошибка создания файла", u"CxNdxFile::Open", dwError);
        return FALSE;
    }
    return TRUE;
}

CFile* CxNdxFile::OpenBlock(LPCTSTR pszName, BOOL bCompressed, int nLevel) {
    if (m_bBlockOpen || !m_bFileOpen)
        return nullptr;
    const CString name(pszName ? pszName : u"");
    auto pStream = std::make_unique<COleStreamFile>();
    if (m_bRead) {
        if (!m_file.OpenStream(name, *pStream, STGM_READ | STGM_SHARE_EXCLUSIVE)) {
            Report(u"Ошибка открытия блока", u"CxNdxFile::OpenBlock", GetLastError());
            return nullptr;
        }
        // The stored flag overrides the caller's bCompressed; in version 1 there is no flag and
        // the argument decides.
        if (m_nVersion >= 2) {
            BYTE flag = 0;
            bool bRead = false;
            try {
                bRead = pStream->Read(&flag, 1) == 1;
            } catch (CException* e) {
                e->Delete();
            }
            // A block of a version-2 container without its flag byte is damaged.
            if (!bRead) {
                Report(u"Ошибка открытия блока", u"CxNdxFile::OpenBlock", ERROR_HANDLE_EOF);
                return nullptr;
            }
            bCompressed = flag != 0;
        }
    } else {
        if (!m_file.CreateStream(name, *pStream, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE)) {
            Report(u"Ошибка создания блока", u"CxNdxFile::OpenBlock", GetLastError());
            return nullptr;
        }
        // Written uncompressed, ahead of the compressor, because the reader needs it to choose how
        // to open the rest.
        const BYTE flag = bCompressed ? 1 : 0;
        try {
            pStream->Write(&flag, 1);
        } catch (CException* e) {
            const DWORD dwError = GetLastError();
            e->Delete();
            Report(u"Ошибка создания блока", u"CxNdxFile::OpenBlock", dwError);
            return nullptr;
        }
    }
    if (bCompressed) {
        auto pCompressed = std::make_unique<COleCompressedStreamFile>();
        pCompressed->SetCompressRatio(nLevel);
        pCompressed->SetBackgroundCompression(m_bBackground);
        // The stream changes hands, so destroying pStream at the end of the scope does not release
        // it.
        pCompressed->Attach(pStream->Detach());
        m_pBlock = pCompressed.release();
    } else {
        m_pBlock = pStream.release();
    }
    m_bBlockOpen = 1;
    // The block stays owned by this object; callers must not delete it but call CloseBlock.
    return m_pBlock;
}

BOOL CxNdxFile::CloseBlock() {
    if (!m_bBlockOpen)
        return TRUE;
    BOOL bClosed = TRUE;
    try {
        // Closing can still write data and throw. Abort then drops the stream without throwing,
        // and the object is freed in both cases, so another block can be opened.
        m_pBlock->Close();
    } catch (CException* e) {
        e->Delete();
        m_pBlock->Abort();
        bClosed = FALSE;
    }
    delete m_pBlock;
    m_pBlock = nullptr;
    m_bBlockOpen = 0;
    return bClosed;
}

CArchive* CxNdxFile::OpenArchive(LPCTSTR pszName, BOOL bLoading, BOOL bCompressed, int nLevel) {
    // An archive already open is returned whatever name or mode is asked for.
    if (m_pArchive != nullptr)
        return m_pArchive;
    CFile* pBlock = OpenBlock(pszName, bCompressed, nLevel);
    if (pBlock == nullptr)
        return nullptr;
    try {
        // bLoading sets only the archive's direction and must match the mode given to Open, which
        // decides how the stream is opened.
        m_pArchive = new CArchive(pBlock, bLoading ? CArchive::load : CArchive::store, 4096);
    } catch (CException* e) {
        e->Delete();
        CloseBlock();
        return nullptr;
    }
    return m_pArchive;
}

BOOL CxNdxFile::CloseArchive() {
    if (m_pArchive == nullptr)
        return TRUE;
    BOOL bClosed = TRUE;
    try {
        // This flushes the archive's buffer into the block, so it must come before CloseBlock.
        m_pArchive->Close();
    } catch (CException* e) {
        e->Delete();
        m_pArchive->Abort();
        bClosed = FALSE;
    }
    delete m_pArchive;
    m_pArchive = nullptr;
    // The block is closed even if the archive failed; the result is TRUE only if both succeeded.
    return CloseBlock() && bClosed;
}

void CxNdxFile::Close() {
    // Returns silently while something inside is open, and the file then stays open.
    if (m_pArchive != nullptr || !m_bFileOpen || m_bBlockOpen)
        return;
    m_file.Close();
    m_bFileOpen = 0;
}

void CxNdxFile::SafeClose() {
    if (m_bFileOpen && !m_bBlockOpen)
        Close();
}
