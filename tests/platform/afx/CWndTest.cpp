// Framework windows: the object is attached before the first message, wrappers stay the same object
// per handle, subclassing chains to the previous procedure, the object lets go after WM_NCDESTROY,
// exceptions stop at the window-procedure boundary, and pre-translation walks up the parents.

#include <string>
#include <vector>

#include "platform/base/except/Exception.h"
#include "platform/win/controls/MessageBox.h"
#include "platform/win/test/ModalScript.h"
#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using afxtest::AfxTest;

// Records each message number before the base class acts on it, so WM_NCDESTROY is in the list
// even though handling it detaches the object.
class CFirstWnd : public CWnd {
public:
    std::vector<UINT> seen;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CWndTest : public AfxTest {};

TEST_F(CWndTest, CreatedObjectSeesTheFirstMessages) {
    CFirstWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, u"x", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    // The size check is fatal because the next lines index the vector, and reading past its end
    // would be undefined.
    ASSERT_GE(w.seen.size(), 3u);
    // An overlapped window gets WM_GETMINMAXINFO even before WM_NCCREATE. Attaching the object
    // only on WM_NCCREATE would lose this message.
    EXPECT_EQ(w.seen[0], WM_GETMINMAXINFO);
    EXPECT_EQ(w.seen[1], WM_NCCREATE);
    // The permanent lookup finds only attached objects, while FromHandle may also answer with a
    // temporary wrapper. Both must give the object itself here.
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    EXPECT_EQ(CWnd::FromHandle(w.m_hWnd), &w);
    w.DestroyWindow();
    EXPECT_EQ(w.m_hWnd, nullptr); // detached after WM_NCDESTROY
    EXPECT_EQ(w.seen.back(), static_cast<UINT>(WM_NCDESTROY));
}

// The owner is a framework-level setting that falls back to the parent when unset. Each change is
// therefore checked twice: through GetOwner, and against the real window tree, which must not
// move.
TEST_F(CWndTest, SetOwnerChangesTheOwnerAndLeavesTheWindowWhereItIs) {
    CWnd top;
    CWnd other;
    CWnd child;
    ASSERT_NE(MakePopup(top), nullptr);
    ASSERT_NE(MakePopup(other), nullptr);
    ASSERT_NE(MakeChild(child, top, 5), nullptr);
    EXPECT_EQ(child.GetOwner(), &top); // unset: the parent
    child.SetOwner(&other);
    EXPECT_EQ(child.GetOwner(), &other);
    EXPECT_EQ(child.GetParent(), &top);
    EXPECT_EQ(::GetParent(child.m_hWnd), top.m_hWnd);
    EXPECT_EQ(top.GetWindow(GW_CHILD), &child);
    child.SetOwner(nullptr);
    EXPECT_EQ(child.GetOwner(), &top);
    // For a top-level window too only the framework's owner changes.
    top.SetOwner(&other);
    EXPECT_EQ(top.GetOwner(), &other);
    // The system's owner is still null, so SetOwner did not touch the window itself.
    EXPECT_EQ(::GetWindow(top.m_hWnd, GW_OWNER), nullptr);
    child.DestroyWindow();
    other.DestroyWindow();
    top.DestroyWindow();
}

// Wrappers are compared by address: as long as a handle lives, looking it up again must give the
// same object, whatever is attached or swept in between.
TEST_F(CWndTest, TemporaryWrappersStayThePerHandle) {
    HWND a = Top(WS_POPUP);
    HWND b = Top(WS_POPUP);
    CWnd* wa = CWnd::FromHandle(a);
    ASSERT_NE(wa, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(a), nullptr);
    EXPECT_NE(CWnd::FromHandle(b), wa);
    CWnd::DeleteTempMap(); // both handles live: nothing goes
    EXPECT_EQ(CWnd::FromHandle(a), wa);
    EXPECT_EQ(wa->m_hWnd, a);
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
    // A permanent object takes precedence over the wrapper; the wrapper stays valid.
    CWnd owner;
    ASSERT_TRUE(owner.Attach(a));
    EXPECT_EQ(CWnd::FromHandle(a), &owner);
    EXPECT_EQ(wa->m_hWnd, a);
    CWnd other;
    EXPECT_FALSE(other.Attach(a)); // one object per window
    // Getting the handle back from owner also shows that the refused Attach just above left the
    // first attachment intact.
    EXPECT_EQ(owner.Detach(), a);
    // With no permanent object left, the lookup falls back to the earlier wrapper and does not
    // make a new one.
    EXPECT_EQ(CWnd::FromHandle(a), wa);
    DestroyWindow(b);
    CWnd::DeleteTempMap(); // b's wrapper goes; a's stays
    EXPECT_EQ(CWnd::FromHandle(a), wa);
}

// Keeps a trace of the hooks and the one mapped message, so a test can check both that they ran
// and in what order.
class CHookWnd : public CWnd {
public:
    std::vector<std::string> calls;
    void PreSubclassWindow() override { calls.push_back("presubclass"); }
    // The handler does not call the base version, which is what would hand the click on to the
    // previous procedure.
    void OnLButtonDown(UINT, CPoint) { calls.push_back("ldown"); }
    void PostNcDestroy() override { calls.push_back("postncdestroy"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHookWnd, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(CWndTest, SubclassingChainsToThePreviousProcedureAndUndoes) {
    HWND parent = Top(WS_POPUP);
    HWND child = Child(parent, 44);
    CHookWnd w;
    CWnd parentWnd;
    // SubclassDlgItem looks the control up by its id under a parent object, so the raw parent
    // handle needs an object first.
    ASSERT_TRUE(parentWnd.Attach(parent));
    ASSERT_TRUE(w.SubclassDlgItem(44, &parentWnd));
    EXPECT_EQ(w.calls, (std::vector<std::string>{"presubclass"}));
    // Clearing the log leaves only the two messages sent below, so creation and subclassing
    // traffic cannot blur the comparison.
    log.clear();
    SendMessage(child, WM_LBUTTONDOWN, 0, 0); // handled by the map: the old procedure never sees it
    SendMessage(child, WM_USER + 1, 0, 0);    // unhandled: reaches the old procedure
    EXPECT_EQ(Seq(child), (std::vector<UINT>{WM_USER + 1}));
    EXPECT_EQ(w.calls.back(), "ldown");
    // Undoing gives back the handle and reinstates the old procedure, so the same click that the
    // map swallowed before now shows up in the log.
    EXPECT_EQ(w.UnsubclassWindow(), child);
    log.clear();
    SendMessage(child, WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(Seq(child), (std::vector<UINT>{WM_LBUTTONDOWN}));
    EXPECT_EQ(CWnd::FromHandlePermanent(child), nullptr);
    parentWnd.Detach();
}

TEST_F(CWndTest, DestructionRestoresTheProcedureThenCallsPostNcDestroy) {
    HWND h = Top(WS_POPUP);
    CHookWnd w;
    ASSERT_TRUE(w.SubclassWindow(h));
    // The window is destroyed through the system call and not through the object, which learns of
    // it only from the messages it receives.
    DestroyWindow(h);
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"presubclass", "postncdestroy"}));
    // The filter drops the other messages of destruction. Exactly one entry means the old
    // procedure got WM_NCDESTROY once, neither skipped nor repeated.
    EXPECT_EQ(Seq(h, {WM_NCDESTROY}), (std::vector<UINT>{WM_NCDESTROY})); // the old procedure had it too
}

// Deletes itself as the last step of its window's life, so it must be created with new and not be
// touched afterwards. The counter is static because it has to be readable once the object is gone.
class CSelfDeleting : public CWnd {
public:
    static inline int s_deleted = 0;
    ~CSelfDeleting() override { ++s_deleted; }
    void PostNcDestroy() override { delete this; }
};

class CRefusingWnd : public CSelfDeleting {
public:
    // Answering -1 to WM_CREATE makes the system abandon the creation and destroy the half-made
    // window.
    int OnCreate(LPCREATESTRUCT) { return -1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRefusingWnd, CSelfDeleting)
ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(CWndTest, HeapWindowsDeleteThemselvesOnceWhateverTheEnd) {
    // The count is shared by all tests that use this class, so it starts from zero here.
    CSelfDeleting::s_deleted = 0;
    auto* ok = new CSelfDeleting;
    ASSERT_TRUE(ok->CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // The handle is copied first because the object no longer exists once DestroyWindow returns.
    HWND h = ok->m_hWnd;
    DestroyWindow(h);
    EXPECT_EQ(CSelfDeleting::s_deleted, 1);
    // WM_CREATE refused: Create fails and the object goes through WM_NCDESTROY once.
    auto* refused = new CRefusingWnd;
    // The object is already deleted when CreateEx returns; only the result and the static count
    // may be read. A count of 3 on the next line would mean a double deletion.
    EXPECT_FALSE(refused->CreateEx(0, nullptr, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(CSelfDeleting::s_deleted, 2);
    // A class that does not exist: no window ever, still cleaned up once.
    auto* noClass = new CSelfDeleting;
    // Without a window there is no WM_NCDESTROY to trigger the cleanup, so the failing CreateEx
    // has to bring it about itself.
    EXPECT_FALSE(noClass->CreateEx(0, u"NoSuchClass", u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(CSelfDeleting::s_deleted, 3);
}

class CThrowingWnd : public CWnd {
public:
    int thrown = 0;
    // The timer id picks the exception: 1 throws the user exception, any other id the file
    // exception. The counter rises before the throw, so it counts entries into the handler.
    void OnTimer(UINT_PTR id) {
        ++thrown;
        if (id == 1) {
            throw new CUserException;
        }
        AfxThrowFileException(CFileException::fileNotFound, -1, u"Z:\\missing.txt");
    }
    // This class's own map has no entry for WM_CREATE, so its windows are created normally. Only
    // CThrowOnCreate, whose map adds the entry, reaches this inherited handler.
    int OnCreate(LPCREATESTRUCT) { throw new CUserException; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class CThrowOnCreate : public CThrowingWnd {
public:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowOnCreate, CThrowingWnd)
ON_WM_CREATE()
END_MESSAGE_MAP()

class CRecordingApp : public CWinApp {
public:
    std::vector<std::string> caught;
    // Notes the exception's class and the message number, then lets the base class decide on the
    // report and the reply, so the standard behaviour stays under test.
    LRESULT ProcessWndProcException(CException* e, const MSG* pMsg) override {
        caught.push_back(std::string(e->GetRuntimeClass()->m_lpszClassName) + " " +
                         std::to_string(pMsg->message));
        return CWinApp::ProcessWndProcException(e, pMsg);
    }
};

TEST_F(CWndTest, ExceptionsStopAtTheWindowProcedure) {
    CRecordingApp app;
    CThrowingWnd w;
    ASSERT_NE(MakePopup(w), nullptr);
    // A user exception is silent; the message answers 0 and the caller goes on.
    EXPECT_EQ(SendMessage(w.m_hWnd, WM_TIMER, 1, 0), 0);
    // WM_TIMER is 0x0113, which is 275 in decimal; WM_CREATE, checked further down, is 1.
    EXPECT_EQ(app.caught, (std::vector<std::string>{"CUserException 275"}));
    EXPECT_EQ(w.thrown, 1);
    // WM_CREATE throwing fails the creation.
    CThrowOnCreate c;
    EXPECT_FALSE(c.CreateEx(0, kClass, u"", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(app.caught.back(), "CUserException 1");
    w.DestroyWindow();
}

TEST_F(CWndTest, OtherExceptionsAreReportedThroughTheThread) {
    CRecordingApp app;
    CThrowingWnd w;
    ASSERT_NE(MakePopup(w), nullptr);
    std::vector<std::string> reports;
    // The hook is a plain function pointer, so the lambda cannot capture the local vector. It
    // reaches it through this static pointer, which needs no capture.
    static std::vector<std::string>* s_reports = nullptr;
    s_reports = &reports;
    platform::test::SetFailureHook([](const char* m) { s_reports->push_back(m); });
    // Id 2 takes the file exception branch, which is not silent like the user exception.
    SendMessage(w.m_hWnd, WM_TIMER, 2, 0);
    // The fixture's hook goes back before the fatal check below, whose early return would
    // otherwise leave the lambda pointing at a dead vector.
    platform::test::SetFailureHook(&Fail);
    EXPECT_EQ(app.caught, (std::vector<std::string>{"CFileException 275"}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("CFileException"), std::string::npos) << reports[0];
    w.DestroyWindow();
}

TEST_F(CWndTest, OtherExceptionsAreShownToTheUserInAMessageBox) {
    CWinApp app(u"Тандор");
    CThrowingWnd w;
    ASSERT_NE(MakePopup(w), nullptr);
    std::u16string text;
    std::u16string caption;
    UINT flags = 0;
    // The answer is queued beforehand because SendMessage does not return until the box is closed.
    // The script copies what the box shows and then presses OK for the user.
    platform::test::ScriptModal(platform::test::kModalMessageBox,
                                [&](platform::test::ModalContext& ctx) -> INT_PTR {
                                    text = ctx.text;
                                    caption = ctx.caption;
                                    flags = ctx.flags;
                                    return IDOK;
                                });
    EXPECT_EQ(SendMessage(w.m_hWnd, WM_TIMER, 2, 0), 0);
    // No script left over proves that a box was really shown.
    EXPECT_EQ(platform::test::PendingModalScripts(), 0);
    EXPECT_NE(text.find(u"missing.txt"), std::u16string::npos);
    EXPECT_EQ(caption, u"Тандор");
    // The mask separates the icon bits from the button bits that share the same flags.
    EXPECT_EQ(flags & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_TRUE(::IsWindow(w.m_hWnd));
    w.DestroyWindow();
}

// Several of these windows share one trace, so the order of names in it is the order in which they
// saw the key. Setting eat makes a window claim the key, which ends the walk there.
class CPreWnd : public CWnd {
public:
    std::vector<std::string>* trace = nullptr;
    std::string name;
    BOOL eat = FALSE;
    BOOL PreTranslateMessage(MSG* pMsg) override {
        // Only key presses are traced; whatever else the message loop picks up passes through
        // without adding entries.
        if (pMsg->message == WM_KEYDOWN) {
            trace->push_back(name);
            return eat;
        }
        return FALSE;
    }
    void OnKeyDown(UINT, UINT, UINT) { trace->push_back(name + " handled"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPreWnd, CWnd)
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

TEST_F(CWndTest, PreTranslationWalksFromTheWindowUpThroughItsParents) {
    CWinApp app;
    std::vector<std::string> trace;
    CPreWnd top;
    CPreWnd mid;
    CPreWnd leaf;
    // The first pair fixes the element type, which the two shorter brace lists after it then take
    // on.
    for (auto [w, n] : {std::pair{&top, "top"}, {&mid, "mid"}, {&leaf, "leaf"}}) {
        w->trace = &trace;
        w->name = n;
    }
    ASSERT_NE(MakePopup(top), nullptr);
    ASSERT_NE(MakeChild(mid, top, 1, CRect(0, 0, 200, 100)), nullptr);
    ASSERT_NE(MakeChild(leaf, mid, 2), nullptr);
    app.m_pMainWnd = &top;
    struct PreCase {
        CPreWnd* eater;
        std::vector<std::string> expected;
    };
    const std::vector<PreCase> cases = {
        {nullptr, {"leaf", "mid", "top", "leaf handled"}},
        {&mid, {"leaf", "mid"}},
        {&leaf, {"leaf"}},
    };
    // With mid eating, leaf records its name and declines, then mid records its name and accepts.
    // The key is never dispatched, so neither "top" nor "leaf handled" appears.
    for (const PreCase& c : cases) {
        trace.clear();
        // The windows are reused from case to case, so the previous eater must be switched off
        // first.
        top.eat = mid.eat = leaf.eat = FALSE;
        if (c.eater != nullptr) {
            c.eater->eat = TRUE;
        }
        // The key is posted because a sent message goes straight to the window procedure and would
        // bypass pre-translation.
        PostMessage(leaf.m_hWnd, WM_KEYDOWN, 'X', 0);
        platform::test::RunUntilIdle();
        EXPECT_EQ(trace, c.expected);
    }
    // Destroying the main window ends the application, so top gives up that role first; otherwise
    // a quit request would be left behind.
    app.m_pMainWnd = nullptr;
    top.DestroyWindow();
}

TEST_F(CWndTest, DestroyingTheMainWindowEndsTheApplication) {
    CWinApp app;
    auto* main = new CSelfDeleting;
    ASSERT_TRUE(main->CreateEx(0, nullptr, u"main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
    app.m_pMainWnd = main;
    main->DestroyWindow();
    // The window object has deleted itself by now, so a pointer left in the application would
    // dangle.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    int code = -1;
    EXPECT_TRUE(platform::test::QuitPending(&code));
    EXPECT_EQ(code, 0);
}

TEST_F(CWndTest, ZOrderPlacesGoThroughSetWindowPos) {
    CWnd w;
    ASSERT_NE(MakePopup(w), nullptr);
    // The topmost and no-topmost objects stand for special places in the z-order, not for real
    // windows. The zero coordinates are ignored because of the no-move and no-size flags.
    w.SetWindowPos(&CWnd::wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_NE(w.GetExStyle() & WS_EX_TOPMOST, 0u);
    w.SetWindowPos(&CWnd::wndNoTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(w.GetExStyle() & WS_EX_TOPMOST, 0u);
    w.DestroyWindow();
}

TEST_F(CWndTest, DialogItemTextAndNumbers) {
    CWnd parent;
    ASSERT_NE(MakePopup(parent), nullptr);
    CWnd item;
    ASSERT_NE(MakeChild(item, parent, 7), nullptr);
    EXPECT_EQ(parent.GetDlgItem(7), &item);
    EXPECT_EQ(parent.GetDlgItem(8), nullptr);
    struct IntCase {
        const char16_t* text;
        BOOL bSigned;
        BOOL ok;
        UINT value;
    };
    const std::vector<IntCase> cases = {
        {u" 42 ", TRUE, TRUE, 42},        {u"-17", TRUE, TRUE, static_cast<UINT>(-17)},
        {u"-17", FALSE, FALSE, 0},        {u"4294967295", FALSE, TRUE, 4294967295u},
        {u"4294967296", FALSE, FALSE, 0}, {u"2147483648", TRUE, FALSE, 0},
        {u"12a", TRUE, FALSE, 0},         {u"", TRUE, FALSE, 0},
    };
    // Surrounding blanks are accepted, trailing letters and empty text are not. The limits follow
    // the sign flag: 4294967295 fits unsigned but 4294967296 does not, and 2147483648 is one above
    // the signed maximum.
    for (const IntCase& c : cases) {
        parent.SetDlgItemText(7, c.text);
        // Starting from -1, which is neither TRUE nor FALSE, shows whether the call sets the flag
        // at all. A failed conversion also yields 0, so only the flag tells it from a real zero.
        BOOL ok = -1;
        EXPECT_EQ(parent.GetDlgItemInt(7, &ok, c.bSigned), c.value) << CString(c.text).ToUtf8();
        EXPECT_EQ(ok, c.ok) << CString(c.text).ToUtf8();
    }
    // The value is passed as unsigned but written as signed by default, so the text is "-5", two
    // characters long, and not 4294967291.
    parent.SetDlgItemInt(7, static_cast<UINT>(-5));
    CString s;
    EXPECT_EQ(parent.GetDlgItemText(7, s), 2);
    EXPECT_EQ(s, u"-5");
    parent.DestroyWindow();
}

} // namespace

namespace {

class CThrowOnNcDestroy : public CWnd {
public:
    int post = 0;
    // Throws without calling the base handler, so detaching cannot depend on that handler having
    // run.
    void OnNcDestroy() { throw new CUserException; }
    void PostNcDestroy() override { ++post; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowOnNcDestroy, CWnd)
ON_WM_NCDESTROY()
END_MESSAGE_MAP()

TEST_F(CWndTest, AThrowingNcDestroyStillDetachesTheObject) {
    CWinApp app;
    CThrowOnNcDestroy w;
    ASSERT_NE(MakePopup(w), nullptr);
    HWND h = w.m_hWnd;
    ::DestroyWindow(h);
    EXPECT_EQ(w.m_hWnd, nullptr);
    // The final hook must run exactly once although the handler before it never finished.
    EXPECT_EQ(w.post, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

} // namespace

namespace {

class CDropWnd : public CWnd {
public:
    std::vector<std::u16string> files;
    // The starting values differ from what the test expects, so a message that never arrives is
    // noticed.
    UINT charset = 0xFFFF;
    UINT layout = 0;
    void OnDropFiles(HDROP hDrop) {
        char16_t name[MAX_PATH];
        // The index 0xFFFFFFFF asks for the number of files instead of a name.
        for (UINT i = 0; i < DragQueryFile(hDrop, 0xFFFFFFFF, nullptr, 0); ++i) {
            DragQueryFile(hDrop, i, name, MAX_PATH);
            files.emplace_back(name);
        }
        // This frees the memory behind the drop handle, so it must come after the last query.
        DragFinish(hDrop);
    }
    void OnInputLangChange(UINT nCharSet, UINT nLocaleId) {
        charset = nCharSet;
        layout = nLocaleId;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDropWnd, CWnd)
ON_WM_DROPFILES()
ON_WM_INPUTLANGCHANGE()
END_MESSAGE_MAP()

} // namespace

TEST_F(CWndTest, DroppedFilesAndLanguageChangesReachTheMap) {
    CWnd top;
    MakePopup(top);
    top.ShowWindow(SW_SHOW);
    CDropWnd w;
    ASSERT_NE(MakeChild(w, top, 5), nullptr);
    const POINT at = platform::test::ClientCenter(w.m_hWnd);
    // A window refuses drops until it has asked for them; the test tries once before asking and
    // once after withdrawing.
    EXPECT_FALSE(platform::test::DropFiles(at, {u"Z:\\a.txt"}));
    w.DragAcceptFiles();
    ASSERT_TRUE(platform::test::DropFiles(at, {u"Z:\\a.txt", u"Z:\\b.txt"}));
    platform::test::RunUntilIdle();
    EXPECT_EQ(w.files, (std::vector<std::u16string>{u"Z:\\a.txt", u"Z:\\b.txt"}));
    w.DragAcceptFiles(FALSE);
    EXPECT_FALSE(platform::test::DropFiles(at, {u"Z:\\a.txt"}));

    w.SetFocus();
    // Activating another layout first makes the second call a real change, whichever layout was
    // active at the start.
    LoadKeyboardLayout(u"00000409", KLF_ACTIVATE);
    LoadKeyboardLayout(u"00000419", KLF_ACTIVATE);
    EXPECT_EQ(w.charset, static_cast<UINT>(RUSSIAN_CHARSET));
    // The second argument carries the whole layout handle and not just a locale: the low word is
    // the language 0x0419, and here the high word repeats it.
    EXPECT_EQ(w.layout, 0x04190419u);
    w.DestroyWindow();
    top.DestroyWindow();
}
