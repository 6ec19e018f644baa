/*
 * Keeps image lists as vectors of equally sized ARGB pictures and implements the ImageList calls
 * on them. Bitmaps are cut into tiles, icons are scaled to the list's size, and drawing edits a
 * copy of one image before painting it through a DcPainter. Dragging runs on a single state for
 * the process: ImageList_BeginDrag has to come first, ImageList_DragEnter makes the image visible,
 * and ImageList_EndDrag frees it. Each change is made under the drag mutex, copied, and handed to
 * ShowDrag once the mutex is released. That mutex guards the drag state, not the contents of the
 * lists.
 */
#include "platform/win/gdi/ImageList.h"

#include <QPainter>
#include <mutex>
#include <vector>

#include "platform/win/gdi/DeviceContext.h"
#include "platform/win/gdi/Icon.h"
#include "platform/win/sys/SystemColors.h"
#include "platform/win/window/WindowSurfaceInternal.h"

using namespace platform::gdi;

namespace {

// Bounds the memory of one image: 4096 x 4096 pixels of four bytes are 64 MB.
constexpr int kMaxSide = 4096;
// Also keeps counts and indexes well within the int that the calls return.
constexpr size_t kMaxImages = 65536;

// The images must match cx and cy, so a change of size has to empty the list. Of the flags, only
// ILC_MASK changes how this code behaves.
struct ImageListObject : Object {
    static constexpr ObjectKind Kind = ObjectKind::ImageList;
    ImageListObject() : Object(Kind) {}
    int cx = 16;
    int cy = 16;
    UINT flags = 0;
    COLORREF bk = CLR_NONE;
    // Premultiplied ARGB, cx x cy each; lists without a mask keep them opaque.
    std::vector<QImage> images;

    bool Masked() const { return flags & ILC_MASK; }
};

std::shared_ptr<ImageListObject> Find(HIMAGELIST h) {
    return Lookup<ImageListObject>(h);
}

// An empty slot is fully transparent in a masked list and opaque black in one without a mask.
QImage Blank(const ImageListObject& list) {
    QImage image(list.cx, list.cy, QImage::Format_ARGB32_Premultiplied);
    image.fill(list.Masked() ? 0u : 0xFF000000u);
    return image;
}

// One pixel below full opacity is enough. A bitmap in another format, or one that is opaque
// throughout, counts as having no alpha, and Cut then sets the alpha itself.
bool HasAlpha(const QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return true;
    }
    return false;
}

// Cuts the bitmap into images; the mask (white = transparent) or the colour key decides what shows.
std::vector<QImage> Cut(const ImageListObject& list, const QImage& source, const QImage* mask,
                        const QRgb* key) {
    std::vector<QImage> out;
    // Columns left over are dropped: a bitmap 70 wide in a list of 16 gives 4 images. One narrower
    // than an image still gives one, so the result is never empty.
    int count = std::max(1, source.width() / list.cx);
    bool alpha = HasAlpha(source);
    for (int i = 0; i < count; ++i) {
        QImage tile = source.copy(i * list.cx, 0, list.cx, list.cy)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QImage maskTile = mask ? mask->copy(i * list.cx, 0, list.cx, list.cy) : QImage();
        for (int y = 0; y < tile.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
            const QRgb* m =
                maskTile.isNull() ? nullptr : reinterpret_cast<const QRgb*>(maskTile.constScanLine(y));
            for (int x = 0; x < tile.width(); ++x) {
                bool transparent = false;
                if (list.Masked() && m)
                    transparent = (m[x] & 0xFFFFFF) != 0;
                // Compares colour without the alpha byte. The key would override the mask, but the
                // callers here pass at most one of them.
                if (list.Masked() && key)
                    transparent = (line[x] & 0xFFFFFF) == (*key & 0xFFFFFF);
                // A transparent pixel is cleared whole, because premultiplied colour must be 0
                // where alpha is 0. Otherwise the source's alpha is kept if it has any, and set to
                // opaque if not.
                if (transparent)
                    line[x] = 0;
                else if (!alpha)
                    line[x] |= 0xFF000000u;
            }
        }
        out.push_back(std::move(tile));
    }
    return out;
}

// Adds all the images or none. Returns the index of the first: two images added to a list of 3
// give 3.
int Append(ImageListObject& list, std::vector<QImage> images) {
    if (list.images.size() + images.size() > kMaxImages)
        return -1;
    int first = int(list.images.size());
    for (QImage& image : images)
        list.images.push_back(std::move(image));
    return first;
}

// Returns a null image for a stale icon. The icon is stretched to the list's size without keeping
// its proportions, so a 32 x 16 icon is squashed in a 16 x 16 list.
QImage FromIcon(const ImageListObject& list, HICON hicon) {
    POINT hotspot{};
    const QImage* image = IconImage(hicon, &hotspot);
    if (!image)
        return QImage();
    QImage out = image->size() == QSize(list.cx, list.cy)
                     ? image->copy()
                     : image->scaled(list.cx, list.cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Scales the blend colour by the pixel's alpha first, so the result stays premultiplied. With
// alpha 128, red 100 and a blend red of 255 at 50 percent, 255 becomes 128 and the result is (5000
// + 6400) / 100 = 114.
QRgb Blend(QRgb pixel, QRgb with, int percent) {
    int a = qAlpha(pixel);
    if (a == 0)
        return pixel;
    auto ch = [&](int p, int w) { return (p * (100 - percent) + (w * a / 255) * percent) / 100; };
    return qRgba(ch(qRed(pixel), qRed(with)), ch(qGreen(pixel), qGreen(with)), ch(qBlue(pixel), qBlue(with)),
                 a);
}

// The one drag of the process, as Win32 has.
struct DragState {
    HIMAGELIST list = nullptr; // a copy of the dragged image, owned by the drag
    POINT hotspot{};
    HWND lock = nullptr;
    POINT pos{};
    bool entered = false;
    bool shown = false;
};

std::mutex& DragLock() {
    static std::mutex m;
    return m;
}

// Call it, and use the reference, only while holding DragLock.
DragState& Drag() {
    static DragState d;
    return d;
}

// Tells the window layer what to draw; called with the drag lock released.
void ShowDrag(const DragState& d) {
    // The list is looked up again because the snapshot holds only its handle, which another thread
    // may have destroyed since. Then, as for a drag that is hidden or not entered, the overlay is
    // taken away.
    auto list = d.list != nullptr ? Find(d.list) : nullptr;
    if (!d.entered || !d.shown || !list || list->images.empty()) {
        platform::wnd::SetDragOverlay(nullptr, nullptr, POINT{});
        return;
    }
    const QImage image = list->images.front();
    // The overlay wants the top left corner: a position of (100, 80) with hot spot (8, 8) gives
    // (92, 72).
    platform::wnd::SetDragOverlay(d.lock, &image, POINT{d.pos.x - d.hotspot.x, d.pos.y - d.hotspot.y});
}

} // namespace

// The list starts empty whatever cInitial says; its vector grows as images arrive.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
    if (cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide || cInitial < 0)
        return nullptr;
    auto list = std::make_shared<ImageListObject>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    return Register<ImageListObject, HIMAGELIST>(list);
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
    if (!Find(himl))
        return FALSE;
    ObjectTable::Instance().Remove(HandleValue(himl));
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
    auto list = Find(himl);
    return list ? int(list->images.size()) : 0;
}

BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT uNewCount) {
    auto list = Find(himl);
    if (!list || uNewCount > kMaxImages)
        return FALSE;
    // Fills new slots with blanks first, since resize alone would add null images. The resize then
    // matters only for shrinking, where it drops images from the end.
    while (list->images.size() < uNewCount)
        list->images.push_back(Blank(*list));
    list->images.resize(uNewCount);
    return TRUE;
}

// A mask handle that does not resolve fails the call instead of being ignored. A valid mask has no
// effect in a list created without ILC_MASK.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
    auto list = Find(himl);
    auto image = Lookup<BitmapObject>(hbmImage);
    auto mask = hbmMask ? Lookup<BitmapObject>(hbmMask) : nullptr;
    if (!list || !image || (hbmMask && !mask))
        return -1;
    return Append(*list, Cut(*list, image->image, mask ? &mask->image : nullptr, nullptr));
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
    auto list = Find(himl);
    auto image = Lookup<BitmapObject>(hbmImage);
    if (!list || !image || image->image.isNull())
        return -1;
    QImage& pixels = image->image;
    // CLR_DEFAULT takes the top left pixel as the transparent colour.
    QRgb key = crMask == CLR_DEFAULT ? pixels.pixel(0, 0) : ToRgb(crMask);
    int first = Append(*list, Cut(*list, pixels, nullptr, &key));
    // Changes the caller's own bitmap, as Win32 does: its key pixels turn black. This must follow
    // the cut, which still needs to find the key colour in them.
    if (first >= 0 && list->Masked()) {
        for (int y = 0; y < pixels.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(pixels.scanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    line[x] = 0xFF000000u;
        }
    }
    return first;
}

// An index of -1 appends, any other valid index replaces; the result is the index used.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON hicon) {
    auto list = Find(himl);
    if (!list || i < -1 || i >= int(list->images.size()))
        return -1;
    QImage image = FromIcon(*list, hicon);
    if (image.isNull())
        return -1;
    // Without a mask there is no transparency, so the clear parts of the icon turn black.
    if (!list->Masked())
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] |= 0xFF000000u;
        }
    if (i == -1) {
        std::vector<QImage> one;
        one.push_back(std::move(image));
        return Append(*list, std::move(one));
    }
    list->images[size_t(i)] = std::move(image);
    return i;
}

BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP hbmImage, HBITMAP hbmMask) {
    auto list = Find(himl);
    auto image = Lookup<BitmapObject>(hbmImage);
    auto mask = hbmMask ? Lookup<BitmapObject>(hbmMask) : nullptr;
    if (!list || !image || (hbmMask && !mask) || i < 0 || i >= int(list->images.size()))
        return FALSE;
    std::vector<QImage> tiles = Cut(*list, image->image, mask ? &mask->image : nullptr, nullptr);
    // Only the first tile is used, even of a wider bitmap. Cut returns at least one, so front() is
    // valid.
    list->images[size_t(i)] = std::move(tiles.front());
    return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
    auto list = Find(himl);
    if (!list)
        return FALSE;
    // An index of -1 empties the list.
    if (i == -1) {
        list->images.clear();
        return TRUE;
    }
    if (i < 0 || i >= int(list->images.size()))
        return FALSE;
    // Later images move down by one: after removing image 1, the former image 2 is found at 1.
    list->images.erase(list->images.begin() + i);
    return TRUE;
}

// Zero sizes mean the whole image, and the default colours resolve to the list's background and
// the system highlight.
BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
    return ImageList_DrawEx(himl, i, hdcDst, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, fStyle);
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, UINT fStyle) {
    auto list = Find(himl);
    auto dc = FindDc(hdcDst);
    if (!list || !dc || i < 0 || i >= int(list->images.size()))
        return FALSE;
    // The sizes crop and never stretch: in a list 16 wide, dx 10 draws the left 10 columns and dx
    // 40 draws 16.
    int w = dx > 0 ? std::min(dx, list->cx) : list->cx;
    int h = dy > 0 ? std::min(dy, list->cy) : list->cy;
    QImage image = list->images[size_t(i)].copy(0, 0, w, h);
    COLORREF bk = rgbBk == CLR_DEFAULT ? list->bk : rgbBk;
    // ILD_MASK takes precedence, so the blend styles have no effect beside it.
    if (fStyle & ILD_MASK) {
        for (int yy = 0; yy < image.height(); ++yy) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(yy));
            for (int xx = 0; xx < image.width(); ++xx)
                line[xx] = qAlpha(line[xx]) ? 0xFF000000u : 0xFFFFFFFFu;
        }
    } else if (fStyle & (ILD_BLEND25 | ILD_BLEND50)) {
        COLORREF fg = rgbFg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : rgbFg;
        // CLR_NONE as foreground leaves the image unblended.
        if (fg != CLR_NONE) {
            int percent = (fStyle & ILD_BLEND50) ? 50 : 25;
            for (int yy = 0; yy < image.height(); ++yy) {
                QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(yy));
                for (int xx = 0; xx < image.width(); ++xx)
                    line[xx] = Blend(line[xx], ToRgb(fg), percent);
            }
        }
    }
    DcPainter p(*dc);
    // A DC that draws nowhere is not an error.
    if (!p.Active())
        return TRUE;
    QRect target(x, y, w, h);
    if (fStyle & (ILD_MASK | ILD_IMAGE)) {
        // If ILD_MASK is set too, the image already holds the opaque mask and this changes
        // nothing.
        if (fStyle & ILD_IMAGE)
            for (int yy = 0; yy < image.height(); ++yy) {
                QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(yy));
                for (int xx = 0; xx < image.width(); ++xx)
                    line[xx] |= 0xFF000000u;
            }
        // Replaces the destination pixels, so these styles need no background and return before it
        // is filled.
        p->setCompositionMode(QPainter::CompositionMode_Source);
        p->drawImage(target.topLeft(), image);
        return TRUE;
    }
    // A new list has CLR_NONE as background, so its images are drawn transparently until a colour
    // is set or passed in.
    if (!(fStyle & ILD_TRANSPARENT) && bk != CLR_NONE)
        p->fillRect(target, QColor::fromRgb(dc->Color(bk)));
    p->drawImage(target.topLeft(), image);
    return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    auto list = Find(himl);
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
    auto list = Find(himl);
    if (!list || cx <= 0 || cy <= 0 || cx > kMaxSide || cy > kMaxSide)
        return FALSE;
    list->cx = cx;
    list->cy = cy;
    // The old images have the old size and cannot stay.
    list->images.clear();
    return TRUE;
}

// The icon is independent of the list and not shared, so the caller destroys it. Its hot spot is
// the centre of the image.
HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags) {
    auto list = Find(himl);
    if (!list || i < 0 || i >= int(list->images.size()))
        return nullptr;
    return CreateIconFromImage(list->images[size_t(i)], true, POINT{list->cx / 2, list->cy / 2}, false);
}

// CLR_NONE comes back for a stale handle as well as for a list that had no background colour.
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
    auto list = Find(himl);
    if (!list)
        return CLR_NONE;
    COLORREF old = list->bk;
    list->bk = clrBk;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
    auto list = Find(himl);
    return list ? list->bk : CLR_NONE;
}

BOOL ImageList_BeginDrag(HIMAGELIST himlTrack, int iTrack, int dxHotspot, int dyHotspot) {
    auto source = Find(himlTrack);
    if (!source || iTrack < 0 || iTrack >= int(source->images.size()))
        return FALSE;
    // The drag gets its own list with one image, so the source may be changed or destroyed
    // meanwhile. ILC_MASK is added whatever the source's flags.
    HIMAGELIST copy = ImageList_Create(source->cx, source->cy, source->flags | ILC_MASK, 1, 0);
    auto list = Find(copy);
    if (!list)
        return FALSE;
    list->images.push_back(source->images[size_t(iTrack)]);
    HIMAGELIST old = nullptr;
    DragState now;
    {
        std::lock_guard<std::mutex> g(DragLock());
        DragState& d = Drag();
        old = d.list;
        // A running drag is replaced, not refused. The fresh state is not entered, so ShowDrag
        // clears the overlay until ImageList_DragEnter.
        d = DragState{};
        d.list = copy;
        d.hotspot = POINT{dxHotspot, dyHotspot};
        now = d;
    }
    // The replaced list belonged to the drag and is freed here, after the lock is released.
    if (old != nullptr)
        ImageList_Destroy(old);
    ShowDrag(now);
    return TRUE;
}

// Without a drag this only clears the overlay.
void ImageList_EndDrag() {
    HIMAGELIST old = nullptr;
    {
        std::lock_guard<std::mutex> g(DragLock());
        old = Drag().list;
        Drag() = DragState{};
    }
    if (old != nullptr)
        ImageList_Destroy(old);
    ShowDrag(DragState{});
}

BOOL ImageList_DragEnter(HWND hwndLock, int x, int y) {
    DragState now;
    {
        std::lock_guard<std::mutex> g(DragLock());
        DragState& d = Drag();
        if (d.list == nullptr)
            return FALSE;
        d.lock = hwndLock;
        d.pos = POINT{x, y};
        d.entered = true;
        d.shown = true;
        now = d;
    }
    ShowDrag(now);
    return TRUE;
}

BOOL ImageList_DragLeave(HWND) {
    DragState now;
    {
        std::lock_guard<std::mutex> g(DragLock());
        DragState& d = Drag();
        if (d.list == nullptr)
            return FALSE;
        // The image and hot spot stay, so the drag can enter another window without a new
        // ImageList_BeginDrag.
        d.entered = false;
        d.shown = false;
        d.lock = nullptr;
        now = d;
    }
    ShowDrag(now);
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
    DragState now;
    {
        std::lock_guard<std::mutex> g(DragLock());
        DragState& d = Drag();
        if (d.list == nullptr)
            return FALSE;
        // Recorded even while the image is hidden, so showing it again puts it at the latest
        // position.
        d.pos = POINT{x, y};
        now = d;
    }
    ShowDrag(now);
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL fShow) {
    DragState now;
    {
        std::lock_guard<std::mutex> g(DragLock());
        DragState& d = Drag();
        // Hiding and showing need an entered drag; after ImageList_DragLeave only
        // ImageList_DragEnter brings the image back.
        if (d.list == nullptr || !d.entered)
            return FALSE;
        d.shown = fShow != FALSE;
        now = d;
    }
    ShowDrag(now);
    return TRUE;
}

// The handle stays owned by the drag: the caller must not destroy it, and it goes stale when the
// drag ends or another begins.
HIMAGELIST ImageList_GetDragImage(POINT* ppt, POINT* pptHotspot) {
    std::lock_guard<std::mutex> g(DragLock());
    const DragState& d = Drag();
    if (d.list == nullptr)
        return nullptr;
    if (ppt != nullptr)
        *ppt = d.pos;
    if (pptHotspot != nullptr)
        *pptHotspot = d.hotspot;
    return d.list;
}
