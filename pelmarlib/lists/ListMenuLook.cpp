/*
 * Routes four menu messages of a window to the CXMenu renderer and tells the caller by the return
 * value whether to go on with its own handling. On FALSE, pResult is left untouched and must not
 * be read.
 */
#include "pelmarlib/lists/ListMenuLook.h"

#include "pelmarlib/app/CXMenu.h"

BOOL ListMenuLookMessage(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    switch (message) {
    case WM_INITMENUPOPUP:
        *pResult = pWnd->DefWindowProc(message, wParam, lParam);
        CXMenu::SetXPLookNFeel(pWnd, reinterpret_cast<HMENU>(wParam), CXMenu::GetXPLookNFeel(pWnd));
        // The default handling has already run above, so a caller that ran it again on TRUE would
        // do it twice.
        return TRUE;
    case WM_MEASUREITEM:
        if (CXMenu::OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) {
            *pResult = TRUE;
            return TRUE;
        }
        return FALSE;
    case WM_DRAWITEM:
        if (CXMenu::OnDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam), pWnd->GetSafeHwnd())) {
            *pResult = TRUE;
            return TRUE;
        }
        return FALSE;
    case WM_MENUCHAR: {
        HMENU hMenu = reinterpret_cast<HMENU>(lParam);
        if (CXMenu::IsOwnerDrawn(hMenu)) {
            *pResult = CXMenu::OnMenuChar(hMenu, LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}
