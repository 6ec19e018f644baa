#pragma once
// A small configuration of the register's shape (root TESTCFG with LANGUAGE elements), an
// application that answers the strings the configuration checks, and folder macros pointed at a
// temporary folder: %AppData% under appdata/, %ModulePath% at prog/.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/xCfgBase2.h"
#include "pelmarlib/config/xLanguageBase.h"
#include "pelmarlib/core/CAccStringT.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/fs/ShellFolders.h"
#include "tests/support/TempFolder.h"

namespace cfgtest {

class TestLanguage : public xLanguageBase {
public:
    // The start tag is left open so that BuildXMLAttr can add its attributes before the ">". On
    // BXML_STOP the method returns at once without the end tag, so the text gathered so far is
    // incomplete.
    BXMLResult BuildXML(CAccStringT& acc) override {
        acc.Append(u"<LANGUAGE");
        BuildXMLAttr(acc);
        acc.AppendChar(u'>');
        if (xLanguageBase::BuildXML(acc) == BXML_STOP)
            return BXML_STOP;
        acc.Append(u"</LANGUAGE>");
        return BXML_CONTINUE;
    }
};

class TestConfig : public xCfgBase2 {
public:
    _XML2Tag* CreateTagObject(LPCTSTR pszName, _XMLData* pData) override {
        const CString name(pszName);
        // Returning this makes the root's attributes and children land in the configuration
        // itself. Names are compared in upper case exactly; others go to the base class.
        if (name == u"TESTCFG")
            return this;
        if (name == u"LANGUAGE") {
            // The configuration owns the language and gives out a plain pointer. It stays valid as
            // more languages are added, because the vector moves the unique_ptr and not the
            // object.
            m_languages.push_back(std::make_unique<TestLanguage>());
            return m_languages.back().get();
        }
        return xCfgBase2::CreateTagObject(pszName, pData);
    }
    BXMLResult BuildXML(CAccStringT& acc) override {
        acc.Append(u"<TESTCFG");
        BuildXMLAttr(acc);
        acc.AppendChar(u'>');
        if (xCfgBase2::BuildXML(acc) == BXML_STOP)
            return BXML_STOP;
        // Languages follow the base class's content inside the root element, in the order they
        // were added; a stop from one of them ends the whole build.
        for (auto& language : m_languages) {
            if (language->BuildXML(acc) == BXML_STOP)
                return BXML_STOP;
        }
        acc.Append(u"</TESTCFG>");
        return BXML_CONTINUE;
    }
    // The ids come from m_Codepage, which here holds language ids such as 1033. Positions match
    // GetLanguage: ids[i] belongs to GetLanguage(i).
    void GetLanguageIDs(CxArray<int>& ids) override {
        ids.RemoveAll();
        for (auto& language : m_languages)
            ids.Add(language->m_Codepage);
    }
    xLanguageBase* GetLanguage(int nIndex) override {
        return nIndex >= 0 && nIndex < static_cast<int>(m_languages.size()) ? m_languages[nIndex].get()
                                                                            : nullptr;
    }
    // The reference survives later calls, so Fill can keep one language while adding the next. An
    // id already present is not refused and makes a second entry.
    TestLanguage& AddLanguage(int nID, LPCTSTR pszName) {
        m_languages.push_back(std::make_unique<TestLanguage>());
        m_languages.back()->m_Codepage = nID;
        m_languages.back()->m_Name = pszName;
        return *m_languages.back();
    }

    std::vector<std::unique_ptr<TestLanguage>> m_languages;
};

class TestApp : public CPelmarApp {
public:
    // Public so that a test can change them. The defaults agree with what Fill writes: "Tandor2"
    // and version 100.
    CString appName = u"Tandor2";
    CString version = u"100";
    CString GetAppString(UINT nIndex) override {
        switch (nIndex) {
        case 0:
            return u"Pelmar";
        case 2:
            return appName;
        case 6:
            return version;
        default:
            return CString();
        }
    }
    xCfgBase2* OnCreateConfigObject() override { return new TestConfig; }
};

class Folders : public CFolderMacroSource {
public:
    CString appData;
    CString module;
    // Only the application data folder is known; a request for another one gives an empty string.
    CString GetShellFolder(int nFolder) override { return nFolder == CSIDL_APPDATA ? appData : CString(); }
    CString GetAppString(UINT nIndex) override {
        // These two names form the middle of the user path, appdata\Pelmar\Tandor2\Lngs, so they
        // must stay in step with UserLngs.
        return nIndex == 0 ? u"Pelmar" : (nIndex == 2 ? u"Tandor2" : u"");
    }
    CString GetModuleFileName() override { return module; }
    CString GetModuleName() override { return u"tandor2"; }
};

// The application, the folders and the signing key of one test.
class ConfigFixture : public testsupport::TempFolderFixture<> {
protected:
    static constexpr const char* kKey = "k3y-of-the-test-deployment";

    void SetUp() override {
        TempFolderFixture::SetUp();
        ::setenv("TANDOR2_SIGN_KEY", kKey, 1);
        m_app = std::make_unique<TestApp>();
        m_folders.appData = m_dir + u"\\appdata";
        m_folders.module = m_dir + u"\\prog\\tandor2.exe";
        CreatePath(m_folders.appData);
        CreatePath(m_dir + u"\\prog");
        pelmar_detail::SetFolderMacroSource(&m_folders);
    }
    void TearDown() override {
        // The source points to m_folders, so it is detached before the members and the temporary
        // folder go.
        pelmar_detail::SetFolderMacroSource(nullptr);
        ::unsetenv("TANDOR2_SIGN_KEY");
        m_app.reset();
        platform::ResetCrtLocale();
        TempFolderFixture::TearDown();
    }

    // The folders of the compiled files.
    CString UserLngs() const { return m_dir + u"\\appdata\\Pelmar\\Tandor2\\Lngs"; }
    CString ModuleLngs() const { return m_dir + u"\\prog\\Lngs"; }
    // The same folder as UserLngs, written with forward slashes under the native root for direct
    // file access.
    std::string UserLngsNative() const { return m_native + "/appdata/Pelmar/Tandor2/Lngs"; }

    // A configuration with Russian-to-English and Russian-to-Ukrainian dictionaries.
    static void Fill(TestConfig& cfg) {
        cfg.m_AppName = u"Tandor2";
        cfg.m_Version = 100;
        cfg.m_SCOwner = u"Служба";
        cfg.m_SignDate = COleDateTime(2026, 11, 30, 0, 0, 0);
        TestLanguage& en = cfg.AddLanguage(1033, u"English");
        en.m_Desc = u"English texts";
        en.m_Dic.m_CreateDate = u"2026-11-01";
        en.GetDictionary().SetAt(u"Клиент", u"Client");
        en.GetDictionary().SetAt(u"Выход~меню", u"Exit");
        TestLanguage& uk = cfg.AddLanguage(1058, u"Українська");
        uk.m_Dic.m_CreateDate = u"2026-11-02";
        // Ukrainian gets only one of the two sources given to English, so a test can also look up
        // a text that one language lacks.
        uk.GetDictionary().SetAt(u"Клиент", u"Клієнт");
    }

    // Valid only between SetUp and TearDown, while m_app holds an object.
    TestApp& App() { return *m_app; }

    std::unique_ptr<TestApp> m_app;
    Folders m_folders;
};

} // namespace cfgtest
