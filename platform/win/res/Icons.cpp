/*
 * Turns names, numbers and file paths into icon, cursor and bitmap handles. LoadImage is the
 * centre: the short loaders call it with fixed flags, and it goes to a file, to a module's
 * resources or, for a null module, to the pictures drawn by StandardImages. File and module bytes
 * pass through DecodeFor, and all three routes end in Make. One mutex guards both the cache of
 * shared handles and the record of which handles are system cursors, which CursorShapeOf later
 * uses to pick a Qt cursor.
 */
#include "platform/win/res/Icons.h"

#include <QImage>
#include <Qt>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/crt/WideCType.h"
#include "platform/base/fs/PathMap.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/sys/LastError.h"
#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Icon.h"
#include "platform/win/res/ImageDecode.h"
#include "platform/win/res/StandardImages.h"
#include "platform/win/sys/SystemMetrics.h"

namespace {

// Picture files are small; a bigger file is not a picture the program would show.
constexpr std::streamoff kMaxFileSize = 64 * 1024 * 1024;

// Either id or name identifies the resource; the other stays 0 or empty. The size is part of the
// key, so the same icon at 16x16 and at 32x32 has two handles.
struct SharedKey {
    DWORD module;
    UINT type;
    WORD id;
    std::u16string name;
    int cx;
    int cy;

    bool operator<(const SharedKey& o) const {
        return std::tie(module, type, id, name, cx, cy) <
               std::tie(o.module, o.type, o.id, o.name, o.cx, o.cy);
    }
};

struct State {
    std::mutex lock;
    std::map<SharedKey, HANDLE> shared;
    std::map<DWORD, int> standardCursors; // handle -> IDC number
};

State& TheState() {
    static auto* s = new State;
    return *s;
}

SharedKey KeyOf(HINSTANCE module, UINT type, LPCTSTR name, int cx, int cy) {
    SharedKey k{HandleValue(module), type, 0, {}, cx, cy};
    // A numeric name is the number itself stored in the pointer, so it must not be dereferenced.
    if (IS_INTRESOURCE(name)) {
        k.id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    } else {
        // Upper-casing makes names that differ only in case share one cache entry.
        for (const char16_t* p = name; *p; ++p)
            k.name += towupper(*p);
    }
    return k;
}

bool ReadFile(LPCTSTR path, std::vector<char>& bytes) {
    std::string native;
    if (!platform::ToNativePath(path, native))
        return false;
    std::ifstream in(native, std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, so this check catches it together with empty files, before the size
    // is used to allocate.
    if (size <= 0 || size > kMaxFileSize) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    in.seekg(0);
    bytes.resize(static_cast<size_t>(size));
    if (!in.read(bytes.data(), size)) {
        SetLastError(ERROR_READ_FAULT);
        return false;
    }
    return true;
}

bool DecodeFor(UINT type, const void* data, size_t size, int cx, int cy, QImage& image, int& hotX,
               int& hotY) {
    hotX = hotY = 0;
    bool ok = false;
    if (type == IMAGE_BITMAP) {
        ok = platform::DecodeBitmap(data, size, image);
        // Each axis is scaled on its own and the proportions are not kept: a 100x50 bitmap with cx
        // 200 and cy 0 becomes 200x50.
        if (ok && (cx > 0 || cy > 0))
            image = image.scaled(cx > 0 ? cx : image.width(), cy > 0 ? cy : image.height());
    } else {
        // The size goes into the decoder because an icon file may hold several pictures, and the
        // size decides which one is taken before any scaling.
        ok = platform::DecodeIconFile(data, size, cx, cy, image, &hotX, &hotY);
    }
    if (!ok)
        SetLastError(ERROR_INVALID_DATA);
    return ok;
}

HANDLE Make(UINT type, const QImage& image, int hotX, int hotY, bool shared) {
    // Bitmaps drop the hot spot and the shared flag; LoadImage never asks for a shared bitmap.
    if (type == IMAGE_BITMAP)
        return platform::gdi::CreateBitmapFromImage(image);
    return platform::gdi::CreateIconFromImage(image, type == IMAGE_ICON, POINT{hotX, hotY}, shared);
}

// The system's own icons and cursors.
HANDLE LoadStandard(UINT type, LPCTSTR name, int cx, int cy, bool shared) {
    if (!IS_INTRESOURCE(name) || type == IMAGE_BITMAP) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const int id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
    QImage image;
    int hotX = 0, hotY = 0;
    if (type == IMAGE_ICON) {
        // The icon is drawn square at the wanted width, then stretched if the height differs: cx
        // 32 and cy 16 draws 32x32 and squeezes it to 32x16. A width the drawing code refuses
        // gives a null image and ends as "name not found" below.
        image = platform::res::StandardIconImage(id, cx > 0 ? cx : 32);
        if (!image.isNull() && cy > 0 && cy != image.height())
            image = image.scaled(image.width(), cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        image = platform::res::StandardCursorImage(id, hotX, hotY);
        if (!image.isNull() && ((cx > 0 && cx != 32) || (cy > 0 && cy != 32))) {
            const int w = cx > 0 ? cx : 32, h = cy > 0 ? cy : 32;
            image = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // Standard cursors are drawn at 32x32, so the hot spot must move with the picture: 16
            // at a width of 48 becomes 16 * 48 / 32 = 24. The division rounds down.
            hotX = hotX * w / 32;
            hotY = hotY * h / 32;
        }
    }
    if (image.isNull()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HANDLE h = Make(type, image, hotX, hotY, shared);
    // Only cursors made here are recorded. A cursor from a module or a file is therefore unknown
    // to StandardCursorId, even if it looks like a system one.
    if (h && type == IMAGE_CURSOR) {
        State& s = TheState();
        std::lock_guard<std::mutex> g(s.lock);
        s.standardCursors[HandleValue(h)] = id;
    }
    return h;
}

HANDLE LoadFromModule(HINSTANCE hInst, LPCTSTR name, UINT type, int cx, int cy, bool shared) {
    LPCTSTR resType =
        type == IMAGE_BITMAP ? RT_BITMAP : (type == IMAGE_ICON ? RT_GROUP_ICON : RT_GROUP_CURSOR);
    platform::ResourceData res{};
    if (!platform::FindResourceData(hInst, resType, name, res))
        return nullptr;
    QImage image;
    int hotX = 0, hotY = 0;
    if (!DecodeFor(type, res.data, res.size, cx, cy, image, hotX, hotY))
        return nullptr;
    return Make(type, image, hotX, hotY, shared);
}

} // namespace

HANDLE LoadImage(HINSTANCE hInst, LPCTSTR name, UINT type, int cx, int cy, UINT fuLoad) {
    if (!name || (type != IMAGE_BITMAP && type != IMAGE_ICON && type != IMAGE_CURSOR) || cx < 0 || cy < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Default sizes are filled in before the cache key is built, so a request for the default size
    // and one naming the same size explicitly get the same shared handle. Bitmaps ignore the flag.
    if (type != IMAGE_BITMAP && (fuLoad & LR_DEFAULTSIZE)) {
        if (cx == 0)
            cx = GetSystemMetrics(type == IMAGE_ICON ? SM_CXICON : SM_CXCURSOR);
        if (cy == 0)
            cy = GetSystemMetrics(type == IMAGE_ICON ? SM_CYICON : SM_CYCURSOR);
    }
    if (fuLoad & LR_LOADFROMFILE) {
        // A number in place of a pointer cannot be read as a path.
        if (IS_INTRESOURCE(name)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        std::vector<char> bytes;
        if (!ReadFile(name, bytes))
            return nullptr;
        QImage image;
        int hotX = 0, hotY = 0;
        if (!DecodeFor(type, bytes.data(), bytes.size(), cx, cy, image, hotX, hotY))
            return nullptr;
        // Pictures from files are never shared or cached, even with LR_SHARED, so each call makes
        // a new handle.
        return Make(type, image, hotX, hotY, false);
    }

    const bool shared = (fuLoad & LR_SHARED) && type != IMAGE_BITMAP;
    State& s = TheState();
    const SharedKey key = KeyOf(hInst, type, name, cx, cy);
    // The lock covers only the lookup. It has to be released before loading, because LoadStandard
    // takes the same non-recursive mutex to record a cursor and would otherwise deadlock.
    if (shared) {
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.shared.find(key);
        if (it != s.shared.end())
            return it->second;
    }
    HANDLE h =
        hInst ? LoadFromModule(hInst, name, type, cx, cy, shared) : LoadStandard(type, name, cx, cy, shared);
    if (h && shared) {
        std::lock_guard<std::mutex> g(s.lock);
        // Another thread may have loaded it meanwhile: the first stays, the extra one is shared too.
        return s.shared.emplace(key, h).first->second;
    }
    return h;
}

HICON LoadIcon(HINSTANCE hInstance, LPCTSTR lpIconName) {
    return static_cast<HICON>(LoadImage(hInstance, lpIconName, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HCURSOR LoadCursor(HINSTANCE hInstance, LPCTSTR lpCursorName) {
    return static_cast<HCURSOR>(
        LoadImage(hInstance, lpCursorName, IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

HBITMAP LoadBitmap(HINSTANCE hInstance, LPCTSTR lpBitmapName) {
    if (!hInstance) {
        // The system's own bitmaps (OBM_*) are not there.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HBITMAP>(LoadImage(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0, 0));
}

namespace platform {

int StandardCursorId(HCURSOR hCursor) {
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.standardCursors.find(HandleValue(hCursor));
    return it == s.standardCursors.end() ? 0 : it->second;
}

// Works from the recorded number, not from the picture. A handle that was not recorded gives 0
// from StandardCursorId and so falls to the default, -1.
int CursorShapeOf(HCURSOR hCursor) {
    switch (StandardCursorId(hCursor)) {
    case 32512: // IDC_ARROW
    case 32641: // IDC_ICON
        return Qt::ArrowCursor;
    case 32513:
        return Qt::IBeamCursor;
    case 32514:
        return Qt::WaitCursor;
    case 32515:
        return Qt::CrossCursor;
    case 32516:
        return Qt::UpArrowCursor;
    case 32640: // IDC_SIZE
    case 32646: // IDC_SIZEALL
        return Qt::SizeAllCursor;
    case 32642:
        return Qt::SizeFDiagCursor;
    case 32643:
        return Qt::SizeBDiagCursor;
    case 32644:
        return Qt::SizeHorCursor;
    case 32645:
        return Qt::SizeVerCursor;
    case 32648:
        return Qt::ForbiddenCursor;
    case 32649:
        return Qt::PointingHandCursor;
    case 32650:
        return Qt::BusyCursor;
    case 32651:
        return Qt::WhatsThisCursor;
    default:
        return -1;
    }
}

} // namespace platform
