#pragma once
// For the layer's own code that draws with Qt (the edit controls' text layouts, the rich edit's
// documents, the kits): the Qt font behind an HFONT and a QPainter set up like the DC. Includes Qt.

#include <QFont>
#include <QPainter>
#include <functional>

#include "platform/win/Handles.h"

namespace platform::gdi {

// The font as the DC draws it (pixel size, weight, family mapped, GDI-like hinting and no
// shaping); the DEFAULT_GUI_FONT for a stale handle.
QFont QtFont(HFONT hfont);
// Runs paint with a painter on the DC's pixels: clipped to the DC's clip, translated so that it
// draws in logical units, with the DC's text colour as pen. False when the DC draws nowhere.
bool PaintWithQt(HDC hdc, const std::function<void(QPainter&)>& paint);

} // namespace platform::gdi
