#pragma once
// The window system's side of device contexts: DCs over a window's retained surface (BeginPaint,
// GetDC, GetWindowDC), DCs over an image the caller keeps, and the screen DC for GetDC(NULL).

#include <memory>

#include "platform/win/Handles.h"

class QImage;

namespace platform {
class Region;
}

namespace platform::gdi {

// A DC on the window's surface (platform::WindowSurfaceImage, taken afresh for every drawing call,
// so a replaced image is followed): device (0, 0) lies at `origin` in the image (the client origin
// for GetDC, (0, 0) for GetWindowDC); drawing reaches only `visible`, in the DC's own device units.
// Each drawing call reports what it touched through platform::WindowSurfaceChanged. The DC starts
// with Win32's defaults and answers WindowFromDC with the window. Delete it with DeleteDC.
HDC CreateWindowSurfaceDC(HWND hwnd, POINT origin, const Region& visible);
// The same over an image the caller keeps alive with the DC (Format_RGB32 or
// Format_ARGB32_Premultiplied; a DC over an image of another format draws nothing); nothing is
// reported.
HDC CreateImageDC(std::shared_ptr<QImage> image, POINT origin, const Region& visible, HWND owner);
// For a window whose client area moved or whose visible part changed while its DC lives.
bool SetSurfaceDCGeometry(HDC hdc, POINT origin, const Region& visible);
// Measures text and reports the screen; draws nothing.
HDC CreateDisplayDC(HWND owner);

} // namespace platform::gdi

HWND WindowFromDC(HDC hDC);
