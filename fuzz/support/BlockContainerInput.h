#pragma once
// Lays a fuzz input out as a block container (CxNdxFile), so the fuzzer's bytes reach the readers of
// the blocks instead of stopping at the compound file's header.
//
// Input: one mode byte, then for every block but the last a 16-bit little-endian length and that
// many bytes; the last block takes the rest. Mode bits:
//   0x80  the rest of the input is the whole file (the compound file's own reader);
//   0x01  a version-1 container: no format block, blocks carry no flag byte;
//   0x02  blocks as stored: the bytes are the stream itself, flag byte and compressed form included;
//         else the flag byte is written for the block and a compressed block is compressed here.
#include "pelmarlib/core/COleCompressedStreamFile.h"
#include "pelmarlib/core/CSSFile.h"
#include "platform/base/except/Exception.h"
#include "platform/base/storage/COleStreamFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fuzz {

struct Block {
    const char16_t* name;
    bool compressed;
};

namespace detail {

inline bool WriteStream(CSSFile& file, const char16_t* name, std::string_view bytes, bool flag,
                        bool compressed) {
    COleStreamFile stream;
    if (!file.CreateStream(name, stream, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE))
        return false;
    try {
        if (flag) {
            const BYTE b = compressed ? 1 : 0;
            stream.Write(&b, 1);
        }
        if (!compressed) {
            stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            return true;
        }
        COleCompressedStreamFile packed;
        packed.SetCompressRatio(1);
        packed.Attach(stream.Detach());
        packed.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        packed.Close();
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    return true;
}

} // namespace detail

// Writes the container for the input to the native path (replacing what is there); false when the
// file could not be written, which a target takes as an input to skip.
inline bool WriteBlockContainer(const std::string& native, const CString& path, const uint8_t* data,
                                size_t size, std::initializer_list<Block> blocks) {
    // The file of the input before is emptied by the creation, not removed: a missing name costs
    // the path mapping a look through its folder.
    const uint8_t mode = size > 0 ? data[0] : 0;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    rest.remove_prefix(size > 0 ? 1 : 0);
    if (mode & 0x80) {
        std::ofstream(native, std::ios::binary | std::ios::trunc)
            .write(rest.data(), static_cast<std::streamsize>(rest.size()));
        return true;
    }
    const bool bVersion1 = (mode & 0x01) != 0;
    const bool bAsStored = (mode & 0x02) != 0;

    CSSFile file;
    if (!file.CreateSSFile(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE))
        return false;
    if (!bVersion1 && !detail::WriteStream(file, u"iData", std::string_view("\x02\x00", 2), true, false))
        return false;
    size_t left = blocks.size();
    for (const Block& block : blocks) {
        std::string_view part = rest;
        if (--left > 0) {
            const size_t n =
                rest.size() >= 2 ? static_cast<uint8_t>(rest[0]) | (static_cast<uint8_t>(rest[1]) << 8) : 0;
            rest.remove_prefix(rest.size() >= 2 ? 2 : rest.size());
            part = rest.substr(0, n);
            rest.remove_prefix(part.size());
        }
        const bool ok = bAsStored ? detail::WriteStream(file, block.name, part, false, false)
                                  : detail::WriteStream(file, block.name, part, !bVersion1, block.compressed);
        if (!ok)
            return false;
    }
    file.Close();
    return true;
}

} // namespace fuzz
