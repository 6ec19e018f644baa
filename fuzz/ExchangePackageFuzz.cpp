// Exchange packages from any bytes, through what the import does before anything reaches a server:
// the header check, the signature check, the choice of tables and the loading of their records. The
// binary form is laid out as a block container ("Header", a compressed "Data", "Signature"), or,
// when the first byte has bit 0x40, the rest is the XML form. Definitions go through the definition
// check only and records into a statement sink: every statement must be one INSERT into a
// backquoted plain name whose rows hold exactly the table's column count, and only tables the
// model exports (or dbsettings) may get one.
#include "dbcore/backup/CSQLImportWizardProcessor.h"
#include "dbcore/backup/CSQLRestoreWizard.h"
#include "dbcore/backup/CreateTableCheck.h"
#include "dbcore/backup/PackageSignature.h"
#include "fuzz/support/BlockContainerInput.h"
#include "fuzz/support/InsertStatementCheck.h"
#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/afx/collections/CMapStringToString.h"
#include "platform/base/fs/PathMap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

std::string NativeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    static std::string folder = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/package-fuzz-XXXXXX";
    if (::mkdtemp(folder.data()) == nullptr)
        std::abort();
    std::atexit([] { ::rmdir(folder.c_str()); });
    return folder;
}

class Table : public CxTable {
public:
    using CxTable::CxTable;
    TableTypes GetTableType() override { return ttList; }
};

class Hooks : public CSQLImportWizard_Helper {
public:
    CString GetOwnOrgID() override { return u"OWN"; }
    int FindRegionID(LPCTSTR, LPCTSTR) override { return -1; }
    int RegisterOrgID(LPCTSTR, LPCTSTR) override { return -1; }
    CString OnGetMergeField(LPCTSTR, LPCTSTR, LPCTSTR pszDefault) override { return pszDefault; }
    int OnPrepareMerge() override { return 1; }
};

// The import's own loading, with the scratch database replaced by the checks.
class Import : public CSQLImportWizardProcessor {
public:
    explicit Import(CSQLImportWizard_Helper* pHelper) : CSQLImportWizardProcessor(pHelper) {}

    // The header is read once: a file whose header reads gets the check IsValidFile makes of it,
    // one that does not goes through IsValidFile's refusal.
    void Load() {
        m_restored.clear();
        CStringVars header;
        if (!ReadHeader(&header) || m_pReader == nullptr) {
            m_pReader.reset();
            if (IsValidFile())
                std::abort();
            return;
        }
        OnCheckHeaders(header);
        SRD srd;
        srd.nState = 1;
        srd.pReceiver = this;
        m_pReader->StreamReadSection(u"Data", &srd);
        m_pReader.reset();
        m_bSkipTable = false;
    }
    STREAM_READ_RESULT OnStreamRead_OpenTag(SRD* pSRD, LPCTSTR pszTag,
                                            CMapStringToString* pAttributes) override {
        const STREAM_READ_RESULT answer =
            CSQLImportWizardProcessor::OnStreamRead_OpenTag(pSRD, pszTag, pAttributes);
        if (CString(pszTag).CompareNoCase(u"TABLE") == 0) {
            m_nCols = pSRD->nCols;
            m_sTable = pSRD->sTable;
            m_sTable.MakeLower();
        }
        return answer;
    }
    int CreateTable(SRD* pSRD, CString statement) override {
        CString checked;
        if (!CheckCreateTable(statement, pSRD->sTable, checked))
            return 0;
        CString lower = pSRD->sTable;
        lower.MakeLower();
        auto it = m_restored.find(lower);
        if (it != m_restored.end() && it->second == -1)
            it->second = -2;
        return 1;
    }
    ULONGLONG GetStreamStatementLimit() override { return fuzz::kFuzzStatementLimit; }
    int OnStreamRead_Statement(const std::string& statement) override {
        if (m_bSkipTable)
            return 1;
        // A table outside the model never gets a statement.
        if (m_sTable != u"dbsettings" && m_sTable != u"clients" && m_sTable != u"orginf")
            std::abort();
        fuzz::CheckInsertStatement(statement, m_nCols);
        return 1;
    }

protected:
    int ExecScratch(LPCSTR) override { return 1; }

private:
    int m_nCols = 0;
    CString m_sTable;
};

void MakeModel() {
    CxDatabase::SetPrefix(u"");
    g_pDatabase = new CxDatabase;
    static Table clients(u"clients", u"Клиенты", u"Clients");
    clients.SetFlag(xtfExportable);
    clients.RegisterField(1, u"ROWID", u"Код", DWORD(ftROWID))->SetFlag(xtfExportable);
    static Table organisations(u"orginf", u"Организации", u"OrgInf");
    organisations.SetFlag(xtfExportable);
    static Table secret(u"secret", u"Не передается", u"Secret");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = NativeFolder();
    static const std::string nativeBinary = folder + "/p.upz2", nativeXml = folder + "/p.upz2.xml";
    static const CString binary(platform::FromNativePath(nativeBinary)),
        xml(platform::FromNativePath(nativeXml));
    static Hooks hooks;
    static CSQLRestoreWizard* pWizard = [] {
        MakeModel();
        return new CSQLRestoreWizard;
    }();
    static Import* pImport = [] {
        auto* p = new Import(&hooks);
        pWizard->AddConverter(p, 1);
        return p;
    }();
    CString path;
    std::string native;
    if (size > 0 && (data[0] & 0x40) != 0) {
        std::ofstream(nativeXml, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
        path = xml;
        native = nativeXml;
    } else {
        if (!fuzz::WriteBlockContainer(nativeBinary, binary, data, size,
                                       {{u"Header", false}, {u"Data", true}, {u"Signature", false}}))
            std::abort();
        path = binary;
        native = nativeBinary;
    }
    pWizard->SetVar(u"filename", path);
    const PackageSignatureCheck check = VerifyPackageFile(path);
    if (check.state == psGood && check.publicKey.size() != 32)
        std::abort();
    pImport->Load();
    std::remove(native.c_str());
    return 0;
}
