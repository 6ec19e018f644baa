#pragma once
// Icons and cursors (HCURSOR is HICON): a colour picture with transparency and a hot spot.

#include "platform/win/Handles.h"

class QImage;

struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;
    HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;

constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_COMPAT = 0x0004;
constexpr UINT DI_DEFAULTSIZE = 0x0008;
constexpr UINT DI_NOMIRROR = 0x0010;

// The mask's white pixels are transparent; a 32-bit colour bitmap with alpha uses its alpha (not
// premultiplied, as icons store it). Without a colour bitmap the mask is twice as high: AND mask
// over XOR mask.
HICON CreateIconIndirect(PICONINFO piconinfo);
HICON CopyIcon(HICON hIcon);
BOOL DestroyIcon(HICON hIcon);
inline BOOL DestroyCursor(HCURSOR hCursor) {
    return DestroyIcon(hCursor);
}
// New bitmaps that the caller deletes: a monochrome mask and a 32-bit colour bitmap.
BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo);
// DrawIcon draws at the system icon size (SM_CXICON x SM_CYICON).
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
// cx, cy of 0: the icon's own size, or the system size with DI_DEFAULTSIZE. A flicker-free brush
// fills the rectangle first.
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags);

namespace platform::gdi {
// An icon or cursor of a decoded picture with alpha. A shared one survives DestroyIcon (LoadIcon
// and LR_SHARED hand out such icons).
HICON CreateIconFromImage(const QImage& image, bool isIcon, POINT hotspot, bool shared);
// The picture behind an icon (premultiplied ARGB) and its hot spot; null for a stale handle.
const QImage* IconImage(HICON hIcon, POINT* hotspot);
} // namespace platform::gdi
