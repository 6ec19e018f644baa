#pragma once
// The backup wizard without its pages, as the backup and restore benchmarks run it: one file, named
// as they ask, in a folder of their own, the folder not opened after.

#include "dbcore/backup/CSQLBackupWizard.h"
#include "pelmarlib/core/CStringVars.h"
#include "platform/base/fs/PathMap.h"

#include <string>

namespace bench {

class BackupWizard : public CSQLBackupBase {
public:
    BackupWizard(const std::string& folder, BACKUPMODE mode, const CString& fileName)
        : m_folder(platform::FromNativePath(folder)), m_fileName(fileName), m_mode(mode) {
        m_settings.set_OpenFolder(0);
    }
    CString GetWizardTitle() override { return u"bench"; }
    void OnInitPages() override {}
    CString GetBackupPath() override { return m_folder; }
    BACKUPMODE OnGetBackupMode() override { return m_mode; }
    CString OnGetFileName() override { return GetBackupPath() + u"\\" + m_fileName; }
    void OnSetHeader(CStringVars& header) override { header.SetVar(u"DataType", u"Backup"); }
    BackupSettings* GetBackupSettings() override { return &m_settings; }

    BackupSettings m_settings;

private:
    CString m_folder, m_fileName;
    BACKUPMODE m_mode;
};

} // namespace bench
