#pragma once
// The signed configuration document: the root element names the application and the
// configuration version it is meant for, its signing date and owner, carries the signature
// (XMLSIGN) and holds the languages. The main program derives its configuration from it, names
// the root element and supplies the languages.
//
// The signature covers the document without dictionaries; each language's dictionary is stored
// in a profile value of its own ("Lng.<id>" in "appSharedSettings").

#include "pelmarlib/config/XML2Parser.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxObj.h"
#include "platform/base/datetime/COleDateTime.h"
#include "platform/base/string/CString.h"

class xLanguageBase;

class xCfgBase2 : public _XML2Tag {
public:
    class xXMLSign : public _XML2Tag {
    public:
        bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
        BXMLResult BuildXML(CAccStringT& acc) override;

        CString m_Sign;
    };

    xCfgBase2();
    ~xCfgBase2() override;

    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override;
    bool OnOpenTag(LPCTSTR pszName, _XMLData* pData) override;
    // The XMLSIGN element only; the derived class writes the root element around it.
    BXMLResult BuildXML(CAccStringT& acc) override;
    void BuildXMLAttr(CAccStringT& acc) override;

    // The ids of all languages, in order.
    virtual void GetLanguageIDs(CxArray<int>& ids) = 0;
    virtual xLanguageBase* GetLanguage(int nIndex) = 0;
    // Parses the text and checks the signature (when a key is given), the version and the
    // application. Each failure adds one error entry; the objects stay as the parse filled them.
    virtual BOOL ParseConfig(LPCTSTR pszXML, LPCTSTR pszKey);
    // Called first by StoreConfig; FALSE cancels storing.
    virtual BOOL OnStoreConfig();

    // Reads the file (null: "%AppData%\cached.cfg.xml") and parses it with the signing key.
    BOOL LoadConfig(LPCTSTR pszFile = nullptr);
    // The collected errors, emptying the list.
    CString GetErrorString();
    // The signature the text must carry: empty without a signing key.
    CString GetSign(LPCTSTR pszXML);
    // Stores each language's dictionary as "Lng.<id>" (emptying it), then the signed document
    // without dictionaries as "Configuration"; the result is that of the last write.
    BOOL StoreConfig();
    // The document signed with the deployment's key (unsigned without a key), as it is stored and
    // as a package carries it; empty when the signature's reader rejects the text.
    CString BuildSignedText();

    enum class InstallResult { Installed, NotLoaded, NotStored };
    // Installs a package file: loads it with the deployment's key, copies it to pszCopy when one
    // is given (only once it verified), writes the compiled language files and stores it. With no
    // key at all nothing is copied or stored unless the user agrees to ConfirmUnverified. The
    // reasons a package does not load are in GetErrorString.
    InstallResult InstallPackage(LPCTSTR pszPath, LPCTSTR pszCopy = nullptr);
    xLanguageBase* GetCurrentLanguage();
    // Hands the current language's dictionary to the application.
    void SetDictionary();
    CString GetDesc();
    // Every language's compiled file, in order; FALSE at the first failure.
    BOOL BuildLangCache();
    void Copy(const xCfgBase2& other);

    // The document as the derived class writes it.
    CString BuildText();
    XML2Parser* GetParser();

    // The deployment's signing key: the setting LoadSigningKey reads, else application string 8.
    static CString GetSigningKey();
    // With no signing key nothing can be verified: the question whether to take a configuration
    // all the same; TRUE for Yes. The text the install stored right after such a Yes (pszStored)
    // is not asked about again by the load that follows it.
    static BOOL ConfirmUnverified(LPCTSTR pszStored = nullptr);

    CString m_AppName;
    int m_Version = 0;
    CString m_SCOwner;
    COleDateTime m_SignDate;
    xXMLSign m_XMLSign;

protected:
    CxObj<XML2Parser*> m_pParser;
    int m_nCurrentLanguage = -1;
};
