// Message maps: entries cracked into MFC's handler signatures and dispatched to the class that
// declared them, through multiple and virtual bases; derived maps first, base maps as fallback;
// commands, update handlers and notifications routed by OnCmdMsg; reflection to the child first.

#include <string>
#include <vector>

#include "tests/platform/afx/AfxTestFixture.h"

namespace {

using afxtest::AfxTest;

// A private message above WM_USER, outside the range of the system's own messages.
constexpr UINT WM_TESTMSG = WM_USER + 7;
// The number is known only at run time, so the map entry names this variable; the first test fills
// it before it creates its window.
UINT g_registered = 0;

// A shared interface part, held virtually by two mix-ins, as the system's window classes do.
struct Shared {
    virtual ~Shared() = default;
    // CMixWnd holds one copy of this, shared by both mix-ins and reached through the virtual base,
    // so reading it fails if the object pointer is off.
    int sharedTag = 7;
};
struct MixA : virtual Shared {
    virtual ~MixA() = default;
    int a[5] = {1, 2, 3, 4, 5};
};
struct MixB : virtual Shared {
    virtual ~MixB() = default;
    double b = 2.5;
};

// CWnd is not the first base, so a handler called through a wrongly adjusted pointer would see
// another object's fields.
class CMixWnd : public MixA, public CWnd, public MixB {
public:
    // One line per handler call, with the arguments as the handler received them.
    std::vector<std::string> calls;
    // Reads a field from Shared, from MixA and from MixB. With a correct this pointer it returns
    // an empty string; otherwise the prefix makes the recorded line differ from the expected one.
    std::string Tag() const { return sharedTag == 7 && a[4] == 5 && b == 2.5 ? "" : "!bad this "; }

    int OnCreate(LPCREATESTRUCT cs) {
        calls.push_back(Tag() + "create " + CString(cs->lpszName).ToUtf8());
        // The base's result is passed on, because -1 from WM_CREATE would cancel the creation.
        return CWnd::OnCreate(cs);
    }
    void OnSize(UINT type, int cx, int cy) {
        calls.push_back(Tag() + "size " + std::to_string(type) + " " + std::to_string(cx) + "x" +
                        std::to_string(cy));
    }
    void OnMove(int x, int y) {
        calls.push_back(Tag() + "move " + std::to_string(x) + "," + std::to_string(y));
    }
    // The point is unpacked from lParam with signed coordinates, so -3 must not arrive as 65533.
    void OnLButtonDown(UINT flags, CPoint pt) {
        calls.push_back(Tag() + "ldown " + std::to_string(flags) + " " + std::to_string(pt.x) + "," +
                        std::to_string(pt.y));
    }
    // The repeat count is the low word of lParam and the flags are its high word.
    void OnKeyDown(UINT ch, UINT rep, UINT flags) {
        calls.push_back(Tag() + "key " + std::to_string(ch) + " " + std::to_string(rep) + " " +
                        std::to_string(flags));
    }
    void OnTimer(UINT_PTR id) { calls.push_back(Tag() + "timer " + std::to_string(id)); }
    // The low word of wParam holds the keys and the high word the signed wheel distance. The TRUE
    // returned here is the message's result, 1.
    BOOL OnMouseWheel(UINT flags, short delta, CPoint pt) {
        calls.push_back(Tag() + "wheel " + std::to_string(flags) + " " + std::to_string(delta) + " " +
                        std::to_string(pt.x) + "," + std::to_string(pt.y));
        return TRUE;
    }
    void OnActivate(UINT state, CWnd* other, BOOL minimized) {
        calls.push_back(Tag() + "activate " + std::to_string(state) + " " +
                        (other == nullptr ? "null" : "wnd") + " " + std::to_string(minimized));
    }
    void OnSysCommand(UINT id, LPARAM l) {
        calls.push_back(Tag() + "syscommand " + std::to_string(id) + " " + std::to_string(l));
    }
    // The message carries two window handles and no flag: activate is derived by comparing the
    // handle in lParam with this window.
    void OnMDIActivate(BOOL activate, CWnd* on, CWnd* off) {
        calls.push_back(Tag() + "mdiactivate " + std::to_string(activate) + " " +
                        (on == this ? "me" : "other") + " " + (off == nullptr ? "null" : "wnd"));
    }
    void OnCmd100() { calls.push_back(Tag() + "cmd 100"); }
    void OnCmdRange(UINT id) { calls.push_back(Tag() + "range " + std::to_string(id)); }
    // Takes the raw parameters, and its return value goes back to the sender unchanged; 42 and the
    // 43 below tell the two handlers apart.
    LRESULT OnTestMsg(WPARAM w, LPARAM l) {
        calls.push_back(Tag() + "message " + std::to_string(w) + " " + std::to_string(l));
        return 42;
    }
    LRESULT OnRegistered(WPARAM w, LPARAM) {
        calls.push_back(Tag() + "registered " + std::to_string(w));
        return 43;
    }
    DECLARE_MESSAGE_MAP()
};

// Entries not found here are looked up in CWnd's map. Both ends of the command range, 200 and 205,
// belong to it.
BEGIN_MESSAGE_MAP(CMixWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_MOVE()
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_TIMER()
ON_WM_MOUSEWHEEL()
ON_WM_ACTIVATE()
ON_WM_SYSCOMMAND()
ON_WM_MDIACTIVATE()
ON_COMMAND(100, &CMixWnd::OnCmd100)
ON_COMMAND_RANGE(200, 205, &CMixWnd::OnCmdRange)
ON_MESSAGE(WM_TESTMSG, &CMixWnd::OnTestMsg)
ON_REGISTERED_MESSAGE(g_registered, &CMixWnd::OnRegistered)
END_MESSAGE_MAP()

// Overrides one entry, adds one, declines one command so the base's entry runs.
class CDerivedWnd : public CMixWnd {
public:
    // Does not call the base, so one WM_SIZE leaves one line.
    void OnSize(UINT, int cx, int) { calls.push_back(Tag() + "derived size " + std::to_string(cx)); }
    void OnClose() { calls.push_back(Tag() + "close"); }
    // FALSE means not handled, and the search then goes on to the base's map, where 100 has an
    // entry too.
    BOOL OnCmd100Ex(UINT id) {
        calls.push_back(Tag() + "derived cmd " + std::to_string(id) + " declined");
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

// Names CMixWnd as the base map; this link is what makes WM_MOVE and the declined command reach
// the base's handlers.
BEGIN_MESSAGE_MAP(CDerivedWnd, CMixWnd)
ON_WM_SIZE()
ON_WM_CLOSE()
ON_COMMAND_EX(100, &CDerivedWnd::OnCmd100Ex)
END_MESSAGE_MAP()

// A window class derived virtually from CWnd: the thunk must reach it through the virtual base.
class CVirtualWnd : public virtual CWnd, public MixB {
public:
    std::vector<std::string> calls;
    void OnMove(int x, int y) {
        // The field of MixB shows whether the pointer was adjusted properly on the way from CWnd
        // to this class.
        calls.push_back(std::string(b == 2.5 ? "" : "!bad this ") + "vmove " + std::to_string(x) + "," +
                        std::to_string(y));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CVirtualWnd, CWnd)
ON_WM_MOVE()
END_MESSAGE_MAP()

class CCmdTargetTest : public AfxTest {};

// A message to send, the single line it must record and the result the sender must get.
struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::string expected;
    LRESULT result;
};

TEST_F(CCmdTargetTest, EntriesCrackTheirArgumentsThroughMixedBases) {
    // Must come before the cases are built, as they copy the value of g_registered.
    g_registered = RegisterWindowMessage(u"CCmdTargetTest.registered");
    CMixWnd w;
    ASSERT_NE(MakePopup(w), nullptr);
    ASSERT_FALSE(w.calls.empty());
    EXPECT_EQ(w.calls.front(), "create popup"); // attached before WM_CREATE reached it
    // The expected numbers follow from the packed arguments: MK_LBUTTON 1 with MK_SHIFT 4 gives 5,
    // MK_CONTROL is 8, 0x1E is 30 and SC_CLOSE, 0xF060, is 61536. A handled WM_COMMAND gives 1,
    // though its handler returns nothing.
    const std::vector<Case> cases = {
        {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480), "size 2 640x480", 0},
        {WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(-20), 30), "move -20,30", 0},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(static_cast<WORD>(-3), 9), "ldown 5 -3,9", 0},
        {WM_KEYDOWN, 'A', MAKELPARAM(3, 0x1E), "key 65 3 30", 0},
        {WM_TIMER, 77, 0, "timer 77", 0},
        {WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), MAKELPARAM(5, 6), "wheel 8 -120 5,6",
         1},
        {WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), 0, "activate 2 null 1", 0},
        {WM_SYSCOMMAND, SC_CLOSE, 99, "syscommand 61536 99", 0},
        {WM_MDIACTIVATE, 0, 0, "mdiactivate 0 other null", 0},
        {WM_COMMAND, 100, 0, "cmd 100", 1},
        {WM_COMMAND, 203, 0, "range 203", 1},
        {WM_TESTMSG, 11, 12, "message 11 12", 42},
        {g_registered, 13, 0, "registered 13", 43},
    };
    for (const Case& c : cases) {
        w.calls.clear();
        const LRESULT r = SendMessage(w.m_hWnd, c.msg, c.wParam, c.lParam);
        // Exactly one call: none would mean a missed entry, two a message handled twice. Stopping
        // here also keeps the index below in range.
        ASSERT_EQ(w.calls.size(), 1u) << c.expected;
        EXPECT_EQ(w.calls[0], c.expected);
        EXPECT_EQ(r, c.result) << c.expected;
    }
    w.calls.clear();
    // Now lParam names the window itself, so the activate flag turns to 1; in the table both
    // handles were null and it was 0.
    SendMessage(w.m_hWnd, WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(w.m_hWnd));
    EXPECT_EQ(w.calls, (std::vector<std::string>{"mdiactivate 1 me null"}));
    // Outside the ranges nothing runs and the command is not handled.
    w.calls.clear();
    // One past the end of the range 200 to 205.
    SendMessage(w.m_hWnd, WM_COMMAND, 206, 0);
    EXPECT_TRUE(w.calls.empty());
    w.DestroyWindow();
}

TEST_F(CCmdTargetTest, DerivedMapOverridesAndFallsBack) {
    CDerivedWnd w;
    ASSERT_NE(MakePopup(w), nullptr);
    // Drops what was recorded while the window was being created.
    w.calls.clear();
    SendMessage(w.m_hWnd, WM_SIZE, 0, MAKELPARAM(50, 60));
    SendMessage(w.m_hWnd, WM_MOVE, 0, MAKELPARAM(1, 2)); // only the base's map has it
    SendMessage(w.m_hWnd, WM_CLOSE, 0, 0);
    SendMessage(w.m_hWnd, WM_COMMAND, 100, 0); // the derived _EX entry declines
    // The order matters for the last two lines: the derived entry is asked first, and only its
    // refusal lets the base's run.
    EXPECT_EQ(w.calls, (std::vector<std::string>{"derived size 50", "move 1,2", "close",
                                                 "derived cmd 100 declined", "cmd 100"}));
    EXPECT_TRUE(IsWindow(w.m_hWnd)); // WM_CLOSE was handled: the default would have destroyed it
    w.DestroyWindow();
}

// From a virtual base, CWnd, a static_cast down to the derived class is not allowed, so the
// handler call needs another way to find the object. The recorded line shows that it arrived with
// the right this pointer.
TEST_F(CCmdTargetTest, ThunkReachesAClassThroughAVirtualBase) {
    CVirtualWnd w;
    ASSERT_NE(MakePopup(w), nullptr);
    w.calls.clear();
    SendMessage(w.m_hWnd, WM_MOVE, 0, MAKELPARAM(4, 5));
    EXPECT_EQ(w.calls, (std::vector<std::string>{"vmove 4,5"}));
    w.DestroyWindow();
}

// Reflection: the child's _REFLECT entries see its own notifications before its parent does.
std::vector<std::string> g_order;

class CChildCtl : public CWnd {
public:
    // Lets the test choose whether the reflected notification stops at the child or goes on to the
    // parent.
    BOOL declineNotify = FALSE;
    void OnClickedReflect() { g_order.push_back("child command"); }
    BOOL OnNotifyReflect(NMHDR* h, LRESULT* r) {
        g_order.push_back("child notify " + std::to_string(static_cast<int>(h->code)));
        *r = 5;
        // The result is written in either case; the return value alone decides whether the parent
        // is asked.
        return !declineNotify;
    }
    HBRUSH CtlColor(CDC*, UINT type) {
        g_order.push_back("child ctlcolor " + std::to_string(type));
        // A stock brush has a fixed handle that the test can compare, and it needs no deletion.
        return reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    }
    DECLARE_MESSAGE_MAP()
};

// The entries name no control id, since they concern the control's own notifications. There is
// none for EN_CHANGE or for code -5, so those go to the parent.
BEGIN_MESSAGE_MAP(CChildCtl, CWnd)
ON_CONTROL_REFLECT(0, &CChildCtl::OnClickedReflect)
ON_NOTIFY_REFLECT_EX(-2, &CChildCtl::OnNotifyReflect)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CParentWnd : public CWnd {
public:
    void OnClicked() { g_order.push_back("parent command"); }
    void OnChanged() { g_order.push_back("parent change"); }
    // Writes 9 where the child writes 5, so the result shows who answered last.
    void OnNotifyClick(NMHDR* h, LRESULT* r) {
        g_order.push_back("parent notify " + std::to_string(h->idFrom));
        *r = 9;
    }
    void OnNotifyRange(UINT id, NMHDR*, LRESULT*) { g_order.push_back("parent range " + std::to_string(id)); }
    DECLARE_MESSAGE_MAP()
};

// The id 10 is the one the test gives the child. The range entry covers ids 10 to 20 for a single
// code, -5.
BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
ON_BN_CLICKED(10, &CParentWnd::OnClicked)
ON_EN_CHANGE(10, &CParentWnd::OnChanged)
ON_NOTIFY(-2, 10, &CParentWnd::OnNotifyClick)
ON_NOTIFY_RANGE(-5, 10, 20, &CParentWnd::OnNotifyRange)
END_MESSAGE_MAP()

TEST_F(CCmdTargetTest, ReflectedNotificationsReachTheChildFirst) {
    CParentWnd parent;
    ASSERT_NE(MakePopup(parent), nullptr);
    CChildCtl child;
    ASSERT_NE(MakeChild(child, parent, 10), nullptr);
    g_order.clear();

    // BN_CLICKED: the child's reflected entry handles it, the parent's is not called.
    SendMessage(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(10, 0), reinterpret_cast<LPARAM>(child.m_hWnd));
    // EN_CHANGE has no reflected entry: the parent gets it.
    SendMessage(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(10, 0x0300), reinterpret_cast<LPARAM>(child.m_hWnd));
    // The parent also has an entry for the click, so the missing "parent command" shows that the
    // child's plain reflected entry ended the search.
    EXPECT_EQ(g_order, (std::vector<std::string>{"child command", "parent change"}));

    // NM_CLICK: the _EX reflection answers first; declining lets the parent have it too.
    g_order.clear();
    // The code is an unsigned field, so -2 is stored as a large number and has to match the map's
    // -2 all the same.
    NMHDR nm{child.m_hWnd, 10, static_cast<UINT>(-2)};
    LRESULT r = SendMessage(parent.m_hWnd, WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&nm));
    // The value the child wrote reaches the sender, as the parent was not asked.
    EXPECT_EQ(r, 5);
    child.declineNotify = TRUE;
    r = SendMessage(parent.m_hWnd, WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&nm));
    // Both wrote a result this time, and the parent's 9 replaced the child's 5.
    EXPECT_EQ(r, 9);
    EXPECT_EQ(g_order, (std::vector<std::string>{"child notify -2", "child notify -2", "parent notify 10"}));

    // A range entry with a negative code.
    g_order.clear();
    nm.code = static_cast<UINT>(-5);
    SendMessage(parent.m_hWnd, WM_NOTIFY, 10, reinterpret_cast<LPARAM>(&nm));
    EXPECT_EQ(g_order, (std::vector<std::string>{"parent range 10"}));

    // WM_CTLCOLORSTATIC from the child: the parent's default handler reflects it.
    g_order.clear();
    const LRESULT brush =
        SendMessage(parent.m_hWnd, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(child.m_hWnd));
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(GRAY_BRUSH)));
    // The 6 is CTLCOLOR_STATIC, the distance of WM_CTLCOLORSTATIC from the first of the colour
    // messages.
    EXPECT_EQ(g_order, (std::vector<std::string>{"child ctlcolor 6"}));
    // Destroying the parent's window takes the child's with it, while both objects still exist.
    parent.DestroyWindow();
}

// Command routing as frames do it: the active child first, then the window's own map.
class CRoutedChild : public CWnd {
public:
    void OnCmd1() { g_order.push_back("child 1"); }
    // Command 1003 has a working handler as well, so only this refusal keeps it from running.
    void OnUpdate1(CCmdUI* ui) { ui->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRoutedChild, CWnd)
ON_COMMAND(1001, &CRoutedChild::OnCmd1)
ON_UPDATE_COMMAND_UI(1003, &CRoutedChild::OnUpdate1)
ON_COMMAND(1003, &CRoutedChild::OnCmd1)
END_MESSAGE_MAP()

class CRoutingFrame : public CWnd {
public:
    CRoutedChild* active = nullptr;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pInfo) override {
        // All arguments are passed on unchanged, so update queries take the same path as commands.
        // That is how the child's update handler can disable 1003 when the command is sent to the
        // frame.
        if (active != nullptr && active->OnCmdMsg(nID, nCode, pExtra, pInfo)) {
            return TRUE;
        }
        return CWnd::OnCmdMsg(nID, nCode, pExtra, pInfo);
    }
    void OnCmd2() { g_order.push_back("frame 2"); }
    // Shares id 1001 with the child; it would run only if the child were absent or did not handle
    // the command.
    void OnCmd1() { g_order.push_back("frame 1"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRoutingFrame, CWnd)
ON_COMMAND(1001, &CRoutingFrame::OnCmd1)
ON_COMMAND(1002, &CRoutingFrame::OnCmd2)
END_MESSAGE_MAP()

TEST_F(CCmdTargetTest, CommandsRouteToTheChildThenTheFrameElseDefault) {
    CRoutingFrame frame;
    ASSERT_NE(MakePopup(frame), nullptr);
    CRoutedChild child;
    ASSERT_NE(MakeChild(child, frame, 5), nullptr);
    // Set only after both windows exist; until then the frame uses its own map alone.
    frame.active = &child;
    g_order.clear();
    log.clear();
    struct RouteCase {
        UINT id;
        LRESULT result;
        std::vector<std::string> order;
        // Whether the message should turn up in the fixture's log for the frame, which is how the
        // test sees that the default procedure got it.
        bool reachesDefault;
    };
    const std::vector<RouteCase> cases = {
        {1001, 1, {"child 1"}, false}, // the child's map wins
        {1002, 1, {"frame 2"}, false}, // only the frame has it
        {1004, 0, {}, true},           // nobody: the window procedure's default
        {1003, 1, {}, false},          // disabled by its update handler: dropped, not run
    };
    for (const RouteCase& c : cases) {
        g_order.clear();
        log.clear();
        // A zero lParam makes it a menu command, not a control's notification, so nothing is
        // reflected.
        const LRESULT r = SendMessage(frame.m_hWnd, WM_COMMAND, c.id, 0);
        // The disabled 1003 also gives 1: it counts as handled although no handler ran. Only 1004
        // gives 0.
        EXPECT_EQ(r, c.result) << c.id;
        EXPECT_EQ(g_order, c.order) << c.id;
        EXPECT_EQ(!Find(WM_COMMAND, frame.m_hWnd).empty(), c.reachesDefault) << c.id;
    }
    frame.DestroyWindow();
}

class CUpdatedWnd : public CWnd {
public:
    void OnUpdateCheck(CCmdUI* ui) {
        ui->Enable(TRUE);
        ui->SetText(u"updated");
    }
    // Empty on purpose of the test: its presence in the map is enough for control 32 to be
    // enabled.
    void OnCmd() {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdatedWnd, CWnd)
ON_UPDATE_COMMAND_UI_RANGE(30, 31, &CUpdatedWnd::OnUpdateCheck)
ON_COMMAND(32, &CUpdatedWnd::OnCmd)
END_MESSAGE_MAP()

TEST_F(CCmdTargetTest, CmdUIOverControlsEnablesAndDisablesByHandlers) {
    CUpdatedWnd owner;
    ASSERT_NE(MakePopup(owner), nullptr);
    struct UiCase {
        UINT id;
        BOOL startEnabled;
        BOOL handled;
        BOOL enabledAfter;
        // MakeChild creates the control with the text "child", so that value means the text was
        // left alone.
        const char16_t* textAfter;
    };
    const std::vector<UiCase> cases = {
        {30, FALSE, TRUE, TRUE, u"updated"}, // its update handler enables it and sets the text
        {31, FALSE, TRUE, TRUE, u"updated"}, // the range entry
        {32, FALSE, FALSE, TRUE, u"child"},  // no update handler, but a command handler: enabled
        {33, TRUE, FALSE, FALSE, u"child"},  // nobody handles it: disabled
    };
    for (const UiCase& c : cases) {
        CWnd ctl;
        ASSERT_NE(MakeChild(ctl, owner, c.id), nullptr);
        // The cases start in the state opposite to the expected one, so an update that did nothing
        // would be noticed.
        ctl.EnableWindow(c.startEnabled);
        CCmdUI ui;
        ui.m_nID = c.id;
        // Points the update at this control, so Enable and SetText in the handler act on it.
        ui.m_pOther = &ctl;
        // TRUE asks for the control to be disabled when nothing handles its id. The return value
        // reports update handlers only: control 32 gives FALSE and is enabled all the same.
        EXPECT_EQ(ui.DoUpdate(&owner, TRUE), c.handled) << c.id;
        EXPECT_EQ(ctl.IsWindowEnabled(), c.enabledAfter) << c.id;
        CString text;
        ctl.GetWindowText(text);
        EXPECT_EQ(text, c.textAfter) << c.id;
        // The window goes before its object leaves scope at the end of the round.
        ctl.DestroyWindow();
    }
    owner.DestroyWindow();
}

} // namespace
