#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Font.h"

namespace {

struct Seen {
    std::vector<std::u16string> faces;
    int stopAfter = -1; // the callback returns 0 on that call
};

int CALLBACK Collect(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
    auto* seen = reinterpret_cast<Seen*>(lParam);
    seen->faces.emplace_back(lf->lfFaceName);
    EXPECT_EQ(type, TRUETYPE_FONTTYPE);
    return static_cast<int>(seen->faces.size()) == seen->stopAfter ? 0 : 1;
}

TEST(FontEnumTest, FamiliesAreListedAndAskedForByName) {
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW any{};
    any.lfCharSet = DEFAULT_CHARSET;
    Seen all;
    EXPECT_EQ(EnumFontFamiliesExW(dc, &any, &Collect, reinterpret_cast<LPARAM>(&all), 0), 1);
    ASSERT_FALSE(all.faces.empty());

    // One face asked for by name, in any case; a face that is not installed gives no call.
    struct Case {
        std::u16string face;
        size_t calls;
    } cases[] = {{all.faces.front(), 1}, {u"No Such Face 4711", 0}};
    for (const Case& c : cases) {
        LOGFONTW lf{};
        std::copy(c.face.begin(), c.face.end(), lf.lfFaceName);
        Seen one;
        EXPECT_EQ(EnumFontFamiliesExW(dc, &lf, &Collect, reinterpret_cast<LPARAM>(&one), 0), 1);
        EXPECT_EQ(one.faces.size(), c.calls);
    }

    // A callback that answers 0 ends the enumeration with 0.
    Seen stopped;
    stopped.stopAfter = 1;
    EXPECT_EQ(EnumFontFamiliesExW(dc, &any, &Collect, reinterpret_cast<LPARAM>(&stopped), 0), 0);
    EXPECT_EQ(stopped.faces.size(), 1U);
    DeleteDC(dc);
}

} // namespace
