#pragma once
// The pictures of the system's icons and cursors, drawn by the layer in its flat look (no text is
// drawn, so no font is needed).

class QImage;

namespace platform::res {

// IDI_* numbers; a null image for an unknown one.
QImage StandardIconImage(int id, int size);
// IDC_* numbers at 32 x 32; a null image for an unknown one.
QImage StandardCursorImage(int id, int& hotspotX, int& hotspotY);

} // namespace platform::res
