#pragma once
// The retained surface of each window, for the drawing layer. Every window has its own image the
// size of its window rectangle (non-client area included), made by the layer when first asked for and
// replaced when the window's size changes; the layer composes a top-level window's Qt surface from
// its image and its visible children's images in z-order, each clipped to its parent's client area,
// so drawing needs no clipping against siblings or children. Layer and drawing-layer use only.

#include <functional>
#include <vector>

#include "platform/win/Handles.h"

class QImage;

namespace platform {

// Null for a stale handle (and for the desktop). Valid until the window's size changes or it is
// destroyed: take it afresh for each drawing (WindowSurfaceGeneration tells when it was replaced).
QImage* WindowSurfaceImage(HWND hwnd);
// Changes each time the window's image is replaced.
ULONGLONG WindowSurfaceGeneration(HWND hwnd);
// The client area's (0, 0) in the image, and the client area in image coordinates.
POINT WindowClientOrigin(HWND hwnd);
RECT WindowClientRectInSurface(HWND hwnd);
// After drawing into the image: the top-level Qt surface shows the change (null: the whole image).
void WindowSurfaceChanged(HWND hwnd, const RECT* rcInImage);

// A picture of a top-level window as the layer composes it (its surface part, without the desktop's
// frame), for screenshots in tests. Returns false for a window that is not top-level.
bool GrabTopLevelWindow(HWND hwnd, QImage& out);
// The same without Qt types: pixels row by row as COLORREF; and saved as a PNG file.
bool GrabTopLevelWindowPixels(HWND hwnd, std::vector<COLORREF>& pixels, SIZE& size);
bool SaveTopLevelWindowPng(HWND hwnd, const char* path);
// The window with the visible pop-ups it owns painted over it at their places.
bool SaveTopLevelWindowWithPopupsPng(HWND hwnd, const char* path);

// What Qt shows of a top-level window (for tests): whether it has a Qt surface, whether that is
// visible and Qt's active window, and its geometry in screen coordinates.
struct SurfaceState {
    bool exists = false;
    bool visible = false;
    bool qtActive = false;
    RECT geometry{};
    unsigned paints = 0;                // paint events Qt has delivered to the surface
    unsigned long long raisedAt = 0;    // a later value: put on top after another surface
    unsigned long long activatedAt = 0; // when the desktop was last asked to activate it (0: never)
    unsigned geometryRequests = 0;      // geometries the layer asked the desktop for
    bool maximised = false;             // Qt's state, as the layer told it or the desktop gave it
    bool iconified = false;             // the same for the desktop's minimised state
    SIZE minimumSize{};                 // the sizes the window manager is told the frame may take
    SIZE maximumSize{};
    bool minimiseButton = false; // whether it may offer to minimise or maximise it
    bool maximiseButton = false;
};
bool GetSurfaceState(HWND hwnd, SurfaceState& state);

// For tests: the desktop (a window manager) gives the surface a geometry (in screen coordinates)
// and a maximised state, as Qt hears of them.
void GiveSurfaceFromDesktop(HWND hwnd, const RECT& surface, bool maximised);
// For tests: the desktop iconifies the surface (its frame's minimise button), as Qt hears of it.
void IconifySurfaceFromDesktop(HWND hwnd);

// For tests: the desktop gives the surface its focus (the window manager activated it), as Qt hears
// of it.
void FocusSurfaceFromDesktop(HWND hwnd);
// For tests: the desktop sends the surface a key (named by its virtual key, with its X11 key code)
// pressed or let go, as Qt hears of it.
void KeyFromDesktopForTests(HWND hwnd, int vk, unsigned x11Code, bool up);
// For tests: what the desktop's keyboard holds down when a surface gets the desktop's focus, as a
// bitmap of its key codes (32 bytes, X11's numbering); false: it cannot say. Null: the X11
// display is asked, where there is one.
void SetDesktopKeymapForTests(std::function<bool(BYTE* codesDown)> source);

// For tests: each picture Qt is given for a top-level window's surface, as it is given (the layer's
// lock is held: look at the picture, call nothing of the layer). While one is set every shown surface
// is painted at each step of the pump, as the desktop of a busy machine may paint it. Null: none.
void SetShownPictureHook(std::function<void(HWND top, const QImage& picture)> hook);
// For tests: the colour a window shows in before it first paints (white unless set), so that a colour
// no window draws shows where a picture held a window not yet painted.
void SetUnpaintedImageColour(COLORREF colour);
// The same without Qt types: from Watch on, the pictures Qt is given of the top-level window are
// counted, and those holding a window not yet painted (shown in the colour, which Watch sets as
// SetUnpaintedImageColour's) where the last picture no longer does (what the last one still holds
// is a window that never paints there); Stop gives both and puts the hook and the colour back.
void WatchShownPictures(HWND top, COLORREF unpainted);
void StopWatchingShownPictures(int* pictures, int* halfDrawn);

} // namespace platform
