/*
 * Checks that icons, cursors and bitmaps load from the system, from the program's resources and
 * from a file, and that each handle leads to the expected picture. Pictures are compared through
 * QImage by size and a few pixels, which shows which of several stored pictures was chosen.
 * Ownership is covered as well: shared system icons survive DestroyIcon, while privately loaded
 * ones do not. The cases that must fail expect a null handle and in part a particular last error.
 */
#include "platform/win/res/Icons.h"

#include <gtest/gtest.h>

// Until the test program links Qt, these tests are left out.
#if __has_include(<QImage>)
#include <QImage>
#include <Qt>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/fs/PathMap.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Icon.h"

namespace {

// The test program's resources (tests/platform/base/res/resources): icon 7013 holds 16x16 green and
// 32x32 blue pictures, cursor 7014 a 32x32 picture with its hot spot at (5, 7), bitmap 7011 2x2.
HINSTANCE Program() {
    return GetModuleHandle(nullptr);
}

// Returns a QImage by value, so a test can keep it after the icon is gone. A handle without a
// picture gives a null image, which the tests use to see whether an icon still exists. IconImage
// is given a valid hot spot pointer even when the caller wants none.
QImage PictureOf(HICON icon, POINT* hotspot = nullptr) {
    POINT unused{};
    const QImage* image = platform::gdi::IconImage(icon, hotspot ? hotspot : &unused);
    return image ? *image : QImage();
}

class IconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Looks for one known resource and skips the test if it is absent, so a build without
        // embedded resources isn't reported as a row of failures.
        if (!FindResource(Program(), MAKEINTRESOURCE(7013), RT_GROUP_ICON))
            GTEST_SKIP()
                << "test resources not embedded: pelmar_add_resources(platform_tests ...) is missing";
    }
};

TEST_F(IconsTest, SystemIconsAndCursorsAreSharedHandles) {
    HICON question = LoadIcon(nullptr, IDI_QUESTION);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(LoadIcon(nullptr, IDI_QUESTION), question);
    EXPECT_NE(LoadIcon(nullptr, IDI_ERROR), question);
    const QImage picture = PictureOf(question);
    ASSERT_EQ(picture.size(), QSize(32, 32));
    // The corner must be fully transparent and a point near the left edge at mid-height fully
    // opaque, so the icon has a shape rather than filling its square.
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(4, 16)), 255);
    // Destroying a shared icon leaves it usable.
    EXPECT_TRUE(DestroyIcon(question));
    EXPECT_FALSE(PictureOf(question).isNull());

    // Number 1 is not a system icon, and the null module must not fall back to another picture.
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(1)), nullptr);
}

// Each system cursor must give back both its Windows number and the matching Qt shape. A cursor
// from the program's resources has neither, which is reported as 0 and -1.
TEST_F(IconsTest, SystemCursorsMapToQtShapes) {
    struct Case {
        LPCTSTR id;
        int number;
        int shape;
    } cases[] = {
        {IDC_ARROW, 32512, Qt::ArrowCursor},     {IDC_IBEAM, 32513, Qt::IBeamCursor},
        {IDC_WAIT, 32514, Qt::WaitCursor},       {IDC_SIZEWE, 32644, Qt::SizeHorCursor},
        {IDC_SIZENS, 32645, Qt::SizeVerCursor},  {IDC_HAND, 32649, Qt::PointingHandCursor},
        {IDC_SIZEALL, 32646, Qt::SizeAllCursor}, {IDC_NO, 32648, Qt::ForbiddenCursor},
    };
    for (const Case& c : cases) {
        HCURSOR cursor = LoadCursor(nullptr, c.id);
        ASSERT_NE(cursor, nullptr) << c.number;
        EXPECT_EQ(platform::StandardCursorId(cursor), c.number);
        EXPECT_EQ(platform::CursorShapeOf(cursor), c.shape);
    }
    HCURSOR own = LoadCursor(Program(), MAKEINTRESOURCE(7014));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(platform::StandardCursorId(own), 0);
    EXPECT_EQ(platform::CursorShapeOf(own), -1);
}

TEST_F(IconsTest, ResourceIconsComeAtTheSizeAsked) {
    HICON big = LoadIcon(Program(), MAKEINTRESOURCE(7013)); // SM_CXICON: 32
    ASSERT_NE(big, nullptr);
    // Blue is the color of the 32x32 picture. The 16x16 one is green, so the color shows that the
    // stored picture of the right size was picked and not a scaled one.
    EXPECT_EQ(PictureOf(big).pixel(16, 16), qRgb(0, 0, 255));

    HANDLE small = LoadImage(Program(), MAKEINTRESOURCE(7013), IMAGE_ICON, 16, 16, 0);
    ASSERT_NE(small, nullptr);
    const QImage s = PictureOf(static_cast<HICON>(small));
    EXPECT_EQ(s.size(), QSize(16, 16));
    EXPECT_EQ(s.pixel(8, 8), qRgb(0, 255, 0));
    // Without LR_SHARED each load is an icon of its own, which the caller destroys.
    HANDLE again = LoadImage(Program(), MAKEINTRESOURCE(7013), IMAGE_ICON, 16, 16, 0);
    EXPECT_NE(again, small);
    EXPECT_TRUE(DestroyIcon(static_cast<HICON>(again)));
    // The destroyed icon no longer has a picture, in contrast to the shared system icon, which
    // keeps its own.
    EXPECT_TRUE(PictureOf(static_cast<HICON>(again)).isNull());

    POINT hot{};
    // With a width and height of 0, LR_DEFAULTSIZE asks for the system's cursor size.
    HANDLE cursor = LoadImage(Program(), MAKEINTRESOURCE(7014), IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE);
    ASSERT_NE(cursor, nullptr);
    PictureOf(static_cast<HICON>(cursor), &hot);
    EXPECT_EQ(hot.x, 5);
    EXPECT_EQ(hot.y, 7);
}

TEST_F(IconsTest, BitmapsFromResourcesAndFiles) {
    HBITMAP bmp = LoadBitmap(Program(), MAKEINTRESOURCE(7011));
    ASSERT_NE(bmp, nullptr);
    const QImage* image = platform::gdi::BitmapImage(bmp);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->size(), QSize(2, 2));
    EXPECT_EQ(image->pixel(0, 1), qRgb(0, 0, 255));
    // The image pointer obtained above belongs to the bitmap and must not be used after this.
    DeleteObject(bmp);

    // The same bytes as a file, named the Windows way.
    platform::ResourceData res{};
    // The data is written out unchanged and then loaded as a file, so the resource must hold a
    // complete bitmap file with its header.
    ASSERT_TRUE(platform::FindResourceData(Program(), RT_BITMAP, MAKEINTRESOURCE(7011), res));
    const std::string native = ::testing::TempDir() + "icons_test_square.bmp";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before LoadImage opens it.
    std::ofstream(native, std::ios::binary).write(static_cast<const char*>(res.data), res.size);
    const std::u16string path = platform::FromNativePath(native);
    // Asking for 4x4 must stretch the 2x2 picture, so the size given is applied to bitmaps from
    // files too.
    HANDLE fromFile = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 4, 4, LR_LOADFROMFILE);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(platform::gdi::BitmapImage(static_cast<HBITMAP>(fromFile))->size(), QSize(4, 4));
    DeleteObject(static_cast<HBITMAP>(fromFile));
    std::remove(native.c_str());
    // The same path must fail once the file is removed, so the earlier success did come from the
    // disk.
    EXPECT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

TEST_F(IconsTest, MissingPicturesGiveNull) {
    EXPECT_EQ(LoadBitmap(Program(), MAKEINTRESOURCE(7999)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(LoadBitmap(nullptr, MAKEINTRESOURCE(7011)), nullptr); // the system has no bitmaps here
    // An icon resource that holds no icon is refused, not drawn.
    platform::RegisterResourceCopy(Program(), RT_GROUP_ICON, MAKEINTRESOURCE(7998), "not an icon", 11, true);
    // The resource exists but its 11 bytes are plain text, so the error is invalid data rather
    // than a name that was not found.
    EXPECT_EQ(LoadImage(Program(), MAKEINTRESOURCE(7998), IMAGE_ICON, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    // The resource 7011 exists, but 7 is none of the image types, so the type alone makes the load
    // fail.
    EXPECT_EQ(LoadImage(Program(), MAKEINTRESOURCE(7011), 7, 0, 0, 0), nullptr);
}

} // namespace

#endif
