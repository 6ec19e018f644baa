#include "pelmarlib/app/PelmarApp.h"

#include "pelmarlib/html/CPPToolTip.h"
#include "platform/afx/CView.h"
#include "platform/afx/CWinApp.h"
#include "platform/base/sys/LastError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/pelmarlib/html/ToolTipTestSupport.h"
#include "tests/pelmarlib/app/PelmarAppFixture.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

class PelmarAppErrorsTest : public PelmarAppFixture {
protected:
    void SetUp() override {
        PelmarAppFixture::SetUp();
        m_savedLanguage = platform::GetDefaultMessageLanguage();
        platform::SetDefaultMessageLanguage(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA));
    }
    void TearDown() override {
        platform::SetDefaultMessageLanguage(m_savedLanguage);
        PelmarAppFixture::TearDown();
    }

    LANGID m_savedLanguage = 0;
};

CString Repeat(TCHAR ch, int count) {
    return CString(ch, count);
}

} // namespace

TEST_F(PelmarAppErrorsTest, MessagesAreCollectedOnceInLines) {
    EXPECT_FALSE(App().HasErrors());
    EXPECT_EQ(App().AddErrorMessage(u"Первая", 0), u"Первая");
    EXPECT_EQ(App().AddErrorMessage(u"Вторая", 0), u"Вторая");
    // The same text again is returned but not collected again.
    EXPECT_EQ(App().AddErrorMessage(u"Первая", 0), u"Первая");
    EXPECT_TRUE(App().HasErrors());
    EXPECT_EQ(App().GetErrorMessage(), u"Первая\nВторая");

    // Taking with clear empties the text and the memory of what was seen.
    EXPECT_EQ(App().GetErrorMessage(TRUE), u"Первая\nВторая");
    EXPECT_FALSE(App().HasErrors());
    App().AddErrorMessage(u"Первая", 0);
    EXPECT_EQ(App().GetErrorMessage(), u"Первая");
    App().ClearErrors();
    App().AddErrorMessage(u"Вторая", 0);
    EXPECT_EQ(App().GetErrorMessage(), u"Вторая");
}

TEST_F(PelmarAppErrorsTest, ASystemErrorAddsTheCodeAndItsText) {
    const CString withCode = App().AddErrorMessage(u"Нет доступа к файлу", ERROR_ACCESS_DENIED);
    EXPECT_EQ(withCode, u"Нет доступа к файлу\n\tКод ошибки: <b>5</b>\n\tОтказано в доступе.\r\n");
    // The code line changes the CRC: the bare text is a message of its own.
    App().AddErrorMessage(u"Нет доступа к файлу", 0);
    App().AddErrorMessage(u"Нет доступа к файлу", ERROR_ACCESS_DENIED);
    EXPECT_EQ(App().GetErrorMessage(), withCode + u"\nНет доступа к файлу");

    // The line is translated, and entered in the dictionary when missing.
    CString value;
    ASSERT_TRUE(App().GetDictionary()->Lookup(u"\tКод ошибки: <b>%d</b>\n\t%s", value));
    App().MapString(u"\tКод ошибки: <b>%d</b>\n\t%s", u"\tCode <b>%d</b>: %s");
    EXPECT_EQ(App().AddErrorMessage(u"x", 2), u"x\n\tCode <b>2</b>: Не удается найти указанный файл.\r\n");
    // A code without a system text still gets its line.
    EXPECT_EQ(App().AddErrorMessage(u"y", 0x7654321), u"y\n\tCode <b>124076833</b>: ");
    // A translated format with other specifiers prints them as text instead of reading past the values.
    App().MapString(u"\tКод ошибки: <b>%d</b>\n\t%s", u" %s %d %s");
    EXPECT_EQ(App().AddErrorMessage(u"z", 5), u"z\n %s %d %s");
}

TEST_F(PelmarAppErrorsTest, TheCollectionStopsGrowingPast1024Characters) {
    App().AddErrorMessage(Repeat(u'a', 1000), 0);
    const CString hundred = Repeat(u'b', 100);
    App().AddErrorMessage(hundred, 0);
    EXPECT_EQ(App().GetErrorMessage().GetLength(), 1101);

    // Not appended, yet remembered: adding it again changes nothing, even after room is made...
    EXPECT_EQ(App().AddErrorMessage(u"late", 0), u"late");
    EXPECT_EQ(App().GetErrorMessage().GetLength(), 1101);
    // ...until the collection is cleared.
    App().ClearErrors();
    App().AddErrorMessage(u"late", 0);
    EXPECT_EQ(App().GetErrorMessage(), u"late");

    // Exactly 1024 characters still take one more message.
    App().ClearErrors();
    App().AddErrorMessage(Repeat(u'c', 1024), 0);
    App().AddErrorMessage(u"d", 0);
    App().AddErrorMessage(u"e", 0);
    EXPECT_EQ(App().GetErrorMessage(), Repeat(u'c', 1024) + u"\nd");
}

TEST_F(PelmarAppErrorsTest, ThreadsAddMessagesSafely) {
    constexpr int kThreads = 4;
    constexpr int kMessages = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < kMessages; ++i) {
                CString text;
                text.Format(u"m%d", i);
                // Every thread adds the same texts; a code also reaches the dictionary.
                App().AddErrorMessage(text, i % 5 == 0 ? ERROR_FILE_NOT_FOUND : 0);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    const CString collected = App().GetErrorMessage();
    int lines = 1;
    for (int i = 0; i < collected.GetLength(); ++i)
        lines += collected[i] == u'\n' ? 1 : 0;
    // Each message once; the ten with a code bring three line feeds of their own.
    EXPECT_EQ(lines, kMessages + 10 * 3);
}

TEST_F(PelmarAppErrorsTest, ShowingWithoutWindowsKeepsTheMessages) {
    App().ShowErrorIfHas();
    App().AddErrorMessage(u"Ошибка", 0);
    App().ShowErrorIfHas();
    EXPECT_EQ(App().GetErrorMessage(), u"Ошибка");
}

namespace {

using cowndtest::CCoTestDialog;
using cowndtest::CCoTestForm;

// Balloons: a visible main window, a form with three controls (the middle one focused) and a dialog
// with its OK button, all away from the screen's edges so the tip's corner sits at the point.
class PelmarAppTipsTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        m_app = std::make_unique<CPelmarApp>();
        // The application object is the framework's once it derives from it; until then a stand-in.
        if (AfxGetApp() == nullptr)
            m_winApp = std::make_unique<CWinApp>();
        ASSERT_NE(MakePopup(mainWnd, {200, 200, 700, 560}), nullptr);
        mainWnd.ShowWindow(SW_SHOW);
        AfxGetApp()->m_pMainWnd = &mainWnd;
        form = std::make_unique<CCoTestForm>();
        ASSERT_NE(MakePopup(*form, {100, 100, 400, 300}), nullptr);
        form->ShowWindow(SW_SHOW);
        ASSERT_NE(MakeChild(control, *form, 10, {10, 10, 100, 30}), nullptr);
        ASSERT_NE(MakeChild(focused, *form, 11, {10, 40, 110, 60}), nullptr);
        ASSERT_NE(MakeChild(okLike, *form, IDOK, {150, 150, 250, 170}), nullptr);
        focused.SetFocus();
    }
    void TearDown() override {
        AfxGetApp()->m_pMainWnd = nullptr;
        form->DestroyWindow();
        form.reset();
        mainWnd.DestroyWindow();
        m_app.reset();
        m_winApp.reset();
        AfxTest::TearDown();
        platform::ResetCrtLocale();
    }

    CPelmarApp& App() { return *m_app; }
    static bool ToolTipWindowExists() { return ::FindWindow(u"CPPToolTip", nullptr) != nullptr; }
    CString Shown() {
        tooltiptest::FinishFades();
        return App().GetToolTip()->GetShownText();
    }
    // The balloon opens right of and above its point away from the screen's edges: its anchor's tip
    // is the anchor margin into the bottom edge, above the one-pixel shadow.
    POINT ShownAt() {
        tooltiptest::FinishFades();
        RECT r{};
        CPPToolTip* tip = App().GetToolTip();
        ::GetWindowRect(tip->m_hWnd, &r);
        return POINT{r.left + tip->GetSize(PPTTSZ_MARGIN_ANCHOR), r.bottom - 1};
    }
    static POINT CentreOf(CWnd& w) {
        RECT r{};
        w.GetWindowRect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    std::unique_ptr<CPelmarApp> m_app;
    std::unique_ptr<CWinApp> m_winApp;
    CWnd mainWnd;
    std::unique_ptr<CCoTestForm> form;
    CWnd control;
    CWnd focused;
    CWnd okLike;
};

#define EXPECT_AT(pt, expected)                                                                              \
    do {                                                                                                     \
        const POINT at_ = (pt);                                                                              \
        const POINT want_ = (expected);                                                                      \
        EXPECT_EQ(at_.x, want_.x);                                                                           \
        EXPECT_EQ(at_.y, want_.y);                                                                           \
    } while (0)

TEST_F(PelmarAppTipsTest, TheCollectionIsShownAtTheFormsControlAndCleared) {
    struct Case {
        const char* what;
        CWnd* pControl;
        const char16_t* pszTitle;
        CWnd* pAt; // the window whose centre the balloon points at
        const char16_t* shownTitle;
    };
    const Case cases[] = {
        {"the control passed", &control, nullptr, &control, u"Ошибка"},
        {"the focused window without one", nullptr, nullptr, &focused, u"Ошибка"},
        {"a title of the caller's", &control, u"Сохранение", &control, u"Сохранение"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        focused.SetFocus();
        App().AddErrorMessage(u"Первая", 0);
        App().AddErrorMessage(u"Вторая", 0);
        App().ShowErrorIfHas(form.get(), c.pControl, c.pszTitle);
        CString expected(c.shownTitle);
        expected += u"\nПервая\nВторая";
        EXPECT_EQ(Shown(), PrepareToolTipText(expected, FALSE));
        EXPECT_AT(ShownAt(), CentreOf(*c.pAt));
        EXPECT_FALSE(App().HasErrors());
        App().GetToolTip()->HideTooltip();
    }
}

TEST_F(PelmarAppTipsTest, WithoutAFormTheMainWindowShowsIt) {
    App().AddErrorMessage(u"Сбой", 0);
    App().ShowErrorIfHas();
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Ошибка\nСбой", FALSE));
    EXPECT_AT(ShownAt(), CentreOf(focused));

    // Nothing focused: 5 pixels into the window at its top edge.
    ::SetFocus(nullptr);
    App().AddErrorMessage(u"Ещё", 0);
    App().ShowErrorIfHas();
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Ошибка\nЕщё", FALSE));
    RECT r{};
    mainWnd.GetWindowRect(&r);
    EXPECT_AT(ShownAt(), (POINT{r.left + 5, r.top}));
}

// A form view with its co-window, made as a plain window (no template needed here).
class CCoTestFormView : public CFormView, public CCoWndEx {
public:
    CCoTestFormView() : CFormView(0u) { InitCoWnd(this, kCoWndView); }
};

TEST_F(PelmarAppTipsTest, ADialogOrFormViewPointsAtItsOKButtonElseAtTheFocus) {
    CCoTestDialog dialog;
    auto* view = new CCoTestFormView; // a view deletes itself with its window
    const std::pair<const char*, std::pair<CWnd*, CCoWnd*>> windows[] = {
        {"dialog", {&dialog, &dialog}},
        {"form view", {view, view}},
    };
    for (const auto& [what, pair] : windows) {
        SCOPED_TRACE(what);
        CWnd& wnd = *pair.first;
        ASSERT_NE(MakePopup(wnd, {150, 150, 450, 400}), nullptr);
        wnd.ShowWindow(SW_SHOW);
        CWnd field;
        ASSERT_NE(MakeChild(field, wnd, 20, {10, 10, 100, 30}), nullptr);
        CWnd ok, cancel;
        ASSERT_NE(MakeChild(ok, wnd, IDOK, {150, 200, 250, 220}), nullptr);
        ASSERT_NE(MakeChild(cancel, wnd, IDCANCEL, {260, 200, 290, 220}), nullptr);
        focused.SetFocus();
        App().AddErrorMessage(u"Не сохранено", 0);
        // The control passed gives way to the OK button: the balloon points at it from below and
        // covers no button and no field.
        App().ShowErrorIfHas(pair.second, &field, nullptr);
        tooltiptest::FinishFades();
        RECT tip{}, button{};
        ::GetWindowRect(App().GetToolTip()->m_hWnd, &tip);
        ok.GetWindowRect(&button);
        EXPECT_EQ(tip.top, button.bottom);
        EXPECT_LE(tip.left, CentreOf(ok).x);
        EXPECT_GT(tip.right, CentreOf(ok).x);
        for (CWnd* pControl : {&ok, &cancel, &field}) {
            RECT r{}, both{};
            pControl->GetWindowRect(&r);
            EXPECT_FALSE(::IntersectRect(&both, &tip, &r)) << pControl->GetDlgCtrlID();
        }
        EXPECT_FALSE(App().HasErrors());

        // Without an OK button the focused window, whatever control was passed.
        ok.DestroyWindow();
        focused.SetFocus();
        App().AddErrorMessage(u"Не сохранено", 0);
        App().ShowErrorIfHas(pair.second, &field, nullptr);
        EXPECT_EQ(Shown(), PrepareToolTipText(u"Ошибка\nНе сохранено", FALSE));
        EXPECT_AT(ShownAt(), CentreOf(focused));
        wnd.DestroyWindow();
    }
}

TEST_F(PelmarAppTipsTest, NothingCollectedShowsNothingAndMakesNoToolTip) {
    App().ShowErrorIfHas(form.get(), &control, nullptr);
    App().ShowErrorIfHas();
    EXPECT_FALSE(ToolTipWindowExists());
    MSG msg{};
    msg.message = WM_LBUTTONDOWN;
    EXPECT_FALSE(App().RelayToolTipEvent(&msg));
    EXPECT_FALSE(ToolTipWindowExists());
}

TEST_F(PelmarAppTipsTest, WithNothingToShowItWithTheMessagesStay) {
    App().AddErrorMessage(u"Сбой", 0);
    // A form whose window is not made yet.
    CCoTestForm unmade;
    App().ShowErrorIfHas(&unmade, nullptr, nullptr);
    EXPECT_EQ(App().GetErrorMessage(), u"Сбой");
    EXPECT_FALSE(ToolTipWindowExists());

    // No main window (the login): the idle pass keeps them, a form shows them on a balloon of its
    // own window, which goes with the form.
    AfxGetApp()->m_pMainWnd = nullptr;
    App().ShowErrorIfHas();
    EXPECT_EQ(App().GetErrorMessage(), u"Сбой");
    EXPECT_FALSE(ToolTipWindowExists());
    CCoTestForm login;
    ASSERT_NE(MakePopup(login, {120, 120, 380, 280}), nullptr);
    login.ShowWindow(SW_SHOW);
    App().ShowErrorIfHas(&login, nullptr, nullptr);
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Ошибка\nСбой", FALSE));
    EXPECT_FALSE(App().HasErrors());
    login.DestroyWindow();
    EXPECT_FALSE(ToolTipWindowExists());

    // Once there is a main window, messages kept by the idle pass are shown at a form.
    App().AddErrorMessage(u"Сбой", 0);
    AfxGetApp()->m_pMainWnd = &mainWnd;
    App().ShowErrorIfHas(form.get(), &control, nullptr);
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Ошибка\nСбой", FALSE));
    EXPECT_FALSE(App().HasErrors());
}

TEST_F(PelmarAppTipsTest, ErrorAndInformationTips) {
    App().MapString(u"Ошибка", u"Error");
    App().ShowErrorTip(&control, u"Нет связи");
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Error\nНет связи", FALSE));
    EXPECT_AT(ShownAt(), CentreOf(control));
    CPoint pt(300, 250);
    App().ShowErrorTip(&control, u"Нет связи", &pt, u"Связь");
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Связь\nНет связи", FALSE));
    EXPECT_AT(ShownAt(), (POINT{300, 250}));

    // An information tip has no title; its first line is a title only when it has more.
    App().ShowInfoTip(&okLike, u"Подсказка");
    EXPECT_EQ(Shown(), CString(u"Подсказка"));
    EXPECT_AT(ShownAt(), CentreOf(okLike));
    App().ShowInfoTip(&okLike, u"Заголовок\nтекст");
    EXPECT_EQ(Shown(), PrepareToolTipText(u"Заголовок\nтекст", FALSE));
    // Without a window or a point nothing is shown.
    App().GetToolTip()->HideTooltip();
    App().ShowInfoTip(nullptr, u"x");
    App().ShowErrorTip(nullptr, u"x");
    EXPECT_FALSE(App().GetToolTip()->IsShown());
}

TEST_F(PelmarAppTipsTest, TheToolTipIsMadeOnceAndItsWindowAgainUnderANewMainWindow) {
    CPPToolTip* tip = App().GetToolTip();
    ASSERT_NE(tip->m_hWnd, nullptr);
    EXPECT_EQ(App().GetToolTip(), tip);
    const HWND first = tip->m_hWnd;
    EXPECT_EQ(App().GetToolTip()->m_hWnd, first);

    tip->DestroyWindow();
    CWnd newMain;
    ASSERT_NE(MakePopup(newMain, {30, 30, 600, 500}), nullptr);
    AfxGetApp()->m_pMainWnd = &newMain;
    EXPECT_EQ(App().GetToolTip(), tip);
    EXPECT_TRUE(::IsWindow(tip->m_hWnd));
    EXPECT_EQ(::GetWindow(tip->m_hWnd, GW_OWNER), newMain.m_hWnd);
    AfxGetApp()->m_pMainWnd = &mainWnd;
    tip->DestroyWindow();
    newMain.DestroyWindow();
}

// Whatever a show shows, it shows at most once; what was not shown is still collected.
void ExpectEachShownOnce(const CString& shown, const char16_t* prefix, int nMessages) {
    for (int i = 0; i < nMessages; ++i) {
        CString text;
        text.Format(u"%s%d.", prefix, i);
        const int first = shown.Find(text);
        ASSERT_GE(first, 0) << i;
        EXPECT_EQ(shown.Find(text, first + 1), -1) << i;
    }
}

// The user interface's thread, and the messages another thread adds each time it lets the
// application's lock go.
CPelmarApp* g_pAddingApp = nullptr;
std::thread::id g_showingThread;
int g_nAddedAtRelease = 0;
bool g_bAddingAtRelease = false;

void AddFromAnotherThread() {
    if (std::this_thread::get_id() != g_showingThread || g_bAddingAtRelease)
        return;
    g_bAddingAtRelease = true;
    const int n = g_nAddedAtRelease++;
    std::thread([n] {
        CString text;
        text.Format(u"c%d.", n);
        g_pAddingApp->AddErrorMessage(text, 0);
    }).join();
    g_bAddingAtRelease = false;
}

// The interleaving the threads below meet only now and then, at every show: another thread adds a
// message whenever the showing thread has let the lock go, so a show that takes the text and then
// clears it in two holds loses the message added between them.
TEST_F(PelmarAppTipsTest, AMessageAddedWheneverTheLockIsFreeIsShownOnce) {
    CString shown;
    auto showOnce = [&] {
        App().ShowErrorIfHas(form.get(), &control, nullptr);
        tooltiptest::FinishFades();
        if (App().GetToolTip()->IsShown()) {
            shown += Shown();
            shown += u'|';
            App().GetToolTip()->HideTooltip();
        }
    };
    g_pAddingApp = &App();
    g_showingThread = std::this_thread::get_id();
    g_nAddedAtRelease = 0;
    App().AddErrorMessage(u"c-first.", 0);
    const CPelmarApp::LockFreedHook before = CPelmarApp::SetLockFreedHook(&AddFromAnotherThread);
    for (int i = 0; i < 10; ++i)
        showOnce();
    CPelmarApp::SetLockFreedHook(before);
    showOnce();
    EXPECT_FALSE(App().HasErrors());
    EXPECT_GE(g_nAddedAtRelease, 10);
    ExpectEachShownOnce(shown, u"c", g_nAddedAtRelease);
}

// Threads adding at random moments while the user interface shows; PELMAR_TIP_THREAD_MESSAGES sets
// each thread's messages (scripts/soak-tips runs 2000 many times).
TEST_F(PelmarAppTipsTest, ThreadsAddWhileTheUserInterfaceShows) {
    const char* pszMessages = std::getenv("PELMAR_TIP_THREAD_MESSAGES");
    const int nMessages = std::max(1, pszMessages != nullptr ? std::atoi(pszMessages) : 100);
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (const char16_t* prefix : {u"a", u"b"}) {
        threads.emplace_back([this, prefix, nMessages, &go, &finished] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < nMessages; ++i) {
                // Well under the collection's cap, so every message is taken however the threads run.
                while (App().GetErrorMessage().GetLength() > 500)
                    std::this_thread::yield();
                CString text;
                text.Format(u"%s%d.", prefix, i);
                App().AddErrorMessage(text, 0);
            }
            ++finished;
        });
    }
    CString shown;
    int shows = 0;
    auto showOnce = [&] {
        App().ShowErrorIfHas(form.get(), &control, nullptr);
        tooltiptest::FinishFades();
        if (App().GetToolTip()->IsShown()) {
            ++shows;
            shown += Shown();
            shown += u'|';
            App().GetToolTip()->HideTooltip();
        }
    };
    go = true;
    while (finished < 2)
        showOnce();
    for (std::thread& th : threads)
        th.join();
    showOnce();
    EXPECT_FALSE(App().HasErrors());
    // Every message shown exactly once: none lost between the copy and the clearing.
    for (const char16_t* prefix : {u"a", u"b"})
        ExpectEachShownOnce(shown, prefix, nMessages);
    EXPECT_GE(shows, 1);
}

} // namespace
