#pragma once
// Decoding of picture resources and files (Qt's image readers): icon and cursor files with several
// pictures, bitmaps with or without their file header, and the image types PNG, JPEG, GIF and BMP.
// Every count and offset of a directory is checked against the bytes there are.

#include <cstddef>

class QImage;

namespace platform {

// The picture of an icon (.ico) or cursor (.cur) file that fits width x height best (an exact size
// first, else the smallest larger, else the largest), scaled to that size; 0 for either size keeps
// the chosen picture's own. Cursors also give their hot spot (scaled with the picture).
bool DecodeIconFile(const void* data, size_t size, int width, int height, QImage& image,
                    int* hotspotX = nullptr, int* hotspotY = nullptr);
// A bitmap: a .bmp file, or a device-independent bitmap without the 14-byte file header.
bool DecodeBitmap(const void* data, size_t size, QImage& image);
// Any picture Qt reads; format is a hint ("PNG", "JPG", "GIF", "BMP") or null to detect it.
bool DecodeImage(const void* data, size_t size, const char* format, QImage& image);

} // namespace platform
