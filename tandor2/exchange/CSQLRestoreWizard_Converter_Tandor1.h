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

#include <string>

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

private:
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
};
