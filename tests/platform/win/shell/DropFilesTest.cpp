/*
 * Simulates file drops at screen points and checks which window gets WM_DROPFILES and what the
 * HDROP queries return. The fixture builds three nested windows, top, panel and leaf, and its
 * handler turns a received message into a Drop record in the shared list. Drops are posted, so a
 * test must call RunUntilIdle before it looks at the records. One test puts in its own handler to
 * keep the handle open, and the last one starts from Qt drag events instead of the test helper.
 */
#include "platform/win/shell/DropFiles.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include <string>
#include <vector>

#include "platform/base/fs/PathMap.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace {

// What a window read from the WM_DROPFILES it got.
struct Drop {
    HWND to = nullptr;
    std::vector<std::u16string> files;
    // In client coordinates when inClient is TRUE, in screen coordinates when the drop hit the
    // frame.
    POINT pt{};
    BOOL inClient = FALSE;
};

class DropFilesTest : public wintest::WinTest {
protected:
    // The offsets matter to the expected points: the leaf starts at (20, 20) in the panel, and the
    // panel at (10, 10) in the top window's client area. None of the windows accepts files yet;
    // the tests switch that on.
    void SetUp() override {
        WinTest::SetUp();
        top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
        panel = Child(top, 1, {10, 10, 210, 160});
        leaf = Child(panel, 2, {20, 20, 120, 70});
        anyHandler = [this](HWND h, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_DROPFILES) {
                return std::nullopt;
            }
            HDROP drop = reinterpret_cast<HDROP>(w);
            Drop d;
            d.to = h;
            // The index 0xFFFFFFFF asks for the number of files instead of a name.
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                // The length query leaves out the terminator, so one more character is reserved
                // for it. The second call returns the length copied, and resizing to it drops the
                // terminator again: Z:\tmp\a.txt needs 13 characters and ends up as 12.
                std::u16string name(DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
                name.resize(DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
                d.files.push_back(name);
            }
            // The point has to be read before DragFinish, after which the handle is stale.
            d.inClient = DragQueryPoint(drop, &d.pt);
            DragFinish(drop);
            drops.push_back(d);
            return 0;
        };
    }
    POINT ScreenOf(HWND h, POINT client) {
        ClientToScreen(h, &client);
        return client;
    }

    HWND top = nullptr, panel = nullptr, leaf = nullptr;
    std::vector<Drop> drops;
};

TEST_F(DropFilesTest, TheNearestAcceptingWindowGetsTheFiles) {
    const std::vector<std::u16string> files = {u"Z:\\tmp\\a.txt", u"Z:\\tmp\\Папка\\b.doc"};
    // Nobody accepts yet: nothing is posted.
    EXPECT_FALSE(platform::test::DropFiles(ScreenOf(leaf, {5, 5}), files));

    DragAcceptFiles(panel, TRUE);
    EXPECT_NE(GetWindowLongPtr(panel, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    // A point is given in the client area of the window it is aimed at and expected in that of the
    // receiver. Leaf (5, 6) plus the leaf's origin (20, 20) makes panel (25, 26).
    struct Case {
        HWND at;
        POINT client;
        HWND to;
        POINT pt; // in the target's client area
    } cases[] = {
        {leaf, {5, 6}, panel, {25, 26}}, // the leaf does not accept: its parent takes it
        {panel, {150, 100}, panel, {150, 100}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the size check counts this drop alone.
        drops.clear();
        ASSERT_TRUE(platform::test::DropFiles(ScreenOf(c.at, c.client), files));
        EXPECT_TRUE(drops.empty()); // posted, not sent
        platform::test::RunUntilIdle();
        ASSERT_EQ(drops.size(), 1u);
        EXPECT_EQ(drops[0].to, c.to);
        EXPECT_EQ(drops[0].files, files);
        EXPECT_EQ(drops[0].pt.x, c.pt.x);
        EXPECT_EQ(drops[0].pt.y, c.pt.y);
        EXPECT_TRUE(drops[0].inClient);
    }

    // The leaf accepting takes it from its parent; taken back, the parent gets it again.
    DragAcceptFiles(leaf, TRUE);
    drops.clear();
    ASSERT_TRUE(platform::test::DropFiles(ScreenOf(leaf, {5, 5}), {u"Z:\\x"}));
    platform::test::RunUntilIdle();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].to, leaf);
    DragAcceptFiles(leaf, FALSE);
    EXPECT_EQ(GetWindowLongPtr(leaf, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);

    // A drop outside every accepting window, or with no files, goes nowhere.
    EXPECT_FALSE(platform::test::DropFiles(ScreenOf(top, {300, 250}), files));
    // The panel accepts at this point, so only the empty list can be the reason for the refusal.
    EXPECT_FALSE(platform::test::DropFiles(ScreenOf(panel, {5, 5}), {}));
}

TEST_F(DropFilesTest, NonClientDropsGiveScreenPoints) {
    HWND framed = Child(top, 3, {250, 10, 350, 110}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    DragAcceptFiles(framed, TRUE);
    RECT w{};
    GetWindowRect(framed, &w);
    // The leftmost column of the window rectangle belongs to the border, so this point is outside
    // the client area.
    const POINT onBorder{w.left, w.top + 20};
    ASSERT_TRUE(platform::test::DropFiles(onBorder, {u"Z:\\a"}));
    platform::test::RunUntilIdle();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_FALSE(drops[0].inClient);
    EXPECT_EQ(drops[0].pt.x, onBorder.x);
    EXPECT_EQ(drops[0].pt.y, onBorder.y);
}

TEST_F(DropFilesTest, QueriesFollowWin32) {
    DragAcceptFiles(panel, TRUE);
    HDROP kept = nullptr;
    // Replaces the fixture's handler and does not finish the drop, so the handle can be queried
    // after the message has been handled. The test then has to call DragFinish itself.
    anyHandler = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_DROPFILES) {
            kept = reinterpret_cast<HDROP>(w);
            return 0;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(platform::test::DropFiles(ScreenOf(panel, {1, 1}), {u"Z:\\long\\name.txt", u"Z:\\b"}));
    platform::test::RunUntilIdle();
    ASSERT_NE(kept, nullptr);
    char16_t small[6] = u"xxxxx";
    // Without a buffer the result is the full length, 16 for the first name and 4 for the second.
    // With six characters of room, five are copied and the sixth is the terminator. The last two
    // cases return 0 and must leave the text in the buffer alone, which the comparison after the
    // loop shows.
    const struct {
        UINT index;
        LPWSTR buffer;
        UINT cch;
        UINT result;
    } cases[] = {
        {0xFFFFFFFF, nullptr, 0, 2},
        {0, nullptr, 0, 16},
        {1, nullptr, 0, 4},
        {0, small, 6, 5}, // cut, terminated
        {2, small, 6, 0}, // no such file
        {0, small, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DragQueryFileW(kept, c.index, c.buffer, c.cch), c.result) << c.index;
    }
    EXPECT_EQ(std::u16string(small), u"Z:\\lo");
    DragFinish(kept);
    // A finished drop is a stale handle.
    EXPECT_EQ(DragQueryFileW(kept, 0xFFFFFFFF, nullptr, 0), 0u);
    POINT pt{};
    EXPECT_FALSE(DragQueryPoint(kept, &pt));
    EXPECT_EQ(DragQueryFileW(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
}

TEST_F(DropFilesTest, QtDropsOfLocalFilesArriveAsWindowsPaths) {
    DragAcceptFiles(panel, TRUE);
    QWindow* surface = nullptr;
    // The visible top-level QWindow is the one that receives the desktop's drag events; with
    // several, the last in the list is taken.
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        if (w->isVisible()) {
            surface = w;
        }
    }
    ASSERT_NE(surface, nullptr);
    const POINT screen = ScreenOf(panel, {30, 30});
    // Qt events carry positions relative to their window, so the screen point is mapped back into
    // the surface.
    const QPointF local(surface->mapFromGlobal(QPoint(screen.x, screen.y)));
    QMimeData data;
    // The web address has no local path and must be left out of the files, while the local file
    // arrives under drive Z:.
    data.setUrls({QUrl::fromLocalFile("/tmp/dropped file.txt"), QUrl("https://example.org/x")});
    // The desktop's drag: enter, then the drop, as the surface's window receives them.
    QDragEnterEvent enter(local.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QGuiApplication::sendEvent(surface, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the Qt event has been handled, but the resulting WM_DROPFILES still
    // waits in the queue until RunUntilIdle.
    QGuiApplication::sendEvent(surface, &drop);
    platform::test::RunUntilIdle();
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].to, panel);
    EXPECT_EQ(drops[0].files, (std::vector<std::u16string>{u"Z:\\tmp\\dropped file.txt"}));
}

} // namespace
