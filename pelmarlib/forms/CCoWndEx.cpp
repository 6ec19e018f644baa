/*
 * Keeps a form's controls in place while its window is resized, and supplies the form's tips,
 * command icons and close question. OnFloatingSaveStart must come first: it registers the layout
 * entries and measures each against the floating area. From then on OnFloatingSize refreshes that
 * area and has every entry work out its rectangle and move its control. An entry may take its
 * edges from partner entries, from other controls or from the area, and it also asks its
 * neighbours, so placing one can recurse into others. Rectangles stay in screen coordinates until
 * the move itself. Closing goes through OnCoBeforeClose, which applies, cancels or keeps the edit.
 */
#include "pelmarlib/forms/CCoWndEx.h"

#include <algorithm>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/core/Escaping.h"
#include "pelmarlib/core/MessageBoxes.h"
#include "platform/afx/CDialog.h"
#include "platform/afx/CDocument.h"
#include "platform/afx/CView.h"
#include "platform/afx/controls/CButton.h"

namespace {

LPCWSTR Translate(LPCWSTR pszText, LPCWSTR pszKey) {
    // Without an application object the built-in text is used as it is.
    return g_pThisAPP != nullptr ? g_pThisAPP->TranslateString(pszText, pszKey) : pszText;
}

bool HasWindow(const CWnd* pWnd) {
    // A wrapper can hold a handle whose window is already destroyed, so the handle itself is
    // checked too.
    return pWnd != nullptr && pWnd->m_hWnd != nullptr && ::IsWindow(pWnd->m_hWnd);
}

int ScrollPos(CWnd* pForm, int nBar, DWORD dwStyle) {
    // A form without the scroll bar counts as unscrolled, so callers can add the result
    // unconditionally.
    return (pForm->GetStyle() & dwStyle) != 0 ? pForm->GetScrollPos(nBar) : 0;
}

// Lays one axis out: low/high are the edges, the offsets measured by OnInit.
void PlaceAxis(DWORD dwFlags, DWORD dwLow, DWORD dwHigh, int nPlaceLow, int nPlaceHigh, int nOffLow,
               int nOffHigh, double dMaxFactor, int nInitSize, int nMinSize, LONG& low, LONG& high) {
    // The size is taken before either edge changes; an axis pinned at one edge keeps it, and with
    // neither bit set both edges stay as they came.
    const int size = high - low;
    const bool bLow = (dwFlags & dwLow) != 0;
    const bool bHigh = (dwFlags & dwHigh) != 0;
    if (bLow && bHigh) {
        // Offsets are place edge minus control edge. A control at 10 to 390 in a place of 0 to 400
        // has offsets -10 and 10; when the place grows to 0 to 500 it becomes 10 to 490.
        low = nPlaceLow - nOffLow;
        high = nPlaceHigh - nOffHigh;
        // A factor of 0 means no limit. With an initial size of 380 and a factor of 1.25 the size
        // stops at 475, so 10 to 490 becomes 10 to 485.
        if (dMaxFactor != 0 && high - low > nInitSize * dMaxFactor)
            high = low + static_cast<int>(nInitSize * dMaxFactor);
        // Tested after the upper limit, so the minimum wins when the two conflict.
        if (high - low < nMinSize)
            high = low + nMinSize;
    } else if (bLow) {
        low = nPlaceLow - nOffLow;
        high = low + size;
    } else if (bHigh) {
        high = nPlaceHigh - nOffHigh;
        low = high - size;
    }
}

// Marks an entry as being placed for the length of a scope.
class Placing {
public:
    explicit Placing(bool& bFlag) : m_bFlag(bFlag), m_bWas(bFlag) { m_bFlag = true; }
    Placing(const Placing&) = delete;
    Placing& operator=(const Placing&) = delete;
    // Restores the earlier value instead of clearing it, so a nested placement of the same entry
    // does not lift the outer mark.
    ~Placing() { m_bFlag = m_bWas; }

private:
    bool& m_bFlag;
    bool m_bWas;
};

} // namespace

void* CFloatCtrlEX::GetBaseClass(UINT nID, LPCWSTR pszName) {
    // The caller casts the untyped result straight to CFloatCtrlEX, so exactly this pointer type
    // must be returned.
    return nID == idFloatCtrlEX ? this : CBaseClass::GetBaseClass(nID, pszName);
}

// ---- layout entries

CCoWndEx::CFloatingCtrl::CFloatingCtrl(UINT nID, DWORD dwFlags, CFloatingCtrl* pLeft, CFloatingCtrl* pTop,
                                       CFloatingCtrl* pRight, CFloatingCtrl* pBottom)
    : m_dwFlags(dwFlags), m_nID(nID), m_pLeft(pLeft), m_pTop(pTop), m_pRight(pRight), m_pBottom(pBottom) {}

// One bound id serves both axes: the same control supplies all four edges of the place.
CCoWndEx::CFloatingCtrl::CFloatingCtrl(UINT nID, DWORD dwFlags, double dMaxWidth, double dMaxHeight,
                                       UINT nBoundID)
    : m_dwFlags(dwFlags), m_nID(nID), m_dMaxWidth(dMaxWidth), m_dMaxHeight(dMaxHeight),
      m_nHorzBoundID(nBoundID), m_nVertBoundID(nBoundID) {}

// Takes no control id: GetItmRect uses the proportions only for an entry with id 0, which stands
// for a point that other entries can take as a partner.
CCoWndEx::CFloatingCtrl::CFloatingCtrl(double dHorzProportion, double dVertProportion, UINT nHorzBoundID,
                                       UINT nVertBoundID, double dMaxWidth, double dMaxHeight)
    : m_dMaxWidth(dMaxWidth), m_dMaxHeight(dMaxHeight), m_dHorzProportion(dHorzProportion),
      m_dVertProportion(dVertProportion), m_nHorzBoundID(nHorzBoundID), m_nVertBoundID(nVertBoundID) {}

CWnd* CCoWndEx::CFloatingCtrl::Control(CCoWndEx* pForm) const {
    CWnd* form = pForm->GetWnd();
    // Looked up anew on each use, so a control that was destroyed or re-created is never reached
    // through an old pointer.
    if (m_nID == 0 || !HasWindow(form))
        return nullptr;
    CWnd* control = form->GetDlgItem(static_cast<int>(m_nID));
    return HasWindow(control) ? control : nullptr;
}

CRect CCoWndEx::CFloatingCtrl::GetPlaceRect(CCoWndEx* pForm) {
    // Each edge is settled separately: a partner entry wins over a bound control, and the floating
    // area serves when there is neither.
    CRect place = pForm->m_rcFloatingArea;
    CWnd* form = pForm->GetWnd();
    if (!HasWindow(form))
        return place;
    const int hs = ScrollPos(form, SB_HORZ, WS_HSCROLL);
    const int vs = ScrollPos(form, SB_VERT, WS_VSCROLL);
    auto bound = [&](UINT nID, CRect& out) {
        CWnd* w = nID != 0 ? form->GetDlgItem(static_cast<int>(nID)) : nullptr;
        if (!HasWindow(w))
            return false;
        w->GetWindowRect(&out);
        return true;
    };
    CRect horz, vert;
    const bool bHorz = bound(m_nHorzBoundID, horz);
    const bool bVert = bound(m_nVertBoundID, vert);
    // A left partner gives its own left edge, not its right one; the other sides likewise use the
    // partner's edge of the same name.
    if (m_pLeft != nullptr)
        place.left = m_pLeft->GetItmRect(pForm, 1).left;
    else if (bHorz)
        place.left = horz.left + hs;
    if (m_pRight != nullptr)
        place.right = m_pRight->GetItmRect(pForm, 1).right;
    else if (bHorz)
        place.right = horz.right + hs;
    if (m_pTop != nullptr)
        place.top = m_pTop->GetItmRect(pForm, 1).top;
    else if (bVert)
        place.top = vert.top + vs;
    if (m_pBottom != nullptr)
        place.bottom = m_pBottom->GetItmRect(pForm, 1).bottom;
    else if (bVert)
        place.bottom = vert.bottom + vs;
    return place;
}

// Records the distances and sizes that later layouts start from. Returning 0 makes
// OnFloatingSaveStart drop the entry.
int CCoWndEx::CFloatingCtrl::OnInit(CCoWndEx* pForm) {
    const CRect place = GetPlaceRect(pForm);
    if (m_nID == 0) {
        // A point has no size of its own; its place's size becomes the base for the maximum
        // factors.
        m_nInitWidth = place.Width();
        m_nInitHeight = place.Height();
        return 1;
    }
    CWnd* control = Control(pForm);
    if (control == nullptr)
        return 0;
    CRect r;
    control->GetWindowRect(&r);
    m_nLeft = place.left - r.left;
    m_nRight = place.right - r.right;
    m_nTop = place.top - r.top;
    // For a control that moves with the bottom the distance runs to its top edge: a place bottom
    // of 400 and a control top of 350 give 50.
    m_nBottom = (m_dwFlags & kFloatMoveWithBottom) != 0 ? place.bottom - r.top : place.bottom - r.bottom;
    m_nInitWidth = r.Width();
    m_nInitHeight = r.Height();
    FindNeighbours(pForm, control, r);
    return 1;
}

void CCoWndEx::CFloatingCtrl::FindNeighbours(CCoWndEx* pForm, CWnd* pControl, const CRect& rect) {
    m_right = {};
    m_below = {};
    // Only an axis pinned at both edges can stretch into a sibling, so neighbours are sought for
    // those axes alone.
    const bool bHorz = (m_dwFlags & (kFloatLeft | kFloatRight)) == (kFloatLeft | kFloatRight);
    const bool bVert = (m_dwFlags & (kFloatTop | kFloatBottom)) == (kFloatTop | kFloatBottom);
    if (!bHorz && !bVert)
        return;
    // Hidden siblings count too: one shown later must not lie under the control.
    int nRight = 0, nBelow = 0;
    for (HWND h = ::GetWindow(pForm->GetWnd()->m_hWnd, GW_CHILD); h != nullptr;
         h = ::GetWindow(h, GW_HWNDNEXT)) {
        if (h == pControl->m_hWnd)
            continue;
        CRect other;
        ::GetWindowRect(h, &other);
        // Looks for the nearest sibling that starts at or beyond the right edge and shares some
        // height with the control. The null handle marks the first match, since screen coordinates
        // can be negative and 0 would not do as a marker.
        if (bHorz && other.left >= rect.right && other.top < rect.bottom && other.bottom > rect.top &&
            (m_right.hWnd == nullptr || other.left < nRight)) {
            m_right.hWnd = h;
            nRight = other.left;
        }
        // The same search downwards: the sibling must share some width with the control, and the
        // highest one wins.
        if (bVert && other.top >= rect.bottom && other.left < rect.right && other.right > rect.left &&
            (m_below.hWnd == nullptr || other.top < nBelow)) {
            m_below.hWnd = h;
            nBelow = other.top;
        }
    }
    // With a right edge of 200 and siblings starting at 208 and 300, the first is kept with a gap
    // of 8. When no sibling was found the gap means nothing; GetItmRect tests the handle first.
    m_right.nGap = nRight - rect.right;
    m_below.nGap = nBelow - rect.bottom;
}

int CCoWndEx::CFloatingCtrl::NeighbourEdge(CCoWndEx* pForm, const Neighbour& neighbour, bool bHorz) {
    CWnd* form = pForm->GetWnd();
    const int nID = ::GetDlgCtrlID(neighbour.hWnd);
    // A neighbour that floats itself is taken where the layout puts it, not where it still is.
    for (INT_PTR i = 0; i < pForm->m_floating.GetSize(); ++i) {
        CFloatingCtrl* entry = pForm->m_floating[i];
        // Skipping entries that are being placed ends the recursion when two controls are each
        // other's neighbours.
        if (entry == nullptr || entry == this || entry->m_bPlacing || entry->m_nID != static_cast<UINT>(nID))
            continue;
        CWnd* control = entry->Control(pForm);
        // Several controls can share an id, so the window handle decides.
        if (control == nullptr || control->m_hWnd != neighbour.hWnd)
            continue;
        const DWORD dwAxis = bHorz ? (kFloatLeft | kFloatRight) : (kFloatTop | kFloatBottom);
        const CRect r = entry->GetItmRect(pForm, 0);
        // The computed edge counts only if the neighbour floats along this axis; otherwise its
        // present window position is read below.
        if ((entry->m_dwFlags & dwAxis) != 0 || (!bHorz && (entry->m_dwFlags & kFloatMoveWithBottom) != 0))
            return bHorz ? r.left : r.top;
        break;
    }
    CRect r;
    ::GetWindowRect(neighbour.hWnd, &r);
    return bHorz ? r.left + ScrollPos(form, SB_HORZ, WS_HSCROLL)
                 : r.top + ScrollPos(form, SB_VERT, WS_VSCROLL);
}

// Computes where the entry belongs without moving anything. The place comes first, then the pinned
// edges with their size limits, and last the neighbours' limits. bAsPartner is 1 when another
// entry asks for its edges.
CRect CCoWndEx::CFloatingCtrl::GetItmRect(CCoWndEx* pForm, int bAsPartner) {
    // Partners and neighbours ask each other: one being placed is taken where it stands.
    const Placing placing(m_bPlacing);
    CRect place = GetPlaceRect(pForm);
    if (m_nID == 0) {
        // An initial width of 400 with a factor of 1.5 limits the place to 600, so a point at
        // proportion 0.5 stops 300 from the left however wide the form gets.
        if (m_dMaxWidth != 0)
            place.right =
                std::min<LONG>(place.right, place.left + static_cast<int>(m_nInitWidth * m_dMaxWidth));
        if (m_dMaxHeight != 0)
            place.bottom =
                std::min<LONG>(place.bottom, place.top + static_cast<int>(m_nInitHeight * m_dMaxHeight));
        const int x = static_cast<int>(place.left + m_dHorzProportion * (place.right - place.left));
        const int y = static_cast<int>(place.top + m_dVertProportion * (place.bottom - place.top));
        // The rectangle is empty on purpose: left equals right and top equals bottom, so a partner
        // gets the same point from either side.
        return CRect(x, y, x, y);
    }
    CRect r;
    CWnd* control = Control(pForm);
    if (control == nullptr)
        return r;
    control->GetWindowRect(&r);
    CWnd* form = pForm->GetWnd();
    if (form->IsKindOf(RUNTIME_CLASS(CDialog)) && (form->GetStyle() & WS_VSCROLL) != 0) {
        int nMin = 0, nMax = 0;
        form->GetScrollRange(SB_VERT, &nMin, &nMax);
        // In a dialog with a vertical scroll bar the place reaches at least as far as the scroll
        // range: an area 300 high with a range maximum of 500 is laid out as 500 high.
        place.bottom = std::max<LONG>(place.bottom, place.top + nMax);
    }
    if (bAsPartner != 0) {
        // A control with its own layout rules may correct its rectangle before the edges are
        // placed. The corrected size survives along an axis that is pinned at one edge or not at
        // all.
        if (CCoWnd* co = CoWndOf(control)) {
            if (auto* ex = static_cast<CFloatCtrlEX*>(co->GetBaseClass(idFloatCtrlEX)))
                ex->RecalcItemRect(r);
        }
    }
    // The initial width is also the minimum: a control measured at 380 and starting at 10 still
    // ends at 390 when its place would leave it only 280.
    PlaceAxis(m_dwFlags, kFloatLeft, kFloatRight, place.left, place.right, m_nLeft, m_nRight, m_dMaxWidth,
              m_nInitWidth, m_nInitWidth, r.left, r.right);
    // A negative minimum stands for the initial height, and a larger one is cut to it: with an
    // initial height of 120, 50 stays 50 and 200 becomes 120.
    const int nMinHeight = m_nMinHeight >= 0 ? std::min(m_nMinHeight, m_nInitHeight) : m_nInitHeight;
    // Measured to its top, a control that moves with the bottom keeps its height, with or without
    // the bottom bit.
    if ((m_dwFlags & kFloatTop) == 0 && (m_dwFlags & kFloatMoveWithBottom) != 0) {
        const int height = r.Height();
        // With the distance of 50 from OnInit, a place bottom that moves from 400 to 500 moves the
        // top from 350 to 450.
        r.top = place.bottom - m_nBottom;
        r.bottom = r.top + height;
    } else {
        PlaceAxis(m_dwFlags, kFloatTop, kFloatBottom, place.top, place.bottom, m_nTop, m_nBottom,
                  m_dMaxHeight, m_nInitHeight, nMinHeight, r.top, r.bottom);
    }
    // Stops growth at the measured gap but never below the initial width: from left 10 and width
    // 100, a wanted right edge of 490 beside a neighbour at 300 with gap 8 becomes 292.
    if (m_right.hWnd != nullptr && ::IsWindow(m_right.hWnd))
        r.right = std::max<LONG>(r.left + m_nInitWidth,
                                 std::min<LONG>(r.right, NeighbourEdge(pForm, m_right, true) - m_right.nGap));
    if (m_below.hWnd != nullptr && ::IsWindow(m_below.hWnd))
        r.bottom =
            std::max<LONG>(r.top + nMinHeight,
                           std::min<LONG>(r.bottom, NeighbourEdge(pForm, m_below, false) - m_below.nGap));
    return r;
}

void CCoWndEx::CFloatingCtrl::OnSize(CCoWndEx* pForm) {
    CWnd* control = Control(pForm);
    if (control == nullptr)
        return;
    CRect target = GetItmRect(pForm, 0);
    CRect current;
    control->GetWindowRect(&current);
    if (target == current) {
        // Moving a window to the rectangle it already has brings no size message, so the control
        // is told of the layout pass separately.
        control->SendMessage(WM_FLOATINGRELAYOUT, 0, 0);
        return;
    }
    CWnd* form = pForm->GetWnd();
    form->ScreenToClient(&target);
    // MoveWindow expects the position as currently scrolled: at scroll position 40 a layout top of
    // 100 becomes 60.
    target.OffsetRect(-ScrollPos(form, SB_HORZ, WS_HSCROLL), -ScrollPos(form, SB_VERT, WS_VSCROLL));
    control->MoveWindow(&target, TRUE);
    if (control->IsKindOf(RUNTIME_CLASS(CButton)))
        control->Invalidate();
}

// ---- the form

CCoWndEx::~CCoWndEx() {
    if (m_toolTip.m_hWnd != nullptr && ::IsWindow(m_toolTip.m_hWnd))
        m_toolTip.DestroyWindow();
    m_objectsById.clear();
    m_floating.RemoveAll();
    m_commandIcons.clear();
}

UINT CCoWndEx::GetCommandIcon(UINT nID) {
    // An icon set on this form wins over one from the co-parents, which are asked only when the id
    // is not in the map.
    auto it = m_commandIcons.find(nID);
    return it != m_commandIcons.end() ? it->second : CCoWnd::GetCommandIcon(nID);
}

CPPToolTip* CCoWndEx::GetToolTip() {
    CWnd* form = GetWnd();
    // Made once per form window, even when making it gave no window.
    if (m_toolTip.m_hWnd == nullptr && form != nullptr && form->m_hWnd != nullptr &&
        m_hToolTipForm != form->m_hWnd) {
        m_hToolTipForm = form->m_hWnd;
        CRect client;
        form->GetClientRect(&client);
        // The tip is limited to two thirds of the form's width, counted as at least 200: a width
        // of 600 gives 400, a width of 100 gives 133.
        const int width = std::max(client.Width(), 200);
        m_toolTip.Create(form);
        m_toolTip.SetMaxTipWidth(static_cast<int>(width / 1.5));
    }
    // The pointer is never null, even when the tooltip has no window yet.
    return &m_toolTip;
}

void CCoWndEx::AddControlTip(CWnd* pControl, LPCWSTR pszText, ControlType nType) {
    if (pControl == nullptr)
        return;
    CPPToolTip* tip = GetToolTip();
    // An empty text takes an existing tip away; the overload by control id ignores an empty text
    // instead.
    if (pszText == nullptr || *pszText == 0) {
        tip->RemoveTool(pControl);
        return;
    }
    const CString text = PrepareToolTipText(pszText, 0);
    CString full;
    switch (nType) {
    case ctButton: {
        CString caption;
        if (HasWindow(pControl))
            pControl->GetWindowText(caption);
        // The caption is the button's window text, not markup.
        full = (caption.IsEmpty() ? caption : SafeHTML(caption, SAFEHTML_KEEPSPACE)) + u"\n" + text;
        break;
    }
    case ctEdit:
        full = CString(Translate(u"Поле редактирования", u"CCoWndEx::AddControlTip")) + text;
        break;
    default:
        full = text;
        break;
    }
    tip->AddTool(pControl, full.GetString());
}

void CCoWndEx::AddControlTip(UINT nControlID, LPCWSTR pszText, ControlType nType) {
    CWnd* form = GetWnd();
    if (pszText == nullptr || *pszText == 0 || !HasWindow(form))
        return;
    // A form may lack the control: the null pointer from GetDlgItem is ignored by the other
    // overload, so OnInitCtrlsTips needs no checks of its own.
    AddControlTip(form->GetDlgItem(static_cast<int>(nControlID)), pszText, nType);
}

void CCoWndEx::OnCoWndCreate() {
    OnInitCtrlsTips();
}

void CCoWndEx::OnInitCtrlsTips() {
    AddControlTip(IDOK, Translate(u"Применить изменения и закрыть окно", u"CCoWndEx::OnInitCtrlsTips"));
    AddControlTip(IDCANCEL, Translate(u"Закрыть окно, не применяя изменений", u"CCoWndEx::OnInitCtrlsTips"));
}

CString CCoWndEx::GetCloseCaption() {
    CWnd* form = GetWnd();
    CString caption;
    if (!HasWindow(form))
        return caption;
    if (form->IsKindOf(RUNTIME_CLASS(CView))) {
        if (CDocument* doc = static_cast<CView*>(form)->GetDocument())
            caption = doc->GetTitle();
    } else {
        form->GetWindowText(caption);
    }
    return caption;
}

CloseDocumentActions CCoWndEx::OnCoBeforeClose() {
    CWnd* form = GetWnd();
    if (HasWindow(form) && !form->IsKindOf(RUNTIME_CLASS(CView)) && (form->GetStyle() & WS_CHILD) != 0) {
        // A form placed inside another hands the close to its container.
        if (!(form->IsKindOf(RUNTIME_CLASS(CDialog)) && IsModal() != 0)) {
            if (CWnd* parent = form->GetParent())
                parent->PostMessage(WM_CLOSE, 0, 0);
            // The container decides about closing, so this form reports that it stays open. The
            // message is posted, so the parent acts on it only after this call has returned.
            return cdaContinueEdit;
        }
    }
    if (IsModified() == 0) {
        if (CanCancel() == 0)
            return cdaContinueEdit;
        Cancel();
        return cdaDiscardChanges;
    }
    // Brings the form forward first, so the user sees the data the question is about.
    CoActivateWindow(nullptr);
    CString caption = GetCloseCaption();
    if (caption.IsEmpty())
        caption = Translate(u"Изменения", u"CCoWndEx::OnCoBeforeClose");
    const int answer = YesNoCancel(
        Translate(u"Данные были изменены, желаете ли Вы сохранить их?", u"CCoWndEx::OnCoBeforeClose"),
        caption.GetString());
    switch (answer) {
    case IDYES:
        // Closing goes on only if Apply succeeds; after a failure the form stays open with its
        // changes.
        return Apply() != 0 ? cdaSaveDocument : cdaContinueEdit;
    case IDNO:
        if (CanCancel() != 0) {
            Cancel();
            return cdaDiscardChanges;
        }
        return cdaContinueEdit;
    // Cancel, or any other answer, leaves both the form and its changes as they are.
    default:
        return cdaContinueEdit;
    }
}

void CCoWndEx::SetFloatingArea(const CRect* pArea) {
    CWnd* form = GetWnd();
    if (pArea != nullptr)
        m_rcFloatingArea = *pArea;
    else if (HasWindow(form))
        form->GetClientRect(&m_rcFloatingArea);
    // A given area is in client coordinates like the default one; both become screen coordinates
    // to match what GetWindowRect returns.
    if (HasWindow(form))
        form->ClientToScreen(&m_rcFloatingArea);
}

void CCoWndEx::OnFloatingSaveStart(CRect* pArea) {
    CWnd* form = GetWnd();
    // The area must be set before OnInit runs, because every distance is measured against it.
    SetFloatingArea(pArea);
    if (HasWindow(form))
        form->GetWindowRect(&m_rcInitialWindow);
    OnFloatingInit(0);
    for (int i = 0; i < static_cast<int>(m_floating.GetSize());) {
        CFloatingCtrl* entry = m_floating[i];
        // Entries without a control on this form are dropped here, and the index stays put because
        // the next entry moves into the freed slot.
        if (entry == nullptr || entry->OnInit(this) == 0)
            m_floating.RemoveAt(i);
        else
            ++i;
    }
    // Set last: OnFloatingSize and OnFloatingSizing do nothing until all entries are measured.
    m_bFloatingStarted = 1;
}

void CCoWndEx::OnFloatingSize(CRect* pArea) {
    if (m_bFloatingStarted == 0)
        return;
    SetFloatingArea(pArea);
    for (INT_PTR i = 0; i < m_floating.GetSize(); ++i) {
        if (m_floating[i] != nullptr)
            m_floating[i]->OnSize(this);
    }
}

void CCoWndEx::OnFloatingSizing(UINT nEdge, RECT* pRect) {
    if (m_bFloatingStarted == 0 || pRect == nullptr)
        return;
    // The window's size at the start of the layout is its minimum.
    const int width = m_rcInitialWindow.Width();
    const int height = m_rcInitialWindow.Height();
    if (pRect->right - pRect->left < width) {
        // The dragged edge gives way and the opposite one stays: with a minimum width of 400,
        // dragging the left edge to 150 while the right is at 500 puts the left back at 100.
        if (nEdge == WMSZ_LEFT || nEdge == WMSZ_TOPLEFT || nEdge == WMSZ_BOTTOMLEFT)
            pRect->left = pRect->right - width;
        else
            pRect->right = pRect->left + width;
    }
    if (pRect->bottom - pRect->top < height) {
        if (nEdge == WMSZ_TOP || nEdge == WMSZ_TOPLEFT || nEdge == WMSZ_TOPRIGHT)
            pRect->top = pRect->bottom - height;
        else
            pRect->bottom = pRect->top + height;
    }
}

void CCoWndEx::OnFloatingInit(UINT nFlag) {
    if (nFlag != 0)
        return;
    // A form need not have all these ids, since OnFloatingSaveStart removes the entries that find
    // no control.
    static const UINT kTop[] = {5167, 5491, 5416, 5492, 5493, 5494, 5495, 5496, 5497, 5498};
    for (UINT id : kTop)
        RegisterFloatCtrl(new CFloatingCtrl(id, kFloatTop | kFloatLeft | kFloatRight));
    for (UINT id = 5509; id <= 5518; ++id)
        RegisterFloatCtrl(new CFloatingCtrl(id, kFloatBottom | kFloatLeft | kFloatRight));
    for (UINT id = 5499; id <= 5508; ++id)
        RegisterFloatCtrl(new CFloatingCtrl(id, kFloatTop | kFloatBottom | kFloatLeft | kFloatRight));
    // The information bar is not built yet; its entry lays out whatever control carries its id.
    RegisterFloatCtrl(new CFloatingCtrl(kIdInfoBar, kFloatTop | kFloatBottom | kFloatLeft));
}

CCoWndEx::CFloatingCtrl* CCoWndEx::RegisterFloatCtrl(CFloatingCtrl* pEntry) {
    if (pEntry != nullptr)
        m_floating.Add(pEntry);
    // Handing the entry back lets the caller use it as a partner of a later one. It is not
    // measured here.
    return pEntry;
}

void CCoWndEx::FloatingControlMove(UINT nControlID, CRect rect) {
    CWnd* form = GetWnd();
    for (INT_PTR i = 0; i < m_floating.GetSize(); ++i) {
        CFloatingCtrl* entry = m_floating[i];
        if (entry == nullptr || entry->m_nID != nControlID)
            continue;
        CWnd* control = HasWindow(form) ? form->GetDlgItem(static_cast<int>(nControlID)) : nullptr;
        if (HasWindow(control))
            control->MoveWindow(&rect, TRUE);
        // Measuring again makes the new position the base of later layouts; otherwise the next
        // resize would put the control back.
        entry->OnInit(this);
        return;
    }
}

CObject* CCoWndEx::GetAutoHideArea(UINT nDockBarID) {
    auto it = m_objectsById.find(nDockBarID);
    return it != m_objectsById.end() ? it->second.get() : nullptr;
}

void CCoWndEx::SetAutoHideArea(UINT nDockBarID, CObject* pArea) {
    // The form takes ownership: an area held earlier under this id is deleted, and the last one
    // goes with the form.
    m_objectsById[nDockBarID].reset(pArea);
}

void* CCoWndEx::GetBaseClass(UINT nID, LPCWSTR pszName) {
    switch (nID) {
    case idCoWndEx:
        return this;
    case idCoWnd:
        // The cast has to happen here: base parts can lie at different addresses, and the untyped
        // result no longer allows the adjustment.
        return static_cast<CCoWnd*>(this);
    case idCoForm:
        return static_cast<CCoForm*>(this);
    default:
        return CBaseClass::GetBaseClass(nID, pszName);
    }
}
