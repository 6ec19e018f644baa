/*
 * Tests the compound file code by building files through IStorage and IStream, closing them, and
 * reading them back in three ways: through the same interfaces, through olefile and as raw bytes.
 * ExpectListing joins the three, with RawFile decoding the sectors and CheckTrees walking the
 * directory that RawFile found. The bytes are looked at after the root has been released, which is
 * why the tests fill a file inside Make or in a block of its own. DamagedFileTest takes the bytes
 * of one good file, changes chosen or random places in a copy, and looks at the status that
 * opening the copy gives.
 */
#include "platform/base/storage/CompoundFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <set>

#include "platform/base/storage/StructuredStorage.h"
#include "platform/base/sys/LastError.h"
#include "tests/platform/base/storage/StorageTestSupport.h"

using namespace storagetest;

namespace {

// One value has two uses: it marks an unused slot in the FAT, the mini FAT and the header's DIFAT,
// and a missing left, right or child link in a directory entry. Find also returns it for "not
// found". It must not be mixed up with kEnd, which closes a chain of sectors.
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kEnd = 0xFFFFFFFE;

// Builds the value from the highest byte down, so the bytes 01 02 00 00 give 0x0201, or 513. The
// cast to uint8_t matters where char is signed: a byte such as 0xFE would otherwise be
// sign-extended and set all the higher bits.
uint32_t Get32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}
// Writes in place, lowest byte first, and does not lengthen the string: at + 4 must lie within it.
// The damage cases rely on this, since a patched file keeps its size and all other offsets stay
// valid.
void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = char(v >> (8 * i));
}
void Put16(std::string& b, size_t at, uint16_t v) {
    b[at] = char(v);
    b[at + 1] = char(v >> 8);
}
void Put64(std::string& b, size_t at, uint64_t v) {
    Put32(b, at, uint32_t(v));
    Put32(b, at + 4, uint32_t(v >> 32));
}

// A reading of a file's raw structures, made independently of the code under test, to check what
// olefile does not (the directory's red-black trees, the DIFAT) and to damage files on purpose.
struct RawFile {
    // The whole file. The offsets that the methods below return are positions in this string, so
    // they also fit any copy of the same bytes that a test wants to patch.
    std::string bytes;
    uint32_t sectorSize = 512;
    std::vector<uint32_t> fatSectors;
    std::vector<uint32_t> fat;
    std::vector<uint32_t> dirChain;
    // DIFAT sectors in use beyond the list in the header; zero while the header's 109 slots are
    // enough.
    uint32_t numDifat = 0;

    struct Dir {
        std::u16string name;
        uint8_t type, color;
        uint32_t left, right, child, start;
        uint64_t size;
    };
    std::vector<Dir> dirs;

    // The header fills the place of one whole sector, hence the + 1. With 512-byte sectors, sector
    // 0 starts at 512 and sector 3 at 2048; with 4096-byte sectors, sector 0 starts at 4096.
    size_t Offset(uint32_t sector) const { return size_t(sectorSize) * (sector + 1); }
    // Finds where the link of a sector is stored, going through fatSectors because the FAT's own
    // sectors may lie anywhere. With 512-byte sectors one FAT sector holds 128 links, so the link
    // of sector 300 is in fatSectors[2], at entry 44, which is 176 bytes in.
    size_t FatEntryOffset(uint32_t sector) const {
        const uint32_t per = sectorSize / 4;
        return Offset(fatSectors[sector / per]) + 4 * (sector % per);
    }
    // The directory is a chain of sectors too, so an entry's number is first turned into a place
    // in dirChain. With 512-byte sectors there are 4 entries in each: entry 6 is in the second
    // sector of the chain, 256 bytes in.
    size_t DirOffset(uint32_t id) const {
        const uint32_t per = sectorSize / 128;
        return Offset(dirChain[id / per]) + 128 * (id % per);
    }
    // Follows the links from start until kEnd. The size test stops a chain that loops, after one
    // step more than the FAT has entries. Sector numbers are not checked against the FAT, so start
    // and the links must come from an intact file.
    std::vector<uint32_t> Chain(uint32_t start) const {
        std::vector<uint32_t> out;
        for (uint32_t s = start; s != kEnd && out.size() <= fat.size(); s = fat[s])
            out.push_back(s);
        return out;
    }
    // Looks through the whole directory, whatever storage an entry belongs to, and compares names
    // exactly, including case. A test that uses it needs a name that occurs once in the file.
    // Entries of type 0 are unused and are skipped.
    uint32_t Find(const std::u16string& name) const {
        for (uint32_t i = 0; i < dirs.size(); ++i) {
            if (dirs[i].type != 0 && dirs[i].name == name)
                return i;
        }
        return kFree;
    }

    // Decodes in the order in which the parts depend on each other: the sector size, the list of
    // FAT sectors, the FAT itself, the directory's chain through that FAT, and last the entries.
    // Offsets are used as they are found, so the bytes must be those of an intact file.
    explicit RawFile(std::string b) : bytes(std::move(b)) {
        // The header stores the size as a power of two: 9 gives 512 and 12 gives 4096.
        sectorSize = 1u << uint8_t(bytes[30]);
        const uint32_t per = sectorSize / 4;
        const uint32_t numFat = Get32(bytes, 44);
        numDifat = Get32(bytes, 72);
        // The header itself lists the first 109 FAT sectors. A smaller file fills only the first
        // numFat slots, and the rest must not be taken for sector numbers.
        for (uint32_t i = 0; i < numFat && i < 109; ++i)
            fatSectors.push_back(Get32(bytes, 76 + 4 * i));
        uint32_t d = Get32(bytes, 68);
        for (uint32_t k = 0; k < numDifat; ++k) {
            // The last entry of a DIFAT sector is the number of the next one, not of a FAT sector,
            // so a 512-byte sector lists 127 FAT sectors and one link. The second test stops at
            // numFat, because the last DIFAT sector is usually only partly filled.
            for (uint32_t j = 0; j + 1 < per && fatSectors.size() < numFat; ++j)
                fatSectors.push_back(Get32(bytes, Offset(d) + 4 * j));
            d = Get32(bytes, Offset(d) + 4 * (per - 1));
        }
        for (uint32_t s : fatSectors) {
            for (uint32_t j = 0; j < per; ++j)
                fat.push_back(Get32(bytes, Offset(s) + 4 * j));
        }
        // Needs the complete fat, since the directory may be spread over the file like any stream.
        dirChain = Chain(Get32(bytes, 48));
        for (uint32_t id = 0; id < dirChain.size() * (sectorSize / 128); ++id) {
            const size_t at = DirOffset(id);
            Dir e;
            // The stored length counts bytes and includes the closing null. For "Big" it is 8, so
            // the loop takes 8 / 2 - 1 = 3 characters; for an unused entry with length 0 it takes
            // none.
            const uint16_t len = uint16_t(uint8_t(bytes[at + 64]) | uint8_t(bytes[at + 65]) << 8);
            for (size_t c = 0; c + 1 < len / 2u; ++c)
                e.name.push_back(char16_t(uint8_t(bytes[at + 2 * c]) | uint8_t(bytes[at + 2 * c + 1]) << 8));
            e.type = uint8_t(bytes[at + 66]);
            e.color = uint8_t(bytes[at + 67]);
            e.left = Get32(bytes, at + 68);
            e.right = Get32(bytes, at + 72);
            e.child = Get32(bytes, at + 76);
            e.start = Get32(bytes, at + 116);
            e.size = Get32(bytes, at + 120) | uint64_t(Get32(bytes, at + 124)) << 32;
            dirs.push_back(e);
        }
    }
};

// The order in which a storage's tree is sorted: a shorter name comes before a longer one whatever
// its letters, and names of equal length compare by upper-cased characters. So "c" comes before
// "Ab", and "Ab" before "bb". Names that differ only in case are equal here, giving false both
// ways round.
bool NameLess(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return a.size() < b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = platform::UpcaseNameChar(a[i]);
        const char16_t y = platform::UpcaseNameChar(b[i]);
        if (x != y)
            return x < y;
    }
    return false;
}

// Checks every storage's tree: in order by name, red nodes with black children, the same number of
// black nodes on every path, a black root. Returns the first fault found, or "".
std::string CheckTrees(const RawFile& f) {
    std::string fault;
    // Returns the number of black nodes on the paths below and including id, counting a missing
    // child as 1. lo and hi are the nearest ancestors' names that the subtree must lie between;
    // null means no bound on that side. parentRed carries the parent's colour down, as an entry
    // has no link to its parent.
    std::function<int(uint32_t, const std::u16string*, const std::u16string*, bool)> walk =
        [&](uint32_t id, const std::u16string* lo, const std::u16string* hi, bool parentRed) -> int {
        if (id == kFree)
            return 1;
        const RawFile::Dir& e = f.dirs.at(id);
        // Both bounds are strict, so two equal names in one storage are reported as well. Checking
        // against the bounds and not just the parent catches a node that is on the right side of
        // its parent but on the wrong side of a grandparent.
        if ((lo && !NameLess(*lo, e.name)) || (hi && !NameLess(e.name, *hi)))
            fault = "out of order: " + Utf8(e.name);
        const bool red = e.color == 0;
        if (red && parentRed)
            fault = "red child of a red node: " + Utf8(e.name);
        const int l = walk(e.left, lo, &e.name, red);
        const int r = walk(e.right, &e.name, hi, red);
        if (l != r)
            fault = "black heights differ below " + Utf8(e.name);
        // A storage's child link leads to the root of a separate tree with its own order and its
        // own black height. That walk therefore starts without bounds, and its result does not go
        // into the count for the tree that holds the storage.
        if (e.type == 1 && e.child != kFree) {
            if (f.dirs.at(e.child).color == 0)
                fault = "red root below " + Utf8(e.name);
            walk(e.child, nullptr, nullptr, false);
        }
        return l + (red ? 0 : 1);
    };
    // Entry 0 is the root storage. Its child link is free when the file has no elements, and then
    // there is no tree to check.
    if (f.dirs.at(0).child != kFree)
        walk(f.dirs.at(0).child, nullptr, nullptr, false);
    return fault;
}

class CompoundFileTest : public TempFolderTest {
protected:
    // Creates a file and hands its root to fill; the file is closed afterwards.
    void Make(const std::string& rel, const std::function<void(IStorage*)>& fill) {
        // The local reference is the one that closes the file when Make returns, so fill must not
        // keep references to root or to anything opened in it. A failed ASSERT inside fill ends
        // only fill; the file is still closed here.
        Ptr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(Win(rel).c_str(), kCreate, 0, &root), S_OK);
        fill(root.get());
    }
    // Gives just the status of a read-only open; the root is released on return, so the file is
    // free for the next open.
    HRESULT OpenStatus(const std::string& rel) {
        Ptr<IStorage> root;
        return StgOpenStorage(Win(rel).c_str(), nullptr, kRead, nullptr, 0, &root);
    }
    std::vector<std::string> Olefile(const std::string& rel) {
        // The first line gives the version and sector size, for example "V 3 512". It has no
        // counterpart in ListFile, so it is dropped to make the two listings comparable.
        std::vector<std::string> lines = OlefileListing(Native(rel));
        if (!lines.empty() && lines[0].rfind("V ", 0) == 0)
            lines.erase(lines.begin());
        return lines;
    }
    // Our listing and olefile's agree and equal the expected one.
    void ExpectListing(const std::string& rel, std::vector<std::string> expected) {
        // Expected lines may be given in any order, because they are sorted here. Both listings
        // must come sorted the same way for the comparison to hold, with lines starting with D
        // before those starting with S.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListFile(Win(rel)), expected);
        EXPECT_EQ(Olefile(rel), expected);
        EXPECT_EQ(CheckTrees(RawFile(Read(rel))), "");
    }
};

std::string StreamLine(const std::string& path, const std::string& data) {
    // Eight hex digits and the closing null. The zero padding keeps the checksum at a fixed width,
    // and the text must match the other listings character by character.
    char hash[9];
    std::snprintf(hash, sizeof(hash), "%08x", unsigned(Crc32(data)));
    return "S " + path + " " + std::to_string(data.size()) + " " + hash;
}

} // namespace

TEST_F(CompoundFileTest, NestedStoragesAndStreamsReadBackByUsAndByOlefile) {
    std::vector<std::string> expected;
    Make("tree.cfb", [&](IStorage* root) {
        // Sizes around the sector sizes and the mini stream cutoff, and names in several scripts.
        const size_t sizes[] = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 70000};
        // The index serves as the seed, so each stream has its own pattern and a stream that was
        // read from another's sectors gives a different checksum.
        for (size_t i = 0; i < std::size(sizes); ++i) {
            const std::u16string name = u"s" + platform::FromNativeText(std::to_string(sizes[i]));
            const std::string data = Pattern(sizes[i], unsigned(i));
            ASSERT_EQ(WriteStream(root, name.c_str(), data), S_OK);
            expected.push_back(StreamLine(Utf8(name), data));
        }
        Ptr<IStorage> a, b;
        ASSERT_EQ(root->CreateStorage(u"Данные", kCreate, 0, 0, &a), S_OK);
        ASSERT_EQ(a->CreateStorage(u"Inner", kCreate, 0, 0, &b), S_OK);
        ASSERT_EQ(WriteStream(b.get(), u"\x05SummaryInformation", Pattern(300, 7)), S_OK);
        ASSERT_EQ(WriteStream(a.get(), u"Журнал", Pattern(5000, 8)), S_OK);
        Ptr<IStorage> empty;
        ASSERT_EQ(root->CreateStorage(u"Empty", kCreate, 0, 0, &empty), S_OK);
        expected.push_back("D Данные");
        expected.push_back("D Данные/Inner");
        expected.push_back(StreamLine("Данные/Inner/\x05SummaryInformation", Pattern(300, 7)));
        expected.push_back(StreamLine("Данные/Журнал", Pattern(5000, 8)));
        expected.push_back("D Empty");
        // Many elements in one storage make a deep tree.
        Ptr<IStorage> many;
        ASSERT_EQ(root->CreateStorage(u"Many", kCreate, 0, 0, &many), S_OK);
        expected.push_back("D Many");
        // The three prefixes have different lengths and the numbers grow from one digit to three,
        // so names arrive in another order than the sorted one: x0, Item7, LongerName14, x21. The
        // largest stream is 44 * 37 = 1628 bytes, so all of these are below the cutoff and share
        // the mini stream.
        for (int i = 0; i < 45; ++i) {
            const std::string name = (i % 3 == 0   ? "x"
                                      : i % 3 == 1 ? "Item"
                                                   : "LongerName") +
                                     std::to_string(i * 7);
            const std::string data = Pattern(size_t(i) * 37, unsigned(i + 100));
            ASSERT_EQ(WriteStream(many.get(), platform::FromNativeText(name).c_str(), data), S_OK);
            expected.push_back(StreamLine("Many/" + name, data));
        }
    });
    ExpectListing("tree.cfb", expected);
    const std::vector<std::string> ole = OlefileListing(Native("tree.cfb"));
    ASSERT_FALSE(ole.empty());
    EXPECT_EQ(ole[0], "V 3 512");
    // The file must end on a sector boundary, even though its last stream rarely fills a sector.
    EXPECT_EQ(Read("tree.cfb").size() % 512, 0u);
}

TEST_F(CompoundFileTest, StreamsMoveBetweenMiniStreamAndSectorsAcrossTheCutoff) {
    // Each step gives the stream a new size: by writing at the end or by SetSize.
    struct Step {
        bool setSize;
        size_t size;
    };
    // Streams of fewer than 4096 bytes live in the mini stream and larger ones in sectors of their
    // own, so nearly every step here crosses over. A step that writes must ask for more than the
    // stream holds at that point, because the number of bytes to add is an unsigned difference:
    // from 4095 to 4097 it writes 2.
    const Step steps[] = {{false, 4095}, {false, 4096}, {true, 4095}, {false, 4097}, {true, 10},
                          {true, 9000},  {true, 4096},  {true, 0},    {false, 4100}};
    // What the stream should hold after each step, kept in plain memory.
    std::string model;
    Make("grow.cfb", [&](IStorage* root) {
        Ptr<IStream> s;
        ASSERT_EQ(root->CreateStream(u"Grow", kCreate, 0, 0, &s), S_OK);
        // A neighbour in the mini stream must keep its bytes while the other stream moves.
        ASSERT_EQ(WriteStream(root, u"Neighbour", Pattern(700, 3)), S_OK);
        unsigned seed = 10;
        for (const Step& step : steps) {
            if (step.setSize) {
                ULARGE_INTEGER n;
                n.QuadPart = step.size;
                ASSERT_EQ(s->SetSize(n), S_OK);
                // Bytes gained by SetSize are expected to be zero. After the step to 10, the step
                // to 9000 must give 8990 zeros and not what the stream held there earlier.
                model.resize(step.size, '\0');
            } else {
                // Each write takes a new seed, so bytes left behind by an earlier step differ from
                // the ones expected now.
                const std::string more = Pattern(step.size - model.size(), seed++);
                LARGE_INTEGER zero{};
                ASSERT_EQ(s->Seek(zero, STREAM_SEEK_END, nullptr), S_OK);
                ULONG written = 0;
                ASSERT_EQ(s->Write(more.data(), ULONG(more.size()), &written), S_OK);
                model += more;
            }
            LARGE_INTEGER zero{};
            ASSERT_EQ(s->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
            // Compared after every step, through the stream object that has been open all along,
            // so a failure points to the move that caused it.
            ASSERT_EQ(ReadAll(s.get()), model) << "after size " << step.size;
            ASSERT_EQ(ReadStream(root, u"Neighbour"), Pattern(700, 3));
        }
    });
    ExpectListing("grow.cfb", {StreamLine("Grow", model), StreamLine("Neighbour", Pattern(700, 3))});
}

TEST_F(CompoundFileTest, FilesAboveSevenMegabytesUseTheDifat) {
    // This takes 16385 sectors of 512 bytes. One FAT sector covers 128 of them, so at least 129
    // FAT sectors are needed, while the header can list 109, which is enough for about 6.8 MB.
    const std::string big = Pattern(8 * 1024 * 1024 + 123, 5);
    Make("big.cfb", [&](IStorage* root) {
        Ptr<IStream> s;
        ASSERT_EQ(root->CreateStream(u"Big", kCreate, 0, 0, &s), S_OK);
        // Written in uneven pieces, so that writes start and end inside sectors.
        for (size_t at = 0; at < big.size();) {
            const size_t n = std::min<size_t>(big.size() - at, 100003);
            ULONG written = 0;
            ASSERT_EQ(s->Write(big.data() + at, ULONG(n), &written), S_OK);
            at += n;
        }
        ASSERT_EQ(WriteStream(root, u"Small", "tail"), S_OK);
    });
    const RawFile raw(Read("big.cfb"));
    EXPECT_GT(raw.fatSectors.size(), 109u);
    EXPECT_GE(raw.numDifat, 1u);
    ExpectListing("big.cfb", {StreamLine("Big", big), StreamLine("Small", "tail")});

    // Read back in pieces from scattered positions.
    Ptr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Win("big.cfb").c_str(), nullptr, kRead, nullptr, 0, &root), S_OK);
    Ptr<IStream> s;
    ASSERT_EQ(root->OpenStream(u"Big", nullptr, kRead, 0, &s), S_OK);
    // The positions are the start, the last byte of a sector, a place far along the chain, and one
    // that leaves exactly 1000 bytes. A full read is possible from each, and a shorter one would
    // fail the comparison below.
    for (size_t at : {size_t(0), size_t(511), size_t(65536 * 17 + 3), big.size() - 1000}) {
        LARGE_INTEGER pos;
        pos.QuadPart = LONGLONG(at);
        ASSERT_EQ(s->Seek(pos, STREAM_SEEK_SET, nullptr), S_OK);
        std::string buf(1000, '\0');
        ULONG got = 0;
        ASSERT_EQ(s->Read(buf.data(), 1000, &got), S_OK);
        EXPECT_EQ(buf.substr(0, got), big.substr(at, 1000));
    }
}

TEST_F(CompoundFileTest, DestroyedElementsGiveTheirSectorsBack) {
    Make("d.cfb", [&](IStorage* root) { ASSERT_EQ(WriteStream(root, u"Keep", Pattern(2000, 1)), S_OK); });

    // Repeated write and destroy, each round in a new open of the file, must reach a steady size.
    std::vector<size_t> sizes;
    // Closing the file in each round makes the next one work from the free sectors recorded in the
    // file, not from what an object still has in memory.
    for (int round = 0; round < 12; ++round) {
        Ptr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Win("d.cfb").c_str(), nullptr, kReadWrite, nullptr, 0, &root), S_OK);
        if (round > 0) {
            ASSERT_EQ(root->DestroyElement(u"Tmp"), S_OK);
            ASSERT_EQ(root->DestroyElement(u"Folder"), S_OK);
        }
        ASSERT_EQ(WriteStream(root.get(), u"Tmp", Pattern(150000, unsigned(round))), S_OK);
        Ptr<IStorage> folder;
        ASSERT_EQ(root->CreateStorage(u"Folder", kCreate, 0, 0, &folder), S_OK);
        ASSERT_EQ(WriteStream(folder.get(), u"Small", Pattern(1000, unsigned(round))), S_OK);
        ASSERT_EQ(WriteStream(folder.get(), u"Large", Pattern(9000, unsigned(round))), S_OK);
        // The size is read from the closed file, so the folder and then the root are let go first.
        folder.Reset();
        root.Reset();
        sizes.push_back(Read("d.cfb").size());
    }
    // Round 0 has nothing to destroy, so round 1 is the first to reuse sectors, and its size is
    // the one that has to last through round 11. The seed 11 in the listing below belongs to that
    // last round.
    EXPECT_EQ(sizes.back(), sizes[1]);
    ExpectListing("d.cfb", {StreamLine("Keep", Pattern(2000, 1)), StreamLine("Tmp", Pattern(150000, 11)),
                            "D Folder", StreamLine("Folder/Small", Pattern(1000, 11)),
                            StreamLine("Folder/Large", Pattern(9000, 11))});

    // Destroying a storage frees its whole subtree: a stream as large as it held fits in its place.
    {
        Ptr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Win("d.cfb").c_str(), nullptr, kReadWrite, nullptr, 0, &root), S_OK);
        ASSERT_EQ(root->DestroyElement(u"Folder"), S_OK);
        ASSERT_EQ(WriteStream(root.get(), u"Folder2", Pattern(9000, 2)), S_OK);
    }
    ExpectListing("d.cfb", {StreamLine("Keep", Pattern(2000, 1)), StreamLine("Tmp", Pattern(150000, 11)),
                            StreamLine("Folder2", Pattern(9000, 2))});
    EXPECT_LE(Read("d.cfb").size(), sizes.back());
}

TEST_F(CompoundFileTest, FreeSectorsAtTheEndAreCutOff) {
    Make("cut.cfb", [&](IStorage* root) {
        ASSERT_EQ(WriteStream(root, u"Small", "x"), S_OK);
        ASSERT_EQ(WriteStream(root, u"Big", Pattern(300000, 1)), S_OK);
    });
    // The big stream takes 586 sectors, which needs at least 5 FAT sectors. This makes sure that
    // the FAT also has something to give up when the stream goes.
    ASSERT_GT(RawFile(Read("cut.cfb")).fatSectors.size(), 2u);
    {
        Ptr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Win("cut.cfb").c_str(), nullptr, kReadWrite, nullptr, 0, &root), S_OK);
        ASSERT_EQ(root->DestroyElement(u"Big"), S_OK);
    }
    // The header, the FAT, the directory, the mini FAT and the mini stream are left.
    EXPECT_EQ(Read("cut.cfb").size(), 512u * 5);
    ExpectListing("cut.cfb", {StreamLine("Small", "x")});
}

// Version 4 (4096-byte sectors), as Windows writes it for large files. olefile cannot write files,
// so the fixture is laid out by hand from the format: sector 0 the FAT, 1 the directory, 2 the mini
// FAT, 3 the mini stream, 4-6 a stream of 10000 bytes. olefile confirms that it reads as intended.
std::string VersionFourFixture() {
    const uint32_t ss = 4096;
    // The header's place and the seven sectors 0 to 6.
    std::string f(ss * 8, '\0');
    const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(f.data(), sig, 8);
    Put16(f, 24, 0x3E);
    Put16(f, 26, 4);
    Put16(f, 28, 0xFFFE);
    Put16(f, 30, 12);
    Put16(f, 32, 6);
    Put32(f, 40, 1); // directory sectors
    Put32(f, 44, 1); // FAT sectors
    Put32(f, 48, 1); // first directory sector
    Put32(f, 56, 4096);
    Put32(f, 60, 2); // first mini FAT sector
    Put32(f, 64, 1); // mini FAT sectors
    Put32(f, 68, kEnd);
    Put32(f, 72, 0);
    // The first slot names sector 0 as the only FAT sector and the others are free. The list ends
    // here, so the DIFAT start above is kEnd and its count 0.
    for (uint32_t i = 0; i < 109; ++i)
        Put32(f, 76 + 4 * i, i == 0 ? 0 : kFree);
    auto sector = [&](uint32_t s) { return size_t(ss) * (s + 1); };
    // Indexed by sector. Entry 0 marks the FAT's own sector, 1 to 3 are chains of a single sector,
    // and 4, 5, 6 form the chain of the 10000-byte stream, which needs 3 sectors of 4096.
    const uint32_t fat[] = {0xFFFFFFFD, kEnd, kEnd, kEnd, 5, 6, kEnd};
    for (uint32_t i = 0; i < ss / 4; ++i)
        Put32(f, sector(0) + 4 * i, i < std::size(fat) ? fat[i] : kFree);
    // Indexed by 64-byte mini sector. The 100-byte stream takes 2 of them, 0 and 1; the 200-byte
    // stream takes 4, from 2 to 5.
    const uint32_t minifat[] = {1, kEnd, 3, 4, 5, kEnd};
    for (uint32_t i = 0; i < ss / 4; ++i)
        Put32(f, sector(2) + 4 * i, i < std::size(minifat) ? minifat[i] : kFree);
    auto entry = [&](uint32_t id, const std::u16string& name, uint8_t type, uint32_t left, uint32_t right,
                     uint32_t child, uint32_t start, uint64_t size) {
        const size_t at = sector(1) + 128 * id;
        for (size_t c = 0; c < name.size(); ++c)
            Put16(f, at + 2 * c, uint16_t(name[c]));
        Put16(f, at + 64, uint16_t((name.size() + 1) * 2));
        f[at + 66] = char(type);
        // All nodes are black. That makes a valid tree here because the top node has a child on
        // both sides, so the black heights are equal.
        f[at + 67] = 1;
        Put32(f, at + 68, left);
        Put32(f, at + 72, right);
        Put32(f, at + 76, child);
        Put32(f, at + 116, start);
        Put64(f, at + 120, size);
    };
    // The root's child is entry 2, the top of the tree, with Big on its left and Small on its
    // right: Big sorts before Sub, and the longer Small after both. The root's start and size
    // describe the mini stream, 6 mini sectors or 384 bytes in sector 3.
    entry(0, u"Root Entry", 5, kFree, kFree, 2, 3, 6 * 64);
    entry(1, u"Small", 2, kFree, kFree, kFree, 0, 100);
    entry(2, u"Sub", 1, 4, 1, 3, 0, 0);
    entry(3, u"Inner", 2, kFree, kFree, kFree, 2, 200);
    entry(4, u"Big", 2, kFree, kFree, kFree, 4, 10000);
    // Unused entries need free links, because a zero would name entry 0. The sector holds 32
    // entries, of which 5 to 31 are unused.
    for (uint32_t id = 5; id < ss / 128; ++id) {
        Put32(f, sector(1) + 128 * id + 68, kFree);
        Put32(f, sector(1) + 128 * id + 72, kFree);
        Put32(f, sector(1) + 128 * id + 76, kFree);
    }
    const std::string small = Pattern(100, 1), inner = Pattern(200, 2), big = Pattern(10000, 3);
    std::memcpy(f.data() + sector(3), small.data(), small.size());
    // The 200-byte stream starts at mini sector 2, which is 2 * 64 = 128 bytes into the mini
    // stream.
    std::memcpy(f.data() + sector(3) + 128, inner.data(), inner.size());
    std::memcpy(f.data() + sector(4), big.data(), big.size());
    return f;
}

TEST_F(CompoundFileTest, VersionFourFilesAreReadAndWritten) {
    WriteNative(Native("v4.cfb"), VersionFourFixture());
    const std::vector<std::string> expected = {"D Sub", StreamLine("Big", Pattern(10000, 3)),
                                               StreamLine("Small", Pattern(100, 1)),
                                               StreamLine("Sub/Inner", Pattern(200, 2))};
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    // olefile checks the fixture first, so that a mistake in the layout above is not taken for a
    // fault in reading it.
    const std::vector<std::string> ole = OlefileListing(Native("v4.cfb"));
    ASSERT_FALSE(ole.empty());
    EXPECT_EQ(ole[0], "V 4 4096");
    EXPECT_EQ(std::vector<std::string>(ole.begin() + 1, ole.end()), sorted);
    EXPECT_EQ(ListFile(Win("v4.cfb")), sorted);

    // Changed in place, the file stays version 4 and readable.
    {
        Ptr<IStorage> root;
        ASSERT_EQ(StgOpenStorage(Win("v4.cfb").c_str(), nullptr, kReadWrite, nullptr, 0, &root), S_OK);
        ASSERT_EQ(WriteStream(root.get(), u"Added", Pattern(6000, 4)), S_OK);
        ASSERT_EQ(root->DestroyElement(u"Small"), S_OK);
        Ptr<IStorage> sub;
        // The element is stored as "Sub"; opening it in another case shows that names taken from a
        // file are matched without regard to case as well.
        ASSERT_EQ(root->OpenStorage(u"sub", nullptr, kReadWrite, nullptr, 0, &sub), S_OK);
        ASSERT_EQ(WriteStream(sub.get(), u"More", Pattern(50, 5)), S_OK);
    }
    const std::vector<std::string> after = OlefileListing(Native("v4.cfb"));
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], "V 4 4096");
    ExpectListing("v4.cfb",
                  {"D Sub", StreamLine("Big", Pattern(10000, 3)), StreamLine("Added", Pattern(6000, 4)),
                   StreamLine("Sub/Inner", Pattern(200, 2)), StreamLine("Sub/More", Pattern(50, 5))});
}

class DamagedFileTest : public CompoundFileTest {
protected:
    void SetUp() override {
        CompoundFileTest::SetUp();
        // The file has a stream in sectors and one in the mini stream both at the top and inside a
        // storage, so that damage to either kind of chain, or to the tree, has something to hit.
        Make("good.cfb", [&](IStorage* root) {
            ASSERT_EQ(WriteStream(root, u"Big", Pattern(20000, 1)), S_OK);
            ASSERT_EQ(WriteStream(root, u"Small", Pattern(300, 2)), S_OK);
            Ptr<IStorage> sub;
            ASSERT_EQ(root->CreateStorage(u"Sub", kCreate, 0, 0, &sub), S_OK);
            ASSERT_EQ(WriteStream(sub.get(), u"A", Pattern(100, 3)), S_OK);
            ASSERT_EQ(WriteStream(sub.get(), u"B", Pattern(5000, 4)), S_OK);
        });
        good = Read("good.cfb");
    }

    // Opens a damaged copy and, if it opens, reads and changes everything in it: no call may crash.
    HRESULT Exercise(const std::string& bytes) {
        WriteNative(Native("bad.cfb"), bytes);
        // The status handed back is that of the read-only open. The later changes may fail or
        // succeed, and their results are left unused on purpose.
        const HRESULT hr = OpenStatus("bad.cfb");
        if (SUCCEEDED(hr)) {
            ListFile(Win("bad.cfb"));
            Ptr<IStorage> root;
            if (SUCCEEDED(StgOpenStorage(Win("bad.cfb").c_str(), nullptr, kReadWrite, nullptr, 0, &root))) {
                WriteStream(root.get(), u"Big", Pattern(7000, 9));
                root->DestroyElement(u"Sub");
                WriteStream(root.get(), u"New", Pattern(100, 9));
            }
        }
        return hr;
    }

    std::string good;
};

TEST_F(DamagedFileTest, DamageIsReportedAsAnError) {
    // Offsets are worked out once on the good file and used on copies of it. Each case changes a
    // fresh copy, so they stay right.
    const RawFile raw(good);
    const uint32_t big = raw.Find(u"Big");
    const std::vector<uint32_t> bigChain = raw.Chain(raw.dirs[big].start);
    // The loop case links the last sector back to the second, and these must be two different
    // sectors. Big has 20000 bytes and so a chain of 40.
    ASSERT_GT(bigChain.size(), 2u);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        HRESULT expected;
    };
    // The expected code tells how far the open got: a missing signature gives
    // STG_E_FILEALREADYEXISTS, a bad header field STG_E_INVALIDHEADER, and a fault in the FAT, the
    // chains or the directory STG_E_DOCFILECORRUPT. In the last case B stays within its new chain,
    // as its 5000 bytes need 10 of Big's 40 sectors, so only the sharing can be what is refused.
    const Case cases[] = {
        {"empty file", [](std::string& b) { b.clear(); }, STG_E_FILEALREADYEXISTS},
        {"no signature", [](std::string& b) { b[0] = 'X'; }, STG_E_FILEALREADYEXISTS},
        {"text file", [](std::string& b) { b = std::string(2000, 'a'); }, STG_E_FILEALREADYEXISTS},
        {"byte order", [](std::string& b) { Put16(b, 28, 0xFEFF); }, STG_E_INVALIDHEADER},
        {"sector shift", [](std::string& b) { Put16(b, 30, 10); }, STG_E_INVALIDHEADER},
        {"version 4 with small sectors", [](std::string& b) { Put16(b, 26, 4); }, STG_E_INVALIDHEADER},
        {"mini cutoff", [](std::string& b) { Put32(b, 56, 8192); }, STG_E_INVALIDHEADER},
        {"no FAT sectors", [](std::string& b) { Put32(b, 44, 0); }, STG_E_INVALIDHEADER},
        {"more FAT sectors than the DIFAT holds", [](std::string& b) { Put32(b, 44, 500); },
         STG_E_INVALIDHEADER},
        {"truncated", [](std::string& b) { b.resize(b.size() / 2); }, STG_E_DOCFILECORRUPT},
        {"FAT sector past the end", [](std::string& b) { Put32(b, 76, 100000); }, STG_E_DOCFILECORRUPT},
        {"loop in a chain",
         [&](std::string& b) { Put32(b, raw.FatEntryOffset(bigChain.back()), bigChain[1]); },
         STG_E_DOCFILECORRUPT},
        {"chain into free space", [&](std::string& b) { Put32(b, raw.FatEntryOffset(bigChain[1]), 50000); },
         STG_E_DOCFILECORRUPT},
        {"stream longer than its chain", [&](std::string& b) { Put32(b, raw.DirOffset(big) + 120, 900000); },
         STG_E_DOCFILECORRUPT},
        {"directory loop",
         [&](std::string& b) { Put32(b, raw.DirOffset(raw.dirs[0].child) + 68, raw.dirs[0].child); },
         STG_E_DOCFILECORRUPT},
        {"directory link out of range", [&](std::string& b) { Put32(b, raw.DirOffset(0) + 76, 5000); },
         STG_E_DOCFILECORRUPT},
        {"root entry of the wrong type", [&](std::string& b) { b[raw.DirOffset(0) + 66] = 1; },
         STG_E_DOCFILECORRUPT},
        {"name length", [&](std::string& b) { Put16(b, raw.DirOffset(big) + 64, 90); }, STG_E_DOCFILECORRUPT},
        {"mini stream shorter than its streams",
         [&](std::string& b) { Put32(b, raw.DirOffset(0) + 120, 64); }, STG_E_DOCFILECORRUPT},
        {"two streams sharing sectors",
         [&](std::string& b) { Put32(b, raw.DirOffset(raw.Find(u"B")) + 116, bigChain[0]); },
         STG_E_DOCFILECORRUPT},
    };
    for (const Case& c : cases) {
        std::string bytes = good;
        c.damage(bytes);
        EXPECT_EQ(Exercise(bytes), c.expected) << c.what;
        // Cleared so that the value seen below was set by this one open. The file is still as
        // damaged, since it did not open and nothing was changed in it.
        SetLastError(0);
        OpenStatus("bad.cfb");
        EXPECT_NE(GetLastError(), 0u) << c.what;
    }
    // The undamaged bytes must pass the same steps, which shows that the codes above come from the
    // damage.
    EXPECT_EQ(Exercise(good), S_OK);
}

TEST_F(DamagedFileTest, RandomDamageNeverCrashes) {
    // With a fixed seed the engine gives the same numbers everywhere, so the case number in a
    // failure message is enough to repeat it.
    std::mt19937 rng(20240611);
    int opened = 0;
    for (int i = 0; i < 400; ++i) {
        std::string bytes = good;
        // 0 cuts the file to a random shorter length, possibly to nothing; 1 puts random bytes
        // into the first 2048; 2 puts them anywhere; 3 puts 0xFF anywhere.
        const int kind = int(rng() % 4);
        if (kind == 0) {
            bytes.resize(rng() % bytes.size());
        } else {
            // Mostly in the header, the FAT and the directory, where a byte changes the structure.
            const int changes = 1 + int(rng() % 8);
            for (int k = 0; k < changes; ++k) {
                const size_t limit = kind == 1 ? 2048 : bytes.size();
                const size_t at = rng() % limit;
                bytes[at] = kind == 3 ? char(0xFF) : char(rng());
            }
        }
        const HRESULT hr = Exercise(bytes);
        // A file that does not open must be refused with a storage code, not with some general
        // error.
        if (SUCCEEDED(hr))
            ++opened;
        else
            EXPECT_EQ(HRESULT_FACILITY(hr), FACILITY_STORAGE) << "case " << i;
    }
    // Most changes land in stream data or unused bytes and leave a file that opens.
    EXPECT_GT(opened, 0);
}
