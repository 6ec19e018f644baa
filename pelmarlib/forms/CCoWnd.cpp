/*
 * Keeps a tree of co-windows beside the real windows and passes modified flags, commands,
 * accelerators, focus and enabling along it. InitCoWnd ties a co-window to its CWnd and its flags;
 * SetCoParent, called after it, enters the co-window in the parent's m_children with a copy of
 * those flags, which the masks of the enabling calls are tested against. Setting the modified flag
 * climbs to the parents, clearing it goes down to the children. Co-windows refer to each other by
 * plain pointers, so a set of the living ones is kept and asked before stored routes are followed.
 */
#include "pelmarlib/forms/CCoWnd.h"

#include <algorithm>
#include <unordered_set>

#include "pelmarlib/app/PelmarApp.h"
#include "pelmarlib/controls/CDrawer.h"
#include "pelmarlib/core/CStringArrayX.h"
#include "pelmarlib/forms/CCoWndEx.h"
#include "pelmarlib/forms/CxDialog.h"
#include "platform/base/res/Resource.h"
#include "platform/win/res/Accelerators.h"

namespace {

// What shows the co-windows' modified flags, told of each change (user-interface thread).
std::vector<CCoWnd*>& ModifiedListeners() {
    static std::vector<CCoWnd*> listeners;
    return listeners;
}

// Every co-window whose destructor has not run. Routing entries and registrations may name a
// co-window that died first; they are only followed while it lives.
std::unordered_set<const CCoWnd*>& LiveCoWnds() {
    // Never destroyed: static co-windows may die after it would have been.
    static auto* live = new std::unordered_set<const CCoWnd*>;
    return *live;
}

// Reads the list as if null ended it: {a, nullptr, b} excludes only a.
std::vector<CWnd*> ExclusionsUpToNull(std::initializer_list<CWnd*> exclusions) {
    std::vector<CWnd*> out;
    for (CWnd* w : exclusions) {
        if (w == nullptr)
            break;
        out.push_back(w);
    }
    return out;
}

bool IsExcluded(const std::vector<CWnd*>& exclusions, const CWnd* pWnd) {
    return std::find(exclusions.begin(), exclusions.end(), pWnd) != exclusions.end();
}

bool WindowExists(const CWnd* pWnd) {
    return pWnd != nullptr && pWnd->m_hWnd != nullptr && ::IsWindow(pWnd->m_hWnd);
}

// The state path of objects reaches windows and co-windows through this.
class CoWndStateTree : public IStateWindowTree {
public:
    // These pointers travel as void*, so callers must pass exactly a CCoWnd* here and a CWnd* to
    // the two methods below.
    CBaseClass* GetCoParent(void* pCoWnd) override { return static_cast<CCoWnd*>(pCoWnd)->GetCoParent(); }
    void* GetParentWindow(void* pWnd) override {
        auto* w = static_cast<CWnd*>(pWnd);
        if (!WindowExists(w))
            return nullptr;
        HWND hParent = ::GetParent(w->m_hWnd);
        return hParent != nullptr ? CWnd::FromHandle(hParent) : nullptr;
    }
    CBaseClass* GetWindowCoWnd(void* pWnd) override {
        return g_pThisAPP != nullptr ? g_pThisAPP->GetCoWnd(static_cast<CWnd*>(pWnd)) : nullptr;
    }
};

CoWndStateTree s_stateTree;

// Hooks the tree in during static initialization. It stands after s_stateTree because objects of
// one source file are constructed in the order of their definition.
struct StateTreeInstaller {
    StateTreeInstaller() { SetStateWindowTree(&s_stateTree); }
} s_stateTreeInstaller;

} // namespace

void CCoWnd::AddModifiedListener(CCoWnd* pListener) {
    std::vector<CCoWnd*>& listeners = ModifiedListeners();
    if (std::find(listeners.begin(), listeners.end(), pListener) == listeners.end())
        listeners.push_back(pListener);
}

void CCoWnd::RemoveModifiedListener(CCoWnd* pListener) {
    std::vector<CCoWnd*>& listeners = ModifiedListeners();
    listeners.erase(std::remove(listeners.begin(), listeners.end(), pListener), listeners.end());
}

// Co-windows without a drawer still get a usable color from the plain theme.
COLORREF CCoWnd::GetColor(DWORD nColorID) const {
    return m_pDrawer != nullptr ? m_pDrawer->GetColor(nColorID) : PlainThemeColor(nColorID);
}

void CCoWnd::DrawBackground(CDC* pDC, CRect& rect, CImage* pPicture) {
    // Without a picture the drawer would paint a gradient from black to black.
    if (m_pDrawer != nullptr && pPicture != nullptr)
        m_pDrawer->DrawBackgroundInt(pDC, rect, pPicture, 0, 0);
}

void CCoWnd::DrawBackground(CDC* pDC, CRect& rect, UINT nID) {
    if (m_pDrawer != nullptr)
        m_pDrawer->DrawBackground(pDC, rect, nID);
}

// Looks the address up without dereferencing it, so it may be asked about a co-window that is
// already gone.
bool CCoWnd::IsLiveCoWnd(const CCoWnd* pCoWnd) {
    return pCoWnd != nullptr && LiveCoWnds().count(pCoWnd) != 0;
}

// The drawer is looked up once, here; a co-window constructed before the application object exists
// does not get one from this constructor.
CCoWnd::CCoWnd() {
    LiveCoWnds().insert(this);
    if (g_pThisAPP != nullptr)
        m_pDrawer = static_cast<CDrawer*>(g_pThisAPP->GetAppPointer(u"CDrawer"));
}

// Cuts every link in both directions: window, parent, routes, registrations and children. The
// object stays in the live set until most of this is done, because UnregisterCommandProcessor
// ignores owners that are not live, and a co-window can be its own owner.
CCoWnd::~CCoWnd() {
    RemoveModifiedListener(this);
    m_commandProcessors.erase(kAnyCommand);
    if (g_pThisAPP != nullptr) {
        // Another co-window may have taken the window over since.
        if (m_pWnd != nullptr && g_pThisAPP->GetCoWnd(m_pWnd) == this)
            g_pThisAPP->CoWndUnregisterSelf(m_pWnd);
        g_pThisAPP->UnregisterDynMenuCoWnd(this);
    }
    if (IsLiveCoWnd(m_pCoParent))
        m_pCoParent->UnregisterChild(this);
    m_pCoParent = nullptr;
    const auto registrations = m_registrations;
    // Passing 0 leaves m_registrations alone during the loop; it is cleared as a whole right
    // after.
    for (const auto& [nID, pOwner] : registrations)
        UnregisterCommandProcessor(nID, pOwner, 0);
    m_registrations.clear();
    // Processors registered here forget this owner; children that outlive it lose their co-parent.
    for (const auto& [nID, pProcessor] : m_commandProcessors) {
        // The processor's entry is dropped only if it still names this owner, since the processor
        // may have registered the same id elsewhere meanwhile.
        if (pProcessor != this && IsLiveCoWnd(pProcessor)) {
            auto it = pProcessor->m_registrations.find(nID);
            if (it != pProcessor->m_registrations.end() && it->second == this)
                pProcessor->m_registrations.erase(it);
        }
    }
    m_commandProcessors.clear();
    for (POSITION pos = nullptr; m_children.ScanNext(pos);) {
        CCoWnd* child = m_children.Current(pos)->key;
        if (IsLiveCoWnd(child) && child->m_pCoParent == this)
            child->m_pCoParent = nullptr;
    }
    m_children.RemoveAll();
    LiveCoWnds().erase(this);
    m_accelerators.clear();
    m_attachedObjects.RemoveAll();
}

// ---- virtual operations

void CCoWnd::UnregisterChild(CCoWnd* pChild) {
    // Drops every route to the child, whichever id it has. That covers routes made by
    // RegisterCommandCtrl, which the child does not record in its m_registrations.
    for (auto it = m_commandProcessors.begin(); it != m_commandProcessors.end();) {
        if (it->second == pChild)
            it = m_commandProcessors.erase(it);
        else
            ++it;
    }
    m_children.RemoveElement(pChild);
}

int CCoWnd::IsCoWndStyle(DWORD) {
    return 0;
}

void CCoWnd::OnModify(int, int) {}

void CCoWnd::OnSomethingHappened(CCoWnd*) {
    m_bTouched = 1;
    OnUpdateControlsUI();
}

int CCoWnd::CreateInplaceWindow(CCoWnd*, CWnd*) {
    return 0;
}

void CCoWnd::OnCreateContextMenuBefore(CMenu*, int&, CWnd*) {}

void CCoWnd::OnCreateContextMenuAfter(CMenu*, int&, CWnd*) {}

// Climbs the co-parents until an override answers; 0 means that none did.
UINT CCoWnd::GetCommandIcon(UINT nID) {
    return m_pCoParent != nullptr ? m_pCoParent->GetCommandIcon(nID) : 0;
}

// Returns 1 once a processor was found and called, whatever the command then did.
int CCoWnd::OnProcessContextMenuCommand(UINT nID, CWnd*) {
    CCoWnd* processor = CanProcessCommand(nID);
    if (processor == nullptr)
        return 0;
    processor->ProcessCommand(nID);
    return 1;
}

// Follows the routes from owner to processor until a co-window names itself, and returns that one.
// A route to a dead co-window is erased on the way and the search goes on as if it had never been
// set.
CCoWnd* CCoWnd::CanProcessCommand(UINT nID) {
    auto it = m_commandProcessors.find(nID);
    if (it != m_commandProcessors.end() && !IsLiveCoWnd(it->second)) {
        m_commandProcessors.erase(it);
        it = m_commandProcessors.end();
    }
    // A route for the exact id is final: if its target finds no processor, the kAnyCommand route
    // is not tried.
    if (it != m_commandProcessors.end()) {
        // A co-window named as its own processor processes the command itself.
        return it->second == this ? this : it->second->CanProcessCommand(nID);
    }
    auto any = m_commandProcessors.find(kAnyCommand);
    if (any != m_commandProcessors.end() && any->second != this && IsLiveCoWnd(any->second)) {
        if (CCoWnd* processor = any->second->CanProcessCommand(nID))
            return processor;
    }
    return nullptr;
}

void CCoWnd::ProcessCommand(UINT) {}

DWORD CCoWnd::GetCoCommandState(UINT) {
    return 0;
}

// Offers the address to the children in turn; the first that returns 0 ends the walk, and 1 means
// that none did.
int CCoWnd::OnProcessURL(CStringArrayX& parts) {
    for (POSITION pos = nullptr; m_children.ScanNext(pos);) {
        if (m_children.Current(pos)->key->OnProcessURL(parts) == 0)
            return 0;
    }
    return 1;
}

int CCoWnd::OnProcessURL(LPCWSTR) {
    return 0;
}

// Activates from the outside in: the parent chain is called first, each step passing itself as
// pChild. Only the co-window where the call began has a null pChild, so only that one takes the
// focus.
void CCoWnd::CoActivateWindow(CCoWnd* pChild) {
    CCoWnd* activating = m_pCoParent;
    if (activating == nullptr && WindowExists(m_pWnd) && g_pThisAPP != nullptr) {
        // A co-window without a co-parent is linked through its real parent window instead.
        // FromHandlePermanent finds existing objects only and creates no temporary one.
        if (HWND hParent = ::GetParent(m_pWnd->m_hWnd))
            activating = g_pThisAPP->GetCoWnd(CWnd::FromHandlePermanent(hParent));
    }
    if (activating != nullptr && activating != this)
        activating->CoActivateWindow(this);
    if (pChild == nullptr && WindowExists(m_pWnd))
        m_pWnd->SetFocus();
}

CCoWnd* CCoWnd::GetCommandProcessor(UINT nID) const {
    auto it = m_commandProcessors.find(nID);
    return it != m_commandProcessors.end() && IsLiveCoWnd(it->second) ? it->second : nullptr;
}

int CCoWnd::TranslateOwnAccelerators(HWND hWnd, MSG* pMsg) {
    for (HACCEL hAccel : m_accelerators) {
        if (::TranslateAccelerator(hWnd, hAccel, pMsg))
            return 1;
    }
    return 0;
}

// A co-window's own tables come before those of its children, so the outer form wins when both
// define the same key.
int CCoWnd::CoTranslateAccelerator(HWND hWnd, MSG* pMsg) {
    if (TranslateOwnAccelerators(hWnd, pMsg))
        return 1;
    for (POSITION pos = nullptr; m_children.ScanNext(pos);) {
        if (m_children.Current(pos)->key->CoTranslateAccelerator(hWnd, pMsg))
            return 1;
    }
    return 0;
}

CString CCoWnd::GetCoTitle() {
    CString text;
    if (WindowExists(m_pWnd))
        m_pWnd->GetWindowText(text);
    return text;
}

int CCoWnd::OnParentEraseBG(CDC*, CWnd*) {
    return 1;
}

void CCoWnd::GetCoWndValue(CString& sValue) {
    sValue.Empty();
    if (WindowExists(m_pWnd))
        m_pWnd->GetWindowText(sValue);
}

void* CCoWnd::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idCoWnd)
        return static_cast<CCoWnd*>(this);
    return CBaseClass::GetBaseClass(nID, pszName);
}

// ---- binding and the tree

void CCoWnd::InitCoWnd(CWnd* pWnd, DWORD dwFlags) {
    m_dwCoWndFlags = dwFlags;
    m_pWnd = pWnd;
    if (g_pThisAPP != nullptr && pWnd != nullptr)
        g_pThisAPP->CoWndRegisterSelf(pWnd, this);
}

CWnd* CCoWnd::GetWnd() const {
    return AfxIsNullObject(this) ? nullptr : m_pWnd;
}

// Moves the co-window from its old parent to the new one; null just detaches it. A refused parent
// leaves the old link in place.
void CCoWnd::SetCoParent(CCoWnd* pParent) {
    // A co-window never becomes its own ancestor: the tree walks would not end.
    if (pParent != nullptr && IsCoChild(pParent))
        return;
    if (m_pCoParent != nullptr) {
        if (IsLiveCoWnd(m_pCoParent))
            m_pCoParent->m_children.RemoveElement(this);
        m_pCoParent = nullptr;
    }
    if (pParent == nullptr)
        return;
    m_pCoParent = pParent;
    // The flags are copied at this moment. A later InitCoWnd changes m_dwCoWndFlags but not this
    // entry.
    pParent->m_children.AddElement(this)->value = m_dwCoWndFlags;
}

// Counts the co-window as its own child, so SetCoParent refuses it as its own parent as well.
int CCoWnd::IsCoChild(CCoWnd* pWnd) const {
    for (const CCoWnd* p = pWnd; p != nullptr; p = p->m_pCoParent) {
        if (p == this)
            return 1;
    }
    return 0;
}

// ---- the modified flag

int CCoWnd::SetModify(int bModified, CCoWnd* pSource) {
    if (pSource == nullptr)
        pSource = this;
    OnSomethingHappened(pSource);
    // While changes are suspended the flag stays as it is, but this co-window and its direct
    // parent still hear that something happened.
    if (m_nModifyDisabled != 0) {
        if (m_pCoParent != nullptr)
            m_pCoParent->OnSomethingHappened(pSource);
        return 0;
    }
    // The parents are marked before this co-window's own flag changes, and pSource keeps naming
    // where the change began.
    if (m_pCoParent != nullptr && bModified)
        m_pCoParent->SetModify(bModified, pSource);
    if (!bModified) {
        // Clearing reaches the whole subtree, and the null source makes each child the source of
        // its own clearing.
        for (POSITION pos = nullptr; m_children.ScanNext(pos);)
            m_children.Current(pos)->key->SetModify(0, nullptr);
    }
    // OnModify is told 0 for a repeat and 1 for a real change. For flags of 0 and 1 the result is
    // the previous state: setting 1 over 1 returns 1, setting 1 over 0 returns 0.
    if (bModified == m_bModified) {
        OnModify(m_bModified, 0);
        return bModified;
    }
    m_bModified = bModified;
    // A copy: a listener may go while it is told.
    const std::vector<CCoWnd*> listeners = ModifiedListeners();
    for (CCoWnd* pListener : listeners) {
        if (IsLiveCoWnd(pListener))
            pListener->OnAnyModifiedChanged();
    }
    if (!IsControl())
        UpdateWindowTitle();
    OnModify(m_bModified, 1);
    return bModified == 0 ? 1 : 0;
}

// Suspensions nest: going from 2 to 1 returns 0, and only the step from 1 to 0 returns 1.
int CCoWnd::EnableModify() {
    if (m_nModifyDisabled <= 0)
        return 0; // not suspended: nothing to end
    return --m_nModifyDisabled == 0 ? 1 : 0;
}

// ---- command routing

bool CCoWnd::IsRegisteredOwner(CCoWnd* pOwner) const {
    if (!IsLiveCoWnd(pOwner))
        return false;
    if (g_pThisAPP != nullptr && g_pThisAPP->IsObjectExists(static_cast<CBaseClass*>(pOwner), nullptr))
        return true;
    CWnd* w = pOwner->GetWnd();
    return w != nullptr && w->IsKindOf(RUNTIME_CLASS(CxDialog));
}

// Records the link on both sides: the owner's m_commandProcessors leads to this processor, and
// m_registrations remembers the owner for the undoing. A processor has one owner per id, so an
// earlier registration is withdrawn first.
void CCoWnd::RegisterCommandProcessor(UINT nID, CCoWnd* pOwner) {
    if (!IsRegisteredOwner(pOwner))
        return;
    auto previous = m_registrations.find(nID);
    if (previous != m_registrations.end())
        UnregisterCommandProcessor(nID, previous->second, 1);
    m_registrations[nID] = pOwner;
    pOwner->m_commandProcessors[nID] = this;
}

void CCoWnd::UnregisterCommandProcessor(UINT nID, CCoWnd* pOwner, int bForget) {
    // Also an owner accepted as a dialog: its entry must not outlive this processor.
    if (!IsLiveCoWnd(pOwner))
        return;
    // The route is removed only while it still leads here. If A and then B register an id with the
    // same owner, A's later withdrawal leaves B's route standing.
    auto it = pOwner->m_commandProcessors.find(nID);
    if (it == pOwner->m_commandProcessors.end() || it->second != this)
        return;
    if (bForget)
        m_registrations.erase(nID);
    pOwner->m_commandProcessors.erase(it);
}

// Routes the id from the co-parent straight to this co-window, so the parent has to be set before
// the call; without one nothing happens.
void CCoWnd::RegisterCommandCtrl(UINT nID) {
    if (m_pCoParent != nullptr)
        m_pCoParent->m_commandProcessors[nID] = this;
}

UINT CCoWnd::RegisterDynCommand(LPCWSTR pszText) {
    return g_pThisAPP != nullptr ? g_pThisAPP->RegisterDynMenuItem(pszText, this) : 0;
}

// ---- attached objects

void CCoWnd::AddWindowAttachedObject(CObject* pObject) {
    if (pObject != nullptr)
        m_attachedObjects.Add(pObject);
}

// Takes out the first match only; an object added twice stays attached once.
void CCoWnd::RemoveWindowAttachedObject(CObject* pObject) {
    for (INT_PTR i = 0; i < m_attachedObjects.GetSize(); ++i) {
        if (m_attachedObjects[i] == pObject) {
            m_attachedObjects.RemoveAt(static_cast<int>(i));
            return;
        }
    }
}

CObject* CCoWnd::FindWindowAttachedObject(CRuntimeClass* pClass, int bExact) {
    for (INT_PTR i = 0; i < m_attachedObjects.GetSize(); ++i) {
        CObject* o = m_attachedObjects[i];
        if (o == nullptr)
            continue;
        // With bExact set, an object of a derived class does not match; otherwise it does.
        if (bExact ? o->GetRuntimeClass() == pClass : o->IsKindOf(pClass) != FALSE)
            return o;
    }
    return nullptr;
}

// ---- enabling the children

void CCoWnd::CoEnableChildWindowsList(int bEnable, DWORD dwMask, std::initializer_list<CWnd*> exclusions) {
    EnableChildren(bEnable, dwMask, ExclusionsUpToNull(exclusions), ::GetFocus());
}

// The mask and the exclusions decide only about the child's own window: the walk enters its
// subtree in either case, with no exclusions there.
void CCoWnd::EnableChildren(int bEnable, DWORD dwMask, const std::vector<CWnd*>& exclusions, HWND hFocus) {
    for (POSITION pos = nullptr; m_children.ScanNext(pos);) {
        auto* e = m_children.Current(pos);
        CWnd* w = e->key->GetWnd();
        if ((e->value & dwMask) != 0 && WindowExists(w) && !IsExcluded(exclusions, w)) {
            w->EnableWindow(bEnable);
            // A disabled window that kept the focus would leave the keyboard without a working
            // target, so the focus moves on.
            if (!bEnable && w->m_hWnd == hFocus)
                MoveFocusFrom(w);
        }
        e->key->EnableChildren(bEnable, dwMask, {}, ::GetFocus());
    }
}

// Disables the children and later gives back the state each had. The caller must pass the same map
// to both calls, since the local one used for null ends with the call.
void CCoWnd::CoDisableEnableChildList(int bDisable, CoWndEnabledMap* pSaved, DWORD dwMask,
                                      std::initializer_list<CWnd*> exclusions) {
    CoWndEnabledMap local;
    if (pSaved == nullptr)
        pSaved = &local;
    // The walk removes the windows it restores from the map, so what remains afterwards belongs to
    // co-windows it did not reach.
    DisableEnableChildren(bDisable, pSaved, dwMask, ExclusionsUpToNull(exclusions), ::GetFocus());
    if (bDisable)
        return;
    // Windows whose co-window left the tree in between: only those still alive are enabled.
    std::vector<CWnd*> left;
    for (POSITION pos = pSaved->GetStartPosition(); pos != nullptr;) {
        CWnd* w = nullptr;
        int v = 0;
        pSaved->GetNextAssoc(pos, w, v);
        left.push_back(w);
    }
    for (CWnd* w : left) {
        // The stored pointer is only compared with the windows of living co-windows, because the
        // CWnd itself may be gone; it is used only after a match.
        const bool alive = std::any_of(LiveCoWnds().begin(), LiveCoWnds().end(),
                                       [w](const CCoWnd* c) { return c->m_pWnd == w; });
        if (alive && WindowExists(w))
            w->EnableWindow(TRUE);
        pSaved->RemoveKey(w);
    }
}

void CCoWnd::DisableEnableChildren(int bDisable, CoWndEnabledMap* pSaved, DWORD dwMask,
                                   const std::vector<CWnd*>& exclusions, HWND hFocus) {
    for (POSITION pos = nullptr; m_children.ScanNext(pos);) {
        auto* e = m_children.Current(pos);
        CWnd* w = e->key->GetWnd();
        // Unlike in EnableChildren, a child skipped here is skipped with its whole subtree.
        if ((e->value & dwMask) == 0 || !WindowExists(w) || IsExcluded(exclusions, w))
            continue;
        e->key->DisableEnableChildren(bDisable, pSaved, dwMask, {}, ::GetFocus());
        if (bDisable) {
            // Only windows that were enabled are noted. One that was disabled beforehand is
            // missing from the map when the state is restored and therefore stays disabled.
            if (w->IsWindowEnabled())
                pSaved->SetAt(w, 1);
            w->EnableWindow(FALSE);
            if (w->m_hWnd == hFocus)
                MoveFocusFrom(w);
        } else {
            int v = 0;
            w->EnableWindow(pSaved->Lookup(w, v) ? TRUE : FALSE);
            pSaved->RemoveKey(w);
        }
    }
}

// Searches the tab order of this co-window's window for the next enabled control. If the ring
// leads back to pDisabled, the focus stays where it is.
void CCoWnd::MoveFocusFrom(CWnd* pDisabled) {
    if (!WindowExists(m_pWnd))
        return;
    CWnd* next = m_pWnd->GetNextDlgTabItem(pDisabled, FALSE);
    // The tab order is a ring; the bound keeps a ring that skips the start from looping for ever.
    for (int guard = 0; next != nullptr && next->m_hWnd != pDisabled->m_hWnd && !next->IsWindowEnabled();
         ++guard) {
        if (guard > 10000)
            return;
        next = m_pWnd->GetNextDlgTabItem(next, FALSE);
    }
    if (next != nullptr && next->m_hWnd != pDisabled->m_hWnd)
        next->SetFocus();
}

// ---- notifications, names, geometry

CCoWnd* CCoWnd::GetNotifyHandler() const {
    return m_pNotifyHandler != nullptr ? m_pNotifyHandler : m_pCoParent;
}

// Returns the handler in effect before, which is the co-parent if none had been set.
CCoWnd* CCoWnd::SetNotifyHandler(CCoWnd* pHandler) {
    CCoWnd* previous = GetNotifyHandler();
    m_pNotifyHandler = pHandler;
    return previous;
}

void CCoWnd::SetCoWndName(LPCWSTR pszName) {
    // The flag keeps null apart from an empty name, which the string alone could not do.
    m_bHasCoWndName = pszName != nullptr;
    m_sCoWndName = pszName;
}

// Needs the window to exist, since the tip is attached to it. The tip goes to the form around the
// control, and a parent that is not such a form, or an empty tip text, means that nothing is
// added.
void CCoWnd::SetHelpID(LPCWSTR pszKey) {
    if (!WindowExists(m_pWnd) || g_pThisAPP == nullptr)
        return;
    CWnd* pParent = m_pWnd->GetParent();
    CCoWnd* pParentCo = pParent != nullptr ? CoWndOf(pParent) : nullptr;
    if (pParentCo == nullptr || pParentCo->IsCoWndStyle(1) == 0)
        return;
    auto* pForm = static_cast<CCoWndEx*>(pParentCo->GetBaseClass(idCoWndEx));
    if (pForm == nullptr)
        return;
    const CString text = g_pThisAPP->GetTip(pszKey, u"");
    if (!text.IsEmpty())
        pForm->AddControlTip(m_pWnd, text.GetString(), ctNone);
}

// The pointer leads into m_sCoWndName and is good only until the name changes or the co-window
// dies.
LPCWSTR CCoWnd::GetCoWndName() const {
    return m_bHasCoWndName ? m_sCoWndName.GetString() : nullptr;
}

// Distance from the window's corner to its client area, in pixels. A window at (100, 200) whose
// client area begins at (104, 223) gives (4, 23), so ClientToWindow moves client point (0, 0) to
// (4, 23).
CSize CCoWnd::ClientOffset() const {
    if (!WindowExists(m_pWnd))
        return CSize(0, 0);
    CRect window;
    m_pWnd->GetWindowRect(&window);
    CPoint origin(0, 0);
    m_pWnd->ClientToScreen(&origin);
    return CSize(origin.x - window.left, origin.y - window.top);
}

void CCoWnd::ClientToWindow(CRect& rect) const {
    rect.OffsetRect(ClientOffset());
}

void CCoWnd::WindowToClient(CRect& rect) const {
    // The exact inverse of ClientToWindow.
    const CSize offset = ClientOffset();
    rect.OffsetRect(-offset.cx, -offset.cy);
}

// Tables add up and are tried in the order they were loaded; a missing resource changes nothing.
void CCoWnd::CoLoadAccelerators(UINT nResourceID) {
    LPCTSTR name = MAKEINTRESOURCE(nResourceID);
    HINSTANCE module = AfxFindResourceHandle(name, RT_ACCELERATOR);
    if (module == nullptr)
        return;
    if (HACCEL h = ::LoadAccelerators(module, name))
        m_accelerators.push_back(h);
}

CCoWnd* CoWndOf(CWnd* pWnd) {
    if (pWnd == nullptr || g_pThisAPP == nullptr)
        return nullptr;
    if (CCoWnd* co = g_pThisAPP->GetCoWnd(pWnd))
        return co;
    // pWnd may be a temporary object for the handle, unknown to the application, so the permanent
    // object of the same handle is tried next.
    CWnd* permanent = pWnd->m_hWnd != nullptr ? CWnd::FromHandlePermanent(pWnd->m_hWnd) : nullptr;
    return permanent != nullptr && permanent != pWnd ? g_pThisAPP->GetCoWnd(permanent) : nullptr;
}

// Starts with hWnd itself, so an MDI child window is its own document window; null means that none
// encloses it.
HWND DocumentWindowOf(HWND hWnd) {
    for (HWND h = hWnd; h != nullptr && ::IsWindow(h); h = ::GetParent(h))
        if ((::GetWindowLong(h, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0)
            return h;
    return nullptr;
}

// Tells whether the focus sits in another document than hWnd; a window outside all documents is
// measured against hActive. Focus in A with hWnd in B gives TRUE; with hWnd in no document and A
// active it gives FALSE.
BOOL IsFocusBehind(HWND hFocus, HWND hWnd, HWND hActive) {
    const HWND hFocusDoc = DocumentWindowOf(hFocus);
    if (hFocusDoc == nullptr)
        return FALSE;
    const HWND hOwnDoc = DocumentWindowOf(hWnd);
    return hFocusDoc != (hOwnDoc != nullptr ? hOwnDoc : hActive) ? TRUE : FALSE;
}

// Gives a co-window only for a CxDialog that is running modally; modeless dialogs and other
// windows yield null.
CCoWnd* ModalDialogCoWnd(CWnd* pWnd) {
    if (pWnd == nullptr || !pWnd->IsKindOf(RUNTIME_CLASS(CxDialog)))
        return nullptr;
    CCoWnd* co = CoWndOf(pWnd);
    return co != nullptr && co->IsModal() ? co : nullptr;
}
