/*
 * Extends the tree view with item data, two kinds of check boxes and its own painting. Ticks live
 * in the control's state images or, when EnableCheckBoxes gets a nonzero bOwn, in m_nCheck of the
 * item data, where m_nKind separates check boxes from radio groups. Mouse and keyboard lead to
 * SetCheck and OnCheckBox; the latter spreads state-image ticks to the children and notifies the
 * parent window. Changes raise m_bCheckChanged, and with tri-state images the next paint has
 * ScanChild recompute the parents. Item data is keyed by handle and is dropped when the control
 * reports a deletion.
 */
#include "pelmarlib/lists/CxTreeCtrl.h"

#include <algorithm>
#include <vector>

#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/controls/ColorFunctions.h"
#include "pelmarlib/controls/CxMemDC.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/PopupMenus.h"
#include "pelmarlib/core/WindowFunctions.h"
#include "pelmarlib/html/ReportClone.h"
#include "pelmarlib/app/CXMenu.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/CMenu.h"
#include "platform/kits/ximage/CxImageA.h"
#include "platform/win/gdi/ControlDrawing.h"

IMPLEMENT_DYNAMIC(CxTreeCtrl, CTreeCtrl)

namespace {
constexpr UINT idTree = 19209;
constexpr UINT idTreeAlso = 19210;
constexpr UINT kCmdSelect = 5619;
constexpr UINT kCmdChange = 5615;
constexpr DWORD kTreeCoWndFlags = 0x10000001;
// Pixels of this colour become transparent in the image list, so the boxes must not contain it.
constexpr COLORREF kStateMask = RGB(255, 255, 0);
constexpr int kStateSide = 15;

// A report's second window takes the check states of its trees item by item, in whole-tree order,
// without marking the new form modified.
void CopyTreeChecks(CWnd* pSource, CWnd* pTarget) {
    auto* source = dynamic_cast<CxTreeCtrl*>(pSource);
    auto* target = dynamic_cast<CxTreeCtrl*>(pTarget);
    if (source == nullptr || target == nullptr)
        return;
    target->DisableModify();
    // Items are paired by position alone, so both trees need the same structure; the walk stops at
    // the end of the shorter one.
    HTREEITEM from = source->FlatGetNextItem(nullptr);
    HTREEITEM to = target->FlatGetNextItem(nullptr);
    for (; from != nullptr && to != nullptr;
         from = source->FlatGetNextItem(from), to = target->FlatGetNextItem(to))
        target->SetCheck(to, source->GetCheck(from));
    target->EnableModify();
}
// The comma expression registers the copier during static initialisation; the variable exists to
// carry that call.
const bool g_bTreeCopierInstalled = (SetReportTreeCheckCopier(&CopyTreeChecks), true);

// Band weights of the dialog colour, level 1 to 7.
constexpr double kBandWeights[] = {1.0, 0.8, 0.6, 0.4, 0.2, 0.5, 0.3};

// Blank, unchecked, checked and partial boxes on the mask colour, as one strip of 15-pixel images.
HBITMAP MakeStateStrip() {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made for the screen DC, because a fresh memory DC holds a monochrome bitmap and would yield
    // a strip without colour.
    HBITMAP bmp = CreateCompatibleBitmap(screen, kStateSide * 4, kStateSide);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(bmp));
    RECT all{0, 0, kStateSide * 4, kStateSide};
    HBRUSH mask = CreateSolidBrush(kStateMask);
    FillRect(dc, &all, mask);
    DeleteObject(reinterpret_cast<HGDIOBJ>(mask));
    // Cell 0 stays plain mask colour, as state image 0 means no box. For i = 2 the box runs from x
    // 31 up to 44, 13 pixels wide inside the cell that starts at 30.
    for (int i = 1; i < 4; ++i) {
        RECT box{i * kStateSide + 1, 1, i * kStateSide + 14, 14};
        DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (i == 2 ? DFCS_CHECKED : 0));
        if (i == 3) {
            RECT inner{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3};
            // The brush belongs to the system and is not deleted, unlike the mask brush above.
            FillRect(dc, &inner, GetSysColorBrush(COLOR_GRAYTEXT));
        }
    }
    // The bitmap has to leave the DC before the DC is deleted and before an image list can read
    // it. The caller owns the returned bitmap.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bmp;
}
} // namespace

CxTreeCtrl::CxTreeCtrl() = default;

CxTreeCtrl::~CxTreeCtrl() {
    m_itemData.clear();
}

// The result is an untyped pointer, and base parts can lie at different addresses in the object.
// Each id therefore has its own cast, and the caller must cast back to exactly that type.
void* CxTreeCtrl::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idTree || nID == idTreeAlso)
        return this;
    if (nID == idCoWnd)
        return static_cast<CCoWnd*>(this);
    if (nID == idBaseClass)
        return static_cast<CBaseClass*>(this);
    (void)pszName;
    return nullptr;
}

int CxTreeCtrl::CreateInplaceWindow(CCoWnd*, CWnd*) {
    return 0;
}

void CxTreeCtrl::PreSubclassWindow() {
    CTreeCtrl::PreSubclassWindow();
    InitCoWnd(this, kTreeCoWndFlags);
    // The labels are drawn in the parent's font when the tree has none: measure them in it too.
    if (SendMessage(WM_GETFONT) == 0 && GetParent() != nullptr) {
        if (LRESULT font = GetParent()->SendMessage(WM_GETFONT))
            SendMessage(WM_SETFONT, static_cast<WPARAM>(font), 0);
    }
    // The system borders go because the control draws its own: WM_NCCALCSIZE reserves one pixel on
    // each side and OnNcPaintFrame fills it. SWP_FRAMECHANGED makes the new styles take effect at
    // once.
    ModifyStyle(WS_BORDER, 0, SWP_FRAMECHANGED);
    ModifyStyleEx(WS_EX_CLIENTEDGE, 0, SWP_FRAMECHANGED);
}

// ---- items and their data

void CxTreeCtrl::OnReloadData() {
    // Here a reload just empties the tree and resets the flags gathered by PostReloadData.
    m_dwReloadFlags = 0;
    SetRedraw(FALSE);
    DeleteAllItems();
    SetRedraw(TRUE);
}

void CxTreeCtrl::DeleteAllItems() {
    // The maps are cleared first, so the deletion notices the control then sends find nothing left
    // to erase. This part also works without a window.
    m_itemData.clear();
    m_radioGroups.clear();
    if (m_hWnd != nullptr && GetCount() > 0)
        CTreeCtrl::DeleteAllItems();
}

// Walks the whole tree in display order, collapsed branches included; null starts it. Given A with
// children B and C, followed by D, the order is A, B, C, D: C has no next sibling, so the loop
// climbs to A and finds D.
HTREEITEM CxTreeCtrl::FlatGetNextItem(HTREEITEM hItem) {
    if (hItem == nullptr)
        return GetRootItem();
    if (HTREEITEM child = GetChildItem(hItem))
        return child;
    for (HTREEITEM h = hItem; h != nullptr; h = GetParentItem(h)) {
        if (HTREEITEM next = GetNextSiblingItem(h))
            return next;
    }
    return nullptr;
}

void CxTreeCtrl::OnDeleteTreeItemData(HTREEITEM hItem) {
    // Reached from TVN_DELETEITEMW. A later item could get the same handle value and would
    // otherwise inherit the old data.
    m_itemData.erase(hItem);
    // A group must never lead to a deleted item.
    for (auto it = m_radioGroups.begin(); it != m_radioGroups.end();)
        it = it->second == hItem ? m_radioGroups.erase(it) : std::next(it);
}

CxTreeCtrl::CTreeCtrlData* CxTreeCtrl::OnCreateTreeItemData() {
    return new CTreeCtrlData;
}

// Returns null for a null handle even with bCreate set, and for an item without data when it is
// not set. The map owns the object, so the pointer is good until the item is deleted.
CxTreeCtrl::CTreeCtrlData* CxTreeCtrl::GetTreeItemData(HTREEITEM hItem, int bCreate) {
    if (hItem == nullptr)
        return nullptr;
    auto it = m_itemData.find(hItem);
    if (it != m_itemData.end())
        return it->second.get();
    if (!bCreate)
        return nullptr;
    CTreeCtrlData* data = OnCreateTreeItemData();
    m_itemData[hItem].reset(data);
    return data;
}

int CxTreeCtrl::SetItemPointerData(HTREEITEM hItem, CxPointer* pData) {
    // Creates the data on demand; hItem must not be null, as the result is used directly.
    GetTreeItemData(hItem, 1)->m_pData = pData;
    return 1;
}

CxPointer* CxTreeCtrl::GetItemPointerData(HTREEITEM hItem) {
    CTreeCtrlData* data = GetTreeItemData(hItem, 0);
    return data != nullptr ? data->m_pData.m_pObj : nullptr;
}

HTREEITEM CxTreeCtrl::InsertItemEx(LPCWSTR pszText, int nKind, HTREEITEM hParent, HTREEITEM hAfter,
                                   DWORD dwStyle) {
    HTREEITEM h = InsertItem(pszText, hParent, hAfter);
    if (h == nullptr)
        return nullptr;
    // nKind below 0 means a check box, above 0 the number of a radio group, and 0 no box. The low
    // three bits of dwStyle choose the background band in OnPaintTree.
    CTreeCtrlData* data = GetTreeItemData(h, 1);
    data->m_nKind = nKind;
    data->m_dwStyle = dwStyle;
    return h;
}

BOOL CxTreeCtrl::SelectItem(HTREEITEM hItem) {
    return CTreeCtrl::SelectItem(hItem);
}

int CxTreeCtrl::SelectItem(LPCWSTR pszText) {
    // Takes the first item in whole-tree order whose text matches exactly, case included; without
    // a match the selection stays as it was.
    for (HTREEITEM h = FlatGetNextItem(nullptr); h != nullptr; h = FlatGetNextItem(h)) {
        if (GetItemText(h) == pszText) {
            SelectItem(h);
            return 1;
        }
    }
    return 0;
}

void CxTreeCtrl::ExpandAll(UINT nCode) {
    for (HTREEITEM h = FlatGetNextItem(nullptr); h != nullptr; h = FlatGetNextItem(h))
        Expand(h, nCode);
}

void CxTreeCtrl::InvalidateItem(HTREEITEM hItem) {
    CRect r;
    // Fails for an item hidden in a collapsed branch, which has nothing to repaint.
    if (GetItemRect(hItem, &r, FALSE))
        InvalidateRect(&r, FALSE);
}

void CxTreeCtrl::PostReloadData(DWORD dwFlags, int nDelay) {
    if (m_bReloadLock != 0 || m_hWnd == nullptr)
        return;
    // Restarting the timer merges a burst of requests into one reload while the flags add up.
    // Calls with flags 1 and 4 and a delay of 100 lead to a single reload with flags 5, 100 ms
    // after the second. Requests made under the lock or without a window are dropped.
    KillTimer(kTreeReloadTimer);
    m_dwReloadFlags |= dwFlags;
    SetTimer(kTreeReloadTimer, static_cast<UINT>(nDelay), nullptr);
}

// ---- check boxes

void CxTreeCtrl::EnableCheckBoxes(int bOwn, int) {
    m_bOwnCheckBoxes = bOwn;
    // The style is taken off first so that setting it is a real change, even if the tree already
    // had it.
    ModifyStyle(TVS_CHECKBOXES, 0);
    ModifyStyle(0, TVS_CHECKBOXES);
}

// Replaces the control's state images with four of its own. Call it after EnableCheckBoxes, since
// setting the style makes the control install its own list.
void CxTreeCtrl::EnableTriState() {
    auto list = std::make_unique<CImageList>();
    list->Create(kStateSide, kStateSide, ILC_COLOR24 | ILC_MASK, 4, 15);
    HBITMAP strip = MakeStateStrip();
    // The strip is cut by image width, 60 pixels into four images, and its pixels are copied, so
    // the bitmap can be deleted right away.
    ImageList_AddMasked(list->GetSafeHandle(), strip, kStateMask);
    DeleteObject(reinterpret_cast<HGDIOBJ>(strip));
    SetImageList(list.get(), TVSIL_STATE);
    // The control does not own a state image list, so the member keeps it alive. Assigning it last
    // means an earlier list is freed only after the control has let go of it.
    m_pStateImages = std::move(list);
}

int CxTreeCtrl::GetCheckEx(HTREEITEM hItem) {
    // The state image index sits from bit 12 upwards and is one above the check value: 0x2000
    // gives index 2, so 1 for checked. 2 is partial, and -1 means the item has no box.
    return static_cast<int>(GetItemState(hItem, TVIS_STATEIMAGEMASK) >> 12) - 1;
}

int CxTreeCtrl::SetCheckEx(HTREEITEM hItem, int nState) {
    // Unlike SetCheck this can set partial (2), and it neither marks the tree modified nor tells
    // the parent. The flag makes the next paint recompute the parent items.
    if (GetCheckEx(hItem) != nState)
        m_bCheckChanged = 1;
    return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(static_cast<UINT>(nState + 1)), TVIS_STATEIMAGEMASK) ? 1
                                                                                                          : 0;
}

int CxTreeCtrl::GetCheck(HTREEITEM hItem) {
    // Own boxes report just 0 or 1, and an item without data counts as unticked; state images can
    // also give 2 or -1.
    if (m_bOwnCheckBoxes) {
        CTreeCtrlData* data = GetTreeItemData(hItem, 0);
        return data != nullptr && data->m_nCheck != 0 ? 1 : 0;
    }
    return GetCheckEx(hItem);
}

int CxTreeCtrl::SetCheck(HTREEITEM hItem, int nState) {
    // Marked before DisableModify, so this change counts while the one made below to another radio
    // item falls into the disabled stretch.
    SetModify(1);
    if (!m_bOwnCheckBoxes) {
        if (nState != GetCheck(hItem))
            m_bCheckChanged = 1;
        // Any nonzero state becomes checked here; partial comes from SetCheckEx or ScanChild.
        return CTreeCtrl::SetCheck(hItem, nState != 0 ? TRUE : FALSE);
    }
    DisableModify();
    CTreeCtrlData* data = GetTreeItemData(hItem, 1);
    data->m_nCheck = static_cast<unsigned int>(nState) & 3U;
    // Keeps one ticked item per radio group. If A holds group 3 and B of the same group is ticked,
    // A is found in m_radioGroups, cleared by the nested call and repainted, then B is recorded.
    // The nested call passes 0, skips this block and so ends the recursion.
    if (data->m_nKind > 0 && nState != 0) {
        auto it = m_radioGroups.find(data->m_nKind);
        // An unticked item stays recorded as holder of its group. Ticking it again ends here, with
        // m_nCheck already set above.
        if (it != m_radioGroups.end() && it->second == hItem) {
            EnableModify();
            return 1;
        }
        if (it != m_radioGroups.end() && GetTreeItemData(it->second, 0) != nullptr) {
            const HTREEITEM other = it->second;
            SetCheck(other, 0);
            InvalidateItem(other);
        }
        m_radioGroups[data->m_nKind] = hItem;
    }
    EnableModify();
    return static_cast<int>(data->m_nCheck);
}

// Does nothing here. The state comes by reference, so a change made to it would carry on to the
// children in OnCheckBox.
void CxTreeCtrl::OnCheckUncheckItem(HTREEITEM, int&) {}

// Follows up a box whose state has already changed by mouse or keyboard.
void CxTreeCtrl::OnCheckBox(HTREEITEM hItem, int nState) {
    m_bCheckChanged = 1;
    // Trees with own boxes stop here: no message to the parent window and no spreading to the
    // children.
    if (m_bOwnCheckBoxes)
        return;
    // With the four-image list a checked item can step on to partial when clicked; it is turned
    // into unchecked, so 1 leads to 2 and then to 0.
    if (nState == 2) {
        // A click never leaves an item partial.
        nState = 0;
        CTreeCtrl::SetCheck(hItem, FALSE);
    }
    DisableModify();
    OnCheckUncheckItem(hItem, nState);
    // Sent before the children are changed. Each child sends its own message through the recursion
    // below, so the receiver gets one per item of the branch.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_TREE_CHECKCHANGE, reinterpret_cast<WPARAM>(hItem), GetDlgCtrlID());
    for (HTREEITEM c = GetChildItem(hItem); c != nullptr; c = GetNextSiblingItem(c)) {
        OnCheckUncheckItem(c, nState);
        // SetCheck changes the child and the nested OnCheckBox handles its branch, so the whole
        // subtree takes the state of the clicked item.
        SetCheck(c, nState != 0 ? 1 : 0);
        OnCheckBox(c, nState);
    }
    EnableModify();
    SetModify(1);
}

void CxTreeCtrl::ScanChild(HTREEITEM hItem) {
    const bool root = hItem == nullptr || hItem == TVI_ROOT;
    bool someOn = false;
    bool someOff = false;
    for (HTREEITEM c = GetChildItem(root ? TVI_ROOT : hItem); c != nullptr; c = GetNextSiblingItem(c)) {
        // Children first, so that a child's state already sums up its own branch when it is read
        // here.
        ScanChild(c);
        const int state = GetCheckEx(c);
        // A partial child counts as both on and off, so its parent becomes partial too. States 1
        // and 0 give 2, 1 and 1 give 1; items without a box (-1) count for neither.
        someOn = someOn || state == 1 || state == 2;
        someOff = someOff || state == 0 || state == 2;
    }
    if (!root && (someOn || someOff)) {
        const int state = someOn && someOff ? 2 : (someOn ? 1 : 0);
        // Written straight to the item, so no message is sent, nothing is marked modified and
        // m_bCheckChanged is not raised again.
        SetItemState(hItem, INDEXTOSTATEIMAGEMASK(static_cast<UINT>(state + 1)), TVIS_STATEIMAGEMASK);
    }
    m_bCheckChanged = 0;
}

int CxTreeCtrl::HasChecked() {
    for (HTREEITEM h = FlatGetNextItem(nullptr); h != nullptr; h = FlatGetNextItem(h)) {
        if (GetCheck(h) != 0)
            return 1;
    }
    return 0;
}

// ---- messages

BOOL CxTreeCtrl::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_LBUTTONDOWN && pMsg->hwnd == m_hWnd) {
        UINT flags = 0;
        const CPoint pt(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
        HTREEITEM h = HitTest(pt, &flags);
        // Selects at the press, before the control handles it; a click beside the items passes
        // null and clears the selection.
        CTreeCtrl::SelectItem(h);
        if (h != nullptr && m_bOwnCheckBoxes && (flags & TVHT_ONITEMSTATEICON) != 0) {
            CTreeCtrlData* data = GetTreeItemData(h, 0);
            // Own check boxes toggle, while a radio item is only switched on: it goes off when
            // another of its group is ticked.
            if (data != nullptr && data->m_nKind < 0)
                SetCheck(h, GetCheck(h) != 0 ? 0 : 1);
            else if (data != nullptr && data->m_nKind > 0)
                SetCheck(h, 1);
        }
    }
    return CTreeCtrl::PreTranslateMessage(pMsg);
}

BOOL CxTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_NOTIFY) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        // The notice goes to the parent window and is reflected back here. Taking it keeps
        // m_itemData and m_radioGroups in step with the control.
        if (hdr->code == TVN_DELETEITEMW) {
            OnDeleteTreeItemData(reinterpret_cast<const NMTREEVIEWW*>(lParam)->itemOld.hItem);
            if (pResult != nullptr)
                *pResult = 0;
            return TRUE;
        }
        if (hdr->code == NM_RCLICK) {
            CPoint pt;
            // NM_RCLICK carries no position, so the cursor's is used.
            GetCursorPos(&pt);
            OnContextMenu(this, pt);
            // Taken here, so the control sends no second WM_CONTEXTMENU.
            if (pResult != nullptr)
                *pResult = 1;
            return TRUE;
        }
    }
    return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

LRESULT CxTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CONTEXTMENU:
        OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                      CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return 0;
    case WM_RBUTTONDOWN: {
        // A right press on its own does not move the tree view's selection, so it is done here and
        // the menu works on the clicked item.
        HTREEITEM h = HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        if (h != nullptr)
            CTreeCtrl::SelectItem(h);
        break;
    }
    case WM_LBUTTONDOWN: {
        UINT flags = 0;
        // The hit is tested before the control acts, since the click may scroll or change the
        // tree; the state is read afterwards, when the box has been toggled.
        HTREEITEM h = HitTest(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), &flags);
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        if (h != nullptr && (GetStyle() & TVS_CHECKBOXES) != 0 && (flags & TVHT_ONITEMSTATEICON) != 0)
            OnCheckBox(h, GetCheckEx(h));
        return r;
    }
    case WM_KEYDOWN: {
        // The control goes first: with state images it has toggled the box on the space key by the
        // time OnCheckBox reads the state. Own boxes are unknown to it and are switched below.
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        HTREEITEM h = GetSelectedItem();
        if (wParam == VK_SPACE && h != nullptr) {
            if (m_bOwnCheckBoxes) {
                CTreeCtrlData* data = GetTreeItemData(h, 1);
                SetCheck(h, data->m_nKind < 0 ? (GetCheck(h) != 0 ? 0 : 1) : 1);
            }
            OnCheckBox(h, GetCheckEx(h));
        }
        return r;
    }
    case WM_LBUTTONDBLCLK:
        // The message is not passed on, so a double click does not expand or collapse the item.
        OnDoubleClick();
        return 0;
    case WM_TREE_RELOAD:
        // Reloads at once, unlike PostReloadData, and adds its flags to those still waiting.
        m_dwReloadFlags |= static_cast<DWORD>(wParam);
        OnReloadData();
        return 0;
    case WM_TIMER:
        // The deferred reload PostReloadData asked for.
        if (wParam == kTreeReloadTimer) {
            KillTimer(kTreeReloadTimer);
            OnReloadData();
            return 0;
        }
        break;
    case WM_DESTROY: {
        const LRESULT r = CTreeCtrl::WindowProc(message, wParam, lParam);
        // The window handle is still valid during WM_DESTROY, so DeleteAllItems can ask the
        // control for its count while it frees the item data.
        DeleteAllItems();
        return r;
    }
    default:
        break;
    }
    return CTreeCtrl::WindowProc(message, wParam, lParam);
}

LRESULT CxTreeCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        // Reports the background as erased: OnPaintTree paints through a memory DC, and erasing
        // the screen first would flicker.
        return 1;
    case WM_PAINT:
        // Only a plain paint request is taken over. With a DC in wParam the control paints itself
        // into that DC, which OnPaintTree makes use of.
        if (wParam == 0) {
            OnPaintTree();
            return 0;
        }
        break;
    case WM_NCCALCSIZE: {
        // Both forms of this message start with the window rectangle, so one cast serves both.
        // Shrinking it by a pixel on each side makes room for the frame.
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r != nullptr)
            InflateRect(r, -1, -1);
        return CTreeCtrl::DefWindowProc(message, wParam, lParam);
    }
    case WM_NCPAINT: {
        const LRESULT res = CTreeCtrl::DefWindowProc(message, wParam, lParam);
        // Drawn after the default handling, which would otherwise paint over it.
        OnNcPaintFrame();
        return res;
    }
    case WM_INITMENUPOPUP:
        // This and the following menu messages arrive here because the tree is the owner window of
        // its popup menu.
        if (HMENU menu = reinterpret_cast<HMENU>(wParam))
            CXMenu::SetXPLookNFeel(this, menu, CXMenu::GetXPLookNFeel(this));
        break;
    case WM_MEASUREITEM:
        if (CXMenu::OnMeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
            return TRUE;
        break;
    case WM_DRAWITEM:
        if (CXMenu::OnDrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam), m_hWnd))
            return TRUE;
        break;
    case WM_MENUCHAR:
        if (CXMenu::IsOwnerDrawn(reinterpret_cast<HMENU>(lParam)))
            return CXMenu::OnMenuChar(reinterpret_cast<HMENU>(lParam), LOWORD(wParam), HIWORD(wParam));
        break;
    default:
        break;
    }
    return CTreeCtrl::DefWindowProc(message, wParam, lParam);
}

void CxTreeCtrl::OnDoubleClick() {
    CWnd* parent = GetParent();
    // The parent is asked first. A nonzero answer, or a kCmdSelect that cannot be processed here,
    // leads to kCmdChange; otherwise kCmdSelect runs.
    const LRESULT handled = parent != nullptr ? parent->SendMessage(WM_COMMAND, kCmdSelect, 0) : 0;
    if (handled != 0 || CanProcessCommand(kCmdSelect) == nullptr)
        ProcessCommand(kCmdChange);
    else
        ProcessCommand(kCmdSelect);
}

void CxTreeCtrl::OnContextMenu(CWnd* pWnd, CPoint point) {
    // The point is in screen coordinates. (0, 0) stands for the cursor position; (-1, -1) is what
    // the keyboard sends, and converting it puts the menu at the client area's top left corner.
    if (point.x == 0 && point.y == 0)
        GetCursorPos(&point);
    else if (point.x == -1 && point.y == -1)
        ClientToScreen(&point);
    CMenu menu;
    menu.CreatePopupMenu();
    int count = 0;
    OnCreateContextMenuBefore(&menu, count, pWnd);
    OnCreateContextMenuAfter(&menu, count, pWnd);
    const UINT cmd = XTrackPopupMenu(&menu, this, point, m_bPopupFlag);
    // 0 means the menu was closed without a choice. A command not taken here goes to the parent
    // with a zero high word, as a menu command would.
    if (cmd != 0 && !OnProcessContextMenuCommand(cmd, pWnd)) {
        if (CWnd* parent = GetParent())
            parent->SendMessage(WM_COMMAND, LOWORD(cmd),
                                reinterpret_cast<LPARAM>(pWnd != nullptr ? pWnd->m_hWnd : nullptr));
    }
}

CxImageA* CxTreeCtrl::Picture(int nID) {
    // Each picture is loaded once and kept. A failed load is kept as null too, so painting does
    // not retry it for each row; callers have to check for null.
    auto it = m_pictures.find(nID);
    if (it == m_pictures.end())
        it = m_pictures
                 .emplace(nID, std::unique_ptr<CxImageA>(CreateImageFromResource(static_cast<UINT>(nID),
                                                                                 static_cast<imageTypes>(1))))
                 .first;
    return it->second.get();
}

void CxTreeCtrl::OnNcPaintFrame() {
    HDC dc = ::GetWindowDC(m_hWnd);
    CRect r;
    GetWindowRect(&r);
    // A window DC starts at the window's own corner, so the screen rectangle is moved to the
    // origin: (200, 100, 400, 300) becomes (0, 0, 200, 200).
    r.OffsetRect(-r.left, -r.top);
    HBRUSH brush = CreateSolidBrush(GetColor(clrFrame));
    FrameRect(dc, &r, brush);
    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
    ::ReleaseDC(m_hWnd, dc);
}

void CxTreeCtrl::OnPaintTree() {
    // Parent states are recomputed just before painting, and only with tri-state images. The guard
    // keeps a paint triggered by ScanChild's own changes from starting a second scan.
    if (m_bCheckChanged && m_pStateImages && m_bScanGuard) {
        m_bScanGuard = 0;
        ScanChild(TVI_ROOT);
        m_bScanGuard = 1;
    }
    PAINTSTRUCT ps{};
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    CRect client;
    GetClientRect(&client);
    {
        // The inner scope ends the memory DC before EndPaint releases the screen DC it is based
        // on.
        CxMemDC mem(CDC::FromHandle(screen), &client, RGB(255, 255, 255));
        // The control paints itself into the memory DC first, with lines, buttons and state
        // images; the loop then covers the labels and draws them anew.
        CTreeCtrl::DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(static_cast<HDC>(mem)), 0);
        CDC* pDC = &mem;
        HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
        if (font == nullptr && GetParent() != nullptr)
            font = reinterpret_cast<HFONT>(GetParent()->SendMessage(WM_GETFONT));
        HGDIOBJ oldFont = font != nullptr ? SelectObject(mem, reinterpret_cast<HGDIOBJ>(font)) : nullptr;
        SetBkMode(mem, TRANSPARENT);
        SetTextColor(mem, GetColor(clrControlText));
        CDrawer* drawer = GetDrawer();
        const int height = GetItemHeight();
        const COLORREF field = GetColor(clrControlWindow);
        for (HTREEITEM h = GetFirstVisibleItem(); h != nullptr; h = GetNextVisibleItem(h)) {
            CRect line;
            CRect label;
            if (!GetItemRect(h, &line, FALSE) || !GetItemRect(h, &label, TRUE))
                continue;
            // Visible here means not hidden by a collapsed parent, so the walk would go on below
            // the window; the first row past the bottom ends it.
            if (line.top >= client.bottom)
                break;
            CTreeCtrlData* data = GetTreeItemData(h, 0);
            // Three bits give 0 to 7, and 0 means no band, so band - 1 stays inside the seven
            // weights. A style of 10 gives band 2 and weight 0.8.
            const int band = data != nullptr ? static_cast<int>(data->m_dwStyle & 7) : 0;
            if (m_bOwnCheckBoxes && (GetStyle() & TVS_CHECKBOXES) != 0) {
                if (band > 0) {
                    HBRUSH brush =
                        CreateSolidBrush(ColorMix(field, GetColor(clrDialog), kBandWeights[band - 1]));
                    FillRect(mem, &line, brush);
                    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
                    // The band has covered the control's own expand button, so a sign is drawn
                    // over it. At a row height of 20 the side is 13, and the sign starts 10 pixels
                    // from the left and 4 from the top.
                    const int side = height - 7;
                    CRect sign(line.left + side / 2 + 4, line.top + 4, line.left + side / 2 + 4 + side,
                               line.top + 4 + side);
                    const UINT state = GetItemState(h, TVIS_EXPANDED | TVIS_EXPANDPARTIAL);
                    if (drawer != nullptr)
                        drawer->DrawSign(pDC, sign, state == 0 ? 1 : 0);
                } else {
                    // Starts one row height left of the label to cover the state image the control
                    // drew, as the own box takes that place.
                    CRect fill(label.left - height, line.top, line.right, line.bottom);
                    HBRUSH brush = CreateSolidBrush(field);
                    FillRect(mem, &fill, brush);
                    DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
                }
                if (data != nullptr && data->m_nKind != 0) {
                    CRect box(label.left - height, line.top, label.left, line.bottom);
                    box.DeflateRect(1, 1);
                    DrawFrameControl(mem, &box, DFC_BUTTON,
                                     (data->m_nKind > 0 ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) |
                                         (data->m_nCheck != 0 ? DFCS_CHECKED : 0));
                } else {
                    // Without a box its space would stay empty, so the label moves left into it.
                    label.OffsetRect(-height, 0);
                }
            } else {
                // Clears from the label onwards only, leaving the state image to its left as the
                // control drew it.
                CRect fill(label.left, line.top, line.right, line.bottom);
                HBRUSH brush = CreateSolidBrush(field);
                FillRect(mem, &fill, brush);
                DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
            }
            int image = 0;
            int selImage = 0;
            GetItemImage(h, image, selImage);
            const UINT st = GetItemState(h, TVIS_SELECTED | TVIS_DROPHILITED | TVIS_BOLD);
            // Bold is in the mask, so the comparison fails for a bold item, and also for one that
            // is both selected and a drop target: neither gets the cursor bar.
            const bool cursor = st == TVIS_SELECTED || st == TVIS_DROPHILITED;
            if (cursor) {
                CRect c = label;
                // The label is shifted by the 16 pixels of the picture below, so the cursor bar is
                // widened by the same amount.
                if (selImage != 0)
                    c.right += 16;
                if (drawer != nullptr)
                    drawer->DrawCursor(pDC, c, 1, 0);
                image = selImage;
            }
            // The item's image number is used as a resource id for Picture, not as an image list
            // index, and 0 means none. The label moves over even if the picture could not be
            // loaded, which keeps the texts aligned.
            if (image != 0) {
                if (CxImageA* pic = Picture(image))
                    pic->Draw(mem, RECT{label.left, label.top, label.left + 16, label.top + 16});
                label.OffsetRect(16, 0);
            }
            label.OffsetRect(3, 1);
            // The control measured the label in its own font: the text may take the rest of the line.
            label.right = std::max(label.right, line.right);
            const CString text = GetItemText(h);
            DrawTextW(mem, text.GetString(), text.GetLength(), &label,
                      DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
        // The font belongs to the tree or its parent, so it is taken out of the DC and not
        // deleted.
        if (oldFont != nullptr)
            SelectObject(mem, oldFont);
    }
    ::EndPaint(m_hWnd, &ps);
}
