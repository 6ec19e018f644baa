/*
 * Decodes icons, cursors and bitmaps taken from the test program's own resources and checks sizes,
 * colours, hot spots and refusals. Resource copies the bytes of a resource into a vector, and the
 * tests pass that memory to the decoders under test. The fixture looks for one icon first and
 * skips the test when it is absent. The pictures are tiny and plainly coloured, so one sampled
 * pixel tells which picture was chosen and whether rows and channels came out in order.
 */
#include "platform/win/res/ImageDecode.h"

#include <gtest/gtest.h>

// Until the test program links Qt, these tests are left out.
#if __has_include(<QImage>)
#include <QImage>

#include <cstring>
#include <vector>

#include "platform/base/res/ResourceRegistry.h"

namespace {

// Pictures of the test program's resources (tests/platform/base/res/resources).
std::vector<unsigned char> Resource(WORD id, LPCTSTR type) {
    // A resource that is not found gives an empty vector, which SetUp and the ASSERT_FALSE checks
    // rely on. The bytes are copied, so a test may change them.
    platform::ResourceData res{};
    if (!platform::FindResourceData(nullptr, type, MAKEINTRESOURCE(id), res))
        return {};
    const auto* p = static_cast<const unsigned char*>(res.data);
    return std::vector<unsigned char>(p, p + res.size);
}

class ImageDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Resource(7013, RT_GROUP_ICON).empty())
            GTEST_SKIP()
                << "test resources not embedded: pelmar_add_resources(platform_tests ...) is missing";
    }
};

TEST_F(ImageDecodeTest, IconFileGivesTheBestFittingPicture) {
    const std::vector<unsigned char> ico = Resource(7013, RT_GROUP_ICON); // 16 green, 32 blue
    ASSERT_FALSE(ico.empty());
    struct Case {
        int ask;
        int size;
        QRgb colour;
    } cases[] = {
        {16, 16, qRgb(0, 255, 0)}, {32, 32, qRgb(0, 0, 255)},
        {24, 24, qRgb(0, 0, 255)}, // the smallest larger one, scaled down
        {48, 48, qRgb(0, 0, 255)}, // the largest, scaled up
        {0, 16, qRgb(0, 255, 0)},  // no size: the first picture as it is
    };
    // The sample is the centre pixel, which scaling a plainly coloured picture leaves in its
    // colour.
    for (const Case& c : cases) {
        QImage image;
        ASSERT_TRUE(platform::DecodeIconFile(ico.data(), ico.size(), c.ask, c.ask, image)) << c.ask;
        EXPECT_EQ(image.width(), c.size) << c.ask;
        EXPECT_EQ(image.pixel(c.size / 2, c.size / 2), c.colour) << c.ask;
    }
}

TEST_F(ImageDecodeTest, CursorFileGivesItsHotSpot) {
    const std::vector<unsigned char> cur = Resource(7014, RT_GROUP_CURSOR);
    QImage image;
    int x = -1, y = -1;
    ASSERT_TRUE(platform::DecodeIconFile(cur.data(), cur.size(), 32, 32, image, &x, &y));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
    // The hot spot scales with the picture: asked for 64 instead of 32, (5, 7) doubles to (10,
    // 14).
    ASSERT_TRUE(platform::DecodeIconFile(cur.data(), cur.size(), 64, 64, image, &x, &y));
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 14);
}

TEST_F(ImageDecodeTest, BitmapsWithAndWithoutFileHeader) {
    const std::vector<unsigned char> bmp = Resource(7011, RT_BITMAP);
    ASSERT_EQ(bmp.size(), 70u);
    // Skipping 14 bytes drops the file header and leaves 56 bytes that begin with the info header,
    // the form a bitmap resource has in memory.
    for (size_t skip : {size_t(0), size_t(14)}) {
        QImage image;
        ASSERT_TRUE(platform::DecodeBitmap(bmp.data() + skip, bmp.size() - skip, image)) << skip;
        ASSERT_EQ(image.size(), QSize(2, 2));
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(1, 0), qRgb(0, 255, 0));
        EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 255));
    }
    QImage png;
    const std::vector<unsigned char> dot = Resource(7010, MAKEINTRESOURCE(2110));
    ASSERT_TRUE(platform::DecodeImage(dot.data(), dot.size(), "JPG", png)); // a wrong hint still reads
    EXPECT_EQ(png.pixel(1, 1), qRgb(255, 255, 255));
}

TEST_F(ImageDecodeTest, DamagedDirectoriesAreRefused) {
    const std::vector<unsigned char> ico = Resource(7013, RT_GROUP_ICON);
    ASSERT_FALSE(ico.empty());
    // The fields lie at offsets such as 14 and 18, which are not multiples of four, so the value
    // is copied bytewise.
    auto putDword = [](std::vector<unsigned char>& b, size_t at, uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
    };
    // The directory is 6 bytes, then 16 per picture, with the size at 8 and the offset at 12 of an
    // entry. Both entries are spoiled, so no good picture is left to fall back on. A size of
    // 0xFFFFFFF0 added to an offset of 38 would wrap to 22 in 32 bits and pass a careless bounds
    // check.
    struct Damage {
        const char* what;
        void (*apply)(std::vector<unsigned char>&, decltype(putDword)&);
    } damages[] = {
        {"count beyond the data", [](auto& b, auto&) { b[5] = 0x7F; }},
        {"wrong type", [](auto& b, auto&) { b[2] = 3; }},
        {"offsets beyond the data",
         [](auto& b, auto& put) {
             put(b, 6 + 12, 0x7FFFFFFF);
             put(b, 6 + 16 + 12, 0x7FFFFFFF);
         }},
        {"sizes beyond the data",
         [](auto& b, auto& put) {
             put(b, 6 + 8, 0xFFFFFFF0);
             put(b, 6 + 16 + 8, 0xFFFFFFF0);
         }},
        {"cut after the directory", [](auto& b, auto&) { b.resize(6 + 32 + 10); }},
    };
    for (const Damage& d : damages) {
        std::vector<unsigned char> bad = ico;
        d.apply(bad, putDword);
        QImage image;
        EXPECT_FALSE(platform::DecodeIconFile(bad.data(), bad.size(), 16, 16, image)) << d.what;
    }
    QImage image;
    // The header announces 40 bytes and a 2 by 2 picture of 8 bits, but the array stops after 20.
    const unsigned char header[] = {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0};
    EXPECT_FALSE(platform::DecodeBitmap(header, sizeof(header), image)); // palette past the end
    EXPECT_FALSE(platform::DecodeImage("nonsense", 8, nullptr, image));
}

} // namespace

#endif
