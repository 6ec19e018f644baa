/*
 * Tests the lookup of embedded resources by module, type and name, and the search order used when
 * no module is given. One fixture reads files embedded by the build and compares their bytes, and
 * skips its tests when they are absent. The other registers two libraries with one-byte resources,
 * so the byte that comes back tells which module answered. Both go through Bytes, which runs the
 * Win32 sequence of find, load, lock and size.
 */
#include "platform/base/res/ResourceRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/sys/LastError.h"

namespace {

// The test program's own resources come from tests/platform/base/res/resources/resources.txt.
HINSTANCE TestProgram() {
    // Repeated registration under this name gives the same handle, which the comparisons with
    // TestProgram() below rely on.
    return platform::RegisterResourceModule(u"platform_tests", platform::ResourceModuleKind::Program);
}

// The length has to come from SizeofResource, as the locked pointer carries none. A missing
// resource gives an empty vector, so a size check also notices a failed lookup.
std::vector<unsigned char> Bytes(HMODULE module, LPCTSTR name, LPCTSTR type) {
    HRSRC res = FindResource(module, name, type);
    if (!res)
        return {};
    const auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(module, res)));
    return std::vector<unsigned char>(p, p + SizeofResource(module, res));
}

std::vector<unsigned char> Utf16WithBom(std::u16string_view text) {
    std::vector<unsigned char> out{0xFF, 0xFE};
    for (char16_t c : text) {
        out.push_back(static_cast<unsigned char>(c & 0xFF));
        out.push_back(static_cast<unsigned char>(c >> 8));
    }
    return out;
}

// The files of tests/platform/base/res/resources are embedded by the build
// (pelmar_add_resources(platform_tests ...) in the CMake files).
bool Embedded() {
    return FindResource(nullptr, MAKEINTRESOURCE(7001), RT_HTML) != nullptr;
}

class ResourceRegistryEmbedded : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test bodies from running, so a build without the embedded files
    // reports skipped tests and not failures.
    void SetUp() override {
        if (!Embedded())
            GTEST_SKIP()
                << "test resources not embedded: pelmar_add_resources(platform_tests ...) is missing";
    }
};

TEST_F(ResourceRegistryEmbedded, HtmlIsConvertedToUtf16WithByteOrderMark) {
    // "<p>Привет, мир!</p>{--}\n" written as UTF-8 in the source file.
    const std::vector<unsigned char> golden = {
        0xFF, 0xFE, 0x3C, 0x00, 0x70, 0x00, 0x3E, 0x00, 0x1F, 0x04, 0x40, 0x04, 0x38, 0x04, 0x32, 0x04, 0x35,
        0x04, 0x42, 0x04, 0x2C, 0x00, 0x20, 0x00, 0x3C, 0x04, 0x38, 0x04, 0x40, 0x04, 0x21, 0x00, 0x3C, 0x00,
        0x2F, 0x00, 0x70, 0x00, 0x3E, 0x00, 0x7B, 0x00, 0x2D, 0x00, 0x2D, 0x00, 0x7D, 0x00, 0x0A, 0x00};
    EXPECT_EQ(Bytes(nullptr, MAKEINTRESOURCE(7001), RT_HTML), golden);
    // A byte-order mark in the source is not doubled.
    EXPECT_EQ(Bytes(nullptr, MAKEINTRESOURCE(7002), RT_HTML), Utf16WithBom(u"<b>Ё</b>"));
}

TEST_F(ResourceRegistryEmbedded, BytesEncodingAndBinaryFilesStayAsTheyAre) {
    // The Cyrillic word stays in its UTF-8 bytes here, unlike in the two HTML resources above: no
    // byte-order mark is added and nothing is widened.
    const std::string sheet = "<?xml version=\"1.0\"?><Workbook>Лист</Workbook>";
    EXPECT_EQ(Bytes(nullptr, MAKEINTRESOURCE(7003), RT_HTML),
              std::vector<unsigned char>(sheet.begin(), sheet.end()));

    // Signature and closing chunk are both compared, and 63 + 12 is the full 75 bytes, so neither
    // end of the file was cut or changed.
    const std::vector<unsigned char> png = Bytes(nullptr, MAKEINTRESOURCE(7010), MAKEINTRESOURCE(2110));
    ASSERT_EQ(png.size(), 75u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(std::memcmp(png.data() + 63, "\0\0\0\0IEND\xae\x42\x60\x82", 12), 0);
    // Zero and high bytes survive the embedding: the bitmap's header holds both.
    const std::vector<unsigned char> bmp = Bytes(nullptr, MAKEINTRESOURCE(7011), RT_BITMAP);
    ASSERT_EQ(bmp.size(), 70u);
    EXPECT_EQ(bmp[0], 'B');
    // A bitmap holds its file size from byte 2 on, low byte first, so 70 is followed by a zero.
    // Byte 54 is the first pixel byte, after headers of 14 and 40 bytes.
    EXPECT_EQ(bmp[2], 70);
    EXPECT_EQ(bmp[3], 0);
    EXPECT_EQ(bmp[54], 0xFF); // the blue of the bottom-left pixel
    EXPECT_EQ(Bytes(nullptr, MAKEINTRESOURCE(7012), RT_GROUP_ICON).size(), 1150u);
}

TEST_F(ResourceRegistryEmbedded, TextIsFollowedByTwoZeroBytes) {
    HRSRC res = FindResource(nullptr, MAKEINTRESOURCE(7001), RT_HTML);
    ASSERT_NE(res, nullptr);
    const auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(nullptr, res)));
    const DWORD size = SizeofResource(nullptr, res);
    // These two bytes lie past the reported size. They let the text be read as a NUL-terminated
    // UTF-16 string, although SizeofResource does not count them.
    EXPECT_EQ(p[size], 0);
    EXPECT_EQ(p[size + 1], 0);
}

TEST_F(ResourceRegistryEmbedded, NamesAndNamedTypesIgnoreCase) {
    struct Case {
        LPCTSTR name;
        LPCTSTR type;
        size_t size;
    } cases[] = {
        {u"click", u"wave", 44},
        {u"CLICK", u"Wave", 44},
        {u"logo.png", RT_RCDATA, 75},
        {u"#7010", u"#2110", 75}, // "#n" is the id n
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bytes(TestProgram(), c.name, c.type).size(), c.size) << std::u16string(c.name).size();
}

class ResourceRegistryChain : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: B is registered after A, so B comes before A in the search.
        libA = platform::RegisterResourceModule(u"testliba", platform::ResourceModuleKind::Library);
        libB = platform::RegisterResourceModule(u"TestLibB", platform::ResourceModuleKind::Library);
        // Id 7001 is in libA and the program, and 7002 in both libraries, so each id has two
        // candidates and the letter shows which one won.
        platform::RegisterResource(libA, RT_RCDATA, MAKEINTRESOURCE(7001), "A", 1);
        platform::RegisterResource(libA, RT_RCDATA, MAKEINTRESOURCE(7002), "A", 1);
        platform::RegisterResource(libB, RT_RCDATA, MAKEINTRESOURCE(7002), "B", 1);
        platform::RegisterResource(libA, RT_HTML, MAKEINTRESOURCE(7001), "A", 1);
        // The program's module is not removed in TearDown, so this entry outlives the test. With
        // true as the last argument, a later SetUp can register it again over the old one.
        platform::RegisterResourceCopy(TestProgram(), RT_RCDATA, MAKEINTRESOURCE(7001), "P", 1, true);
    }
    void TearDown() override {
        // Clears the current resource module, which would otherwise stay first in the search for
        // later tests.
        AfxSetResourceHandle(nullptr);
        platform::UnregisterResourceModule(libA);
        platform::UnregisterResourceModule(libB);
    }
    static std::string Text(HMODULE module, WORD id, LPCTSTR type = RT_RCDATA) {
        const std::vector<unsigned char> b = Bytes(module, MAKEINTRESOURCE(id), type);
        return std::string(b.begin(), b.end());
    }

    HINSTANCE libA = nullptr;
    HINSTANCE libB = nullptr;
};

TEST_F(ResourceRegistryChain, ProgramFirstThenLibrariesLoadedLastFirst) {
    EXPECT_EQ(Text(nullptr, 7001), "P");
    EXPECT_EQ(Text(nullptr, 7002), "B");
    // The program's HTML 7001 replaces the library's.
    if (Embedded()) {
        // The program's text has 24 UTF-16 units: 2 bytes of mark and 48 of text make 50. The
        // library's resource has one byte.
        EXPECT_EQ(Bytes(nullptr, MAKEINTRESOURCE(7001), RT_HTML).size(), 50u);
    }
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(7001), RT_RCDATA), TestProgram());
    EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(7002), RT_RCDATA), libB);

    HINSTANCE order[8] = {};
    // The program and the two libraries make three, and a larger count is allowed because other
    // modules may be registered too.
    ASSERT_GE(platform::GetResourceSearchOrder(order, 8), 3);
    EXPECT_EQ(order[0], TestProgram());
    const auto posA = std::find(order, order + 8, libA) - order;
    const auto posB = std::find(order, order + 8, libB) - order;
    EXPECT_LT(posB, posA);
}

TEST_F(ResourceRegistryChain, ModuleLookupsSearchThatModuleOnly) {
    EXPECT_EQ(Text(libA, 7001), "A");
    EXPECT_EQ(Text(libA, 7002), "A");
    EXPECT_EQ(Text(libB, 7002), "B");
    // libA does have 7001, but a lookup with a module given does not go on to other modules.
    EXPECT_EQ(FindResource(libB, MAKEINTRESOURCE(7001), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND); // the type is there, the name is not
    // libB holds nothing of type RT_HTML, so this time the type is reported as missing and not the
    // name.
    EXPECT_EQ(FindResource(libB, MAKEINTRESOURCE(7001), RT_HTML), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    // A resource handle belongs to its module.
    HRSRC res = FindResource(libA, MAKEINTRESOURCE(7001), RT_RCDATA);
    EXPECT_EQ(LoadResource(libB, res), nullptr);
    // The same handle works with libA, so the refusal above came from the wrong module and not
    // from a bad handle.
    EXPECT_EQ(SizeofResource(libA, res), 1u);
}

TEST_F(ResourceRegistryChain, CurrentResourceModuleIsSearchedFirst) {
    EXPECT_EQ(AfxGetResourceHandle(), TestProgram());
    AfxSetResourceHandle(libA);
    EXPECT_EQ(AfxGetResourceHandle(), libA);
    // Making libA current puts it ahead of both the program and libB: 7001 changes from P to A,
    // and 7002 from B to A.
    EXPECT_EQ(Text(nullptr, 7001), "A");
    EXPECT_EQ(Text(nullptr, 7002), "A");
    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(Text(nullptr, 7001), "P");
}

TEST_F(ResourceRegistryChain, ModulesAreFoundByFileName) {
    EXPECT_EQ(GetModuleHandle(nullptr), TestProgram());
    EXPECT_EQ(AfxGetInstanceHandle(), TestProgram());
    // The folder, the .dll ending and the case are all ignored, which leaves the name that libA
    // was registered with.
    EXPECT_EQ(GetModuleHandle(u"Z:\\opt\\tandor\\TestLibA.dll"), libA);
    EXPECT_EQ(GetModuleHandle(u"testlibb"), libB);
    EXPECT_EQ(GetModuleHandle(u"platform_tests.exe"), TestProgram());
    EXPECT_EQ(GetModuleHandle(u"nosuch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(ResourceRegistryChain, RemovedModuleLeavesStaleHandles) {
    // Both handles are taken while the module is still registered, so that they can be tried again
    // after its removal.
    HRSRC res = FindResource(libB, MAKEINTRESOURCE(7002), RT_RCDATA);
    HGLOBAL data = LoadResource(libB, res);
    ASSERT_NE(LockResource(data), nullptr);
    platform::UnregisterResourceModule(libB);
    EXPECT_EQ(LockResource(data), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, res), 0u);
    EXPECT_EQ(FindResource(libB, MAKEINTRESOURCE(7002), RT_RCDATA), nullptr);
    // With libB gone, the search falls through to the copy of 7002 in libA.
    EXPECT_EQ(Text(nullptr, 7002), "A");
    // A module of the same name later is a new module with a new handle.
    HINSTANCE again = platform::RegisterResourceModule(u"TestLibB", platform::ResourceModuleKind::Library);
    EXPECT_NE(again, libB);
    // TearDown unregisters libB, so it has to hold the new handle, or the new module would stay
    // registered.
    libB = again;
}

TEST_F(ResourceRegistryChain, FirstRegistrationOfAResourceStays) {
    // Without the replace argument, a second registration returns false and the old data stays.
    // RegisterResourceCopy with true puts the new data in its place.
    EXPECT_FALSE(platform::RegisterResource(libA, RT_RCDATA, MAKEINTRESOURCE(7001), "X", 1));
    EXPECT_EQ(Text(libA, 7001), "A");
    EXPECT_TRUE(platform::RegisterResourceCopy(libA, RT_RCDATA, MAKEINTRESOURCE(7001), "Y", 1, true));
    EXPECT_EQ(Text(libA, 7001), "Y");
}

} // namespace
