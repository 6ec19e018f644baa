#pragma once
// What the menu and data-exchange helpers need of co-windows while the co-window class lives
// elsewhere. The co-window side implements it and installs it with SetCoWndLink; without one, no
// window has a co-window and the helpers fall back to the framework's plain behaviour.

#include "platform/afx/CWnd.h"

class CBaseClass;
class CCoWnd;

class ICoWndLink {
public:
    virtual ~ICoWndLink() = default;
    // The co-window of a library dialog whose co-window says it is modal; null for any other window.
    virtual CCoWnd* GetModalDialogCoWnd(CWnd* pWnd) = 0;
    // Whether the co-window names a handler for the command.
    virtual BOOL CanProcessCommand(CCoWnd* pCoWnd, UINT nID) = 0;
    // The command state of that handler (bit 2: ticked).
    virtual DWORD GetCoCommandState(CCoWnd* pCoWnd, UINT nID) = 0;
    virtual void SetCoParent(CCoWnd* pCoWnd, CCoWnd* pParent) = 0;
    // The co-window's CBaseClass part (for the state path); null when it has none.
    virtual CBaseClass* GetBaseClass(CCoWnd* pCoWnd) = 0;
    virtual void Activate(CCoWnd* pCoWnd) = 0;
    // The co-window owns the object from now on and deletes it with its window.
    virtual void AddWindowAttachedObject(CCoWnd* pCoWnd, CObject* pObject) = 0;
    // The error balloon at the window.
    virtual void ShowErrorTip(CWnd* pWnd, LPCWSTR pszText) = 0;
    // The icon resource the co-window (or, without one of its own, its co-parent or the
    // application) shows for the command; 0 for none. Owner-drawn menus draw it.
    virtual UINT GetCommandIcon(CCoWnd* pCoWnd, UINT nCommandID) {
        (void)pCoWnd;
        (void)nCommandID;
        return 0;
    }
};

// Installs the co-window side (null removes it); returns the one it replaces.
ICoWndLink* SetCoWndLink(ICoWndLink* pLink);
ICoWndLink* GetCoWndLink();

// The co-window the application registered for the window; null without one (or without the app).
CCoWnd* CoWndOf(CWnd* pWnd);
