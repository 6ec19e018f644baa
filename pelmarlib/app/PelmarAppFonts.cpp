// Fonts handed out by number, theme colours and the style objects of the information bars.

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/controls/CDrawer.h"

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/core/CxArray.h"
#include "platform/afx/AfxGdi.h"
#include "platform/base/object/CObject.h"
#include "platform/win/WinApi.h"

#include <new>
#include <unordered_map>

namespace {

// Registered numbers start right after the built-in table, whose indexes run from 0 to 16.
constexpr UINT kFirstRegisteredID = 17;
// Reserved: RegisterFont never returns it, and UseFont and ReleaseFont ignore it.
constexpr UINT kNoFont = 0xFFFFFFFF;
// Built-in fonts are never counted; only the application's destruction deletes them.
constexpr int kBuiltinUses = -1;

// One change set against the default GUI font. The size factor applies to both height and width.
struct BuiltinRow {
    const char16_t* pszFace; // null: the default GUI font's
    double dSize;            // 1: unchanged
    int nWeight;             // -1: unchanged
    bool bSymbol;
};

// Ids 0 to 10, 15 and 16; 11 to 14 stand for others and are never built.
const BuiltinRow kBuiltin[17] = {
    {nullptr, 1.0, -1, false},       // 0
    {nullptr, 1.3, -1, false},       // 1
    {u"Wingdings", 1.0, 0, true},    // 2
    {u"Wingdings", 1.0, 0, true},    // 3
    {u"Symbol", 1.0, 0, true},       // 4
    {u"Marlett", 1.0, 0, true},      // 5
    {u"Marlett", 2.0, 0, true},      // 6
    {u"Arial", 1.3, FW_BOLD, false}, // 7
    {nullptr, 1.8, FW_BOLD, false},  // 8
    {u"Webdings", 2.0, 0, true},     // 9
    {u"Webdings", 1.0, 0, true},     // 10
    {},
    {},
    {},
    {},                             // 11 to 14
    {nullptr, 1.0, FW_BOLD, false}, // 15
    {nullptr, 0.7, -1, false},      // 16
};

// A height of -11 scaled by 1.3 is -14.3 and becomes -14; scaled by 0.7 it is -7.7 and becomes -7.
LONG Scaled(LONG n, double dSize) {
    return static_cast<LONG>(static_cast<double>(n) * dSize); // truncates toward zero
}

LOGFONT BuiltinRecord(const BuiltinRow& row) {
    LOGFONT lf{};
    // Starting from the default GUI font lets each field that a row leaves alone keep the system's
    // value.
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    if (row.pszFace != nullptr) {
        // The whole name is cleared first because the copy below writes no terminating null.
        std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
        std::char_traits<char16_t>::copy(lf.lfFaceName, row.pszFace,
                                         std::char_traits<char16_t>::length(row.pszFace));
    }
    lf.lfHeight = Scaled(lf.lfHeight, row.dSize);
    lf.lfWidth = Scaled(lf.lfWidth, row.dSize);
    // Zero is a real weight here (the symbol fonts use it), so only a negative value keeps the
    // default.
    if (row.nWeight >= 0) {
        lf.lfWeight = row.nWeight;
    }
    if (row.bSymbol) {
        lf.lfCharSet = SYMBOL_CHARSET;
    }
    return lf;
}

} // namespace

struct CPelmarApp::DrawingTables {
    // The count is -1 for a built-in font, 0 for one registered but not yet in use, and otherwise
    // the number of uses. The font lives behind its own pointer, so a CFont* already handed out
    // stays valid when the map grows.
    struct FontEntry {
        std::unique_ptr<CFont> pFont;
        int nUses = 0;
    };
    std::unordered_map<UINT, FontEntry> fonts;
    CxObjArray<ASO_STR*> styles;

    // A font object that the system could not make stays in the table without a handle.
    CFont* Add(UINT nID, const LOGFONT& lf, int nUses) {
        FontEntry& e = fonts[nID];
        e.pFont = std::make_unique<CFont>();
        e.pFont->CreateFontIndirect(&lf);
        e.nUses = nUses;
        return e.pFont.get();
    }
};

// The deletion stands here because DrawingTables is a complete type only in this place.
void CPelmarApp::DrawingTablesDeleter::operator()(DrawingTables* p) const {
    delete p;
}

// Makes the tables on first need. Code that only reads or clears tests m_pDrawing instead, so it
// does not create them.
CPelmarApp::DrawingTables& CPelmarApp::Drawing() {
    if (!m_pDrawing) {
        m_pDrawing.reset(new DrawingTables);
    }
    return *m_pDrawing;
}

// Looks in the table first, then resolves 11 to 14 to another built-in number, then builds a
// built-in font on first use. The table keeps ownership: the pointer is good until the entry is
// released or the list is cleared.
CFont* CPelmarApp::GetFont(UINT nID) {
    DrawingTables& d = Drawing();
    if (auto it = d.fonts.find(nID); it != d.fonts.end()) {
        return it->second.pFont.get();
    }
    // The font-size options are read at every call, so switching them needs no restart; before the
    // start-up pass made their group they are at their default (on).
    switch (nID) {
    case 11:
    case 14: {
        const bool bBig = cfgFontSize == nullptr || cfgFontSize->BigListFont.Get() != 0;
        // List fonts: 11 gives font 1 when big and 0 otherwise, 14 gives the bold 7 or 15. The
        // result is not stored under 11 or 14, so a changed option takes effect at the next call.
        return nID == 11 ? GetFont(bBig ? 1 : 0) : GetFont(bBig ? 7 : 15);
    }
    case 12:
    case 13: {
        const bool bBig = cfgFontSize == nullptr || cfgFontSize->BigEditFont.Get() != 0;
        // The edit pair follows the same scheme under its own option: 12 gives 1 or 0, 13 gives 7
        // or 15.
        return nID == 12 ? GetFont(bBig ? 1 : 0) : GetFont(bBig ? 7 : 15);
    }
    default:
        break;
    }
    if (nID < 17) {
        return d.Add(nID, BuiltinRecord(kBuiltin[nID]), kBuiltinUses);
    }
    // An unregistered or already released number falls back to font 0, which the branch above
    // builds, so the recursion ends after one step.
    return GetFont(0);
}

// The number is computed from the record's bytes, so equal records share one font. All bytes
// count, including those after the end of the face name, so callers should zero the structure
// before filling it. A null record gives 0, the default font.
UINT CPelmarApp::RegisterFont(LOGFONTW* pLogFont) {
    if (pLogFont == nullptr) {
        return 0;
    }
    UINT nID = CalcCrc(pLogFont, sizeof(LOGFONTW), 0xFFFFFFFF) + kFirstRegisteredID;
    // The addition can wrap into the built-in range: a checksum of 0xFFFFFFF5 plus 17 gives 6,
    // which is lifted to 23.
    if (nID < kFirstRegisteredID) {
        nID += kFirstRegisteredID;
    }
    // A checksum of 0xFFFFFFEE plus 17 would be exactly the reserved number, so 17 is used
    // instead.
    if (nID == kNoFont) {
        nID = kFirstRegisteredID;
    }
    DrawingTables& d = Drawing();
    // A font already in the table keeps its use count. Registering does not count as a use; that
    // takes UseFont.
    if (d.fonts.count(nID) == 0) {
        d.Add(nID, *pLogFont, 0);
    }
    return nID;
}

// Built-in numbers are skipped so that their count stays at -1. An unknown number is ignored.
void CPelmarApp::UseFont(UINT nID) {
    if (nID < kFirstRegisteredID || nID == kNoFont) {
        return;
    }
    DrawingTables& d = Drawing();
    if (auto it = d.fonts.find(nID); it != d.fonts.end()) {
        ++it->second.nUses;
    }
}

void CPelmarApp::ReleaseFont(UINT nID) {
    if (nID < kFirstRegisteredID || nID == kNoFont) {
        return;
    }
    DrawingTables& d = Drawing();
    auto it = d.fonts.find(nID);
    if (it == d.fonts.end()) {
        return;
    }
    // The last use deletes the font, and pointers obtained from GetFont for it end here.
    // Afterwards the number yields font 0 until it is registered again.
    if (it->second.nUses == 1) {
        d.fonts.erase(it);
    } else {
        --it->second.nUses;
    }
}

// Built-in fonts go as well and are rebuilt by the next GetFont; registered ones have to be
// registered anew. The style objects are not touched.
void CPelmarApp::ClearFontsList() {
    if (m_pDrawing) {
        m_pDrawing->fonts.clear();
    }
}

// Needs m_pDrawer to be set already.
COLORREF CPelmarApp::GetColor(UINT nColorID) {
    return m_pDrawer->GetColor(nColorID);
}

// The flags tell how the payload is freed: a text as an array, an owned object through its
// destructor. With neither flag set it is a number or somebody else's object and is left alone.
CPelmarApp::ASO_STR::~ASO_STR() {
    if (bIsText != 0) {
        delete[] static_cast<char16_t*>(pPayload);
    } else if (bOwnsObject != 0) {
        delete static_cast<CObject*>(pPayload);
    }
}

namespace {

// The entry goes to the index; the one it replaces is deleted with what it owns.
void PutStyleEntry(CxObjArray<CPelmarApp::ASO_STR*>& styles, int nIndex, CPelmarApp::ASO_STR* pEntry) {
    // The new entry is in place before the old one is deleted, so a destructor that looks at the
    // index finds the new value.
    if (nIndex < styles.GetSize()) {
        CPelmarApp::ASO_STR* pOld = styles.DetachAt(nIndex);
        styles.SetAt(nIndex, pEntry);
        delete pOld;
    } else {
        styles.SetAtGrow(nIndex, pEntry);
    }
}

} // namespace

void CPelmarApp::SetAppStyleObject(int nIndex, DWORD nValue) {
    if (nIndex < 0) {
        return;
    }
    auto* pEntry = new ASO_STR;
    // The number itself is kept in the pointer field and neither ownership flag is set, so nothing
    // is freed for it.
    pEntry->pPayload = reinterpret_cast<void*>(static_cast<uintptr_t>(nValue));
    PutStyleEntry(Drawing().styles, nIndex, pEntry);
}

// Stores a private copy, a null text as an empty string. If memory runs out, the entry already at
// the index stays as it was.
void CPelmarApp::SetAppStyleObject(int nIndex, LPCWSTR pszText) {
    if (nIndex < 0) {
        return;
    }
    const size_t n = pszText != nullptr ? std::char_traits<char16_t>::length(pszText) : 0;
    auto* pEntry = new (std::nothrow) ASO_STR;
    if (pEntry == nullptr) {
        return;
    }
    auto* pCopy = new (std::nothrow) char16_t[n + 1];
    if (pCopy == nullptr) {
        delete pEntry;
        return;
    }
    std::char_traits<char16_t>::copy(pCopy, pszText != nullptr ? pszText : u"", n);
    pCopy[n] = u'\0';
    pEntry->pPayload = pCopy;
    pEntry->bIsText = 1;
    PutStyleEntry(Drawing().styles, nIndex, pEntry);
}

// With bOwns the object passes to the entry and is deleted when the entry is replaced; without it
// the caller must keep the object alive while it is listed.
void CPelmarApp::SetAppStyleObject(int nIndex, CObject* pObject, BOOL bOwns) {
    if (nIndex < 0) {
        if (bOwns) {
            delete pObject; // handed over, so it does not leak
        }
        return;
    }
    auto* pEntry = new ASO_STR;
    pEntry->pPayload = pObject;
    pEntry->bOwnsObject = bOwns ? 1 : 0;
    PutStyleEntry(Drawing().styles, nIndex, pEntry);
}

// The result is borrowed, not handed over. The index must have been filled through the CObject
// overload, since an entry has no mark that tells a number from a foreign object.
CObject* CPelmarApp::GetAppStyleObject(int nIndex) {
    if (!m_pDrawing || nIndex < 0 || nIndex >= m_pDrawing->styles.GetSize()) {
        return nullptr;
    }
    const ASO_STR* pEntry = m_pDrawing->styles.GetAt(nIndex);
    return pEntry != nullptr ? static_cast<CObject*>(pEntry->pPayload) : nullptr;
}
