/*
 * Checks the application object from construction to exit: the global pointer, the messages that
 * core code reports through it, the order of the start-up steps, idle work and shut-down. Many of
 * the start-up tests run a subclass whose hooks write their names into one shared list, and the
 * list is compared with the expected order. Helper objects write into the same list, so it shows
 * how their calls interleave with the hooks. The constructor changes the locale of the whole
 * process, so tests that build their own application reset it afterwards.
 */
#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/CxButton.h"
#include "platform/afx/AfxGdi.h"

#include "pelmarlib/core/CxString.h"
#include "pelmarlib/core/Escaping.h"
#include "platform/base/crt/Locale.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/pelmarlib/app/PelmarAppFixture.h"

TEST(PelmarAppLifetimeTest, TheGlobalPointerLivesWithTheObject) {
    ASSERT_EQ(g_pThisAPP, nullptr);
    {
        CPelmarApp app;
        // The constructor sets the pointer, so core code can reach the application before any
        // start-up has run.
        EXPECT_EQ(g_pThisAPP, &app);
        // The run-time library's locale is the user's default, named by language, country and
        // ANSI code page.
        EXPECT_EQ(std::u16string(_wsetlocale(LC_ALL, nullptr)), u"Russian_Russia.1251");
    }
    EXPECT_EQ(g_pThisAPP, nullptr);
    platform::ResetCrtLocale();
}

TEST(PelmarAppLifetimeTest, CoreFindsTheDictionaryOnlyWhileTheObjectLives) {
    {
        CPelmarApp app;
        app.MapString(u"Имя", u"Name");
        // Backquotes mark the text to translate and are dropped from the result, whether or not
        // the dictionary has an entry.
        EXPECT_EQ(CxString().TranslateHTML(u"<td>`Имя`</td>"), u"<td>Name</td>");
    }
    // Without the application a text stands for itself and nothing is reached.
    EXPECT_EQ(CxString().TranslateHTML(u"<td>`Имя`</td>"), u"<td>Имя</td>");
    // A failed load also clears the previous content, so "old" does not survive.
    EXPECT_EQ(CxString(u"old").LoadHTML(61197), u"");
    platform::ResetCrtLocale();
}

using PelmarAppSeamTest = PelmarAppFixture;

TEST_F(PelmarAppSeamTest, AMissingHtmlResourceGivesOneTranslatedMessage) {
    // The number is put in after translation. The dictionary key keeps the {id} placeholder, so
    // one entry serves every missing resource.
    App().MapString(u"Ресурс HTML с кодом {id} не найден", u"HTML resource {id} not found");
    EXPECT_EQ(CxString(u"old").LoadHTML(61199), u"");
    // TRUE also empties the collected text: the next message read below holds 61198 alone, without
    // this one in front.
    EXPECT_EQ(App().GetErrorMessage(TRUE), u"HTML resource 61199 not found");

    // Untranslated, the message is the program's own text, and the text joins the dictionary.
    App().ClearDictionary();
    EXPECT_EQ(CxString().LoadHTML(61198), u"");
    EXPECT_EQ(App().GetErrorMessage(), u"Ресурс HTML с кодом 61198 не найден");
    CString value;
    EXPECT_TRUE(App().GetDictionary()->Lookup(u"Ресурс HTML с кодом {id} не найден", value));
}

TEST_F(PelmarAppSeamTest, ADamagedItemIsCollectedTranslated) {
    App().MapString(u"Строка данных подлежащая распаковке испорченна...", u"The data string is damaged");
    LPCTSTR pos = u"{ab$1";
    // The part read before the damage is still returned; the damage itself is reported only
    // through the collected message.
    EXPECT_EQ(UnSafeString(pos), u"ab");
    LPCTSTR again = u"{cd$2";
    UnSafeString(again);
    // The same message twice is collected once.
    EXPECT_EQ(App().GetErrorMessage(), u"The data string is damaged");
}

TEST_F(PelmarAppSeamTest, TheExecutableNameHasNoFolderOrExtension) {
    EXPECT_EQ(CString(App().GetExeName()), u"pelmarlib_tests");
    EXPECT_EQ(App().GetAppString(0), u"");
}

// ---- start-up, idle and shut-down

#include "pelmarlib/core/CSelfRegisterObject.h"
#include "pelmarlib/core/CxAppQuery.h"
#include "pelmarlib/core/FolderMacros.h"
#include "platform/base/file/CFile.h"
#include "platform/base/fs/FileApi.h"
#include "platform/base/fs/PathMap.h"
#include "platform/win/test/ModalScript.h"
#include "tests/pelmarlib/app/AppFoldersFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/platform/afx/AfxTestFixture.h"

#include <filesystem>
#include <vector>

namespace {

// One log for the whole program, created on first use. Objects that outlive a test body still
// write to it from their destructors, which is why SetUp clears it before each test.
std::vector<CString>& Steps() {
    static std::vector<CString> steps;
    return steps;
}

// A program's application: its hooks record that they ran.
class CStepApp : public CPelmarApp {
public:
    BOOL OnLoadLanguage() override {
        Steps().push_back(u"language");
        return bLanguage;
    }
    BOOL OnApplicationInit() override {
        Steps().push_back(u"application");
        return TRUE;
    }
    BOOL CreateMainWindow() override {
        Steps().push_back(u"main window");
        return bMainWindow;
    }
    void OnSettingsChanged() override { Steps().push_back(u"settings changed"); }
    CString GetAppString(UINT nIndex) override {
        // Index 0 gives the name that becomes the registry key, and index 3 the version that the
        // start-up remembers. The other indexes are empty.
        return nIndex == 0 ? CString(u"Pelmar") : nIndex == 3 ? sVersion : CString();
    }
    // What the two hooks answer; a test sets one to FALSE to make the start-up stop at that step.
    BOOL bLanguage = TRUE;
    BOOL bMainWindow = TRUE;
    CString sVersion = u"2.0.1";
};

// A static object of a program part: joins the pass after the main window, and records its calls.
class CStepObject : public CSelfRegisterObject {
public:
    void Init(int bFirstPass) override {
        Steps().push_back(bFirstPass ? u"init 1" : u"init 0");
        // Joining only in the first pass keeps the object from joining again when the later pass
        // calls Init with 0.
        if (bFirstPass)
            JoinGroup(srgAccessClasses);
    }
    void PreDestroy() override { Steps().push_back(u"pre-destroy"); }
};

class COwned : public CBaseClass {
public:
    ~COwned() override { Steps().push_back(u"owned deleted"); }
};

// Logs every query verb it sees.
class CVerbLog : public CxAppQuery {
public:
    CVerbLog() { RegisterAppQueryProcessor(tokenAnyEvent, 0); }
    AQR ProcessAppQuery(UINT, LPCWSTR pszVerb, LPCWSTR& pszArguments, AQED*) override {
        // Rebuilds the query as "verb:arguments", so an entry reads just like the text given to
        // AddAppQuery.
        Steps().push_back(CString(pszVerb) + u":" + pszArguments);
        // Answering "not handled" lets the query travel on, so logging does not change its
        // outcome.
        return aqrNotHandled;
    }
};

class PelmarAppStartTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        Steps().clear();
    }
    void TearDown() override {
        AfxTest::TearDown();
        platform::ResetCrtLocale();
    }
    static int Count(const CString& step) {
        int n = 0;
        for (const CString& s : Steps())
            n += s == step ? 1 : 0;
        return n;
    }
};

TEST_F(PelmarAppStartTest, StartUpRunsThePassesAroundTheMainWindow) {
    // No user folder is known here: the start-up makes no "%AppData%" folder where it runs.
    testsupport::TempFolder here;
    ASSERT_TRUE(here.Make());
    // The current folder belongs to the whole process. It is restored before the checks, so a
    // failed check cannot leave later tests in a folder that is about to be deleted.
    const std::u16string was = platform::GetCurrentFolder();
    ASSERT_TRUE(platform::SetCurrentFolder(here.Dir().GetString()));
    CStepApp app;
    CStepObject object;
    CVerbLog verbs;
    EXPECT_TRUE(app.InitInstance());
    platform::SetCurrentFolder(was);
    EXPECT_TRUE(std::filesystem::is_empty(here.Native()));
    // The language hook runs before the first progress text, so that text can already be
    // translated. The object's first pass comes before the application hook, and its second one
    // only after the main window exists.
    const std::vector<CString> expected{u"language",        u"infomessage:Инициализация программы",
                                        u"init 1",          u"application",
                                        u"main window",     u"init 0",
                                        u"settings changed"};
    EXPECT_EQ(Steps(), expected);
    // The start-up fills the table from commands to icons: command 5668 shows icon 5530, which
    // must also exist as a resource, as the load below proves.
    EXPECT_EQ(app.GetCommandIcon(5668), 5530u);
    CxIcon closeTab;
    EXPECT_TRUE(closeTab.LoadFromResource(5530, 16, 16));
    EXPECT_TRUE(app.IsTaskbarInteractionEnabled());
    EXPECT_EQ(app.IsFullEditMode(), 0u);
    // The version is kept under the application's registry key.
    EXPECT_EQ(CString(app.m_pszRegistryKey), u"Pelmar");
    EXPECT_EQ(app.GetProfileString(u"State", u"LastAPPVersion", u""), u"2.0.1");
}

// Whether the drawer paints its menu button, which it can only once its pictures are loaded.
bool DrawsMenuButton(CPelmarApp& app) {
    HDC hdc = ::CreateCompatibleDC(nullptr);
    HDC screen = ::GetDC(nullptr);
    // Made from the screen's context because a new memory context holds a monochrome bitmap, and a
    // bitmap compatible with that would have no colours to compare.
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 20, 20);
    ::ReleaseDC(nullptr, screen);
    // The previous bitmap is kept so that it can be selected back; a bitmap still selected into a
    // context cannot be deleted.
    HGDIOBJ old = ::SelectObject(hdc, reinterpret_cast<HGDIOBJ>(bitmap));
    const RECT all{0, 0, 20, 20};
    HBRUSH green = ::CreateSolidBrush(RGB(0, 255, 0));
    ::FillRect(hdc, &all, green);
    ::DeleteObject(green);
    CDC dc;
    dc.Attach(hdc);
    CRect rc(0, 0, 20, 20);
    // The drawer is fetched by name from the application's pointer table. It is there right after
    // construction, so the helper also works before the start-up.
    static_cast<CDrawer*>(app.GetAppPointer(u"CDrawer"))->DrawMenuButton(&dc, rc, msNowhere);
    // Without this, the wrapper's destructor would delete the context that the code below still
    // reads and then deletes itself.
    dc.Detach();
    // The background was filled with pure green, so any other colour in the middle means the
    // drawer painted something.
    const bool bDrawn = ::GetPixel(hdc, 10, 10) != RGB(0, 255, 0);
    ::SelectObject(hdc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(hdc);
    return bDrawn;
}

TEST_F(PelmarAppStartTest, TheStartUpLoadsTheDrawersPictures) {
    CStepApp app;
    EXPECT_FALSE(DrawsMenuButton(app));
    // Refusing the main window cuts the start-up short, which shows that loading the pictures does
    // not depend on that window.
    app.bMainWindow = FALSE;
    app.InitInstance();
    EXPECT_TRUE(DrawsMenuButton(app));
}

TEST_F(PelmarAppStartTest, ANewVersionShowsTheAboutBoxOnceAfterTenIdlePasses) {
    {
        CStepApp app;
        CVerbLog verbs;
        // The start-up fails here, yet the new version has already been noticed and its query
        // queued.
        app.bMainWindow = FALSE;
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(Count(u"init 0"), 0); // no static object took part
        Steps().clear();
        // Passes 1 to 9 must stay silent; the query is due on the tenth, the OnIdle(9) below.
        for (int i = 0; i < 9; ++i)
            app.OnIdle(i);
        EXPECT_TRUE(Steps().empty());
        app.OnIdle(9);
        EXPECT_EQ(Steps(), std::vector<CString>{u"appsendmessage:273:57664:0"});
    }
    // The same version again: nothing queued.
    CStepApp app;
    CVerbLog verbs;
    Steps().clear();
    app.InitInstance();
    // Twelve passes go beyond the ten that a queued query would wait, so silence means that
    // nothing was queued.
    for (int i = 0; i < 12; ++i)
        app.OnIdle(i);
    EXPECT_EQ(Count(u"appsendmessage:273:57664:0"), 0);
}

TEST_F(PelmarAppStartTest, ARefusedLanguageEndsTheStartUpWithItsMessage) {
    CStepApp app;
    CStepObject object;
    app.bLanguage = FALSE;
    CString shown;
    // Answers the message box from the test and keeps its text; a real box would wait for a user.
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    shown = ctx.text;
                                    return IDOK;
                                });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(shown, u"Startup error 20930");
    // The static object exists but has no "init 1" entry, so a refused language ends the start-up
    // before the first pass.
    EXPECT_EQ(Steps(), std::vector<CString>{u"language"});
}

TEST_F(PelmarAppStartTest, TheFullEditLevelIsTheNumberAtTheStartOfItsFile) {
    struct Case {
        const char* content;
        // Leading blanks are skipped and reading stops at the first character that is not a digit:
        // "  12\r\n" gives 12 and "x3" gives 0. A null content means that no file is written,
        // which also gives 0.
        UINT level;
    } const cases[] = {{"2", 2}, {"  12\r\n", 12}, {"x3", 0}, {"", 0}, {nullptr, 0}};
    // The program's folder of this test alone: other test programs start applications meanwhile.
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.Make());
    std::filesystem::create_directories(folder.Native() + "/module");
    AppFolders folders;
    folders.root = CString(platform::FromNativePath(folder.Native()));
    pelmar_detail::SetFolderMacroSource(&folders);
    struct Restore {
        // Runs on early returns from failed assertions too. It is declared after folders and so
        // destroyed before it, which means the global source never points to a dead object.
        ~Restore() { pelmar_detail::SetFolderMacroSource(nullptr); }
    } restore;
    // Expanded only after the folder source is set; earlier, the name would resolve to the real
    // program folder.
    const CString path = ReplaceFolderNames(u"%ModulePath%\\fulleditlevel.cfg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content != nullptr ? c.content : "(no file)");
        ::DeleteFile(path);
        if (c.content != nullptr) {
            CFile file;
            ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
            // Writes the characters without the terminating zero, so the empty case leaves a file
            // of length 0.
            file.Write(c.content, static_cast<UINT>(std::char_traits<char>::length(c.content)));
            file.Close();
        }
        CStepApp app;
        app.InitInstance();
        EXPECT_EQ(app.IsFullEditMode(), c.level);
    }
}

TEST_F(PelmarAppStartTest, ExitDeletesOwnedPointersBeforeTheLastPass) {
    CStepApp app;
    CStepObject object;
    // TRUE hands ownership to the application, which deletes the object on exit. The object below
    // lives on the stack, so it must be registered with FALSE.
    app.RegisterAppPointer(u"owned", new COwned, TRUE);
    COwned kept;
    app.RegisterAppPointer(u"kept", &kept, FALSE);
    app.RegisterAppPointer(u"plain", static_cast<void*>(&kept));
    app.ExitInstance();
    // Owned pointers go first, so a static object can no longer find them in its PreDestroy.
    EXPECT_EQ(Steps(), (std::vector<CString>{u"owned deleted", u"pre-destroy"}));
    // The entries stay, without the deleted object.
    EXPECT_EQ(app.GetAppPointer(u"owned"), nullptr);
    EXPECT_EQ(app.GetAppPointer(u"kept"), &kept);
    EXPECT_FALSE(app.UnregisterAppPointer(u"missing"));
    EXPECT_TRUE(app.UnregisterAppPointer(u"owned"));
    EXPECT_TRUE(app.UnregisterAppPointer(u"kept"));
    // Still one deletion: unregistering "owned" after the exit does not delete the object again,
    // and unregistering "kept" leaves it alone.
    EXPECT_EQ(Count(u"owned deleted"), 1);
}

TEST_F(PelmarAppStartTest, IdlePassesRunQueuedQueriesAndPostCommands) {
    CStepApp app;
    CWnd main;
    ASSERT_NE(MakePopup(main), nullptr);
    // The posted command goes to this window, so it must have a real handle before PostAppCommand
    // is called.
    app.m_pMainWnd = &main;
    CVerbLog verbs;
    // The number is the idle pass on which the query runs: 1 means the next pass and 3 the third.
    // The queue goes by this count and not by the order of adding, so the query added second runs
    // first.
    app.AddAppQuery(u"later:3", 3);
    app.AddAppQuery(u"next:1", 1);
    app.PostAppCommand(0x10000 | 4711, 9);
    app.OnIdle(0);
    EXPECT_EQ(Steps(), std::vector<CString>{u"next:1"});
    wintest::Logged posted{};
    bool found = false;
    MSG msg{};
    // Only WM_COMMAND is taken out of the queue, so other messages of the new window cannot be
    // mistaken for the posted one.
    while (::PeekMessage(&msg, main.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
        posted = {msg.hwnd, msg.message, msg.wParam, msg.lParam};
        found = true;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(posted.wParam, 4711u); // the low 16 bits of the id
    EXPECT_EQ(posted.lParam, 9);
    app.OnIdle(1);
    app.OnIdle(2);
    EXPECT_EQ(Steps(), (std::vector<CString>{u"next:1", u"later:3"}));
    // main is destroyed before app, so the application must not keep pointing to it.
    app.m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST_F(PelmarAppStartTest, TheSettingsChangedBroadcastCallsTheHookEvenWithoutCoWindows) {
    CStepApp app;
    app.PostToAll(32773, 0, 0);
    app.PostToAll(32774, 0, 0);
    // Two broadcasts but one entry: 32773 calls the application's hook and 32774 does not.
    EXPECT_EQ(Steps(), std::vector<CString>{u"settings changed"});
}

} // namespace

#include "platform/win/sys/SystemParameters.h"
#include "platform/win/sys/SystemTables.h"
#include "platform/win/sys/Version.h"

namespace {

struct OsCase {
    DWORD platform;
    DWORD major;
    DWORD minor;
    // The kind the application should derive from the three numbers above.
    CPelmarApp::EOs kind;
    BOOL animation; // the flags read with every setting switched on
    BOOL cues;
    BOOL flat;
};

// The version numbers count only together with the platform: 4.0 is the older consumer system on
// platform 1 and NT4 on platform 2, and 6.1 is unknown on platform 3. 5.1 and 5.2 share one kind.
const OsCase kOsCases[] = {
    {1, 4, 0, CPelmarApp::osOlderConsumer, FALSE, FALSE, FALSE},
    {1, 4, 10, CPelmarApp::osLaterConsumer, TRUE, FALSE, FALSE},
    {2, 4, 0, CPelmarApp::osNT4, FALSE, FALSE, FALSE},
    {2, 5, 0, CPelmarApp::osWin2000, TRUE, TRUE, FALSE},
    {2, 5, 1, CPelmarApp::osWinXP, TRUE, TRUE, TRUE},
    {2, 5, 2, CPelmarApp::osWinXP, TRUE, TRUE, TRUE},
    {2, 6, 1, CPelmarApp::osVista, FALSE, FALSE, FALSE},
    {3, 6, 1, CPelmarApp::osOther, FALSE, FALSE, FALSE},
};

TEST_F(PelmarAppStartTest, TheSystemKindDecidesWhichMenuSettingsAreRead) {
    for (const OsCase& c : kOsCases) {
        SCOPED_TRACE(testing::Message() << c.platform << " " << c.major << "." << c.minor);
        OSVERSIONINFOEX info{};
        info.dwPlatformId = c.platform;
        info.dwMajorVersion = c.major;
        info.dwMinorVersion = c.minor;
        // Must come before the application is constructed, since the kind is already asked for
        // before InitInstance.
        platform::SetVersionInfo(info);
        // Every setting is switched on, so a flag that stays FALSE means the start-up did not read
        // that setting for this system.
        for (UINT action :
             {SPI_GETMENUANIMATION, SPI_GETKEYBOARDCUES, SPI_GETUIEFFECTS, SPI_GETMENUFADE, SPI_GETFLATMENU})
            platform::SetSystemParameter(action, TRUE);
        CStepApp app;
        EXPECT_EQ(app.GetOs(), c.kind);
        app.InitInstance();
        EXPECT_EQ(app.m_bMenuAnimation, c.animation);
        EXPECT_EQ(app.m_bKeyboardCues, c.cues);
        EXPECT_EQ(app.m_bUIEffects, c.cues);
        EXPECT_EQ(app.m_bMenuFade, c.cues);
        EXPECT_EQ(app.m_bFlatMenu, c.flat);
        // IsWin2K covers XP as well, so it cannot be used to tell the two apart.
        EXPECT_EQ(app.IsWin2K(), c.kind == CPelmarApp::osWin2000 || c.kind == CPelmarApp::osWinXP);
        EXPECT_EQ(app.IsWinVista(), c.kind == CPelmarApp::osVista);
        // The faked version and settings are shared by the whole process, so they are undone after
        // each row.
        platform::ResetVersion();
        platform::ResetSystemTables();
    }
}

TEST_F(PelmarAppStartTest, ControlDescriptionsAndAcceleratorTables) {
    CStepApp app;
    app.AddControlDescription(u"CClientForm", u"Name", u"The client's name");
    EXPECT_EQ(app.GetControlDescription(u"CClientForm", u"Name"), u"The client's name");
    // Class and control name are matched as a pair; a joined "class~name" with an empty second
    // part does not find the entry.
    EXPECT_EQ(app.GetControlDescription(u"CClientForm~Name", u""), u"");
    EXPECT_EQ(app.GetControlDescription(u"CClientForm", u"Age"), u"");
    // A table that cannot be loaded is reported by the result and leaves no empty entry in the
    // list.
    EXPECT_FALSE(app.LoadAcceleratorsW(64999));
    EXPECT_TRUE(app.GetAcceleratorTables().empty());
    // Nothing is a co-window here.
    EXPECT_FALSE(app.ActivateWindow(static_cast<HWND>(nullptr)));
}

} // namespace

#include "platform/afx/AfxGdi.h"

namespace {

TEST_F(PelmarAppStartTest, StartUpMakesTheInformationBarsTurnedFonts) {
    CStepApp app;
    app.InitInstance();
    LOGFONT base{};
    app.GetFont(0)->GetLogFont(&base);
    // Style slots 2 and 3 hold font objects, so the cast also checks their type. Slots 4 and 5
    // carry a plain colour number in place of a pointer and must not be cast this way or
    // dereferenced.
    auto* pBig = dynamic_cast<CFont*>(app.GetAppStyleObject(2));
    auto* pSmall = dynamic_cast<CFont*>(app.GetAppStyleObject(3));
    ASSERT_NE(pBig, nullptr);
    ASSERT_NE(pSmall, nullptr);
    LOGFONT big{};
    LOGFONT small{};
    pBig->GetLogFont(&big);
    pSmall->GetLogFont(&small);
    EXPECT_EQ(CString(big.lfFaceName), u"Arial black");
    // The cast drops the fraction towards zero: a base height of -11 gives -17.6 and so -17. The
    // expected value has to be computed the same way to match.
    EXPECT_EQ(big.lfHeight, static_cast<LONG>(base.lfHeight * 1.6));
    // Escapement is counted in tenths of a degree, so 900 turns the text by 90 degrees to run
    // upwards.
    EXPECT_EQ(big.lfEscapement, 900);
    EXPECT_EQ(big.lfQuality, 5);
    EXPECT_EQ(CString(small.lfFaceName), u"Arial narrow");
    EXPECT_EQ(small.lfHeight, -10);
    EXPECT_EQ(small.lfWidth, 0);
    EXPECT_EQ(small.lfEscapement, 900);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(app.GetAppStyleObject(4)), 0xFFFFFFu);
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(app.GetAppStyleObject(5)), 0xFFFFFFu);
}

} // namespace

#include "tests/pelmarlib/forms/CoWndTestSupport.h"

namespace {

// A top-level window whose co-window takes F5 as its accelerator.
class CKeyedWnd : public cowndtest::CCoTestWnd {
public:
    // Holds the window passed on each call, so a test sees both how often the co-window was asked
    // and for which window.
    std::vector<HWND> asked;
    int CoTranslateAccelerator(HWND hWnd, MSG* pMsg) override {
        asked.push_back(hWnd);
        return pMsg->wParam == VK_F5 ? 1 : 0;
    }
};

TEST_F(PelmarAppStartTest, KeysGoToTheTopLevelCoWindowsAcceleratorsFirst) {
    // Declared first, so it exists before the co-window is made and outlives it.
    CPelmarApp app;
    CKeyedWnd top;
    ASSERT_NE(MakePopup(top), nullptr);
    CWnd child;
    ASSERT_NE(MakeChild(child, top, 10), nullptr);
    // The messages are addressed to the child, as they would be with the focus there; the
    // application has to find the top-level co-window itself.
    auto message = [&](UINT nMsg, WPARAM wParam) {
        MSG msg{};
        msg.hwnd = child.m_hWnd;
        msg.message = nMsg;
        msg.wParam = wParam;
        return msg;
    };
    MSG f5 = message(WM_KEYDOWN, VK_F5);
    MSG f6 = message(WM_KEYDOWN, VK_F6);
    MSG chr = message(WM_CHAR, u'a');
    EXPECT_TRUE(app.PreTranslateMessage(&f5));
    EXPECT_FALSE(app.PreTranslateMessage(&f6));
    EXPECT_FALSE(app.PreTranslateMessage(&chr)); // only key presses are offered
    // Two entries, for F5 and F6: the refused key was offered too, and the character message was
    // not. Both name the top window, not the child that received the key.
    EXPECT_EQ(top.asked, (std::vector<HWND>{top.m_hWnd, top.m_hWnd}));
    child.DestroyWindow();
    top.DestroyWindow();
}

} // namespace
