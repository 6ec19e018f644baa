/*
 * Provides the bitmap canvas on which the drawing tests paint and read pixels, and sets up the
 * environment those tests run in. Pixel access and filling go through a guard that saves the DC,
 * clears its clip and origins, and restores it afterwards, so coordinates refer to the bitmap and
 * the test's own DC state survives. A separate helper picks and creates the folder for output
 * pictures.
 */
#include "tests/platform/win/gdi/GdiTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Brush.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Draw.h"
#include "platform/win/gdi/GdiObject.h"
#include "tests/support/TestPaths.h"

namespace {

// Tests measure text in the pinned fonts: fontconfig reads this file when Qt first asks for fonts,
// which is after static initialisation.
[[maybe_unused]] const bool g_fontsPinned = [] {
    std::filesystem::path conf = std::filesystem::path(testsupport::SourceDir()) / "fonts" / "fonts.conf";
    // The last argument of 0 keeps a value that is already set, so the environment can override
    // either default. The offscreen platform lets Qt run without a display.
    setenv("FONTCONFIG_FILE", conf.c_str(), 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}();

} // namespace

namespace gditest {

Canvas::Canvas(int width, int height, COLORREF fill) : m_width(width), m_height(height) {
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    m_old = SelectObject(m_dc, reinterpret_cast<HGDIOBJ>(m_bitmap));
    Fill(fill);
}

Canvas::~Canvas() {
    // The bitmap has to leave the DC first, since a selected bitmap cannot be deleted.
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
}

// Reads pixels whatever origins and clipping the test gave the DC.
class Canvas::Reader {
public:
    // The save comes before the three resets, so the destructor can undo them together. GetPixel
    // and FillRect take logical coordinates, which equal bitmap coordinates only after this.
    explicit Reader(HDC dc) : m_dc(dc), m_saved(SaveDC(dc)) {
        SelectClipRgn(dc, nullptr);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SetWindowOrgEx(dc, 0, 0, nullptr);
    }
    ~Reader() { RestoreDC(m_dc, m_saved); }
    COLORREF At(int x, int y) const { return GetPixel(m_dc, x, y); }

private:
    HDC m_dc;
    int m_saved;
};

COLORREF Canvas::At(int x, int y) const {
    // The temporary lives until the end of the full expression, so the pixel is read before the DC
    // is restored. The loops below keep one Reader for the whole scan instead of saving and
    // restoring for each pixel.
    return Reader(m_dc).At(x, y);
}

void Canvas::Fill(COLORREF color) {
    Reader reset(m_dc);
    HBRUSH brush = CreateSolidBrush(color);
    RECT all{0, 0, m_width, m_height};
    FillRect(m_dc, &all, brush);
    DeleteObject(brush);
}

RECT Canvas::BoundsNot(COLORREF color) const {
    Reader read(m_dc);
    // Starts inside out, so the first differing pixel sets all four edges. A single one at (5, 5)
    // gives {5, 5, 6, 6}, with right and bottom exclusive.
    RECT box{m_width, m_height, 0, 0};
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (read.At(x, y) != color) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    // A match makes the right edge at least 1, so 0 means that none was found.
    if (box.right == 0)
        return RECT{0, 0, 0, 0};
    return box;
}

int Canvas::CountOf(COLORREF color) const {
    Reader read(m_dc);
    int n = 0;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            n += read.At(x, y) == color;
    return n;
}

std::string PictureFolder() {
    std::error_code ec;
    // An empty variable counts as unset. Without it the folder lies beside the test executable, or
    // under the temporary directory if the executable's path cannot be read. Errors in creating
    // the folder are not reported; the path is returned regardless.
    if (const char* configured = std::getenv("PELMAR_TEST_OUTPUT"); configured && *configured) {
        std::filesystem::create_directories(configured, ec);
        return configured;
    }
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path folder = ec ? std::filesystem::temp_directory_path() / "pelmar-test-output"
                                      : exe.parent_path() / "test-output";
    std::filesystem::create_directories(folder, ec);
    return folder.string();
}

} // namespace gditest
