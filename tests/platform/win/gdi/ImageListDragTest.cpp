#include <gtest/gtest.h>

#include <vector>

#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/ImageList.h"
#include "platform/win/window/WindowSurface.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);

class ImageListDragTest : public wintest::WinTest {
protected:
    void SetUp() override {
        WinTest::SetUp();
        top = Top(WS_POPUP | WS_VISIBLE, {0, 0, 120, 100});
        child = Child(top, 1, {20, 10, 100, 90});
        // The child paints itself white whenever asked, as a control repainting under the drag.
        handlers[child] = [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_PAINT)
                return std::nullopt;
            PAINTSTRUCT ps{};
            HDC dc = BeginPaint(h, &ps);
            FillRect(dc, &ps.rcPaint, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            EndPaint(h, &ps);
            return 0;
        };
        list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateBitmap(4, 4, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap));
        HBRUSH red = CreateSolidBrush(kRed);
        RECT all{0, 0, 4, 4};
        FillRect(dc, &all, red);
        DeleteObject(reinterpret_cast<HGDIOBJ>(red));
        SelectObject(dc, old);
        DeleteDC(dc);
        ImageList_Add(list, bitmap, nullptr);
        DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
        platform::test::RunUntilIdle();
    }

    void TearDown() override {
        ImageList_EndDrag();
        ImageList_Destroy(list);
        WinTest::TearDown();
    }

    // Where the red image shows in the top-level window's picture: its top-left pixel, or (-1, -1).
    POINT RedAt() const {
        platform::test::RunUntilIdle();
        std::vector<COLORREF> px;
        SIZE size{};
        if (!platform::GrabTopLevelWindowPixels(top, px, size))
            return POINT{-2, -2};
        int count = 0;
        POINT first{-1, -1};
        for (int y = 0; y < size.cy; ++y) {
            for (int x = 0; x < size.cx; ++x) {
                if (px[static_cast<size_t>(y * size.cx + x)] != kRed)
                    continue;
                if (count++ == 0)
                    first = POINT{x, y};
            }
        }
        return count == 16 ? first : POINT{-1, -1};
    }

    HWND top = nullptr;
    HWND child = nullptr;
    HIMAGELIST list = nullptr;
};

TEST_F(ImageListDragTest, TheImageFollowsTheDragOverItsWindow) {
    // Nothing to drag yet.
    EXPECT_FALSE(ImageList_DragEnter(child, 0, 0));
    EXPECT_FALSE(ImageList_DragMove(0, 0));
    EXPECT_FALSE(ImageList_DragShowNolock(TRUE));
    EXPECT_FALSE(ImageList_BeginDrag(list, 1, 0, 0));

    ASSERT_TRUE(ImageList_BeginDrag(list, 0, 1, 2));
    EXPECT_EQ(RedAt().x, -1); // begun, not yet shown
    ASSERT_TRUE(ImageList_DragEnter(child, 10, 10));
    // The hot spot (1, 2) lies at the position, in the child's window coordinates.
    EXPECT_EQ(RedAt().x, 20 + 10 - 1);
    EXPECT_EQ(RedAt().y, 10 + 10 - 2);
    // The window repainting under it does not wipe it.
    InvalidateRect(child, nullptr, TRUE);
    UpdateWindow(child);
    EXPECT_EQ(RedAt().x, 29);
    ASSERT_TRUE(ImageList_DragMove(30, 40));
    EXPECT_EQ(RedAt().x, 49);
    EXPECT_EQ(RedAt().y, 48);
    ImageList_DragShowNolock(FALSE);
    EXPECT_EQ(RedAt().x, -1);
    ImageList_DragShowNolock(TRUE);
    EXPECT_EQ(RedAt().x, 49);
    // Clipped to the lock window: past its edge only a part shows.
    ImageList_DragMove(78, 40);
    EXPECT_EQ(RedAt().x, -1);
    POINT pos{};
    POINT hot{};
    EXPECT_NE(ImageList_GetDragImage(&pos, &hot), nullptr);
    EXPECT_EQ(pos.x, 78);
    EXPECT_EQ(hot.y, 2);
    ImageList_DragMove(30, 40);
    ASSERT_TRUE(ImageList_DragLeave(child));
    EXPECT_EQ(RedAt().x, -1);
    // The drag owns a copy: the caller's list may go while it lasts.
    ImageList_DragEnter(child, 10, 10);
    ImageList_Destroy(list);
    list = nullptr;
    EXPECT_EQ(RedAt().x, 29);
    ImageList_EndDrag();
    EXPECT_EQ(RedAt().x, -1);
    EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
}

} // namespace
