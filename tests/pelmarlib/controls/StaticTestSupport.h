#pragma once
// What the static and info bar tests share: small pictures made in memory (an icon file of one
// colour, a bitmap resource from a colour function), a resource module holding them for one test,
// and the pixels of a child window as its top-level window shows them.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/res/ResourceRegistry.h"
#include "platform/win/WinApi.h"
#include "platform/win/window/WindowSurface.h"

namespace statictest {

inline void PutWord(std::vector<char>& b, uint16_t v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>(v >> 8));
}
inline void PutDword(std::vector<char>& b, uint32_t v) {
    PutWord(b, static_cast<uint16_t>(v & 0xFFFF));
    PutWord(b, static_cast<uint16_t>(v >> 16));
}

// The information header of a bottom-up 32-bit picture; the height as given.
inline void PutInfoHeader(std::vector<char>& b, int width, int height) {
    PutDword(b, 40);
    PutDword(b, static_cast<uint32_t>(width));
    PutDword(b, static_cast<uint32_t>(height));
    PutWord(b, 1);
    PutWord(b, 32);
    PutDword(b, 0);
    PutDword(b, 0);
    PutDword(b, 0);
    PutDword(b, 0);
    PutDword(b, 0);
    PutDword(b, 0);
}

inline void PutPixels(std::vector<char>& b, int width, int height,
                      const std::function<COLORREF(int, int)>& at) {
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = at(x, y);
            b.push_back(static_cast<char>(GetBValue(c)));
            b.push_back(static_cast<char>(GetGValue(c)));
            b.push_back(static_cast<char>(GetRValue(c)));
            b.push_back(static_cast<char>(0xFF));
        }
    }
}

// An icon file with one opaque square picture of one colour.
inline std::vector<char> IconFile(int size, COLORREF color) {
    std::vector<char> image;
    PutInfoHeader(image, size, size * 2);
    PutPixels(image, size, size, [color](int, int) { return color; });
    const int maskRow = ((size + 31) / 32) * 4;
    image.insert(image.end(), static_cast<size_t>(maskRow * size), '\0');
    std::vector<char> file;
    PutWord(file, 0);
    PutWord(file, 1);
    PutWord(file, 1);
    file.push_back(static_cast<char>(size & 0xFF));
    file.push_back(static_cast<char>(size & 0xFF));
    file.push_back('\0');
    file.push_back('\0');
    PutWord(file, 1);
    PutWord(file, 32);
    PutDword(file, static_cast<uint32_t>(image.size()));
    PutDword(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

// A bitmap resource as modules hold it: the information header and the pixels, no file header.
inline std::vector<char> Dib(int width, int height, const std::function<COLORREF(int, int)>& at) {
    std::vector<char> b;
    PutInfoHeader(b, width, height);
    PutPixels(b, width, height, at);
    return b;
}

// A module for one test's pictures, searched before the other libraries; gone with the object.
class PictureModule {
public:
    PictureModule()
        : m_module(platform::RegisterResourceModule(u"statictest", platform::ResourceModuleKind::Library)) {}
    ~PictureModule() { platform::UnregisterResourceModule(m_module); }
    PictureModule(const PictureModule&) = delete;
    PictureModule& operator=(const PictureModule&) = delete;

    HINSTANCE Module() const { return m_module; }
    void Add(LPCTSTR type, UINT id, const std::vector<char>& bytes) {
        platform::RegisterResourceCopy(m_module, type, MAKEINTRESOURCE(id), bytes.data(),
                                       static_cast<DWORD>(bytes.size()), true);
    }
    void Add(LPCTSTR type, LPCTSTR name, const std::vector<char>& bytes) {
        platform::RegisterResourceCopy(m_module, type, name, bytes.data(), static_cast<DWORD>(bytes.size()),
                                       true);
    }
    void Icon(UINT id, int size, COLORREF color) { Add(RT_GROUP_ICON, id, IconFile(size, color)); }
    void Bitmap(UINT id, int width, int height, const std::function<COLORREF(int, int)>& at) {
        Add(RT_BITMAP, id, Dib(width, height, at));
    }

private:
    HINSTANCE m_module;
};

// A child's client area row by row as its top-level window shows it (CLR_INVALID outside).
class ClientPicture {
public:
    ClientPicture(HWND top, HWND child) {
        RECT rc{};
        GetClientRect(child, &rc);
        m_width = rc.right;
        m_height = rc.bottom;
        m_pixels.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), CLR_INVALID);
        std::vector<COLORREF> px;
        SIZE size{};
        if (!platform::GrabTopLevelWindowPixels(top, px, size))
            return;
        POINT origin{0, 0};
        ClientToScreen(child, &origin);
        POINT topOrigin{0, 0};
        ClientToScreen(top, &topOrigin);
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                const int sx = origin.x - topOrigin.x + x;
                const int sy = origin.y - topOrigin.y + y;
                if (sx >= 0 && sy >= 0 && sx < size.cx && sy < size.cy)
                    m_pixels[Index(x, y)] =
                        px[static_cast<size_t>(sy) * static_cast<size_t>(size.cx) + static_cast<size_t>(sx)];
            }
        }
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    COLORREF At(int x, int y) const {
        return x < 0 || y < 0 || x >= m_width || y >= m_height ? CLR_INVALID : m_pixels[Index(x, y)];
    }
    // Pixels of the rectangle (the whole area by default) that pass the test.
    int Count(const std::function<bool(COLORREF)>& test, RECT r = {0, 0, 1 << 20, 1 << 20}) const {
        int n = 0;
        for (int y = std::max(0, static_cast<int>(r.top)); y < std::min(m_height, static_cast<int>(r.bottom));
             ++y)
            for (int x = std::max(0, static_cast<int>(r.left));
                 x < std::min(m_width, static_cast<int>(r.right)); ++x)
                n += test(m_pixels[Index(x, y)]) ? 1 : 0;
        return n;
    }
    int Count(COLORREF color, RECT r = {0, 0, 1 << 20, 1 << 20}) const {
        return Count([color](COLORREF c) { return c == color; }, r);
    }
    // The box of the pixels that pass the test; empty when none does.
    RECT Bounds(const std::function<bool(COLORREF)>& test) const {
        RECT box{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (test(m_pixels[Index(x, y)])) {
                    box.left = std::min(box.left, static_cast<LONG>(x));
                    box.top = std::min(box.top, static_cast<LONG>(y));
                    box.right = std::max(box.right, static_cast<LONG>(x + 1));
                    box.bottom = std::max(box.bottom, static_cast<LONG>(y + 1));
                }
        return box.right > box.left ? box : RECT{0, 0, 0, 0};
    }

private:
    size_t Index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    }
    int m_width = 0;
    int m_height = 0;
    std::vector<COLORREF> m_pixels;
};

// A memory DC over a colour bitmap.
class Canvas {
public:
    Canvas(int width, int height)
        : m_dc(::CreateCompatibleDC(nullptr)), m_bitmap(::CreateBitmap(width, height, 1, 32, nullptr)) {
        m_old = ::SelectObject(m_dc, reinterpret_cast<HGDIOBJ>(m_bitmap));
    }
    ~Canvas() {
        ::SelectObject(m_dc, m_old);
        ::DeleteObject(m_bitmap);
        ::DeleteDC(m_dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    HDC dc() const { return m_dc; }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old = nullptr;
};

// Where tests leave pictures for a person to look at (made when missing).
inline std::filesystem::path PictureFolder() {
    const char* configured = std::getenv("PELMAR_TEST_OUTPUT");
    std::filesystem::path folder = configured != nullptr && *configured != 0
                                       ? std::filesystem::path(configured)
                                       : std::filesystem::temp_directory_path() / "pelmar-test-output";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// Dark enough to be drawn text on a light background.
inline bool Dark(COLORREF c) {
    return c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128;
}
// Light enough to be white text on a dark background.
inline bool Light(COLORREF c) {
    return c != CLR_INVALID && GetRValue(c) + GetGValue(c) + GetBValue(c) > 3 * 160;
}

} // namespace statictest
