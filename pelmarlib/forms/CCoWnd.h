#pragma once
// The co-window: what every library window carries beside its framework window class. It places the
// window in a tree of co-windows (normally following the windows: a form is the co-parent of its
// controls), routes commands by id, keeps a modified flag that rises to the co-parent and falls to the
// children, forwards links and accelerators down the tree, owns objects for the window's lifetime and
// offers the context-menu hooks. A window class derives from its framework class and from CCoWnd and
// binds the two with InitCoWnd; the application's registry finds the co-window of a window.

#include <unordered_map>
#include <vector>

#include "pelmarlib/core/BuiltinEnums.h"
#include "pelmarlib/core/CBaseClass.h"
#include "pelmarlib/core/CxArray.h"
#include "pelmarlib/core/CxMap.h"
#include "platform/afx/CWnd.h"
#include "platform/afx/collections/CMap.h"

class CDC;
class CDrawer;
class CRect;
namespace ATL {
class CImage;
}
using ATL::CImage;
class CMenu;
class CStringArrayX;

// Messages of the co-window protocol.
constexpr UINT WM_CHILDFOCUS = 32772;      // wParam the control's window, lParam 1 gained or 0 lost the focus
constexpr UINT WM_SETTINGSCHANGED = 32773; // posted by the application to every co-window's window
constexpr UINT WM_ENSUREVISIBLE = 32771;   // wParam a child to scroll into view
constexpr UINT WM_WANTKEY = 32775;         // wParam the virtual key; non-zero claims it
constexpr UINT WM_XCOMMAND = 32780;        // wParam (code << 16) | id, code 1 an item was chosen
// Sent or posted to a control that subclassed a template placeholder: it re-creates itself in its
// own class in the placeholder's place (lists, trees, combos, tabs, HTML controls, dialog controls).
constexpr UINT WM_RECREATEWINDOW = 32769;

// The co-window bits (CoWndFlags of the built-in tables) as the flag word holds them.
constexpr DWORD kCoWndDefault = static_cast<DWORD>(cwfDefault);
constexpr DWORD kCoWndEditControl = static_cast<DWORD>(cwfEditControl);
constexpr DWORD kCoWndButtonControl = static_cast<DWORD>(cwfButtonControl);
constexpr DWORD kCoWndDialog = static_cast<DWORD>(cwfDialog);
constexpr DWORD kCoWndView = static_cast<DWORD>(cwfView);
constexpr DWORD kCoWndControl = static_cast<DWORD>(cwfControl);
constexpr DWORD kCoWndAll = static_cast<DWORD>(cwfAll);

// The command id that stands for every command in the command processors.
constexpr UINT kAnyCommand = 0xFFFFFFFF;

// Enabled states kept by CoDisableEnableChild between a disable and the matching enable.
using CoWndEnabledMap = CMap<CWnd*, CWnd*, int, int>;

class CCoWnd : public virtual CBaseClass {
public:
    CCoWnd();
    CCoWnd(const CCoWnd&) = delete;
    CCoWnd& operator=(const CCoWnd&) = delete;
    ~CCoWnd() override;

    // ---- virtual operations, in slot order

protected:
    // Drops every command routed to the child, then the child itself.
    virtual void UnregisterChild(CCoWnd* pChild);

public:
    virtual void SetCoWndFlags(DWORD dwFlags) { m_dwCoWndFlags = dwFlags; }
    // Style 1: the co-window has control tips and a tooltip (the extended co-window answers).
    virtual int IsCoWndStyle(DWORD dwStyle);
    virtual int IsModal() { return 0; }
    // Called when the modified flag of a co-window that is not a control changes.
    virtual void UpdateWindowTitle() {}
    // Called by every SetModify that is not suspended.
    virtual void OnModify(int bModified, int bChanged);
    virtual void OnUpdateControlsUI() {}

protected:
    virtual void OnSomethingHappened(CCoWnd* pSource);

public:
    virtual int CreateInplaceWindow(CCoWnd* pCoWnd, CWnd* pWnd);
    virtual void OnCreateContextMenuBefore(CMenu* pMenu, int& bHasItems, CWnd* pSource);
    virtual void OnCreateContextMenuAfter(CMenu* pMenu, int& bHasItems, CWnd* pSource);
    // The co-parent's icon of the command; the top of the tree has none.
    virtual UINT GetCommandIcon(UINT nID);
    // Runs the command through the co-window that can process it; 0 when none can.
    virtual int OnProcessContextMenuCommand(UINT nID, CWnd* pSource);
    // The co-window that processes the command, or null. A window that handles the id itself returns
    // itself and calls the base for the others.
    virtual CCoWnd* CanProcessCommand(UINT nID);
    virtual void ProcessCommand(UINT nID);
    // State bits of a command for menus and tool bars: 2 shows it ticked.
    virtual DWORD GetCoCommandState(UINT nID);
    // Offers the link's parts to every child in order; 0 as soon as one refuses them.
    virtual int OnProcessURL(CStringArrayX& parts);
    // 1 for a link the co-window handles.
    virtual int OnProcessURL(LPCWSTR pszURL);
    // Activates the co-window through its co-parent (or the co-window of its parent window), each
    // ancestor being told the child that leads to the requester; without a requester the window
    // takes the focus at the end.
    virtual void CoActivateWindow(CCoWnd* pChild);
    virtual int CoTranslateAccelerator(HWND hWnd, MSG* pMsg);
    virtual CString GetCoTitle();
    // 1: the parent form leaves the window's rectangle out of the background it paints.
    virtual int OnParentEraseBG(CDC* pDC, CWnd* pWnd);
    // The value of the co-window in %name% fields.
    virtual void GetCoWndValue(CString& sValue);

    // idCoWnd gives the co-window, idBaseClass its CBaseClass part, anything else null.
    void* GetBaseClass(UINT nID, LPCWSTR pszName = nullptr) override;

    // ---- binding and the tree

    // Binds the window and registers the pair with the application.
    void InitCoWnd(CWnd* pWnd, DWORD dwFlags);
    // Null on a null co-window.
    CWnd* GetWnd() const;
    int IsControl() const { return (m_dwCoWndFlags & kCoWndControl) != 0 ? 1 : 0; }
    DWORD GetCoWndFlags() const { return m_dwCoWndFlags; }
    CCoWnd* GetCoParent() const { return m_pCoParent; }
    // Leaves the old co-parent and joins the new one with the current flags.
    void SetCoParent(CCoWnd* pParent);
    // Whether this co-window is pWnd or one of its co-parents.
    int IsCoChild(CCoWnd* pWnd) const;
    // The children in their order (ascending object address) with the flags they joined with.
    using ChildMap = CxMap<CCoWnd*, DWORD>;
    ChildMap& GetCoChildren() { return m_children; }

    // ---- the modified flag

    int SetModify(int bModified, CCoWnd* pSource = nullptr);
    int IsModified() const { return m_bModified; }
    void DisableModify() { ++m_nModifyDisabled; }
    // 1 when this call ended the suspension.
    int EnableModify();
    int IsModifyEnabled() const { return m_nModifyDisabled == 0 ? 1 : 0; }
    int IsTouched() const { return m_bTouched; }

    // ---- command routing

    // Called on the processor: commands nID arriving at pOwner go to this co-window.
    void RegisterCommandProcessor(UINT nID, CCoWnd* pOwner);
    void UnregisterCommandProcessor(UINT nID, CCoWnd* pOwner, int bForget);
    // The co-parent routes nID to this co-window.
    void RegisterCommandCtrl(UINT nID);
    // RegisterCommandCtrl for each id up to the first 0.
    template <class... Ids> void RegisterCommandOwnerEx(UINT nID, Ids... more) {
        const UINT ids[] = {nID, static_cast<UINT>(more)...};
        for (UINT id : ids) {
            if (id == 0)
                break;
            RegisterCommandCtrl(id);
        }
    }
    // A dynamic menu id for the text, routed by the main frame to this co-window.
    UINT RegisterDynCommand(LPCWSTR pszText);

    // ---- objects living as long as the window

    void AddWindowAttachedObject(CObject* pObject);
    // Deletes the object when it is attached.
    void RemoveWindowAttachedObject(CObject* pObject);
    // The first attached object of the class or (without bExact) of a class derived from it.
    CObject* FindWindowAttachedObject(CRuntimeClass* pClass, int bExact);

    // ---- enabling the children by kind; the exclusions are windows ended by a null pointer

    template <class... Wnds> void CoEnableChildWindows(int bEnable, DWORD dwMask, Wnds... exclusions) {
        CoEnableChildWindowsList(bEnable, dwMask, {static_cast<CWnd*>(exclusions)...});
    }
    template <class... Wnds>
    void CoDisableEnableChild(int bDisable, CoWndEnabledMap* pSaved, DWORD dwMask, Wnds... exclusions) {
        CoDisableEnableChildList(bDisable, pSaved, dwMask, {static_cast<CWnd*>(exclusions)...});
    }
    void CoEnableChildWindowsList(int bEnable, DWORD dwMask, std::initializer_list<CWnd*> exclusions);
    void CoDisableEnableChildList(int bDisable, CoWndEnabledMap* pSaved, DWORD dwMask,
                                  std::initializer_list<CWnd*> exclusions);

    // ---- notifications, names, geometry

    // The notify handler when one is set, else the co-parent.
    CCoWnd* GetNotifyHandler() const;
    // Returns the previous handler; null gives the co-parent back.
    CCoWnd* SetNotifyHandler(CCoWnd* pHandler);
    void SetControlName(LPCWSTR pszName) { m_sControlName = pszName; }
    LPCWSTR GetControlName() const { return m_sControlName.GetString(); }
    void SetCoWndName(LPCWSTR pszName);
    // The application's tip of the key becomes this window's tip on its parent form; nothing without
    // a window, a parent form that shows tips, or a tip text.
    void SetHelpID(LPCWSTR pszKey);
    // Null when never set.
    LPCWSTR GetCoWndName() const;
    // Client coordinates of the window to coordinates from its window rectangle's corner, and back.
    void ClientToWindow(CRect& rect) const;
    void WindowToClient(CRect& rect) const;

    // ---- the theme drawer's colours and backgrounds

    // The drawer's colour of the id; without a drawer the plain system colour.
    COLORREF GetColor(DWORD nColorID) const;
    // The picture stretched over the rectangle (an empty one paints nothing); nothing without a
    // picture or a drawer.
    void DrawBackground(CDC* pDC, CRect& rect, CImage* pPicture);
    // A themed background of an xDrawBackground id; nothing without a drawer.
    void DrawBackground(CDC* pDC, CRect& rect, UINT nID);
    // The drawer taken from the application when the co-window was made; null without one.
    CDrawer* GetDrawer() const { return m_pDrawer; }

    // Whether the co-window object still lives (its destructor has not run).
    static bool IsLiveCoWnd(const CCoWnd* pCoWnd);
    // What shows the modified flags (a tab bar's marks) hears of each change of any co-window's
    // flag through OnAnyModifiedChanged, instead of polling them. User-interface thread.
    static void AddModifiedListener(CCoWnd* pListener);
    static void RemoveModifiedListener(CCoWnd* pListener);
    virtual void OnAnyModifiedChanged() {}

    // The processor registered for the id (kAnyCommand: for all commands), or null.
    CCoWnd* GetCommandProcessor(UINT nID) const;

protected:
    // The co-window's own accelerator tables only, in order; 1 when one translated the message.
    int TranslateOwnAccelerators(HWND hWnd, MSG* pMsg);
    // Appends the accelerator table resource found in the application's modules; one that does not
    // load is skipped.
    void CoLoadAccelerators(UINT nResourceID);

private:
    bool IsRegisteredOwner(CCoWnd* pOwner) const;
    // Where the client area's origin lies from the window rectangle's corner.
    CSize ClientOffset() const;
    void EnableChildren(int bEnable, DWORD dwMask, const std::vector<CWnd*>& exclusions, HWND hFocus);
    void DisableEnableChildren(int bDisable, CoWndEnabledMap* pSaved, DWORD dwMask,
                               const std::vector<CWnd*>& exclusions, HWND hFocus);
    void MoveFocusFrom(CWnd* pDisabled);

    int m_bModified = 0;
    CCoWnd* m_pCoParent = nullptr;
    DWORD m_dwCoWndFlags = kCoWndAll;
    CWnd* m_pWnd = nullptr;
    int m_nModifyDisabled = 0;
    CString m_sControlName;
    ChildMap m_children;
    std::unordered_map<UINT, CCoWnd*> m_commandProcessors;
    std::unordered_map<UINT, CCoWnd*> m_registrations;
    int m_bTouched = 0;
    CxObjArray<CObject*> m_attachedObjects;
    CDrawer* m_pDrawer = nullptr;
    CCoWnd* m_pNotifyHandler = nullptr;
    std::vector<HACCEL> m_accelerators;
    CString m_sCoWndName;
    bool m_bHasCoWndName = false;
};

// The co-window the application registered for the window (a temporary wrapper stands for its
// window's object); null without one or without the application.
CCoWnd* CoWndOf(CWnd* pWnd);
// The document window (MDI child) that holds the window or is it; null outside every one.
HWND DocumentWindowOf(HWND hWnd);
// Whether the focus window lies in a document window other than the one holding hWnd (for a window
// outside every document window: other than hActive, the frame's active one). Command routing does
// not follow such a focus: a command acts on the window the user looks at.
BOOL IsFocusBehind(HWND hFocus, HWND hWnd, HWND hActive = nullptr);
// The co-window of a library dialog whose co-window says it runs modally; null for any other window.
CCoWnd* ModalDialogCoWnd(CWnd* pWnd);
