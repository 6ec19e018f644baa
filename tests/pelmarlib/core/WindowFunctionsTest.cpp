// Rectangle fitting, rotated text, class registration, the clipboard test and the flag word.

#include "pelmarlib/core/WindowFunctions.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>
#include <future>
#include <thread>

#include "pelmarlib/core/CAccessManager.h"
#include "platform/base/except/Exception.h"
#include "platform/base/res/ResourceRegistry.h"
#include "tests/platform/win/test/WinTestFixture.h"

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PutRectToRectTest, FitsMovesAndCuts) {
    struct Case {
        RECT rect;
        RECT bounds;
        int shrink;
        RECT expected;
    };
    const RECT screen{0, 0, 1024, 768};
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

TEST(CompatibilityFlagsTest, SetBitsAreSeenUntilReset) {
    ResetCompatibilityFlags();
    EXPECT_FALSE(IS_FIX_MEKT41(0xFFFFFFFF));
    FIX_MEKT41_PROBLEMS(2);
    EXPECT_TRUE(IS_FIX_MEKT41(2 | 8));
    EXPECT_FALSE(IS_FIX_MEKT41(1));
    ResetCompatibilityFlags();
    EXPECT_FALSE(IS_FIX_MEKT41(2));
}

TEST(IsAllowedTest, AsksTheAccessManager) {
    CAccessManager* am = GetAccessManager();
    am->RegisterObject(424242, u"test");
    am->RegisterRight(424242, 1);
    am->DisableAllowAll();
    EXPECT_TRUE(IsAllowed(424242, 1));
    EXPECT_FALSE(IsAllowed(424242, 2));
    am->ClearRights();
    am->SetAllowAll(TRUE);
    EXPECT_TRUE(IsAllowed(424242, 2));
}

class WindowFunctionsTest : public wintest::WinTest {
protected:
    void TearDown() override {
        platform::ResetMonitors();
        WinTest::TearDown();
    }

    // The bounding box of the pixels text drew in a white picture.
    static RECT Inked(HDC dc, int w, int h) {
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
    const platform::MonitorSpec two[] = {{{0, 0, 1024, 768}, {0, 0, 1024, 740}},
                                         {{1024, 0, 2048, 768}, {1024, 30, 2048, 768}}};
    platform::SetMonitors(two, 2);
    EXPECT_TRUE(SameRect(GetNearestMonitorRect({1500, 100, 1600, 200}), {1024, 30, 2048, 768}));
    EXPECT_TRUE(SameRect(GetNearestMonitorRect({-500, 100, -400, 200}), {0, 0, 1024, 740}));
}

TEST_F(WindowFunctionsTest, RotatedTextRunsAsTheEscapementSays) {
    struct Case {
        int escapement;
        bool draws;
        bool tall; // the ink is higher than wide
    };
    const Case cases[] = {{0, true, false}, {900, true, true}, {-900, true, true}, {450, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escapement);
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateCompatibleBitmap(dc, 200, 200);
        HBITMAP oldBmp = SelectObject(dc, bmp);
        RECT all{0, 0, 200, 200};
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
        SelectObject(dc, oldFont);
        DeleteObject(font);
        SelectObject(dc, oldBmp);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
}

TEST_F(WindowFunctionsTest, ClassRegisteredOnceAndComparedIgnoringCase) {
    EXPECT_EQ(std::u16string(PelmarRegisterWndClass(u"PelmarTestClass", CS_DBLCLKS)), u"PelmarTestClass");
    EXPECT_EQ(std::u16string(PelmarRegisterWndClass(u"PelmarTestClass", 0)), u"PelmarTestClass");
    WNDCLASS wc{};
    ASSERT_TRUE(GetClassInfo(AfxGetInstanceHandle(), u"PelmarTestClass", &wc));
    EXPECT_EQ(wc.style, CS_DBLCLKS); // the second call registered nothing
    HWND h = CreateWindowEx(0, u"PelmarTestClass", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(PelmarAfxCompareClassName(h, u"pelmartestclass"));
    EXPECT_FALSE(PelmarAfxCompareClassName(h, u"PelmarTestClas"));
    DestroyWindow(h);
    // A class the system refuses throws the resource exception.
    bool thrown = false;
    try {
        PelmarRegisterWndClass(u"", 0);
    } catch (CResourceException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

TEST_F(WindowFunctionsTest, ChildChain) {
    HWND top = Top();
    HWND mid = Child(top, 1);
    HWND leaf = Child(mid, 2);
    HWND other = Top();
    EXPECT_TRUE(IsChildEx(top, leaf));
    EXPECT_TRUE(IsChildEx(leaf, leaf));
    EXPECT_FALSE(IsChildEx(leaf, top));
    EXPECT_FALSE(IsChildEx(other, leaf));
    EXPECT_FALSE(IsChildEx(nullptr, leaf));
}

TEST_F(WindowFunctionsTest, ClipboardEmptyUnlessItHoldsText) {
    HWND h = Top();
    auto put = [&](const char16_t* text) {
        ASSERT_TRUE(OpenClipboard(h));
        EmptyClipboard();
        if (text != nullptr) {
            const size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
            HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
            std::memcpy(GlobalLock(mem), text, bytes);
            GlobalUnlock(mem);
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
    std::promise<void> done;
    std::thread holder([&] {
        opened.set_value(OpenClipboard(nullptr) != FALSE);
        done.get_future().wait();
        CloseClipboard();
    });
    ASSERT_TRUE(opened.get_future().get());
    EXPECT_TRUE(IsClipboardEmpty(h));
    done.set_value();
    holder.join();
    EXPECT_FALSE(IsClipboardEmpty(h));
}

TEST(CreateImageFromResourceTest, DecodesEachTypeAndRefusesWhatDoesNot) {
    HINSTANCE module =
        platform::RegisterResourceModule(u"pelmarlib_tests_images", platform::ResourceModuleKind::Library);
    std::vector<std::vector<char>> keep;
    auto add = [&](UINT id, const char* file) {
        std::ifstream in(std::filesystem::path(PELMAR_TEST_SOURCE_DIR) / "pelmarlib/core/data" / file,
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
    const Case cases[] = {
        {9101, CXIMAGE_FORMAT_PNG, nullptr, true},  {9102, CXIMAGE_FORMAT_GIF, nullptr, true},
        {9103, CXIMAGE_FORMAT_BMP, module, true},   {9101, CXIMAGE_FORMAT_UNKNOWN, nullptr, true},
        {9103, CXIMAGE_FORMAT_PNG, nullptr, false}, {9199, CXIMAGE_FORMAT_PNG, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " as " << c.type);
        std::unique_ptr<CxImageA> image(CreateImageFromResource(c.id, c.type, c.module));
        ASSERT_EQ(image != nullptr, c.decodes);
        if (image) {
            EXPECT_EQ(image->GetWidth(), 4u);
            EXPECT_EQ(image->GetHeight(), 2u);
            EXPECT_EQ(image->GetPixelColor(0, 0), RGB(0, 0, 255));
            EXPECT_EQ(image->GetPixelColor(3, 1), RGB(255, 0, 0));
        }
    }
    EXPECT_EQ(CreateImageFromResource(u"JUNK", CXIMAGE_FORMAT_UNKNOWN), nullptr);
    platform::UnregisterResourceModule(module);
}

TEST(ComputerNameTest, AtMostFifteenCharacters) {
    const CString name = GetComputerNameW();
    EXPECT_LE(name.GetLength(), 15);
    EXPECT_FALSE(name.IsEmpty());
}

} // namespace
