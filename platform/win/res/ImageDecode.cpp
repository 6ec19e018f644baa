/*
 * Decodes icon, cursor, bitmap and general picture bytes into a QImage through Qt's readers.
 * DecodeImage does the actual reading; the other two check the raw structure and, where the bytes
 * are only a fragment of a file, build the missing header in front before handing them on. Icon
 * files are first searched for the picture that suits the wanted size. On failure each decoder
 * returns false and leaves the caller's image as it was.
 */
#include "platform/win/res/ImageDecode.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// Reads little-endian values byte by byte, so the pointer needs no alignment. The caller must have
// checked that the bytes exist.
uint16_t Word(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Dword(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void PutWord(QByteArray& b, uint16_t v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}
void PutDword(QByteArray& b, uint32_t v) {
    PutWord(b, static_cast<uint16_t>(v & 0xFFFF));
    PutWord(b, static_cast<uint16_t>(v >> 16));
}

bool IsPng(const unsigned char* p, size_t n) {
    return n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0;
}

struct DirEntry {
    int width;
    int height;
    int bits;
    int hotX;
    int hotY;
    uint32_t size;
    uint32_t offset;
};

QImage Scaled(const QImage& image, int width, int height) {
    // A size of 0 or less accepts the picture's own on that axis; when nothing changes, the image
    // is returned without resampling.
    if ((width <= 0 || width == image.width()) && (height <= 0 || height == image.height()))
        return image;
    return image.scaled(width > 0 ? width : image.width(), height > 0 ? height : image.height(),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

bool DecodeImage(const void* data, size_t size, const char* format, QImage& image) {
    if (!data || size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    // Wraps the caller's memory without copying it, so the data must stay in place until reading
    // ends, which is before this function returns.
    const QByteArray bytes =
        QByteArray::fromRawData(static_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format ? QByteArray(format) : QByteArray());
    // The hint first; a picture of another format is still read, as the imaging component does.
    reader.setDecideFormatFromContent(format == nullptr);
    QImage decoded;
    if (!reader.read(&decoded) && format) {
        // The first reader may have consumed bytes, so the second attempt has to start again from
        // the beginning.
        buffer.seek(0);
        QImageReader any(&buffer);
        if (!any.read(&decoded))
            return false;
    }
    if (decoded.isNull())
        return false;
    image = decoded;
    return true;
}

bool DecodeBitmap(const void* data, size_t size, QImage& image) {
    const auto* p = static_cast<const unsigned char*>(data);
    if (!p || size < 16)
        return false;
    if (p[0] == 'B' && p[1] == 'M')
        return DecodeImage(data, size, "BMP", image);
    // A DIB as resources hold it: put the file header in front.
    const uint32_t headerSize = Dword(p);
    // Rejects headers shorter than 40 bytes, whose fields lie elsewhere. The upper limit on size
    // keeps the 32-bit sums below, such as size + 14, from wrapping.
    if (headerSize < 40 || headerSize > size || size > 0x7FFFFFF0u)
        return false;
    const uint16_t bitCount = Word(p + 14);
    const uint32_t compression = Dword(p + 16);
    uint32_t colors = Dword(p + 32);
    // A count of 0 means a full palette at 8 bits or less: 4 bits per pixel gives 16 colours.
    if (colors == 0 && bitCount <= 8)
        colors = 1u << bitCount;
    if (colors > 256)
        return false;
    // With a 40-byte header the colour masks follow it as extra data, 12 bytes for three or 16 for
    // four. Longer headers contain the masks, so nothing is added for them.
    uint32_t masks =
        headerSize == 40 && (compression == 3 || compression == 6) ? (compression == 3 ? 12 : 16) : 0;
    // Where the pixels start in the finished file. A 40-byte header with 256 colours and no masks
    // gives 14 + 40 + 0 + 1024 = 1078.
    const uint32_t bitsOffset = 14 + headerSize + masks + 4 * colors;
    if (bitsOffset - 14 > size)
        return false;
    QByteArray file;
    file.reserve(static_cast<qsizetype>(size + 14));
    file.append("BM", 2);
    PutDword(file, static_cast<uint32_t>(size + 14));
    PutDword(file, 0);
    PutDword(file, bitsOffset);
    file.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    return DecodeImage(file.constData(), static_cast<size_t>(file.size()), "BMP", image);
}

bool DecodeIconFile(const void* data, size_t size, int width, int height, QImage& image, int* hotspotX,
                    int* hotspotY) {
    const auto* p = static_cast<const unsigned char*>(data);
    if (!p || size < 6 || Word(p) != 0)
        return false;
    const uint16_t type = Word(p + 2);
    const uint16_t count = Word(p + 4);
    // The whole directory, 6 bytes plus 16 per entry, must fit before any entry is read: three
    // entries need 54 bytes.
    if ((type != 1 && type != 2) || count == 0 || 6 + 16 * static_cast<size_t>(count) > size)
        return false;

    DirEntry best{};
    bool found = false;
    // Ranks an entry against the best so far: exact size, then large enough on both axes, then
    // nearest width, then more bits. For 32x32 among 16, 48 and 64, the 48 replaces the 16 because
    // it is large enough, and the 64 loses to it because it is wider.
    auto better = [&](const DirEntry& e) {
        if (!found)
            return true;
        const bool eExact = (width <= 0 || e.width == width) && (height <= 0 || e.height == height);
        const bool bExact = (width <= 0 || best.width == width) && (height <= 0 || best.height == height);
        if (eExact != bExact)
            return eExact;
        if (eExact)
            return e.bits > best.bits;
        const bool eLarger = e.width >= width && e.height >= height;
        const bool bLarger = best.width >= width && best.height >= height;
        if (eLarger != bLarger)
            return eLarger;
        if (e.width != best.width)
            return eLarger ? e.width < best.width : e.width > best.width;
        return e.bits > best.bits;
    };
    for (uint16_t i = 0; i < count; ++i) {
        const unsigned char* d = p + 6 + 16 * i;
        DirEntry e{};
        // One byte cannot hold 256, so the format stores it as 0.
        e.width = d[0] ? d[0] : 256;
        e.height = d[1] ? d[1] : 256;
        e.size = Dword(d + 8);
        e.offset = Dword(d + 12);
        // Comparing with size - offset avoids the overflow that offset + size could have. A bad
        // entry is skipped, so the other pictures in the file can still be used.
        if (e.offset > size || e.size > size - e.offset || e.size < 8)
            continue;
        const unsigned char* img = p + e.offset;
        if (type == 2) {
            e.hotX = Word(d + 4);
            e.hotY = Word(d + 6);
        }
        // The depth comes from the picture itself, because in cursor files the directory bytes
        // that icons use for it hold the hot spot. PNG pictures count as 32 bits.
        e.bits = IsPng(img, e.size) ? 32 : (e.size >= 16 ? Word(img + 14) : 0);
        if (width <= 0 && height <= 0 && !found) {
            best = e; // no size asked: the first picture
            found = true;
            continue;
        }
        if ((width > 0 || height > 0) && better(e)) {
            best = e;
            found = true;
        }
    }
    if (!found)
        return false;

    const unsigned char* img = p + best.offset;
    QImage decoded;
    if (IsPng(img, best.size)) {
        if (!DecodeImage(img, best.size, "PNG", decoded))
            return false;
    } else {
        // One picture as an icon file of its own, which Qt's reader takes.
        QByteArray one;
        PutWord(one, 0);
        // Written as an icon even when the source is a cursor; the hot spot is kept in best and
        // needs no place in this header.
        PutWord(one, 1);
        PutWord(one, 1);
        // A width of 256 becomes 0 again here, as the directory stores it.
        one.append(static_cast<char>(best.width & 0xFF));
        one.append(static_cast<char>(best.height & 0xFF));
        one.append('\0');
        one.append('\0');
        PutWord(one, 1);
        PutWord(one, static_cast<uint16_t>(best.bits));
        PutDword(one, best.size);
        // The picture starts right after the 6-byte header and the single 16-byte entry.
        PutDword(one, 22);
        one.append(reinterpret_cast<const char*>(img), static_cast<qsizetype>(best.size));
        if (!DecodeImage(one.constData(), static_cast<size_t>(one.size()), "ICO", decoded))
            return false;
    }
    const int ownWidth = decoded.width();
    const int ownHeight = decoded.height();
    image = Scaled(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), width, height);
    // Scaled from the decoded size, not the size the directory claims: a hot spot at 8 in a
    // 32-wide picture enlarged to 48 moves to 8 * 48 / 32 = 12.
    if (hotspotX)
        *hotspotX = ownWidth ? best.hotX * image.width() / ownWidth : 0;
    if (hotspotY)
        *hotspotY = ownHeight ? best.hotY * image.height() / ownHeight : 0;
    return true;
}

} // namespace platform
