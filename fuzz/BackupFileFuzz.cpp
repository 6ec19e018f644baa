// Backup files from any bytes: the binary form laid out as a block container ("Header" and a
// compressed "Data"), or, when the first byte has bit 0x40, the rest as the XML form. Both readers
// go into a statement sink instead of a server: besides never crashing, every statement they make
// must be one INSERT into a backquoted plain name whose rows hold exactly the table's column count.
#include "dbcore/backup/CBackupStdFile.h"
#include "fuzz/support/BlockContainerInput.h"
#include "fuzz/support/InsertStatementCheck.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/fs/PathMap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

std::string NativeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    static std::string folder = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/backup-fuzz-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        std::abort();
    std::atexit([] { ::rmdir(folder.c_str()); });
    return folder;
}

class Sink : public CBackupStreamReceiver {
public:
    explicit Sink(CBackupStdFile& file) : m_file(file) {}
    STREAM_READ_RESULT OnStreamRead_OpenTag(SRD* pSRD, LPCTSTR pszTag,
                                            CMapStringToString* pAttributes) override {
        CString tag(pszTag);
        tag.MakeUpper();
        if (tag == u"TABLE") {
            CString name, rows, cols;
            pAttributes->Lookup(u"NAME", name);
            pAttributes->Lookup(u"ROWS", rows);
            pAttributes->Lookup(u"COLS", cols);
            pSRD->sTable = name;
            pSRD->nRows = std::strtoll(rows.ToUtf8().c_str(), nullptr, 10);
            pSRD->nCols = int(std::strtol(cols.ToUtf8().c_str(), nullptr, 10));
        } else if (tag == u"TDATA") {
            m_nCols = pSRD->nCols;
            return m_file.StreamReadData(pSRD) ? srrContinue : srrStop;
        }
        return srrContinue;
    }
    STREAM_READ_RESULT OnStreamRead_Data(SRD*, LPCTSTR, LPCTSTR, CMapStringToString*) override {
        return srrContinue;
    }
    STREAM_READ_RESULT OnStreamRead_CloseTag(SRD*, LPCTSTR, CMapStringToString*) override {
        return srrContinue;
    }
    ULONGLONG GetStreamStatementLimit() override { return fuzz::kFuzzStatementLimit; }
    int OnStreamRead_Statement(const std::string& statement) override {
        fuzz::CheckInsertStatement(statement, m_nCols);
        return 1;
    }

private:
    CBackupStdFile& m_file;
    int m_nCols = 0;
};

void ReadBoth(CBackupStdFile& file) {
    Sink sink(file);
    SRD srd;
    srd.pReceiver = &sink;
    file.StreamReadSection(u"Header", &srd);
    srd.nState = 1;
    file.StreamReadSection(u"Data", &srd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = NativeFolder();
    static const std::string nativeBinary = folder + "/b.bkz2", nativeXml = folder + "/b.xml";
    static const CString binary(platform::FromNativePath(nativeBinary)),
        xml(platform::FromNativePath(nativeXml));
    if (size > 0 && (data[0] & 0x40) != 0) {
        std::ofstream(nativeXml, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
        CXMLFile file;
        if (file.Open(xml, 1))
            ReadBoth(file);
        file.Close();
        std::remove(nativeXml.c_str());
        return 0;
    }
    if (!fuzz::WriteBlockContainer(nativeBinary, binary, data, size, {{u"Header", false}, {u"Data", true}}))
        std::abort();
    {
        CNDXBackup file;
        if (file.Open(binary, 1))
            ReadBoth(file);
    }
    std::remove(nativeBinary.c_str());
    return 0;
}
