/*
 * Exercises a file held in memory, either in a buffer it allocates or in one the caller lends. A
 * write past the end of the buffer enlarges it in steps of the size given at construction; a lent
 * buffer without a step cannot grow, and one with a step is left behind for a buffer of the file's
 * own. Detach ends the file's hold on the buffer and returns it. The probe class shows the
 * buffer's address and size, which tell these cases apart.
 */
#include "platform/base/file/CMemFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/except/Exception.h"

namespace {

// Shows the buffer the file holds, which subclasses of the system read directly.
class CMemFileProbe : public CMemFile {
public:
    using CMemFile::CMemFile;
    // The allocated size, which may be larger than the length: after one byte is written it is a
    // full step of 1024.
    SIZE_T BufferSize() const { return m_nBufferSize; }
    const BYTE* Buffer() const { return m_lpBuffer; }
};

std::string ReadAll(CFile& file) {
    file.SeekToBegin();
    std::string bytes(size_t(file.GetLength()), '\0');
    EXPECT_EQ(file.Read(bytes.data(), UINT(bytes.size())), bytes.size());
    return bytes;
}

template <class T, class F> int CauseOf(F f) {
    try {
        f();
    } catch (T* e) {
        // Copied before Delete, which may free the object. The -1 below stands for "nothing
        // thrown".
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

} // namespace

TEST(CMemFileTest, GrowsInWholeStepsAndKeepsItsBytes) {
    CMemFileProbe file(1024);
    EXPECT_EQ(file.GetLength(), 0u);
    file.Write("a", 1);
    EXPECT_EQ(file.BufferSize(), 1024u);
    std::string block(1024, 'b');
    file.Write(block.data(), UINT(block.size()));
    // 1 + 1024 = 1025 bytes no longer fit in one step, so the buffer takes two.
    EXPECT_EQ(file.BufferSize(), 2048u);
    EXPECT_EQ(file.GetLength(), 1025u);
    std::string big(5000, 'c');
    file.Write(big.data(), UINT(big.size()));
    // 1025 + 5000 = 6025 bytes need six steps, 6 * 1024 = 6144, taken in a single write.
    EXPECT_EQ(file.BufferSize(), 6144u);
    EXPECT_EQ(ReadAll(file), "a" + block + big);
}

TEST(CMemFileTest, SeekReadWriteAndLength) {
    CMemFile file;
    file.Write("hello world", 11);
    EXPECT_EQ(file.GetPosition(), 11u);
    EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
    char buf[16] = {};
    EXPECT_EQ(file.Read(buf, sizeof(buf)), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(file.Read(buf, sizeof(buf)), 0u);

    // Writing past the end fills the gap with zeros.
    file.Seek(3, CFile::end);
    // The position is now 11 + 3 = 14, so the '!' lands at offset 14, bytes 11 to 13 become the
    // gap and the length becomes 15.
    file.Write("!", 1);
    EXPECT_EQ(ReadAll(file), std::string("hello world\0\0\0!", 15));

    file.SetLength(5);
    // ReadAll left the position at 15; cutting the file to 5 must pull it back to the new end.
    EXPECT_EQ(file.GetPosition(), 5u);
    EXPECT_EQ(ReadAll(file), "hello");
    file.SetLength(7);
    // Bytes 5 and 6 held " w" before the cut, so growing again has to clear them instead of
    // bringing the old text back.
    EXPECT_EQ(ReadAll(file), std::string("hello\0\0", 7));

    file.SeekToBegin();
    EXPECT_EQ(CauseOf<CFileException>([&] { file.Seek(-1, CFile::current); }), CFileException::badSeek);
    // A refused seek leaves the position where it was.
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(file.SeekToEnd(), 7u);
}

TEST(CMemFileTest, FixedCallerBufferIsTheWholeFileAndCannotGrow) {
    BYTE buffer[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
    CMemFile file(buffer, sizeof(buffer));
    // Without a grow step the lent bytes count as contents, so the length is 8 from the start.
    EXPECT_EQ(file.GetLength(), 8u);
    char head[4] = {};
    file.Read(head, 3);
    EXPECT_STREQ(head, "123");

    file.SeekToBegin();
    file.Write("ab", 2);
    EXPECT_EQ(buffer[0], 'a');
    file.Seek(7, CFile::begin);
    CMemoryException* e = nullptr;
    try {
        // Two bytes at offset 7 need 9 and the buffer has 8. The write is refused as a whole: the
        // 'x' that would still have fitted is not stored either.
        file.Write("xy", 2);
    } catch (CMemoryException* caught) {
        e = caught;
    }
    ASSERT_NE(e, nullptr);
    e->Delete();
    EXPECT_EQ(buffer[7], '8');
    EXPECT_EQ(file.GetLength(), 8u);
}

TEST(CMemFileTest, GrowingOverACallerBufferMovesToItsOwnBuffer) {
    // The caller's buffer is on the stack: the file must never realloc or free it.
    BYTE buffer[4] = {};
    CMemFileProbe file(buffer, sizeof(buffer), 16);
    // With a grow step the lent buffer is only room to write in, so the file starts empty.
    EXPECT_EQ(file.GetLength(), 0u);
    file.Write("abc", 3);
    EXPECT_EQ(file.Buffer(), buffer);
    EXPECT_EQ(std::memcmp(buffer, "abc", 3), 0);
    file.Write("defgh", 5);
    EXPECT_NE(file.Buffer(), buffer);
    // 3 + 5 = 8 bytes exceed the 4 lent, and one step of 16 on top of those 4 gives 20.
    EXPECT_EQ(file.BufferSize(), 20u);
    EXPECT_EQ(ReadAll(file), "abcdefgh");
    EXPECT_EQ(std::memcmp(buffer, "abc", 3), 0);
}

TEST(CMemFileTest, DetachHandsOverTheBytesAndLeavesTheFileEmpty) {
    CMemFile file(64);
    file.Write("payload", 7);
    // Has to be read before Detach, which sets the length back to 0.
    const ULONGLONG length = file.GetLength();
    BYTE* bytes = file.Detach();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size_t(length)), "payload");
    // After Detach the bytes belong to the caller, who releases them with free.
    std::free(bytes);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.GetPosition(), 0u);
    // The file goes on growing with its own steps.
    file.Write("x", 1);
    EXPECT_EQ(ReadAll(file), "x");

    BYTE own[3] = {'q', 'r', 's'};
    file.Attach(own, sizeof(own));
    EXPECT_EQ(ReadAll(file), "qrs");
    // The same pointer comes back and not a copy, so there is nothing to free here.
    EXPECT_EQ(file.Detach(), own);
}
