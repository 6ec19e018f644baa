// What the start-up loads before the program's hooks run: the compiled dictionary of the interface
// language (any language there is when that one has no file) and the icon variables of the object
// store.

#include <filesystem>
#include <memory>
#include <vector>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/CLangCache.h"
#include "pelmarlib/core/CStringVars.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/crt/Locale.h"
#include "platform/base/datetime/COleDateTime.h"
#include "tests/pelmarlib/app/AppFoldersFixture.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr LPCWSTR kProgramInit = u"Инициализация программы";

// The language the hook saw and the icon variables the program's own start-up found.
class CLoadingApp : public CPelmarApp {
public:
    BOOL OnLoadLanguage() override {
        seenText = TranslateString(kProgramInit, nullptr, FALSE);
        return TRUE;
    }
    BOOL OnApplicationInit() override {
        seenIcon = GetVarIcon(9001);
        return TRUE;
    }
    BOOL CreateMainWindow() override { return TRUE; }
    CString GetAppString(UINT nIndex) override { return nIndex == 0 ? CString(u"Pelmar") : CString(); }

    CString seenText;
    UINT seenIcon = 0;
};

class PelmarAppStartupTest : public testsupport::TempFolderFixture<afxtest::AfxTest> {
protected:
    void SetUp() override {
        TempFolderFixture::SetUp();
        folders.root = m_dir;
        pelmar_detail::SetFolderMacroSource(&folders);
    }
    void TearDown() override {
        pelmar_detail::SetFolderMacroSource(nullptr);
        platform::ResetCrtLocale();
        TempFolderFixture::TearDown();
    }
    // A compiled dictionary for the language, translating the start-up's first text.
    static void BuildLanguage(int nLangID, LPCWSTR pszTranslation) {
        CPelmarApp builder;
        CMapStringToString map;
        map.SetAt(kProgramInit, pszTranslation);
        ASSERT_TRUE(CLangCache().BuildCache(&map, nLangID, COleDateTime(2024, 1, 1, 0, 0, 0), FALSE));
    }
    static void Start(CLoadingApp& app, UINT nLangID) {
        app.SetRegistryKey(u"Pelmar");
        app.SetLangID(nLangID);
        app.EnableSpashScreen(FALSE);
        ASSERT_TRUE(app.InitInstance());
    }

    AppFolders folders;
};

TEST_F(PelmarAppStartupTest, TheLanguageHookFindsTheCompiledDictionaryOfTheInterfaceLanguage) {
    struct Case {
        std::vector<int> built; // language files there, each translating to "L<id>"
        UINT chosen;
        const char16_t* seen;
    } const cases[] = {
        {{1033, 1049}, 1049, u"L1049"},
        {{1033}, 1049, u"L1033"}, // no file of the chosen one: any that is there
        {{}, 1049, kProgramInit}, // none at all: the texts stand for themselves
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        std::filesystem::remove_all(m_folder.Native("appdata"));
        for (int id : c.built) {
            CString text;
            text.Format(u"L%d", id);
            BuildLanguage(id, text);
        }
        CLoadingApp app;
        Start(app, c.chosen);
        EXPECT_EQ(app.seenText, c.seen);
    }
}

TEST_F(PelmarAppStartupTest, TheIconVariablesComeFromTheObjectStore) {
    {
        CPelmarApp writer;
        CStringVars vars;
        vars.SetVar(static_cast<LONG>(9001), static_cast<LONG>(5530));
        ASSERT_TRUE(writer.SaveObject(u"iconsmap", &vars));
    }
    CLoadingApp app;
    Start(app, 1049);
    EXPECT_EQ(app.seenIcon, 5530u);

    // Without the object the variables start empty: an id stands for itself.
    std::filesystem::remove_all(m_folder.Native("appdata"));
    CLoadingApp fresh;
    Start(fresh, 1049);
    EXPECT_EQ(fresh.seenIcon, 9001u);
    ASSERT_NE(fresh.GetIconVars(), nullptr);
}

} // namespace
