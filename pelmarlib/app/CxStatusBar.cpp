/*
 * Answers lookups for its two ids with itself; others go to CCoWnd.
 */
#include "pelmarlib/app/CxStatusBar.h"

IMPLEMENT_DYNAMIC(CxStatusBar, CStatusBar)

void* CxStatusBar::GetBaseClass(UINT nID, LPCWSTR pszName) {
    if (nID == idCxStatusBar || nID == idCxStatusBar2)
        return this;
    return CCoWnd::GetBaseClass(nID, pszName);
}
