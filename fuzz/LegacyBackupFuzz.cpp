// Earlier "Database backup" containers from any bytes: the version, name, header and data blocks laid
// out as a block container, read by the restore's own code into a statement sink instead of a
// server. Besides never crashing, every definition it would run passed the table check and every
// statement it makes is one INSERT into a backquoted plain name with the table's column count.
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/CSQLRestoreWizardProcessor.h"
#include "dbcore/backup/CreateTableCheck.h"
#include "fuzz/support/BlockContainerInput.h"
#include "fuzz/support/InsertStatementCheck.h"
#include "pelmarlib/app/PelmarApp.h"
#include "platform/base/fs/PathMap.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class Sink : public CSQLRestoreWizardProcessor {
public:
    void Run() {
        m_header.Clear();
        m_restored.clear();
        if (!ReadHeader4(&m_header))
            return;
        m_nArchiveVersion = m_header.GetVar(u"BackupEngineerVersion", LONG(3));
        LoadEarlier();
    }
    int CreateTable(SRD* pSRD, CString statement) override {
        CString checked;
        if (!CheckCreateTable(statement, pSRD->sTable, checked))
            return 0;
        if (!IsPlainTableName(pSRD->sTable.GetString()))
            std::abort();
        m_nCols = pSRD->nCols;
        return 1;
    }
    int ExecScratch(LPCSTR) override { return 1; }
    ULONGLONG GetStreamStatementLimit() override { return fuzz::kFuzzStatementLimit; }
    int OnStreamRead_Statement(const std::string& statement) override {
        fuzz::CheckInsertStatement(statement, m_nCols);
        return 1;
    }

private:
    int m_nCols = 0;
};

std::string NativeFile() {
    const char* tmp = std::getenv("TMPDIR");
    static std::string folder = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/legacy-fuzz-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        std::abort();
    std::atexit([] {
        std::remove((folder + "/b.dbx").c_str());
        ::rmdir(folder.c_str());
    });
    return folder + "/b.dbx";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CPelmarApp app;
    static const std::string native = NativeFile();
    static const CString path(platform::FromNativePath(native));
    if (!fuzz::WriteBlockContainer(
            native, path, data, size,
            {{u"dbxVersion", false}, {u"dbxName", false}, {u"dbxHeader", true}, {u"dbxData", true}}))
        return 0;
    // Made once: the wizard and its pages cost more than reading a small file.
    static Sink* pSink = [] {
        auto* pWizard = new CSQLRestoreWizard;
        auto* p = new Sink;
        pWizard->AddConverter(p, 1);
        pWizard->SetVar(u"filename", path);
        return p;
    }();
    pSink->Run();
    app.ClearErrors();
    return 0;
}
