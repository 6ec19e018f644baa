// The drawer's objects: images, icons and strips with shadows and effects, animations, resource
// strings, table backgrounds and the embedded input controls.
#include "pelmarlib/html/CPPHtmlDrawer.h"

#include <algorithm>
#include <string_view>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/CFlatEdit.h"
#include "pelmarlib/controls/CxButton.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/forms/CxDialog.h"
#include "platform/base/res/ResourceRegistry.h"
#include "platform/base/res/StringTable.h"
#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/Icon.h"

namespace {

// More embedded controls than this in one drawer are not made: markup cannot flood the window.
constexpr size_t kMaxControls = 256;
// Animated strips beyond this number are still drawn, but stay on the picture their tag names.
constexpr size_t kMaxAnimations = 256;

// Markup can carry any number as a handle, so it is used only if the graphics layer has an image
// for it.
bool IsLiveIcon(HICON h) {
    return platform::gdi::IconImage(h, nullptr) != nullptr;
}

bool IsLiveBitmap(HBITMAP h) {
    return platform::gdi::BitmapImage(h) != nullptr;
}

} // namespace

// ---- loading

HINSTANCE CPPHtmlDrawer::ModuleByName(LPCTSTR lpszPathDll) const {
    // No name means the module set by SetResourceDll or LoadResourceDll, which can be null;
    // callers have to test the result.
    if (lpszPathDll == nullptr || *lpszPathDll == 0) {
        return m_hResInst;
    }
    // Only a module the program registered answers; a name never loads code.
    HINSTANCE h = ::GetModuleHandle(lpszPathDll);
    return h != nullptr && platform::GetResourceModuleName(h) != nullptr ? h : nullptr;
}

// With a width and height of 0 LoadImage keeps the icon's own size. The icon is not a shared one,
// so the caller has to destroy it.
HICON CPPHtmlDrawer::GetIconFromResources(DWORD dwID, int nWidth, int nHeight) const {
    if (dwID == 0) {
        return nullptr;
    }
    HINSTANCE h = ::AfxFindResourceHandle(MAKEINTRESOURCE(dwID), RT_GROUP_ICON);
    if (h == nullptr) {
        return nullptr;
    }
    return static_cast<HICON>(::LoadImage(h, MAKEINTRESOURCE(dwID), IMAGE_ICON, nWidth, nHeight, 0));
}

HICON CPPHtmlDrawer::GetIconFromFile(LPCTSTR lpszPath, int nWidth, int nHeight) const {
    if (lpszPath == nullptr || *lpszPath == 0) {
        return nullptr;
    }
    return static_cast<HICON>(::LoadImage(nullptr, lpszPath, IMAGE_ICON, nWidth, nHeight, LR_LOADFROMFILE));
}

HICON CPPHtmlDrawer::GetIconFromDll(DWORD dwID, int nWidth, int nHeight, LPCTSTR lpszPathDll) const {
    HINSTANCE h = ModuleByName(lpszPathDll);
    if (h == nullptr || dwID == 0) {
        return nullptr;
    }
    return static_cast<HICON>(::LoadImage(h, MAKEINTRESOURCE(dwID), IMAGE_ICON, nWidth, nHeight, 0));
}

// The caller owns the bitmap and has to delete it. A missing resource gives null, the same as
// number 0.
HBITMAP CPPHtmlDrawer::GetBitmapFromResources(DWORD dwID) const {
    if (dwID == 0) {
        return nullptr;
    }
    HINSTANCE h = ::AfxFindResourceHandle(MAKEINTRESOURCE(dwID), RT_BITMAP);
    if (h == nullptr) {
        return nullptr;
    }
    return static_cast<HBITMAP>(
        ::LoadImage(h, MAKEINTRESOURCE(dwID), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

HBITMAP CPPHtmlDrawer::GetBitmapFromFile(LPCTSTR lpszPath) const {
    if (lpszPath == nullptr || *lpszPath == 0) {
        return nullptr;
    }
    return static_cast<HBITMAP>(
        ::LoadImage(nullptr, lpszPath, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

HBITMAP CPPHtmlDrawer::GetBitmapFromDll(DWORD dwID, LPCTSTR lpszPathDll) const {
    HINSTANCE h = ModuleByName(lpszPathDll);
    if (h == nullptr || dwID == 0) {
        return nullptr;
    }
    return static_cast<HBITMAP>(
        ::LoadImage(h, MAKEINTRESOURCE(dwID), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

CString CPPHtmlDrawer::GetStringFromResource(DWORD dwID) const {
    // Resource string numbers have 16 bits, so a larger value is refused here instead of being cut
    // down to some other string's number.
    if (dwID == 0 || dwID > 0xFFFF) {
        return CString();
    }
    const std::u16string_view text = platform::FindStringResource(nullptr, dwID);
    // The length goes along because a view need not end in a zero.
    return CString(text.data(), static_cast<int>(text.size()));
}

CString CPPHtmlDrawer::GetStringFromDll(DWORD dwID, LPCTSTR lpszPathDll) const {
    HINSTANCE h = ModuleByName(lpszPathDll);
    if (h == nullptr || dwID == 0 || dwID > 0xFFFF) {
        return CString();
    }
    const std::u16string_view text = platform::FindStringResource(h, dwID);
    return CString(text.data(), static_cast<int>(text.size()));
}

// Picks one part of a string whose parts are separated by line feeds, counting from 0: of "Open a
// file\nOpen" part 0 is "Open a file", part 1 is "Open", and part 2 is empty because there are too
// few line feeds.
CString CPPHtmlDrawer::GetResCommandPrompt(UINT nID, UINT nNumParam) const {
    const CString text = GetStringFromResource(nID);
    int start = 0;
    for (UINT part = 0; part < nNumParam; ++part) {
        const int feed = text.Find(u'\n', start);
        if (feed < 0) {
            return CString();
        }
        start = feed + 1;
    }
    const int end = text.Find(u'\n', start);
    return end < 0 ? text.Mid(start) : text.Mid(start, end - start);
}

BOOL CPPHtmlDrawer::LoadResourceDll(LPCTSTR lpszPathDll, DWORD) {
    if (lpszPathDll == nullptr || *lpszPathDll == 0) {
        return FALSE;
    }
    HINSTANCE h = ModuleByName(lpszPathDll);
    if (h == nullptr) {
        return FALSE;
    }
    // SetResourceDll clears m_bFreeInstDll, so the flag has to be set after it. If the name is not
    // found, the module set before stays in use.
    SetResourceDll(h);
    m_bFreeInstDll = TRUE;
    return TRUE;
}

void CPPHtmlDrawer::SetResourceDll(HINSTANCE hInstDll) {
    // Registered modules are never unloaded, so releasing one is forgetting it.
    m_hResInst = hInstDll;
    m_bFreeInstDll = FALSE;
}

void CPPHtmlDrawer::SetImageList(UINT nIdBitmap, int cx, int cy, int nCount, COLORREF crMask) {
    HBITMAP hBitmap = GetBitmapFromResources(nIdBitmap);
    // Called even when the bitmap could not be loaded, because that call also drops the old list.
    // The image list keeps its own copy of the pixels, so the bitmap can be deleted afterwards.
    SetImageList(hBitmap, cx, cy, nCount, crMask);
    if (hBitmap != nullptr) {
        ::DeleteObject(reinterpret_cast<HGDIOBJ>(hBitmap));
    }
}

// Always drops the old list first; a null bitmap or an empty cell size is therefore the way to
// clear it. The bitmap stays the caller's.
void CPPHtmlDrawer::SetImageList(HBITMAP hBitmap, int cx, int cy, int nCount, COLORREF crMask) {
    if (m_hImageList != nullptr) {
        ::ImageList_Destroy(m_hImageList);
        m_hImageList = nullptr;
    }
    // The cell size is zero until a new list exists, so it never describes a list that has been
    // destroyed.
    m_szImageList_cx = 0;
    m_szImageList_cy = 0;
    if (hBitmap == nullptr || cx <= 0 || cy <= 0) {
        return;
    }
    m_hImageList = ::ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, std::max(nCount, 0), 1);
    if (m_hImageList == nullptr) {
        return;
    }
    ::ImageList_AddMasked(m_hImageList, hBitmap, crMask);
    m_szImageList_cx = cx;
    m_szImageList_cy = cy;
}

void CPPHtmlDrawer::SetImageShadow(int nOffsetX, int nOffsetY, BYTE nDarkness, BOOL bGradient, int nDepthX,
                                   int nDepthY) {
    m_nShadowOffsetX = nOffsetX;
    m_nShadowOffsetY = nOffsetY;
    m_nShadowDarkness = std::min<BYTE>(nDarkness, 100);
    m_bShadowGradient = bGradient;
    m_nShadowDepthX = nDepthX;
    m_nShadowDepthY = nDepthY;
    // Darkness is a percentage, turned into a grey with rounding: 0 gives 255 (white), 50 gives
    // (12750 + 50) / 100 = 128 and 100 gives 0 (black). The limit of 100 above keeps the result
    // from going negative.
    const int grey = (255 * (100 - m_nShadowDarkness) + 50) / 100;
    m_crShadow = RGB(grey, grey, grey);
}

BOOL CPPHtmlDrawer::IsImageWithShadow(const _STRUCT_IMAGE& si) const {
    const DWORD mask = CPPDrawManager::IMAGE_EFFECT_SHADOW | CPPDrawManager::IMAGE_EFFECT_GRADIENT_SHADOW;
    // The hot style counts even while the mouse is elsewhere. The room for the shadow is thus the
    // same in both states, and the line does not shift when the link is hovered.
    return ((si.nStyles | si.nHotStyles) & mask) != 0 ? TRUE : FALSE;
}

// Each letter adds one effect, so "gs" means grey with a shadow; order and repeats do not matter
// and unknown letters are ignored.
DWORD CPPHtmlDrawer::GetStyleImageShortForm(CString& str) const {
    DWORD flags = 0;
    for (int i = 0; i < str.GetLength(); ++i) {
        switch (str[i]) {
        case u'g':
            flags |= CPPDrawManager::IMAGE_EFFECT_GRAYEN;
            break;
        case u'd':
            flags |= CPPDrawManager::IMAGE_EFFECT_DARKEN;
            break;
        case u'l':
            flags |= CPPDrawManager::IMAGE_EFFECT_LIGHTEN;
            break;
        case u's':
            // Without an offset no shadow flag is set, and so no shadow is drawn or given room.
            if (m_nShadowOffsetX != 0 || m_nShadowOffsetY != 0) {
                flags |= m_bShadowGradient ? CPPDrawManager::IMAGE_EFFECT_GRADIENT_SHADOW
                                           : CPPDrawManager::IMAGE_EFFECT_SHADOW;
            }
            break;
        default:
            break;
        }
    }
    return flags;
}

int CPPHtmlDrawer::GetStyleBkgndEffect(CString& str, int nDefault) const {
    if (str.IsEmpty()) {
        return nDefault;
    }
    // The position in this list is the number returned, "vgradient" giving 2, so the names must
    // stay in the order of the effect numbers.
    static const char16_t* const names[] = {u"solid",      u"hgradient",  u"vgradient",  u"hcgradient",
                                            u"vcgradient", u"3hgradient", u"3vgradient", u"noise",
                                            u"diagshade",  u"hshade",     u"vshade",     u"hbump",
                                            u"vbump",      u"softbump",   u"hardbump",   u"metal"};
    if (str == u"transparent") {
        return -1;
    }
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i) {
        if (str == names[i]) {
            return i;
        }
    }
    // Text that is no known name is read as a number and kept between -1, which stands for
    // transparent, and the last effect.
    return std::clamp(GetLengthUnit(str, nDefault), -1, static_cast<int>(CPPDrawManager::EFFECT_METAL));
}

// Reads the attributes shared by the picture tags into si. Unknown names are skipped, and a number
// is read with the present value of its field as the fallback.
void CPPHtmlDrawer::AnalyseImageParam(CString& strTag, _STRUCT_IMAGE& si) {
    int i = 0;
    while (i < strTag.GetLength()) {
        CString name;
        CString value = GetNextProperty(strTag, i, name);
        if (name == u"index") {
            si.nIndexImageList = GetLengthUnit(value, si.nIndexImageList);
        } else if (name == u"idres") {
            si.nIdRes = GetLengthUnit(value, si.nIdRes);
        } else if (name == u"iddll") {
            si.nIdDll = GetLengthUnit(value, si.nIdDll);
        } else if (name == u"handle") {
            si.nHandle = GetLengthUnit(value, si.nHandle);
        } else if (name == u"cx") {
            si.cx = std::clamp(GetLengthUnit(value, si.cx), 0, kMaxPixels);
        } else if (name == u"cy") {
            si.cy = std::clamp(GetLengthUnit(value, si.cy), 0, kMaxPixels);
        } else if (name == u"width") {
            // With the percent flag set, nWidth holds a percentage and not pixels; each tag
            // decides what it is a percentage of.
            si.bPercentWidth = IsPercentableValue(value);
            si.nWidth = std::clamp(GetLengthUnit(value, si.nWidth), 0, kMaxPixels);
        } else if (name == u"height") {
            si.bPercentHeight = IsPercentableValue(value);
            si.nHeight = std::clamp(GetLengthUnit(value, si.nHeight), 0, kMaxPixels);
        } else if (name == u"speed") {
            si.nSpeed = std::max(GetLengthUnit(value, si.nSpeed), 0);
        } else if (name == u"style") {
            si.nStyles = GetStyleImageShortForm(value);
            // A "style" also sets the hover look, so "hotstyle" has an effect only when it is
            // written after "style" in the tag.
            si.nHotStyles = si.nStyles;
        } else if (name == u"hotstyle") {
            si.nHotStyles = GetStyleImageShortForm(value);
        } else if (name == u"mask") {
            si.bUseMask = TRUE;
            si.crMask = GetStyleColor(value, si.crMask);
        } else if (name == u"file") {
            si.strSrcFile = GetStyleString(value, si.strSrcFile);
        } else if (name == u"srcdll") {
            si.strPathDll = GetStyleString(value, si.strPathDll);
        }
    }
}

// ---- placing objects

POINT CPPHtmlDrawer::PlaceObject(int cx, int cy, int nAlignHeight, POINT& pt, SIZE& sz, const RECT& rc) {
    // Breaks the line first if the object would cross the right edge: at x 180 with no line shift,
    // 40 pixels do not fit into 200. The test for a used line lets an object wider than the whole
    // line stay at its start, where another break would not help.
    if (m_nMaxWidth != 0 && m_bLineUsed && (pt.x - m_nLineShift) + cx > rc.right) {
        m_hline.bWrappedLine = TRUE;
        Tag_NewLine(&pt, 1, &sz);
    }
    if (m_bIsMeasuring) {
        m_hline.nHorzAlign = m_defStyle.nHorzAlign;
    }
    // The height used for alignment is never less than the picture's own. With a shadow offset of
    // -3 a 32 pixel icon has a cy of 29 but is still aligned as 32.
    const POINT at{pt.x, VerticalAlignImage(pt.y, std::max(nAlignHeight, cy))};
    // Link areas are stored only while drawing, when the coordinates are the real ones.
    if (!m_bIsMeasuring) {
        StoreHyperlinkArea(at.x, at.y, at.x + cx, at.y + cy);
    }
    pt.x += cx;
    m_bLineUsed = TRUE;
    return at;
}

DWORD CPPHtmlDrawer::EffectFor(const _STRUCT_IMAGE& si) const {
    // Hot means inside a link, and that link is the one under the mouse.
    const bool bHot = m_defStyle.nTypeLink != 0 && m_nCurIndexLink == m_nHoverIndexLink;
    DWORD style = bHot ? si.nHotStyles : si.nStyles;
    if (!m_bIsEnable) {
        // A disabled drawer swaps the effect bits for monochrome and leaves the other style bits
        // alone.
        style = (style & ~static_cast<DWORD>(CPPDrawManager::IMAGE_EFFECT_MASK)) |
                CPPDrawManager::IMAGE_EFFECT_MONOCHROME;
    }
    return style;
}

void CPPHtmlDrawer::Tag_Image(CString& sProps, POINT& pt, SIZE& sz, const RECT& rc) {
    _STRUCT_IMAGE si;
    AnalyseImageParam(sProps, si);
    if (si.nIdRes == 0) {
        return;
    }
    auto it = m_mapImages.find(si.nIdRes);
    if (it == m_mapImages.end()) {
        std::unique_ptr<CxImageA> image(
            CreateImageFromResource(static_cast<UINT>(si.nIdRes), CXIMAGE_FORMAT_UNKNOWN));
        // A failed load is stored as well, so a missing picture is not looked for again on each
        // pass. The map owns the image, which is why nothing is released here.
        it = m_mapImages.emplace(si.nIdRes, std::move(image)).first;
    }
    const CxImageA* image = it->second.get();
    if (image == nullptr || !image->IsValid()) {
        return;
    }
    const int w = static_cast<int>(image->GetWidth());
    const int h = static_cast<int>(image->GetHeight());
    // For a picture 64 pixels wide, a width of 50 percent gives 64 * 50 / 100 = 32 pixels; without
    // the percent sign the 50 would be pixels.
    const int cx = std::clamp(si.bPercentWidth ? w * si.nWidth / 100 : si.nWidth, 0, kMaxPixels);
    const int cy = std::clamp(si.bPercentHeight ? h * si.nHeight / 100 : si.nHeight, 0, kMaxPixels);
    const POINT at = PlaceObject(cx, cy, cy, pt, sz, rc);
    if (!m_bIsMeasuring && cx > 0 && cy > 0) {
        image->Draw(m_hDC, RECT{at.x, at.y, at.x + cx, at.y + cy});
    }
}

void CPPHtmlDrawer::Tag_Icon(CString& sProps, POINT& pt, SIZE& sz, const RECT& rc) {
    _STRUCT_IMAGE si;
    AnalyseImageParam(sProps, si);
    // Percentages refer to the system icon size, since the icon is not loaded yet: 200 percent of
    // 32 asks for 64 pixels.
    const int reqW = si.bPercentWidth ? si.nWidth * ::GetSystemMetrics(SM_CXICON) / 100 : si.nWidth;
    const int reqH = si.bPercentHeight ? si.nHeight * ::GetSystemMetrics(SM_CYICON) / 100 : si.nHeight;
    HICON hIcon = nullptr;
    bool bOwned = true;
    // If a tag names several sources, the resource number wins, then the file, then the module and
    // last the handle.
    if (si.nIdRes != 0) {
        hIcon = GetIconFromResources(si.nIdRes, reqW, reqH);
    } else if (si.strSrcFile.IsEmpty() && si.nIdDll != 0) {
        hIcon = GetIconFromDll(si.nIdDll, reqW, reqH, si.strPathDll.GetString());
    } else if (si.strSrcFile.IsEmpty() && si.nHandle != 0) {
        // Only a live icon of the layer's table; never released here.
        HICON h = HandleFromValue<HICON>(static_cast<DWORD>(si.nHandle));
        hIcon = IsLiveIcon(h) ? h : nullptr;
        bOwned = false;
    } else if (!si.strSrcFile.IsEmpty()) {
        hIcon = GetIconFromFile(si.strSrcFile.GetString(), reqW, reqH);
    }
    if (hIcon == nullptr) {
        return;
    }
    // The layout uses the size of the icon that was really loaded, which can differ from the one
    // asked for.
    SIZE real{};
    m_drawManager.GetSizeOfIcon(hIcon, &real);
    const bool bShadow = IsImageWithShadow(si) != FALSE;
    const int cx = real.cx + (bShadow ? m_nShadowOffsetX : 0);
    const int cy = real.cy + (bShadow ? m_nShadowOffsetY : 0);
    const POINT at = PlaceObject(cx, cy, real.cy, pt, sz, rc);
    if (!m_bIsMeasuring) {
        const DWORD style = EffectFor(si);
        m_drawManager.DrawIcon(m_hDC, at.x, at.y, real.cx, real.cy, hIcon, style,
                               (style & 0x300) != 0 ? TRUE : FALSE, m_nShadowOffsetX, m_nShadowOffsetY,
                               m_nShadowDepthX, m_nShadowDepthY, m_bIsEnable ? m_crShadow : 0);
    }
    // The icon is loaded anew in each pass, so it must be released in the measuring pass too. An
    // icon given by handle belongs to someone else.
    if (bOwned) {
        ::DestroyIcon(hIcon);
    }
}

void CPPHtmlDrawer::Tag_ImageList(CString& sProps, POINT& pt, SIZE& sz, const RECT& rc) {
    _STRUCT_IMAGE si;
    AnalyseImageParam(sProps, si);
    const bool bShadow = IsImageWithShadow(si) != FALSE;
    const int sx = bShadow ? m_nShadowOffsetX : 0;
    const int sy = bShadow ? m_nShadowOffsetY : 0;
    const bool bSource = si.nIdRes != 0 || si.nIdDll != 0 || si.nHandle != 0 || !si.strSrcFile.IsEmpty();
    // Without a source of its own the tag shows a cell of the list set by SetImageList. An index
    // outside that list takes no room on the line.
    if (!bSource) {
        if (m_hImageList == nullptr || si.nIndexImageList < 0 ||
            si.nIndexImageList >= ::ImageList_GetImageCount(m_hImageList)) {
            return;
        }
        const int cx = si.bPercentWidth ? m_szImageList_cx * si.nWidth / 100 : si.nWidth;
        const int cy = si.bPercentHeight ? m_szImageList_cy * si.nHeight / 100 : si.nHeight;
        const POINT at = PlaceObject(cx + sx, cy + sy, cy, pt, sz, rc);
        if (!m_bIsMeasuring) {
            // ImageList_GetIcon makes a new icon, which has to be destroyed after drawing.
            HICON hIcon = ::ImageList_GetIcon(m_hImageList, si.nIndexImageList, 0);
            const DWORD style = EffectFor(si);
            m_drawManager.DrawIcon(m_hDC, at.x, at.y, cx, cy, hIcon, style,
                                   (style & 0x300) != 0 ? TRUE : FALSE, m_nShadowOffsetX, m_nShadowOffsetY,
                                   m_nShadowDepthX, m_nShadowDepthY, m_bIsEnable ? m_crShadow : 0);
            if (hIcon != nullptr) {
                ::DestroyIcon(hIcon);
            }
        }
        return;
    }
    HBITMAP hBitmap = nullptr;
    bool bOwned = true;
    // The order of the sources is the same as in Tag_Icon: resource, file, module, handle.
    if (si.nIdRes != 0) {
        hBitmap = GetBitmapFromResources(si.nIdRes);
    } else if (si.strSrcFile.IsEmpty() && si.nIdDll != 0) {
        hBitmap = GetBitmapFromDll(si.nIdDll, si.strPathDll.GetString());
    } else if (si.strSrcFile.IsEmpty() && si.nHandle != 0) {
        HBITMAP h = HandleFromValue<HBITMAP>(static_cast<DWORD>(si.nHandle));
        hBitmap = IsLiveBitmap(h) ? h : nullptr;
        bOwned = false;
    } else if (!si.strSrcFile.IsEmpty()) {
        hBitmap = GetBitmapFromFile(si.strSrcFile.GetString());
    }
    if (hBitmap == nullptr) {
        return;
    }
    SIZE bm{};
    m_drawManager.GetSizeOfBitmap(hBitmap, &bm);
    int itemW = si.cx;
    int itemH = si.cy;
    // Without a cell size the strip is taken as square cells of its shorter side: a bitmap of 64
    // by 16 holds four cells of 16. If only one side is given, the cell is square as well.
    if (itemW == 0 && itemH == 0) {
        itemW = itemH = std::min(bm.cx, bm.cy);
    } else if (itemW == 0) {
        itemW = itemH;
    } else if (itemH == 0) {
        itemH = itemW;
    }
    // Columns times rows of whole cells; a remainder at the edge is not counted. A cell size of 0
    // gives no cells, so the tag draws nothing and the division is never made.
    const int count = itemW > 0 && itemH > 0 ? (bm.cx / itemW) * (bm.cy / itemH) : 0;
    int index = si.nIndexImageList;
    // The measuring pass records each animated strip, and the drawing pass finds the records again
    // purely by order. Both passes must therefore meet the same strips in the same order.
    if (si.nSpeed > 0) {
        if (m_bIsMeasuring) {
            if (m_arrAni.size() < kMaxAnimations) {
                m_arrAni.push_back(_STRUCT_ANIMATION{index, count, 0, si.nSpeed});
            }
        } else {
            // Counted up before use, so the counter has to be -1 when a drawing pass begins for
            // the first strip to get record 0.
            ++m_nCurIndexAni;
            if (m_nCurIndexAni < static_cast<int>(m_arrAni.size())) {
                // Takes the picture that OnTimer has reached instead of the one written in the
                // tag.
                index = m_arrAni[m_nCurIndexAni].nIndex;
            }
        }
    }
    // The check comes after the animation step, so a strip with a bad index still uses up its
    // record and does not shift those behind it.
    if (index >= 0 && index < count) {
        const int cx = si.bPercentWidth ? itemW * si.nWidth / 100 : si.nWidth;
        const int cy = si.bPercentHeight ? itemH * si.nHeight / 100 : si.nHeight;
        const POINT at = PlaceObject(cx + sx, cy + sy, cy, pt, sz, rc);
        if (!m_bIsMeasuring) {
            const DWORD style = EffectFor(si);
            m_drawManager.DrawImageList(m_hDC, at.x, at.y, cx, cy, hBitmap, index, itemW, itemH, si.bUseMask,
                                        si.crMask, style, (style & 0x300) != 0 ? TRUE : FALSE,
                                        m_nShadowOffsetX, m_nShadowOffsetY, m_nShadowDepthX, m_nShadowDepthY,
                                        m_bIsEnable ? m_crShadow : 0);
        }
    }
    // As with icons, only a bitmap loaded here is deleted, and that in both passes.
    if (bOwned) {
        ::DeleteObject(reinterpret_cast<HGDIOBJ>(hBitmap));
    }
}

// Puts a resource string on the line as one piece: it does not wrap, and tags inside it are shown
// as text. The number from the program's resources goes before the one from a module.
void CPPHtmlDrawer::Tag_String(CString& sProps, POINT& pt, SIZE&, const RECT&) {
    _STRUCT_IMAGE si;
    AnalyseImageParam(sProps, si);
    CString text;
    if (si.nIdRes != 0) {
        text = GetStringFromResource(si.nIdRes);
    } else if (si.nIdDll != 0) {
        text = GetStringFromDll(si.nIdDll, si.strPathDll.GetString());
    } else {
        return;
    }
    if (text.IsEmpty()) {
        return;
    }
    const SIZE s = Measure(text);
    const int y = VerticalAlignText(pt.y, s.cy);
    if (m_bIsMeasuring) {
        m_hline.nHorzAlign = m_defStyle.nHorzAlign;
    } else {
        StoreHyperlinkArea(pt.x, y, pt.x + s.cx, y + s.cy);
        ::TextOut(m_hDC, pt.x, y, text.GetString(), text.GetLength());
    }
    pt.x += s.cx;
    m_bLineUsed = TRUE;
}

// ---- embedded controls

void CPPHtmlDrawer::Tag_Control(int nTag, CString& sProps, POINT& pt, SIZE&, const RECT& rc) {
    if (m_pWnd == nullptr || m_pWnd->GetSafeHwnd() == nullptr || g_pThisAPP == nullptr) {
        return;
    }
    UINT nID = 0;
    bool bHasID = false;
    CString sTitle, sComment, sName, sValue;
    CString sGroup = g_pThisAPP->TranslateString(u"no", u"CPPHtmlDrawer::DrawHtmlString", TRUE);
    bool bChecked = false;
    int nSize = 100;
    int nAlign = 0;
    int i = 0;
    while (i < sProps.GetLength()) {
        CString name;
        CString value = GetNextProperty(sProps, i, name);
        if (name == u"id") {
            nID = static_cast<UINT>(GetLengthUnit(value, 0));
            bHasID = true;
        } else if (name == u"title") {
            sTitle = value;
        } else if (name == u"group") {
            sGroup = value;
        } else if (name == u"comment") {
            sComment = value;
        } else if (name == u"name") {
            sName = value;
        } else if (name == u"checked") {
            // The word alone is enough; its value is not looked at.
            bChecked = true;
        } else if (name == u"size") {
            nSize = std::clamp(GetLengthUnit(value, nSize), 1, 1000);
        } else if (name == u"value") {
            sValue = value;
        } else if (name == u"align") {
            nAlign = GetStyleHorzAlign(value, nAlign);
        }
    }
    // Controls without a number are told apart by their order. The counter has to start from the
    // same value on each pass, or new controls would be made instead of finding the old ones.
    if (!bHasID) {
        nID = m_nNextCtrlID++;
    }
    const bool bGroup = sGroup.CompareNoCase(u"yes") == 0 || sGroup.CompareNoCase(u"true") == 0;
    // Two tags with the same number share one control, which ends up at the place of the last one
    // drawn.
    CWnd* pCtrl = GetControl(nID);
    if (pCtrl == nullptr) {
        if (m_mapCtrls.size() >= kMaxControls) {
            return;
        }
        const DWORD group = bGroup ? WS_GROUP : 0;
        // The control starts without any size; UpdateCtrlPos gives it its place in the drawing
        // pass.
        const CRect none(0, 0, 0, 0);
        if (nTag == 24 || nTag == 25) {
            auto pButton = std::make_unique<CxButton>();
            pButton->SetCoWndFlags(pButton->GetCoWndFlags() | 2);
            const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_MULTILINE | group |
                                (nTag == 24 ? BS_AUTORADIOBUTTON : BS_AUTOCHECKBOX);
            // On failure the object goes away with its pointer and no entry is made, so the next
            // pass tries again.
            if (!pButton->Create(sTitle.GetString(), style, none, m_pWnd, nID)) {
                return;
            }
            if (bChecked) {
                pButton->SetCheck(BST_CHECKED);
            }
            pButton->SetFont(g_pThisAPP->GetFont(0));
            pButton->SetCoParent(CoWndOf(m_pWnd));
            // Taken before the move, since pButton is empty afterwards. The map owns the control,
            // and pCtrl only borrows it.
            pCtrl = pButton.get();
            m_mapCtrls[nID] = std::move(pButton);
        } else {
            auto pEdit = std::make_unique<CFlatEdit>();
            const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | group | (nAlign != 0 ? ES_RIGHT : 0);
            if (!pEdit->Create(style, none, m_pWnd, nID)) {
                return;
            }
            pEdit->ModifyStyleEx(0, WS_EX_CLIENTEDGE);
            pEdit->SetText(sValue.GetString());
            pEdit->SetFont(g_pThisAPP->GetFont(12));
            pEdit->SetCoParent(CoWndOf(m_pWnd));
            pCtrl = pEdit.get();
            m_mapCtrls[nID] = std::move(pEdit);
        }
        AddCtrlComment(pCtrl, sComment.GetString(), nTag == 26 ? 2 : 1);
        AddCtrlNameMap(nID, sName.GetString());
    }
    int cx = 0;
    int cy = 0;
    if (nTag == 26) {
        // An input is as wide as its size in characters: if GetMetrics(7) gives 6, a size of 20
        // makes 20 * 7 = 140 pixels.
        cx = std::min(nSize * (GetMetrics(7) + 1), kMaxPixels);
        cy = GetMetrics(6);
    } else {
        CString caption;
        // Read from the window and not from the tag, so a caption changed after creation is
        // measured as it stands now.
        pCtrl->GetWindowText(caption);
        SIZE s{};
        CFont* pFont = g_pThisAPP->GetFont(0);
        // The button's own font has to be in the DC for measuring; the drawer's font is put back
        // below, or the text that follows would be set in the wrong one.
        HGDIOBJ hOld = pFont != nullptr ? ::SelectObject(m_hDC, pFont->GetSafeHandle()) : nullptr;
        ::GetTextExtentPoint32(m_hDC, caption.GetString(), caption.GetLength(), &s);
        const int box = GetMetrics(5);
        cx = box + s.cx + 10;
        cy = box;
        // A caption longer than the rest of the line wraps inside the button (it is multi-line)
        // rather than running past the right edge, where the window would cut it.
        const int nAvail = rc.right - (pt.x - m_nLineShift);
        // Suppose a box of 20 and a caption of 90 pixels: cx is 120. With 100 left on the line the
        // caption is wrapped into 100 - 20 - 10 = 70 pixels, cx becomes 100 and the height follows
        // the wrapped text. The last test keeps the width for the text above zero.
        if (m_nMaxWidth != 0 && rc.right > rc.left && cx > nAvail && nAvail > box + 10) {
            RECT calc{0, 0, nAvail - box - 10, 0};
            ::DrawText(m_hDC, caption.GetString(), caption.GetLength(), &calc,
                       DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            cx = nAvail;
            cy = std::max<int>(box, calc.bottom - calc.top);
        }
        if (hOld != nullptr) {
            ::SelectObject(m_hDC, hOld);
        }
    }
    // A control neither ends the line nor joins a link: it only takes its place on the line.
    const POINT at{pt.x, VerticalAlignImage(pt.y, cy)};
    pt.x += cx;
    m_bLineUsed = TRUE;
    // The measuring pass lays out at the origin; only the drawing pass knows where the control goes.
    if (!m_bIsMeasuring) {
        UpdateCtrlPos(pCtrl, CRect(at.x, at.y, at.x + cx, at.y + cy));
    }
}

// Brings the control to rc, given in client coordinates of the drawer's window, and keeps the
// drawer from painting over it.
void CPPHtmlDrawer::UpdateCtrlPos(CWnd* pWnd, const CRect& rc) {
    if (pWnd == nullptr || pWnd->GetSafeHwnd() == nullptr || m_pWnd == nullptr) {
        return;
    }
    // The window rectangle comes in screen coordinates. Its two corners are converted one by one,
    // because a RECT is laid out like two points.
    RECT now{};
    ::GetWindowRect(pWnd->GetSafeHwnd(), &now);
    ::ScreenToClient(m_pWnd->GetSafeHwnd(), reinterpret_cast<POINT*>(&now.left));
    ::ScreenToClient(m_pWnd->GetSafeHwnd(), reinterpret_cast<POINT*>(&now.right));
    // A control that is already in place is left alone, so an ordinary redraw does not make it
    // repaint and flicker.
    if (now.left != rc.left || now.top != rc.top || now.right != rc.right || now.bottom != rc.bottom) {
        ::SetWindowPos(pWnd->GetSafeHwnd(), nullptr, rc.left, rc.top, rc.Width(), rc.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(pWnd->GetSafeHwnd(), nullptr, TRUE);
        ::UpdateWindow(pWnd->GetSafeHwnd());
    }
    // Done even if the control has not moved, since the clipping belongs to the DC and not to the
    // control. It stays in force for everything drawn on this DC afterwards.
    if (m_hDC != nullptr) {
        ::ExcludeClipRect(m_hDC, rc.left, rc.top, rc.right, rc.bottom);
    }
}

// Tips are kept by the dialog that holds the drawer's window. If the parent is not a CxDialog, the
// comment is dropped; the class test is what makes the cast below valid.
void CPPHtmlDrawer::AddCtrlComment(CWnd* pWnd, LPCTSTR lpszComment, int nType) {
    if (pWnd == nullptr || lpszComment == nullptr || *lpszComment == 0 || m_pWnd == nullptr) {
        return;
    }
    CWnd* pParent = m_pWnd->GetParent();
    if (pParent != nullptr && pParent->IsKindOf(RUNTIME_CLASS(CxDialog))) {
        static_cast<CxDialog*>(pParent)->AddControlTip(pWnd, lpszComment, static_cast<ControlType>(nType));
    }
}

void CPPHtmlDrawer::AddCtrlNameMap(UINT nID, LPCTSTR lpszName) {
    if (lpszName == nullptr || *lpszName == 0) {
        return;
    }
    // A name used twice leads to the control that was made last.
    m_mapCtrlNames[CString(lpszName)] = nID;
}

// The pointer is borrowed from the map and must not be deleted by the caller.
CWnd* CPPHtmlDrawer::GetControl(UINT nID) const {
    const auto it = m_mapCtrls.find(nID);
    return it == m_mapCtrls.end() ? nullptr : it->second.get();
}

// Goes from the name to the number and from there to the control, so a name whose control is not
// in the map gives null.
CWnd* CPPHtmlDrawer::GetControl(LPCTSTR lpszName) const {
    const auto it = m_mapCtrlNames.find(CString(lpszName));
    return it == m_mapCtrlNames.end() ? nullptr : GetControl(it->second);
}

// ---- animations and backgrounds

BOOL CPPHtmlDrawer::OnTimer() {
    BOOL changed = FALSE;
    for (_STRUCT_ANIMATION& a : m_arrAni) {
        // A strip without whole cells keeps its record for the sake of the order, but has nothing
        // to step through.
        if (a.nMaxImages <= 0) {
            continue;
        }
        if (++a.nTimerCount >= a.nSpeed) {
            a.nTimerCount = 0;
            a.nIndex = a.nIndex + 1 >= a.nMaxImages ? 0 : a.nIndex + 1;
            changed = TRUE;
        }
    }
    return changed;
}

void CPPHtmlDrawer::DrawBackgroundImage(HDC hDC, int nDestX, int nDestY, int nWidth, int nHeight,
                                        CString strNameImage) {
    // The shortest usable text is a key, a colon and one unit of value, as in "file:x", which
    // makes six. A disabled drawer shows no background picture.
    if (!m_bIsEnable || strNameImage.GetLength() < 6) {
        return;
    }
    int pos = 0;
    const int n = strNameImage.GetLength();
    while (pos < n && strNameImage[pos] != u' ' && strNameImage[pos] != u':') {
        ++pos;
    }
    const CString name = strNameImage.Left(pos);
    // Expects pos on the colon or on spaces before it: "idres: 5" splits into "idres" and "5". A
    // path that contains a ";" has to be quoted.
    CString value = GetParameterString(strNameImage, pos, u':', u";");
    HBITMAP hBitmap = nullptr;
    if (name == u"idres") {
        hBitmap = GetBitmapFromResources(static_cast<DWORD>(GetLengthUnit(value, 0)));
    } else if (name == u"iddll") {
        hBitmap = GetBitmapFromDll(static_cast<DWORD>(GetLengthUnit(value, 0)));
    } else if (name == u"file") {
        hBitmap = GetBitmapFromFile(value.GetString());
    }
    if (hBitmap == nullptr) {
        return;
    }
    SIZE bm{};
    m_drawManager.GetSizeOfBitmap(hBitmap, &bm);
    HDC hMem = ::CreateCompatibleDC(hDC);
    // The old object is kept so that it can be put back below: a bitmap must be out of its DC
    // before it is deleted.
    HGDIOBJ hOld = ::SelectObject(hMem, reinterpret_cast<HGDIOBJ>(hBitmap));
    m_drawManager.MultipleCopy(hDC, nDestX, nDestY, nWidth, nHeight, hMem, 0, 0, bm.cx, bm.cy);
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
    ::DeleteObject(reinterpret_cast<HGDIOBJ>(hBitmap));
}
