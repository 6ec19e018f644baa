#pragma once
// Layer-private: Qt follows the layer. After the layer changes a top-level window (shown, hidden,
// moved, sized, raised, activated) it calls these so the window's Qt surface matches; nothing here
// calls a window procedure.

#include "platform/win/Handles.h"
#include "platform/win/gdi/Region.h"

class QImage;
class QWidget;

namespace platform::wnd {

struct Window;

// Creates, shows, hides and places the Qt surface of a top-level window after its state changed.
void SyncSurface(HWND hwnd);
// Brings the surface to the front (and gives it Qt's focus, unless it is a pop-up).
void RaiseSurface(HWND hwnd, bool activate);
// The window's image is stale (its size changed). Lock held.
void DropSurfaceImage(Window* w);
// The top-level surface that shows the window must repaint; true when that surface is shown.
bool RepaintSurfaceOf(HWND hwnd);
// As RepaintSurfaceOf, and the pixels reach the screen before it returns (UpdateWindow, RDW_UPDATENOW):
// a window painted during a long job on the user-interface thread (the splash screen's progress)
// must show without waiting for the message loop.
void PresentSurfaceNow(HWND hwnd);
// Surfaces that kept their last whole picture while their windows were still painting show the
// new one once every shown window of theirs has painted. Called by the pump before Qt paints.
void PresentWholeSurfaces();
// What lies under a child of a parent without WS_CLIPCHILDREN (the parent's pixels and the siblings
// behind the child) is copied into the child's image within the area (client coordinates) before the
// child paints there, so whatever the child leaves unpainted (a transparent static) shows it, as on
// the shared screen of Win32.
void ShowThroughToChild(HWND hwnd, const platform::Region& area);
// The cursor over every surface (null: none shown).
void ShowCursorOnSurfaces(HCURSOR cursor);
void ResetCursorState();
// The image dragged with the image list's drag functions, drawn over everything the layer composes
// (so no window's painting wipes it): its top-left corner at pos in the lock window's window
// coordinates (screen coordinates for the desktop or a null lock), clipped to that window. A null
// image takes it away.
void SetDragOverlay(HWND lock, const QImage* image, POINT pos);
// The Qt surface that shows the window (its top-level window's), null while it has none. Foreign Qt
// children (the HTML engine) are placed on it; it may go away when the window is hidden.
QWidget* TopLevelSurfaceWidget(HWND hwnd);

} // namespace platform::wnd
