/*
 * Checks a clipboard that keeps text in one format and offers it converted in the others, with
 * Win32's rules for opening, ownership and errors. Text goes in through Put, which opens, empties,
 * fills and closes the clipboard, so a test opens it again before reading. The block helpers build
 * global memory and the reading helpers copy it out under a lock. The clipboard is shared by the
 * whole process and is therefore reset around each test. With Qt present, the exchange with Qt's
 * clipboard is checked too.
 */
#include "platform/win/sys/Clipboard.h"

#include <gtest/gtest.h>

// The mirroring test needs Qt; until the test program links it, that test is left out.
#if __has_include(<QClipboard>)
#include <QClipboard>
#include <QGuiApplication>
#define CLIPBOARD_TEST_WITH_QT 1
#endif

#include <cstring>
#include <string>
#include <thread>

#include "platform/base/sys/LastError.h"
#include "platform/win/msg/EventLoop.h"
#include "platform/win/sys/GlobalMemory.h"

namespace {

const std::u16string kCyrillic = u"Привет, мир";
// The same text in Windows-1251 and in CP866.
const std::string kAnsi = "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0";
const std::string kOem = "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0";

// Returns a block that belongs to the caller until SetClipboardData accepts it; from then on the
// clipboard frees it.
HGLOBAL Block(const void* data, size_t size) {
    return platform::GlobalAllocCopy(data, size);
}
// The size is in bytes and includes the terminator: "x" makes a block of (1 + 1) * 2 = 4 bytes.
HGLOBAL WideBlock(const std::u16string& s) {
    return Block(s.c_str(), (s.size() + 1) * 2);
}
HGLOBAL NarrowBlock(const std::string& s) {
    return Block(s.c_str(), s.size() + 1);
}

// Copies the text before unlocking, since the pointer is only good while the block is locked. A
// handle that cannot be locked, such as null, reads as empty text. The block must hold a
// terminator.
std::u16string WideOf(HANDLE h) {
    const auto* p = static_cast<const char16_t*>(GlobalLock(h));
    std::u16string s = p ? std::u16string(p) : std::u16string();
    GlobalUnlock(h);
    return s;
}
std::string NarrowOf(HANDLE h) {
    const auto* p = static_cast<const char*>(GlobalLock(h));
    std::string s = p ? std::string(p) : std::string();
    GlobalUnlock(h);
    return s;
}

class ClipboardTest : public ::testing::Test {
protected:
    // Mirroring is switched off so that the desktop's own clipboard cannot change what a test
    // sees; the Qt test switches it on for itself.
    void SetUp() override {
        platform::ResetClipboard();
        platform::SetClipboardMirroring(false);
    }
    void TearDown() override { platform::ResetClipboard(); }

    // EmptyClipboard comes before the data, so the format placed here is the only one not made by
    // conversion. An ASSERT that fails in here ends Put alone, not the calling test.
    void Put(UINT format, HGLOBAL h) {
        ASSERT_TRUE(OpenClipboard(nullptr));
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_EQ(SetClipboardData(format, h), h);
        ASSERT_TRUE(CloseClipboard());
    }
};

TEST_F(ClipboardTest, CyrillicTextRoundTripsThroughEveryTextFormat) {
    Put(CF_UNICODETEXT, WideBlock(kCyrillic));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(WideOf(GetClipboardData(CF_UNICODETEXT)), kCyrillic);
    EXPECT_EQ(NarrowOf(GetClipboardData(CF_TEXT)), kAnsi);
    EXPECT_EQ(NarrowOf(GetClipboardData(CF_OEMTEXT)), kOem);
    CloseClipboard();

    // Now the other way round: the narrow text is what was stored and the wide text is made from
    // it.
    Put(CF_TEXT, NarrowBlock(kAnsi));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(WideOf(GetClipboardData(CF_UNICODETEXT)), kCyrillic);
    EXPECT_EQ(NarrowOf(GetClipboardData(CF_TEXT)), kAnsi);
    CloseClipboard();
}

TEST_F(ClipboardTest, ConvertedTextFollowsNewText) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_UNICODETEXT, WideBlock(u"один"));
    // This read makes the CF_TEXT form of the first word. The clipboard is not emptied before the
    // second word is set, so a kept conversion has to be dropped at that point or the old word
    // would come back.
    EXPECT_EQ(NarrowOf(GetClipboardData(CF_TEXT)), "\xEE\xE4\xE8\xED");
    SetClipboardData(CF_UNICODETEXT, WideBlock(u"два"));
    EXPECT_EQ(NarrowOf(GetClipboardData(CF_TEXT)), "\xE4\xE2\xE0");
    CloseClipboard();
}

TEST_F(ClipboardTest, AvailabilityAndEnumerationIncludeConvertibleText) {
    // Asking whether a format is available works without opening the clipboard, unlike reading its
    // data.
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    Put(CF_UNICODETEXT, WideBlock(u"x"));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    // One stored format plus the two it converts to: CF_UNICODETEXT, CF_TEXT and CF_OEMTEXT.
    EXPECT_EQ(CountClipboardFormats(), 3);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Enumeration starts from 0, takes the previous answer each time and ends with 0. The stored
    // format comes first, the converted ones after it.
    EXPECT_EQ(EnumClipboardFormats(0), CF_UNICODETEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), CF_TEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), CF_OEMTEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_OEMTEXT), 0u);
    CloseClipboard();
}

TEST_F(ClipboardTest, DataNeedsTheClipboardOpen) {
    HGLOBAL h = WideBlock(u"x");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    // The clipboard refused the block, so it still belongs to the test and must be freed here.
    GlobalFree(h);

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr); // delayed rendering is not there
    // A value that is no global block is refused even with the clipboard open.
    EXPECT_EQ(SetClipboardData(CF_TEXT, reinterpret_cast<HANDLE>(0x1234)), nullptr);
    CloseClipboard();
}

TEST_F(ClipboardTest, AnotherThreadCannotOpenItMeanwhile) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(OpenClipboard(nullptr)); // the same thread again
    BOOL other = TRUE;
    // The clipboard is held by a thread, not by the process. The join makes the result safe to
    // read on this thread.
    std::thread([&] { other = OpenClipboard(nullptr); }).join();
    EXPECT_FALSE(other);
    CloseClipboard();
    // The same call succeeds once the first thread has closed the clipboard. The new thread closes
    // it itself, as the opening belongs to that thread.
    std::thread([&] {
        other = OpenClipboard(nullptr);
        CloseClipboard();
    }).join();
    EXPECT_TRUE(other);
}

TEST_F(ClipboardTest, ClipboardOwnsAndFreesItsBlocks) {
    HGLOBAL first = WideBlock(u"first");
    Put(CF_UNICODETEXT, first);
    EXPECT_TRUE(platform::IsGlobalBlock(first));
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The converted block is the clipboard's as well: the caller must not free it, and it dies
    // with the stored one when the clipboard is emptied.
    HANDLE converted = GetClipboardData(CF_TEXT);
    EmptyClipboard();
    EXPECT_FALSE(platform::IsGlobalBlock(first));
    EXPECT_FALSE(platform::IsGlobalBlock(converted));
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr);
    CloseClipboard();
}

TEST_F(ClipboardTest, UnterminatedTextIsReadWithinItsBlock) {
    const char16_t raw[3] = {u'а', u'б', u'в'}; // no terminator
    // The block is exactly 6 bytes, three characters with nothing after them, so the conversion
    // has to stop at the block's size instead of looking for a terminator. The narrow result does
    // get one, or NarrowOf could not read it.
    Put(CF_UNICODETEXT, Block(raw, sizeof(raw)));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(NarrowOf(GetClipboardData(CF_TEXT)), "\xE0\xE1\xE2");
    CloseClipboard();
}

#ifdef CLIPBOARD_TEST_WITH_QT
TEST_F(ClipboardTest, TextIsMirroredWithQtsClipboard) {
    ASSERT_TRUE(platform::EnsureGuiApplication());
    platform::SetClipboardMirroring(true);
    QClipboard* qt = QGuiApplication::clipboard();

    Put(CF_UNICODETEXT, WideBlock(kCyrillic));
    EXPECT_EQ(qt->text().toStdU16String(), kCyrillic);

    // Text another program put there is taken in at the next open.
    qt->setText(QStringLiteral("Снаружи"));
    // Lets Qt deliver any pending change notice before the clipboard is opened.
    QCoreApplication::processEvents();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(WideOf(GetClipboardData(CF_UNICODETEXT)), u"Снаружи");
    EXPECT_EQ(NarrowOf(GetClipboardData(CF_TEXT)), "\xD1\xED\xE0\xF0\xF3\xE6\xE8");
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    CloseClipboard();

    // Our own text read back is the same text.
    Put(CF_TEXT, NarrowBlock(kAnsi));
    // Handling the events gives a notice of our own change the chance to arrive; it must not
    // replace the stored CF_TEXT, which is read back below.
    QCoreApplication::processEvents();
    EXPECT_EQ(qt->text().toStdU16String(), kCyrillic);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(NarrowOf(GetClipboardData(CF_TEXT)), kAnsi);
    CloseClipboard();
}
#endif

} // namespace
