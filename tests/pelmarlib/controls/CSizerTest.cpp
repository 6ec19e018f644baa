// The proportional layout: rows formed from the blocks' natural widths, the row's width shared in
// proportion up to the stretching windows' limits, hidden blocks left out, the frame's height set to
// the rows', and re-layout on frame moves and on request.

#include "pelmarlib/controls/CSizer.h"

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CClientRect.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "tests/platform/afx/AfxTestFixture.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

static_assert(WM_SIZERRESIZE == WM_FLOATINGRELAYOUT, "the form's layout asks sizers with the same message");

constexpr DWORD LR = kSizerLeft | kSizerRight;
constexpr DWORD LRT = kSizerLeft | kSizerRight | kSizerTop;

class CSizerTest : public afxtest::AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(
            form.CreateEx(0, kClass, u"form", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 800), nullptr, 0));
        gap = GetMetrics(gmHalfTextHeight);
        ASSERT_GT(gap, 0);
    }
    void TearDown() override {
        sizers.clear();
        for (auto& w : windows)
            if (w->m_hWnd != nullptr)
                w->DestroyWindow();
        form.DestroyWindow();
        AfxTest::TearDown();
    }
    CWnd& Ctl(UINT id, CRect r, bool visible = true) {
        windows.push_back(std::make_unique<CWnd>());
        EXPECT_TRUE(
            windows.back()->Create(kClass, u"ctl", WS_CHILD | (visible ? WS_VISIBLE : 0), r, &form, id));
        return *windows.back();
    }
    // A sizer over a frame child of the form.
    CSizer& Frame(CRect r, UINT id = 500, CWnd* parent = nullptr) {
        HWND h = Child((parent != nullptr ? parent : &form)->m_hWnd, static_cast<int>(id), r);
        sizers.push_back(std::make_unique<CSizer>());
        EXPECT_TRUE(sizers.back()->SubclassWindow(h));
        return *sizers.back();
    }
    CRect RectOf(HWND h) {
        CRect r = CWindowRect(h);
        form.ScreenToClient(&r);
        return r;
    }
    CRect RectOf(UINT id) { return RectOf(form.GetDlgItem(static_cast<int>(id))->m_hWnd); }

    CPelmarApp app;
    CWnd form;
    int gap = 0;
    std::vector<std::unique_ptr<CWnd>> windows;
    std::vector<std::unique_ptr<CSizer>> sizers; // destroyed first: they own nothing of the windows
};

struct BlockShape {
    int width;
    DWORD flags;
    double limit = 0;
    int kind = 0;
    bool hidden = false;
    int height = 20;
};

struct Expected {
    int left;
    int width;
    int top;
};

struct LayoutCase {
    const char* name;
    std::vector<BlockShape> blocks;
    std::function<int(int)> frameWidth;                 // of the gap
    std::function<std::vector<Expected>(int)> expected; // each block's window, form coordinates
    std::function<int(int)> frameHeight;
};

constexpr int kFrameLeft = 5;
constexpr int kFrameTop = 5;
constexpr int kWindowLeft = 10;
// Block i's window starts at this height (so a window anchored neither way keeps it).
int WindowTop(size_t i) {
    return 300 + 50 * static_cast<int>(i);
}

TEST_F(CSizerTest, RowsShareTheirWidthInProportion) {
    const std::vector<LayoutCase> cases = {
        {"one row doubles both blocks",
         {{100, LR}, {50, LR}},
         [](int g) { return 2 * (150 + g); },
         [](int g) {
             return std::vector<Expected>{{5, 200, WindowTop(0)}, {5 + 200 + g, 100, WindowTop(1)}};
         },
         [](int g) { return 20 + g; }},
        {"a wrapped row counts the gap before the wrapped block",
         {{60, LRT}, {60, LRT}},
         [](int) { return 100; },
         [](int g) {
             return std::vector<Expected>{{5, static_cast<int>(60 * (100.0 / (60 + g))), kFrameTop},
                                          {5, 100, kFrameTop + 20 + g}};
         },
         [](int g) { return 2 * (20 + g); }},
        {"a block without a stretching window keeps its natural width",
         {{80, kSizerLeft}, {80, LR}},
         [](int g) { return 2 * (160 + g); },
         [](int g) {
             return std::vector<Expected>{{5, 80, WindowTop(0)}, {5 + 80 + g, 160, WindowTop(1)}};
         },
         [](int g) { return 20 + g; }},
        {"a limited window stops its block; the rest is not given away",
         {{80, LR, 1.5}, {80, LR}},
         [](int g) { return 2 * (160 + g); },
         [](int g) {
             return std::vector<Expected>{{5, 120, WindowTop(0)}, {5 + 120 + g, 160, WindowTop(1)}};
         },
         [](int g) { return 20 + g; }},
        {"a new-row block starts a row although it fits",
         {{50, LRT}, {50, LRT, 0, kSizerNewRow}},
         [](int) { return 1000; },
         [](int g) {
             return std::vector<Expected>{{5, static_cast<int>(50 * (1000.0 / (50 + g))), kFrameTop},
                                          {5, 1000, kFrameTop + 20 + g}};
         },
         [](int g) { return 2 * (20 + g); }},
        {"a hidden block takes no width, no height and no gap",
         {{100, LR}, {100, LR, 0, 0, true}, {50, LR}},
         [](int g) { return 2 * (150 + g); },
         [](int g) {
             return std::vector<Expected>{
                 {5, 200, WindowTop(0)}, {kWindowLeft, 100, WindowTop(1)}, {5 + 200 + g, 100, WindowTop(2)}};
         },
         [](int g) { return 20 + g; }},
        {"a block wider than the frame stands alone at its natural width",
         {{300, LRT}, {50, LRT}},
         [](int) { return 200; },
         [](int g) {
             return std::vector<Expected>{{5, 300, kFrameTop}, {5, 200, kFrameTop + 20 + g}};
         },
         [](int g) { return 2 * (20 + g); }},
        {"a window anchored neither left nor right stays where it is",
         {{100, kSizerTop}},
         [](int) { return 400; },
         [](int) {
             return std::vector<Expected>{{kWindowLeft, 100, kFrameTop}};
         },
         [](int g) { return 20 + g; }},
        {"lower blocks are centred in their row",
         {{100, LRT, 0, 0, false, 20}, {100, LRT, 0, 0, false, 40}, {100, LRT, 0, kSizerNewRow, false, 20}},
         // The first row's width counts the gap before the new-row block too.
         [](int g) { return 2 * (200 + 2 * g); },
         [](int g) {
             return std::vector<Expected>{{5, 200, kFrameTop + 10},
                                          {5 + 200 + g, 200, kFrameTop},
                                          {5, 2 * (200 + 2 * g), kFrameTop + 40 + g}};
         },
         [](int g) { return 40 + g + 20 + g; }},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int frameWidth = c.frameWidth(gap);
        CSizer& sizer = Frame(CRect(kFrameLeft, kFrameTop, kFrameLeft + frameWidth, kFrameTop + 40));
        std::vector<CWnd*> ctls;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const BlockShape& b = c.blocks[i];
            const UINT id = 100 + static_cast<UINT>(i);
            ctls.push_back(
                &Ctl(id, CRect(kWindowLeft, WindowTop(i), kWindowLeft + b.width, WindowTop(i) + b.height),
                     !b.hidden));
            auto* block = new CSizerBlock(b.hidden ? 1 : 0);
            block->AddWindow(id, b.flags, b.limit);
            sizer.AddBlock(block, b.kind);
        }
        sizer.Init();
        EXPECT_FALSE(sizer.GetStyle() & WS_VISIBLE);
        sizer.UpdateSize();
        const std::vector<Expected> want = c.expected(gap);
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            const CRect r = RectOf(ctls[i]->m_hWnd);
            EXPECT_EQ(r.left, want[i].left);
            EXPECT_EQ(r.Width(), want[i].width);
            EXPECT_EQ(r.top, want[i].top);
            EXPECT_EQ(r.Height(), c.blocks[i].height);
        }
        const CRect frame = RectOf(sizer.m_hWnd);
        EXPECT_EQ(frame.left, kFrameLeft);
        EXPECT_EQ(frame.top, kFrameTop);
        EXPECT_EQ(frame.Width(), frameWidth);
        EXPECT_EQ(frame.Height(), c.frameHeight(gap));
        // The layout is stable: running it again moves nothing.
        sizer.UpdateSize();
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(RectOf(ctls[i]->m_hWnd).left, want[i].left);
        sizers.clear();
        for (CWnd* w : ctls)
            w->DestroyWindow();
    }
}

TEST_F(CSizerTest, BeforeInitNothingIsLaidOut) {
    CSizer& sizer = Frame(CRect(5, 5, 305, 45));
    Ctl(101, CRect(10, 300, 60, 320));
    sizer.AddBlock(&(new CSizerBlock())->AddWindow(101, LR));
    // Unmeasured, the block would squeeze its window to nothing.
    sizer.SetWindowPos(nullptr, 0, 0, 400, 40, SWP_NOZORDER);
    sizer.SendMessage(WM_SIZERRESIZE, 0, 0);
    sizer.UpdateSize();
    EXPECT_EQ(RectOf(101), CRect(10, 300, 60, 320));
    EXPECT_EQ(RectOf(sizer.m_hWnd).Height(), 40);
    // Init measures, hides the frame and lays out from then on.
    sizer.Init();
    EXPECT_EQ(RectOf(101), CRect(0, 300, 400, 320));
}

TEST_F(CSizerTest, NothingVisibleGivesHeightZero) {
    CSizer& empty = Frame(CRect(5, 5, 305, 45), 500);
    empty.Init();
    empty.UpdateSize();
    EXPECT_EQ(RectOf(empty.m_hWnd).Height(), 0);
    EXPECT_EQ(RectOf(empty.m_hWnd).Width(), 300);

    CSizer& hidden = Frame(CRect(5, 50, 305, 90), 501);
    Ctl(101, CRect(10, 300, 60, 320), false);
    Ctl(102, CRect(10, 350, 60, 370), false);
    hidden.AddBlock(&(new CSizerBlock(1))->AddWindow(101, LR), 0)
        ->AddBlock(&(new CSizerBlock(1))->AddWindow(102, LR));
    hidden.Init();
    hidden.UpdateSize();
    EXPECT_EQ(RectOf(hidden.m_hWnd).Height(), 0);
    EXPECT_EQ(RectOf(101).left, 10);

    // Showing a window brings its block back on the next layout request.
    form.GetDlgItem(101)->ShowWindow(SW_SHOW);
    EXPECT_EQ(hidden.SendMessage(WM_SIZERRESIZE, 0, 0), 1);
    EXPECT_EQ(RectOf(hidden.m_hWnd).Height(), 20 + gap);
    EXPECT_EQ(RectOf(101).left, 5);
    EXPECT_EQ(RectOf(101).Width(), 300);
}

TEST_F(CSizerTest, WindowsKeepTheirPlaceInsideTheirBlock) {
    // One block of three windows: a label at the left, a field that stretches, a button at the right.
    CSizer& sizer = Frame(CRect(0, 0, 400, 40));
    Ctl(101, CRect(10, 300, 40, 320));   // label, left
    Ctl(102, CRect(45, 300, 150, 320));  // field, left and right
    Ctl(103, CRect(155, 305, 170, 315)); // button, right, and top and bottom
    auto* block = new CSizerBlock();
    block->AddWindow(101, kSizerLeft)
        .AddWindow(102, LR)
        .AddWindow(103, kSizerRight | kSizerTop | kSizerBottom);
    sizer.AddBlock(block);
    sizer.Init();
    EXPECT_EQ(block->GetNaturalWidth(), 160);
    EXPECT_EQ(block->GetNaturalHeight(), 20);
    sizer.UpdateSize();
    // A single row: the block spans the frame's width.
    EXPECT_EQ(RectOf(101), CRect(0, 300, 30, 320));
    EXPECT_EQ(RectOf(102), CRect(35, 300, 380, 320));
    EXPECT_EQ(RectOf(103).left, 385);
    EXPECT_EQ(RectOf(103).right, 400);
    // The frame's own height is the single row's block height; the button keeps its margins in it.
    const CRect frame = RectOf(sizer.m_hWnd);
    EXPECT_EQ(RectOf(103).top, frame.top + 5);
    EXPECT_EQ(RectOf(103).bottom, frame.bottom - 5);

    // Moving the frame lays the block out again by itself.
    sizer.SetWindowPos(nullptr, 100, 50, 200, 40, SWP_NOZORDER);
    EXPECT_EQ(RectOf(101).left, 100);
    EXPECT_EQ(RectOf(102).right, 280);
    EXPECT_EQ(RectOf(103).right, 300);
    // A window of a block that is no longer there is skipped.
    form.GetDlgItem(102)->DestroyWindow();
    sizer.SetWindowPos(nullptr, 0, 0, 300, 40, SWP_NOZORDER);
    EXPECT_EQ(RectOf(103).right, 300);
}

TEST_F(CSizerTest, ASubSizerLaysOutInsideTheBlockItGetsAndTheBlockOwnsIt) {
    CSizer& outer = Frame(CRect(0, 0, 400, 40), 500);
    Ctl(101, CRect(10, 300, 110, 320));
    // The inner frame holds two windows side by side and is itself one window of an outer block.
    auto inner = std::make_unique<CSizer>();
    ASSERT_TRUE(inner->SubclassWindow(Child(form.m_hWnd, 501, CRect(10, 400, 110, 420))));
    Ctl(102, CRect(10, 400, 60, 420));
    Ctl(103, CRect(10, 430, 60, 450));
    inner->AddBlock(&(new CSizerBlock())->AddWindow(102, LR))
        ->AddBlock(&(new CSizerBlock())->AddWindow(103, LR));
    inner->Init();
    CSizer* pInner = inner.release();
    outer.AddBlock(&(new CSizerBlock())->AddWindow(101, LR))
        ->AddBlock(&(new CSizerBlock())->AddSubSizer(pInner, LR | kSizerTop));
    outer.Init();
    outer.UpdateSize();
    // Natural widths 100 and 100 in one row of 200 and a gap, spread over 400.
    const int share = static_cast<int>(100 * (400.0 / (200 + gap)));
    EXPECT_EQ(RectOf(101).Width(), share);
    const CRect innerFrame = RectOf(pInner->m_hWnd);
    EXPECT_EQ(innerFrame.left, share + gap);
    EXPECT_EQ(innerFrame.Width(), share);
    // The inner sizer followed its frame: two blocks of 50 in the inner frame's width.
    EXPECT_EQ(RectOf(102).left, innerFrame.left);
    const int innerShare = static_cast<int>(50 * (static_cast<double>(share) / (100 + gap)));
    EXPECT_EQ(RectOf(102).Width(), innerShare);
    EXPECT_EQ(RectOf(103).left, innerFrame.left + innerShare + gap);
}

TEST_F(CSizerTest, InsideWindowsOfAContainerJoinABlock) {
    CWnd& box = Ctl(100, CRect(0, 0, 200, 100));
    Ctl(101, CRect(10, 10, 50, 30));
    Ctl(102, CRect(150, 80, 250, 120)); // partly inside
    Ctl(0xFFFF, CRect(20, 40, 60, 60)); // a label without an id
    Ctl(103, CRect(300, 10, 350, 30));  // outside
    struct Case {
        int includeContainer;
        std::set<UINT> ids;
    };
    for (const Case& c : {Case{1, {100, 101, 102}}, Case{0, {101, 102}}}) {
        CSizerBlock block;
        block.AddInsideWindows(box.m_hWnd, c.includeContainer, LRT);
        std::set<UINT> ids;
        for (INT_PTR i = 0; i < block.GetEntries().GetSize(); ++i) {
            ids.insert(block.GetEntries()[i].nID);
            EXPECT_EQ(block.GetEntries()[i].dwFlags, LRT);
            EXPECT_EQ(block.GetEntries()[i].dMaxWidth, 0);
        }
        EXPECT_EQ(ids, c.ids);
    }
    // A window object without a window adds nothing.
    CSizerBlock block;
    CWnd none;
    block.AddWindow(&none, LR).AddWindow(static_cast<CWnd*>(nullptr), LR);
    EXPECT_EQ(block.GetEntries().GetSize(), 0);
}

TEST_F(CSizerTest, RectanglesOfAWindow) {
    CWnd& w = Ctl(101, CRect(10, 20, 110, 70));
    EXPECT_EQ(CWindowRect(&w), CRect(10, 20, 110, 70));
    EXPECT_EQ(CWindowRect(w.m_hWnd), CRect(10, 20, 110, 70));
    EXPECT_EQ(CClientRect(&w), CRect(0, 0, 100, 50));
    EXPECT_TRUE(CClientRect(static_cast<CWnd*>(nullptr)).IsRectEmpty());
    EXPECT_TRUE(CWindowRect(static_cast<CWnd*>(nullptr)).IsRectEmpty());
    CWnd none;
    EXPECT_TRUE(CWindowRect(&none).IsRectEmpty());
    CWindowRect r(&w);
    r = CRect(1, 2, 3, 4);
    EXPECT_EQ(r, CRect(1, 2, 3, 4));
}

} // namespace
