#pragma once
// Context menus whose item states come from the owner's command routing before they open.

#include "platform/afx/CMenu.h"

// XTrackPopupMenu flags.
enum : DWORD {
    xtpmReturnOnly = 1,  // the owner is the first dialog, view or frame above; nothing is sent
    xtpmModalSearch = 2, // item states come from an open modal library dialog when there is one
    xtpmNoUpdate = 4,    // the item states stay as they are
};

// The menu at the bottom-left corner of the anchor. The owner is the anchor's parent (with
// xtpmReturnOnly the first dialog, view or frame window above it). Returns the chosen command, 0 for
// none; without xtpmReturnOnly it is also sent to the owner as WM_COMMAND.
UINT XTrackPopupMenu(CMenu* pMenu, CWnd* pAnchor, DWORD dwFlags);
// The menu at the position (screen coordinates); with bUpdateStates the item states are updated for
// the owner with the modal-dialog search. The chosen command is returned, never sent.
UINT XTrackPopupMenu(CMenu* pMenu, CWnd* pOwner, CPoint point, int bUpdateStates);

// Enables, greys and ticks every item, sub-menus included, for the owner (null: the main window's
// active frame): through the co-window of a modal library dialog above the owner when bModalSearch
// finds one, else item by item through a dynamic item's co-window or the owner's routing, which
// greys what nobody handles.
void UpdateMenuItemStates(CMenu* pMenu, CWnd* pOwner, BOOL bModalSearch);
