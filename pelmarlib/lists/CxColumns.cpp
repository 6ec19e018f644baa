/*
 * Keeps the declared columns as owned records and derives from them the arrays a list displays and
 * sorts by. Registration only appends records; RebuildArrays then fills the visible array, the
 * order array and the sort list, and has to run again after a change to visibility, position or
 * sort priority. The order array and sort list hold visible indexes, so they have meaning only
 * together with the visible array of the same rebuild. GetState and SetState turn the user's
 * choices into text and back, matching columns by ID rather than by index.
 */
#include "pelmarlib/lists/CxColumns.h"

#include <algorithm>
#include <cwchar>
#include <map>

#include "pelmarlib/config/LibraryOptionPages.h"
#include "pelmarlib/core/Crc32.h"
#include "pelmarlib/dbmodel/CxDatabase.h"
#include "platform/base/except/Exception.h"

namespace {

// The ROWID type: both bits set.
constexpr DWORD kRowIdType = 0x10002;

// Callers run this before casting the index to size_t, where -1 would turn into a huge number.
template <class V> void CheckIndex(const V& v, int n) {
    if (n < 0 || n >= static_cast<int>(v.size()))
        AfxThrowInvalidArgException();
}

} // namespace

CxColumns::~CxColumns() {
    DeleteColumns();
}

CxColumns& CxColumns::operator=(const CxColumns& src) {
    if (this != &src) {
        m_bSortingOff = src.m_bSortingOff;
        // Only pointers are copied, so the source must keep its columns for as long as this
        // object's visible array is in use. The destructor here does not free them, because
        // m_columns is not copied.
        m_visible = src.m_visible;
        m_sortList = src.m_sortList;
        m_orderArray = src.m_orderArray;
        m_joins = src.m_joins;
        m_groupBy = src.m_groupBy;
    }
    return *this;
}

void CxColumns::DeleteColumns() {
    for (SColumnData* p : m_columns)
        delete p;
    m_columns.clear();
    // These pointers refer to the records just deleted, so they have to go at the same time.
    m_visible.clear();
}

int CxColumns::HasImages(int nVisible) {
    CheckIndex(m_visible, nVisible);
    return m_visible[static_cast<size_t>(nVisible)]->bHasImages;
}

void CxColumns::RebuildArrays() {
    std::vector<SColumnData*> listed;
    for (SColumnData* p : m_columns) {
        if (!p->bHidden)
            listed.push_back(p);
    }
    // Positions become ranks; stable sorts keep ties in declaration order.
    std::vector<SColumnData*> byPos = listed;
    // Ranks run over the listed columns, including those switched off, so a column shown again
    // returns to its old place. Example: A, B and C have positions 2, 0 and 0, and B is not
    // visible. The ranks become B 0, C 1, A 2; the visible indexes are A 0 and C 1; the order
    // array is therefore 1, 0.
    std::stable_sort(byPos.begin(), byPos.end(),
                     [](const SColumnData* a, const SColumnData* b) { return a->nPosition < b->nPosition; });
    for (size_t i = 0; i < byPos.size(); ++i)
        byPos[i]->nPosition = static_cast<int>(i);

    m_visible.clear();
    for (SColumnData* p : m_columns) {
        // Visible indexes follow declaration order, not position. They must be set before the
        // order array and sort list are filled, since both copy them.
        p->nVisibleIndex = -1;
        if (!p->bHidden && p->bVisible) {
            p->nVisibleIndex = static_cast<int>(m_visible.size());
            m_visible.push_back(p);
        }
    }
    m_orderArray.clear();
    for (SColumnData* p : byPos) {
        if (p->bVisible)
            m_orderArray.push_back(p->nVisibleIndex);
    }
    std::vector<SColumnData*> bySort = listed;
    std::stable_sort(bySort.begin(), bySort.end(), [](const SColumnData* a, const SColumnData* b) {
        return a->nSortPriority < b->nSortPriority;
    });
    // Every visible column gets an entry, the lowest priority number first. New columns all start
    // at 0, so until a choice is made the sort order is the declaration order.
    m_sortList.clear();
    for (size_t i = 0; i < bySort.size(); ++i) {
        bySort[i]->nSortPriority = static_cast<int>(i);
        if (bySort[i]->bVisible)
            m_sortList.push_back(bySort[i]->nVisibleIndex);
    }
}

int CxColumns::RegisterColumn(LPCWSTR pszCaption, int nWidth, UINT nFormat, int bVisible, UINT nID,
                              int bImages) {
    auto* p = new SColumnData;
    p->sCaption = pszCaption != nullptr ? pszCaption : u"";
    p->nWidth = nWidth;
    p->nFormat = nFormat;
    p->bVisible = bVisible;
    // With a caption-derived ID, changing the caption changes the ID, and state text saved earlier
    // no longer finds the column. Equal captions give equal IDs.
    p->nID = nID == static_cast<UINT>(-1) ? CalcCrc(p->sCaption.GetString(), 0xFFFFFFFF) : nID;
    p->bHasImages = bImages;
    p->nDeclIndex = static_cast<int>(m_columns.size());
    p->nPosition = p->nDeclIndex;
    m_columns.push_back(p);
    return p->nDeclIndex;
}

CxField* CxColumns::RegisterField(CxField* pField, LPCWSTR pszCaption, UINT nID) {
    if (pField == nullptr)
        return nullptr;
    // Without an explicit ID the field's own is used, so the caption can change without affecting
    // saved state.
    const int n = RegisterColumn(pszCaption != nullptr ? pszCaption : pField->GetTitle(), 100, 0, 1,
                                 nID == static_cast<UINT>(-1) ? pField->GetID() : nID, 0);
    SColumnData* p = m_columns[static_cast<size_t>(n)];
    p->pField = pField;
    p->bFitWidth = kFitFirst;
    // Both bits must be present: a type of 0x2 alone is masked to 0x2 and does not match. The
    // hidden column stays declared, so FindSColumnData still finds it.
    if ((pField->GetType() & kRowIdType) == kRowIdType) {
        const bool bShowRowId = cfgDebug != nullptr && cfgDebug->ROWID.Get() != 0;
        p->bHidden = bShowRowId ? 0 : 1;
    }
    return pField;
}

CxColumns::SColumnData* CxColumns::FindSColumnData(CxField* pField, SColumnData* pAfter) {
    // Passing the previous result as pAfter steps through several columns bound to one field. The
    // search resumes behind that record; a pAfter that is not in the list gives null.
    bool bSearching = pAfter == nullptr;
    for (SColumnData* p : m_columns) {
        if (!bSearching) {
            bSearching = p == pAfter;
            continue;
        }
        if (p->pField == pField)
            return p;
    }
    return nullptr;
}

CxColumns::SColumnData* CxColumns::GetColumnData(int nDeclIndex) {
    CheckIndex(m_columns, nDeclIndex);
    return m_columns[static_cast<size_t>(nDeclIndex)];
}

CxColumns::SColumnData* CxColumns::GetVisibleColumn(int nVisible) {
    CheckIndex(m_visible, nVisible);
    return m_visible[static_cast<size_t>(nVisible)];
}

int CxColumns::GetVisiblePosition(int nDeclIndex) {
    // Gives -1 for a declared column that is not visible; GetRealPosition is the reverse mapping.
    return GetColumnData(nDeclIndex)->nVisibleIndex;
}

int CxColumns::GetRealPosition(int nVisible) {
    if (nVisible == -1)
        return -1;
    return GetVisibleColumn(nVisible)->nDeclIndex;
}

void CxColumns::AddJoin(CxField* pField, int nKind) {
    m_joins.push_back(LSTJOINDATA{pField, nKind});
}

void CxColumns::AddGroupBy(CxField* pField) {
    m_groupBy.push_back(LSTJOINDATA{pField, 0});
}

void CxColumns::Begin() {
    // Joins and GROUP BY entries survive this call.
    DeleteColumns();
    m_sortList.clear();
    m_orderArray.clear();
}

void CxColumns::Reset() {
    m_groupBy.clear();
    DeleteColumns();
}

CString CxColumns::GetState() {
    CString s;
    for (SColumnData* p : m_columns) {
        if (p->bHidden)
            continue;
        CString entry;
        // A visible, ascending column with ID 12, width 80, position 0 and priority 1 gives
        // "12=v1r0w80p0s1". IDs are written as signed numbers, so 0xFFFFFFFE appears as -2;
        // SetState uses the same cast for its keys.
        entry.Format(u"%d=v%dr%dw%dp%ds%d", static_cast<int>(p->nID), p->bVisible ? 1 : 0,
                     p->bDescending ? 1 : 0, p->nWidth, p->nPosition, p->nSortPriority);
        if (!s.IsEmpty())
            s += u";";
        s += entry;
    }
    return s;
}

namespace {

// One column's state letters; false on a letter that is not one, or a value out of 0..1000.
bool ParseColumnState(const char16_t* p, const char16_t* end, SColumnData& col) {
    // Letters missing from the entry count as 0, so "w80" alone yields a column that is not
    // visible. The saved width also ends automatic fitting.
    col.bVisible = col.bDescending = col.nWidth = col.nPosition = col.nSortPriority = 0;
    col.bFitWidth = CxColumns::kFitNone;
    while (p < end) {
        const char16_t letter = *p++;
        // As wcstol reads it: no digits read 0 and consume nothing.
        const std::wstring rest(p, end);
        wchar_t* stop = nullptr;
        const long value = std::wcstol(rest.c_str(), &stop, 10);
        // The copy has one wchar_t for each char16_t, so the offset fits both strings. In "vr1"
        // the v reads 0 and consumes nothing more, and r is the next letter.
        p += stop - rest.c_str();
        switch (letter) {
        case u'v':
            col.bVisible = static_cast<int>(value);
            break;
        case u'r':
            col.bDescending = static_cast<int>(value);
            break;
        case u'w':
            col.nWidth = static_cast<int>(value);
            break;
        case u'p':
            col.nPosition = static_cast<int>(value);
            break;
        case u's':
            col.nSortPriority = static_cast<int>(value);
            break;
        default:
            return false;
        }
    }
    // Checked after the loop, so the last value given for a letter counts. A sign is accepted by
    // wcstol, which is why negative numbers have to be ruled out here.
    auto inRange = [](int v) { return v >= 0 && v <= 1000; };
    return inRange(col.nWidth) && inRange(col.nPosition) && inRange(col.nSortPriority);
}

} // namespace

int CxColumns::SetState(LPCWSTR pszState) {
    // Equal ids: the later column takes the entry.
    std::map<int, SColumnData*> byId;
    for (SColumnData* p : m_columns) {
        if (!p->bHidden)
            byId[static_cast<int>(p->nID)] = p;
    }
    // Null and empty text both skip the loop: the columns keep their values, the arrays are
    // rebuilt and the result is 1.
    const std::u16string text = pszState != nullptr ? std::u16string(pszState) : std::u16string();
    size_t at = 0;
    while (at < text.size()) {
        const size_t eq = text.find(u'=', at);
        if (eq == std::u16string::npos)
            return 0;
        // The last entry needs no semicolon. For "12=v1r0w80p0s1;34=..." eq is 2, semi is 14 and
        // the next entry starts at 15.
        size_t semi = text.find(u';', eq + 1);
        if (semi == std::u16string::npos)
            semi = text.size();
        const std::u16string idText = text.substr(at, eq - at);
        const long id = std::wcstol(std::wstring(idText.begin(), idText.end()).c_str(), nullptr, 10);
        auto it = byId.find(static_cast<int>(id));
        // An unknown or hidden column's ID ends the parse. Columns the text does not mention keep
        // their present values.
        if (it == byId.end())
            return 0;
        if (!ParseColumnState(text.data() + eq + 1, text.data() + semi, *it->second))
            return 0;
        at = semi + 1;
    }
    // Saved positions and priorities may have gaps or ties, for instance after columns were added;
    // the rebuild turns them into ranks again.
    RebuildArrays();
    return 1;
}
