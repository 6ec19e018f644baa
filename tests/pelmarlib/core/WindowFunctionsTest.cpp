// Rectangle fitting, rotated text, class registration, the clipboard test, the flag word, searches up
// the windows and co-windows, notifications with their headers and the windows inside a frame.

#include "pelmarlib/core/WindowFunctions.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>
#include <future>
#include <thread>

#include "pelmarlib/core/CAccessManager.h"
#include "platform/base/except/Exception.h"
#include "platform/base/res/ResourceRegistry.h"
#include "pelmarlib/app/PelmarApp.h"
#include "platform/afx/CView.h"
#include "platform/base/crt/Locale.h"
#include "tests/pelmarlib/app/MDIFrameFixture.h"
#include "tests/pelmarlib/forms/CoWndTestSupport.h"
#include "tests/platform/afx/AfxTestFixture.h"
#include "tests/platform/win/test/WinTestFixture.h"
#include "tests/support/TestPaths.h"

namespace {

// Compares field by field, since RECT is a plain struct without an equality operator that
// EXPECT_EQ could use.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PutRectToRectTest, FitsMovesAndCuts) {
    struct Case {
        RECT rect;
        RECT bounds;
        // With 0 the rectangle keeps its size even if it then sticks out at the right or the
        // bottom; with 1 those edges are cut at the bounds.
        int shrink;
        RECT expected;
    };
    const RECT screen{0, 0, 1024, 768};
    // The first case overshoots by 26 to the right and by 32 downwards, so it moves to 950 - 26 =
    // 924 and 700 - 32 = 668 with its size kept. The case from -200 to 900 is 1100 high, more than
    // the 768 there are: it moves to top 0 and ends at 1100, or at 768 when shrinking. The last
    // case has bounds that do not start at zero, so a fit that took the left edge for 0 would move
    // it.
    const Case cases[] = {
        {{950, 700, 1050, 800}, screen, 0, {924, 668, 1024, 768}}, // past the bottom right corner
        {{0, 0, 2000, 100}, screen, 0, {0, 0, 2000, 100}},         // too wide: kept at the left
        {{0, 0, 2000, 100}, screen, 1, {0, 0, 1024, 100}},         // too wide: cut
        {{-50, -20, 50, 80}, screen, 0, {0, 0, 100, 100}},         // before the top left corner
        {{100, -200, 200, 900}, screen, 0, {100, 0, 200, 1100}},   // too high, reaching both edges
        {{100, -200, 200, 900}, screen, 1, {100, 0, 200, 768}},
        {{100, -1200, 200, -100}, screen, 1, {100, 0, 200, 768}}, // too high, above the bounds
        {{10, 10, 20, 20}, screen, 1, {10, 10, 20, 20}},          // inside: unchanged
        {{1500, 100, 1600, 200}, {1024, 0, 2048, 768}, 0, {1500, 100, 1600, 200}},
    };
    for (const Case& c : cases) {
        const RECT got = PutRectToRect(c.rect, c.bounds, c.shrink);
        EXPECT_TRUE(SameRect(got, c.expected))
            << c.rect.left << "," << c.rect.top << " shrink " << c.shrink << " -> " << got.left << ","
            << got.top << "," << got.right << "," << got.bottom;
    }
}

// The arguments come as both x values and then both y values, not as two points: 5, 1, 9, 3 gives
// left 1, top 3, right 5, bottom 9. Each pair is sorted on its own.
TEST(MakeRectTest, OrdersTheCorners) {
    struct Case {
        int x1, x2, y1, y2;
        RECT expected;
    };
    const Case cases[] = {
        {5, 1, 9, 3, {1, 3, 5, 9}}, {1, 5, 3, 9, {1, 3, 5, 9}}, {-2, -7, 0, 0, {-7, 0, -2, 0}}};
    for (const Case& c : cases) {
        RECT r{};
        MakeRect(c.x1, c.x2, c.y1, c.y2, r);
        EXPECT_TRUE(SameRect(r, c.expected)) << c.x1 << " " << c.x2;
    }
}

// The flags are state shared through free functions, so the test resets them before its first
// check as well as at the end.
TEST(CompatibilityFlagsTest, SetBitsAreSeenUntilReset) {
    ResetCompatibilityFlags();
    EXPECT_FALSE(IS_FIX_MEKT41(0xFFFFFFFF));
    FIX_MEKT41_PROBLEMS(2);
    // One common bit is enough: 2 is set, 8 is not, and the question for both together is still
    // answered with yes.
    EXPECT_TRUE(IS_FIX_MEKT41(2 | 8));
    EXPECT_FALSE(IS_FIX_MEKT41(1));
    ResetCompatibilityFlags();
    EXPECT_FALSE(IS_FIX_MEKT41(2));
}

TEST(IsAllowedTest, AsksTheAccessManager) {
    CAccessManager* am = GetAccessManager();
    am->RegisterObject(424242, u"test");
    am->RegisterRight(424242, 1);
    // Must come before the checks: while everything is allowed, the missing right 2 would be
    // granted and the refusal below could not be seen.
    am->DisableAllowAll();
    EXPECT_TRUE(IsAllowed(424242, 1));
    EXPECT_FALSE(IsAllowed(424242, 2));
    am->ClearRights();
    // The rights were cleared just before, so the yes for right 2 can come from the allow-all
    // switch alone. The manager is also left in this permissive state for whatever runs next.
    am->SetAllowAll(TRUE);
    EXPECT_TRUE(IsAllowed(424242, 2));
}

class WindowFunctionsTest : public wintest::WinTest {
protected:
    // The monitors are set through free platform functions and would outlive the fixture, so a
    // later test would find two of them without this reset.
    void TearDown() override {
        platform::ResetMonitors();
        WinTest::TearDown();
    }

    // The bounding box of the pixels text drew in a white picture.
    static RECT Inked(HDC dc, int w, int h) {
        // The box starts inside out, with left and top at the far edge and right and bottom at 0,
        // so that the first inked pixel fixes all four sides. A pixel at 37, 50 alone gives 37,
        // 50, 38, 51, as right and bottom lie one past the ink. A blank picture leaves right at 0
        // and left at w, which the caller reads as nothing drawn.
        RECT box{w, h, 0, 0};
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
            }
        }
        return box;
    }
};

TEST_F(WindowFunctionsTest, NearestMonitorWorkArea) {
    // Each monitor is given as its full area followed by its work area. The two differ, at the
    // bottom for the first and at the top for the second, so an answer with the full area would
    // not pass.
    const platform::MonitorSpec two[] = {{{0, 0, 1024, 768}, {0, 0, 1024, 740}},
                                         {{1024, 0, 2048, 768}, {1024, 30, 2048, 768}}};
    platform::SetMonitors(two, 2);
    EXPECT_TRUE(SameRect(GetNearestMonitorRect({1500, 100, 1600, 200}), {1024, 30, 2048, 768}));
    // This rectangle lies on neither monitor; the first is the nearer one, and its work area is
    // the answer.
    EXPECT_TRUE(SameRect(GetNearestMonitorRect({-500, 100, -400, 200}), {0, 0, 1024, 740}));
}

TEST_F(WindowFunctionsTest, RotatedTextRunsAsTheEscapementSays) {
    struct Case {
        int escapement;
        bool draws;
        bool tall; // the ink is higher than wide
    };
    // Escapements are in tenths of a degree, so 900 and -900 are quarter turns and make the ink
    // taller than wide. At 450, a slanted line of 45 degrees, nothing is expected to be drawn, and
    // the shape checks are skipped.
    const Case cases[] = {{0, true, false}, {900, true, true}, {-900, true, true}, {450, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapement);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateCompatibleBitmap(dc, 200, 200);
        // The bitmap has to be selected before anything is painted, because a new memory DC holds
        // just a one by one pixel bitmap.
        HBITMAP oldBmp = SelectObject(dc, bmp);
        RECT all{0, 0, 200, 200};
        // White is the background Inked compares with, so the whole picture must be filled before
        // the text is drawn.
        FillRect(dc, &all, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HFONT font = CreateFont(-14, 0, c.escapement, c.escapement, 400, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
        HFONT oldFont = SelectObject(dc, font);
        RECT r{20, 20, 180, 180};
        DrawTextRect(dc, r, u"Ведомость", -1, 0);
        const RECT ink = Inked(dc, 200, 200);
        EXPECT_EQ(ink.right > ink.left, c.draws);
        if (c.draws) {
            EXPECT_EQ(ink.bottom - ink.top > ink.right - ink.left, c.tall);
            EXPECT_GE(ink.left, 20);
            EXPECT_GE(ink.top, 20);
            EXPECT_LE(ink.bottom, 180);
        }
        // GDI objects must not be deleted while a DC has them selected, so the old font and bitmap
        // go back in before each deletion.
        SelectObject(dc, oldFont);
        DeleteObject(font);
        SelectObject(dc, oldBmp);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
}

TEST_F(WindowFunctionsTest, ClassRegisteredOnceAndComparedIgnoringCase) {
    EXPECT_EQ(std::u16string(PelmarRegisterWndClass(u"PelmarTestClass", CS_DBLCLKS)), u"PelmarTestClass");
    // The style differs from the first call on purpose: the name comes back as before, and the
    // style read below shows which of the two registrations holds.
    EXPECT_EQ(std::u16string(PelmarRegisterWndClass(u"PelmarTestClass", 0)), u"PelmarTestClass");
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(AfxGetInstanceHandle(), u"PelmarTestClass", &wc));
    EXPECT_EQ(wc.style, CS_DBLCLKS); // the second call registered nothing
    // The comparison takes a window handle and not a name, so a real window of the class is
    // needed.
    HWND h = CreateWindowEx(0, u"PelmarTestClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(PelmarAfxCompareClassName(h, u"pelmartestclass"));
    // One letter short: the whole name has to match, not just its beginning.
    EXPECT_FALSE(PelmarAfxCompareClassName(h, u"PelmarTestClas"));
    DestroyWindow(h);
    // A class the system refuses throws the resource exception.
    bool thrown = false;
    try {
        PelmarRegisterWndClass(u"", 0);
    } catch (CResourceException* e) {
        thrown = true;
        // MFC exceptions are thrown as pointers, and the handler that does not pass one on has to
        // release it with Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST_F(WindowFunctionsTest, ChildChain) {
    HWND top = Top();
    HWND mid = Child(top, 1);
    HWND leaf = Child(mid, 2);
    HWND other = Top();
    // The leaf is a grandchild here, so the search has to climb more than one level. A window also
    // counts as its own descendant, while the reverse direction, an unrelated top window and a
    // null parent are all answered with no.
    EXPECT_TRUE(IsChildEx(top, leaf));
    EXPECT_TRUE(IsChildEx(leaf, leaf));
    EXPECT_FALSE(IsChildEx(leaf, top));
    EXPECT_FALSE(IsChildEx(other, leaf));
    EXPECT_FALSE(IsChildEx(nullptr, leaf));
}

TEST_F(WindowFunctionsTest, ClipboardEmptyUnlessItHoldsText) {
    HWND h = Top();
    // A null text leaves the clipboard without any format, while an empty string stores a text of
    // length zero. The test needs both, as each must count as empty for its own reason.
    auto put = [&](const char16_t* text) {
        ASSERT_TRUE(OpenClipboard(h));
        EmptyClipboard();
        if (text != nullptr) {
            // The terminator is counted in, so u"" still takes two bytes and the block is never of
            // size zero.
            const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
            HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
            std::memcpy(GlobalLock(mem), text, bytes);
            GlobalUnlock(mem);
            // From here on the system owns the memory block, so it is not freed in this function.
            SetClipboardData(CF_UNICODETEXT, mem);
        }
        CloseClipboard();
    };
    put(nullptr);
    EXPECT_TRUE(IsClipboardEmpty(h));
    put(u"");
    EXPECT_TRUE(IsClipboardEmpty(h));
    put(u"Иванов");
    EXPECT_FALSE(IsClipboardEmpty(h));
    // Another thread holding the clipboard open: it cannot be read.
    std::promise<bool> opened;
    // Two promises keep the threads in step: the first tells the test that the holder has the
    // clipboard, the second tells the holder that the test has finished asking.
    std::promise<void> done;
    std::thread holder([&] {
        opened.set_value(OpenClipboard(nullptr) != FALSE);
        done.get_future().wait();
        CloseClipboard();
    });
    ASSERT_TRUE(opened.get_future().get());
    // The text put before is still there, so the yes comes from the failed opening and not from
    // missing data.
    EXPECT_TRUE(IsClipboardEmpty(h));
    done.set_value();
    // Joining first makes sure that CloseClipboard has run in the holder; otherwise the last check
    // could still find the clipboard taken and report it as empty.
    holder.join();
    EXPECT_FALSE(IsClipboardEmpty(h));
}

TEST(CreateImageFromResourceTest, DecodesEachTypeAndRefusesWhatDoesNot) {
    HINSTANCE module =
        platform::RegisterResourceModule(u"pelmarlib_tests_images", platform::ResourceModuleKind::Library);
    // Holds the file contents until the end of the test. When the outer vector grows it moves the
    // inner ones, whose buffers stay where they are, so the pointers handed over by earlier calls
    // remain valid.
    std::vector<std::vector<char>> keep;
    auto add = [&](UINT id, const char* file) {
        std::ifstream in(std::filesystem::path(testsupport::SourceDir()) / "pelmarlib/core/data" / file,
                         std::ios::binary);
        keep.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(keep.back().empty()) << file;
        platform::RegisterResourceCopy(module, RT_PELMAR_IMAGE, MAKEINTRESOURCE(id), keep.back().data(),
                                       static_cast<DWORD>(keep.back().size()), true);
    };
    add(9101, "pic.png");
    add(9102, "pic.gif");
    add(9103, "pic.bmp");
    static const char junk[] = "not a picture";
    platform::RegisterResourceCopy(module, RT_PELMAR_IMAGE, u"JUNK", junk, sizeof junk, true);

    struct Case {
        UINT id;
        imageTypes type;
        HINSTANCE module;
        bool decodes;
    };
    // A null module still finds the pictures in the registered library module. The unknown format
    // leaves it to the decoder to recognise the data, while a wrong one, the bitmap read as PNG,
    // gives no picture, and neither does 9199, an id that was not added.
    const Case cases[] = {
        {9101, CXIMAGE_FORMAT_PNG, nullptr, true},  {9102, CXIMAGE_FORMAT_GIF, nullptr, true},
        {9103, CXIMAGE_FORMAT_BMP, module, true},   {9101, CXIMAGE_FORMAT_UNKNOWN, nullptr, true},
        {9103, CXIMAGE_FORMAT_PNG, nullptr, false}, {9199, CXIMAGE_FORMAT_PNG, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " as " << c.type);
        // The caller owns the returned picture, so it goes straight into a unique_ptr; null for a
        // failed decode is fine there.
        std::unique_ptr<CxImageA> image(CreateImageFromResource(c.id, c.type, c.module));
        ASSERT_EQ(image != nullptr, c.decodes);
        if (image) {
            EXPECT_EQ(image->GetWidth(), 4u);
            EXPECT_EQ(image->GetHeight(), 2u);
            // Two opposite corners of the 4 by 2 picture have different colours, so swapped red
            // and blue channels or a picture turned upside down and back to front would show.
            EXPECT_EQ(image->GetPixelColor(0, 0), RGB(0, 0, 255));
            EXPECT_EQ(image->GetPixelColor(3, 1), RGB(255, 0, 0));
        }
    }
    // The resource exists and can be found by its name, so the null result comes from the
    // decoding.
    EXPECT_EQ(CreateImageFromResource(u"JUNK", CXIMAGE_FORMAT_UNKNOWN), nullptr);
    // Withdraws the pictures while their buffers in keep are still alive, and stops later searches
    // with a null module from finding them.
    platform::UnregisterResourceModule(module);
}

TEST(ComputerNameTest, AtMostFifteenCharacters) {
    const CString name = GetComputerNameW();
    // Fifteen is the limit Windows sets for a NetBIOS computer name.
    EXPECT_LE(name.GetLength(), 15);
    EXPECT_FALSE(name.IsEmpty());
}

class WindowTreeTest : public afxtest::AfxTest {
protected:
    void TearDown() override {
        AfxTest::TearDown();
        // The CRT locale belongs to the whole process, so it is put back for the tests that
        // follow.
        platform::ResetCrtLocale();
    }
    // As a member it is built before SetUp runs and destroyed after TearDown, so the windows of a
    // test live and die while the application object exists.
    CPelmarApp app;
};

TEST_F(WindowTreeTest, TheCoWindowWalkCrossesFromAnInPlaceEditorToItsOwner) {
    cowndtest::CCoTestDialog dlg;
    ASSERT_TRUE(dlg.CreateEx(0, kClass, u"dlg", WS_POPUP, CRect(100, 100, 400, 300), nullptr, 0));
    cowndtest::CCoTestWnd cell;
    ASSERT_NE(MakeChild(cell, dlg, 10), nullptr);
    // The editor floats as a pop-up of its own; only its co-parent knows where it belongs.
    cowndtest::CCoTestWnd editor;
    ASSERT_NE(MakePopup(editor, {150, 150, 250, 170}), nullptr);
    CWnd inner; // a plain window inside the editor
    ASSERT_NE(MakeChild(inner, editor, 11), nullptr);
    // The chain is now inner, editor, cell, dialog: the first step follows the window parent, the
    // step from editor to cell needs the co-parent.
    cell.SetCoParent(&dlg);
    editor.SetCoParent(&cell);

    // Without co-parents the search ends at the pop-up, which has no dialog above it.
    EXPECT_EQ(GetParentWindow(&inner, RUNTIME_CLASS(CDialog)), nullptr);
    EXPECT_EQ(GetParentWindowUsingCoWnd(&inner, RUNTIME_CLASS(CDialog)), &dlg);
    EXPECT_EQ(GetParentWindowUsingCoWnd(&editor, RUNTIME_CLASS(CDialog)), &dlg);
    EXPECT_EQ(GetParentWindow(&cell, RUNTIME_CLASS(CDialog)), &dlg);
    EXPECT_EQ(GetParentWindow(&dlg, RUNTIME_CLASS(CDialog)), &dlg); // the window itself counts
    // The nearest fitting window wins, here the cell itself and not the dialog above it.
    EXPECT_EQ(GetParentWindow(&cell, RUNTIME_CLASS(CWnd)), &cell);
    EXPECT_EQ(GetParentWindowUsingCoWnd(&inner, RUNTIME_CLASS(CView)), nullptr);
    EXPECT_EQ(GetParentWindowUsingCoWnd(nullptr, RUNTIME_CLASS(CDialog)), nullptr);
    // A co-parent that points back down does not make the walk go round.
    dlg.SetCoParent(&editor);
    // No window here is a CView, so the search has to pass dialog, editor and cell and come back
    // to the dialog before it gives up. A search for a dialog would stop at dlg and never meet the
    // loop.
    EXPECT_EQ(GetParentWindowUsingCoWnd(&inner, RUNTIME_CLASS(CView)), nullptr);
    // The editor is no child of the dialog and has to be destroyed on its own.
    editor.DestroyWindow();
    dlg.DestroyWindow();
}

// Keeps every WM_NOTIFY header as it arrived and answers 5.
class CNotifySink : public CWnd {
public:
    struct Received {
        WPARAM wParam;
        NMHDR hdr;
        CCoWnd* pCoWnd;
    };
    std::vector<Received> received;
    // Set this only while the senders use NMHDREX. With a plain NMHDR the cast in WindowProc would
    // read a pointer beyond the end of the header.
    bool extended = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_NOTIFY) {
            const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
            CCoWnd* co = extended ? static_cast<const NMHDREX*>(hdr)->pCoWnd : nullptr;
            // The header is copied because the sender's one may be a temporary that is gone after
            // the call, as in NMHDREX(&sender, 80).SendNotify().
            received.push_back({wParam, *hdr, co});
            // A value other than 0 lets the tests tell a delivered notification, whose answer
            // travels back to the sender, from one that reached nobody.
            return 5;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(WindowTreeTest, NotificationsArriveWithTheSendersHeader) {
    CNotifySink parent;
    ASSERT_NE(MakePopup(parent), nullptr);
    CNotifySink handler;
    ASSERT_NE(MakePopup(handler, {400, 100, 500, 200}), nullptr);
    cowndtest::CCoTestWnd handlerCo;
    // Ties this co-window to the handler's window, so that a notification meant for the co-window
    // arrives in handler.received.
    handlerCo.InitCoWnd(&handler, kCoWndDialog);
    cowndtest::CCoTestWnd sender;
    ASSERT_NE(MakeChild(sender, parent, 42), nullptr);

    EXPECT_EQ(SendNotify(&parent, &sender, 77), 5);
    // A missing sender does not stop the delivery; the header then carries a null window and the
    // id 0. A missing target, in the next call, gives 0 and sends nothing.
    EXPECT_EQ(SendNotify(&parent, nullptr, 78), 5);
    EXPECT_EQ(SendNotify(nullptr, &sender, 79), 0);
    ASSERT_EQ(parent.received.size(), 2u);
    EXPECT_EQ(parent.received[0].wParam, 42u);
    EXPECT_EQ(parent.received[0].hdr.hwndFrom, sender.m_hWnd);
    EXPECT_EQ(parent.received[0].hdr.idFrom, 42u);
    EXPECT_EQ(parent.received[0].hdr.code, 77u);
    EXPECT_EQ(parent.received[1].hdr.hwndFrom, nullptr);
    EXPECT_EQ(parent.received[1].hdr.idFrom, 0u);
    parent.received.clear();

    // From here on the notifications are sent as NMHDREX, so both sinks may read the co-window
    // from the header.
    parent.extended = handler.extended = true;
    // No handler and no co-parent: the sender's parent window.
    EXPECT_EQ(NMHDREX(&sender, 80).SendNotify(), 5);
    // The notify handler's window.
    sender.SetNotifyHandler(&handlerCo);
    EXPECT_EQ(NMHDREX(&sender, 81).SendNotify(), 5);
    // A target given goes first.
    EXPECT_EQ(NMHDREX(&sender, 82).SendNotify(&parent), 5);
    // Codes 80 and 82 went to the parent and 81 to the handler, so 82 is the parent's second entry
    // although it was the third one sent.
    ASSERT_EQ(parent.received.size(), 2u);
    ASSERT_EQ(handler.received.size(), 1u);
    EXPECT_EQ(parent.received[0].hdr.code, 80u);
    EXPECT_EQ(handler.received[0].hdr.code, 81u);
    EXPECT_EQ(parent.received[1].hdr.code, 82u);
    for (const auto& r : {parent.received[0], handler.received[0], parent.received[1]}) {
        EXPECT_EQ(r.wParam, 42u);
        EXPECT_EQ(r.hdr.hwndFrom, sender.m_hWnd);
        EXPECT_EQ(r.hdr.idFrom, 42u);
        // The cast picks the CCoWnd part of the sender, which is the pointer type the header
        // carries.
        EXPECT_EQ(r.pCoWnd, static_cast<CCoWnd*>(&sender));
    }
    // A co-window without a window has nobody to tell.
    cowndtest::CCoTestWnd windowless;
    NMHDREX lonely(&windowless, 83);
    EXPECT_EQ(lonely.hwndFrom, nullptr);
    EXPECT_EQ(lonely.idFrom, 0u);
    EXPECT_EQ(lonely.SendNotify(), 0);
    // The sender is a child of parent and goes with it; the handler is a separate pop-up and needs
    // its own call.
    handler.DestroyWindow();
    parent.DestroyWindow();
}

// A library button whose dependent window lies elsewhere.
class CDependentsButton : public CWnd, public IDependentWindowsOwner {
public:
    // Set it before the windows are collected, since it goes into the map as it stands, even when
    // null.
    HWND dependent = nullptr;
    void ExportDependetWindows(InsideWindowsMap& map, int, int) override {
        char zero = 0;
        map.SetAt(dependent, zero);
    }
};

TEST_F(WindowTreeTest, InsideWindowsTakeBothCornersOrOneAndTheButtonsDependents) {
    CWnd parent;
    ASSERT_NE(MakePopup(parent, {0, 0, 600, 600}), nullptr);
    CWnd frame, inside, across, outside, dependent, lowerInside;
    CDependentsButton button, outsideButton;
    // The frame covers 10 to 200 both ways. The window across starts inside at 150 and ends
    // outside at 260, so one corner alone is in. The dependent window starts at x 400 and can get
    // into the result only through the button. Frame and candidates are siblings, all children of
    // parent.
    ASSERT_NE(MakeChild(frame, parent, 1, {10, 10, 200, 200}), nullptr);
    ASSERT_NE(MakeChild(inside, parent, 2, {20, 20, 60, 40}), nullptr);
    ASSERT_NE(MakeChild(across, parent, 3, {150, 150, 260, 260}), nullptr);
    ASSERT_NE(MakeChild(outside, parent, 4, {300, 300, 350, 350}), nullptr);
    ASSERT_NE(MakeChild(button, parent, 5, {20, 60, 80, 80}), nullptr);
    ASSERT_NE(MakeChild(dependent, parent, 6, {400, 20, 450, 40}), nullptr);
    ASSERT_NE(MakeChild(outsideButton, parent, 7, {400, 400, 450, 420}), nullptr);
    ASSERT_NE(MakeChild(lowerInside, parent, 8, {20, 100, 40, 120}), nullptr);
    button.dependent = dependent.m_hWnd;
    outsideButton.dependent = outside.m_hWnd; // a button outside the frame exports nothing

    auto collect = [&](int partial) {
        InsideWindowsMap map;
        const int n = GetInsideWindows(frame.m_hWnd, map, partial, 1, 0);
        std::set<HWND> got;
        for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
            HWND h = nullptr;
            // Starts at 1 so that the 0 checked below must have been read from the map.
            char v = 1;
            map.GetNextAssoc(pos, h, v);
            EXPECT_EQ(v, 0);
            got.insert(h);
        }
        // The returned number has to agree with the distinct windows in the map, so a window found
        // twice must not be counted twice.
        EXPECT_EQ(n, static_cast<int>(got.size()));
        return got;
    };
    EXPECT_EQ(collect(0),
              (std::set<HWND>{inside.m_hWnd, button.m_hWnd, dependent.m_hWnd, lowerInside.m_hWnd}));
    EXPECT_EQ(collect(1), (std::set<HWND>{inside.m_hWnd, across.m_hWnd, button.m_hWnd, dependent.m_hWnd,
                                          lowerInside.m_hWnd}));

    // The window's own children, and nothing without a window or without collecting.
    InsideWindowsMap own;
    // Here both buttons lie inside and export their dependents, but those two are children of
    // parent as well, so the map gains no extra keys and the number stays at 8.
    EXPECT_EQ(GetInsideWindows(parent.m_hWnd, own, 0, 1, 1), 8); // all of its children lie inside it
    // The answer is 0 although the call above has already filled this map.
    EXPECT_EQ(GetInsideWindows(nullptr, own, 0, 1, 0), 0);
    InsideWindowsMap none;
    EXPECT_EQ(GetInsideWindows(frame.m_hWnd, none, 0, 0, 0), 0);
    parent.DestroyWindow();
}

class CloseAllWindowsTest : public mditest::MDIFrameTest {
protected:
    void SetUp() override {
        MDIFrameTest::SetUp();
        ASSERT_NE(MakeMain(), nullptr);
        main->ShowWindow(SW_SHOW);
    }
};

TEST_F(CloseAllWindowsTest, EveryDocumentWindowClosesWhenNoneRefuses) {
    NewDoc();
    NewDoc();
    NewDoc();
    // The function takes no arguments; it works on the application's main window, which is why the
    // last test of this fixture can replace the frame by changing m_pMainWnd.
    EXPECT_TRUE(CloseAllWindows());
    // Checks both sides: no child window is active in the frame, and the template has no document
    // left.
    EXPECT_EQ(main->MDIGetActive(), nullptr);
    EXPECT_EQ(tmpl->GetFirstDocPosition(), nullptr);
    // Nothing left: nothing to ask.
    EXPECT_TRUE(CloseAllWindows());
}

TEST_F(CloseAllWindowsTest, AWindowThatRefusesStopsAfterOneRequest) {
    mditest::CNoteDoc* kept = NewDoc();
    kept->refuse = true;
    EXPECT_FALSE(CloseAllWindows());
    // Exactly one request: the refusal has to end the closing, as asking for the active window
    // again would bring up the same document each time.
    EXPECT_EQ(kept->closeRequests, 1);
    EXPECT_EQ(main->MDIGetActive(), FrameOf(kept));
}

TEST_F(CloseAllWindowsTest, AMainWindowThatIsNoLibraryFrameHasNothingToClose) {
    mditest::CNoteDoc* doc = NewDoc();
    // A framework MDI frame without the library's co-window.
    auto* plain = new CMDIFrameWnd;
    ASSERT_TRUE(plain->LoadFrame(mditest::kMainRes));
    winApp.m_pMainWnd = plain;
    EXPECT_TRUE(CloseAllWindows());
    // The answer is TRUE although a document is open; the counter shows that it was not even
    // asked.
    EXPECT_EQ(doc->closeRequests, 0);
    // The fixture's frame becomes the main window again before the other one is destroyed, since
    // MFC ends the application when its main window goes away.
    winApp.m_pMainWnd = main;
    plain->DestroyWindow();
}

} // namespace
