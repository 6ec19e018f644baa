/*
 * Implements a button that enables or disables other windows according to its check state, and a
 * holder for one icon with drawing effects. The dependents sit in a map from window handle to
 * inverse flag; clicks, focus, BM_SETCHECK and WM_ENABLE lead to UpdateDependetWindows. Since a
 * change of a window's enabled state sends it WM_ENABLE, a dependent that is itself a CxButton
 * passes the change on to its own dependents. CxIcon stands apart and draws either plainly or
 * through the application's draw manager.
 */
#include "pelmarlib/controls/CxButton.h"

#include "pelmarlib/app/PelmarApp.h"
#include "platform/afx/AfxGdi.h"
#include "platform/kits/drawmanager/CPPDrawManager.h"
#include "platform/win/gdi/Bitmap.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Icon.h"
#include "platform/win/res/Icons.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CxButton, CButton)

BEGIN_MESSAGE_MAP(CxButton, CButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, &CxButton::OnClicked)
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

namespace {

// The button type is one value in the low four bits, not a set of flags, so it is masked out
// before it is compared.
constexpr UINT kButtonTypeMask = 0x0F;

// Push buttons, default push buttons, group boxes and owner-drawn buttons hold no value.
bool HoldsNoValue(UINT type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_GROUPBOX || type == BS_OWNERDRAW;
}

} // namespace

CxButton::CxButton() {
    InitCoWnd(this, kCoWndButtonFlags);
}

CxButton::~CxButton() {
    // The windows keep whatever state they have.
    m_dependents.RemoveAll();
}

// A disabled button disables its dependents, the inverse ones too. While it is enabled, a normal
// dependent is on when the button is checked and an inverse one when it is not.
BOOL CxButton::DependentEnabled(BOOL bButtonEnabled, int nCheck, char inverse) {
    const bool checked = nCheck != 0; // indeterminate counts as checked
    return bButtonEnabled && (inverse != 0 ? !checked : checked) ? TRUE : FALSE;
}

void CxButton::UpdateDependetWindows() {
    if (m_dependents.IsEmpty())
        return;
    // Without a window the button counts as disabled, and so its dependents are disabled.
    const BOOL bEnabled = m_hWnd != nullptr && IsWindowEnabled();
    const int nCheck = m_hWnd != nullptr ? GetCheck() : 0;
    // Taken first: enabling a dependent may run code that changes the map.
    std::vector<std::pair<HWND, char>> entries;
    for (POSITION pos = m_dependents.GetStartPosition(); pos != nullptr;) {
        HWND h = nullptr;
        char inverse = 0;
        m_dependents.GetNextAssoc(pos, h, inverse);
        entries.emplace_back(h, inverse);
    }
    for (const auto& [h, inverse] : entries) {
        // Tested at the moment of use: handles of destroyed windows can still be in the map, and
        // an earlier step of this loop may have destroyed one.
        if (::IsWindow(h))
            EnableDependedWindow(CWnd::FromHandle(h), DependentEnabled(bEnabled, nCheck, inverse));
    }
}

void CxButton::ExportDependetWindows(DependentWindowsMap& map, int bAppend, int bRecursive) {
    if (!bAppend)
        map.RemoveAll();
    std::vector<const CxButton*> visited;
    ExportInto(map, bRecursive != 0, visited);
}

// A window reached through several buttons keeps the flag written last, as SetAt replaces an
// earlier entry. The visited list is shared by the whole recursion, so each button exports once.
void CxButton::ExportInto(DependentWindowsMap& map, bool bRecursive,
                          std::vector<const CxButton*>& visited) const {
    visited.push_back(this);
    std::vector<HWND> handles;
    for (POSITION pos = m_dependents.GetStartPosition(); pos != nullptr;) {
        HWND h = nullptr;
        char inverse = 0;
        m_dependents.GetNextAssoc(pos, h, inverse);
        map.SetAt(h, inverse);
        handles.push_back(h);
    }
    if (!bRecursive)
        return;
    for (HWND h : handles) {
        // Finds just windows with a lasting C++ object. FromHandle could make a temporary CWnd,
        // which would not be recognised as a CxButton.
        CWnd* wnd = CWnd::FromHandlePermanent(h);
        if (wnd == nullptr || !wnd->IsKindOf(RUNTIME_CLASS(CxButton)))
            continue;
        const auto* button = static_cast<const CxButton*>(wnd);
        // Buttons depending on each other would export forever.
        if (std::find(visited.begin(), visited.end(), button) == visited.end())
            button->ExportInto(map, true, visited);
    }
}

void CxButton::EnableDependedWindow(CWnd* pWnd, BOOL bEnable) {
    if (pWnd == nullptr)
        return;
    pWnd->EnableWindow(bEnable);
}

// The entry is stored even if the handle is no live window, and adding a window again replaces its
// flag. A live window is switched at once and need not wait for the next click.
void CxButton::AddDependetWindow(HWND hWnd, int bInverse) {
    char inverse = bInverse != 0 ? 1 : 0;
    m_dependents.SetAt(hWnd, inverse);
    if (!::IsWindow(hWnd))
        return;
    const BOOL bEnabled = m_hWnd != nullptr && IsWindowEnabled();
    const int nCheck = m_hWnd != nullptr ? GetCheck() : 0;
    EnableDependedWindow(CWnd::FromHandle(hWnd), DependentEnabled(bEnabled, nCheck, inverse));
}

// The window keeps the enabled state it has at this moment.
void CxButton::RemoveDependetWindow(HWND hWnd) {
    m_dependents.RemoveKey(hWnd);
}

// Buttons inside need their own dependents before this call. If check box A gathers a group
// holding check box B and a field that depends on B, A takes B but not the field; disabling B then
// reaches the field through B's WM_ENABLE. Taking both would let A enable the field while B is
// unchecked.
void CxButton::AddInsideWindows(HWND hContainer, int bInverse) {
    InsideWindowsMap inside;
    GetInsideWindows(hContainer, inside, 1, 1, 0);
    // The dependents of another library button inside stay that button's.
    std::vector<HWND> found;
    InsideWindowsMap others;
    for (POSITION pos = inside.GetStartPosition(); pos != nullptr;) {
        HWND h = nullptr;
        char v = 0;
        inside.GetNextAssoc(pos, h, v);
        found.push_back(h);
        CWnd* wnd = CWnd::FromHandlePermanent(h);
        if (wnd != nullptr && wnd != this && wnd->IsKindOf(RUNTIME_CLASS(CxButton)))
            static_cast<CxButton*>(wnd)->ExportDependetWindows(others, 1, 1);
    }
    const char inverse = bInverse != 0 ? 1 : 0;
    for (HWND h : found) {
        char v = 0;
        // A button depending on itself could switch itself off and then receive no click to switch
        // back on.
        if (h == m_hWnd || h == hContainer || others.Lookup(h, v))
            continue;
        char flag = inverse;
        m_dependents.SetAt(h, flag);
    }
    UpdateDependetWindows();
}

// Cuts the button's area out of the parent's background erasing, which avoids flicker where the
// button paints itself. The effect lies in the clip region of pDC; the result is 0 on every path.
int CxButton::OnParentEraseBG(CDC* pDC, CWnd* pWnd) {
    if (pDC == nullptr || pWnd == nullptr || m_hWnd == nullptr || !::IsWindow(m_hWnd))
        return 0;
    CRect rect;
    GetWindowRect(&rect);
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return 0;
    const UINT type = GetButtonStyle() & kButtonTypeMask;
    // A group box paints its frame and caption but not its inside, so the parent has to fill that
    // area.
    if (type == BS_GROUPBOX)
        return 0;
    if (IS_FIX_MEKT41(0x1) && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                               type == BS_AUTORADIOBUTTON))
        return 0;
    pWnd->ScreenToClient(&rect);
    pDC->ExcludeClipRect(&rect);
    return 0;
}

// The bases can lie at different addresses within the object, and void* loses the type. The caller
// therefore has to cast back to exactly the class used here for that id.
void* CxButton::GetBaseClass(UINT nID, LPCWSTR pszName) {
    (void)pszName;
    switch (nID) {
    case idCxButton:
    case idCxButtonWnd:
    case idOwnWindow:
        return static_cast<CWnd*>(this);
    case idCoWnd:
        return static_cast<CCoWnd*>(this);
    case idBaseClass:
        return static_cast<CBaseClass*>(this);
    default:
        return nullptr;
    }
}

int CxButton::RestoreState() {
    const int n = LoadBaseState(0);
    // Sent as a message, so it passes through WindowProc and the dependents follow the restored
    // state.
    if (m_hWnd != nullptr)
        SendMessage(BM_SETCHECK, n != 0 ? BST_CHECKED : BST_UNCHECKED);
    return 1;
}

int CxButton::StoreState() {
    const int nCheck = m_hWnd != nullptr ? GetCheck() : 0;
    // The indeterminate state is stored as 1 too, so RestoreState brings it back as checked.
    SaveBaseState(nCheck != 0 ? 1 : 0);
    return 1;
}

LRESULT CxButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base class goes first, so GetCheck and IsWindowEnabled already give the new state. The
    // handle is tested afterwards because handling a message can destroy the window.
    const LRESULT result = CButton::WindowProc(message, wParam, lParam);
    if ((message == BM_SETCHECK || message == WM_ENABLE) && m_hWnd != nullptr)
        UpdateDependetWindows();
    return result;
}

void CxButton::PreSubclassWindow() {
    CButton::PreSubclassWindow();
    // Keeps the button from painting over siblings that overlap it.
    ModifyStyle(0, WS_CLIPSIBLINGS);
}

BOOL CxButton::OnClicked() {
    if (!HoldsNoValue(GetButtonStyle() & kButtonTypeMask))
        SetModify(1, nullptr);
    // Done before returning, so the parent's own click handler finds the dependents already
    // switched.
    UpdateDependetWindows();
    return FALSE; // the parent gets the click too
}

BOOL CxButton::OnEraseBkgnd(CDC* pDC) {
    (void)pDC;
    // Claims the background as erased without painting it, so the area is not filled first and
    // then drawn over.
    return TRUE;
}

void CxButton::OnSetFocus(CWnd* pOldWnd) {
    // A focus change alone never marks the form modified (a radio button checks itself on focus).
    DisableModify();
    CButton::OnSetFocus(pOldWnd);
    EnableModify();
    // The base call may have changed the check, as with a radio button, so the dependents are
    // brought in line.
    UpdateDependetWindows();
    // The last parameter tells the parent a gain of focus (1) from a loss (0), which OnKillFocus
    // sends.
    if (HWND hParent = ::GetParent(m_hWnd))
        ::SendMessage(hParent, WM_CHILDFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 1);
}

void CxButton::OnKillFocus(CWnd* pNewWnd) {
    CButton::OnKillFocus(pNewWnd);
    if (HWND hParent = ::GetParent(m_hWnd))
        ::SendMessage(hParent, WM_CHILDFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

// ---- CxIcon

CxIcon::CxIcon() {
    // The pointer is borrowed and the destructor leaves it alone. DrawIcon falls back to plain
    // drawing when it is null.
    if (CPelmarApp* app = g_pThisAPP)
        m_pDrawManager = app->GetAppPointer(u"CPPDrawManager");
}

CxIcon::~CxIcon() {
    if (m_hIcon != nullptr)
        DestroyIcon();
}

void CxIcon::DestroyIcon() {
    if (m_hIcon != nullptr)
        ::DestroyIcon(m_hIcon);
    m_hIcon = nullptr;
}

BOOL CxIcon::LoadFromResource(UINT nID, int cx, int cy) {
    // The old icon goes first, so a failed load leaves the object without one.
    DestroyIcon();
    LPCTSTR name = MAKEINTRESOURCE(nID);
    HINSTANCE hInst = AfxFindResourceHandle(name, RT_GROUP_ICON);
    // Loaded without LR_SHARED, so the handle belongs to this object and has to be destroyed. A cx
    // or cy of 0 takes the resource's own size.
    m_hIcon = static_cast<HICON>(::LoadImage(hInst, name, IMAGE_ICON, cx, cy, 0));
    return m_hIcon != nullptr ? TRUE : FALSE;
}

void CxIcon::GetSize(CSize& size) const {
    size = CSize(0, 0);
    ICONINFO info{};
    if (m_hIcon == nullptr || !::GetIconInfo(m_hIcon, &info))
        return;
    // The colour bitmap gives the size directly. A black-and-white icon has just a mask, 32 by 64
    // for an icon of 32 by 32, hence the halving. If neither can be read, the size stays 0 by 0.
    BITMAP bm{};
    if (info.hbmColor != nullptr && ::GetObject(info.hbmColor, sizeof(bm), &bm) != 0) {
        size = CSize(bm.bmWidth, bm.bmHeight);
    } else if (info.hbmMask != nullptr && ::GetObject(info.hbmMask, sizeof(bm), &bm) != 0) {
        // A mask without colour holds the AND and the XOR halves one above the other.
        size = CSize(bm.bmWidth, bm.bmHeight / 2);
    }
    // GetIconInfo creates both bitmaps for the caller, so each call would leak them without these
    // deletions.
    if (info.hbmColor != nullptr)
        ::DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr)
        ::DeleteObject(info.hbmMask);
}

// Type 1 is raised, 2 is shifted down and right, 3 is greyed, and others are plain; the icon is
// scaled to the rectangle. Types 1 and 3 need the draw manager: without it 1 is still shifted but
// has no shadow, and 3 looks like the plain icon.
void CxIcon::DrawIcon(CDC* pDC, CRect rect, int nType) {
    if (m_hIcon == nullptr || pDC == nullptr || pDC->m_hDC == nullptr)
        return;
    switch (nType) {
    case 1:
        rect.OffsetRect(-1, -1);
        break;
    case 2:
        rect.OffsetRect(1, 1);
        break;
    default:
        break;
    }
    const auto* pKit = static_cast<const CPPDrawManager*>(m_pDrawManager);
    if (pKit == nullptr || (nType != 1 && nType != 3)) {
        ::DrawIconEx(pDC->m_hDC, rect.left, rect.top, m_hIcon, rect.Width(), rect.Height(), 0, nullptr,
                     DI_NORMAL);
        return;
    }
    if (nType == 1) {
        // Raised: a soft grey shadow two pixels down and right.
        pKit->DrawIcon(pDC->m_hDC, rect.left, rect.top, rect.Width(), rect.Height(), m_hIcon,
                       CPPDrawManager::IMAGE_EFFECT_GRADIENT_SHADOW, TRUE, 2, 2, 3, 3, RGB(128, 128, 128));
    } else {
        pKit->DrawIcon(pDC->m_hDC, rect.left, rect.top, rect.Width(), rect.Height(), m_hIcon,
                       CPPDrawManager::IMAGE_EFFECT_GRAYEN);
    }
}
