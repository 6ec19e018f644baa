/*
 * Ties GDI handles to wrapper objects through handle maps that are shared by the whole process.
 * Creating or attaching puts a wrapper in the permanent map and makes it the owner, so its
 * destructor deletes the handle. FromHandle instead returns the existing wrapper or makes a
 * temporary one, which does not own its handle and lives until pruning finds the handle dead.
 * SelectObject returns the previous object through FromHandle, so callers can keep that pointer
 * and select it back. The window DC classes borrow their DC and detach it before the base
 * destructor runs.
 */
#include "platform/afx/AfxGdi.h"

#include "platform/afx/AfxHandleMap.h"
#include "platform/afx/CWnd.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {

// Allocated once and not freed, so wrappers with static storage can still consult the map from
// their destructors at program exit.
afx_detail::HandleMap<HGDIOBJ, CGdiObject>& GdiMap() {
    static auto* m = new afx_detail::HandleMap<HGDIOBJ, CGdiObject>;
    return *m;
}
afx_detail::HandleMap<HDC, CDC>& DcMap() {
    static auto* m = new afx_detail::HandleMap<HDC, CDC>;
    return *m;
}

// Temporaries of one kind for handles whose shared wrapper is of another kind.
template <class T> afx_detail::HandleMap<HGDIOBJ, T>& KindMap() {
    static auto* m = new afx_detail::HandleMap<HGDIOBJ, T>;
    return *m;
}

// Looks in the shared map first, where an owning wrapper wins over a temporary one. A handle first
// seen as a CFont and later asked for as a CGdiObject gives the same CFont. One first wrapped as a
// plain CGdiObject and then asked for as a CFont fails the cast and gets a second wrapper from the
// CFont map, which later calls return again.
template <class T> T* GdiFromHandle(HGDIOBJ h) {
    if (h == nullptr) {
        return nullptr;
    }
    const auto make = [](HGDIOBJ k) {
        auto* w = new T;
        w->m_hObject = k;
        return w;
    };
    CGdiObject* p = GdiMap().FromHandle(h, make);
    if (T* t = dynamic_cast<T*>(p)) {
        return t;
    }
    // First wrapped as another kind (a stock pen seen as a plain object): handing that wrapper out
    // as this kind would be a bad cast, so this kind gets a temporary of its own.
    return KindMap<T>().FromHandle(h, make);
}

// GetObjectType gives 0 for a handle that no longer exists. The handle member is cleared before
// the delete because the wrapper has already left its map: the destructor would no longer see it
// as temporary and would try to delete the dead handle.
template <class T> void PruneKind() {
    KindMap<T>().Prune([](HGDIOBJ h) { return GetObjectType(h) != 0; },
                       [](T* p) {
                           p->m_hObject = nullptr;
                           delete p;
                       });
}

} // namespace

namespace afx_detail {
// There is no pass for KindMap<CGdiObject>, since a cast to the base class succeeds and that map
// is not filled. Owning wrappers are untouched, because Prune walks the temporary map only.
void PruneGdiMaps() {
    PruneKind<CFont>();
    PruneKind<CBrush>();
    PruneKind<CPen>();
    PruneKind<CBitmap>();
    PruneKind<CRgn>();
    GdiMap().Prune([](HGDIOBJ h) { return GetObjectType(h) != 0; },
                   [](CGdiObject* p) {
                       p->m_hObject = nullptr;
                       delete p;
                   });
    DcMap().Prune([](HDC h) { return GetObjectType(reinterpret_cast<HGDIOBJ>(h)) != 0; },
                  [](CDC* p) {
                      p->m_hDC = p->m_hAttribDC = nullptr;
                      delete p;
                  });
}
} // namespace afx_detail

// Deletes the handle unless this object is the shared map's temporary wrapper for it.
CGdiObject::~CGdiObject() {
    if (m_hObject != nullptr && !GdiMap().IsTemporary(m_hObject, this)) {
        DeleteObject();
    }
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
    return GdiFromHandle<CGdiObject>(h);
}

// Fails for a null handle, so the Create functions below return FALSE when the GDI call fails. It
// also fails when this wrapper already holds a handle: call DeleteObject or Detach before creating
// again.
BOOL CGdiObject::Attach(HGDIOBJ h) {
    return GdiMap().Attach(m_hObject, h, this);
}

HGDIOBJ CGdiObject::Detach() {
    return GdiMap().Detach(m_hObject, this);
}

// Detach clears the member and the map entry first, so the wrapper is empty and reusable whatever
// the GDI call returns.
BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) {
        return FALSE;
    }
    return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const {
    return ::GetObject(m_hObject, nCount, lpObject);
}

CFont* CFont::FromHandle(HFONT h) {
    return GdiFromHandle<CFont>(reinterpret_cast<HGDIOBJ>(h));
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) {
    return Attach(reinterpret_cast<HGDIOBJ>(::CreateFontIndirect(lpLogFont)));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
    (void)pDC; // the layer draws at a fixed 96 DPI
    LOGFONT lf{};
    // Adding 360, half of 720, rounds to the nearest pixel. For 8 points, nPointSize is 80: (7680
    // + 360) / 720 = 11, so lfHeight is -11. The minus sign asks for character height rather than
    // cell height.
    lf.lfHeight = -((nPointSize * 96 + 360) / 720); // tenths of a point at 96 DPI
    lf.lfCharSet = DEFAULT_CHARSET;
    CString face(lpszFaceName);
    // Stops one short of LF_FACESIZE, so a long name is cut and the zeroed structure still
    // supplies the terminator.
    for (int i = 0; i < face.GetLength() && i < LF_FACESIZE - 1; ++i) {
        lf.lfFaceName[i] = face[i];
    }
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* pLogFont) const {
    return ::GetObject(m_hObject, sizeof(LOGFONT), pLogFont);
}

CBrush* CBrush::FromHandle(HBRUSH h) {
    return GdiFromHandle<CBrush>(reinterpret_cast<HGDIOBJ>(h));
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) {
    return Attach(reinterpret_cast<HGDIOBJ>(::CreateSolidBrush(crColor)));
}

CPen* CPen::FromHandle(HPEN h) {
    return GdiFromHandle<CPen>(reinterpret_cast<HGDIOBJ>(h));
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
    return Attach(reinterpret_cast<HGDIOBJ>(::CreatePen(nPenStyle, nWidth, crColor)));
}

CBitmap* CBitmap::FromHandle(HBITMAP h) {
    return GdiFromHandle<CBitmap>(reinterpret_cast<HGDIOBJ>(h));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return Attach(reinterpret_cast<HGDIOBJ>(
        ::CreateCompatibleBitmap(pDC != nullptr ? pDC->m_hDC : nullptr, nWidth, nHeight)));
}

CRgn* CRgn::FromHandle(HRGN h) {
    return GdiFromHandle<CRgn>(reinterpret_cast<HGDIOBJ>(h));
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) {
    return Attach(reinterpret_cast<HGDIOBJ>(::CreateRectRgn(x1, y1, x2, y2)));
}

CDC::~CDC() {
    if (m_hDC != nullptr && !DcMap().IsTemporary(m_hDC, this)) {
        DeleteDC();
    }
}

CDC* CDC::FromHandle(HDC h) {
    if (h == nullptr) {
        return nullptr;
    }
    return DcMap().FromHandle(h, [](HDC k) {
        auto* w = new CDC;
        w->m_hDC = w->m_hAttribDC = k;
        return w;
    });
}

// The attribute DC follows only after a successful attach, so a refused call leaves both members
// as they were.
BOOL CDC::Attach(HDC h) {
    if (!DcMap().Attach(m_hDC, h, this)) {
        return FALSE;
    }
    m_hAttribDC = h;
    return TRUE;
}

HDC CDC::Detach() {
    m_hAttribDC = nullptr;
    return DcMap().Detach(m_hDC, this);
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) {
        return FALSE;
    }
    return ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
    return Attach(::CreateCompatibleDC(pDC != nullptr ? pDC->m_hDC : nullptr));
}

// A null object passes a null handle on. The result is null when the GDI call returns null.
CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, pObject != nullptr ? pObject->m_hObject : nullptr));
}

CFont* CDC::SelectObject(CFont* pFont) {
    return CFont::FromHandle(
        reinterpret_cast<HFONT>(::SelectObject(m_hDC, pFont != nullptr ? pFont->m_hObject : nullptr)));
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
    return CBrush::FromHandle(
        reinterpret_cast<HBRUSH>(::SelectObject(m_hDC, pBrush != nullptr ? pBrush->m_hObject : nullptr)));
}

CPen* CDC::SelectObject(CPen* pPen) {
    return CPen::FromHandle(
        reinterpret_cast<HPEN>(::SelectObject(m_hDC, pPen != nullptr ? pPen->m_hObject : nullptr)));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    return CBitmap::FromHandle(
        reinterpret_cast<HBITMAP>(::SelectObject(m_hDC, pBitmap != nullptr ? pBitmap->m_hObject : nullptr)));
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
    // An opaque text call with no characters paints just the rectangle in the background colour,
    // so no brush is needed; the old colour is then put back.
    const COLORREF old = ::SetBkColor(m_hDC, c);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

int CDC::DrawText(const CString& s, LPRECT r, UINT nFormat) {
    return ::DrawTextW(m_hDC, s, s.GetLength(), r, nFormat);
}

CSize CDC::GetTextExtent(const CString& s) const {
    // Zeroed so that a failed measurement gives an empty size.
    SIZE size{};
    ::GetTextExtentPoint32W(m_hAttribDC, s, s.GetLength(), &size);
    return CSize(size);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(AfxHwndOf(pWnd)) {
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
    // Detaching empties m_hDC, so the CDC destructor that runs next does not call DeleteDC on a DC
    // that EndPaint gives back.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(AfxHwndOf(pWnd)) {
    Attach(::GetDC(m_hWnd));
}

// Detach both supplies the handle to release and keeps the base destructor from deleting it.
CClientDC::~CClientDC() {
    ::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(AfxHwndOf(pWnd)) {
    Attach(::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC() {
    ::ReleaseDC(m_hWnd, Detach());
}
