#pragma once
// Pixel-level pieces of GDI drawing (internal): line pixels, cosmetic pen patterns, ternary ROPs.

#include <QPoint>
#include <cstdint>
#include <vector>

#include "platform/base/Types.h"

namespace platform::gdi {

// The pixels of a one-pixel line from a towards b; b itself is left out, as LineTo does.
void LinePixels(QPoint a, QPoint b, std::vector<QPoint>& out);
// Whether pixel n (counted along the line) of a cosmetic pen of that style is drawn.
bool PenPatternOn(UINT style, int n);
// A ternary raster operation (the ROP's bits 16..23) applied bitwise to pattern, source, destination.
inline uint32_t Rop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    if (rop & 0x01)
        r |= ~p & ~s & ~d;
    if (rop & 0x02)
        r |= ~p & ~s & d;
    if (rop & 0x04)
        r |= ~p & s & ~d;
    if (rop & 0x08)
        r |= ~p & s & d;
    if (rop & 0x10)
        r |= p & ~s & ~d;
    if (rop & 0x20)
        r |= p & ~s & d;
    if (rop & 0x40)
        r |= p & s & ~d;
    if (rop & 0x80)
        r |= p & s & d;
    return r;
}
inline bool RopUsesSource(uint8_t rop) {
    return ((rop >> 2) ^ rop) & 0x33;
}
inline bool RopUsesPattern(uint8_t rop) {
    return ((rop >> 4) ^ rop) & 0x0F;
}

} // namespace platform::gdi
