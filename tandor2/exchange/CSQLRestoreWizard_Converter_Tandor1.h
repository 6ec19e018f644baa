#pragma once
// The restore wizard's converter for backups of the previous major version ("tnxbkp.*.bkz"). The
// file is read by the loader module (Kestrane.h), loaded from the program's own folder by its full
// path; without it the program runs and the converter rejects the files, naming the loading error in
// their description. The reader is bound to the file the wizard names last.

#include "dbcore/backup/CSQLRestoreWizard_Converter.h"
#include "pelmarlib/dbmodel/CxResult.h"
#include "pelmarlib/forms/CWizardDlg.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"
#include "tandor2/exchange/Kestrane.h"

#include <map>
#include <set>
#include <string>

class CBackupStaging;
class CStringArray;
class CxSQL;

class CSQLRestoreWizard_Converter_Tandor1 : public CWizardPaneProcessor,
                                            public CSQLRestoreWizard_Converter,
                                            public CKestrane_Callback {
public:
    CSQLRestoreWizard_Converter_Tandor1();
    ~CSQLRestoreWizard_Converter_Tandor1() override;

    int Process() override;
    // Runs a statement on the connection of the work (the main one outside a run); a failure is
    // logged with the statement cut before its literals.
    virtual CxResult Query(LPCWSTR pszSQL);

    CString GetFileOpenExtraString() override;
    int IsValidFile() override;
    CString GetFileInfo() override;
    CWizardPaneProcessor* GetWizardProcessor() override { return this; }

    void Message(const char16_t* pszText, int nKind) override;
    const char16_t* Translate(const char16_t* pszText) override;
    void Notify(int nFirst, int nSecond) override;
    void Notify(int nValue) override;
    int RunQuery(const char16_t* pszSQL) override;

    // The module's full native path: the program's folder and KESTRANE_MODULE_NAME.
    static std::string ModulePath();
    int IsModuleLoaded() const { return m_pModule != nullptr ? 1 : 0; }
    int GetQueryCount() const { return m_nQueries; }

    // The scope of one source table: says what becomes of it, and drops it when the scope ends,
    // also when the step failed.
    class CConvertingTable {
    public:
        CConvertingTable(CSQLRestoreWizard_Converter_Tandor1* pConverter, LPCWSTR pszSource,
                         LPCWSTR pszTarget);
        ~CConvertingTable();
        CConvertingTable(const CConvertingTable&) = delete;
        CConvertingTable& operator=(const CConvertingTable&) = delete;

    private:
        CSQLRestoreWizard_Converter_Tandor1* m_pConverter;
        CString m_sSource;
    };

    // The directory conversion file: key to value, in ascending key order.
    using ConversionMap = std::map<std::u16string, int>;
    // Lines "key<tab>value" (a value of numbers joined by "+" is their sum; an empty key is skipped;
    // a later line wins), UTF-16LE with or without a byte-order mark.
    static ConversionMap ReadConversionFile(const std::u16string& text);
    // The entries as "key<tab>value" CR LF in UTF-16LE, without a byte-order mark (unless the first
    // key begins with one).
    static std::string WriteConversionFile(const ConversionMap& map);
    // "dir3converter.txt" in the user's data folder.
    static CString ConversionFilePath();
    // Rows per page in which the source tables are read (tests lower it to reach the page boundaries).
    static void SetReadPageSize(LONG nRows);

private:
    // The steps after the module's load, in the scratch database; 1 when every table was converted.
    int Convert();
    int ConvertOrganisations();
    int ConvertTrainings();
    int ConvertDirectories();
    int ConvertReferrals();
    int ConvertVisits();
    int ConvertClients();
    // Drops what the module left beside the converted tables and swaps the scratch database in.
    int CleanUpAndSwap(CBackupStaging& staging, const CStringArray& created);
    // The entry of the conversion file; a missing one (or one still holding -999) is added with
    // -999 and clears the all-found flag.
    bool Lookup(const CString& key, int& nValue);
    void LoadModule();
    // Binds a reader to the file the wizard names now, giving back the one of another file.
    void Bind();
    void EndReader();

    void* m_pModule = nullptr;
    Kestrane_Begin_t m_pBegin = nullptr;
    Kestrane_End_t m_pEnd = nullptr;
    CKestrane* m_pReader = nullptr;
    CString m_sBoundFile;
    int m_nQueries = 0;
    CxSQL* m_pWorkSQL = nullptr;
    CString m_sTranslated;

    // The state of one conversion.
    ConversionMap m_file;
    std::map<LONG, LONG> m_ids;                          // old directory id of types 5 and 6 -> code
    std::map<ULONG, std::pair<LONG, ULONG>> m_referrals; // referral type -> (directory id, keys)
    LONG m_nLargestOldID = -1;
    LONG m_nSyringesID = 0, m_nNeedlesID = 0;
    bool m_bAllFound = true;
};
