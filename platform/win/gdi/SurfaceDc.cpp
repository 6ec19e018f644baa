/*
 * Builds the device contexts of the window system and moves them later. Each creator fills a fresh
 * DeviceContext and registers it for an HDC; FindDc leads from that handle back to the object. A
 * Surface DC either sets windowSurface and gets no image here, or holds a share of the caller's
 * image. The owning window is stored as a plain value, which WindowFromDC turns back into an HWND.
 */
#include "platform/win/gdi/SurfaceDc.h"

#include "platform/win/gdi/DeviceContext.h"
#include "platform/win/gdi/Region.h"

namespace platform::gdi {

HDC CreateWindowSurfaceDC(HWND hwnd, POINT origin, const Region& visible) {
    auto dc = std::make_shared<DeviceContext>(DeviceContext::Type::Surface);
    dc->origin = QPoint(origin.x, origin.y);
    dc->visible = visible.Qt();
    dc->window = HandleValue(hwnd);
    dc->windowSurface = true;
    return Register<DeviceContext, HDC>(dc);
}

HDC CreateImageDC(std::shared_ptr<QImage> image, POINT origin, const Region& visible, HWND owner) {
    auto dc = std::make_shared<DeviceContext>(DeviceContext::Type::Surface);
    dc->surface = std::move(image);
    dc->origin = QPoint(origin.x, origin.y);
    dc->visible = visible.Qt();
    dc->window = HandleValue(owner);
    return Register<DeviceContext, HDC>(dc);
}

bool SetSurfaceDCGeometry(HDC hdc, POINT origin, const Region& visible) {
    std::shared_ptr<DeviceContext> dc = FindDc(hdc);
    // CreateDisplayDC sets no origin or visible region, so a display DC is refused just like an
    // unknown handle.
    if (!dc || dc->type != DeviceContext::Type::Surface)
        return false;
    dc->origin = QPoint(origin.x, origin.y);
    dc->visible = visible.Qt();
    return true;
}

HDC CreateDisplayDC(HWND owner) {
    auto dc = std::make_shared<DeviceContext>(DeviceContext::Type::Display);
    dc->window = HandleValue(owner);
    return Register<DeviceContext, HDC>(dc);
}

} // namespace platform::gdi

HWND WindowFromDC(HDC hDC) {
    std::shared_ptr<platform::gdi::DeviceContext> dc = platform::gdi::FindDc(hDC);
    return dc ? HandleFromValue<HWND>(dc->window) : nullptr;
}
