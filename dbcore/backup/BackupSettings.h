#pragma once
// The user's backup and export preferences, each one XML element kept in the profile (sections
// "Backup" and "Export", entry "xmlSettings"); a missing attribute takes its default. Also the names
// of the compression levels.

#include "pelmarlib/config/xmlTagCfg.h"
#include "platform/base/Types.h"
#include "platform/base/string/CString.h"

class BackupSettings : public xmlTagRootCfg {
public:
    BackupSettings() { SetDefaults(); }
    BackupSettings(const BackupSettings&) = delete;
    BackupSettings& operator=(const BackupSettings&) = delete;

    static LPCTSTR field_KeepCopies() { return u"KEEPCOPIES"; }
    static LPCTSTR field_OpenFolder() { return u"OPENFOLDER"; }
    static LPCTSTR field_SaveSettings() { return u"SAVESETTINGS"; }
    static LPCTSTR field_CompressionLevel() { return u"COMPRESSIONLEVEL"; }
    static LPCTSTR field_TextMode() { return u"TEXTMODE"; }
    static LPCTSTR field_XMLMode() { return u"XMLMODE"; }
    static LPCTSTR field_BackupFolder() { return u"BACKUPFOLDER"; }

    int get_KeepCopies() const { return m_KeepCopies; }
    int get_OpenFolder() const { return m_OpenFolder; }
    int get_SaveSettings() const { return m_SaveSettings; }
    int get_CompressionLevel() const { return m_CompressionLevel; }
    int get_TextMode() const { return m_TextMode; }
    int get_XMLMode() const { return m_XMLMode; }
    // The stored folder, or the default when nothing is stored.
    CString get_BackupFolder(LPCTSTR pszDefault = nullptr) const;
    void set_KeepCopies(int n) { m_KeepCopies = n; }
    void set_OpenFolder(int b) { m_OpenFolder = b; }
    void set_SaveSettings(int b) { m_SaveSettings = b; }
    void set_CompressionLevel(int n) { m_CompressionLevel = n; }
    void set_TextMode(int b) { m_TextMode = b; }
    void set_XMLMode(int b) { m_XMLMode = b; }
    void set_BackupFolder(LPCTSTR psz) { m_BackupFolder = psz != nullptr ? psz : u""; }

    // Record fields by name ("KeepCopies", ...), case-blind; numbers as decimal text.
    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    using xmlTagRootCfg::SetFieldValue;

    xmlTagCfgBase* CreateTagObject(LPCTSTR pszName, xmlTagCfgAttr& attr) override;
    xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override;
    bool BuildXMLAttr(CAccStringT& acc) override;
    bool BuildXML(CAccStringT& acc, LPCTSTR pszTagName) override;

    // The element's text, and reading one (defaults for whatever it lacks; FALSE when it is not
    // one of these elements, the defaults then in force).
    CString GetXML();
    BOOL SetXML(LPCTSTR pszXML);

    // The profile value of the section's "xmlSettings".
    virtual LPCTSTR GetSection() const { return u"Backup"; }
    BOOL LoadFromProfile();
    BOOL SaveToProfile();

protected:
    virtual LPCTSTR GetElementName() const { return u"BackupSettings"; }
    virtual bool IsOwnElement(const CString& upperName) const { return upperName == u"BACKUPSETTINGS"; }
    virtual void SetDefaults();
    void ReadBackupAttributes(xmlTagCfgAttr& attr);
    void AppendBackupAttributes(CString& line) const;

private:
    int m_KeepCopies = 0;
    int m_OpenFolder = 1;
    int m_SaveSettings = 1;
    int m_CompressionLevel = 5;
    int m_TextMode = 0;
    int m_XMLMode = 0;
    CString m_BackupFolder;
};

class ExportSettings : public BackupSettings {
public:
    ExportSettings() { SetDefaults(); }

    static LPCTSTR field_FullExport() { return u"FULLEXPORT"; }
    static LPCTSTR field_OrgID() { return u"ORGID"; }
    int get_FullExport() const { return m_FullExport; }
    void set_FullExport(int b) { m_FullExport = b; }
    CString get_OrgID(LPCTSTR pszDefault = nullptr) const;
    void set_OrgID(LPCTSTR psz) { m_OrgID = psz != nullptr ? psz : u""; }

    CString SFieldValue(LPCWSTR pszName, LPCWSTR pszDefault = nullptr, BOOL bFlag = FALSE) override;
    BOOL SetFieldValue(LPCWSTR pszName, LPCWSTR pszValue) override;
    using BackupSettings::SetFieldValue;
    xmlTagCfgBase* SetAttr(xmlTagCfgAttr& attr) override;
    bool BuildXMLAttr(CAccStringT& acc) override;

    LPCTSTR GetSection() const override { return u"Export"; }

protected:
    LPCTSTR GetElementName() const override { return u"ExportSettings"; }
    // A backup element is read too, for its backup attributes only.
    bool IsOwnElement(const CString& upperName) const override {
        return upperName == u"EXPORTSETTINGS" || upperName == u"BACKUPSETTINGS";
    }
    void SetDefaults() override;

private:
    int m_FullExport = 1;
    CString m_OrgID;
    bool m_bReadingBackupElement = false;
    friend class BackupSettings;
};

// The translated name of a compression level, "Ошибка" outside 0..9.
CString GetCompressName(int nLevel);
